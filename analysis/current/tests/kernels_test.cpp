// Gauge-method kernels -4..4, closed shell and unrestricted, both routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/current/kernels_unr.h"
#include "analysis/current/stepbecke.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/density.h"

namespace karvo::current {
namespace {

using namespace testfix;

constexpr int kGaugeMethods[] = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
bool becke_family(int m) { return m <= -2; }
const Vec3 kCO = {0.1, -0.2, 0.3};

Vec3 origin(int c) { return {GAUGE_SHIFT(c, 0, 0), GAUGE_SHIFT(c, 0, 1), GAUGE_SHIFT(c, 0, 2)}; }

void expect_origin(int c, const Vec3& want, double tol, const std::string& what) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(GAUGE_SHIFT(c, 0, a), want[a], tol) << what << " c=" << c;
}

// Every gauge result of one evaluation: both tensors and the origin rows.
struct Result {
  Tensors t;
  GaugeShift g;
};
Result eval(const Vec3& r, int meth, bool ider, bool dm, Vec3 co = kCO) {
  VESPILO.switches.USE_DM = dm;
  Result res{cdt(r, meth, co, ider), GaugeShift{}};
  res.g = GAUGE_SHIFT;
  return res;
}

void expect_same(const Result& a, const Result& b, bool ider, double tol, const std::string& what) {
  const int n = ider ? 36 : 9;
  EXPECT_LT(rel_diff(a.t.TA, b.t.TA, n), tol) << what;
  EXPECT_LT(rel_diff(a.t.TB, b.t.TB, n), tol) << what;
  EXPECT_LT(rel_diff(a.g.v.data(), b.g.v.data(), int(a.g.v.size())), tol) << what;
}

std::string label(int meth, bool ider, const Vec3& r) {
  return "METH " + std::to_string(meth) + (ider ? " IDER" : "") + " at " + std::to_string(r[0]) +
         "," + std::to_string(r[1]) + "," + std::to_string(r[2]);
}

class ClosedShell : public ::testing::Test {
 protected:
  void SetUp() override { closed_shell_sample(); }
};

TEST_F(ClosedShell, DensityMatrixAndMoRoutesAgree) {
  for (int meth : kGaugeMethods)
    for (bool ider : {false, true}) {
      if (ider && becke_family(meth)) continue;
      for (const Vec3& r : sample_points()) {
        const Result mo = eval(r, meth, ider, false);
        const Result dm = eval(r, meth, ider, true);
        expect_same(dm, mo, ider, 1e-11, label(meth, ider, r));
      }
    }
}

// Matrices as stored, whatever they are: a plain loop over the ordered pairs
// with the antisymmetric extension of the T matrices (diagonal as stored),
// the unrestricted kernel taking the spin average element by element.
TEST_F(ClosedShell, DensityMatrixRouteUsesTheMatricesAsStored) {
  auto& V = VESPILO;
  const std::size_t nt = data::ntri();
  const int nb = V.counts.NBASIS;
  V.dm0.D0 = random_vec(nt, 31);
  V.dm0.D0B = random_vec(nt, 32);
  V.dm1.DL_PT = random_vec(3 * nt, 33);
  V.dm1.DL_PTB = random_vec(3 * nt, 34);
  V.switches.USE_DM = true;
  const Vec3 r = sample_points()[1];
  for (bool unr : {false, true}) {
    V.counts.RCS = !unr;
    V.counts.UNR = unr;
    const Tensors t = cdt(r, 0, {0, 0, 0});
    data::GAUVAL(r[0], r[1], r[2], 4);
    auto el = [&](const std::vector<double>& a, const std::vector<double>& b, std::size_t k) {
      return unr ? 0.5 * (a[k] + b[k]) : a[k];
    };
    double rho = 0.0, tal[3][3] = {};
    for (int mu = 0; mu < nb; ++mu)
      for (int nu = 0; nu < nb; ++nu) {
        rho += data::PRIMVAL(mu, 0) * el(V.dm0.D0, V.dm0.D0B, data::pk(mu, nu)) * data::PRIMVAL(nu, 0);
        for (int c = 0; c < 3; ++c) {
          const double dl = mu >= nu ? el(V.dm1.DL_PT, V.dm1.DL_PTB, c * nt + data::pk(mu, nu))
                                     : -el(V.dm1.DL_PT, V.dm1.DL_PTB, c * nt + data::pk(nu, mu));
          for (int j = 0; j < 3; ++j) tal[j][c] += data::PRIMVAL(mu, 1 + j) * dl * data::PRIMVAL(nu, 0);
        }
      }
    for (int c = 0; c < 3; ++c) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(t.TA[tidx(j, c, 0)], tal[j][c], 1e-12) << unr;
      EXPECT_NEAR(t.TB[tidx((c + 1) % 3, c, 0)], rho * r[(c + 2) % 3], 1e-12) << unr;
    }
  }
}

