// Response densities at a point: the current induced by dE/dt, the anapole,
// electric and magnetic shielding densities, and the MEMDP densities, on
// both routes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/current/efield.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/memdp.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/density.h"
#include "analysis/data/rho1.h"

namespace karvo::current {
namespace {

using namespace testfix;

// Every first-order quantity of the densities, coefficients random and the
// matrices built from them, so that both routes describe one state.
void response_sample() {
  closed_shell_sample(4, 31);
  auto& V = VESPILO;
  // Three field directions, each with NBASIS coefficients for every occupied orbital.
  const std::size_t n1 = std::size_t(V.counts.NBASIS) * V.counts.NOCC * 3;
  const int no = V.counts.NOCC;
  // Each array has its own seed, so a routine that reads the wrong coefficients gives different
  // numbers.
  V.c1.CR_0T = random_vec(n1, 41);
  V.c1.CP_MT = random_vec(n1, 42);
  V.c1.CL_MT = random_vec(n1, 43);
  V.c1.CL_0S = random_vec(n1, 44);
  V.c1.CP_0S = random_vec(n1, 45);
  V.c1.CR_PS = random_vec(n1, 46);
  V.dm1.DR_0T = dm1_from(V.c1.CR_0T, 0, no);
  V.dm1.DP_MT = dm1_from(V.c1.CP_MT, 0, no);
  V.dm1.DL_MT = dm1_from(V.c1.CL_MT, 0, no);
  // The _0S and _PS matrices are built with the last argument set, the _0T and _MT ones without
  // it. The choice must suit the density that reads each matrix, or the two routes would no longer
  // agree.
  V.dm1.DL_0S = dm1_from(V.c1.CL_0S, 0, no, true);
  V.dm1.DP_0S = dm1_from(V.c1.CP_0S, 0, no, true);
  V.dm1.DR_PS = dm1_from(V.c1.CR_PS, 0, no, true);
  V.avail.R_0T = V.avail.P_MT = V.avail.L_MT = V.avail.L_0S = V.avail.P_0S = V.avail.R_PS = true;
  // Nonzero because ANAJEDR and ORDDR scale with it and would otherwise vanish everywhere. The
  // anapole and rotatory tests repeat the value 0.37 as a literal, so change them together.
  V.origins.FREQ = 0.37;
  // Differs from kR, so a density taken about the wrong one of the two origins is noticed.
  V.origins.ORIG_L = {0.2, -0.1, 0.4};
}

// The reference point R of the densities that use s = r - R.
const Vec3 kR = {0.25, 0.5, -0.3};
const Vec3 kE = {0.3, -0.8, 0.5};

// A density as a function of the point: n values, IDER allowed or not.
struct Density {
  const char* name;
  int n;  // values without derivatives; 4 n with
  // Where this is false the wrapper ignores its last argument, so the tests must not ask for the
  // derivative blocks.
  bool ider;
  std::function<void(const Vec3&, double*, bool)> f;
};

// Gives every density one signature, so that the tests can loop over them. USE_DM selects the
// route inside most of the wrapped routines; ArPDRMO is named directly because it has derivative
// blocks, while its matrix counterpart does not, and so ArPDR is listed without them.
std::vector<Density> densities() {
  // Points into the namespace-level kR, so the closures may keep it after this function returns.
  const double* R = kR.data();
  return {
      {"ApRDR", 9, true, [](const Vec3& r, double* o, bool d) { ApRDR(r[0], r[1], r[2], o, d); }},
      {"JEDR", 3, true,
       [](const Vec3& r, double* o, bool d) { JEDR(r[0], r[1], r[2], o, kE.data(), d); }},
      {"ANAJEDR", 9, false, [R](const Vec3& r, double* o, bool) { ANAJEDR(r[0], r[1], r[2], R, o); }},
      {"ROEDR", 3, true, [](const Vec3& r, double* o, bool d) { ROEDR(r[0], r[1], r[2], o, d); }},
      {"AeRDR", 9, false,
       [R](const Vec3& r, double* o, bool) { AeRDR(r[0], r[1], r[2], o, R, false); }},
      {"KlPDR", 9, false, [R](const Vec3& r, double* o, bool) { KlPDR(r[0], r[1], r[2], o, R, false); }},
      {"KlRDR", 9, false, [R](const Vec3& r, double* o, bool) { KlRDR(r[0], r[1], r[2], o, R, false); }},
      {"KpLDR", 9, true, [](const Vec3& r, double* o, bool d) { KpLDR(r[0], r[1], r[2], o, d); }},
      {"KrLDR", 9, true, [R](const Vec3& r, double* o, bool d) { KrLDR(r[0], r[1], r[2], o, R, d); }},
      {"ApPDR", 9, true, [](const Vec3& r, double* o, bool d) { ApPDR(r[0], r[1], r[2], o, d); }},
      {"ArPDR", 9, false, [R](const Vec3& r, double* o, bool) { ArPDR(r[0], r[1], r[2], o, R, false); }},
      {"ArPDRMO", 9, true, [R](const Vec3& r, double* o, bool d) { ArPDRMO(r[0], r[1], r[2], o, R, d); }},
      {"ArRDR", 9, true, [R](const Vec3& r, double* o, bool d) { ArRDR(r[0], r[1], r[2], o, R, d); }},
      {"ORDDR", 1, false, [](const Vec3& r, double* o, bool) { o[0] = ORDDR(r[0], r[1], r[2]); }},
  };
}

class Densities : public ::testing::Test {
 protected:
  void SetUp() override { response_sample(); }
  // Puts back a default state, so that neither the switches nor the sample reach later tests.
  void TearDown() override { VESPILO = data::Vespilo{}; }
};

// Largest magnitude among the first n entries, and 0 when n is 0.
double largest(const double* a, int n) {
  double m = 0.0;
  for (int k = 0; k < n; ++k) m = std::max(m, std::fabs(a[k]));
  return m;
}

TEST_F(Densities, BothRoutesAgree) {
  for (const Density& d : densities())
    for (const Vec3& r : sample_points())
      for (bool ider : {false, true}) {
        // ArPDRMO ignores the switch, so comparing its derivatives between routes would compare
        // the routine with itself.
        if (ider && (!d.ider || std::string(d.name) == "ArPDRMO")) continue;
        // Nine values grow to 36 with derivatives, which is the size of both buffers.
        const int n = ider ? 4 * d.n : d.n;
        double mo[36], dm[36];
        VESPILO.switches.USE_DM = false;
        d.f(r, mo, ider);
        VESPILO.switches.USE_DM = true;
        d.f(r, dm, ider);
        // Guards against an empty success: two arrays of zeros would agree as well.
        ASSERT_GT(largest(mo, d.n), 1e-4) << d.name;
        EXPECT_LT(rel_diff(dm, mo, n), 1e-12) << d.name << (ider ? " with derivatives" : "");
      }
}

TEST_F(Densities, DerivativeBlocksMatchCentralDifferences) {
  // Small enough for the fourth-order formula below, whose truncation error falls as h to the
  // fourth, yet large enough that rounding, which grows as 1/h, stays well under the 1e-8
  // tolerance.
  const double h = 1e-4;
  for (bool dm : {false, true})
    for (const Density& d : densities()) {
      // ArPDRMO gives the same numbers under either switch, so one pass is enough.
      if (!d.ider || (dm && std::string(d.name) == "ArPDRMO")) continue;
      VESPILO.switches.USE_DM = dm;
      for (const Vec3& r : sample_points()) {
        double full[36], value[36];
        d.f(r, full, true);
        d.f(r, value, false);
        // Asking for derivatives must not disturb the value block.
        EXPECT_LT(rel_diff(full, value, d.n), 1e-14) << d.name;
        for (int l = 0; l < 3; ++l) {
          double s[4][9];
          // The order matters for the formula: s[1] and s[2] are the points at -h and +h, s[0] and
          // s[3] those at -2h and +2h. For f(x) = x it gives (8 * 2h - 4h) / 12h = 1.
          const double step[4] = {-2 * h, -h, h, 2 * h};
          for (int i = 0; i < 4; ++i) {
            Vec3 p = r;
            p[l] += step[i];
            d.f(p, s[i], false);
          }
          double fd[9];
          for (int k = 0; k < d.n; ++k)
            fd[k] = (8 * (s[2][k] - s[1][k]) - (s[3][k] - s[0][k])) / (12 * h);
          // Block 0 holds the values and block 1 + l the derivatives along l, so with n = 9 the z
          // derivatives start at entry 27.
          EXPECT_LT(rel_diff(full + d.n * (1 + l), fd, d.n), 1e-8)
              << d.name << (dm ? " DM" : " MO") << " d/d" << l;
        }
      }
    }
}

// The gradient forms against orbital values alone (the reference terms of
// the tensor tests, with the coefficients of each density put in place of
// the L coefficients): k_pL = -G, a_pR = -2 G, a_pP = 2 G, k_lP = -(s x G).
TEST_F(Densities, GradientFormsAgainstOrbitalValues) {
  auto& V = VESPILO;
  const std::vector<double> CL = V.c1.CL_PT;
  for (const Vec3& r : sample_points()) {
    double t[9], k[9];
    // Puts C where reference_terms() looks for the L coefficients, evaluates it and restores
    // CL_PT, so that one reference routine serves three coefficient sets. C must be laid out like
    // CL_PT.
    auto ref = [&](const std::vector<double>& C) {
      V.c1.CL_PT = C;
      const RefTerms g = reference_terms(r);
      V.c1.CL_PT = CL;
      return g;
    };
    const RefTerms gR = ref(V.c1.CR_0T), gP = ref(V.c1.CP_MT), gL = ref(V.c1.CL_MT);
    ApRDR(r[0], r[1], r[2], t, false);
    KpLDR(r[0], r[1], r[2], k, false);
    double a[9], l[9];
    ApPDR(r[0], r[1], r[2], a, false);
    KlPDR(r[0], r[1], r[2], l, kR.data(), false);
    const Vec3 s = {r[0] - kR[0], r[1] - kR[1], r[2] - kR[2]};
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j) {
        // e is the flat index, with the component j running fastest and the direction c in steps
        // of 3. p and q follow j cyclically: j = 0 gives 1 and 2, j = 2 gives 0 and 1, which makes
        // the last check a cross product.
        const int e = j + 3 * c, p = (j + 1) % 3, q = (j + 2) % 3;
        EXPECT_NEAR(t[e], -2 * gR.TAL[j][c], 1e-8);
        EXPECT_NEAR(k[e], -gL.TAL[j][c], 1e-8);
        EXPECT_NEAR(a[e], 2 * gP.TAL[j][c], 1e-8);
        EXPECT_NEAR(l[e], -(s[p] * gP.TAL[q][c] - s[q] * gP.TAL[p][c]), 1e-8);
      }
  }
  // The same matrix in DP_MT and DR_0T: a_pP is minus a_pR.
  V.switches.USE_DM = true;
  // With one matrix behind both densities only their prefactors, 2 and -2, can differ. The check
  // covers all 36 entries, derivatives included.
  V.dm1.DP_MT = V.dm1.DR_0T;
  double t[36], a[36];
  const Vec3 r = sample_points()[0];
  ApRDR(r[0], r[1], r[2], t, true);
  ApPDR(r[0], r[1], r[2], a, true);
  for (int e = 0; e < 36; ++e) EXPECT_NEAR(a[e], -t[e], 1e-15);
}

// s_j times the first-order densities of the data layer: k_rL from C^(L)0
// (2 sum phi phi^c), a_rP from C^(P)0 (-4 sum), a_rR from the electric one.
TEST_F(Densities, PositionFormsAreDensitiesTimesS) {
  auto& V = VESPILO;
  for (const Vec3& r : sample_points()) {
    double k[9], a[9], rr[9], rho[3], rhoP[3], rhoE[3];
    KrLDR(r[0], r[1], r[2], k, kR.data(), false);
    ArPDR(r[0], r[1], r[2], a, kR.data(), false);
    ArRDR(r[0], r[1], r[2], rr, kR.data(), false);
    data::JL0DRMO(r[0], r[1], r[2], rho, false);
    data::ROEDRMO(r[0], r[1], r[2], rhoE, false);
    const std::vector<double> CL0 = V.c1.CL_0S;
    // JL0DRMO reads CL_0S, so the P coefficients are lent to it for one call. They must be taken
    // out again, because KrLDR reads the same array at the next point.
    V.c1.CL_0S = V.c1.CP_0S;
    data::JL0DRMO(r[0], r[1], r[2], rhoP, false);
    V.c1.CL_0S = CL0;
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j) {
        const double s = r[j] - kR[j];
        EXPECT_NEAR(k[j + 3 * c], s * rho[c], 1e-14);
        // The factor -2 is the ratio of the two prefactors, -4 over the 2 that JL0DRMO puts on its
        // sum.
        EXPECT_NEAR(a[j + 3 * c], -2 * s * rhoP[c], 1e-14);
        EXPECT_NEAR(rr[j + 3 * c], s * rhoE[c], 1e-14);
      }
  }
  // At r = R: zero values, and block l holds rho^c in row l.
  double a[36], rho[12];
  ArRDR(kR[0], kR[1], kR[2], a, kR.data(), true);
  data::ROEDRMO(kR[0], kR[1], kR[2], rho, false);
  // Exact zeros are expected because s itself is exactly zero here.
  for (int e = 0; e < 9; ++e) EXPECT_EQ(a[e], 0.0);
  // The derivative of s_j rho^c along l is rho^c for j = l, plus s_j times the derivative of
  // rho^c. The second part drops out at s = 0, so the gradient of rho is not needed.
  for (int l = 0; l < 3; ++l)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(a[9 * (1 + l) + j + 3 * c], j == l ? rho[c] : 0.0, 1e-15);
}

