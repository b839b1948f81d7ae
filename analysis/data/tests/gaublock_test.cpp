#include "analysis/data/gaublock.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/tests/block_cases.h"
#include "analysis/data/tests/block_ref.h"
#include "analysis/data/vespilo.h"
#include "runtime/parallel.h"

namespace karvo::data {
namespace {

using namespace testing_support;

int order_of(int k) { return COMP[k].nx + COMP[k].ny + COMP[k].nz; }

// Every value of the block against GAUVAL's at the same point, within
// 1e-13 (|value| + m), m the largest component of that function's derivative
// order at the point; columns past np must be zero.
void expect_matches_reference(const BasisBlock& got, const BasisBlock& ref,
                              const std::string& what) {
  ASSERT_EQ(got.np, ref.np);
  ASSERT_EQ(got.nbasis, ref.nbasis);
  ASSERT_EQ(got.LD, ref.LD);
  ASSERT_EQ(got.ncomp, ref.ncomp);
  int bad = 0;
  for (int mu = 0; mu < ref.nbasis; ++mu)
    for (int p = 0; p < ref.LD; ++p) {
      double m[4] = {};
      for (int k = 0; k < ref.ncomp; ++k)
        m[order_of(k)] = std::max(m[order_of(k)], std::abs(ref.val(k, mu, p)));
      for (int k = 0; k < ref.ncomp; ++k) {
        const double r = ref.val(k, mu, p), g = got.val(k, mu, p);
        if (std::abs(g - r) <= 1e-13 * (std::abs(r) + m[order_of(k)])) continue;
        if (++bad <= 5)
          ADD_FAILURE() << what << ": function " << mu << " point " << p << " component " << k
                        << ": block " << g << ", GAUVAL " << r;
      }
    }
  EXPECT_EQ(bad, 0) << what;
}

TEST(GaublockValues, EqualGauvalAtRandomPoints) {
  for (const BlockCase& c : closed_cases()) {
    c.load();
    on_each_path([&](const char* path) {
      unsigned seed = 1;
      for (int nc : {1, 4, 10, 20})
        for (int np : {1, 7, 64, 128}) {
          const Points P = random_points(np, c.extent, seed++);
          BasisBlock got, ref;
          GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), np, nc, got);
          GAUVAL_BLOCK_REF(P.x.data(), P.y.data(), P.z.data(), np, nc, ref);
          expect_matches_reference(got, ref,
                                   c.name + ", " + path + ", NCOMP " + std::to_string(nc) +
                                       ", " + std::to_string(np) + " points");
        }
    });
  }
}

// Shells up to l = 6 on one centre, with contractions that share exponents
// across shells (one group serves several of them) and an empty contraction.
TEST(GaublockValues, HighPowersSharedExponentsAndEmptyFunctions) {
  std::vector<kfix::Shell> shells;
  for (int l = 0; l <= 6; ++l) shells.push_back({{0.2, -0.1, 0.3}, l, {1.4, 0.5}, {0.6, 0.5}});
  kfix::load_basis(shells);
  VESPILO.basis.LAST[3] = VESPILO.basis.FIRST[3] - 1;  // function 3 has no primitive
  on_each_path([&](const char* path) {
    for (int nc : {1, 4, 10, 20}) {
      const Points P = random_points(37, 2.5, 40 + nc);
      BasisBlock got, ref;
      GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 37, nc, got);
      GAUVAL_BLOCK_REF(P.x.data(), P.y.data(), P.z.data(), 37, nc, ref);
      expect_matches_reference(got, ref, std::string(path) + ", NCOMP " + std::to_string(nc));
      for (int k = 0; k < nc; ++k)
        for (int p = 0; p < got.LD; ++p) EXPECT_EQ(got.val(k, 3, p), 0.0);
    }
  });
}

// A function whose primitives differ in centre or powers is summed
// primitive by primitive; its neighbours sharing groups with it stay right.
TEST(GaublockValues, FunctionsOfMixedPrimitives) {
  load_water_closed();
  const VespiloBasis& B = VESPILO.basis;
  const int f = B.FIRST[1];  // second s function of oxygen: three primitives
  ASSERT_EQ(B.LAST[1] - f, 2);
  VESPILO.basis.LX[f + 1] = 2;     // one primitive a d-like power
  VESPILO.basis.LZ[f + 2] = 1;     // another a p-like one
  const int g = B.FIRST[12];       // a function of a hydrogen
  PRIM(g, 0) += 0.25;              // its primitive moved off the centre
  on_each_path([&](const char* path) {
    for (int nc : {1, 4, 10, 20}) {
      const Points P = random_points(29, 3.0, 60 + nc);
      BasisBlock got, ref;
      GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 29, nc, got);
      GAUVAL_BLOCK_REF(P.x.data(), P.y.data(), P.z.data(), 29, nc, ref);
      expect_matches_reference(got, ref, std::string(path) + ", NCOMP " + std::to_string(nc));
    }
  });
}

