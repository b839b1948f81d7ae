/*
 * Checks dense linear algebra routines against LAPACK and BLAS, on small column-major matrices
 * drawn from seeded generators and on hand-made singular or degenerate ones. A typical test builds
 * its input with Rng, takes the reference from a lapack_ helper or gemm, calls the routine and
 * compares within a rounding tolerance. The threaded SVDCORE is instead compared bit for bit with
 * the serial one. Output arrays and status variables often start at a marker value, so that a
 * missing write or a stray one shows. Calls expected to stop run inside capture_stop, whose result
 * gives the code and the printed text.
 */
#include "analysis/data/linalg.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/data/tests/stop_capture.h"

// LAPACK and BLAS, the reference for every result here.
extern "C" {
// Fortran calling convention: arguments go by address, even scalars and option letters, and
// matrices are column-major with their leading dimension. The solvers overwrite their matrix
// arguments, so callers pass copies.
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info);
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
            double* work, const int* lwork, int* info);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc);
}

namespace karvo::data {
namespace {

using testing_support::capture_stop;
using Mat = std::vector<double>;

// Marks elements that a routine must not read or must overwrite: arithmetic on it stays NaN, and
// EXPECT_EQ, EXPECT_NEAR and EXPECT_LT fail on it.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A fixed seed gives a test the same matrices on each run. Draws advance one shared state, so
// adding or reordering a draw changes the matrices that follow in that test.
struct Rng {
  std::mt19937 gen;
  std::uniform_real_distribution<double> ud{-1.0, 1.0};
  explicit Rng(unsigned seed) : gen(seed) {}
  double operator()() { return ud(gen); }
  Mat mat(int n, int m) {
    Mat a(std::size_t(n) * m);
    for (double& x : a) x = (*this)();
    return a;
  }
  // Draws a full matrix, then copies the lower triangle over the upper one, so the two halves
  // agree to the last bit. All n * n draws are consumed, not just the half that is kept.
  Mat sym(int n) {
    Mat a = mat(n, n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < j; ++i) a[i + j * n] = a[j + i * n];
    return a;
  }
};

// C = op(A) op(B) by BLAS.
Mat gemm(char ta, char tb, const Mat& a, int lda, const Mat& b, int ldb, int m, int n, int k) {
  // The result is m x n and stored without padding, so its leading dimension is m; k is the summed
  // dimension. With beta zero BLAS does not read the old contents of c.
  Mat c(std::size_t(m) * n);
  const double one = 1.0, zero = 0.0;
  dgemm_(&ta, &tb, &m, &n, &k, &one, a.data(), &lda, b.data(), &ldb, &zero, c.data(), &m);
  return c;
}

// The matrix comes by value because dsyev_ destroys it. Only the lower triangle is read, and the
// workspace of 10n + 10 exceeds the required 3n - 1.
std::vector<double> lapack_eigvals(Mat a, int n) {
  std::vector<double> w(n);
  int lwork = 10 * n + 10, info;
  Mat work(lwork);
  dsyev_("N", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  return w;  // ascending
}

// Works in place on its own copy: dgetrf_ leaves the LU factors in a, and dgetri_ turns those
// factors into the inverse. The second call needs the pivots of the first, so ipiv must pass
// between them unchanged.
Mat lapack_inverse(Mat a, int n) {
  std::vector<int> ipiv(n);
  int info, lwork = 64 * n;
  Mat work(lwork);
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  EXPECT_EQ(info, 0);
  dgetri_(&n, a.data(), &n, ipiv.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  return a;
}

// Singular values (descending) and, when wanted, the pseudo-inverse of the
// n x m matrix a.
std::vector<double> lapack_svd(Mat a, int n, int m, Mat* pinv = nullptr) {
  // The thin decomposition has k = min(n, m) singular values, with u as n x k and vt as k x m. The
  // leading dimension of vt is therefore k, not m.
  const int k = std::min(n, m);
  std::vector<double> s(k);
  Mat u(std::size_t(n) * k), vt(std::size_t(k) * m);
  int lwork = 10 * (n + m) + 64, info;
  Mat work(lwork);
  dgesvd_("S", "S", &n, &m, a.data(), &n, s.data(), u.data(), &n, vt.data(), &k, work.data(),
          &lwork, &info);
  EXPECT_EQ(info, 0);
  if (pinv) {
    // pinv = V S^-1 U^T, m x n
    pinv->assign(std::size_t(m) * n, 0.0);
    // vt[l + i * k] is V(i, l), as vt holds the transpose. There is no cutoff on small s[l], so
    // the pseudo-inverse may be asked for only when a has full rank; a zero singular value would
    // divide by zero.
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < k; ++l) (*pinv)[i + j * m] += vt[l + i * k] * u[j + l * n] / s[l];
  }
  return s;
}

// The length of a sets the range, so b must hold at least as many elements.
double max_abs_diff(const Mat& a, const Mat& b) {
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// ------------------------------------------------------------------ EIGSYM3

TEST(EIGSYM3, RandomSymmetricMatchesLapack) {
  Rng rng(1);
  for (int trial = 0; trial < 2000; ++trial) {
    const Mat a = rng.sym(3);
    double e1, e2, e3, v[9];
    // Starting at -1 proves that the routine writes the 0 itself.
    int ierr = -1;
    ASSERT_EQ(EIGSYM3(a.data(), e1, e2, e3, true, v, ierr), 0);
    ASSERT_EQ(ierr, 0);
    const auto w = lapack_eigvals(a, 3);
    // EIGSYM3 returns its roots in descending order and LAPACK in ascending order, so e1 pairs
    // with w[2] and e3 with w[0].
    EXPECT_NEAR(e1, w[2], 1e-12) << trial;
    EXPECT_NEAR(e2, w[1], 1e-12) << trial;
    EXPECT_NEAR(e3, w[0], 1e-12) << trial;
    const double lam[3] = {e1, e2, e3};
    for (int k = 0; k < 3; ++k) {
      // Eigenvector k is column k of v, three consecutive values. It must have unit length and
      // satisfy A x = lambda x with the root of the same index, which ties the order of the
      // vectors to that of the roots.
      const double* x = v + 3 * k;
      EXPECT_NEAR(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 1.0, 1e-14);
      for (int r = 0; r < 3; ++r) {
        const double ax = a[r] * x[0] + a[r + 3] * x[1] + a[r + 6] * x[2];
        EXPECT_LT(std::fabs(ax - lam[k] * x[r]), 1e-12) << trial << " " << k;
      }
    }
  }
}

// General matrices: the real roots, or a real root and a complex pair.
TEST(EIGSYM3, RandomGeneralMatchesLapack) {
  Rng rng(2);
  int pairs = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    const Mat a = rng.mat(3, 3);
    double e1, e2, e3, v[9];
    int ierr;
    const int cplx = EIGSYM3(a.data(), e1, e2, e3, true, v, ierr);
    // dgeev_ overwrites its matrix, while a is still needed for the residual below.
    Mat b = a;
    double wr[3], wi[3], work[64];
    int n = 3, one = 1, lwork = 64, info;
    dgeev_("N", "N", &n, b.data(), &n, wr, wi, nullptr, &one, nullptr, &one, work, &lwork, &info);
    ASSERT_EQ(info, 0);
    // LAPACK sets the imaginary part of a real eigenvalue to exactly zero, so an exact comparison
    // decides the case.
    const bool lapack_cplx = wi[0] != 0.0 || wi[1] != 0.0 || wi[2] != 0.0;
    ASSERT_EQ(cplx, lapack_cplx ? 1 : 0) << trial;
    if (cplx) {
      ++pairs;
      // For a complex pair e1 is the real root, e2 the real part of the pair and e3 the size of
      // its imaginary part. LAPACK puts the two members of a pair next to each other: wi = {0,
      // 0.4, -0.4} gives r = 0 and c = 1, and wi = {0.4, -0.4, 0} gives r = 2 and c = 0. In both
      // cases e3 should be 0.4.
      const int r = wi[0] == 0.0 ? 0 : (wi[1] == 0.0 ? 1 : 2);
      const int c = r == 0 ? 1 : 0;
      EXPECT_NEAR(e1, wr[r], 1e-10) << trial;
      EXPECT_NEAR(e2, wr[c], 1e-10) << trial;
      EXPECT_NEAR(e3, std::fabs(wi[c]), 1e-10) << trial;
    } else {
      // Three real roots of a general matrix are compared as a sorted set, because the only order
      // checked here is e2 >= e3; e1 may lie anywhere among them.
      std::vector<double> got = {e1, e2, e3}, want(wr, wr + 3);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << trial;
      EXPECT_GE(e2, e3);
    }
    // For general matrices only the vector of e1 is checked, and only when the status reports
    // success. The bound of 1e-4 is far looser than the one for symmetric input.
    if (ierr == 0)
      for (int r = 0; r < 3; ++r) {
        const double ax = a[r] * v[0] + a[r + 3] * v[1] + a[r + 6] * v[2];
        EXPECT_LT(std::fabs(ax - e1 * v[r]), 1e-4) << trial;
      }
  }
  EXPECT_GT(pairs, 100);  // both branches were exercised
}

TEST(EIGSYM3, DiagonalAndTripleRoot) {
  // The diagonal 3, 1, 2 is deliberately unsorted: the roots must come out as 3, 2, 1, so the
  // second vector lies on axis 2 and the third on axis 1.
  const double d[9] = {3, 0, 0, 0, 1, 0, 0, 0, 2};
  double e1, e2, e3, v[9];
  int ierr = -1;
  EXPECT_EQ(EIGSYM3(d, e1, e2, e3, true, v, ierr), 0);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(e1, 3.0);
  EXPECT_DOUBLE_EQ(e2, 2.0);
  EXPECT_DOUBLE_EQ(e3, 1.0);
  const int axis[3] = {0, 2, 1};  // eigenvector k is the unit vector on axis[k]
  // The sign of an eigenvector is arbitrary, hence the absolute value; the entries themselves must
  // be exactly 0 or 1.
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(std::fabs(v[r + 3 * k]), r == axis[k] ? 1.0 : 0.0);

  const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Without vectors a triple root is no obstacle and the status is 0. The same matrix gives status
  // 1 below once vectors are requested, although the roots are still found.
  EXPECT_EQ(EIGSYM3(id, e1, e2, e3, false, v, ierr), 0);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(e1, 1.0);
  EXPECT_DOUBLE_EQ(e2, 1.0);
  EXPECT_DOUBLE_EQ(e3, 1.0);
  // A - I vanishes: no 2x2 system is solvable, and the status says so.
  EXPECT_EQ(EIGSYM3(id, e1, e2, e3, true, v, ierr), 0);
  EXPECT_EQ(ierr, 1);
}

// ----------------------------------------------------------------- GAUSEL

TEST(GAUSEL, RandomSystemsMatchLapack) {
  Rng rng(3);
  for (int n : {1, 2, 3, 6, 17, 40}) {
    for (int trial = 0; trial < 5; ++trial) {
      Mat a = rng.mat(n, n), b = rng.mat(n, 1), x(n);
      // dgesv_ replaces la by its factors and lb by the solution, so after the call lb is the
      // reference for x.
      Mat la = a, lb = b;
      std::vector<int> ipiv(n);
      int one = 1, info;
      dgesv_(&n, &one, la.data(), &n, ipiv.data(), lb.data(), &n, &info);
      ASSERT_EQ(info, 0);
      int ierr = -1;
      GAUSEL(a.data(), x.data(), b.data(), n, ierr);
      EXPECT_EQ(ierr, 0);
      double xmax = 0;
      for (double v : lb) xmax = std::max(xmax, std::fabs(v));
      // The bound grows with the largest solution component, because a nearly singular random
      // matrix gives a large x with a proportionally large error. Below 1 the bound stays
      // absolute.
      EXPECT_LT(max_abs_diff(x, lb), 1e-11 * std::max(1.0, xmax)) << n;
    }
  }
}

// Singular systems report the column of the first vanishing pivot, from 1.
struct SingularCase {
  int n;
  Mat a;  // column-major
  // Counted from 1, so that 0 remains free to mean success in the status.
  int col;
};

// Elimination must meet an exact zero, not a small remainder, in these cases. The 3 x 3 one has
// rows 1 2 3, 2 4 6 and 1 0 1: clearing column 1 with the first row leaves 0 0 0 and 0 -2 -2,
// column 2 still finds the pivot -2, and column 3 has only 0 left, so col is 3.
std::vector<SingularCase> singular_cases() {
  Rng rng(4);
  std::vector<SingularCase> cs;
  // Row operations keep a zero column at zero, while the random columns before it still supply
  // pivots. The first failure is thus at column j itself, reported as j + 1.
  for (int j : {0, 1, 4}) {  // a zero column j
    Mat a = rng.mat(5, 5);
    for (int i = 0; i < 5; ++i) a[i + 5 * j] = 0.0;
    cs.push_back({5, a, j + 1});
  }
  // rows 1 and 2 proportional: exact zeros appear in column 3
  cs.push_back({3, {1, 2, 1, 2, 4, 0, 3, 6, 1}, 3});
  // With nothing but zeros the search already fails at the first column.
  cs.push_back({2, {0, 0, 0, 0}, 1});
  return cs;
}

TEST(GAUSEL, SingularSystemsGiveTheColumnAndZeroX) {
  for (SingularCase c : singular_cases()) {
    // x starts at 7, so the zeros expected below must have been written by GAUSEL on its failure
    // path.
    Mat b(c.n, 1.0), x(c.n, 7.0);
    int ierr = 0;
    GAUSEL(c.a.data(), x.data(), b.data(), c.n, ierr);
    EXPECT_EQ(ierr, c.col);
    for (double v : x) EXPECT_EQ(v, 0.0);
  }
}

// ----------------------------------------------------------------- MATINV

TEST(MATINV, RandomMatricesMatchLapack) {
  Rng rng(5);
  for (int n : {1, 2, 3, 7, 25}) {
    Mat a = rng.mat(n, n), ainv(std::size_t(n) * n);
    // The reference is taken before the call, so it does not depend on what MATINV leaves in a.
    const Mat want = lapack_inverse(a, n);
    int ierr = -1;
    MATINV(a.data(), ainv.data(), n, ierr, 1e-12);
    EXPECT_EQ(ierr, 0);
    // Errors of an inverse scale with its entries, which become large for a badly conditioned
    // matrix; the tolerance is therefore relative to the largest one.
    double scale = 0;
    for (double v : want) scale = std::max(scale, std::fabs(v));
    EXPECT_LT(max_abs_diff(ainv, want), 1e-11 * scale) << n;
  }
}

TEST(MATINV, SingularOrBelowThresholdStopsAtTheColumn) {
  for (SingularCase c : singular_cases()) {
    Mat ainv(std::size_t(c.n) * c.n);
    int ierr = 0;
    MATINV(c.a.data(), ainv.data(), c.n, ierr, 1e-12);
    EXPECT_EQ(ierr, c.col);
  }
  // A threshold above every pivot: nothing is done to AINV past the identity.
  Rng rng(6);
  // Entries lie between -1 and 1, so no first pivot can reach the threshold of 10 and the status
  // is 1. As ainv starts at 5, finding the identity in it shows that it was set before the pivot
  // was rejected.
  Mat a = rng.mat(4, 4), ainv(16, 5.0), id(16, 0.0);
  for (int i = 0; i < 4; ++i) id[5 * i] = 1.0;
  int ierr = 0;
  MATINV(a.data(), ainv.data(), 4, ierr, 10.0);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(ainv, id);
}

// -------------------------------------------------------------- PSEUDOINV

TEST(PSEUDOINV, FullRankMatchesTheSvdPseudoInverse) {
  Rng rng(7);
  // Shapes have n <= m, since A A^T is n x n and is invertible only if the n rows are independent.
  // A tall matrix would make it singular.
  const int shapes[][2] = {{1, 1}, {2, 3}, {3, 3}, {3, 7}, {5, 12}};
  for (const auto& s : shapes) {
    const int n = s[0], m = s[1];
    const Mat a = rng.mat(n, m);
    Mat want;
    lapack_svd(a, n, m, &want);
    Mat x(std::size_t(m) * n), w(std::size_t(n) * n), v(std::size_t(n) * n);
    int ierr = -1;
    PSEUDOINV(a.data(), x.data(), w.data(), v.data(), n, m, ierr, 1e-12);
    EXPECT_EQ(ierr, 0);
    EXPECT_LT(max_abs_diff(x, want), 1e-11) << n << "x" << m;
  }
}

TEST(PSEUDOINV, RankDeficientLeavesXUntouched) {
  // row 2 = 2 row 1: A A^T is exactly singular
  const int n = 2, m = 4;
  // Stored by columns, each pair holds x and 2x. A A^T is then g times the rows 1 2 and 2 4;
  // eliminating column 1 leaves 4g - 2 * 2g = 0, so the second column fails and the status is 2.
  const Mat a = {0.3, 0.6, -1.0, -2.0, 0.25, 0.5, 2.0, 4.0};
  Mat x(std::size_t(m) * n, 9.0), w(4), v(4);
  int ierr = 0;
  ::testing::internal::CaptureStdout();
  PSEUDOINV(a.data(), x.data(), w.data(), v.data(), n, m, ierr, 1e-12);
  // The failure is reported through the status alone; nothing may be printed.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ierr, 2);
  for (double e : x) EXPECT_EQ(e, 9.0);
}

// ---------------------------------------------------------------- SVDCORE

struct SvdcoreRun {
  std::vector<double> d;  // the eigenvalues, in A's diagonal order
  Mat v;                  // n x n eigenvectors
};

// Runs SVDCORE on the symmetric a inside a larger array whose padding and
// unread triangle hold NaN, so that reading them would show.
SvdcoreRun run_svdcore(const Mat& a, int n, Triangle tri, double eps) {
  // Two extra rows per column make the leading dimension differ from n, so an index that uses n in
  // place of L would land on the wrong element.
  const int L = n + 2;
  Mat A(std::size_t(L) * n, NaN), V(std::size_t(L) * n, NaN);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Only the triangle named by tri is filled, diagonal included; the other keeps its NaN.
      const bool read = tri == Triangle::Lower ? i >= j : i <= j;
      if (read) A[i + j * L] = a[i + j * n];
      // SVDCORE multiplies its rotations into V, so starting from the identity leaves the
      // eigenvectors themselves in it.
      V[i + j * L] = i == j ? 1.0 : 0.0;
    }
  std::vector<double> D(n), E(n), W(n);
  SVDCORE(A.data(), V.data(), D.data(), E.data(), W.data(), n, L, tri, eps);
  SvdcoreRun r{std::vector<double>(n), Mat(std::size_t(n) * n)};
  for (int k = 0; k < n; ++k) {
    // The eigenvalues come back twice, in D and on the diagonal of A, and both must agree exactly.
    r.d[k] = A[k + k * L];
    EXPECT_EQ(D[k], r.d[k]);
    for (int i = 0; i < n; ++i) r.v[i + k * n] = V[i + k * L];
  }
  for (int j = 0; j < n; ++j)
    for (int i = n; i < L; ++i) EXPECT_TRUE(std::isnan(V[i + j * L]));  // padding untouched
  return r;
}

// Eigenvalues as LAPACK's, residuals |A v - lambda v| and |V^T V - I| at
// rounding level, for both triangles and both tolerances.
void check_eigen(const Mat& a, int n, const char* what) {
  const auto want = lapack_eigvals(a, n);
  // Starting from 1 keeps the tolerance above zero for the zero matrix and for very small spectra.
  double scale = 1.0;
  for (double w : want) scale = std::max(scale, std::fabs(w));
  for (Triangle tri : {Triangle::Lower, Triangle::Upper})
    for (double eps : {SVDCORE_EPS, SVDCORE_EPS_SCF}) {
      SCOPED_TRACE(::testing::Message() << what << " n=" << n << " upper=" << (tri == Triangle::Upper)
                                        << " eps=" << eps);
      const SvdcoreRun r = run_svdcore(a, n, tri, eps);
      // Only the copy is sorted for the comparison with LAPACK. The residuals below need r.d in
      // its original order, where value k belongs to column k of r.v.
      std::vector<double> got = r.d;
      std::sort(got.begin(), got.end());
      for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * scale);
      const Mat av = gemm('N', 'N', a, n, r.v, n, n, n, n);
      const Mat vtv = gemm('T', 'N', r.v, n, r.v, n, n, n, n);
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
          EXPECT_LT(std::fabs(av[i + k * n] - r.d[k] * r.v[i + k * n]), 1e-12 * scale);
          // Orthogonality is tested separately because small residuals do not imply it: with a
          // repeated eigenvalue two parallel vectors would pass the residual test.
          EXPECT_NEAR(vtv[i + k * n], i == k ? 1.0 : 0.0, 1e-13);
        }
    }
}

