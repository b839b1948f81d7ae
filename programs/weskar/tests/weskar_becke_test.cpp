// Becke cell weights: partition of unity, nuclei, midpoints, the size
// adjustment, the extra centre and the refusal of an unknown BCKtype.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/weskar/becke.h"
#include "testsupport/capture_stop.h"

namespace {

using karvo::data::VESPILO;
namespace w = karvo::weskar;

// Atoms at the given places (bohr), distances as the loader fills them, all
// size ratios 1 but `ratios` (i, j, chi), set with chi(j, i) = 1 / chi.
void set_atoms(const std::vector<std::array<double, 3>>& at,
               const std::vector<std::array<double, 3>>& ratios = {}) {
  // The data are global, so everything an earlier test left there is dropped first.
  VESPILO = karvo::data::Vespilo{};
  const int na = int(at.size()), n1 = na + 1;
  VESPILO.counts.NATOM = na;
  VESPILO.atoms.COORD.clear();
  for (const auto& a : at) VESPILO.atoms.COORD.insert(VESPILO.atoms.COORD.end(), a.begin(), a.end());
  // One row and column more than there are atoms: index na belongs to the extra centre, and its
  // distances stay zero here until WeightBeckeGL fills them in.
  VESPILO.atoms.DIST.assign(std::size_t(n1 * n1), 0.0);
  VESPILO.atoms.ASA_BS.assign(std::size_t(n1 * n1), 1.0);
  VESPILO.atoms.ASA_BCP.assign(std::size_t(n1 * n1), 1.0);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < na; ++j) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) d2 += (at[i][k] - at[j][k]) * (at[i][k] - at[j][k]);
      karvo::data::DIST(i, j) = std::sqrt(d2);
    }
  for (const auto& r : ratios) {
    const int i = int(r[0]), j = int(r[1]);
    karvo::data::ASA_BS(i, j) = karvo::data::ASA_BCP(i, j) = r[2];
    // The reciprocal keeps the pair consistent: seen from the other atom, the size ratio is
    // inverted.
    karvo::data::ASA_BS(j, i) = karvo::data::ASA_BCP(j, i) = 1.0 / r[2];
  }
}

const std::vector<std::array<double, 3>> kWater = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};
const std::vector<std::array<double, 3>> kPoints = {
    {0.1, 0.2, 0.3}, {1.5, -0.7, 2.0}, {-3.0, 0.4, -1.1}, {0.0, 0.7, -0.3}, {4.0, 4.0, 4.0}, {0.02, -1.4, -0.9}};

TEST(WeskarBecke, WeightsOfAllCellsSumToOne) {
  set_atoms(kWater, {{0, 1, 2.0}, {0, 2, 1.6}});
  const double G[3] = {0.5, -0.3, 1.1};
  for (int bck = 0; bck <= 2; ++bck)
    for (const auto& p : kPoints) {
      // s runs over the three atoms; sg has a fourth cell, that of the extra centre G, and only
      // with it does the sum reach one.
      double s = 0.0, sg = 0.0;
      for (int ia = 1; ia <= 3; ++ia) s += w::WeightBecke(ia, p[0], p[1], p[2], bck);
      for (int ia = 1; ia <= 4; ++ia) sg += w::WeightBeckeGL(ia, p[0], p[1], p[2], bck, G[0], G[1], G[2]);
      EXPECT_NEAR(s, 1.0, 1e-14) << bck;
      EXPECT_NEAR(sg, 1.0, 1e-14) << bck;
      // The prepared cells of the point loop give the same numbers.
      const w::BeckeCells c = w::becke_cells(bck), cg = w::becke_cells(bck, G);
      // Sized for the set with the extra centre and shared by both sets.
      std::vector<double> work(std::size_t(cg.work_size()));
      // The prepared cells count atoms from 0, WeightBecke and WeightBeckeGL from 1. The
      // comparison is exact, so both ways must do the same arithmetic.
      for (int ia = 0; ia < 3; ++ia) {
        EXPECT_EQ(c.weight(ia, p[0], p[1], p[2], work.data()), w::WeightBecke(ia + 1, p[0], p[1], p[2], bck));
        EXPECT_EQ(cg.weight(ia, p[0], p[1], p[2], work.data()),
                  w::WeightBeckeGL(ia + 1, p[0], p[1], p[2], bck, G[0], G[1], G[2]));
      }
    }
  // The extra centre's distances to the atoms are left in the module.
  EXPECT_NEAR(karvo::data::DIST(0, 3), std::sqrt(0.25 + 0.09 + std::pow(1.1 - 0.2217, 2)), 1e-15);
  EXPECT_EQ(karvo::data::DIST(3, 0), karvo::data::DIST(0, 3));
}

