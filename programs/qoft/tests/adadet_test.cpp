// ADADET against closed-form integrals and its documented call counts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

// Runs ADADET on integrands whose integral or number of calls is known beforehand. run() wraps the
// integrand in Counting, supplies the work array and returns ADADET's outputs beside its own tally
// of evaluations, so that tests can hold the returned MINPTS against the real count. The budgets
// rest on the cost of one rule application, 2^n + 2n^2 + 2n + 1 calls: 33 in three dimensions, 17
// in two.
struct Counting : Integrand {
  std::function<double(int, const double*)> f;
  long calls = 0;
  explicit Counting(std::function<double(int, const double*)> g) : f(std::move(g)) {}
  double value(int n, const double* x) override {
    ++calls;
    return f(n, x);
  }
};

// The starting values are ones ADADET is not expected to return, so a test can tell an output that
// was left alone from one that was set. minpts goes in as the least number of calls and comes back
// as the number used.
struct Result {
  double finest = -7.0, relerr = -7.0;
  int ifail = -1, minpts = 0;
  long calls = 0;
};

Result run(int n, std::vector<double> a, std::vector<double> b, int minpts, int maxpts, double eps,
           int lenwrk, std::function<double(int, const double*)> f) {
  Counting c(std::move(f));
  std::vector<double> w(std::max(lenwrk, 1));
  Result r;
  r.minpts = minpts;
  ADADET(n, a.data(), b.data(), r.minpts, maxpts, c, eps, r.relerr, lenwrk, w.data(), r.finest,
         r.ifail);
  r.calls = c.calls;
  return r;
}

// Work array length for a full budget: n + 2 doubles for each rule application that fits in
// maxpts, plus one more. For n = 3 and maxpts = 2000000 this is 5 * (1 + 2000000 / 33), cut to
// 303035.
int qoft_lenwrk(int n, int maxpts) {
  const int rulcls = (1 << n) + 2 * n * n + 2 * n + 1;
  return static_cast<int>((n + 2) * (1.0 + static_cast<double>(maxpts) / rulcls));
}

// Reads three coordinates whatever n is, so it needs n of at least 3. The centre 0.37 lies off the
// middle of the unit cube, which keeps the two halves of a split from being mirror images.
double gauss3(int, const double* x) {
  double r2 = 0;
  for (int i = 0; i < 3; ++i) r2 += (x[i] - 0.37) * (x[i] - 0.37);
  return std::exp(-5.0 * r2);
}

// Each case breaks one condition and leaves the others met, so the code can only come from that
// one. With 16 axes, for instance, a rule application takes 66081 calls and 1 << 20 would cover
// it. The last work length, 9, is one short of the 2n + 4 = 10 that the grid test below runs with.
TEST(Adadet, BadArgumentsGiveCodeOneWithoutCalls) {
  const auto one = [](int, const double*) { return 1.0; };
  struct Case {
    int n, minpts, maxpts;
    double eps;
    int lenwrk;
  } cases[] = {
      {2, 0, 16, 1e-3, 1000},   // below one rule application
      {3, 0, 32, 1e-3, 1000},
      {1, 0, 1000, 1e-3, 1000},  // too few axes
      {16, 0, 1 << 20, 1e-3, 1000},
      {3, 0, 1000, 0.0, 1000},   // EPS not positive
      {3, 0, 1000, -1e-3, 1000},
      {3, 2000, 1000, 1e-3, 1000},  // MINPTS above MAXPTS
      {3, 0, 1000, 1e-3, 2 * 3 + 3},  // no room for one record
  };
  for (const Case& c : cases) {
    const Result r = run(c.n, std::vector<double>(c.n, 0.0), std::vector<double>(c.n, 1.0),
                         c.minpts, c.maxpts, c.eps, c.lenwrk, one);
    EXPECT_EQ(r.ifail, 1) << c.n << " " << c.maxpts;
    EXPECT_EQ(r.minpts, 0);
    EXPECT_EQ(r.calls, 0);
    EXPECT_EQ(r.finest, -7.0);  // not set
    EXPECT_EQ(r.relerr, -7.0);
  }
}