TEST_F(Densities, JedrIsTheTensorTimesE) {
  const Vec3 r = sample_points()[2];
  double T[36], J[12];
  ApRDR(r[0], r[1], r[2], T, true);
  // A unit field along z picks out column 2 of the tensor unchanged, so the values and all three
  // derivative blocks can be compared exactly.
  const double ez[3] = {0.0, 0.0, 1.0};
  JEDR(r[0], r[1], r[2], J, ez, true);
  for (int b = 0; b < 4; ++b)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(J[3 * b + j], T[tidx(j, 2, b)]);
  JEDR(r[0], r[1], r[2], J, kE.data(), false);
  // A general field mixes the three columns, and the order of the sums may differ, hence a
  // tolerance in place of equality.
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(J[j], T[tidx(j, 0, 0)] * kE[0] + T[tidx(j, 1, 0)] * kE[1] + T[tidx(j, 2, 0)] * kE[2],
                1e-15);
}

TEST_F(Densities, AnapoleDensities) {
  const Vec3 r = sample_points()[1];
  const Vec3 s = {r[0] - kR[0], r[1] - kR[1], r[2] - kR[2]};
  const double ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  double A[9], T[9];
  ApRDR(r[0], r[1], r[2], T, false);
  ANAJEDR(r[0], r[1], r[2], kR.data(), A);
  // ANAJBDR is checked against the sum of TA and TB, so the tensors here must use the same code
  // and the same origin, kR, as the call below.
  const Tensors cdtR = cdt(r, METH_CO, kR);
  double AB[9];
  ANAJBDR(r[0], r[1], r[2], METH_CO, kR.data(), AB);
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      double x = 0.0, y = 0.0;
      for (int k = 0; k < 3; ++k) {
        // The matrix |s|^2 delta_jk - s_j s_k; its (0, 0) entry, for example, is s_y^2 + s_z^2. It
        // vanishes at s = 0, whatever the tensor, which is why the densities must be zero at R.
        const double m = (j == k ? ss : 0.0) - s[j] * s[k];
        x += m * T[k + 3 * c];
        y += m * (cdtR.TA[k + 3 * c] + cdtR.TB[k + 3 * c]);
      }
      EXPECT_NEAR(A[j + 3 * c], -0.37 / 6 * x, 1e-15);
      EXPECT_NEAR(AB[j + 3 * c], -y / 6, 1e-15);
    }
  // Zero at R, and zero at frequency 0 (as the optical rotatory density).
  ANAJEDR(kR[0], kR[1], kR[2], kR.data(), A);
  ANAJBDR(kR[0], kR[1], kR[2], 3, kR.data(), AB);
  for (int e = 0; e < 9; ++e) EXPECT_EQ(A[e] + AB[e], 0.0);
  // Shows that the density is nonzero at FREQ = 0.37, so the zeros found below come from the
  // frequency.
  EXPECT_NE(ORDDR(r[0], r[1], r[2]), 0.0);
  VESPILO.origins.FREQ = 0.0;
  ANAJEDR(r[0], r[1], r[2], kR.data(), A);
  for (int e = 0; e < 9; ++e) EXPECT_EQ(A[e], 0.0);
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    EXPECT_EQ(ORDDR(r[0], r[1], r[2]), 0.0);
  }
}

