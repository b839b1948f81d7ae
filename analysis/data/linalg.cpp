#include "analysis/data/linalg.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/format.h"
#include "runtime/parallel.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

constexpr double PIVOT_MIN = 2.22e-16;

inline double& el(double* a, int i, int j, int ld) { return a[i + j * ld]; }
inline double el(const double* a, int i, int j, int ld) { return a[i + j * ld]; }

}  // namespace

// ---------------------------------------------------------------- EIGSYM3

namespace {

// Eigenvector of lambda into v: fix one component to 1 and solve the other
// two rows of (A - lambda I) v = 0.  True when an attempt passed the check.
bool eigvec3(const double* A, double lambda, double* v, int& ierr) {
  double M[9];
  for (int k = 0; k < 9; ++k) M[k] = A[k];
  for (int k = 0; k < 3; ++k) M[4 * k] -= lambda;
  auto m = [&](int i, int j) { return M[i + 3 * j]; };

  for (int fixed = 0; fixed < 3; ++fixed) {
    // the two free components and the two rows that determine them
    const int p = fixed == 0 ? 1 : 0;
    const int q = fixed == 2 ? 1 : 2;
    double S[4] = {m(p, p), m(q, p), m(p, q), m(q, q)};
    double b[2] = {-m(p, fixed), -m(q, fixed)};
    double x[2];
    GAUSEL(S, x, b, 2, ierr);
    double w[3];
    w[fixed] = 1.0;
    w[p] = x[0];
    w[q] = x[1];
    const double nrm = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (int r = 0; r < 3; ++r) v[r] = w[r] / nrm;
    if (ierr != 0) continue;
    bool ok = true;
    for (int r = 0; r < 3; ++r) {
      const double av = A[r] * v[0] + A[r + 3] * v[1] + A[r + 6] * v[2];
      if (!(std::fabs(av - lambda * v[r]) <= 1e-4)) ok = false;
    }
    if (ok) return true;
  }
  return false;
}

}  // namespace

int EIGSYM3(const double* A, double& E1, double& E2, double& E3, bool WANTV, double* V, int& IERR) {
  auto a = [&](int i, int j) { return A[(i - 1) + 3 * (j - 1)]; };
  // lambda^3 + C lambda^2 + B lambda + c0
  const double C = -(a(1, 1) + a(2, 2) + a(3, 3));
  const double B = a(3, 3) * (a(1, 1) + a(2, 2)) + a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1) -
                   a(1, 3) * a(3, 1) - a(2, 3) * a(3, 2);
  const double det = a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) -
                     a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
                     a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
  const double c0 = -det;

  const double p = B - C * C / 3.0;
  const double q = 2.0 * C * C * C / 27.0 - B * C / 3.0 + c0;
  const double F = p * p * p / 27.0 + q * q / 4.0;
  if (!(F >= 0.0)) {
    E1 = 2.0 * std::sqrt(-p / 3.0) * std::cos(std::atan2(std::sqrt(-F), -q / 2.0) / 3.0) - C / 3.0;
  } else {
    const double s = std::sqrt(F);
    E1 = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) - C / 3.0;
  }

  // the quadratic left after dividing out E1
  const double Cd = C + E1;
  double Kd = Cd * Cd - 4.0 * (E1 * Cd + B);
  if (std::fabs(Kd) < 1e-8) Kd = 0.0;
  if (E1 != 0.0 && std::fabs(Cd / (2.0 * E1) + 1.0) < 1e-8) Kd = 0.0;  // triple root
  int complex_pair = 0;
  if (Kd >= 0.0) {
    E2 = (std::sqrt(Kd) - Cd) / 2.0;
    E3 = (-Cd - std::sqrt(Kd)) / 2.0;
  } else {
    E2 = -Cd / 2.0;
    E3 = std::sqrt(-Kd) / 2.0;
    complex_pair = 1;
  }

  IERR = 0;
  if (!WANTV) return complex_pair;
  const double lambdas[3] = {E1, E2, E3};
  const int nvec = complex_pair ? 1 : 3;
  bool any_failed = false;
  for (int k = 0; k < nvec; ++k)
    if (!eigvec3(A, lambdas[k], V + 3 * k, IERR)) any_failed = true;
  // a bad first or second vector is as fatal to the callers as the last one
  if (any_failed) IERR = 1;
  return complex_pair;
}

// ----------------------------------------------------------------- GAUSEL

