// Laplacian and relativistic corrections: closed forms over primitive pairs
// from one-dimensional overlap factors, with the derivatives applied to the
// bra primitive.
#include <cmath>

#include "modules/pormeld/drivers.h"
#include "modules/pormeld/monomial.h"

namespace karvo::pormeld {

namespace {

constexpr double MASS_VELOCITY = -6.656419309710944e-06;  // -1/(8c^2)
constexpr double DARWIN = 8.364703201040457e-05;          // pi/(2c^2)
// The degree in OVL1D reaches la + s + lb; two g functions with s = 4 need 4 + 4 + 4 = 12.
constexpr int MAXDEG = 16;

// Product of a bra primitive (a, la, ck) and a ket primitive (b, lb, cl). walk reuses one Pair
// throughout, so a callback must not keep a reference to it.
struct Pair {
  double a, b, p, X, ck, cl;
  double PA[3], PB[3], P[3];
  int la[3], lb[3];
};

// Walks the packed triangle and calls per_pair(pair) for every primitive
// pair of element (i, j), then done(pos).
template <class PerPair, class Done>
void walk(const Basis& bs, PerPair&& per_pair, Done&& done) {
  // Row-by-row index of the lower triangle with its diagonal: element (2, 1) is at 2 * 3 / 2 + 1 =
  // 4.
  std::size_t pos = 0;
  Pair q{};
  for (int i = 0; i < bs.NBASIS; ++i)
    for (int j = 0; j <= i; ++j, ++pos) {
      const int ti = bs.ITYPE[std::size_t(i)], tj = bs.ITYPE[std::size_t(j)];
      for (int ax = 0; ax < 3; ++ax) {
        q.la[ax] = MONO.exps[std::size_t(ti)][std::size_t(ax)];
        q.lb[ax] = MONO.exps[std::size_t(tj)][std::size_t(ax)];
      }
      for (int k = bs.IFIRST[std::size_t(i)]; k <= bs.ILAST[std::size_t(i)]; ++k)
        for (int l = bs.IFIRST[std::size_t(j)]; l <= bs.ILAST[std::size_t(j)]; ++l) {
          q.a = bs.PRIM(k, 3);
          q.b = bs.PRIM(l, 3);
          q.p = q.a + q.b;
          q.ck = bs.PRIM(k, 4 + ti);
          q.cl = bs.PRIM(l, 4 + tj);
          double ab2 = 0.0;
          for (int ax = 0; ax < 3; ++ax) {
            const double A = bs.PRIM(k, ax), B = bs.PRIM(l, ax);
            q.P[ax] = (q.a * A + q.b * B) / q.p;
            q.PA[ax] = q.P[ax] - A;
            q.PB[ax] = q.P[ax] - B;
            ab2 += (A - B) * (A - B);
          }
          // e^(-X) is the constant left when the two Gaussians merge into one of exponent p at P.
          // X is 0 for a shared centre.
          q.X = q.a * q.b * ab2 / q.p;
          per_pair(q, k, l);
        }
      // Runs once per element even if its pairs were all cut, so the callbacks can store and reset
      // their sums here.
      done(pos);
    }
}

}  // namespace

// V[n] is the one-dimensional overlap for bra exponent la - s + 2n and ket exponent lb, without
// the factor sqrt(pi / p) that callers supply; rp is 1/p. With s = 2, V[0], V[1] and V[2] belong
// to la - 2, la and la + 2.
void OVL1D(int la, int lb, double PA, double PB, double rp, double* V, int s) {
  double c[MAXDEG + 1] = {};  // coefficients of t^j in (t+PA)^a (t+PB)^lb
  c[0] = 1.0;
  int deg = 0;
  // Multiplies by (t + PB) in place. j runs downwards so that c[j - 1] still holds its old value.
  for (int m = 0; m < lb; ++m, ++deg)
    for (int j = deg + 1; j >= 0; --j) c[j] = (j > 0 ? c[j - 1] : 0.0) + PB * c[j];
  int a = 0;
  for (int n = 0; n <= s; ++n) {
    // want rises by 2 per step, so the polynomial is extended from the previous one and not
    // rebuilt. A negative exponent gives 0.
    const int want = la - s + 2 * n;
    if (want < 0) {
      V[n] = 0.0;
      continue;
    }
    for (; a < want; ++a, ++deg)
      for (int j = deg + 1; j >= 0; --j) c[j] = (j > 0 ? c[j - 1] : 0.0) + PA * c[j];
    double sum = 0.0, w = 1.0;  // w = (1/(2p))^(j/2)
    // Odd powers of t integrate to zero. For j = 4 the weight is 3 / (4 p^2).
    for (int j = 0; j <= deg; j += 2) {
      sum += c[j] * w * DFACT[std::size_t(j / 2)];
      w *= 0.5 * rp;
    }
    V[n] = sum;
  }
}

void INTLAP(const Engine& e, int64_t) {
  e.nuc(0, 0) = 0.0;
  double* M = e.opmat.data();
  double acc = 0.0;
  walk(
      e.basis,
      [&](const Pair& q, int, int) {
        const double Yf = q.X > EXPCUT ? 0.0 : q.ck * q.cl * std::pow(PI / q.p, 1.5) * std::exp(-q.X);
        double F[3][3];
        for (int ax = 0; ax < 3; ++ax) OVL1D(q.la[ax], q.lb[ax], q.PA[ax], q.PB[ax], 1.0 / q.p, F[ax], 2);
        const double x2 = F[0][1], y2 = F[1][1], z2 = F[2][1];
        // Summing the middle term 2a(2l+1) over the three axes gives a (4L + 6).
        const int L = q.la[0] + q.la[1] + q.la[2];
        // d2/dx2 [x^l e^(-a x^2)] = [l(l-1) x^(l-2) - 2a(2l+1) x^l + 4a^2 x^(l+2)] e^(-a x^2)
        double s = q.a * (4.0 * q.a * (F[0][2] * y2 * z2 + x2 * F[1][2] * z2 + x2 * y2 * F[2][2]) -
                          (4.0 * L + 6.0) * x2 * y2 * z2);
        // l(l-1) is zero for l below 2, where F[ax][0] is zero as well, so the test just skips
        // work.
        if (q.la[0] > 1) s += q.la[0] * (q.la[0] - 1) * F[0][0] * y2 * z2;
        if (q.la[1] > 1) s += q.la[1] * (q.la[1] - 1) * x2 * F[1][0] * z2;
        if (q.la[2] > 1) s += q.la[2] * (q.la[2] - 1) * x2 * y2 * F[2][0];
        acc += Yf * s;
      },
      [&](std::size_t pos) {
        M[pos] = acc;
        acc = 0.0;
      });
}

// Fills three consecutive blocks of NDIM values in opmat: mass-velocity, Darwin and their sum.
// NDIM must therefore cover the packed triangle.
void INTREL(const Engine& e, int64_t NDIM) {
  double* MV = e.opmat.data();
  double* DW = MV + NDIM;
  double* SUM = DW + NDIM;
  const Basis& bs = e.basis;
  const Atoms& at = e.atoms;
  double mv = 0.0, dw = 0.0;
  walk(
      bs,
      [&](const Pair& q, int k, int l) {
        // Darwin: the two primitives at every nucleus, times its charge
        for (int m = 0; m < at.NATOM; ++m) {
          double ra = 0.0, rb = 0.0, val = 1.0;
          for (int ax = 0; ax < 3; ++ax) {
            const double da = at(m, ax) - bs.PRIM(k, ax), db = at(m, ax) - bs.PRIM(l, ax);
            ra += da * da;
            rb += db * db;
            if (q.la[ax] > 0) val *= std::pow(da, q.la[ax]);
            if (q.lb[ax] > 0) val *= std::pow(db, q.lb[ax]);
          }
          // ex equals X + p |C - P|^2 for a nucleus at C, so it needs its own cut: a nucleus far
          // from P adds nothing even when X is small.
          const double ex = q.a * ra + q.b * rb;
          if (ex <= EXPCUT) dw += at(m, 3) * q.ck * q.cl * val * std::exp(-ex);
        }
        // Leaves the callback for this pair only; the sums collected so far are kept.
        if (q.X > EXPCUT) return;
        // Mass-velocity: overlap of nabla^4 of the bra with the ket
        double V[3][5], D2[3], D4[3];
        for (int ax = 0; ax < 3; ++ax) {
          OVL1D(q.la[ax], q.lb[ax], q.PA[ax], q.PB[ax], 1.0 / q.p, V[ax], 4);
          const double l = q.la[ax], a = q.a;
          // V[ax][2] belongs to the unchanged exponent l, with its neighbours at l - 2 and l + 2.
          // Where an exponent would be negative, its factor vanishes too. For l = 0, D4 reduces to
          // 12 a^2 V[ax][2] - 48 a^3 V[ax][3] + 16 a^4 V[ax][4].
          D2[ax] = l * (l - 1) * V[ax][1] - 2 * a * (2 * l + 1) * V[ax][2] + 4 * a * a * V[ax][3];
          D4[ax] = l * (l - 1) * (l - 2) * (l - 3) * V[ax][0] - 4 * a * l * (l - 1) * (2 * l - 1) * V[ax][1] +
                   4 * a * a * (6 * l * l + 6 * l + 3) * V[ax][2] - 16 * a * a * a * (2 * l + 3) * V[ax][3] +
                   16 * a * a * a * a * V[ax][4];
        }
        const double x = V[0][2], y = V[1][2], z = V[2][2];
        // nabla^4 is the square of the Laplacian: three pure fourth derivatives plus each mixed
        // pair of second derivatives twice.
        const double lap2 = D4[0] * y * z + x * D4[1] * z + x * y * D4[2] +
                            2.0 * (D2[0] * D2[1] * z + D2[0] * y * D2[2] + x * D2[1] * D2[2]);
        mv += q.ck * q.cl * std::pow(PI / q.p, 1.5) * std::exp(-q.X) * lap2;
      },
      [&](std::size_t pos) {
        MV[pos] = MASS_VELOCITY * mv;
        DW[pos] = DARWIN * dw;
        SUM[pos] = MV[pos] + DW[pos];
        mv = dw = 0.0;
      });
}

}  // namespace karvo::pormeld
