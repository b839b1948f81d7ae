// Current density tensor (CDTDR, derivatives off) by the CO and DZ1 gauges
// on both routes and by GRLN and code 111 (MO route only) on the 201 x 201
// points of a 10 x 10 bohr plane 1 bohr above benzene; then the dE/dt
// current tensor ApRDR and the MEMDP density KlPDR on both routes at the
// 100,000 points of a 10 x 10 x 4 bohr box about the molecule.  Benzene in
// the 6-31G* basis with Cartesian d functions (102 basis functions, 21
// occupied orbitals).  Orbitals and first-order coefficients are fixed
// pseudo-random numbers, which cost the same as real ones; the first-order
// density matrices are built from them for the density-matrix route.
//
// Then the block entry CDTDR_BLOCK against CDTDR on the same plane, CO and
// DZ1 on both routes, with and without derivatives, on one thread and on
// every core (blocks of 128 points, or points in chunks of 128, handed to
// the threads); and the product under the block sums timed alone against
// the measured FMA peak of one core.
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/current/cdtdr_block_sums.h"
#include "analysis/current/efield.h"
#include "analysis/current/memdp.h"
#include "analysis/data/gaublock.h"
#include "bench/benzene.h"
#include "bench/fma_peak.h"
#include "runtime/cpu.h"
#include "runtime/parallel.h"

using namespace karvo::data;
namespace cur = karvo::current;

