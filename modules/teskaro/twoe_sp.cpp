// SPINTS: (I J | K L) over s and p functions on two or more centres.
//
// A type-ordered s/p quartet falls into one of 26 classes by which of its
// functions are p functions and which of those share an axis.  For each
// class the Obara-Saika recurrence is unrolled at compile time into one
// closed form: every p function is one recurrence step, with the coupling
// terms 1/(2p), 1/(2q), 1/(2(p+q)) where two p functions share an axis.
#include <bit>
#include <cstdio>
#include <string>
#include <utility>

#include "modules/frame/frame.h"
#include "modules/teskaro/twoe_frame.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

// Axis labels at (I J | K L): 0 s, 1 the axis of I, 2 and 3 two more axes.
constexpr int PATTERN[27][4] = {
    {0, 0, 0, 0},                                                         // (unused)
    {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 0, 0}, {1, 2, 0, 0},  // 1-5
    {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 2, 2, 0}, {1, 2, 2, 2}, {1, 2, 1, 0},  // 6-10
    {1, 2, 1, 2}, {1, 1, 2, 0}, {1, 1, 2, 2}, {1, 2, 3, 2}, {1, 2, 3, 3},  // 11-15
    {1, 2, 2, 3}, {1, 2, 1, 3}, {1, 1, 2, 3}, {1, 1, 1, 2}, {1, 0, 2, 0},  // 16-20
    {1, 0, 2, 2}, {1, 2, 3, 0}, {1, 0, 2, 3}, {1, 2, 1, 1}, {1, 0, 1, 2},  // 21-25
    {1, 0, 1, 1},                                                         // 26
};

constexpr int pmask(int c) {
  int m = 0;
  for (int k = 0; k < 4; ++k)
    if (PATTERN[c][k] != 0) m |= 1 << k;
  return m;
}

// Per primitive quartet: displacements along the three axes and the
// coupling constants.
struct Geo {
  using T = double;
  const double* disp[4];  // PA, PB, QC, QD
  double WP[3], WQ[3];
  double h2p, h2q, h2pq;  // 1/(2p), 1/(2q), 1/(2(p+q))
  double rp, rq;          // rho/p, rho/q
};

// The same for two ket pairs of one bra pair, side by side.
struct Geo2 {
  using T = twoe::v2d;
  T disp[4][3];
  T WP[3], WQ[3];
  T h2p, h2q, h2pq;
  T rp, rq;
};

template <int C>
struct SpAlg {
  static constexpr int MASK = pmask(C);
  static constexpr int mmax = std::popcount(unsigned(MASK));
  int ax[4] = {0, 0, 0, 0};  // the axis (0..2) of each p function

  void ket(int, const twoe::PrimPair&, const double*) {}
  void bra(const twoe::PrimPair&, const double*) {}

  // Coupling of the new function h with the function k already present.
  template <int S, int H, int K, class G>
  static void couple(typename G::T (&X)[16][5], const G& g, int m, typename G::T& v) {
    constexpr int SP = S & ~(1 << H);
    if constexpr ((SP >> K & 1) && PATTERN[C][K] == PATTERN[C][H]) {
      constexpr int SK = SP & ~(1 << K);
      if constexpr (H <= 1)  // bra on bra
        v += g.h2p * (X[SK][m] - g.rp * X[SK][m + 1]);
      else if constexpr (K >= 2)  // ket on ket
        v += g.h2q * (X[SK][m] - g.rq * X[SK][m + 1]);
      else  // ket on bra
        v += g.h2pq * X[SK][m + 1];
    }
  }

  // X[S][m]: the functions of subset S present, auxiliary order m.
  template <int S, class G>
  void step(typename G::T (&X)[16][5], const G& g) const {
    using T = typename G::T;
    if constexpr (S != 0 && (S & ~MASK) == 0) {
      constexpr int H = 31 - std::countl_zero(unsigned(S));
      constexpr int SP = S & ~(1 << H);
      constexpr int N = mmax - std::popcount(unsigned(S));
      const int x = ax[H];
      const T c1 = g.disp[H][x];
      const T c2 = H <= 1 ? g.WP[x] : g.WQ[x];
      for (int m = 0; m <= N; ++m) {
        T v = c1 * X[SP][m] + c2 * X[SP][m + 1];
        couple<S, H, 0>(X, g, m, v);
        couple<S, H, 1>(X, g, m, v);
        couple<S, H, 2>(X, g, m, v);
        X[S][m] = v;
      }
    }
  }

  template <class G, int... S>
  void steps(typename G::T (&X)[16][5], const G& g, std::integer_sequence<int, S...>) const {
    (step<S>(X, g), ...);
  }

