/*
 * Tests the walk of ZORVIK over atom pairs and atom planes, from the command line and input files
 * to the tasks handed to the stage. Most runs go through run() in process with a Recorder as the
 * stage, so the tests see which planes would be computed without computing them. They then read
 * the listing, the unread input, the graphic file and the ZorvikRun itself. COPPIE and
 * atom_plane_directions are also called directly, where exact bounds or many inputs matter. Module
 * data are global, so InScratch resets them around each test and gives it a directory of its own.
 */
#include "programs/zorvik/zorvik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "analysis/graphics/modmol3d.h"
#include "programs/zorvik/tests/zorvik_fixture.h"
#include "runtime/format.h"

namespace {

using namespace zorvik_test;
using karvo::data::VESPILO;
using karvo::zorvik::PlaneTask;
using karvo::zorvik::ZorvikRun;

// Three fields of width 10 with 4 decimals and no separator, as the listing prints a direction.
std::string vec3(double x, double y, double z) {
  return karvo::rt::fmt_f(x, 10, 4) + karvo::rt::fmt_f(y, 10, 4) + karvo::rt::fmt_f(z, 10, 4);
}

// Uses the formatter of the graphics library, so an expected line can be compared with the file as
// whole text.
std::string sphere(double x, double y, double z, int code, double r) {
  return std::string(karvo::graphics::prim3d_line(x, y, z, code, r));
}

// Runs the program with a recording stage. After go() the members run_ and rec_ describe the
// latest run alone, so one test can make several runs in its directory.
class Walk : public InScratch {
 protected:
  // Two carbons 2.6 bohr apart (one pair) and a hydrogen far from both.
  void two_atoms() {
    // The carbons are 1.376 Angstrom apart, inside the default window of 0.9 to 1.6; the hydrogen
    // is more than 4 Angstrom from both.
    write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 2.6, 0, 0, 6}, {"H3", 0, 8, 0, 1}}, 3);
  }
  Outcome go(const std::vector<std::string>& args, const std::string& input = "") {
    ZorvikRun fresh;
    // Replacing the run also drops its old stage, so the recorder has to be attached after this.
    // The stage holds the address of rec_, which assigning a new Recorder leaves unchanged.
    run_ = std::move(fresh);
    rec_ = Recorder{};
    rec_.attach(run_);
    return run(args, input, run_);
  }
  ZorvikRun run_;
  Recorder rec_;
};

TEST_F(Walk, BenzeneRunOfTheDefaults) {
  const BenzeneFiles& bz = BenzeneFiles::get();
  ASSERT_TRUE(bz.ok()) << bz.log();
  bz.copy_here();
  // Without the perturbed orbitals the walk alone: the stage is recorded.
  ZorvikRun r;
  // The stage keeps a pointer to this recorder, so it has to live until the run has ended.
  Recorder rec;
  rec.attach(r);
  const Outcome o = run({"-b"}, "", r);
  ASSERT_EQ(o.code, 0) << o.out;
  const std::vector<std::string> l = lines_of(o.out);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 4),
            (std::vector<std::string>{" ****************************", " *     Z  O  R  V  I  K     *",
                                      " ****************************", " Version Jan 22, 2023 - 08:24"}));
  EXPECT_TRUE(has_line(o.out, "| plotted    12 atoms"));
  EXPECT_TRUE(has_line(o.out, "| plotted    12 bonds"));
  // 6 C-C and 6 C-H pairs, by first atom, then second.
  const auto& p = r.pairs;
  ASSERT_EQ(p.count, 12);
  int cc = 0, ch = 0;
  for (int k = 0; k < p.count; ++k) {
    // Pairs hold atom numbers counted from 1, hence the - 1 wherever they index SYM or XYZ.
    EXPECT_LT(p.IA[k], p.IB[k]);
    if (k > 0) {
      EXPECT_TRUE(p.IA[k - 1] < p.IA[k] || (p.IA[k - 1] == p.IA[k] && p.IB[k - 1] < p.IB[k]));
    }
    const char a = r.centres.SYM[p.IA[k] - 1][0], b = r.centres.SYM[p.IB[k] - 1][0];
    if (a == 'C' && b == 'C') ++cc;
    if ((a == 'C') != (b == 'C')) ++ch;
    for (int c = 0; c < 3; ++c)
      EXPECT_DOUBLE_EQ(p.MID[3 * k + c],
                       (r.centres.XYZ[3 * (p.IA[k] - 1) + c] + r.centres.XYZ[3 * (p.IB[k] - 1) + c]) / 2);
  }
  EXPECT_EQ(cc, 6);
  EXPECT_EQ(ch, 6);
  EXPECT_EQ(count_lines(o.out, " ====> Pair C"), 12);
  EXPECT_TRUE(has_line(o.out, " ====> Pair C1    -  C2     distance=    1.391 Ang")) << o.out;
  ASSERT_EQ(rec.tasks.size(), 12u);
  // No pair is skipped under -b, so the task numbers follow the pairs without a gap.
  for (std::size_t k = 0; k < rec.tasks.size(); ++k) EXPECT_EQ(rec.tasks[k].number, int(k) + 1);
  // The model alone: 12 spheres and 12 two-point bonds.
  EXPECT_EQ(lines_of(text_of("ZOV.3d")).size(), 36u);
  // The run unloads the molecule before it returns, so a test that needs module data must read
  // them from inside the stage.
  EXPECT_FALSE(VESPILO.switches.LOADED);
}

