// The density family over 100,000 grid points of benzene in the 6-31G* basis
// with Cartesian d functions (102 basis functions, 21 occupied orbitals): the
// per-point kernels (RODR, RODRX) against the block kernels (RODR_BLOCK,
// RODRX_BLOCK), on one thread and on several, beside a measured peak of one
// core.  The basis numbers are those of the published 6-31G* set (EMSL Basis
// Set Exchange); the orbitals are fixed pseudo-random vectors, which cost
// the same as real ones.
//
// Usage: density_bench [threads...]  (default: 8 and every core)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "analysis/data/density.h"
#include "analysis/data/density_block.h"
#include "analysis/data/gaublock.h"
#include "bench/benzene.h"
#include "runtime/cpu.h"
#include "runtime/parallel.h"

using namespace karvo::data;

namespace {

double seconds(const std::function<void()>& f, int reps) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Peak of one core: independent chains of multiply-adds on registers, 12 of
// them, enough to cover the latency of the units.  The chains are unrolled:
// as a loop over an array they live on the stack, a store and a load to
// every multiply-add, and the loop measures half the peak.
#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) double fma_loop(long n) {
  __m256d a[12];
  const __m256d x = _mm256_set1_pd(1.0000001), y = _mm256_set1_pd(-1e-9);
  for (int k = 0; k < 12; ++k) a[k] = _mm256_set1_pd(k);
  for (long i = 0; i < n; ++i)
#pragma GCC unroll 12
    for (int k = 0; k < 12; ++k) a[k] = _mm256_fmadd_pd(a[k], x, y);
  __m256d s = a[0];
  for (int k = 1; k < 12; ++k) s = _mm256_add_pd(s, a[k]);
  double out[4];
  _mm256_storeu_pd(out, s);
  return out[0] + out[1] + out[2] + out[3];
}
#endif

double cpu_mhz() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("cpu MHz", 0) == 0) return std::atof(line.c_str() + line.find(':') + 1);
  return 0.0;
}

std::string cpu_model() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "?";
}

double load_average() {
  std::ifstream f("/proc/loadavg");
  double l = -1.0;
  f >> l;
  return l;
}

struct Grid {
  std::vector<double> x, y, z;
  int n() const { return int(x.size()); }
};

// 50 x 50 x 40 points over the molecule and its surroundings, in lines along z.
Grid grid() {
  Grid g;
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 50; ++j)
      for (int k = 0; k < 40; ++k) {
        g.x.push_back(-7.0 + 14.0 * i / 49);
        g.y.push_back(-7.0 + 14.0 * j / 49);
        g.z.push_back(-3.5 + 7.0 * k / 39);
      }
  return g;
}

// One kernel over the grid, per point or by blocks of DENSITY_BLOCK, serial
// or over the threads; each point's values to its own slot.
struct Kernel {
  const char* name;
  int ncomp;  // values per point
  std::function<void(const Grid&, int, double*)> point;              // point p
  std::function<void(const Grid&, int, int, double*, int)> block;    // points p0.., n, out, stride
};

std::vector<Kernel> kernels() {
  return {
      {"density + gradient (DERIV 1)", 4,
       [](const Grid& g, int p, double* out) {
         double r[4];
         RODR(g.x[p], g.y[p], g.z[p], r, 1);
         for (int k = 0; k < 4; ++k) out[k] = r[k];
       },
       [](const Grid& g, int p0, int n, double* out, int) {
         RODR_BLOCK(&g.x[p0], &g.y[p0], &g.z[p0], n, out, 1);
       }},
      {"density to the Hessian (DERIV 2)", 10,
       [](const Grid& g, int p, double* out) {
         double r[10];
         RODR(g.x[p], g.y[p], g.z[p], r, 2);
         for (int k = 0; k < 10; ++k) out[k] = r[k];
       },
       [](const Grid& g, int p0, int n, double* out, int) {
         RODR_BLOCK(&g.x[p0], &g.y[p0], &g.z[p0], n, out, 2);
       }},
      {"Laplacian (RODRX)", 1,
       [](const Grid& g, int p, double* out) { out[0] = RODRX(g.x[p], g.y[p], g.z[p]); },
       [](const Grid& g, int p0, int n, double* out, int) {
         RODRX_BLOCK(&g.x[p0], &g.y[p0], &g.z[p0], n, out);
       }},
  };
}

