// In-memory wavefunctions for the point-kernel tests: shells of normalised
// Cartesian Gaussians put straight into VESPILO, an analytic overlap matrix,
// and orbitals made orthonormal in it.  Index base 0, as in vespilo.h.
#pragma once
#include <array>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"

namespace karvo::data::kfix {

struct Shell {
  std::array<double, 3> at;
  int l;
  std::vector<double> alpha, coef;
};

inline double dfact(int n) {  // n!!, with (-1)!! = 1
  double r = 1.0;
  for (; n > 1; n -= 2) r *= n;
  return r;
}

// Normalisation of the primitive x^lx y^ly z^lz exp(-a r^2).
inline double prim_norm(double a, int lx, int ly, int lz) {
  const int L = lx + ly + lz;
  return std::pow(2.0 * a / std::numbers::pi, 0.75) * std::pow(4.0 * a, 0.5 * L) /
         std::sqrt(dfact(2 * lx - 1) * dfact(2 * ly - 1) * dfact(2 * lz - 1));
}

// Integral over the line of (x-A)^i (x-B)^j exp(-a (x-A)^2 - b (x-B)^2).
inline double overlap_1d(int i, int j, double A, double B, double a, double b) {
  const double p = a + b, P = (a * A + b * B) / p;
  const double pre = std::exp(-a * b / p * (A - B) * (A - B));
  auto binom = [](int n, int k) {
    double r = 1.0;
    for (int t = 1; t <= k; ++t) r = r * (n - k + t) / t;
    return r;
  };
  double s = 0.0;
  for (int k = 0; k <= i; ++k)
    for (int m = 0; m <= j; ++m) {
      const int n = k + m;
      if (n % 2) continue;
      const double mom = dfact(n - 1) / std::pow(2.0 * p, n / 2) * std::sqrt(std::numbers::pi / p);
      s += binom(i, k) * binom(j, m) * std::pow(P - A, i - k) * std::pow(P - B, j - m) * mom;
    }
  return pre * s;
}

// Puts the shells into VESPILO: one basis function per Cartesian component
// (in the order of GTYPE_TABLE), primitives listed function by function.
// With normalise, primitive coefficients carry their normalisation and each
// contraction has unit norm.
inline void load_basis(const std::vector<Shell>& shells, bool normalise = true) {
  Vespilo& V = VESPILO;
  V = Vespilo{};
  struct P {
    double x, y, z, a, c;
    int lx, ly, lz;
  };
  std::vector<P> prims;
  std::vector<int> first, last;
  for (const Shell& sh : shells)
    for (int r = 0; r < N_GTYPE; ++r) {
      const GType g = GTYPE_TABLE[r];
      if (g.lx + g.ly + g.lz != sh.l) continue;
      first.push_back(int(prims.size()));
      const std::size_t p0 = prims.size();
      for (std::size_t k = 0; k < sh.alpha.size(); ++k) {
        const double a = sh.alpha[k];
        const double c = normalise ? sh.coef[k] * prim_norm(a, g.lx, g.ly, g.lz) : sh.coef[k];
        prims.push_back({sh.at[0], sh.at[1], sh.at[2], a, c, g.lx, g.ly, g.lz});
      }
      if (normalise) {
        double s = 0.0;
        for (std::size_t u = p0; u < prims.size(); ++u)
          for (std::size_t v = p0; v < prims.size(); ++v)
            s += prims[u].c * prims[v].c * overlap_1d(g.lx, g.lx, 0, 0, prims[u].a, prims[v].a) *
                 overlap_1d(g.ly, g.ly, 0, 0, prims[u].a, prims[v].a) *
                 overlap_1d(g.lz, g.lz, 0, 0, prims[u].a, prims[v].a);
        for (std::size_t u = p0; u < prims.size(); ++u) prims[u].c /= std::sqrt(s);
      }
      last.push_back(int(prims.size()) - 1);
    }
  const int np = int(prims.size()), nb = int(first.size());
  V.counts.NPRIM = np;
  V.counts.NBASIS = nb;
  V.basis.LDPV = std::max(np, nb);
  V.basis.PRIM.assign(5 * std::size_t(np), 0.0);
  V.basis.LX.resize(np);
  V.basis.LY.resize(np);
  V.basis.LZ.resize(np);
  for (int p = 0; p < np; ++p) {
    PRIM(p, 0) = prims[p].x;
    PRIM(p, 1) = prims[p].y;
    PRIM(p, 2) = prims[p].z;
    PRIM(p, 3) = prims[p].a;
    PRIM(p, 4) = prims[p].c;
    V.basis.LX[p] = prims[p].lx;
    V.basis.LY[p] = prims[p].ly;
    V.basis.LZ[p] = prims[p].lz;
  }
  V.basis.FIRST = first;
  V.basis.LAST = last;
  V.basis.PRIMVAL.assign(20 * std::size_t(V.basis.LDPV), 0.0);
}

// Overlap matrix of the loaded basis, (NBASIS, NBASIS) column by column.
inline std::vector<double> overlap() {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  std::vector<double> S(std::size_t(nb) * nb, 0.0);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j < nb; ++j) {
      double s = 0.0;
      for (int p = V.basis.FIRST[i]; p <= V.basis.LAST[i]; ++p)
        for (int q = V.basis.FIRST[j]; q <= V.basis.LAST[j]; ++q) {
          double t = PRIM(p, 4) * PRIM(q, 4);
          const int lp[3] = {V.basis.LX[p], V.basis.LY[p], V.basis.LZ[p]};
          const int lq[3] = {V.basis.LX[q], V.basis.LY[q], V.basis.LZ[q]};
          for (int c = 0; c < 3; ++c)
            t *= overlap_1d(lp[c], lq[c], PRIM(p, c), PRIM(q, c), PRIM(p, 3), PRIM(q, 3));
          s += t;
        }
      S[i + std::size_t(nb) * j] = s;
    }
  return S;
}