TEST(WeskarBecke, NucleiMidpointsAndAdjustments) {
  set_atoms(kWater, {{0, 1, 10.0}, {0, 2, 2.0}});
  for (int bck = 0; bck <= 2; ++bck)
    for (int ia = 1; ia <= 3; ++ia) {
      const auto& a = kWater[std::size_t(ia - 1)];
      // At a nucleus its own cell has the whole weight and the others none, whatever the size
      // adjustment, even for the ratio of 10.
      EXPECT_NEAR(w::WeightBecke(ia, a[0], a[1], a[2], bck), 1.0, 1e-14) << bck << " " << ia;
      for (int jb = 1; jb <= 3; ++jb) {
        if (jb != ia) {
          EXPECT_NEAR(w::WeightBecke(jb, a[0], a[1], a[2], bck), 0.0, 1e-14);
        }
      }
    }
  set_atoms({{0.0, 0.0, -0.7}, {0.0, 0.0, 0.7}});
  // The point is off the axis but in the plane z = 0, equally far from both atoms, so each cell
  // gets half.
  EXPECT_NEAR(w::WeightBecke(1, 0.3, -0.2, 0.0, 0), 0.5, 1e-15);
  EXPECT_NEAR(w::WeightBecke(2, 0.3, -0.2, 0.0, 0), 0.5, 1e-15);
  // A single atom has no partner to share with, so its weight is exactly one everywhere.
  set_atoms({{0.0, 0.0, 0.0}});
  EXPECT_EQ(w::WeightBecke(1, 3.0, 1.0, 2.0, 1), 1.0);

  // For a ratio of 2, u = (2 - 1) / (2 + 1) = 1/3 and u / (u^2 - 1) = -0.375. For 10, u = 9/11
  // gives -2.475, which type 1 limits to -0.5 and type 2 keeps. Type 0 makes no adjustment, and
  // equal sizes need none.
  EXPECT_DOUBLE_EQ(w::becke_adjustment(2.0, 1), -0.375);
  EXPECT_DOUBLE_EQ(w::becke_adjustment(10.0, 1), -0.5);
  EXPECT_DOUBLE_EQ(w::becke_adjustment(10.0, 2), -2.475);
  EXPECT_EQ(w::becke_adjustment(10.0, 0), 0.0);
  EXPECT_EQ(w::becke_adjustment(1.0, 2), 0.0);
}

TEST(WeskarBecke, FarExtraCentreLeavesTheAtomicWeights) {
  set_atoms(kWater);
  for (const auto& p : kPoints) {
    // Drops (4, 4, 4), about 6.9 bohr out; the points that remain are close to the molecule
    // compared with the 1000 bohr to the extra centre, whose cell then takes practically nothing
    // from the atoms.
    if (std::hypot(p[0], p[1], p[2]) > 5.0) continue;
    for (int ia = 1; ia <= 3; ++ia)
      EXPECT_NEAR(w::WeightBeckeGL(ia, p[0], p[1], p[2], 0, 1000.0, 0.0, 0.0), w::WeightBecke(ia, p[0], p[1], p[2], 0),
                  1e-12);
  }
}

TEST(WeskarBecke, UnknownBcktypeStops) {
  set_atoms(kWater);
  // Types 0 to 2 are the accepted ones, so 3 is the first to be refused. Each function names
  // itself in its message, which is why both are checked.
  auto r = karvo::test::capture_stop([] { w::WeightBecke(1, 0.0, 0.0, 0.0, 3); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " WeightBecke error: method not allowed\n");
  r = karvo::test::capture_stop([] { w::WeightBeckeGL(1, 0.0, 0.0, 0.0, 3, 1.0, 1.0, 1.0); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " WeightBeckeGL error: method not allowed\n");
}

}  // namespace
