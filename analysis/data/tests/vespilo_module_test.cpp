/*
 * Checks the table of Cartesian powers and the life cycle of the module's arrays: AlmmCoBS sizes
 * them from the counts, and SCARICA frees them but keeps the counts. The allocation test runs its
 * cases back to back without freeing, so each later case also exercises reallocation over a loaded
 * module.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "analysis/data/tests/load_helpers.h"
#include "analysis/data/vespilo.h"

namespace karvo::data {
namespace {

using testing_support::LoaderTest;

TEST(GtypeTable, FixedRowsAndGeneratedShells) {
  struct Row {
    int code, lx, ly, lz;
  };
  const Row rows[] = {{1, 0, 0, 0},  {4, 0, 0, 1},  {8, 1, 1, 0},  {16, 1, 2, 0},
                      {17, 0, 2, 1}, {20, 1, 1, 1}, {30, 2, 2, 0}, {35, 1, 1, 2},
                      {36, 0, 0, 5}, {37, 0, 1, 4}, {42, 1, 0, 4}, {56, 5, 0, 0},
                      {57, 0, 0, 6}, {221, 0, 0, 10}, {286, 10, 0, 0}};
  for (const Row& r : rows) {
    // File codes count from 1, table rows from 0. Code 36 opens the L = 5 shell at lx = 0, whose
    // six rows end at code 41, so code 42 is (1, 0, 4).
    const GType g = GTYPE_TABLE[r.code - 1];
    EXPECT_EQ(std::tie(g.lx, g.ly, g.lz), std::tie(r.lx, r.ly, r.lz)) << "code " << r.code;
  }
  // Every shell L = 0..10 holds each power triple with lx+ly+lz = L once.
  std::set<std::tuple<int, int, int>> seen;
  for (const GType& g : GTYPE_TABLE) {
    EXPECT_LE(g.lx + g.ly + g.lz, 10);
    seen.insert({g.lx, g.ly, g.lz});
  }
  // Shells 0 to 10 hold 1 + 3 + 6 + ... + 66 = 286 triples, so 286 distinct ones leave no room for
  // a duplicate or a gap.
  EXPECT_EQ(seen.size(), std::size_t(N_GTYPE));
}

TEST_F(LoaderTest, ScaricaWithoutLoadDoesNothing) {
  SCARICA();
  SCARICA();
  EXPECT_FALSE(VESPILO.switches.LOADED);
}

TEST_F(LoaderTest, AllocationExtentsFollowTheCounts) {
  struct Case {
    int natom, nbasis, nprim, nmotot;
  };
  // The cases cover empty counts, more basis functions than primitives, and the reverse. For {2,
  // 5, 3, 4}, na1 is 3, nt is 15 and PRIMVAL has 20 * 5 = 100 values.
  for (const Case c : {Case{0, 0, 0, 0}, Case{2, 5, 3, 4}, Case{3, 4, 6, 2}}) {
    VespiloCounts& n = VESPILO.counts;
    n.NATOM = c.natom;
    n.NBASIS = c.nbasis;
    n.NPRIM = c.nprim;
    n.NMOTOT = c.nmotot;
    AlmmCoBS();
    const std::size_t na1 = c.natom + 1, nt = std::size_t(c.nbasis) * (c.nbasis + 1) / 2;
    const VespiloAtoms& a = VESPILO.atoms;
    EXPECT_EQ(a.SYMB.size(), std::size_t(c.natom));
    EXPECT_EQ(a.DIST.size(), na1 * na1);
    EXPECT_EQ(a.ASA_BS.size(), na1 * na1);
    EXPECT_EQ(a.RM_BS.size(), na1);
    EXPECT_EQ(a.ASA_DIST.size(), na1);
    EXPECT_EQ(a.ASA_CELL.size(), na1);
    // Room for the contracted functions even when there are fewer primitives.
    EXPECT_EQ(VESPILO.basis.LDPV, std::max(c.nprim, c.nbasis));
    EXPECT_EQ(VESPILO.basis.PRIMVAL.size(), 20 * std::size_t(std::max(c.nprim, c.nbasis)));
    EXPECT_EQ(VESPILO.mos.C0.size(), std::size_t(c.nbasis) * c.nmotot);
    EXPECT_EQ(VESPILO.dm0.D0.size(), nt);
    EXPECT_EQ(VESPILO.dm0.D0B.size(), nt);
    EXPECT_TRUE(VESPILO.switches.LOADED);
  }
  // A new allocation frees the optional arrays of the previous load too.
  VESPILO.atoms.ASA_BCP.assign(16, 1.0);
  VESPILO.dm1.DL_PT.assign(30, 1.0);
  VESPILO.c1.CP_PTI.assign(30, 1.0);
  AlmmCoBS();
  EXPECT_TRUE(VESPILO.atoms.ASA_BCP.empty());
  EXPECT_TRUE(VESPILO.dm1.DL_PT.empty());
  EXPECT_TRUE(VESPILO.c1.CP_PTI.empty());
  SCARICA();
  EXPECT_FALSE(VESPILO.switches.LOADED);
  EXPECT_TRUE(VESPILO.basis.PRIMVAL.empty());
  EXPECT_EQ(VESPILO.counts.NATOM, 3);  // counts survive
}

}  // namespace
}  // namespace karvo::data