// Stage 1 against orbital values alone: with the origin at 0 the CO tensor
// is TA = TA_L and TB(j, c) = RHO ((r x e_c)_j); moving the origin by d adds
// -(d x JP(j, .))_c to TA and -RHO (d x e_c)_j to TB.
TEST_F(ClosedShell, CommonOriginTensorAndOriginShift) {
  const Vec3 d = {0.7, -0.4, 1.1};
  for (bool dm : {false, true})
    for (const Vec3& r : sample_points()) {
      const RefTerms ref = reference_terms(r);
      const Result at0 = eval(r, 0, false, dm, {0, 0, 0});
      const Result atd = eval(r, 0, false, dm, d);
      const std::string what = label(0, false, r) + (dm ? " DM" : " MO");
      for (int c = 0; c < 3; ++c) {
        const int p = (c + 1) % 3, q = (c + 2) % 3;
        for (int j = 0; j < 3; ++j) {
          EXPECT_NEAR(at0.t.TA[tidx(j, c, 0)], ref.TAL[j][c], 1e-8) << what;
          const double dK = d[p] * ref.JP[j][q] - d[q] * ref.JP[j][p];
          EXPECT_NEAR(atd.t.TA[tidx(j, c, 0)] - at0.t.TA[tidx(j, c, 0)], -dK, 1e-8) << what;
        }
        EXPECT_EQ(at0.t.TB[tidx(c, c, 0)], 0.0);
        EXPECT_NEAR(at0.t.TB[tidx(p, c, 0)], ref.RHO * r[q], 1e-10) << what;
        EXPECT_NEAR(at0.t.TB[tidx(q, c, 0)], -ref.RHO * r[p], 1e-10) << what;
        EXPECT_NEAR(atd.t.TB[tidx(p, c, 0)] - at0.t.TB[tidx(p, c, 0)], -ref.RHO * d[q], 1e-10);
        EXPECT_NEAR(atd.t.TB[tidx(q, c, 0)] - at0.t.TB[tidx(q, c, 0)], ref.RHO * d[p], 1e-10);
        expect_origin(c, d, 0.0, what);
      }
      // TB vanishes at the point when the origin is the point itself.
      const Result self = eval(r, 0, false, dm, r);
      for (int e = 0; e < 9; ++e) EXPECT_EQ(self.t.TB[e], 0.0) << what;
    }
}

