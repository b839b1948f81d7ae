// The point loop: its fixed partition, and output written per point in point
// order whatever the thread count (R2D records, kernel lines, the
// displacement CDT_SHIFT left behind, a stop part way).
#include "analysis/current/pointloop.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/divergence.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "runtime/stop.h"

namespace karvo::current {
namespace {

using namespace testfix;
using data::VESPILO;

// Holds the OpenMP thread count at n for one scope. The destructor puts back the count read before
// the change, also when an exception or a failed ASSERT leaves the scope early, so later code does
// not inherit it.
class Threads {
 public:
  explicit Threads(int n) : before_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~Threads() { omp_set_num_threads(before_); }

 private:
  int before_;
};

// The same seed gives the same points on each call. A braced list is evaluated left to right, so
// x, y and z take their draws in a fixed order.
std::vector<Vec3> cloud(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<Vec3> p(n);
  for (Vec3& r : p) r = {u(gen), u(gen), u(gen)};
  return p;
}

// A path that cannot be opened gives an empty string, not an error.
std::string bytes_of(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class PointLoopThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    closed_shell_sample();
    CDT_SHIFT = {0.0, 0.0, 0.0};
    pts_ = cloud(700, 3);
  }
  void TearDown() override {
    // run() closes the unit itself; this covers a run left by an exception other than rt::Stop.
    if (R2D_UNIT.is_open()) R2D_UNIT.close();
    VESPILO.params.R_2_D = false;
    CDT_SHIFT = {0.0, 0.0, 0.0};
  }

  // The R2D file and the tensors of a loop over pts_ with METH meth(i) on
  // the given threads; stop_at >= 0 stops the points stop_at and stop_at + 300.
  struct Run {
    std::string file;
    std::vector<double> T;
    // Stays -1 when the loop ends without a stop.
    int stop_code = -1;
  };
  Run run(int threads, Order order, const std::function<int(std::int64_t)>& meth,
          std::int64_t stop_at = -1) {
    // ctest runs each test in a process of its own, at the same time
    const std::string path = ::testing::TempDir() + "pointloop_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             "_R2D.bin";
    R2D_UNIT = rt::UnitFile::open(R2D_UNIT_NUMBER, path, rt::OpenStatus::Replace);
    VESPILO.params.R_2_D = true;
    Run r;
    r.T.assign(pts_.size() * 9, 0.0);
    {
      Threads t(threads);
      try {
        point_loop(
            std::int64_t(pts_.size()),
            [&](std::int64_t i) {
              // Stops before cdt is called, so the stopping point adds no record. With two stops
              // in play, another thread may reach the later one first; the records must still end
              // at stop_at.
              if (i == stop_at || (stop_at >= 0 && i == stop_at + 300)) rt::stop(3);
              Tensors x = cdt(pts_[i], meth(i));
              // Point i writes only T[9 * i] to T[9 * i + 8], so threads need no lock here.
              for (int e = 0; e < 9; ++e) r.T[9 * i + e] = x.TA[e] + x.TB[e];
            },
            order);
      } catch (const rt::Stop& s) {
        r.stop_code = s.code();
      }
    }
    // Closed before bytes_of reads the path, so that no record is still held in a buffer. A
    // stopped run gets here too, since the catch above ends the exception.
    R2D_UNIT.close();
    VESPILO.params.R_2_D = false;
    r.file = bytes_of(path);
    std::remove(path.c_str());
    return r;
  }

