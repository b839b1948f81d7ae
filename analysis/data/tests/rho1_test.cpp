/*
 * Checks the first-order densities, their tensors about an origin R, and the projection PROJCOND.
 * The densities come by two routes, from the packed matrices DR_PS or from C0 with first-order
 * coefficients, and the tests hold these against each other, a closed form and finite differences.
 * All input sits in the global VESPILO, which the fixture rebuilds for each test and which single
 * tests then alter. A density has 3 values and a tensor 9, each followed by three derivative
 * blocks of that size.
 */
#include "analysis/data/rho1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "analysis/data/tests/pointdata.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"

namespace karvo::data {
namespace {

using namespace pointdata;
using testing_support::capture_stop;

using Density = void (*)(double, double, double, double*, bool);
using Tensor = void (*)(double, double, double, double*, const double*, bool);

class Rho1Test : public ::testing::Test {
 protected:
  // The order matters: the basis replaces the module, the orbitals set NOCC and C0, and
  // set_electric() and set_l0() size their coefficients from NOCC. set_electric() also builds
  // DR_PS from C0, so C0 has to be final by then.
  void SetUp() override {
    set_sample_basis();
    set_closed_shell(3, 5);
    set_electric();
    set_l0();
  }
  void TearDown() override { VESPILO = Vespilo{}; }
};

// D_c = sum_i C0 C^c^T + C^c C0^T over all occupied orbitals: both routes
// give the same densities, derivatives and tensors.
TEST_F(Rho1Test, DensityMatrixAndOrbitalRoutesAgree) {
  // An origin away from the sample centres, with three different components, so that swapped axes
  // would show.
  const double R[3] = {0.25, -0.5, 0.75};
  for (const auto& p : POINTS) {
    double dm[12], mo[12], kdm[36], kmo[36];
    ROEDRDM(p[0], p[1], p[2], dm, true);
    ROEDRMO(p[0], p[1], p[2], mo, true);
    expect_close(dm, mo, 12, 1e-12, "RHO");
    TENS_RODM(p[0], p[1], p[2], kdm, R, true);
    TENS_ROMO(p[0], p[1], p[2], kmo, R, true);
    expect_close(kdm, kmo, 36, 1e-12, "K");
  }
}

// One s function chi = c exp(-a r^2), one orbital: RHO_c = w C0 C1_c chi^2
// with w = 4 (R) or 2 (L0), and d_l chi = -2 a r_l chi.
TEST_F(Rho1Test, OnePrimitiveMatchesTheClosedForm) {
  const double a = 0.8, c = 0.6, c0 = 0.7;
  const double cr[3] = {0.3, -0.5, 0.9}, cl[3] = {-0.2, 0.4, 0.1};
  set_basis({{"H ", 0.0, 0.0, 0.0, 1.0}}, {{0, 0, 0, 0, {{a, c}}}});
  set_closed_shell(1, 1);
  // Replaces the coefficient set_closed_shell() wrote, so the matrix below is built by hand from
  // the same c0.
  C0(0, 0) = c0;
  VESPILO.avail.R_PS = VESPILO.avail.L_0S = true;
  VESPILO.c1.CR_PS.assign(cr, cr + 3);
  VESPILO.c1.CL_0S.assign(cl, cl + 3);
  // With one basis function each packed matrix is a single number, C0 C1 + C1 C0. For component 0
  // that is 2 * 0.7 * 0.3 = 0.42, and twice this gives the factor 4 C0 C1 = 0.84 of the orbital
  // route.
  VESPILO.dm1.DR_PS = {2 * c0 * cr[0], 2 * c0 * cr[1], 2 * c0 * cr[2]};
  struct Route {
    const char* name;
    Density f;
    const double* c1;
    double w;
  };
  const Route routes[] = {
      {"ROEDRMO", ROEDRMO, cr, 4}, {"ROEDRDM", ROEDRDM, cr, 4}, {"JL0DRMO", JL0DRMO, cl, 2}};
  const double r[3] = {0.3, -0.45, 0.6};
  const double chi = c * std::exp(-a * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
  for (const Route& rt : routes) {
    double rho[12];
    rt.f(r[0], r[1], r[2], rho, true);
    double want[12];
    for (int k = 0; k < 3; ++k) {
      want[k] = rt.w * c0 * rt.c1[k] * chi * chi;
      // Product rule on chi^2: d_l chi^2 = 2 chi d_l chi. The derivative along l of component k
      // sits at 3 (l + 1) + k.
      for (int l = 0; l < 3; ++l)
        want[3 * (l + 1) + k] = rt.w * c0 * rt.c1[k] * 2 * chi * (-2 * a * r[l] * chi);
    }
    expect_close(rho, want, 12, 1e-13, rt.name);
  }
}

TEST_F(Rho1Test, DerivativesMatchFiniteDifferences) {
  const Density densities[] = {ROEDRDM, ROEDRMO, JL0DRMO};
  for (Density f : densities)
    expect_blocks_match_fd([f](double x, double y, double z, double* o) { f(x, y, z, o, true); },
                           3, "density");
  const double R[3] = {0.1, 0.2, -0.3};
  const Tensor tensors[] = {TENS_JL0, TENS_RODM, TENS_ROMO};
  for (Tensor t : tensors)
    expect_blocks_match_fd(
        [t, &R](double x, double y, double z, double* o) { t(x, y, z, o, R, true); }, 9, "tensor");
}

// The tensor is (r - R)_j RHO_c, stored at j + 3 c. At r = R the value vanishes, and in the
// derivative along l only the term with j = l survives, leaving RHO_c itself. For l = 1, j = 1, c
// = 2 the entry K[25] must equal rho[2].
TEST_F(Rho1Test, TensorAtItsOrigin) {
  const auto& p = POINTS[1];
  const Tensor tensors[] = {TENS_JL0, TENS_RODM, TENS_ROMO};
  // In the same order as the tensors, since the loop pairs each tensor with its density by index.
  const Density densities[] = {JL0DRMO, ROEDRDM, ROEDRMO};
  for (int t = 0; t < 3; ++t) {
    double K[36], rho[12];
    tensors[t](p[0], p[1], p[2], K, p.data(), true);
    densities[t](p[0], p[1], p[2], rho, false);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(K[k], 0.0);
    for (int l = 0; l < 3; ++l)
      for (int j = 0; j < 3; ++j)
        for (int c = 0; c < 3; ++c)
          EXPECT_DOUBLE_EQ(K[9 * (l + 1) + j + 3 * c], j == l ? rho[c] : 0.0);
  }
}

TEST_F(Rho1Test, WithoutDerivativesOnlyThreeValuesAreWritten) {
  const Density densities[] = {ROEDRDM, ROEDRMO, JL0DRMO};
  for (Density f : densities) {
    double rho[12];
    std::fill(rho, rho + 12, 1e300);
    f(0.1, 0.2, 0.3, rho, false);
    // The first three entries must be overwritten and the other nine must keep the marker.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(rho[k] == 1e300, k >= 3) << k;
  }
}

TEST_F(Rho1Test, NoSelectedOrbitalGivesZeroOnTheOrbitalRoute) {
  // Clears the flags only; the coefficients and DR_PS stay loaded.
  std::fill(VESPILO.mos.SEL.begin(), VESPILO.mos.SEL.end(), 0);
  for (Density f : {ROEDRMO, JL0DRMO}) {
    double rho[12];
    f(0.1, 0.2, 0.3, rho, true);
    for (double v : rho) EXPECT_EQ(v, 0.0);
  }
  double rho[12];  // the density matrices ignore the flags
  ROEDRDM(0.1, 0.2, 0.3, rho, true);
  EXPECT_NE(rho[0], 0.0);
}

// The condition is G[8] + sum G[k] Y[k] = 0 over the components that meth lets move, the first 2
// or all 8. With two, Y starts at (-1.1, -0.8), the sum is -0.55 + 1.0 + 3.0 = 3.45 and |G|^2 is
// 1.8125, so Y moves by -1.903 G.
TEST(ProjcondTest, MovesYOntoTheConditionAlongG) {
  struct Case {
    int meth, n;  // components moved
  };
  for (Case c : {Case{1100, 2}, Case{1504, 2}, Case{14, 8}, Case{0, 8}}) {
    SCOPED_TRACE(c.meth);
    const double G[9] = {0.5, -1.25, 2.0, 0.75, -0.5, 1.5, -2.0, 0.25, 3.0};
    double Y[8], Y0[8];
    for (int k = 0; k < 8; ++k) Y[k] = Y0[k] = 0.3 * k - 1.1;
    PROJCOND(G, Y, c.meth);
    double cond = G[8];
    for (int k = 0; k < c.n; ++k) cond += G[k] * Y[k];
    EXPECT_NEAR(cond, 0.0, 1e-14);
    // The step is a multiple of G: the nearest point on the hyperplane.
    const double lambda = (Y0[0] - Y[0]) / G[0];
    // Components beyond c.n must not move, whatever their entry in G.
    for (int k = 0; k < 8; ++k)
      EXPECT_NEAR(Y0[k] - Y[k], k < c.n ? lambda * G[k] : 0.0, 1e-14) << k;
  }
  // With a zero gradient no step can meet the condition, and dividing by |G|^2 would fail; Y has
  // to come back unchanged.
  const double G0[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1.0};
  double Y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PROJCOND(G0, Y, 0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Y[k], k + 1.0);
}

TEST_F(Rho1Test, FailuresStopWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    Density f;
    int code;
    std::string out;
  };
  // Changes the two flags and leaves the closed-shell arrays in place, so the stop can come only
  // from the flags.
  auto unrestricted = [] {
    VESPILO.counts.RCS = false;
    VESPILO.counts.UNR = true;
  };
  // R_PS and DR_PS are spoiled separately: the flag without the matrix must stop the routine just
  // as the missing flag does.
  const Case cases[] = {
      {"ROEDRDM open shell", unrestricted, ROEDRDM, 1,
       "ROEDRDM: not restricted closed shell data\n"},
      {"ROEDRDM no D^(R)+1", [] { VESPILO.avail.R_PS = false; }, ROEDRDM, 1,
       "ROEDRDM: I-order dipole momentum density matrix\n         D^(R)+1 not available\n"},
      {"ROEDRDM only coefficients", [] { VESPILO.dm1.DR_PS.clear(); }, ROEDRDM, 1,
       "ROEDRDM: I-order dipole momentum density matrix\n         D^(R)+1 not available\n"},
      {"ROEDRMO open shell", unrestricted, ROEDRMO, 1,
       "ROEDRMO: not restricted closed shell data\n"},
      {"ROEDRMO no C^(R)+1", [] { VESPILO.c1.CR_PS.clear(); }, ROEDRMO, 1,
       "ROEDRMO: I-order dipole momentum coefficients\n         C^(R)+1 are not available\n"},
      {"JL0DRMO open shell", unrestricted, JL0DRMO, 1,
       "***ERROR: not restricted closed shell data\n"},
      {"JL0DRMO no C^(L)0", [] { VESPILO.avail.L_0S = false; }, JL0DRMO, 1,
       "***ERROR: I-order angular momentum coefficients\n          C^(L)0 are not available\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called by hand because all cases run inside one test; it undoes what the previous spoil
    // changed.
    SetUp();
    c.spoil();
    auto r = capture_stop([&] {
      double rho[12];
      c.f(0.1, 0.2, 0.3, rho, true);
    });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
  }
  // The tensor builders stop the same way.
  VESPILO.c1.CR_PS.clear();
  // The last case left closed-shell data, so the missing coefficients are what stops the call. The
  // message carries the name of the density routine, not of the tensor builder.
  auto r = capture_stop([] {
    double K[36], R[3] = {0, 0, 0};
    TENS_ROMO(0.1, 0.2, 0.3, K, R, true);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "ROEDRMO: I-order dipole momentum coefficients\n         C^(R)+1 are not available\n");
}

}  // namespace
}  // namespace karvo::data
