#include "analysis/data/elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/data/tests/stop_capture.h"

namespace karvo::data {
namespace {

using testing_support::capture_stop;

std::string sym(const char* s) { return std::string(s, 2); }

// The three tables share their symbols row by row.
TEST(ElementTables, SymbolsAgreeAcrossTables) {
  for (int r = 0; r < 92; ++r)
    EXPECT_EQ(sym(ELEM_MASS_TABLE[r].sym), sym(ELEM_RADIUS_TABLE[r].sym)) << "row " << r + 1;
  EXPECT_EQ(sym(ELEM_MASS_TABLE[92].sym), "D ");
  for (int r = 0; r < N_RADIUS_ROWS; ++r)
    EXPECT_EQ(sym(NUC_MOMENT_TABLE[r].sym), sym(ELEM_RADIUS_TABLE[r].sym)) << "row " << r + 1;
  EXPECT_EQ(sym(ELEM_RADIUS_TABLE[118].sym), "BQ");
  EXPECT_EQ(sym(ELEM_RADIUS_TABLE[119].sym), "SL");
}

// A typo in a mass or a mass number shows as an isotope far from its number.
TEST(ElementTables, IsotopeMassesNearTheirMassNumbers) {
  for (const MassRow& row : ELEM_MASS_TABLE) {
    EXPECT_LT(std::fabs(row.imass - row.massnum), 1.0) << row.sym;
    EXPECT_LT(std::fabs(row.amass - row.imass), 4.5) << row.sym;
  }
}

// Nuclear physics the moment table has to obey: a nucleus holds at least about
// twice as many nucleons as protons (2Z - 1 for the light rows), and odd mass
// numbers carry half-integer spins.  The aluminium and phosphorus rows are
// the reference isotopes 27Al and 31P.
TEST(ElementTables, NuclearMomentsAreConsistentIsotopes) {
  for (int r = 0; r < 16; ++r) {
    const MomentRow& row = NUC_MOMENT_TABLE[r];
    const int z = r + 1;
    EXPECT_GE(row.massnum, 2 * z - 1) << row.sym;
    const bool half = std::fmod(row.spin, 1.0) != 0.0;
    EXPECT_EQ(half, row.massnum % 2 == 1) << row.sym;
    EXPECT_NE(row.mu, 0.0) << row.sym;
  }
  for (int r = 16; r < N_RADIUS_ROWS; ++r) {
    const MomentRow& row = NUC_MOMENT_TABLE[r];
    EXPECT_EQ(row.mu, 0.0);
    EXPECT_EQ(row.spin, 0.0);
    EXPECT_EQ(row.massnum, 0);
  }
  EXPECT_EQ(NUC_MOMENT_TABLE[12].massnum, 27);
  EXPECT_EQ(NUC_MOMENT_TABLE[14].massnum, 31);
  EXPECT_EQ(NUC_MOMENT_TABLE[14].mu, 1.1316);
}

// The stored constants agree with the relations that define them.
TEST(PhysConst, DefiningRelationsHold) {
  const PhysConst& k = PHYS_CONST;
  const double hbar = k.planck / (2.0 * k.pi);
  const double e = k.electron_charge;
  auto rel = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
  EXPECT_LT(rel(k.bohr_metre, k.bohr_angstrom * 1e-10), 1e-15);
  EXPECT_LT(rel(4.0 * k.pi * k.epsilon0 * hbar * k.c_si / (e * e), k.c_au), 1e-9);
  EXPECT_LT(rel(k.mu0 * k.epsilon0 * k.c_si * k.c_si, 1.0), 1e-9);
  EXPECT_LT(rel(e * hbar / (2.0 * k.electron_mass), k.bohr_magneton), 1e-9);
  EXPECT_LT(rel(e * hbar / (2.0 * k.proton_mass), k.nuclear_magneton), 5e-9);  // m_p is cut short
  EXPECT_LT(rel(hbar * hbar / (k.electron_mass * k.bohr_metre * k.bohr_metre), k.hartree), 1e-9);
  EXPECT_LT(rel(4.0 * k.pi * k.epsilon0 * hbar * hbar / (k.electron_mass * e * e), k.bohr_metre),
            1e-9);
  EXPECT_LT(std::fabs(k.g_electron + 2.0023193), 1e-7);
  EXPECT_LT(rel(k.boltzmann * k.avogadro, 8.314462618), 1e-9);  // gas constant
  EXPECT_EQ(k.pi, std::acos(-1.0));
}

TEST(PESATO, LooksUpBySymbol) {
  struct Case {
    const char* name;
    int z;
    double amass, imass;
    int massnum;
  };
  const Case cases[] = {
      {"He", 1, 1.00797, 1.007825, 1},      // lower-case second letter: hydrogen
      {"C1", 6, 12.01115, 12.0, 12},        // digits are not part of the symbol
      {"D ", 1, 2.014, 2.014, 2},           // deuterium counts as Z = 1
      {"CL", 17, 35.453, 34.96885, 35},
      {"U     ", 92, 238.0289, 238.0508, 238},
      {"X ", 0, 0.0, 0.0, 0},
      {"BQ", 0, 0.0, 0.0, 0},
      {"X", 0, 0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    double am = -1, im = -1;
    int mn = -1, z = -1;
    PESATO(name, am, im, mn, z);
    EXPECT_EQ(z, c.z) << c.name;
    EXPECT_EQ(am, c.amass) << c.name;
    EXPECT_EQ(im, c.imass) << c.name;
    EXPECT_EQ(mn, c.massnum) << c.name;
    EXPECT_EQ(name, c.name);
  }
}

// "**" + Z names the row; looking the name up again gives the same row.
TEST(PESATO, RowByNumberRoundTrips) {
  for (int z = 1; z <= N_MASS_ROWS; ++z) {
    std::string name = "**    ";
    double am, im, am2, im2;
    int mn, mn2, z2 = 0, zin = z;
    PESATO(name, am, im, mn, zin);
    EXPECT_EQ(name.substr(0, 2), sym(ELEM_MASS_TABLE[z - 1].sym));
    EXPECT_EQ(name.substr(2), "    ");
    PESATO(name, am2, im2, mn2, z2);
    EXPECT_EQ(z2, z == 93 ? 1 : z);
    EXPECT_EQ(am2, am);
    EXPECT_EQ(im2, im);
    EXPECT_EQ(mn2, mn);
  }
}

TEST(PESATO, UnknownInputStops) {
  struct Case {
    const char* name;
    int z;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {"**", 94, 1, " PESATO: ATOMO NON DISPONIBILE:           94\n"},
      {"**", 0, 1, " PESATO: ATOMO NON DISPONIBILE:            0\n"},
      {"ZZ1   ", 0, 99, " ATOMO NON DISPONIBILE: ZZ, ESTRATTO DA ZZ1   \n"},
      {"Qq", 0, 99, " ATOMO NON DISPONIBILE: Q , ESTRATTO DA Qq\n"},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    double am, im;
    int mn, z = c.z;
    auto r = capture_stop([&] { PESATO(name, am, im, mn, z); });
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(AtomRadio, KeyIsTheFirstTwoCharacters) {
  struct Case {
    const char* name;
    double radius;
  };
  const Case cases[] = {{"H1    ", 0.35}, {"H", 0.35},  {"X     ", 1.0}, {"X", 1.0}, {"BQ", 1.0},
                        {"SL", 1.0},      {"NA12", 1.8}, {"AR", 0.71},   {"CM", 1.76},
                        {"UO", 1.0}};
  for (const Case& c : cases) EXPECT_EQ(AtomRadio(c.name), c.radius) << c.name;
  for (const RadiusRow& row : ELEM_RADIUS_TABLE) EXPECT_EQ(AtomRadio(row.sym), row.radius);
}

TEST(NucGFact, LooksUpTheReferenceIsotope) {
  struct Case {
    const char* name;
    double mu, spin;
    int massnum;
  };
  const Case cases[] = {{"H2    ", 2.79284734, 0.5, 1}, {"CL", 0.0, 0.0, 0},
                        {"AL", 3.6415069, 2.5, 27},     {"P 1", 1.1316, 0.5, 31},
                        {"S ", 0.6438212, 1.5, 33},     {"SL", 0.0, 0.0, 0}};
  for (const Case& c : cases) {
    double mu = -1, spin = -1;
    int mn = -1;
    Nuc_g_fact(c.name, mu, spin, mn);
    EXPECT_EQ(mu, c.mu) << c.name;
    EXPECT_EQ(spin, c.spin) << c.name;
    EXPECT_EQ(mn, c.massnum) << c.name;
  }
}

// Letters are not case-folded, and "X" has no nuclear moment.
TEST(ElementLookups, UnknownSymbolsStopWithStatusOne) {
  double mu, spin;
  int mn;
  auto r = capture_stop([&] { (void)AtomRadio("He    "); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " error AtomRadio: symbol not found He    \n");
  r = capture_stop([&] { Nuc_g_fact("X     ", mu, spin, mn); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " error Nuc_g_fact: symbol not found X     \n");
}

TEST(SPECROT, UnitFactorAndScaling) {
  const double c = PHYS_CONST.c_au;
  // b = 1 both ways
  const double k = SPECROT(-3000.0 / c, 1.0, 0, true, 1.0);
  EXPECT_NEAR(SPECROT(-3.0, 1.0, 0, false, 1.0) / k, 1.0, 1e-15);
  // (a0 in cm)^4 28800 pi^2 NA (hartree in 1/cm)^2, the last from CODATA 2018
  const double a0cm = 0.529177210903e-8, pi = 3.141592653589793;
  const double expect = std::pow(a0cm, 4) * 28800.0 * pi * pi * 6.02214076e23 *
                        219474.6313632 * 219474.6313632;
  EXPECT_NEAR(k / expect, 1.0, 1e-11);
  for (int n = -3; n <= 3; ++n)
    EXPECT_NEAR(SPECROT(-3.0, 0.7, n, false, 2.5), std::pow(0.7, n) * k / 2.5,
                1e-14 * std::fabs(k));
}

}  // namespace
}  // namespace karvo::data