void GAUSEL(double* A, double* X, double* B, int N, int& IERR) {
  for (int i = 0; i < N; ++i) {
    int piv = i;
    for (int j = i + 1; j < N; ++j)
      if (std::fabs(el(A, j, i, N)) > std::fabs(el(A, piv, i, N))) piv = j;
    if (piv != i) {
      for (int k = i; k < N; ++k) std::swap(el(A, i, k, N), el(A, piv, k, N));
      std::swap(B[i], B[piv]);
    }
    const double pv = el(A, i, i, N);
    if (!(std::fabs(pv) >= PIVOT_MIN)) {
      IERR = i + 1;
      for (int k = 0; k < N; ++k) X[k] = 0.0;
      return;
    }
    for (int k = i; k < N; ++k) el(A, i, k, N) /= pv;
    B[i] /= pv;
    for (int j = i + 1; j < N; ++j) {
      const double f = el(A, j, i, N);
      if (f == 0.0) continue;
      for (int k = i; k < N; ++k) el(A, j, k, N) -= f * el(A, i, k, N);
      B[j] -= f * B[i];
    }
  }
  IERR = 0;
  for (int j = N - 1; j >= 0; --j) {
    double s = B[j];
    for (int k = j + 1; k < N; ++k) s -= el(A, j, k, N) * X[k];
    X[j] = s;
  }
}

// ---------------------------------------------------------------- EIGSORT

void EIGSORT(double* A, double* V, int N, int L) {
  for (int i = 0; i < N; ++i) {
    int k = i;
    for (int j = i + 1; j < N; ++j)
      if (el(A, j, j, L) > el(A, k, k, L)) k = j;
    if (k == i) continue;
    std::swap(el(A, i, i, L), el(A, k, k, L));
    for (int r = 0; r < N; ++r) std::swap(el(V, r, i, L), el(V, r, k, L));
  }
}

// ---------------------------------------------------------------- SVDCORE

