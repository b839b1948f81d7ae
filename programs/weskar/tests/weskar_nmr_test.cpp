// The current density tensor integrals: the GRRO/GPRO constants by bond
// type, the tabulated tensor grid, and WESKAR's magnetizability and
// shieldings against the module chain's, with gauge and sum checks.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/weskar/gxro.h"
#include "programs/weskar/tensors.h"
#include "programs/weskar/tests/weskar_fixture.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace weskar_test {
namespace {

using namespace karvo;

// GTEST_FAIL returns from the calling function, so a failed chain ends the test at this point with
// the chain's log. It fits only in functions that return void, such as a TEST body, and evaluates
// its argument twice on failure.
#define NEED(files) \
  if (!(files).ok()) GTEST_FAIL() << (files).log()

// Bohr per Angstrom, about 1.8897: a C-H bond of 1.09 Angstrom becomes about 2.06 bohr.
constexpr double kAng = 1.0 / 0.529177210903;

// The symbol is a bare pointer, so its text must outlive the atom; the string literals used here
// do.
struct Atom {
  const char* sym;
  double x, y, z;  // Angstrom
};

// Flattens the atoms to three bohr coordinates each, in atom order, so that entry k of the result
// belongs to atom k of the list. What the call leaves in z and neigh is dropped.
std::vector<int> rows_of(const std::vector<Atom>& mol) {
  std::vector<std::string> symb;
  std::vector<double> coord;
  for (const Atom& a : mol) {
    symb.push_back(a.sym);
    for (double v : {a.x, a.y, a.z}) coord.push_back(v * kAng);
  }
  std::vector<int> z, neigh;
  return weskar::gxro_rows(symb, coord, z, neigh);
}

// Methane, ethane, benzene, acetic and formic acid, hydrogen fluoride.
const double kT = 1.09 / std::sqrt(3.0);
// The hydrogens sit on alternate corners of a cube, each coordinate about 0.629, which puts them
// 1.09 from the carbon. kT has to stay defined above this list, since the initialisers run in the
// order of the definitions.
const std::vector<Atom> kMethane = {{"C", 0, 0, 0}, {"H", kT, kT, kT}, {"H", -kT, -kT, kT}, {"H", -kT, kT, -kT},
                                    {"H", kT, -kT, -kT}};
const std::vector<Atom> kEthane = {{"C", 0, 0, 0.765},      {"C", 0, 0, -0.765},       {"H", 1.018, 0, 1.16},
                                   {"H", -0.509, 0.882, 1.16}, {"H", -0.509, -0.882, 1.16}, {"H", -1.018, 0, -1.16},
                                   {"H", 0.509, 0.882, -1.16}, {"H", 0.509, -0.882, -1.16}};
// The carbons come first, so hydrogen 6 + k sits outside carbon k. A hexagon's side equals its
// radius: neighbouring carbons are 1.39 apart, and each C-H bond is 2.47 - 1.39 = 1.08.
std::vector<Atom> benzene() {
  std::vector<Atom> b;
  for (int k = 0; k < 6; ++k) {
    const double a = k * M_PI / 3.0;
    b.push_back({"C", 1.39 * std::cos(a), 1.39 * std::sin(a), 0});
  }
  for (int k = 0; k < 6; ++k) {
    const double a = k * M_PI / 3.0;
    b.push_back({"H", 2.47 * std::cos(a), 2.47 * std::sin(a), 0});
  }
  return b;
}
// CH3-C(=O)-O-H in the xy plane.
const std::vector<Atom> kAcetic = {{"C", 0, 0, 0},        {"O", 0.66, 1.05, 0},  {"O", 0.70, -1.15, 0},
                                   {"H", 1.66, -1.00, 0}, {"C", -1.50, 0, 0},    {"H", -1.87, 1.03, 0},
                                   {"H", -1.87, -0.51, 0.89}, {"H", -1.87, -0.51, -0.89}};
// Acetic acid with a hydrogen in place of the methyl group. The first four atoms keep their order
// and places, so index 3 is the acid hydrogen in both lists.
const std::vector<Atom> kFormic = {{"C", 0, 0, 0}, {"O", 0.66, 1.05, 0}, {"O", 0.70, -1.15, 0}, {"H", 1.66, -1.00, 0},
                                   {"H", -1.09, 0, 0}};

TEST(WeskarGxro, ClassRowsOfTheTypicalMolecules) {
  const auto m = rows_of(kMethane);
  // A row counts within the block of the atom's own element: the carbon's 27 and the hydrogens' 31
  // point into different blocks.
  EXPECT_EQ(m, (std::vector<int>{27, 31, 31, 31, 31}));
  const auto e = rows_of(kEthane);
  EXPECT_EQ(e, (std::vector<int>{19, 19, 2, 2, 2, 2, 2, 2}));
  const auto b = rows_of(benzene());
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(b[k], 10) << k;
    EXPECT_EQ(b[6 + k], 14) << k;
  }
  const auto a = rows_of(kAcetic);
  EXPECT_EQ(a[1], 2);   // C=O oxygen
  EXPECT_EQ(a[2], 5);   // OH oxygen
  EXPECT_EQ(a[3], 25);  // its hydrogen
  EXPECT_EQ(a[4], 19);  // methyl carbon
  const auto f = rows_of(kFormic);
  // The same acid hydrogen has row 25 in acetic acid. Only the group on the carbon differs, so the
  // class of a hydrogen depends on atoms beyond the oxygen it is bound to.
  EXPECT_EQ(f[3], 1);  // the carbon's neighbours are {O,O,H}
  EXPECT_EQ(rows_of({{"H", 0, 0, 0}, {"F", 0, 0, 0.92}}), (std::vector<int>{1, 1}));
  // An unknown symbol, and a hydrogen 3 Angstrom from its only companion, both fall back to row 1
  // instead of stopping.
  EXPECT_EQ(rows_of({{"X", 0, 0, 0}, {"H", 0, 0, 3.0}}), (std::vector<int>{1, 1}));
}

