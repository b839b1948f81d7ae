// The Boys function against mpmath (tests/data/gen_boys_ref.py): FMCH
// directly, the grid table, and the kernels' inline evaluation from it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "modules/teskaro/boys.h"
#include "modules/teskaro/tests/integrals_test_util.h"
#include "modules/teskaro/twoe_frame.h"

namespace karvo::teskaro {
namespace {

using testing_int::capture;
using testing_int::LATIN;
using testing_int::read_words;

struct Ref {
  // (m, T) -> F_m(T), for the direct and the grid sets
  std::map<std::pair<int, double>, double> direct, grid;
};

const Ref& ref() {
  static const Ref r = [] {
    Ref r;
    std::ifstream in(testing_int::data_path("boys_ref.txt"));
    std::string line;
    auto* set = &r.direct;
    while (std::getline(in, line)) {
      if (line == "# grid") set = &r.grid;
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ss(line);
      int m;
      double t, f;
      ss >> m >> t >> f;
      (*set)[{m, t}] = f;
    }
    return r;
  }();
  return r;
}

double y_of(double t) { return t > 500.0 ? 0.0 : std::exp(-t); }

// Row R of the grid sits at T accumulated by R additions of 0.1, up to
// 1.3e-13 off 0.1 R: its values are F_m(0.1 R) to |dT| F_(m+1) and rounding.
double row_error_bound(int m, int r) {
  double x = 0.0;
  for (int k = 0; k < r; ++k) x += 0.1;
  const double t = 0.1 * r;
  return std::fabs(x - t) * FMCH(m + 1, t, y_of(t)) + 2e-14 * FMCH(m, t, y_of(t));
}

TEST(BoysFunction, FmchAtZeroIsTheReciprocalOddNumber) {
  EXPECT_EQ(FMCH(0, 0.0, 1.0), 1.0);
  for (int m = 0; m <= 16; ++m) EXPECT_EQ(FMCH(m, 0.0, 1.0), 1.0 / (2 * m + 1)) << m;
}

// Both series, on both sides of their switch at 20 and far beyond, for
// every order the integrals use (the series give 1e-15).
TEST(BoysFunction, FmchAgreesWithHighPrecisionValues) {
  double worst = 0.0;
  ASSERT_EQ(ref().direct.size(), 31u * 17u);
  for (const auto& [key, f] : ref().direct) {
    const auto [m, t] = key;
    const double got = FMCH(m, t, y_of(t));
    const double err = std::fabs(got - f) / f;
    worst = std::max(worst, err);
    EXPECT_LE(err, 1e-14) << "m " << m << " T " << t << ": " << got << " vs " << f;
  }
  RecordProperty("worst_relative", testing_int::sci(worst));
}

TEST(BoysFunction, FmchStopsWhenItsSeriesDoesNotSettle) {
  // The asymptotic series of a high order just past 20 diverges.
  const auto r = capture([] { FMCH(60, 20.0, std::exp(-20.0)); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.rfind(" FMCH NON CONVERGE PER:\n M=          60\n T=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n Y="), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - LATIN.size()), LATIN);
}

TEST(BoysTable, SizeFollowsTheHighestTypeAndRowsHoldTheGridValues) {
  struct Case {
    int type, npts, nord;
  };
  const Case cases[] = {{1, 240, 9}, {4, 240, 9}, {5, 280, 13}, {10, 280, 13}, {11, 280, 17}, {20, 280, 17}};
  for (const Case& c : cases) {
    BoysTable t;
    BOYS_TABLE(c.type, t);
    EXPECT_EQ(t.npts, c.npts) << c.type;
    EXPECT_EQ(t.nord, c.nord) << c.type;
    int checked = 0;
    for (const auto& [key, f] : ref().grid) {
      const auto [m, x] = key;
      const int r = int(std::lround(x * 10.0));
      if (m >= t.nord || r >= t.npts || std::fabs(0.1 * r - x) > 1e-12) continue;
      EXPECT_NEAR(t(m, r), f, row_error_bound(m, r)) << "type " << c.type << " m " << m << " row " << r;
      ++checked;
    }
    EXPECT_GT(checked, 100) << c.type;
  }
}

// The kernels' evaluation: a five-term Taylor step from the nearest row
// below the asymptotic limit, whose error is at most |D|^5/5! F_(m+5)
// (|D| <= 0.05, so about 1e-9 relative); the asymptotic form from the limit
// on, whose error is the tail Gamma(m+1/2, T)/(2 T^(m+1/2)) <=
// exp(-T)/(2T - 2m + 1).
TEST(BoysTable, InlineValuesStayWithinTheErrorOfTheirMethod) {
  struct Case {
    int type;
    twoe::BoysLimits lim;
    int mmax;
  };
  const Case cases[] = {{4, twoe::SP_LIMITS, 4}, {10, twoe::D_LIMITS, 8}, {20, twoe::F_LIMITS, 12}};
  for (const Case& c : cases) {
    BoysTable tab;
    BOYS_TABLE(c.type, tab);
    double worst_taylor = 0.0;
    int taylor = 0, asym = 0;
    for (const auto& [key, f0] : ref().grid) {
      if (key.first != 0) continue;
      const double t = key.second;
      if (t == 0.0) continue;
      double F[24];
      twoe::boys_inline(tab, c.lim, 1.0, t, c.mmax, F);
      for (int m = 0; m <= c.mmax; ++m) {
        const double f = ref().grid.at({m, t});
        const double err = std::fabs(F[m] - f);
        if (t < c.lim.limit) {
          const int row = int(10.0 * t + 0.5);
          const double dd = std::fabs(0.1 * row - t);
          const double bound = 1.01 * std::pow(dd, 5) / 120.0 * FMCH(m + 5, t - dd, y_of(t - dd)) +
                               1.1 * row_error_bound(m, row);
          EXPECT_LE(err, bound) << "type " << c.type << " m " << m << " T " << t;
          worst_taylor = std::max(worst_taylor, err / f);
          ++taylor;
        } else {
          EXPECT_LE(err, 1.01 * std::exp(-t) / (2 * t - 2 * m + 1) + 1e-14 * f)
              << "type " << c.type << " m " << m << " T " << t;
          ++asym;
        }
      }
    }
    EXPECT_LT(worst_taylor, 3e-9) << c.type;
    EXPECT_GT(taylor, 0);
    EXPECT_GT(asym, 0);
    RecordProperty("worst_taylor_" + std::to_string(c.type), testing_int::sci(worst_taylor));
  }
}

TEST(BoysTable, CoincidentProductCentresTakeTheValuesAtZero) {
  BoysTable tab;
  BOYS_TABLE(20, tab);
  double F[24], E[24];
  twoe::boys_inline(tab, twoe::D_LIMITS, 3.0, 0.0, 12, F);
  twoe::boys_exact(twoe::F_LIMITS, 3.0, 1e-21, 12, E);  // below the f kernel's threshold
  for (int m = 0; m <= 12; ++m) {
    EXPECT_EQ(F[m], 1.0 / (2 * m + 1));
    EXPECT_EQ(E[m], 1.0 / (2 * m + 1));
  }
}

}  // namespace
}  // namespace karvo::teskaro
