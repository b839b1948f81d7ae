// The reference the block kernels are held to: basis values over a block
// filled point by point through GAUVAL, in the layout of gaublock.h.
#pragma once
#include <algorithm>

#include "analysis/data/gauval.h"
#include "analysis/data/gaublock.h"
#include "analysis/data/vespilo.h"

namespace karvo::data::testing_support {

inline void GAUVAL_BLOCK_REF(const double* X, const double* Y, const double* Z, int np,
                             int NCOMP, BasisBlock& B) {
  const int nb = std::max(VESPILO.counts.NBASIS, 0);
  B.np = np;
  B.ncomp = NCOMP;
  B.nbasis = nb;
  B.LD = (np + 7) / 8 * 8;
  B.v.assign(std::size_t(NCOMP) * nb * B.LD, 0.0);
  for (int p = 0; p < np; ++p) {
    GAUVAL(X[p], Y[p], Z[p], NCOMP);
    for (int k = 0; k < NCOMP; ++k)
      for (int mu = 0; mu < nb; ++mu) B.row(k, mu)[p] = PRIMVAL(mu, k);
  }
}

}  // namespace karvo::data::testing_support
