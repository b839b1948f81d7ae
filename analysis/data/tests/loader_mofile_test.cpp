// The MO readers (closed shell, unrestricted, fort.38) and the zero-order
// density matrix.
#include <gtest/gtest.h>

#include "analysis/data/tests/load_helpers.h"

namespace karvo::data {
namespace {

using fixtures::Molecule;
using fixtures::sample_c0;
using fixtures::sample_d0;
using testing_support::LoaderTest;

// Writes small sample molecules as unit files, loads them in this process and checks the orbitals,
// selection flags and density rows left in VESPILO, or the code and message of a load that stops.
// VESPILO is global, so a test that loads more than once calls SCARICA between loads and sets its
// switches or threshold after that call. Cases are made by changing one thing in a sample, such as
// a label, a count or a record length, before it is written.
void write_all(const Molecule& m) {
  fixtures::write_fort3(m);
  fixtures::write_fort11(m);
}

// Column col of C0 holds MO record rec (both 1-based in the file's terms).
void expect_column(const std::vector<double>& c, int col, int rec, double scale = 1.0) {
  // Taken from the loaded counts, so this check works only after a load. C0 lies column after
  // column: with 4 basis functions, the last coefficient of column 1 is at 3 + 4 * 1 = 7.
  const int nb = VESPILO.counts.NBASIS;
  for (int mu = 0; mu < nb; ++mu)
    EXPECT_EQ(c[mu + std::size_t(nb) * col], scale * sample_c0(mu + 1, rec))
        << "column " << col << " record " << rec;
}

TEST_F(LoaderTest, ClosedShellOrbitalsOccupiedFirst) {
  write_all(fixtures::sample_closed_shell());
  // A threshold of -1e9 keeps both occupied orbitals; -1.0 drops the one at -11.25 and keeps the
  // one at -0.5. The virtual columns have flag 0 in both cases.
  struct Case {
    double ethr;
    std::vector<int> sel;
  };
  // Energies of the occupied records: -11.25 and -0.5.
  for (const Case& c : {Case{-1e9, {1, 1, 0, 0}}, Case{-1.0, {0, 1, 0, 0}}}) {
    SCARICA();
    VESPILO.params.ETHR = c.ethr;
    load_ok();
    // Records: occupied, virtual, occupied, virtual.
    expect_column(VESPILO.mos.C0, 0, 1);
    // Occupied records fill the first columns and virtual ones follow, each kind in file order, so
    // record 3 lands in column 1 ahead of record 2.
    expect_column(VESPILO.mos.C0, 1, 3);
    expect_column(VESPILO.mos.C0, 2, 2);
    expect_column(VESPILO.mos.C0, 3, 4);
    EXPECT_EQ(VESPILO.mos.SEL, c.sel);
    EXPECT_TRUE(VESPILO.mos.C0IMM.empty());
  }
}

TEST_F(LoaderTest, ClosedShellOtherLabelsAreVirtual) {
  Molecule m = fixtures::sample_closed_shell();
  // Record 4 is virtual in the sample already, so giving it a label of neither kind must leave
  // columns and flags as they were, and without a message.
  m.mos[3].label = "ALPHA***";
  write_all(m);
  const std::string out = load_ok();
  EXPECT_EQ(out, "");
  expect_column(VESPILO.mos.C0, 0, 1);
  expect_column(VESPILO.mos.C0, 1, 3);
  expect_column(VESPILO.mos.C0, 2, 2);
  expect_column(VESPILO.mos.C0, 3, 4);
  EXPECT_EQ(VESPILO.mos.SEL, (std::vector<int>{1, 1, 0, 0}));
}

TEST_F(LoaderTest, ClosedShellTooManyRecordsOfAKind) {
  // Records: occupied, virtual, occupied, virtual.
  struct Case {
    int nocc;
    const char* message;
  };
  // The sample has two orbitals of each kind. With nocc 1 the second occupied record exceeds the
  // one place; with nocc 3 only 4 - 3 = 1 virtual place is left and the second virtual record
  // exceeds it. Each message gives the count reached, then the limit.
  const Case cases[] = {{1, "# sub. moscf: TOO MANY OCC     2     1\n"},
                        {3, "# sub. moscf: TOO MANY VIR     2     1\n"}};
  for (const Case& c : cases) {
    SCARICA();
    Molecule m = fixtures::sample_closed_shell();
    m.nocc = c.nocc;
    write_all(m);
    const testing_support::Outcome o = testing_support::load();
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, c.message);
  }
}

// An MO file of another basis: records longer or shorter than fort.3's
// NBASIS coefficients are refused, closed shell and unrestricted alike.
TEST_F(LoaderTest, OrbitalRecordsOfAnotherBasisStop) {
  struct Case {
    bool unrestricted;
    int extra;
    const char* message;
  };
  // A record holds 16 bytes beside its 8-byte coefficients: 4 * 8 + 16 = 48 is right for this
  // basis, while 5, 3 and 6 coefficients give 56, 40 and 64.
  const Case cases[] = {
      {false, 1, "# sub. moscf: record 2 of fort.11 holds 56 bytes; an orbital of the 4 basis functions of fort.3 takes 48\n"},
      {false, -1, "# sub. moscf: record 2 of fort.11 holds 40 bytes; an orbital of the 4 basis functions of fort.3 takes 48\n"},
      {true, 2, "# sub. mounr: record 2 of fort.11 holds 64 bytes; an orbital of the 4 basis functions of fort.3 takes 48\n"},
  };
  for (const Case& c : cases) {
    SCARICA();
    Molecule m = c.unrestricted ? fixtures::sample_unrestricted() : fixtures::sample_closed_shell();
    fixtures::write_fort3(m);
    // A positive extra appends that many coefficients to record 2; a negative one removes a single
    // coefficient, whatever its size.
    if (c.extra > 0)
      m.mos[1].c.insert(m.mos[1].c.end(), std::size_t(c.extra), 0.25);
    else
      m.mos[1].c.pop_back();
    fixtures::write_fort11(m);
    const testing_support::Outcome o = testing_support::load();
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, c.message);
  }
}