// An L origin away from 0: the CO cross term keeps CO, the density term and
// the recorded origin use O_L; DZ takes the point relative to O_L.
TEST_F(ClosedShell, MovedAngularMomentumOrigin) {
  const Vec3 OL = {0.2, 0.1, -0.3};
  const Vec3 r = sample_points()[0];
  const Result plain_co = eval(r, 0, false, false, kCO);
  const Result plain_ol = eval(r, 0, false, false, OL);
  VESPILO.origins.ORIG_L = OL;
  VESPILO.switches.L_ORIGIN_OFF = true;
  const Result moved = eval(r, 0, false, false, kCO);
  for (int e = 0; e < 9; ++e) {
    EXPECT_EQ(moved.t.TA[e], plain_co.t.TA[e]);
    EXPECT_DOUBLE_EQ(moved.t.TB[e], plain_ol.t.TB[e]);
  }
  for (int c = 0; c < 3; ++c) expect_origin(c, OL, 0.0, "CO with moved L origin");
  eval(r, 1, false, false, kCO);
  for (int c = 0; c < 3; ++c) expect_origin(c, {r[0] - OL[0], r[1] - OL[1], r[2] - OL[2]}, 1e-15, "DZ1");
}

// Five-point differences of the value blocks (and of the origins).
TEST_F(ClosedShell, DerivativeBlocksMatchFiniteDifferences) {
  const double h = 2e-4;
  auto fd = [&](double p1, double m1, double p2, double m2) {
    return (8.0 * (p1 - m1) - (p2 - m2)) / (12.0 * h);
  };
  for (int meth : {-1, 0, 1, 2, 3, 4})
    for (bool dm : {false, true})
      for (const Vec3& r : sample_points()) {
        const Result a = eval(r, meth, true, dm);
        const std::string what = label(meth, true, r) + (dm ? " DM" : " MO");
        for (int m = 0; m < 3; ++m) {
          Result s[4];  // r + h, r - h, r + 2h, r - 2h along m
          for (int k = 0; k < 4; ++k) {
            Vec3 q = r;
            q[m] += (k % 2 ? -1.0 : 1.0) * (k < 2 ? h : 2 * h);
            s[k] = eval(q, meth, false, dm);
          }
          for (int e = 0; e < 9; ++e) {
            const double fa = fd(s[0].t.TA[e], s[1].t.TA[e], s[2].t.TA[e], s[3].t.TA[e]);
            const double fb = fd(s[0].t.TB[e], s[1].t.TB[e], s[2].t.TB[e], s[3].t.TB[e]);
            EXPECT_NEAR(a.t.TA[9 * (1 + m) + e], fa, 1e-6 * std::max(1.0, std::fabs(fa))) << what;
            EXPECT_NEAR(a.t.TB[9 * (1 + m) + e], fb, 1e-6 * std::max(1.0, std::fabs(fb))) << what;
          }
          for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 3; ++x) {
              const double fg = fd(s[0].g(c, 0, x), s[1].g(c, 0, x), s[2].g(c, 0, x), s[3].g(c, 0, x));
              EXPECT_NEAR(a.g(c, 1 + m, x), fg, 1e-6 * std::max(1.0, std::fabs(fg))) << what;
            }
        }
        // The value blocks do not depend on IDER.
        const Result v = eval(r, meth, false, dm);
        EXPECT_LT(rel_diff(a.t.TA, v.t.TA, 9), 1e-13) << what;
        EXPECT_LT(rel_diff(a.t.TB, v.t.TB, 9), 1e-13) << what;
      }
}

// DZ and PZ take no origin from CO (PZ keeps only the component along the
// field, which no element depends on).  PZ1 leaves the paramagnetic current
// of each field direction parallel to it; DZ1 has TA = TA_L, TB = -(r x JP).
TEST_F(ClosedShell, DzAndPzDoNotDependOnTheCommonOrigin) {
  for (int meth : {1, 2, 3, 4})
    for (bool dm : {false, true})
      for (const Vec3& r : sample_points()) {
        const Result a = eval(r, meth, true, dm, kCO);
        const Result b = eval(r, meth, true, dm, {-2.0, 3.0, 0.5});
        const std::string what = label(meth, true, r);
        EXPECT_LT(rel_diff(a.t.TA, b.t.TA, 36), 1e-12) << what;
        EXPECT_LT(rel_diff(a.t.TB, b.t.TB, 36), 1e-12) << what;
        if (meth == 3)
          for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a.t.TA[tidx((c + 1) % 3, c, 0)], 0.0, 1e-12) << what;
            EXPECT_NEAR(a.t.TA[tidx((c + 2) % 3, c, 0)], 0.0, 1e-12) << what;
          }
      }
  for (const Vec3& r : sample_points()) {
    const RefTerms ref = reference_terms(r);
    const Result a = eval(r, 1, false, false);
    for (int c = 0; c < 3; ++c) {
      const int p = (c + 1) % 3, q = (c + 2) % 3;
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(a.t.TA[tidx(j, c, 0)], ref.TAL[j][c], 1e-8);
        EXPECT_NEAR(a.t.TB[tidx(j, c, 0)], -(r[p] * ref.JP[j][q] - r[q] * ref.JP[j][p]), 1e-8);
      }
    }
  }
}

