/*
 * Checks the density kernels and the quantities built on them by comparing independent ways to the
 * same number: density matrix against orbitals, analytic against finite-difference derivatives,
 * unrestricted against closed-shell data, and closed forms for one Gaussian. The routines under
 * test read the global VESPILO, so each test first installs a basis and orbitals through the kfix
 * helpers and then evaluates at chosen points. VESPILO.switches.USE_DM selects the route taken by
 * the dispatching calls such as RODR and URODRX. Reference values have to be collected before
 * another set_ call replaces the installed data. Wrong input ends in a stop, which capture_stop
 * turns into an exit code and text that can be compared.
 */
#include "analysis/data/density.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/nci.h"
#include "analysis/data/numderiv.h"
#include "analysis/data/tests/kernel_fixture.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"

namespace karvo::data {
namespace {

using testing_support::capture_stop;

// SpinDensityOfUnequalSpins relies on this value: it fills NOCC - 2 = 3 beta orbitals and then
// takes the unpaired ones from column 3 on. A change here needs that offset changed too.
constexpr int NOCC = 5;
// Apart from the origin, the coordinates of a point all differ in magnitude, so mixed-up axes do
// not cancel out.
const double PTS[][3] = {{0.0, 0.0, 0.0}, {0.35, -0.2, 0.45}, {1.2, -0.4, 0.9}, {-1.3, 0.7, -0.2}};

// Closed-shell sample: NOCC orthonormal orbitals and two virtual columns.
std::vector<double> closed_shell() {
  // The basis goes in first because orthonormal_orbitals gets no basis argument and depends on the
  // one already loaded.
  kfix::load_basis(kfix::sample_shells());
  std::vector<double> C = kfix::orthonormal_orbitals(NOCC, 11);
  kfix::set_closed_shell(C, NOCC, 2);
  return C;
}

// Largest magnitude in v, but at least 1. A tolerance multiplied by it is relative for large data
// and absolute for small: with tol 1e-12, a largest entry of 40 allows 4e-11, while entries all
// below 1 allow 1e-12.
double scale_of(const double* v, int n) {
  double s = 1.0;
  for (int k = 0; k < n; ++k) s = std::max(s, std::abs(v[k]));
  return s;
}

// One scale serves all n components, so a tiny component is judged against the largest one of
// either array, not against itself.
void expect_close(const double* a, const double* b, int n, double tol, const std::string& what) {
  const double s = std::max(scale_of(a, n), scale_of(b, n));
  for (int k = 0; k < n; ++k) EXPECT_NEAR(a[k], b[k], tol * s) << what << " component " << k;
}

TEST(Density, RoutesAgreeWhenMatrixIsFromOrbitals) {
  closed_shell();
  for (const auto& p : PTS) {
    double dm[20], mo[20];
    const double vdm = RODRDM(p[0], p[1], p[2], dm, 3);
    const double vmo = RODRMO(p[0], p[1], p[2], mo, 3);
    // The return value has to be the very number stored as component 0, hence exact equality and
    // no tolerance.
    EXPECT_EQ(vdm, dm[0]);
    EXPECT_EQ(vmo, mo[0]);
    expect_close(dm, mo, 20, 1e-12, "DM vs MO");
    // Without this, two routes that both returned zeros would pass the comparison above.
    EXPECT_GT(mo[0], 0.0);
  }
}

// The analytic derivatives of the density against central differences of
// the analytic components one order below (a check independent of the
// product rule the kernels use).
TEST(Density, DerivativesMatchFiniteDifferences) {
  closed_shell();
  const double h = 1e-3;
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const auto& p : PTS) {
      double r[20];
      RODR(p[0], p[1], p[2], r, 3);
      for (int k = 1; k < 20; ++k) {
        const Comp c = COMP[k];
        const int cnt[3] = {c.nx, c.ny, c.nz};
        // Picks the first axis with a non-zero count and lowers it by one, so component k is the
        // derivative along a of component j. For xyz, counts (1,1,1) give a = 0 and low = (0,1,1):
        // yz is differenced along x. Starting at k = 1 matters, since component 0 has no count to
        // lower.
        const int a = cnt[0] ? 0 : cnt[1] ? 1 : 2;
        int low[3] = {c.nx, c.ny, c.nz};
        --low[a];
        const int j = comp_index(low[0], low[1], low[2]);
        auto f = [&](double s) {
          double q[3] = {p[0], p[1], p[2]}, out[20];
          q[a] += s;
          RODR(q[0], q[1], q[2], out, 3);
          return out[j];
        };
        // Five-point central formula with an error of order h^4. For f(s) = s the numerator is -2h
        // + 8h + 8h - 2h = 12h, which gives slope 1.
        const double fd = (-f(2 * h) + 8 * f(h) - 8 * f(-h) + f(-2 * h)) / (12 * h);
        EXPECT_NEAR(r[k], fd, 1e-7 * scale_of(r, 20)) << "component " << k << " dm " << dm;
      }
    }
  }
}