namespace {

// Householder reduction of the lower triangle of A to the tridiagonal (D, E),
// E[k] coupling rows k-1 and k (E[0] = 0); the reflections are applied to V
// from the right.  Returns the norm estimate max_k |E[k]| + |E[k+1]| + |D[k]|.
// With F (N words) V is left alone: F[j] keeps the factor f of reflection j,
// whose vector stays in column j of A below the diagonal, or -1 for none (f
// is never negative), for apply_reflections.
double tridiagonalise(double* A, double* V, double* D, double* E, double* p, int N, int L, double* F) {
  double w = 0.0;
  double g_prev = 0.0;
  for (int j = 0; j + 2 < N; ++j) {
    double* u = &el(A, 0, j, L);  // u[j+1..N-1], the column below the diagonal
    double t = 0.0;
    for (int i = j + 1; i < N; ++i) t += u[i] * u[i];
    const double g = std::sqrt(t);
    D[j] = el(A, j, j, L);
    E[j + 1] = u[j + 1] >= 0.0 ? -g : g;
    if (F) F[j] = -1.0;
    if (t != 0.0) {
      const double x1 = u[j + 1];
      u[j + 1] -= E[j + 1];
      const double f = 1.0 / (t - x1 * E[j + 1]);
      // H = I - f u u^T; trailing block A := H A H, from p = f A u,
      // q = p - (f/2)(u.p) u, A -= u q^T + q u^T
      // column by column through the lower triangle
      for (int i = j + 1; i < N; ++i) p[i] = 0.0;
      for (int k = j + 1; k < N; ++k) {
        const double* ak = &el(A, 0, k, L);
        double s = ak[k] * u[k];
        for (int i = k + 1; i < N; ++i) {
          p[i] += ak[i] * u[k];
          s += ak[i] * u[i];
        }
        p[k] += s;
      }
      double up = 0.0;
      for (int i = j + 1; i < N; ++i) {
        p[i] *= f;
        up += u[i] * p[i];
      }
      const double h = 0.5 * f * up;
      for (int i = j + 1; i < N; ++i) p[i] -= h * u[i];
      for (int k = j + 1; k < N; ++k) {
        double* ak = &el(A, 0, k, L);
        for (int i = k; i < N; ++i) ak[i] -= u[i] * p[k] + p[i] * u[k];
      }
      if (F) {
        F[j] = f;
      } else {
        // V := V H, with p reused for f V u
        for (int r = 0; r < N; ++r) p[r] = 0.0;
        for (int k = j + 1; k < N; ++k) {
          const double* vk = &el(V, 0, k, L);
          for (int r = 0; r < N; ++r) p[r] += vk[r] * u[k];
        }
        for (int r = 0; r < N; ++r) p[r] *= f;
        for (int k = j + 1; k < N; ++k) {
          double* vk = &el(V, 0, k, L);
          for (int r = 0; r < N; ++r) vk[r] -= p[r] * u[k];
        }
      }
    }
    w = std::fmax(w, g_prev + g + std::fabs(D[j]));
    g_prev = g;
  }
  E[0] = 0.0;
  if (N == 1) {
    D[0] = el(A, 0, 0, L);
    return std::fabs(D[0]);
  }
  D[N - 2] = el(A, N - 2, N - 2, L);
  E[N - 1] = el(A, N - 1, N - 2, L);
  D[N - 1] = el(A, N - 1, N - 1, L);
  const double en = std::fabs(E[N - 1]);
  w = std::fmax(w, en + g_prev + std::fabs(D[N - 2]));
  w = std::fmax(w, en + std::fabs(D[N - 1]));
  return w;
}

// The rows of V that one thread works on, copied out of V into a block of
// their own, row after row: slices of V's columns shared by two threads
// would cross the cache lines between them at every rotation, and along a
// row each rotation of a sweep hands its second element to the next.
struct RowBlock {
  double* v;
  int nr, n;
  double* row(int r) const { return v + std::size_t(r) * std::size_t(n); }
};

// The rows times the reflections kept by tridiagonalise (A, F), four rows
// at a time: each element takes the operations of tridiagonalise's V update
// in order.
void apply_reflections(const double* A, const RowBlock& b, const double* F, int L) {
  const int N = b.n;
  int r = 0;
  for (; r + 4 <= b.nr; r += 4) {
    double *x0 = b.row(r), *x1 = b.row(r + 1), *x2 = b.row(r + 2), *x3 = b.row(r + 3);
    for (int j = 0; j + 2 < N; ++j) {
      const double f = F[j];
      if (f < 0.0) continue;
      const double* u = A + std::size_t(j) * std::size_t(L);
      double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0;
      for (int k = j + 1; k < N; ++k) {
        p0 += x0[k] * u[k];
        p1 += x1[k] * u[k];
        p2 += x2[k] * u[k];
        p3 += x3[k] * u[k];
      }
      p0 *= f;
      p1 *= f;
      p2 *= f;
      p3 *= f;
      for (int k = j + 1; k < N; ++k) {
        x0[k] -= p0 * u[k];
        x1[k] -= p1 * u[k];
        x2[k] -= p2 * u[k];
        x3[k] -= p3 * u[k];
      }
    }
  }
  for (; r < b.nr; ++r) {
    double* x = b.row(r);
    for (int j = 0; j + 2 < N; ++j) {
      const double f = F[j];
      if (f < 0.0) continue;
      const double* u = A + std::size_t(j) * std::size_t(L);
      double p = 0.0;
      for (int k = j + 1; k < N; ++k) p += x[k] * u[k];
      p *= f;
      for (int k = j + 1; k < N; ++k) x[k] -= p * u[k];
    }
  }
}

// Eigenvalue of [[a, e], [e, b]] nearer to b; the upper one on a tie.
double wilkinson_shift(double a, double e, double b) {
  const double d = 0.5 * (a - b);
  const double r = std::hypot(d, e);
  if (r == 0.0) return b;
  return b - e * e / (d > 0.0 ? d + r : d - r);
}

// One implicit QR step with shift s on the block lo..hi of (D, E), the
// rotations accumulated into V, or with rot their c and s in turn kept in
// rot (2 (hi - lo) words) for apply_rotations.
void qr_step(double* D, double* E, double* V, int N, int L, int lo, int hi, double s, double* rot) {
  double x = D[lo] - s;
  double z = E[lo + 1];
  for (int k = lo; k < hi; ++k) {
    const double r = std::hypot(x, z);
    const double c = r == 0.0 ? 1.0 : x / r;
    const double sn = r == 0.0 ? 0.0 : z / r;
    if (k > lo) E[k] = r;
    const double a = D[k], b = E[k + 1], d = D[k + 1];
    D[k] = c * c * a + 2.0 * c * sn * b + sn * sn * d;
    D[k + 1] = sn * sn * a - 2.0 * c * sn * b + c * c * d;
    E[k + 1] = c * sn * (d - a) + (c * c - sn * sn) * b;
    if (k + 1 < hi) {
      x = E[k + 1];
      z = sn * E[k + 2];  // the bulge at (k+2, k)
      E[k + 2] *= c;
    }
    if (rot) {
      rot[2 * (k - lo)] = c;
      rot[2 * (k - lo) + 1] = sn;
      continue;
    }
    for (int i = 0; i < N; ++i) {
      const double vk = el(V, i, k, L), vk1 = el(V, i, k + 1, L);
      el(V, i, k, L) = c * vk + sn * vk1;
      el(V, i, k + 1, L) = c * vk1 - sn * vk;
    }
  }
}

// The rows through the steps kept in buf[0 .. used): each step lo, hi, then
// its rotations as qr_step kept them, taken in qr_step's order; along a row
// the element a rotation leaves in column k + 1 is the next one's first.
void apply_rotations(const RowBlock& b, const double* buf, std::size_t used) {
  for (std::size_t at = 0; at < used;) {
    const int lo = int(buf[at]), hi = int(buf[at + 1]);
    const double* rot = buf + at + 2;
    at += 2 + 2 * std::size_t(hi - lo);
    int r = 0;
    for (; r + 4 <= b.nr; r += 4) {
      double *v0 = b.row(r), *v1 = b.row(r + 1), *v2 = b.row(r + 2), *v3 = b.row(r + 3);
      double x0 = v0[lo], x1 = v1[lo], x2 = v2[lo], x3 = v3[lo];
      for (int k = lo; k < hi; ++k) {
        const double c = rot[2 * (k - lo)], sn = rot[2 * (k - lo) + 1];
        const double y0 = v0[k + 1], y1 = v1[k + 1], y2 = v2[k + 1], y3 = v3[k + 1];
        v0[k] = c * x0 + sn * y0;
        v1[k] = c * x1 + sn * y1;
        v2[k] = c * x2 + sn * y2;
        v3[k] = c * x3 + sn * y3;
        x0 = c * y0 - sn * x0;
        x1 = c * y1 - sn * x1;
        x2 = c * y2 - sn * x2;
        x3 = c * y3 - sn * x3;
      }
      v0[hi] = x0;
      v1[hi] = x1;
      v2[hi] = x2;
      v3[hi] = x3;
    }
    for (; r < b.nr; ++r) {
      double* v = b.row(r);
      double x = v[lo];
      for (int k = lo; k < hi; ++k) {
        const double c = rot[2 * (k - lo)], sn = rot[2 * (k - lo) + 1];
        const double y = v[k + 1];
        v[k] = c * x + sn * y;
        x = c * y - sn * x;
      }
      v[hi] = x;
    }
  }
}

// f(r0, r1) over a fixed partition of the N rows of V for this thread
// count, one part a thread (the partition changes no element's result).
template <class Fn>
void over_rows(int N, Fn&& f) {
  const int items = std::max(1, std::min(rt::thread_count(), N / 16));
  if (items == 1) {
    f(0, N);
    return;
  }
  // Two ints and a reference: small enough for std::function to hold
  // without allocating.
  rt::parallel_for(items, [N, items, &f](std::int64_t a) { f(int(a * N / items), int((a + 1) * N / items)); });
}

// SVDCORE; with WK (NWK >= N^2 + 2 N + 2 words) the work on V is put off
// and done by rows on every core: V's rows wait in the first N^2 words,
// the reflections' factors and then the rotations in the rest.
void svdcore(double* A, double* V, double* D, double* E, double* W, double* WK, std::size_t NWK, int N, int L,
             Triangle tri, double eps) {
  if (N <= 0) return;
  if (tri == Triangle::Upper)
    for (int j = 0; j < N; ++j)
      for (int i = j + 1; i < N; ++i) el(A, i, j, L) = el(A, j, i, L);

  const std::size_t nn = std::size_t(N) * std::size_t(N);
  double* const buf = WK ? WK + nn : nullptr;
  const std::size_t cap = WK ? NWK - nn : 0;
  auto block = [&](int r0, int r1) { return RowBlock{WK + std::size_t(r0) * std::size_t(N), r1 - r0, N}; };

  const double tol = eps * tridiagonalise(A, V, D, E, W, N, L, buf);
  if (WK)
    over_rows(N, [&](int r0, int r1) {
      const RowBlock b = block(r0, r1);
      for (int k = 0; k < N; ++k)
        for (int r = r0; r < r1; ++r) b.row(r - r0)[k] = el(V, r, k, L);
      apply_reflections(A, b, buf, L);
    });

  std::size_t used = 0;
  const long max_sweeps = 30L * N;
  long sweeps = 0;
  for (int u = N - 1; u >= 0; --u) {
    // written so that a NaN never counts as converged
    while (u > 0 && !(std::fabs(E[u]) <= tol)) {
      if (++sweeps > max_sweeps) {
        rt::lprint("SVDCORE: no convergence of the QR sweeps");
        rt::stop(1);
      }
      int i = u - 1;
      while (i > 0 && !(std::fabs(E[i]) <= tol)) --i;
      double* rot = nullptr;
      if (WK) {
        const std::size_t need = 2 + 2 * std::size_t(u - i);
        if (used + need > cap) {
          over_rows(N, [&](int r0, int r1) { apply_rotations(block(r0, r1), buf, used); });
          used = 0;
        }
        buf[used] = i;
        buf[used + 1] = u;
        rot = buf + used + 2;
        used += need;
      }
      qr_step(D, E, V, N, L, i, u, wilkinson_shift(D[u - 1], E[u], D[u]), rot);
    }
    el(A, u, u, L) = D[u];
  }
  if (WK)
    over_rows(N, [&](int r0, int r1) {
      const RowBlock b = block(r0, r1);
      apply_rotations(b, buf, used);
      for (int k = 0; k < N; ++k)
        for (int r = r0; r < r1; ++r) el(V, r, k, L) = b.row(r - r0)[k];
    });
}

}  // namespace

