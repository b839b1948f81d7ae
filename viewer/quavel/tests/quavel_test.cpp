// The viewer's core with no display: the reader on hand-written frequency
// outputs, the bond limits and the window range, the rotation and the
// projection, the painter's order, the keys and the mouse, and the EPS
// picture against one computed independently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"
#include "viewer/quavel/quavel.h"

namespace {

namespace fs = std::filesystem;
using namespace karvo::quavel;
using karvo::test::ScratchDir;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string and no failure here; the test's own checks then report it.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KARVO_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A closing newline adds no empty line at the end, and a last line without one still counts, so
// the number of entries is the number of lines seen in an editor.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

bool has(const std::string& s, const std::string& w) { return s.find(w) != std::string::npos; }

// A viewer whose listing is kept in memory, with its files in a scratch
// directory.
struct Session {
  ScratchDir dir{"quavel"};
  std::unique_ptr<Viewer> v = std::make_unique<Viewer>();
  char* buf = nullptr;
  std::size_t len = 0;
  int rc = -1;

  // The stream brings buf and len up to date only when it is flushed or closed, so neither may be
  // read directly after a print.
  Session() { v->out = open_memstream(&buf, &len); }
  ~Session() {
    // Closing comes first: it flushes and may still move the buffer, and only after it does the
    // buffer belong to the caller to be freed.
    std::fclose(v->out);
    std::free(buf);
  }
  // Everything printed so far; the stream starts afresh.
  std::string out() {
    std::fflush(v->out);
    std::string s(buf, len);
    // Later text overwrites the old from its first byte, and the length set by the next flush
    // follows the write position. A short line after a long one therefore comes back without the
    // long one's tail.
    std::rewind(v->out);
    len = 0;
    return s;
  }
  // Loads text as the file "mol.log".
  int load(const std::string& text, const std::string& name = "mol.log") {
    // The text goes through a real file because LOAD_FREQ takes a path. The picture's name is set
    // here since the reader is called directly, without parse_args, which otherwise derives it.
    dir.put(name, text);
    v->eps_name = dir.file(name) + ".ps";
    rc = LOAD_FREQ(*v, dir.file(name));
    return rc;
  }
};

std::string orientation(const std::vector<std::string>& atoms, const char* kind = "Standard orientation") {
  std::string s = std::string("                         ") + kind + ":\n";
  s += " ---------------------------------------------------------------------\n";
  s += " Center     Atomic      Atomic             Coordinates (Angstroms)\n";
  s += " Number     Number       Type             X           Y           Z\n";
  s += " ---------------------------------------------------------------------\n";
  for (const auto& a : atoms) s += a + "\n";
  s += " ---------------------------------------------------------------------\n";
  return s;
}

std::string atom(int c, int z, double x, double y, double w) {
  char b[160];
  // Nine significant digits are enough to bring a float back unchanged, so tests can place atoms
  // at exact single-precision positions. The third integer is written as 0 for each atom.
  std::snprintf(b, sizeof b, "%7d%11d%12d    %.9g %.9g %.9g", c, z, 0, x, y, w);
  return b;
}

// ---------------------------------------------------------------- reader

TEST(QuavelReader, WaterCountsBondsAndRange) {
  Session r;
  // ASSERT rather than EXPECT: after a failed load the vectors indexed below might be too short.
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  EXPECT_EQ(r.out(),
            "Number of atomic centers=3\n"
            "Number of harm.frequenc.=3\n"
            "Number of dip. strengths=3\n"
            "Number of rot. strengths=3\n"
            "Number of E-M   angles  =3\n"
            "Number of norm. coordin.=3\n"
            "Number of chemical bonds=2\n"
            "wmin=-0.757200 wmax=0.757200\n");
  const Viewer& v = *r.v;
  // The floats are compared without tolerance: a decimal in the listing and the same decimal as a
  // float literal round to the same value.
  EXPECT_EQ(v.freq, (std::vector<float>{1690.1234f, 3812.5678f, 3923.9012f}));
  EXPECT_EQ(v.dip, (std::vector<float>{150.2f, 2.5f, 35.7f}));
  EXPECT_EQ(v.rot, (std::vector<float>{0.0f, -0.125f, 0.0f}));
  EXPECT_EQ(v.ema, (std::vector<float>{90.0f, 45.5f, 90.0f}));
  // Centred: z runs from -0.4692 to 0.1173 before.
  const float mid = (-0.4692f + 0.1173f) / 2;
  // The midpoint is -0.17595, so oxygen moves to about 0.29325 and the hydrogens to about
  // -0.29325. The y range is symmetric already and stays at 0.7572, which makes it the widest axis
  // and gives the printed window range.
  EXPECT_EQ(v.x[0].z, 0.1173f - mid);
  EXPECT_EQ(v.x[1].y, 0.7572f);
  EXPECT_EQ(v.x[2].z, -0.4692f - mid);
  EXPECT_EQ(v.atnum[0], 8);
  // Mode 2 of centre 2, and mode 3 of centre 3.
  const Vec3 d2 = v.disp[1 * 3 + 1], d3 = v.disp[2 * 3 + 2];
  EXPECT_EQ(d2.y, 0.58f);
  EXPECT_EQ(d2.z, 0.40f);
  EXPECT_EQ(d3.y, -0.55f);
  EXPECT_EQ(d3.z, -0.44f);
  ASSERT_EQ(v.bonds.size(), 2u);
  // Bond ends are indices from 0, not the centre numbers of the listing, and the lower index comes
  // first. DrawListSwitches relies on that order when it expects the oxygen half before the
  // hydrogen half.
  EXPECT_EQ(v.bonds[0].a, 0);
  EXPECT_EQ(v.bonds[0].b, 1);
  EXPECT_EQ(v.bonds[1].a, 0);
  EXPECT_EQ(v.bonds[1].b, 2);
  EXPECT_EQ(v.bonds[0].mid.y, 0.7572f / 2);
}

// Four modes: the second block's one-value marker lines add three entries,
// the two surplus ones holding the shared slots, last filled by the first
// three numbers of the block's last normal-coordinate line (centre 3:
// -0.33 0.01 0.02); the short normal-coordinate lines keep the columns they
// lack from the line before.  The heading has one blank before "AN".
TEST(QuavelReader, LinearTriatomicSharesTheSlots) {
  Session r;
  ASSERT_EQ(r.load(fixture("co2.log")), 0);
  const std::string out = r.out();
  EXPECT_TRUE(has(out, "Number of harm.frequenc.=6\nNumber of dip. strengths=6\nNumber of rot. strengths=6\n"
                       "Number of E-M   angles  =6\nNumber of norm. coordin.=6\nNumber of chemical bonds=2\n"))
      << out;
  const Viewer& v = *r.v;
  // Entries 1 to 3 are the first block and 2436.75 is the second block's single value. It replaces
  // only the first shared slot, so 0.01 and 0.02 from the line ending in -0.33 0.01 0.02 follow
  // it. The dipole strengths and angles below show the same two leftovers.
  EXPECT_EQ(v.freq, (std::vector<float>{640.5f, 640.5f, 1372.25f, 2436.75f, 0.01f, 0.02f}));
  EXPECT_EQ(v.dip, (std::vector<float>{30.1f, 30.1f, 0.0f, 550.0f, 0.01f, 0.02f}));
  EXPECT_EQ(v.ema, (std::vector<float>{90, 90, 90, 90, 0.01f, 0.02f}));
  for (int c = 0; c < 3; ++c) {
    // With three centres, modes 4, 5 and 6 start at entries 9, 12 and 15. Only mode 4 has numbers
    // of its own in the second block.
    const Vec3 m4 = v.disp[3 * 3 + c], m5 = v.disp[4 * 3 + c], m6 = v.disp[5 * 3 + c];
    // Centre 1 moves against the other two, so a value stored under the wrong centre shows up
    // here.
    EXPECT_EQ(m4.z, c == 0 ? 0.88f : -0.33f) << c;
    // Centre 3's modes 2 and 3 of the first block, carried along.
    EXPECT_EQ(m5.y, -0.34f) << c;
    EXPECT_EQ(m5.z, 0.05f) << c;
    EXPECT_EQ(m6.y, 0.06f) << c;
    EXPECT_EQ(m6.z, -0.71f) << c;
  }
  EXPECT_EQ(v.wmin, -1.16f);
  EXPECT_EQ(v.wmax, 1.16f);
}

// A second orientation block must replace the first and not add to it: three centres, not six, at
// the same centred positions as in water.log. Bonds and window range must come out even though no
// frequencies or modes were read.
TEST(QuavelReader, LaterOrientationCounts) {
  Session water, both;
  ASSERT_EQ(water.load(fixture("water.log")), 0);
  ASSERT_EQ(both.load(fixture("two_orientations.log")), 0);
  const std::string out = both.out();
  EXPECT_TRUE(has(out, "Number of atomic centers=3\nNumber of harm.frequenc.=0\n")) << out;
  EXPECT_TRUE(has(out, "Number of norm. coordin.=0\nNumber of chemical bonds=2\nwmin=-0.757200 wmax=0.757200\n"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(both.v->x[i].x, water.v->x[i].x);
    EXPECT_EQ(both.v->x[i].y, water.v->x[i].y);
    EXPECT_EQ(both.v->x[i].z, water.v->x[i].z);
  }
}

// Two hydrogens on the x axis: bonded at both limits, not at the next float
// beyond either.  Nine significant digits give the float back exactly, and
// so do centring and the distance.
TEST(QuavelReader, BondLimitsInSinglePrecision) {
  // The limits are 0.9 and 1.1 times the sum of two radii of 0.32, about 0.576 and 0.704. They are
  // computed in float as written here, because a result rounded differently in the last bit would
  // move the limit by one float.
  const float lo = 0.9f * (0.32f + 0.32f), hi = 1.1f * (0.32f + 0.32f);
  const float below = std::nextafter(lo, 0.0f), above = std::nextafter(hi, 2.0f);
  char b[32];
  std::snprintf(b, sizeof b, "%.9g %.9g", below, above);
  // Makes sure the two neighbours are the intended floats and that nine digits keep them apart
  // from the limits. Without this, a wrong test distance could pass unnoticed.
  EXPECT_STREQ(b, "0.575999916 0.704000056");
  const struct {
    float d;
    int bonds;
  } cases[] = {{lo, 1}, {hi, 1}, {below, 0}, {above, 0}};
  for (const auto& c : cases) {
    Session r;
    ASSERT_EQ(r.load(orientation({atom(1, 1, 0, 0, 0), atom(2, 1, c.d, 0, 0)})), 0);
    EXPECT_EQ(static_cast<int>(r.v->bonds.size()), c.bonds) << c.d;
    // With the first atom at 0 the midpoint is d / 2, which is exact in binary. The atoms go to -d
    // / 2 and d / 2, and their difference is d again with no rounding.
    EXPECT_EQ(r.v->x[1].x - r.v->x[0].x, c.d);
  }
}

// Equal extents take the later axis in the order x, y, z.  Centred, equal
// extents give equal ranges but for the rounding of the midpoint: an axis
// running from t to t + 1 whose centred top is not 0.5 tells the axes apart.
TEST(QuavelReader, WindowRangeTakesTheLaterAxisOnTies) {
  // The extent used is 0.7, so an axis that starts at 0 has its centred top at 0.35.
  const float e = 0.7f, half = e - e / 2;
  float t = 0;
  for (int k = 1; k < 100000 && t == 0; ++k) {
    const float a = 0.001f * k, b = a + e;
    // The first condition keeps the extent exactly equal to e, so that the axes really tie. The
    // second asks for a centred top that differs from half by rounding alone. The first such t
    // ends the loop.
    if (b - a == e && b - (a + b) / 2 != half) t = a;
  }
  // With no t found, odd would equal half and the cases below could not tell which axis was taken.
  ASSERT_NE(t, 0.0f);
  // Repeats the arithmetic of the search in the same order, so it gives the same last bit as the
  // condition that picked t.
  const float odd = (t + e) - (t + (t + e)) / 2;
  // In each tied case the axis that should win has a top that differs from that of at least one
  // axis it ties with. In the last case y wins by size alone: a reader that simply took z would
  // give 0.25 there.
  const struct {
    Vec3 a, b;  // helium atoms: no bond
    float top;
  } cases[] = {
      {{0, t, 0}, {e, t + e, 0.25f}, odd},    // x and y tie: y
      {{t, 0, 0}, {t + e, 0.25f, e}, half},   // x and z tie: z
      {{0, t, 0}, {0.25f, t + e, e}, half},   // y and z tie: z
      {{0, 0, t}, {e, e, t + e}, odd},        // all three: z
      {{0, t, 0}, {0.25f, t + e, 0.5f}, odd}, // y the largest
  };
  for (const auto& c : cases) {
    Session r;
    ASSERT_EQ(r.load(orientation({atom(1, 2, c.a.x, c.a.y, c.a.z), atom(2, 2, c.b.x, c.b.y, c.b.z)})), 0);
    // An exact comparison is needed, because odd and half differ only by rounding and a tolerance
    // would accept either axis.
    EXPECT_EQ(r.v->wmax, c.top) << c.b.x << " " << c.b.y << " " << c.b.z;
    EXPECT_EQ(r.v->bonds.size(), 0u);
  }
}

// Nothing to span: one atom, or no atoms at all.
TEST(QuavelReader, EmptyRangeIsPlusMinusOne) {
  // One atom has zero extent on each axis and an empty molecule has no extents at all. Both must
  // load with return code 0 and get a range of -1 to 1, so a file without a molecule is not an
  // error.
  for (const std::string& text : {orientation({atom(1, 6, 1, 2, 3)}), std::string("no molecule here\n")}) {
    Session r;
    ASSERT_EQ(r.load(text), 0);
    const std::string out = r.out();
    EXPECT_TRUE(has(out, "Number of chemical bonds=0\nwmin=-1.000000 wmax=1.000000\n")) << out;
  }
}

// The end of the file ends the reading wherever it falls in an orientation
// block; a byte 255 is an ordinary character; a last line without a newline
// is read.
TEST(QuavelReader, EndsOfFile) {
  // The atoms are 0.7 apart, inside the bond limits of about 0.576 and 0.704, so each case below
  // should give exactly one bond.
  const std::string two = orientation({atom(1, 1, 0, 0, 0), atom(2, 1, 0.7, 0, 0)});
  // The last rule is cut off, leaving a block that ends right after the second atom's newline. The
  // second case removes that newline too.
  const std::string cut_block = two.substr(0, two.rfind(" ----"));
  // In the third case the file ends inside the heading of a second block, and the two centres
  // already read must survive. Byte 255 is tried at the very start and inside a heading line: held
  // in a signed char it equals -1, the usual end-of-file value, and could be taken for the end.
  const struct {
    std::string text;
    int ncent;
  } cases[] = {
      {cut_block, 2},
      {cut_block.substr(0, cut_block.size() - 1), 2},
      {two + " Standard orientation:\n ---\n", 2},
      {"\xff" + two, 2},
      {two + " \xff Standard orientation:\n" + two.substr(two.find('\n') + 1), 2},
  };
  for (const auto& c : cases) {
    Session r;
    ASSERT_EQ(r.load(c.text), 0) << c.text;
    EXPECT_EQ(r.v->ncent, c.ncent) << c.text;
    EXPECT_EQ(r.v->bonds.size(), 1u) << c.text;
  }
  // A frequency line after a byte 255, and as the last line without newline.
  Session r;
  // The byte 255 stands on a line of its own before the frequencies, so a reader that stopped at
  // it would return no values. The three numbers are exact in binary.
  ASSERT_EQ(r.load(two + " Harmonic frequencies\n \xff\n Frequencies --  1.5 2.5 3.5"), 0);
  EXPECT_EQ(r.v->freq, (std::vector<float>{1.5f, 2.5f, 3.5f}));
}

// One faulty input with the return code and the text it must print. The message is searched for
// within the output, so it may be just the beginning of the printed line.
struct Bad {
  const char* what;
  std::string text;
  int rc;
  std::string message;
};

// Changes only the first match, so the pattern must be long enough to hit the intended line. A
// pattern that is not found is reported by name, and then replace throws std::out_of_range for the
// position npos and the test ends.
std::string water_with(const std::string& from, const std::string& to) {
  std::string t = fixture("water.log");
  const std::size_t at = t.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return t.replace(at, from.size(), to);
}

std::string many(const std::string& line, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += line;
  return s;
}

// 17 x 17 hydrogens 0.65 apart: 544 bonds along the rows and columns.
std::string hydrogen_grid() {
  // Each of the 17 rows and 17 columns has 16 neighbouring pairs: 2 * 17 * 16 = 544, above the
  // limit of 500 bonds. Diagonal neighbours are about 0.92 apart, beyond 0.704, and add none. The
  // 289 atoms stay below the limit on centres.
  std::vector<std::string> a;
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j) a.push_back(atom(17 * i + j + 1, 1, 0.65 * i, 0.65 * j, 0));
  return orientation(a);
}

TEST(QuavelReader, BadInputStops) {
  const std::string h2 = orientation({atom(1, 1, 0, 0, 0), atom(2, 1, 0.7, 0, 0)});
  const std::string head = "  Atom  AN      X      Y      Z        X      Y      Z        X      Y      Z\n";
  // Code 2 stands for too many centres, 3 for too many bonds and 1 for the rest. The centre limit
  // goes by the number written in the line, so a single atom numbered 501 is enough. The frequency
  // 1e39 lies outside the range of float. In the last case each coordinate is a finite float, but
  // the extent of 6e38 is not.
  const Bad cases[] = {
      {"501 centres", orientation({atom(501, 1, 0, 0, 0)}), 2, "Too much atomic centers\n"},
      {"501 bonds", hydrogen_grid(), 3, "Too much bonds"},
      {"atom line of five items", water_with("      2          1           0        0.000000    0.757200",
                                             "      2          1           0        0.000000    x"),
       1, "line 10: an atom line holds three integers and three numbers:       2          1           0"},
      {"centre 0", water_with("      3          1", "      0          1"), 1, "line 11: centre number below 1"},
      {"atomic number 19", water_with("      3          1", "      3         19"), 1,
       "line 11: atomic number outside 1 to 18"},
      {"atomic number 0", water_with("      3          1", "      3          0"), 1,
       "line 11: atomic number outside 1 to 18"},
      {"NaN coordinate", water_with("-0.757200   -0.469200", "-0.757200   nan"), 1, "line 11: coordinate not finite"},
      {"centre 2 missing", water_with("      2          1           0        0.000000    0.757200   -0.469200\n", ""),
       1, "centre 2 missing from the orientation block that starts at line 9"},
      {"normal coordinates of centre 4", water_with("     3   1     0.00  -0.43", "     4   1     0.00  -0.43"), 1,
       "line 25: centre number outside 1 to 3"},
      {"normal coordinates of centre 0", water_with("     3   1     0.00  -0.43", "     0   1     0.00  -0.43"), 1,
       "line 25: centre number outside 1 to 3"},
      {"infinite displacement", water_with("0.00  -0.55  -0.44", "0.00  -0.55  inf"), 1,
       "line 25: displacement not finite"},
      {"infinite frequency", water_with("3923.9012", "1e39"), 1, "line 17: value not finite"},
      {"cut normal coordinates", water_with("     3   1     0.00  -0.43  -0.56     0.00  -0.58   0.40     0.00  -0.55  -0.44\n\n"
                                            " Thermochemistry and other lines follow.\n",
                                            ""),
       1, "mol.log ends inside the normal coordinates: 2 of 3 centres read"},
      {"1497 frequencies", h2 + " Harmonic frequencies\n" + many(" Frequencies -- 1 2 3\n", 499), 1,
       "line 508: more than 1495 entries"},
      {"1497 E-M angles", h2 + " Harmonic frequencies\n" + many(" E-M angle   -- 1 2 3\n", 499), 1,
       "line 508: more than 1495 entries"},
      {"1497 modes", h2 + " Harmonic frequencies\n" + many(head + "  1 1 0 0 0\n  2 1 0 0 0\n", 499), 1,
       "line 1504: more than 1495 modes"},
      {"coordinates too large", orientation({atom(1, 1, 0, 0, -3e38), atom(2, 1, 0, 0, 3e38)}), 1,
       "coordinates too large to centre the molecule"},
  };
  // Each case gets a fresh Session, so nothing read from one faulty file can reach the next.
  for (const Bad& c : cases) {
    Session r;
    EXPECT_EQ(r.load(c.text), c.rc) << c.what;
    EXPECT_TRUE(has(r.out(), c.message)) << c.what;
  }
  // 498 blocks are the most that fit.
  Session r;
  // Entries come in threes: 498 blocks give 1494, within the limit of 1495, and one more would
  // give 1497. Frequencies and modes are both filled to this edge in one file.
  EXPECT_EQ(r.load(h2 + " Harmonic frequencies\n" + many(" Frequencies -- 1 2 3\n", 498) +
                   many(head + "  1 1 0 0 0\n  2 1 0 0 0\n", 498)),
            0);
  EXPECT_EQ(r.v->nmode, 1494);
}

TEST(QuavelReader, MissingFile) {
  Session r;
  // The reader is called directly because Session::load would create the file first. The last
  // check makes sure that a failed open leaves no empty file behind.
  EXPECT_EQ(LOAD_FREQ(*r.v, r.dir.file("nothing.log")), 1);
  EXPECT_EQ(r.out(), "open failed for File " + r.dir.file("nothing.log") + "\n");
  EXPECT_FALSE(r.dir.exists("nothing.log"));
}

// ---------------------------------------------------------------- scene

TEST(QuavelScene, EulerRotIsARotation) {
  // The fixed seed gives the same angles on each run, so the printed t identifies a failing case.
  std::mt19937 gen(54);
  std::uniform_real_distribution<float> angle(-360.0f, 360.0f);
  Viewer v;
  for (int t = 0; t < 1000; ++t) {
    v.phi = angle(gen);
    v.theta = angle(gen);
    v.psi = angle(gen);
    EULER_ROT(v);
    // Multiplies R by its transpose, which must give the identity. The sums run in double, so the
    // error seen is that of the float entries and not of the check.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += double(v.R[i][k]) * v.R[j][k];
        ASSERT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << t;
      }
    const auto& R = v.R;
    // A mirror image also has orthonormal rows but determinant -1, so the test above would let it
    // pass. This one requires +1.
    const double det = double(R[0][0]) * (double(R[1][1]) * R[2][2] - double(R[1][2]) * R[2][1]) -
                       double(R[0][1]) * (double(R[1][0]) * R[2][2] - double(R[1][2]) * R[2][0]) +
                       double(R[0][2]) * (double(R[1][0]) * R[2][1] - double(R[1][1]) * R[2][0]);
    ASSERT_NEAR(det, 1.0, 1e-6) << t;
  }
}