TEST(Density, SelectionChangesOnlyTheOrbitalRoute) {
  closed_shell();
  const double* p = PTS[1];
  double dm0[20], mo0[20], dm1[20], mo1[20];
  RODRDM(p[0], p[1], p[2], dm0, 3);
  RODRMO(p[0], p[1], p[2], mo0, 3);
  // SEL is indexed from 0, so these are the second and fourth orbitals, the columns that start at
  // NBASIS and 3 * NBASIS in C0.
  VESPILO.mos.SEL[1] = 0;
  VESPILO.mos.SEL[3] = 0;
  RODRDM(p[0], p[1], p[2], dm1, 3);
  RODRMO(p[0], p[1], p[2], mo1, 3);
  // The density matrix already holds the sum over orbitals, so SEL must not alter a single bit of
  // this route.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(dm1[k], dm0[k]);
  // What went missing is exactly the two dropped orbitals.
  std::vector<double> C(VESPILO.mos.C0);
  // The vector starts at column 1 and the occupied count is 1, so only that orbital contributes. C
  // is a copy because this call installs new orbitals in VESPILO.
  kfix::set_closed_shell(
      std::vector<double>(C.begin() + VESPILO.counts.NBASIS, C.end()), 1, 0);  // orbital 1 alone
  VESPILO.counts.NOCC = 1;
  double o1[20];
  RODRMO(p[0], p[1], p[2], o1, 3);
  std::vector<double> C3(C.begin() + 3 * VESPILO.counts.NBASIS, C.end());
  kfix::set_closed_shell(C3, 1, 0);
  double o3[20];
  RODRMO(p[0], p[1], p[2], o3, 3);
  double sum[20];
  // The density and its derivatives are sums over orbitals, so the partial results add up
  // component by component.
  for (int k = 0; k < 20; ++k) sum[k] = mo1[k] + o1[k] + o3[k];
  expect_close(sum, mo0, 20, 1e-13, "dropped orbitals");
  // Shows that the dropped orbitals really contribute at this point; otherwise the sum check could
  // pass with nothing removed.
  EXPECT_LT(mo1[0], mo0[0]);
}

TEST(Density, UnrestrictedWithEqualSpinsIsClosedShell) {
  const std::vector<double> C = closed_shell();
  std::vector<std::vector<double>> closed;
  for (const auto& p : PTS) {
    closed.emplace_back(20);
    RODRMO(p[0], p[1], p[2], closed.back().data(), 3);
  }
  // The closed-shell references are complete by now, as they must be: RODRMO stops once the data
  // are unrestricted.
  kfix::set_unrestricted(C, NOCC, C, NOCC);
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (std::size_t n = 0; n < std::size(PTS); ++n) {
      const double* p = PTS[n];
      double rho[20], spin[20];
      URODRX(p[0], p[1], p[2], rho, spin, 3);
      expect_close(rho, closed[n].data(), 20, 1e-12, dm ? "DM rho" : "MO rho");
      // Spin is a difference of two nearly equal densities, so its rounding error follows the size
      // of rho, which therefore sets the scale.
      for (int k = 0; k < 20; ++k) EXPECT_NEAR(spin[k], 0.0, 1e-14 * scale_of(rho, 20)) << k;
    }
  }
}

