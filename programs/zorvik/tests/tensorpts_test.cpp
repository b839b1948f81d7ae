/*
 * Checks the direction rule GETDRCS and the linear solvers ELPIV and SIS against results known in
 * closed form or from another solver. The rule covers half a sphere, so worst_error adds the
 * mirror of each point and compares the sums with sphere_average, which is built on dfact. The
 * solver tests hand over copies where the original matrix is needed again, because elimination
 * works in place. Runs that stop or print go through capture_stop, which yields the exit code and
 * the text.
 */
#include "programs/zorvik/tensorpts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/data/linalg.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
using karvo::test::capture_stop;

// The loop does not run for n of 1 or less, so 0!! and (-1)!! both give 1, which sphere_average
// needs for a zero exponent.
double dfact(int n) {  // n!! with (-1)!! = 1
  double r = 1;
  for (int k = n; k > 1; k -= 2) r *= k;
  return r;
}
// Average of x^a y^b z^c over the unit sphere.
double sphere_average(int a, int b, int c) {
  // An odd power takes opposite signs at opposite points, so the average vanishes.
  if (a % 2 || b % 2 || c % 2) return 0.0;
  // For x^2 this is 1!! (-1)!! (-1)!! / 3!! = 1/3, and for x^2 y^2 it is 1/5!! = 1/15.
  return dfact(a - 1) * dfact(b - 1) * dfact(c - 1) / dfact(a + b + c + 1);
}
// Largest error of the rule completed with its mirror points over the
// monomials of degree deg.
double worst_error(int np, int deg) {
  std::vector<double> P(3 * np), W(np);
  GETDRCS(np, P.data(), W.data(), 1);
  double worst = 0;
  for (int a = 0; a <= deg; ++a)
    for (int b = 0; a + b <= deg; ++b) {
      const int c = deg - a - b;
      double s = 0;
      for (int k = 0; k < np; ++k) {
        const double x = P[3 * k], y = P[3 * k + 1], z = P[3 * k + 2];
        const double f = std::pow(x, a) * std::pow(y, b) * std::pow(z, c);
        // For an odd degree the two terms cancel whatever the weights are, so just the even
        // degrees put the rule to the test.
        s += W[k] * (f + std::pow(-x, a) * std::pow(-y, b) * std::pow(-z, c));
      }
      worst = std::max(worst, std::fabs(s - sphere_average(a, b, c)));
    }
  return worst;
}

TEST(Getdrcs, WeightsAndExactDegree) {
  struct Case { int np, exact, missed; };
  // The missed degree is the next even one after the exact degree, since the odd degree between
  // them, or the exact one itself, cancels by symmetry.
  for (const Case c : {Case{21, 9, 10}, Case{33, 11, 12}, Case{37, 11, 12}}) {
    SCOPED_TRACE(c.np);
    std::vector<double> P(3 * c.np), W(c.np);
    GETDRCS(c.np, P.data(), W.data(), 1);
    double sw = 0;
    for (double w : W) sw += w;
    // Each weight is used twice, for a point and its mirror, so the weights of the half rule sum
    // to one half.
    EXPECT_NEAR(sw, 0.5, 1e-12);
    for (int d = 0; d <= c.exact; ++d) EXPECT_LT(worst_error(c.np, d), 2e-12) << "degree " << d;
    EXPECT_GT(worst_error(c.np, c.missed), 1e-5);
  }
}

TEST(Getdrcs, Permutations) {
  double P[3 * 37], W[37];
  GETDRCS(21, P, W, 1);
  EXPECT_EQ(P[27], 0.387907304067);
  EXPECT_EQ(P[28], 0.387907304067);
  EXPECT_EQ(P[29], 0.836095596749);
  GETDRCS(21, P, W, 2);
  // IP 2 brings the z coordinate of IP 1 to the front. The comparison is exact because a
  // permutation moves the tabulated numbers without arithmetic.
  EXPECT_EQ(P[27], 0.836095596749);
  EXPECT_EQ(P[28], 0.387907304067);
  EXPECT_EQ(P[29], 0.387907304067);
  EXPECT_EQ(W[9], 0.0250712367487);
  GETDRCS(37, P, W, 3);
  // Point 34 has three equal coordinates, so it reads the same under a permutation.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(P[3 * 33 + k], 0.57735026919);
  EXPECT_EQ(P[0], 0.0);
  EXPECT_EQ(P[1], 0.0);
  EXPECT_EQ(P[2], 1.0);
  // Row 10 of 33 (pattern A (s, t, 0)) with IP 3: (t, 0, s).
  GETDRCS(33, P, W, 3);
  EXPECT_EQ(P[27], 0.357537045978);
  EXPECT_EQ(P[28], 0.0);
  EXPECT_EQ(P[29], 0.933898956394);
}

