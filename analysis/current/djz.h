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
// Index base 0; tensor layout of cdtdr.h.  Not reentrant: PRIMVAL,
// GAUGE_SHIFT, DJZ_MATRIX and the stage-1 terms are shared module data.
#pragma once
#include <array>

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
inline DjzMatrix DJZ_MATRIX;

namespace detail {

// TA and TB from the stage-1 terms (detail::CDT_TERMS, all four blocks)
// with the gauge origin of field direction c taken from GAUGE_SHIFT(c, 0, .)
// and its derivatives from GAUGE_SHIFT(c, 1 + m, .):
//   TA(j, c) = TA_L(j, c) - o_a JP(j, b) + o_b JP(j, a),  (c, a, b) cyclic,
//   TB(j, c) = RHO eps_cjk (r_k - o_k),
// with IDER the derivative blocks by the product rule; without it only the
// value blocks are written.
void assemble_from_shift(double X, double Y, double Z, double* TA, double* TB, bool IDER);

}  // namespace detail
}  // namespace karvo::current