TEST(Density, SpinDensityOfUnequalSpins) {
  const std::vector<double> C = closed_shell();
  kfix::set_unrestricted(C, NOCC, C, NOCC - 2);  // two alpha orbitals unpaired
  const double* p = PTS[1];
  double rho[20], spin[20], rdm[20], sdm[20];
  // URODR is the orbital route and URODRDM the density matrix route, so their agreement covers
  // unequal spins as well.
  URODR(p[0], p[1], p[2], rho, spin, 3);
  URODRDM(p[0], p[1], p[2], rdm, sdm, 3);
  expect_close(rho, rdm, 20, 1e-12, "rho");
  expect_close(spin, sdm, 20, 1e-12, "spin");
  // Spin density = the squares of the unpaired orbitals 3 and 4.
  kfix::set_closed_shell(std::vector<double>(C.begin() + 3 * VESPILO.counts.NBASIS, C.end()), 2);
  double pair[20];
  RODRMO(p[0], p[1], p[2], pair, 3);
  // RODRMO puts two electrons in each orbital, whereas the unpaired alpha orbitals hold one each.
  for (int k = 0; k < 20; ++k) pair[k] *= 0.5;
  expect_close(spin, pair, 20, 1e-13, "unpaired");
}

// Components above the requested order are left alone.
TEST(Density, FillsRequestedComponentsOnly) {
  closed_shell();
  double full[20];
  RODRMO(0.3, 0.2, 0.1, full, 3);
  using Closed = double (*)(double, double, double, double*, int);
  for (Closed f : {Closed(RODRDM), Closed(RODRMO)})
    for (int d = 0; d <= 3; ++d) {
      double r[20];
      // The filler -7 reveals stray writes. For d = 1, components 0 to 3 must match the full
      // result and 4 to 19 must still be -7.
      std::fill(r, r + 20, -7.0);
      f(0.3, 0.2, 0.1, r, d);
      for (int k = 0; k < 20; ++k) {
        if (k < NCOMP_OF_DERIV[d])
          EXPECT_NEAR(r[k], full[k], 1e-12 * scale_of(full, 20)) << d << " " << k;
        else
          EXPECT_EQ(r[k], -7.0) << d << " " << k;
      }
    }
}

TEST(Density, LaplacianIsTraceOfHessian) {
  const std::vector<double> C = closed_shell();
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const auto& p : PTS) {
      double r[10];
      RODR(p[0], p[1], p[2], r, 2);
      // Components 4, 5 and 6 are xx, yy and zz, whose sum RODRX returns on its own.
      EXPECT_DOUBLE_EQ(RODRX(p[0], p[1], p[2]), r[4] + r[5] + r[6]);
    }
  }
  // Beta gets the alpha orbitals without the first, so the two spins differ and a total formed by
  // doubling one spin would fail. RODRX accepts both kinds of data, so the same call is checked
  // again.
  std::vector<double> Cb(C.begin() + VESPILO.counts.NBASIS, C.end());
  kfix::set_unrestricted(C, NOCC, Cb, NOCC - 1);
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const auto& p : PTS) {
      double r[10], s[10];
      URODRX(p[0], p[1], p[2], r, s, 2);
      EXPECT_DOUBLE_EQ(RODRX(p[0], p[1], p[2]), r[4] + r[5] + r[6]);
    }
  }
}

// Trapezoidal sums converge spectrally for Gaussians: a 0.2 bohr grid
// integrates the density to the electron count.
TEST(Density, IntegratesToElectronCount) {
  closed_shell();
  const double h = 0.2, lo[3] = {-8.8, -8.4, -8.6}, hi[3] = {9.2, 9.1, 8.9};
  // One element is enough because order 0 writes component 0 only.
  double sum = 0.0, r[1];
  for (double x = lo[0]; x <= hi[0]; x += h)
    for (double y = lo[1]; y <= hi[1]; y += h)
      for (double z = lo[2]; z <= hi[2]; z += h) sum += RODRMO(x, y, z, r, 0);
  // The cell volume is h^3 = 0.008 and the expected count is 2 * 5 = 10. Equal weights suffice
  // since the density is negligible at the faces of the box.
  EXPECT_NEAR(sum * h * h * h, 2.0 * NOCC, 1e-4);
}

// One failing call: setup installs the data and runs outside the capture, call is what must stop,
// and message is the expected text without its final newline.
struct StopCase {
  std::string name;
  std::function<void()> setup;
  std::function<void()> call;
  std::string message;
};

