// The uniform generator (multiplier 13^13, modulus 2^60, in 15-bit digits,
// served 63 at a time from one process-wide state with a fixed seed) and
// the adaptive stratified Monte Carlo integrator that draws from it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {

namespace {

constexpr double MACHEPS = 1.11022302462516e-16;

struct Generator {
  int32_t lane[64][4] = {};
  double batch[63] = {};
  int counter = 63;
  double cap = 1.0 - MACHEPS;
  bool seed_set = false, drawn = false, refilled = false;
};
Generator GEN;

constexpr int32_t SEED[4] = {6698, 7535, 26792, 30140};
constexpr int32_t MULT[4] = {17917, 13895, 19930, 8};
constexpr int32_t JUMP[4] = {85, 3703, 6070, 6822};

// x * m mod 2^60, digit by digit; every partial sum stays below 2^31.
void mul(const int32_t* x, const int32_t* m, int32_t* r) {
  const int32_t t1 = x[0] * m[0];
  const int32_t d1 = t1 % 32768, c1 = t1 / 32768;
  const int32_t t2 = x[1] * m[0] + x[0] * m[1] + c1;
  const int32_t d2 = t2 % 32768, c2 = t2 / 32768;
  const int32_t t3 = x[2] * m[0] + x[1] * m[1] + x[0] * m[2] + c2;
  const int32_t d3 = t3 % 32768, c3 = t3 / 32768;
  const int32_t t4 = x[3] * m[0] + x[2] * m[1] + x[1] * m[2] + x[0] * m[3] + c3;
  r[0] = d1;
  r[1] = d2;
  r[2] = d3;
  r[3] = t4 % 32768;
}

}  // namespace

void RANBATCH(bool INIT) {
  Generator& g = GEN;
  if (!g.refilled || INIT) {
    g.cap = 1.0 - MACHEPS;
    g.refilled = true;
    for (int k = 1; k <= 63; ++k) mul(g.lane[k - 1], MULT, g.lane[k]);
  } else {
    for (int k = 1; k <= 63; ++k) {
      int32_t r[4];
      mul(g.lane[k], JUMP, r);
      std::copy(r, r + 4, g.lane[k]);
    }
  }
  for (int k = 1; k <= 63; ++k) {
    const int32_t* d = g.lane[k];
    const double v = double(d[3] * 32768 + d[2]) * 0x1p-30 + double(d[1] * 32768 + d[0]) * 0x1p-60;
    g.batch[k - 1] = std::min(g.cap, v);
  }
  g.counter = 0;
}

double RANF() {
  Generator& g = GEN;
  if (!g.drawn) {
    if (!g.seed_set) {
      std::copy(SEED, SEED + 4, g.lane[0]);
      g.seed_set = true;
      RANBATCH(true);
    }
    g.drawn = true;
  }
  if (g.counter >= 63) RANBATCH(false);
  return g.batch[g.counter++];
}