TEST(WeskarGxro, TableValuesAndLabels) {
  // The arguments are the atomic number and the row, counted from 1. Labels are compared with
  // their padding to 18 characters, and the constants exactly, without a tolerance.
  const weskar::GxroRow h31 = weskar::gxro_entry(1, 31);
  EXPECT_EQ(h31.label, "H-CHHH methane    ");
  EXPECT_EQ(h31.alpha, -0.4849864499);
  EXPECT_EQ(h31.beta, -0.0509908395);
  const weskar::GxroRow c10 = weskar::gxro_entry(6, 10);
  EXPECT_EQ(c10.label, "C-(C-C)-H aroma   ");
  EXPECT_EQ(c10.alpha, -0.006723359);
  const weskar::GxroRow f1 = weskar::gxro_entry(9, 1);
  EXPECT_EQ(f1.label, "0                 ");
  EXPECT_EQ(f1.alpha, 0.0);
  EXPECT_EQ(weskar::gxro_entry(16, 3).beta, -0.110525624);
}

// All five hydrogens lie 1.09 Angstrom from the carbon, one more than the four neighbour columns a
// listing line shows after B=.
TEST(WeskarGxro, FiveNeighboursStop) {
  std::vector<Atom> m = {{"C", 0, 0, 0}, {"H", 1.09, 0, 0}, {"H", -1.09, 0, 0}, {"H", 0, 1.09, 0},
                         {"H", 0, -1.09, 0}, {"H", 0, 0, 1.09}};
  // The capture starts before the call because the message goes to standard output, while the exit
  // code travels in the rt::Stop exception.
  testing::internal::CaptureStdout();
  try {
    rows_of(m);
    ADD_FAILURE() << "no stop";
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.code(), 1);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("too many bonds for atom"), std::string::npos) << out;
}