namespace {

double best_of(int reps, const std::function<void()>& f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// The product of the MO and DM sums alone on one basis block of 64 points:
// GFLOP/s and the share of the peak.
void contraction_figures(const std::vector<double>& X, const std::vector<double>& Y,
                         const std::vector<double>& Z, double peak) {
  namespace blk = cur::block;
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS, no = V.counts.NOCC, np = 64;
  karvo::data::BasisBlock B;
  karvo::data::GAUVAL_BLOCK(X.data(), Y.data(), Z.data(), np, 4, B);
  std::vector<const double*> mo;
  for (int i = 0; i < no; ++i) {
    mo.push_back(V.mos.C0.data() + std::size_t(nb) * i);
    for (const std::vector<double>* c1 : {&V.c1.CL_PT, &V.c1.CP_PT})
      for (int c = 0; c < 3; ++c) mo.push_back(c1->data() + c1_at(0, i, c));
  }
  std::vector<double> A(std::size_t(7) * nb * nb, 0.01);
  std::vector<const double*> dm;
  for (int r = 0; r < 7 * nb; ++r) dm.push_back(A.data() + std::size_t(r) * nb);
  std::vector<double> F(std::size_t(7) * nb * 4 * B.LD);
  struct Case {
    const char* name;
    const std::vector<const double*>& a;
    int ncomp;
  };
  const Case cases[] = {{"MO route, CO/DZ1 (7 NOCC streams x 4 components)", mo, 4},
                        {"DM route, CO/DZ1 (7 NBASIS rows x 1 component)", dm, 1}};
  for (const Case& c : cases) {
    const int ns = int(c.a.size());
    const int reps = 200;
    auto run = [&](bool vec) {
      return best_of(3, [&] {
        for (int r = 0; r < reps; ++r)
          for (int k = 0; k < c.ncomp; ++k) {
            if (vec)
              blk::avx2::streams_product(c.a.data(), ns, nb, B.row(k, 0), B.LD, B.LD,
                                         F.data() + std::size_t(k) * B.LD, c.ncomp * B.LD);
            else
              blk::portable::streams_product(c.a.data(), ns, nb, B.row(k, 0), B.LD, B.LD,
                                             F.data() + std::size_t(k) * B.LD, c.ncomp * B.LD);
          }
      });
    };
    const double flops = 2.0 * ns * nb * B.LD * c.ncomp * reps;
    for (bool vec : {true, false}) {
      if (vec && !karvo::rt::has_avx2_fma()) continue;
      const double g = flops / run(vec) * 1e-9;
      std::printf("  contraction %s, %s: %.1f GFLOP/s, %.0f %% of peak\n", c.name,
                  vec ? "AVX2/FMA" : "portable", g, peak > 0 ? 100.0 * g / peak : 0.0);
    }
  }
}

void block_figures(int side, double half, double step, double z) {
  const std::size_t n = std::size_t(side) * side;
  std::vector<double> X(n), Y(n), Z(n, z);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      X[std::size_t(i) * side + j] = -half + step * i;
      Y[std::size_t(i) * side + j] = -half + step * j;
    }
  const double peak = bench::fma_peak_gflops();
  const int nth = karvo::rt::thread_count();
  {
    std::ifstream cpu("/proc/cpuinfo"), load("/proc/loadavg");
    std::string line, model = "unknown", avg;
    while (std::getline(cpu, line))
      if (line.rfind("model name", 0) == 0) {
        model = line.substr(line.find(':') + 2);
        break;
      }
    std::getline(load, avg);
    std::printf("\nmachine: %s, %d threads, load average %s\n", model.c_str(), nth, avg.c_str());
  }
  std::printf("block entry CDTDR_BLOCK against CDTDR, same plane; %s path; %d threads on all "
              "cores\n",
              karvo::data::block_path_avx2() ? "AVX2/FMA" : "portable", nth);
  std::printf("measured FMA peak of one core: %.1f GFLOP/s\n", peak);
  contraction_figures(X, Y, Z, peak);
  std::vector<double> TA(36 * n), TB(36 * n), TA2(36 * n), TB2(36 * n);
  constexpr std::int64_t kB = 128;
  const std::int64_t nblk = (std::int64_t(n) + kB - 1) / kB;
  for (bool dm : {false, true})
    for (int meth : {cur::METH_CO, cur::METH_DZ1})
      for (bool ider : {false, true}) {
        VESPILO.switches.USE_DM = dm;
        auto point = [&](std::int64_t p) {
          double co[3] = {0.0, 0.0, 0.0};
          cur::CDTDR(X[p], Y[p], Z[p], TA.data() + 36 * p, TB.data() + 36 * p, meth, co, ider);
        };
        auto block = [&](std::int64_t b) {
          double co[3] = {0.0, 0.0, 0.0};
          const std::int64_t p = b * kB, m = std::min<std::int64_t>(kB, std::int64_t(n) - p);
          cur::CDTDR_BLOCK(X.data() + p, Y.data() + p, Z.data() + p, int(m), TA2.data() + 36 * p,
                           TB2.data() + 36 * p, meth, co, ider);
        };
        const double t_p1 = best_of(2, [&] { karvo::rt::serial_for(n, point); });
        const double t_b1 = best_of(3, [&] { karvo::rt::serial_for(nblk, block); });
        omp_set_num_threads(8);
        const double t_b8 = best_of(3, [&] { karvo::rt::parallel_for(nblk, block); });
        omp_set_num_threads(nth);
        const double t_pn = best_of(3, [&] { karvo::rt::parallel_for(n, point, kB); });
        const double t_bn = best_of(3, [&] { karvo::rt::parallel_for(nblk, block); });
        double worst = 0.0;
        for (std::size_t p = 0; p < n; ++p)
          for (int b = 0; b < (ider ? 4 : 1); ++b) {
            double m = 0.0;
            for (int e = 0; e < 9; ++e) {
              const std::size_t k = 36 * p + 9 * b + e;
              m = std::max({m, std::fabs(TA[k]), std::fabs(TB[k])});
            }
            for (int e = 0; e < 9; ++e) {
              const std::size_t k = 36 * p + 9 * b + e;
              worst = std::max({worst, std::fabs(TA2[k] - TA[k]) / (std::fabs(TA[k]) + m + 1e-300),
                                std::fabs(TB2[k] - TB[k]) / (std::fabs(TB[k]) + m + 1e-300)});
            }
          }
        std::printf("%s route, %s%s: 1 thread %7.0f -> %7.0f points/s (x%.2f); "
                    "8 threads block %8.0f (x%.2f of 1); "
                    "%d threads %8.0f -> %8.0f (block x%.2f of 1); max rel diff %.1e\n",
                    dm ? "DM" : "MO", meth == cur::METH_CO ? "CO " : "DZ1",
                    ider ? ", IDER" : "      ",
                    n / t_p1, n / t_b1, t_p1 / t_b1, n / t_b8, t_b1 / t_b8, nth, n / t_pn, n / t_bn,
                    t_b1 / t_bn, worst);
      }
  VESPILO.switches.USE_DM = false;
}

}  // namespace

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

  block_figures(kSide, half, step, z);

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