// ORDDR is half the frequency times the traces of k_pL and of k_lP about
// the L origin.
TEST_F(Densities, OpticalRotatoryDensity) {
  const Vec3 r = sample_points()[3];
  double pl[9], lp[9];
  KpLDR(r[0], r[1], r[2], pl, false);
  // The origin is ORIG_L and not kR, since ORDDR takes no origin argument.
  KlPDR(r[0], r[1], r[2], lp, VESPILO.origins.ORIG_L.data(), false);
  // Entries 0, 4 and 8 are the diagonal, where j = c in the index j + 3 c.
  EXPECT_NEAR(ORDDR(r[0], r[1], r[2]),
              0.5 * 0.37 * (pl[0] + pl[4] + pl[8] + lp[0] + lp[4] + lp[8]), 1e-15);
}

TEST_F(Densities, ElectricShieldingDensity) {
  const Vec3 r = sample_points()[0];
  double A[9], rho[3];
  AeRDR(r[0], r[1], r[2], A, kR.data(), false);
  ROEDR(r[0], r[1], r[2], rho, false);
  const Vec3 s = {r[0] - kR[0], r[1] - kR[1], r[2] - kR[2]};
  const double d = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  // The expected value is rho^c times s / |s|^3. It has no finite value at s = 0, so the point on
  // the nucleus is checked separately.
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(A[j + 3 * c], rho[c] * s[j] / (d * d * d), 1e-13);
  // On its nucleus the density is left out.
  AeRDR(kR[0], kR[1], kR[2], A, kR.data(), false);
  for (int e = 0; e < 9; ++e) EXPECT_EQ(A[e], 0.0);
}

