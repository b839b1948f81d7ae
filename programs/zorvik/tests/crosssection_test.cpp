// The plane stage on planes filled from an external current grid (no
// kernel call): orientation, grid bounds, the nearest-point route, the
// memory check and the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/zorvik.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;
using karvo::test::capture_stop;

PlaneWork& work() {
  static PlaneWork w;
  return w;
}

// A run whose pair is atoms 1 and 2, its plane through their midpoint.
struct Plane {
  ZorvikRun run;
  PlaneTask task;
  PlaneGrid pg;
  std::istringstream answers;
  std::string graphic;
  Plane(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    run.centres.add("C1", a[0], a[1], a[2]);
    run.centres.add("C2", b[0], b[1], b[2]);
    run.with_gce = true;
    run.in = &answers;
    task.pair = true;
    task.number = 1;
    task.A = 1;
    task.B = 2;
    double d = 0;
    for (int c = 0; c < 3; ++c) d += (b[c] - a[c]) * (b[c] - a[c]);
    d = std::sqrt(d);
    for (int c = 0; c < 3; ++c) {
      task.n[c] = (b[c] - a[c]) / d;
      task.c[c] = (a[c] + b[c]) / 2;
    }
    run.s.STEP = 0.5;
    run.s.X_SIZE = run.s.Y_SIZE = 4.0;
  }
  void point(double x, double y, double z, double jx, double jy, double jz) {
    run.gce.XYZ.insert(run.gce.XYZ.end(), {x, y, z});
    run.gce.J.insert(run.gce.J.end(), {jx, jy, jz});
  }
  karvo::test::StopOutcome go(bool& kept) {
    const std::string file = (fs::temp_directory_path() / "zorvik_cross.3d").string();
    g::open_text_unit(7, file);
    auto r = capture_stop([&] { kept = cross_section(run, task, work(), pg); }, 0);
    g::close_text_unit(7);
    std::ifstream in(file);
    graphic.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(file);
    return r;
  }
  double F(int i, int j) const { return pg.F[(i - 1) + pg.NX * (j - 1)]; }
};

TEST(CrossSection, NearestExternalPointFillsThePlane) {
  Plane p({0, 0, -1}, {0, 0, 1});
  p.point(0, 2, 0, 0, 0.5, 1);   // above y = 0
  p.point(0, -2, 0, 0, 0, -1);   // below; a node at y = 0 takes the first
  bool kept = false;
  const auto r = p.go(kept);
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(kept);
  ASSERT_EQ(p.pg.NX, 9);
  ASSERT_EQ(p.pg.NY, 9);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= 9; ++j) {
      const bool rim = i == 1 || j == 1 || i == 9 || j == 9;
      const double y = -2 + 0.5 * (j - 1);
      const double want = rim ? 0.0 : (y >= 0 ? 1.0 : -1.0);
      EXPECT_EQ(p.F(i, j), want) << i << " " << j;
      EXPECT_EQ(p.pg.Q[(i - 1) + 9 * (j - 1)], rim ? 0.0 : (y >= 0 ? 1.25 : 1.0));
    }
  // The farthest node from its point: (+-1.5, 0), 1.5^2 + 2^2.
  EXPECT_NE(r.out.find(" modulo massimo cross section=  0.1000000E+01\n"
                       " modulo minimo  cross section= -0.1000000E+01\n"
                       " max distanza CrsSct--griglia=  0.6250000E+01\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(p.graphic.empty());
}

TEST(CrossSection, BondAlongZForAnyDirection) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 20; ++k) {
    Plane p({u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)});
    p.point(0, 0, 0, 1, 1, 1);
    p.run.s.VERBOSE = 1;
    bool kept = false;
    const auto r = p.go(kept);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(" k="), std::string::npos);
    EXPECT_NE(r.out.find(" l="), std::string::npos);
    EXPECT_NE(r.out.find(" c="), std::string::npos);
    // n . J at every interior node.
    const double v = p.task.n[0] + p.task.n[1] + p.task.n[2];
    EXPECT_NEAR(p.F(5, 5), v, 1e-15);
  }
  // The one-atom molecule: the atom with itself, n along x.
  Plane one({1.5, -2, 0.5}, {1.5, -2, 0.5});
  one.task.n = {1, 0, 0};
  one.point(0, 0, 0, 1, 0, 0);
  bool kept = false;
  EXPECT_EQ(one.go(kept).code, 0);
  EXPECT_TRUE(kept);
}

TEST(CrossSection, PlanePointOffTheBondStops) {
  Plane p({0, 0, 0}, {1, 1, 1});
  p.point(0, 0, 0, 1, 0, 0);
  p.task.c[0] += 1e-6;
  bool kept = false;
  const auto r = p.go(kept);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(" problemi con l'orientazione lungo z del legame\n"), std::string::npos) << r.out;
}

TEST(CrossSection, MemoryCheckComesBeforeAnyValue) {
  Plane p({0, 0, -1}, {0, 0, 1});
  p.run.with_gce = false;  // a kernel call would stop on the missing wavefunction
  p.run.s.STEP = 1;
  p.run.s.X_SIZE = p.run.s.Y_SIZE = 1414.5;
  bool kept = false;
  auto r = p.go(kept);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " memoria reali  insufficiente     8008901     8000000\n");
  p.run.s.X_SIZE = p.run.s.Y_SIZE = 1415.5;
  EXPECT_EQ(p.go(kept).out, " memoria reali  insufficiente     8020225     8000000\n");
  // A huge plane: the count in 64 bits.
  p.run.s.STEP = 1e-9;
  p.run.s.X_SIZE = p.run.s.Y_SIZE = 1;
  r = p.go(kept);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(" 4000000000000000001 "), std::string::npos) << r.out;
  // 1000 x 1000 nodes pass.
  Plane ok({0, 0, -1}, {0, 0, 1});
  ok.point(0, 0, 0, 0, 0, 2);
  ok.run.s.STEP = 1;
  ok.run.s.X_SIZE = ok.run.s.Y_SIZE = 999.5;
  r = ok.go(kept);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(ok.pg.NX, 1000);
  EXPECT_EQ(ok.F(500, 500), 2.0);
}

TEST(CrossSection, FrameAndItsQuestion) {
  Plane p({0, 0, -1}, {0, 0, 1});
  p.point(0, 0, 0, 0, 0, 1);
  p.run.s.FRAME = true;
  p.run.s.FRAME_THICK = 2.0;
  p.answers.str("s\n");
  bool kept = true;
  auto r = p.go(kept);
  ASSERT_EQ(r.code, 0);
  EXPECT_FALSE(kept);
  EXPECT_NE(r.out.find(" disegno cornice, spessore=  0.20000000000000001     \n Passo alla prossima coppia? [n]\n"),
            std::string::npos)
      << r.out;
  std::vector<std::string> l;
  std::istringstream in(p.graphic);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], std::string(g::prim3d_line(-2, -2, 0, 0, 0.0)));
  EXPECT_EQ(l[2], std::string(g::prim3d_line(2, 2, 0, 7, 0.2)));
  // Thickness 0: no frame, the question all the same; end of input goes on.
  Plane q({0, 0, -1}, {0, 0, 1});
  q.point(0, 0, 0, 0, 0, 1);
  q.run.s.FRAME = true;
  r = q.go(kept);
  EXPECT_TRUE(kept);
  EXPECT_EQ(r.out.find("disegno cornice"), std::string::npos);
  EXPECT_NE(r.out.find(" Passo alla prossima coppia? [n]\n"), std::string::npos);
  EXPECT_TRUE(q.graphic.empty());
}

}  // namespace
