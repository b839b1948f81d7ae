/*
 * Draws arrow heads with PUNTA3D and whole arrows with FRECCIA3D into scratch graphic files and
 * compares the lines read back with expected ones. The fixture resets the shared TRT_PARAMS and
 * opens unit 7 before its tests; a test draws, then calls drawn(), which closes the file, returns
 * its lines and opens the next. Expected lines come from line() and arrow() through prim3d_line,
 * so those comparisons are of the written text. The random test parses the lines and checks
 * distances and angles instead.
 */
#include "analysis/graphics/glyphs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trtparams.h"
#include "graphics_support.h"

namespace {

namespace g = karvo::graphics;
using graphics_test::InDir;
using graphics_test::lines_of;

struct Vertex {
  double x, y, z;
  std::string code;
  double value;
};
// Column 0 is skipped; then come three coordinates 13 wide, the three-character code at column 40
// and the value up to the line's end.
Vertex parse(const std::string& l) {
  return {std::stod(l.substr(1, 13)), std::stod(l.substr(14, 13)), std::stod(l.substr(27, 13)),
          l.substr(40, 3), std::stod(l.substr(43))};
}
std::string line(double x, double y, double z, int code, double v) {
  return std::string(g::prim3d_line(x, y, z, code, v));
}

// Unit 7 open on a scratch file; the lines drawn so far.
class Glyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    g::reset_trt_params();
    g::open_text_unit(7, "g0.3d");
  }
  // TRT_PARAMS is global and a test may change B, so the defaults are put back for whatever runs
  // next.
  void TearDown() override { g::reset_trt_params(); }
  // Returns only what was drawn since the previous call: the unit is closed before the file is
  // read, then opened on the next number, g0.3d, g1.3d and so on.
  std::vector<std::string> drawn() {
    g::close_text_unit(7);
    auto v = lines_of("g" + std::to_string(n_) + ".3d");
    g::open_text_unit(7, "g" + std::to_string(++n_) + ".3d");  // later drawings go to a fresh file
    return v;
  }
  InDir dir_;
  int n_ = 0;
};

TEST(TrtParams, Defaults) {
  g::TRT_PARAMS.B = 5;
  g::TRT_PARAMS.N = 3;
  g::reset_trt_params();
  EXPECT_EQ(g::TRT_PARAMS.H, 0.001);
  EXPECT_EQ(g::TRT_PARAMS.D, 0.01);
  EXPECT_EQ(g::TRT_PARAMS.E, 0.01);
  EXPECT_EQ(g::TRT_PARAMS.L, 0.1);
  EXPECT_EQ(g::TRT_PARAMS.B, 0.03);
  EXPECT_EQ(g::TRT_PARAMS.S, 1.0);
  // Compared with 0.01f, since the float 0.01f and the double 0.01 are different values.
  EXPECT_EQ(g::TRT_PARAMS.N, 0.01f);
}

TEST_F(Glyphs, PuntaHeadInTheXyPlane) {
  g::PUNTA3D(1, 0, 0, 0, 0, 0, 3, 2.5);
  EXPECT_EQ(drawn(), (std::vector<std::string>{line(1, 0, 0, 7, 2.5), line(0, 0.03, 0, 7, 2.5),
                                                line(0, -0.03, 0, 7, 2.5), line(1, 0, 0, 7, 2.5)}));
}

TEST_F(Glyphs, PuntaDividesByTheLargerComponent) {
  // With equal components both offsets have the size 0.03 / sqrt(2), about 0.0212, so only their
  // signs tell which component was the divisor: (-m, m) for dx, (m, -m) for the b axis.
  const double m = 0.03 / std::sqrt(2.0);
  // Equal components: plane 2 divides by dx, planes 1 and 3 by the b axis.
  g::PUNTA3D(1, 0, 1, 0, 0, 0, 2, 1);
  auto v = drawn();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1], line(-m, 0, m, 7, 1));
  EXPECT_EQ(v[2], line(m, 0, -m, 7, 1));
  g::PUNTA3D(1, 1, 0, 0, 0, 0, 3, 1);
  v = drawn();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1], line(m, -m, 0, 7, 1));
  g::PUNTA3D(0, 1, 1, 0, 0, 0, 1, 1);
  v = drawn();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1], line(0, m, -m, 7, 1));
}

TEST_F(Glyphs, PuntaSidePointsOnThePerpendicular) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-2, 2);
  g::TRT_PARAMS.B = 0.07;
  for (int plane = 1; plane <= 3; ++plane)
    for (int rep = 0; rep < 20; ++rep) {
      const double tip[3] = {u(gen), u(gen), u(gen)}, base[3] = {u(gen), u(gen), u(gen)};
      g::PUNTA3D(tip[0], tip[1], tip[2], base[0], base[1], base[2], plane, 1);
      const auto v = drawn();
      ASSERT_EQ(v.size(), 4u);
      // a and b span the plane and c is the axis left over: plane 1 gives 1, 2, 0, plane 2 gives
      // 0, 2, 1 and plane 3 gives 0, 1, 2.
      const int a = plane == 1 ? 1 : 0, b = plane == 3 ? 1 : 2, c = 3 - a - b;
      for (int s = 1; s <= 2; ++s) {
        const Vertex p = parse(v[s]);
        const double q[3] = {p.x - base[0], p.y - base[1], p.z - base[2]};
        EXPECT_NEAR(std::hypot(q[a], q[b]), 0.07, 2e-5);  // 6 digits written
        EXPECT_NEAR(q[c], 0.0, 1e-5);
        // Looser than the length check because the rounding of the written digits is multiplied by
        // tip minus base, up to 4 in each component.
        const double dot = q[a] * (tip[a] - base[a]) + q[b] * (tip[b] - base[b]);
        EXPECT_NEAR(dot, 0.0, 1e-4);
        EXPECT_EQ(p.code, " g ");
      }
    }
}