void SVDCORE(double* A, double* V, double* D, double* E, double* W, int N, int L, Triangle tri,
             double eps) {
  svdcore(A, V, D, E, W, nullptr, 0, N, L, tri, eps);
}

void SVDCORE_THREADED(double* A, double* V, double* D, double* E, double* W, double* WK, std::size_t NWK, int N,
                      int L, Triangle tri, double eps) {
  const std::size_t n = std::size_t(std::max(N, 0));
  if (NWK < n * n + 2 * n + 2) {
    rt::lprint("SVDCORE: work area too small");
    rt::stop(1);
  }
  svdcore(A, V, D, E, W, WK, NWK, N, L, tri, eps);
}

// ----------------------------------------------------------------- MATINV

void MATINV(double* A, double* AINV, int N, int& IERR, double THR) {
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) el(AINV, i, j, N) = i == j ? 1.0 : 0.0;
  for (int i = 0; i < N; ++i) {
    int piv = i;
    for (int j = i + 1; j < N; ++j)
      if (std::fabs(el(A, j, i, N)) > std::fabs(el(A, piv, i, N))) piv = j;
    if (!(std::fabs(el(A, piv, i, N)) >= THR)) {
      IERR = i + 1;
      return;
    }
    if (piv != i) {
      for (int k = i; k < N; ++k) std::swap(el(A, i, k, N), el(A, piv, k, N));
      for (int k = 0; k < N; ++k) std::swap(el(AINV, i, k, N), el(AINV, piv, k, N));
    }
    const double pv = el(A, i, i, N);
    for (int k = i; k < N; ++k) el(A, i, k, N) /= pv;
    for (int k = 0; k < N; ++k) el(AINV, i, k, N) /= pv;
    for (int j = i + 1; j < N; ++j) {
      const double f = el(A, j, i, N);
      if (f == 0.0) continue;
      for (int k = i; k < N; ++k) el(A, j, k, N) -= f * el(A, i, k, N);
      for (int k = 0; k < N; ++k) el(AINV, j, k, N) -= f * el(AINV, i, k, N);
    }
  }
  IERR = 0;
  for (int i = N - 2; i >= 0; --i)
    for (int j = i + 1; j < N; ++j) {
      const double f = el(A, i, j, N);
      if (f == 0.0) continue;
      for (int k = 0; k < N; ++k) el(AINV, i, k, N) -= f * el(AINV, j, k, N);
    }
}