TEST(QuavelScene, StartViewLooksAlongY) {
  Viewer v;
  init_view(v);
  // The step of 0.25 is exact in binary, so both loops reach 1 and cover 9 * 9 points.
  for (float x = -1; x <= 1; x += 0.25f)
    for (float z = -1; z <= 1; z += 0.25f) {
      float u, w;
      // Points with y = 0 lie at the eye's distance, where the projection magnifies by 1. What
      // remains is the start scale of 0.7 and the reversed sign of u.
      ASSERT_TRUE(project(v, transform(v, {x, 0, z}), u, w));
      EXPECT_NEAR(u, -0.7f * x, 2e-5) << x << " " << z;
      EXPECT_NEAR(w, 0.7f * z, 2e-5) << x << " " << z;
    }
  // A point on the eye's plane is not drawn.
  float u, w;
  // Here y is exactly 0 and the projection would divide by it.
  EXPECT_FALSE(project(v, {1, 0, 1}, u, w));
}

// A scene with the exact identity rotation: the key is 0.49 |x|^2 + 900
// - 42 y, so atoms off the y axis at the same distance tie exactly.
Viewer identity_scene(const std::vector<Vec3>& atoms) {
  Viewer v;
  init_view(v);
  // R is replaced after init_view. Going through EULER_ROT would leave cosines and sines that are
  // only nearly 0 or 1, and the ties between keys would break.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v.R[i][j] = i == j ? 1.0f : 0.0f;
  v.ncent = static_cast<int>(atoms.size());
  for (int i = 0; i < v.ncent; ++i) {
    v.x[i] = atoms[i];
    // No bonds are added, so the scene's list holds atoms alone and the indices returned by order
    // name them without doubt.
    v.atnum[i] = 2;
  }
  return v;
}

