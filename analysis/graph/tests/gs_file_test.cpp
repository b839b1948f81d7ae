// Stagnation-graph file: write/read round trips, the on-disk layout read by
// an independent decoder, the reader's list, filters and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/graph/tests/gs_test_util.h"
#include "runtime/unitfile.h"
#include "testsupport/scratch_dir.h"

namespace karvo::graph {
namespace {

using namespace testing_support;

// Copy of the global point arrays, taken so that a later read can overwrite them and still be
// compared: 6 reals, 9 vector components and 2 integers per point.
struct Snapshot {
  int n;
  std::vector<double> real, vec;
  std::vector<int32_t> ints;
};

// Copies the first NGS columns, not the whole arrays, so spare capacity does not enter the
// comparison.
Snapshot snap() {
  const int n = GS_ARRAYS.NGS;
  return {n, {GS_ARRAYS.GS_REAL.begin(), GS_ARRAYS.GS_REAL.begin() + 6 * n},
          {GS_ARRAYS.GS_VEC.begin(), GS_ARRAYS.GS_VEC.begin() + 9 * n},
          {GS_ARRAYS.GS_INT.begin(), GS_ARRAYS.GS_INT.begin() + 2 * n}};
}

class GsFile : public ::testing::Test {
 protected:
  // Jacobian and constant term are zero, so J vanishes everywhere and the current filter drops no
  // point unless a test installs another field.
  GsFile() : field_(linear_field({0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 1})) {}
  // Box holding every random point, DMIN below every distance, CONV above every |J|.
  std::string read(const std::string& list, double dmin = 1e-9, double conv = 1.0,
                   int print = 0) {
    // Returns the text printed by Read_GS; the points themselves land in GS_ARRAYS.
    return captured([&] {
      Read_GS(list, 1e-6, low_, up_, 0.1, b_, 0, 0, co_, conv, dmin, print, 1e-12);
    });
  }
  std::string write(const std::string& name) {
    return captured([&] { Write_GS(name); });
  }
  karvo::test::ScratchDir dir_{"gsfile"};
  FieldScope field_;
  double low_[3] = {-3, -3, -3}, up_[3] = {3, 3, 3}, b_[3] = {0, 0, 1}, co_[3] = {0, 0, 0};
};

// Each record has a 4-byte length before and after its data. The count takes 4 + 8 = 12 bytes, and
// a point takes (48 + 8) + (72 + 8) + (8 + 8) = 152.
TEST_F(GsFile, RoundTripKeepsEveryPointAndTheSizeIsTwelvePlus152PerPoint) {
  fill_random_points(7, 11);
  const Snapshot before = snap();
  const std::string out = write(dir_.file("a.gs"));
  EXPECT_NE(out.find(" | Numero punti di stagnazione ......    7\n"), std::string::npos) << out;
  EXPECT_EQ(dir_.size("a.gs"), 12u + 152u * 7u);
  // Freeing the arrays and setting a wrong count ensures that what is compared below came from the
  // file.
  DeAlloca_GS();
  GS_ARRAYS.NGS = 99;
  const std::string rd = read(dir_.file("a.gs"));
  const Snapshot after = snap();
  EXPECT_EQ(after.n, 7);
  EXPECT_EQ(after.real, before.real);
  EXPECT_EQ(after.vec, before.vec);
  EXPECT_EQ(after.ints, before.ints);
  EXPECT_NE(rd.find(" | Numero punti di stagnazione TOT...    7\n"), std::string::npos) << rd;
  EXPECT_NE(rd.find(" | N pnt stagnazione effettivi.......    7\n"), std::string::npos) << rd;
}

// Checks the layout without the project's own reader, which could share a mistake with the writer.
// The script compares both length markers of every record and asserts that no bytes are left over.
TEST_F(GsFile, PythonStructDecodesTheFile) {
  if (std::system("python3 -c 'import struct' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  fill_random_points(3, 5);
  write(dir_.file("p.gs"));
  const std::string script = dir_.file("dec.py");
  dir_.put("dec.py",
           "import struct,sys\n"
           "b=open(sys.argv[1],'rb').read(); o=0\n"
           "def rec():\n"
           "  global o\n"
           "  n,=struct.unpack_from('<i',b,o); p=b[o+4:o+4+n]\n"
           "  m,=struct.unpack_from('<i',b,o+4+n); assert m==n; o+=8+n; return p\n"
           "n,=struct.unpack('<i',rec()); print(n)\n"
           "for i in range(n):\n"
           "  print(' '.join(repr(x) for x in struct.unpack('<6d',rec())))\n"
           "  print(' '.join(repr(x) for x in struct.unpack('<9d',rec())))\n"
           "  print(' '.join(str(x) for x in struct.unpack('<2i',rec())))\n"
           "assert o==len(b)\n");
  const std::string txt = dir_.file("dec.txt");
  // A failed assert in the script gives a nonzero exit status and ends the test here.
  ASSERT_EQ(std::system(("python3 " + script + " " + dir_.file("p.gs") + " > " + txt).c_str()), 0);
  std::ifstream in(txt);
  int n = 0;
  in >> n;
  ASSERT_EQ(n, 3);
  // The arrays still hold the points that were written. Exact comparison works because Python's
  // repr prints enough digits to recover the same double.
  for (int k = 1; k <= n; ++k) {
    for (int r = 1; r <= 6; ++r) {
      double v;
      in >> v;
      EXPECT_EQ(v, GS_REAL(r, k));
    }
    for (int r = 1; r <= 9; ++r) {
      double v;
      in >> v;
      EXPECT_EQ(v, GS_VEC(r, k));
    }
    for (int r = 1; r <= 2; ++r) {
      int v;
      in >> v;
      EXPECT_EQ(v, GS_INT(r, k));
    }
  }
}

// With no points the file is just the count record, 4 + 8 = 12 bytes, and reading it is not an
// error.
TEST_F(GsFile, NoPointsIsOneRecordAndReadsBackZero) {
  Alloca_GS(0);
  GS_ARRAYS.NGS = 0;
  write(dir_.file("z.gs"));
  EXPECT_EQ(dir_.size("z.gs"), 12u);
  const std::string rd = read(dir_.file("z.gs"));
  EXPECT_EQ(GS_ARRAYS.NGS, 0);
  EXPECT_NE(rd.find(" | N pnt stagnazione effettivi.......    0\n"), std::string::npos) << rd;
}

TEST_F(GsFile, TrailingDashIsOptionalAndFilesAreReadInListOrder) {
  fill_random_points(3, 1);
  const Snapshot a = snap();
  write(dir_.file("A"));
  fill_random_points(4, 2);
  const Snapshot b = snap();
  write(dir_.file("B"));
  // An empty name after the last dash is accepted, unlike one between two dashes, which stops the
  // run in BadFilesAndListsStopBeforeAllocating.
  for (const std::string tail : {"", "-"}) {
    read(dir_.file("A") + "-" + dir_.file("B") + tail);
    const Snapshot got = snap();
    ASSERT_EQ(got.n, 7) << tail;
    std::vector<double> real = a.real;
    real.insert(real.end(), b.real.begin(), b.real.end());
    EXPECT_EQ(got.real, real);
    // Two integers per point, so index 6 is where the second file's points begin after the three
    // of the first.
    EXPECT_EQ(std::vector<int32_t>(got.ints.begin() + 6, got.ints.end()), b.ints);
  }
}

// Copies of a point are at distance zero, yet they are dropped only when dmin exceeds 1e-6. At
// exactly 1e-6 both copies stay, giving 10 points instead of 5.
TEST_F(GsFile, SameFileTwiceKeepsOneCopyUnlessDminIsAtMostTheSlack) {
  fill_random_points(5, 3);
  write(dir_.file("S"));
  const std::string twice = dir_.file("S") + "-" + dir_.file("S");
  struct Case {
    double dmin;
    int n;
  };
  for (const Case c : {Case{1e-3, 5}, Case{1.0000001e-6, 5}, Case{1e-6, 10}, Case{0.0, 10}}) {
    read(twice, c.dmin);
    EXPECT_EQ(GS_ARRAYS.NGS, c.n) << c.dmin;
  }
}

TEST_F(GsFile, BoxFacesAreInsideAndTheFilterUsesTheFieldFrame) {
  Alloca_GS(4);
  GS_ARRAYS.NGS = 4;
  // The first two points lie on faces or corners of the box, the third is 1e-7 outside it, and the
  // fourth is at the centre.
  const double pts[4][3] = {{-3, 0, 3}, {3, 3, -3}, {0, 3.0000001, 0}, {0, 0, 0}};
  for (int k = 1; k <= 4; ++k)
    for (int r = 1; r <= 3; ++r) GS_REAL(r, k) = pts[k - 1][r - 1];
  write(dir_.file("F"));
  read(dir_.file("F"));
  ASSERT_EQ(GS_ARRAYS.NGS, 3);
  // Survivors are packed in file order: the second point keeps its place and the fourth moves to
  // column 3.
  EXPECT_EQ(GS_REAL(2, 2), 3.0);
  EXPECT_EQ(GS_REAL(1, 3), 0.0);
  // With the field along x the field frame is (-y, -z, x): the z' range
  // [-1, 1] is the molecular x range.
  b_[0] = 1, b_[2] = 0;
  low_[0] = low_[1] = -4, up_[0] = up_[1] = 4;
  low_[2] = -1, up_[2] = 1;
  // Points one and two now have z' = -3 and 3 and fall out. The third has x' = -3.0000001, inside
  // the wider [-4, 4], and stays.
  read(dir_.file("F"));
  ASSERT_EQ(GS_ARRAYS.NGS, 2);
  // The stored coordinates remain molecular; the rotation serves the box test alone.
  EXPECT_EQ(GS_REAL(2, 1), 3.0000001);
}

TEST_F(GsFile, CurrentFilterZeroesSmallComponentsBeforeTheModulus) {
  // J = (x, 0, 0): |J| at x = 0.5, 1e-13 and 2.
  FieldScope f(linear_field({1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 1}));
  Alloca_GS(3);
  GS_ARRAYS.NGS = 3;
  GS_REAL(1, 1) = 0.5, GS_REAL(1, 2) = 1e-13, GS_REAL(1, 3) = 2.0;
  write(dir_.file("C"));
  // Components below 1e-12 become zero first, so the point with J = 1e-13 passes the limit of
  // 1e-14. Without that step it would be dropped, like the other two.
  captured([&] { Read_GS(dir_.file("C"), 1e-6, low_, up_, 0, b_, 0, 0, co_, 1e-14, 1e-9, 0, 1e-12); });
  ASSERT_EQ(GS_ARRAYS.NGS, 1);
  EXPECT_EQ(GS_REAL(1, 1), 1e-13);
  // With zeroing off and the limit at 0.5, the point whose |J| equals the limit is kept and only
  // the one at 2 goes.
  captured([&] { Read_GS(dir_.file("C"), 1e-6, low_, up_, 0, b_, 0, 0, co_, 0.5, 1e-9, 0, 0.0); });
  EXPECT_EQ(GS_ARRAYS.NGS, 2);
}

// Rows 4 to 6 of GS_REAL hold the eigenvalues; GS_INT holds class and status. Rank and signature
// are worked out from the eigenvalues at listing time, since the stored class is 0.
TEST_F(GsFile, ListingShowsClassZeroPointsWithTheirRankAndSignature) {
  Alloca_GS(3);
  GS_ARRAYS.NGS = 3;
  // In the first point -2e-6 counts and 1e-7 does not, which gives (2, 0). The third has two
  // negative values and one negligible, hence (2,-2), and its status 1 prints as KO.
  const double w[3][3] = {{0.5, -2e-6, 1e-7}, {0.1, 0.2, 0.3}, {-1, -1, 1e-9}};
  const int cls[3] = {0, 33, 0}, st[3] = {0, 0, 1};
  for (int k = 1; k <= 3; ++k) {
    GS_REAL(1, k) = 0.25 * k, GS_REAL(2, k) = -0.5, GS_REAL(3, k) = 1.0 / k;
    for (int r = 0; r < 3; ++r) GS_REAL(4 + r, k) = w[k - 1][r];
    GS_INT(1, k) = cls[k - 1], GS_INT(2, k) = st[k - 1];
  }
  write(dir_.file("L"));
  const std::string out = read(dir_.file("L"), 1e-9, 1.0, 1);
  EXPECT_NE(out.find(" | Sel OK    1.0000000    0.2500000   -0.5000000    1.0000000   ( 2, 0)     1\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find(" | leS KO    0.3333333    0.7500000   -0.5000000    0.3333333   ( 2,-2)     3\n"),
            std::string::npos) << out;
  // The second point has class 33 and must not be listed; this text is its x and y.
  EXPECT_EQ(out.find("0.5000000   -0.5000000"), std::string::npos) << out;
}

TEST_F(GsFile, ParameterLinesNameTheCodesOfBothTables) {
  Alloca_GS(0);
  GS_ARRAYS.NGS = 0;
  write(dir_.file("E"));
  // The file has no points, so a run exercises just the parameter lines for the given component,
  // method and print codes.
  auto run = [&](int jcmp, int meth, int print) {
    return captured([&] {
      Read_GS(dir_.file("E"), 1e-6, low_, up_, 0, b_, jcmp, meth, co_, 1, 0, print, 0);
    });
  };
  std::string out = run(1, 1000, 2);
  EXPECT_NE(out.find(" | Componenti........................ PARA/ROT   \n"), std::string::npos) << out;
  EXPECT_NE(out.find(" | Metodo calcolo JB(r).............. CTOCD-GRLN \n"), std::string::npos);
  EXPECT_NE(out.find(" | Stampa............................ verbosa    \n"), std::string::npos);
  EXPECT_NE(out.find(" | OPZIONE DUE_D SPENTA -> SG\n"), std::string::npos);
  out = run(7, 1510, -1);
  EXPECT_NE(out.find("JB(r).............. CTOCD-1510 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("Componenti........................ ???        \n"), std::string::npos);
  EXPECT_NE(out.find("Stampa............................ ???        \n"), std::string::npos);
  data::VESPILO.params.DUE_D = true;
  out = run(0, -2, 0);
  EXPECT_NE(out.find("JB(r).............. CSGT       \n"), std::string::npos) << out;
  EXPECT_NE(out.find(" | OPZIONE DUE_D ACCESA -> pseudo-SG\n"), std::string::npos);
}

// The file x was not created, yet the stop is code 2 and not the code 1 of a missing file, so the
// check on loaded data comes before any file is opened.
TEST_F(GsFile, WithoutLoadedDataStopsWithCodeTwo) {
  data::VESPILO.switches.LOADED = false;
  const StopResult r = capture_stop([&] {
    Read_GS(dir_.file("x"), 1e-6, low_, up_, 0, b_, 0, 0, co_, 1, 0, 0, 0);
  });
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, " Read_GS: dati per calcolo JB non caricati\n");
}

// A bad file or list stops with exit 1 naming it, before anything is allocated.
TEST_F(GsFile, BadFilesAndListsStopBeforeAllocating) {
  fill_random_points(2, 4);
  write(dir_.file("G"));
  {
    rt::UnitFile f = rt::UnitFile::open(1, dir_.file("neg"), rt::OpenStatus::Unknown);
    rt::RecordWriter w;
    f.write(w.i4(-1));
    f.close();
  }
  {
    // Announces two points, which need six records after the count, but four follow.
    rt::UnitFile f = rt::UnitFile::open(1, dir_.file("short"), rt::OpenStatus::Unknown);
    rt::RecordWriter w;
    f.write(w.i4(2));
    for (int k = 0; k < 4; ++k) {
      w.clear();
      f.write(w.r8(std::vector<double>(k % 3 == 0 ? 6 : 9, 0.0)));
    }
    f.close();
  }
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += dir_.file("G") + "-";
  struct Case {
    std::string list, names;
  };
  const Case cases[] = {{dir_.file("G") + "-" + dir_.file("missing"), dir_.file("missing")},
                        {dir_.file("G") + "-" + dir_.file("neg"), dir_.file("neg")},
                        {dir_.file("short"), dir_.file("short")},
                        {dir_.file("G") + "--" + dir_.file("G"), "vuoto"},
                        {eleven, "10 file"}};
  for (const Case& c : cases) {
    // Refilled on every pass so that the capacity is known to be 2 before the call. Finding 2
    // afterwards, and no TOT line in the output, shows that the stop came before the arrays were
    // set up.
    fill_random_points(2, 4);
    const StopResult r = capture_stop([&] {
      Read_GS(c.list, 1e-6, low_, up_, 0, b_, 0, 0, co_, 1, 0, 0, 0);
    });
    EXPECT_EQ(r.code, 1) << c.list;
    EXPECT_NE(r.out.find(c.names), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TOT"), std::string::npos) << r.out;
    EXPECT_EQ(GS_ARRAYS.capacity(), 2) << c.list;
  }
  // Ten names are allowed.
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += dir_.file("G") + "-";
  // Ten copies of a two-point file give 20 points, because dmin = 0 leaves duplicates in. The
  // trailing dash does not count as an eleventh name.
  read(ten, 0.0);
  EXPECT_EQ(GS_ARRAYS.NGS, 20);
}

// Checks the full name on disk as well as the read, because a writer and reader that both cut the
// name alike would still agree with each other.
TEST_F(GsFile, LongNamesAreNotCut) {
  fill_random_points(1, 9);
  const std::string name = dir_.file(std::string(80, 'n') + ".gs");
  write(name);
  EXPECT_TRUE(dir_.exists(std::string(80, 'n') + ".gs"));
  read(name);
  EXPECT_EQ(GS_ARRAYS.NGS, 1);
}

}  // namespace
}  // namespace karvo::graph