TEST_F(LoaderTest, UnrestrictedAlphaThenBeta) {
  write_all(fixtures::sample_unrestricted());
  VESPILO.switches.VERBOSE = true;
  const std::string out = load_ok();
  EXPECT_EQ(VESPILO.counts.NOCCA, 2);
  EXPECT_EQ(VESPILO.counts.NOCCB, 1);
  // Unrestricted orbitals keep their file order: column k is record k + 1, the two alpha records
  // first and the beta one last.
  for (int k = 0; k < 3; ++k) expect_column(VESPILO.mos.C0, k, k + 1);
  EXPECT_EQ(VESPILO.mos.SEL, (std::vector<int>{1, 1, 1}));
  EXPECT_NE(out.find("# Unrestricted MO coefs are in\n"
                     "# number of alpha electrons......     2\n"
                     "# number of beta  electrons......     1\n"),
            std::string::npos)
      << out;
}

TEST_F(LoaderTest, UnrestrictedWithAnotherLabelStops) {
  Molecule m = fixtures::sample_unrestricted();
  m.mos[2].label = "VIRTUALE";
  write_all(m);
  const testing_support::Outcome o = testing_support::load();
  EXPECT_EQ(o.code, 1);
  // With the third label changed, 2 alpha and 0 beta records are counted, which does not add up to
  // the 3 orbitals announced.
  EXPECT_EQ(o.out, "# sub. mounr: alpha+beta<>NMOTOT     2     0     3\n");
}