TEST_F(Walk, AnswersToThePairQuestion) {
  const BenzeneFiles& bz = BenzeneFiles::get();
  ASSERT_TRUE(bz.ok()) << bz.log();
  bz.copy_here();
  // y processes pair 1, n and an empty line skip 2 and 3, Y processes 4, x
  // skips 5, and N skips 6 and every later one without reading.
  Outcome o = go({}, "y\nn\n\nYes\nx\nN\ny\ny\n");
  ASSERT_EQ(o.code, 0);
  ASSERT_EQ(rec_.tasks.size(), 2u);
  EXPECT_EQ(rec_.tasks[0].A, run_.pairs.IA[0]);
  // The second task comes from pair 4, which has index 3.
  EXPECT_EQ(rec_.tasks[1].B, run_.pairs.IB[3]);
  EXPECT_EQ(o.rest, "y\ny\n");
  // The heading is printed for skipped pairs too, including those after N.
  EXPECT_EQ(count_lines(o.out, " ====> Pair"), 12);
  EXPECT_EQ(run_.answer, 'N');

  // -b asks nothing.
  o = go({"-b"}, "N\n");
  EXPECT_EQ(rec_.tasks.size(), 12u);
  EXPECT_EQ(o.rest, "N\n");
  // End of input is an empty answer to every question.
  o = go({}, "y\n");
  // Just pair 1 got its y; the questions after it found no input, which skips their pairs without
  // an error.
  EXPECT_EQ(rec_.tasks.size(), 1u);
  EXPECT_EQ(o.code, 0);
}

TEST_F(Walk, PairTaskCarriesTheBond) {
  two_atoms();
  const Outcome o = go({"-b"});
  ASSERT_EQ(o.code, 0) << o.out;
  ASSERT_EQ(rec_.tasks.size(), 1u);
  const PlaneTask& t = rec_.tasks[0];
  EXPECT_TRUE(t.pair);
  EXPECT_EQ(t.A, 1);
  EXPECT_EQ(t.B, 2);
  // Lengths in the task are in bohr, and the listing converts to Angstrom: 2.6 * 0.529177 = 1.376.
  EXPECT_EQ(t.d, 2.6);
  EXPECT_EQ(t.n, (std::array<double, 3>{1, 0, 0}));
  // The plane stands at the midpoint of the bond, with its normal pointing from A to B.
  EXPECT_EQ(t.c, (std::array<double, 3>{1.3, 0, 0}));
  EXPECT_TRUE(has_line(o.out, " ====> Pair C1    -  C2     distance=" + karvo::rt::fmt_f(2.6 * kBohr, 9, 3) + " Ang"));
}

