// The block diagonaliser: F' = X F X^T falls apart into the symmetry
// sub-blocks, each diagonalised on its own; C = X^T U.
#include <mutex>
#include <utility>
#include <vector>

#include "analysis/data/linalg.h"
#include "modules/dolvask/dolvask.h"
#include "runtime/parallel.h"

namespace karvo::dolvask {

// The eigensolver works in the lower triangle; the block is mirrored there
// and what the lower triangle held (the density, in the shared array) waits
// in the upper one.
void EIG_UPPER(double* A, double* V, int m, int ld, double* D, double* E, double* W) {
  auto a = [&](int i, int j) -> double& { return A[std::size_t(i) + std::size_t(ld) * std::size_t(j)]; };
  for (int j = 1; j < m; ++j)
    for (int i = 0; i < j; ++i) std::swap(a(i, j), a(j, i));
  // A copy of V's rows and the rotations of the sweeps wait here, outside
  // the work areas, to be applied on every core.
  static std::vector<double> wk;
  const std::size_t nwk = std::size_t(m) * std::size_t(m) + 64 * std::size_t(m) + 2;
  if (wk.size() < nwk) wk.resize(nwk);
  data::SVDCORE_THREADED(A, V, D, E, W, wk.data(), wk.size(), m, ld, data::Triangle::Lower, data::SVDCORE_EPS_SCF);
  for (int j = 1; j < m; ++j)
    for (int i = 0; i < j; ++i) std::swap(a(i, j), a(j, i));
}

void DIAGBLK() {
  const COUNTS& c = ST.CNT;
  const int n = c.NBASIS, nmo = c.NMO;
  const DFA df = df_array();
  const SQ F = df.fock(), C = coef(), X = xmat();
  double *w1 = ST.R.W1, *EORB = ST.R.EORB, *OCC = ST.R.OCC;
  int32_t* ORDER = ST.R.ORDER;

  // The products on every core, each element its own sum in the order of
  // one thread.  COEF = F X^T, row j from column j of F.
  rt::parallel_for(n, [&](int64_t jj) {
    const int j = int(jj);
    double* v = column_scratch(n);
    for (int k = 0; k < n; ++k) v[k] = df.F(k, j);
    for (int m = 0; m < nmo; ++m) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += v[k] * X(m, k);
      C(j, m) = t;
    }
  });
  // F' = X COEF, upper triangle, over FOCK.
  rt::parallel_for(nmo, [&](int64_t ii) {
    const int i = int(ii);
    for (int r = 0; r <= i; ++r) {
      double t = 0.0;
      for (int j = 0; j < n; ++j) t += X(i, j) * C(j, r);
      F(r, i) = t;
    }
  });
  for (int i = 0; i < nmo; ++i)
    for (int r = 0; r < nmo; ++r) C(r, i) = r == i ? 1.0 : 0.0;

  int v = 0;
  for (int s = 0; s < c.NSUBBLK; ++s) {
    const int m = ST.R.NSUB[s];
    if (m == 0) continue;
    EIG_UPPER(&F(v, v), &C(v, v), m, n, EORB, ST.R.W1, ST.R.W2);
    for (int l = v; l < v + m - 1; ++l) {
      int p = l;
      for (int k = l + 1; k < v + m; ++k)
        if (F(k, k) < F(p, p)) p = k;
      if (p == l) continue;
      std::swap(F(l, l), F(p, p));
      for (int r = v; r < v + m; ++r) std::swap(C(r, l), C(r, p));
    }
    v += m;
  }
  for (int i = 0; i < nmo; ++i) EORB[i] = F(i, i);

  if (ST.SET.CENOTA == 0) {
    for (int i = 0; i < nmo; ++i) {
      OCC[i] = 0.0;
      w1[i] = EORB[i];
      ORDER[i] = i;
    }
    for (int l = 0; l + 1 < nmo; ++l) {
      int p = l;
      for (int k = l + 1; k < nmo; ++k)
        if (w1[k] < w1[p]) p = k;
      std::swap(w1[l], w1[p]);
      std::swap(ORDER[l], ORDER[p]);
    }
    for (int k = 0; k < c.NOCC; ++k) OCC[ORDER[k]] = 1.0;
  }

  rt::parallel_for(nmo, [&](int64_t ii) {
    const int i = int(ii);
    double* v = column_scratch(n);
    for (int j = 0; j < nmo; ++j) v[j] = C(j, i);
    for (int k = 0; k < n; ++k) {
      double t = 0.0;
      for (int j = 0; j < nmo; ++j) t += v[j] * X(j, k);
      C(k, i) = t;
    }
  });
}

double* column_scratch(int n) {
  // One column per thread, outside the work areas.
  static std::vector<std::vector<double>> cols;
  static std::mutex m;
  const std::size_t t = std::size_t(rt::thread_index());
  {
    std::lock_guard<std::mutex> g(m);
    if (cols.size() <= t) cols.resize(t + 1);
    if (cols[t].size() < std::size_t(n)) cols[t].resize(std::size_t(n));
    return cols[t].data();
  }
}

}  // namespace karvo::dolvask
