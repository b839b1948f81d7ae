// The drawing of each class on hand-filled GS arrays, read back from the
// graphic file, and the census lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/graph/gs_file.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/praske/praske.h"
#include "testsupport/graph_programs.h"
#include "testsupport/graphic_lines.h"
#include "testsupport/scratch_dir.h"

namespace {

using namespace graph_programs_test;
using karvo::test::GraphicLine;

// Draws pts with the settings s; the graphic file's lines and the listing.
std::vector<GraphicLine> draw(const std::vector<HandPoint>& pts, const karvo::praske::PraskeSettings& s,
                              std::string& out) {
  karvo::test::ScratchDir dir("praskedraw");
  fill_points(pts);
  karvo::graphics::GRAPHIC_UNIT = 7;
  karvo::graphics::open_text_unit(7, dir.file("d.3d"));
  out = karvo::test::capture_stop([&] { karvo::praske::PRASKE_DRAW(s); }).out;
  karvo::graphics::close_text_unit(7);
  karvo::graph::DeAlloca_GS();
  return karvo::test::graphic_lines(dir.file("d.3d"));
}

// Rotated axes, so that crosses and rings do not lie along x, y, z.
const double c = std::cos(0.4), sn = std::sin(0.4);
const double kAxes[9] = {c, sn, 0, -sn, c, 0, 0, 0, 1};

HandPoint point(double x, std::array<double, 3> w, int cls, int status = 0) {
  HandPoint p{{x, 1.0, -0.5}, {w[0], w[1], w[2]}, {}, cls, status};
  for (int r = 0; r < 9; ++r) p.v[r] = kAxes[r];
  return p;
}

void expect_cross(const GraphicLine* l, const HandPoint& p, int e, double cross, int code, double value) {
  const double* v = p.v + 3 * (e - 1);
  EXPECT_EQ(l[0].code, 0);
  EXPECT_EQ(l[0].value, 0.0);
  EXPECT_NEAR(l[0].x, p.p[0] + cross * v[0], 1e-5);
  EXPECT_NEAR(l[0].y, p.p[1] + cross * v[1], 1e-5);
  EXPECT_NEAR(l[0].z, p.p[2] + cross * v[2], 1e-5);
  EXPECT_EQ(l[1].code, code);
  EXPECT_NEAR(l[1].value, value, 1e-5);
  EXPECT_NEAR(l[1].x, p.p[0] - cross * v[0], 1e-5);
  EXPECT_NEAR(l[1].y, p.p[1] - cross * v[1], 1e-5);
  EXPECT_NEAR(l[1].z, p.p[2] - cross * v[2], 1e-5);
}

// 22 points at distance cross from the point, in the plane normal to the
// axis; the first with code 0, the others with the ring code; all value LV.
void expect_ring(const GraphicLine* l, const HandPoint& p, int e, double cross, int code, double lv) {
  const double* a = p.v + 3 * (e - 1);
  for (int k = 0; k < 22; ++k) {
    const double d[3] = {l[k].x - p.p[0], l[k].y - p.p[1], l[k].z - p.p[2]};
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), cross, 1e-5) << k;
    EXPECT_NEAR(d[0] * a[0] + d[1] * a[1] + d[2] * a[2], 0.0, 1e-5) << k;
    EXPECT_EQ(l[k].code, k == 0 ? 0 : code) << k;
    EXPECT_NEAR(l[k].value, lv, 1e-5) << k;
  }
  EXPECT_NEAR(l[21].x, l[0].x, 1e-5);
  EXPECT_NEAR(l[21].y, l[0].y, 1e-5);
}

