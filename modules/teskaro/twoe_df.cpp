// SPDINT and SPFINT: (I J | K L) with a d or f function, not all on one
// centre, by the expansion of Taketa, Huzinaga and O-ohata.
//
// Per axis the integral is a polynomial B(nu) in the displacements; the
// three axes combine with the Boys values: V = sum B_x(nx) B_y(ny) B_z(nz)
// F_(nx+ny+nz).  The bra part of B depends on the bra pair alone, the ket
// part on the ket pair alone: both are made once per run (PAIR_LISTS) when
// the table fits, else once per bra pair and once per ket pair of the call;
// their coupling through QP per primitive quartet, two ket pairs side by side.
// The per-axis steps are instantiated for each pair of powers, so that their
// loops have fixed lengths.  Both kernels share this algebra; they differ in
// the Boys limits.
#include <array>
#include <type_traits>
#include <utility>

#include "modules/teskaro/twoe_frame.h"

namespace karvo::teskaro {

namespace {

// l! / (r! (l-2r)!), l = 0..6.
constexpr double LR[7][4] = {{1, 0, 0, 0},  {1, 0, 0, 0},   {1, 2, 0, 0},  {1, 6, 0, 0},
                             {1, 12, 12, 0}, {1, 20, 60, 0}, {1, 30, 180, 120}};

// n! / (i! (n-2i)!), n = 0..12.
constexpr double NI[13][7] = {
    {1, 0, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0},
    {1, 2, 0, 0, 0, 0, 0},
    {1, 6, 0, 0, 0, 0, 0},
    {1, 12, 12, 0, 0, 0, 0},
    {1, 20, 60, 0, 0, 0, 0},
    {1, 30, 180, 120, 0, 0, 0},
    {1, 42, 420, 840, 0, 0, 0},
    {1, 56, 840, 3360, 1680, 0, 0},
    {1, 72, 1512, 10080, 15120, 0, 0},
    {1, 90, 2520, 25200, 75600, 30240, 0},
    {1, 110, 3960, 55440, 277200, 332640, 0},
    {1, 132, 5940, 110880, 831600, 1995840, 665280},
};

// n! / (i! (n-2i)!) (-1)^i: the sign of the QP expansion folded in.
constexpr auto signed_ni() {
  std::array<std::array<double, 7>, 13> t{};
  for (int n = 0; n < 13; ++n)
    for (int i = 0; i < 7; ++i) t[n][i] = (i & 1) ? -NI[n][i] : NI[n][i];
  return t;
}
constexpr auto NIS = signed_ni();

// Coefficients f[l] of x^l in (x + a)^L1 (x + b)^L2.
template <int L1, int L2>
inline void binomial_product(double a, double b, double* f) {
  constexpr int n = L1 + L2;
  for (int l = 0; l <= n; ++l) f[l] = 0.0;
  f[0] = 1.0;
  int deg = 0;
  for (int k = 0; k < n; ++k) {
    const double s = k < L1 ? a : b;
    f[deg + 1] = f[deg];
    for (int l = deg; l >= 1; --l) f[l] = f[l - 1] + s * f[l];
    f[0] *= s;
    ++deg;
  }
}

// One axis of one pair: E[u] = sum over r of f[u+2r] (u+2r)!/(r! u!) g^(u+r),
// g = 1/(4p) (or 1/(4q)), the sign (-1)^u on the ket.  With both functions
// on one centre only f[l1+l2] = 1 is left.  A term with f[l] = 0 adds a
// zero, as skipping it would.
template <int L1, int L2, bool ONE, bool KET>
void axis_list(double a, double b, const double* gpow, double* E) {
  constexpr int n = L1 + L2;
  double f[n + 1];
  if constexpr (ONE) {
    for (int l = 0; l < n; ++l) f[l] = 0.0;
    f[n] = 1.0;
  } else {
    binomial_product<L1, L2>(a, b, f);
  }
  for (int u = 0; u <= n; ++u) E[u] = 0.0;
  for (int l = 0; l <= n; ++l)
    for (int r = 0; 2 * r <= l; ++r) E[l - 2 * r] += f[l] * LR[l][r] * gpow[l - r];
  if constexpr (KET)
    for (int u = 1; u <= n; u += 2) E[u] = -E[u];
}

using AxisFn = void (*)(double, double, const double*, double*);

template <bool ONE, bool KET, int... I>
constexpr std::array<AxisFn, 16> axis_fns(std::integer_sequence<int, I...>) {
  return {&axis_list<I / 4, I % 4, ONE, KET>...};
}

// By [one centre][ket][4 l1 + l2].
constexpr std::array<AxisFn, 16> AXIS_FN[2][2] = {
    {axis_fns<false, false>(std::make_integer_sequence<int, 16>{}),
     axis_fns<false, true>(std::make_integer_sequence<int, 16>{})},
    {axis_fns<true, false>(std::make_integer_sequence<int, 16>{}),
     axis_fns<true, true>(std::make_integer_sequence<int, 16>{})}};

using twoe::v2d;

template <class T>
inline T splat(double x) {
  if constexpr (std::is_same_v<T, double>)
    return x;
  else
    return T{x, x};
}

// One axis of one primitive quartet: the bra and ket lists combined,
// H[m] = sum over u + v = m of E[u] K[v] (u ascending), and expanded about
// QP: B(nu) = sum over m = nu..2nu of H[m] (-1)^(m-nu) m!/((m-nu)!(2nu-m)!)
// QP^(2nu-m).  T = v2d: two ket pairs at once, each as alone.
template <int BX, int KX, class T>
void axis_b(const double* E, const T* K, T qpx, T* B) {
  constexpr int n = BX + KX;
  T H[n + 1];
  for (int m = 0; m <= n; ++m) {
    const int ulo = m > KX ? m - KX : 0, uhi = m < BX ? m : BX;
    T h = splat<T>(0.0);
    for (int u = ulo; u <= uhi; ++u) h += E[u] * K[m - u];
    H[m] = h;
  }
  T qp[n + 1];
  qp[0] = splat<T>(1.0);
  for (int m = 1; m <= n; ++m) qp[m] = qp[m - 1] * qpx;
  for (int nu = 0; nu <= n; ++nu) {
    T s = splat<T>(0.0);
    const int top = 2 * nu < n ? 2 * nu : n;
    for (int m = nu; m <= top; ++m) s += H[m] * NIS[m][m - nu] * qp[2 * nu - m];
    B[nu] = s;
  }
}

template <class T>
using AxisBFn = void (*)(const double*, const T*, T, T*);

template <class T, int... I>
constexpr std::array<AxisBFn<T>, 49> axis_b_fns(std::integer_sequence<int, I...>) {
  return {&axis_b<I / 7, I % 7, T>...};
}

// By 7 (bra sum) + ket sum of one axis.
template <class T>
constexpr std::array<AxisBFn<T>, 49> AXIS_B = axis_b_fns<T>(std::make_integer_sequence<int, 49>{});

// The three axes with the Boys values: sum over i, j, m of B_x(i) B_y(j)
// B_z(m) Fd(i+j+m), z innermost.
template <int NY, int NZ, class T>
T contract(const T (*B)[13], const T* Fd, int nx) {
  T v = splat<T>(0.0);
  for (int i = 0; i <= nx; ++i) {
    T vy = splat<T>(0.0);
    for (int j = 0; j <= NY; ++j) {
      T vz = splat<T>(0.0);
      for (int m = 0; m <= NZ; ++m) vz += B[2][m] * Fd[i + j + m];
      vy += B[1][j] * vz;
    }
    v += B[0][i] * vy;
  }
  return v;
}

template <class T>
using ContractFn = T (*)(const T (*)[13], const T*, int);

template <class T, int... I>
constexpr std::array<ContractFn<T>, 169> contract_fns(std::integer_sequence<int, I...>) {
  return {&contract<I / 13, I % 13, T>...};
}

// By 13 ny + nz.
template <class T>
constexpr std::array<ContractFn<T>, 169> CONTRACT = contract_fns<T>(std::make_integer_sequence<int, 169>{});

struct ThoAlg {
  int mmax = 0;
  int l[4][3];       // powers of I, J, K, L along x, y, z
  int nb[3], nk[3];  // bra and ket sums per axis
  AxisFn bra_fn[3], ket_fn[3];
  AxisBFn<double> comb_fn[3];
  AxisBFn<v2d> comb2_fn[3];
  ContractFn<double> contract_fn;
  ContractFn<v2d> contract2_fn;
  double gb = 0.0;
  const double (*E)[7] = nullptr;  // bra lists of the current bra pair
  double Eown[3][7];                // made here when there is no table
  // Per ket pair of the block: 1/(4q) and the ket lists.
  double gkn[twoe::MAXKET];
  double Kn[twoe::MAXKET][3][7];

