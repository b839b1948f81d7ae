// The excitation matrices of one block from fort.24 and the solver of the
// linear-response problem: with P = A + B and M = A - B,
//   P = V diag(l) V^T,  S = P^(1/2),  W^2 = S M S = Z diag(w^2) Z^T,
//   A_n = sqrt(w_n) P^(-1/2) Z_n,  B_n = P^(1/2) Z_n / sqrt(w_n),
// so that sum_n A_n A_n^T / w_n = P^-1, sum_n B_n B_n^T / w_n = M^-1 and
// A_n^T B_m = delta_nm.  The dense products run by columns on every core,
// each element summed over k in order; the eigensolver is serial.
#include <algorithm>
#include <cmath>
#include <functional>

#include "analysis/data/linalg.h"
#include "modules/frame/finite.h"
#include "modules/limbros/limbros.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::limbros {

namespace {

using frame::out;

// The columns of a product, on every core when the block is large enough
// for the threads to pay; each column is computed alike either way.
void columns(int n, const std::function<void(int64_t)>& body) {
  if (n < 64) rt::serial_for(n, body);
  else rt::parallel_for(n, body);
}

// C(:, j) = sum_k X(:, k) c(k, j) for every column j, c(k, j) given by coef.
template <class Coef>
void by_columns(const double* X, double* C, int n, Coef&& coef) {
  const std::size_t N = std::size_t(n);
  columns(n, [&](int64_t j) {
    double* c = C + std::size_t(j) * N;
    std::fill_n(c, N, 0.0);
    for (int k = 0; k < n; ++k) {
      const double f = coef(k, int(j));
      if (f == 0.0) continue;
      const double* x = X + std::size_t(k) * N;
      for (std::size_t i = 0; i < N; ++i) c[i] += x[i] * f;
    }
  });
}

double trace(const double* X, int n) {
  double t = 0.0;
  for (int i = 0; i < n; ++i) t += X[std::size_t(i) * (std::size_t(n) + 1)];
  return t;
}

// The eigenvalues in D (n) of X, V the vectors; the error line.
void diagonalise(double* X, double* V, double* D, double* E, double* W, int n, const char* label) {
  const double t = trace(X, n);
  std::fill_n(V, std::size_t(n) * std::size_t(n), 0.0);
  for (int i = 0; i < n; ++i) V[std::size_t(i) * (std::size_t(n) + 1)] = 1.0;
  data::SVDCORE(X, V, D, E, W, n, n);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += D[i];
  out(std::string(" ERRORE DI DIAGONALIZZAZIONE ") + label + rt::fmt_e(std::fabs(t - sum), 13, 5) + "\n");
}

void stop_if_negative(const double* D, int n) {
  std::vector<double> neg;
  for (int i = 0; i < n; ++i)
    if (D[i] < 0.0) neg.push_back(D[i]);
  if (neg.empty()) return;
  std::sort(neg.begin(), neg.end());
  std::string s = "\n **** ATTENZIONE STATO HF NON STABILE ****\n TROVATE ENERGIE DI TRANSIZIONE NEGATIVE:\n";
  for (std::size_t k = 0; k < neg.size(); k += 7) {
    s += " ";
    for (std::size_t m = k; m < std::min(neg.size(), k + 7); ++m) s += rt::fmt_e(neg[m], 11, 5);
    s += "\n";
  }
  out(s);
  frame::ARRESTO();
}

}  // namespace

