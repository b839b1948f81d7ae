#include "analysis/data/density_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/data/block_kernels.h"
#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

[[noreturn]] void fail(const char* msg) {
  std::printf("%s\n", msg);
  rt::stop(1);
}

bool deriv_ok(int DERIV) { return DERIV >= 0 && DERIV <= 3; }

bool mos_allocated() {
  const Vespilo& V = VESPILO;
  return !V.mos.C0.empty() &&
         V.mos.C0.size() >= std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NMOTOT);
}

bool dm_allocated(const std::vector<double>& D) { return !D.empty() && D.size() >= ntri(); }

template <class V>
void grow(V& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

void dots(int rows, int n, int ld, const double* x, const double* y, double w, double* acc) {
  if (block_path_avx2())
    blockk::dots_avx2(rows, n, ld, x, y, w, acc);
  else
    blockk::dots_portable(rows, n, ld, x, y, w, acc);
}

// The selected orbitals of [from, to) as rows of coefficients,
// C[mu * M + m] = C0(mu, occ[m]), followed by the same by orbitals,
// C[nb M + m * nb + mu]; returns M.
int gather_orbitals(int from, int to, std::vector<int>& occ, AlignedVector<double>& C) {
  const Vespilo& V = VESPILO;
  const std::vector<int>& sel = V.mos.SEL;
  const int nb = V.counts.NBASIS;
  grow(occ, std::size_t(std::max(to - from, 0)));
  int M = 0;
  for (int m = from; m < to; ++m)
    if (std::size_t(m) < sel.size() && sel[m] != 0) occ[M++] = m;
  grow(C, 2 * std::size_t(nb) * M);
  double* T = C.data() + std::size_t(nb) * M;
  for (int j = 0; j < M; ++j) {
    const double* c = V.mos.C0.data() + std::size_t(nb) * occ[j];
    for (int mu = 0; mu < nb; ++mu) C[std::size_t(mu) * M + j] = T[std::size_t(j) * nb + mu] = c[mu];
  }
  return M;
}

// The packed triangle D as a full symmetric matrix; key holds the triangle
// F was made from, so that calls on small blocks unpack only what changed.
void unpack(const std::vector<double>& D, AlignedVector<double>& F, std::vector<double>& key) {
  const int nb = VESPILO.counts.NBASIS;
  const std::size_t n = ntri();
  if (key.size() == n && F.size() >= std::size_t(nb) * nb &&
      (n == 0 || std::memcmp(key.data(), D.data(), n * sizeof(double)) == 0))
    return;
  key.assign(D.begin(), D.begin() + n);
  grow(F, std::size_t(nb) * nb);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j) F[std::size_t(i) * nb + j] = F[std::size_t(j) * nb + i] = D[pk(i, j)];
}

// Component k of a product f g is the sum over LEIBNIZ's terms (a, b) of
// coef f_a g_b.  Both sums below are symmetric in (a, b) (f = g for the
// orbitals; D symmetric for the matrix), so each unordered pair is taken
// once, with a <= b: then a is of order 0 or 1.
template <class Sum>
void for_each_pair(int nc, const Sum& sum) {
  for (int k = 0; k < nc; ++k)
    for (int t = LEIBNIZ.start[k]; t < LEIBNIZ.start[k + 1]; ++t) {
      const int a = LEIBNIZ.a[t], b = LEIBNIZ.b[t];
      if (a > b) continue;
      sum(k, a, b, a == b ? LEIBNIZ.coef[t] : 2.0 * LEIBNIZ.coef[t]);
    }
}

// acc[k * LD + p] += w sum_m (component k of psi_m^2) at the points of B,
// psi_m = sum_mu C[mu * M + m] phi_mu.  The density alone is the sum of the
// squares.  With derivatives, a pair of components (a, b) sums
// sum_m psi_a,m psi_b,m = sum_mu phi_b,mu q_a,mu with q_a = C (C^T phi_a),
// the orbitals' density matrix times phi_a (without forming it): the first
// form for two first derivatives, the second where b is of higher order, so
// that only the components of order 0 and 1 are transformed.
void add_orbital_squares(const BasisBlock& B, const double* C, int M, double w, double* acc,
                         DensityWorkspace& W) {
  const int nc = B.ncomp, LD = B.LD, nb = B.nbasis;
  const int npsi = nc >= 10 ? 4 : 1, nq = nc >= 20 ? 4 : 1;
  grow(W.prod, (std::size_t(npsi) * M + std::size_t(nq) * nb) * LD);
  double* psi = W.prod.data();
  double* q = psi + std::size_t(npsi) * M * LD;
  for (int a = 0; a < npsi; ++a)
    block_product(M, nb, LD, C, M, B.row(a, 0), LD, psi + std::size_t(a) * M * LD, LD);
  if (nc == 1) {
    dots(M, LD, LD, psi, psi, w, acc);
    return;
  }
  for (int a = 0; a < nq; ++a)
    block_product(nb, M, LD, C + std::size_t(nb) * M, nb, psi + std::size_t(a) * M * LD, LD,
                  q + std::size_t(a) * nb * LD, LD);
  for_each_pair(nc, [&](int k, int a, int b, double c) {
    double* out = acc + std::size_t(k) * LD;
    if (a == 0 || b >= 4)
      dots(nb, LD, LD, q + std::size_t(a) * nb * LD, B.row(b, 0), w * c, out);
    else
      dots(M, LD, LD, psi + std::size_t(a) * M * LD, psi + std::size_t(b) * M * LD, w * c, out);
  });
}