  ThoAlg(const Quartet& q) {
    const int t[4] = {q.i.type, q.j.type, q.k.type, q.l.type};
    for (int k = 0; k < 4; ++k) {
      l[k][0] = LX[t[k]];
      l[k][1] = LY[t[k]];
      l[k][2] = LZ[t[k]];
    }
    for (int x = 0; x < 3; ++x) {
      nb[x] = l[0][x] + l[1][x];
      nk[x] = l[2][x] + l[3][x];
      mmax += nb[x] + nk[x];
    }
    const bool bra_one = q.i.centre == q.j.centre;
    const bool ket_one = q.k.centre == q.l.centre;
    for (int x = 0; x < 3; ++x) {
      bra_fn[x] = AXIS_FN[bra_one][0][4 * l[0][x] + l[1][x]];
      ket_fn[x] = AXIS_FN[ket_one][1][4 * l[2][x] + l[3][x]];
      comb_fn[x] = AXIS_B<double>[7 * nb[x] + nk[x]];
      comb2_fn[x] = AXIS_B<v2d>[7 * nb[x] + nk[x]];
    }
    contract_fn = CONTRACT<double>[13 * (nb[1] + nk[1]) + nb[2] + nk[2]];
    contract2_fn = CONTRACT<v2d>[13 * (nb[1] + nk[1]) + nb[2] + nk[2]];
  }

