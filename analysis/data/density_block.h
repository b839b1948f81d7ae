// The zero-order density kernels of density.h over many points at once: the
// basis values of a block of points are one matrix (gaublock.h), the
// orbitals and the density-matrix products are small matrix products with
// the points as the vector dimension, and the density components are sums
// of their products.  The values equal the per-point kernels' at every
// point (within the last bits: the sums run in another order).
//
// Layout: RHO[k * np + p] (and SPIN) is component k (order of gauval.h) at
// point p, for k < NCOMP_OF_DERIV[DERIV]; np >= 0 points (X[p], Y[p], Z[p])
// bohr, taken in blocks of the kernels' own size.  Checks, messages and
// stops are those of the per-point kernel of the same name.
//
// Threads: every call works in a DensityWorkspace, the caller's or the
// calling thread's own (thread_density_workspace); a workspace allocates
// only while it grows.  Calls on different workspaces may run at once.
#pragma once
#include <vector>

#include "analysis/data/gaublock.h"

namespace karvo::data {

struct DensityWorkspace {
  BasisBlock basis;
  AlignedVector<double> coef;  // orbital coefficients (NBASIS, selected) of one spin, by rows
  AlignedVector<double> coefb;
  AlignedVector<double> dm, dmb;     // density matrices, full (NBASIS, NBASIS)
  std::vector<double> dm_key, dmb_key;  // the packed triangles they were made from
  AlignedVector<double> prod;        // orbitals or matrix products over the block
  AlignedVector<double> acc, accb;   // components of one spin over the block
  std::vector<double> rhox, spinx;   // RODRX_BLOCK's DERIV 2 results when not asked for
  std::vector<int> occ;
};

// The calling thread's workspace, used by the calls without one.
DensityWorkspace& thread_density_workspace();

// Points per block of the kernels below.
inline constexpr int DENSITY_BLOCK = 64;

// Closed shell.
void RODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV, DensityWorkspace& W);
void RODRMO_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV, DensityWorkspace& W);
// Unrestricted: RHO = alpha + beta, SPIN = alpha - beta.
void URODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                   double* SPIN, int DERIV, DensityWorkspace& W);
void URODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                 double* SPIN, int DERIV, DensityWorkspace& W);
// Route chosen by VESPILO.switches.USE_DM at every call.
void RODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO, int DERIV,
                DensityWorkspace& W);
void URODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  double* SPIN, int DERIV, DensityWorkspace& W);
// LAP[p]: Laplacian of the total density, either kind of data, as RODRX.
// The DERIV 2 results it was taken from go to RHO (10 np) and, unrestricted,
// SPIN when given, else they stay in W.rhox and W.spinx.
void RODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* LAP,
                 DensityWorkspace& W, double* RHO = nullptr, double* SPIN = nullptr);

// The same in the calling thread's workspace.
void RODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV);
void RODRMO_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV);
void URODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                   double* SPIN, int DERIV);
void URODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                 double* SPIN, int DERIV);
void RODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO, int DERIV);
void URODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  double* SPIN, int DERIV);
void RODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* LAP,
                 double* RHO = nullptr, double* SPIN = nullptr);

// C[m * ldc + p] = sum_{j < K} A[j * lda + m] B[j * ldb + p], m < M, p < n
// (n a multiple of 8), on the vector path of the block kernels: the product
// of coefficients (rows j) with basis values over a block (rows j of
// points), for kernels built on BasisBlock.
void block_product(int M, int K, int n, const double* A, int lda, const double* B, int ldb,
                   double* C, int ldc);

}  // namespace karvo::data