TEST(Density, FailuresStopWithTheirMessages) {
  double r[20], s[20];
  auto cs = [] { closed_shell(); };
  auto us = [] {
    const std::vector<double> C = closed_shell();
    kfix::set_unrestricted(C, NOCC, C, NOCC);
  };
  // Entries spoil global state by clearing arrays or turning USE_DM on, so every setup begins with
  // cs or us to reinstall the data. The URODRX entry comes right after one that sets USE_DM and
  // expects the orbital route, so it depends on that reinstall turning the switch off again.
  const std::vector<StopCase> cases = {
      {"RODRDM kind", us, [&] { RODRDM(0, 0, 0, r, 0); }, "***ERROR: not restricted closed shell data"},
      {"RODRDM alloc", [&] { cs(); VESPILO.dm0.D0.clear(); }, [&] { RODRDM(0, 0, 0, r, 0); },
       "***ERROR: density matrix not allocated"},
      {"RODRDM deriv 4", cs, [&] { RODRDM(0, 0, 0, r, 4); }, "# RODRDM: derivative not allowed"},
      {"RODRDM deriv -1", cs, [&] { RODRDM(0, 0, 0, r, -1); }, "# RODRDM: derivative not allowed"},
      {"RODRMO kind", us, [&] { RODRMO(0, 0, 0, r, 0); }, "***ERROR: not restricted closed shell data"},
      {"RODRMO alloc", [&] { cs(); VESPILO.mos.C0.clear(); }, [&] { RODRMO(0, 0, 0, r, 0); },
       "***ERROR: MOs not allocated"},
      {"RODRMO deriv", cs, [&] { RODRMO(0, 0, 0, r, 4); }, "# RODRMO: derivative not allowed"},
      {"URODRDM kind", cs, [&] { URODRDM(0, 0, 0, r, s, 0); }, "***ERROR: not unrestricted data"},
      {"URODRDM alloc", [&] { us(); VESPILO.dm0.D0B.clear(); }, [&] { URODRDM(0, 0, 0, r, s, 0); },
       "***ERROR: alpha and beta dens mat not allocated"},
      {"URODRDM deriv", us, [&] { URODRDM(0, 0, 0, r, s, -1); }, "# URODRDM: derivative not allowed"},
      {"URODR kind", cs, [&] { URODR(0, 0, 0, r, s, 0); }, "***ERROR: not unrestricted data"},
      {"URODR deriv", us, [&] { URODR(0, 0, 0, r, s, 4); }, "# URODR: DERIV value not allowed"},
      // The checks run in the table's order: data kind before the others.
      {"kind first", [&] { us(); VESPILO.dm0.D0.clear(); }, [&] { RODRDM(0, 0, 0, r, 9); },
       "***ERROR: not restricted closed shell data"},
      {"RODR routes to DM", [&] { cs(); VESPILO.switches.USE_DM = true; }, [&] { RODR(0, 0, 0, r, 5); },
       "# RODRDM: derivative not allowed"},
      {"URODRX routes to MO", us, [&] { URODRX(0, 0, 0, r, s, 5); }, "# URODR: DERIV value not allowed"},
      {"LAPRDN deriv", cs, [&] { LAPRDN(0, 0, 0, r, 3); }, " DERIV CAN BE ONLY 1,2 "},
      {"NCI kind", us, [&] { double q; NCI(0, 0, 0, q); }, "***ERROR: not restricted closed shell data"},
      {"UNCI kind", cs, [&] { double q; UNCI(0, 0, 0, q); }, "***ERROR: not unrestricted data"},
      {"TKEDR kind", us, [&] { TKEDR(0, 0, 0); }, "***ERROR: not restricted closed shell data"},
      {"UTKEDR kind", cs, [&] { UTKEDR(0, 0, 0); }, "***ERROR: not unrestricted data"},
      {"JBDRNUM deriv", cs, [&] { JBDRNUM(0, 0, 0, r, 4); }, " DERIV CAN BE ONLY 1,2 OR 3 "},
      {"JBDRNUM kind", us, [&] { JBDRNUM(0, 0, 0, r, 1); }, "***ERROR: not restricted closed shell data"},
  };
  for (const StopCase& c : cases) {
    c.setup();
    const auto res = capture_stop(c.call);
    EXPECT_EQ(res.code, 1) << c.name;
    // The whole output is compared, so an extra line printed before the stop also fails.
    EXPECT_EQ(res.out, c.message + "\n") << c.name;
  }
}

// ---- Laplacian, NCI and kinetic energy density ----