// The first application costs 33 calls and each halving 66, as both halves are evaluated. A budget
// of 98 therefore stops at 33, since 33 + 66 = 99 does not fit; 99 is used up exactly, and 164
// falls one short of 165. The tolerance 1e-12 is out of reach, so code 2 marks a spent budget.
TEST(Adadet, CallBudgets) {
  const std::vector<double> a{0, 0, 0}, b{1, 1, 1};
  struct Case {
    int maxpts, ifail;
    long calls;
  } cases[] = {{98, 2, 33}, {99, 2, 99}, {164, 2, 99}, {165, 2, 165}};
  for (const Case& c : cases) {
    const Result r = run(3, a, b, 0, c.maxpts, 1e-12, 10000, gauss3);
    EXPECT_EQ(r.ifail, c.ifail) << c.maxpts;
    EXPECT_EQ(r.calls, c.calls) << c.maxpts;
    EXPECT_EQ(r.minpts, c.calls) << c.maxpts;
  }
  // Two dimensions: 17 calls are one rule application.
  const Result r2 = run(2, {0, 0}, {1, 1}, 0, 17, 1e-12, 1000, [](int, const double* x) {
    return std::exp(-5.0 * (x[0] * x[0] + x[1] * x[1]));
  });
  EXPECT_EQ(r2.calls, 17);
  EXPECT_TRUE(r2.ifail == 0 || r2.ifail == 2);
  EXPECT_EQ(r2.minpts, 17);
}

// The error estimate is zero from the first application, so only MINPTS keeps the run going: 33,
// 99 and 165 are below 200, and 231 is the first count to reach it. The integral is 2.5 times the
// volume 6.
TEST(Adadet, ConstantRunsUntilMinpts) {
  const Result r = run(3, {0, 0, 0}, {1, 2, 3}, 200, 10000, 1e-6, 10000,
                       [](int, const double*) { return 2.5; });
  EXPECT_EQ(r.ifail, 0);
  EXPECT_EQ(r.calls, 231);
  EXPECT_EQ(r.minpts, 231);
  EXPECT_EQ(r.relerr, 0.0);
  EXPECT_NEAR(r.finest, 15.0, 1e-13);
  // With a zero integral the relative error must come out as 0, not as 0 / 0, and a MINPTS of 0
  // lets the run end after one application.
  const Result z = run(3, {0, 0, 0}, {1, 1, 1}, 0, 10000, 1e-6, 10000,
                       [](int, const double*) { return 0.0; });
  EXPECT_EQ(z.ifail, 0);
  EXPECT_EQ(z.calls, 33);
  EXPECT_EQ(z.finest, 0.0);
  EXPECT_EQ(z.relerr, 0.0);
}

// Integral over [a, b] of x^p.
double mono(double a, double b, int p) { return (std::pow(b, p + 1) - std::pow(a, p + 1)) / (p + 1); }

TEST(Adadet, PolynomialsUpToDegreeSevenInOneApplication) {
  // Terms c x^i y^j z^k on a box away from the origin; mixed signs cancel.
  struct Term {
    double c;
    int i, j, k;
  };
  const std::vector<double> a{-0.3, 0.2, 0.5}, b{1.1, 1.7, 0.9};
  const std::vector<std::vector<Term>> polys = {
      {{1.5, 0, 0, 0}, {-2.0, 1, 0, 0}, {0.7, 0, 2, 1}},
      {{1.0, 2, 2, 1}, {-3.0, 1, 1, 3}, {2.0, 0, 0, 4}},  // degree 5
      {{1.0, 4, 2, 1}, {-0.5, 0, 3, 3}, {0.25, 6, 0, 0}, {1.0, 0, 0, 0}},  // degree 7
  };
  for (std::size_t p = 0; p < polys.size(); ++p) {
    const auto& terms = polys[p];
    // absum adds the terms without their signs. It sets the scale of the rounding tolerance,
    // because exact alone may be small where terms cancel.
    double exact = 0, absum = 0;
    int degree = 0;
    for (const Term& t : terms) {
      const double v = t.c * mono(a[0], b[0], t.i) * mono(a[1], b[1], t.j) * mono(a[2], b[2], t.k);
      exact += v;
      absum += std::fabs(v);
      degree = std::max(degree, t.i + t.j + t.k);
    }
    const Result r = run(3, a, b, 0, 33, 1e-3, 1000, [&](int, const double* x) {
      double s = 0;
      for (const Term& t : terms)
        s += t.c * std::pow(x[0], t.i) * std::pow(x[1], t.j) * std::pow(x[2], t.k);
      return s;
    });
    EXPECT_EQ(r.calls, 33);
    EXPECT_NEAR(r.finest, exact, 1e-14 * absum) << p;
    // relerr is relative to finest, so the product restores the absolute estimate that the two
    // branches compare with absum.
    const double abserr = r.relerr * std::fabs(r.finest);
    if (degree <= 5) {
      EXPECT_LT(abserr, 1e-14 * absum) << p;
    } else {
      EXPECT_GT(abserr, 1e-6 * absum) << p;  // the degree-5 rule misses degree 7
    }
  }
}

