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
#include "bench/benzene.h"

using namespace karvo::data;

int main() {
  bench::build_benzene(false);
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
