// The point kernels run millions of times per program: after the first call
// of a load none of them may allocate.  Counts every operator new of the
// test program (testsupport/alloc_count.h).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/density_block.h"
#include "analysis/data/gaublock.h"
#include "analysis/data/gauval.h"
#include "analysis/data/nci.h"
#include "analysis/data/numderiv.h"
#include "analysis/data/tests/kernel_fixture.h"
#include "testsupport/alloc_count.h"

using karvo::testsupport::g_allocations;

namespace karvo::data {
namespace {

// The block kernels over two blocks of points and a tail.
void block_kernels(double x, bool unrestricted) {
  constexpr int n = 2 * DENSITY_BLOCK + 7;
  static double X[n], Y[n], Z[n], r[20 * n], s[20 * n], lap[n];
  static BasisBlock B;
  for (int p = 0; p < n; ++p) {
    X[p] = x + 0.01 * p;
    Y[p] = -0.02 * p;
    Z[p] = 0.3;
  }
  for (int nc : {1, 4, 10, 20}) GAUVAL_BLOCK(X, Y, Z, DENSITY_BLOCK, nc, B);
  for (int d = 0; d <= 3; ++d) {
    if (unrestricted)
      URODRX_BLOCK(X, Y, Z, n, r, s, d);
    else
      RODR_BLOCK(X, Y, Z, n, r, d);
  }
  RODRX_BLOCK(X, Y, Z, n, lap);
}

void every_kernel(double x, double y, double z, bool unrestricted) {
  block_kernels(x, unrestricted);
  double r[20], s[20], q;
  for (int n : {1, 4, 10, 20}) GAUVAL(x, y, z, n);
  if (unrestricted) {
    URODR(x, y, z, r, s, 3);
    URODRDM(x, y, z, r, s, 3);
    UNCI(x, y, z, q);
    UTKEDR(x, y, z);
  } else {
    RODRMO(x, y, z, r, 3);
    RODRDM(x, y, z, r, 3);
    NCI(x, y, z, q);
    TKEDR(x, y, z);
    JBDRNUM(x, y, z, r, 3);
  }
  RODRX(x, y, z);
  LAPRDN(x, y, z, r, 2);
}

TEST(Kernels, AllocateNothingPerCall) {
#ifdef KARVO_NO_NEW_COUNT
  GTEST_SKIP() << "operator new belongs to the thread sanitizer";
#endif
  kfix::load_basis(kfix::sample_shells());
  {  // the count sees the aligned storage of the block kernels
    AlignedVector<double> v;
    const long before = g_allocations.load();
    v.resize(8);
    EXPECT_EQ(g_allocations.load() - before, 1);
  }
  const std::vector<double> C = kfix::orthonormal_orbitals(4, 3);
  for (bool unr : {false, true}) {
    if (unr)
      kfix::set_unrestricted(C, 4, C, 3);
    else
      kfix::set_closed_shell(C, 4, 1);
    for (bool dm : {false, true}) {
      VESPILO.switches.USE_DM = dm;
      every_kernel(0.1, 0.2, 0.3, unr);  // the first call may size the scratch
      const long before = g_allocations.load();
      for (int k = 0; k < 5; ++k) every_kernel(0.3 * k, -0.2, 0.1 * k, unr);
      EXPECT_EQ(g_allocations.load() - before, 0) << "unrestricted " << unr << " dm " << dm;
    }
  }
}

}  // namespace
}  // namespace karvo::data
