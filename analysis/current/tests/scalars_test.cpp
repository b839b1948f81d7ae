// Eigenvalues of a general 3 x 3 matrix, the tensor scalars, the vorticity
// and the force density.  References: LAPACK dgeev for the eigenvalues,
// the tensor written as sums of deviator, antisymmetric part and eigenvalue
// moments, and central differences for every derivative.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/eig3ns.h"
#include "analysis/current/scalars.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "runtime/format.h"

// Compares the eigenvalue solver, the tensor and vorticity scalars, the force density and the
// projected vorticity with values reached by separate routes. Matrices are flat arrays of nine,
// column by column, so they go to LAPACK unchanged. The scalar tests take the tensor at a point
// from the fixture, cut out the requested part, and feed it, or its curl by central differences,
// to one reference routine built on dgeev eigenvalues and elementwise sums. Kernels read the
// molecule from the global VESPILO, which the fixture class fills before each test. The last tests
// pin stop codes, messages and the component-code table.
extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a,
                       const int* lda, double* wr, double* wi, double* vl, const int* ldvl,
                       double* vr, const int* ldvr, double* work, const int* lwork, int* info);

namespace karvo::current {
namespace {

using namespace testfix;
using cplx = std::complex<double>;
using Mat = std::array<double, 9>;  // column by column

// dgeev overwrites its matrix, so it works on a copy. With "N", "N" it computes no eigenvectors,
// which is why one dummy element with leading dimension 1 serves for both vl and vr.
std::array<cplx, 3> lapack_eigenvalues(const Mat& A) {
  Mat a = A;
  double wr[3], wi[3], work[64], vdum[1];
  const int n = 3, one = 1, lwork = 64;
  int info = 0;
  dgeev_("N", "N", &n, a.data(), &n, wr, wi, vdum, &one, vdum, &one, work, &lwork, &info);
  EXPECT_EQ(info, 0);
  return {cplx(wr[0], wi[0]), cplx(wr[1], wi[1]), cplx(wr[2], wi[2])};
}

// Puts both output forms of EIG3NS into one. Kind 0 means three real roots; otherwise L2 and L3
// are the real and imaginary part of a conjugate pair, so (1, 0, 1) becomes 1, i, -i.
std::array<cplx, 3> eig3ns_eigenvalues(const Mat& A, int& kind) {
  double L1, L2, L3;
  kind = EIG3NS(A.data(), L1, L2, L3);
  if (kind == 0) return {cplx(L1), cplx(L2), cplx(L3)};
  return {cplx(L1), cplx(L2, L3), cplx(L2, -L3)};
}

// Largest distance from each value of a to the nearest value of b.
double set_distance(const std::array<cplx, 3>& a, const std::array<cplx, 3>& b) {
  // The measure is one-sided: a = {1, 1, 2} against b = {1, 2, 5} gives 0 although 5 has no
  // partner. A caller that needs the sets to agree must also call it with the arguments swapped.
  double worst = 0.0;
  for (const cplx& x : a) {
    double best = 1e300;
    for (const cplx& y : b) best = std::min(best, std::abs(x - y));
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(Eig3ns, AgreesWithDgeevOnRandomMatrices) {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int pairs = 0, real = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    // Cycles through 0.01, 0.1, 1, 10 and 100, so a threshold inside the solver that is absolute
    // rather than relative would show up. The tolerances below scale with the Frobenius norm for
    // the same reason.
    const double scale = std::pow(10.0, trial % 5 - 2);
    Mat A;
    for (double& x : A) x = scale * u(gen);
    int kind = -1;
    const auto mine = eig3ns_eigenvalues(A, kind);
    const auto ref = lapack_eigenvalues(A);
    // The exact comparison with zero is sound because dgeev sets wi to exactly 0 for a real
    // eigenvalue.
    const bool ref_complex = ref[0].imag() != 0.0 || ref[1].imag() != 0.0 || ref[2].imag() != 0.0;
    EXPECT_EQ(kind, ref_complex ? 1 : 0) << "trial " << trial;
    double nrm = 0.0;
    for (double x : A) nrm += x * x;
    nrm = std::sqrt(nrm);
    EXPECT_LT(set_distance(mine, ref), 1e-9 * nrm) << "trial " << trial;
    EXPECT_LT(set_distance(ref, mine), 1e-9 * nrm) << "trial " << trial;
    if (kind == 1) {
      // Fixes the order callers may rely on: the root with positive imaginary part comes first in
      // a pair, and of three real roots the second is not below the third.
      EXPECT_GT(mine[1].imag(), 0.0);
      ++pairs;
    } else {
      EXPECT_GE(mine[1].real(), mine[2].real());
      ++real;
    }
  }
  // Makes sure that the random matrices exercised both the complex and the real branch often
  // enough to mean something.
  EXPECT_GT(pairs, 200);
  EXPECT_GT(real, 200);
}

TEST(Eig3ns, KnownSpectra) {
  struct Case {
    Mat A;
    int kind;
    double L1, L2, L3;
  };
  const Case cases[] = {
      // 1 and the rotation pair 0 +- i
      {{1, 0, 0, 0, 0, 1, 0, -1, 0}, 1, 1.0, 0.0, 1.0},
      // upper triangular: 3, 2, -1 on the diagonal
      {{3, 0, 0, 5, -1, 0, -2, 4, 2}, 0, 3.0, 2.0, -1.0},
      // 2 I: a triple root
      {{2, 0, 0, 0, 2, 0, 0, 0, 2}, 0, 2.0, 2.0, 2.0},
  };
  for (const Case& cs : cases) {
    double L1, L2, L3;
    EXPECT_EQ(EIG3NS(cs.A.data(), L1, L2, L3), cs.kind);
    // Which real root comes first is the formula's choice: compare sets.
    int kind = -1;
    const auto got = eig3ns_eigenvalues(cs.A, kind);
    const std::array<cplx, 3> want =
        cs.kind ? std::array<cplx, 3>{cplx(cs.L1), cplx(cs.L2, cs.L3), cplx(cs.L2, -cs.L3)}
                : std::array<cplx, 3>{cplx(cs.L1), cplx(cs.L2), cplx(cs.L3)};
    // Looser than the 1e-14 below because repeated roots, as in 2 I, react far more strongly to
    // rounding than separate ones.
    EXPECT_LT(set_distance(got, want), 1e-7);
    if (cs.kind) {
      EXPECT_NEAR(L1, cs.L1, 1e-14);
      EXPECT_NEAR(L2, cs.L2, 1e-14);
      EXPECT_NEAR(L3, cs.L3, 1e-14);
    }
  }
}

// ------------------------------------------------------------- the scalars

double el(const Mat& M, int i, int j) { return M[i + 3 * j]; }

// Reference scalars of a 3 x 3 matrix by other routes than the code's.
struct RefScalars {
  double trace, det, meansq, acid2, var, tau, var_sym, var_asy, m12, m30;
};
RefScalars reference_scalars(const Mat& M) {
  // The zero start matters, since m12 and m30 are accumulated with += further down.
  RefScalars s{};
  const auto l = lapack_eigenvalues(M);
  const cplx sum = l[0] + l[1] + l[2];
  s.trace = sum.real();
  s.det = (l[0] * l[1] * l[2]).real();
  double fro = 0.0, dev = 0.0, asy = 0.0, trM2 = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      fro += el(M, i, j) * el(M, i, j);
      // One third of the trace comes off the diagonal only, which leaves the traceless symmetric
      // part; its squares and those of the antisymmetric part are summed separately.
      const double sym = 0.5 * (el(M, i, j) + el(M, j, i)) - (i == j ? s.trace / 3 : 0.0);
      const double a = 0.5 * (el(M, i, j) - el(M, j, i));
      dev += sym * sym;
      asy += a * a;
      trM2 += el(M, i, j) * el(M, j, i);
    }
  s.meansq = fro / 3;
  s.acid2 = dev;
  s.var_sym = dev / 3;
  s.var_asy = asy / 3;
  // Mean of the squared eigenvalues minus the square of their mean, without absolute values, so it
  // can be negative. For eigenvalues 1, i, -i it is -1/3 - 1/9 = -4/9, whereas var, which uses
  // absolute squares, is (3 - 1/3) / 3 = 8/9.
  s.tau = trM2 / 3 - std::pow(s.trace / 3, 2);
  const cplx m = sum / 3.0;
  double a2 = 0.0;
  for (const cplx& x : l) {
    const cplx t = x - m;
    a2 += std::norm(x);
    s.m12 += (t * t * std::conj(t)).real() / 3;
    s.m30 += (t * t * t).real() / 3;
  }
  s.var = (a2 - std::norm(sum) / 3) / 3;
  return s;
}

// The part JCMP of the value block of a tensor pair.
Mat part(const Tensors& t, int jcmp, int block = 0) {
  Mat T;
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      // e addresses row j of column c and tr its mirror element, both needed for the symmetric (3)
      // and antisymmetric (4) parts. Those two add up to the total, which any code outside 1 to 4
      // returns.
      const int e = tidx(j, c, block), tr = tidx(c, j, block);
      const double tot = t.TA[e] + t.TB[e], tot_t = t.TA[tr] + t.TB[tr];
      T[j + 3 * c] = jcmp == 1   ? t.TA[e]
                     : jcmp == 2 ? t.TB[e]
                     : jcmp == 3 ? 0.5 * (tot + tot_t)
                     : jcmp == 4 ? 0.5 * (tot - tot_t)
                                 : tot;
    }
  return T;
}

// Curl of each column of the part JCMP by central differences of the
// values.
Mat fd_vorticity(const Vec3& r, int jcmp, int meth, const Vec3& co) {
  const double h = 1e-4;
  Mat d[3];  // d[k] = dT/dr_k
  for (int k = 0; k < 3; ++k) {
    Vec3 p = r, q = r;
    p[k] += h;
    q[k] -= h;
    const Mat Tp = part(cdt(p, meth, co), jcmp), Tq = part(cdt(q, meth, co), jcmp);
    for (int e = 0; e < 9; ++e) d[k][e] = (Tp[e] - Tq[e]) / (2 * h);
  }
  Mat V;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Cyclic indices give the curl: for i = 0, k = 1 and l = 2, so the entry is dT(2,j)/dy -
      // dT(1,j)/dz.
      const int k = (i + 1) % 3, l = (i + 2) % 3;
      V[i + 3 * j] = d[k][l + 3 * j] - d[l][k + 3 * j];
    }
  return V;
}