TEST(Laprdn, GradientMatchesThirdDerivatives) {
  closed_shell();
  for (const auto& p : PTS) {
    double r[20], out[10];
    RODR(p[0], p[1], p[2], r, 3);
    std::fill(out, out + 10, -7.0);
    const double L = LAPRDN(p[0], p[1], p[2], out, 1);
    EXPECT_EQ(L, out[0]);
    EXPECT_DOUBLE_EQ(L, r[4] + r[5] + r[6]);
    // Gradient of the Laplacian from third derivatives: the x entry is xxx + xyy + xzz, and y and
    // z follow the same pattern. The mixed xyz component, index 19, takes no part.
    const double grad[3] = {r[10] + r[15] + r[17], r[11] + r[13] + r[18], r[12] + r[14] + r[16]};
    const double sc = scale_of(grad, 3);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[1 + a], grad[a], 1e-6 * sc) << a;
    // Order 1 fills the value and three gradient entries; the second derivatives stay untouched.
    for (int k = 4; k < 10; ++k) EXPECT_EQ(out[k], -7.0);
  }
}

// Second derivatives of L against central differences of the analytic
// gradient of L.
TEST(Laprdn, SecondDerivativesMatchDifferencesOfAnalyticGradient) {
  closed_shell();
  auto grad = [](double x, double y, double z, int a) {
    double r[20];
    RODR(x, y, z, r, 3);
    const double g[3] = {r[10] + r[15] + r[17], r[11] + r[13] + r[18], r[12] + r[14] + r[16]};
    return g[a];
  };
  // Axis pairs in the order of out[4] to out[9]: xx, yy, zz, xy, xz, yz. For k = 3 the pair (0, 1)
  // differences dL/dx along y and is compared with out[7].
  const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  const double h = 1e-4;
  for (const auto& p : PTS) {
    double out[10];
    LAPRDN(p[0], p[1], p[2], out, 2);
    double ref[6];
    for (int k = 0; k < 6; ++k) {
      const int a = pairs[k][0], b = pairs[k][1];
      double q[3] = {p[0], p[1], p[2]}, s[3] = {p[0], p[1], p[2]};
      q[b] += h;
      s[b] -= h;
      ref[k] = (grad(q[0], q[1], q[2], a) - grad(s[0], s[1], s[2], a)) / (2 * h);
    }
    const double sc = scale_of(ref, 6);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[4 + k], ref[k], 1e-4 * sc) << k;
  }
}

// One s Gaussian: rho = 2 N^2 exp(-2 a r^2) in closed form.
struct SGauss {
  double a = 0.6, N = 0.8;
  // The orbital N exp(-a r^2) is doubly occupied, which gives the factor 2 and the doubled
  // exponent. N is used as it stands, so load() must install a function of that same amplitude.
  double rho(double r) const { return 2 * N * N * std::exp(-2 * a * r * r); }
  void load() const {
    kfix::load_basis({{{0.0, 0.0, 0.0}, 0, {a}, {N}}}, false);
    kfix::set_closed_shell({1.0}, 1);
  }
};

TEST(Nci, SingleGaussianInClosedForm) {
  const SGauss g;
  g.load();
  const double pi = std::numbers::pi;
  // Outside the inflection the Hessian is (t, t, radial > 0), t < 0
  // repeated: lambda2 = t and SL2R = -rho; inside all three are negative.
  for (double r : {0.2, 1.1, 1.7}) {
    // The radial second derivative is (16 a^2 r^2 - 4 a) rho and changes sign at r = 1 / (2
    // sqrt(a)), about 0.645 here. So 0.2 lies inside the inflection, 1.1 and 1.7 outside.
    double sl2r = 0.0;
    const double s = NCI(r, 0.0, 0.0, sl2r);
    const double rho = g.rho(r), drho = -4 * g.a * r * rho;
    EXPECT_NEAR(sl2r, -rho, 1e-15 * rho);
    // The reduced density gradient, |grad rho| / (2 (3 pi^2)^(1/3) rho^(4/3)).
    EXPECT_NEAR(s, std::abs(drho) / (2 * std::cbrt(3 * pi * pi) * std::pow(rho, 4.0 / 3.0)),
                1e-12 * s);
    const double lap = (16 * g.a * g.a * r * r - 12 * g.a) * rho;
    const double CF = std::pow(3 * pi * pi, 2.0 / 3.0) * 0.3;
    // Gradient expansion of the kinetic energy density: the uniform-gas term, the squared-gradient
    // term and a sixth of the Laplacian, which is negative near the centre.
    const double tau = CF * std::pow(rho, 5.0 / 3.0) + drho * drho / (72 * rho) + lap / 6;
    EXPECT_NEAR(TKEDR(r, 0.0, 0.0), tau, 1e-12 * std::abs(tau));
  }
}