// MSDDR against -(u x T(:, b))_a; (0, 0) the mean of the diagonal, (-1, -1)
// its trace; JCMP 3 and 4 the symmetric and antisymmetric parts.
TEST_F(Densities, MagneticShieldingDensity) {
  const Vec3 r = sample_points()[2];
  const Vec3 co = {0.1, -0.2, 0.3};
  const Tensors t = cdt(r, METH_PZ1, co);
  const Vec3 s = {r[0] - kR[0], r[1] - kR[1], r[2] - kR[2]};
  // The same small term has to be added here as in MSDDR, or the 1e-13 comparison would not hold
  // near R. It also keeps the denominator nonzero at R, where u is then zero.
  const double den = std::pow(s[0] * s[0] + s[1] * s[1] + s[2] * s[2], 1.5) + 1e-9;
  const Vec3 u = {s[0] / den, s[1] / den, s[2] / den};
  for (int jcmp : {0, 1, 2, 3, 4}) {
    double T[3][3];
    for (int j = 0; j < 3; ++j)
      for (int c = 0; c < 3; ++c) {
        // tr is the total with its two indices exchanged, as needed for the symmetric and
        // antisymmetric parts.
        const double tot = t.TA[j + 3 * c] + t.TB[j + 3 * c], tr = t.TA[c + 3 * j] + t.TB[c + 3 * j];
        // JCMP 1 takes TA alone, 2 takes TB alone, and 0 falls through to the total.
        T[j][c] = jcmp == 1 ? t.TA[j + 3 * c]
                  : jcmp == 2 ? t.TB[j + 3 * c]
                  : jcmp == 3 ? 0.5 * (tot + tr)
                  : jcmp == 4 ? 0.5 * (tot - tr)
                              : tot;
      }
    double diag = 0.0;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        // MSDDR counts a and b from 1, these arrays from 0: a = 1 gives p = 1 and q = 2, a = 3
        // gives p = 0 and q = 1.
        const int p = a % 3, q = (a + 1) % 3;
        const double want = -(u[p] * T[q][b - 1] - u[q] * T[p][b - 1]);
        const double got = MSDDR(r[0], r[1], r[2], kR.data(), a, b, jcmp, METH_PZ1, co.data());
        EXPECT_NEAR(got, want, 1e-13) << a << b << " JCMP " << jcmp;
        if (a == b) diag += got;
      }
    const double mean = MSDDR(r[0], r[1], r[2], kR.data(), 0, 0, jcmp, METH_PZ1, co.data());
    const double trace = MSDDR(r[0], r[1], r[2], kR.data(), -1, -1, jcmp, METH_PZ1, co.data());
    EXPECT_NEAR(mean, diag / 3, 1e-13);
    EXPECT_NEAR(trace, 3 * mean, 1e-13);
    // Index pairs outside 1 to 3 that are neither (0, 0) nor (-1, -1) give zero without a stop,
    // even when just one of the two is out of range.
    for (const auto& ab : std::vector<std::array<int, 2>>{{2, 0}, {0, 1}, {-1, 2}, {4, 4}, {1, 4}})
      EXPECT_EQ(MSDDR(r[0], r[1], r[2], kR.data(), ab[0], ab[1], jcmp, METH_PZ1, co.data()), 0.0);
  }
  EXPECT_EQ(MSDDR(kR[0], kR[1], kR[2], kR.data(), -1, -1, 0, METH_PZ1, co.data()), 0.0);
  // The indices are valid here, so the stop is due to JCMP alone.
  const auto stop =
      capture_stop([&] { MSDDR(r[0], r[1], r[2], kR.data(), 1, 1, 5, METH_PZ1, co.data()); });
  EXPECT_EQ(stop.code, 1);
  EXPECT_EQ(stop.out, "# sub. MSDDR: JCMP non permesso    5\n");
}

