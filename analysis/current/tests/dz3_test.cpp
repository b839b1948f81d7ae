// Gauge origins from the electron density (DZ3, GRRO, GPRO, PZ1D, GRLN) and
// the per-direction rescaling of codes 12 and 13.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/dz3.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/density.h"

namespace karvo::current {
namespace {

using namespace testfix;

const Vec3 kCO = {0.1, -0.2, 0.3};

Vec3 origin(int c) { return {GAUGE_SHIFT(c, 0, 0), GAUGE_SHIFT(c, 0, 1), GAUGE_SHIFT(c, 0, 2)}; }

// rho_e with gradient and Hessian from the density kernel of the MO route.
DensityAtPoint density_at(const Vec3& r) {
  double rho[10];
  data::RODRMO(r[0], r[1], r[2], rho, 2);
  DensityAtPoint e{};
  e.rho = rho[0];
  const int at[3][3] = {{4, 7, 8}, {7, 5, 9}, {8, 9, 6}};
  for (int k = 0; k < 3; ++k) {
    e.g[k] = rho[1 + k];
    for (int l = 0; l < 3; ++l) e.H[k][l] = rho[at[k][l]];
  }
  return e;
}

class DensityOrigin : public ::testing::Test {
 protected:
  void SetUp() override { closed_shell_sample(); }
};

// The density N Z^3 / pi exp(-2 Z |r - R|) has its GRLN origin at R
// everywhere, with zero derivative rows.
TEST_F(DensityOrigin, GrlnOfASlaterDensityIsItsCentre) {
  const double Z = VESPILO.params.GRLN_Z, N = VESPILO.params.GRLN_N;
  const Vec3 R = {0.3, -0.2, 0.5};
  const std::vector<double> pts = random_vec(60, 7, 2.0);
  for (std::size_t p = 0; p < pts.size(); p += 3) {
    const Vec3 r = {pts[p], pts[p + 1], pts[p + 2]};
    const Vec3 s = {r[0] - R[0], r[1] - R[1], r[2] - R[2]};
    const double d = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    DensityAtPoint e{};
    e.rho = N * Z * Z * Z / std::numbers::pi * std::exp(-2 * Z * d);
    for (int k = 0; k < 3; ++k) {
      e.g[k] = -2 * Z * e.rho * s[k] / d;
      for (int l = 0; l < 3; ++l)
        e.H[k][l] = e.rho * (4 * Z * Z * s[k] * s[l] / (d * d) -
                             2 * Z * ((k == l ? 1.0 : 0.0) / d - s[k] * s[l] / (d * d * d)));
    }
    const GaugeOrigin g = density_origin(METH_GRLN, r.data(), e, kCO.data(), true);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(g.o[k], R[k], 1e-12) << "point " << p / 3;
      for (int l = 0; l < 3; ++l) EXPECT_NEAR(g.d[l][k], 0.0, 1e-12) << "point " << p / 3;
    }
  }
}

// GRRO and PZ1D step up and down the density gradient with the default
// GRCO; GPRO and DZ3 by their formulas; the three origins are equal.
TEST_F(DensityOrigin, OriginsFollowTheDensityKernel) {
  const double a = -VESPILO.params.GRCO;
  ASSERT_EQ(a, 0.0748);
  for (const Vec3& r : sample_points()) {
    const DensityAtPoint e = density_at(r);
    struct Case {
      int meth;
      Vec3 want;
    };
    Vec3 grro, pz1d, gpro, dz3;
    const double f = std::pow(e.rho, -5.0 / 3.0);
    // H^-1 g by Cramer's rule.
    auto det = [](const double (*m)[3]) {
      return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
             m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
             m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double D = det(e.H);
    for (int k = 0; k < 3; ++k) {
      grro[k] = r[k] + a * e.g[k] / e.rho;
      pz1d[k] = r[k] - a * e.g[k];
      gpro[k] = r[k] + a * f * e.g[k];
      double M[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = j == k ? e.g[i] : e.H[i][j];
      dz3[k] = r[k] - det(M) / D;
    }
    for (const Case& c : {Case{METH_GRRO, grro}, Case{METH_PZ1D, pz1d}, Case{METH_GPRO, gpro},
                          Case{METH_DZ3, dz3}}) {
      cdt(r, c.meth, kCO);
      for (int dir = 0; dir < 3; ++dir)
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(origin(dir)[k], c.want[k], 1e-11 * (1 + std::fabs(c.want[k])))
              << "METH " << c.meth << " direction " << dir;
    }
  }
}

// A shift at or past the limit leaves the origin at the point, with the
// identity as its derivative rows; just inside it the origin moves.
TEST_F(DensityOrigin, FarShiftsKeepThePoint) {
  VESPILO.params.GRCO = -1.0;
  const Vec3 r = {0.4, -0.1, 0.2};
  struct Case {
    int meth;
    double rho, gx;  // the shift is gx/rho, rho^(-5/3) gx or gx along x
  };
  const Case limits[] = {{METH_GRRO, 1.0, 100.0}, {METH_GPRO, 1.0, 9.0e9}, {METH_PZ1D, 1.0, 500.0}};
  for (const Case& c : limits)
    for (bool inside : {false, true}) {
      DensityAtPoint e{};
      e.rho = c.rho;
      e.g[0] = inside ? std::nextafter(c.gx, 0.0) : c.gx;
      e.H[0][0] = e.H[1][1] = e.H[2][2] = 0.5;
      const GaugeOrigin g = density_origin(c.meth, r.data(), e, kCO.data(), true);
      if (inside) {
        EXPECT_NE(g.o[0], r[0]) << c.meth;
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g.o[k], r[k]) << c.meth;
        for (int l = 0; l < 3; ++l) EXPECT_EQ(g.d[l][k], l == k ? 1.0 : 0.0) << c.meth;
      }
    }
  // DZ3: a Newton step of 1000 keeps the point, and then IDER does not stop.
  DensityAtPoint e{};
  e.rho = 1.0;
  e.g[0] = 1.0;
  e.H[0][0] = e.H[1][1] = e.H[2][2] = 1e-3;
  const auto s = capture_stop([&] {
    const GaugeOrigin g = density_origin(METH_DZ3, r.data(), e, kCO.data(), true);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g.o[k], r[k]);
  });
  EXPECT_EQ(s.code, -1);
}

// DZ3: a singular Hessian prints its line and takes CO with zero rows; a
// short Newton step with IDER stops.
TEST_F(DensityOrigin, Dz3MessagesAndStops) {
  const Vec3 r = sample_points()[0];
  VESPILO.params.THR_DZ3 = 1e30;
  Tensors t;
  const auto s = capture_stop([&] { t = cdt(r, METH_DZ3, kCO, true); });
  EXPECT_EQ(s.code, -1);
  EXPECT_EQ(s.out, " ERRORE INVERTENDO\n");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(origin(0)[k], kCO[k]);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(GAUGE_SHIFT(0, 1 + l, k), 0.0);
  }
  const Tensors co = cdt(r, METH_CO, kCO, true);
  EXPECT_LT(rel_diff(t.TA, co.TA, 36), 1e-13);
  EXPECT_LT(rel_diff(t.TB, co.TB, 36), 1e-13);

