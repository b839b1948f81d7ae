// The generator's first numbers of a process against exact integer
// arithmetic modulo 2^60.  A process of its own: the state cannot be reset.
#include <gtest/gtest.h>

#include <cstdint>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

TEST(Ranf, SequenceOfAProcess) {
  const std::uint64_t mask = (std::uint64_t{1} << 60) - 1;
  const std::uint64_t a = 302875106592253ULL;  // 13^13
  std::uint64_t x = 1060485742695258666ULL;
  const double expect_first[3] = {0.18629807732689174, 0.1288061072480965, 0.3948132489443775};
  for (int k = 1; k <= 1000000; ++k) {
    x = (x * a) & mask;  // exact: 2^60 divides 2^64
    const double model = static_cast<double>(x) / 0x1p60;
    const double u = RANF();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    if (k <= 1000) {
      ASSERT_EQ(u, model) << k;
    }
    if (k <= 3) {
      EXPECT_EQ(u, expect_first[k - 1]);
    }
    if (k == 64) {
      EXPECT_EQ(u, 0.06335824061532151);
    }
  }
}

}  // namespace
}  // namespace karvo::qoft
