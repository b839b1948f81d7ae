// DJZ gauge family (METH 5..8): the origin it builds, the tensor assembled
// about it, and the divergence conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/djz.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/current/tests/cdt_fixture.h"

namespace karvo::current {
namespace {

using namespace testfix;

constexpr int kDjz[] = {METH_DJZ1, METH_DJZ2, METH_DJZ01, METH_DJZ02};
const Vec3 kCO = {0.1, -0.2, 0.3};

struct Origin {
  Vec3 o;
  double d[3][3];  // d[l][k] = d o_k / d r_l
};

Origin origin_row(int c) {
  Origin g{};
  for (int k = 0; k < 3; ++k) {
    g.o[k] = GAUGE_SHIFT(c, 0, k);
    for (int l = 0; l < 3; ++l) g.d[l][k] = GAUGE_SHIFT(c, 1 + l, k);
  }
  return g;
}

struct Djz {
  Tensors t;
  Origin g;
  DjzMatrix M;
};

Djz djz(const Vec3& r, int meth, bool ider = true, Vec3 co = kCO) {
  Djz res{};
  res.t = cdt(r, meth, co, ider);
  res.g = origin_row(0);
  res.M = DJZ_MATRIX;
  return res;
}

// The common-origin tensor (value blocks) with the origin at o.
Tensors co_tensor(const Vec3& r, Vec3 o) {
  Tensors t{};
  CTOCDMO(r[0], r[1], r[2], t.TA, t.TB, METH_CO, o.data(), false);
  return t;
}

// Divergence of column c from the derivative blocks of TA + TB.
double divergence(const Tensors& t, int c) {
  double s = 0.0;
  for (int j = 0; j < 3; ++j) s += t.TA[tidx(j, c, 1 + j)] + t.TB[tidx(j, c, 1 + j)];
  return s;
}

std::string label(int meth, const Vec3& r) {
  return "METH " + std::to_string(meth) + " at " + std::to_string(r[0]) + "," +
         std::to_string(r[1]) + "," + std::to_string(r[2]);
}

// v = grad RHO - div JP from the orbital-value reference, by five-point
// differences of it.
Vec3 reference_v(const Vec3& r) {
  const double H = 1e-3;
  Vec3 v{};
  for (int m = 0; m < 3; ++m) {
    RefTerms t[4];  // at r - 2H, r - H, r + H, r + 2H along m
    const double s[4] = {-2 * H, -H, H, 2 * H};
    for (int i = 0; i < 4; ++i) {
      Vec3 p = r;
      p[m] += s[i];
      t[i] = reference_terms(p);
    }
    auto d = [&](auto f) { return (8 * (f(t[2]) - f(t[1])) - (f(t[3]) - f(t[0]))) / (12 * H); };
    v[m] += d([](const RefTerms& x) { return x.RHO; });
    for (int c = 0; c < 3; ++c) v[c] -= d([&](const RefTerms& x) { return x.JP[m][c]; });
  }
  return v;
}

class Djz_ : public ::testing::Test {
 protected:
  void SetUp() override { closed_shell_sample(); }
};

// The tensor of every DJZ code is the common-origin tensor about the origin
// it reports, and its derivative blocks are the derivatives of that tensor
// with the origin moving as o + (r' - r) . grad o: central differences of
// the common-origin tensor along that line.
TEST_F(Djz_, TensorAndDerivativeBlocksAboutTheReportedOrigin) {
  const double h = 1e-4;
  for (int meth : kDjz)
    for (const Vec3& r : sample_points()) {
      const std::string what = label(meth, r);
      const Djz d = djz(r, meth);
      for (int c = 1; c < 3; ++c)
        for (std::size_t e = 0; e < 60; ++e)
          EXPECT_EQ(GAUGE_SHIFT.v[c + 3 * e], GAUGE_SHIFT.v[3 * e]) << what << " row " << c;

      const Tensors at = co_tensor(r, d.g.o);
      EXPECT_LT(rel_diff(d.t.TA, at.TA, 9), 1e-13) << what;
      EXPECT_LT(rel_diff(d.t.TB, at.TB, 9), 1e-13) << what;

      for (int m = 0; m < 3; ++m) {
        Vec3 rp = r, rm = r, op = d.g.o, om = d.g.o;
        rp[m] += h;
        rm[m] -= h;
        for (int k = 0; k < 3; ++k) {
          op[k] += h * d.g.d[m][k];
          om[k] -= h * d.g.d[m][k];
        }
        const Tensors tp = co_tensor(rp, op), tm = co_tensor(rm, om);
        double fa[9], fb[9];
        for (int e = 0; e < 9; ++e) {
          fa[e] = (tp.TA[e] - tm.TA[e]) / (2 * h);
          fb[e] = (tp.TB[e] - tm.TB[e]) / (2 * h);
        }
        EXPECT_LT(rel_diff(d.t.TA + 9 * (1 + m), fa, 9), 1e-7) << what << " d/dr" << m;
        EXPECT_LT(rel_diff(d.t.TB + 9 * (1 + m), fb, 9), 1e-7) << what << " d/dr" << m;
      }
    }
}

// Where every solve is refused the origin is CO (DJZ1, DJZ01) or CO pulled
// to the nuclei (DJZ2, DJZ02); the origin then depends on r through the pull
// alone, so the derivative blocks and the origin's derivative rows are the
// true derivatives of the values.
TEST_F(Djz_, RefusedSolveFallsBackOnTheCommonOrigin) {
  VESPILO.params.THR_DJZ = 1e30;
  const double h = 1e-5;
  for (int meth : kDjz)
    for (const Vec3& r : sample_points()) {
      const std::string what = label(meth, r);
      const Djz d = djz(r, meth);
      const bool pulled = meth == METH_DJZ2 || meth == METH_DJZ02;
      Vec3 want = kCO;
      if (pulled)
        for (int A = 0; A < VESPILO.counts.NATOM; ++A) {
          double s = 0.0;
          for (int k = 0; k < 3; ++k) s += std::pow(r[k] - data::COORD(k, A), 2);
          for (int k = 0; k < 3; ++k) want[k] -= std::exp(-2 * s * s) * (kCO[k] - data::COORD(k, A));
        }
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.g.o[k], want[k], 1e-14) << what;
      if (!pulled) {
        for (int l = 0; l < 3; ++l)
          for (int k = 0; k < 3; ++k) EXPECT_EQ(d.g.d[l][k], 0.0) << what;
        const Tensors at = co_tensor(r, kCO);
        EXPECT_LT(rel_diff(d.t.TA, at.TA, 9), 1e-14) << what;
        EXPECT_LT(rel_diff(d.t.TB, at.TB, 9), 1e-14) << what;
      }
      for (int m = 0; m < 3; ++m) {
        Vec3 rp = r, rm = r;
        rp[m] += h;
        rm[m] -= h;
        const Djz p = djz(rp, meth, false), q = djz(rm, meth, false);
        double fa[9], fb[9];
        for (int e = 0; e < 9; ++e) {
          fa[e] = (p.t.TA[e] - q.t.TA[e]) / (2 * h);
          fb[e] = (p.t.TB[e] - q.t.TB[e]) / (2 * h);
        }
        EXPECT_LT(rel_diff(d.t.TA + 9 * (1 + m), fa, 9), 1e-7) << what << " d/dr" << m;
        EXPECT_LT(rel_diff(d.t.TB + 9 * (1 + m), fb, 9), 1e-7) << what << " d/dr" << m;
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(d.g.d[m][k], (p.g.o[k] - q.g.o[k]) / (2 * h), 1e-8) << what;
      }
    }
}

// DJZ01's guard refuses |v|^2 at or below THR_DJZ, v = 0 included, and a
// refusal never keeps the origin of an earlier point.
TEST_F(Djz_, Djz01GuardOnVSquared) {
  const Vec3 r = sample_points()[3];
  const Djz first = djz(r, METH_DJZ01);
  const double v0 = first.M(1, 2), v1 = first.M(2, 0), v2 = first.M(0, 1);
  const double vv = v0 * v0 + v1 * v1 + v2 * v2;
  ASSERT_NE(first.g.o[0], kCO[0]);
  struct Case {
    double thr;
    bool solved;
  };
  for (const Case cs : {Case{std::nextafter(vv, 0.0), true}, Case{vv, false}}) {
    VESPILO.params.THR_DJZ = cs.thr;
    const Djz d = djz(r, METH_DJZ01);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(d.g.o[k], cs.solved ? first.g.o[k] : kCO[k]) << "THR " << cs.thr;
  }

  VESPILO.params.THR_DJZ = 1e-9;
  for (int meth : kDjz) {
    djz(r, meth);  // leaves an origin other than CO behind
    std::fill(VESPILO.mos.SEL.begin(), VESPILO.mos.SEL.end(), 0);  // RHO, JP, v, h all 0
    const Djz d = djz(r, meth);
    VESPILO.mos.SEL.assign(VESPILO.mos.SEL.size(), 1);
    const bool pulled = meth == METH_DJZ2 || meth == METH_DJZ02;
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(d.g.o[k])) << meth;
      if (!pulled) {
        EXPECT_EQ(d.g.o[k], kCO[k]) << meth;
      }
    }
    for (int e = 0; e < 36; ++e) {
      EXPECT_EQ(d.t.TA[e], 0.0) << meth;
      EXPECT_EQ(d.t.TB[e], 0.0) << meth;
    }
  }
}

