// One-centre quartets: A = B = C = D, so P = Q and T = 0, every Boys value
// is 1/(2m+1), and an integral with an odd total power along some axis
// vanishes before any primitive is looked at.
//
// SP1C: s and p functions, one closed form per pattern.
// SPDF1C: d and f functions; per axis the expansion of twoe_df.cpp keeps
// only its terms in 1/(4p) and 1/(4q).
#include <cmath>

#include "modules/teskaro/twoe_frame.h"

namespace karvo::teskaro {

namespace {

int powers(int type, int x) { return x == 0 ? LX[type] : x == 1 ? LY[type] : LZ[type]; }

// Sums over the primitive quartets with the pair weights: b <= a when I = J,
// d <= c when K = L, weight 2 off the diagonal.  body(a, b, c, d, w).
template <class Body>
void one_centre_loop(const Quartet& q, Body&& body) {
  const bool ij = q.i.num == q.j.num, kl = q.k.num == q.l.num;
  for (int a = q.i.first; a <= q.i.last; ++a)
    for (int b = q.j.first; b <= (ij ? a : q.j.last); ++b) {
      const double wab = (ij && b < a) ? 2.0 : 1.0;
      for (int c = q.k.first; c <= q.k.last; ++c)
        for (int e = q.l.first; e <= (kl ? c : q.l.last); ++e) {
          const double wcd = (kl && e < c) ? 2.0 : 1.0;
          body(a, b, c, e, wab * wcd);
        }
    }
}

// ---------------------------------------------------------------------------
// SPDF1C

// One axis: C(nu) = sum of coef gb^eb gk^ek, nu = 0..(n_bra+n_ket)/2.
struct AxisCase {
  int half = 0;
  int nterm[7] = {};
  double coef[7][4];
  int eb[7][4], ek[7][4];
};

double fact(int n) {
  double f = 1.0;
  for (int k = 2; k <= n; ++k) f *= k;
  return f;
}

// From the expansion with every displacement 0: bra term u = nb - 2r is
// nb!/(r! u!) gb^(nb-r), ket term u' = nk - 2r' is (-1)^u' nk!/(r'! u'!)
// gk^(nk-r'), and u + u' = 2 nu with the factor (-1)^nu (2nu)!/nu!.
void make_case(int nb, int nk, AxisCase& ac) {
  ac.half = (nb + nk) / 2;
  for (int nu = 0; nu <= ac.half; ++nu) {
    int t = 0;
    for (int u = nb % 2; u <= nb; u += 2) {
      const int v = 2 * nu - u;
      if (v < 0 || v > nk) continue;
      const int r = (nb - u) / 2, rk = (nk - v) / 2;
      double c = fact(nb) / (fact(r) * fact(u)) * fact(nk) / (fact(rk) * fact(v)) *
                 fact(2 * nu) / fact(nu);
      if ((v + nu) & 1) c = -c;
      ac.coef[nu][t] = c;
      ac.eb[nu][t] = nb - r;
      ac.ek[nu][t] = nk - rk;
      ++t;
    }
    ac.nterm[nu] = t;
  }
}

// ---------------------------------------------------------------------------
// SP1C

enum class Sp1cPattern { Zero, SSSS, XXSS, SSXX, XSXS, XXXX, XXYY, XYXY };

Sp1cPattern sp1c_pattern(const Quartet& q) {
  const int t[4] = {q.i.type, q.j.type, q.k.type, q.l.type};
  int np = 0;
  for (int x = 0; x < 3; ++x) {
    int n = 0;
    for (int k = 0; k < 4; ++k) n += powers(t[k], x);
    if (n & 1) return Sp1cPattern::Zero;
    np += n;
  }
  if (np == 0) return Sp1cPattern::SSSS;
  if (np == 2) {
    if (t[0] > 1 && t[1] > 1) return Sp1cPattern::XXSS;
    if (t[2] > 1 && t[3] > 1) return Sp1cPattern::SSXX;
    return Sp1cPattern::XSXS;
  }
  if (t[0] == t[1] && t[2] == t[3]) return t[0] == t[2] ? Sp1cPattern::XXXX : Sp1cPattern::XXYY;
  return Sp1cPattern::XYXY;
}

}  // namespace

double SPDF1C(const TwoeData& d, const Quartet& q) {
  AxisCase ax[3];
  int mmax = 0;
  for (int x = 0; x < 3; ++x) {
    const int nb = powers(q.i.type, x) + powers(q.j.type, x);
    const int nk = powers(q.k.type, x) + powers(q.l.type, x);
    if ((nb + nk) & 1) return 0.0;
    make_case(nb, nk, ax[x]);
    mmax += ax[x].half;
  }
  const PrimTable& pt = d.prim;
  double sum = 0.0;
  one_centre_loop(q, [&](int a, int b, int c, int e, double w) {
    const double gb = 0.25 / (pt.alpha(a) + pt.alpha(b));
    const double gk = 0.25 / (pt.alpha(c) + pt.alpha(e));
    const double rd = 1.0 / (gb + gk);
    double pb[13] = {1.0}, pk[13] = {1.0};
    for (int m = 1; m < 13; ++m) {
      pb[m] = pb[m - 1] * gb;
      pk[m] = pk[m - 1] * gk;
    }
    double C[3][7];
    for (int x = 0; x < 3; ++x)
      for (int nu = 0; nu <= ax[x].half; ++nu) {
        double s = 0.0;
        for (int t = 0; t < ax[x].nterm[nu]; ++t)
          s += ax[x].coef[nu][t] * pb[ax[x].eb[nu][t]] * pk[ax[x].ek[nu][t]];
        C[x][nu] = s;
      }
    double Fd[19];
    double pw = 1.0;
    for (int m = 0; m <= mmax; ++m) {
      Fd[m] = pw / (2 * m + 1);
      pw *= rd;
    }
    double v = 0.0;
    for (int i = 0; i <= ax[0].half; ++i)
      for (int j = 0; j <= ax[1].half; ++j)
        for (int m = 0; m <= ax[2].half; ++m) v += C[0][i] * C[1][j] * C[2][m] * Fd[i + j + m];
    const double g = TWO_OVER_SQRTPI * std::sqrt(0.25 * rd) * d.pair[pair_pos(a, b) - 1] *
                     d.pair[pair_pos(c, e) - 1] * w;
    sum += v * g;
  });
  return sum;
}

double SP1C(const TwoeData& d, const Quartet& q) {
  const Sp1cPattern pat = sp1c_pattern(q);
  if (pat == Sp1cPattern::Zero) return 0.0;
  const PrimTable& pt = d.prim;
  double sum = 0.0;
  one_centre_loop(q, [&](int a, int b, int c, int e, double w) {
    const double p = pt.alpha(a) + pt.alpha(b);
    const double qq = pt.alpha(c) + pt.alpha(e);
    const double rho = p * qq / (p + qq);
    const double s0 = TWO_PI_25 / (p * qq * std::sqrt(p + qq));
    double v = 0.0;
    switch (pat) {
      case Sp1cPattern::SSSS: v = s0; break;
      case Sp1cPattern::XXSS: v = s0 * (1.0 - rho / (3.0 * p)) / (2.0 * p); break;
      case Sp1cPattern::SSXX: v = s0 * (1.0 - rho / (3.0 * qq)) / (2.0 * qq); break;
      case Sp1cPattern::XSXS: v = s0 / (6.0 * (p + qq)); break;
      case Sp1cPattern::XXXX:
        v = s0 * (2.0 / 3.0 + 3.0 * rho * rho / (5.0 * p * qq)) / (4.0 * p * qq);
        break;
      case Sp1cPattern::XXYY: v = s0 * (2.0 / 3.0 + rho * rho / (5.0 * p * qq)) / (4.0 * p * qq); break;
      case Sp1cPattern::XYXY: v = s0 * (rho * rho / (5.0 * p * qq)) / (4.0 * p * qq); break;
      case Sp1cPattern::Zero: break;
    }
    sum += v * pt.c(a) * pt.c(b) * pt.c(c) * pt.c(e) * w;
  });
  return sum;
}

}  // namespace karvo::teskaro