// Ten doubles hold a single region record, so the small run has to refine inside that region,
// while the large one can store its subregions. Both must converge, by different paths, to values
// that agree within the sum of their absolute error estimates.
TEST(Adadet, GridModeOnOneRecord) {
  const std::vector<double> a{0, 0, 0}, b{1, 1, 1};
  const Result small = run(3, a, b, 0, 2000000, 1e-6, 2 * 3 + 4, gauss3);
  const Result large = run(3, a, b, 0, 2000000, 1e-6, qoft_lenwrk(3, 2000000), gauss3);
  ASSERT_EQ(small.ifail, 0);
  ASSERT_EQ(large.ifail, 0);
  EXPECT_GT(small.calls, 33);
  EXPECT_NE(small.calls, large.calls);  // they subdivide differently
  const double tol = small.relerr * std::fabs(small.finest) + large.relerr * std::fabs(large.finest);
  EXPECT_LE(std::fabs(small.finest - large.finest), tol);
  // exact value: product of erf
  const double s = std::sqrt(5.0);
  // One axis of gauss3 integrated over [0, 1]; the arguments 0.63 and 0.37 are the distances from
  // the centre to the two ends. The integrand is a product over the axes, so the cube of this
  // factor is the exact value.
  const double one = std::sqrt(M_PI) / (2 * s) * (std::erf(s * 0.63) + std::erf(s * 0.37));
  EXPECT_NEAR(large.finest, one * one * one, 1e-5 * one * one * one);
}

TEST(Adadet, GridModeCodeOverflowEndsWithCodeThree) {
  // A tiny work array and a huge budget: the one region's code fills up.
  const Result r = run(2, {0, 0}, {1, 1}, 0, 2000000000, 1e-15, 2 * 2 + 4, [](int, const double* x) {
    return 1.0 / (1e-3 + x[0] * x[0] + x[1] * x[1]);
  });
  // Neither the tolerance 1e-15 nor the budget of 2e9 calls is meant to end this run first. MINPTS
  // must still report the true count on this exit.
  EXPECT_EQ(r.ifail, 3);
  EXPECT_EQ(r.minpts, r.calls);
}

// Genz families with closed forms on the unit cube.
struct Family {
  const char* name;
  std::function<double(int, const double*, const double*, const double*)> f;
  std::function<double(int, const double*, const double*)> exact;
};

// In the lambdas c holds the sharpness and u the peak position for each axis. The first two
// families factor into one-dimensional integrals, so their exact values are plain products; the
// corner peak does not factor and ignores u.
std::vector<Family> families() {
  return {
      {"product peak",
       [](int n, const double* x, const double* c, const double* u) {
         double p = 1;
         for (int i = 0; i < n; ++i) p /= 1.0 / (c[i] * c[i]) + (x[i] - u[i]) * (x[i] - u[i]);
         return p;
       },
       [](int n, const double* c, const double* u) {
         double p = 1;
         for (int i = 0; i < n; ++i) p *= c[i] * (std::atan(c[i] * (1 - u[i])) + std::atan(c[i] * u[i]));
         return p;
       }},
      {"gaussian",
       [](int n, const double* x, const double* c, const double* u) {
         double s = 0;
         for (int i = 0; i < n; ++i) s += c[i] * c[i] * (x[i] - u[i]) * (x[i] - u[i]);
         return std::exp(-s);
       },
       [](int n, const double* c, const double* u) {
         double p = 1;
         for (int i = 0; i < n; ++i)
           p *= std::sqrt(M_PI) / (2 * c[i]) * (std::erf(c[i] * (1 - u[i])) + std::erf(c[i] * u[i]));
         return p;
       }},
      {"corner peak",
       [](int n, const double* x, const double* c, const double*) {
         double s = 1;
         for (int i = 0; i < n; ++i) s += c[i] * x[i];
         return std::pow(s, -(n + 1));
       },
       [](int n, const double* c, const double*) {
         // Inclusion-exclusion over the corners.
         double sum = 0;
         for (int m = 0; m < (1 << n); ++m) {
           double s = 1;
           int bits = 0;
           for (int i = 0; i < n; ++i)
             if ((m >> i) & 1) {
               s += c[i];
               ++bits;
             }
           sum += (bits % 2 ? -1.0 : 1.0) / s;
         }
         // d becomes n! times the product of the c[i]. For n = 2 with c = 2 and 3.5 it is 14, and
         // the sum is 1 - 1/3 - 1/4.5 + 1/6.5 = 0.5983, giving 0.04274.
         double d = 1;
         for (int i = 0; i < n; ++i) d *= (i + 1) * c[i];
         return sum / d;
       }},
  };
}

