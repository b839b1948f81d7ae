// The driver's walk over pairs and atom planes on small molecules, the
// arrow maps recorded instead of drawn; the index checks and the files a
// failed run leaves.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "programs/quelt/tests/quelt_fixture.h"

namespace {

using namespace quelt_test;

// Three atoms on the x axis, 1.5 bohr apart: the pairs (1,2), (1,3), (2,3).
const std::vector<fx::Centre> kLine = {
    {"H     ", 0.0, 0.0, 0.0, 1.0}, {"H     ", 1.5, 0.0, 0.0, 1.0}, {"H     ", 3.0, 0.0, 0.0, 1.0}};

// Keeps the run record as a member, so that a test can inspect the processed items, the pairs and
// the plane vectors after go() has returned.
class QueltWalk : public QueltScratch {
 protected:
  Outcome go(const std::vector<std::string>& args, const std::string& input = "") {
    // A new record for each command line keeps items processed by an earlier call out of the next
    // comparison.
    r_ = ql::QueltRun{};
    return run(args, input, r_);
  }
  ql::QueltRun r_;
};

TEST_F(QueltWalk, ItemRanges) {
  write_molecule(kLine);
  struct Case {
    std::vector<std::string> args;
    std::vector<int> processed;
    int atom_lines;  // " =======> Atomo " lines
  };
  // Pairs are numbered first and then two planes for each atom, so with three pairs atom 2 owns
  // items 3 + 2*2 - 1 = 6 and 7. Without "-b" or a chosen atom only item 1 is processed. The 0.1
  // window holds no pair, and then even "-a 0" processes nothing.
  const Case cases[] = {
      {{}, {1}, 0},
      {{"-b"}, {1, 2, 3}, 0},
      {{"-a", "0"}, {1}, 3},
      {{"-a", "0", "-b"}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3},
      {{"-a", "2"}, {6, 7}, 1},
      {{"-a", "0", "-D", "0.1"}, {}, 0},
      {{"-D", "0.1", "-b"}, {}, 0},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    // SetUp runs once for the whole test, so the module state has to be cleared by hand between
    // command lines. The molecule's files stay in place.
    reset_modules();
    const Outcome o = go(c.args);
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(r_.processed, c.processed);
    EXPECT_EQ(count_lines(o.out, " =======> Atomo "), c.atom_lines) << o.out;
    EXPECT_EQ(count_lines(o.out, "I piano perpendicolare:"), c.atom_lines);
  }
  // This looks at the last case, whose window excludes all three distances.
  EXPECT_EQ(r_.pairs.count, 0);
}

// A lone atom still gets one table entry, marked by special, and every option set ends with that
// single item. Neither the cube nor the orientation lines appear, even when "-GS" and "-V" ask for
// them.
TEST_F(QueltWalk, OneAtomProcessesItsSpecialPair) {
  write_molecule({{"HE    ", 0.0, 0.0, 0.0, 2.0}}, 1);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"-b"}, {"-a", "0"}, {"-GS", "1", "1", "1", "-V", "1"}}) {
    reset_modules();
    const Outcome o = go(args);
    ASSERT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(r_.pairs.count, 1);
    EXPECT_EQ(r_.special, 1);
    EXPECT_EQ(r_.processed, std::vector<int>{1});
    EXPECT_EQ(count_lines(o.out, " disegno cubo"), 0) << o.out;
    EXPECT_EQ(count_lines(o.out, " k="), 0) << o.out;
  }
}