// Beyond GAUVAL's cut-off (a r^2 > 500) a group adds exactly nothing, for the
// whole block or for some of its points only.
TEST(GaublockValues, CutOffAsGauval) {
  kfix::load_basis({{{0.0, 0.0, 0.0}, 1, {50.0}, {1.0}}, {{4.0, 0.0, 0.0}, 0, {0.3}, {1.0}}});
  // a r^2 = 500 at r = sqrt(10) = 3.1623 for the tight shell.
  const double X[] = {3.16, 3.17, 0.1, 9.0, 4.0}, Y[] = {0, 0, 0.2, 0, 0}, Z[] = {0, 0, 0, 0, 0};
  on_each_path([&](const char* path) {
    BasisBlock got, ref;
    GAUVAL_BLOCK(X, Y, Z, 5, 10, got);
    GAUVAL_BLOCK_REF(X, Y, Z, 5, 10, ref);
    expect_matches_reference(got, ref, path);
    for (int mu = 0; mu < 3; ++mu) {  // the p functions of the tight shell
      double near = 0.0;
      for (int k = 0; k < 10; ++k) near += std::abs(got.val(k, mu, 0));
      EXPECT_GT(near, 0.0) << path;
      for (int p : {1, 3, 4})
        for (int k = 0; k < 10; ++k) EXPECT_EQ(got.val(k, mu, p), 0.0) << path << " " << p;
    }
    // Every point beyond it: the block skips the group.
    const double Xf[] = {3.2, 5.0, 8.0};
    GAUVAL_BLOCK(Xf, Y, Z, 3, 4, got);
    for (int mu = 0; mu < 3; ++mu)
      for (int k = 0; k < 4; ++k)
        for (int p = 0; p < got.LD; ++p) EXPECT_EQ(got.val(k, mu, p), 0.0);
    for (int p = 0; p < 3; ++p) EXPECT_GT(got.val(0, 3, p), 0.0);
  });
}

// An edit of the basis between fills is seen, as GAUVAL sees it; so is a
// new coefficient.
TEST(GaublockValues, EditedBasisIsEvaluatedAfresh) {
  load_water_closed();
  const Points P = random_points(16, 3.0, 9);
  BasisBlock got, ref;
  GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 16, 4, got);
  PRIM(2, 3) *= 1.7;
  PRIM(5, 4) *= -0.5;
  PRIM(7, 0) += 0.3;
  GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 16, 4, got);
  GAUVAL_BLOCK_REF(P.x.data(), P.y.data(), P.z.data(), 16, 4, ref);
  expect_matches_reference(got, ref, "edited");
}

// A coordinate that is not a number gives what GAUVAL gives there (not a
// number, not the zero of a point beyond the cut-off); the block's other
// points keep their values.
TEST(GaublockValues, PointNotANumberAsGauval) {
  load_water_closed();
  Points P = random_points(6, 3.0, 13);
  P.x[2] = std::nan("");
  on_each_path([&](const char* path) {
    BasisBlock got, ref;
    GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 6, 4, got);
    GAUVAL_BLOCK_REF(P.x.data(), P.y.data(), P.z.data(), 6, 4, ref);
    for (int k = 0; k < 4; ++k)
      for (int mu = 0; mu < got.nbasis; ++mu) {
        ASSERT_TRUE(std::isnan(ref.val(k, mu, 2)));
        EXPECT_TRUE(std::isnan(got.val(k, mu, 2))) << path << " function " << mu << " " << k;
        got.row(k, mu)[2] = ref.row(k, mu)[2] = 0.0;
      }
    expect_matches_reference(got, ref, path);
  });
}

// Arrays shorter than the counts say: nothing is read past them, the fill
// returns zeros on every call instead of rebuilding its table without end,
// and the whole basis loaded again is evaluated right.
TEST(GaublockValues, ShortBasisArraysGiveZerosAndReturn) {
  load_water_closed();
  const Points P = random_points(9, 3.0, 11);
  VESPILO.basis.LX.resize(2);
  BasisBlock got;
  for (int call = 0; call < 2; ++call) {
    GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 9, 4, got);
    ASSERT_EQ(got.nbasis, VESPILO.counts.NBASIS);
    for (int k = 0; k < 4; ++k)
      for (int mu = 0; mu < got.nbasis; ++mu)
        for (int p = 0; p < got.LD; ++p) ASSERT_EQ(got.val(k, mu, p), 0.0);
  }
  load_water_closed();
  BasisBlock ref;
  GAUVAL_BLOCK(P.x.data(), P.y.data(), P.z.data(), 9, 4, got);
  GAUVAL_BLOCK_REF(P.x.data(), P.y.data(), P.z.data(), 9, 4, ref);
  expect_matches_reference(got, ref, "reloaded");
}

// The first fills after a load all find the shared table out of date: the
// threads that rebuild it and those that wait for it give each block the
// values of a serial fill.
TEST(GaublockThreads, FirstFillsAfterALoadOnEightThreads) {
  const int nblocks = 48, n = 37;
  const Points P = random_points(nblocks * n, 3.5, 21);
  const int before = omp_get_max_threads();
  omp_set_num_threads(8);
  for (const BlockCase& c : closed_cases()) {
    c.load();
    std::vector<BasisBlock> par(nblocks), ser(nblocks);
    rt::parallel_for(nblocks, [&](std::int64_t b) {
      const std::size_t p0 = std::size_t(b) * n;
      GAUVAL_BLOCK(&P.x[p0], &P.y[p0], &P.z[p0], n, 10, par[b]);
    }, 1);
    for (int b = 0; b < nblocks; ++b) {
      const std::size_t p0 = std::size_t(b) * n;
      GAUVAL_BLOCK(&P.x[p0], &P.y[p0], &P.z[p0], n, 10, ser[b]);
      const std::size_t len = std::size_t(ser[b].ncomp) * ser[b].nbasis * ser[b].LD;
      ASSERT_EQ(par[b].nbasis, ser[b].nbasis) << c.name;
      EXPECT_TRUE(std::equal(ser[b].v.begin(), ser[b].v.begin() + len, par[b].v.begin()))
          << c.name << " block " << b;
    }
  }
  omp_set_num_threads(before);
}

}  // namespace
}  // namespace karvo::data