// Seconds for the whole grid, items [0, n) of slices of `slice` items.  On
// one thread each slice's best of `reps` is kept and the bests summed, so
// that the moments a shared machine takes the core away drop out; on more,
// the best of `reps` runs over the whole grid.
double timed(std::int64_t n, std::int64_t slice, int threads, int reps,
             const std::function<void(std::int64_t)>& item) {
  omp_set_num_threads(threads);
  if (threads > 1)
    return seconds([&] { karvo::rt::parallel_for(n, item, std::max<std::int64_t>(1, slice / 16)); },
                   reps);
  double total = 0.0;
  for (std::int64_t s0 = 0; s0 < n; s0 += slice)
    total += seconds(
        [&] {
          for (std::int64_t i = s0; i < std::min(n, s0 + slice); ++i) item(i);
        },
        reps);
  return total;
}

double run_point(const Kernel& k, const Grid& g, std::vector<double>& out, int threads) {
  out.assign(std::size_t(k.ncomp) * g.n(), 0.0);
  return timed(g.n(), 40 * DENSITY_BLOCK, threads, 5,
               [&](std::int64_t p) { k.point(g, int(p), &out[std::size_t(k.ncomp) * p]); });
}

double run_block(const Kernel& k, const Grid& g, std::vector<double>& out, int threads) {
  const int nb = (g.n() + DENSITY_BLOCK - 1) / DENSITY_BLOCK;
  out.assign(std::size_t(k.ncomp) * g.n(), 0.0);
  return timed(nb, 40, threads, 5, [&](std::int64_t b) {
    const int p0 = int(b) * DENSITY_BLOCK, n = std::min(DENSITY_BLOCK, g.n() - p0);
    k.block(g, p0, n, &out[std::size_t(k.ncomp) * p0], n);
  });
}

// Largest difference of the block values (component-major per block) from
// the per-point ones (point-major), relative to the largest value.
double largest_difference(const Kernel& k, const Grid& g, const std::vector<double>& pt,
                          const std::vector<double>& bl) {
  double d = 0.0, s = 0.0;
  for (int p0 = 0; p0 < g.n(); p0 += DENSITY_BLOCK) {
    const int n = std::min(DENSITY_BLOCK, g.n() - p0);
    for (int c = 0; c < k.ncomp; ++c)
      for (int p = 0; p < n; ++p) {
        const double a = pt[std::size_t(k.ncomp) * (p0 + p) + c];
        const double b = bl[std::size_t(k.ncomp) * p0 + std::size_t(c) * n + p];
        d = std::max(d, std::abs(a - b));
        s = std::max(s, std::abs(a));
      }
  }
  return d / s;
}

}  // namespace