// DJZ1 makes every column divergence-free; DJZ01 leaves the part of h along
// v, so its divergence lies along v, and its origin is perpendicular to v.
// Block 1 of the condition matrix is the antisymmetric matrix of v, checked
// against an independent v.
TEST_F(Djz_, DivergenceConditions) {
  for (const Vec3& r : sample_points()) {
    const std::string what = label(0, r);
    const Tensors co = cdt(r, METH_CO, kCO, true);
    double co_div = 0.0;
    for (int c = 0; c < 3; ++c) co_div = std::max(co_div, std::fabs(divergence(co, c)));
    ASSERT_GT(co_div, 1e-3) << what;  // there is something to remove

    const Djz d1 = djz(r, METH_DJZ1);
    for (int c = 0; c < 3; ++c) EXPECT_LT(std::fabs(divergence(d1.t, c)), 1e-10) << what;

    const Djz d01 = djz(r, METH_DJZ01);
    const Vec3 v = {d01.M(1, 2), d01.M(2, 0), d01.M(0, 1)};
    const Vec3 vref = reference_v(r);
    const double vn = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    ASSERT_GT(vn, 1e-3) << what;
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(v[c], vref[c], 1e-7 * vn) << what;
      EXPECT_EQ(d01.M(c, c), 0.0);
      EXPECT_EQ(d01.M(c, (c + 1) % 3), -d01.M((c + 1) % 3, c));
      for (int col = 3; col < 12; ++col) EXPECT_EQ(d01.M(c, col), 0.0) << what;
    }
    const Vec3& o = d01.g.o;
    const double on = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    EXPECT_LT(std::fabs(o[0] * v[0] + o[1] * v[1] + o[2] * v[2]), 1e-12 * on * vn) << what;
    const Vec3 dv = {divergence(d01.t, 0), divergence(d01.t, 1), divergence(d01.t, 2)};
    const Vec3 x = {dv[1] * v[2] - dv[2] * v[1], dv[2] * v[0] - dv[0] * v[2],
                    dv[0] * v[1] - dv[1] * v[0]};
    for (int c = 0; c < 3; ++c) EXPECT_LT(std::fabs(x[c]), 1e-10 * vn) << what;
  }
}