// The listing of methane beside hydrogen fluoride as loaded data, for the
// three modes: the classes, the table's row 1 alone (-A), one value for all
// (-A 0.2).
TEST(WeskarGxro, ListingMarksAndModes) {
  std::vector<Atom> mol = kMethane;
  const char* names[5] = {"C1", "H1", "H2", "H3", "H4"};
  for (int k = 0; k < 5; ++k) mol[k].sym = names[k];
  // Hydrogen fluoride stands 6 Angstrom from the methane carbon, too far for a bond between the
  // two molecules, so methane keeps its classes.
  mol.push_back({"F1", 6.0, 0, 0});
  mol.push_back({"H5", 6.92, 0, 0});
  data::Vespilo& V = data::VESPILO;
  V.counts.NATOM = int(mol.size());
  V.atoms.SYMB.clear();
  V.atoms.COORD.clear();
  for (const Atom& a : mol) {
    // Symbols are padded to six characters, "C1" with four blanks. A longer symbol would make the
    // unsigned count wrap round to a huge length.
    V.atoms.SYMB.push_back(std::string(a.sym) + std::string(6 - std::string(a.sym).size(), ' '));
    for (double v : {a.x, a.y, a.z}) V.atoms.COORD.push_back(v * kAng);
  }
  auto listing = [](int mode, double grco) {
    // GRCO has to be set before setGxROconst, since mode 2 takes its single value from there.
    data::VESPILO.params.GRCO = grco;
    testing::internal::CaptureStdout();
    weskar::setGxROconst(mode, 10);
    std::vector<std::string> rows;
    for (const std::string& l : lines_of(testing::internal::GetCapturedStdout()))
      if (l.find(" Z=") != std::string::npos) rows.push_back(l);
    return rows;
  };
  // Mode 2 must run last: the check of GxRO_CON below reads the values left by the latest call.
  // GRCO is given as -0.2 directly, the sign that the option -A 0.2 ends up with in a run's
  // listing.
  const std::vector<std::string> cls = listing(0, 0.0), one = listing(1, 0.0), all = listing(2, -0.2);
  ASSERT_EQ(cls.size(), mol.size());
  ASSERT_EQ(one.size(), mol.size());
  ASSERT_EQ(all.size(), mol.size());
  // Fluorine: row 1 of its block, "0" and 0, marked.
  EXPECT_EQ(cls[5], "F1    0                  Z= 9 B=   7   0   0   0 r= 9 c= 1   0.00000E+00 <<");
  for (std::size_t a = 0; a < mol.size(); ++a) {
    // -A alone: row 1 of every atom's block, every line marked.
    EXPECT_EQ(one[a].substr(one[a].size() - 3), " <<") << one[a];
    EXPECT_EQ(one[a].substr(one[a].find(" c=") + 3, 2), " 1") << one[a];
    // -A 0.2: -0.2 everywhere, the class labels and rows of the classes.
    EXPECT_EQ(all[a].substr(0, all[a].find(" c=") + 5), cls[a].substr(0, cls[a].find(" c=") + 5)) << a;
    // The mark " c=" and a two-character row number take five places, so the 14-character value
    // field starts at + 5.
    EXPECT_EQ(all[a].substr(all[a].find(" c=") + 5, 14), "  -2.00000E-01") << all[a];
    EXPECT_EQ(weskar::GxRO_CON[a], -0.2);
  }
  // Methane's classes, which -A 0.2 keeps.
  EXPECT_EQ(all[0].substr(0, 24), "C1    HH=C=HH methane   ") << all[0];
  EXPECT_EQ(all[0].substr(all[0].find(" c=") + 3, 2), "27") << all[0];
  EXPECT_EQ(all[1].substr(all[1].find(" c=") + 3, 2), "31") << all[1];
  // VESPILO is global to the test process, so the atoms and GRCO are reset for the tests that
  // follow.
  V.counts.NATOM = 0;
  V.atoms.SYMB.clear();
  V.atoms.COORD.clear();
  V.params.GRCO = 0.0;
}

TEST(WeskarGxro, ListingOfTheRun) {
  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  // Water's oxygen sees {H,H}: no class, its element's own row.
  auto r = run("-i rho -m GRRO");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "O1    O                  Z= 8 B=   2   3   0   0 r= 8 c= 1  -4.14795E-03 <<")) << r.out;
  EXPECT_TRUE(has_line(r.out, "H1    H                  Z= 1 B=   1   0   0   0 r= 1 c= 1  -3.69650E-01 <<")) << r.out;
  r = run("-i rho -m GPRO -A");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "O1    O                  Z= 8 B=   2   3   0   0 r= 8 c= 1  -7.31650E-02 <<")) << r.out;
  // The option's 0.2 is listed as -2.00000E-01: its sign is turned on the way in.
  r = run("-i rho -m GRRO -A 0.2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "H2    H                  Z= 1 B=   1   0   0   0 r= 1 c= 1  -2.00000E-01 <<")) << r.out;
}

