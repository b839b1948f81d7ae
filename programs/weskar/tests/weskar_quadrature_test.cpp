// The Lebedev and Gauss-Chebyshev rules: sums, unit rows, the sphere means
// of even monomials, the rows and weights the tables give, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "programs/weskar/quadrature.h"
#include "testsupport/capture_stop.h"

namespace {

using karvo::weskar::Load_CHEBY2;
using karvo::weskar::Load_LEB;
using karvo::weskar::QUADRATURE;

constexpr double kPi = 3.14159265358979323846;

// Any n below 2 gives 1, which the means below need for a zero exponent; 5!! is 5 * 3 = 15.
double dfact(int n) {  // n!! with (-1)!! = 1
  double v = 1.0;
  for (int k = n; k > 1; k -= 2) v *= k;
  return v;
}

struct Grid {
  int order, points;
};
// These are the six orders that the refusal text of Load_LEB lists, each with its number of
// points.
const Grid kGrids[] = {{11, 50}, {17, 110}, {23, 194}, {35, 434}, {59, 1202}, {131, 5810}};

// leb(j, c) counts from 1: columns 1 to 3 are the unit vector, column 4 the weight. The weights
// already carry the factor 4 pi.
TEST(WeskarQuadrature, EveryGridSumsToFourPiWithUnitRows) {
  for (const Grid& g : kGrids) {
    Load_LEB(g.order, false);
    // Fatal, because the rows are then read up to the expected number of points.
    ASSERT_EQ(QUADRATURE.NLEB, g.points) << g.order;
    double sum = 0.0;
    for (int j = 1; j <= g.points; ++j) {
      sum += QUADRATURE.leb(j, 4);
      const double x = QUADRATURE.leb(j, 1), y = QUADRATURE.leb(j, 2), z = QUADRATURE.leb(j, 3);
      ASSERT_NEAR(x * x + y * y + z * z, 1.0, 1e-14) << g.order << " row " << j;
    }
    // Summed in row order, the 5810 weights of order 131 end 1.5e-13 off.
    EXPECT_NEAR(sum, 4.0 * kPi, g.order == 131 ? 2e-13 : 1e-12) << g.order;
  }
}

// A rule of order n is exact for monomials up to total degree n, so a + b + c stops there.
// Monomials with an odd exponent have mean zero and are left out, as the relative tolerance would
// be zero for them.
TEST(WeskarQuadrature, EvenMonomialsHaveTheirSphereMeans) {
  for (const Grid& g : kGrids) {
    Load_LEB(g.order, false);
    // Steps of 4 and 6 keep the exponents even while cutting the number of sums over up to 5810
    // points.
    const int step = g.order >= 59 ? 4 : 2;  // a sample for the large orders
    for (int a = 0; a <= g.order; a += 2)
      for (int b = 0; a + b <= g.order; b += step)
        for (int c = 0; a + b + c <= g.order; c += (g.order >= 59 ? 6 : 2)) {
          double s = 0.0;
          for (int j = 1; j <= g.points; ++j)
            s += QUADRATURE.leb(j, 4) * std::pow(QUADRATURE.leb(j, 1), a) * std::pow(QUADRATURE.leb(j, 2), b) *
                 std::pow(QUADRATURE.leb(j, 3), c);
          // The mean of x^a y^b z^c over the unit sphere: x^2 gives 1/3, and x^2 y^2 gives 1/15.
          const double mean = dfact(a - 1) * dfact(b - 1) * dfact(c - 1) / dfact(a + b + c + 1);
          // The tolerance scales with the mean, which gets very small at high degree; a fixed one
          // would then accept anything.
          ASSERT_NEAR(s / (4.0 * kPi), mean, 1e-12 * mean) << g.order << ": " << a << " " << b << " " << c;
        }
  }
}

TEST(WeskarQuadrature, RowsAndWeightsOfTheTables) {
  Load_LEB(11, false);
  const double axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // LEB_SETS holds weights that add up to 1 over the sphere, and the rows hold them times 4 pi.
  // For order 11: 6 * 0.012698 + 12 * 0.022575 + 8 * 0.021094 + 24 * 0.020173 = 1.
  for (int j = 1; j <= 6; ++j) {
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(QUADRATURE.leb(j, c), axes[j - 1][c - 1]);
    EXPECT_NEAR(QUADRATURE.leb(j, 4), 4.0 * kPi * 0.012698412698412698, 1e-15 * 4.0 * kPi * 0.0127);
  }
  auto rel = [](double a, double b, double tol) { EXPECT_NEAR(a, b, tol * std::fabs(b)); };
  const auto& s = QUADRATURE.LEB_SETS;
  rel(s.A2, 0.022574955908289243, 1e-15);
  rel(s.A3, 0.02109375, 1e-15);
  // b[0][0] is the weight of the set and b[0][1] its m. With 2 l^2 + m^2 = 1, m = 0.904534 gives l
  // = 0.301511, checked on row 27, the first after the 6 + 12 + 8 points of the other orbits.
  rel(s.b[0][0], 0.02017333553791887, 1e-15);
  rel(s.b[0][1], 0.9045340337332909, 1e-15);
  // The point (l, l, m) of the b-set: l as the tables give it.
  rel(QUADRATURE.leb(27, 1), 0.3015113445777636, 1e-15);

  Load_LEB(17, false);  // no 12-point orbit: the 8-point orbit follows the axes
  // An orbit the order lacks has weight 0 and takes no rows, so row 7 is already (1, 1, 1) /
  // sqrt(3).
  EXPECT_EQ(QUADRATURE.LEB_SETS.A2, 0.0);
  const double a3 = 1.0 / std::sqrt(3.0);
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(QUADRATURE.leb(7, c), a3, 1e-15);

  Load_LEB(23, false);
  rel(QUADRATURE.LEB_SETS.A1, 0.0017823404472446112, 1e-15);
  rel(QUADRATURE.LEB_SETS.d[0][0], 0.0055302489162330935, 1e-15);
  // r and s are two coordinates of the orbit, in either order.
  double r = QUADRATURE.LEB_SETS.d[0][1], sv = QUADRATURE.LEB_SETS.d[0][2];
  if (r < sv) std::swap(r, sv);
  // The reference values have twelve decimals, hence the wider tolerance.
  rel(r, 0.836036015482, 1e-11);
  rel(sv, 0.159041710538, 1e-11);

  Load_LEB(35, false);  // the Lebedev-Laikov set
  rel(QUADRATURE.LEB_SETS.A1, 0.5265897968224436E-03, 1e-15);

  Load_LEB(131, false);
  rel(QUADRATURE.LEB_SETS.A1, 9.735347946175486e-06, 1e-15);
  rel(QUADRATURE.LEB_SETS.A2, 0.0001907581241803167, 1e-15);
  rel(QUADRATURE.LEB_SETS.A3, 0.0001901059546737578, 1e-15);
  rel(QUADRATURE.LEB_SETS.b[0][0], 3.92642453891921e-05, 1e-15);
  Load_LEB(11, false);  // a second load replaces the grid
  EXPECT_EQ(QUADRATURE.NLEB, 50);
}

TEST(WeskarQuadrature, ChebyshevRuleAndRefusals) {
  // Load_CHEBY2 takes the number of points from NCHB, which must be set first. The nodes are cos(i
  // pi / (n + 1)), in falling order: for n = 2, cos 60 and cos 120 degrees, with weights pi/3 *
  // sin^2 = pi/3 * 0.75.
  QUADRATURE.NCHB = 2;
  Load_CHEBY2(false);
  EXPECT_NEAR(QUADRATURE.x(1), 0.5, 1e-15);
  EXPECT_NEAR(QUADRATURE.x(2), -0.5, 1e-15);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(QUADRATURE.w(i), kPi / 3.0 * 0.75, 1e-15);

  QUADRATURE.NCHB = 1;
  auto r = karvo::test::capture_stop([] { Load_CHEBY2(false); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Load_CHEBY2 error:  1 quadrature points non permitted\n");

  r = karvo::test::capture_stop([] { Load_LEB(13, false); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "Load_LEB error: 13-th order non available\nCurrent Lebedev grids are\n     order #points\n"
            "       11      50\n       17     110\n       23     194\n       35-TA  434\n       59    1202\n"
            "      131    5810\n");

  // The flag turns on the loading text. The refusals above print their message even with false.
  r = karvo::test::capture_stop([] {
    Load_LEB(35, true);
    QUADRATURE.NCHB = 3;
    Load_CHEBY2(true);
  });
  EXPECT_EQ(r.out,
            "Lebedev quadrature on a sphere\nnodes and weights for 35-th order\nrefined by Treutler, Ahlrichs\n"
            "loaded, number of points = 434\nGauss-Chebyshev quadrature of II kind\n   3 absissas and weights loaded\n");
}

}  // namespace
