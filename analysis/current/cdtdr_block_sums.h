// The stage-1 sums of the tensor kernels over a block of points (internal
// to cdtdr_block.cpp): RHO, RHO2, TA_L and JP of kernels_rcs.h for every
// point, from the block's basis values, as one small matrix product per
// basis-value component followed by the per-orbital (or per-row) products.
//
// Each routine exists twice, built from one source (cdtdr_block_sums.inc):
// in namespace avx2 compiled for AVX2/FMA, in namespace portable for any
// x86-64.  Index base 0.
#pragma once
#include "analysis/data/gaublock.h"

namespace karvo::current::block {

// Term e of point p at T[e * LD + p]; RHO(b), RHO2(k), TAL and JP in the
// tensor layout of cdtdr.h.
inline constexpr int TERM_RHO = 0, TERM_RHO2 = 4, TERM_TAL = 10, TERM_JP = 46, NTERMS = 82;

// MO route.  Orbital i contributes the streams coef[i * per + t] (t = 0 the
// orbital; then 1 + c its CL column c when haveL; then the CP columns when
// haveP), NBASIS coefficients each, weight w.  phi_coef[i] repeats the
// orbitals' own streams; c1t holds the first-order columns (the CL ones,
// then the CP ones) transposed, element (mu, i) of column col at
// c1t[(col * NBASIS + mu) * norb + i].  The block B holds NC = 4 or 10
// components; F is scratch of (norb * per * NC + 6 * NBASIS) * LD values.
// T (NTERMS * LD) is overwritten; RHO2 and the derivative blocks only with
// NC = 10.
struct MoSums {
  const double* const* coef;
  const double* const* phi_coef;
  const double* c1t;
  int norb;
  bool haveL, haveP;
  double w;
};

// Density-matrix route: nmat full matrices (NBASIS x NBASIS, row by row)
// A[o], of kind[o] = 0 (density, symmetric), 1 + c (DL_c) or 4 + c (DP_c),
// weight w; RHO(b) = sum A(mu, nu) chi_mu chi_nu and its gradient,
// TAL(j, c) = sum A(mu, nu) chi_mu^(j) chi_nu, JP likewise.  NC = 4 gives
// the values only, 10 the derivative blocks too.  F is scratch of nmat *
// NBASIS * (NC == 10 ? 4 : 1) * LD values.
struct DmSums {
  const double* const* A;
  const int* kind;
  int nmat;
  double w;
};

// The product under both sums (the benchmark times it alone):
// F[s * ldf + p] = sum over q < K of a[s][q] V[q * ldv + p], s < ns, p < LD,
// LD a multiple of 8.
namespace avx2 {
void streams_product(const double* const* a, int ns, int K, const double* V, int ldv, int LD,
                     double* F, int ldf);
void mo_sums(const data::BasisBlock& B, const MoSums& s, double* F, double* T);
void dm_sums(const data::BasisBlock& B, const DmSums& s, double* F, double* T);
}  // namespace avx2
namespace portable {
void streams_product(const double* const* a, int ns, int K, const double* V, int ldv, int LD,
                     double* F, int ldf);
void mo_sums(const data::BasisBlock& B, const MoSums& s, double* F, double* T);
void dm_sums(const data::BasisBlock& B, const DmSums& s, double* F, double* T);
}  // namespace portable

}  // namespace karvo::current::block