TEST(SVDCORE, RandomSymmetricMatchesLapack) {
  Rng rng(8);
  for (int n : {1, 2, 3, 4, 5, 8, 20, 40})
    for (int trial = 0; trial < 3; ++trial) check_eigen(rng.sym(n), n, "random");
}

// Repeated eigenvalues, a zero matrix, a matrix already diagonal, and a
// graded one spanning twelve orders of magnitude.
TEST(SVDCORE, DegenerateAndStructuredSpectra) {
  Rng rng(9);
  const int n = 7;
  // an orthogonal Q from LAPACK's eigenvectors of a random matrix
  Mat q = rng.sym(n);
  {
    std::vector<double> w(n);
    int lwork = 200, info, nn = n;
    Mat work(lwork);
    dsyev_("V", "L", &nn, q.data(), &nn, w.data(), work.data(), &lwork, &info);
    ASSERT_EQ(info, 0);
  }
  // Builds Q diag(d) Q^T, a dense symmetric matrix with the chosen eigenvalues. Column k of Q is
  // scaled by d[k] first, then multiplied by Q^T; d needs n entries.
  auto qdq = [&](std::vector<double> d) {
    Mat qd = q;
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) qd[i + k * n] *= d[k];
    return gemm('N', 'T', qd, n, q, n, n, n, n);
  };
  check_eigen(qdq({1, 1, 1, 2, 2, -3, 0}), n, "degenerate");
  check_eigen(qdq({5, 5, 5, 5, 5, 5, 5}), n, "multiple of identity");
  check_eigen(Mat(n * n, 0.0), n, "zero");
  Mat diag(n * n, 0.0);
  // A step of n + 1 walks down the diagonal, here with the values -3.5 to 2.5, already in
  // ascending order.
  for (int k = 0; k < n; ++k) diag[k * (n + 1)] = k - 3.5;
  check_eigen(diag, n, "diagonal");
  check_eigen(qdq({1e-12, 1e-9, 1e-6, 1e-3, 1, 0, -1e-6}), n, "graded");
}