std::vector<int> order(const Viewer& v) {
  std::vector<int> o;
  for (const Item& it : v.list) o.push_back(it.index);
  return o;
}

// At each step the first of the largest keys is taken and exchanged, so
// equal keys are not kept in order across steps (not a stable sort).
TEST(QuavelScene, SelectionSortFarToNear) {
  Viewer a = identity_scene({{1, 0, 0}, {-1, 0, 0}});
  BUILD_SCENE(a);
  EXPECT_EQ(order(a), (std::vector<int>{0, 1}));
  // The keys are 900.49, 900.49 and 942.49. Atom 2 changes places with atom 0, which leaves 1
  // ahead of 0, and the tie between them then goes to 1.
  Viewer b = identity_scene({{1, 0, 0}, {0, 0, 1}, {0, -1, 0}});
  BUILD_SCENE(b);
  EXPECT_EQ(order(b), (std::vector<int>{2, 1, 0}));
  // The keys are 858.49, 900.49, 942.49 and 900.49. The first exchange gives 2, 1, 0, 3. Atom 1
  // stays as the first of the equal keys, and then 3 changes places with 0.
  Viewer c = identity_scene({{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}});
  BUILD_SCENE(c);
  EXPECT_EQ(order(c), (std::vector<int>{2, 1, 3, 0}));
  for (std::size_t k = 1; k < c.list.size(); ++k) EXPECT_GE(c.list[k - 1].key, c.list[k].key);
}

