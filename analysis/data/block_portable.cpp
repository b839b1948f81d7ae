// The block kernels in two-double vectors, the baseline of x86-64 and ARM:
// the path where AVX2/FMA is missing or KARVO_PORTABLE=1 is set.
#include "analysis/data/block_kernels.h"

#include "analysis/data/gauval.h"

namespace karvo::data::blockk {
namespace {
#define KV_W 2
#define KV_FMA(a, b, c) ((a) * (b) + (c))
#define KV_BCAST(p) splat(*(p))
#include "analysis/data/block_kernels.inc"
#undef KV_FMA
#undef KV_BCAST
#undef KV_W
}  // namespace

void fill_portable(const FillArgs& a) { fill_body(a); }

void gemm_portable(int M, int K, int n, const double* A, int lda, const double* B, int ldb,
                   double* C, int ldc) {
  gemm_body(M, K, n, A, lda, B, ldb, C, ldc);
}

void dots_portable(int rows, int n, int ld, const double* x, const double* y, double w, double* acc) {
  dots_body(rows, n, ld, x, y, w, acc);
}

}  // namespace karvo::data::blockk
