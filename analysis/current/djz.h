// DJZ family of gauge origins (METH 5..8, closed shell, MO route): one origin
// o(r) for all three field directions, chosen so that the divergence of the
// tensor vanishes at the point.
//
//   DJZ1  (5)  o and its nine derivatives, minimum norm solution of the
//              three conditions (3 x 12 system, right pseudo-inverse);
//   DJZ01 (7)  o alone, derivatives zero: the minimum norm least-squares
//              solution of o x v = h, o = (v x h) / |v|^2;
//   DJZ2, DJZ02 (6, 8)  the same, then pulled towards nearby nuclei.
// Where a solve is refused (a pivot of A A^T, or |v|^2, at or below
// THR_DJZ) the origin is CO with zero derivatives; nothing is carried over
// from an earlier point.  The kernel itself, CDTDJZ, is declared in cdtdr.h.
//
// Index base 0; tensor layout of cdtdr.h.  PRIMVAL, GAUGE_SHIFT, DJZ_MATRIX
// and the stage-1 terms are the calling thread's own.
#pragma once
#include <array>

#include "analysis/current/cdtdr.h"

namespace karvo::current {

// The divergence conditions of the last DJZ evaluation, a 3 x 12 matrix
// stored column by column: row c is the condition for field direction c;
// columns 0..2 multiply o_0..o_2 (the antisymmetric matrix of v), column
// 3 + 3 l + k multiplies d o_k / d r_l.  The derivative columns are zero
// after DJZ01 and DJZ02, which do not use them.
struct DjzMatrix {
  std::array<double, 36> v{};
  double& operator()(int row, int col) { return v[row + 3 * col]; }
  double operator()(int row, int col) const { return v[row + 3 * col]; }
};
inline thread_local DjzMatrix DJZ_MATRIX;

namespace detail {

// TA and TB from the stage-1 terms (detail::CDT_TERMS, all four blocks)
// with the gauge origin of field direction c taken from GAUGE_SHIFT(c, 0, .)
// and its derivatives from GAUGE_SHIFT(c, 1 + m, .):
//   TA(j, c) = TA_L(j, c) - o_a JP(j, b) + o_b JP(j, a),  (c, a, b) cyclic,
//   TB(j, c) = RHO eps_cjk (r_k - o_k),
// with IDER the derivative blocks by the product rule; without it only the
// value blocks are written.
void assemble_from_shift(double X, double Y, double Z, double* TA, double* TB, bool IDER);

// CDTDJZ after its stage-1 terms (detail::CDT_TERMS, all four blocks).
void djz_finish(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
                bool IDER);

// The terms of the zero-divergence condition from the stage-1 terms (all
// four blocks): v = grad RHO - div JP and h_c = (r x grad RHO)_c - div TA_L(., c).
void divergence_terms(const double* r, double* v, double* h);

// Row c of GAUGE_SHIFT: origin o, derivatives d[l][k] = d o_k / d r_l (null:
// zero), the unused components cleared.
inline void set_shift_row(int c, const double* o, const double (*d)[3]) {
  GaugeShift& G = GAUGE_SHIFT;
  for (int k = 0; k < 3; ++k) {
    G(c, 0, k) = o[k];
    for (int l = 0; l < 3; ++l) G(c, 1 + l, k) = d ? d[l][k] : 0.0;
    for (int m = 4; m < 20; ++m) G(c, m, k) = 0.0;
  }
}

}  // namespace detail
}  // namespace karvo::current
