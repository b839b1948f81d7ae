// Density with gradient (RODR, DERIV 1) over 100,000 grid points of benzene
// in the 6-31G* basis with Cartesian d functions (102 basis functions,
// 21 occupied orbitals).  The basis numbers are those of the published
// 6-31G* set (EMSL Basis Set Exchange); the orbitals are fixed pseudo-random
// vectors, which cost the same as real ones.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"

using namespace karvo::data;

namespace {

struct Shell {
  int l;
  std::vector<double> a, c;
};

// Carbon and hydrogen, 6-31G*; an SP shell is written as an S and a P shell.
const std::vector<Shell> CARBON = {
    {0,
     {3047.5249000, 457.3695100, 103.9486900, 29.2101550, 9.2866630, 3.1639270},
     {0.0018347, 0.0140373, 0.0688426, 0.2321844, 0.4679413, 0.3623120}},
    {0, {7.8682724, 1.8812885, 0.5442493}, {-0.1193324, -0.1608542, 1.1434564}},
    {1, {7.8682724, 1.8812885, 0.5442493}, {0.0689991, 0.3164240, 0.7443083}},
    {0, {0.1687144}, {1.0}},
    {1, {0.1687144}, {1.0}},
    {2, {0.8}, {1.0}},
};
const std::vector<Shell> HYDROGEN = {
    {0, {18.7311370, 2.8253937, 0.6401217}, {0.03349460, 0.23472695, 0.81375733}},
    {0, {0.1612778}, {1.0}},
};

double dfact(int n) {
  double r = 1.0;
  for (; n > 1; n -= 2) r *= n;
  return r;
}

// Normalised primitive coefficients of one Cartesian component of a shell.
std::vector<double> normalised(const Shell& s, GType g) {
  const double pi = std::numbers::pi;
  const int L = g.lx + g.ly + g.lz;
  const double dd = dfact(2 * g.lx - 1) * dfact(2 * g.ly - 1) * dfact(2 * g.lz - 1);
  std::vector<double> c(s.a.size());
  for (std::size_t k = 0; k < c.size(); ++k)
    c[k] = s.c[k] * std::pow(2 * s.a[k] / pi, 0.75) * std::pow(4 * s.a[k], 0.5 * L) / std::sqrt(dd);
  double S = 0.0;  // same-centre overlap of the contraction
  for (std::size_t p = 0; p < c.size(); ++p)
    for (std::size_t q = 0; q < c.size(); ++q) {
      const double ab = s.a[p] + s.a[q];
      S += c[p] * c[q] * std::pow(pi / ab, 1.5) * dd / std::pow(2 * ab, L);
    }
  for (double& x : c) x /= std::sqrt(S);
  return c;
}

void build_benzene() {
  Vespilo& V = VESPILO;
  const double rc = 2.6400, rh = 4.6885;  // ring radii of C and H, bohr
  struct P {
    double x, y, z, a, c;
    GType g;
  };
  std::vector<P> prims;
  std::vector<int> first, last;
  auto add_atom = [&](double x, double y, const std::vector<Shell>& shells) {
    for (const Shell& s : shells)
      for (const GType& g : GTYPE_TABLE) {
        if (g.lx + g.ly + g.lz != s.l) continue;
        const std::vector<double> c = normalised(s, g);
        first.push_back(int(prims.size()));
        for (std::size_t k = 0; k < c.size(); ++k) prims.push_back({x, y, 0.0, s.a[k], c[k], g});
        last.push_back(int(prims.size()) - 1);
      }
  };
  for (int k = 0; k < 6; ++k) {
    const double t = k * std::numbers::pi / 3;
    add_atom(rc * std::cos(t), rc * std::sin(t), CARBON);
  }
  for (int k = 0; k < 6; ++k) {
    const double t = k * std::numbers::pi / 3;
    add_atom(rh * std::cos(t), rh * std::sin(t), HYDROGEN);
  }
  const int np = int(prims.size()), nb = int(first.size()), nocc = 21, nmo = nb;
  V.counts.NPRIM = np;
  V.counts.NBASIS = nb;
  V.counts.NMOTOT = nmo;
  V.counts.NOCC = nocc;
  V.counts.RCS = true;
  V.basis.LDPV = std::max(np, nb);
  V.basis.PRIM.resize(5 * std::size_t(np));
  V.basis.LX.resize(np);
  V.basis.LY.resize(np);
  V.basis.LZ.resize(np);
  for (int p = 0; p < np; ++p) {
    const double v[5] = {prims[p].x, prims[p].y, prims[p].z, prims[p].a, prims[p].c};
    for (int c = 0; c < 5; ++c) PRIM(p, c) = v[c];
    V.basis.LX[p] = prims[p].g.lx;
    V.basis.LY[p] = prims[p].g.ly;
    V.basis.LZ[p] = prims[p].g.lz;
  }
  V.basis.FIRST = first;
  V.basis.LAST = last;
  V.basis.PRIMVAL.assign(20 * std::size_t(V.basis.LDPV), 0.0);
  V.mos.C0.resize(std::size_t(nb) * nmo);
  unsigned s = 12345u;
  for (double& c : V.mos.C0) {
    s = s * 1664525u + 1013904223u;
    c = (double(s >> 8) / double(1u << 24) - 0.5) * 0.4;
  }
  V.mos.SEL.assign(nmo, 1);
  V.dm0.D0.assign(std::size_t(nb) * (nb + 1) / 2, 0.0);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j)
      for (int m = 0; m < nocc; ++m) V.dm0.D0[pk(i, j)] += C0(i, m) * C0(j, m);
  V.switches.LOADED = true;
  prepare_kernels();
}

}  // namespace

int main() {
  build_benzene();
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS, nocc = V.counts.NOCC;
  // 50 x 50 x 40 points over the molecule and its surroundings.
  std::vector<double> pts;
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 50; ++j)
      for (int k = 0; k < 40; ++k) {
        pts.push_back(-7.0 + 14.0 * i / 49);
        pts.push_back(-7.0 + 14.0 * j / 49);
        pts.push_back(-3.5 + 7.0 * k / 39);
      }
  const std::size_t n = pts.size() / 3;
  std::printf("benzene 6-31G*: NBASIS %d, NPRIM %d, NOCC %d, %zu points\n", nb, V.counts.NPRIM,
              nocc, n);

  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    double rho[4], check = 0.0;
    for (std::size_t p = 0; p < 1000; ++p) RODR(pts[3 * p], pts[3 * p + 1], pts[3 * p + 2], rho, 1);
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
      check = 0.0;
      const auto t0 = std::chrono::steady_clock::now();
      for (std::size_t p = 0; p < n; ++p) {
        RODR(pts[3 * p], pts[3 * p + 1], pts[3 * p + 2], rho, 1);
        check += rho[0] + rho[1] + rho[2] + rho[3];
      }
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best = std::min(best, t);
    }
    const double rate = n / best;
    // The cost unit: one multiply-add per basis function and occupied orbital.
    const double unit = double(nb) * nocc;
    std::printf("%s route: %.3f s, %.0f points/s, %.2f us/point\n", dm ? "DM" : "MO", best, rate,
                1e6 / rate);
    std::printf("  rate x NBASIS x NOCC = %.3g multiply-adds/s (%.3f ns per NBASIS x NOCC "
                "multiply-add; checksum %.10g)\n",
                rate * unit, 1e9 / (rate * unit), check);
  }
  return 0;
}