// Kernels take the origin through a non-const double*, so the tests hand them copies of co and
// keep the member itself unchanged.
class Scalars : public ::testing::Test {
 protected:
  void SetUp() override { closed_shell_sample(); }
  Vec3 co = {0.1, -0.2, 0.3};
};

// Relative for references above 1 in size and absolute below: 101 against 100 gives 0.01, and
// 0.001 against 0.002 gives 0.001. References near zero therefore cause no division trouble.
double rel_err(double a, double b) { return std::fabs(a - b) / std::max(1.0, std::fabs(b)); }

// T itself comes from the tensor kernel, so this checks what is derived from it, not the tensor.
// VDR is first held against the difference curl, which then also supplies the vorticity
// references.
TEST_F(Scalars, TensorAndVorticityScalarsAgainstDirectFormulas) {
  for (int meth : {METH_CO, METH_DZ1})
    for (int jcmp = 0; jcmp <= 4; ++jcmp)
      for (const Vec3& r : sample_points()) {
        const std::string what = "METH " + std::to_string(meth) + " JCMP " + std::to_string(jcmp);
        const Mat T = part(cdt(r, meth, co), jcmp);
        const Mat V = fd_vorticity(r, jcmp, meth, co);
        double Vk[9];
        Vec3 c = co;
        VDR(r[0], r[1], r[2], Vk, jcmp, meth, c.data());
        for (int e = 0; e < 9; ++e) EXPECT_NEAR(Vk[e], V[e], 1e-6 * (1 + std::fabs(V[e]))) << what;

        const RefScalars t = reference_scalars(T), v = reference_scalars(V);
        auto oj = [&](int k) { Vec3 c2 = co; return OJSCAL(r[0], r[1], r[2], jcmp, meth, c2.data(), k); };
        auto ov = [&](int k) { Vec3 c2 = co; return OVSCAL(r[0], r[1], r[2], jcmp, meth, c2.data(), k); };
        auto ac = [&](int k) { Vec3 c2 = co; return AACID(r[0], r[1], r[2], jcmp, meth, c2.data(), k); };
        auto av = [&](int k) { Vec3 c2 = co; return AAVT(r[0], r[1], r[2], jcmp, meth, c2.data(), k); };
        const double tol_t = 1e-10, tol_v = 1e-5;  // V by differences
        struct Row {
          double got, want, tol;
          const char* name;
        };
        // Two rows break the pattern: ov(1) is expected divided by 137.035999084, and ac(0) is a
        // square root while av(0) is not. Rows resting on individual eigenvalues of T, namely var,
        // M12T and M30T, get 1e-8 instead of 1e-10.
        const Row rows[] = {
            {oj(1), t.trace, tol_t, "TrT"},
            {oj(2), t.det, tol_t, "DetT"},
            {oj(3), t.meansq, tol_t, "<T^2>"},
            {ov(1), v.trace / 137.035999084, tol_v, "TrV"},
            {ov(2), v.det, tol_v, "DetV"},
            {ov(3), v.meansq, tol_v, "<V^2>"},
            {ac(0), std::sqrt(t.acid2), tol_t, "ACID"},
            {ac(1), t.var, 1e-8, "var(t)"},
            {ac(2), t.tau, tol_t, "tau(T)"},
            {ac(3), t.var_sym, tol_t, "var(Ts)"},
            {ac(4), t.var_asy, tol_t, "var(Ta)"},
            {ac(5), t.m12, 1e-8, "M12T"},
            {ac(6), t.m30, 1e-8, "M30T"},
            {av(0), v.acid2, tol_v, "AVT"},
            {av(1), v.var, tol_v, "var(v)"},
            {av(2), v.tau, tol_v, "tau(V)"},
            {av(3), v.var_sym, tol_v, "var(Vs)"},
            {av(4), v.var_asy, tol_v, "var(Va)"},
            {av(5), v.m12, tol_v, "M12V"},
            {av(6), v.m30, tol_v, "M30V"},
        };
        for (const Row& row : rows) EXPECT_LT(rel_err(row.got, row.want), row.tol) << what << " " << row.name;
        // The sign of KVAR is the caller's business.
        for (int k = 1; k <= 6; ++k) {
          EXPECT_EQ(ac(-k), ac(k)) << what;
          EXPECT_EQ(av(-k), av(k)) << what;
          // OJSCAL and OVSCAL stop on codes such as -4 and 5, so their sign check ends at 3.
          if (k <= 3) {
            EXPECT_EQ(oj(-k), oj(k)) << what;
            EXPECT_EQ(ov(-k), ov(k)) << what;
          }
        }
        if (jcmp == 3) {  // a symmetric tensor has real eigenvalues
          // For real eigenvalues conj(t) equals t, so var coincides with tau and M12 with M30.
          EXPECT_LT(rel_err(ac(1), ac(2)), 1e-9) << what;
          EXPECT_LT(rel_err(ac(5), ac(6)), 1e-9) << what;
        }
      }
}