TEST_F(Walk, AtomPlanes) {
  two_atoms();
  // Q1 lies sqrt(14) = 3.74 bohr or 1.98 Angstrom from C1 and farther from the others, so it adds
  // a centre but no pair.
  put_file("extra.txt", "Q1 1 2 3\n");
  // The value 0 after -a asks for the planes of all centres, added ones included: 1 pair + 2 * 4
  // planes = 9 tasks.
  Outcome o = go({"-a", "0", "-b", "-CA", "extra.txt"});
  ASSERT_EQ(o.code, 0) << o.out;
  // The pair, then two planes for each of the four centres.
  ASSERT_EQ(rec_.tasks.size(), 9u);
  EXPECT_TRUE(rec_.tasks[0].pair);
  for (int c = 1; c <= 4; ++c) {
    // Task 0 is the pair, so centre c has the tasks 2c - 1 and 2c; for c = 4 these are 7 and 8.
    const PlaneTask& odd = rec_.tasks[2 * c - 1];
    const PlaneTask& even = rec_.tasks[2 * c];
    EXPECT_FALSE(odd.pair || even.pair);
    EXPECT_EQ(odd.n, run_.e1);
    EXPECT_EQ(even.n, run_.e2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(odd.c[k], run_.centres.XYZ[3 * (c - 1) + k]) << c;
      EXPECT_EQ(even.c[k], odd.c[k]);
    }
  }
  EXPECT_TRUE(has_line(o.out, "direzione di B:" + vec3(0, 0, 1)));
  EXPECT_TRUE(has_line(o.out, "I piano perp.:" + vec3(1, 0, 0)));
  EXPECT_TRUE(has_line(o.out, "II piano perp.:" + vec3(0, 1, 0)));
  EXPECT_EQ(count_lines(o.out, " =======> Atomo "), 4);
  EXPECT_TRUE(has_line(o.out, " =======> Atomo Q1    "));
  EXPECT_TRUE(has_line(o.out, " piani di integrazione atomici"));

  // One centre's two planes, without a question.
  o = go({"-a", "2", "-B", "0", "2", "0"}, "N\n");
  ASSERT_EQ(o.code, 0);
  ASSERT_EQ(rec_.tasks.size(), 2u);
  EXPECT_EQ(o.rest, "N\n");
  EXPECT_EQ(rec_.tasks[0].c, (std::array<double, 3>{2.6, 0, 0}));
  const std::vector<std::string> l = lines_of(o.out);
  // The field (0, 2, 0) is printed as a unit vector, and the two normals follow it in cyclic
  // order, z and then x.
  const std::vector<std::string> want = {"direzione di B:" + vec3(0, 1, 0), "I piano perp.:" + vec3(0, 0, 1),
                                         "II piano perp.:" + vec3(1, 0, 0)};
  auto at = std::find(l.begin(), l.end(), want[0]);
  ASSERT_NE(at, l.end()) << o.out;
  EXPECT_EQ(std::vector<std::string>(at, at + 3), want);
  const std::vector<std::string> planes = {" =======> Atomo C2    ", "I piano perpendicolare:" + vec3(0, 0, 1),
                                           "II piano perpendicolare:" + vec3(1, 0, 0)};
  // Comparing up to the end of the listing also shows that nothing is printed after the second
  // plane.
  EXPECT_EQ(std::vector<std::string>(at + 3, l.end()), planes);
  EXPECT_EQ(count_lines(o.out, " ====> Pair"), 0);

  // With questions the planes are asked for like the pairs.
  o = go({"-a", "0"}, "\ny\nn\ny\n");
  EXPECT_EQ(rec_.tasks.size(), 2u);
  EXPECT_FALSE(rec_.tasks[0].pair);
  EXPECT_EQ(rec_.tasks[0].n, run_.e1);
  EXPECT_EQ(rec_.tasks[1].n, run_.e1);
  EXPECT_EQ(rec_.tasks[1].c, (std::array<double, 3>{2.6, 0, 0}));

  // An atom number that addresses no centre.
  fs::remove("ZOV.3d");
  for (const char* a : {"4", "-1"}) {
    o = go({"-a", a});
    EXPECT_EQ(o.code, 1) << a;
    EXPECT_NE(o.out.find(std::string("-a ") + a), std::string::npos) << o.out;
    EXPECT_TRUE(rec_.tasks.empty());
    EXPECT_FALSE(fs::exists("ZOV.3d"));
  }
}

