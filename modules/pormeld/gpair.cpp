#include "modules/pormeld/gpair.h"

#include <cmath>

#include "modules/pormeld/monomial.h"

namespace karvo::pormeld {

namespace {

constexpr double BINOM[5][5] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}};

inline double ipow(double x, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

inline bool is_derivative(int op) { return op >= 19 && op <= 29; }

}  // namespace

// The cut-offs are written so that a NaN coefficient or exponent is never
// screened away: it reaches the integrals, where the stop on a value that
// is not finite names it.
void SHIFTP(double* C, const double* Q, const double* P) {
  int t = 0;
  while (t < NTYPE && std::fabs(C[t]) <= COEFCUT) ++t;
  if (t == NTYPE || t == 0) return;
  const double c = C[t];
  const int lx = MONO.exps[std::size_t(t)][0], ly = MONO.exps[std::size_t(t)][1], lz = MONO.exps[std::size_t(t)][2];
  const double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
  // (x - Qx) = (x - Px) + dx on every axis
  for (int i = 0; i <= lx; ++i)
    for (int j = 0; j <= ly; ++j)
      for (int k = 0; k <= lz; ++k)
        C[mono_index(i, j, k)] = c * BINOM[lx][i] * BINOM[ly][j] * BINOM[lz][k] * ipow(d[0], lx - i) *
                                 ipow(d[1], ly - j) * ipow(d[2], lz - k);
}

void POLMUL(const double* CA, const double* CB, double* D) {
  for (int m = 0; m < NMONO; ++m) D[m] = 0.0;
  // A finite coefficient times a zero one adds a zero, which leaves every
  // sum as it is (they start at +0): only the non-zero ket entries are
  // visited, in their order, unless a bra entry that is not finite must
  // spread its NaN over all of them.
  int nz[NTYPE], nnz = 0;
  for (int j = 0; j < NTYPE; ++j)
    if (CB[j] != 0.0) nz[nnz++] = j;
  for (int i = 0; i < NTYPE; ++i) {
    if (i > 0 && std::fabs(CA[i]) <= COEFCUT) continue;
    const auto& ei = MONO.exps[std::size_t(i)];
    if (std::isfinite(CA[i])) {
      for (int q = 0; q < nnz; ++q) {
        const int j = nz[q];
        const auto& ej = MONO.exps[std::size_t(j)];
        D[mono_index(ei[0] + ej[0], ei[1] + ej[1], ei[2] + ej[2])] += CA[i] * CB[j];
      }
      continue;
    }
    for (int j = 0; j < NTYPE; ++j) {
      const auto& ej = MONO.exps[std::size_t(j)];
      D[mono_index(ei[0] + ej[0], ei[1] + ej[1], ei[2] + ej[2])] += CA[i] * CB[j];
    }
  }
}

void GPAIR(KERNEL kernel, int k, int l, const Basis& basis, double* OUT,
           const std::array<double, 3>& origin, int ncomp) {
  // Work vectors on the stack: the pairs of a matrix run on several threads.
  double CA[NTYPE], CB[NTYPE], D[NMONO], KOUT[10], ACC[10];

  const double A[3] = {basis.PRIM(k, 0), basis.PRIM(k, 1), basis.PRIM(k, 2)};
  const double a = basis.PRIM(k, 3);
  const double B[3] = {basis.PRIM(l, 0), basis.PRIM(l, 1), basis.PRIM(l, 2)};
  const double b = basis.PRIM(l, 3);
  for (int t = 0; t < NTYPE; ++t) CA[t] = basis.PRIM(k, 4 + t);

  double f = 1.0;
  if (is_derivative(OPSTATE.OP)) {
    for (int t = 0; t < NTYPE; ++t) CB[t] = basis.PRIMD(l, t);
    switch (OPSTATE.PASS) {
      case 1: f = basis.LX[std::size_t(l)]; break;
      case 3: f = basis.LY[std::size_t(l)]; break;
      case 5: f = basis.LZ[std::size_t(l)]; break;
      default: f = 2.0 * b; break;
    }
  } else {
    for (int t = 0; t < NTYPE; ++t) CB[t] = basis.PRIM(l, 4 + t);
  }

  // e^-a|r-A|^2 e^-b|r-B|^2 = e^-X e^-p|r-P|^2
  const double p = a + b;
  const double P[3] = {(a * A[0] + b * B[0]) / p, (a * A[1] + b * B[1]) / p, (a * A[2] + b * B[2]) / p};
  const double AB2 = (A[0] - B[0]) * (A[0] - B[0]) + (A[1] - B[1]) * (A[1] - B[1]) + (A[2] - B[2]) * (A[2] - B[2]);
  const double X = a * b * AB2 / p;
  const double E = X > EXPCUT ? 0.0 : std::exp(-X);

  SHIFTP(CA, A, P);
  SHIFTP(CB, B, P);
  POLMUL(CA, CB, D);

  for (int n = 0; n < ncomp; ++n) ACC[n] = 0.0;
  const double PC[3] = {P[0] - origin[0], P[1] - origin[1], P[2] - origin[2]};
  for (int m = 0; m < NMONO; ++m) {
    if (std::fabs(D[m]) <= COEFCUT) continue;
    const auto& e = MONO.exps[std::size_t(m)];
    kernel(e[0], e[1], e[2], p, KOUT, ncomp, PC);
    for (int n = 0; n < ncomp; ++n) ACC[n] += D[m] * KOUT[n];
  }
  for (int n = 0; n < ncomp; ++n) OUT[n] = ACC[n] * f * E;
}

}  // namespace karvo::pormeld