// -------------------------------------------------------------- PSEUDOINV

void PSEUDOINV(const double* A, double* X, double* W, double* V, int N, int M, int& IERR,
               double THR) {
  MATAAT(A, W, N, M);
  MATINV(W, V, N, IERR, THR);
  if (IERR != 0) return;
  // X = A^T V
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < M; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += el(A, k, i, N) * el(V, k, j, N);
      el(X, i, j, M) = s;
    }
}

// -------------------------------------------------------------------- SVD

void SVD(const double* A, int N, int M, double* U, double* S, double* SINV, double* V, int KMAX,
         int& RANK, double* P, double* WK, int& IERR) {
  RANK = 0;
  MATATA(A, P, N, M, WK);
  MATIDENT(V, M);
  SVDCORE(P, V, WK, WK + M, WK + 2 * M, M, M, Triangle::Lower, SVDCORE_EPS);
  EIGSORT(P, V, M, M);
  const double thr = PIVOT_MIN * M * el(P, 0, 0, M);
  IERR = 0;
  for (int k = 0; k < M; ++k) {
    const double lam = el(P, k, k, M);
    if (!(lam > thr)) break;
    if (RANK == KMAX) {
      rt::lprint("r>m: SVD cant memorize sqrt of", lam);
      IERR = 1;
      return;
    }
    const double sg = std::sqrt(lam);
    S[RANK] = sg;
    SINV[RANK] = 1.0 / sg;
    // left vector A v / sigma
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int c = 0; c < M; ++c) s += el(A, i, c, N) * el(V, c, k, M);
      el(U, i, RANK, N) = s / sg;
    }
    ++RANK;
  }
  if (RANK == 0) {
    rt::lprint("SVD: null rank");
    IERR = 2;
  }
}

