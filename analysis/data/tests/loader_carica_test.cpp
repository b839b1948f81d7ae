// The loader: files, header, summary, reloads and the derived atomic data.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/data/elements.h"
#include "analysis/data/tests/load_helpers.h"

namespace karvo::data {
namespace {

using fixtures::Centre;
using fixtures::Molecule;
using testing_support::LoaderTest;
using testing_support::Outcome;

const double a0 = 0.529177210903;

// Writes the pair of files a load cannot do without; with either one absent, carica stops with
// code 3 or 11.
void write_molecule(const Molecule& m) {
  fixtures::write_fort3(m);
  fixtures::write_fort11(m);
}

// Centres far apart unless placed otherwise, one s function each (or the
// counts given), and one occupied MO.
Molecule centres_only(const std::vector<Centre>& centres, int prims_per_fn = 1,
                      int fns_per_centre = 1) {
  Molecule m;
  m.centres = centres;
  // Number of primitives already handed out. Basis entries hold 1-based inclusive ranges, so p + 1
  // is the first primitive of the next function: two centres with three primitives each give 1..3
  // and 4..6.
  int p = 0;
  for (int a = 0; a < int(centres.size()); ++a)
    for (int f = 0; f < fns_per_centre; ++f) {
      // Pushes exactly as many primitives as p advances by below; otherwise the ranges would point
      // at another function's primitives.
      for (int k = 0; k < prims_per_fn; ++k)
        m.prims.push_back({centres[a].x, centres[a].y, centres[a].z, 1.0, 1.0});
      m.basis.push_back({a + 1, 1, p + 1, p + prims_per_fn});
      p += prims_per_fn;
    }
  m.nmotot = m.nocc = 1;
  // Must follow the loop, because the orbital needs one coefficient per basis function and
  // m.basis.size() is final only there.
  m.mos = {{-1.0, "OCCUPATO", std::vector<double>(m.basis.size(), 0.5)}};
  return m;
}

TEST_F(LoaderTest, VerboseSummary) {
  const Molecule m = fixtures::sample_closed_shell();
  write_molecule(m);
  fixtures::write_iord(23, fixtures::sample_iord(m, 0.0, {0.5, -0.25, 1.0}), 4, 2);
  fixtures::write_iord(28, fixtures::sample_iord(m, 0.0, {}, true), 4, 2);
  VESPILO.switches.VERBOSE = true;
  EXPECT_EQ(load_ok(),
            "#---------MODULE VESPILO: 18 OCT 2023 - 18:03----------\n"
            "# Procedures via MOs.............\n"
            "# restricted closed shell........     T\n"
            "# unrestricted...................     F\n"
            "# number of atomic centers.......     3\n"
            "# number of basis functions......     4\n"
            "# number of gaussians functions..     6\n"
            "# total number of mos............     4\n"
            "# number of occupied mos.........     2\n"
            "# threshold for PZ  methods...... 1.00E-09\n"
            "# threshold for DJZ methods...... 1.00E-09\n"
            "# threshold for DZ3 method....... 1.00E-09\n"
            "# ACCA limit for DJZN............ 1.00E+02\n"
            "# GRCO alpha constant............-7.48E-02\n"
            "# DUE_D option is................     F\n"
            "# R_2_D option is ...............     F\n"
            "# energy threshold for MO select -1.00E+09\n"
            "# atomic center symbols are char*6\n"
            "# number of bond critical points      0\n"
            "# unperturbed coefs are in\n"
            "# I-ord coefficients C^(L+1)T are in   0.00000      0.50     -0.25      1.00\n"
            "# I-ord coefficients C^(P+1)T are in   0.00000\n"
            "# Angular momentum origin not in 000\n"
            "# ASA ratios + rm from Bragg-Slater radii are in\n"
            "# coords, basis set and MOs are in\n"
            "#------------------------------------------------------\n");
}

// The settings are given before the load and must come through it unchanged. The searched strings
// end in a newline, so trailing text after a value would also fail; a positive value keeps a blank
// where the minus sign would stand.
TEST_F(LoaderTest, SummaryShowsTheSettings) {
  write_molecule(fixtures::sample_closed_shell());
  VESPILO.switches.VERBOSE = true;
  VESPILO.switches.USE_DM = true;
  VESPILO.params.THR_PZ = 2.5e-7;
  VESPILO.params.GRCO = 1.0;
  VESPILO.params.DUE_D = true;
  VESPILO.params.ETHR = -0.75;
  const std::string out = load_ok();
  for (const char* line : {"# Procedures via density matrices\n",
                           "# threshold for PZ  methods...... 2.50E-07\n",
                           "# GRCO alpha constant............ 1.00E+00\n",
                           "# DUE_D option is................     T\n",
                           "# energy threshold for MO select -7.50E-01\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST_F(LoaderTest, ShortHeaderIsClosedShell) {
  Molecule m = fixtures::sample_closed_shell();
  m.long_header = false;
  // With the long header this value would stop the load with code 1, as the open-shell case below
  // shows. A normal return with RCS true therefore proves that the loader supplies the
  // closed-shell default itself.
  m.rcs = false;  // not written
  write_molecule(m);
  load_ok();
  EXPECT_TRUE(VESPILO.counts.RCS);
  EXPECT_FALSE(VESPILO.counts.UNR);
  EXPECT_EQ(VESPILO.counts.NATOM, 3);
  EXPECT_EQ(VESPILO.counts.NPRIM, 6);
}

TEST_F(LoaderTest, MissingAndUnusableFiles) {
  struct Case {
    bool fort3, fort11, rcs, unr;
    int code;
    const char* out;
  };
  // With both files missing, the answer is the one for fort.3, which fixes the order of the
  // checks. The open-shell refusal needs both files present to be reached.
  const Case cases[] = {
      {false, true, true, false, 3, "# sub. carica: fort.3 does not exist\n"},
      {false, false, true, false, 3, "# sub. carica: fort.3 does not exist\n"},
      {true, false, true, false, 11, "# sub. carica: fort.11 does not exist\n"},
      {true, true, false, false, 1, "| Restricted Open Shell not allowed \n"},
  };
  for (const Case& c : cases) {
    SCARICA();
    // Files of the previous case must go: the fort.11 written by the first case would otherwise
    // still be there in the third, which expects it to be missing.
    dir_.clear();
    Molecule m = fixtures::sample_closed_shell();
    m.rcs = c.rcs;
    m.unr = c.unr;
    if (c.fort3) fixtures::write_fort3(m);
    if (c.fort11) fixtures::write_fort11(m);
    const Outcome o = testing_support::load();
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.out, c.out);
    // A missing file is never created.
    EXPECT_EQ(std::filesystem::exists("fort.3"), c.fort3);
    EXPECT_EQ(std::filesystem::exists("fort.11"), c.fort11);
  }
}

// The sample already has RCS set, so this gives a header with both flags true. It is refused with
// the same code as a header with neither.
TEST_F(LoaderTest, BothShellFlagsAreRefused) {
  Molecule m = fixtures::sample_closed_shell();
  m.unr = true;
  write_molecule(m);
  EXPECT_EQ(testing_support::load().code, 1);
}

// Neither SCARICA nor a fresh Vespilo comes between the two loads, so carica itself has to drop
// what the first one left. An unrestricted molecule with critical points and first-order files
// comes first because it fills what a closed shell leaves empty.
TEST_F(LoaderTest, SecondLoadStartsAfresh) {
  Molecule u = fixtures::sample_unrestricted();
  write_molecule(u);
  // Both files carry the frequency 0.25, since differing ones would stop the load. Their origins
  // are far enough from zero to switch on the R and L origin flags.
  fixtures::write_iord(22, fixtures::sample_iord(u, 0.25, {0.25, 0.0, 0.0}), 4, 3);
  fixtures::write_iord(23, fixtures::sample_iord(u, 0.25, {0.0, 1.0, 0.0}), 4, 3);
  load_ok();
  // Guards the checks further down: had the first load filled nothing, finding empty arrays after
  // the second would prove nothing.
  ASSERT_EQ(VESPILO.counts.NBCP, 2);
  ASSERT_TRUE(VESPILO.avail.L_PT);
  ASSERT_TRUE(VESPILO.switches.L_ORIGIN_OFF);

  // Removes fort.22 and fort.23 as well; left in place, they would be read again by the second
  // load.
  dir_.clear();
  write_molecule(fixtures::sample_closed_shell());
  load_ok();
  const Vespilo& V = VESPILO;
  EXPECT_TRUE(V.counts.RCS);
  EXPECT_EQ(V.counts.NMOTOT, 4);
  EXPECT_EQ(V.counts.NBCP, 0);
  EXPECT_EQ(V.counts.NOCCA + V.counts.NOCCB, 0);
  EXPECT_TRUE(V.atoms.BCP_NAME.empty());
  EXPECT_TRUE(V.atoms.ASA_BCP.empty());
  EXPECT_TRUE(V.atoms.RM_BCP.empty());
  EXPECT_FALSE(V.switches.BCP_SIZES);
  EXPECT_TRUE(V.c1.CL_PT.empty());
  EXPECT_TRUE(V.c1.CR_PS.empty());
  EXPECT_FALSE(V.avail.L_PT);
  EXPECT_FALSE(V.avail.R_PS);
  EXPECT_EQ(V.origins.FREQ, 0.0);
  EXPECT_EQ(V.origins.ORIG_L, (std::array<double, 3>{}));
  EXPECT_EQ(V.origins.ORIG_R, (std::array<double, 3>{}));
  EXPECT_FALSE(V.switches.L_ORIGIN_OFF);
  EXPECT_FALSE(V.switches.R_ORIGIN_OFF);
  EXPECT_EQ(V.mos.SEL.size(), 4u);
  // Four orbitals of four coefficients.
  EXPECT_EQ(V.mos.C0.size(), 16u);
}

TEST_F(LoaderTest, DistancesAndBraggSlaterRatios) {
  write_molecule(fixtures::sample_closed_shell());
  load_ok();
  // H3 lies 0.6875 beyond C1 on the side away from H2, hence 0.6875 + 2.0625 = 2.75 along the
  // axis. Both C-H distances, about 2.06, fall within the bond window of 1.49 to 2.48 bohr, while
  // H2-H3 at 3.36 exceeds the H-H limit of 1.65.
  const double d13 = std::hypot(1.9375, 0.6875), d23 = std::hypot(1.9375, 2.75);
  // The tables have one row and column more than there are atoms. That extra index holds distance
  // 0, ratio 1 and radius 1.
  const double dist[4][4] = {{0, 2.0625, d13, 0}, {2.0625, 0, d23, 0}, {d13, d23, 0, 0}, {0, 0, 0, 0}};
  // C1 is bonded to both hydrogens; H2 and H3 are too far apart.
  const double asa[4][4] = {{1, 2, 2, 1}, {0.5, 1, 1, 1}, {0.5, 1, 1, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_DOUBLE_EQ(DIST(i, j), dist[i][j]) << i << "," << j;
      EXPECT_DOUBLE_EQ(ASA_BS(i, j), asa[i][j]) << i << "," << j;
    }
  EXPECT_DOUBLE_EQ(VESPILO.atoms.RM_BS[0], 0.5 * 0.7 / a0);
  EXPECT_DOUBLE_EQ(VESPILO.atoms.RM_BS[1], 0.35 / a0);
  EXPECT_EQ(VESPILO.atoms.RM_BS[3], 1.0);
}

// The limits are about 1.488 and 2.480 bohr. A distance exactly on a limit gives ratio 1, and the
// next double inside gives 0.7 / 0.35 = 2. This works only if fort.3 carries the coordinate to its
// last bit, so a shorter number format in the fixture would break the test.
TEST_F(LoaderTest, BondWindowIsOpen) {
  // C and H: s = (0.7 + 0.35) / a0; bonded strictly inside (0.75 s, 1.25 s).
  const double s = (0.7 + 0.35) / a0;
  struct Case {
    double d;
    double ratio;
  };
  const Case cases[] = {{0.75 * s, 1.0},
                        {1.25 * s, 1.0},
                        {std::nextafter(0.75 * s, 10.0), 2.0},
                        {std::nextafter(1.25 * s, 0.0), 2.0},
                        {0.5 * s, 1.0}};
  for (const Case& c : cases) {
    SCARICA();
    write_molecule(centres_only({{"C1", 0, 0, 0, 6}, {"H2", 0, 0, c.d, 1}}));
    load_ok();
    EXPECT_EQ(ASA_BS(0, 1), c.ratio) << c.d / s;
    EXPECT_EQ(ASA_BS(1, 0), 1.0 / c.ratio) << c.d / s;
    EXPECT_EQ(ASA_BS(0, 0), 1.0);
  }
}

// Hydrogen keeps its full radius and the other symbols get half of theirs. H1 and H agree, so a
// trailing number does not matter, but HE must not be taken for hydrogen. The centres are 20 bohr
// apart, well out of bonding range.
TEST_F(LoaderTest, RadialScaleBySymbol) {
  write_molecule(centres_only({{"H1", 0, 0, 0, 1},
                               {"HE", 20, 0, 0, 2},
                               {"X", 40, 0, 0, 0},
                               {"C12", 60, 0, 0, 6},
                               {"H", 80, 0, 0, 1}}));
  load_ok();
  const std::vector<double>& rm = VESPILO.atoms.RM_BS;
  EXPECT_DOUBLE_EQ(rm[0], 0.35 / a0);
  EXPECT_DOUBLE_EQ(rm[1], 0.5 * 1.2 / a0);
  EXPECT_DOUBLE_EQ(rm[2], 0.5 * 1.0 / a0);
  EXPECT_DOUBLE_EQ(rm[3], 0.5 * 0.7 / a0);
  EXPECT_DOUBLE_EQ(rm[4], 0.35 / a0);
  EXPECT_EQ(rm[5], 1.0);
}

TEST_F(LoaderTest, PseudoPiModelsAreRenamedCarbon) {
  struct Case {
    std::vector<Centre> centres;
    int prims_per_fn, fns_per_centre;
    bool renamed;
  };
  // At 2.6 bohr the pair is bonded as carbon (window 1.98 to 3.31) but not as hydrogen (limit
  // 1.65).
  const std::vector<Centre> two_h = {{"H1", 0, 0, 0, 1}, {"H2", 0, 0, 2.6, 1}};
  // Counts as NATOM, NBASIS, NPRIM: 2, 2, 6 and 1, 3, 3 are the two accepted shapes. The third
  // case repeats the first one's counts with a carbon present, and the fourth gives 2, 2, 4.
  const Case cases[] = {
      {two_h, 3, 1, true},                                       // NATOM = NBASIS, NPRIM = 3 NBASIS
      {{{"H1", 0, 0, 0, 1}}, 1, 3, true},                        // NBASIS = 3 NATOM = NPRIM
      {{{"H1", 0, 0, 0, 1}, {"C2", 0, 0, 2.6, 6}}, 3, 1, false},  // not all H
      {two_h, 2, 1, false},                                      // other shape
  };
  for (const Case& c : cases) {
    SCARICA();
    write_molecule(centres_only(c.centres, c.prims_per_fn, c.fns_per_centre));
    VESPILO.switches.VERBOSE = true;
    const std::string out = load_ok();
    EXPECT_EQ(out.find("# psudo-pi detected\n") != std::string::npos, c.renamed) << out;
    EXPECT_EQ(VESPILO.atoms.SYMB[0], c.renamed ? "C1    " : "H1    ");
    // The radii follow the new names: two carbons 2.6 bohr apart are bonded.
    EXPECT_DOUBLE_EQ(VESPILO.atoms.RM_BS[0], c.renamed ? 0.5 * 0.7 / a0 : 0.35 / a0);
  }
}

TEST_F(LoaderTest, BondCriticalPointRatios) {
  write_molecule(fixtures::sample_unrestricted());  // SL1 on C1-H2, SL2 far away
  const Outcome o = testing_support::load();
  ASSERT_EQ(o.code, -1) << o.out;
  // Printed without VERBOSE.
  EXPECT_EQ(o.out, "# BCP SL2    not used\n# rm_BCP(   3) = BS atom radius\n");
  EXPECT_TRUE(VESPILO.switches.BCP_SIZES);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // SL1 divides the bond of 2.0625 into 1.3125 from C1 and 0.75 from H2. The ratio is the row
      // atom's part over the column atom's, so (0, 1) is 1.75 and (1, 0) its reciprocal; pairs
      // without a used point stay at 1.
      const double want = i == 0 && j == 1 ? 1.3125 / 0.75 : i == 1 && j == 0 ? 0.75 / 1.3125 : 1.0;
      EXPECT_DOUBLE_EQ(ASA_BCP(i, j), want) << i << "," << j;
    }
  const std::vector<double>& rm = VESPILO.atoms.RM_BCP;
  // An atom with a used point gets half its distance to that point. Atom 3 has none and falls back
  // to half of hydrogen's 0.35 angstrom, as the printed line announces with its 1-based number.
  EXPECT_DOUBLE_EQ(rm[0], 0.5 * 1.3125);
  EXPECT_DOUBLE_EQ(rm[1], 0.5 * 0.75);
  EXPECT_DOUBLE_EQ(rm[2], 0.5 * 0.35 / a0);
  EXPECT_EQ(rm[3], 1.0);
}

// The point is 1.8 from C1 and 0.2625 from H2, a ratio of about 6.86. Passing 2.4 brings a
// message, but the load goes on and the ratio is stored without being cut to the limit.
TEST_F(LoaderTest, BondCriticalPointNearAnAtom) {
  Molecule m = fixtures::sample_unrestricted();
  m.bcps = {{"SL1", 0.0, 0.0, 1.8}};
  write_molecule(m);
  const Outcome o = testing_support::load();
  ASSERT_EQ(o.code, -1) << o.out;
  EXPECT_EQ(o.out,
            "# ASA_BCP ratio for atoms C1    H2     > 2.4\n"
            "# rm_BCP(   3) = BS atom radius\n");
  EXPECT_DOUBLE_EQ(ASA_BCP(0, 1), 1.8 / 0.2625);
}

TEST_F(LoaderTest, BondCriticalPointMustLieOnTheBond) {
  // Off the C1-H2 axis by h: used while d_C + d_H exceeds the bond by at
  // most 0.1 bohr.
  for (const double h : {0.2, 0.35}) {
    SCARICA();
    Molecule m = fixtures::sample_unrestricted();
    m.bcps = {{"SL1", h, 0.0, 1.3125}};
    write_molecule(m);
    const Outcome o = testing_support::load();
    ASSERT_EQ(o.code, -1) << o.out;
    const double dc = std::hypot(h, 1.3125), dh = std::hypot(h, 0.75);
    // For h = 0.2 the sum is 1.328 + 0.776, an excess of 0.041, and the point is used. For h =
    // 0.35 it is 1.358 + 0.828, an excess of 0.124, and the point is dropped.
    const bool used = dc + dh - 2.0625 <= 0.1;
    // Keeps one offset on either side of the tolerance if the numbers above are changed.
    EXPECT_EQ(used, h < 0.3);
    EXPECT_EQ(o.out.find("# BCP SL1    not used\n") == std::string::npos, used) << o.out;
    EXPECT_DOUBLE_EQ(ASA_BCP(0, 1), used ? dc / dh : 1.0);
    EXPECT_DOUBLE_EQ(VESPILO.atoms.RM_BCP[1], used ? 0.5 * dh : 0.5 * 0.35 / a0);
  }
}

}  // namespace
}  // namespace karvo::data
