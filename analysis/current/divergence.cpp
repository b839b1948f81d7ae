/*
 * Chooses gauge origins from the divergence of the current, in three ways. CDTX1 builds the terms
 * at the point and x1_finish projects each direction's origin onto a linear condition. CDTNUMD
 * measures the divergence of CDTX1 by central differences and feeds a correction back through
 * CDT_SHIFT. CDTDIVN differences the DJZ tensor instead and moves one common origin along a vector
 * taken from DJZ_MATRIX. The steps communicate through CDT_TERMS, CDT_SHIFT and GAUGE_SHIFT, so
 * the order of kernel calls matters.
 */
#include "analysis/current/divergence.h"

#include <cmath>

#include "analysis/current/cdtdr.h"
#include "analysis/current/djz.h"
#include "analysis/current/kernel_lines.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/data/rho1.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"

namespace karvo::current {

using data::VESPILO;

namespace {

// These accessors read whatever CDT_TERMS holds now, so the terms of the wanted point must be
// loaded first.
double RHO(int b) { return detail::CDT_TERMS.RHO[b]; }
double TAL(int j, int c, int b) { return detail::CDT_TERMS.TAL[tidx(j, c, b)]; }
double JP(int j, int c, int b) { return detail::CDT_TERMS.JP[tidx(j, c, b)]; }

// Scratch tensors for CDTDIVN's DJZ evaluations, which keep the caller's TA and TB untouched until
// the final kernel call.
struct DivWork {
  double TA[36], TB[36];
};
thread_local DivWork WORK;

// Origin o and d[l][k] = d o_k / d r_l of one field direction.
struct Origin {
  double o[3];
  double d[3][3];
};

// The pair (a, b) of direction c that makes TA(a, c) = TA(b, c) = 0; the
// CO pair with zero rows where the 2 x 2 system is singular.
void pz_pair(int c, Origin& g) {
  // Cyclic pair: c = 0 gives (1, 2), c = 2 gives (0, 1). Component c of the origin is left alone.
  const int a = (c + 1) % 3, b = (c + 2) % 3;
  const double D = JP(a, a, 0) * JP(b, b, 0) - JP(a, b, 0) * JP(b, a, 0);
  // Written as a negated comparison so that a NaN determinant also returns early and keeps the
  // starting origin.
  if (!(std::fabs(D) > VESPILO.params.THR_PZ)) return;
  const double Na = TAL(b, c, 0) * JP(a, a, 0) - TAL(a, c, 0) * JP(b, a, 0);
  const double Nb = TAL(b, c, 0) * JP(a, b, 0) - TAL(a, c, 0) * JP(b, b, 0);
  g.o[a] = Na / D;
  g.o[b] = Nb / D;
  for (int l = 0; l < 3; ++l) {
    const int m = 1 + l;
    const double dD = JP(a, a, m) * JP(b, b, 0) + JP(a, a, 0) * JP(b, b, m) -
                      JP(a, b, m) * JP(b, a, 0) - JP(a, b, 0) * JP(b, a, m);
    const double dNa = TAL(b, c, m) * JP(a, a, 0) + TAL(b, c, 0) * JP(a, a, m) -
                       TAL(a, c, m) * JP(b, a, 0) - TAL(a, c, 0) * JP(b, a, m);
    const double dNb = TAL(b, c, m) * JP(a, b, 0) + TAL(b, c, 0) * JP(a, b, m) -
                       TAL(a, c, m) * JP(b, b, 0) - TAL(a, c, 0) * JP(b, b, m);
    // Quotient rule in terms of the origin already stored: with N = 6, D = 2, dN = 5, dD = 1 the
    // origin is 3 and its derivative (5 - 3 * 1) / 2 = 1.
    g.d[l][a] = (dNa - g.o[a] * dD) / D;
    g.d[l][b] = (dNb - g.o[b] * dD) / D;
  }
}

}  // namespace

// Expects CDT_TERMS to hold the terms of this point, derivative blocks included; both CDTX1 and
// the block path load them beforehand.
void detail::x1_finish(double X, double Y, double Z, double* TA, double* TB, int METH,
                       double* CO, bool IDER) {
  const double r[3] = {X, Y, Z};
  double v[3], h[3];
  detail::divergence_terms(r, v, h);

  // The last digit selects the start: 110 gives 0, 1103 gives 3.
  const int start = METH % 10;         // 0 CO, 1-2 the point, 3-4 PZ
  for (int c = 0; c < 3; ++c) {
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    Origin g{};
    for (int k = 0; k < 3; ++k) g.o[k] = CO[k];
    if (start == 1 || start == 2) {
      for (int k = 0; k < 3; ++k) {
        g.o[k] = r[k];
        // An origin that follows the point has the unit matrix as its derivative.
        g.d[k][k] = 1.0;
      }
    } else if (start >= 3) {
      pz_pair(c, g);
    }

    // y = (o_a, o_b, d_l o_a, d_l o_b) and the coefficients G of the
    // condition G . y - h_c = 0 (1100-1104: the pair alone).
    double y[8] = {g.o[a], g.o[b]}, G[9] = {v[b], -v[a]};
    for (int l = 0; l < 3; ++l) {
      y[2 + l] = g.d[l][a];
      y[5 + l] = g.d[l][b];
      G[2 + l] = -(JP(l, b, 0) - (l == b ? RHO(0) : 0.0));
      G[5 + l] = JP(l, a, 0) - (l == a ? RHO(0) : 0.0);
    }
    G[8] = -h[c];
    data::PROJCOND(G, y, METH);
    // Moves the pair without changing G[0] y[0] + G[1] y[1]: with G = (2, 4) and s = 1, y[0] gains
    // 1 and y[1] loses 0.5, so the changes cancel. With G[1] zero no shift is applied.
    const double s = CDT_SHIFT[c];
    if (G[1] != 0.0) {
      y[0] += s;
      y[1] -= G[0] * s / G[1];
    }
    g.o[a] = y[0];
    g.o[b] = y[1];
    for (int l = 0; l < 3; ++l) {
      g.d[l][a] = y[2 + l];
      g.d[l][b] = y[5 + l];
    }
    detail::set_shift_row(c, g.o, g.d);
  }
  // Runs after the loop because the tensor needs the shift rows of all three directions.
  detail::assemble_from_shift(X, Y, Z, TA, TB, IDER);
}

void CDTX1(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
           bool IDER) {
  // Passes true rather than IDER, since pz_pair reads derivative terms even when only values are
  // returned.
  detail::start_terms(X, Y, Z, true);
  detail::add_mo_terms(true, 1.0);
  detail::x1_finish(X, Y, Z, TA, TB, METH, CO, IDER);
}

void CDTNUMD(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER) {
  // Maps to the projected code that does the work: 152 becomes 112 and 1503 becomes 1103.
  const int mapped = METH < 1000 ? METH - 40 : METH - 400;
  const double r[3] = {X, Y, Z}, h = 5e-5;
  double div[2][3] = {};
  for (int t = 0; t < 2; ++t) {
    // The divergence is sampled at displacements 0 and 1; entry c shifts only row c, so all three
    // directions are probed together.
    CDT_SHIFT = {double(t), double(t), double(t)};
    for (int l = 0; l < 3; ++l) {
      double rm[3] = {r[0], r[1], r[2]}, rp[3] = {r[0], r[1], r[2]};
      rm[l] -= h;
      rp[l] += h;
      double Tm[3];
      CDTX1(rm[0], rm[1], rm[2], TA, TB, mapped, CO, false);
      // Saved before the next call overwrites TA and TB, which serve as scratch here. The divisor
      // 1e-4 is the full distance 2h.
      for (int c = 0; c < 3; ++c) Tm[c] = TA[tidx(l, c, 0)] + TB[tidx(l, c, 0)];
      CDTX1(rp[0], rp[1], rp[2], TA, TB, mapped, CO, false);
      for (int c = 0; c < 3; ++c) div[t][c] += (TA[tidx(l, c, 0)] + TB[tidx(l, c, 0)] - Tm[c]) / 1e-4;
    }
  }
  // The divergence is affine in the displacement: one secant step to its zero.
  std::array<double, 3> s{};
  for (int c = 0; c < 3; ++c) {
    // With divergences 3 at displacement 0 and 1 at displacement 1, the slope is -2 and the step
    // 1.5. A zero slope leaves the displacement at 0.
    const double slope = div[1][c] - div[0][c];
    if (slope != 0.0) s[c] = -div[0][c] / slope;
    if (s[c] > VESPILO.params.ACCA) s[c] = VESPILO.params.ACCA;
  }
  CDT_SHIFT = s;
  CDTX1(X, Y, Z, TA, TB, mapped, CO, IDER);
}

void CDTDIVN(double X, double Y, double Z, double* TA, double* TB, int /*METH*/, double* CO,
             bool IDER) {
  DivWork& W = WORK;
  const double r[3] = {X, Y, Z}, h = 5e-10;
  double div[3] = {};
  for (int l = 0; l < 3; ++l) {
    double rm[3] = {r[0], r[1], r[2]}, rp[3] = {r[0], r[1], r[2]};
    rm[l] -= h;
    rp[l] += h;
    CDTDJZ(rm[0], rm[1], rm[2], W.TA, W.TB, METH_DJZ01, CO, false);
    double Tm[3];
    for (int c = 0; c < 3; ++c) Tm[c] = W.TA[tidx(l, c, 0)] + W.TB[tidx(l, c, 0)];
    CDTDJZ(rp[0], rp[1], rp[2], W.TA, W.TB, METH_DJZ01, CO, false);
    for (int c = 0; c < 3; ++c) div[c] += (W.TA[tidx(l, c, 0)] + W.TB[tidx(l, c, 0)] - Tm[c]) / 1e-9;
  }
  for (int c = 0; c < 3; ++c) detail::say(rt::ld("divJN", c + 1, div[c]));

  // Evaluated again at the point itself, because the loop left DJZ_MATRIX and GAUGE_SHIFT at a
  // displaced one.
  CDTDJZ(X, Y, Z, W.TA, W.TB, METH_DJZ01, CO, false);
  const DjzMatrix& M = DJZ_MATRIX;
  double o[3];
  for (int k = 0; k < 3; ++k) o[k] = GAUGE_SHIFT(0, 0, k);
  for (int i = 0; i < 3; ++i) detail::say(rt::ld("AM=", i + 1, M(i, 0), M(i, 1), M(i, 2)));

  // n along v with n_3 = 1; none when v has no third component.
  double n[3] = {0.0, 0.0, 0.0};
  if (M(0, 1) != 0.0) {
    n[0] = M(1, 2) / M(0, 1);
    n[1] = -M(0, 2) / M(0, 1);
    n[2] = 1.0;
  }
  detail::say(rt::ld("N=", n[0], n[1], n[2]));
  double num = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) num += n[i] * M(i, c) * div[c];
  const double dd = div[0] * div[0] + div[1] * div[1] + div[2] * div[2];
  // A zero divergence gives K = 0, which avoids the division and leaves the origin at o.
  const double K = dd > 0.0 ? -num / dd : 0.0;
  detail::say(rt::ld("K=", K));

  double co[3];
  for (int k = 0; k < 3; ++k) co[k] = o[k] + K * n[k];
  if (VESPILO.switches.USE_DM)
    CTOCDDM(X, Y, Z, TA, TB, METH_CO, co, false);
  else
    CTOCDMO(X, Y, Z, TA, TB, METH_CO, co, false);
  // The final kernel call yields values only, so the 27 derivative elements of each tensor are set
  // to zero.
  if (IDER)
    for (int e = 9; e < 36; ++e) TA[e] = TB[e] = 0.0;
}

}  // namespace karvo::current
