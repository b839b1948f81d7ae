// Two-electron repulsion integrals over contracted Cartesian Gaussians, one
// quartet (I J | K L) a call.
//
// Three layers, kept apart:
//  - per-pair data made once before any quartet: the pair table K(a,b) over
//    all primitive pairs (PAIR_TABLE), the product centres and exponent
//    sums of every pair (PAIR_DATA, optional), their axis lists for SPDINT
//    and SPFINT (PAIR_LISTS, optional) and the Boys grid (boys.h);
//  - the primitive loop shared by SPINTS, SPDINT and SPFINT (twoe_loop
//    below): pair weights, product centres, screening, inline Boys values;
//  - the bracket algebra of one primitive quartet, one per kernel
//    (twoe_sp.cpp, twoe_df.cpp, twoe_onecentre.cpp).
//
// The kernels allocate nothing, write nothing and keep no state between
// calls.  They expect the quartet in ascending type order, as the loop over
// a type-sorted basis yields it: type(I) >= type(J), type(I) >= type(K) >=
// type(L).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "modules/teskaro/boys.h"
#include "modules/teskaro/primtable.h"

namespace karvo::teskaro {

inline constexpr double TWO_OVER_SQRTPI = 1.1283791670955126;
inline constexpr double HALF_SQRTPI = 0.886226925452758;
inline constexpr double TWO_PI_25 = 34.986836655249725;  // 2 pi^2.5

struct Quartet {
  BasisFn i, j, k, l;
};

namespace twoe {
// One primitive pair of the bra or the ket.  Left uninitialised: make_pair
// fills every member, and the ket tables of a call hold hundreds of them.
struct PrimPair {
  double p;      // exponent sum
  double P[3];   // product centre
  double PA[3];  // P - A (bra) or Q - C (ket)
  double PB[3];  // P - B or Q - D
  double g4;     // 1/(4p)
  double h2;     // 1/(2p)
};
}  // namespace twoe

// Everything a kernel reads besides the quartet.
struct TwoeData {
  PrimTable prim;
  // K(a,b) at element a(a-1)/2 + b - 1 for a >= b (rows from 1), as
  // PAIR_TABLE makes it.
  const double* pair = nullptr;
  const BoysTable* boys = nullptr;
  double cutoff = 1e-16;  // primitive cut-off: 2|G| below it is skipped
  // For checks of the algebra alone: F_m from FMCH and the downward
  // recurrence instead of the grid and the asymptotic form.
  bool exact_boys = false;
  // Optional: every primitive pair (a, b), a >= b, at pair_pos(a, b) - 1,
  // as PAIR_DATA makes it; without it the kernels make each pair as needed.
  const twoe::PrimPair* pairs = nullptr;
  // Optional, with pairs: the axis lists of every primitive pair (a, b),
  // a >= b, a's function first, in the bra form (the ket form negates the
  // odd powers), PAIR_LIST_LEN doubles at (pair_pos(a, b) - 1) PAIR_LIST_LEN,
  // as PAIR_LISTS makes them.
  const double* lists = nullptr;
};

// Three axes of seven coefficients a pair.
inline constexpr int PAIR_LIST_LEN = 21;

// Position of the primitive pair (a, b) in the packed triangle, from 1.
inline int64_t pair_pos(int a, int b) {
  return a >= b ? int64_t(a) * (a - 1) / 2 + b : int64_t(b) * (b - 1) / 2 + a;
}

// Fills pair[0 .. n(n+1)/2 - 1] with K(a,b) = pi^1.5 (alpha_a + alpha_b)^-1.5
// exp(-mu) c_a c_b, mu = alpha_a alpha_b |R_a - R_b|^2 / (alpha_a + alpha_b),
// and 0 when mu > 500.
void PAIR_TABLE(const PrimTable& prim, double* pair);

// Fills pairs[0 .. n(n+1)/2 - 1] with the primitive pairs (a, b), a >= b,
// a of the first function: row_centre[r - 1] is the centre number of row r.
void PAIR_DATA(const PrimTable& prim, const int* row_centre, twoe::PrimPair* pairs);

// Fills lists[0 .. PAIR_LIST_LEN n(n+1)/2 - 1] with the bra axis lists of
// SPDINT and SPFINT for every pair of PAIR_DATA: row_type[r - 1] is the type
// of the function of row r.
void PAIR_LISTS(const PrimTable& prim, const int* row_centre, const int* row_type,
                const twoe::PrimPair* pairs, double* lists);

// The kernels.  Each returns the contracted integral (I J | K L).
// s and p functions on at least two centres.  A quartet out of type order:
// " ERRORI IN SPINTS" with the types and function numbers, then ARRESTO.
double SPINTS(const TwoeData& d, const Quartet& q);
// Highest function d, not all on one centre.
double SPDINT(const TwoeData& d, const Quartet& q);
// Highest function f, not all on one centre.
double SPFINT(const TwoeData& d, const Quartet& q);
// All four on one centre, highest function d or f.
double SPDF1C(const TwoeData& d, const Quartet& q);
// All four on one centre, s and p functions only.
double SP1C(const TwoeData& d, const Quartet& q);

// The kernel chosen as the batch routine chooses it: by the type of I and by
// whether the four centre numbers are equal.
double TWOE_INTEGRAL(const TwoeData& d, const Quartet& q);

// Class 1..26 of an s/p quartet by its pattern of axes, 0 when the quartet
// breaks the type order.
int spints_class(const Quartet& q);

// ---------------------------------------------------------------------------
// The frame shared by the kernels.

namespace twoe {

struct BoysLimits {
  double zero;   // |PQ|^2 at or below it: F_m = 1/(2m+1)
  double limit;  // T at or above it: asymptotic form
};
inline constexpr BoysLimits SP_LIMITS{0.0, 23.9};
inline constexpr BoysLimits D_LIMITS{0.0, 27.9};
inline constexpr BoysLimits F_LIMITS{1e-20, 27.9};

// Two doubles, for element-wise arithmetic.
typedef double v2d __attribute__((vector_size(16)));
inline v2d load2(const double* p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// F_0..F_mmax from the grid: the nearest row and a five-term Taylor step
// (dF_m/dT = -F_(m+1)), or the asymptotic form at large T.  F holds at
// least mmax + 2 values, and mmax + 6 <= BoysTable::NORD_RESERVED.
inline void boys_inline(const BoysTable& tab, BoysLimits lim, double rho, double pq2, int mmax,
                        double* F) {
  if (pq2 <= lim.zero) {
    for (int m = 0; m <= mmax; ++m) F[m] = RECIP_ODD[m];
    return;
  }
  const double t = rho * pq2;
  if (t >= lim.limit) {
    const double rt = 1.0 / t;
    F[0] = HALF_SQRTPI / std::sqrt(t);
    for (int m = 1; m <= mmax; ++m) F[m] = (m - 0.5) * F[m - 1] * rt;
    return;
  }
  const int r = int(10.0 * t + 0.5);
  const double dd = 0.1 * r - t;
  const double* row = tab.tab[r];
  // Two orders at a time, each with the same operations as one alone; the
  // pair past mmax writes F[mmax + 1] (F holds 24) from the reserved columns.
  const v2d d1 = {dd, dd}, d2 = d1 * 0.5, d3 = d1 * (1.0 / 3.0), d4 = d1 * 0.25;
  for (int m = 0; m <= mmax; m += 2) {
    const v2d f = load2(row + m) +
                  d1 * (load2(row + m + 1) +
                        d2 * (load2(row + m + 2) + d3 * (load2(row + m + 3) + d4 * load2(row + m + 4))));
    std::memcpy(F + m, &f, sizeof f);
  }
}

// F_0..F_mmax from FMCH at the top order and the downward recurrence.
inline void boys_exact(BoysLimits lim, double rho, double pq2, int mmax, double* F) {
  if (pq2 <= lim.zero) {
    for (int m = 0; m <= mmax; ++m) F[m] = RECIP_ODD[m];
    return;
  }
  const double t = rho * pq2;
  const double y = t > 500.0 ? 0.0 : std::exp(-t);
  F[mmax] = FMCH(mmax, t, y);
  for (int m = mmax - 1; m >= 0; --m) F[m] = (y + 2.0 * t * F[m + 1]) / (2 * m + 1);
}

// One side of the quartet: the two functions, their weights and A - B.
struct Side {
  const BasisFn* f1;
  const BasisFn* f2;
  bool same_fn;      // the pair sum is folded: b <= a, weight 2 off the diagonal
  bool same_centre;  // P = A, no displacement
  double AB[3];
};

inline Side make_side(const PrimTable& pt, const BasisFn& f1, const BasisFn& f2) {
  Side s{&f1, &f2, f1.num == f2.num, f1.centre == f2.centre, {0, 0, 0}};
  if (!s.same_centre) {
    double A[3], B[3];
    pt.centre(f1.first, A);
    pt.centre(f2.first, B);
    for (int x = 0; x < 3; ++x) s.AB[x] = A[x] - B[x];
  }
  return s;
}

// The pair of rows a (of the first function) and b; AB = A - B, zero when
// the two are on one centre.
inline void make_pair_ab(const PrimTable& pt, bool same_centre, const double AB[3], int a, int b,
                         PrimPair& pp) {
  const double aa = pt.alpha(a), ab = pt.alpha(b);
  pp.p = aa + ab;
  pp.g4 = 0.25 / pp.p;
  pp.h2 = 0.5 / pp.p;
  double A[3];
  pt.centre(a, A);
  if (same_centre) {
    for (int x = 0; x < 3; ++x) {
      pp.P[x] = A[x];
      pp.PA[x] = 0.0;
      pp.PB[x] = 0.0;
    }
    return;
  }
  const double rp = 1.0 / pp.p;
  for (int x = 0; x < 3; ++x) {
    pp.PA[x] = -(ab * rp) * AB[x];
    pp.PB[x] = (aa * rp) * AB[x];
    pp.P[x] = A[x] + pp.PA[x];
  }
}

// From the table when there is one (rows a >= b), else made here.
inline void make_pair(const TwoeData& d, const Side& s, int a, int b, PrimPair& pp) {
  if (d.pairs != nullptr && a >= b)
    pp = d.pairs[pair_pos(a, b) - 1];
  else
    make_pair_ab(d.prim, s.same_centre, s.AB, a, b, pp);
}

inline const double* pair_lists(const TwoeData& d, int a, int b) {
  return d.lists != nullptr && a >= b ? d.lists + (pair_pos(a, b) - 1) * PAIR_LIST_LEN : nullptr;
}

// Ket pairs are made once per call, MAXKET at a time: a ket of more pairs
// (over 16 primitives a function) runs the bra loop once per block.
inline constexpr int MAXKET = 256;

// QP of two primitive quartets.
typedef double QP2[2][3];

// The sum over primitive quartets.  Alg supplies:
//   int mmax;                          highest Boys order used
//   void ket(int n, const PrimPair&, const double* lists);  ket pair n of the
//                                      block, before the bra loop
//   void bra(const PrimPair&, const double* lists);  per bra pair, before its ket loop
// lists: the pair's entry of TwoeData::lists, or null.
//   double value(const PrimPair& bra, const PrimPair& ket, int n, double rho,
//                const double QP[3], const double* F);
// and the same for two ket pairs of the current bra pair at once,
//   v2d value2(const PrimPair& bra, const PrimPair& ket0, const PrimPair& ket1, int n0, int n1,
//              const QP2& qp, const double* F0, const double* F1);
template <bool EXACT, class Alg>
double twoe_loop_impl(const TwoeData& d, const Quartet& q, BoysLimits lim, Alg& alg) {
  const PrimTable& pt = d.prim;
  const Side bra = make_side(pt, q.i, q.j);
  const Side ket = make_side(pt, q.k, q.l);
  PrimPair ab;
  double sum = 0.0;
  struct KetPair {
    PrimPair pp;
    double kcd;
  };
  KetPair kp[MAXKET];
  int c = q.k.first, e = q.l.first;
  while (c <= q.k.last) {
    int nket = 0;
    for (; c <= q.k.last && nket < MAXKET; ++c, e = q.l.first) {
      const int dlast = ket.same_fn ? c : q.l.last;
      for (; e <= dlast && nket < MAXKET; ++e) {
        const double wcd = (ket.same_fn && e < c) ? 2.0 : 1.0;
        KetPair& k = kp[nket];
        k.kcd = d.pair[pair_pos(c, e) - 1] * wcd;
        make_pair(d, ket, c, e, k.pp);
        alg.ket(nket, k.pp, pair_lists(d, c, e));
        ++nket;
      }
      if (e <= dlast) break;  // block full inside this row
    }
    for (int a = q.i.first; a <= q.i.last; ++a) {
      const int blast = bra.same_fn ? a : q.j.last;
      for (int b = q.j.first; b <= blast; ++b) {
        const double wab = (bra.same_fn && b < a) ? 2.0 : 1.0;
        const double kab = d.pair[pair_pos(a, b) - 1] * wab;
        make_pair(d, bra, a, b, ab);
        alg.bra(ab, pair_lists(d, a, b));
        // Two kept ket pairs at a time through value2, each lane with the
        // operations of value; the products are added in ket order.
        int n = 0;
        while (true) {
          int kn[2];
          double g[2], rho[2];
          QP2 qp;
          double F2[2][24];
          int got = 0;
          for (; n < nket && got < 2; ++n) {
            const KetPair& k = kp[n];
            const double qq = k.pp.p;
            const double r = ab.p * qq / (ab.p + qq);
            const double gg = TWO_OVER_SQRTPI * std::sqrt(r) * kab * k.kcd;
            if (2.0 * std::fabs(gg) < d.cutoff) continue;
            double* QP = qp[got];
            for (int x = 0; x < 3; ++x) QP[x] = k.pp.P[x] - ab.P[x];
            const double pq2 = QP[0] * QP[0] + QP[1] * QP[1] + QP[2] * QP[2];
            if constexpr (EXACT)
              boys_exact(lim, r, pq2, alg.mmax, F2[got]);
            else
              boys_inline(*d.boys, lim, r, pq2, alg.mmax, F2[got]);
            kn[got] = n;
            g[got] = gg;
            rho[got] = r;
            ++got;
          }
          if (got < 2) {
            if (got == 1) sum += alg.value(ab, kp[kn[0]].pp, kn[0], rho[0], qp[0], F2[0]) * g[0];
            break;
          }
          const v2d v = alg.value2(ab, kp[kn[0]].pp, kp[kn[1]].pp, kn[0], kn[1], qp, F2[0], F2[1]);
          sum += v[0] * g[0];
          sum += v[1] * g[1];
        }
      }
    }
  }
  return sum;
}

template <class Alg>
double twoe_loop(const TwoeData& d, const Quartet& q, BoysLimits lim, Alg& alg) {
  return d.exact_boys ? twoe_loop_impl<true>(d, q, lim, alg) : twoe_loop_impl<false>(d, q, lim, alg);
}

}  // namespace twoe
}  // namespace karvo::teskaro
