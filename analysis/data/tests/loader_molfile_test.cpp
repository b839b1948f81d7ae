// The molecule-file reader, through the loader.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "analysis/data/tests/load_helpers.h"

namespace karvo::data {
namespace {

using fixtures::Molecule;
using testing_support::LoaderTest;

void write_all(const Molecule& m) {
  fixtures::write_fort3(m);
  fixtures::write_fort11(m);
}

TEST_F(LoaderTest, SymbolWidthComesFromTheRecordLength) {
  // x of the first centre begins with two bytes that read as blanks, and a
  // char*6 name has no blanks in columns 5 and 6: the characters cannot
  // tell the width, the record length can.
  const double blanks_x = std::bit_cast<double>(uint64_t(0x3FF0000000002020));
  struct Case {
    int width;
    const char* name;
    const char* stored;
    const char* line;
  };
  for (const Case c : {Case{4, "C1", "C1    ", "# atomic center symbols are char*4"},
                       Case{6, "CL1234", "CL1234", "# atomic center symbols are char*6"}}) {
    SCARICA();
    Molecule m = fixtures::sample_closed_shell();
    m.symbol_width = c.width;
    m.centres[0].name = c.name;
    m.centres[0].x = blanks_x;
    write_all(m);
    VESPILO.switches.VERBOSE = true;
    const std::string out = load_ok();
    EXPECT_NE(out.find(std::string(c.line) + "\n"), std::string::npos) << out;
    EXPECT_EQ(VESPILO.atoms.SYMB[0], c.stored);
    EXPECT_EQ(VESPILO.atoms.SYMB[2], "H3    ");
    EXPECT_EQ(COORD(0, 0), blanks_x);
    EXPECT_EQ(COORD(2, 1), 2.0625);
    EXPECT_EQ(VESPILO.atoms.CHARGE[0], 6.0);
  }
}

TEST_F(LoaderTest, BasisIndicesOutsideTheirTablesStop) {
  struct Case {
    fixtures::BasisFn fn;  // replaces function 2
    const char* message;
  };
  const Case cases[] = {
      {{1, 287, 3, 3}, " BASE: TIPO NON PERMESSO"},
      {{1, 0, 3, 3}, " BASE: TIPO NON PERMESSO"},
      {{0, 4, 3, 3}, " BASE: CENTRO NON PERMESSO"},
      {{4, 4, 3, 3}, " BASE: CENTRO NON PERMESSO"},
      {{1, 4, 0, 3}, " BASE: PRIMITIVE NON PERMESSE"},
      {{1, 4, 5, 7}, " BASE: PRIMITIVE NON PERMESSE"},
      // An empty and a reversed range: the function would be dropped, or
      // its loop would run over the tables.
      {{1, 4, 1, 0}, " BASE: PRIMITIVE NON PERMESSE           2           1           0           6"},
      {{1, 4, 0, INT32_MIN}, " BASE: PRIMITIVE NON PERMESSE           2           0 -2147483648           6"},
      {{1, 4, 4, 3}, " BASE: PRIMITIVE NON PERMESSE"},
  };
  for (const Case& c : cases) {
    SCARICA();
    Molecule m = fixtures::sample_closed_shell();
    m.basis[1] = c.fn;
    write_all(m);
    const testing_support::Outcome o = testing_support::load();
    EXPECT_EQ(o.code, 1) << c.message;
    EXPECT_EQ(o.out.rfind(c.message, 0), 0u) << o.out;
  }
}

TEST_F(LoaderTest, PowersFollowTheTypeOfEachFunction) {
  Molecule m = fixtures::sample_closed_shell();
  // pz over primitives 1..3, a function that shares its first one, the
  // highest type code and a g function.
  m.basis = {{1, 4, 1, 3}, {1, 4, 1, 1}, {2, 286, 4, 5}, {3, 35, 6, 6}};
  write_all(m);
  load_ok();
  const VespiloBasis& b = VESPILO.basis;
  const int want[6][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {10, 0, 0}, {10, 0, 0}, {1, 1, 2}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(b.LX[k], want[k][0]) << k;
    EXPECT_EQ(b.LY[k], want[k][1]) << k;
    EXPECT_EQ(b.LZ[k], want[k][2]) << k;
  }
  EXPECT_EQ(b.FIRST, (std::vector<int>{0, 0, 3, 5}));
  EXPECT_EQ(b.LAST, (std::vector<int>{2, 0, 4, 5}));
  EXPECT_EQ(b.TYPE, (std::vector<int>{3, 3, 285, 34}));
  EXPECT_EQ(b.CENTRE, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(PRIM(3, 2), 2.0625);
  EXPECT_EQ(PRIM(0, 3), 8.5);
  EXPECT_EQ(PRIM(5, 4), 0.5);
}

TEST_F(LoaderTest, BondCriticalPointSection) {
  struct Case {
    Molecule::Tail tail;
    int npoints;
    int nbcp;
    bool arrays;  // ASA_BCP and RM_BCP allocated
  };
  const Case cases[] = {{Molecule::Tail::None, 0, 0, false},
                        {Molecule::Tail::Positive, 0, 0, false},
                        {Molecule::Tail::Bcp, 0, 0, true},
                        {Molecule::Tail::Bcp, 2, 2, true}};
  for (const Case& c : cases) {
    SCARICA();
    Molecule m = fixtures::sample_closed_shell();
    // Records counted by the symmetry section lie before the MO counts.
    m.sym_a = 1;
    m.sym_c = 2;
    m.sym_d = 3;
    m.k5 = 3;
    m.tail = c.tail;
    if (c.npoints) m.bcps = {{"SL1", 0.0, 0.0, 1.3125}, {"SL2", 5.0, 5.0, 5.0}};
    write_all(m);
    load_ok();
    const VespiloAtoms& a = VESPILO.atoms;
    EXPECT_EQ(VESPILO.counts.NMOTOT, 4);
    EXPECT_EQ(VESPILO.counts.NOCC, 2);
    EXPECT_EQ(VESPILO.counts.NBCP, c.nbcp);
    EXPECT_EQ(VESPILO.switches.BCP_SIZES, c.nbcp != 0);
    EXPECT_EQ(a.ASA_BCP.size(), c.arrays ? 16u : 0u);
    EXPECT_EQ(a.RM_BCP.size(), c.arrays ? 4u : 0u);
    EXPECT_EQ(a.BCP_NAME.size(), std::size_t(c.nbcp));
    if (c.nbcp == 2) {
      EXPECT_EQ(a.BCP_NAME[1], "SL2   ");
      EXPECT_EQ(BCP_XYZ(2, 0), 1.3125);
      EXPECT_EQ(BCP_XYZ(1, 1), 5.0);
    }
  }
}

}  // namespace
}  // namespace karvo::data
