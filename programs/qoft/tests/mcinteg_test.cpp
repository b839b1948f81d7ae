// MCINTEG_WRK on closed-form integrals, its work-array layouts and its
// continuing calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

// Lets a callable serve as an Integrand and counts its evaluations, so a test can hold the
// integrator's own minpts against the calls really made.
struct Counting : Integrand {
  std::function<double(int, const double*)> f;
  long calls = 0;
  explicit Counting(std::function<double(int, const double*)> g) : f(std::move(g)) {}
  double value(int n, const double* x) override {
    ++calls;
    return f(n, x);
  }
};

// Keeps the arguments of MCINTEG_WRK between runs: w and finest survive, which lets a later run
// continue an earlier one. The starting values -7.0 and -1 differ from the results the tests
// expect, so an output left unwritten shows up.
struct Mc {
  int n;
  std::vector<double> a, b, w;
  double finest = -7.0, relerr = -7.0;
  int ifail = -1, minpts = 0;
  long calls = 0;
  Mc(int n_, std::vector<double> a_, std::vector<double> b_, int lenwrk)
      : n(n_), a(std::move(a_)), b(std::move(b_)), w(lenwrk, 0.0) {}
  // minpts goes in as the request and is read back as a result; calls covers this run alone,
  // because the counter is new each time.
  void run(int minpts_in, int maxpts, double eps, std::function<double(int, const double*)> f) {
    Counting c(std::move(f));
    minpts = minpts_in;
    MCINTEG_WRK(n, a.data(), b.data(), minpts, maxpts, c, eps, relerr, static_cast<int>(w.size()),
                w.data(), finest, ifail);
    calls = c.calls;
  }
};

// Work length 7n + 3n (maxpts/4)^(1/n), truncated to an integer: n = 2 and maxpts = 400 give 14 +
// 6 * 10 = 74.
int qoft_lenwrk(int n, int maxpts) {
  return static_cast<int>(7 * n + 3 * n * std::pow(static_cast<float>(maxpts * 0.25), 1.0f / n));
}

double gauss(int n, const double* x) {
  double r2 = 0;
  for (int i = 0; i < n; ++i) r2 += x[i] * x[i];
  return std::exp(-r2);
}

// The Gaussian factorises over the axes, so the box integral is a product of one-dimensional
// integrals sqrt(pi)/2 (erf(b) - erf(a)).
double gauss_exact(const std::vector<double>& a, const std::vector<double>& b) {
  double p = 1;
  for (std::size_t i = 0; i < a.size(); ++i) p *= std::sqrt(M_PI) / 2 * (std::erf(b[i]) - std::erf(a[i]));
  return p;
}

// The second axis runs from 1 to 1, so the integral is 0 without a single evaluation.
TEST(Mcinteg, ZeroVolumeReturnsAtOnce) {
  Mc m(3, {0, 1, 0}, {1, 1, 1}, qoft_lenwrk(3, 10000));
  m.run(1000, 10000, 1e-3, gauss);
  EXPECT_EQ(m.ifail, 0);
  EXPECT_EQ(m.finest, 0.0);
  EXPECT_EQ(m.relerr, 0.0);
  EXPECT_EQ(m.minpts, 0);
  EXPECT_EQ(m.calls, 0);
}

// The cases take in turn n below 1, a work array one short of the 30 that suffices for n = 3, and
// budgets of only n evaluations.
TEST(Mcinteg, BadArgumentsGiveCodeOne) {
  struct Case {
    int n, lenwrk, maxpts;
  } cases[] = {{0, 100, 1000}, {-1, 100, 1000}, {3, 29, 1000}, {3, 30, 3}, {2, 20, 2}};
  for (const Case& c : cases) {
    Mc m(std::max(c.n, 1), std::vector<double>(3, 0.0), std::vector<double>(3, 1.0), c.lenwrk);
    m.n = c.n;
    m.run(0, c.maxpts, 1e-3, gauss);
    EXPECT_EQ(m.ifail, 1) << c.n << " " << c.lenwrk << " " << c.maxpts;
    EXPECT_EQ(m.calls, 0);
    EXPECT_EQ(m.minpts, 0);
  }
}

// The box volume is 1 * 2 * 0.5 = 1, so the integral equals the constant itself.
TEST(Mcinteg, ConstantHasNoVariance) {
  for (int lenwrk : {31, qoft_lenwrk(3, 100000)}) {
    Mc m(3, {0, 0, 0}, {1, 2, 0.5}, lenwrk);
    m.run(500, 100000, 1e-3, [](int, const double*) { return 1.75; });
    EXPECT_EQ(m.ifail, 0);
    EXPECT_EQ(m.relerr, 0.0);
    EXPECT_NEAR(m.finest, 1.75, 1e-13);
    EXPECT_GT(m.minpts, 500);
    EXPECT_EQ(m.minpts, m.calls);
  }
}

