/*
 * Prepares per-pair data over the primitive rows and picks the kernel for one quartet. PAIR_TABLE
 * and PAIR_DATA walk the same packed triangle, b <= a, and write to pair_pos(a, b) - 1, so one
 * index finds both the weight and the geometry of a pair.
 */
#include "modules/teskaro/twoe_frame.h"

#include <cmath>

namespace karvo::teskaro {

namespace {
constexpr double PI_15 = 5.568327996831707;  // pi^1.5
}

void PAIR_TABLE(const PrimTable& prim, double* pair) {
  for (int a = 1; a <= prim.n; ++a) {
    const double aa = prim.alpha(a);
    double A[3];
    prim.centre(a, A);
    for (int b = 1; b <= a; ++b) {
      const double ab = prim.alpha(b);
      double B[3];
      prim.centre(b, B);
      const double p = aa + ab;
      const double r2 = (A[0] - B[0]) * (A[0] - B[0]) + (A[1] - B[1]) * (A[1] - B[1]) +
                        (A[2] - B[2]) * (A[2] - B[2]);
      const double mu = aa * ab * r2 / p;
      // p * sqrt(p) is p^1.5. Both contraction coefficients are folded in, so code that reads the
      // table must not multiply by them again.
      pair[pair_pos(a, b) - 1] =
          mu > 500.0 ? 0.0 : PI_15 / (p * std::sqrt(p)) * std::exp(-mu) * prim.c(a) * prim.c(b);
    }
  }
}

void PAIR_DATA(const PrimTable& prim, const int* row_centre, twoe::PrimPair* pairs) {
  for (int a = 1; a <= prim.n; ++a) {
    double A[3];
    prim.centre(a, A);
    for (int b = 1; b <= a; ++b) {
      const bool same = row_centre[a - 1] == row_centre[b - 1];
      double AB[3] = {0, 0, 0};
      if (!same) {
        double B[3];
        prim.centre(b, B);
        for (int x = 0; x < 3; ++x) AB[x] = A[x] - B[x];
      }
      twoe::make_pair_ab(prim, same, AB, a, b, pairs[pair_pos(a, b) - 1]);
    }
  }
}

double TWOE_INTEGRAL(const TwoeData& d, const Quartet& q) {
  const bool one_centre =
      q.i.centre == q.j.centre && q.i.centre == q.k.centre && q.i.centre == q.l.centre;
  if (q.i.type <= 4) return one_centre ? SP1C(d, q) : SPINTS(d, q);
  if (one_centre) return SPDF1C(d, q);
  return q.i.type <= 10 ? SPDINT(d, q) : SPFINT(d, q);
}

}  // namespace karvo::teskaro