TEST(QuavelScene, DisplacementAtKnownPhases) {
  Session r;
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  Viewer& v = *r.v;
  v.mode = 2;
  // With four phases each step is a quarter period, so amp runs through 1, 0 and -1 and returns to
  // 0 at the fourth step.
  v.nphase = 4;
  v.phase = 0;  // steps to 1: a quarter period
  ANIM_STEP(v);
  EXPECT_EQ(v.phase, 1);
  EXPECT_FLOAT_EQ(v.amp, 1.0f);
  // The positions in P follow amp only when the scene is built again, so each check of P comes
  // after its own build.
  BUILD_SCENE(v);
  const Vec3 d = v.disp[1 * 3 + 1];
  const Vec3 x = v.x[1];
  const Vec3 p = transform(v, {x.x + d.x, x.y + d.y, x.z + d.z});
  // Equality is exact because amp times d must give d itself at the quarter period. The check at
  // three quarters allows for rounding.
  EXPECT_EQ(v.P[1].x, p.x);
  EXPECT_EQ(v.P[1].y, p.y);
  EXPECT_EQ(v.P[1].z, p.z);
  ANIM_STEP(v);  // half a period: back at rest (sin of pi, a float away from 0)
  EXPECT_NEAR(v.amp, 0.0f, 1e-6);
  ANIM_STEP(v);  // three quarters: the other way
  EXPECT_FLOAT_EQ(v.amp, -1.0f);
  BUILD_SCENE(v);
  const Vec3 q = transform(v, {x.x - d.x, x.y - d.y, x.z - d.z});
  EXPECT_NEAR(v.P[1].z, q.z, 1e-6);
  ANIM_STEP(v);
  // The phase wraps from 3 to 0 and not to 4, and the sine of 0 gives an amplitude of exactly 0,
  // unlike the half period.
  EXPECT_EQ(v.phase, 0);
  EXPECT_EQ(v.amp, 0.0f);
}