// A field direction whose 2x2 system is not above the threshold keeps CO;
// the others are still solved.
TEST_F(ClosedShell, PzKeepsTheCommonOriginWhereSingular) {
  const Vec3& r = sample_points()[3];
  eval(r, 3, false, false);
  const auto& T = detail::CDT_TERMS;
  double D[3];
  for (int c = 0; c < 3; ++c) {
    const int p = (c + 1) % 3, q = (c + 2) % 3;
    D[c] = std::fabs(T.JP[tidx(p, p, 0)] * T.JP[tidx(q, q, 0)] -
                     T.JP[tidx(p, q, 0)] * T.JP[tidx(q, p, 0)]);
  }
  const int small = int(std::min_element(D, D + 3) - D);
  double next = 1e300;
  for (int c = 0; c < 3; ++c)
    if (c != small) next = std::min(next, D[c]);
  ASSERT_GT(next, 2.0 * D[small]);
  VESPILO.params.THR_PZ = std::sqrt(next * D[small]);
  const Result a = eval(r, 3, false, false);
  for (int c = 0; c < 3; ++c) {
    const int p = (c + 1) % 3, q = (c + 2) % 3;
    if (c == small) {
      expect_origin(c, kCO, 0.0, "singular direction");
    } else {
      EXPECT_NEAR(a.t.TA[tidx(p, c, 0)], 0.0, 1e-12);
      EXPECT_NEAR(a.t.TA[tidx(q, c, 0)], 0.0, 1e-12);
    }
  }
}

TEST_F(ClosedShell, ZeroDiagonalOfTbAndNineValuesWithoutDerivatives) {
  for (int meth : kGaugeMethods) {
    Tensors t;
    for (int e = 0; e < 36; ++e) t.TA[e] = t.TB[e] = 7.0;
    Vec3 co = kCO;
    const Vec3& r = sample_points()[1];
    CDTDR(r[0], r[1], r[2], t.TA, t.TB, meth, co.data(), false);
    for (int e = 9; e < 36; ++e) {
      EXPECT_EQ(t.TA[e], 7.0) << meth;
      EXPECT_EQ(t.TB[e], 7.0) << meth;
    }
    if (meth != 1) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(t.TB[tidx(c, c, 0)], 0.0) << meth;
    }
  }
}

TEST_F(ClosedShell, DeselectedOrbitalsGiveZeroTensors) {
  auto& V = VESPILO;
  for (int& s : V.mos.SEL) s = 0;
  const Vec3& r = sample_points()[2];
  for (int meth : kGaugeMethods) {
    const Result a = eval(r, meth, false, false);
    for (int e = 0; e < 9; ++e) {
      EXPECT_EQ(a.t.TA[e], 0.0) << meth;
      EXPECT_EQ(a.t.TB[e], 0.0) << meth;
    }
    if (meth == 3)
      for (int c = 0; c < 3; ++c) expect_origin(c, kCO, 0.0, "PZ1 without orbitals");
  }
  // Orbital selection changes the MO route only.
  V.mos.SEL[0] = 1;
  const Result mo = eval(r, 0, false, false), dm = eval(r, 0, false, true);
  EXPECT_GT(rel_diff(mo.t.TB, dm.t.TB, 9), 1e-3);
}