  void bra(const twoe::PrimPair& b, const double* lists) {
    gb = b.g4;
    if (lists != nullptr) {
      E = reinterpret_cast<const double(*)[7]>(lists);
      return;
    }
    double gpow[7];
    gpow[0] = 1.0;
    for (int k = 1; k < 7; ++k) gpow[k] = gpow[k - 1] * gb;
    for (int x = 0; x < 3; ++x) bra_fn[x](b.PA[x], b.PB[x], gpow, Eown[x]);
    E = Eown;
  }

  void ket(int n, const twoe::PrimPair& k, const double* lists) {
    const double gk = k.g4;
    gkn[n] = gk;
    if (lists != nullptr) {
      // The table holds the bra form: the ket sign on the odd powers.
      for (int x = 0; x < 3; ++x) {
        const double* L = lists + 7 * x;
        for (int u = 0; u <= nk[x]; ++u) Kn[n][x][u] = (u & 1) ? -L[u] : L[u];
      }
      return;
    }
    double gpow[7];
    gpow[0] = 1.0;
    for (int m = 1; m < 7; ++m) gpow[m] = gpow[m - 1] * gk;
    for (int x = 0; x < 3; ++x) ket_fn[x](k.PA[x], k.PB[x], gpow, Kn[n][x]);
  }

  double value(const twoe::PrimPair&, const twoe::PrimPair&, int kn, double, const double QP[3],
               const double* F) const {
    const double gk = gkn[kn];
    const double rd = 1.0 / (gb + gk);  // 1/delta
    double B[3][13];
    for (int x = 0; x < 3; ++x) {
      const double* K = Kn[kn][x];
      comb_fn[x](E[x], K, QP[x], B[x]);
    }
    double Fd[25];
    double pw = 1.0;
    for (int m = 0; m <= mmax; ++m) {
      Fd[m] = F[m] * pw;
      pw *= rd;
    }
    const double v = contract_fn(B, Fd, nb[0] + nk[0]);
    return v;
  }

  // value for ket pairs n0 and n1 at once.
  v2d value2(const twoe::PrimPair&, const twoe::PrimPair&, const twoe::PrimPair&, int n0, int n1,
             const twoe::QP2& qp, const double* F0, const double* F1) const {
    const v2d gk = {gkn[n0], gkn[n1]};
    const v2d rd = 1.0 / (gb + gk);
    v2d B[3][13];
    for (int x = 0; x < 3; ++x) {
      const int nkx = nk[x];
      v2d K[7];
      for (int v = 0; v <= nkx; ++v) K[v] = v2d{Kn[n0][x][v], Kn[n1][x][v]};
      comb2_fn[x](E[x], K, v2d{qp[0][x], qp[1][x]}, B[x]);
    }
    v2d Fd[25];
    v2d pw = {1.0, 1.0};
    for (int m = 0; m <= mmax; ++m) {
      Fd[m] = v2d{F0[m], F1[m]} * pw;
      pw *= rd;
    }
    return contract2_fn(B, Fd, nb[0] + nk[0]);
  }
};

}  // namespace

void PAIR_LISTS(const PrimTable& prim, const int* row_centre, const int* row_type,
                const twoe::PrimPair* pairs, double* lists) {
  for (int a = 1; a <= prim.n; ++a) {
    for (int b = 1; b <= a; ++b) {
      const int64_t pos = pair_pos(a, b) - 1;
      const twoe::PrimPair& pp = pairs[pos];
      double* out = lists + pos * PAIR_LIST_LEN;
      const int ta = row_type[a - 1], tb = row_type[b - 1];
      const int la[3] = {LX[ta], LY[ta], LZ[ta]}, lb[3] = {LX[tb], LY[tb], LZ[tb]};
      const bool one = row_centre[a - 1] == row_centre[b - 1];
      double gpow[7];
      gpow[0] = 1.0;
      for (int k = 1; k < 7; ++k) gpow[k] = gpow[k - 1] * pp.g4;
      for (int x = 0; x < 3; ++x) AXIS_FN[one][0][4 * la[x] + lb[x]](pp.PA[x], pp.PB[x], gpow, out + 7 * x);
    }
  }
}

double SPDINT(const TwoeData& d, const Quartet& q) {
  ThoAlg alg(q);
  return twoe::twoe_loop(d, q, twoe::D_LIMITS, alg);
}

double SPFINT(const TwoeData& d, const Quartet& q) {
  ThoAlg alg(q);
  return twoe::twoe_loop(d, q, twoe::F_LIMITS, alg);
}

}  // namespace karvo::teskaro