  VESPILO.params.THR_DZ3 = 1e-9;
  const auto stop = capture_stop([&] { cdt(r, METH_DZ3, kCO, true); });
  EXPECT_EQ(stop.code, 1);
  EXPECT_EQ(stop.out, " DZ3 DERIV IN PROGRESS\n");
}

// Derivative blocks and origin rows against five-point central differences
// of the values, for every code with analytic derivatives.
TEST_F(DensityOrigin, DerivativeBlocksMatchCentralDifferences) {
  const double h = 1e-4;
  for (int meth : std::vector<int>{METH_GRRO, METH_GPRO, METH_PZ1D, METH_GRLN, 12})
    for (const Vec3& r : sample_points()) {
      const std::string what = "METH " + std::to_string(meth);
      const Tensors t = cdt(r, meth, kCO, true);
      const GaugeShift at = GAUGE_SHIFT;
      for (int m = 0; m < 3; ++m) {
        Tensors v[4];
        GaugeShift g[4];
        const double step[4] = {-2 * h, -h, h, 2 * h};
        for (int i = 0; i < 4; ++i) {
          Vec3 p = r;
          p[m] += step[i];
          v[i] = cdt(p, meth, kCO);
          g[i] = GAUGE_SHIFT;
        }
        auto d = [&](double a0, double a1, double a2, double a3) {
          return (8 * (a2 - a1) - (a3 - a0)) / (12 * h);
        };
        double fa[9], fb[9];
        for (int e = 0; e < 9; ++e) {
          fa[e] = d(v[0].TA[e], v[1].TA[e], v[2].TA[e], v[3].TA[e]);
          fb[e] = d(v[0].TB[e], v[1].TB[e], v[2].TB[e], v[3].TB[e]);
        }
        EXPECT_LT(rel_diff(t.TA + 9 * (1 + m), fa, 9), 1e-7) << what << " d/dr" << m;
        EXPECT_LT(rel_diff(t.TB + 9 * (1 + m), fb, 9), 1e-7) << what << " d/dr" << m;
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(at(c, 1 + m, k), d(g[0](c, 0, k), g[1](c, 0, k), g[2](c, 0, k), g[3](c, 0, k)),
                        1e-7 * (1 + std::fabs(at(c, 1 + m, k))))
                << what << " row " << c;
      }
    }
}