// acc[k * LD + p] += w sum_{i,j} D(i, j) (component k of phi_i phi_j) at the
// points of B, D full: sum_i phi_b,i (D phi_a)_i over the pairs a <= b, so D
// multiplies the components of order 0 and 1 only.
void add_matrix_density(const BasisBlock& B, const double* D, double w, double* acc,
                        DensityWorkspace& W) {
  const int nc = B.ncomp, LD = B.LD, nb = B.nbasis;
  const int nd = nc >= 10 ? 4 : 1;
  grow(W.prod, std::size_t(nd) * nb * LD);
  double* dphi = W.prod.data();
  for (int a = 0; a < nd; ++a)
    block_product(nb, nb, LD, D, nb, B.row(a, 0), LD, dphi + std::size_t(a) * nb * LD, LD);
  for_each_pair(nc, [&](int k, int a, int b, double c) {
    dots(nb, LD, LD, dphi + std::size_t(a) * nb * LD, B.row(b, 0), w * c,
         acc + std::size_t(k) * LD);
  });
}

// Calls f(p0, n, B) for the blocks of the np points, B filled with nc
// components.
template <class F>
void by_blocks(const double* X, const double* Y, const double* Z, int np, int nc,
               DensityWorkspace& W, const F& f) {
  for (int p0 = 0; p0 < np; p0 += DENSITY_BLOCK) {
    const int n = std::min(DENSITY_BLOCK, np - p0);
    GAUVAL_BLOCK(X + p0, Y + p0, Z + p0, n, nc, W.basis);
    f(p0, n, W.basis);
  }
}

double* cleared(AlignedVector<double>& a, int nc, int LD) {
  grow(a, std::size_t(nc) * LD);
  std::fill(a.begin(), a.begin() + std::size_t(nc) * LD, 0.0);
  return a.data();
}

// RHO[k * np + p0 + p] = acc[k * LD + p].
void put(const double* acc, int nc, int LD, int np, int p0, int n, double* RHO) {
  for (int k = 0; k < nc; ++k) std::copy(acc + std::size_t(k) * LD, acc + std::size_t(k) * LD + n, RHO + std::size_t(k) * np + p0);
}

// RHO = alpha + beta, SPIN = alpha - beta.
void put_spins(const double* a, const double* b, int nc, int LD, int np, int p0, int n,
               double* RHO, double* SPIN) {
  for (int k = 0; k < nc; ++k)
    for (int p = 0; p < n; ++p) {
      const std::size_t s = std::size_t(k) * LD + p, r = std::size_t(k) * np + p0 + p;
      RHO[r] = a[s] + b[s];
      SPIN[r] = a[s] - b[s];
    }
}

}  // namespace

DensityWorkspace& thread_density_workspace() {
  static thread_local DensityWorkspace W;
  return W;
}

void block_product(int M, int K, int n, const double* A, int lda, const double* B, int ldb,
                   double* C, int ldc) {
  if (block_path_avx2())
    blockk::gemm_avx2(M, K, n, A, lda, B, ldb, C, ldc);
  else
    blockk::gemm_portable(M, K, n, A, lda, B, ldb, C, ldc);
}

void RODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV, DensityWorkspace& W) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data");
  if (!dm_allocated(V.dm0.D0)) fail("***ERROR: density matrix not allocated");
  if (!deriv_ok(DERIV)) fail("# RODRDM: derivative not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  unpack(V.dm0.D0, W.dm, W.dm_key);
  by_blocks(X, Y, Z, np, nc, W, [&](int p0, int n, const BasisBlock& B) {
    double* acc = cleared(W.acc, nc, B.LD);
    add_matrix_density(B, W.dm.data(), 2.0, acc, W);
    put(acc, nc, B.LD, np, p0, n, RHO);
  });
}

void RODRMO_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV, DensityWorkspace& W) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data");
  if (!mos_allocated()) fail("***ERROR: MOs not allocated");
  if (!deriv_ok(DERIV)) fail("# RODRMO: derivative not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  const int M = gather_orbitals(0, V.counts.NOCC, W.occ, W.coef);
  by_blocks(X, Y, Z, np, nc, W, [&](int p0, int n, const BasisBlock& B) {
    double* acc = cleared(W.acc, nc, B.LD);
    add_orbital_squares(B, W.coef.data(), M, 2.0, acc, W);
    put(acc, nc, B.LD, np, p0, n, RHO);
  });
}

void URODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                   double* SPIN, int DERIV, DensityWorkspace& W) {
  const Vespilo& V = VESPILO;
  if (!V.counts.UNR) fail("***ERROR: not unrestricted data");
  if (!dm_allocated(V.dm0.D0) || !dm_allocated(V.dm0.D0B))
    fail("***ERROR: alpha and beta dens mat not allocated");
  if (!deriv_ok(DERIV)) fail("# URODRDM: derivative not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  unpack(V.dm0.D0, W.dm, W.dm_key);
  unpack(V.dm0.D0B, W.dmb, W.dmb_key);
  by_blocks(X, Y, Z, np, nc, W, [&](int p0, int n, const BasisBlock& B) {
    double* a = cleared(W.acc, nc, B.LD);
    double* b = cleared(W.accb, nc, B.LD);
    add_matrix_density(B, W.dm.data(), 1.0, a, W);
    add_matrix_density(B, W.dmb.data(), 1.0, b, W);
    put_spins(a, b, nc, B.LD, np, p0, n, RHO, SPIN);
  });
}

void URODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                 double* SPIN, int DERIV, DensityWorkspace& W) {
  const Vespilo& V = VESPILO;
  if (!V.counts.UNR) fail("***ERROR: not unrestricted data");
  if (!deriv_ok(DERIV)) fail("# URODR: DERIV value not allowed");
  const int nc = NCOMP_OF_DERIV[DERIV];
  const int na = V.counts.NOCCA, nbeta = V.counts.NOCCB;
  const int Ma = gather_orbitals(0, na, W.occ, W.coef);
  const int Mb = gather_orbitals(na, na + nbeta, W.occ, W.coefb);
  by_blocks(X, Y, Z, np, nc, W, [&](int p0, int n, const BasisBlock& B) {
    double* a = cleared(W.acc, nc, B.LD);
    double* b = cleared(W.accb, nc, B.LD);
    add_orbital_squares(B, W.coef.data(), Ma, 1.0, a, W);
    add_orbital_squares(B, W.coefb.data(), Mb, 1.0, b, W);
    put_spins(a, b, nc, B.LD, np, p0, n, RHO, SPIN);
  });
}

void RODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO, int DERIV,
                DensityWorkspace& W) {
  if (VESPILO.switches.USE_DM)
    RODRDM_BLOCK(X, Y, Z, np, RHO, DERIV, W);
  else
    RODRMO_BLOCK(X, Y, Z, np, RHO, DERIV, W);
}

void URODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  double* SPIN, int DERIV, DensityWorkspace& W) {
  if (VESPILO.switches.USE_DM)
    URODRDM_BLOCK(X, Y, Z, np, RHO, SPIN, DERIV, W);
  else
    URODR_BLOCK(X, Y, Z, np, RHO, SPIN, DERIV, W);
}

void RODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* LAP,
                 DensityWorkspace& W, double* RHO, double* SPIN) {
  const std::size_t n10 = 10 * std::size_t(std::max(np, 0));
  if (!RHO) {
    grow(W.rhox, n10);
    RHO = W.rhox.data();
  }
  if (VESPILO.counts.RCS) {
    RODR_BLOCK(X, Y, Z, np, RHO, 2, W);
  } else {
    if (!SPIN) {
      grow(W.spinx, n10);
      SPIN = W.spinx.data();
    }
    URODRX_BLOCK(X, Y, Z, np, RHO, SPIN, 2, W);
  }
  for (int p = 0; p < np; ++p) LAP[p] = RHO[4 * std::size_t(np) + p] + RHO[5 * std::size_t(np) + p] + RHO[6 * std::size_t(np) + p];
}

void RODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV) {
  RODRDM_BLOCK(X, Y, Z, np, RHO, DERIV, thread_density_workspace());
}
void RODRMO_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  int DERIV) {
  RODRMO_BLOCK(X, Y, Z, np, RHO, DERIV, thread_density_workspace());
}
void URODRDM_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                   double* SPIN, int DERIV) {
  URODRDM_BLOCK(X, Y, Z, np, RHO, SPIN, DERIV, thread_density_workspace());
}
void URODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                 double* SPIN, int DERIV) {
  URODR_BLOCK(X, Y, Z, np, RHO, SPIN, DERIV, thread_density_workspace());
}
void RODR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                int DERIV) {
  RODR_BLOCK(X, Y, Z, np, RHO, DERIV, thread_density_workspace());
}
void URODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* RHO,
                  double* SPIN, int DERIV) {
  URODRX_BLOCK(X, Y, Z, np, RHO, SPIN, DERIV, thread_density_workspace());
}
void RODRX_BLOCK(const double* X, const double* Y, const double* Z, int np, double* LAP,
                 double* RHO, double* SPIN) {
  RODRX_BLOCK(X, Y, Z, np, LAP, thread_density_workspace(), RHO, SPIN);
}

}  // namespace karvo::data