TEST(Mcinteg, GaussianWithinThreeStatedErrors) {
  struct Case {
    std::vector<double> a, b;
    double eps;
  } cases[] = {{{-1, -1, -1}, {1, 1, 1}, 1e-3}, {{-0.5, 0, -2}, {1.5, 2, 0.3}, 1e-3}, {{-2, -1}, {1, 2}, 1e-4}};
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.a.size());
    Mc m(n, c.a, c.b, qoft_lenwrk(n, 4000000));
    m.run(1000, 4000000, c.eps, gauss);
    const double exact = gauss_exact(c.a, c.b);
    EXPECT_EQ(m.ifail, 0);
    EXPECT_LT(m.relerr, c.eps);
    // relerr is relative, so it is multiplied by the size of the estimate before it is compared
    // with an absolute deviation.
    EXPECT_LE(std::fabs(m.finest - exact), 3 * m.relerr * std::fabs(m.finest)) << n;
    EXPECT_EQ(m.minpts, m.calls);
  }
}

// Values near the top of the double range: their squares overflow in the
// variance, and the run must not go on adapting intervals from infinite or
// NaN widths (it ends with a non-finite error estimate that callers stop on).
TEST(Mcinteg, OverflowingVarianceEndsWithNonFiniteError) {
  Mc m(3, {-1, -1, -1}, {1, 1, 1}, qoft_lenwrk(3, 4000));
  // The square of 1e300 would be 1e600, past the double limit of about 1.8e308.
  m.run(100, 4000, 1e-6, [](int, const double* x) { return x[0] > 0.0 ? 1e300 : -1e300; });
  EXPECT_FALSE(std::isfinite(m.relerr) && std::isfinite(m.finest));
}

TEST(Mcinteg, SmallestWorkArrayKeepsOneCell) {
  Mc m(3, {-1, -1, -1}, {1, 1, 1}, 30);
  m.run(0, 20001, 1e-9, gauss);
  // PAIRS = 10000: one cycle of 20000 calls, no probes, then no budget left.
  EXPECT_EQ(m.calls, 20000);
  EXPECT_EQ(m.minpts, 20000);
  EXPECT_EQ(m.ifail, 2);
  // The first n work elements hold the number of intervals along each axis.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(m.w[k], 1.0);
  const double exact = gauss_exact(m.a, m.b);
  EXPECT_LE(std::fabs(m.finest - exact), 4 * m.relerr * std::fabs(m.finest));
}

// Both objects start out equal, so a difference can only come from the random generator, whose
// state runs on from one call to the next.
TEST(Mcinteg, RepeatedCallsDrawNewNumbers) {
  Mc m1(3, {-1, -1, -1}, {1, 1, 1}, qoft_lenwrk(3, 100000));
  Mc m2 = m1;
  m1.run(1000, 100000, 1e-3, gauss);
  m2.run(1000, 100000, 1e-3, gauss);
  EXPECT_NE(m1.finest, m2.finest);
  EXPECT_LE(std::fabs(m1.finest - m2.finest),
            3 * (m1.relerr * std::fabs(m1.finest) + m2.relerr * std::fabs(m2.finest)));
}

TEST(Mcinteg, ContinuingCallGoesOnFromTheKeptGrid) {
  const int lenwrk = qoft_lenwrk(3, 400000);
  Mc m(3, {-1, -1, -1}, {1.5, 1, 1}, lenwrk);
  m.run(1000, 50000, 1e-9, gauss);
  ASSERT_EQ(m.ifail, 2);
  double cells = 1;
  for (int k = 0; k < 3; ++k) cells *= m.w[k];
  const double first = m.finest, firsterr = m.relerr;
  // Continuing with a fresh budget: the first cycle uses the kept grid.
  m.run(-1, 400000, 1e-9, gauss);
  EXPECT_EQ(m.ifail, 2);
  // One cycle over the kept grid takes at least four evaluations per cell.
  EXPECT_GE(m.calls, static_cast<long>(4 * cells));
  EXPECT_LT(m.relerr, firsterr);
  EXPECT_NE(m.finest, first);
  const double exact = gauss_exact(m.a, m.b);
  EXPECT_LE(std::fabs(m.finest - exact), 3 * m.relerr * std::fabs(m.finest));

  // A kept grid larger than the budget: afresh, the value passed in is dropped.
  const double kept = 4 * cells;
  ASSERT_GT(kept, 40);
  // A planted value this large would push the result far outside the bound below if it were still
  // averaged in.
  m.finest = 1e10;
  m.run(-1, static_cast<int>(kept) - 1, 1e-9, gauss);
  EXPECT_LT(std::fabs(m.finest - exact), 0.5 * exact);
  EXPECT_GT(m.calls, 0);
}

}  // namespace
}  // namespace karvo::qoft
