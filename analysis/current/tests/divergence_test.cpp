// Origins from the zero-divergence condition: the projections of codes
// 110-114 and 1100-1104, the secant displacement of 150-154 and 1500-1504,
// and the diagnostic kernel of code 14.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/divergence.h"
#include "analysis/current/djz.h"
#include "analysis/current/tests/cdt_fixture.h"

namespace karvo::current {
namespace {

using namespace testfix;

class Divergence : public ::testing::Test {
 protected:
  void SetUp() override {
    closed_shell_sample();
    CDT_SHIFT = {0.0, 0.0, 0.0};
  }
  void TearDown() override { CDT_SHIFT = {0.0, 0.0, 0.0}; }
};

// Divergence of column c of TA + TB from its derivative blocks.
double block_divergence(const Tensors& t, int c) {
  double d = 0.0;
  for (int j = 0; j < 3; ++j) d += t.TA[tidx(j, c, 1 + j)] + t.TB[tidx(j, c, 1 + j)];
  return d;
}

// The same by central differences of the value blocks, step h.
std::array<double, 3> measured_divergence(const Vec3& r, int meth, const Vec3& co, double h) {
  std::array<double, 3> div{};
  for (int l = 0; l < 3; ++l) {
    Vec3 p = r, m = r;
    p[l] += h;
    m[l] -= h;
    const Tensors tp = cdt(p, meth, co), tm = cdt(m, meth, co);
    for (int c = 0; c < 3; ++c)
      div[c] += (tp.TA[tidx(l, c, 0)] + tp.TB[tidx(l, c, 0)] - tm.TA[tidx(l, c, 0)] -
                 tm.TB[tidx(l, c, 0)]) / (2 * h);
  }
  return div;
}

// Scale of the divergence terms at r: the largest |d T(j, c) / d r_j|.
double divergence_scale(const Tensors& t) {
  double s = 0.0;
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j)
      s = std::max(s, std::fabs(t.TA[tidx(j, c, 1 + j)]) + std::fabs(t.TB[tidx(j, c, 1 + j)]));
  return s;
}

TEST_F(Divergence, Codes110To114AreDivergenceFreeForAnyShift) {
  const std::vector<std::array<double, 3>> shifts = {{0, 0, 0}, {0.7, -1.3, 2.1}, {-40, 15, 3}};
  for (const auto& s : shifts)
    for (int meth : {110, 111, 112, 113, 114})
      for (const Vec3& r : sample_points()) {
        CDT_SHIFT = s;
        const Tensors t = cdt(r, meth, {0.1, -0.2, 0.3}, true);
        const double scale = divergence_scale(t);
        ASSERT_GT(scale, 1e-3);
        for (int c = 0; c < 3; ++c)
          EXPECT_LT(std::fabs(block_divergence(t, c)), 1e-10 * std::max(1.0, scale))
              << "METH " << meth << " shift " << s[0] << " direction " << c;
      }
}

// Without the derivative terms the pair alone meets v_b o_a - v_a o_b = h_c:
// the divergence left is that of the derivative rows, zero for code 1100.
TEST_F(Divergence, Codes1100To1104MeetTheConditionWithoutRows) {
  for (const Vec3& r : sample_points()) {
    const Tensors t = cdt(r, 1100, {0.1, -0.2, 0.3}, true);
    for (int c = 0; c < 3; ++c)
      EXPECT_LT(std::fabs(block_divergence(t, c)), 1e-10 * std::max(1.0, divergence_scale(t)));
    const Tensors u = cdt(r, 1101, {0.1, -0.2, 0.3}, true);
    double worst = 0.0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(block_divergence(u, c)));
    EXPECT_GT(worst, 1e-6) << "the identity rows of 1101 are not part of its condition";
  }
}