TEST_F(Scalars, ForceDensityAndItsDivergence) {
  const double h = 1e-4;
  for (int meth : {METH_CO, METH_DZ1})
    for (int jcmp = 0; jcmp <= 3; ++jcmp)
      for (const Vec3& r : sample_points()) {
        const std::string what = "METH " + std::to_string(meth) + " JCMP " + std::to_string(jcmp);
        double F[12], F3[12];
        // Sentinel values: without derivatives FDENDR must return 0 and leave entries 3 to 11
        // untouched.
        for (double& x : F3) x = 5.0;
        Vec3 c = co;
        const double div = FDENDR(r[0], r[1], r[2], F, jcmp, meth, c.data(), true);
        EXPECT_EQ(FDENDR(r[0], r[1], r[2], F3, jcmp, meth, c.data(), false), 0.0);
        for (int e = 3; e < 12; ++e) EXPECT_EQ(F3[e], 5.0);

        const Mat T = part(cdt(r, meth, co), jcmp);
        for (int i = 0; i < 3; ++i) {
          const int j = (i + 1) % 3, k = (i + 2) % 3;
          // The force takes only the antisymmetric part, in cyclic order: i = 0 gives (T(1,2) -
          // T(2,1)) / 12. A symmetric tensor (code 3) must hence give exactly zero.
          const double want = (el(T, j, k) - el(T, k, j)) / 12;
          EXPECT_NEAR(F[i], want, 1e-14) << what;
          EXPECT_NEAR(F3[i], want, 1e-14) << what;
          if (jcmp == 3) {
            EXPECT_EQ(F[i], 0.0) << what;
          }
        }
        double fd_div = 0.0;
        for (int m = 0; m < 3; ++m) {
          Vec3 p = r, q = r;
          p[m] += h;
          q[m] -= h;
          // Three reals suffice only because the calls below ask for no derivatives.
          double Fp[3], Fq[3];
          FDENDR(p[0], p[1], p[2], Fp, jcmp, meth, c.data(), false);
          FDENDR(q[0], q[1], q[2], Fq, jcmp, meth, c.data(), false);
          // F holds the value in 0 to 2, then one block of three per direction: the derivative of
          // component i along m is at 3 (1 + m) + i.
          for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(F[3 * (1 + m) + i], (Fp[i] - Fq[i]) / (2 * h), 1e-7) << what;
          fd_div += (Fp[m] - Fq[m]) / (2 * h);
        }
        EXPECT_NEAR(div, fd_div, 1e-7) << what;
      }
}