TEST(AtomPlaneDirections, OrthonormalForAnyField) {
  std::array<double, 3> b, e1, e2;
  // A field along z must give exactly x and y, without rounding, since the listing and the tasks
  // of the default field rest on these values.
  karvo::zorvik::atom_plane_directions({0, 0, 1}, b, e1, e2);
  EXPECT_EQ(b, (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(e1, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(e2, (std::array<double, 3>{0, 1, 0}));
  std::mt19937_64 gen(7);
  std::normal_distribution<double> g;
  auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  for (int t = 0; t < 500; ++t) {
    std::array<double, 3> B = {g(gen), g(gen), g(gen)};
    // A field along an axis has two zero components, a case that random numbers practically do not
    // produce.
    if (t % 100 == 1) B = {0, 2.5, 0};
    if (t % 100 == 2) B = {1, 1, 1};  // a tie of the largest components
    karvo::zorvik::atom_plane_directions(B, b, e1, e2);
    EXPECT_NEAR(dot(b, b), 1, 1e-12);
    EXPECT_NEAR(dot(e1, e1), 1, 1e-12);
    EXPECT_NEAR(dot(e2, e2), 1, 1e-12);
    EXPECT_NEAR(dot(b, e1), 0, 1e-12);
    EXPECT_NEAR(dot(b, e2), 0, 1e-12);
    EXPECT_NEAR(dot(e1, e2), 0, 1e-12);
  }
}

TEST_F(Walk, NoPairInTheWindow) {
  // The distance of 5 bohr is 2.65 Angstrom, beyond the upper bound of 1.6.
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 5, 0, 0, 6}});
  Outcome o = go({}, "y\n");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(count_lines(o.out, " ====>"), 0);
  EXPECT_TRUE(rec_.tasks.empty());
  // Without a pair there is no question, so the input is left whole.
  EXPECT_EQ(o.rest, "y\n");
  // The radius is a single precision constant widened to double, then scaled by 0.2 and converted
  // to bohr, about 0.257. Writing 0.68 as a double here could change the printed digits.
  const double rc = double(0.68f) * 0.2 / kBohr;
  EXPECT_EQ(lines_of(text_of("ZOV.3d")), (std::vector<std::string>{sphere(0, 0, 0, 23, rc), sphere(5, 0, 0, 23, rc)}));
  // Nor an atom plane.
  o = go({"-a", "0", "-b"});
  // With an empty pair list the atom planes are not walked either, even under -a 0, though the
  // directions are still printed.
  EXPECT_TRUE(rec_.tasks.empty());
  EXPECT_EQ(count_lines(o.out, " =======> Atomo"), 0);
  EXPECT_TRUE(has_line(o.out, "direzione di B:" + vec3(0, 0, 1)));
}

TEST_F(Walk, GraphicFileName) {
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 5, 0, 0, 6}});
  // The file already has a line, so a count of two after the run shows that it is replaced and not
  // appended to.
  put_file("test.3d", "older\n");
  fs::create_directory("out");
  ASSERT_EQ(go({"-o", "test"}).code, 0);
  EXPECT_EQ(lines_of(text_of("test.3d")).size(), 2u);
  ASSERT_EQ(go({"-o", "out/model.x"}).code, 0);
  // The ending .3d is added to the name as given; the .x is not taken for an extension to be
  // replaced.
  EXPECT_EQ(lines_of(text_of("out/model.x.3d")).size(), 2u);
  EXPECT_FALSE(fs::exists("ZOV.3d"));
  ASSERT_EQ(go({}).code, 0);
  EXPECT_EQ(lines_of(text_of("ZOV.3d")).size(), 2u);
  // Only the files named: no temporary is left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZOV.3d", "fort.11", "fort.3", "out", "test.3d"}));
}

