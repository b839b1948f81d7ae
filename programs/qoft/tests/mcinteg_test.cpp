// MCINTEG on integrands with closed forms, and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

struct Mc {
  int ifail = -1, calls = 0;
  double value = 0.0, relerr = -1.0;
};

Mc mc(int n, double lo, double hi, int minpts, int maxpts, double eps, const Integrand& f, int lenwrk) {
  std::vector<double> a(std::size_t(n), lo), b(std::size_t(n), hi);
  std::vector<double> w(std::size_t(lenwrk), 0.0);
  Mc r;
  r.calls = minpts;
  MCINTEG_WRK(n, a.data(), b.data(), r.calls, maxpts, f, eps, r.relerr, lenwrk, w.data(), r.value, r.ifail);
  return r;
}

TEST(Mcinteg, GaussianConstantAndEmptyBox) {
  const Integrand g = [](int n, const double* x) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i] * x[i];
    return std::exp(-s);
  };
  const double one = std::sqrt(M_PI) / 2.0 * (std::erf(2.0) + std::erf(1.0));
  const Mc r = mc(3, -1.0, 2.0, 1000, 2000000, 1e-3, g, 3000);
  EXPECT_EQ(r.ifail, 0);
  EXPECT_NEAR(r.value, one * one * one, 3.0 * r.relerr * std::abs(r.value));
  EXPECT_GT(r.calls, 1000);
  const Mc k = mc(3, -1.0, 2.0, 100, 100000, 1e-6, [](int, const double*) { return 2.0; }, 300);
  EXPECT_EQ(k.ifail, 0);
  EXPECT_EQ(k.relerr, 0.0);
  EXPECT_NEAR(k.value, 54.0, 1e-12);
  std::vector<double> a{0, 0, 0}, b{1, 0, 1}, w(300);
  int calls = 10, ifail = -1;
  double v = 5.0, e = 5.0;
  MCINTEG_WRK(3, a.data(), b.data(), calls, 10000, g, 1e-3, e, 300, w.data(), v, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(e, 0.0);
}

// The smallest work array keeps one cell: one cycle of MAXPTS/2 pairs.
TEST(Mcinteg, SmallestWorkArray) {
  int called = 0;
  const Integrand f = [&](int, const double* x) {
    ++called;
    return x[0] * x[1] + x[2];
  };
  const Mc r = mc(3, 0.0, 1.0, 10, 1000, 1e-9, f, 30);
  EXPECT_EQ(r.calls, 1000);
  EXPECT_EQ(called, 1000);
  EXPECT_EQ(r.ifail, 2);
  EXPECT_NEAR(r.value, 0.75, 0.05);
  EXPECT_EQ(mc(3, 0.0, 1.0, 1, 3, 1e-3, f, 30).ifail, 1);
}

}  // namespace
}  // namespace karvo::qoft
