// COPPIE_QUELT on its own: the window's bounds, the dummy centres and the
// table's limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/quelt/tests/quelt_fixture.h"

namespace {

using namespace quelt_test;

// Pairs the filled table with the stop's outcome, so that a test can check both what was stored
// and whether the routine stopped.
struct Table {
  ql::PairTable t;
  Outcome o;
};

Table pairs_of(const std::vector<std::string>& sym, const std::vector<double>& xyz, double dmin, double dmax,
               int capacity = ql::PAIR_CAPACITY) {
  Table r;
  if (capacity > ql::PAIR_CAPACITY) capacity = ql::PAIR_CAPACITY;
  const auto o = karvo::test::capture_stop([&] {
    ql::COPPIE_QUELT(sym, xyz.data(), int(sym.size()), r.t.MID.data(), r.t.count, r.t.LEN.data(), r.t.IA.data(),
                     r.t.IB.data(), kBohr, capacity, dmin, dmax);
  });
  // A code of -1 means that the call returned without a stop, which is what the window cases
  // expect.
  r.o = {o.code, o.out};
  return r;
}

TEST(QueltPairs, WindowBoundsAndDummies) {
  ql::QueltSettings s;
  parse({}, s);
  const double lo = s.PAIR_DMIN, hi = s.PAIR_DMAX;
  struct Case {
    const char* what;
    std::vector<std::string> sym;
    double x2;  // the second centre at (x2, 0, 0)
    int count;
  };
  // Both ends of the window are inclusive. Distances are in bohr, so 1.0 Angstrom is about 1.890
  // and must fall inside, while 0.4 (0.756) and 2.1 (3.968) must fall outside.
  const Case cases[] = {
      {"at the lower bound", {"C     ", "C     "}, lo, 1},
      {"at the upper bound", {"C     ", "C     "}, hi, 1},
      {"1.0 Angstrom", {"C     ", "C     "}, 1.0 / kBohr, 1},
      {"2.1 Angstrom", {"C     ", "C     "}, 2.1 / kBohr, 0},
      {"below the window", {"C     ", "C     "}, 0.4 / kBohr, 0},
      {"a lower-case x", {"C     ", "xx    "}, 1.0 / kBohr, 0},
      {"a lower-case x first", {"x1    ", "C     "}, 1.0 / kBohr, 0},
      {"a capital X", {"X     ", "C     "}, 1.0 / kBohr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Table r = pairs_of(c.sym, {0.0, 0.0, 0.0, c.x2, 0.0, 0.0}, lo, hi);
    EXPECT_EQ(r.o.code, -1);
    ASSERT_EQ(r.t.count, c.count);
    if (c.count == 1) {
      EXPECT_EQ(r.t.IA[0], 1);
      EXPECT_EQ(r.t.IB[0], 2);
      EXPECT_EQ(r.t.LEN[0], c.x2);
      // The first centre is at the origin, so the midpoint's x is half the distance. Halving is
      // exact in binary, which permits a strict comparison.
      EXPECT_EQ(r.t.MID[0], c.x2 / 2);
    }
  }
}

// A single centre has no partner, and even a window starting at 0.0 must not pair it with itself.
TEST(QueltPairs, OneAtomLeavesTheCount) {
  ql::PairTable t;
  t.count = 0;
  const double xyz[3] = {0, 0, 0};
  ql::COPPIE_QUELT({"He    "}, xyz, 1, t.MID.data(), t.count, t.LEN.data(), t.IA.data(), t.IB.data(), kBohr,
                   ql::PAIR_CAPACITY, 0.0, 10.0);
  EXPECT_EQ(t.count, 0);
}

TEST(QueltPairs, OrderAndTheLimit) {
  // 46 centres on a line: 1035 pairs in a wide window.
  std::vector<std::string> sym(46, "C     ");
  std::vector<double> xyz;
  // 46 * 45 / 2 = 1035 passes the limit of 1000, whereas 45 centres would give only 990. The
  // longest distance is 4.5, so the window removes nothing.
  for (int k = 0; k < 46; ++k) xyz.insert(xyz.end(), {0.1 * k, 0.0, 0.0});
  Table r = pairs_of(sym, xyz, 0.0, 100.0);
  EXPECT_EQ(r.o.code, 1);
  EXPECT_TRUE(has_line(r.o.out, " troppe coppie max=        1000")) << r.o.out;
  // Ten centres: 45 pairs ordered by the first atom, then the second.
  sym.resize(10);
  xyz.resize(30);
  r = pairs_of(sym, xyz, 0.0, 100.0);
  ASSERT_EQ(r.t.count, 45);
  // k follows the table through both loops: k=0 is (1,2), k=8 is (1,10), k=9 is (2,3) and k=44 is
  // (9,10).
  int k = 0;
  for (int i = 1; i <= 9; ++i)
    for (int j = i + 1; j <= 10; ++j, ++k) {
      EXPECT_EQ(r.t.IA[k], i);
      EXPECT_EQ(r.t.IB[k], j);
    }
}

}  // namespace