// n orbitals, orthonormal in the overlap metric, from random vectors.
inline std::vector<double> orthonormal_orbitals(int n, unsigned seed) {
  const int nb = VESPILO.counts.NBASIS;
  const std::vector<double> S = overlap();
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> C(std::size_t(nb) * n);
  auto dot = [&](const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j < nb; ++j) s += a[i] * S[i + std::size_t(nb) * j] * b[j];
    return s;
  };
  for (int m = 0; m < n; ++m) {
    double* c = C.data() + std::size_t(nb) * m;
    for (int i = 0; i < nb; ++i) c[i] = u(gen);
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < m; ++k) {
        const double* ck = C.data() + std::size_t(nb) * k;
        const double d = dot(ck, c);
        for (int i = 0; i < nb; ++i) c[i] -= d * ck[i];
      }
    const double nrm = std::sqrt(dot(c, c));
    for (int i = 0; i < nb; ++i) c[i] /= nrm;
  }
  return C;
}

// Packed sum over the columns of C (NBASIS rows) of c c^T.
inline std::vector<double> density_matrix(const std::vector<double>& C, int ncol) {
  const int nb = VESPILO.counts.NBASIS;
  std::vector<double> D(std::size_t(nb) * (nb + 1) / 2, 0.0);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j)
      for (int m = 0; m < ncol; ++m) D[pk(i, j)] += C[i + std::size_t(nb) * m] * C[j + std::size_t(nb) * m];
  return D;
}

// Closed-shell data: the nocc columns of C occupied, nvirt virtual columns
// after them, every orbital selected, D0 from the occupied ones.
inline void set_closed_shell(const std::vector<double>& C, int nocc, int nvirt = 0) {
  Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  V.counts.RCS = true;
  V.counts.UNR = false;
  V.counts.NOCC = nocc;
  V.counts.NMOTOT = nocc + nvirt;
  V.mos.C0.assign(std::size_t(nb) * (nocc + nvirt), 0.0);
  for (std::size_t k = 0; k < std::size_t(nb) * nocc && k < C.size(); ++k) V.mos.C0[k] = C[k];
  for (int m = 0; m < nvirt; ++m) V.mos.C0[std::size_t(nb) * (nocc + m) + m % nb] = 1.0;
  V.mos.SEL.assign(nocc + nvirt, 1);
  V.dm0.D0 = density_matrix(C, nocc);
  V.dm0.D0B.assign(V.dm0.D0.size(), 0.0);
}

// Unrestricted data: alpha columns then beta columns.
inline void set_unrestricted(const std::vector<double>& Ca, int na, const std::vector<double>& Cb,
                             int nbeta) {
  Vespilo& V = VESPILO;
  const std::size_t nb = V.counts.NBASIS;
  V.counts.RCS = false;
  V.counts.UNR = true;
  V.counts.NOCC = 0;
  V.counts.NOCCA = na;
  V.counts.NOCCB = nbeta;
  V.counts.NMOTOT = na + nbeta;
  V.mos.C0.assign(Ca.begin(), Ca.begin() + nb * na);
  V.mos.C0.insert(V.mos.C0.end(), Cb.begin(), Cb.begin() + nb * nbeta);
  V.mos.SEL.assign(na + nbeta, 1);
  V.dm0.D0 = density_matrix(Ca, na);
  V.dm0.D0B = density_matrix(Cb, nbeta);
}

// A three-centre molecule with s, p, d and f shells: 25 basis functions.
inline std::vector<Shell> sample_shells() {
  return {
      {{0.0, 0.0, 0.0}, 0, {3.0, 0.8, 0.25}, {0.2, 0.5, 0.4}},
      {{0.0, 0.0, 0.0}, 1, {1.1, 0.3}, {0.6, 0.5}},
      {{0.0, 0.0, 0.0}, 2, {0.7}, {1.0}},
      {{1.2, -0.4, 0.9}, 0, {1.5, 0.35}, {0.4, 0.7}},
      {{1.2, -0.4, 0.9}, 1, {0.5}, {1.0}},
      {{-0.8, 1.1, -0.6}, 0, {0.9}, {1.0}},
      {{-0.8, 1.1, -0.6}, 3, {0.6}, {1.0}},
  };
}

}  // namespace karvo::data::kfix
