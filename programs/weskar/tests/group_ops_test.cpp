/*
 * Checks the small matrix kernels and the group closure against results worked out independently.
 * Random column-major matrices go through MULMAT and MULBLK and are compared with a plain
 * triple-loop product, the block vectors first being spread out as dense block-diagonal matrices.
 * For SPG_CLOSE, a fixture lays the generators and their representation elements out in the slots
 * the closure expects, runs it, and keeps the operations, their count and the irrep product table
 * to be read back. Group order, closure, slot order, overflow and inconsistent characters are then
 * checked on those arrays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "programs/weskar/groupops.h"
#include "runtime/stop.h"

namespace karvo::weskar {
namespace {

// Plain dense product of column-major n x n matrices.
std::vector<double> dense(const std::vector<double>& a, const std::vector<double>& b, int n) {
  std::vector<double> c(std::size_t(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) c[i + j * n] += a[i + k * n] * b[k + j * n];
  return c;
}

std::vector<double> random_vector(std::size_t n, std::mt19937& gen) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

TEST(MULMAT, MatchesThePlainProduct) {
  std::mt19937 gen(7);
  for (int n = 1; n <= 6; ++n) {
    const auto a = random_vector(std::size_t(n * n), gen), b = random_vector(std::size_t(n * n), gen);
    // The 99s show up in the result if the kernel adds to c instead of overwriting it.
    std::vector<double> c(std::size_t(n * n), 99.0);
    MULMAT(a.data(), b.data(), c.data(), n);
    const auto ref = dense(a, b, n);
    for (int e = 0; e < n * n; ++e) EXPECT_NEAR(c[e], ref[e], 1e-13) << "n=" << n;
  }
  // Column order: (A B)(1,2) = A(1,1) B(1,2) + A(1,2) B(2,2).
  const double a[4] = {1, 3, 2, 4}, b[4] = {5, 7, 6, 8};  // rows (1 2)(3 4), (5 6)(7 8)
  double c[4];
  MULMAT(a, b, c, 2);
  // 1*5 + 2*7 = 19; the factors in the wrong order would give 5*1 + 6*3 = 23.
  EXPECT_EQ(c[0], 19);
  EXPECT_EQ(c[1], 43);
  EXPECT_EQ(c[2], 22);
  EXPECT_EQ(c[3], 50);
}

TEST(MULMAT, OrderBelowOneLeavesTheResult) {
  const double a[1] = {2}, b[1] = {3};
  double c[1] = {-5};
  MULMAT(a, b, c, 0);
  MULMAT(a, b, c, -3);
  EXPECT_EQ(c[0], -5);
}

// A block vector laid out as a dense block-diagonal matrix, for the check
// against the plain product.
std::vector<double> block_diagonal(const std::vector<double>& v, const std::vector<int32_t>& dims) {
  int n = 0;
  // A dimension outside 2 to 5 takes one row: {6, 2, 0, 3} gives n = 1 + 2 + 1 + 3 = 7 from 1 + 4
  // + 1 + 9 = 15 elements.
  for (int d : dims) n += (d >= 2 && d <= 5) ? d : 1;
  std::vector<double> m(std::size_t(n * n), 0.0);
  std::size_t e = 0;
  int o = 0;
  for (int d : dims) {
    const int b = (d >= 2 && d <= 5) ? d : 1;
    // Elements are taken in storage order, each block by columns from its corner (o, o). For {1,
    // 2}, n is 3 and v[0] to v[4] land at m[0], m[4], m[5], m[7] and m[8].
    for (int q = 0; q < b; ++q)
      for (int p = 0; p < b; ++p) m[(o + p) + (o + q) * n] = v[e++];
    o += b;
  }
  return m;
}

TEST(MULBLK, IsTheProductOfBlockDiagonalMatrices) {
  std::mt19937 gen(11);
  // (1, 2) is the case of the text; 0 and 6 are not block sizes and count
  // as single elements.
  const std::vector<std::vector<int32_t>> cases = {
      {1, 2}, {3}, {1, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {6, 2, 0, 3}};
  for (const auto& dims : cases) {
    std::size_t len = 0;
    for (int d : dims) len += (d >= 2 && d <= 5) ? std::size_t(d * d) : 1;
    const auto a = random_vector(len, gen), b = random_vector(len, gen);
    // One element more than the blocks need, as a guard against writing past the end.
    std::vector<double> c(len + 1, 77.0);
    MULBLK(a.data(), b.data(), c.data(), dims.data(), int(len), int(dims.size()));
    EXPECT_EQ(c[len], 77.0) << "wrote past the vector";
    int n = 0;
    for (int d : dims) n += (d >= 2 && d <= 5) ? d : 1;
    const auto ref = dense(block_diagonal(a, dims), block_diagonal(b, dims), n);
    const auto got = block_diagonal(c, dims);
    for (std::size_t e = 0; e < ref.size(); ++e) EXPECT_NEAR(got[e], ref[e], 1e-13);
  }
}

// ---------------------------------------------------------------------------
// Closure on WESKAR's layout: OPS slots 1..NOP, scratch NOP + 1, generators
// from NOP + 2; REPS columns alike.

struct Mat {
  double m[9];  // column by column
};

// Takes the nine elements as written on paper, row by row, and stores them by columns: the second
// one, e = 1, is row 0, column 1 and goes to m[3].
Mat rows(std::initializer_list<double> r) {
  Mat a{};
  int e = 0;
  for (double v : r) {
    a.m[(e % 3) * 3 + e / 3] = v;
    ++e;
  }
  return a;
}

// Owns the arrays SPG_CLOSE works on. Slots are numbered from 1, so op(g) and rep(g) start at 9 (g
// - 1) and nrep (g - 1).
struct Closure {
  int nop;
  std::vector<int32_t> irdim;
  int nrep;
  std::vector<double> ops, reps;
  int count = -1;
  // An 8 x 8 table by columns: the product of irreps i and j, both from 1, is at (i - 1) + 8 (j -
  // 1).
  std::vector<int32_t> mult = std::vector<int32_t>(64, 0);

  Closure(int nop_, std::vector<int32_t> dims, const std::vector<Mat>& gens,
          const std::vector<std::vector<double>>& gen_reps)
      : nop(nop_), irdim(std::move(dims)) {
    nrep = 0;
    for (int d : irdim) nrep += d * d;
    const int cols = nop + 1 + int(gens.size());
    ops.assign(std::size_t(9 * cols), 0.0);
    reps.assign(std::size_t(nrep * cols), 0.0);
    for (std::size_t g = 0; g < gens.size(); ++g) {
      // Generator g, from 0, goes to slot nop + 2 + g; slot nop + 1 between the operations and the
      // generators stays free as scratch.
      std::copy(gens[g].m, gens[g].m + 9, ops.begin() + 9 * (nop + 1 + long(g)));
      std::copy(gen_reps[g].begin(), gen_reps[g].end(), reps.begin() + nrep * (nop + 1 + long(g)));
    }
  }
  void run(std::string_view name) {
    const int ngen = int(ops.size() / 9) - nop - 1;
    // 9 nop + 10 is the one-based position in ops of the first generator's first element: 46 for
    // nop = 4, which is index 45 = 9 * 5.
    SPG_CLOSE(ngen, count, 9 * nop + 10, ops.data(), reps.data(), nop, int(irdim.size()), nrep,
              name, irdim.data(), mult.data());
  }
  const double* op(int g) const { return &ops[std::size_t(9 * (g - 1))]; }
  const double* rep(int g) const { return &reps[std::size_t(nrep * (g - 1))]; }
};

// Gives the first matching slot, or 0 if there is none. The bound by nop keeps the scratch slot
// out of the search when count has run to nop + 1.
int find_op(const Closure& c, const double* m) {
  for (int g = 1; g <= c.count && g <= c.nop; ++g) {
    bool same = true;
    for (int e = 0; e < 9; ++e) same = same && std::abs(c.op(g)[e] - m[e]) <= 1e-6;
    if (same) return g;
  }
  return 0;
}

const Mat C3XYZ = rows({0, 0, 1, 1, 0, 0, 0, 1, 0});
const Mat C2X = rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
const Mat C4Y = rows({0, 0, -1, 0, 1, 0, 1, 0, 0});
const Mat INV = rows({-1, 0, 0, 0, -1, 0, 0, 0, -1});
const double cc = 0.8090169943749475, ss = 0.3090169943749474;
// The trace 0.5 + ss + cc = 1.618 equals 1 + 2 cos(72 degrees), so this is a fivefold rotation.
const Mat C5 = rows({0.5, cc, ss, -cc, ss, 0.5, ss, -0.5, cc});

std::vector<double> with_unit(const Mat& m) {
  std::vector<double> v{1.0};
  v.insert(v.end(), m.m, m.m + 9);
  return v;
}

// The trivial and the Cartesian representation: the closure must reproduce
// the operation matrices in the Cartesian block, which checks the block
// products along every path of discovery.
TEST(SPG_CLOSE, FindsTheCubicAndIcosahedralGroups) {
  struct Case {
    const char* name;
    int order;
    std::vector<Mat> gens;
  };
  const std::vector<Case> cases = {{"T   ", 12, {C3XYZ, C2X}},
                                   {"O   ", 24, {C3XYZ, C4Y}},
                                   {"I   ", 60, {C3XYZ, C5}},
                                   {"IH  ", 120, {C3XYZ, C5, INV}}};
  for (const Case& k : cases) {
    std::vector<std::vector<double>> gr;
    for (const Mat& m : k.gens) gr.push_back(with_unit(m));
    Closure c(k.order, {1, 3}, k.gens, gr);
    c.run(k.name);
    ASSERT_EQ(c.count, k.order) << k.name;
    for (int g = 1; g <= k.order; ++g) {
      // The search returns the lowest matching slot, so getting g back means that no earlier slot
      // holds the same matrix.
      EXPECT_EQ(find_op(c, c.op(g)), g) << k.name << ": slot " << g << " repeats an earlier one";
      EXPECT_EQ(c.rep(g)[0], 1.0);
      for (int e = 0; e < 9; ++e) EXPECT_NEAR(c.rep(g)[1 + e], c.op(g)[e], 1e-12);
      for (int h = 1; h <= k.order; ++h) {
        double p[9];
        MULMAT(c.op(g), c.op(h), p, 3);
        EXPECT_NE(find_op(c, p), 0) << k.name << ": not closed";
      }
    }
    // With a three-dimensional block among the irreps the product table has to stay zero; the C1
    // and C2V cases have only one-dimensional ones and get it filled.
    EXPECT_TRUE(std::all_of(c.mult.begin(), c.mult.end(), [](int v) { return v == 0; }));
  }
}

// The generator is the identity itself and must not be counted again beside it.
TEST(SPG_CLOSE, IdentityGeneratorGivesOneOperation) {
  Closure c(1, {1}, {rows({1, 0, 0, 0, 1, 0, 0, 0, 1})}, {{1.0}});
  c.run("C1  ");
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.mult[0], 1);
}

TEST(SPG_CLOSE, C2vOrderAndProductTable) {
  // A1, A2, B1, B2; generators C2 about z and the plane xz.
  const Mat c2z = rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}), sxz = rows({1, 0, 0, 0, -1, 0, 0, 0, 1});
  Closure c(4, {1, 1, 1, 1}, {c2z, sxz}, {{1, 1, -1, -1}, {1, -1, 1, -1}});
  c.run("C2V ");
  ASSERT_EQ(c.count, 4);
  // Pins the order of discovery: the generators follow the identity in slots 2 and 3, and their
  // product, the plane yz, comes fourth.
  EXPECT_EQ(find_op(c, c2z.m), 2);
  EXPECT_EQ(find_op(c, sxz.m), 3);
  const Mat syz = rows({-1, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(find_op(c, syz.m), 4);
  auto chi = [&](int i, int g) { return c.rep(g)[i - 1]; };
  for (int i = 1; i <= 4; ++i) {
    // (i - 1) * 9 is the diagonal element (i - 1) + 8 (i - 1); irrep 1 is the totally symmetric
    // one.
    EXPECT_EQ(c.mult[(i - 1) * 9], 1) << "every irrep is its own inverse";
    for (int j = 1; j <= 4; ++j) {
      const int m = c.mult[(i - 1) + 8 * (j - 1)];
      ASSERT_GE(m, 1);
      for (int g = 1; g <= 4; ++g) EXPECT_EQ(chi(m, g), chi(i, g) * chi(j, g));
    }
  }
  EXPECT_EQ(c.mult[2 + 8 * 3], 2);  // B1 x B2 = A2
}

TEST(SPG_CLOSE, TooManyOperationsStopInTheScratchSlot) {
  // C3XYZ and C2X make 12 operations; room for 5 only.
  Closure c(5, {1}, {C3XYZ, C2X}, {{1.0}, {1.0}});
  // Index 9 * 6 is where slot 7 = nop + 2 begins, so this copy holds both generators.
  const std::vector<double> gens_before(c.ops.begin() + 9 * 6, c.ops.end());
  c.run("T   ");
  // The count stops at nop + 1: the operation too many may use the scratch slot but must not reach
  // the generators behind it.
  EXPECT_EQ(c.count, 6);
  EXPECT_EQ(std::vector<double>(c.ops.begin() + 9 * 6, c.ops.end()), gens_before);
}

TEST(SPG_CLOSE, InconsistentCharactersStop) {
  // C2h with the characters of B_u spoilt: B_g x A_u is no irrep.
  const Mat c2z = rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  Closure c(4, {1, 1, 1, 1}, {c2z, INV}, {{1, -1, 1, 1}, {1, 1, -1, -1}});
  testing::internal::CaptureStdout();
  int code = -1;
  // Under (C2, inversion) the irreps have characters (1, 1), (-1, 1), (1, -1) and again (1, -1).
  // The second times the third is (-1, -1), which matches none of them. The stop arrives as an
  // exception and is caught here so that the captured output can still be collected.
  try {
    c.run("C2H ");
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.substr(0, 16), " ERRORI IN TABIR");
  EXPECT_EQ(out.size(), 16u + 40u + 1u) << out;
}

}  // namespace
}  // namespace karvo::weskar
