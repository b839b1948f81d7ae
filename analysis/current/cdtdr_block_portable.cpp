// The block sums for any x86-64 (SSE2), beside the AVX2/FMA path.
#include <cstddef>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block_sums.h"
#include "analysis/data/orbital.h"

namespace karvo::current::block::portable {
namespace {

constexpr int MR_MAX = 3;

// MR streams x 8 points; plain loops the compiler vectorises.
template <int MR>
inline void tile(const double* const* a, int K, const double* V, int ldv, double* F, int ldf) {
  double c[MR][8] = {};
  for (int q = 0; q < K; ++q, V += ldv)
#pragma GCC unroll 4
    for (int r = 0; r < MR; ++r) {
      const double b = a[r][q];
      for (int t = 0; t < 8; ++t) c[r][t] += b * V[t];
    }
  for (int r = 0; r < MR; ++r)
    for (int t = 0; t < 8; ++t) F[std::size_t(r) * ldf + t] = c[r][t];
}

}  // namespace

#include "analysis/current/cdtdr_block_sums.inc"

}  // namespace karvo::current::block::portable
