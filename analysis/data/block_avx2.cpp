// The block kernels for processors with AVX2 and FMA, chosen at run time
// (rt::has_avx2_fma).  The target is set on this unit's own functions only,
// after every header, so no inline library code is built for AVX2 here.
#include "analysis/data/block_kernels.h"

#include "analysis/data/gauval.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace karvo::data::blockk {
namespace {
#define KV_W 4
#define KV_FMA(a, b, c) _mm256_fmadd_pd((a), (b), (c))
#define KV_BCAST(p) _mm256_broadcast_sd(p)
#include "analysis/data/block_kernels.inc"
#undef KV_FMA
#undef KV_BCAST
#undef KV_W
}  // namespace

void fill_avx2(const FillArgs& a) { fill_body(a); }

void gemm_avx2(int M, int K, int n, const double* A, int lda, const double* B, int ldb, double* C,
               int ldc) {
  gemm_body(M, K, n, A, lda, B, ldb, C, ldc);
}

void dots_avx2(int rows, int n, int ld, const double* x, const double* y, double w, double* acc) {
  dots_body(rows, n, ld, x, y, w, acc);
}

}  // namespace karvo::data::blockk

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
