// CDTDR_BLOCK runs once per block of every plane and grid: after its first
// call for a code and a load it may not allocate.  Counts every operator new
// of the test program (testsupport/alloc_count.h).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "analysis/current/cdtdr_block.h"
#include "analysis/current/divergence.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/gaublock.h"
#include "testsupport/alloc_count.h"

using karvo::testsupport::g_allocations;

namespace karvo::current {
namespace {

using namespace testfix;

// Loads the basis first, because the sizes of the random first-order arrays come from NBASIS. The
// unrestricted case has 5 + 4 spin orbitals, so those arrays cover nine columns instead of five.
void water(bool unrestricted) {
  const std::array<double, 3> O = {0.0, 0.0, 0.0}, H1 = {1.43, 0.0, 1.11}, H2 = {-1.43, 0.0, 1.11};
  data::kfix::load_basis({{O, 0, {130.7, 23.8, 6.44}, {0.15, 0.53, 0.44}},
                          {O, 1, {5.03, 1.17, 0.38}, {0.16, 0.61, 0.39}},
                          {O, 2, {1.2}, {1.0}},
                          {O, 3, {0.9}, {1.0}},
                          {H1, 0, {3.42, 0.62, 0.17}, {0.15, 0.53, 0.44}},
                          {H2, 0, {3.42, 0.62, 0.17}, {0.15, 0.53, 0.44}}});
  const int na = 5, nb = 4;
  if (unrestricted) {
    const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * (na + nb) * 3;
    unrestricted_sample(data::kfix::orthonormal_orbitals(na, 41), na,
                        data::kfix::orthonormal_orbitals(nb, 42), nb, random_vec(n1, 43),
                        random_vec(n1, 44));
  } else {
    data::kfix::set_closed_shell(data::kfix::orthonormal_orbitals(na, 31), na, 2);
    const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * na * 3;
    set_first_order(random_vec(n1, 32), random_vec(n1, 33));
  }
  set_atoms({{0.0, 0.0, 0.0}, {1.43, 0.0, 1.11}, {-1.43, 0.0, 1.11}}, 1);
}

TEST(CdtdrBlockAlloc, NothingAfterTheFirstCall) {
#ifdef KARVO_NO_NEW_COUNT
  GTEST_SKIP() << "operator new belongs to the thread sanitizer";
#endif
  // 71 is odd, so splitting the points into groups of two, four or eight always leaves a remainder
  // to handle.
  constexpr int n = 64 + 7;
  std::vector<double> X(n), Y(n), Z(n), TA(36 * n), TB(36 * n);
  for (int p = 0; p < n; ++p) {
    X[p] = 0.3 + 0.02 * p;
    Y[p] = -0.4 + 0.01 * p;
    Z[p] = 0.5 - 0.015 * p;
  }
  double co[3] = {0.1, -0.2, 0.3};
  {  // the count sees plain and aligned storage
    // Checks the counter itself: if it missed either kind of allocation, the zero expected below
    // would prove nothing. One allocation per vector makes two.
    const long before = g_allocations.load();
    std::vector<double> a(8);
    data::AlignedVector<double> b(8);
    EXPECT_EQ(g_allocations.load() - before, 2);
  }
  for (bool unr : {false, true}) {
    water(unr);
    for (bool dm : {false, true}) {
      VESPILO.switches.USE_DM = dm;
      std::vector<int> codes;
      for (int m = 0; m <= 4; ++m) codes.push_back(m);
      // These codes need the MO route and closed-shell data, so the other three combinations run 0
      // to 4 only.
      if (!dm && !unr)
        for (int m : {5, 8, 10, 100, 12, 13, 110, 1100, 150}) codes.push_back(m);
      for (int meth : codes)
        for (bool ider : {false, true}) {
          if (meth == 150 && ider) continue;
          // Reset before each case so that no shift carries over from the previous code.
          CDT_SHIFT = {0.0, 0.0, 0.0};
          auto call = [&] {
            CDTDR_BLOCK(X.data(), Y.data(), Z.data(), n, TA.data(), TB.data(), meth, co, ider);
          };
          call();  // the first call may size the work areas
          // Read after the warm-up call, so only the three repeats count. A buffer freed and
          // allocated again in each call would show up too, since the count never goes down.
          const long before = g_allocations.load();
          for (int k = 0; k < 3; ++k) call();
          EXPECT_EQ(g_allocations.load() - before, 0)
              << (unr ? "UHF" : "RHF") << (dm ? " DM" : " MO") << " METH " << meth
              << (ider ? " IDER" : "");
        }
    }
  }
  // Puts the shared switch and shift back for other tests in the same program; the last molecule
  // stays loaded.
  VESPILO.switches.USE_DM = false;
  CDT_SHIFT = {0.0, 0.0, 0.0};
}

}  // namespace
}  // namespace karvo::current
