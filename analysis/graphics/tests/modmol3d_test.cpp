/*
 * Draws small molecules with MODMOL3D and checks both results of a call: the census lines it
 * prints and the spheres and bonds it writes to the graphic file. Each test makes a scratch
 * directory first, because draw() opens m.3d in the current one; draw() then runs the call under
 * capture_stop, closes the unit and returns both texts. Expected lines are built with prim3d_line
 * from radii in Angstrom, which are divided by kBohr when the coordinates are in bohr.
 */
#include "analysis/graphics/modmol3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "testsupport/capture_stop.h"

namespace {

using graphics_test::InDir;
using graphics_test::lines_of;
namespace g = karvo::graphics;

// Angstrom in one bohr: dividing a table radius by it gives bohr, so 0.68 becomes about 1.285.
constexpr double kBohr = 0.529177210903;

struct Drawn {
  std::string out;                 // the census lines
  std::vector<std::string> lines;  // the graphic file
};

// sel1 and sel2 count atoms from 1, and 0 for both means no restriction. The unit is closed before
// m.3d is read, so the lines are complete.
Drawn draw(const std::vector<std::string>& sym, const std::vector<double>& xyz, double scale, bool hyd,
           bool bohr, int sel1 = 0, int sel2 = 0) {
  g::open_text_unit(7, "m.3d");
  const auto r = karvo::test::capture_stop(
      [&] { g::MODMOL3D(sym, xyz.data(), int(sym.size()), scale, hyd, bohr, sel1, sel2); });
  EXPECT_EQ(r.code, -1);
  g::close_text_unit(7);
  return {r.out, lines_of("m.3d")};
}

// Also used for the two end points of a bond, where the last argument is no radius.
std::string sphere(double x, double y, double z, int code, double r) {
  return std::string(g::prim3d_line(x, y, z, code, r));
}

const std::string kNone = "| plotted     0 atoms\n| plotted     0 bonds\n";

TEST(Modmol3d, ScaleSwitchesAndCensus) {
  InDir d;
  const std::vector<std::string> two_c = {"C1    ", "C2    "};
  const std::vector<double> xyz = {0, 0, 0, 2.5, 0, 0};
  // A scale this close to zero suppresses even the census, whereas an empty molecule at a normal
  // scale still prints both lines with zero counts.
  EXPECT_EQ(draw(two_c, xyz, 5e-7, true, true).out, "");
  EXPECT_TRUE(draw(two_c, xyz, -5e-7, true, true).lines.empty());

  // Negative scale: spheres of |SCALE| times the table radius, no bonds.
  const Drawn neg = draw(two_c, xyz, -0.1, true, false);
  EXPECT_EQ(neg.out, "| plotted     2 atoms\n");
  // The radius goes through float because the table stores floats; double(0.68f) is not the double
  // 0.68.
  const double rc = double(0.68f) * 0.1;
  EXPECT_EQ(neg.lines, (std::vector<std::string>{sphere(0, 0, 0, 23, rc), sphere(2.5, 0, 0, 23, rc)}));

  EXPECT_EQ(draw({}, {}, 0.2, true, true).out, kNone);
}

TEST(Modmol3d, BondWindowInBohr) {
  InDir d;
  // 0.75 to 1.25 times 1.36 Angstrom: about 1.93 to 3.21 bohr.
  for (double dist : {1.9, 2.5, 3.2, 3.3}) {
    const Drawn m = draw({"C", "C"}, {0, 0, 0, 0, 0, dist}, 0.2, true, true);
    // Both bounds scale the sum of the two radii, 1.36 / 0.529 = 2.57 bohr, so 2.5 and 3.2 bond
    // while 1.9 and 3.3 do not.
    const bool bonded = dist >= 0.75 * 2 * double(0.68f) / kBohr && dist <= 1.25 * 2 * double(0.68f) / kBohr;
    EXPECT_EQ(m.out, std::string("| plotted     2 atoms\n| plotted ") + (bonded ? "    1" : "    0") + " bonds\n")
        << dist;
    // A bond adds two lines, one for each end, to the two spheres.
    EXPECT_EQ(m.lines.size(), bonded ? 4u : 2u) << dist;
  }
  // The same 2.5 with coordinates taken as Angstrom is too long a bond.
  EXPECT_EQ(draw({"C", "C"}, {0, 0, 0, 0, 0, 2.5}, 0.2, true, false).lines.size(), 2u);
}

TEST(Modmol3d, BondRunsFromSphereSurfaceToSphereSurface) {
  InDir d;
  const double s = 0.3;
  const Drawn m = draw({"C1", "H2"}, {1, 1, 1, 1 + 1.2, 1 + 1.6, 1}, s, true, true);  // 2 bohr apart
  const double rc = double(0.68f) * s / kBohr, rh = double(0.31f) * s / kBohr;
  // The offset (1.2, 1.6, 0) has length 2, hence this unit vector. A C-H bond may be about 1.40 to
  // 2.34 bohr long, so 2 qualifies.
  const double u[3] = {0.6, 0.8, 0.0};
  ASSERT_EQ(m.lines.size(), 4u);
  EXPECT_EQ(m.lines[0], sphere(1, 1, 1, 23, rc));
  EXPECT_EQ(m.lines[1], sphere(2.2, 2.6, 1, 22, rh));
  // The bond starts one carbon radius along u, about 0.386 bohr from the centre, with code 0 and
  // value 0; the far end stops a hydrogen radius short and carries code 7 and the value 20 * 0.3 =
  // 6.
  EXPECT_EQ(m.lines[2], sphere(1 + rc * u[0], 1 + rc * u[1], 1, 0, 0.0));
  EXPECT_EQ(m.lines[3], sphere(2.2 - rh * u[0], 2.6 - rh * u[1], 1, 7, 20 * s));
}

TEST(Modmol3d, SymbolsLeftOutOrUnmatched) {
  InDir d;
  struct Case {
    std::string sym;
    bool hyd;
    int code;  // -1: nothing drawn
    float radius;
  } cases[] = {
      {"CL", true, 33, 0.99f}, {"Cl", true, -1, 0},     {"CL17", true, 33, 0.99f}, {"H", false, -1, 0},
      {"HE", false, -1, 0},    {"HE", true, 36, 0.28f}, {"HG", false, -1, 0},      {"XE", true, -1, 0},
      {"X1", true, -1, 0},     {"BQ", true, 12, 0.2f},  {"N5", true, 24, 0.68f},   {"UO", true, 36, 1.5f},
      {"ES", true, 42, 1.5f},  {"K", true, 40, 2.03f},  {"ZZ", true, -1, 0},       {"", true, -1, 0},
  };
  // Trailing digits are ignored, so CL17 matches CL, but case counts: Cl is not drawn, not even as
  // carbon. With hyd off, HE and HG are left out along with H.
  for (const Case& c : cases) {
    const Drawn m = draw({c.sym}, {0.5, 0, 0}, 0.5, c.hyd, false);
    if (c.code < 0) {
      EXPECT_TRUE(m.lines.empty()) << c.sym;
    } else {
      EXPECT_EQ(m.lines, std::vector<std::string>{sphere(0.5, 0, 0, c.code, double(c.radius) * 0.5)}) << c.sym;
    }
  }
  // Coordinates in bohr: the radius in bohr.
  EXPECT_EQ(draw({"CL"}, {0.5, 0, 0}, -0.5, true, true).lines,
            std::vector<std::string>{sphere(0.5, 0, 0, 33, double(0.99f) * 0.5 / kBohr)});
  // An atom left out or unmatched takes part in no bond.
  for (const char* other : {"Cl", "X", "H"}) {
    // 2.0 bohr is within bonding distance for C-C and for C-H, so the missing bond comes from the
    // atom being left out, not from its distance.
    const Drawn m = draw({"C", other}, {0, 0, 0, 2.0, 0, 0}, 0.2, false, true);
    EXPECT_EQ(m.out, "| plotted     1 atoms\n| plotted     0 bonds\n") << other;
  }
}

TEST(Modmol3d, AtomRestriction) {
  InDir d;
  // Five carbons in a row 2.5 bohr apart: bonds 1-2, 2-3, 3-4, 4-5.
  std::vector<std::string> sym(5, "C ");
  std::vector<double> xyz;
  for (int i = 0; i < 5; ++i) xyz.insert(xyz.end(), {2.5 * i, 0, 0});
  EXPECT_EQ(draw(sym, xyz, 0.2, true, true).out, "| plotted     5 atoms\n| plotted     4 bonds\n");
  // A single selected atom restricts only the bonds: all five spheres stay.
  EXPECT_EQ(draw(sym, xyz, 0.2, true, true, 3, 0).out, "| plotted     5 atoms\n| plotted     1 bonds\n");
  const Drawn m = draw(sym, xyz, 0.2, true, true, 3, 0);
  // The bond from atom 3 goes to atom 4, not back to 2.
  EXPECT_EQ(m.lines[5].substr(0, 14), std::string(g::prim3d_line(5.0 + double(0.68f) * 0.2 / kBohr, 0, 0, 0, 0)).substr(0, 14));
  // Two selected atoms are a pair, not a range: 2 and 4 plot two atoms without atom 3, and at 5
  // bohr apart they do not bond.
  EXPECT_EQ(draw(sym, xyz, 0.2, true, true, 2, 3).out, "| plotted     2 atoms\n| plotted     1 bonds\n");
  EXPECT_EQ(draw(sym, xyz, 0.2, true, true, 2, 4).out, "| plotted     2 atoms\n| plotted     0 bonds\n");
}

TEST(Modmol3d, TableShape) {
  std::set<std::string> seen;
  for (const auto& r : g::ATOM_CODE_TABLE) {
    // The symbol is read as exactly two characters, blank padded as in "H ", and a repeated one
    // makes insert return false.
    EXPECT_TRUE(seen.insert(std::string(r.sym, 2)).second) << r.sym;
    EXPECT_GT(r.radius, 0.0f);
    // Radii have at most two decimals; the tolerance allows for float rounding, as 0.68f times 100
    // is not exactly 68.
    EXPECT_EQ(std::fabs(double(r.radius) * 100 - std::round(double(r.radius) * 100)) < 1e-4, true) << r.sym;
  }
  // These positions are fixed, so an entry inserted before UO or BQ shifts them and fails here.
  EXPECT_EQ(std::string(g::ATOM_CODE_TABLE[0].sym, 2), "H ");
  EXPECT_EQ(std::string(g::ATOM_CODE_TABLE[117].sym, 2), "UO");
  EXPECT_EQ(std::string(g::ATOM_CODE_TABLE[118].sym, 2), "BQ");
}

}  // namespace
