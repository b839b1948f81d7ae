// SPDINT and SPFINT: (I J | K L) with a d or f function, not all on one
// centre, by the expansion of Taketa, Huzinaga and O-ohata.
//
// Per axis the integral is a polynomial B(nu) in the displacements; the
// three axes combine with the Boys values: V = sum B_x(nx) B_y(ny) B_z(nz)
// F_(nx+ny+nz).  The bra part of B depends on the bra pair alone and is made
// once per bra pair; the ket part and the coupling through QP per primitive
// quartet.  Both kernels share this algebra; they differ in the Boys limits.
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

// Coefficients f[l] of x^l in (x + a)^l1 (x + b)^l2.
inline void binomial_product(int l1, int l2, double a, double b, double* f) {
  const int n = l1 + l2;
  for (int l = 0; l <= n; ++l) f[l] = 0.0;
  f[0] = 1.0;
  int deg = 0;
  for (int k = 0; k < n; ++k) {
    const double s = k < l1 ? a : b;
    f[deg + 1] = f[deg];
    for (int l = deg; l >= 1; --l) f[l] = f[l - 1] + s * f[l];
    f[0] *= s;
    ++deg;
  }
}

// One axis of one pair: E[u] = sum over r of f[u+2r] (u+2r)!/(r! u!) g^(u+r),
// g = 1/(4p) (or 1/(4q)), the sign (-1)^u on the ket.  With both functions
// on one centre only f[l1+l2] = 1 is left.
inline void axis_list(int l1, int l2, bool one_centre, double a, double b, const double* gpow,
                      bool ket, double* E) {
  const int n = l1 + l2;
  double f[7];
  if (one_centre) {
    for (int l = 0; l < n; ++l) f[l] = 0.0;
    f[n] = 1.0;
  } else {
    binomial_product(l1, l2, a, b, f);
  }
  for (int u = 0; u <= n; ++u) E[u] = 0.0;
  for (int l = 0; l <= n; ++l) {
    if (f[l] == 0.0) continue;
    for (int r = 0; 2 * r <= l; ++r) E[l - 2 * r] += f[l] * LR[l][r] * gpow[l - r];
  }
  if (ket)
    for (int u = 1; u <= n; u += 2) E[u] = -E[u];
}

struct ThoAlg {
  int mmax = 0;
  int l[4][3];       // powers of I, J, K, L along x, y, z
  int nb[3], nk[3];  // bra and ket sums per axis
  bool bra_one, ket_one;
  double gb = 0.0;
  double E[3][7];  // bra lists of the current bra pair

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
    bra_one = q.i.centre == q.j.centre;
    ket_one = q.k.centre == q.l.centre;
  }

  void bra(const twoe::PrimPair& b) {
    gb = 0.25 / b.p;
    double gpow[7] = {1.0};
    for (int k = 1; k < 7; ++k) gpow[k] = gpow[k - 1] * gb;
    for (int x = 0; x < 3; ++x) axis_list(l[0][x], l[1][x], bra_one, b.PA[x], b.PB[x], gpow, false, E[x]);
  }

  double value(const twoe::PrimPair&, const twoe::PrimPair& k, double, const double QP[3],
               const double* F) const {
    const double gk = 0.25 / k.p;
    const double rd = 1.0 / (gb + gk);  // 1/delta
    double gpow[7] = {1.0};
    for (int m = 1; m < 7; ++m) gpow[m] = gpow[m - 1] * gk;
    double B[3][13];
    for (int x = 0; x < 3; ++x) {
      double K[7];
      axis_list(l[2][x], l[3][x], ket_one, k.PA[x], k.PB[x], gpow, true, K);
      const int n = nb[x] + nk[x];
      double H[13];
      for (int m = 0; m <= n; ++m) H[m] = 0.0;
      for (int u = 0; u <= nb[x]; ++u)
        for (int v = 0; v <= nk[x]; ++v) H[u + v] += E[x][u] * K[v];
      // B(nu) = sum over n = nu..2nu of H[n] (-1)^(n-nu) n!/((n-nu)!(2nu-n)!) QP^(2nu-n)
      double qp[13] = {1.0};
      for (int m = 1; m <= n; ++m) qp[m] = qp[m - 1] * QP[x];
      for (int nu = 0; nu <= n; ++nu) {
        double s = 0.0;
        const int top = 2 * nu < n ? 2 * nu : n;
        for (int m = nu; m <= top; ++m) {
          const double t = H[m] * NI[m][m - nu] * qp[2 * nu - m];
          s += ((m - nu) & 1) ? -t : t;
        }
        B[x][nu] = s;
      }
    }
    double Fd[25];
    double pw = 1.0;
    for (int m = 0; m <= mmax; ++m) {
      Fd[m] = F[m] * pw;
      pw *= rd;
    }
    const int nx = nb[0] + nk[0], ny = nb[1] + nk[1], nz = nb[2] + nk[2];
    double v = 0.0;
    for (int i = 0; i <= nx; ++i) {
      double vy = 0.0;
      for (int j = 0; j <= ny; ++j) {
        double vz = 0.0;
        for (int m = 0; m <= nz; ++m) vz += B[2][m] * Fd[i + j + m];
        vy += B[1][j] * vz;
      }
      v += B[0][i] * vy;
    }
    return v;
  }
};

}  // namespace

double SPDINT(const TwoeData& d, const Quartet& q) {
  ThoAlg alg(q);
  return twoe::twoe_loop(d, q, twoe::D_LIMITS, alg);
}

double SPFINT(const TwoeData& d, const Quartet& q) {
  ThoAlg alg(q);
  return twoe::twoe_loop(d, q, twoe::F_LIMITS, alg);
}

}  // namespace karvo::teskaro
