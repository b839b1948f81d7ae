// Contour lines of grid sections: the points against the exact contour, the
// walk of a one-cell grid, the colour and dash rules, and the scratch
// records decoded byte by byte.
#include "analysis/graphics/moduli23.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/geometry.h"
#include "analysis/graphics/textunit.h"
#include "graphics_support.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace {

using namespace karvo;
using graphics_test::InDir;

struct Rec {
  double x, y, z;
  int32_t kind;
};

// Reads the "curve" file without the runtime: each record is a 4-byte count
// of 28, three doubles and a 32-bit kind, and the count again.
std::vector<Rec> read_curve(const std::string& name) {
  const std::string b = graphics_test::text_of(name);
  std::vector<Rec> v;
  EXPECT_EQ(b.size() % 36, 0u);
  for (std::size_t o = 0; o + 36 <= b.size(); o += 36) {
    int32_t head, tail;
    Rec r;
    std::memcpy(&head, b.data() + o, 4);
    std::memcpy(&r.x, b.data() + o + 4, 8);
    std::memcpy(&r.y, b.data() + o + 12, 8);
    std::memcpy(&r.z, b.data() + o + 20, 8);
    std::memcpy(&r.kind, b.data() + o + 28, 4);
    std::memcpy(&tail, b.data() + o + 32, 4);
    EXPECT_EQ(head, 28);
    EXPECT_EQ(tail, 28);
    v.push_back(r);
  }
  return v;
}

struct Traced {
  std::vector<Rec> recs;
  std::vector<std::string> graphic;
  // The code literal of each graphic line.
  std::string code(std::size_t k) const { return graphic[k].substr(40, 3); }
};

struct Section {
  int n1 = 41, n2 = 41;
  double step = 0.1, u0 = -2.1, v0 = -2.1, w0 = 0.0, res = 0.01;
  int colour = 1, stride = 1;
  std::vector<double> levels{1.0};
  std::function<double(double, double)> f = [](double u, double v) { return u * u + v * v; };
  double normal[3] = {0.0, 0.0, 1.0};  // the plane's normal, for DCs2RxRz

  Traced run() const {
    InDir dir;
    data::DCs2RxRz(normal[0], normal[1], normal[2]);
    std::vector<double> values(std::size_t(n1) * n2);
    for (int j = 1; j <= n2; ++j)
      for (int i = 1; i <= n1; ++i)
        values[(i - 1) + std::size_t(n1) * (j - 1)] = f(u0 + i * step, v0 + j * step);
    graphics::open_text_unit(7, "g.3d");
    auto curve = rt::UnitFile::open(8, "curve", rt::OpenStatus::Unknown);
    graphics::CURVE_SCRATCH = &curve;
    graphics::MODULI23(values.data(), n1, n2, levels.data(), int(levels.size()), step, u0, v0,
                       w0, colour, 0.5, res, stride);
    graphics::CURVE_SCRATCH = nullptr;
    curve.close();
    graphics::close_text_unit(7);
    return {read_curve("curve"), graphics_test::lines_of("g.3d")};
  }
};

// Curves split at their pen-up starts (solid lines have no other kind 3).
std::vector<std::vector<Rec>> curves(const std::vector<Rec>& r) {
  std::vector<std::vector<Rec>> c;
  for (const Rec& x : r) {
    if (x.kind == 3 || c.empty()) c.emplace_back();
    c.back().push_back(x);
  }
  return c;
}

TEST(Moduli23, CircleLinesLieOnTheCircleAndClose) {
  Section s;
  s.levels = {1.0, 2.25};
  const int ns = int(s.step / s.res);
  const Traced r = s.run();
  const auto c = curves(r.recs);
  ASSERT_EQ(c.size(), 2u);  // one closed line per level, no boundary restarts
  ASSERT_EQ(r.graphic.size(), r.recs.size());
  for (std::size_t l = 0; l < 2; ++l) {
    const double rad = std::sqrt(s.levels[l]);
    const double tol = s.step * s.step / (4 * rad) + s.step / (ns - 1);
    ASSERT_GT(c[l].size(), 40u);
    for (const Rec& p : c[l]) {
      EXPECT_NEAR(std::hypot(p.x, p.y), rad, tol);
      EXPECT_EQ(p.z, 0.0);
    }
    EXPECT_EQ(c[l].front().x, c[l].back().x);
    EXPECT_EQ(c[l].front().y, c[l].back().y);
  }
  for (std::size_t k = 0; k < r.recs.size(); ++k)
    EXPECT_EQ(r.code(k), r.recs[k].kind == 3 ? " x " : " a ") << k;
}

TEST(Moduli23, CircleInRotatedPlaneKeepsItsRadius) {
  // The plane is turned by ROTVEC: the circle keeps its radius about the
  // rotated plane's centre, which lies at W0 along the plane's normal.
  Section s;
  s.w0 = 0.7;
  const double n[3] = {0.0, 0.6, 0.8};
  std::copy(n, n + 3, s.normal);
  const Traced r = s.run();
  ASSERT_GT(r.recs.size(), 40u);
  for (const Rec& p : r.recs) {
    const double d = p.x * n[0] + p.y * n[1] + p.z * n[2];
    EXPECT_NEAR(d, s.w0, 1e-12);
    const double q[3] = {p.x - d * n[0], p.y - d * n[1], p.z - d * n[2]};
    EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 1.0, 0.0025 + 0.1 / 9);
  }
}

