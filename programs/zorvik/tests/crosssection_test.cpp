// The plane stage on planes filled from an external current grid (no
// kernel call): orientation, grid bounds, the nearest-point route, the
// memory check and the frame.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "programs/zorvik/tensorpts.h"
#include "programs/zorvik/zorvik.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;
using karvo::test::capture_stop;

// Built on first use and shared by the planes of all the tests, so a run starts with whatever the
// one before left in it.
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
      // Unit vector from atom 1 to atom 2. Coincident atoms give d = 0 and no usable direction, so
      // such a test must set n itself.
      task.n[c] = (b[c] - a[c]) / d;
      task.c[c] = (a[c] + b[c]) / 2;
    }
    // Step 0.5 over a side of 4 gives 4 / 0.5 + 1 = 9 nodes each way, from -2 to 2, with node (5,
    // 5) at the centre.
    run.s.STEP = 0.5;
    run.s.X_SIZE = run.s.Y_SIZE = 4.0;
  }
  // Position and current go into two parallel lists, so the order of the calls is the order in
  // which the points are searched.
  void point(double x, double y, double z, double jx, double jy, double jz) {
    run.gce.XYZ.insert(run.gce.XYZ.end(), {x, y, z});
    run.gce.J.insert(run.gce.J.end(), {jx, jy, jz});
  }
  // Runs the plane with graphic unit 7 on a temporary file, then reads that file into graphic. The
  // process number in the name keeps test processes running side by side apart. kept is assigned
  // only when cross_section returns, so after a stop it still has the caller's value.
  karvo::test::StopOutcome go(bool& kept) {
    const std::string file = (fs::temp_directory_path() / ("zorvik_cross." + std::to_string(getpid()) + ".3d")).string();
    g::open_text_unit(7, file);
    auto r = capture_stop([&] { kept = cross_section(run, task, work(), pg); }, 0);
    // Closed before reading, so that buffered lines reach the file.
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
      // F is n . J with n along z, so it is the z current of the nearer point, +1 or -1; nodes at
      // y = 0 are equally far from both. The outermost nodes are expected to be 0.
      const double want = rim ? 0.0 : (y >= 0 ? 1.0 : -1.0);
      EXPECT_EQ(p.F(i, j), want) << i << " " << j;
      // Q is the squared length of the current: 0.5^2 + 1^2 = 1.25 for the upper point and 1 for
      // the lower.
      EXPECT_EQ(p.pg.Q[(i - 1) + 9 * (j - 1)], rim ? 0.0 : (y >= 0 ? 1.25 : 1.0));
    }
  // The farthest node from its point: (+-1.5, 0), 1.5^2 + 2^2.
  EXPECT_NE(r.out.find(" modulo massimo cross section=  0.1000000E+01\n"
                       " modulo minimo  cross section= -0.1000000E+01\n"
                       " max distanza CrsSct--griglia=  0.6250000E+01\n"),
            std::string::npos)
      << r.out;
  // With neither frame nor balls switched on, nothing may reach the graphic file.
  EXPECT_TRUE(p.graphic.empty());
}

TEST(CrossSection, BondAlongZForAnyDirection) {
  // A fixed seed gives the same 20 bond directions in each run.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 20; ++k) {
    Plane p({u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)});
    // With a single external point each interior node takes its current wherever the plane lies,
    // so only the orientation is put to the test.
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
    // Turning the bond onto z must leave n . J unchanged, here the sum of the components of n.
    EXPECT_NEAR(p.F(5, 5), v, 1e-15);
  }
  // The one-atom molecule: the atom with itself, n along x.
  Plane one({1.5, -2, 0.5}, {1.5, -2, 0.5});
  // Both atoms coincide, so the constructor divided by zero; this replaces the unusable n.
  one.task.n = {1, 0, 0};
  one.point(0, 0, 0, 1, 0, 0);
  bool kept = false;
  EXPECT_EQ(one.go(kept).code, 0);
  EXPECT_TRUE(kept);
}

