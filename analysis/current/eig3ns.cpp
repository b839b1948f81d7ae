/*
 * Solves the characteristic cubic in closed form. The shift l = t - a / 3 removes the square term,
 * the sign of D picks the formula for one real root, and dividing that root out leaves a quadratic
 * for the other two.
 */
#include "analysis/current/eig3ns.h"

#include <cmath>

namespace karvo::current {

namespace {

// pow gives NaN for a negative base with a fractional exponent, so the root is taken of the
// magnitude and the sign put back: -8 gives -2.
double signed_cbrt(double u) {
  const double m = std::pow(std::fabs(u), 1.0 / 3.0);
  return u < 0.0 ? -m : m;
}

}  // namespace

int EIG3NS(const double* A, double& L1, double& L2, double& L3) {
  auto el = [A](int i, int j) { return A[i + 3 * j]; };
  // l^3 + a l^2 + b l + c
  const double a = -(el(0, 0) + el(1, 1) + el(2, 2));
  const double b = el(0, 0) * el(1, 1) + el(0, 0) * el(2, 2) + el(1, 1) * el(2, 2) -
                   el(0, 1) * el(1, 0) - el(0, 2) * el(2, 0) - el(1, 2) * el(2, 1);
  const double det = el(0, 0) * (el(1, 1) * el(2, 2) - el(1, 2) * el(2, 1)) +
                     el(0, 1) * (el(1, 2) * el(2, 0) - el(1, 0) * el(2, 2)) +
                     el(0, 2) * (el(1, 0) * el(2, 1) - el(1, 1) * el(2, 0));
  const double c = -det;

  const double p = b - a * a / 3.0;
  const double q = (2.0 / 27.0) * a * a * a - a * b / 3.0 + c;
  const double D = p * p * p / 27.0 + q * q / 4.0;
  // D < 0 forces p < 0, so r is real, and theta in (0, pi) makes L1 the largest root. For diag(1,
  // 2, 3): p = -1, q = 0, theta = pi / 2, L1 = 1 + 2 = 3. A NaN D also comes here.
  if (!(D >= 0.0)) {
    const double r = std::sqrt(-p / 3.0);
    const double theta = std::atan2(std::sqrt(-D), -q / 2.0);
    L1 = 2.0 * r * std::cos(theta / 3.0) - a / 3.0;
  } else {
    const double s = std::sqrt(D);
    L1 = signed_cbrt(-q / 2.0 + s) + signed_cbrt(-q / 2.0 - s) - a / 3.0;
  }

  // The other two roots: l^2 + B l + C after dividing out (l - L1).
  const double B = a + L1;
  const double C = b + L1 * (a + L1);
  const double E = B * B - 4.0 * C;
  // E, not D, decides the return code. For diag(1, 2, 3): B = -3, C = 2, E = 1, hence L2 = 2 and
  // L3 = 1.
  if (E >= 0.0) {
    L2 = (std::sqrt(E) - B) / 2.0;
    L3 = (-B - std::sqrt(E)) / 2.0;
    return 0;
  }
  L2 = -B / 2.0;
  L3 = std::sqrt(-E) / 2.0;
  return 1;
}

}  // namespace karvo::current
