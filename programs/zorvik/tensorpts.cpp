/*
 * Builds fixed tables of weighted directions, and solves small linear systems by pivoted
 * elimination and back substitution; the two halves share no data. GETDRCS fixes the permutation,
 * gathers orbits of rows in a local table by passing the running count n from helper to helper,
 * then copies the rows out with their components permuted. SIS hands A and B to ELPIV, which
 * reduces both in place, and then solves from the last unknown upwards.
 */
#include "programs/zorvik/tensorpts.h"

#include <cmath>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

// One direction and its weight before the permutation. In the helpers the first nonzero component
// is positive, given positive s, t and u, so a direction and its opposite are never both listed.
struct Row {
  double a, b, c, w;
};

// Appends the rows of one orbit; returns the new count.
int axes(Row* r, int n, double w) {
  r[n++] = {1, 0, 0, w};
  r[n++] = {0, 1, 0, w};
  r[n++] = {0, 0, 1, w};
  return n;
}
int diagonal(Row* r, int n, double w) {
  const double s = 0.707106781187;
  r[n++] = {s, s, 0, w};
  r[n++] = {s, -s, 0, w};
  r[n++] = {s, 0, s, w};
  r[n++] = {s, 0, -s, w};
  r[n++] = {0, s, s, w};
  r[n++] = {0, s, -s, w};
  return n;
}
// Zero takes each of the three places, with s and t in both orders. Unit length needs s^2 + t^2 =
// 1.
int patternA(Row* r, int n, double s, double t, double w) {
  r[n++] = {s, t, 0, w};
  r[n++] = {s, -t, 0, w};
  r[n++] = {t, s, 0, w};
  r[n++] = {t, -s, 0, w};
  r[n++] = {s, 0, t, w};
  r[n++] = {s, 0, -t, w};
  r[n++] = {t, 0, s, w};
  r[n++] = {t, 0, -s, w};
  r[n++] = {0, s, t, w};
  r[n++] = {0, s, -t, w};
  r[n++] = {0, t, s, w};
  r[n++] = {0, t, -s, w};
  return n;
}
// Here u takes each place in turn, and unit length needs 2 s^2 + u^2 = 1.
int patternB(Row* r, int n, double s, double u, double w) {
  r[n++] = {s, s, u, w};
  r[n++] = {s, s, -u, w};
  r[n++] = {s, -s, u, w};
  r[n++] = {s, -s, -u, w};
  r[n++] = {s, u, s, w};
  r[n++] = {s, u, -s, w};
  r[n++] = {s, -u, s, w};
  r[n++] = {s, -u, -s, w};
  r[n++] = {u, s, s, w};
  r[n++] = {u, s, -s, w};
  r[n++] = {u, -s, s, w};
  r[n++] = {u, -s, -s, w};
  return n;
}
int corners(Row* r, int n, double w) {
  const double s = 0.57735026919;
  r[n++] = {s, s, s, w};
  r[n++] = {s, s, -s, w};
  r[n++] = {s, -s, s, w};
  r[n++] = {s, -s, -s, w};
  return n;
}

}  // namespace