// ---- the tabulated grid ----

// A field trilinear in x, y, z, element by element.
double field(int e, double x, double y, double z) {
  // The bracket is linear in each coordinate on its own, so trilinear interpolation gives it back
  // up to rounding at any spacing. The factor e + 1 keeps the nine elements apart: at the origin
  // they run from 0.5 to 4.5, and a swapped pair would show.
  return (e + 1) * (0.5 + 0.3 * x - 0.2 * y + 0.1 * z + 0.05 * x * y - 0.02 * y * z + 0.03 * x * z + 0.01 * x * y * z);
}

// A grid file over [x0, x0 + (n-1) h] in every axis; `steps` the three
// header steps (the z one used).
void write_grid(const std::string& name, double x0, int n, double h, const double steps[3], bool nan = false) {
  rt::UnitFile f = rt::UnitFile::open(1, name, rt::OpenStatus::Replace);
  for (int k = 0; k < 3; ++k) {
    rt::RecordWriter w;
    w.r8(x0).r8(x0 + (n - 1) * h).r8(steps[k]);
    f.write(w);
  }
  // x varies slowest and z fastest, with three records to a point. Record r holds elements r, r +
  // 3 and r + 6, so r = 1 gives 1, 4 and 7.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (int r = 0; r < 3; ++r) {
          rt::RecordWriter w;
          for (int c = 0; c < 3; ++c)
            w.r8(nan ? std::nan("") : field(r + 3 * c, x0 + i * h, x0 + j * h, x0 + k * h));
          f.write(w);
        }
  f.close();
}

TEST(WeskarGrid, TrilinearFieldIsReproduced) {
  karvo::test::ScratchDir d("weskargrid");
  const std::string name = d.file("grid.bin");
  const double steps[3] = {0.7, 0.3, 0.25};  // the z record's step holds
  write_grid(name, -1.0, 9, 0.25, steps);
  weskar::CRCJNUM(name);
  // The count comes from the z step: 2 / 0.25 + 1 = 9. With the x record's 0.7 it would be no more
  // than 3.
  EXPECT_EQ(weskar::CDT_GRID.NX, 9);
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Scale for the tolerance. At (1,1,1) the bracket is 0.77, and element 8 gives 9 * 0.77 * 2 =
  // 13.86, which also covers the larger bracket of 1.09 at (1,-1,1).
  double big = 0.0;
  for (int e = 0; e < 9; ++e) big = std::max(big, std::fabs(field(e, 1, 1, 1)) * 2);
  for (int t = 0; t < 200; ++t) {
    const double x = u(gen), y = u(gen), z = u(gen);
    double T[9];
    weskar::ITPJNUM(x, y, z, T);
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(T[e], field(e, x, y, z), 1e-12 * big);
  }
  double T[9];
  // No plane lies beyond x = 1, so this point has to be served by the last cell, not by one past
  // the end.
  weskar::ITPJNUM(1.0, 0.3, -1.0, T);  // on the last x plane and the first z plane
  for (int e = 0; e < 9; ++e) EXPECT_NEAR(T[e], field(e, 1.0, 0.3, -1.0), 1e-12 * big);
  // One point outside along each axis. T still holds the values of the call before, so the zeros
  // must really be written.
  for (const auto& p : {std::array<double, 3>{-1.01, 0, 0}, {0, 1.2, 0}, {0, 0, 5}}) {
    weskar::ITPJNUM(p[0], p[1], p[2], T);
    for (int e = 0; e < 9; ++e) EXPECT_EQ(T[e], 0.0);
  }
  weskar::SCRJNUM();
}

