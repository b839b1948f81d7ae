// Transcript, R2D.bin and the grid file do not depend on the thread count:
// boxes of several point blocks on water under 1 and 4 threads.
#include <gtest/gtest.h>

#include <string>

#include "programs/zimp/tests/zimp_fixture.h"

namespace {

using namespace zimp_test;

TEST(Threads, SameTranscriptAndFiles) {
  const ChainFiles& w = ChainFiles::water();
  ASSERT_TRUE(w.ok()) << w.log();
  const std::string box = "MIN -1 -1 -1\nMAX 1 1 1\nSTEP 0.25\n";  // 729 points
  const std::string scripts[] = {
      "CTOCD 1\n" + box + "DERIV\nR2D\n\nDERIV\nR2D\n\nAACID 1\nOJSCAL 2\nAAVT 0\nOVSCAL 1\nJB\nR2D\nGR GRID\n",
      "CTOCD 150\n" + box + "DERIV\nR2D\n\nDERIV\nGR GRID\nJB\n",
      "CTOCD 14\n" + box + "R2D\n\nOJSCAL 1\nJB\nDERIV\nGR GRID\n",
  };
  for (const std::string& s : scripts) {
    SCOPED_TRACE(s.substr(0, s.find('\n')));
    ZimpDir one(w), four(w);
    const auto a = one.zimp(s, 1), b = four.zimp(s, 4);
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_GT(count_prefix(a.out, "X,Y,Z"), 700);
    EXPECT_EQ(without_time(a.out), without_time(b.out));
    EXPECT_FALSE(one.read("R2D.bin").empty());
    EXPECT_EQ(one.read("R2D.bin"), four.read("R2D.bin"));
    EXPECT_FALSE(one.read("GRID").empty());
    EXPECT_EQ(one.read("GRID"), four.read("GRID"));
  }
}

}  // namespace