// The pull: nothing far from every nucleus; on nucleus A the pulled origin
// is R_A minus the pull of the other atoms on the unpulled origin.
TEST_F(Djz_, NuclearPull) {
  struct Case {
    int pulled, plain;
  };
  for (const Case cs : {Case{METH_DJZ2, METH_DJZ1}, Case{METH_DJZ02, METH_DJZ01}}) {
    const Vec3 far = {3.5, -3.0, 3.2};
    const Djz a = djz(far, cs.pulled), b = djz(far, cs.plain);
    EXPECT_LT(rel_diff(a.t.TA, b.t.TA, 36), 1e-14);
    EXPECT_LT(rel_diff(a.t.TB, b.t.TB, 36), 1e-14);

    for (int A = 0; A < VESPILO.counts.NATOM; ++A) {
      const Vec3 R = {data::COORD(0, A), data::COORD(1, A), data::COORD(2, A)};
      const Origin plain = djz(R, cs.plain).g;
      const Origin pulled = djz(R, cs.pulled).g;
      Vec3 want = R;
      for (int B = 0; B < VESPILO.counts.NATOM; ++B) {
        if (B == A) continue;
        double s = 0.0;
        for (int k = 0; k < 3; ++k) s += std::pow(R[k] - data::COORD(k, B), 2);
        for (int k = 0; k < 3; ++k)
          want[k] -= std::exp(-2 * s * s) * (plain.o[k] - data::COORD(k, B));
      }
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pulled.o[k], want[k], 1e-12 * (1 + std::fabs(want[k])))
            << "METH " << cs.pulled << " on atom " << A;
    }
  }
}