TEST(CrossSection, PlanePointOffTheBondStops) {
  Plane p({0, 0, 0}, {1, 1, 1});
  p.point(0, 0, 0, 1, 0, 0);
  // About 0.8e-6 of this shift lies across the (1, 1, 1) bond, which is enough to fail the
  // orientation check.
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
  // The half keeps the division by the step clear of rounding. 1414.5 gives 1415 nodes a side, and
  // 4 x 1415^2 + 1 = 8008901 is just over the limit of 8000000; 1416 nodes give 8020225.
  p.run.s.X_SIZE = p.run.s.Y_SIZE = 1414.5;
  bool kept = false;
  auto r = p.go(kept);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " memoria reali  insufficiente     8008901     8000000\n");
  p.run.s.X_SIZE = p.run.s.Y_SIZE = 1415.5;
  EXPECT_EQ(p.go(kept).out, " memoria reali  insufficiente     8020225     8000000\n");
  // A huge plane: the count in 64 bits.
  p.run.s.STEP = 1e-9;
  // A billion nodes a side make 4 x 10^18 + 1, far beyond 32 bits but within a signed 64-bit
  // integer.
  p.run.s.X_SIZE = p.run.s.Y_SIZE = 1;
  r = p.go(kept);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(" 4000000000000000001 "), std::string::npos) << r.out;
  // 1000 x 1000 nodes pass.
  Plane ok({0, 0, -1}, {0, 0, 1});
  ok.point(0, 0, 0, 0, 0, 2);
  ok.run.s.STEP = 1;
  // 4 x 1000^2 + 1 = 4000001 stays under the limit, so this plane is filled.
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
  // The answer s to the question drops the plane, so kept must turn from true to false.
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
  // The frame starts at corner (-2, -2), half a side from the centre, and the third line reaches
  // the opposite corner. A FRAME_THICK of 2.0 is drawn as 0.2.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], std::string(g::prim3d_line(-2, -2, 0, 0, 0.0)));
  EXPECT_EQ(l[2], std::string(g::prim3d_line(2, 2, 0, 7, 0.2)));
  // Thickness 0: no frame, the question all the same; end of input goes on.
  Plane q({0, 0, -1}, {0, 0, 1});
  q.point(0, 0, 0, 0, 0, 1);
  q.run.s.FRAME = true;
  // No answer was supplied, so reading meets the end of input at once; kept is still false from
  // the run before, so true must come from this one.
  r = q.go(kept);
  EXPECT_TRUE(kept);
  EXPECT_EQ(r.out.find("disegno cornice"), std::string::npos);
  EXPECT_NE(r.out.find(" Passo alla prossima coppia? [n]\n"), std::string::npos);
  EXPECT_TRUE(q.graphic.empty());
}

TEST(CrossSection, NodeLinesBallsAndTheFicsAxisSkip) {
  Plane p({0, 0, -1}, {0, 0, 1});
  p.point(0, 0, 0, 0.25, -0.5, 2);
  p.run.s.VERBOSE = 2;
  p.run.s.JBALL = true;
  p.run.s.JBALL_SCALE = 0.5;
  bool kept = false;
  auto r = p.go(kept);
  ASSERT_EQ(r.code, 0);
  // One line and one ball for each of the 7 x 7 interior nodes.
  EXPECT_NE(r.out.find("    -1.500000    -1.500000     0.000000     0.250000    -0.500000     2.000000\n"),
            std::string::npos)
      << r.out.substr(0, 300);
  int n = 0;
  std::istringstream in(r.out);
  // A node line is six numbers of 13 characters, 78 in all, and its length alone tells it from the
  // other output.
  for (std::string l; std::getline(in, l);) n += l.size() == 78;
  EXPECT_EQ(n, 49);
  std::istringstream gi(p.graphic);
  std::vector<std::string> balls;
  for (std::string l; std::getline(gi, l);) balls.push_back(l);
  ASSERT_EQ(balls.size(), 49u);
  // The first interior node is (2, 2), at (-1.5, -1.5). The size 1.0 is the scale 0.5 times the
  // normal current 2, not times the full length of J.
  EXPECT_EQ(balls[0], std::string(g::prim3d_line(-1.5, -1.5, 0, 9, 1.0)));
  // FICS mode 1 with the FICS point on the plane's normal line through c.
  Plane f({0, 0, -1}, {0, 0, 1});
  f.run.s.FICS_MODE = 1;
  // From (0, 0, 3) to c at the origin the line runs along n, so the cross product that gives the
  // circulation direction is zero. The plane is passed over with kept false instead of stopping
  // the run.
  f.run.s.FICS = {0, 0, 3, 21, 1};
  r = f.go(kept);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(kept);
  EXPECT_NE(r.out.find("passes through the FICS point"), std::string::npos) << r.out;
}

