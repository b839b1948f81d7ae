// Second-order magnetic density: closed form for one s primitive, sum rules
// on the sample molecule, derivatives by central differences, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/current/rodr11.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"

namespace karvo::current {
namespace {

using namespace testfix;

// Passes the vectors on in the form RODR11 takes. out needs room for 1, 4 or 10 values at deriv 0,
// 1 or 2: the value, then the gradient, then the six distinct second derivatives.
double rodr11(const Vec3& r, const Vec3& B, int meth, const Vec3& co, int deriv, double* out) {
  return RODR11(r[0], r[1], r[2], out, B.data(), meth, co.data(), deriv);
}

// One normalised s primitive of exponent a at A, one occupied orbital, the
// first-order coefficients CL and CP (one per field component).
void one_primitive(const Vec3& A, double a, const Vec3& CL, const Vec3& CP) {
  // Replaces the shared basis and orbitals, so a test that wants the sample molecule has to load
  // it again. With one primitive and one orbital, CL_PT and CP_PT need just three numbers each.
  // Both availability flags are set because RODR11 stops without them.
  data::kfix::load_basis({{A, 0, {a}, {1.0}}});
  data::kfix::set_closed_shell({1.0}, 1);
  VESPILO.c1.CL_PT.assign(CL.begin(), CL.end());
  VESPILO.c1.CP_PT.assign(CP.begin(), CP.end());
  VESPILO.avail.L_PT = VESPILO.avail.P_PT = true;
}

Vec3 cross(const Vec3& u, const Vec3& w) {
  return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}
double dot(const Vec3& u, const Vec3& w) { return u[0] * w[0] + u[1] * w[1] + u[2] * w[2]; }

// rho11 = 2 s^2 phi^2 with phi = N exp(-a |r - A|^2) and s = B . (CL + d x
// CP): s constant for METH 0, s = B.CL + r . (CP x B) for METH 1.
TEST(Rodr11ClosedForm, OneSPrimitive) {
  struct Case {
    int meth;
    Vec3 r, B, co;
  };
  const Vec3 A = {0.2, -0.1, 0.3}, CL = {0.7, -0.3, 0.5}, CP = {-0.4, 0.9, 0.2};
  const double a = 0.8;
  // The first case has co = 0, so s = B.CL = 0.21 + 0.36 + 0.40 = 0.97. The third has the same B
  // and r under METH 1: CP x B = (0.96, 0.38, 0.21), r . (CP x B) = 0.552 and s = 1.522. Its co of
  // 9s must have no effect, as METH 1 does not use co.
  const Case cases[] = {
      {0, {0.5, 0.3, -0.2}, {0.3, -1.2, 0.8}, {0.0, 0.0, 0.0}},
      {0, {-0.6, 0.1, 0.9}, {1.0, 0.0, 0.0}, {0.4, -0.7, 1.1}},
      {1, {0.5, 0.3, -0.2}, {0.3, -1.2, 0.8}, {9.0, 9.0, 9.0}},
      {1, {1.1, -0.8, 0.4}, {0.0, 0.5, -2.0}, {0.0, 0.0, 0.0}},
  };
  for (const Case& cs : cases) {
    one_primitive(A, a, CL, CP);
    const double N = data::PRIM(0, 4);
    Vec3 u;  // r - A
    for (int k = 0; k < 3; ++k) u[k] = cs.r[k] - A[k];
    const double phi2 = N * N * std::exp(-2 * a * dot(u, u));
    // Gradient of s. B . (r x CP) equals r . (CP x B), which is linear in r, so the gradient is
    // the constant CP x B. For METH 0 the origin is fixed and s does not vary.
    const Vec3 ds = cs.meth == 1 ? cross(CP, cs.B) : Vec3{0, 0, 0};
    const double s = cs.meth == 1 ? dot(cs.B, CL) + dot(cs.r, ds) : dot(cs.B, CL) + dot(cs.B, cross(cs.co, CP));
    double want[10];
    want[0] = 2 * s * s * phi2;
    for (int i = 0; i < 3; ++i) {
      const double dphi2 = -4 * a * u[i] * phi2;
      want[1 + i] = 2 * (2 * s * ds[i] * phi2 + s * s * dphi2);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) {
        const double di = -4 * a * u[i] * phi2, dj = -4 * a * u[j] * phi2;
        const double hij = phi2 * (16 * a * a * u[i] * u[j] - (i == j ? 4 * a : 0.0));
        // Product rule on s^2 phi^2. There is no term with a second derivative of s, because s is
        // at most linear in r. D2 gives the slot of the pair (i, j), and j starts at i since the
        // matrix is symmetric.
        want[data::D2[i][j]] =
            2 * (2 * ds[i] * ds[j] * phi2 + 2 * s * (ds[i] * dj + di * ds[j]) + s * s * hij);
      }
    for (int deriv = 0; deriv <= 2; ++deriv) {
      double got[10];
      // Marks the slots, so the last loop can tell that components beyond the requested order were
      // not written.
      for (double& x : got) x = 99.0;
      const int nc = data::NCOMP_OF_DERIV[deriv];
      // The macro takes got[0] by reference and compares after the call, so it sees the value just
      // written and not 99.
      EXPECT_EQ(rodr11(cs.r, cs.B, cs.meth, cs.co, deriv, got), got[0]);
      for (int k = 0; k < nc; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-13 * (1 + std::fabs(want[k])))
            << "METH " << cs.meth << " DERIV " << deriv << " component " << k;
      for (int k = nc; k < 10; ++k) EXPECT_EQ(got[k], 99.0);
    }
  }
}

class Rodr11 : public ::testing::Test {
 protected:
  void SetUp() override { closed_shell_sample(); }
  const Vec3 B = {0.6, -0.3, 0.9};
  const Vec3 co = {0.4, 0.2, -0.5};
};

// Analytic gradient and Hessian against central differences of the value
// and of the gradient; RODR11N against the analytic gradient.
TEST_F(Rodr11, DerivativesAgreeWithDifferences) {
  // The error of a central difference goes as h^2, about 1e-8 here, while round-off divided by h
  // is near 1e-12 for values of order one; both fit the 1e-7 tolerance.
  const double h = 1e-4;
  for (int meth : {0, 1})
    for (const Vec3& r : sample_points()) {
      double full[10];
      rodr11(r, B, meth, co, 2, full);
      // One pair of displaced gradients checks a whole Hessian row. As m and l both run over all
      // axes, each mixed slot is tested twice, once from either order of differentiation.
      for (int m = 0; m < 3; ++m) {
        Vec3 p = r, q = r;
        p[m] += h;
        q[m] -= h;
        double gp[4], gq[4];
        rodr11(p, B, meth, co, 1, gp);
        rodr11(q, B, meth, co, 1, gq);
        EXPECT_NEAR(full[1 + m], (gp[0] - gq[0]) / (2 * h), 1e-7 * (1 + std::fabs(full[1 + m]))) << "METH " << meth;
        for (int l = 0; l < 3; ++l)
          EXPECT_NEAR(full[data::D2[m][l]], (gp[1 + l] - gq[1 + l]) / (2 * h),
                      1e-7 * (1 + std::fabs(full[data::D2[m][l]])))
              << "METH " << meth << " d2/d" << m << "d" << l;
      }
      // The value must equal the analytic one bit for bit; only the gradient is numerical, hence
      // the looser 2e-6.
      for (int npts : {2, 4}) {
        double out[4];
        const double v = RODR11N(r[0], r[1], r[2], out, B.data(), meth, co.data(), npts);
        EXPECT_EQ(v, out[0]);
        EXPECT_EQ(out[0], full[0]);
        for (int m = 0; m < 3; ++m)
          EXPECT_NEAR(out[1 + m], full[1 + m], 2e-6 * (1 + std::fabs(full[1 + m])))
              << "METH " << meth << " NPTS " << npts;
      }
    }
}

// rho11 is a quadratic form in B summed over the selected orbitals: zero for
// B = 0, the parallelogram law in B, additive over orbital selections; the
// origin at the point itself is METH 1 (values).
TEST_F(Rodr11, SumRules) {
  const Vec3 B2 = {-0.2, 0.8, 0.1};
  const int no = VESPILO.counts.NOCC;
  for (const Vec3& r : sample_points()) {
    double z[10];
    rodr11(r, {0, 0, 0}, 1, co, 2, z);
    for (double x : z) EXPECT_EQ(x, 0.0);

    for (int meth : {0, 1}) {
      double s[10], d[10], a[10], b[10];
      Vec3 bp, bm;
      // In f(B + B2) + f(B - B2) the cross terms cancel and leave 2 f(B) + 2 f(B2). For a plain
      // square of the x components 0.6 and -0.2: 0.4^2 + 0.8^2 = 0.80 = 2 * (0.36 + 0.04).
      for (int k = 0; k < 3; ++k) bp[k] = B[k] + B2[k], bm[k] = B[k] - B2[k];
      rodr11(r, bp, meth, co, 2, s);
      rodr11(r, bm, meth, co, 2, d);
      rodr11(r, B, meth, co, 2, a);
      rodr11(r, B2, meth, co, 2, b);
      for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(s[k] + d[k], 2 * (a[k] + b[k]), 1e-12 * (1 + std::fabs(s[k] + d[k])));

      double sum[10] = {};
      for (int k = 0; k < no; ++k) {
        // Selects orbital k alone. The ten components of these runs must add up to a, which was
        // computed before the selection was touched.
        for (int i = 0; i < no; ++i) VESPILO.mos.SEL[i] = i == k;
        double one[10];
        rodr11(r, B, meth, co, 2, one);
        for (int m = 0; m < 10; ++m) sum[m] += one[m];
      }
      // SEL is shared, so the full selection has to be back before the next METH or point is
      // evaluated.
      for (int i = 0; i < no; ++i) VESPILO.mos.SEL[i] = 1;
      for (int m = 0; m < 10; ++m) EXPECT_NEAR(sum[m], a[m], 1e-12 * (1 + std::fabs(a[m])));
    }
    double at_r[1], dz1[1];
    // With co = r, METH 0 has the same s as METH 1. Only values are compared: the METH 1 origin
    // moves with the point, which adds gradient terms that a fixed origin lacks. The tolerance
    // needs no fabs because rho11 is a sum of squares.
    rodr11(r, B, 0, r, 0, at_r);
    rodr11(r, B, 1, co, 0, dz1);
    EXPECT_NEAR(at_r[0], dz1[0], 1e-14 * (1 + dz1[0]));
  }
}

TEST_F(Rodr11, Refusals) {
  const Vec3 r = sample_points()[0];
  // spoil breaks the shared data in one way before the call. A nonzero npts sends the case to
  // RODR11N, which takes no deriv; zero sends it to RODR11.
  struct Case {
    const char* what;
    void (*spoil)();
    int meth, deriv, npts;
    int code;
    std::string out;
  };
  // Numbers in the messages fill a field of five characters, so 3 has four blanks before it and -1
  // has three. The short CL case changes only the array length, so the length has to be checked as
  // well as the flag.
  const Case cases[] = {
      {"open shell", [] { VESPILO.counts.RCS = false; }, 0, 0, 0, 1,
       "***ERROR: not restricted closed shell data\n"},
      {"DERIV 3", [] {}, 0, 3, 0, 1, "# sub. RODR11: DERIV=    3 not allowed\n"},
      {"DERIV -1", [] {}, 0, -1, 0, 1, "# sub. RODR11: DERIV=   -1 not allowed\n"},
      {"METH 2", [] {}, 2, 0, 0, 1, "# sub. RODR11 METH=:    2 not available\n"},
      {"METH -1", [] {}, -1, 0, 0, 1, "# sub. RODR11 METH=:   -1 not available\n"},
      {"no CL", [] { VESPILO.avail.L_PT = false; }, 0, 0, 0, 23,
       "***ERROR: I-order angular momentum coefficients are not available\n"},
      {"CL short", [] { VESPILO.c1.CL_PT.resize(5); }, 1, 0, 0, 23,
       "***ERROR: I-order angular momentum coefficients are not available\n"},
      {"no CP", [] { VESPILO.avail.P_PT = false; VESPILO.c1.CP_PT.clear(); }, 0, 0, 0, 28,
       "***ERROR: I-order linear  momentum coefficients are not available\n"},
      {"NPTS 3", [] {}, 0, 0, 3, 2, "RODR11N error: number of points not available\n"},
  };
  for (const Case& cs : cases) {
    // Loaded afresh for each case, since the spoiling done by the one before would otherwise
    // remain and could cause the wrong refusal.
    closed_shell_sample();
    cs.spoil();
    double out[10];
    const auto res = capture_stop([&] {
      if (cs.npts)
        RODR11N(r[0], r[1], r[2], out, B.data(), cs.meth, co.data(), cs.npts);
      else
        rodr11(r, B, cs.meth, co, cs.deriv, out);
    });
    EXPECT_EQ(res.code, cs.code) << cs.what;
    EXPECT_EQ(res.out, cs.out) << cs.what;
  }
}

}  // namespace
}  // namespace karvo::current
