// Zero- and first-order density matrices over the primitives.
#include <algorithm>

#include "converters/skarvelin/skarvelin.h"

namespace karvo::skarvelin {

// P(p, q) = sum over k of C0(p, k) C0(q, k): the density of one spin.
void DM0_WFX(const std::vector<double>& C0, int NPRIM, int /*NMO*/, int k0, int k1,
             std::vector<double>& P) {
  const std::size_t np = std::size_t(NPRIM);
  std::fill(P.begin(), P.begin() + np * (np + 1) / 2, 0.0);
  for (int k = k0; k < k1; ++k) {
    const double* c = C0.data() + np * k;
    double* row = P.data();
    for (std::size_t p = 0; p < np; row += p + 1, ++p)
      for (std::size_t q = 0; q <= p; ++q) row[q] += c[p] * c[q];
  }
}

// P1(p, q) = sum over k of C0(p, k) C1(q, k) - C0(q, k) C1(p, k): antisymmetric.
void DM1_WFX(const std::vector<double>& C0, const std::vector<double>& C1, int NPRIM,
             int /*NMO*/, int k0, int k1, std::vector<double>& P1) {
  const std::size_t np = std::size_t(NPRIM);
  std::fill(P1.begin(), P1.begin() + np * (np + 1) / 2, 0.0);
  for (int k = k0; k < k1; ++k) {
    const double* c0 = C0.data() + np * k;
    const double* c1 = C1.data() + np * k;
    double* row = P1.data();
    for (std::size_t p = 0; p < np; row += p + 1, ++p)
      // The diagonal stays exactly 0.0, whatever a fused multiply-add would give.
      for (std::size_t q = 0; q < p; ++q) row[q] += c0[p] * c1[q] - c0[q] * c1[p];
  }
}

}  // namespace karvo::skarvelin