// Where the density vanishes the origin is the point, and nothing is NaN.
TEST_F(DensityOrigin, NoDensityKeepsThePoint) {
  std::fill(VESPILO.mos.SEL.begin(), VESPILO.mos.SEL.end(), 0);
  const Vec3 r = sample_points()[2];
  for (int meth : std::vector<int>{METH_GRRO, METH_GPRO, METH_GRLN, 12, 13}) {
    const Tensors t = cdt(r, meth, kCO, true);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(origin(c)[k], r[k]) << meth;
        for (int l = 0; l < 3; ++l) EXPECT_EQ(GAUGE_SHIFT(c, 1 + l, k), l == k ? 1.0 : 0.0) << meth;
      }
    for (int e = 0; e < 36; ++e) EXPECT_EQ(t.TA[e] + t.TB[e], 0.0) << meth;
  }
}

// Far in the tails rho_e and its square underflow; every origin, row and
// tensor element stays finite.
TEST_F(DensityOrigin, UnderflowingTailsStayFinite) {
  for (double x = 12.0; x < 42.0; x += 1.0)
    for (int meth : std::vector<int>{METH_GRRO, METH_GPRO, METH_PZ1D, METH_GRLN, 12, 13}) {
      const Tensors t = cdt({x, 0.3, -0.2}, meth, kCO, true);
      for (int e = 0; e < 36; ++e)
        ASSERT_TRUE(std::isfinite(t.TA[e]) && std::isfinite(t.TB[e])) << meth << " at " << x;
      for (double g : GAUGE_SHIFT.v) ASSERT_TRUE(std::isfinite(g)) << meth << " at " << x;
    }
}

// Codes 12 and 13 are one method; they use alpha = 1 whatever GRCO is and
// leave GRCO alone.  Each direction's origin lies on the line through r
// along t = grad rho_e / rho_e.
TEST_F(DensityOrigin, Codes12And13) {
  const Vec3 r = sample_points()[3];
  const Tensors a = cdt(r, 12, kCO, true);
  const GaugeShift ga = GAUGE_SHIFT;
  VESPILO.params.GRCO = 0.3;
  const Tensors b = cdt(r, 13, kCO, true);
  EXPECT_EQ(VESPILO.params.GRCO, 0.3);
  EXPECT_EQ(rel_diff(a.TA, b.TA, 36), 0.0);
  EXPECT_EQ(rel_diff(a.TB, b.TB, 36), 0.0);
  EXPECT_EQ(ga.v, GAUGE_SHIFT.v);
  const DensityAtPoint e = density_at(r);
  const Vec3 t = {e.g[0] / e.rho, e.g[1] / e.rho, e.g[2] / e.rho};
  for (int c = 0; c < 3; ++c) {
    const Vec3 o = origin(c);
    const double f = (r[0] - o[0]) / t[0];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k] - o[k], f * t[k], 1e-10) << "direction " << c;
  }
  EXPECT_NE(origin(0)[0], origin(1)[0]);
}

// With t along z the row of U for field direction z vanishes: "ocho", and
// that direction keeps the first-pass origin r - t.
TEST(DensityOriginOcho, FieldAlongTheShiftKeepsTheFirstPass) {
  data::kfix::load_basis({{{0.0, 0.0, 0.0}, 0, {1.3, 0.4}, {0.6, 0.5}}});
  data::kfix::set_closed_shell({1.0}, 1, 1);
  set_atoms({{0.0, 0.0, 0.0}});
  set_first_order(random_vec(3, 3), random_vec(3, 4));
  const Vec3 r = {0.0, 0.0, 0.7};
  const auto s = capture_stop([&] { cdt(r, 12, kCO, true); });
  EXPECT_EQ(s.code, -1);
  EXPECT_EQ(s.out, " ocho\n");
  const DensityAtPoint e = density_at(r);
  EXPECT_NEAR(origin(2)[2], r[2] - e.g[2] / e.rho, 1e-13);
  EXPECT_EQ(origin(2)[0], 0.0);
}

}  // namespace
}  // namespace karvo::current
