/*
 * Reduces the matrix to an upper triangle with unit diagonal, applying each row operation to the
 * right-hand side as well, then finds the unknowns from the last row upwards.
 */
#include "modules/dolvask/sislin.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace karvo::dolvask {

void SISLIN(double* A, double* x, double* b, int n, int& IERR, double pivot_limit) {
  IERR = 0;
  if (n <= 0) return;
  auto a = [&](int i, int k) -> double& { return A[std::size_t(i) + std::size_t(n) * std::size_t(k)]; };
  for (int i = 0; i < n; ++i) {
    int p = i;
    double c = a(i, i);
    for (int j = i; j < n; ++j)
      if (std::fabs(a(j, i)) > std::fabs(c)) {
        p = j;
        c = a(j, i);
      }
    if (p != i) {
      for (int k = i; k < n; ++k) std::swap(a(i, k), a(p, k));
      std::swap(b[i], b[p]);
    }
    if (std::fabs(c) < pivot_limit) {
      IERR = i + 1;
      return;
    }
    const double r = 1.0 / c;
    for (int k = i; k < n; ++k) a(i, k) *= r;
    b[i] *= r;
    for (int j = i + 1; j < n; ++j) {
      const double f = a(j, i);
      for (int k = i; k < n; ++k) a(j, k) -= f * a(i, k);
      b[j] -= f * b[i];
    }
  }
  // No division is needed, the pivots being 1 already. For 2y = 4 and 4x + 8y = 20, the exchange
  // and scaling leave x + 2y = 5 and y = 2, hence x = 1.
  for (int j = n - 1; j >= 0; --j) {
    double t = b[j];
    for (int k = j + 1; k < n; ++k) t -= a(j, k) * x[k];
    x[j] = t;
  }
}

}  // namespace karvo::dolvask