TEST_F(Densities, OrbitalValue) {
  const Vec3 r = sample_points()[1];
  auto& V = VESPILO;
  // With no orbital selected the sum is empty and the value is zero.
  std::fill(V.mos.SEL.begin(), V.mos.SEL.end(), 0);
  EXPECT_EQ(MODR(r[0], r[1], r[2]), 0.0);
  // Occupied orbital 1 and the first virtual (basis function 0 alone).
  V.mos.SEL[1] = 1;
  V.mos.SEL[V.counts.NOCC] = 1;
  // Must run before the PRIMVAL reads below, since it evaluates the basis functions at this point.
  data::GAUVAL(r[0], r[1], r[2], 1);
  // Starts with the virtual orbital, which is basis function 0 with coefficient 1, then adds
  // orbital 1. MODR thus returns the plain sum of the selected orbitals, not of their squares.
  double want = data::PRIMVAL(0, 0);
  for (int mu = 0; mu < V.counts.NBASIS; ++mu) want += data::C0(mu, 1) * data::PRIMVAL(mu, 0);
  EXPECT_NEAR(MODR(r[0], r[1], r[2]), want, 1e-15);
}

TEST_F(Densities, ThomasFermiCurrent) {
  const Vec3 r = sample_points()[0];
  const double B[3] = {0.1, 0.4, -0.2};
  // Filled with 9 so that a component left unwritten would show.
  double J[3] = {9, 9, 9};
  const double rho = TFJDR(r[0], r[1], r[2]);
  EXPECT_GT(rho, 0.0);
  TFJDRD(r[0], r[1], r[2], J, B, false);
  const double c = 137.035999084;
  // The current is rho / c times r x B, with r measured from the coordinate origin.
  EXPECT_NEAR(J[0], rho / c * (r[1] * B[2] - r[2] * B[1]), 1e-15);
  EXPECT_NEAR(J[1], rho / c * (r[2] * B[0] - r[0] * B[2]), 1e-15);
  EXPECT_NEAR(J[2], rho / c * (r[0] * B[1] - r[1] * B[0]), 1e-15);
  double K[3] = {9, 9, 9};
  const auto s = capture_stop([&] { TFJDRD(r[0], r[1], r[2], K, B, true); });
  EXPECT_EQ(s.code, -1);
  EXPECT_EQ(s.out, " TF current density derivatives: work in progress\n");
  // Three nines still add up to 27: when derivatives are requested the routine prints its notice
  // and leaves the output alone.
  EXPECT_EQ(K[0] + K[1] + K[2], 27.0);
  VESPILO.counts.NATOM = 0;
  EXPECT_EQ(TFJDR(r[0], r[1], r[2]), 0.0);
}