TEST_F(Scalars, VorticityVectorAndItsComponentAlongB) {
  const Vec3 r = sample_points()[0];
  // B must have unit length, or subtracting B times the projection would not remove the whole
  // parallel component.
  const double n = std::sqrt(0.4 * 0.4 + 0.7 * 0.7 + 0.2 * 0.2);
  const Vec3 B = {0.4 / n, -0.7 / n, 0.2 / n};
  double V[9], W[3], W2[3];
  Vec3 c = co;
  VDR(r[0], r[1], r[2], V, 0, METH_CO, c.data());
  VDOTB(r[0], r[1], r[2], W, B.data(), 0, METH_CO, c.data());
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(W[i], V[i] * B[0] + V[i + 3] * B[1] + V[i + 6] * B[2], 1e-14);
  VESPILO.params.DUE_D = true;
  VDOTB(r[0], r[1], r[2], W2, B.data(), 0, METH_CO, c.data());
  const double along = W[0] * B[0] + W[1] * B[1] + W[2] * B[2];
  // With hardly any component along B, the check that DUE_D removes it would pass without proving
  // anything.
  ASSERT_GT(std::fabs(along), 1e-3);
  EXPECT_NEAR(W2[0] * B[0] + W2[1] * B[1] + W2[2] * B[2], 0.0, 1e-14);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(W2[i], W[i] - B[i] * along, 1e-14);
}