// Where rho vanishes s is capped and tau and SL2R are 0: far beyond the
// cut-off, and on the nodal plane of a p orbital (where the Hessian's
// middle eigenvalue is 0 as well).
TEST(Nci, VanishingDensityGivesFiniteValues) {
  const SGauss g;
  g.load();
  // A non-zero start value proves that NCI writes sl2r even where the density vanishes.
  double sl2r = 5.0;
  // At r = 40 the exponent is -2 * 0.6 * 1600 = -1920, far below what a double can represent, so
  // rho is exactly 0.
  EXPECT_EQ(NCI(40.0, 0.0, 0.0, sl2r), NCI_S_MAX);
  EXPECT_EQ(sl2r, 0.0);
  EXPECT_EQ(TKEDR(40.0, 0.0, 0.0), 0.0);

  kfix::load_basis({{{0.0, 0.0, 0.0}, 1, {0.6}, {1.0}}});
  std::vector<double> C(3, 0.0);
  C[0] = 1.0;  // p_x
  kfix::set_closed_shell(C, 1);
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    sl2r = 5.0;
    // On the plane x = 0 the p_x orbital is zero, and so are rho and its gradient; the plain
    // formula for s would be 0/0.
    const double s = NCI(0.0, 0.7, -0.3, sl2r);
    EXPECT_EQ(s, NCI_S_MAX);
    EXPECT_EQ(sl2r, 0.0);
    const double t = TKEDR(0.0, 0.7, -0.3);
    EXPECT_EQ(t, 0.0);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
  }
}

TEST(Nci, UnrestrictedWithEqualSpinsIsClosedShell) {
  const std::vector<double> C = closed_shell();
  std::vector<double> s, sl, t;
  for (const auto& p : PTS) {
    double q;
    s.push_back(NCI(p[0], p[1], p[2], q));
    sl.push_back(q);
    t.push_back(TKEDR(p[0], p[1], p[2]));
  }
  kfix::set_unrestricted(C, NOCC, C, NOCC);
  for (std::size_t n = 0; n < std::size(PTS); ++n) {
    const double* p = PTS[n];
    double q;
    EXPECT_NEAR(UNCI(p[0], p[1], p[2], q), s[n], 1e-12 * s[n]);
    // These tolerances are purely relative, without the floor of 1 that scale_of applies.
    EXPECT_NEAR(q, sl[n], 1e-14 * std::abs(sl[n]));
    EXPECT_NEAR(UTKEDR(p[0], p[1], p[2]), t[n], 1e-12 * std::abs(t[n]));
  }
}

// ---- Numerical derivatives ----

TEST(Jbdrnum, AgreesWithAnalyticDerivatives) {
  closed_shell();
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const auto& p : PTS) {
      double a[20], n[20];
      RODR(p[0], p[1], p[2], a, 3);
      const double v = JBDRNUM(p[0], p[1], p[2], n, 3);
      EXPECT_EQ(v, a[0]);
      // Indexed by derivative order, since each further numerical differentiation loses digits.
      // For xxy the order is 2 + 1 = 3 and the limit 1e-5; entry 0 is not used because k starts at
      // 1.
      const double tol[4] = {0.0, 1e-9, 1e-7, 1e-5};
      for (int k = 1; k < 20; ++k) {
        const int ord = COMP[k].nx + COMP[k].ny + COMP[k].nz;
        EXPECT_NEAR(n[k], a[k], tol[ord] * scale_of(a, 20)) << "component " << k << " dm " << dm;
      }
    }
  }
}

TEST(Jbdrnum, LowerOrdersLeaveTheRestAlone) {
  closed_shell();
  const double* p = PTS[1];
  double full[20];
  JBDRNUM(p[0], p[1], p[2], full, 3);
  for (int d : {-1, 0, 1, 2}) {
    double r[20];
    std::fill(r, r + 20, -7.0);
    JBDRNUM(p[0], p[1], p[2], r, d);
    // Orders -1, 0 and 1 all fill the value and gradient, and order 2 fills ten components. Those
    // filled must equal the order 3 results exactly, so a lower order may not change how they are
    // computed.
    const int n = d == 2 ? 10 : 4;
    for (int k = 0; k < 20; ++k) {
      if (k < n)
        EXPECT_EQ(r[k], full[k]) << d << " " << k;
      else
        EXPECT_EQ(r[k], -7.0) << d << " " << k;
    }
  }
}

}  // namespace
}  // namespace karvo::data