// Near a nucleus DZ2 and PZ2 pull the origin onto it (the other nuclei of
// the sample are far enough for their weights to be below 1e-4).
TEST_F(ClosedShell, NuclearPullNearANucleus) {
  for (int meth : {2, 4}) {
    eval({0.0, 0.0, 1e-3}, meth, false, false);
    for (int c = 0; c < 3; ++c) expect_origin(c, {0, 0, 0}, 1e-3, "pull");
  }
}

// ----------------------------------------------------- atomic-cell origins

TEST_F(ClosedShell, NearestNucleusAndFuzzyCellOrigins) {
  const Vec3 r = {0.3, 0.2, 0.1};
  eval(r, -1, false, false);  // nearest: atom 0 at the coordinate origin
  for (int c = 0; c < 3; ++c) expect_origin(c, {0, 0, 0}, 0.0, "NN");
  for (int meth : {-4, -3, -2}) {  // on a nucleus: that nucleus
    const Vec3 R1 = {1.2, -0.4, 0.9};
    eval(R1, meth, false, false);
    for (int c = 0; c < 3; ++c) expect_origin(c, R1, 1e-14, "cell origin on atom 1");
  }
  // Two atoms: equidistant points take their midpoint for NN, whichever
  // distance rounding makes the smaller (a point a few ulps off the
  // bisecting plane, either side), and the midpoint of the cells; a point
  // truly nearer one atom, however little, takes that atom.
  set_atoms({{-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, 1);
  const Vec3 mid = {0.0, 0.7, -0.2};
  for (const double x : {0.0, 4e-16, -4e-16, 1e-14, -1e-14}) {
    eval({x, 0.7, -0.2}, -1, false, false);
    for (int c = 0; c < 3; ++c) expect_origin(c, {0.0, 0.0, 0.0}, 0.0, "NN tie");
  }
  for (const double x : {-1e-6, 1e-6}) {
    eval({x, 0.7, -0.2}, -1, false, false);
    for (int c = 0; c < 3; ++c) expect_origin(c, {x < 0 ? -1.0 : 1.0, 0.0, 0.0}, 0.0, "NN near tie");
  }
  for (int meth : {-4, -3, -2}) {
    eval(mid, meth, false, false);
    for (int c = 0; c < 3; ++c) expect_origin(c, {0.0, 0.0, 0.0}, 1e-15, "cell midpoint");
  }
  // One atom: the origin is that atom everywhere.
  set_atoms({{0.4, -0.1, 0.2}}, 1);
  for (int meth : {-4, -3, -2}) {
    eval(r, meth, false, false);
    for (int c = 0; c < 3; ++c) expect_origin(c, {0.4, -0.1, 0.2}, 1e-15, "one atom");
  }
  EXPECT_EQ(StepBecke(1.0), 1.0);
  EXPECT_EQ(StepBecke(-1.0), -1.0);
  EXPECT_EQ(StepBecke(0.5), 0.6875);
}

// Size ratio chi gives the shift a = u / (u^2 - 1), u = (chi-1)/(chi+1):
// chi = 3 gives |a| = 2/3, which BS clamps to 1/2, the shift of
// chi = 1 + sqrt(2).  BCP uses the ratio as it is; with all ratios 1 it is
// CSGT.
TEST_F(ClosedShell, CellSizeAdjustmentAndItsClamp) {
  auto& V = VESPILO;
  const Vec3 r = {0.5, 0.1, 0.3};
  auto with_ratio = [&](int meth, double chi) {
    std::vector<double>& asa = meth == -3 ? V.atoms.ASA_BS : V.atoms.ASA_BCP;
    std::fill(asa.begin(), asa.end(), 1.0);
    asa[data::atom_pair(0, 1)] = chi;
    asa[data::atom_pair(1, 0)] = 1.0 / chi;
    eval(r, meth, false, false);
    return origin(0);
  };
  const double clamp_chi = 1.0 + std::sqrt(2.0);
  const Vec3 bs3 = with_ratio(-3, 3.0), bs_clamp = with_ratio(-3, clamp_chi);
  const Vec3 bcp3 = with_ratio(-4, 3.0), bcp_clamp = with_ratio(-4, clamp_chi);
  const Vec3 bcp1 = with_ratio(-4, 1.0);
  eval(r, -2, false, false);
  const Vec3 csgt = origin(0);
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(bs3[a], bs_clamp[a], 1e-12);
    EXPECT_NEAR(bcp_clamp[a], bs_clamp[a], 1e-12);
    EXPECT_NEAR(bcp1[a], csgt[a], 1e-15);
  }
  EXPECT_GT(std::fabs(bcp3[0] - bcp_clamp[0]) + std::fabs(bcp3[1] - bcp_clamp[1]), 1e-4);
  EXPECT_GT(std::fabs(bs3[0] - csgt[0]) + std::fabs(bs3[1] - csgt[1]), 1e-4);
}

TEST_F(ClosedShell, KernelRefusals) {
  auto& V = VESPILO;
  using Kernel = void (*)(double, double, double, double*, double*, int, double*, bool);
  const Kernel kernels[] = {CTOCDMO, CTOCDDM, UCTOCDMO, UCTOCDDM};
  double TA[36], TB[36], co[3] = {0, 0, 0};
  for (Kernel k : kernels) {
    V.counts.NBCP = 0;
    auto s = capture_stop([&] { k(0.1, 0.2, 0.3, TA, TB, -4, co, false); });
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(s.out,
              "***WARNING CSGT-BCP: ASA for BCP not available\n"
              "please redo skarvelin using -bcp option\n");
    V.counts.NBCP = 1;
    for (int meth : {-4, -3, -2}) {
      s = capture_stop([&] { k(0.1, 0.2, 0.3, TA, TB, meth, co, true); });
      EXPECT_EQ(s.code, 1) << meth;
      EXPECT_EQ(s.out, " CSGT DERIV in progress\n") << meth;
    }
  }
}

// ---------------------------------------------------------- Larmor current

// A closed-shell atom of s functions with its nucleus at the origin and no
// L response: in the CO gauge about the nucleus J = (rho/2) r x B, rho the
// total density; every cell method picks the nucleus too.
TEST(Larmor, SOnlyAtomInTheCommonOriginGauge) {
  using data::kfix::Shell;
  data::kfix::load_basis({{{0, 0, 0}, 0, {5.0, 1.2, 0.3}, {0.3, 0.5, 0.4}},
                          {{0, 0, 0}, 0, {0.6}, {1.0}},
                          {{0, 0, 0}, 0, {0.15}, {1.0}}});
  const int nocc = 2;
  data::kfix::set_closed_shell(data::kfix::orthonormal_orbitals(nocc, 5), nocc);
  set_atoms({{0, 0, 0}}, 0);
  const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * nocc * 3;
  set_first_order(std::vector<double>(n1, 0.0), random_vec(n1, 9));
  const double B[3] = {0.48, -0.6, 0.64};
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (int meth : {-3, -2, -1, 0})
      for (const Vec3& r : sample_points()) {
        double rho[4];
        const double total = data::RODR(r[0], r[1], r[2], rho, 0);
        const double want[3] = {0.5 * total * (r[1] * B[2] - r[2] * B[1]),
                                0.5 * total * (r[2] * B[0] - r[0] * B[2]),
                                0.5 * total * (r[0] * B[1] - r[1] * B[0])};
        double co[3] = {0, 0, 0}, J[3], Jpara[3];
        JBDR(r[0], r[1], r[2], J, B, 0, meth, co, false);
        JBDR(r[0], r[1], r[2], Jpara, B, 1, meth, co, false);
        for (int j = 0; j < 3; ++j) {
          EXPECT_NEAR(J[j], want[j], 1e-14) << meth << " " << dm;
          EXPECT_NEAR(Jpara[j], 0.0, 1e-15) << meth << " " << dm;
        }
      }
  }
}