TEST_F(Walk, OneAtomMolecule) {
  write_molecule({{"NE", 0.5, -1, 2, 10}});
  // The field given here is overridden: a single atom gets B = (0, 0, 1), as the settings show
  // after the run.
  const Outcome o = go({"-B", "1", "0", "0"}, "N\n");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(o.rest, "N\n");
  ASSERT_EQ(rec_.tasks.size(), 1u);
  const PlaneTask& t = rec_.tasks[0];
  EXPECT_EQ(t.A, 1);
  EXPECT_EQ(t.B, 1);
  // The atom is paired with itself at a nominal 0.001 Angstrom, which keeps the distance from
  // being zero. The pair is processed without a question.
  EXPECT_EQ(t.d, 0.001 / kBohr);
  EXPECT_EQ(t.n, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(t.c, (std::array<double, 3>{0.5, -1, 2}));
  EXPECT_EQ(run_.s.B, (std::array<double, 3>{0, 0, 1}));
  const std::vector<std::string> l = lines_of(o.out);
  auto at = std::find(l.begin(), l.end(), " one single atom has been detected B=(0,0,1)");
  ASSERT_NE(at, l.end()) << o.out;
  EXPECT_EQ(*(at + 1), " ====> Pair NE    -  NE     distance=    0.001 Ang");
  // The heading is the last line because the recording stage prints nothing.
  EXPECT_EQ(at + 2, l.end());
  EXPECT_EQ(run_.pairs.count, 1);
}

TEST_F(Walk, ExtraCentres) {
  two_atoms();
  // Commas and blanks both separate fields, blank lines are skipped and fields after the third
  // coordinate are ignored. A number may be a postfix expression: 4ent2/ is 4 / 2 = 2.
  put_file("ca.txt", "x1, 1.0, 4ent2/, 3.0\n\n   \nhe2 0 0 2.6 ignored fields\n");
  const Outcome o = go({"-CA", "ca.txt", "-b"});
  ASSERT_EQ(o.code, 0) << o.out;
  const auto& c = run_.centres;
  ASSERT_EQ(c.NCENT, 5);
  // Symbols are upper-cased and padded to six characters.
  EXPECT_EQ(c.SYM[3], "X1    ");
  EXPECT_EQ(c.SYM[4], "HE2   ");
  // Added centres follow the three of the molecule, so their coordinates start at index 9.
  EXPECT_EQ(std::vector<double>(c.XYZ.begin() + 9, c.XYZ.end()), (std::vector<double>{1, 2, 3, 0, 0, 2.6}));
  // The model draws the extra centres: X1 is never drawn, HE2 is.
  EXPECT_TRUE(has_line(o.out, "| plotted     4 atoms"));
  // Upper-cased, X1 takes part in pairs: X1-HE2 is 1.20 Angstrom.
  bool x1_he2 = false;
  for (int k = 0; k < run_.pairs.count; ++k) x1_he2 |= run_.pairs.IA[k] == 4 && run_.pairs.IB[k] == 5;
  EXPECT_TRUE(x1_he2);

  // The line lacks its third coordinate, which stops the run.
  put_file("bad.txt", "Q 1 2\n");
  EXPECT_EQ(go({"-CA", "bad.txt"}).code, 1);
  const Outcome m = go({"-CA", "missing.txt"});
  EXPECT_EQ(m.code, 1);
  EXPECT_NE(m.out.find("missing.txt"), std::string::npos);
  // Trying to open a missing file must not leave an empty one behind.
  EXPECT_FALSE(fs::exists("missing.txt"));
}

TEST_F(Walk, ExternalCurrentGrid) {
  two_atoms();
  // Two of these lines become centres and two become points. The bohr line, the column titles, the
  // three words and the line with five numbers are passed over without an error.
  put_file("grid.txt",
           "bohr 1 2 3\n"
           "x y z jx jy jz\n"
           "C1 0 0 0\n"
           "h2 0 0 1.5\n"
           "0.1 0.2 0.3 1 2 3ent1+\n"
           "a b c\n"
           "1 2 3 4 5\n"
           "-1 -2 -3 -4 -5 -6\n");
  const Outcome o = go({"-GCE", "grid.txt", "-b"});
  ASSERT_EQ(o.code, 0) << o.out;
  const auto& g = run_.gce;
  ASSERT_EQ(g.centres.NCENT, 2);
  EXPECT_EQ(g.centres.SYM[1], "H2    ");
  ASSERT_EQ(g.npoints(), 2);
  const double want[6] = {0.1, 0.2, 0.3, -1, -2, -3};
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(g.XYZ[k], want[k]);
  // J runs parallel to XYZ with three values for each point; the 4 is the postfix 3ent1+.
  EXPECT_EQ(g.J, (std::vector<double>{1, 2, 4, -4, -5, -6}));
  // The grid's centres are drawn at scale 0.1, the molecule's atoms not.
  const double rc = double(0.68f) * 0.1 / kBohr, rh = double(0.31f) * 0.1 / kBohr;
  const std::vector<std::string> l = lines_of(text_of("ZOV.3d"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], sphere(0, 0, 0, 23, rc));
  // The second bond point lies on the surface of the H2 sphere, at 1.5 - rh along z. The bond is
  // drawn although its 0.79 Angstrom lies below the pair window, so the model does not use that
  // window.
  EXPECT_EQ(l[1], sphere(0, 0, 1.5, 22, rh));
  EXPECT_EQ(l[3], sphere(0, 0, 1.5 - rh, 7, 20 * 0.1));
  // The pairs still come from the molecule.
  EXPECT_EQ(run_.pairs.count, 1);
}

TEST_F(Walk, ExternalGridCapacities) {
  two_atoms();
  // An older graphic file shows whether a failed run has touched it: the text must survive each
  // refusal below.
  put_file("ZOV.3d", "older\n");
  std::string atoms;
  // This is one centre more than the capacity of 1000.
  for (int k = 0; k < 1001; ++k) atoms += "C " + std::to_string(k) + " 0 0\n";
  put_file("atoms.txt", atoms + "0 0 0 1 1 1\n");
  Outcome o = go({"-GCE", "atoms.txt"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(lines_of(o.out).back(), " troppi atomi");
  EXPECT_EQ(o.out.find("| plotted"), std::string::npos);
  EXPECT_EQ(text_of("ZOV.3d"), "older\n");

  std::string points;
  points.reserve(180001 * 12);
  for (int k = 0; k < 180001; ++k) points += "1 2 3 4 5 6\n";
  put_file("points.txt", points);
  o = go({"-GCE", "points.txt"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(lines_of(o.out).back(), " troppi punti");
  EXPECT_EQ(text_of("ZOV.3d"), "older\n");

  // 1000 centres and 180000 points fit.
  points.resize(180000 * 12);
  // Cuts the text at the start of the last centre line, which leaves 1000 centres.
  atoms.resize(atoms.rfind("C "));
  put_file("full.txt", atoms + points);
  o = go({"-GCE", "full.txt", "-o", "full"});
  EXPECT_EQ(o.code, 0) << lines_of(o.out).back();
  EXPECT_EQ(run_.gce.centres.NCENT, 1000);
  EXPECT_EQ(run_.gce.npoints(), 180000);

  // Centres alone do not make a grid; without a point the run stops and names the file.
  put_file("nopoints.txt", "C 0 0 0\n");
  o = go({"-GCE", "nopoints.txt"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("nopoints.txt"), std::string::npos);
  EXPECT_EQ(go({"-GCE", "nothere.txt"}).code, 1);
  EXPECT_EQ(text_of("ZOV.3d"), "older\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), 8u);  // fort.3, fort.11, ZOV.3d, full.3d and the four grid files
}

TEST_F(Walk, OrbitalSelection) {
  // Six occupied orbitals make the valid numbers for -q run from 1 to 6.
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 2.6, 0, 0, 6}}, 6);
  std::vector<int> seen;
  auto flags_at_the_stage = [&](const std::vector<std::string>& args) {
    ZorvikRun r;
    seen.clear();
    r.stage = [&](ZorvikRun&, const PlaneTask&) {
      // The flags are copied while the stage runs, because the molecule is unloaded by the time
      // run() returns.
      seen.assign(VESPILO.mos.SEL.begin(), VESPILO.mos.SEL.begin() + VESPILO.counts.NOCC);
    };
    return run(args, "", r);
  };
  // The first value after -q is the count of the orbital numbers that follow, here 3 and 5.
  ASSERT_EQ(flags_at_the_stage({"-b", "-q", "2", "3", "5"}).code, 0);
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 0, 1, 0}));
  // A negative count reverses the choice: the listed orbitals are left out and the others kept.
  ASSERT_EQ(flags_at_the_stage({"-b", "-q", "-2", "3", "5"}).code, 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 1, 0, 1}));
  ASSERT_EQ(flags_at_the_stage({"-b"}).code, 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1, 1, 1}));
  fs::remove("ZOV.3d");
  // These lie just outside the range on both sides. The message must hold the bad number and the
  // limit 6, and the run stops before the graphic file.
  for (const char* bad : {"7", "0", "-1"}) {
    const Outcome o = flags_at_the_stage({"-b", "-q", "2", "1", bad});
    EXPECT_EQ(o.code, 1) << bad;
    EXPECT_NE(o.out.find(std::string(" ") + bad + " "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("6"), std::string::npos) << o.out;
    EXPECT_FALSE(fs::exists("ZOV.3d"));
  }
}

