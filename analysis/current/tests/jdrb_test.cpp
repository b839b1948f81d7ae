// The current of complex orbitals computed in a finite magnetic field.
#include "analysis/current/jdrb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/density.h"
#include "analysis/data/tests/fixtures.h"
#include "analysis/data/tests/kernel_fixture.h"

namespace karvo::current {
namespace {

using namespace testfix;
namespace fx = data::fixtures;

// Checks JDRB against closed formulas, finite differences and its refusal messages. The tests put
// orbitals, field and options into the global VESPILO, by hand or through the loader, and JDRB
// takes them from there. JCMP picks the total (0), paramagnetic (1) or diamagnetic (2) current and
// METH the gauge origin. The 12 results are four blocks of x, y, z: the current, then its
// derivatives, so d/dz of the y component is J[3 * (1 + 2) + 1] = J[10].
struct Current {
  double J[12];
};
// Note the order: jcmp comes before meth here, while the Case rows in Refusals list meth first.
Current jdrb(const Vec3& r, int jcmp, int meth, bool ider = false) {
  Current c{};
  JDRB(r[0], r[1], r[2], c.J, jcmp, meth, ider);
  return c;
}

// The sample molecule with random imaginary parts, P responses and field.
void strong_field_sample(bool zero_imaginary = false) {
  closed_shell_sample(3, 21);
  auto& V = VESPILO;
  const std::size_t nb = V.counts.NBASIS;
  // Only the orbitals' imaginary part can be zeroed; CP_PTI below stays random, so tests of purely
  // real orbitals have to use METH 0.
  V.mos.C0IMM = zero_imaginary ? std::vector<double>(V.mos.C0.size(), 0.0)
                               : random_vec(V.mos.C0.size(), 5, 0.4);
  // A positive unit number marks the imaginary data as present; Refusals negates it to make JDRB
  // stop.
  V.counts.IMAG_UNIT = 38;
  V.mos.B_STRONG = {0.3, -0.2, 0.7};
  V.c1.CP_PTI = random_vec(nb * V.counts.NOCC * 3, 6, 0.3);
  V.counts.PIMAG_UNIT = 39;
}

class Jdrb : public ::testing::Test {
 protected:
  // VESPILO is global, so DUE_D, the field and the spoiled flags would otherwise leak into the
  // next test.
  void TearDown() override { VESPILO = data::Vespilo{}; }
};

// One occupied orbital p_x + i p_y, read from fort.11 and fort.38 through
// the loader: the paramagnetic current circulates about z,
// 2 N^2 exp(-2 a r^2) (-y, x, 0), and the diamagnetic one is
// N^2 (x^2 + y^2) exp(-2 a r^2) r x B.
TEST_F(Jdrb, PxPlusIPyCirculatesAboutZ) {
  fx::TempDir dir;
  const double a = 0.8;
  const double N = data::kfix::prim_norm(a, 1, 0, 0);
  fx::Molecule m;
  m.centres = {{"X1", 0.0, 0.0, 0.0, 1.0}};
  m.prims = {{0.0, 0.0, 0.0, a, N}, {0.0, 0.0, 0.0, a, N}};
  m.basis = {{1, 2, 1, 1}, {1, 3, 2, 2}};
  m.nmotot = 1;
  m.nocc = 1;
  // The real coefficients are (1, 0) and the imaginary ones written to fort.38 are (0, 1), which
  // together make p_x + i p_y.
  m.mos = {{-0.5, "OCCUPATO", {1.0, 0.0}}};
  m.d0 = {1.0, 0.0, 0.0};
  fx::write_fort3(m);
  fx::write_fort11(m);
  const Vec3 B = {0.2, -0.1, 0.6};
  fx::write_fort38(B, {0.0, 0.0, 0.0}, {{-0.5, "OCCUPATO", {0.0, 1.0}}});
  const auto load = capture_stop([] { data::carica(); });
  // A code of -1 means that no stop was raised; after any other code the orbitals below could not
  // be relied on.
  ASSERT_EQ(load.code, -1) << load.out;
  ASSERT_EQ(VESPILO.counts.IMAG_UNIT, 38);

  for (const Vec3& r : sample_points()) {
    const double e = std::exp(-2 * a * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
    const Current p = jdrb(r, 1, 0), d = jdrb(r, 2, 0), t = jdrb(r, 0, 0);
    const Vec3 jp = {-2 * N * N * e * r[1], 2 * N * N * e * r[0], 0.0};
    // Half the density of the doubly occupied orbital. At r = (1, 0, 0), in units of N^2 e, jp is
    // (0, 2, 0) and jd is r x B = (0, -0.6, -0.1), so the total has y component 1.4.
    const double F = N * N * e * (r[0] * r[0] + r[1] * r[1]);
    const Vec3 jd = {F * (r[1] * B[2] - r[2] * B[1]), F * (r[2] * B[0] - r[0] * B[2]),
                     F * (r[0] * B[1] - r[1] * B[0])};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(p.J[k], jp[k], 1e-14);
      EXPECT_NEAR(d.J[k], jd[k], 1e-14);
      EXPECT_NEAR(t.J[k], jp[k] + jd[k], 1e-14);
    }
  }
  data::SCARICA();
}

// Real orbitals: no paramagnetic part, and the diamagnetic one is
// (rho / 2) r x B with rho the ordinary density.
TEST_F(Jdrb, RealOrbitalsGiveTheDiamagneticCurrentOfTheDensity) {
  strong_field_sample(true);
  const auto& B = VESPILO.mos.B_STRONG;
  for (const Vec3& r : sample_points()) {
    double rho[1];
    data::RODRMO(r[0], r[1], r[2], rho, 0);
    const Current p = jdrb(r, 1, 0), t = jdrb(r, 0, 0);
    const Vec3 want = {0.5 * rho[0] * (r[1] * B[2] - r[2] * B[1]),
                       0.5 * rho[0] * (r[2] * B[0] - r[0] * B[2]),
                       0.5 * rho[0] * (r[0] * B[1] - r[1] * B[0])};
    for (int k = 0; k < 3; ++k) {
      // Exact equality holds because every paramagnetic term carries an imaginary coefficient as a
      // factor, and all of these are zero.
      EXPECT_EQ(p.J[k], 0.0);
      EXPECT_NEAR(t.J[k], want[k], 1e-14);
    }
  }
}

// With the origin at the point the diamagnetic part vanishes in every block;
// another code keeps the origin at 0 (so equals code 0) yet forms the P
// orbitals.
TEST_F(Jdrb, GaugeOriginAtThePoint) {
  strong_field_sample();
  for (const Vec3& r : sample_points()) {
    // METH 1 moves the origin along with r, so r - d is zero everywhere and the diamagnetic
    // derivatives vanish exactly too, not just the value.
    const Current d = jdrb(r, 2, 1, true), p = jdrb(r, 1, 1, true), t = jdrb(r, 0, 1, true);
    for (int k = 0; k < 12; ++k) {
      EXPECT_EQ(d.J[k], 0.0);
      EXPECT_EQ(t.J[k], p.J[k]);
    }
    const Current z = jdrb(r, 0, 0, true), two = jdrb(r, 0, 2, true);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(two.J[k], z.J[k], 1e-15);
    // The origin moves the paramagnetic part: A d is not zero.
    EXPECT_GT(std::fabs(p.J[0] - jdrb(r, 1, 0).J[0]), 1e-6);
  }
}

TEST_F(Jdrb, DerivativeBlocksMatchCentralDifferences) {
  strong_field_sample();
  const double h = 1e-4;
  for (int meth : {0, 1})
    for (int jcmp : {0, 1, 2})
      for (const Vec3& r : sample_points()) {
        const Current c = jdrb(r, jcmp, meth, true);
        const Current v = jdrb(r, jcmp, meth);
        // Asking for derivatives must not change the current itself, not even in the last bit.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v.J[k], c.J[k]);
        for (int l = 0; l < 3; ++l) {
          Current s[4];
          const double step[4] = {-2 * h, -h, h, 2 * h};
          for (int i = 0; i < 4; ++i) {
            Vec3 p = r;
            p[l] += step[i];
            // With METH 1 the origin follows the displaced point, so the differences include the
            // origin's own motion and the analytic blocks must do the same.
            s[i] = jdrb(p, jcmp, meth);
          }
          for (int k = 0; k < 3; ++k) {
            // Five-point rule with an error of order h^4; for f = x it gives (8 * 2h - 4h) / 12h =
            // 1.
            const double fd = (8 * (s[2].J[k] - s[1].J[k]) - (s[3].J[k] - s[0].J[k])) / (12 * h);
            EXPECT_NEAR(c.J[3 * (1 + l) + k], fd, 1e-8 * (1 + std::fabs(fd)))
                << "METH " << meth << " JCMP " << jcmp << " d/d" << l << " component " << k;
          }
        }
      }
}

// DUE_D leaves every block normal to B; with B = 0 nothing is projected.
TEST_F(Jdrb, ProjectionNormalToTheField) {
  strong_field_sample();
  const Vec3 r = sample_points()[1];
  // Taken before DUE_D is set, as the unprojected reference.
  const Current free = jdrb(r, 0, 1, true);
  VESPILO.params.DUE_D = true;
  const auto& B = VESPILO.mos.B_STRONG;
  for (int meth : {0, 1})
    for (int jcmp : {0, 1, 2}) {
      const Current c = jdrb(r, jcmp, meth, true);
      // The field is constant in space, so the derivative blocks are normal to it as well. It is
      // not a unit vector (|B|^2 = 0.62), so the projection has to divide by |B|^2.
      for (int b = 0; b < 4; ++b)
        EXPECT_NEAR(c.J[3 * b] * B[0] + c.J[3 * b + 1] * B[1] + c.J[3 * b + 2] * B[2], 0.0, 1e-15);
    }
  // Shows that the free current had a component along B; otherwise the zeros above would prove
  // nothing.
  const Current projected = jdrb(r, 0, 1, true);
  EXPECT_GT(std::fabs(projected.J[0] - free.J[0]), 1e-6);
  // A division by |B|^2 = 0 would give NaN, which fails the equality below because NaN equals
  // nothing. Both runs use the zero field and differ only in DUE_D.
  VESPILO.mos.B_STRONG = {0.0, 0.0, 0.0};
  const Current atzero = jdrb(r, 0, 1, true);
  VESPILO.params.DUE_D = false;
  const Current plain = jdrb(r, 0, 1, true);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(atzero.J[k], plain.J[k]);
}

TEST_F(Jdrb, Refusals) {
  struct Case {
    const char* what;
    // A plain function pointer suffices since the lambdas capture nothing and change only the
    // global VESPILO.
    void (*spoil)();
    int meth, jcmp, code;
    std::string out;
  };
  const Case cases[] = {
      {"open shell", [] { VESPILO.counts.RCS = false; }, 0, 0, 1,
       "***ERROR: not restricted closed shell data\n"},
      {"no fort.38", [] { VESPILO.counts.IMAG_UNIT = -38; }, 0, 0, 1,
       "JDRB error: IMAGINARY PART OF MO^0 NOT AVAILABLE\n"},
      {"no fort.39", [] { VESPILO.counts.PIMAG_UNIT = -39; }, 1, 0, 2,
       "JDRB error: IMAGINARY PART OF MO^P NOT AVAILABLE\n"},
      {"no fort.39, another code", [] { VESPILO.counts.PIMAG_UNIT = -39; }, 5, 0, 2,
       "JDRB error: IMAGINARY PART OF MO^P NOT AVAILABLE\n"},
      {"no fort.28", [] { VESPILO.avail.P_PT = false; }, 1, 0, 28,
       "***ERROR: I-order linear  momentum coefficients are not available\n"},
      {"no fort.28, another code", [] { VESPILO.avail.P_PT = false; }, -1, 0, 28,
       "***ERROR: I-order linear  momentum coefficients are not available\n"},
      {"fort.39 checked first",
       [] {
         // Both files are missing here; code 2 instead of 28 shows which check runs first.
         VESPILO.avail.P_PT = false;
         VESPILO.counts.PIMAG_UNIT = -39;
       },
       1, 0, 2, "JDRB error: IMAGINARY PART OF MO^P NOT AVAILABLE\n"},
      {"JCMP 3", [] {}, 0, 3, 1, " JCMP NOT ALLOWED            3\n"},
      {"JCMP -1", [] {}, 1, -1, 1, " JCMP NOT ALLOWED           -1\n"},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because a flag spoiled by an earlier one would trigger the wrong
    // refusal.
    strong_field_sample();
    c.spoil();
    const auto s = capture_stop([&] { jdrb(sample_points()[0], c.jcmp, c.meth); });
    EXPECT_EQ(s.code, c.code) << c.what;
    // The whole output is compared, so an extra message fails as well; the text also separates the
    // refusals that share code 1.
    EXPECT_EQ(s.out, c.out) << c.what;
  }
  // METH 0 needs neither fort.39 nor fort.28.
  strong_field_sample();
  // The same settings stop METH 1 with code 2 in the table above.
  VESPILO.counts.PIMAG_UNIT = -39;
  VESPILO.avail.P_PT = false;
  EXPECT_EQ(capture_stop([] { jdrb(sample_points()[0], 0, 0); }).code, -1);
}

}  // namespace
}  // namespace karvo::current