// FICS values of a given tensor, (current, field) at T[j + 3 c].
void crossp(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

TEST(Fics, ModeOneIsHalfTheCurrentAlongTheCirculationDirection) {
  const double T[9] = {0.3, -1.1, 0.7, 2.0, 0.4, -0.5, 0.9, 1.3, -0.2};
  const double P[3] = {0.4, -0.3, 1.1}, F[5] = {1.0, 2.0, -0.5, 21, 1}, c[3] = {0.1, 0.2, 0.3};
  const double n[3] = {0.6, 0.0, 0.8};
  double a[3] = {c[0] - F[0], c[1] - F[1], c[2] - F[2]}, u[3];
  // The circulation direction is (c - F) x n, scaled to unit length by r in the sum below. The
  // node P has no part in the expected value of this mode.
  crossp(a, n, u);
  const double r = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  double want = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) want += 0.5 * n[i] * T[i + 3 * j] * u[j] / r;
  EXPECT_NEAR(fics_value(1, T, P, F, c, n), want, 1e-15);
  // Mode 2 turns about the node itself; a node on the normal line of F gives 0.
  const double z[3] = {0, 0, 1}, on[3] = {F[0], F[1], F[2] + 2};
  EXPECT_EQ(fics_value(2, T, on, F, c, z), 0.0);
  EXPECT_NE(fics_value(2, T, P, F, c, z), 0.0);
}

TEST(Fics, ModeMinusTwoOfAnIsotropicTensorVanishes) {
  const double T[9] = {2.5, 0, 0, 0, 2.5, 0, 0, 0, 2.5};
  const double P[3] = {0.4, -0.3, 1.1}, c[3] = {0.1, 0.2, 0.3}, n[3] = {0.0, 0.6, 0.8};
  for (int np : {21, 33, 37})
    for (int ip : {1, 2, 3}) {
      const double F[5] = {1.0, 2.0, -0.5, double(np), double(ip)};
      // T d = 2.5 d points along d for each direction of the set, so no current turns around it.
      // The tolerance scales with the tensor's size.
      EXPECT_NEAR(fics_value(-2, T, P, F, c, n), 0.0, 1e-12 * 2.5) << np << " " << ip;
    }
}

TEST(Fics, ModeMinusOneOfACirculatingTensor) {
  const double P[3] = {0.4, -0.3, 1.1}, c[3] = {0, 0, 0}, n[3] = {0.0, 0.6, 0.8};
  const double Fp[3] = {1.0, 2.0, -0.5};
  const double r[3] = {P[0] - Fp[0], P[1] - Fp[1], P[2] - Fp[2]};
  // T d = r x d.
  const double T[9] = {0, r[2], -r[1], -r[2], 0, r[0], r[1], -r[0], 0};
  double nr[3];
  crossp(n, r, nr);
  const double m = std::sqrt(nr[0] * nr[0] + nr[1] * nr[1] + nr[2] * nr[2]);
  for (int np : {21, 33, 37})
    for (int ip : {1, 2, 3}) {
      const double F[5] = {Fp[0], Fp[1], Fp[2], double(np), double(ip)};
      // Room for the largest set, 37 directions.
      double X[3 * 37], W[37];
      GETDRCS(np, X, W, ip);
      double want = 0;
      // The factor 2 makes up for listing one of each opposite pair, since the weights add up to
      // only 0.5.
      for (int k = 0; k < np; ++k)
        want -= 2 * m * W[k] * std::fabs(nr[0] * X[3 * k] + nr[1] * X[3 * k + 1] + nr[2] * X[3 * k + 2]) / m;
      const double v = fics_value(-1, T, P, F, c, n);
      EXPECT_NEAR(v, want, 1e-13) << np << " " << ip;
      // The mean of |cos| over the sphere is 1/2, so the exact integral is -m / 2, here -1.43 with
      // m = 2.86. The kink of |cos| at zero is integrated only roughly by so few points, hence the
      // 4 per cent allowance.
      EXPECT_NEAR(v, -m / 2, 0.04 * m / 2) << np << " " << ip;
    }
}

}  // namespace