// Without IDER the value blocks and the origin are the same and the
// derivative blocks are left alone.
TEST_F(Djz_, ValueBlocksOnlyWithoutIder) {
  for (int meth : kDjz) {
    const Vec3 r = sample_points()[1];
    const Djz full = djz(r, meth, true);
    Tensors t;
    for (double& x : t.TA) x = 7.0;
    for (double& x : t.TB) x = 7.0;
    Vec3 co = kCO;
    CDTDR(r[0], r[1], r[2], t.TA, t.TB, meth, co.data(), false);
    EXPECT_LT(rel_diff(t.TA, full.t.TA, 9), 1e-15) << meth;
    EXPECT_LT(rel_diff(t.TB, full.t.TB, 9), 1e-15) << meth;
    for (int e = 9; e < 36; ++e) EXPECT_EQ(t.TA[e] + t.TB[e], 14.0) << meth;
    const Origin g = origin_row(0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g.o[k], full.g.o[k]);
      for (int l = 0; l < 3; ++l) EXPECT_EQ(g.d[l][k], full.g.d[l][k]);
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(co[k], kCO[k]);  // CO is not written
  }
}

// An orbital whose flag is cleared counts as an orbital with no coefficients.
TEST_F(Djz_, ClearedOrbitalContributesNothing) {
  const Vec3 r = sample_points()[2];
  const int k = 1, nb = VESPILO.counts.NBASIS;
  VESPILO.mos.SEL[k] = 0;
  std::vector<Djz> cleared;
  for (int meth : kDjz) cleared.push_back(djz(r, meth));
  VESPILO.mos.SEL[k] = 1;
  for (int mu = 0; mu < nb; ++mu) {
    data::C0(mu, k) = 0.0;
    for (int c = 0; c < 3; ++c) {
      VESPILO.c1.CL_PT[data::c1_at(mu, k, c)] = 0.0;
      VESPILO.c1.CP_PT[data::c1_at(mu, k, c)] = 0.0;
    }
  }
  for (std::size_t i = 0; i < std::size(kDjz); ++i) {
    const Djz z = djz(r, kDjz[i]);
    EXPECT_LT(rel_diff(cleared[i].t.TA, z.t.TA, 36), 1e-14) << kDjz[i];
    EXPECT_LT(rel_diff(cleared[i].t.TB, z.t.TB, 36), 1e-14) << kDjz[i];
  }
}

}  // namespace
}  // namespace karvo::current
