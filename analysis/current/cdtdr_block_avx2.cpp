// The block sums for AVX2/FMA, entered only where rt::has_avx2_fma() holds.
// The target is set on this unit's own functions only, after every header:
// compiled whole with -mavx2, the unit's copies of inline library and header
// code (VESPILO's initialiser among them) are VEX-encoded, and the linker
// may keep those for the whole program.
#include <cstddef>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block_sums.h"
#include "analysis/data/orbital.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace karvo::current::block::avx2 {
namespace {

constexpr int MR_MAX = 6;

// 6 streams x 8 points: twelve accumulators, two loads of basis values and
// six broadcasts per twelve fused multiply-adds.
template <int MR>
inline void tile(const double* const* a, int K, const double* V, int ldv, double* F, int ldf) {
  __m256d c0[MR], c1[MR];
  const double* ap[MR];
#pragma GCC unroll 8
  for (int r = 0; r < MR; ++r) {
    c0[r] = c1[r] = _mm256_setzero_pd();
    ap[r] = a[r];
  }
  for (int q = 0; q < K; ++q, V += ldv) {
    const __m256d v0 = _mm256_loadu_pd(V), v1 = _mm256_loadu_pd(V + 4);
#pragma GCC unroll 8
    for (int r = 0; r < MR; ++r) {
      const __m256d b = _mm256_broadcast_sd(ap[r] + q);
      c0[r] = _mm256_fmadd_pd(b, v0, c0[r]);
      c1[r] = _mm256_fmadd_pd(b, v1, c1[r]);
    }
  }
#pragma GCC unroll 8
  for (int r = 0; r < MR; ++r) {
    _mm256_storeu_pd(F + std::size_t(r) * ldf, c0[r]);
    _mm256_storeu_pd(F + std::size_t(r) * ldf + 4, c1[r]);
  }
}

}  // namespace

#include "analysis/current/cdtdr_block_sums.inc"

}  // namespace karvo::current::block::avx2

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