TEST_F(QueltWalk, PlaneDirections) {
  write_molecule(kLine);
  Outcome o = go({"-a", "0"});
  ASSERT_EQ(o.code, 0) << o.out;
  // With no "-B" the field points along z, and the two plane vectors come out as the x and y axes.
  EXPECT_TRUE(has_line(o.out, "direzione di B:    0.0000    0.0000    1.0000")) << o.out;
  EXPECT_TRUE(has_line(o.out, "I piano perp.:    1.0000    0.0000    0.0000"));
  EXPECT_TRUE(has_line(o.out, "II piano perp.:    0.0000    1.0000    0.0000"));
  EXPECT_TRUE(has_line(o.out, "I piano perpendicolare:    1.0000    0.0000    0.0000"));
  // Axes pointing the negative way and oblique fields of any length must still give unit vectors
  // perpendicular to the field and to each other. B is passed unnormalised: (1, -2, 0.5) has
  // length about 2.29.
  const std::vector<std::array<double, 3>> fields = {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {1, -2, 0.5}, {-1, -1, -1}};
  for (const auto& B : fields) {
    std::array<double, 3> b, e1, e2;
    ql::atom_plane_vectors(B, b, e1, e2);
    auto dot = [](const auto& u, const auto& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    EXPECT_NEAR(dot(e1, e1), 1.0, 1e-12);
    EXPECT_NEAR(dot(e2, e2), 1.0, 1e-12);
    EXPECT_NEAR(dot(e1, b), 0.0, 1e-12);
    EXPECT_NEAR(dot(e2, b), 0.0, 1e-12);
    EXPECT_NEAR(dot(e1, e2), 0.0, 1e-12);
  }
  // The whole run on a negative axis.
  reset_modules();
  o = go({"-B", "0", "0", "-1", "-a", "0"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NEAR(std::hypot(r_.e1[0], r_.e1[1], r_.e1[2]), 1.0, 1e-12);
  // With the field along -z both vectors must lie in the xy plane, so their z components vanish
  // whatever their angle in that plane.
  EXPECT_NEAR(r_.e1[2], 0.0, 1e-12);
  EXPECT_NEAR(r_.e2[2], 0.0, 1e-12);
}

TEST_F(QueltWalk, SkipAnswersAtTheCube) {
  write_molecule(kLine);
  // The cube's question comes before the search: "s" or "S" ends the item.
  const Outcome o = go({"-b", "-GS", "1", "1", "1"}, "s\nS\ns\n");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(count_lines(o.out, " disegno cubo, spessore="), 3);
  EXPECT_EQ(count_lines(o.out, " Passo alla prossima coppia? [n]"), 3);
  EXPECT_TRUE(r_.processed.empty());
  // Atom planes search nothing.
  reset_modules();
  // Items 4 and 5 are the two planes of atom 1. The input is empty here, so the run has to finish
  // without an answer, printing one notice for each plane.
  const Outcome a = go({"-a", "1", "-GS", "1", "1", "1"});
  ASSERT_EQ(a.code, 0) << a.out;
  EXPECT_EQ(count_lines(a.out, " piano atomico: nessuna ricerca del grafo di stagnazione"), 2);
  EXPECT_EQ((r_.processed), (std::vector<int>{4, 5}));
}

TEST_F(QueltWalk, OrientationOfEveryBondOfANonPlanarMolecule) {
  // A distorted tetrahedron round a centre.
  write_molecule({{"C     ", 0.1, -0.2, 0.05, 6.0},
                  {"H     ", 1.2, 1.1, 1.3, 1.0},
                  {"H     ", -1.1, -1.3, 1.0, 1.0},
                  {"H     ", -1.0, 1.2, -1.1, 1.0},
                  {"H     ", 1.3, -1.0, -1.2, 1.0}},
                 3);
  const Outcome o = go({"-b", "-V", "1"});
  ASSERT_EQ(o.code, 0) << o.out;
  const int n = r_.pairs.count;
  // Four is a lower bound, for the bonds to the centre. Pairs between outer atoms may also fall in
  // the window, so the line counts below are compared with n itself.
  ASSERT_GE(n, 4);
  EXPECT_EQ(count_lines(o.out, " k="), n);
  EXPECT_EQ(count_lines(o.out, " l="), n);
  EXPECT_EQ(count_lines(o.out, " c="), n);
}

TEST_F(QueltWalk, BadInputLeavesTheGraphicFile) {
  write_molecule(kLine);
  // Known content stands in the output file beforehand, so a run that opened or truncated it
  // before failing would show up in the comparison.
  const std::string old = "an older graphic file\n";
  std::ofstream("QLT.3d") << old;
  // The file has one centre but no line of six numbers, the kind counted as points in the last
  // test, so it must be refused although it can be read.
  std::ofstream("empty.gce") << "H 0 0 0\n";
  struct Case {
    std::vector<std::string> args;
    std::string names;  // in the message
  };
  // Each case must stop with code 1 and name the offending option, value or file. Atom 4, for
  // example, is just beyond the three atoms of the molecule.
  const Case cases[] = {
      {{"-a", "4"}, "-a 4"},
      {{"-a", "-1"}, "-a -1"},
      {{"-q", "1", "3"}, "3"},
      {{"-q", "-1", "0"}, "0"},
      {{"-GCE", "missing.gce"}, "missing.gce"},
      {{"-GCE", "empty.gce"}, "empty.gce"},
      {{"-p", "0"}, "-p"},
      {{"-j", "ASY"}, "-j=unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    reset_modules();
    const Outcome o = go(c.args);
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_NE(o.out.find(c.names), std::string::npos) << o.out;
    EXPECT_EQ(text_of("QLT.3d"), old);
    // Trying to read an absent file must not create it.
    EXPECT_FALSE(std::filesystem::exists("missing.gce"));
  }
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 4);  // fort.3, fort.11, QLT.3d, empty.gce: no temporary left
}

TEST_F(QueltWalk, TheGceCentresMakeTheModel) {
  write_molecule(kLine);
  // Fields compared as written: "bohr" is a centre here, "BOHR" is not.
  std::ofstream("g.gce") << "BOHR 0 0 0\nH 2 0 0\nbohr 1 0 0\nX 0 0 0 1 1 1\n0 0 0 0.1 0.2 0.3\n1 1 1 0 0 1\n";
  ql::QueltRun r;
  const Outcome o = run({"-GCE", "g.gce"}, "", r);
  ASSERT_EQ(o.code, 0) << o.out;
  // The two centres are "H" and "bohr", and the two points are the lines of six numbers. The
  // "BOHR" line and the seven-field "X" line add to neither count.
  ASSERT_EQ(r.gce.centres.NCENT, 2);
  // SYM counts from 0, so index 1 is the second centre, its name padded to six characters.
  EXPECT_EQ(r.gce.centres.SYM[1], "bohr  ");
  EXPECT_EQ(r.gce.npoints(), 2);
  // Only one of the two centres is plotted as an atom.
  EXPECT_TRUE(has_line(o.out, "| plotted     1 atoms")) << o.out;
}

}  // namespace
