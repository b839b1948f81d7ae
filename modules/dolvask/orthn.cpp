// Canonical orthonormalisation of the symmetry-adapted functions, sub-block
// by sub-block: S' = X S X^T, S' = U s U^T, new functions U s^-1/2 of the
// eigenvalues above SODILI.
#include <cmath>
#include <string>

#include "modules/dolvask/dolvask.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::dolvask {

void JORTHN() {
  const COUNTS& c = ST.CNT;
  const SETTINGS& s = ST.SET;
  const int n = c.NBASIS;
  const DFA df = df_array();
  const SQ S = df.fock(), C = coef(), X = xmat();

  // The products on every core, each element its own sum in the order of
  // one thread.  T1 = S X^T, row by row, into COEF.
  rt::parallel_for(n, [&](int64_t ii) {
    const int i = int(ii);
    double* w1 = column_scratch(n);
    for (int k = 0; k < n; ++k) w1[k] = df.F(k, i);
    for (int m = 0; m < n; ++m) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += X(m, k) * w1[k];
      C(i, m) = t;
    }
  });
  // S' = X T1, upper triangle, over S.
  rt::parallel_for(n, [&](int64_t ii) {
    const int i = int(ii);
    for (int m = 0; m <= i; ++m) {
      double t = 0.0;
      for (int k = 0; k < n; ++k) t += X(i, k) * C(k, m);
      S(m, i) = t;
    }
  });
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) C(i, j) = i == j ? 1.0 : 0.0;

  const bool print = s.OVERLAP_PRINT != 0;
  if (print) out("\n\n AUTOVALORI MATRICE DI OVERLAP\n");
  int t = 0, f = 0;
  for (int b = 0; b < c.NBLK; ++b)
    for (int cmp = 1; cmp <= c.BLKCMP[std::size_t(b)]; ++cmp, ++t) {
      if (print)
        out("\n BLOCCO N." + rt::fmt_i(t + 1, 4) + " TIPO " + c.BLKLAB[std::size_t(b)] + "-" + rt::fmt_i(cmp, 1) +
            "\n");
      const int d = ST.R.NSUB[t];
      if (d == 0) continue;
      const int l = f + d - 1;
      double g = 0.0;
      for (int k = f; k <= l; ++k)
        for (int m = l + 1; m < n; ++m) g = std::fmax(g, std::fabs(S(k, m)));
      if (g > 1.0e-10 && s.GAUMOS == 0)
        stop_with("\n ERRORI IN JORTHN: BLOCCHI EXTRADIAGONALI <> 0" + rt::fmt_e(g, 10, 3) + "\n");

      EIG_UPPER(&S(f, f), &C(f, f), d, n, ST.R.EORB, ST.R.W1, ST.R.W2);

      for (int i = f; i < l; ++i) {
        int p = i;
        for (int k = i + 1; k <= l; ++k)
          if (S(k, k) < S(p, p)) p = k;
        if (p == i) continue;
        std::swap(S(i, i), S(p, p));
        for (int r = f; r <= l; ++r) std::swap(C(r, i), C(r, p));
      }
      if (print) {
        rt::Items it;
        for (int k = f; k <= l; ++k) {
          ST.R.EORB[k] = S(k, k);
          it << S(k, k);
        }
        rt::fprint("(1X,4F19.13)", it);
      }
      for (int k = f; k <= l; ++k) {
        const double lambda = S(k, k);
        if (lambda < -1.0e-10) stop_with("\n ERRORI IN JORTHN: AUTOVALORI OVERLAP NEGATIVI\n");
        // A vanishing norm is never scaled; SELORB drops that function.
        if (lambda == 0.0) continue;
        const double scale = 1.0 / std::sqrt(std::fabs(lambda));
        for (int r = f; r <= l; ++r) C(r, k) *= scale;
      }
      f = l + 1;
    }

  SELORB();

  rt::RecordWriter w;
  w.i4(c.NMO).i4(c.NOCC).i4(c.NSUBBLK);
  for (int k = 0; k < c.NSUBBLK; ++k) w.i4(ST.R.NSUB[k]);
  ST.F3->write(w);

  // XMAT = COEF^T XMAT on the kept functions, column by column.
  rt::parallel_for(n, [&](int64_t ii) {
    const int i = int(ii);
    double* w1 = column_scratch(n);
    for (int j = 0; j < n; ++j) w1[j] = X(j, i);
    for (int k = 0; k < c.NMO; ++k) {
      double v = 0.0;
      for (int j = 0; j < n; ++j) v += w1[j] * C(j, k);
      X(k, i) = v;
    }
  });
}

// EIGOV, the sorted overlap eigenvalues, stands on the diagonal of S'.
void SELORB() {
  COUNTS& c = ST.CNT;
  const SETTINGS& s = ST.SET;
  const int n = c.NBASIS;
  const SQ S = df_array().fock(), C = coef();
  auto eig = [&](int i) { return S(i, i); };
  double* OCC = ST.R.OCC;
  int32_t* NSUB = ST.R.NSUB;

  out(s.CENOTA ? "\n\n DIMENSIONE E OCCUPAZIONE BLOCCHI DI SIMMETRIA\n\n" : "\n\n DIMENSIONE BLOCCHI DI SIMMETRIA\n\n");
  int t = 0, j = 0, e = 0;
  for (int b = 0; b < c.NBLK; ++b)
    for (int cmp = 1; cmp <= c.BLKCMP[std::size_t(b)]; ++cmp, ++t) {
      const int old = NSUB[t];
      int k = 0;
      for (int i = j; i < j + old; ++i) {
        if (OCC[i] > 0.0) ++k;
        if (!(eig(i) > s.SODILI)) --NSUB[t];
      }
      std::string line = " BLOCCO N." + rt::fmt_i(t + 1, 3) + " TIPO " + c.BLKLAB[std::size_t(b)] + "-" +
                         rt::fmt_i(cmp, 1) + ":" + rt::fmt_i(old, 4) + " ORB.SIMM.," + rt::fmt_i(NSUB[t], 4);
      line += s.CENOTA ? " ORB.MO.," + rt::fmt_i(k, 4) + " ORB.OCC.\n" : std::string(" ORB.MO.\n");
      out(line);
      if (NSUB[t] < k) stop_with("\n ORBITALI NON SUFFICIENTI PER OCCUPAZIONE\n");
      for (int i = 0; i < NSUB[t]; ++i) OCC[e + i] = i < k ? 1.0 : 0.0;
      e += NSUB[t];
      j += old;
    }
  c.NMO = e;
  for (int i = c.NMO; i < n; ++i) OCC[i] = 0.0;
  out("\n NO. TOTALE DI ORBITALI MOLECOLARI......=" + rt::fmt_i(c.NMO, 4) + "\n" +
      " NO. TOTALE DI ORBITALI OCCUPATI........=" + rt::fmt_i(c.NOCC, 4) + "\n");
  // The aufbau rule fills NOCC of the kept orbitals.
  if (c.NOCC > c.NMO) stop_with("\n ORBITALI NON SUFFICIENTI PER OCCUPAZIONE\n");
  if (c.NMO == n) return;
  int d = 0;
  for (int i = 0; i < n; ++i)
    if (eig(i) > s.SODILI) {
      if (d != i)
        for (int r = 0; r < n; ++r) C(r, d) = C(r, i);
      ++d;
    }
}

}  // namespace karvo::dolvask