TEST(WeskarGrid, BadGridFilesStop) {
  karvo::test::ScratchDir d("weskargrid");
  const double good[3] = {0.25, 0.25, 0.25};
  write_grid(d.file("ok.bin"), 0.0, 3, 0.25, good);
  // Cut: the header alone; short inside its points; an oversized count.
  {
    const std::string all = text_of(d.file("ok.bin"));
    // A record of three reals takes 32 bytes with its two length marks, so 96 bytes are the three
    // header records. The cut of 40 bytes below removes the last record and a quarter of the one
    // before it.
    d.put("header.bin", all.substr(0, 96));
    d.put("short.bin", all.substr(0, all.size() - 40));
  }
  {
    rt::UnitFile f = rt::UnitFile::open(1, d.file("huge.bin"), rt::OpenStatus::Replace);
    for (int k = 0; k < 3; ++k) {
      rt::RecordWriter w;
      // About 1e9 points along each axis, some 1e27 in all: more than a 64-bit integer holds, in a
      // file that has only its header.
      w.r8(0.0).r8(1e6).r8(1e-3);
      f.write(w);
    }
    f.close();
  }
  const double zero[3] = {0, 0, 0}, neg[3] = {-0.1, -0.1, -0.1};
  write_grid(d.file("zero.bin"), 0.0, 3, 0.25, zero);
  write_grid(d.file("neg.bin"), 0.0, 3, 0.25, neg);
  write_grid(d.file("one.bin"), 0.0, 1, 0.25, good);
  // This header is sound and the grid spans -8 to 8 around the molecule. The file therefore passes
  // the checks on reading, and the NaN values come to light only in the results.
  write_grid(d.file("nan.bin"), -8.0, 3, 8.0, (const double[3]){8.0, 8.0, 8.0}, true);

  const ChainFiles& w = ChainFiles::water_response();
  NEED(w);
  Weskar run(w);
  struct Case {
    std::string answer, message;
  };
  // The answer is what the program reads on standard input. An empty line and no input at all must
  // give the same message, with an empty name.
  const Case cases[] = {
      {"\n", "CRCJNUM: FILE  NOT FOUND"},
      {"", "CRCJNUM: FILE  NOT FOUND"},
      {"missing.bin\n", "CRCJNUM: FILE missing.bin NOT FOUND"},
      {d.file("header.bin") + "\n", "CRCJNUM: FILE " + d.file("header.bin") + " counts more points than its length holds"},
      {d.file("short.bin") + "\n", "CRCJNUM: FILE " + d.file("short.bin") + " counts more points than its length holds"},
      {d.file("huge.bin") + "\n", "CRCJNUM: FILE " + d.file("huge.bin") + " counts more points than its length holds"},
      {d.file("zero.bin") + "\n", "CRCJNUM: FILE " + d.file("zero.bin") + " has a grid step of 0 or less"},
      {d.file("neg.bin") + "\n", "CRCJNUM: FILE " + d.file("neg.bin") + " has a grid step of 0 or less"},
      {d.file("one.bin") + "\n", "CRCJNUM: FILE " + d.file("one.bin") + " has fewer than 2 points along X"},
  };
  for (const Case& c : cases) {
    const auto before = run.dir().files();
    const auto r = run.dir().run_program("WESKAR", c.answer, "-i NMR -m NUM -chb 10 -leb 11");
    EXPECT_EQ(r.status, 1) << c.answer << r.out;
    EXPECT_TRUE(has_line(r.out, c.message)) << c.answer << "\n" << r.out;
    auto after = run.dir().files();
    // The three stream files belong to the way the program is run and change from case to case, so
    // they are left out on both sides. The rest of the directory must be as it was.
    after.erase("stdin.txt");
    after.erase("stdout.txt");
    after.erase("stderr.txt");
    auto b = before;
    b.erase("stdin.txt");
    b.erase("stdout.txt");
    b.erase("stderr.txt");
    EXPECT_TRUE(after == b) << c.answer;
  }
  const auto r = run.dir().run_program("WESKAR", d.file("nan.bin") + "\n", "-i NMR -m NUM -chb 10 -leb 11");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("is not finite"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace weskar_test