TEST(SVDCORE, OneByOneLeavesVUnchanged) {
  // v is 0.75 rather than 1, so both a reset to the identity and a rescaling would be noticed.
  double a = -2.5, v = 0.75, d, e, w;
  SVDCORE(&a, &v, &d, &e, &w, 1, 1);
  EXPECT_EQ(d, -2.5);
  EXPECT_EQ(a, -2.5);
  EXPECT_EQ(v, 0.75);
}

TEST(SVDCORE, NonFiniteInputStopsInsteadOfHanging) {
  for (double bad : {NaN, std::numeric_limits<double>::infinity()}) {
    Rng rng(10);
    const int n = 6;
    Mat a = rng.sym(n), v(n * n, 0.0);
    for (int k = 0; k < n; ++k) v[k * (n + 1)] = 1.0;
    // The bad value sits in row 3, column 1, counted from 0, which is below the diagonal.
    a[3 + 1 * n] = bad;
    std::vector<double> d(n), e(n), w(n);
    auto r = capture_stop([&] { SVDCORE(a.data(), v.data(), d.data(), e.data(), w.data(), n, n); });
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_EQ(r.out, " SVDCORE: no convergence of the QR sweeps\n");
  }
}

// SVDCORE_THREADED against SVDCORE, bit for bit: every element of V must
// take the same operations in the same order whatever the thread count,
// the work area's size (how often the kept rotations are applied) and the
// leading dimension.  V starts as a full matrix, not the identity, so that
// the products from the right are seen whole.
TEST(SVDCOREThreads, SameBitsAsSvdcoreForEveryThreadCountAndWorkArea) {
  Rng rng(12);
  struct Case {
    const char* what;
    int n;
    Triangle tri;
  };
  const Case cases[] = {{"one", 1, Triangle::Lower},      {"two", 2, Triangle::Lower},
                        {"small", 7, Triangle::Upper},    {"one row block", 31, Triangle::Lower},
                        {"several", 100, Triangle::Lower}, {"SCF size", 170, Triangle::Upper}};
  const int old = omp_get_max_threads();
  for (const Case& c : cases)
    for (const char* shape : {"random", "block diagonal"}) {
      // A leading dimension of n + 3 puts padding under each column; the comparisons below cover
      // it too.
      const int n = c.n, L = n + 3;
      Mat a = rng.sym(n);
      // Zero columns below the diagonal: reflections that are skipped.
      if (shape[0] == 'b')
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i)
            if ((i < n / 2) != (j < n / 2)) a[i + j * n] = 0.0;
      Mat A0(std::size_t(L) * n, NaN), V0(std::size_t(L) * n, NaN);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const bool read = c.tri == Triangle::Lower ? i >= j : i <= j;
          if (read) A0[i + j * L] = a[i + j * n];
          // The added 2 on the diagonal only shifts the random entries there; V is neither the
          // identity nor orthogonal.
          V0[i + j * L] = rng() + (i == j ? 2.0 : 0.0);
        }
      // The serial result is computed once per matrix and serves as the reference for all thread
      // counts and work sizes.
      Mat A = A0, V = V0;
      std::vector<double> D(n), E(n), W(n);
      SVDCORE(A.data(), V.data(), D.data(), E.data(), W.data(), n, L, c.tri, SVDCORE_EPS_SCF);
      const std::size_t nn = std::size_t(n) * n;
      // The first size is the smallest accepted one, the second leaves more room for stored
      // rotations. For n = 100 they are 10000 + 202 = 10202 and 10000 + 6402 = 16402.
      for (int threads : {1, 2, 3, 8})
        for (std::size_t nwk : {nn + 2 * n + 2, nn + 64 * std::size_t(n) + 2}) {
          SCOPED_TRACE(::testing::Message() << c.what << " " << shape << " n=" << n << " threads=" << threads
                                            << " NWK=" << nwk);
          omp_set_num_threads(threads);
          // Fresh copies are needed for each run because the routine works in place. The work area
          // starts as NaN, so using an element before writing it would spoil the result.
          Mat At = A0, Vt = V0, WK(nwk, NaN);
          std::vector<double> Dt(n), Et(n), Wt(n);
          SVDCORE_THREADED(At.data(), Vt.data(), Dt.data(), Et.data(), Wt.data(), WK.data(), nwk, n, L, c.tri,
                           SVDCORE_EPS_SCF);
          // The thread count is put back before the checks, since a failing ASSERT leaves the test
          // at once and would otherwise pass the changed setting on to later tests.
          omp_set_num_threads(old);
          // Comparing bytes is stricter than ==, which treats 0 and -0 as equal, and it also works
          // for the NaN padding, which is unequal to itself under ==.
          EXPECT_EQ(std::memcmp(Vt.data(), V.data(), V.size() * sizeof(double)), 0);
          EXPECT_EQ(std::memcmp(Dt.data(), D.data(), D.size() * sizeof(double)), 0);
          // Only the diagonal of A is compared by bits; what is left off the diagonal may differ.
          for (int k = 0; k < n; ++k) EXPECT_EQ(std::memcmp(&At[k + k * L], &A[k + k * L], sizeof(double)), 0);
          // what SVDCORE leaves of A's unread triangle and padding
          for (std::size_t k = 0; k < A.size(); ++k)
            if (std::isnan(A[k])) {
              // One direction is enough here: where the serial run leaves NaN, the threaded one
              // must too. ASSERT ends the test at the first mismatch rather than reporting a long
              // list.
              ASSERT_TRUE(std::isnan(At[k])) << k;
            }
        }
    }
}

