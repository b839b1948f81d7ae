// ADADET: the points of a step are generated cell by cell into a buffer,
// evaluated a chunk at a time, and the rule sums are then formed cell by
// cell in the same order as a point-by-point evaluation would.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {

namespace {

constexpr double L2 = 0.35856858280031806;
constexpr double L4 = 0.9486832980505138;
constexpr double L5 = 0.6882472016116853;
constexpr double SMALL = 4.450147717014404e-308;
constexpr int CHUNK_CELLS = 64;

struct Rule {
  int n;
  double W1, W2, W3, W4, W5, V1, V2, V3, V4;
  explicit Rule(int nd) : n(nd) {
    const double d = nd;
    W1 = (12824.0 - 9120.0 * d + 400.0 * d * d) / 19683.0;
    W2 = 980.0 / 6561.0;
    W3 = (1820.0 - 400.0 * d) / 19683.0;
    W4 = 200.0 / 19683.0;
    W5 = 6859.0 / 19683.0 / std::ldexp(1.0, nd);
    V1 = (729.0 - 950.0 * d + 50.0 * d * d) / 729.0;
    V2 = 245.0 / 486.0;
    V3 = (265.0 - 100.0 * d) / 1458.0;
    V4 = 25.0 / 729.0;
  }
};

// The points of the rule on one cell, in the order of the sums.
void rule_points(int n, const double* c, const double* h, double* x) {
  auto put = [&](const double* p) {
    for (int i = 0; i < n; ++i) x[i] = p[i];
    x += n;
  };
  double p[16];
  for (int i = 0; i < n; ++i) p[i] = c[i];
  put(p);
  for (int i = 0; i < n; ++i) {
    p[i] = c[i] - L2 * h[i];
    put(p);
    p[i] = c[i] + L2 * h[i];
    put(p);
    p[i] = c[i] - L4 * h[i];
    put(p);
    p[i] = c[i] + L4 * h[i];
    put(p);
    p[i] = c[i];
  }
  for (int j = 0; j < n; ++j)
    for (int k = j + 1; k < n; ++k) {
      for (int sj = -1; sj <= 1; sj += 2) {
        p[j] = c[j] + sj * L4 * h[j];
        p[k] = c[k] - L4 * h[k];
        put(p);
        p[k] = c[k] + L4 * h[k];
        put(p);
      }
      p[j] = c[j];
      p[k] = c[k];
    }
  for (int i = 0; i < n; ++i) p[i] = c[i] - L5 * h[i];
  const int64_t ncorner = int64_t(1) << n;
  for (int64_t m = 0; m < ncorner; ++m) {
    for (int i = 0; i < n; ++i) p[i] = ((m >> i) & 1) ? c[i] + L5 * h[i] : c[i] - L5 * h[i];
    put(p);
  }
}

// The rule's value and error on one cell from its point values; adds the
// fourth differences to DIF.
void rule_sums(const Rule& R, const double* h, const double* f, double& value, double& error, double* DIF) {
  const int n = R.n;
  const double f0 = f[0];
  int q = 1;
  double S2 = 0.0, S3 = 0.0, S4 = 0.0, S5 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double F1 = f[q], F2 = f[q + 1], F3 = f[q + 2], F4 = f[q + 3];
    q += 4;
    S2 += F1 + F2;
    S3 += F3 + F4;
    DIF[i] += std::abs((F1 + F2 - 2.0 * f0) - (F3 + F4 - 2.0 * f0) / 7.0);
  }
  for (int j = 0; j < n; ++j)
    for (int k = j + 1; k < n; ++k)
      for (int t = 0; t < 4; ++t) S4 += f[q++];
  const int64_t ncorner = int64_t(1) << n;
  for (int64_t m = 0; m < ncorner; ++m) S5 += f[q++];
  double vol = std::ldexp(1.0, n);
  for (int i = 0; i < n; ++i) vol *= h[i];
  value = vol * (R.W1 * f0 + R.W2 * S2 + R.W3 * S3 + R.W4 * S4 + R.W5 * S5);
  const double five = vol * (R.V1 * f0 + R.V2 * S2 + R.V3 * S3 + R.V4 * S4);
  error = std::abs(value - five);
}

}  // namespace

