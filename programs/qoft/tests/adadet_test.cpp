// ADADET on integrands with closed forms, its argument checks and its call
// budget.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

struct Outcome {
  int ifail = -1, calls = 0;
  double value = 0.0, relerr = -1.0;
};

Outcome adadet(int n, double lo, double hi, int minpts, int maxpts, double eps, const Integrand& f, int lenwrk = 100000) {
  std::vector<double> a(std::size_t(n), lo), b(std::size_t(n), hi), w{};
  w.resize(std::size_t(lenwrk));
  Outcome r;
  r.calls = minpts;
  ADADET(n, a.data(), b.data(), r.calls, maxpts, f, eps, r.relerr, lenwrk, w.data(), r.value, r.ifail);
  return r;
}

// exp(-5 |x - c|^2) on the unit cube, c = 0.4 on every axis.
double gauss(int n, const double* x) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += (x[i] - 0.4) * (x[i] - 0.4);
  return std::exp(-5.0 * s);
}
double gauss_exact(int n) {
  const double a = std::sqrt(5.0);
  const double one = std::sqrt(M_PI) / (2.0 * a) * (std::erf(a * 0.6) + std::erf(a * 0.4));
  return std::pow(one, n);
}

TEST(Adadet, ArgumentsAndBudget) {
  int called = 0;
  const Integrand count = [&](int n, const double* x) {
    ++called;
    return gauss(n, x);
  };
  struct Case {
    int n, minpts, maxpts;
    double eps;
    int lenwrk, ifail, calls, called;
  } cases[] = {
      {2, 1, 16, 1e-12, 1000, 1, 0, 0},   {2, 1, 17, 1e-12, 1000, 2, 17, 17}, {3, 1, 32, 1e-12, 1000, 1, 0, 0},
      {3, 1, 98, 1e-12, 1000, 2, 33, 33}, {3, 1, 99, 1e-12, 1000, 2, 99, 99}, {3, 1, 1000, 0.0, 1000, 1, 0, 0},
      {3, 50, 40, 1e-3, 1000, 1, 0, 0},   {3, 1, 1000, 1e-3, 9, 1, 0, 0},     {1, 1, 1000, 1e-3, 1000, 1, 0, 0},
  };
  for (const Case& c : cases) {
    called = 0;
    const Outcome r = adadet(c.n, 0.0, 1.0, c.minpts, c.maxpts, c.eps, count, c.lenwrk);
    EXPECT_EQ(r.ifail, c.ifail) << c.n << " " << c.maxpts;
    EXPECT_EQ(r.calls, c.calls) << c.n << " " << c.maxpts;
    EXPECT_EQ(called, c.called) << c.n << " " << c.maxpts;
  }
  // A constant has no error: the calls go on only to MINPTS.
  const Outcome k = adadet(3, -1.0, 2.0, 200, 10000, 1e-9, [](int, const double*) { return 2.5; });
  EXPECT_EQ(k.ifail, 0);
  EXPECT_EQ(k.calls, 231);
  EXPECT_EQ(k.relerr, 0.0);
  EXPECT_NEAR(k.value, 2.5 * 27.0, 1e-12);
  const Outcome z = adadet(3, -1.0, 2.0, 1, 10000, 1e-9, [](int, const double*) { return 0.0; });
  EXPECT_EQ(z.ifail, 0);
  EXPECT_EQ(z.calls, 33);
  EXPECT_EQ(z.relerr, 0.0);
}

// Degree 7 is exact after one rule; up to degree 5 the error estimate
// vanishes too.
TEST(Adadet, PolynomialsInOneRule) {
  const Integrand p5 = [](int, const double* x) { return 1.0 + x[0] * x[0] * x[1] * x[1] * x[2] - 3.0 * x[1] * x[1] * x[1]; };
  // Over [0.5, 2]^3.
  auto mono = [](int k) { return (std::pow(2.0, k + 1) - std::pow(0.5, k + 1)) / (k + 1); };
  const double e5 = mono(0) * mono(0) * mono(0) + mono(2) * mono(2) * mono(1) - 3.0 * mono(3) * mono(0) * mono(0);
  const Outcome r5 = adadet(3, 0.5, 2.0, 1, 1000, 1e-10, p5);
  EXPECT_EQ(r5.calls, 33);
  EXPECT_EQ(r5.ifail, 0);
  EXPECT_NEAR(r5.value, e5, 1e-13 * 40.0);
  const Integrand p7 = [](int, const double* x) { return x[0] * x[0] * x[0] * x[0] * x[1] * x[1] * x[2]; };
  const Outcome r7 = adadet(3, 0.5, 2.0, 1, 33, 1e-14, p7);
  EXPECT_EQ(r7.calls, 33);
  EXPECT_NEAR(r7.value, mono(4) * mono(2) * mono(1), 1e-13 * mono(4) * mono(2) * mono(1));
}

// The Gaussian to its closed form in two and three dimensions, and in grid
// mode (room for one region) within the two stated errors.
TEST(Adadet, GaussianAndGridMode) {
  for (int n : {2, 3}) {
    const Outcome r = adadet(n, 0.0, 1.0, 1000, 2000000, 1e-6, gauss);
    EXPECT_EQ(r.ifail, 0);
    EXPECT_NEAR(r.value, gauss_exact(n), 100e-6 * gauss_exact(n)) << n;
    const Outcome g = adadet(n, 0.0, 1.0, 1000, 2000000, 1e-6, gauss, 2 * n + 4);
    EXPECT_EQ(g.ifail, 0) << n;
    EXPECT_NEAR(g.value, r.value, (g.relerr + r.relerr) * std::abs(r.value) + 1e-300) << n;
  }
}

// The block form sees the same points and gives the same bits.
TEST(Adadet, BlockFormGivesTheSameBits) {
  std::vector<double> a{0, 0, 0}, b{1, 1, 1}, w(5000);
  int calls = 1, ifail = 0, blocks = 0;
  double v1 = 0, e1 = 0, v2 = 0, e2 = 0;
  ADADET(3, a.data(), b.data(), calls, 200000, Integrand(gauss), 1e-7, e1, 5000, w.data(), v1, ifail);
  const int c1 = calls;
  calls = 1;
  const BlockIntegrand block = [&](int n, int np, const double* x, double* f) {
    ++blocks;
    for (int p = 0; p < np; ++p) f[p] = gauss(n, x + 3 * p);
  };
  ADADET(3, a.data(), b.data(), calls, 200000, block, 1e-7, e2, 5000, w.data(), v2, ifail);
  EXPECT_EQ(calls, c1);
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(e1, e2);
  EXPECT_GT(blocks, 1);
  EXPECT_LT(blocks, calls / 33);
}

}  // namespace
}  // namespace karvo::qoft