TEST_F(Glyphs, PuntaDrawsNothingWhenDegenerate) {
  g::PUNTA3D(1, 2, 3, 1, 2, 7, 3, 1);  // tip on the base in x-y
  // Planes 4 and 0 lie outside 1 to 3; the single read below covers all three calls.
  g::PUNTA3D(1, 0, 0, 0, 0, 0, 4, 1);
  g::PUNTA3D(1, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(drawn().empty());
}

// The seven vertices of the arrow of V at P, computed from its geometry.
std::vector<std::string> arrow(const double* P, const double* dir, const double* n, double t,
                               int code) {
  // Half widths of shaft and head. dir and n must be perpendicular unit vectors; t = 2 puts the
  // tail at -1, the tip at +1 and the head's corners 0.5 to either side of P.
  const double u = 0.0833333 * t, w = 0.25 * t;
  auto at = [&](double along, double side, double value) {
    return line(P[0] + along * dir[0] + side * n[0], P[1] + along * dir[1] + side * n[1],
                P[2] + along * dir[2] + side * n[2], code, value);
  };
  return {at(0, u, 7),  at(-t / 2, u, 6), at(-t / 2, -u, 5), at(0, -u, 4),
          at(0, w, 3),  at(0, -w, 2),     at(t / 2, 0, 1)};
}

TEST_F(Glyphs, FrecciaColoursAndVertices) {
  const double P[3] = {0.5, -1, 2}, range[2] = {0, 10};
  struct Case {
    double V[3], B[3];
    int code;
    double dir[3], n[3];
  } cases[] = {
      {{0, 0, 2}, {0, 0, 1}, 15, {0, 0, 1}, {0, 1, 0}},     // along B: side from B alone
      {{3, 0, 0}, {0, 0, 1}, 21, {1, 0, 0}, {0, 1, 0}},     // at right angles: B x a
      {{0, 0, -3}, {0, 0, 1}, 17, {0, 0, -1}, {0, 1, 0}},   // against B
      {{0, 0, 2}, {0, 0, 0}, 21, {0, 0, 1}, {0, 1, 0}},     // no B: side from a
  };
  for (const Case& c : cases) {
    double vmax = 0;
    float flag = 0;
    // With scale 1 and area mode off the arrow is as long as V, so d serves both as the expected
    // VMAX and as the length given to arrow().
    g::FRECCIA3D(P[0], P[1], P[2], c.V, c.B, 1.0, range, 0.1, vmax, 0, flag);
    const double d = std::sqrt(c.V[0] * c.V[0] + c.V[1] * c.V[1] + c.V[2] * c.V[2]);
    EXPECT_EQ(flag, 1.0f);
    EXPECT_EQ(vmax, d);
    EXPECT_EQ(drawn(), arrow(P, c.dir, c.n, d, c.code)) << c.code;
  }
}

TEST_F(Glyphs, FrecciaAreaModeAndRange) {
  const double P[3] = {0, 0, 0}, V[3] = {0, 2, 0}, B[3] = {1, 0, 0};
  double range[2] = {0, 10}, vmax = 0;
  float flag = 0;
  g::FRECCIA3D(0, 0, 0, V, B, 2.0, range, 0.1, vmax, 1, flag);  // sqrt(2 * 2) = 2
  const double dir[3] = {0, 1, 0}, n[3] = {0, 0, 1};
  EXPECT_EQ(drawn(), arrow(P, dir, n, 2.0, 21));
  // On either bound: drawn; just outside: skipped, yet VMAX rises.
  for (const double lo : {2.0, std::nextafter(2.0, 3.0)}) {
    range[0] = lo;
    range[1] = 5;
    vmax = 1;
    flag = 0;
    g::FRECCIA3D(0, 0, 0, V, B, 1.0, range, 0.1, vmax, 0, flag);
    EXPECT_EQ(vmax, 2.0);
    EXPECT_EQ(flag, lo == 2.0 ? 1.0f : -1.0f);
    EXPECT_EQ(drawn().size(), lo == 2.0 ? 7u : 0u);
  }
  // nextafter gives the closest double below 2, which pins the upper bound as inclusive. flag
  // still holds -1 from the loop above, so the drawn case has to set it.
  for (const double hi : {2.0, std::nextafter(2.0, 1.0)}) {
    range[0] = 0;
    range[1] = hi;
    vmax = 0;
    g::FRECCIA3D(0, 0, 0, V, B, 1.0, range, 0.1, vmax, 0, flag);
    EXPECT_EQ(vmax, 2.0);
    EXPECT_EQ(flag, hi == 2.0 ? 1.0f : -1.0f);
    EXPECT_EQ(drawn().size(), hi == 2.0 ? 7u : 0u);
  }
  const double zero[3] = {0, 0, 0};
  // A lower bound of -1 keeps length 0 inside the range, so the zero vector is skipped for its
  // length alone.
  range[0] = -1;
  vmax = 0.5;
  g::FRECCIA3D(0, 0, 0, zero, B, 1.0, range, 0.1, vmax, 0, flag);
  EXPECT_EQ(flag, -1.0f);
  EXPECT_EQ(vmax, 0.5);
  EXPECT_TRUE(drawn().empty());
}

}  // namespace
