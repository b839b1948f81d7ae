#include "analysis/data/gauval.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analysis/data/tests/kernel_fixture.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"
#include "runtime/parallel.h"

namespace karvo::data {
namespace {

std::vector<double> point_values(double x, double y, double z) {
  GAUVAL(x, y, z, 20);
  const int nb = VESPILO.counts.NBASIS;
  std::vector<double> v(20 * std::size_t(nb));
  for (int i = 0; i < nb; ++i)
    for (int k = 0; k < 20; ++k) v[i * 20 + k] = PRIMVAL(i, k);
  return v;
}

// Direct sum of c x^lx y^ly z^lz exp(-a r^2) over the primitives of i.
double direct_value(int i, double x, double y, double z) {
  const VespiloBasis& B = VESPILO.basis;
  double s = 0.0;
  for (int p = B.FIRST[i]; p <= B.LAST[i]; ++p) {
    const double dx = x - PRIM(p, 0), dy = y - PRIM(p, 1), dz = z - PRIM(p, 2);
    s += PRIM(p, 4) * std::pow(dx, B.LX[p]) * std::pow(dy, B.LY[p]) * std::pow(dz, B.LZ[p]) *
         std::exp(-PRIM(p, 3) * (dx * dx + dy * dy + dz * dz));
  }
  return s;
}

// Every derivative of order n >= 1 against the fourth-order central
// difference of each order n-1 component it derives from, for shells of
// angular momentum 0 to 4, on the centre and off it.
TEST(Gauval, DerivativesMatchFiniteDifferences) {
  const std::array<double, 3> at = {0.3, -0.2, 0.5};
  const double pts[][3] = {
      {0.3, -0.2, 0.5}, {0.9, 0.1, -0.1}, {-0.4, -0.9, 1.3}, {0.3, 0.4, 0.5}, {1.6, -1.1, 0.2}};
  const double h = 1e-3;
  for (int l = 0; l <= 4; ++l) {
    kfix::load_basis({{at, l, {1.3, 0.4}, {0.6, 0.5}}});
    const int nb = VESPILO.counts.NBASIS;
    ASSERT_EQ(nb, (l + 1) * (l + 2) / 2);
    // Scale of each derivative order of each function over the points, for
    // the entries that vanish (on the centre whole orders do).
    std::vector<std::array<double, 4>> scale(nb, std::array<double, 4>{});
    for (const auto& pt : pts) {
      const std::vector<double> v = point_values(pt[0], pt[1], pt[2]);
      for (int i = 0; i < nb; ++i)
        for (int k = 0; k < 20; ++k) {
          const int n = COMP[k].nx + COMP[k].ny + COMP[k].nz;
          scale[i][n] = std::max(scale[i][n], std::abs(v[i * 20 + k]));
        }
    }
    for (const auto& pt : pts) {
      const std::vector<double> v = point_values(pt[0], pt[1], pt[2]);
      for (int i = 0; i < nb; ++i) {
        EXPECT_NEAR(v[i * 20], direct_value(i, pt[0], pt[1], pt[2]), 1e-14) << "l " << l;
        for (int k = 1; k < 20; ++k) {
          const Comp c = COMP[k];
          const int n = c.nx + c.ny + c.nz;
          const int cnt[3] = {c.nx, c.ny, c.nz};
          for (int a = 0; a < 3; ++a) {
            if (cnt[a] == 0) continue;
            int low[3] = {c.nx, c.ny, c.nz};
            --low[a];
            const int j = comp_index(low[0], low[1], low[2]);
            auto at_shift = [&](double s) {
              double q[3] = {pt[0], pt[1], pt[2]};
              q[a] += s;
              return point_values(q[0], q[1], q[2])[i * 20 + j];
            };
            const double fd =
                (-at_shift(2 * h) + 8 * at_shift(h) - 8 * at_shift(-h) + at_shift(-2 * h)) / (12 * h);
            const double ref = std::max(std::abs(v[i * 20 + k]), 1e-3 * scale[i][n]);
            EXPECT_NEAR(v[i * 20 + k], fd, 1e-7 * ref)
                << "l " << l << " function " << i << " component " << k << " axis " << a;
          }
        }
      }
    }
  }
}

TEST(Gauval, OnTheCentre) {
  kfix::load_basis({{{1.0, 2.0, 3.0}, 0, {0.8}, {0.7}}, {{1.0, 2.0, 3.0}, 1, {0.8}, {0.7}}},
                   false);
  const std::vector<double> v = point_values(1.0, 2.0, 3.0);
  EXPECT_DOUBLE_EQ(v[0], 0.7);       // s value is c
  EXPECT_DOUBLE_EQ(v[20 + 1], 0.7);  // d/dx of p_x is c
  for (int k : {1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) EXPECT_EQ(v[k], 0.0) << k;
  EXPECT_DOUBLE_EQ(v[4], -2 * 0.8 * 0.7);  // d2/dx2 of s: -2a c
}

TEST(Gauval, CutOffAtFiveHundred) {
  // a r^2 = 5 * 10^2 = 500 exactly at x = 10: still evaluated.
  kfix::load_basis({{{0.0, 0.0, 0.0}, 0, {5.0}, {0.9}}, {{0.0, 0.0, 0.0}, 1, {5.0}, {0.9}}},
                   false);
  const double e = std::exp(-500.0);
  std::vector<double> v = point_values(10.0, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(v[0], 0.9 * e);
  EXPECT_DOUBLE_EQ(v[1], 0.9 * e * (-2 * 5.0 * 10.0));
  EXPECT_DOUBLE_EQ(v[20], 0.9 * e * 10.0);  // p_x
  EXPECT_GT(v[0], 0.0);
  v = point_values(10.0 + 1e-9, 0.0, 0.0);
  for (double x : v) EXPECT_EQ(x, 0.0);
}

// Only the blocks up to NCOMP are written, and they equal the full result.
TEST(Gauval, WritesRequestedBlocksOnly) {
  kfix::load_basis(kfix::sample_shells());
  const int nb = VESPILO.counts.NBASIS;
  const std::vector<double> full = point_values(0.4, -0.3, 0.2);
  for (int ncomp : {1, 4, 10, 20}) {
    std::fill(VESPILO.basis.PRIMVAL.begin(), VESPILO.basis.PRIMVAL.end(), 7.0);
    GAUVAL(0.4, -0.3, 0.2, ncomp);
    for (int i = 0; i < nb; ++i)
      for (int k = 0; k < 20; ++k) {
        if (k < ncomp)
          EXPECT_EQ(PRIMVAL(i, k), full[i * 20 + k]) << ncomp << " " << i << " " << k;
        else
          EXPECT_EQ(PRIMVAL(i, k), 7.0) << ncomp << " " << i << " " << k;
      }
  }
}

TEST(Gauval, EmptyContractionIsZero) {
  kfix::load_basis({{{0.0, 0.0, 0.0}, 0, {1.0}, {1.0}},
                    {{0.5, 0.0, 0.0}, 0, {1.0}, {1.0}},
                    {{0.0, 0.5, 0.0}, 0, {1.0}, {1.0}}},
                   false);
  VESPILO.basis.LAST[1] = 0;  // FIRST 1 > LAST 0
  std::fill(VESPILO.basis.PRIMVAL.begin(), VESPILO.basis.PRIMVAL.end(), 7.0);
  GAUVAL(0.1, 0.2, 0.3, 20);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(PRIMVAL(1, k), 0.0);
  EXPECT_DOUBLE_EQ(PRIMVAL(2, 0), direct_value(2, 0.1, 0.2, 0.3));
}

// Components of a shell share their exponentials; editing one primitive's
// exponent or centre after a call must still give its own value.
TEST(Gauval, EditedPrimitivesAreEvaluatedAfresh) {
  kfix::load_basis(kfix::sample_shells());
  GAUVAL(0.2, 0.1, -0.3, 1);
  const int p = VESPILO.basis.FIRST[2];  // p_y of the first centre
  PRIM(p, 3) = 0.77;
  const int q = VESPILO.basis.FIRST[6];  // a d function
  PRIM(q, 1) = 0.25;
  GAUVAL(0.2, 0.1, -0.3, 1);
  for (int i = 0; i < VESPILO.counts.NBASIS; ++i)
    EXPECT_NEAR(PRIMVAL(i, 0), direct_value(i, 0.2, 0.1, -0.3), 1e-15) << i;
}

TEST(Gauval, LeibnizTableIsTheProductRule) {
  // f = exp(x + 2y + 3z) and g = exp(-x + y) have derivatives that are
  // products of the exponents; f g = exp(3y + 3z).
  double f[20], g[20], fg[20];
  for (int k = 0; k < 20; ++k) {
    const Comp c = COMP[k];
    f[k] = std::pow(1.0, c.nx) * std::pow(2.0, c.ny) * std::pow(3.0, c.nz);
    g[k] = std::pow(-1.0, c.nx) * std::pow(1.0, c.ny) * std::pow(0.0, c.nz);
    fg[k] = std::pow(0.0, c.nx) * std::pow(3.0, c.ny) * std::pow(3.0, c.nz);
  }
  double out[20] = {};
  add_product(f, g, 2.0, out, 20);
  for (int k = 0; k < 20; ++k) EXPECT_DOUBLE_EQ(out[k], 2.0 * fg[k]) << k;
}


// Every thread fills its own PRIMVAL, the same values as the main thread's
// module array, which the others leave alone.
TEST(GauvalThreads, EachThreadFillsItsOwnValues) {
  kfix::load_basis(kfix::sample_shells());
  const int nb = VESPILO.counts.NBASIS, n = 64;
  auto at = [](std::int64_t i) { return std::array<double, 3>{0.05 * i - 1.0, 0.3, 0.02 * i}; };
  std::vector<std::vector<double>> want(n), got(n);
  for (int i = 0; i < n; ++i) want[i] = point_values(at(i)[0], at(i)[1], at(i)[2]);
  const std::vector<double> module_before = VESPILO.basis.PRIMVAL;
  const int before = omp_get_max_threads();
  omp_set_num_threads(8);
  // Items in the order the main thread took them: a dynamic schedule may
  // hand a thread a lower item after a higher one (work stealing).
  std::vector<std::int64_t> main_taken;
  rt::parallel_for(n, [&](std::int64_t i) {
    got[i] = point_values(at(i)[0], at(i)[1], at(i)[2]);
    if (main_thread()) main_taken.push_back(i);
  });
  omp_set_num_threads(before);
  for (int i = 0; i < n; ++i) EXPECT_EQ(got[i], want[i]) << i;
  // The module array holds the last point the main thread took, if any.
  const std::int64_t last_main = main_taken.empty() ? -1 : main_taken.back();
  for (int k = 0; k < 20 && last_main >= 0; ++k)
    for (int mu = 0; mu < nb; ++mu) {
      EXPECT_EQ(VESPILO.basis.PRIMVAL[mu + std::size_t(VESPILO.basis.LDPV) * k],
                want[last_main][mu * 20 + k]);
    }
  if (last_main < 0) {
    EXPECT_EQ(VESPILO.basis.PRIMVAL, module_before);
  }
}

// The per-shell data are shared: a basis edited since they were built is
// refused inside a parallel loop and rebuilt outside one.
TEST(GauvalThreads, StaleShellsStopInsideAParallelLoop) {
  kfix::load_basis(kfix::sample_shells());
  GAUVAL(0.2, 0.1, -0.3, 1);
  PRIM(VESPILO.basis.FIRST[2], 3) = 0.77;
  const testing_support::StopResult r = testing_support::capture_stop([] {
    rt::parallel_for(16, [](std::int64_t i) { GAUVAL(0.1 * i, 0.0, 0.0, 1); });
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("# GAUVAL: basis changed inside a parallel loop"), std::string::npos);
  GAUVAL(0.2, 0.1, -0.3, 1);
  for (int i = 0; i < VESPILO.counts.NBASIS; ++i)
    EXPECT_NEAR(PRIMVAL(i, 0), direct_value(i, 0.2, 0.1, -0.3), 1e-15) << i;
}

}  // namespace
}  // namespace karvo::data