void MCINTEG(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const Integrand& FUNCTN, double EPS,
             double& RELERR, double* W1, double* W2, double* W3, double* W4, double* W5, double* W6, double* W7,
             int NW, double* G, double& FINEST, int& IFAIL) {
  const int n = NDIM;
  if (n < 1 || (NW == 3 * n && MAXPTS < 4)) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  const int64_t PAIRS = NW == 3 * n ? MAXPTS / 2 : 2;
  double* nk = W1;
  double* idx = W2;
  double* edge = W3;
  double* off = W4;
  double* side = W5;
  double* width = W6;
  double* x = W7;
  auto offsets = [&]() {
    int64_t m = 0;
    for (int k = 0; k < n; ++k) {
      off[k] = double(m);
      m += int64_t(nk[k]);
    }
    return m;
  };
  auto product = [&](const double* v) {
    int64_t p = 1;
    for (int k = 0; k < n; ++k) p *= int64_t(v[k]);
    return p;
  };
  double VOL = 1.0, LIM = 1.0, WSUM = 0.0;
  int64_t COUNT = 0, TARGET = 0, CALLS = 0;
  auto fresh = [&]() {
    IFAIL = 0;
    VOL = 1.0;
    for (int k = 0; k < n; ++k) {
      side[k] = B[k] - A[k];
      nk[k] = 1.0;
      VOL *= side[k];
    }
    COUNT = 2 * PAIRS;
    int64_t sum = n;
    for (int k = 0;; k = (k + 1) % n) {
      if (sum + 1 > NW / 3) break;
      nk[k] += 1.0;
      ++sum;
      COUNT = COUNT * int64_t(nk[k]) / (int64_t(nk[k]) - 1);
      if (COUNT > MINPTS / 2) break;
    }
    offsets();
    for (int k = 0; k < n; ++k)
      for (int64_t i = 0; i < int64_t(nk[k]); ++i) G[int64_t(off[k]) + i] = 1.0 / nk[k];
    LIM = nk[n - 1] >= 2.0 ? 2.0 : 1.0;
    TARGET = COUNT / (2 * PAIRS);
    FINEST = 0.0;
    RELERR = 0.0;
    WSUM = 0.0;
    CALLS = 0;
  };
  if (MINPTS >= 0) {
    fresh();
  } else {
    IFAIL = 0;
    WSUM = G[NW - 1];
    LIM = G[NW - 2];
    VOL = 1.0;
    for (int k = 0; k < n; ++k) {
      side[k] = B[k] - A[k];
      VOL *= side[k];
    }
    COUNT = 2 * PAIRS * product(nk);
    TARGET = COUNT / (2 * PAIRS);
    CALLS = 0;
    if (COUNT > MAXPTS) {
      MINPTS = 0;
      fresh();
    }
  }
  auto finish = [&](int code) {
    IFAIL = code;
    G[NW - 2] = LIM;
    G[NW - 1] = WSUM;
    MINPTS = int(CALLS);
  };
  std::vector<double> neww;
  for (;;) {
    if (VOL == 0.0) return finish(IFAIL);
    const int64_t M = offsets();
    double* vsum = G + M;
    double* varsum = G + 2 * M;
    CALLS += COUNT;
    for (int k = 0; k < n; ++k) {
      idx[k] = 0.0;
      edge[k] = 0.0;
      width[k] = G[int64_t(off[k])];
      x[k] = (A[k] + B[k]) / 2.0;
    }
    const double dp = double(PAIRS);
    for (int k = 0; k < n; ++k) {
      double v = 0.0;
      if (PAIRS <= 2 && nk[k] == 1.0) {
        CALLS += 2 * PAIRS;
        double S1 = 0.0, S2 = 0.0;
        for (int64_t p = 0; p < PAIRS; ++p) {
          const double u = RANF();
          x[k] = A[k] + u * side[k];
          const double f1 = FUNCTN(n, x);
          x[k] = 2.0 * (A[k] + side[k] / 2.0) - x[k];
          const double f2 = FUNCTN(n, x);
          const double gg = (f1 + f2) / 2.0;
          S1 += gg;
          S2 += gg * gg;
        }
        v = (dp * S2 - S1 * S1) * (VOL / dp) * (VOL / dp);
        x[k] = (A[k] + B[k]) / 2.0;
      }
      for (int64_t i = 0; i < int64_t(nk[k]); ++i) {
        vsum[int64_t(off[k]) + i] = 0.0;
        varsum[int64_t(off[k]) + i] = v;
      }
    }
    const int64_t cells = product(nk);
    for (int64_t cell = 0; cell < cells; ++cell) {
      double CV = VOL;
      for (int k = 0; k < n; ++k) CV *= width[k];
      double S1 = 0.0, S2 = 0.0;
      for (int64_t p = 0; p < PAIRS; ++p) {
        for (int k = 0; k < n; ++k) {
          const double u = RANF();
          x[k] = A[k] + (edge[k] + u * width[k]) * side[k];
        }
        const double f1 = FUNCTN(n, x);
        for (int k = 0; k < n; ++k) x[k] = 2.0 * (A[k] + (edge[k] + width[k] / 2.0) * side[k]) - x[k];
        const double f2 = FUNCTN(n, x);
        const double gg = (f1 + f2) / 2.0;
        S1 += gg;
        S2 += gg * gg;
      }
      const double IC = CV * S1 / dp;
      const double VC = (CV / dp) * (CV / dp) * (dp * S2 - S1 * S1);
      for (int k = 0; k < n; ++k) {
        const int64_t at = int64_t(off[k]) + int64_t(idx[k]);
        vsum[at] += IC;
        varsum[at] += VC;
      }
      for (int k = 0; k < n; ++k) {
        idx[k] += 1.0;
        edge[k] += width[k];
        if (idx[k] < nk[k]) {
          width[k] = G[int64_t(off[k]) + int64_t(idx[k])];
          break;
        }
        idx[k] = 0.0;
        edge[k] = 0.0;
        width[k] = G[int64_t(off[k])];
      }
    }
    double I = 0.0, V = 0.0;
    for (int64_t i = 0; i < int64_t(nk[0]); ++i) {
      I += vsum[i];
      V += varsum[i];
    }
    V /= dp - 1.0;
    const double D = 1.0 + WSUM * V;
    FINEST = (WSUM * V * FINEST + I) / D;
    const double Vp = std::max(V, 0.0);
    RELERR = std::min(1.0, 2.0 * std::sqrt(Vp / D) / std::max(std::abs(FINEST), MACHEPS));
    const double Vs = std::max(V, MACHEPS);
    WSUM = D / Vs;
    if (RELERR < EPS && CALLS > MINPTS) return finish(0);

    // New widths and the quality of each axis.
    const double VS = Vs * (dp - 1.0);
    double* q = width;
    double P = 1.0;
    for (int k = 0; k < n; ++k) {
      const int64_t o = int64_t(off[k]), m = int64_t(nk[k]);
      double Z1 = 0.0, Z2 = 0.0, Z3 = 0.0;
      for (int64_t i = 0; i < m; ++i) {
        double& w = G[o + i];
        const double vp = std::max(varsum[o + i], MACHEPS / nk[k]);
        Z1 += vsum[o + i] * vsum[o + i] / w;
        Z2 += vp / w;
        const double r = std::clamp(std::sqrt(VS / (vp * nk[k])), 0.5, 2.0);
        w *= r;
        Z3 += w;
      }
      q[k] = std::sqrt(std::max(Z2 + Z1 - I * I, MACHEPS)) / nk[k];
      for (int64_t i = 0; i < m; ++i) G[o + i] /= Z3;
      P *= std::pow(q[k], 1.0 / double(n));
    }
    // The budget of the next cycle.
    const double RATIO = std::min(double(MAXPTS - CALLS) / double(COUNT), 2.0);
    int64_t TNEXT = int64_t(double(TARGET) * RATIO);
    if (2 * PAIRS * TNEXT > MAXPTS - CALLS) TNEXT = int64_t(RATIO * double(COUNT / (2 * PAIRS)));
    if (COUNT > 2 * PAIRS * TNEXT) return finish(2);
    double* mk = idx;
    double GF = RATIO / P;
    auto counts = [&]() {
      int64_t prod = 1, sum = 0;
      for (int k = 0; k < n; ++k) {
        mk[k] = std::max(LIM, std::floor(nk[k] * std::clamp(GF * q[k], 0.5, 2.0)));
        prod *= int64_t(mk[k]);
        sum += int64_t(mk[k]);
      }
      return std::pair{prod, sum};
    };
    for (int guard = 0; guard < 1000; ++guard) {
      auto [prod, sum] = counts();
      bool changed = false;
      while (prod > TNEXT && guard++ < 1000) {
        GF *= std::pow(double(TNEXT) / double(prod), 1.0 / double(n));
        std::tie(prod, sum) = counts();
        changed = true;
      }
      while (3 * sum > NW && guard++ < 1000) {
        GF *= std::pow(double(NW) / double(3 * sum), 1.0 / double(n));
        std::tie(prod, sum) = counts();
        changed = true;
      }
      if (!changed || (prod <= TNEXT && 3 * sum <= NW)) break;
    }
    // Regrid: the cumulative width interpolated linearly.
    neww.clear();
    for (int k = 0; k < n; ++k) {
      const int64_t o = int64_t(off[k]), m = int64_t(nk[k]), mn = int64_t(mk[k]);
      const double ratio = double(m) / double(mn);
      double tprev = 0.0;
      for (int64_t j = 1; j <= mn; ++j) {
        const double t = j == mn ? double(m) : double(j) * ratio;
        double w = 0.0;
        for (int64_t i = int64_t(std::floor(tprev)); i < m && double(i) < t; ++i) {
          const double lo = std::max(tprev, double(i)), hi = std::min(t, double(i + 1));
          if (hi > lo) w += G[o + i] * (hi - lo);
        }
        neww.push_back(w);
        tprev = t;
      }
    }
    std::copy(neww.begin(), neww.end(), G);
    for (int k = 0; k < n; ++k) nk[k] = mk[k];
    COUNT = 2 * PAIRS * product(nk);
    TARGET = TNEXT;
  }
}

void MCINTEG_WRK(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const Integrand& FUNCTN,
                 double EPS, double& RELERR, int LENWRK, double* WRKSTR, double& FINEST, int& IFAIL) {
  RELERR = 1.0;
  const int n = NDIM;
  if (n < 1) {
    IFAIL = 1;
    MINPTS = 0;
    return;
  }
  double* w = WRKSTR;
  MCINTEG(NDIM, A, B, MINPTS, MAXPTS, FUNCTN, EPS, RELERR, w, w + n, w + 2 * n, w + 3 * n, w + 4 * n, w + 5 * n,
          w + 6 * n, LENWRK - 7 * n, w + 7 * n, FINEST, IFAIL);
}

}  // namespace karvo::qoft