  std::vector<Vec3> pts_;
};

TEST_F(PointLoopThreads, BlocksPartitionThePointsTheSameWayForAnyThreadCount) {
  for (std::int64_t n : {1, 2, 128, 129, 130, 1000}) {
    std::vector<std::int64_t> owner(n, -1);
    for (int threads : {1, 3, 8}) {
      Threads t(threads);
      std::vector<std::int64_t> seen(n, -1);
      std::vector<int> sizes(block_count(n), 0);
      // Blocks may run at the same time, but each writes its own sizes entry and its own points in
      // seen. The number b is found by walking block_range until a block starts at first, so the
      // search ends only if first is a real block start.
      point_blocks(n, [&](std::int64_t first, int count) {
        std::int64_t b = 0, f;
        int c;
        while (block_range(n, b, f, c), f != first) ++b;
        sizes[b] = count;
        for (std::int64_t i = first; i < first + count; ++i) seen[i] = b;
      });
      for (std::int64_t i = 0; i < n; ++i) ASSERT_GE(seen[i], 0) << n << " " << i;
      // The count 1 comes first in the list, so its result is the reference for 3 and 8 threads.
      if (threads == 1) owner = seen;
      EXPECT_EQ(seen, owner) << n << " points, " << threads << " threads";
      // Block 0 holds the first point alone; the limit POINT_BLOCK is checked on the blocks after
      // it.
      EXPECT_EQ(sizes[0], 1);
      for (std::size_t b = 1; b < sizes.size(); ++b) EXPECT_LE(sizes[b], POINT_BLOCK);
    }
  }
}

TEST_F(PointLoopThreads, RecordsOnEightThreadsAreTheSerialLoopsBytes) {
  auto meth = [](std::int64_t i) { return int(i % 5) - 1; };  // NN, CO, DZ1, DZ2, PZ1
  const Run serial = run(1, Order::Serial, meth);
  const Run threaded = run(8, Order::Any, meth);
  // 700 points at 104 bytes make 72800. The size check also keeps the comparison below from
  // passing on two empty files.
  ASSERT_EQ(serial.file.size(), pts_.size() * (96 + 8));
  EXPECT_TRUE(threaded.file == serial.file);
  EXPECT_EQ(threaded.T, serial.T);
}

TEST_F(PointLoopThreads, AStopLeavesTheRecordsOfThePointsBeforeIt) {
  auto meth = [](std::int64_t) { return METH_DZ1; };
  for (std::int64_t at : {0, 1, 200}) {
    const Run serial = run(1, Order::Serial, meth, at);
    const Run threaded = run(8, Order::Any, meth, at);
    EXPECT_EQ(serial.stop_code, 3);
    EXPECT_EQ(threaded.stop_code, 3);
    // For at = 200 the stops are at 200 and 500, and the file must hold points 0 to 199, 20800
    // bytes. Both stops carry code 3, so the size shows which one took effect. For at = 0 the file
    // is empty.
    EXPECT_EQ(serial.file.size(), std::size_t(at) * (96 + 8)) << at;
    EXPECT_TRUE(threaded.file == serial.file) << at;
  }
}

// Codes 150-154 find the displacement at each point and leave it behind;
// codes 110-114 read it.
TEST_F(PointLoopThreads, TheDisplacementLeftIsTheLastPointsAndEveryBlockReadsTheCallers) {
  const Run serial = run(1, Order::Serial, [](std::int64_t) { return 150; });
  const std::array<double, 3> left = CDT_SHIFT;
  // Cleared so that the threaded run has to set the displacement itself; otherwise the value from
  // the serial run would satisfy the check.
  CDT_SHIFT = {0.0, 0.0, 0.0};
  const Run threaded = run(8, Order::Any, [](std::int64_t) { return 150; });
  EXPECT_EQ(threaded.T, serial.T);
  EXPECT_EQ(CDT_SHIFT, left);
  // Shows that the equality above is not just zero against the reset value.
  EXPECT_NE(left[0], 0.0);

  CDT_SHIFT = {0.3, -0.2, 0.1};
  const Run serial110 = run(1, Order::Serial, [](std::int64_t) { return 110; });
  const Run threaded110 = run(8, Order::Any, [](std::int64_t) { return 110; });
  EXPECT_EQ(threaded110.T, serial110.T);
  EXPECT_TRUE(threaded110.file == serial110.file);
  EXPECT_EQ(CDT_SHIFT, (std::array<double, 3>{0.3, -0.2, 0.1}));
}

// Code 14 prints eight lines per point.
TEST_F(PointLoopThreads, KernelLinesComeOutInPointOrder) {
  auto lines = [&](int threads) {
    Threads t(threads);
    std::vector<double> T(pts_.size() * 9);
    ::testing::internal::CaptureStdout();
    point_loop(std::int64_t(pts_.size()), [&](std::int64_t i) {
      Tensors x = cdt(pts_[i], 14);
      for (int e = 0; e < 9; ++e) T[9 * i + e] = x.TA[e] + x.TB[e];
    });
    return std::make_pair(::testing::internal::GetCapturedStdout(), T);
  };
  const auto serial = lines(1), threaded = lines(8);
  // 8 * 700 = 5600 lines. The count would still hold if the lines of two points were mixed, so the
  // full text is compared as well.
  EXPECT_EQ(std::count(serial.first.begin(), serial.first.end(), '\n'), 8 * long(pts_.size()));
  EXPECT_TRUE(threaded.first == serial.first);
  EXPECT_EQ(threaded.second, serial.second);
}

}  // namespace
}  // namespace karvo::current
