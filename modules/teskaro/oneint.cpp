/*
 * Turns a pair of contracted functions into one number by summing over their primitive pairs. Each
 * entry point unpacks the Cartesian powers of i and j and hands contract a lambda; contract
 * refills one Pair1 per primitive pair, skips it if it vanishes and otherwise adds what the
 * integrand returns. The integrands read the product centre, distances and prefactors from that
 * Pair1, so make_pair1 has to run first. Working values live on the stack and these functions keep
 * nothing between calls.
 */
#include "modules/teskaro/oneint.h"

#include <cmath>

#include "modules/teskaro/boys.h"
#include "modules/teskaro/elements.h"

namespace karvo::teskaro {

namespace {

constexpr double PI = 3.141592653589793;
// COEFTHO indexes this by powers up to la + lb, at most 3 + 3, so it ends at 6!.
constexpr double FACT[7] = {1, 1, 2, 6, 24, 120, 720};

// One primitive pair a (bra) and b (ket).
struct Pair1 {
  double p = 0;
  double P[3], PA[3], PB[3];
  double cc = 0;    // c_a c_b
  double beta = 0;  // ket exponent
  bool vanishes = false;  // mu R^2 > 500
  double ex = 0;    // exp(-mu R^2)
};

// The product of two Gaussians is one Gaussian of exponent p about P, scaled by exp(-mu R^2). With
// exponents 1 and 3 at x = 0 and x = 4: p = 4, P = 3, PA = 3, PB = -1 and mu R^2 = 3 * 16 / 4 =
// 12.
void make_pair1(const PrimTable& pt, int a, int b, Pair1& pp) {
  const double aa = pt.alpha(a), bb = pt.alpha(b);
  double A[3], B[3];
  pt.centre(a, A);
  pt.centre(b, B);
  pp.p = aa + bb;
  pp.beta = bb;
  double r2 = 0.0;
  for (int x = 0; x < 3; ++x) {
    pp.P[x] = (aa * A[x] + bb * B[x]) / pp.p;
    pp.PA[x] = pp.P[x] - A[x];
    pp.PB[x] = pp.P[x] - B[x];
    r2 += (A[x] - B[x]) * (A[x] - B[x]);
  }
  const double mur2 = aa * bb * r2 / pp.p;
  pp.vanishes = mur2 > 500.0;
  pp.ex = pp.vanishes ? 0.0 : std::exp(-mur2);
  pp.cc = pt.c(a) * pt.c(b);
}

struct Powers {
  int l[3];
  explicit Powers(int type) : l{LX[type], LY[type], LZ[type]} {}
};

// --- primitive integrands -------------------------------------------------

double prim_overlap(const Pair1& pp, const Powers& li, const Powers& lj) {
  const double g = 1.0 / pp.p;
  double s = 1.0;
  for (int x = 0; x < 3; ++x) s *= OVLAP(li.l[x], lj.l[x], pp.PA[x], pp.PB[x], g);
  return pp.cc * PI_15 * g * std::sqrt(g) * pp.ex * s;
}

// Applies -1/2 del^2 to the ket, which turns each power l into l, l + 2 and l - 2. The three
// overlaps carry the factors beta (2l + 1), -2 beta^2 and -l (l - 1) / 2; summed over x, y, z the
// first becomes beta (2L + 3).
double prim_kinetic(const Pair1& pp, const Powers& li, const Powers& lj) {
  const double g = 1.0 / pp.p;
  const double beta = pp.beta;
  double S[3], Sp[3], Sm[3];
  for (int x = 0; x < 3; ++x) {
    S[x] = OVLAP(li.l[x], lj.l[x], pp.PA[x], pp.PB[x], g);
    // The raised ket power goes first, so PB and PA change places with it; the one-dimensional
    // overlap is symmetric in its two factors.
    Sp[x] = OVLAP(lj.l[x] + 2, li.l[x], pp.PB[x], pp.PA[x], g);
    Sm[x] = lj.l[x] >= 2 ? OVLAP(li.l[x], lj.l[x] - 2, pp.PA[x], pp.PB[x], g) : 0.0;
  }
  const int L = lj.l[0] + lj.l[1] + lj.l[2];
  const double s3 = S[0] * S[1] * S[2];
  const double plus = Sp[0] * S[1] * S[2] + S[0] * Sp[1] * S[2] + S[0] * S[1] * Sp[2];
  double minus = 0.0;
  for (int x = 0; x < 3; ++x) {
    const int l = lj.l[x];
    if (l < 2) continue;
    double t = l * (l - 1) * Sm[x];
    for (int y = 0; y < 3; ++y)
      if (y != x) t *= S[y];
    minus += t;
  }
  const double k = beta * (2 * L + 3) * s3 - 2.0 * beta * beta * plus - 0.5 * minus;
  return pp.cc * PI_15 * g * std::sqrt(g) * pp.ex * k;
}

double prim_potential(const Pair1& pp, const Powers& li, const Powers& lj, const Nuclei& nuc) {
  const double g = 1.0 / pp.p;
  double v = 0.0;
  for (int c = 1; c <= nuc.n; ++c) {
    const double z = nuc.charge[c - 1];
    if (z == 0.0) continue;
    const double C[3] = {nuc.x[c - 1], nuc.y[c - 1], nuc.z[c - 1]};
    double PC[3], A[3][7];
    for (int x = 0; x < 3; ++x) {
      PC[x] = pp.P[x] - C[x];
      COEFTHO(li.l[x], lj.l[x], pp.PA[x], pp.PB[x], PC[x], g, A[x]);
    }
    const double t = pp.p * (PC[0] * PC[0] + PC[1] * PC[1] + PC[2] * PC[2]);
    const double y = t > 500.0 ? 0.0 : std::exp(-t);
    double F[7];
    F[6] = FMCH(6, t, y);
    // Downward recursion from order 6 only adds positive terms, so small t costs no accuracy. At t
    // = 0, y is 1 and F[5] = 1/11, F[0] = 1.
    for (int m = 5; m >= 0; --m) F[m] = (y + 2.0 * t * F[m + 1]) / (2 * m + 1);
    const int nx = li.l[0] + lj.l[0], ny = li.l[1] + lj.l[1], nz = li.l[2] + lj.l[2];
    double s = 0.0;
    for (int i = 0; i <= nx; ++i)
      for (int j = 0; j <= ny; ++j)
        for (int k = 0; k <= nz; ++k) s += A[0][i] * A[1][j] * A[2][k] * F[i + j + k];
    v -= z * s;
  }
  return pp.cc * (2.0 * PI * g) * pp.ex * v;
}

// --- contraction ------------------------------------------------------------

template <class Prim>
double contract(const PrimTable& pt, const BasisFn& i, const BasisFn& j, Prim&& prim) {
  double sum = 0.0;
  Pair1 pp;
  for (int a = i.first; a <= i.last; ++a)
    for (int b = j.first; b <= j.last; ++b) {
      make_pair1(pt, a, b, pp);
      if (pp.vanishes) continue;
      sum += prim(pp);
    }
  return sum;
}

}  // namespace

void COEFTHO(int la, int lb, double pa, double pb, double pc, double g, double* A) {
  // A(nu) = sum over l, r, i with nu = l - 2r - i of
  //   (-1)^(l+i) f_l l! pc^(l-2r-2i) eps^(r+i) / (r! i! (l-2r-2i)!), eps = g/4,
  // f_l the coefficient of x^l in (x + pa)^la (x + pb)^lb.
  const int n = la + lb;
  double f[7] = {1.0};
  // Multiplies in one factor (x + s) per pass, la times pa and then lb times pb. l runs downwards
  // so that f[l - 1] is still the old coefficient. For la = lb = 1, pa = 1, pb = 2, f goes from
  // {1} to {1, 1} to {2, 3, 1}.
  for (int k = 0, deg = 0; k < n; ++k, ++deg) {
    const double s = k < la ? pa : pb;
    f[deg + 1] = f[deg];
    for (int l = deg; l >= 1; --l) f[l] = f[l - 1] + s * f[l];
    f[0] *= s;
  }
  const double eps = 0.25 * g;
  double pcp[7] = {1.0}, epp[4] = {1.0};
  for (int k = 1; k <= n; ++k) pcp[k] = pcp[k - 1] * pc;
  // r + i never exceeds l / 2, so the third power of eps is the highest needed.
  for (int k = 1; k < 4; ++k) epp[k] = epp[k - 1] * eps;
  for (int nu = 0; nu <= n; ++nu) A[nu] = 0.0;
  for (int l = 0; l <= n; ++l) {
    if (f[l] == 0.0) continue;
    for (int r = 0; 2 * r <= l; ++r)
      for (int i = 0; 2 * (r + i) <= l; ++i) {
        const int e = l - 2 * r - 2 * i;
        double t = f[l] * FACT[l] * pcp[e] * epp[r + i] / (FACT[r] * FACT[i] * FACT[e]);
        if ((l + i) & 1) t = -t;
        A[l - 2 * r - i] += t;
      }
  }
}

double OVERLAP_IJ(const PrimTable& prim, const BasisFn& i, const BasisFn& j) {
  const Powers li(i.type), lj(j.type);
  return contract(prim, i, j, [&](const Pair1& pp) { return prim_overlap(pp, li, lj); });
}

double KINETIC_IJ(const PrimTable& prim, const BasisFn& i, const BasisFn& j) {
  const Powers li(i.type), lj(j.type);
  return contract(prim, i, j, [&](const Pair1& pp) { return prim_kinetic(pp, li, lj); });
}

double POTENTIAL_IJ(const PrimTable& prim, const BasisFn& i, const BasisFn& j, const Nuclei& nuc) {
  const Powers li(i.type), lj(j.type);
  return contract(prim, i, j, [&](const Pair1& pp) { return prim_potential(pp, li, lj, nuc); });
}

}  // namespace karvo::teskaro
