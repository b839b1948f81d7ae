/*
 * Checks the strong-field density routines RODRB (closed shell) and URODRB (unrestricted) against
 * the ordinary densities of the real and imaginary orbitals, against a change of orbital phase and
 * against finite differences. Two more tests cover which components get written and how bad input
 * stops. All input goes through the global VESPILO, so each test first picks a shell type and
 * then, where needed, adds the imaginary coefficients; the fixture loads the sample basis before
 * and resets the module after.
 */
#include "analysis/data/strongfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "analysis/data/density.h"
#include "analysis/data/tests/pointdata.h"
#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"

namespace karvo::data {
namespace {

using namespace pointdata;
using testing_support::capture_stop;

class StrongFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { set_sample_basis(); }
  // VESPILO outlives the test, so a default value goes back in and no arrays or switches reach the
  // next test.
  void TearDown() override { VESPILO = Vespilo{}; }

  // The same wavefunction with C0 replaced by its imaginary parts.
  static void use_imaginary_as_real() { VESPILO.mos.C0 = VESPILO.mos.C0IMM; }
};

// |psi|^2 = Re^2 + Im^2: the strong-field density is the sum of the ordinary
// densities of the real and of the imaginary orbitals, in all 20 components.
TEST_F(StrongFieldTest, DensityIsRealPlusImaginaryOrbitalDensity) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "unrestricted" : "closed shell");
    set_sample_basis();
    if (open)
      set_unrestricted(3, 2);
    else
      set_closed_shell(3, 5);
    set_imaginary();
    VESPILO.mos.SEL[1] = 0;  // a cleared orbital drops out of both sides
    // use_imaginary_as_real overwrites C0, so each point starts again from this copy. Without it
    // the second point would already have C0IMM in place of its real part.
    const Vespilo saved = VESPILO;
    for (const auto& p : POINTS) {
      double rho[20], spin[20], re[20], re_s[20], im[20], im_s[20];
      VESPILO = saved;
      if (open) {
        URODRB(p[0], p[1], p[2], rho, spin, 3);
        URODR(p[0], p[1], p[2], re, re_s, 3);
        use_imaginary_as_real();
        URODR(p[0], p[1], p[2], im, im_s, 3);
      } else {
        // The closed-shell routine also returns the density, which must equal component 0 exactly
        // and not just within the tolerance.
        EXPECT_EQ(RODRB(p[0], p[1], p[2], rho, 3), rho[0]);
        RODRMO(p[0], p[1], p[2], re, 3);
        use_imaginary_as_real();
        RODRMO(p[0], p[1], p[2], im, 3);
      }
      double want[20], want_s[20];
      for (int k = 0; k < 20; ++k) {
        want[k] = re[k] + im[k];
        want_s[k] = re_s[k] + im_s[k];
      }
      expect_close(rho, want, 20, 1e-12, "RHO");
      if (open) expect_close(spin, want_s, 20, 1e-12, "SPIN");
    }
  }
}

// A phase e^(i theta) per orbital (its own theta each) changes nothing.
TEST_F(StrongFieldTest, OrbitalPhasesLeaveEveryComponentUnchanged) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "unrestricted" : "closed shell");
    set_sample_basis();
    if (open)
      set_unrestricted(3, 2);
    else
      set_closed_shell(3, 5);
    set_imaginary();
    const auto& p = POINTS[0];
    double rho0[20], spin0[20], rho1[20], spin1[20];
    if (open)
      URODRB(p[0], p[1], p[2], rho0, spin0, 3);
    else
      RODRB(p[0], p[1], p[2], rho0, 3);
    Vespilo& V = VESPILO;
    for (int m = 0; m < V.counts.NMOTOT; ++m) {
      // The angles differ by orbital: 0.7 for m = 0, 2.0 for m = 1. Since c^2 + s^2 = 1, the
      // rotated pair keeps the orbital's re^2 + im^2.
      const double t = 0.7 + 1.3 * m, c = std::cos(t), s = std::sin(t);
      for (int i = 0; i < V.counts.NBASIS; ++i) {
        // Both old values are read before either is written; otherwise the new real part would
        // leak into C0IMM.
        const double re = C0(i, m), im = C0IMM(i, m);
        C0(i, m) = c * re - s * im;
        C0IMM(i, m) = s * re + c * im;
      }
    }
    if (open) {
      URODRB(p[0], p[1], p[2], rho1, spin1, 3);
      expect_close(spin1, spin0, 20, 1e-12, "SPIN");
    } else {
      RODRB(p[0], p[1], p[2], rho1, 3);
    }
    expect_close(rho1, rho0, 20, 1e-12, "RHO");
  }
}

