// The listing (its CPU-time line aside) and fort.22 are the same for one
// thread and for four, and one pass over the two-electron records serves
// the three components of an iteration.
#include <gtest/gtest.h>

#include <string>

#include "modules/brentax/tests/brentax_runs.h"

namespace brentax_test {
namespace {

int iterations(const std::string& out) {
  int n = 0;
  for (std::size_t p = out.find("\n ITER. NO."); p != std::string::npos; p = out.find("\n ITER. NO.", p + 1)) ++n;
  return n;
}

TEST(BrentaxThreads, ListingAndFort22DoNotDependOnTheThreadCount) {
  struct Chain {
    const char* what;
    bool (*make)(const Dir&);
  } chains[] = {{"water C1", water_c1}, {"water C2v", water_c2v}, {"ammonia C3v", ammonia_c3v}};
  for (const Chain& c : chains) {
    Dir d;
    ASSERT_TRUE(c.make(d));
    for (const char* kw : {"", "DIIS", "GA", "IPER"}) {
      const std::string deck = brentax_deck(std::string("CONVERGENZA 1.0E-8 ITMAX 100 ") + kw);
      std::string listing[2], fort22[2];
      for (int t = 0; t < 2; ++t) {
        const ProgramRun r =
            d.run("BRENTAX", deck, std::string("OMP_NUM_THREADS=") + (t == 0 ? "1" : "4") + " KARVO_INTFILE_PASSES=1 ");
        ASSERT_EQ(r.status, 0) << c.what << " " << kw << "\n" << r.out;
        listing[t] = without_time(r.out);
        fort22[t] = d.read("fort.22");
        EXPECT_EQ(d.read("stderr.txt"), " INTFILE PASSES " + std::to_string(iterations(r.out)) + "\n")
            << c.what << " " << kw;
      }
      EXPECT_EQ(listing[0], listing[1]) << c.what << " " << kw;
      EXPECT_EQ(fort22[0], fort22[1]) << c.what << " " << kw;
    }
  }
}

}  // namespace
}  // namespace brentax_test