int RULCLS(int NDIM) { return (1 << NDIM) + 2 * NDIM * NDIM + 2 * NDIM + 1; }

void ADADET(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const BlockIntegrand& FUNCTN,
            double EPS, double& RELERR, int LENWRK, double* WRKSTR, double& FINEST, int& IFAIL) {
  const int n = NDIM;
  if (n < 2 || n > 15 || MAXPTS < MINPTS || !(EPS > 0.0) || LENWRK < 2 * n + 4 || MAXPTS < RULCLS(n)) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  const Rule R(n);
  const int64_t minpts = MINPTS;
  const int rulcls = RULCLS(n);
  const int64_t RECLEN = 2 * n + 3;
  const int64_t MAXSUB = LENWRK / (2 * n + 4);
  const int64_t MAXCODE = (2147483647 - n) / (n + 1);
  double* heap = WRKSTR;  // heap[p - 1], p = 1 .. SBRGNS: record starts
  auto rec = [&](int64_t k) { return WRKSTR + MAXSUB + RECLEN * k; };
  auto err_at = [&](int64_t p) { return WRKSTR[int64_t(heap[p - 1])]; };

  int64_t FUNCLS = rulcls, SBRGNS = 0;
  bool append = true, grid = false;
  int64_t popped = -1;  // record start of the popped region
  double c0[16], h[16], DIF[16];
  int64_t ncell[16];
  for (int i = 0; i < n; ++i) {
    c0[i] = (A[i] + B[i]) / 2.0;
    h[i] = (B[i] - A[i]) / 2.0;
    ncell[i] = 1;
    DIF[i] = 0.0;
  }
  std::vector<double> X, F;

  auto choose_axis = [&]() {
    int a = 0;
    for (int i = 1; i < n; ++i)
      if (DIF[i] >= DIF[a]) a = i;
    for (int i = 0; i < n; ++i) DIF[i] = 0.0;
    return a;
  };
  auto rise = [&](int64_t p) {
    while (p > 1 && err_at(p / 2) < err_at(p)) {
      std::swap(heap[p / 2 - 1], heap[p - 1]);
      p /= 2;
    }
  };
  auto sink = [&]() {
    int64_t p = 1;
    for (;;) {
      int64_t c = 2 * p;
      if (c > SBRGNS) break;
      if (c + 1 <= SBRGNS && err_at(c + 1) > err_at(c)) ++c;
      if (!(err_at(c) > err_at(p))) break;
      std::swap(heap[c - 1], heap[p - 1]);
      p = c;
    }
  };
  // Writes a cell's results into a record, ready for the halving along the
  // chosen axis.
  auto prepare = [&](double* r, const double* cc, const double* hh, double value, double error, double code,
                     int axis) {
    r[0] = error;
    r[1] = value;
    r[2] = code;
    for (int i = 0; i < n; ++i) {
      r[3 + 2 * i] = cc[i];
      r[4 + 2 * i] = hh[i];
    }
    r[3 + 2 * axis] = cc[axis] - hh[axis] / 2.0;
    r[4 + 2 * axis] = hh[axis] / 2.0;
  };

  for (;;) {
    // One step: every cell of the current grid, axis 1 fastest.
    int64_t cells = 1;
    for (int i = 0; i < n; ++i) cells *= ncell[i];
    double gvalue = 0.0, gerror = 0.0;
    int64_t idx[16] = {};
    for (int64_t first = 0; first < cells; first += CHUNK_CELLS) {
      const int64_t m = std::min<int64_t>(CHUNK_CELLS, cells - first);
      X.resize(std::size_t(m * rulcls * n));
      F.resize(std::size_t(m * rulcls));
      int64_t walk[16];
      for (int i = 0; i < n; ++i) walk[i] = idx[i];
      for (int64_t q = 0; q < m; ++q) {
        double cc[16];
        for (int i = 0; i < n; ++i) cc[i] = c0[i] + 2.0 * h[i] * double(walk[i]);
        rule_points(n, cc, h, X.data() + q * rulcls * n);
        for (int i = 0; i < n; ++i) {
          if (++walk[i] < ncell[i]) break;
          walk[i] = 0;
        }
      }
      FUNCTN(n, int(m * rulcls), X.data(), F.data());
      for (int64_t q = 0; q < m; ++q) {
        double cc[16];
        for (int i = 0; i < n; ++i) cc[i] = c0[i] + 2.0 * h[i] * double(idx[i]);
        double value = 0.0, error = 0.0;
        rule_sums(R, h, F.data() + q * rulcls, value, error, DIF);
        if (grid) {
          gvalue += value;
          gerror += error;
        } else {
          double* r;
          if (append) {
            r = rec(SBRGNS);
            heap[SBRGNS] = double(MAXSUB + RECLEN * SBRGNS);
            ++SBRGNS;
          } else {
            r = WRKSTR + popped;
          }
          const int a = choose_axis();
          prepare(r, cc, h, value, error, double(a + 1), a);
          if (append) rise(SBRGNS);
          else sink();
          append = !append;
        }
        for (int i = 0; i < n; ++i) {
          if (++idx[i] < ncell[i]) break;
          idx[i] = 0;
        }
      }
    }
    if (grid) {
      double* r = WRKSTR + popped;
      const int a = choose_axis();
      const double old = r[2];
      const double code = old > double(MAXCODE) ? double(a + 1 - (n + 1)) : double(a + 1) + double(n + 1) * old;
      prepare(r, c0, h, gvalue, gerror, code, a);
      sink();
    }
    // Check.
    FINEST = 0.0;
    double ABSERR = 0.0;
    for (int64_t k = 0; k < SBRGNS; ++k) {
      FINEST += rec(k)[1];
      ABSERR += rec(k)[0];
    }
    if (ABSERR == 0.0) RELERR = 0.0;
    else if (std::abs(FINEST) > SMALL) RELERR = ABSERR / std::abs(FINEST);
    else RELERR = 1.0;
    if (RELERR <= EPS && FUNCLS >= minpts) {
      MINPTS = int(FUNCLS);
      IFAIL = 0;
      return;
    }
    // The worst region, as the grid of cells its division code names.
    popped = int64_t(heap[0]);
    const double* r = WRKSTR + popped;
    for (int i = 0; i < n; ++i) {
      c0[i] = r[3 + 2 * i];
      h[i] = r[4 + 2 * i];
      ncell[i] = 1;
    }
    if (r[2] < 0.0) {
      MINPTS = int(FUNCLS);
      IFAIL = 3;
      return;
    }
    int k = 0;
    for (int64_t cd = int64_t(r[2]); cd > 0; cd /= (n + 1), ++k) ncell[cd % (n + 1) - 1] *= 2;
    const int64_t add = int64_t(rulcls) << k;
    if (FUNCLS + add > MAXPTS) {
      MINPTS = int(FUNCLS);
      IFAIL = 2;
      return;
    }
    FUNCLS += add;
    if (!grid && SBRGNS + (int64_t(1) << k) - 1 > MAXSUB) grid = true;
    append = false;
  }
}

void ADADET(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const Integrand& FUNCTN,
            double EPS, double& RELERR, int LENWRK, double* WRKSTR, double& FINEST, int& IFAIL) {
  const BlockIntegrand block = [&](int nd, int npts, const double* x, double* f) {
    for (int p = 0; p < npts; ++p) f[p] = FUNCTN(nd, x + std::size_t(p) * std::size_t(nd));
  };
  ADADET(NDIM, A, B, MINPTS, MAXPTS, block, EPS, RELERR, LENWRK, WRKSTR, FINEST, IFAIL);
}

}  // namespace karvo::qoft
