#include "analysis/data/density.h"

#include <cstdio>
#include <cstring>

#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

[[noreturn]] void fail(const char* msg) {
  std::printf("%s\n", msg);
  rt::stop(1);
}

// Selected columns of [from, to) into KERNEL_SCRATCH.occ; returns their count.
int selected(int from, int to) {
  KernelScratch& S = KERNEL_SCRATCH;
  const std::vector<int>& sel = VESPILO.mos.SEL;
  if (S.occ.size() < std::size_t(to)) S.occ.resize(to);  // once per thread and load
  int n = 0;
  for (int m = from; m < to; ++m)
    if (std::size_t(m) < sel.size() && sel[m] != 0) S.occ[n++] = m;
  return n;
}

// Two doubles in one value: the baseline vector width of x86-64 and ARM,
// so that the sums below compile to vector instructions everywhere.
using V2 = double __attribute__((vector_size(16)));
inline V2 load2(const double* p) {
  V2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Dot products of NB vectors x[j] (n entries) with the first NC columns of
// PRIMVAL: out[j][k] = sum_i x[j][i] PRIMVAL(i, k), in two interleaved
// partial sums.
template <int NC, int NB>
inline void dots(const double* const* x, int n, double (*out)[20]) {
  const std::size_t ld = VESPILO.basis.LDPV;
  const double* pv = primval_data();
  V2 s[NB][NC] = {};
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    V2 c[NB];
    for (int j = 0; j < NB; ++j) c[j] = load2(x[j] + i);
#pragma GCC unroll 20
    for (int k = 0; k < NC; ++k) {
      const V2 f = load2(pv + ld * k + i);
      for (int j = 0; j < NB; ++j) s[j][k] += c[j] * f;
    }
  }
  for (int j = 0; j < NB; ++j)
    for (int k = 0; k < NC; ++k) {
      double t = s[j][k][0] + s[j][k][1];
      if (i < n) t += x[j][i] * pv[ld * k + i];
      out[j][k] = t;
    }
}

// Orbitals psi_m = sum_i C0(i, m) phi_i with NC components, NB at a time so
// that every PRIMVAL entry loaded serves NB orbitals.
template <int NC, int NB>
inline void orbitals(const int* cols, double (*psi)[20]) {
  const Vespilo& V = VESPILO;
  const double* c[NB];
  for (int j = 0; j < NB; ++j) c[j] = V.mos.C0.data() + std::size_t(V.counts.NBASIS) * cols[j];
  dots<NC, NB>(c, V.counts.NBASIS, psi);
}

// acc[k] += w * (component k of psi^2) over the n orbitals of cols.
template <int NC>
void add_orbital_squares(const int* cols, int n, double w, double* acc) {
  constexpr int NB = NC <= 4 ? 2 : 1;
  double psi[NB][20];
  int m = 0;
  for (; m + NB <= n; m += NB) {
    orbitals<NC, NB>(cols + m, psi);
    for (int j = 0; j < NB; ++j) add_product(psi[j], psi[j], w, acc, NC);
  }
  for (; m < n; ++m) {
    orbitals<NC, 1>(cols + m, psi);
    add_product(psi[0], psi[0], w, acc, NC);
  }
}

void add_orbital_squares(int ncomp, const int* cols, int n, double w, double* acc) {
  switch (ncomp) {
    case 1: add_orbital_squares<1>(cols, n, w, acc); break;
    case 4: add_orbital_squares<4>(cols, n, w, acc); break;
    case 10: add_orbital_squares<10>(cols, n, w, acc); break;
    default: add_orbital_squares<20>(cols, n, w, acc); break;
  }
}

// acc[k] += w * sum over i, j of D(i, j) (component k of phi_i phi_j), D a
// packed symmetric matrix.  Row i meets the lower triangle once:
// q_i = sum_{j<i} D(i, j) phi_j + D(i, i) phi_i / 2 and the full square is
// twice the sum over i of phi_i q_i.
template <int NC>
void add_matrix_density(const std::vector<double>& D, double w, double* acc) {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  const std::size_t ld = V.basis.LDPV;
  const double* pv = primval_data();
  double sum[NC] = {};
  for (int i = 0; i < nb; ++i) {
    const double* row = D.data() + pk(i, 0);
    double q[1][20], phi[20] = {};
    dots<NC, 1>(&row, i, q);
    for (int k = 0; k < NC; ++k) {
      phi[k] = pv[i + ld * k];
      q[0][k] += 0.5 * row[i] * phi[k];
    }
    add_product(phi, q[0], 1.0, sum, NC);
  }
  for (int k = 0; k < NC; ++k) acc[k] += 2.0 * w * sum[k];
}