int main(int argc, char** argv) {
  bench::build_benzene(false);
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS, nocc = V.counts.NOCC;
  const Grid g = grid();
  const int all = omp_get_max_threads();
  std::vector<int> threads;
  for (int a = 1; a < argc; ++a) threads.push_back(std::atoi(argv[a]));
  if (threads.empty()) threads = {std::min(8, all), all};
  std::printf("benzene 6-31G*: NBASIS %d, NPRIM %d, NOCC %d, %d points\n", nb, V.counts.NPRIM, nocc,
              g.n());
  std::printf("machine: %s, %d threads available, cpuinfo clock %.0f MHz, load average %.2f "
              "at the start\n",
              cpu_model().c_str(), all, cpu_mhz(), load_average());
  std::printf("block path: %s, blocks of %d points\n",
              block_path_avx2() ? "AVX2/FMA" : "portable", DENSITY_BLOCK);

  // ---- peak of one core ----
  double peak = 0.0;
#if defined(__x86_64__)
  if (karvo::rt::has_avx2_fma()) {
    // Many short runs, the best kept: a shared machine takes the core away
    // from some of them.
    const long n = 1000000;
    double sink = 0.0;
    const double t = seconds([&] { sink += fma_loop(n); }, 200);
    peak = 12.0 * 4 * 2 * n / t;
    std::printf("peak, one core: %.1f GFLOP/s (12 chains of 4-wide FMA; %.1f flops per cycle at "
                "the cpuinfo clock; sink %g)\n",
                peak / 1e9, peak / (cpu_mhz() * 1e6), sink);
  }
#endif

  // ---- the main contraction alone: MO route, DERIV 1, one block ----
  // psi = C^T phi (the orbitals) and q = C psi (the density matrix times
  // phi), 2 x 2 NBASIS NOCC flops per point.
  const double contraction_flops = 4.0 * nb * nocc;
  {
    BasisBlock B;
    GAUVAL_BLOCK(&g.x[20000], &g.y[20000], &g.z[20000], DENSITY_BLOCK, 4, B);
    AlignedVector<double> C(std::size_t(nb) * nocc), Ct(C.size()),
        psi(std::size_t(nocc) * B.LD), q(std::size_t(nb) * B.LD);
    for (int mu = 0; mu < nb; ++mu)
      for (int m = 0; m < nocc; ++m)
        C[std::size_t(mu) * nocc + m] = Ct[std::size_t(m) * nb + mu] = C0(mu, m);
    const int reps = 1000;
    const double t = seconds(
        [&] {
          for (int r = 0; r < reps; ++r) {
            block_product(nocc, nb, B.LD, C.data(), nocc, B.row(0, 0), B.LD, psi.data(), B.LD);
            block_product(nb, nocc, B.LD, Ct.data(), nb, psi.data(), B.LD, q.data(), B.LD);
          }
        },
        100);
    const double flops = contraction_flops * B.LD * reps;
    std::printf("main contraction alone (psi = C^T phi, q = C psi over a block; %d x %d x %d): "
                "%.1f GFLOP/s",
                nocc, nb, B.LD, flops / t / 1e9);
    if (peak > 0) std::printf(", %.0f %% of peak", 100.0 * flops / t / peak);
    std::printf("\n");
  }

  // ---- the kernels, per point and by blocks ----
  for (bool dm : {false, true}) {
    VESPILO.switches.USE_DM = dm;
    std::printf("\n%s route\n", dm ? "DM" : "MO");
    std::printf("  %-34s %8s %12s %12s %8s\n", "kernel", "threads", "per point/s", "block/s",
                "block/pt");
    for (const Kernel& k : kernels()) {
      std::vector<double> pt, bl;
      const double tp1 = run_point(k, g, pt, 1), tb1 = run_block(k, g, bl, 1);
      std::printf("  %-34s %8d %12.0f %12.0f %7.2fx   (largest difference %.1e)\n", k.name, 1,
                  g.n() / tp1, g.n() / tb1, tp1 / tb1, largest_difference(k, g, pt, bl));
      for (int th : threads) {
        const double tp = run_point(k, g, pt, th), tb = run_block(k, g, bl, th);
        std::printf("  %-34s %8d %12.0f %12.0f %7.2fx   (block: %.2fx one thread)\n", "", th,
                    g.n() / tp, g.n() / tb, tp / tb, tb1 / tb);
      }
      if (!dm && k.ncomp == 4 && peak > 0) {
        std::printf("  %-34s main contraction at the one-thread block rate: %.1f GFLOP/s, "
                    "%.0f %% of peak\n",
                    "", contraction_flops * g.n() / tb1 / 1e9,
                    100.0 * contraction_flops * g.n() / tb1 / peak);
      }
      if (dm && k.ncomp == 4 && peak > 0) {
        // D times the basis values: NBASIS^2 multiply-adds per point.
        const double flops = 2.0 * nb * nb;
        std::printf("  %-34s main contraction at the one-thread block rate: %.1f GFLOP/s, "
                    "%.0f %% of peak\n",
                    "", flops * g.n() / tb1 / 1e9, 100.0 * flops * g.n() / tb1 / peak);
      }
    }
  }
  VESPILO.switches.USE_DM = false;

  // ---- the portable path beside it, one thread ----
  set_block_path(BlockPath::Portable);
  {
    std::vector<double> bl;
    const Kernel k = kernels()[0];
    const double t = run_block(k, g, bl, 1);
    std::printf("\nportable path, MO route, %s: %.0f points/s one thread\n", k.name, g.n() / t);
  }
  set_block_path(BlockPath::Best);
  std::printf("load average at the end %.2f\n", load_average());
  return 0;
}