TEST_F(Divergence, PairedCodesAgreeAndStartingPointsDiffer) {
  const Vec3 r = sample_points()[1];
  const Vec3 co = {0.1, -0.2, 0.3};
  for (int meth : {111, 113, 1101, 1103}) {
    const Tensors a = cdt(r, meth, co, true), b = cdt(r, meth + 1, co, true);
    EXPECT_EQ(rel_diff(a.TA, b.TA, 36), 0.0) << meth;
    EXPECT_EQ(rel_diff(a.TB, b.TB, 36), 0.0) << meth;
  }
  // CO at the point: 1100 and 1101 start from the same pair and project it
  // alike; 110 and 111 differ through the derivative rows they start from.
  const Tensors a = cdt(r, 1100, r), b = cdt(r, 1101, r);
  EXPECT_LT(rel_diff(a.TA, b.TA, 9), 1e-14);
  EXPECT_LT(rel_diff(a.TB, b.TB, 9), 1e-14);
  const Tensors c = cdt(r, 110, r), d = cdt(r, 111, r);
  EXPECT_GT(rel_diff(c.TA, d.TA, 9) + rel_diff(c.TB, d.TB, 9), 1e-6);
}

// Each projected pair is the point of the condition nearest to the pair it
// started from; the shift then slides it along the condition.
TEST_F(Divergence, ProjectionIsTheNearestPointOfTheCondition) {
  const Vec3 r = sample_points()[2];
  const Vec3 co = {0.4, 0.1, -0.7};
  cdt(r, 1100, co);
  const GaugeShift g0 = GAUGE_SHIFT;
  CDT_SHIFT = {0.5, 0.5, 0.5};
  cdt(r, 1100, co);
  const GaugeShift g1 = GAUGE_SHIFT;
  for (int c = 0; c < 3; ++c) {
    const int a = (c + 1) % 3, b = (c + 2) % 3;
    // o - CO is along G = (v_b, -v_a); the shifted pair differs by s along a
    // and moves perpendicular to G.
    const double da = g0(c, 0, a) - co[a], db = g0(c, 0, b) - co[b];
    const double sa = g1(c, 0, a) - g0(c, 0, a), sb = g1(c, 0, b) - g0(c, 0, b);
    EXPECT_NEAR(sa, 0.5, 1e-12);
    EXPECT_NEAR(da * sa + db * sb, 0.0, 1e-10 * (1 + std::fabs(sb)));
    EXPECT_EQ(g0(c, 0, c), co[c]);
  }
}

// Where the PZ determinant vanishes (no P response) codes 113 and 1103 start
// from the CO pair with zero rows, exactly as 110 and 1100.
TEST_F(Divergence, SingularPzPairFallsBackOnCo) {
  std::fill(VESPILO.c1.CP_PT.begin(), VESPILO.c1.CP_PT.end(), 0.0);
  const Vec3 r = sample_points()[0];
  const Vec3 co = {0.1, -0.2, 0.3};
  for (int meth : {113, 1103}) {
    cdt(r, 111, co);  // leaves another pair behind
    const Tensors a = cdt(r, meth, co, true);
    const Tensors b = cdt(r, meth == 113 ? 110 : 1100, co, true);
    EXPECT_EQ(rel_diff(a.TA, b.TA, 36), 0.0) << meth;
    EXPECT_EQ(rel_diff(a.TB, b.TB, 36), 0.0) << meth;
  }
}

// The measured divergence is affine in the displacement, so the secant
// step of CDTNUMD removes it; the shift stays for the later evaluations of
// the mapped code.
TEST_F(Divergence, NumericalShiftRemovesTheMeasuredDivergence) {
  const Vec3 co = {0.1, -0.2, 0.3};
  for (int meth : {150, 151, 153, 1500, 1501, 1503}) {
    const int mapped = meth < 1000 ? meth - 40 : meth - 400;
    for (const Vec3& r : sample_points()) {
      VESPILO.params.ACCA = 1e300;
      CDT_SHIFT = {0.0, 0.0, 0.0};
      const std::array<double, 3> div0 = measured_divergence(r, mapped, co, 5e-5);
      const Tensors t = cdt(r, meth, co, true);
      const std::array<double, 3> s = CDT_SHIFT;
      const Tensors again = cdt(r, mapped, co, true);
      EXPECT_EQ(rel_diff(t.TA, again.TA, 36), 0.0);
      EXPECT_EQ(rel_diff(t.TB, again.TB, 36), 0.0);
      const std::array<double, 3> div = measured_divergence(r, mapped, co, 5e-5);
      for (int c = 0; c < 3; ++c)
        EXPECT_LT(std::fabs(div[c]), 1e-6 * std::fabs(div0[c]))
            << "METH " << meth << " direction " << c << " s* " << s[c];

      // A limit below |s*|: positive shifts stop at ACCA, negative ones stay.
      const double limit = 0.5 * std::min({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2])});
      VESPILO.params.ACCA = limit;
      cdt(r, meth, co);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(CDT_SHIFT[c], s[c] > 0 ? limit : s[c], 1e-9 * std::fabs(s[c])) << meth;
    }
  }
  VESPILO.params.ACCA = 100.0;
}