void GETDRCS(int NP, double* POINTS, double* WEIGHTS, int IP) {
  int p1, p2, p3;
  switch (IP) {
    case 1: p1 = 0, p2 = 1, p3 = 2; break;
    case 2: p1 = 1, p2 = 2, p3 = 0; break;
    case 3: p1 = 2, p2 = 0, p3 = 1; break;
    default:
      rt::lprint("GETDRCS: permutazione non permessa");
      rt::stop(1);
  }
  // Sized for the largest set: 3 axes, 6 diagonals, 12 + 12 pattern rows and 4 corners make 37.
  // Dropping the corners gives 33, dropping patternA as well gives 21, so n ends equal to NP.
  Row t[37];
  int n = 0;
  switch (NP) {
    case 21:
      n = axes(t, n, 0.0265214244093);
      n = diagonal(t, n, 0.0199301476312);
      n = patternB(t, n, 0.387907304067, 0.836095596749, 0.0250712367487);
      break;
    case 33:
      n = axes(t, n, 0.00985353993433);
      n = diagonal(t, n, 0.0162969685886);
      n = patternA(t, n, 0.933898956394, 0.357537045978, 0.0134788844008);
      n = patternB(t, n, 0.437263676092, 0.785875915868, 0.017575912988);
      break;
    case 37:
      n = axes(t, n, 0.0107238857303);
      n = diagonal(t, n, 0.0211416095198);
      n = patternA(t, n, 0.951077869651, 0.308951267775, 0.00535505590837);
      n = patternB(t, n, 0.335154591939, 0.88053551831, 0.0167770909156);
      n = corners(t, n, 0.0188482309508);
      break;
    default:
      rt::lprint("GETDRCS: numero punti non previsto");
      rt::stop(1);
  }
  for (int k = 0; k < n; ++k) {
    POINTS[3 * k + p1] = t[k].a;
    POINTS[3 * k + p2] = t[k].b;
    POINTS[3 * k + p3] = t[k].c;
    WEIGHTS[k] = t[k].w;
  }
}

namespace {
constexpr double EPSI = 1e-10;
}

double ELPIV(double* A, double* B, int N, int M) {
  auto a = [&](int i, int j) -> double& { return A[(i - 1) + N * (j - 1)]; };
  auto b = [&](int i, int j) -> double& { return B[(i - 1) + N * (j - 1)]; };
  double det = 1.0;
  for (int c = 1; c <= N; ++c) {
    int f = c;
    for (int r = c + 1; r <= N; ++r)
      if (std::fabs(a(r, c)) > std::fabs(a(f, c))) f = r;
    if (f != c) {
      // Left of column c both rows are already zero, so A is swapped from c on; B has no such
      // zeros and is swapped whole.
      for (int j = c; j <= N; ++j) std::swap(a(c, j), a(f, j));
      for (int j = 1; j <= M; ++j) std::swap(b(c, j), b(f, j));
      det = -det;
    }
    det *= a(c, c);
    // The running product is tested, not the pivot, so the scale of A counts: diag(1e-6, 1e-5)
    // passes column 1 and returns 1e-11 at column 2, with A and B only partly reduced.
    if (std::fabs(det) < EPSI) {
      rt::lprint("ELPIV: Determinante < EPSI");
      return det;
    }
    // Taken before the loop, whose first step overwrites the pivot with 1; m below is saved for
    // the same reason.
    const double inv = 1.0 / a(c, c);
    for (int j = c; j <= N; ++j) a(c, j) *= inv;
    for (int j = 1; j <= M; ++j) b(c, j) *= inv;
    for (int l = c + 1; l <= N; ++l) {
      const double m = a(l, c);
      for (int j = c; j <= N; ++j) a(l, j) -= m * a(c, j);
      for (int j = 1; j <= M; ++j) b(l, j) -= m * b(c, j);
    }
  }
  return det;
}

// A and B are overwritten, and X is left untouched when IERR is 1.
void SIS(double* A, double* X, double* B, int N, int M, int& IERR) {
  IERR = 0;
  const double det = ELPIV(A, B, N, M);
  if (std::fabs(det) < EPSI) {
    rt::lprint("SIS: Matrice singolare");
    IERR = 1;
    return;
  }
  for (int k = 1; k <= M; ++k)
    for (int j = N; j >= 1; --j) {
      double s = 0.0;
      for (int i = j + 1; i <= N; ++i) s += A[(j - 1) + N * (i - 1)] * X[(i - 1) + N * (k - 1)];
      // ELPIV left ones on the diagonal, so no division is needed.
      X[(j - 1) + N * (k - 1)] = B[(j - 1) + N * (k - 1)] - s;
    }
}

}  // namespace karvo::zorvik
