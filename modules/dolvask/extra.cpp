// Extrapolation of the occupied orbitals: every iteration's occupied
// columns go to the history file (unit 32); at a listed iteration each
// coefficient is replaced by Wynn's epsilon extrapolant eps_4^0 of its last
// five iterates x0 .. x4,
//   eps_{-1}^(j) = 0,  eps_0^(j) = x_j,
//   eps_{k+1}^(j) = eps_{k-1}^(j+1) + 1 / (eps_k^(j+1) - eps_k^(j) + 1e-14).
// The columns of COEF from NOCC on serve as the five blocks C1 .. C5.
#include <cmath>
#include <span>
#include <utility>

#include "modules/dolvask/dolvask.h"

namespace karvo::dolvask {

namespace {

constexpr double kShift = 1e-14;

}  // namespace

void EPSALG(const SQ& C, int nocc, int iter) {
  const int n = C.n;
  const std::size_t len = std::size_t(n) * std::size_t(nocc);
  double* c1 = C.a;
  double* c2 = c1 + len;
  double* c3 = c2 + len;
  double* c4 = c3 + len;
  double* c5 = c4 + len;
  rt::UnitFile& u = *ST.F32;

  // Phase: the largest coefficient of each occupied orbital positive.
  for (int i = 0; i < nocc; ++i) {
    double* col = c1 + std::size_t(n) * std::size_t(i);
    int d = 0;
    for (int r = 1; r < n; ++r)
      if (std::fabs(col[r]) > std::fabs(col[d])) d = r;
    if (n == 0 || col[d] == 0.0) continue;
    const double s = col[d] / std::fabs(col[d]);
    for (int r = 0; r < n; ++r) col[r] *= s;
  }
  rt::RecordWriter w;
  for (int i = 0; i < nocc; ++i) {
    w.clear();
    w.r8(std::span<const double>(c1 + std::size_t(n) * std::size_t(i), std::size_t(n)));
    u.write(w);
  }

  ST.IT.EXTRA_FLAG = 1;
  for (int t : ST.SET.EXTRA_LIST)
    if (t == iter) ST.IT.EXTRA_FLAG = 2;
  if (ST.IT.EXTRA_FLAG == 1) return;

  // The five iterates, x0 (oldest) .. x4 (just written), one per block.
  u.backspace(5 * nocc);
  double* x[5] = {c1, c2, c3, c4, c5};
  for (double* block : x)
    for (int i = 0; i < nocc; ++i)
      u.read().r8(std::span<double>(block + std::size_t(n) * std::size_t(i), std::size_t(n)));

  // Element by element the table is built while its newest eps_k^0 is not
  // negligible; a coefficient that starts at zero stays zero.  A column of
  // the table that has converged exactly (equal neighbours: the shift is
  // lost next to 1e14) makes the next ones infinite or NaN; the element then
  // takes the newest finite entry of an even column, eps_2 or else x4.
  for (std::size_t e = 0; e < len; ++e) {
    const double x0 = c1[e], x1 = c2[e], x2 = c3[e], x3 = c4[e], x4 = c5[e];
    double e0 = x0, e11 = 0.0, e12 = 0.0, e21 = 0.0, e22 = 0.0, e31 = 0.0, e13 = 0.0;
    double best = x4;
    auto live = [&] { return std::fabs(e0) > kShift; };
    auto inv = [](double a, double b) { return 1.0 / (a + kShift - b); };
    auto even = [&](double v) {
      if (std::isfinite(v)) best = v;
      return v;
    };
    do {
      if (!live()) break;
      e0 = inv(x1, x0);                 // eps_1^0
      if (!live()) break;
      e11 = inv(x2, x1);                // eps_1^1
      if (!live()) break;
      e0 = even(x1 + inv(e11, e0));     // eps_2^0
      if (!live()) break;
      e12 = inv(x3, x2);                // eps_1^2
      if (!live()) break;
      e21 = even(x2 + inv(e12, e11));   // eps_2^1
      if (!live()) break;
      e0 = e11 + inv(e21, e0);          // eps_3^0
      if (!live()) break;
      e13 = inv(x4, x3);                // eps_1^3
      if (!live()) break;
      e22 = even(x3 + inv(e13, e12));   // eps_2^2
      if (!live()) break;
      e31 = e12 + inv(e22, e21);        // eps_3^1
      if (!live()) break;
      e0 = e21 + inv(e31, e0);          // eps_4^0
    } while (false);
    c1[e] = std::isfinite(e0) ? e0 : best;
  }
}

void EXTRAMO() {
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO;
  const SQ C = coef();
  double* label = ST.R.W1;
  const double* OCC = ST.R.OCC;
  auto swap_columns = [&](int a, int b) {
    for (int r = 0; r < n; ++r) std::swap(C(r, a), C(r, b));
  };

  for (int k = 0; k < nmo; ++k) label[k] = k;
  int i = 0;
  for (int k = 0; k < nmo; ++k)
    if (OCC[k] != 0.0) {
      std::swap(label[i], label[k]);
      swap_columns(i, k);
      ++i;
    }
  EPSALG(C, i, ST.IT.ITER);
  for (int l = 0; l + 1 < nmo; ++l) {
    int c = l;
    for (int k = l + 1; k < nmo; ++k)
      if (label[k] < label[c]) c = k;
    if (c == l) continue;
    std::swap(label[l], label[c]);
    swap_columns(l, c);
  }
}

}  // namespace karvo::dolvask