TEST(QuavelScene, DrawListSwitches) {
  Session r;
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  Viewer& v = *r.v;
  // Set before the build, because BUILD_SCENE fills the arrow ends only while this switch is on.
  v.show_vectors = 1;
  BUILD_SCENE(v);
  const auto count = [](const std::vector<Prim>& l, Prim::Kind k) {
    int n = 0;
    for (const Prim& p : l) n += p.kind == k;
    return n;
  };
  std::vector<Prim> all = draw_list(v);
  EXPECT_EQ(count(all, Prim::kDisk), 3);
  EXPECT_EQ(count(all, Prim::kLine), 2 * 2 + 3);  // two halves a bond, a vector an atom
  // No rebuild is needed: draw_list reads the switches itself. Vectors are drawn along with their
  // atoms, so hiding the atoms removes them although show_vectors is still on.
  v.show_atoms = 0;
  std::vector<Prim> bonds = draw_list(v);
  EXPECT_EQ(count(bonds, Prim::kDisk), 0);
  EXPECT_EQ(count(bonds, Prim::kLine), 4);
  // A vector is half as wide as a bond, so the width alone tells the two kinds of line apart.
  for (const Prim& p : bonds) EXPECT_EQ(p.width, v.size * 20);  // no vector among them
  v.show_atoms = 1;
  v.show_bonds = 0;
  v.show_vectors = 0;
  EXPECT_EQ(draw_list(v).size(), 3u);
  // The two halves of a bond meet at the middle of its projected length.
  v.show_bonds = 1;
  std::vector<Prim> l = draw_list(v);
  // Two lines next to each other are the halves of one bond. The two bonds of water lie on either
  // side of the oxygen in depth, so the oxygen's disk separates them in the list.
  for (std::size_t k = 0; k + 1 < l.size(); ++k)
    if (l[k].kind == Prim::kLine && l[k + 1].kind == Prim::kLine) {
      EXPECT_EQ(l[k].x2, l[k + 1].x2);
      EXPECT_FLOAT_EQ(l[k].x2, (l[k].x1 + l[k + 1].x1) / 2);
      EXPECT_FLOAT_EQ(l[k].y2, (l[k].y1 + l[k + 1].y1) / 2);
      EXPECT_EQ(l[k].c.r, 1.0f);      // oxygen first
      EXPECT_EQ(l[k + 1].c.r, 0.75f);  // then hydrogen
    }
}

// ---------------------------------------------------------------- commands

std::string status(int m, float f, float d, float r, float e) {
  char b[128];
  // Repeats the viewer's format on purpose instead of calling it, so a change in widths, decimals
  // or the key list shows up as a failure.
  std::snprintf(b, sizeof b, "nrc%4i fre%8.2f dip%8.2f rot%8.2f ema%8.2f: +-gspmalviIP<esc>\n", m, f, d, r, e);
  return b;
}

