// DIIS: once the commutator error E = F D S - S D F, taken over the
// orthonormal functions, is below SODIIS, F is replaced by the combination
// sum_J c_J F_J of the stored Fock matrices whose combined error is least:
// minimise |sum c_J E_J|^2 under sum c_J = 1, the bordered system
// [0 -1; -1 B] (lambda, c) = (-1, 0), B(J, K) = Tr(E_J E_K).
#include <cmath>
#include <span>

#include "modules/dolvask/dolvask.h"
#include "modules/dolvask/sislin.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::dolvask {

void DIISERR(const DFA& df, const SQ& W, double* V) {
  const int n = df.n;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) W(i, j) = 0.0;
  ST.INTS.rewind();
  ST.INTS.read_block(*ST.ONE, [&](int i, int j, double v) { W(i - 1, j - 1) += v; });
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) W(j, i) = W(i, j);
  // W = D S, then W = F W, column by column on every core.
  (void)V;
  rt::parallel_for(n, [&](int64_t hh) {
    const int h = int(hh);
    double* v = column_scratch(n);
    for (int m = 0; m < n; ++m) v[m] = W(m, h);
    for (int k = 0; k < n; ++k) {
      double t = 0.0;
      for (int m = 0; m < n; ++m) t += df.D(k, m) * v[m];
      W(k, h) = t;
    }
  });
  rt::parallel_for(n, [&](int64_t hh) {
    const int h = int(hh);
    double* v = column_scratch(n);
    for (int m = 0; m < n; ++m) v[m] = W(m, h);
    for (int k = 0; k < n; ++k) {
      double t = 0.0;
      for (int m = 0; m < n; ++m) t += df.F(k, m) * v[m];
      W(k, h) = t;
    }
  });
  // E = FDS - (FDS)^T
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      W(i, j) -= W(j, i);
      if (i < j) W(j, i) = -W(i, j);
    }
}

// The coefficients of the b vectors in ds.X(1..b), the multiplier in ds.X(0);
// IERR of the solver, 0 on success.
int DIISSOL(DIIS_STATE& ds, int b) {
  const int m = b + 1;
  auto A = [&](int i, int k) -> double& { return ds.A[std::size_t(i) + std::size_t(m) * std::size_t(k)]; };
  auto solve = [&](double scale) {
    A(0, 0) = 0.0;
    for (int k = 1; k < m; ++k) A(0, k) = A(k, 0) = -1.0;
    for (int J = 1; J < m; ++J)
      for (int K = 1; K < m; ++K)
        A(J, K) = scale * (J == K ? 1.02 * ds.Bel(J - 1, J - 1) : J > K ? ds.Bel(J - 1, K - 1) : ds.Bel(K - 1, J - 1));
    ds.RHS[0] = -1.0;
    for (int k = 1; k < m; ++k) ds.RHS[std::size_t(k)] = 0.0;
    int ierr = 0;
    SISLIN(ds.A.data(), ds.X.data(), ds.RHS.data(), m, ierr, SISLIN_PIVOT_DIIS);
    return ierr;
  };
  // B's elements go as the square of the error, so close to convergence the
  // pivots fall below the absolute limit though the vectors are independent.
  // The coefficients do not change when B is scaled, so such a system is
  // solved again with B over its largest diagonal magnitude; only a system
  // singular at that scale fails.
  int ierr = solve(1.0);
  if (ierr == 0) return 0;
  double big = 0.0;
  for (int J = 0; J < b; ++J) big = std::fmax(big, std::fabs(ds.Bel(J, J)));
  return big > 0.0 ? solve(1.0 / big) : ierr;
}

