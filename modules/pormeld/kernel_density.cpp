// Charge-density kernels: the Gaussian monomial sampled at C = O (offsets
// -PC from the product centre), integrated over the remaining coordinates.
#include <cmath>

#include "modules/pormeld/kernels.h"

namespace karvo::pormeld {

namespace {

// (-PC)^l e^(-gamma PC^2) along one axis, 0 past the exponent cut.
inline double sample(int l, double gamma, double pc) {
  const double X = gamma * pc * pc;
  if (X > EXPCUT) return 0.0;
  const double v = std::exp(-X);
  return l > 0 ? v * std::pow(-pc, l) : v;
}

}  // namespace

void KRHOP(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  const double X = gamma * (PC[0] * PC[0] + PC[1] * PC[1] + PC[2] * PC[2]);
  double v = X > EXPCUT ? 0.0 : std::exp(-X);
  if (lx > 0) v *= std::pow(-PC[0], lx);
  if (ly > 0) v *= std::pow(-PC[1], ly);
  if (lz > 0) v *= std::pow(-PC[2], lz);
  KOUT[0] = v;
}

void KRHOL(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  const int l[3] = {lx, ly, lz};
  for (int k = 0; k < 3; ++k) {
    const int l1 = l[(k + 1) % 3], l2 = l[(k + 2) % 3];
    if (l1 % 2 != 0 || l2 % 2 != 0) {
      KOUT[k] = 0.0;
      continue;
    }
    // M(l1) M(l2), M(l) = (0.5/gamma)^(l/2) sqrt(pi/gamma) (l-1)!!
    const double m2 = std::pow(0.5 / gamma, l1 / 2 + l2 / 2) * (PI / gamma) * DFACT[std::size_t(l1 / 2)] *
                      DFACT[std::size_t(l2 / 2)];
    KOUT[k] = sample(l[k], gamma, PC[k]) * m2;
  }
}

void KRHOS(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  const int l[3] = {lx, ly, lz};
  // XY, XZ, YZ: the two sampled axes and the integrated one
  static constexpr int axes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  for (int c = 0; c < 3; ++c) {
    const int a = axes[c][0], b = axes[c][1], i = axes[c][2];
    if (l[i] % 2 != 0) {
      KOUT[c] = 0.0;
      continue;
    }
    const double X = gamma * (PC[a] * PC[a] + PC[b] * PC[b]);
    double v = X > EXPCUT ? 0.0 : std::exp(-X);
    if (l[a] > 0) v *= std::pow(-PC[a], l[a]);
    if (l[b] > 0) v *= std::pow(-PC[b], l[b]);
    const double m = std::pow(0.5 / gamma, l[i] / 2) * std::sqrt(PI / gamma) * DFACT[std::size_t(l[i] / 2)];
    KOUT[c] = v * m;
  }
}

}  // namespace karvo::pormeld
