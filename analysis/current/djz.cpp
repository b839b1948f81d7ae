/*
 * Builds one gauge origin at a point, shared by the three field directions, and the tensor parts
 * TA and TB that follow from it. CDTDJZ fills detail::CDT_TERMS, divergence_terms reduces them to
 * the vectors v and h, djz_finish solves o x v = h for the origin and stores it in GAUGE_SHIFT,
 * and assemble_from_shift combines the terms with that origin. The order is fixed, because the
 * terms and the origin travel through thread-local state and not through arguments.
 */
#include "analysis/current/djz.h"

#include <cmath>

#include "analysis/current/cdtdr.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/data/linalg.h"
#include "analysis/data/vespilo.h"

namespace karvo::current {

using data::VESPILO;

namespace {

struct DjzWork {
  double X[36];  // pseudo-inverse, 12 x 3
  double W[9], V[9];
};
thread_local DjzWork WORK;

double RHO(int b) { return detail::CDT_TERMS.RHO[b]; }
double TAL(int j, int c, int b) { return detail::CDT_TERMS.TAL[tidx(j, c, b)]; }
double JP(int j, int c, int b) { return detail::CDT_TERMS.JP[tidx(j, c, b)]; }

// o[k] and do_[l][k] = d o_k / d r_l.
struct Origin {
  double o[3];
  double d[3][3];
};

// Pull towards the nuclei near r: w_A = exp(-2 |r - R_A|^4).
void nuclear_pull(const double* r, Origin& g) {
  const int na = VESPILO.counts.NATOM;
  // S and dS collect the whole sum before g changes, so each nucleus acts on the same unpulled
  // origin whatever its place in the list.
  double S[3] = {}, dS[3][3] = {};
  for (int A = 0; A < na; ++A) {
    double d[3], s = 0.0;
    for (int l = 0; l < 3; ++l) {
      d[l] = r[l] - data::COORD(l, A);
      s += d[l] * d[l];
    }
    // s is already the squared distance, so s * s is the fourth power. On a nucleus w = 1 and its
    // term alone would put the origin there; at distance 1 w is exp(-2), about 0.135.
    const double w = std::exp(-2.0 * s * s);
    for (int k = 0; k < 3; ++k) {
      const double ok = g.o[k] - data::COORD(k, A);
      S[k] += ok * w;
      // Product rule on ok * w, with d w / d r_l = -8 s d_l w.
      for (int l = 0; l < 3; ++l) dS[l][k] += (g.d[l][k] - 8.0 * s * d[l] * ok) * w;
    }
  }
  for (int k = 0; k < 3; ++k) {
    g.o[k] -= S[k];
    for (int l = 0; l < 3; ++l) g.d[l][k] -= dS[l][k];
  }
}

}  // namespace

namespace detail {

void divergence_terms(const double* r, double* v, double* h) {
  for (int c = 0; c < 3; ++c) {
    double divL = 0.0, divP = 0.0;
    for (int j = 0; j < 3; ++j) {
      // Block 1 + j holds the derivative along r_j, so taking row j from it adds up a divergence.
      divL += TAL(j, c, 1 + j);
      divP += JP(j, c, 1 + j);
    }
    v[c] = RHO(1 + c) - divP;
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    h[c] = r[a] * RHO(1 + b) - r[b] * RHO(1 + a) - divL;
  }
}

void assemble_from_shift(double X, double Y, double Z, double* TA, double* TB, bool IDER) {
  const double r[3] = {X, Y, Z};
  const GaugeShift& G = GAUGE_SHIFT;
  const int nblk = IDER ? 4 : 1;
  for (int c = 0; c < 3; ++c) {
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    for (int j = 0; j < 3; ++j)
      TA[tidx(j, c, 0)] = TAL(j, c, 0) - G(c, 0, a) * JP(j, b, 0) + G(c, 0, b) * JP(j, a, 0);
    // TB(j, c) = RHO ((r - o) x e_c)_j: nonzero for j = a and j = b only.
    TB[tidx(c, c, 0)] = 0.0;
    TB[tidx(a, c, 0)] = RHO(0) * (r[b] - G(c, 0, b));
    TB[tidx(b, c, 0)] = -RHO(0) * (r[a] - G(c, 0, a));
    for (int m = 0; m + 1 < nblk; ++m) {
      const int bm = 1 + m;
      for (int j = 0; j < 3; ++j)
        TA[tidx(j, c, bm)] = TAL(j, c, bm) - G(c, bm, a) * JP(j, b, 0) -
                             G(c, 0, a) * JP(j, b, bm) + G(c, bm, b) * JP(j, a, 0) +
                             G(c, 0, b) * JP(j, a, bm);
      // Derivative of r_a - o_a along r_m: 1 or 0 from the point itself, less the response of the
      // origin.
      const double dra = (m == a ? 1.0 : 0.0) - G(c, bm, a);
      const double drb = (m == b ? 1.0 : 0.0) - G(c, bm, b);
      TB[tidx(c, c, bm)] = 0.0;
      TB[tidx(a, c, bm)] = RHO(bm) * (r[b] - G(c, 0, b)) + RHO(0) * drb;
      TB[tidx(b, c, bm)] = -(RHO(bm) * (r[a] - G(c, 0, a)) + RHO(0) * dra);
    }
  }
}

}  // namespace detail

void detail::djz_finish(double X, double Y, double Z, double* TA, double* TB, int METH,
                        double* CO, bool IDER) {
  const double r[3] = {X, Y, Z};
  const bool full = METH == METH_DJZ1 || METH == METH_DJZ2;
  const double thr = VESPILO.params.THR_DJZ;

  double v[3], h[3];
  detail::divergence_terms(r, v, h);

  Origin g{};
  // CO is only the starting value: a refused solve leaves it in place, with the derivatives at
  // zero from the initializer.
  for (int k = 0; k < 3; ++k) g.o[k] = CO[k];

  DjzMatrix& M = DJZ_MATRIX;
  for (int c = 0; c < 3; ++c) {
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    M(c, c) = 0.0;
    M(c, a) = v[b];
    M(c, b) = -v[a];
    for (int l = 0; l < 3; ++l) {
      M(c, 3 + 3 * l + c) = 0.0;
      // Coefficients of d o_b / d r_l and, below, d o_a / d r_l in the divergence: JP comes from
      // the TA part, and RHO from the TB part, where row l depends on that component.
      M(c, 3 + 3 * l + b) = full ? JP(l, a, 0) - (l == a ? RHO(0) : 0.0) : 0.0;
      M(c, 3 + 3 * l + a) = full ? -(JP(l, b, 0) - (l == b ? RHO(0) : 0.0)) : 0.0;
    }
  }

  if (full) {
    int ierr = 0;
    data::PSEUDOINV(M.v.data(), WORK.X, WORK.W, WORK.V, 3, 12, ierr, thr);
    if (ierr == 0) {
      // x follows the column order of M: the origin first, then its derivatives in threes, one
      // group for each r_l.
      double x[12];
      for (int i = 0; i < 12; ++i)
        x[i] = WORK.X[i] * h[0] + WORK.X[i + 12] * h[1] + WORK.X[i + 24] * h[2];
      for (int k = 0; k < 3; ++k) {
        g.o[k] = x[k];
        for (int l = 0; l < 3; ++l) g.d[l][k] = x[3 + 3 * l + k];
      }
    }
  } else {
    // With v = (0, 0, 2) and h = (2, 0, 0), vv = 4 and o = (0, 1, 0), which gives back o x v = h.
    // A part of h along v cannot be met by any o and drops out.
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (vv > thr)
      for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        g.o[k] = (v[a] * h[b] - v[b] * h[a]) / vv;
      }
  }

  // The pull also acts on an origin left at CO, and it gives METH_DJZ02 nonzero derivatives
  // although its solve has none.
  if (METH == METH_DJZ2 || METH == METH_DJZ02) nuclear_pull(r, g);

  GaugeShift& G = GAUGE_SHIFT;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      G(c, 0, k) = g.o[k];
      for (int l = 0; l < 3; ++l) G(c, 1 + l, k) = g.d[l][k];
      for (int m = 4; m < 20; ++m) G(c, m, k) = 0.0;
    }
  detail::assemble_from_shift(X, Y, Z, TA, TB, IDER);
}

void CDTDJZ(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
            bool IDER) {
  // The divergences need the derivative blocks whatever IDER is.
  detail::start_terms(X, Y, Z, true);
  detail::add_mo_terms(true, 1.0);
  detail::djz_finish(X, Y, Z, TA, TB, METH, CO, IDER);
}

}  // namespace karvo::current
