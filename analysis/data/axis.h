// The direction vector of the current kernels that return J = T q.
#pragma once
#include <cmath>

namespace karvo::data {

// |Q| below this stops the kernels.
inline constexpr double QMOD_MIN = 1e-6;

// Replaces Q by Q / |Q|^3 (dividing three times, so a unit Q comes back
// unchanged); false, with Q untouched, when |Q| < QMOD_MIN.
inline bool scale_axis(double* Q) {
  const double qmod = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]);
  if (qmod < QMOD_MIN) return false;
  for (int i = 0; i < 3; ++i) Q[i] = Q[i] / qmod / qmod / qmod;
  return true;
}

// J_b = T_b q for nblk blocks of 9 and 3 reals.
inline void apply_tensor(const double* T, const double* q, double* J, int nblk) {
  for (int b = 0; b < nblk; ++b)
    for (int j = 0; j < 3; ++j)
      J[3 * b + j] = T[9 * b + j] * q[0] + T[9 * b + j + 3] * q[1] + T[9 * b + j + 6] * q[2];
}

}  // namespace karvo::data