TEST_F(StrongFieldTest, DerivativesMatchFiniteDifferences) {
  set_closed_shell(3, 5);
  set_imaginary();
  expect_components_match_fd([](double x, double y, double z, double* o) { RODRB(x, y, z, o, 3); },
                             20, "RODRB");
  set_sample_basis();
  set_unrestricted(3, 2);
  set_imaginary();
  expect_components_match_fd(
      [](double x, double y, double z, double* o) {
        // The total density is computed but dropped: o receives the spin components, so those are
        // what is compared.
        double rho[20];
        URODRB(x, y, z, rho, o, 3);
      },
      20, "URODRB spin");
}

TEST_F(StrongFieldTest, OnlyTheRequestedComponentsAreWritten) {
  set_closed_shell(3, 5);
  set_imaginary();
  for (int deriv = 0; deriv <= 3; ++deriv) {
    const int n = NCOMP_OF_DERIV[deriv];
    double rho[20];
    // Marker value: a component that still equals 1e300 was not written.
    std::fill(rho, rho + 20, 1e300);
    RODRB(0.1, 0.2, 0.3, rho, deriv);
    // Checks both directions. With n = 1, rho[0] must have lost the marker and rho[1] to rho[19]
    // must still hold it.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(rho[k] == 1e300, k >= n) << deriv << " " << k;
  }
}

TEST_F(StrongFieldTest, FailuresStopWithTheirMessages) {
  struct Case {
    const char* what;
    bool open, imaginary;
    int deriv;
    std::function<void(int)> call;
    std::string out;
  };
  auto rodrb = [](int d) {
    double r[20];
    RODRB(0.1, 0.2, 0.3, r, d);
  };
  auto urodrb = [](int d) {
    double r[20], s[20];
    URODRB(0.1, 0.2, 0.3, r, s, d);
  };
  // The two rows without imaginary coefficients also pass DERIV 4, so they pin the order of the
  // checks: the missing coefficients are reported, not the derivative.
  const Case cases[] = {
      {"RODRB, unrestricted data", true, true, 0, rodrb,
       "***ERROR: not restricted closed shell data\n"},
      {"RODRB, no fort.38, before DERIV", false, false, 4, rodrb,
       "***ERROR: IMAGINARY PART OF MOS IS NOT AVAILABLE\n"},
      {"RODRB, DERIV 4", false, true, 4, rodrb, "# RODRB: DERIVATIVE NOT ALLOWED\n"},
      {"RODRB, DERIV -1", false, true, -1, rodrb, "# RODRB: DERIVATIVE NOT ALLOWED\n"},
      {"URODRB, closed-shell data", false, true, 0, urodrb,
       "***ERROR: not unrestricted open shell data\n"},
      {"URODRB, no fort.38, before DERIV", true, false, 4, urodrb,
       "***ERROR: IMAGINARY PART OF MOS IS NOT AVAILABLE\n"},
      {"URODRB, DERIV 4", true, true, 4, urodrb, "# URODRB: DERIVATIVE NOT ALLOWED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_sample_basis();
    if (c.open)
      set_unrestricted(2, 1);
    else
      set_closed_shell(2, 3);
    if (c.imaginary) set_imaginary();
    auto r = capture_stop([&] { c.call(c.deriv); });
    // capture_stop leaves -1 when the call returns, so this also fails if nothing stopped.
    EXPECT_EQ(r.code, 1);
    // The whole output is compared, so an extra line fails as well as a wrong one.
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace karvo::data
