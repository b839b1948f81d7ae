// The generator's sequence against x0 a^n mod 2^60 in 128-bit integers.
// Registered before the Monte Carlo tests, which draw from the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

TEST(Ranf, SequenceOfTheFixedSeed) {
  using u128 = unsigned __int128;
  const u128 mask = (u128(1) << 60) - 1;
  const u128 a = 302875106592253ULL;
  u128 x = 1060485742695258666ULL;
  const double cap = 1.0 - 1.11022302462516e-16;
  for (int n = 1; n <= 1000000; ++n) {
    x = (x * a) & mask;
    const double want = std::min(cap, double(uint64_t(x >> 30)) * 0x1p-30 + double(uint64_t(x & ((1u << 30) - 1))) * 0x1p-60);
    const double u = RANF();
    if (n <= 200 || n % 9973 == 0) {
      ASSERT_EQ(u, want) << n;
    }
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    if (n == 1) {
      EXPECT_EQ(u, 0.18629807732689174);
    }
    if (n == 2) {
      EXPECT_EQ(u, 0.1288061072480965);
    }
    if (n == 3) {
      EXPECT_EQ(u, 0.3948132489443775);
    }
    if (n == 64) {
      EXPECT_EQ(u, 0.06335824061532151);
    }
  }
}

}  // namespace
}  // namespace karvo::qoft