// ---- the pair selection ----

class Pairs : public InScratch {
 protected:
  // Calls COPPIE without the rest of the program. The code is -1 when it returned normally, and
  // the count is preset to a value no search can give, so an untouched count can be told from zero
  // pairs.
  Outcome coppie(const std::vector<std::string>& sym, const std::vector<double>& xyz,
                 const karvo::zorvik::ZorvikSettings& s, const std::string& input = "") {
    std::istringstream in(input);
    list_ = karvo::zorvik::PairList{};
    list_.count = -7;  // what the caller set
    auto o = karvo::test::capture_stop([&] {
      karvo::zorvik::COPPIE(sym, xyz.data(), int(sym.size()), list_.MID.data(), list_.count, list_.DIST.data(),
                            list_.IA.data(), list_.IB.data(), kBohr, karvo::zorvik::PAIR_CAPACITY, s, in);
    });
    return {o.code, o.out, in ? std::string(std::istreambuf_iterator<char>(in), {}) : ""};
  }
  // Bounds are given in Angstrom and stored in bohr, the unit of the coordinates.
  karvo::zorvik::ZorvikSettings window(double lo_ang = 0.9, double hi_ang = 1.6) {
    karvo::zorvik::ZorvikSettings s;
    s.DMIN = lo_ang / kBohr;
    s.DMAX = hi_ang / kBohr;
    return s;
  }
  karvo::zorvik::PairList list_;
};