// ------------------------------------------------------------ unrestricted

class Unrestricted : public ::testing::Test {
 protected:
  void SetUp() override {
    closed_shell_sample(nocc_);
    nb_ = VESPILO.counts.NBASIS;
    C_ = VESPILO.mos.C0;
    C_.resize(std::size_t(nb_) * nocc_);
    CL_ = VESPILO.c1.CL_PT;
    CP_ = VESPILO.c1.CP_PT;
  }
  // Spin-orbital array (nb, 2 nocc, 3) with both halves equal to a
  // closed-shell (nb, nocc, 3) one.
  std::vector<double> doubled(const std::vector<double>& C1) const {
    std::vector<double> out(std::size_t(nb_) * 2 * nocc_ * 3);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 2 * nocc_; ++k)
        for (int mu = 0; mu < nb_; ++mu)
          out[mu + nb_ * (k + 2 * nocc_ * std::size_t(c))] =
              C1[mu + nb_ * (k % nocc_ + nocc_ * std::size_t(c))];
    return out;
  }
  void load_equal_spins() { unrestricted_sample(C_, nocc_, C_, nocc_, doubled(CL_), doubled(CP_)); }
  const int nocc_ = 3;
  int nb_ = 0;
  std::vector<double> C_, CL_, CP_;
};