// ArPDRDM with derivatives: a notice per ordered basis pair, the value
// block, zero derivative blocks.
TEST_F(Densities, ArPDRDMDerivativesInProgress) {
  const Vec3 r = sample_points()[1];
  double a[36], v[9];
  // A nonzero fill shows that the zeros in the derivative blocks are written by the routine and
  // are not left over.
  for (double& x : a) x = 5.0;
  ArPDRDM(r[0], r[1], r[2], v, kR.data(), false);
  const auto s = capture_stop([&] { ArPDRDM(r[0], r[1], r[2], a, kR.data(), true); });
  EXPECT_EQ(s.code, -1);
  std::string want;
  // One notice for each ordered pair, so NBASIS squared lines in all.
  for (int k = 0; k < VESPILO.counts.NBASIS * VESPILO.counts.NBASIS; ++k)
    want += " ArPDRDM: derivatives in progress\n";
  EXPECT_EQ(s.out, want);
  for (int e = 0; e < 9; ++e) EXPECT_EQ(a[e], v[e]);
  for (int e = 9; e < 36; ++e) EXPECT_EQ(a[e], 0.0);
}

TEST_F(Densities, EveryRefusal) {
  // spoil changes a fresh sample, call then has to stop with this code and print exactly this
  // text.
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::function<void()> call;
    int code;
    std::string out;
  };
  const Vec3 r = sample_points()[0];
  double o[36];
  const double* R = kR.data();
  // Lowers the closed-shell flag only; the arrays keep their closed-shell content.
  auto open = [] { VESPILO.counts.RCS = false; };
  // Selects the matrix route first and then applies the change f.
  auto dm = [](std::function<void()> f) {
    return [f] {
      VESPILO.switches.USE_DM = true;
      f();
    };
  };
  const std::string rcs = "***ERROR: not restricted closed shell data\n";
  const std::string l_r = " geometrical derivatives not yet available for\n"
                          " this density: MEMDP (L,R) formalism\n";
  const std::string l_p = " geometrical derivatives not yet available for\n"
                          " this density: MEMDP (L,P) formalism\n";
  // Adapts routines that take no reference point, with derivatives off; atR does the same for
  // those that take R. r and o are held by reference, so the closures may only run inside this
  // test, while the routine k is copied.
  auto at = [&](auto k) { return [&, k] { k(r[0], r[1], r[2], o, false); }; };
  auto atR = [&](auto k, bool d = false) { return [&, k, d] { k(r[0], r[1], r[2], o, R, d); }; };
  // Rows marked IDER leave the data intact, so the derivative request alone causes the stop. AeRDR
  // IDER first does the reverse and removes the data as well, which shows that derivatives are
  // refused before the data are checked. Rows marked inherits expect the message of the routine
  // called underneath.
  const std::vector<Case> cases = {
      {"ApRDRDM open", dm(open), at(ApRDR), 1, "ApRDRDM: not restricted closed shell data\n"},
      {"ApRDRDM data", dm([] { VESPILO.avail.R_0T = false; }), at(ApRDR), 1,
       "ApRDRDM: I-order dipole momentum density matrix\n         D^(R)0 are not available\n"},
      {"ApRDRMO open", open, at(ApRDR), 1, "ApRDRMO: not restricted closed shell data\n"},
      {"ApRDRMO data", [] { VESPILO.avail.R_0T = false; }, at(ApRDR), 1,
       "ApRDRMO: I-order dipole  momentum coefficients\n         C^(R)0 are not available\n"},
      {"JEDR inherits", [] { VESPILO.avail.R_0T = false; },
       [&] { JEDR(r[0], r[1], r[2], o, kE.data(), false); }, 1,
       "ApRDRMO: I-order dipole  momentum coefficients\n         C^(R)0 are not available\n"},
      {"AeRDR IDER first", [] { VESPILO.avail.R_PS = false; },
       [&] { AeRDR(r[0], r[1], r[2], o, R, true); }, 1,
       "  AeRDR ERROR: DERIVATIVES NOT IMPLEMENTED \n"},
      {"MODR open", open, [&] { MODR(r[0], r[1], r[2]); }, 1, rcs},
      {"KlPDRDM open", dm(open), atR(KlPDR), 1, rcs},
      {"KlPDRDM data", dm([] { VESPILO.avail.P_MT = false; }), atR(KlPDR), 1,
       "KlPDRDM: D^(P-1)T not available\n"},
      {"KlPDRDM IDER", dm([] {}), atR(KlPDR, true), 7, l_p},
      {"KlPDRMO open", open, atR(KlPDR), 1, rcs},
      {"KlPDRMO data", [] { VESPILO.avail.P_MT = false; }, atR(KlPDR), 1,
       "***ERROR: I-order linear momentum coefficients\n          C^(P)-1 are not available\n"},
      {"KlPDRMO IDER", [] {}, atR(KlPDR, true), 8, l_p},
      {"KlRDRDM open", dm(open), atR(KlRDR), 1, rcs},
      {"KlRDRDM data", dm([] { VESPILO.avail.R_0T = false; }), atR(KlRDR), 1,
       "KlRDRDM: D^(R0)T not available\n"},
      {"KlRDRDM IDER", dm([] {}), atR(KlRDR, true), 7, l_r},
      {"KlRDRMO open", open, atR(KlRDR), 1, rcs},
      {"KlRDRMO data", [] { VESPILO.avail.R_0T = false; }, atR(KlRDR), 1,
       "***ERROR: I-order angular momentum coefficients\n          C^(R)0 are not available\n"},
      {"KlRDRMO IDER", [] {}, atR(KlRDR, true), 7, l_r},
      {"KpLDRDM open", dm(open), at(KpLDR), 1, rcs},
      {"KpLDRDM data", dm([] { VESPILO.avail.L_MT = false; }), at(KpLDR), 1,
       "KpLDRDM: D^(L)-1 not available\n"},
      {"KpLDRMO open", open, at(KpLDR), 1, rcs},
      {"KpLDRMO data", [] { VESPILO.avail.L_MT = false; }, at(KpLDR), 1,
       "***ERROR: I-order angular momentum coefficients\n          C^(L)-1 are not available\n"},
      {"KrLDRDM data", dm([] { VESPILO.avail.L_0S = false; }), atR(KrLDR), 1,
       "KrLDRDM: D^(L)0 not available\n"},
      {"KrLDR MO inherits", [] { VESPILO.avail.L_0S = false; }, atR(KrLDR), 1,
       "***ERROR: I-order angular momentum coefficients\n          C^(L)0 are not available\n"},
      {"ApPDRDM open", dm(open), at(ApPDR), 1, "ApPDRDM: not restricted closed shell data\n"},
      {"ApPDRDM data", dm([] { VESPILO.avail.P_MT = false; }), at(ApPDR), 1,
       "ApPDRDM: I-order linear  momentum coefficients\n         D^(P)-1 are not available\n"},
      {"ApPDRMO open", open, at(ApPDR), 1, "ApPDRMO: not restricted closed shell data\n"},
      {"ApPDRMO data", [] { VESPILO.avail.P_MT = false; }, at(ApPDR), 1,
       "ApPDRMO: I-order linear  momentum coefficients\n         C^(P)-1 are not available\n"},
      {"ArPDRDM open", dm(open), atR(ArPDR), 1, "ArPDRDM: not restricted closed shell data\n"},
      {"ArPDRDM data", dm([] { VESPILO.avail.P_0S = false; }), atR(ArPDR), 1,
       "ArPDRDM: I-order linear  momentum coefficients\n         D^(P)0 are not available\n"},
      {"ArPDRMO open", open, atR(ArPDR), 1, rcs},
      {"ArPDRMO data", [] { VESPILO.avail.P_0S = false; }, atR(ArPDR), 1,
       "***ERROR: I-order linear  momentum coefficients\n          C^(P)0 are not available\n"},
      {"ArRDR inherits", [] { VESPILO.avail.R_PS = false; }, atR(ArRDR), 1,
       "ROEDRMO: I-order dipole momentum coefficients\n         C^(R)+1 are not available\n"},
      {"ORDDR inherits", [] { VESPILO.avail.L_MT = false; }, [&] { ORDDR(r[0], r[1], r[2]); }, 1,
       "***ERROR: I-order angular momentum coefficients\n          C^(L)-1 are not available\n"},
  };
  for (const Case& c : cases) {
    // Undoes the previous row's changes, including USE_DM, which is false unless the row sets it
    // through dm.
    response_sample();
    c.spoil();
    const auto s = capture_stop(c.call);
    EXPECT_EQ(s.code, c.code) << c.what;
    EXPECT_EQ(s.out, c.out) << c.what;
  }
  // KrLDRDM does not ask for closed-shell data.
  response_sample();
  VESPILO.switches.USE_DM = true;
  VESPILO.counts.RCS = false;
  // The run ends normally with -1, which is why the table has no open row for KrLDRDM.
  EXPECT_EQ(capture_stop(atR(KrLDR)).code, -1);
}

}  // namespace
}  // namespace karvo::current