TEST_F(Pairs, WindowEndsAreIncluded) {
  // Written to fort.3 as doubles, at the bounds as the parser stores them.
  for (double d : {0.9 / kBohr, 1.6 / kBohr}) {
    write_molecule({{"H1", 0, 0, 0, 1}, {"H2", d, 0, 0, 1}});
    ZorvikRun r;
    Recorder rec;
    rec.attach(r);
    ASSERT_EQ(run({"-b"}, "", r).code, 0);
    EXPECT_EQ(r.pairs.count, 1) << d;
    // The next distance needs a new molecule, so the modules are cleared between the two runs.
    reset_modules();
  }
  const auto s = window();
  // These are the nearest doubles outside each bound, so the comparison has no tolerance.
  for (double d : {std::nextafter(0.9 / kBohr, 0.0), std::nextafter(1.6 / kBohr, 9.0)}) {
    coppie({"H", "H"}, {0, 0, 0, d, 0, 0}, s);
    EXPECT_EQ(list_.count, 0) << d;
  }
}

TEST_F(Pairs, LowerCaseXTakesNoPart) {
  const auto s = window();
  const std::vector<double> xyz = {0, 0, 0, 2.2, 0, 0, 2.2, 2.2, 0};
  // Without the rule x1 and C2 would form a pair as well, since they are also 2.2 bohr apart.
  coppie({"x1", "C2", "X3"}, xyz, s);
  ASSERT_EQ(list_.count, 1);
  EXPECT_EQ(list_.IA[0], 2);
  EXPECT_EQ(list_.IB[0], 3);
  EXPECT_EQ(list_.DIST[0], 2.2);
  // Both neighbour distances involve xx, and C1 to C3 is 2.2 * sqrt(2) = 3.11 bohr or 1.65
  // Angstrom, just outside the window.
  coppie({"C1", "xx", "C3"}, xyz, s);
  ASSERT_EQ(list_.count, 0);
  // One centre: nothing written, the count as the caller left it.
  const Outcome o = coppie({"C1"}, {0, 0, 0}, s);
  EXPECT_EQ(list_.count, -7);
  EXPECT_EQ(o.out, "");

  // In fort.3 a centre named X1 takes part (the loader refuses a symbol x1,
  // which has no element radius).
  write_molecule({{"X1", 0, 0, 0, 1}, {"C2", 2.2, 0, 0, 6}});
  ZorvikRun r;
  Recorder rec;
  rec.attach(r);
  const Outcome p = run({"-b"}, "", r);
  ASSERT_EQ(p.code, 0) << p.out;
  EXPECT_EQ(r.pairs.count, 1);
  EXPECT_TRUE(has_line(p.out, "| plotted     1 atoms"));
}

