#include "runtime/parallel.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <stdexcept>
#include <vector>

#include "runtime/stop.h"

namespace karvo::rt {
namespace {

// Every item runs once, on any thread count and grain.
TEST(ParallelThreads, EveryItemOnce) {
  for (int threads : {1, 2, 8})
    for (std::int64_t grain : {1, 7, 1000}) {
      omp_set_num_threads(threads);
      std::vector<int> hits(1001, 0);
      parallel_for(std::int64_t(hits.size()), [&](std::int64_t i) { hits[i] += 1; }, grain);
      for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], 1) << i;
    }
  omp_set_num_threads(thread_count());
}

// The stop that reaches the caller is the lowest-numbered item's, whatever
// the thread count, and items below it all ran.
TEST(ParallelThreads, LowestStopWins) {
  for (int threads : {1, 3, 8}) {
    omp_set_num_threads(threads);
    std::vector<int> ran(400, 0);
    try {
      parallel_for(400, [&](std::int64_t i) {
        ran[i] = 1;
        if (i == 123) throw Stop(7);
        if (i == 300) throw std::runtime_error("later");
      });
      FAIL() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.code(), 7) << threads;
    }
    for (int i = 0; i <= 123; ++i) ASSERT_EQ(ran[i], 1) << i;
  }
}

TEST(ParallelThreads, EmptyAndSerial) {
  int calls = 0;
  parallel_for(0, [&](std::int64_t) { ++calls; });
  parallel_for(-3, [&](std::int64_t) { ++calls; });
  EXPECT_EQ(calls, 0);
  std::vector<std::int64_t> order;
  serial_for(5, [&](std::int64_t i) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace karvo::rt