// A case uses the first n entries of sharp and centre, so n cannot go beyond 5 without longer
// arrays. The true error is allowed 100 times EPS because relerr is only an estimate; relerr
// itself must meet EPS.
TEST(Adadet, GenzFamiliesReachTheirAccuracy) {
  const double sharp[] = {2.0, 3.5, 5.0, 2.5, 4.0};
  const double centre[] = {0.3, 0.65, 0.45, 0.55, 0.2};
  struct Case {
    int n, maxpts;
    double eps;
  } cases[] = {{2, 2000000, 1e-6}, {3, 2000000, 1e-6}, {5, 10000000, 1e-3}};
  for (const Family& fam : families()) {
    for (const Case& c : cases) {
      const Result r = run(c.n, std::vector<double>(c.n, 0.0), std::vector<double>(c.n, 1.0), 1000,
                           c.maxpts, c.eps, qoft_lenwrk(c.n, c.maxpts),
                           [&](int n, const double* x) { return fam.f(n, x, sharp, centre); });
      const double exact = fam.exact(c.n, sharp, centre);
      EXPECT_EQ(r.ifail, 0) << fam.name << " n=" << c.n;
      EXPECT_LT(std::fabs(r.finest - exact), 100 * c.eps * std::fabs(exact)) << fam.name << " n=" << c.n;
      EXPECT_LE(r.relerr, c.eps);
      EXPECT_EQ(r.minpts, r.calls);
      EXPECT_GE(r.calls, 1000);
    }
  }
}

// The block form hands over whole steps: 33, 2 x 33, then 2 x 33 per halving.
TEST(Adadet, BlocksAreWholeSteps) {
  struct Blocks : Integrand {
    std::vector<int> sizes;
    double value(int, const double* x) override { return gauss3(3, x); }
    void block(int n, int npts, const double* x, double* f) override {
      sizes.push_back(npts);
      // The base class does the evaluation; this override only records how many points each step
      // hands over.
      Integrand::block(n, npts, x, f);
    }
  } b;
  const std::vector<double> a{0, 0, 0}, hi{1, 1, 1};
  std::vector<double> w(1000);
  int minpts = 0, ifail = 0;
  double relerr, finest;
  ADADET(3, a.data(), hi.data(), minpts, 33 + 5 * 66, b, 1e-12, relerr, 1000, w.data(), finest, ifail);
  ASSERT_EQ(b.sizes.size(), 6u);
  EXPECT_EQ(b.sizes[0], 33);
  for (std::size_t i = 1; i < b.sizes.size(); ++i) EXPECT_EQ(b.sizes[i], 66);
  // The per-point form gives the same bits.
  Counting c(gauss3);
  // A fresh zero is needed here because ADADET overwrites its MINPTS argument with the count of
  // calls.
  int minpts2 = 0, ifail2 = 0;
  double relerr2, finest2;
  ADADET(3, a.data(), hi.data(), minpts2, 33 + 5 * 66, c, 1e-12, relerr2, 1000, w.data(), finest2, ifail2);
  // Exact equality is intended: adding up the points in another order in one of the two forms
  // could already change the last bits.
  EXPECT_EQ(finest, finest2);
  EXPECT_EQ(relerr, relerr2);
}

}  // namespace
}  // namespace karvo::qoft
