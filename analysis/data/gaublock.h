// Basis functions at a block of points: the values GAUVAL gives one point at
// a time, for up to BLOCK_MAX points at once, as one matrix per component.
//
// Layout: component k (order of gauval.h) of basis function mu at point p of
// the block is val(k, mu, p) = v[(k * NBASIS + mu) * LD + p], points
// contiguous, so that orbital and density-matrix sums over mu are small
// matrix products with the points as the vector dimension.  LD is the
// block's capacity rounded up to a multiple of 8; columns p >= np hold zeros.
//
// Each BasisBlock is its caller's own: blocks of different threads never
// share storage.  Filling one allocates only while it grows.
#pragma once
#include <cstddef>
#include <vector>

namespace karvo::data {

inline constexpr int BLOCK_MAX = 128;

struct BasisBlock {
  int np = 0;      // points in the block
  int ncomp = 0;   // components filled: 1, 4, 10 or 20
  int nbasis = 0;  // NBASIS at the fill
  int LD = 0;      // leading dimension (points)
  std::vector<double> v;
  double* row(int k, int mu) { return v.data() + (std::size_t(k) * nbasis + mu) * LD; }
  const double* row(int k, int mu) const {
    return v.data() + (std::size_t(k) * nbasis + mu) * LD;
  }
  double val(int k, int mu, int p) const { return row(k, mu)[p]; }
};

// Fills B with NCOMP = 1, 4, 10 or 20 components at the np points
// (X[p], Y[p], Z[p]) bohr, 0 < np <= BLOCK_MAX.  The values equal GAUVAL's
// at each point (within the last bits where the vector path contracts
// differently).
void GAUVAL_BLOCK(const double* X, const double* Y, const double* Z, int np, int NCOMP,
                  BasisBlock& B);

}  // namespace karvo::data