  double value(const twoe::PrimPair& b, const twoe::PrimPair& k, int, double, const double QP[3],
               const double* F) const {
    if constexpr (MASK == 0) {
      return F[0];
    } else {
      Geo g;
      g.disp[0] = b.PA;
      g.disp[1] = b.PB;
      g.disp[2] = k.PA;
      g.disp[3] = k.PB;
      const double rpq = 1.0 / (b.p + k.p);
      g.rp = k.p * rpq;
      g.rq = b.p * rpq;
      for (int x = 0; x < 3; ++x) {
        g.WP[x] = g.rp * QP[x];
        g.WQ[x] = -g.rq * QP[x];
      }
      g.h2p = b.h2;
      g.h2q = k.h2;
      g.h2pq = 0.5 * rpq;
      double X[16][5];
      for (int m = 0; m <= mmax; ++m) X[0][m] = F[m];
      steps(X, g, std::make_integer_sequence<int, 16>{});
      return X[MASK][0];
    }
  }

  // value for two ket pairs n0, n1 of the bra pair b at once.
  twoe::v2d value2(const twoe::PrimPair& b, const twoe::PrimPair& k0, const twoe::PrimPair& k1, int,
                   int, const twoe::QP2& qp, const double* F0, const double* F1) const {
    using twoe::v2d;
    if constexpr (MASK == 0) {
      return v2d{F0[0], F1[0]};
    } else {
      Geo2 g;
      for (int x = 0; x < 3; ++x) {
        g.disp[0][x] = v2d{b.PA[x], b.PA[x]};
        g.disp[1][x] = v2d{b.PB[x], b.PB[x]};
        g.disp[2][x] = v2d{k0.PA[x], k1.PA[x]};
        g.disp[3][x] = v2d{k0.PB[x], k1.PB[x]};
      }
      const v2d kp = {k0.p, k1.p};
      const v2d rpq = 1.0 / (b.p + kp);
      g.rp = kp * rpq;
      g.rq = b.p * rpq;
      for (int x = 0; x < 3; ++x) {
        const v2d q = {qp[0][x], qp[1][x]};
        g.WP[x] = g.rp * q;
        g.WQ[x] = -g.rq * q;
      }
      g.h2p = v2d{b.h2, b.h2};
      g.h2q = v2d{k0.h2, k1.h2};
      g.h2pq = 0.5 * rpq;
      v2d X[16][5];
      for (int m = 0; m <= mmax; ++m) X[0][m] = v2d{F0[m], F1[m]};
      steps(X, g, std::make_integer_sequence<int, 16>{});
      return X[MASK][0];
    }
  }
};

template <int C>
double run_class(const TwoeData& d, const Quartet& q) {
  SpAlg<C> alg;
  const int t[4] = {q.i.type, q.j.type, q.k.type, q.l.type};
  for (int k = 0; k < 4; ++k) alg.ax[k] = t[k] >= 2 ? t[k] - 2 : 0;
  return twoe::twoe_loop(d, q, twoe::SP_LIMITS, alg);
}

template <int... C>
double run_any(int c, const TwoeData& d, const Quartet& q, std::integer_sequence<int, C...>) {
  double v = 0.0;
  (void)((c == C + 1 ? (v = run_class<C + 1>(d, q), true) : false) || ...);
  return v;
}

using frame::out;

}  // namespace

int spints_class(const Quartet& q) {
  const int t[4] = {q.i.type, q.j.type, q.k.type, q.l.type};
  for (int k = 0; k < 4; ++k)
    if (t[k] < 1 || t[k] > 4) return 0;
  if (t[1] > t[0] || t[2] > t[0] || t[3] > t[2]) return 0;
  // Labels by first appearance: I's axis is 1, each new axis the next.
  int label_axis[4] = {-1, t[0] - 2, -1, -1};
  int pat[4] = {t[0] == 1 ? 0 : 1, 0, 0, 0};
  int next = 2;
  for (int k = 1; k < 4; ++k) {
    if (t[k] == 1) continue;
    const int axis = t[k] - 2;
    int lab = 0;
    for (int l = 1; l < next; ++l)
      if (label_axis[l] == axis) lab = l;
    if (lab == 0) {
      lab = next++;
      label_axis[lab] = axis;
    }
    pat[k] = lab;
  }
  for (int c = 1; c <= 26; ++c)
    if (PATTERN[c][0] == pat[0] && PATTERN[c][1] == pat[1] && PATTERN[c][2] == pat[2] &&
        PATTERN[c][3] == pat[3])
      return c;
  return 0;
}

double SPINTS(const TwoeData& d, const Quartet& q) {
  const int c = spints_class(q);
  if (c == 0) {
    out("\n ERRORI IN SPINTS\n");
    out(" ITYP,JTYP,KTYP,LTYP=" + rt::fmt_i(q.i.type, 3) + rt::fmt_i(q.j.type, 3) +
        rt::fmt_i(q.k.type, 3) + rt::fmt_i(q.l.type, 3) + "\n");
    out(" I   ,J   ,K   ,L   =" + rt::fmt_i(q.i.num, 3) + rt::fmt_i(q.j.num, 3) +
        rt::fmt_i(q.k.num, 3) + rt::fmt_i(q.l.num, 3) + "\n");
    frame::ARRESTO();
  }
  return run_any(c, d, q, std::make_integer_sequence<int, 26>{});
}

}  // namespace karvo::teskaro