// --------------------------------------------------------- matrix helpers

void MATZERO(double* A, int N, int M) {
  for (int k = 0; k < N * M; ++k) A[k] = 0.0;
}

void MATIDENT(double* A, int N) {
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) el(A, i, j, N) = i == j ? 1.0 : 0.0;
}

void SIMTRANS(const double* U, double* S, double* T, double* R, int N, int M) {
  // R = S U, S read from its upper triangle
  for (int j = 0; j < M; ++j) {
    for (int k = 0; k < N; ++k) T[k] = el(U, k, j, N);
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += (k >= i ? el(S, i, k, N) : el(S, k, i, N)) * T[k];
      el(R, i, j, N) = s;
    }
  }
  // upper triangle of U^T R
  for (int j = 0; j < M; ++j)
    for (int i = 0; i <= j; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += el(U, k, i, N) * el(R, k, j, N);
      el(S, i, j, N) = s;
    }
}

void MATLMUL(const double* A, double* B, double* W, int L, int NB, int N) {
  for (int j = 0; j < N; ++j) {
    for (int k = 0; k < NB; ++k) W[k] = el(B, k, j, L);
    for (int i = 0; i < L; ++i) {
      double s = 0.0;
      for (int k = 0; k < NB; ++k) s += el(A, i, k, L) * W[k];
      el(B, i, j, L) = s;
    }
  }
}

void MATATA(const double* A, double* P, int N, int M, double* W) {
  for (int j = 0; j < M; ++j) {
    for (int k = 0; k < N; ++k) W[k] = el(A, k, j, N);
    for (int i = 0; i <= j; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += el(A, k, i, N) * W[k];
      el(P, i, j, M) = s;
      el(P, j, i, M) = s;
    }
  }
}

void MATAAT(const double* A, double* P, int N, int M) {
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i) {
      double s = 0.0;
      for (int k = 0; k < M; ++k) s += el(A, i, k, N) * el(A, j, k, N);
      el(P, i, j, N) = s;
      el(P, j, i, N) = s;
    }
}

void MATATB(const double* A, const double* B, double* C, int N, int M) {
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < M; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += el(A, k, i, N) * el(B, k, j, N);
      el(C, i, j, M) = s;
    }
}

void CGSOLVE(int N, const double* A, double* X, const double* B, double* R, double* P, double* Q,
             int& ITER, double& RESID, double TOL) {
  double rr = 0.0;
  for (int i = 0; i < N; ++i) {
    X[i] = 0.0;
    R[i] = B[i];
    P[i] = B[i];
    rr += B[i] * B[i];
  }
  RESID = std::sqrt(rr);
  ITER = 0;
  if (RESID < TOL) return;
  for (int it = 1; it <= N; ++it) {
    double pq = 0.0;
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += el(A, i, k, N) * P[k];
      Q[i] = s;
      pq += P[i] * s;
    }
    const double alpha = rr / pq;
    double rr_new = 0.0;
    for (int i = 0; i < N; ++i) {
      X[i] += alpha * P[i];
      R[i] -= alpha * Q[i];
      rr_new += R[i] * R[i];
    }
    RESID = std::sqrt(rr_new);
    ITER = it;
    if (RESID < TOL || rr_new == 0.0) return;
    const double beta = rr_new / rr;
    rr = rr_new;
    for (int i = 0; i < N; ++i) P[i] = R[i] + beta * P[i];
  }
  ITER = N + 1;
}

}  // namespace karvo::data