int64_t BUILD_AB(const STATE& st, const BLOCK& b, double* A, double* B, int64_t& read) {
  const int dim = b.DIM, nva = st.ORB.NVA;
  const std::size_t D = std::size_t(dim);
  std::fill_n(A, D * D, 0.0);
  std::fill_n(B, D * D, 0.0);
  for (int m = 1; m <= dim; ++m)
    A[std::size_t(m - 1) * (D + 1)] = st.ORB.EPS_V[std::size_t(b.PA[std::size_t(m - 1)] - 1)] -
                                      st.ORB.EPS_O[std::size_t(b.PI[std::size_t(m - 1)] - 1)];
  read = 0;
  const Method meth = st.SET.METHOD;
  if (meth == Method::UCHF) return 0;
  const bool singlet = !st.SET.TRIPLET, rpa = meth == Method::RPA, sta = meth == Method::STA;
  const int32_t* map = b.MAP.data();
  auto M = [&](int i, int a) { return map[std::size_t(i - 1) * std::size_t(nva) + std::size_t(a - 1)]; };
  auto diag = [&](double* X, int m, double v) { X[std::size_t(m - 1) * (D + 1)] += v; };
  auto pair = [&](double* X, int m, int n, double v) {
    X[std::size_t(m - 1) + std::size_t(n - 1) * D] += v;
    X[std::size_t(n - 1) + std::size_t(m - 1) * D] += v;
  };
  int64_t used = 0;
  frame::MO_READER rd(*st.u24, st.ORB.NOA, st.ORB.NVA);
  frame::MO_RECORD rec;
  read = rd.for_each(rec, [&](int P, int Q, int R, int S, int T, double v) {
    bool u = false;
    switch (T) {
      case 13:
        if (const int m = M(R, P)) {
          diag(A, m, -v);
          u = true;
        }
        break;
      case 14:
        if (const int m = M(Q, P)) {
          if (singlet) diag(A, m, 2.0 * v);
          if (rpa) {
            diag(B, m, -v);
            if (singlet) diag(B, m, 2.0 * v);
          }
          u = singlet || rpa;
        }
        break;
      case 31:
      case 37:
      case 51: {
        if (sta) break;
        // (ab|ij): pairs (i,a)-(j,b) and, for a > b and i > j, (j,a)-(i,b).
        const int a = P, bb = Q, i = R, j = S;
        int m = M(i, a), n = M(j, bb);
        if (m && n) {
          pair(A, m, n, -v);
          u = true;
        }
        if (T == 51) {
          m = M(j, a);
          n = M(i, bb);
          if (m && n) {
            pair(A, m, n, -v);
            u = true;
          }
        }
        break;
      }
      case 32:
      case 38:
      case 52:
      case 53: {
        // (ai|bj): pairs (i,a)-(j,b); for 52 and 53 also (i,b)-(j,a).
        const int a = P, i = Q, bb = R, j = S;
        int m = M(i, a), n = M(j, bb);
        if (m && n) {
          if (T == 32 || T == 38) {
            if (rpa) pair(B, m, n, -v);
          }
          if (singlet) {
            if (!sta) pair(A, m, n, 2.0 * v);
            if (rpa) pair(B, m, n, 2.0 * v);
          }
          u = (singlet && !sta) || ((T == 32 || T == 38) && rpa);
        }
        if (T == 52 || T == 53) {
          m = M(i, bb);
          n = M(j, a);
          if (m && n && rpa) {
            pair(B, m, n, -v);
            u = true;
          }
        }
        break;
      }
      default: break;
    }
    used += u;
  });
  return used;
}

ROOTS SOLVE(double* A, double* B, double* WORK, int dim) {
  const int n = dim;
  const std::size_t N = std::size_t(n), NN = N * N;
  double* V = WORK;
  double* Z = WORK + NN;
  double* D = WORK + 2 * NN;
  double* E = D + N;
  double* W = E + N;
  double* LAM = W + N;

  // P = A + B in A, M = A - B in B.
  for (std::size_t k = 0; k < NN; ++k) {
    const double a = A[k], b = B[k];
    A[k] = a + b;
    B[k] = a - b;
  }
  diagonalise(A, V, D, E, W, n, "A+B  =");
  stop_if_negative(D, n);
  for (std::size_t k = 0; k < N; ++k) {
    LAM[k] = D[k];
    D[k] = std::sqrt(D[k]);
  }
  // S = V diag(sqrt l) V^T in A; T = M S in Z; W^2 = S T in B.
  by_columns(V, A, n, [&](int k, int j) { return D[k] * V[std::size_t(j) + std::size_t(k) * N]; });
  by_columns(B, Z, n, [&](int k, int j) { return A[std::size_t(k) + std::size_t(j) * N]; });
  by_columns(A, B, n, [&](int k, int j) { return Z[std::size_t(k) + std::size_t(j) * N]; });
  diagonalise(B, Z, D, E, W, n, "W**2 =");
  stop_if_negative(D, n);
  for (std::size_t k = 0; k < N; ++k) D[k] = std::sqrt(D[k]);
  // U = V^T Z in A.
  columns(n, [&](int64_t j) {
    const double* z = Z + std::size_t(j) * N;
    for (std::size_t k = 0; k < N; ++k) {
      const double* v = V + k * N;
      double s = 0.0;
      for (std::size_t i = 0; i < N; ++i) s += v[i] * z[i];
      A[k + std::size_t(j) * N] = s;
    }
  });
  // A_n in B, B_n in Z.
  by_columns(V, B, n, [&](int k, int j) { return A[std::size_t(k) + std::size_t(j) * N] / std::sqrt(LAM[k]); });
  by_columns(V, Z, n, [&](int k, int j) { return A[std::size_t(k) + std::size_t(j) * N] * std::sqrt(LAM[k]); });
  columns(n, [&](int64_t j) {
    const double r = std::sqrt(D[j]);
    double* xp = B + std::size_t(j) * N;
    double* xm = Z + std::size_t(j) * N;
    for (std::size_t i = 0; i < N; ++i) {
      xp[i] *= r;
      xm[i] /= r;
    }
  });
  // Increasing energy: the smallest remaining, swapped into place.
  for (std::size_t k = 0; k + 1 < N; ++k) {
    std::size_t m = k;
    for (std::size_t l = k + 1; l < N; ++l)
      if (D[l] < D[m]) m = l;
    if (m == k) continue;
    std::swap(D[k], D[m]);
    std::swap_ranges(B + k * N, B + (k + 1) * N, B + m * N);
    std::swap_ranges(Z + k * N, Z + (k + 1) * N, Z + m * N);
  }
  return ROOTS{D, B, Z};
}

}  // namespace karvo::limbros