void DIISSTP(const SQ& W) {
  DIIS_STATE& ds = ST.DS;
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO, b = ds.NDIIS;
  const DFA df = df_array();
  rt::UnitFile& u = *ST.F12;
  auto trace = [&]() {
    double t = 0.0;
    for (int i = 0; i < nmo; ++i)
      for (int k = 0; k < nmo; ++k) t += W(i, k) * W(k, i);
    return t;
  };

  // Each record taken whole into a row, then put in place.
  double* row = column_scratch(n);
  // Earlier errors come back into the lower triangle, under E' of this one.
  for (int J = 0; J < b - 1; ++J) {
    for (int i = 0; i < nmo; ++i) {
      u.read().r8(std::span<double>(row, std::size_t(i) + 1));
      for (int k = 0; k <= i; ++k) W(i, k) = row[k];
    }
    ds.Bel(b - 1, J) = trace();
    u.skip(n);
  }
  for (int i = 0; i < nmo; ++i)
    for (int k = 0; k <= i; ++k) W(i, k) = -W(k, i);
  ds.Bel(b - 1, b - 1) = trace();

  rt::RecordWriter w;
  for (int i = 0; i < nmo; ++i) {
    w.clear();
    for (int k = 0; k <= i; ++k) w.r8(W(i, k));
    u.write(w);
  }
  for (int i = 0; i < n; ++i) {
    w.clear();
    for (int k = i; k < n; ++k) w.r8(df.FOCK(i, k));
    u.write(w);
  }

  if (DIISSOL(ds, b) != 0) {
    rt::lprint("ERRORE NELLA SOLUZIONE DEL SISTEMA DIIS");
    frame::ARRESTO();
  }

  for (int k = 0; k < n; ++k)
    for (int i = 0; i <= k; ++i) df.FOCK(i, k) = 0.0;
  u.rewind();
  for (int J = 0; J < b; ++J) {
    u.skip(nmo);
    for (int i = 0; i < n; ++i) {
      u.read().r8(std::span<double>(row, std::size_t(n - i)));
      for (int k = i; k < n; ++k) W(i, k) = row[k - i];
    }
    const double c = ds.X[std::size_t(J) + 1];
    for (int k = 0; k < n; ++k)
      for (int i = 0; i <= k; ++i) df.FOCK(i, k) += c * W(i, k);
  }
}

void DIISDRV() {
  DIIS_STATE& ds = ST.DS;
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO;
  const DFA df = df_array();
  const SQ W = coef(), X = xmat();
  double* V = ST.R.W2;

  DIISERR(df, W, V);
  // E' = X E X^T: W X^T on the first NMO columns, then X W on the first NMO rows.
  rt::parallel_for(n, [&](int64_t jj) {
    const int j = int(jj);
    double* v = column_scratch(n);
    for (int k = 0; k < n; ++k) v[k] = W(j, k);
    for (int m = 0; m < nmo; ++m) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += v[k] * X(m, k);
      W(j, m) = t;
    }
  });
  rt::parallel_for(nmo, [&](int64_t jj) {
    const int j = int(jj);
    double* v = column_scratch(n);
    for (int k = 0; k < n; ++k) v[k] = W(k, j);
    for (int m = 0; m < nmo; ++m) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += X(m, k) * v[k];
      W(m, j) = t;
    }
  });
  double e = nmo > 0 ? W(0, 0) : 0.0;
  for (int j = 0; j < nmo; ++j)
    for (int i = 0; i < nmo; ++i) e = std::fabs(W(i, j)) > e ? std::fabs(W(i, j)) : e;
  ds.EDIIS = e;

  if (!ds.ON) {
    ds.ON = ST.SET.SODIIS > e && e > 1e-10;
    if (!ds.ON) return;
  }
  if (e <= 1e-10) {
    ds.ON = false;
    ds.NDIIS = 0;
    return;
  }
  if (++ds.NDIIS >= MAXDIIS) {
    rt::lprint("LIMITE ITERAZIONI DIIS ", MAXDIIS, " RAGGIUNTO");
    rt::lprint("RICOMINCIO DA 1");
    ds.NDIIS = 1;
  }
  ST.F12->rewind();
  DIISSTP(W);
}

}  // namespace karvo::dolvask