TEST(Moduli23, OneCellWalksOutAndRestartsAtItsStart) {
  // Values 0, 1, 0, 1 at level 0.5, ns = 3: start on the bottom edge at
  // u = STEP + TS(2), samples up the middle, the top boundary, the restart.
  Section s;
  s.n1 = s.n2 = 2;
  s.step = 1.0;
  s.u0 = s.v0 = 0.0;
  s.res = 0.3;
  s.levels = {0.5};
  s.f = [](double u, double) { return u - 1.0; };
  struct Case {
    int stride;
    std::vector<Rec> want;
  };
  const Case cases[] = {
      {1, {{1.5, 1, 0, 3}, {1.5, 1.5, 0, 2}, {1.5, 2, 0, 2}, {1.5, 2, 0, 2}, {1.5, 1, 0, 3}}},
      {0, {{1.5, 1, 0, 3}, {1.5, 2, 0, 2}, {1.5, 1, 0, 3}}},
  };
  for (const Case& c : cases) {
    s.stride = c.stride;
    const Traced r = s.run();
    ASSERT_EQ(r.recs.size(), c.want.size()) << c.stride;
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_DOUBLE_EQ(r.recs[k].x, c.want[k].x) << c.stride << " " << k;
      EXPECT_DOUBLE_EQ(r.recs[k].y, c.want[k].y) << c.stride << " " << k;
      EXPECT_EQ(r.recs[k].z, 0.0);
      EXPECT_EQ(r.recs[k].kind, c.want[k].kind) << c.stride << " " << k;
    }
  }
}

TEST(Moduli23, StrideZeroKeepsFirstAndClosingPoints) {
  Section s;
  s.stride = 0;
  s.levels = {1.0, 2.25};
  const Traced r = s.run();
  ASSERT_EQ(r.recs.size(), 4u);
  for (int l = 0; l < 2; ++l) {
    EXPECT_EQ(r.recs[2 * l].kind, 3);
    EXPECT_EQ(r.recs[2 * l + 1].kind, 2);
    EXPECT_EQ(r.recs[2 * l].x, r.recs[2 * l + 1].x);
    EXPECT_EQ(r.recs[2 * l].y, r.recs[2 * l + 1].y);
  }
}

TEST(Moduli23, ColoursOfNegativeAndZeroLevelsAndDashes) {
  struct Case {
    int colour;
    double level;
    const char* code;
    bool dashed;
  };
  // The circle of radius 1 sits at the level asked for.
  const Case cases[] = {
      {2, -0.5, " e ", false}, {5, -0.5, " b ", false}, {4, -0.5, " f ", false},
      {6, -0.5, " d ", false}, {9, -0.5, " i ", false}, {2, 0.5, " b ", false},
      {7, -0.5, " g ", true},  {3, 1e-17, " g ", false}, {6, -1e-17, " g ", true},
      {7, 0.5, " g ", false},
  };
  for (const Case& c : cases) {
    Section s;
    s.colour = c.colour;
    s.levels = {c.level};
    const double shift = 1.0 - c.level;
    s.f = [shift](double u, double v) { return u * u + v * v - shift; };
    const Traced r = s.run();
    ASSERT_GT(r.recs.size(), 40u) << c.colour << " " << c.level;
    ASSERT_EQ(r.graphic.size(), r.recs.size());
    EXPECT_EQ(r.recs.front().kind, 3);
    for (std::size_t k = 1; k < r.recs.size(); ++k) {
      const int want = c.dashed && k % 3 == 0 ? 3 : 2;
      EXPECT_EQ(r.recs[k].kind, want) << c.colour << " " << c.level << " " << k;
      EXPECT_EQ(r.code(k), want == 3 ? " x " : c.code) << c.colour << " " << c.level << " " << k;
    }
  }
}

TEST(Moduli23, DegenerateGridWritesNothing) {
  for (const auto& [n1, n2] : {std::pair{1, 5}, std::pair{5, 1}}) {
    Section s;
    s.n1 = n1;
    s.n2 = n2;
    const Traced r = s.run();
    EXPECT_TRUE(r.recs.empty());
    EXPECT_TRUE(r.graphic.empty());
  }
}

TEST(Moduli23, LineAcrossTheGridEndsAtBothBoundaries) {
  // A straight level line leaves the grid at the top, restarts and leaves at
  // the bottom: two boundary points on v = STEP and v = N2 STEP.
  Section s;
  s.levels = {0.05};
  s.f = [](double u, double) { return u; };
  const Traced r = s.run();
  ASSERT_GT(r.recs.size(), 10u);
  int restarts = 0;
  double vmin = 1e9, vmax = -1e9;
  for (const Rec& p : r.recs) {
    restarts += p.kind == 3;
    EXPECT_NEAR(p.x, 0.05, 0.1 / 9 + 1e-12);
    vmin = std::min(vmin, p.y);
    vmax = std::max(vmax, p.y);
  }
  EXPECT_EQ(restarts, 2);
  EXPECT_DOUBLE_EQ(vmin, s.v0 + s.step);
  EXPECT_DOUBLE_EQ(vmax, s.v0 + s.n2 * s.step);
}

// Without the scratch file a point stops before its graphic line is written.
TEST(Moduli23, PointWithoutScratchFileStopsBeforeDrawing) {
  InDir dir;
  data::DCs2RxRz(0.0, 0.0, 1.0);
  graphics::open_text_unit(7, "g.3d");
  graphics::CURVE_SCRATCH = nullptr;
  int code = 0;
  ::testing::internal::CaptureStdout();
  try {
    graphics::PUNTO23(1.0, 2.0, 2, 0.0, 0.0, 0.0, 1, 0.5);
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  graphics::close_text_unit(7);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, " PUNTO23: curve scratch file not open on unit 8\n");
  EXPECT_TRUE(graphics_test::lines_of("g.3d").empty());
}

}  // namespace