TEST(PraskeDraw, EachClassAsItsRuleSays) {
  karvo::praske::PraskeSettings s;
  s.CROSS = 0.15;
  const double LV = 1.5;
  const std::vector<HandPoint> pts = {
      point(0, {2, -1 + 5e-7, -1}, -31),         // degenerate pair: cross and ring
      point(1, {2, -1 + 2e-6, -1}, -31),         // apart: three crosses by sign
      point(2, {3e-7, -1, -2}, 20),              // three-way: 7 for the near-zero one
      point(3, {1, 1 - 1e-7, -2}, 31),           // degenerate pair: red cross along 3, blue ring
      point(4, {1, 0.5, 0.2}, 2),                // complex pair: cross and ring
      point(5, {-1, -2, -3}, -33),               // ball 8
      point(6, {1, 2, 3}, 33, 1),                // status not 0: ball 14
      point(7, {0, 0, 0}, 0),                    // ball 11
      point(8, {0, 0, 0}, 999),                  // not drawn, not counted
      point(9, {2, -1, std::nan("")}, -31),      // a difference that is not a number: three crosses
  };
  std::string out;
  const auto l = draw(pts, s, out);
  ASSERT_EQ(l.size(), 24u + 6 + 6 + 24 + 24 + 1 + 1 + 1 + 6) << out;
  const GraphicLine* at = l.data();
  expect_cross(at, pts[0], 1, s.CROSS, 3, LV);
  expect_ring(at + 2, pts[0], 1, s.CROSS, 1, LV);
  at += 24;
  expect_cross(at, pts[1], 1, s.CROSS, 3, LV);
  expect_cross(at + 2, pts[1], 2, s.CROSS, 1, LV);
  expect_cross(at + 4, pts[1], 3, s.CROSS, 1, LV);
  at += 6;
  expect_cross(at, pts[2], 1, s.CROSS, 7, LV / 2);
  expect_cross(at + 2, pts[2], 2, s.CROSS, 1, LV);
  expect_cross(at + 4, pts[2], 3, s.CROSS, 1, LV);
  at += 6;
  expect_cross(at, pts[3], 3, s.CROSS, 1, LV);
  expect_ring(at + 2, pts[3], 3, s.CROSS, 3, LV);
  at += 24;
  expect_cross(at, pts[4], 1, s.CROSS, 7, LV / 2);
  expect_ring(at + 2, pts[4], 1, s.CROSS, 1, LV);
  at += 24;
  for (const auto& [k, code] : std::vector<std::pair<int, int>>{{5, 8}, {6, 14}, {7, 11}}) {
    EXPECT_EQ(at->code, code);
    EXPECT_NEAR(at->value, s.BALL, 1e-7);
    EXPECT_NEAR(at->x, pts[std::size_t(k)].p[0], 1e-5);
    ++at;
  }
  expect_cross(at, pts[9], 1, s.CROSS, 3, LV);
  const std::string census =
      "| found      10     8 critical points\n"
      "| plotted     0     0 RR (2,-2)   \n"
      "| plotted     0     0 RR (2,+2)   \n"
      "| plotted     1     1 RR (2, 0)   \n"
      "| plotted     3     3 RR (3,-1)   \n"
      "| plotted     1     1 RR (3,+1)   \n"
      "| plotted     1     1 RR (3,-3)   \n"
      "| plotted     1     0 RR (3,+3)   \n"
      "| plotted     1     1 RC (2, 0)   \n"
      "| plotted     0     0 RC (3,-1)   \n"
      "| plotted     0     0 RC (3,+1)   \n";
  EXPECT_NE(out.find("| cross size   0.1500\n| ball  size   0.0700\n| eigenvalue < 0 = red\n| eigenvalue > 0 = blue\n" +
                     census),
            std::string::npos)
      << out;
}

TEST(PraskeDraw, NoBallsWithoutARadiusButTheCountsStay) {
  karvo::praske::PraskeSettings s;
  s.BALL = 0.0;
  std::string out;
  const auto l = draw({point(0, {-1, -2, -3}, -33), point(1, {1, 2, 3}, 33, 1), point(2, {0, 0, 0}, 0)}, s, out);
  EXPECT_TRUE(l.empty());
  EXPECT_NE(out.find("| found       3     2 critical points\n"), std::string::npos) << out;
  EXPECT_NE(out.find("| plotted     1     1 RR (3,-3)   \n"), std::string::npos) << out;
  EXPECT_NE(out.find("| plotted     1     0 RR (3,+3)   \n"), std::string::npos) << out;
}

}  // namespace