TEST_F(Unrestricted, EqualSpinsReproduceTheClosedShellTensor) {
  std::vector<Result> closed;
  for (int meth : kGaugeMethods)
    for (bool ider : {false, true})
      for (bool dm : {false, true})
        if (!(ider && becke_family(meth))) closed.push_back(eval(sample_points()[3], meth, ider, dm));
  load_equal_spins();
  std::size_t n = 0;
  for (int meth : kGaugeMethods)
    for (bool ider : {false, true})
      for (bool dm : {false, true})
        if (!(ider && becke_family(meth)))
          expect_same(eval(sample_points()[3], meth, ider, dm), closed[n++], ider, 1e-12,
                      label(meth, ider, sample_points()[3]) + (dm ? " DM" : " MO"));
}

TEST_F(Unrestricted, RoutesAgreeForDifferentSpins) {
  const int na = 3, nbeta = 2;
  const std::vector<double> Ca = data::kfix::orthonormal_orbitals(na, 21);
  const std::vector<double> Cb = data::kfix::orthonormal_orbitals(nbeta, 22);
  const std::size_t n1 = std::size_t(nb_) * (na + nbeta) * 3;
  unrestricted_sample(Ca, na, Cb, nbeta, random_vec(n1, 23), random_vec(n1, 24));
  for (int meth : kGaugeMethods)
    for (bool ider : {false, true}) {
      if (ider && becke_family(meth)) continue;
      for (const Vec3& r : sample_points())
        expect_same(eval(r, meth, ider, true), eval(r, meth, ider, false), ider, 1e-11,
                    label(meth, ider, r));
    }
}

// Without the beta orbitals each alpha orbital weighs 1/2: the CO tensor,
// linear in the orbital terms, is half the closed-shell one.
TEST_F(Unrestricted, AlphaOrbitalsAloneWeighOneHalf) {
  const Vec3& r = sample_points()[0];
  const Result closed = eval(r, 0, true, false);
  load_equal_spins();
  for (int k = nocc_; k < 2 * nocc_; ++k) VESPILO.mos.SEL[k] = 0;
  const Result half = eval(r, 0, true, false);
  for (int e = 0; e < 36; ++e) {
    EXPECT_NEAR(2.0 * half.t.TA[e], closed.t.TA[e], 1e-13);
    EXPECT_NEAR(2.0 * half.t.TB[e], closed.t.TB[e], 1e-13);
  }
}

}  // namespace
}  // namespace karvo::current