TEST(QuavelKeys, PhasesModesAndSize) {
  Session r;
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  r.out();
  Viewer& v = *r.v;
  for (int k = 0; k < 100; ++k) KEYBOARD_CB(v, 'p');
  EXPECT_EQ(v.nphase, 100);
  Viewer w;
  init_view(w);
  // The second viewer prints into the Session's stream. The r.out() after its loop throws those
  // status lines away, so the exact comparison further down starts from nothing.
  w.out = v.out;
  for (int k = 0; k < 30; ++k) KEYBOARD_CB(w, 'm');
  EXPECT_EQ(w.nphase, 4);
  r.out();

  v.nphase = 20;
  // At mode 1 the key leaves the mode alone but still asks for a redraw.
  EXPECT_TRUE(KEYBOARD_CB(v, '-').redisplay);
  EXPECT_EQ(v.mode, 1);
  KEYBOARD_CB(v, '+');
  KEYBOARD_CB(v, '+');
  EXPECT_EQ(v.mode, 3);
  // A phase other than 0 is set first, so the next lines can show that + at the last mode restarts
  // the motion even though the mode cannot go up.
  v.phase = 7;
  KEYBOARD_CB(v, '+');
  EXPECT_EQ(v.mode, 3);
  EXPECT_EQ(v.phase, 0);
  EXPECT_EQ(v.amp, 0.0f);
  // One status line for each of the four keys. The last two are equal because the fourth key
  // stayed at mode 3.
  EXPECT_EQ(r.out(), status(1, 1690.1234f, 150.2f, 0, 90) + status(2, 3812.5678f, 2.5f, -0.125f, 45.5f) +
                         status(3, 3923.9012f, 35.7f, 0, 90) + status(3, 3923.9012f, 35.7f, 0, 90));

  for (int k = 0; k < 30; ++k) KEYBOARD_CB(v, 'i');
  EXPECT_EQ(v.size, 0.01f);
  KEYBOARD_CB(v, 'I');
  EXPECT_EQ(v.size, 0.02f);

  const KeyEffect g = KEYBOARD_CB(v, 'g');
  // The key handler only reports what the caller should do; starting the idle animation is left to
  // the caller, and the steps here are made by hand.
  EXPECT_TRUE(g.idle_start);
  EXPECT_FALSE(g.redisplay);
  ANIM_STEP(v);
  ANIM_STEP(v);
  // Two steps have moved the phase away from rest, so the zeros below show that stopping also
  // brings the molecule back to its rest position.
  const KeyEffect s = KEYBOARD_CB(v, 's');
  EXPECT_TRUE(s.idle_stop);
  EXPECT_EQ(v.phase, 0);
  EXPECT_EQ(v.amp, 0.0f);
  // The first element names the pair type and the others are converted to it. The pointers go to
  // the switches in v, so each comparison reads the value after the key.
  for (const auto& [key, sw] : {std::pair{'a', &v.show_atoms}, {'l', &v.show_bonds}, {'v', &v.show_vectors}}) {
    const int before = *sw;
    KEYBOARD_CB(v, key);
    EXPECT_EQ(*sw, !before) << key;
  }
}

// Every key but ESC prints the status line, known or not; ESC ends first.
TEST(QuavelKeys, EveryKeyButEscPrintsTheStatus) {
  Session r;
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  Viewer& v = *r.v;
  r.out();
  const KeyEffect esc = KEYBOARD_CB(v, 27);
  EXPECT_TRUE(esc.exit);
  EXPECT_EQ(r.out(), "");
  for (int k = 0; k < 256; ++k) {
    if (k == 27) continue;
    // Set again for each key, so a mode changed by the previous key cannot carry over. From mode 1
    // only + moves on, to 2; the minus key has nowhere to go.
    v.mode = 1;
    const KeyEffect e = KEYBOARD_CB(v, static_cast<unsigned char>(k));
    EXPECT_FALSE(e.exit) << k;
    const std::string out = r.out();
    const int m = k == '+' ? 2 : 1;
    const std::string line = m == 1 ? status(1, 1690.1234f, 150.2f, 0, 90) : status(2, 3812.5678f, 2.5f, -0.125f, 45.5f);
    ASSERT_GE(out.size(), line.size()) << k;
    // The end of the output is compared because P may print lines of its own before the status.
    // For the other keys the output must be the status line and nothing else.
    EXPECT_EQ(out.substr(out.size() - line.size()), line) << k;
    if (k != 'P') {
      EXPECT_EQ(out, line) << k;
    }
  }
}

TEST(QuavelKeys, NoModes) {
  Session r;
  ASSERT_EQ(r.load(fixture("two_orientations.log")), 0);
  r.out();
  // With no modes loaded both keys leave the mode at 1, and the status shows zeros instead of
  // reading from empty lists.
  KEYBOARD_CB(*r.v, '+');
  EXPECT_EQ(r.v->mode, 1);
  KEYBOARD_CB(*r.v, '-');
  EXPECT_EQ(r.v->mode, 1);
  EXPECT_EQ(r.out(), status(1, 0, 0, 0, 0) + status(1, 0, 0, 0, 0));
  // Mode 1 is above nmode = 0, so displacement returns zero and the empty displacement list is not
  // indexed.
  BUILD_SCENE(*r.v);  // no displacement to add
  EXPECT_EQ(r.v->P.size(), 3u);
}