TEST(SVDCOREThreads, NonFiniteInputAndASmallWorkAreaStop) {
  const int n = 40;
  Rng rng(13);
  Mat a = rng.sym(n), v(n * n, 0.0);
  for (int k = 0; k < n; ++k) v[k * (n + 1)] = 1.0;
  a[3 + 1 * n] = NaN;
  std::vector<double> d(n), e(n), w(n), wk(n * n + 64 * n + 2);
  auto r = capture_stop(
      [&] { SVDCORE_THREADED(a.data(), v.data(), d.data(), e.data(), w.data(), wk.data(), wk.size(), n, n); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " SVDCORE: no convergence of the QR sweeps\n");
  // The vector is large enough; only the size passed in is too small. It is 1600 + 80 + 1 = 1681,
  // one below the n * n + 2 * n + 2 = 1682 accepted in the test above.
  r = capture_stop([&] {
    SVDCORE_THREADED(a.data(), v.data(), d.data(), e.data(), w.data(), wk.data(), n * n + 2 * n + 1, n, n);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " SVDCORE: work area too small\n");
}

// ---------------------------------------------------------------- EIGSORT

TEST(EIGSORT, SortsDiagonalDescendingWithTheColumns) {
  const int n = 5, L = 6;
  const double diag[n] = {0.5, 3.0, -1.0, 3.0, 2.0};
  Mat a(L * n, 0.0), v(L * n, 0.0);
  for (int k = 0; k < n; ++k) {
    a[k * (L + 1)] = diag[k];
    // The tag identifies both column and row: column 3 holds 30 to 34. A column moved without its
    // eigenvalue, or only in part, would show.
    for (int i = 0; i < n; ++i) v[i + k * L] = 10 * k + i;  // column k tagged by k
  }
  EIGSORT(a.data(), v.data(), n, L);
  const double want[n] = {3.0, 3.0, 2.0, 0.5, -1.0};
  const int from[n] = {1, 3, 4, 0, 2};  // the first of equal ones comes first
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(a[k * (L + 1)], want[k]);
    for (int i = 0; i < n; ++i) EXPECT_EQ(v[i + k * L], 10 * from[k] + i);
  }
  // Sorting sorted data must change nothing, including the two equal values 3.0, whose columns
  // would betray an exchange.
  const Mat a2 = a, v2 = v;
  EIGSORT(a.data(), v.data(), n, L);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(v, v2);
}

// -------------------------------------------------------------------- SVD

TEST(SVD, MatchesLapackAndReconstructs) {
  Rng rng(11);
  // Shapes have n >= m, so there are m singular values, and random columns give the full rank m.
  const int shapes[][2] = {{3, 3}, {6, 4}, {12, 5}};
  for (const auto& s : shapes) {
    const int n = s[0], m = s[1];
    const Mat a = rng.mat(n, m);
    const auto want = lapack_svd(a, n, m);
    Mat u(std::size_t(n) * m), v(std::size_t(m) * m), p(std::size_t(m) * m), wk(3 * m);
    std::vector<double> sg(m), sinv(m);
    int rank = -1, ierr = -1;
    SVD(a.data(), n, m, u.data(), sg.data(), sinv.data(), v.data(), m, rank, p.data(), wk.data(),
        ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(rank, m);
    for (int k = 0; k < m; ++k) {
      // Accuracy is measured against the largest singular value, since the small ones carry an
      // absolute error of that order.
      EXPECT_NEAR(sg[k], want[k], 1e-12 * want[0]);
      EXPECT_DOUBLE_EQ(sinv[k] * sg[k], 1.0);
    }
    // Scaling column k of U by sg[k] gives U S; the product with V^T must return a. This fixes the
    // relative signs of U and V, which the singular values alone do not test.
    Mat us = u;  // U S V^T
    for (int k = 0; k < m; ++k)
      for (int i = 0; i < n; ++i) us[i + k * n] *= sg[k];
    EXPECT_LT(max_abs_diff(gemm('N', 'T', us, n, v, m, n, m, m), a), 1e-12) << n << "x" << m;
  }
}

TEST(SVD, RankLimitsAndNullRank) {
  Rng rng(12);
  const int n = 6, m = 4;
  // rank 3: the last column is a combination of the others
  Mat a = rng.mat(n, m);
  // Column 3 becomes column 0 minus half of column 1, which leaves three independent columns.
  for (int i = 0; i < n; ++i) a[i + 3 * n] = a[i] - 0.5 * a[i + n];
  const auto want = lapack_svd(a, n, m);
  Mat u(std::size_t(n) * m), v(std::size_t(m) * m), p(std::size_t(m) * m), wk(3 * m);
  std::vector<double> sg(m), sinv(m);
  int rank, ierr;
  SVD(a.data(), n, m, u.data(), sg.data(), sinv.data(), v.data(), m, rank, p.data(), wk.data(),
      ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rank, 3);

  // room for two: the third eigenvalue is reported
  ::testing::internal::CaptureStdout();
  SVD(a.data(), n, m, u.data(), sg.data(), sinv.data(), v.data(), 2, rank, p.data(), wk.data(),
      ierr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The rank limit is now 2 while the matrix has rank 3: the status is 1 and the returned rank is
  // the limit, not the true rank.
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(rank, 2);
  const std::string head = " r>m: SVD cant memorize sqrt of";
  ASSERT_EQ(out.substr(0, head.size()), head);
  // The printed number follows the text head. It is the eigenvalue of A^T A, the square of the
  // third singular value, hence want[2] squared.
  EXPECT_NEAR(std::strtod(out.c_str() + head.size(), nullptr), want[2] * want[2], 1e-10);

  // A zero matrix has no singular value to keep: status 2, rank 0 and one line of output.
  Mat zero(std::size_t(n) * m, 0.0);
  ::testing::internal::CaptureStdout();
  SVD(zero.data(), n, m, u.data(), sg.data(), sinv.data(), v.data(), m, rank, p.data(), wk.data(),
      ierr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " SVD: null rank\n");
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(rank, 0);
}

// ----------------------------------------------------------------- CGSOLVE

TEST(CGSOLVE, SolvesPositiveDefiniteSystems) {
  Rng rng(13);
  const int n = 12;
  const Mat b0 = rng.mat(n, n);
  Mat a = gemm('T', 'N', b0, n, b0, n, n, n, n);
  // B^T B has no negative eigenvalue, so adding 1 to the diagonal makes all of them at least 1.
  // This gives the positive definite matrix that conjugate gradients need and keeps it well away
  // from singular.
  for (int k = 0; k < n; ++k) a[k * (n + 1)] += 1.0;
  const Mat rhs = rng.mat(n, 1);
  Mat la = a, lb = rhs;
  std::vector<int> ipiv(n);
  int one = 1, nn = n, info;
  dgesv_(&nn, &one, la.data(), &nn, ipiv.data(), lb.data(), &nn, &info);
  ASSERT_EQ(info, 0);

  Mat x(n), r(n), p(n), q(n);
  int iter;
  double resid;
  CGSOLVE(n, a.data(), x.data(), rhs.data(), r.data(), p.data(), q.data(), iter, resid, 1e-11);
  EXPECT_GE(iter, 1);
  // In exact arithmetic conjugate gradients finish within n steps; at n = 12 and this
  // conditioning, rounding is expected not to cost an extra one.
  EXPECT_LE(iter, n);
  EXPECT_LT(resid, 1e-11);
  EXPECT_LT(max_abs_diff(x, lb), 1e-10);

  // TOL 0 is never met: all N steps, then N + 1
  CGSOLVE(n, a.data(), x.data(), rhs.data(), r.data(), p.data(), q.data(), iter, resid, 0.0);
  // A count of n + 1, here 13, signals that the tolerance was not reached. X is still the solution
  // after the full n steps.
  EXPECT_EQ(iter, n + 1);
  EXPECT_LT(max_abs_diff(x, lb), 1e-10);

  // a right-hand side already below TOL: no step, X = 0
  CGSOLVE(n, a.data(), x.data(), rhs.data(), r.data(), p.data(), q.data(), iter, resid, 1e3);
  // The twelve entries of rhs are at most 1 in size, so its norm is below 3.5 and even its square
  // is at most 12, far under 1e3.
  EXPECT_EQ(iter, 0);
  for (double e : x) EXPECT_EQ(e, 0.0);
}

// ------------------------------------------------------- matrix products

TEST(MatrixProducts, MatchBlas) {
  Rng rng(14);
  const int n = 6, m = 4;
  const Mat a = rng.mat(n, m);

  Mat p(m * m, NaN), w(n);
  MATATA(a.data(), p.data(), n, m, w.data());
  EXPECT_LT(max_abs_diff(p, gemm('T', 'N', a, n, a, n, m, m, n)), 1e-14);

  Mat pp(n * n, NaN);
  MATAAT(a.data(), pp.data(), n, m);
  EXPECT_LT(max_abs_diff(pp, gemm('N', 'T', a, n, a, n, n, n, m)), 1e-14);

  const Mat bsq = rng.mat(n, n);
  Mat c(m * n, NaN);
  MATATB(a.data(), bsq.data(), c.data(), n, m);
  EXPECT_LT(max_abs_diff(c, gemm('T', 'N', a, n, bsq, n, m, n, n)), 1e-14);

  // B (3 x 5 inside 6 rows) := A (6 x 3) B
  const int L = 6, nb = 3, nc = 5;
  const Mat al = rng.mat(L, nb);
  Mat b = rng.mat(L, nc), bsmall(nb * nc), wl(nb);
  // The product is formed in place, so the input rows must be saved before the call. B uses 3 of
  // its 6 rows on input and all 6 on output; bsmall keeps those 3 packed with leading dimension 3.
  for (int j = 0; j < nc; ++j)
    for (int i = 0; i < nb; ++i) bsmall[i + j * nb] = b[i + j * L];
  MATLMUL(al.data(), b.data(), wl.data(), L, nb, nc);
  EXPECT_LT(max_abs_diff(b, gemm('N', 'N', al, L, bsmall, nb, L, nc, nb)), 1e-14);

  // U^T S U from the upper triangle of S; the lower one is garbage
  const Mat s = rng.sym(n);
  // sg is both input and output of SIMTRANS, so s stays intact for the reference product.
  Mat sg = s, t(n, NaN), r(n * m, NaN);
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) sg[i + j * n] = NaN;
  SIMTRANS(a.data(), sg.data(), t.data(), r.data(), n, m);
  const Mat want = gemm('T', 'N', a, n, gemm('N', 'N', s, n, a, n, n, m, n), n, m, m, n);
  // The m x m result lies in the upper left corner of sg, which keeps leading dimension n = 6,
  // while want is packed with m = 4: element (1, 2) is sg[13] but want[9]. Only the upper triangle
  // is compared.
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i) EXPECT_NEAR(sg[i + j * n], want[i + j * m], 1e-14);

  // Neither start value is one the routines should leave behind: z begins at 1 and id at NaN, so
  // an element that was skipped fails the exact comparison.
  Mat z(n * m, 1.0), id(16, NaN);
  MATZERO(z.data(), n, m);
  for (double e : z) EXPECT_EQ(e, 0.0);
  MATIDENT(id.data(), 4);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(id[i + 4 * j], i == j ? 1.0 : 0.0);
}

}  // namespace
}  // namespace karvo::data