std::vector<double> numbers_after(const std::string& line, const std::string& tag) {
  std::istringstream in(line.substr(line.find(tag) + tag.size()));
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

// Code 14: eight diagnostic lines per point, the CO tensor about the DJZ01
// origin moved by K n, the caller's CO untouched and no derivative blocks.
TEST_F(Divergence, Code14PrintsItsDiagnosticsAndUsesALocalOrigin) {
  const Vec3 r = sample_points()[3];
  const Vec3 co = {0.1, -0.2, 0.3};
  // The divergence of the DJZ01 tensor (its origin moves with the point, so
  // by differences of a wider step than the kernel's).
  const std::array<double, 3> div = measured_divergence(r, METH_DJZ01, co, 1e-4);
  const Tensors djz = cdt(r, METH_DJZ01, co);
  double tmax = 0.0;
  for (int e = 0; e < 9; ++e) tmax = std::max(tmax, std::fabs(djz.TA[e] + djz.TB[e]));
  Vec3 o;
  for (int k = 0; k < 3; ++k) o[k] = GAUGE_SHIFT(0, 0, k);
  const DjzMatrix M = DJZ_MATRIX;

  Vec3 arg = co;
  Tensors t;
  for (double& x : t.TA) x = 7.0;
  for (double& x : t.TB) x = 7.0;
  const auto s = capture_stop([&] {
    CDTDR(r[0], r[1], r[2], t.TA, t.TB, 14, arg.data(), true);
  });
  ASSERT_EQ(s.code, -1);
  EXPECT_EQ(arg, co);
  std::vector<std::string> lines;
  std::istringstream in(s.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8u);
  const char* tags[8] = {" divJN", " divJN", " divJN", " AM=", " AM=", " AM=", " N=", " K="};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(lines[k].rfind(tags[k], 0), 0u) << lines[k];
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> d = numbers_after(lines[c], "divJN");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], c + 1);
    EXPECT_NEAR(d[1], div[c], 1e-5 * std::max(1.0, tmax));
    const std::vector<double> m = numbers_after(lines[3 + c], "AM=");
    ASSERT_EQ(m.size(), 4u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m[1 + k], M(c, k));
  }
  const std::vector<double> n = numbers_after(lines[6], "N=");
  const std::vector<double> K = numbers_after(lines[7], "K=");
  ASSERT_EQ(n.size(), 3u);
  ASSERT_EQ(K.size(), 1u);
  // n is v scaled to n_3 = 1, v read off the antisymmetric block.
  const Vec3 v = {M(1, 2), M(2, 0), M(0, 1)};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], v[k] / v[2], 1e-12 * (1 + std::fabs(n[k])));
  EXPECT_EQ(n[2], 1.0);

  Vec3 moved;
  for (int k = 0; k < 3; ++k) moved[k] = o[k] + K[0] * n[k];
  const Tensors want = cdt(r, METH_CO, moved);
  EXPECT_LT(rel_diff(t.TA, want.TA, 9), 1e-12);
  EXPECT_LT(rel_diff(t.TB, want.TB, 9), 1e-12);
  for (int e = 9; e < 36; ++e) EXPECT_EQ(t.TA[e] + t.TB[e], 0.0);
}

}  // namespace
}  // namespace karvo::current