// Returns the largest departure of R times its transpose from the identity, 0 for a perfect
// rotation. It grows when rounding builds up over many turns.
double orthogonality(const Viewer& v) {
  double worst = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += double(v.R[i][k]) * v.R[j][k];
      worst = std::max(worst, std::abs(dot - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

TEST(QuavelMouse, DragTurnsTheViewAfterALeftClick) {
  Viewer v;
  init_view(v);
  const Viewer start = v;
  const auto same = [](const Viewer& a, const Viewer& b) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (a.R[i][j] != b.R[i][j]) return false;
    return true;
  };
  // Motion without an earlier left click must report no change and leave R alone to the last bit.
  // The same is asked after a right click.
  EXPECT_FALSE(MOTION_CB(v, 300, 1));
  EXPECT_TRUE(same(v, start));
  MOUSE_CB(v, 2, 0, 0, 1);  // right button
  EXPECT_FALSE(MOTION_CB(v, 300, 1));
  EXPECT_TRUE(same(v, start));

  // 300 pixels to the right in one event: rows 1 and 2 turn by 30 degrees.
  MOUSE_CB(v, 0, 0, 0, 1);
  // The drag turns by 0.1 degree a pixel: from x = 0 to 300 is 30 degrees. The turn acts from the
  // left on R, about the axis of the view and not of the molecule, so the third row must not
  // change at all.
  EXPECT_TRUE(MOTION_CB(v, 300, 1));
  const double c = std::cos(30 * 0.01745329), s = std::sin(30 * 0.01745329);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(v.R[0][k], c * start.R[0][k] - s * start.R[1][k], 1e-6) << k;
    EXPECT_NEAR(v.R[1][k], s * start.R[0][k] + c * start.R[1][k], 1e-6) << k;
    EXPECT_EQ(v.R[2][k], start.R[2][k]) << k;
  }
  EXPECT_LT(orthogonality(v), 1e-6);
  // Down 300 pixels: rows 2 and 3.
  const Viewer before = v;
  // The previous event moved the reference point to (300, 1), so only y differs now. Measured from
  // the click at (0, 1), this event would also turn the first two rows by another 30 degrees.
  EXPECT_TRUE(MOTION_CB(v, 300, 301));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(v.R[0][k], before.R[0][k]);
    EXPECT_NEAR(v.R[1][k], c * before.R[1][k] + s * before.R[2][k], 1e-6) << k;
    EXPECT_NEAR(v.R[2][k], -s * before.R[1][k] + c * before.R[2][k], 1e-6) << k;
  }

  Viewer w;
  init_view(w);
  MOUSE_CB(w, 0, 0, 10, 10);
  // A hundred events of one pixel each way, two turns of 0.1 degree per event. Each multiplies R
  // again in single precision, so the error adds up and the bound is wider than for one event.
  for (int k = 1; k <= 100; ++k) MOTION_CB(w, 10 + k, 10 + k);
  EXPECT_LT(orthogonality(w), 1e-4);
}

// ---------------------------------------------------------------- EPS

std::string eps_of(Viewer& v) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  write_eps(v, f);
  // The stream is closed before buf is read, as that is what sets the final pointer and length.
  // The text is copied before the buffer is freed.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on one character after each match, so overlapping matches count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(QuavelEps, HeaderPathsAndSwitches) {
  Session r;
  ASSERT_EQ(r.load(fixture("co2.log")), 0);
  Viewer& v = *r.v;
  const std::string eps = eps_of(v);
  const std::vector<std::string> l = lines_of(eps);
  const std::vector<std::string> head = {"%!PS-Adobe-3.0 EPSF-3.0",
                                         "%%BoundingBox: 1 1 595 841",
                                         "%%BeginProlog",
                                         "/arrowhead{",
                                         "  gsave",
                                         "    currentpoint",
                                         "    4 2 roll exch",
                                         "    4 -1 roll exch",
                                         "    sub 3 1 roll",
                                         "    sub exch",
                                         "    atan rotate",
                                         "    dup scale",
                                         "    -7 2 rlineto 1 -2 rlineto -1 -2 rlineto",
                                         "    closepath fill ",
                                         "  grestore newpath",
                                         "} def",
                                         "%%EndProlog",
                                         " %! PostScript"};
  // The list must be longer than the 18 opening and 6 closing lines, or the ranges compared below
  // would overlap or run outside it.
  ASSERT_GT(l.size(), head.size() + 6);
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + head.size()), head);
  EXPECT_EQ(std::vector<std::string>(l.end() - 6, l.end()),
            (std::vector<std::string>{"% newpath", "%     0.00     0.00     0.00 setrgbcolor",
                                      "%     0.00     0.00 moveto", "% 1   0.00     0.00 arrowhead", " showpage",
                                      "%%EOF"}));
  // Two disks an atom (the white rim, then the colour), two strokes a bond.
  EXPECT_EQ(count(eps, " 0 360 arc\n fill\n"), 2 * 3);
  EXPECT_EQ(count(eps, " setlinewidth stroke\n"), 2 * 2);
  // Six disks and four strokes each open a path of their own. The newpath in the arrowhead
  // definition and the commented one near the end are not alone on their line after a blank, so
  // they don't count.
  EXPECT_EQ(count(eps, "\n newpath\n"), 2 * 3 + 2 * 2);
  // Carbon at the size factor 0.2: radius 4.5, rim to 4.9.
  EXPECT_TRUE(has(eps, "     4.90 0 360 arc\n fill\n newpath\n     0.50     0.50     0.50 setrgbcolor\n")) << eps;
  EXPECT_TRUE(has(eps, "     4.50 0 360 arc\n"));

  v.show_bonds = 0;
  const std::string atoms = eps_of(v);
  EXPECT_EQ(count(atoms, "stroke"), 0);
  EXPECT_EQ(count(atoms, " 0 360 arc"), 6);
  v.show_bonds = 1;
  v.show_atoms = 0;
  v.show_vectors = 1;
  const std::string bonds = eps_of(v);
  EXPECT_EQ(count(bonds, " 0 360 arc"), 0);
  EXPECT_EQ(count(bonds, "stroke"), 4);
  // The vectors are switched on here, but with the atoms hidden none may appear.
  EXPECT_EQ(count(bonds, "1 0 0 setrgbcolor"), 0);
  // Vectors with the atoms: a white edge and a red line each.
  v.show_atoms = 1;
  v.mode = 4;
  // The scene must be built again: the last build ran without vectors, so there are no arrow ends
  // yet, and mode 4 has been chosen since.
  BUILD_SCENE(v);
  const std::string vectors = eps_of(v);
  // The colour of vectors is written with whole numbers, while the disks use two decimals, so this
  // search can't match a red atom.
  EXPECT_EQ(count(vectors, " newpath\n 1 0 0 setrgbcolor\n"), 3);
  EXPECT_EQ(count(vectors, "     1.40 setlinewidth stroke\n"), 3);
  EXPECT_EQ(count(vectors, "     1.00 setlinewidth stroke\n"), 3);
}