TEST_F(Pairs, ExchangeDialogue) {
  auto s = window();
  // A negative DOMAIN turns the dialogue on.
  s.DOMAIN = -1;
  const std::vector<double> xyz = {0, 0, 0, 2.2, 0, 0, 4.4, 0, 0, 6.6, 0, 0};
  // The answers keep pair 1 and exchange pairs 2 and 3, so (2, 3) becomes (3, 2) and (3, 4)
  // becomes (4, 3). Capital and small y count alike.
  const Outcome o = coppie({"C1", "C2", "C3", "H4"}, xyz, s, "n\nY\ny\n");
  ASSERT_EQ(o.code, -1);
  ASSERT_EQ(list_.count, 3);
  EXPECT_EQ(std::vector<int>(list_.IA.begin(), list_.IA.begin() + 3), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(std::vector<int>(list_.IB.begin(), list_.IB.begin() + 3), (std::vector<int>{2, 2, 3}));
  // This is x of the second midpoint, (2.2 + 4.4) / 2, which an exchange does not change.
  EXPECT_DOUBLE_EQ(list_.MID[3], 3.3);
  const std::string d = karvo::rt::fmt_f(2.2 * kBohr, 7, 3);
  // Each pair is listed in its original order, before its own question is answered.
  EXPECT_EQ(o.out, " Atomic pairs that will be considered\n"
                   "    1  C1    C2    " + d + " Ang\n exchange?\n"
                   "    2  C2    C3    " + d + " Ang\n exchange?\n"
                   "    3  C3    H4    " + d + " Ang\n exchange?\n");
  EXPECT_EQ(o.rest, "");
  // End of input keeps the order.
  coppie({"C1", "C2"}, {0, 0, 0, 2.2, 0, 0}, s, "");
  EXPECT_EQ(list_.IA[0], 1);
  // Without -conto nothing is listed or asked.
  s.DOMAIN = 1;
  const Outcome q = coppie({"C1", "C2"}, {0, 0, 0, 2.2, 0, 0}, s, "y\n");
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(q.rest, "y\n");
}

TEST_F(Pairs, ExchangeTurnsTheBondRound) {
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 2.6, 0, 0, 6}});
  ZorvikRun r;
  Recorder rec;
  rec.attach(r);
  // The option -b silences the questions of the walk but not the exchange question, so the y is
  // still read.
  const Outcome o = run({"-conto", "-b"}, "y\n", r);
  ASSERT_EQ(o.code, 0) << o.out;
  ASSERT_EQ(rec.tasks.size(), 1u);
  EXPECT_EQ(rec.tasks[0].A, 2);
  EXPECT_EQ(rec.tasks[0].B, 1);
  // The normal follows the new order of the atoms and now points from C2 back to C1.
  EXPECT_EQ(rec.tasks[0].n, (std::array<double, 3>{-1, 0, 0}));
  EXPECT_TRUE(has_line(o.out, "    1  C1    C2      1.376 Ang"));
  EXPECT_TRUE(has_line(o.out, " ====> Pair C2    -  C1     distance=    1.376 Ang"));
}

TEST_F(Pairs, Capacity) {
  const auto s = window();
  // A row of centres 2.2 bohr apart: one pair fewer than centres.
  auto row = [](int n, std::vector<std::string>& sym, std::vector<double>& xyz) {
    sym.assign(n, "C");
    xyz.clear();
    // Neighbours are 1.16 Angstrom apart and fall in the window, while second neighbours at 2.33
    // do not.
    for (int k = 0; k < n; ++k) xyz.insert(xyz.end(), {2.2 * k, 0, 0});
  };
  std::vector<std::string> sym;
  std::vector<double> xyz;
  // 1001 centres give 1000 pairs, which fills the capacity exactly and must still succeed.
  row(1001, sym, xyz);
  EXPECT_EQ(coppie(sym, xyz, s).code, -1);
  EXPECT_EQ(list_.count, 1000);
  EXPECT_EQ(list_.IA[999], 1000);
  row(1002, sym, xyz);
  const Outcome o = coppie(sym, xyz, s);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, " troppe coppie max=        1000\n");
  EXPECT_EQ(list_.IA[1000], 0);  // the 1001st is not stored
}

}  // namespace
