// Current density tensor (CDTDR, derivatives off) by the CO and DZ1 gauges
// on the 201 x 201 points of a 10 x 10 bohr plane 1 bohr above benzene, in
// the 6-31G* basis with Cartesian d functions (102 basis functions, 21
// occupied orbitals).  Orbitals and first-order coefficients are fixed
// pseudo-random numbers, which cost the same as real ones; the first-order
// density matrices are built from them for the density-matrix route.
#include <chrono>
#include <cstdio>

#include "analysis/current/cdtdr.h"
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
  const Case cases[] = {{"CO ", cur::METH_CO}, {"DZ1", cur::METH_DZ1}};
  double TA[36], TB[36], co[3] = {0.0, 0.0, 0.0};
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    for (const Case& c : cases) {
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
  return 0;
}
