// Orbitals at the point of the last GAUVAL call, for the kernels that sum
// over molecular orbitals.  Index base 0, component order of gauval.h.
#pragma once
#include <cstddef>

#include "analysis/data/vespilo.h"

namespace karvo::data {

// Component of the second derivative along axes a and b (0, 1, 2 = x, y, z).
inline constexpr int D2[3][3] = {{4, 7, 8}, {7, 5, 9}, {8, 9, 6}};

// out[k] = sum over basis functions i of c[i] PRIMVAL(i, k), for k < ncomp:
// the orbital with coefficients c and its derivatives.
inline void orbital_at(const double* c, int ncomp, double* out) {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  const std::size_t ld = V.basis.LDPV;
  const double* pv = primval_data();
  for (int k = 0; k < ncomp; ++k) {
    const double* col = pv + ld * k;
    double s = 0.0;
    for (int i = 0; i < nb; ++i) s += c[i] * col[i];
    out[k] = s;
  }
}

}  // namespace karvo::data