void add_matrix_density(int ncomp, const std::vector<double>& D, double w, double* acc) {
  switch (ncomp) {
    case 1: add_matrix_density<1>(D, w, acc); break;
    case 4: add_matrix_density<4>(D, w, acc); break;
    case 10: add_matrix_density<10>(D, w, acc); break;
    default: add_matrix_density<20>(D, w, acc); break;
  }
}

bool deriv_ok(int DERIV) { return DERIV >= 0 && DERIV <= 3; }

bool mos_allocated() {
  const Vespilo& V = VESPILO;
  return !V.mos.C0.empty() &&
         V.mos.C0.size() >= std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NMOTOT);
}

bool dm_allocated(const std::vector<double>& D) { return !D.empty() && D.size() >= ntri(); }

void zero(double* a, int n) {
  for (int k = 0; k < n; ++k) a[k] = 0.0;
}

// RHO = alpha + beta, SPIN = alpha - beta.
void total_and_spin(int ncomp, double* RHO, double* SPIN) {
  const KernelScratch& S = KERNEL_SCRATCH;
  for (int k = 0; k < ncomp; ++k) {
    RHO[k] = S.alpha[k] + S.beta[k];
    SPIN[k] = S.alpha[k] - S.beta[k];
  }
}

}  // namespace

double RODRDM(double X, double Y, double Z, double* RHO, int DERIV) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data");
  if (!dm_allocated(V.dm0.D0)) fail("***ERROR: density matrix not allocated");
  if (!deriv_ok(DERIV)) fail("# RODRDM: derivative not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  GAUVAL(X, Y, Z, nc);
  zero(RHO, nc);
  add_matrix_density(nc, V.dm0.D0, 2.0, RHO);
  return RHO[0];
}

double RODRMO(double X, double Y, double Z, double* RHO, int DERIV) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data");
  if (!mos_allocated()) fail("***ERROR: MOs not allocated");
  if (!deriv_ok(DERIV)) fail("# RODRMO: derivative not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  GAUVAL(X, Y, Z, nc);
  zero(RHO, nc);
  const int n = selected(0, V.counts.NOCC);
  add_orbital_squares(nc, KERNEL_SCRATCH.occ.data(), n, 2.0, RHO);
  return RHO[0];
}

void URODRDM(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV) {
  const Vespilo& V = VESPILO;
  KernelScratch& S = KERNEL_SCRATCH;
  if (!V.counts.UNR) fail("***ERROR: not unrestricted data");
  if (!dm_allocated(V.dm0.D0) || !dm_allocated(V.dm0.D0B))
    fail("***ERROR: alpha and beta dens mat not allocated");
  if (!deriv_ok(DERIV)) fail("# URODRDM: derivative not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  GAUVAL(X, Y, Z, nc);
  zero(RHO, nc);
  zero(SPIN, nc);
  zero(S.alpha.data(), nc);
  zero(S.beta.data(), nc);
  add_matrix_density(nc, V.dm0.D0, 1.0, S.alpha.data());
  add_matrix_density(nc, V.dm0.D0B, 1.0, S.beta.data());
  total_and_spin(nc, RHO, SPIN);
}

void URODR(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV) {
  const Vespilo& V = VESPILO;
  KernelScratch& S = KERNEL_SCRATCH;
  if (!V.counts.UNR) fail("***ERROR: not unrestricted data");
  if (!deriv_ok(DERIV)) fail("# URODR: DERIV value not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  GAUVAL(X, Y, Z, nc);
  zero(RHO, nc);
  zero(SPIN, nc);
  zero(S.alpha.data(), nc);
  zero(S.beta.data(), nc);
  const int na = V.counts.NOCCA, nbeta = V.counts.NOCCB;
  int n = selected(0, na);
  add_orbital_squares(nc, S.occ.data(), n, 1.0, S.alpha.data());
  n = selected(na, na + nbeta);
  add_orbital_squares(nc, S.occ.data(), n, 1.0, S.beta.data());
  total_and_spin(nc, RHO, SPIN);
}

double RODR(double X, double Y, double Z, double* RHO, int DERIV) {
  return VESPILO.switches.USE_DM ? RODRDM(X, Y, Z, RHO, DERIV) : RODRMO(X, Y, Z, RHO, DERIV);
}

void URODRX(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV) {
  if (VESPILO.switches.USE_DM)
    URODRDM(X, Y, Z, RHO, SPIN, DERIV);
  else
    URODR(X, Y, Z, RHO, SPIN, DERIV);
}

double RODRX(double X, double Y, double Z) {
  KernelScratch& S = KERNEL_SCRATCH;
  double* rho = S.rhox.data();
  if (VESPILO.counts.RCS)
    RODR(X, Y, Z, rho, 2);
  else
    URODRX(X, Y, Z, rho, S.spinx.data(), 2);
  return rho[4] + rho[5] + rho[6];
}

}  // namespace karvo::data
