// Coulomb-type kernels at the point C = O: everything rests on the closed
// form POTDER of the C-derivatives of I(C) = integral of g / |r - C|, with
// T = gamma |PC|^2, eps = 1/(4 gamma) and the Boys table F_m(T).
#include <algorithm>
#include <cmath>

#include "modules/pormeld/boys.h"
#include "modules/pormeld/kernels.h"

namespace karvo::pormeld {

namespace {

// Boys orders of the kernels; a monomial that needs more (KRM on a raised
// ket) extends the table.
constexpr int MPOT = 6, MKERN = 8, MMAX = 12;

struct Point {
  double T = 0.0, expt = 0.0;
  double EPS[7]{};
  double FB[MMAX + 1]{};
};

inline void prepare(double gamma, const double* PC, int M, Point& p) {
  p.T = gamma * (PC[0] * PC[0] + PC[1] * PC[1] + PC[2] * PC[2]);
  const double eps = 0.25 / gamma;
  p.EPS[0] = 1.0;
  for (int n = 1; n <= 6; ++n) p.EPS[n] = p.EPS[n - 1] * eps;
  p.expt = BOYS_TABLE(M, p.T, p.FB);
}

// c pi LX! LY! LZ!, negated for an odd monomial.
inline double prefactor(double c, int lx, int ly, int lz) {
  const double f = c * PI * FACT[std::size_t(lx)] * FACT[std::size_t(ly)] * FACT[std::size_t(lz)];
  return (lx + ly + lz) % 2 != 0 ? -f : f;
}

// E_b = integral of g u_b / u^3 for b = first .. 2 (KFIELD's components).
inline void field(int lx, int ly, int lz, const double* PC, const Point& p, int first, double* E) {
  const double f = prefactor(4.0, lx, ly, lz);
  const int d[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int b = first; b < 3; ++b) E[b] = f * POTDER(d[b][0], d[b][1], d[b][2], lx, ly, lz, PC, p.EPS, p.FB);
}

// Q_ab = integral of g u_a u_b / u^3 = PC_a E_b(l) + E_b(l + 1_a), in the
// order XX YY ZZ XY XZ YZ.
inline void qtensor(int lx, int ly, int lz, double gamma, const double* PC, double* Q) {
  Point p;
  prepare(gamma, PC, std::max(MKERN, lx + ly + lz + 2), p);
  double E[3], Ex[3], Ey[3], Ez[3];
  field(lx, ly, lz, PC, p, 0, E);
  field(lx + 1, ly, lz, PC, p, 0, Ex);
  field(lx, ly + 1, lz, PC, p, 1, Ey);
  field(lx, ly, lz + 1, PC, p, 2, Ez);
  Q[0] = PC[0] * E[0] + Ex[0];
  Q[1] = PC[1] * E[1] + Ey[1];
  Q[2] = PC[2] * E[2] + Ez[2];
  Q[3] = PC[0] * E[1] + Ex[1];
  Q[4] = PC[0] * E[2] + Ex[2];
  Q[5] = PC[1] * E[2] + Ey[2];
}

// Distance from C below which a nucleus is at the point.
inline bool at_point(double r2) { return r2 - 1e-10 <= 0.0; }

}  // namespace

double POTDER(int A, int B, int C3, int LX, int LY, int LZ, const double* PC, const double* EPS,
              const double* FB) {
  const int d[3] = {A, B, C3}, l[3] = {LX, LY, LZ};
  const int N = A + B + C3 + LX + LY + LZ;
  // PC_k^e for e <= d_k + l_k, a vanishing PC_k contributing only at e = 0
  double pw[3][11];
  for (int k = 0; k < 3; ++k) {
    const bool zero = !(std::fabs(PC[k]) - 1e-8 > 0.0);
    pw[k][0] = 1.0;
    for (int e = 1; e <= d[k] + l[k]; ++e) pw[k][e] = zero ? 0.0 : pw[k][e - 1] * PC[k];
  }
  auto power = [&](int k, int e) { return pw[k][e]; };

  double S = 0.0;
  for (int rx = 0; rx <= l[0] / 2; ++rx)
    for (int ry = 0; ry <= l[1] / 2; ++ry)
      for (int rz = 0; rz <= l[2] / 2; ++rz) {
        const int r[3] = {rx, ry, rz};
        const int R = rx + ry + rz;
        int n[3];  // d_k + l_k - 2 r_k
        double fr = EPS[R];
        for (int k = 0; k < 3; ++k) {
          n[k] = d[k] + l[k] - 2 * r[k];
          fr *= FACT[std::size_t(n[k])] * RFACT[std::size_t(l[k] - 2 * r[k])] * RFACT[std::size_t(r[k])];
        }
        for (int ux = 0; ux <= n[0] / 2; ++ux) {
          const int ex = n[0] - 2 * ux;
          const double fx = RFACT[std::size_t(ux)] * RFACT[std::size_t(ex)] * power(0, ex);
          if (fx == 0.0) continue;
          for (int uy = 0; uy <= n[1] / 2; ++uy) {
            const int ey = n[1] - 2 * uy;
            const double fy = RFACT[std::size_t(uy)] * RFACT[std::size_t(ey)] * power(1, ey);
            if (fy == 0.0) continue;
            for (int uz = 0; uz <= n[2] / 2; ++uz) {
              const int ez = n[2] - 2 * uz;
              const double fz = RFACT[std::size_t(uz)] * RFACT[std::size_t(ez)] * power(2, ez);
              if (fz == 0.0) continue;
              const int U = ux + uy + uz;
              double term = fr * fx * fy * fz * EPS[U] * FB[N - 2 * R - U];
              if (U % 2 != 0) term = -term;
              S += term;
            }
          }
        }
      }
  return S;
}

void KPOT(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  Point p;
  prepare(gamma, PC, std::max(MPOT, lx + ly + lz), p);
  KOUT[0] = -prefactor(2.0 / gamma, lx, ly, lz) * POTDER(0, 0, 0, lx, ly, lz, PC, p.EPS, p.FB);
}

void KFIELD(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  Point p;
  prepare(gamma, PC, std::max(MKERN, lx + ly + lz + 1), p);
  field(lx, ly, lz, PC, p, 0, KOUT);
}

void KEFG(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  Point p;
  prepare(gamma, PC, std::max(MKERN, lx + ly + lz + 2), p);
  const double f = prefactor(8.0 * gamma, lx, ly, lz);
  static constexpr int ord[6][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  for (int c = 0; c < 6; ++c)
    KOUT[c] = f * POTDER(ord[c][0], ord[c][1], ord[c][2], lx, ly, lz, PC, p.EPS, p.FB);
  // The second derivatives hold -(4 pi / 3) g(C) on the diagonal; taking it
  // out leaves the principal value of g (3 u_a u_b - u^2 delta_ab) / u^5.
  double V = 0.0;
  if (!(p.T > EXPCUT)) {
    V = std::exp(-p.T) * PI * 1.3333333333333333;
    if (lx > 0) V *= std::pow(-PC[0], lx);
    if (ly > 0) V *= std::pow(-PC[1], ly);
    if (lz > 0) V *= std::pow(-PC[2], lz);
  }
  for (int c = 0; c < 3; ++c) KOUT[c] += V;
}

void KRM(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  double Q[6];
  qtensor(lx, ly, lz, gamma, PC, Q);
  for (int c = 0; c < 6; ++c) KOUT[c] = -Q[c];
}

void KSHIELD(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  double Q[6];
  qtensor(lx, ly, lz, gamma, PC, Q);
  // -(u^2 delta_ab - u_a u_b) / u^3
  KOUT[0] = -(Q[1] + Q[2]);
  KOUT[1] = -(Q[0] + Q[2]);
  KOUT[2] = -(Q[0] + Q[1]);
  KOUT[3] = Q[3];
  KOUT[4] = Q[4];
  KOUT[5] = Q[5];
}

void NPOT(const Atoms& atoms, const std::array<double, 3>& O, const Nuc& nuc) {
  double v = 0.0;
  for (int i = 0; i < atoms.NATOM; ++i) {
    const double R[3] = {atoms(i, 0) - O[0], atoms(i, 1) - O[1], atoms(i, 2) - O[2]};
    const double r2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
    if (at_point(r2)) continue;
    v += atoms(i, 3) / std::sqrt(r2);
  }
  nuc(0, 0) = v;
}

void NFIELD(const Atoms& atoms, const std::array<double, 3>& O, const Nuc& nuc) {
  double E[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < atoms.NATOM; ++i) {
    const double R[3] = {atoms(i, 0) - O[0], atoms(i, 1) - O[1], atoms(i, 2) - O[2]};
    const double r2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
    if (at_point(r2)) continue;
    const double r3 = r2 * std::sqrt(r2);
    for (int k = 0; k < 3; ++k) E[k] -= atoms(i, 3) * R[k] / r3;
  }
  for (int k = 0; k < 3; ++k) nuc(0, k) = E[k];
}

void NEFG(const Atoms& atoms, const std::array<double, 3>& O, const Nuc& nuc) {
  static constexpr int ab[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  double V[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < atoms.NATOM; ++i) {
    const double R[3] = {atoms(i, 0) - O[0], atoms(i, 1) - O[1], atoms(i, 2) - O[2]};
    const double r2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
    if (at_point(r2)) continue;
    const double r5 = r2 * r2 * std::sqrt(r2);
    for (int c = 0; c < 6; ++c) {
      const int a = ab[c][0], b = ab[c][1];
      V[c] -= atoms(i, 3) * (3.0 * R[a] * R[b] - (a == b ? r2 : 0.0)) / r5;
    }
  }
  for (int c = 0; c < 6; ++c) nuc(0, c) = V[c];
}

}  // namespace karvo::pormeld