// The independent picture: a float32 script of the projection and the page
// placement (data/eps_reference.py, run on water.log).
TEST(QuavelEps, WaterAgreesWithTheIndependentPicture) {
  Session r;
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  const std::vector<std::string> got = lines_of(eps_of(*r.v)), want = lines_of(fixture("water_start.eps"));
  ASSERT_EQ(got.size(), want.size());
  int numbers = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    // The lines are compared word by word, so a difference in the last decimal can be allowed
    // while words and their number must agree.
    std::istringstream a(got[k]), b(want[k]);
    std::vector<std::string> wa, wb;
    for (std::string w; a >> w;) wa.push_back(w);
    for (std::string w; b >> w;) wb.push_back(w);
    ASSERT_EQ(wa.size(), wb.size()) << k;
    bool numeric = false;
    for (std::size_t j = 0; j < wa.size(); ++j) {
      char* end = nullptr;
      const double x = std::strtod(wa[j].c_str(), &end);
      // A word counts as a decimal number only if strtod uses all of it and it contains a point.
      // Whole numbers such as 0 and 360, and the operators, must match exactly.
      if (*end == '\0' && wa[j].find('.') != std::string::npos) {
        numeric = true;
        ++numbers;
        // The values are printed to two decimals, and two nearly equal results may round to either
        // side, 0.01 apart. The extra 1e-9 covers the subtraction, which may come out slightly
        // above 0.01.
        EXPECT_NEAR(x, std::strtod(wb[j].c_str(), nullptr), 0.01 + 1e-9) << k << ": " << got[k];
      } else {
        EXPECT_EQ(wa[j], wb[j]) << k;
      }
    }
    if (!numeric) {
      EXPECT_EQ(got[k], want[k]) << k;
    }
  }
  // Guards against a comparison that passes because hardly any numbers were recognised.
  EXPECT_GT(numbers, 40);
}

TEST(QuavelEps, WritingTheFile) {
  Session r;
  ASSERT_EQ(r.load(fixture("water.log")), 0);
  Viewer& v = *r.v;
  r.out();
  WRITE_EPS(v);
  EXPECT_EQ(r.out(), "Start writing file " + v.eps_name + "  done!\n");
  const std::string first = fixture("water_start.eps");
  // Hiding the atoms makes the second picture differ from the first, so the absence of arcs below
  // proves that the old content was replaced.
  v.show_atoms = 0;
  BUILD_SCENE(v);
  WRITE_EPS(v);
  // One file, the second picture, no temporary beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(r.dir.path())) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mol.log", "mol.log.ps"}));
  std::ifstream in(v.eps_name);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), eps_of(v));
  EXPECT_EQ(count(ss.str(), " arc"), 0);

  // A directory in the way: the failure line, the viewer goes on.
  fs::remove(v.eps_name);
  // A directory under the picture's name can't be replaced by a file. The viewer must print one
  // line, leave the directory as it was and remove whatever it had begun to write.
  fs::create_directory(v.eps_name);
  r.out();
  WRITE_EPS(v);
  EXPECT_EQ(r.out(), "open failed for file " + v.eps_name + "\n");
  EXPECT_TRUE(fs::is_directory(v.eps_name));
  EXPECT_TRUE(fs::is_empty(v.eps_name));
  // Only the log and the directory may remain, so a leftover temporary file would make it three.
  EXPECT_EQ(std::distance(fs::directory_iterator(r.dir.path()), fs::directory_iterator()), 2);
}

// ---------------------------------------------------------------- command line

TEST(QuavelArgs, SizeAndNames) {
  // Size is checked only when rc is 0, and second only when it is not. The cases cover too few and
  // too many arguments, the default of 500, both sides of the limit 32767, a trailing letter and a
  // number too long for a 64-bit integer.
  struct {
    std::vector<std::string> args;
    int rc;
    int size;
    std::string second;  // the line after the banner
  } cases[] = {
      {{"quavel"}, 1, 0, "Usage: quavel nome_karvo_metafile [dimwin]"},
      {{"./viewer", "a", "1", "2"}, 1, 0, "Usage: ./viewer nome_karvo_metafile [dimwin]"},
      {{"quavel", "w.log"}, 0, 500, ""},
      {{"quavel", "w.log", "640"}, 0, 640, ""},
      {{"quavel", "w.log", "32767"}, 0, 32767, ""},
      {{"quavel", "w.log", "0"}, 1, 0, "quavel: window size 0 is not a whole number from 1 to 32767"},
      {{"quavel", "w.log", "-5"}, 1, 0, "quavel: window size -5 is not a whole number from 1 to 32767"},
      {{"quavel", "w.log", "12x"}, 1, 0, "quavel: window size 12x is not a whole number from 1 to 32767"},
      {{"quavel", "w.log", ""}, 1, 0, "quavel: window size  is not a whole number from 1 to 32767"},
      {{"quavel", "w.log", "32768"}, 1, 0, "quavel: window size 32768 is not a whole number from 1 to 32767"},
      {{"quavel", "w.log", "99999999999999999999"}, 1, 0,
       "quavel: window size 99999999999999999999 is not a whole number from 1 to 32767"},
  };
  // Not const, because argv needs pointers to writable characters. They point into the strings of
  // the case, which outlive the call.
  for (auto& c : cases) {
    Session r;
    std::vector<char*> argv;
    for (auto& a : c.args) argv.push_back(a.data());
    Args a;
    // The vector has no closing null pointer as a real argv does, so parse_args must go by the
    // count alone.
    EXPECT_EQ(parse_args(*r.v, static_cast<int>(argv.size()), argv.data(), a), c.rc) << c.args.size();
    const std::vector<std::string> l = lines_of(r.out());
    // The banner comes before any check of the arguments, so it is the first line of failed runs
    // as well. On success nothing may follow it.
    ASSERT_GE(l.size(), 1u);
    EXPECT_EQ(l[0], "quavel: molecular vibration viewer - ver 22:09 - Feb 15, 2019.");
    if (c.rc == 0) {
      EXPECT_EQ(l.size(), 1u);
      EXPECT_EQ(a.size, c.size);
      EXPECT_EQ(r.v->eps_name, c.args[1] + ".ps");
      EXPECT_EQ(r.v->title, c.args[0] + " " + c.args[1]);
    } else {
      ASSERT_EQ(l.size(), 2u);
      EXPECT_EQ(l[1], c.second);
    }
  }
  // A long name is kept whole.
  Session r;
  // The name has 304 characters, so a fixed buffer of 256 would cut it. The title is the program
  // name, a blank and this name: 7 + 304 = 311.
  std::string self = "quavel", name = std::string(300, 'n') + ".log";
  char* argv[] = {self.data(), name.data()};
  Args a;
  ASSERT_EQ(parse_args(*r.v, 2, argv, a), 0);
  EXPECT_EQ(r.v->eps_name, name + ".ps");
  EXPECT_EQ(r.v->title.size(), 7 + name.size());
}

}  // namespace