TEST_F(LoaderTest, ImaginaryPartsAndSelectionFromFort38) {
  Molecule m = fixtures::sample_closed_shell();
  write_all(m);
  std::vector<fixtures::Mo> imag = m.mos;
  // These energies differ from those in fort.11, where record 3 has -0.5 and would be selected.
  // Its flag of 0 below shows that the fort.38 values decide the selection.
  const double e[4] = {-1.0, 2.0, -1e10, 3.0};  // record 3 (occupied) falls below ETHR
  for (int k = 0; k < 4; ++k) {
    imag[k].value = e[k];
    for (double& x : imag[k].c) x *= 0.5;
  }
  fixtures::write_fort38({0.0, 0.0, 0.5}, {0.25, 0.0, 0.0}, imag);
  VESPILO.switches.VERBOSE = true;
  const std::string out = load_ok();
  EXPECT_EQ(VESPILO.counts.IMAG_UNIT, 38);
  EXPECT_EQ(VESPILO.mos.SEL, (std::vector<int>{1, 0, 0, 0}));
  // The imaginary parts follow the same occupied-first order as the real ones. The factor 0.5 is
  // exact in binary, so strict equality holds.
  expect_column(VESPILO.mos.C0IMM, 0, 1, 0.5);
  expect_column(VESPILO.mos.C0IMM, 1, 3, 0.5);
  expect_column(VESPILO.mos.C0IMM, 2, 2, 0.5);
  EXPECT_EQ(VESPILO.mos.B_STRONG, (std::array<double, 3>{0.0, 0.0, 0.5}));
  EXPECT_EQ(VESPILO.mos.O_STRONG, (std::array<double, 3>{0.25, 0.0, 0.0}));
  const std::string field = "  0.00  0.00  0.50   0.25000   0.00000   0.00000\n";
  EXPECT_NE(out.find("# SCF-MO coefs real part are in" + field +
                     "# SCF-MO coefs immg part are in" + field),
            std::string::npos)
      << out;
}

TEST_F(LoaderTest, ZeroOrderDensityRows) {
  struct Case {
    bool unr;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCARICA();
    write_all(c.unr ? fixtures::sample_unrestricted() : fixtures::sample_closed_shell());
    VESPILO.switches.USE_DM = true;
    VESPILO.switches.VERBOSE = true;
    const std::string out = load_ok();
    // Only the lower triangle is visited, j up to i, which gives 10 packed entries for 4
    // functions. The closed-shell case still reads D0B, so that array must be there and hold
    // zeros.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j <= i; ++j) {
        EXPECT_EQ(VESPILO.dm0.D0[pk(i, j)], sample_d0(i + 1, j + 1, 1));
        EXPECT_EQ(VESPILO.dm0.D0B[pk(i, j)], c.unr ? sample_d0(i + 1, j + 1, 2) : 0.0);
      }
    EXPECT_NE(out.find(c.unr ? "# zero-order dens mat alpha e beta are in\n"
                             : "# zero-order density matrix is in\n"),
              std::string::npos);
  }
}

TEST_F(LoaderTest, PlaceholderRowsServeTheMoRouteOnly) {
  Molecule m = fixtures::sample_closed_shell();
  m.placeholders = true;
  write_all(m);
  load_ok();
  expect_column(VESPILO.mos.C0, 1, 3);
  // The same files are loaded again by the density-matrix route, which has to refuse the
  // placeholder rows the orbital route passed over.
  SCARICA();
  VESPILO.switches.USE_DM = true;
  const testing_support::Outcome o = testing_support::load();
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("fort.11"), std::string::npos) << o.out;
}

TEST_F(LoaderTest, MoCountsCheckedAgainstEachOther) {
  Molecule m = fixtures::sample_closed_shell();
  m.nocc = 5;  // above NMOTOT = 4
  write_all(m);
  const testing_support::Outcome o = testing_support::load();
  EXPECT_EQ(o.code, 1);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
  // numbers after it open.
  EXPECT_EQ(o.out.rfind(" # sub. carica: bad MO counts", 0), 0u) << o.out;
}

}  // namespace
}  // namespace karvo::data