TEST(Getdrcs, BadArgumentsStopWritingNothing) {
  struct Case { int np, ip; const char* line; };
  // Both arguments are bad here, and the message shows that the permutation is tested before the
  // number of points.
  for (const Case c : {Case{20, 4, " GETDRCS: permutazione non permessa\n"},
                       Case{21, 0, " GETDRCS: permutazione non permessa\n"},
                       Case{20, 1, " GETDRCS: numero punti non previsto\n"}}) {
    double P[3 * 37], W[37];
    // The fill value -7 exposes a write made before the stop.
    for (double& x : P) x = -7;
    for (double& x : W) x = -7;
    const auto o = capture_stop([&] { GETDRCS(c.np, P, W, c.ip); });
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, c.line);
    for (double x : P) EXPECT_EQ(x, -7);
    for (double x : W) EXPECT_EQ(x, -7);
  }
}

TEST(Elpiv, SmallSystems) {
  {
    double A[1] = {2}, B[1] = {4}, X[1];
    int ierr = -1;
    double A2[1] = {2}, B2[1] = {4};
    EXPECT_EQ(ELPIV(A2, B2, 1, 1), 2.0);
    SIS(A, X, B, 1, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(X[0], 2.0);
  }
  {
    double A[4] = {0, 1, 1, 0}, B[2] = {3, 5}, X[2];
    double A2[4] = {0, 1, 1, 0}, B2[2] = {3, 5};
    // One row exchange turns the matrix into the identity, so the determinant is -1 and the
    // solution is the right-hand side in reverse order.
    EXPECT_EQ(ELPIV(A2, B2, 2, 1), -1.0);
    int ierr = -1;
    SIS(A, X, B, 2, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(X[0], 5.0);
    EXPECT_EQ(X[1], 3.0);
  }
  {
    double A[1] = {5}, B[1] = {9};
    // For order 0 the determinant is the empty product 1, and neither array is touched.
    EXPECT_EQ(ELPIV(A, B, 0, 1), 1.0);
    EXPECT_EQ(A[0], 5.0);
    EXPECT_EQ(B[0], 9.0);
  }
}

TEST(Elpiv, AgreesWithGauselOnTwoRightHandSides) {
  std::mt19937 gen(20);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 5;
  double A[25], B[10];
  // Storage is by columns. The added 4 keeps the diagonal between 3 and 5 while the other entries
  // stay within 1 in size, so the pivots are far from zero.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A[i + n * j] = u(gen) + (i == j ? 4.0 : 0.0);
  for (double& b : B) b = u(gen);
  double Ac[25], Bc[10], X[10];
  std::copy(A, A + 25, Ac);
  std::copy(B, B + 10, Bc);
  int ierr = -1;
  SIS(Ac, X, Bc, n, 2, ierr);
  ASSERT_EQ(ierr, 0);
  // GAUSEL takes one right-hand side at a time and gets a fresh copy of A for each, while SIS
  // solved both columns in one call.
  for (int k = 0; k < 2; ++k) {
    double Ag[25], Bg[5], Xg[5];
    std::copy(A, A + 25, Ag);
    std::copy(B + n * k, B + n * k + n, Bg);
    int ig = -1;
    karvo::data::GAUSEL(Ag, Xg, Bg, n, ig);
    ASSERT_EQ(ig, 0);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(X[i + n * k], Xg[i], 1e-12);
      double r = -B[i + n * k];  // residual of the original system
      for (int j = 0; j < n; ++j) r += A[i + n * j] * X[j + n * k];
      EXPECT_NEAR(r, 0.0, 1e-12);
    }
  }
}

TEST(Elpiv, SingularCases) {
  const char* both = " ELPIV: Determinante < EPSI\n SIS: Matrice singolare\n";
  {
    // Each pivot is only 1e-4 and the determinant 1e-12, so a regular but tiny matrix is also
    // reported as singular.
    double A[9] = {1e-4, 0, 0, 0, 1e-4, 0, 0, 0, 1e-4}, B[3] = {1, 1, 1}, X[3];
    int ierr = -1;
    const auto o = capture_stop([&] { SIS(A, X, B, 3, 1, ierr); });
    EXPECT_EQ(o.out, both);
    EXPECT_EQ(ierr, 1);
  }
  {
    // Column 2 all zeros: column 1 is reduced (pivot row 3), then the stop
    // comes at column 2 before row 2 is scaled.
    double A[9] = {1, 2, 3, 0, 0, 0, 1, 1, 2}, B[3] = {1, 1, 1}, X[3];
    int ierr = -1;
    const auto o = capture_stop([&] { SIS(A, X, B, 3, 1, ierr); });
    EXPECT_EQ(o.out, both);
    EXPECT_EQ(ierr, 1);
    EXPECT_DOUBLE_EQ(A[0], 1.0);
    // Row 3 is (3, 0, 2); moved to the top and divided by its pivot 3 it becomes (1, 0, 2/3).
    EXPECT_DOUBLE_EQ(A[6], 2.0 / 3.0);
    // Row 2 was (2, 0, 1), so taking off twice the new first row leaves 1 - 4/3 = -1/3 in column
    // 3.
    EXPECT_DOUBLE_EQ(A[7], 1.0 - 2.0 * (2.0 / 3.0));
  }
}

}  // namespace
