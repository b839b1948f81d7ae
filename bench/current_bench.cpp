// Current density tensor (CDTDR, derivatives off) by the CO and DZ1 gauges
// on both routes and by GRLN and code 111 (MO route only) on the 201 x 201
// points of a 10 x 10 bohr plane 1 bohr above benzene; then the dE/dt
// current tensor ApRDR and the MEMDP density KlPDR on both routes at the
// 100,000 points of a 10 x 10 x 4 bohr box about the molecule.  Benzene in
// the 6-31G* basis with Cartesian d functions (102 basis functions, 21
// occupied orbitals).  Orbitals and first-order coefficients are fixed
// pseudo-random numbers, which cost the same as real ones; the first-order
// density matrices are built from them for the density-matrix route.
#include <chrono>
#include <cstdio>

#include "analysis/current/cdtdr.h"
#include "analysis/current/efield.h"
#include "analysis/current/memdp.h"
#include "bench/benzene.h"

using namespace karvo::data;
namespace cur = karvo::current;

int main() {
  bench::build_benzene(true);
  const Vespilo& V = VESPILO;
  constexpr int kSide = 201;
  const double z = 1.0, half = 5.0, step = 2 * half / (kSide - 1);
  const std::size_t n = std::size_t(kSide) * kSide;
  std::printf("benzene 6-31G*: NBASIS %d, NPRIM %d, NOCC %d; plane z = %.1f bohr, %d x %d points\n",
              V.counts.NBASIS, V.counts.NPRIM, V.counts.NOCC, z, kSide, kSide);
  struct Case {
    const char* name;
    int meth;
  };
  const Case cases[] = {{"CO  ", cur::METH_CO}, {"DZ1 ", cur::METH_DZ1}, {"GRLN", cur::METH_GRLN},
                        {"111 ", 111}};
  double TA[36], TB[36], co[3] = {0.0, 0.0, 0.0};
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const Case& c : cases) {
      if (dm && c.meth != cur::METH_CO && c.meth != cur::METH_DZ1) continue;  // MO route only
      for (int i = 0; i < 200; ++i) cur::CDTDR(-half + step * i, 0.0, z, TA, TB, c.meth, co, false);
      double best = 1e300, check = 0.0;
      for (int rep = 0; rep < 3; ++rep) {
        check = 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSide; ++i)
          for (int j = 0; j < kSide; ++j) {
            cur::CDTDR(-half + step * i, -half + step * j, z, TA, TB, c.meth, co, false);
            for (int e = 0; e < 9; ++e) check += TA[e] + TB[e];
          }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      const double rate = n / best;
      std::printf("%s route, %s: %.3f s, %.0f points/s, %.2f us/point (checksum %.10g)\n",
                  dm ? "DM" : "MO", c.name, best, rate, 1e6 / rate, check);
    }
  }

  // The R0 and P-1 data of the densities: the same numbers as the L and P
  // responses, which cost the same.
  VESPILO.c1.CR_0T = VESPILO.c1.CL_PT;
  VESPILO.c1.CP_MT = VESPILO.c1.CP_PT;
  VESPILO.dm1.DR_0T = VESPILO.dm1.DL_PT;
  VESPILO.dm1.DP_MT = VESPILO.dm1.DP_PT;
  VESPILO.avail.R_0T = VESPILO.avail.P_MT = true;
  constexpr int kNx = 50, kNy = 50, kNz = 40;
  const std::size_t nbox = std::size_t(kNx) * kNy * kNz;
  const double R[3] = {0.0, 0.0, 0.0};
  struct Density {
    const char* name;
    void (*f)(double, double, double, double*, const double*);
  };
  const Density dens[] = {
      {"ApRDR", [](double x, double y, double z, double* T, const double*) { cur::ApRDR(x, y, z, T, false); }},
      {"KlPDR", [](double x, double y, double z, double* T, const double* R) { cur::KlPDR(x, y, z, T, R, false); }},
  };
  std::printf("box 10 x 10 x 4 bohr, %d x %d x %d points\n", kNx, kNy, kNz);
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const Density& d : dens) {
      double T[36];
      for (int i = 0; i < 200; ++i) d.f(-5.0 + 0.05 * i, 0.0, 0.5, T, R);
      double best = 1e300, check = 0.0;
      for (int rep = 0; rep < 3; ++rep) {
        check = 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kNx; ++i)
          for (int j = 0; j < kNy; ++j)
            for (int k = 0; k < kNz; ++k) {
              d.f(-5.0 + 10.0 * i / (kNx - 1), -5.0 + 10.0 * j / (kNy - 1), -2.0 + 4.0 * k / (kNz - 1), T, R);
              for (int e = 0; e < 9; ++e) check += T[e];
            }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      const double rate = nbox / best;
      std::printf("%s route, %s: %.3f s, %.0f points/s, %.2f us/point (checksum %.10g)\n",
                  dm ? "DM" : "MO", d.name, best, rate, 1e6 / rate, check);
    }
  }
  return 0;
}
