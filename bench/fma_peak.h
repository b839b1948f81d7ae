// The machine's measured double-precision peak on one core: a loop of
// independent AVX2 fused multiply-adds, enough chains to cover the FMA
// latency on both pipes.  The benchmarks report their main contractions
// as a share of it.
#pragma once
#include <immintrin.h>

#include <algorithm>
#include <chrono>

namespace bench {

// GFLOP/s of one core (an FMA counts 2 flops per lane); 0 without AVX2/FMA.
__attribute__((target("avx2,fma"))) inline double fma_peak_gflops_avx2() {
  constexpr int kChains = 12;
  __m256d acc[kChains];
  for (int k = 0; k < kChains; ++k) acc[k] = _mm256_set1_pd(1.0 + 1e-3 * k);
  const __m256d a = _mm256_set1_pd(0.999999), b = _mm256_set1_pd(1e-7);
  const long iters = 20'000'000;
  double best = 0.0;
  for (int rep = 0; rep < 3; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < iters; ++i)
#pragma GCC unroll 12
      for (int k = 0; k < kChains; ++k) acc[k] = _mm256_fmadd_pd(acc[k], a, b);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, double(iters) * kChains * 4 * 2 / s * 1e-9);
  }
  __m256d sum = acc[0];
  for (int k = 1; k < kChains; ++k) sum = _mm256_add_pd(sum, acc[k]);
  double out[4];
  _mm256_storeu_pd(out, sum);
  volatile double sink = out[0] + out[1] + out[2] + out[3];  // keeps the loop
  (void)sink;
  return best;
}

inline double fma_peak_gflops() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 0.0;
  return fma_peak_gflops_avx2();
}

}  // namespace bench