TEST_F(Scalars, RefusedCodes) {
  const Vec3 r = sample_points()[0];
  struct Case {
    const char* name;
    double (*f)(double, double, double, int, int, double*, int);
    int jcmp, kvar;
    std::string out;
  };
  const Case cases[] = {
      {"OJSCAL", OJSCAL, 0, 0, rt::ld("OJSCAL: KVAR non valido", 0)},
      {"OJSCAL", OJSCAL, 0, -4, rt::ld("OJSCAL: KVAR non valido", -4)},
      {"OVSCAL", OVSCAL, 0, 5, rt::ld("OVSCAL: KVAR non valido", 5)},
      {"AACID", AACID, 0, 7, rt::ld("AACID: KVAR non valido", 7)},
      {"AAVT", AAVT, 0, -8, rt::ld("AAVT: KVAR non valido", -8)},
      {"OJSCAL", OJSCAL, 5, 1, "# sub. OJSCAL: JCMP non permesso    5\n"},
      {"AAVT", AAVT, -1, 1, "# sub. AAVT: JCMP non permesso   -1\n"},
  };
  // The expected texts above come from the library's own formatter, so one is also spelled out
  // literally.
  EXPECT_EQ(cases[0].out, " OJSCAL: KVAR non valido           0\n");
  for (const Case& cs : cases) {
    Vec3 c = co;
    const auto res = capture_stop([&] { cs.f(r[0], r[1], r[2], cs.jcmp, METH_CO, c.data(), cs.kvar); });
    EXPECT_EQ(res.code, 1) << cs.name << " " << cs.kvar;
    EXPECT_EQ(res.out, cs.out) << cs.name << " " << cs.kvar;
  }
  double F[3];
  Vec3 c = co;
  const auto res = capture_stop([&] { FDENDR(r[0], r[1], r[2], F, 7, METH_CO, c.data(), false); });
  EXPECT_EQ(res.code, 1);
  EXPECT_EQ(res.out, "# sub. FDENDR: JCMP non permesso    7\n");
  // The dispatcher's checks come first.
  VESPILO.avail.P_PT = false;
  // KVAR 9 would stop with code 1; code 28 shows that the missing data is detected before KVAR is
  // examined.
  const auto p = capture_stop([&] { AACID(r[0], r[1], r[2], 0, METH_DZ1, c.data(), 9); });
  EXPECT_EQ(p.code, 28);
}

TEST(Cmpab, Pairs) {
  // Codes 1 to 9 run through the pairs row by row, e.g. 6 gives (2, 3); 10 and 11 give (0, 0) and
  // (-1, -1). Codes 0 and 12 are refused and must leave a and b at 9.
  const int want[12][2] = {{9, 9},  {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2},
                           {2, 3}, {3, 1}, {3, 2}, {3, 3}, {0, 0}, {-1, -1}};
  for (int code = 0; code <= 12; ++code) {
    int a = 9, b = 9;
    const bool ok = cmpab_pair(code, a, b);
    EXPECT_EQ(ok, code >= 1 && code <= 11) << code;
    EXPECT_EQ(a, code <= 11 ? want[code][0] : 9) << code;
    EXPECT_EQ(b, code <= 11 ? want[code][1] : 9) << code;
  }
}

}  // namespace
}  // namespace karvo::current
