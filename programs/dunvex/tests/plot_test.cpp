// The stagnation-point plot on hand-filled GS arrays, read back from the
// graphic file, and its sixteen census lines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/graph/gs_file.h"
#include "analysis/graphics/textunit.h"
#include "programs/dunvex/dunvex.h"
#include "testsupport/graph_programs.h"
#include "testsupport/graphic_lines.h"
#include "testsupport/scratch_dir.h"

namespace {

using namespace graph_programs_test;
using karvo::test::GraphicLine;

// Draws hand-made points with DUNVEX_PLOT and compares both the graphic lines read back from the
// file and the printed census with expected ones. Every test goes through plot, which fills the
// global GS arrays, runs the plot with its output captured and frees the arrays again, so one call
// leaves no points for the next. The text unit is closed before the file is read, and the scratch
// directory lives until the lines have been returned. The tests then walk the lines in the order
// of kPoints, a fixed number of lines for each point.
std::vector<GraphicLine> plot(const std::vector<HandPoint>& pts, double cross, double ball, std::string& out) {
  karvo::test::ScratchDir dir("dunvexplot");
  fill_points(pts);
  karvo::graphics::GRAPHIC_UNIT = 7;
  karvo::graphics::open_text_unit(7, dir.file("p.3d"));
  out = karvo::test::capture_stop([&] { karvo::dunvex::DUNVEX_PLOT(cross, ball, 1e-6); }).out;
  karvo::graphics::close_text_unit(7);
  karvo::graph::DeAlloca_GS();
  return karvo::test::graphic_lines(dir.file("p.3d"));
}

// Cosine and sine of one angle give unit eigenvectors turned in the plane, so a cross arm has
// exactly the length asked for and shows in both x and y.
const double c = std::cos(0.4), sn = std::sin(0.4);

// The nine numbers are three eigenvectors one after the other: (c, sn, 0), (-sn, c, 0) and (0, 0,
// 1). All points share y and z and differ in x.
HandPoint point(double x, std::array<double, 3> w, int cls, int status = 0) {
  HandPoint p{{x, 1.0, -0.5}, {w[0], w[1], w[2]}, {c, sn, 0, -sn, c, 0, 0, 0, 1}, cls, status};
  return p;
}

// The end of a cross along eigenvector e: its code and value.
void expect_cross(const GraphicLine* l, const HandPoint& p, int e, double cross, int code, double value) {
  // e counts from 1, so eigenvector 3 starts at entry 6. It is (0, 0, 1), and for it both ends
  // must show the point's own x and y.
  const double* v = p.v + 3 * (e - 1);
  // A cross is two lines: code 0 at the plus end, then the coloured code at the minus end. For
  // kPoints[1], e = 1 and cross 0.1 the x values are about 1.092 and 0.908.
  EXPECT_EQ(l[0].code, 0);
  EXPECT_NEAR(l[0].x, p.p[0] + cross * v[0], 1e-5);
  EXPECT_NEAR(l[0].y, p.p[1] + cross * v[1], 1e-5);
  EXPECT_EQ(l[1].code, code);
  EXPECT_NEAR(l[1].value, value, 1e-6);
  EXPECT_NEAR(l[1].x, p.p[0] - cross * v[0], 1e-5);
  EXPECT_NEAR(l[1].y, p.p[1] - cross * v[1], 1e-5);
}

// Each x equals the index in this list, which ties a graphic line to its point. The eigenvalue
// 3e-7 and the gap of 1e-7 in the pair are both below the 1e-6 that plot passes on.
const std::vector<HandPoint> kPoints = {
    point(0, {1, 0, 0}, 0),             // bond point: dot 12, 2 BALL
    point(1, {1, 3e-7, -1}, 20),        // two crosses, 1 and 3
    point(2, {1, -1, -2}, -31),         // three crosses by sign
    point(3, {1, 1 - 1e-7, -2}, 31),    // degenerate positive pair: cross along 3, ring about 3
    point(4, {0, 1, 1}, 200),           // para: dot 8
    point(5, {0, 1, 1}, -300),
    point(6, {0, 1, 1}, 300),
    point(7, {0, 1, 1}, 299),           // dia: dot 9
    point(8, {0, 1, 1}, -399),
    point(9, {0, 1, 1}, 399),
    point(10, {1, 0, -1}, 20, 2),       // status not 0: dot 14
    point(11, {1, 1, 1}, 22),           // not drawn, counted in N only
    point(12, {-1e-50, -1, -2}, -31),   // below single precision's least number: its sign is lost
};

TEST(DunvexPlot, EachClassAsItsRuleSays) {
  std::string out;
  const double cross = 0.1, ball = 0.05, LV = 4.0;
  const auto l = plot(kPoints, cross, ball, out);
  // Lines by point: 1 dot, 2 crosses of 2 lines, 3 crosses, one cross with a ring of 22 lines, 6
  // dots, 1 dot and 3 crosses, 48 in all. The class 22 point adds none.
  ASSERT_EQ(l.size(), 1u + 4 + 6 + 24 + 6 + 1 + 6) << out;
  const GraphicLine* at = l.data();
  EXPECT_EQ(at->code, 12);
  EXPECT_NEAR(at->value, 2 * ball, 1e-7);
  ++at;
  expect_cross(at, kPoints[1], 1, cross, 3, LV);
  expect_cross(at + 2, kPoints[1], 3, cross, 1, LV);
  at += 4;
  expect_cross(at, kPoints[2], 1, cross, 3, LV);
  expect_cross(at + 2, kPoints[2], 2, cross, 1, LV);
  expect_cross(at + 4, kPoints[2], 3, cross, 1, LV);
  at += 6;
  expect_cross(at, kPoints[3], 3, cross, 1, LV);
  // The ring opens with one code 0 line, and the 21 lines after it carry the colour code 3.
  EXPECT_EQ(at[2].code, 0);
  EXPECT_NEAR(at[2].value, LV, 1e-6);
  for (int k = 3; k < 24; ++k) EXPECT_EQ(at[k].code, 3) << k;
  at += 24;
  // Points 4 to 10 give one dot each, in list order and with the plain radius, unlike the doubled
  // one of the bond point.
  for (int code : {8, 8, 8, 9, 9, 9, 14}) {
    EXPECT_EQ(at->code, code);
    EXPECT_NEAR(at->value, ball, 1e-7);
    ++at;
  }
  // -1e-50 in single precision is -0, not below zero: blue.
  expect_cross(at, kPoints[12], 1, cross, 3, LV);
  // Point 10 has class 20 but status 2, so the (2, 0) sads row reads 2 and 1. The second column
  // adds up to the 11 of the first row; point 11 appears only in the 13.
  const std::string census =
      "| found    13    11 critical points\n"
      "| plotd     1     1    (0, 0) bps\n"
      "| plotd     0     0 RR (1,-1) \n"
      "| plotd     0     0 RR (1,+1) \n"
      "| plotd     0     0 RR (2,-2) \n"
      "| plotd     0     0 RR (2,+2) \n"
      "| plotd     2     1 RR (2, 0) sads\n"
      "| plotd     2     2 RR (3,-1) sads\n"
      "| plotd     1     1 RR (3,+1) sads\n"
      "| plotd     0     0 RR (3,-3) \n"
      "| plotd     0     0 RR (3,+3) \n"
      "| plotd     1     1 RC (2, 0) para\n"
      "| plotd     1     1 RC (3,-1) para\n"
      "| plotd     1     1 RC (3,+1) para\n"
      "| plotd     1     1 RC (2, 0) dia\n"
      "| plotd     1     1 RC (3,-1) dia\n"
      "| plotd     1     1 RC (3,+1) dia\n";
  EXPECT_EQ(out, "| CROSS SIZE        0.1000\n| DOT RADIUS        0.0500\n| eigenvalue < 0 = red\n"
                 "| eigenvalue > 0 = blue\n" + census);
}

TEST(DunvexPlot, DotsWithoutCrossesAndNoPoints) {
  std::string out;
  const auto l = plot(kPoints, -0.1, 0.05, out);
  // With a negative cross size the points that had crosses, 1, 2, 3 and 12, become single dots of
  // code 10. Thirteen points less the undrawn one leave 12 lines.
  ASSERT_EQ(l.size(), 12u);
  const int codes[12] = {12, 10, 10, 10, 8, 8, 8, 9, 9, 9, 14, 10};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(l[std::size_t(k)].code, codes[k]) << k;
  // An empty list must still print its census, with zero counts, while the graphic file stays
  // without lines.
  const auto none = plot({}, 0.1, 0.05, out);
  EXPECT_TRUE(none.empty());
  EXPECT_NE(out.find("| found     0     0 critical points\n"), std::string::npos) << out;
}

}  // namespace
