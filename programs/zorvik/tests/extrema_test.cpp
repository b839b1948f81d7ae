#include "programs/zorvik/extrema.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;
using karvo::test::capture_stop;

const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A grid with node (i, j) at (X0 + i H, Y0 + j H) and the crcmm call with
// identity frames, plane height 0 and c' at the origin.
struct Plane {
  int NX, NY;
  double H, X0, Y0;
  std::vector<double> F;
  double x(int i) const { return X0 + i * H; }
  double y(int j) const { return Y0 + j * H; }
  double& at(int i, int j) { return F[(i - 1) + NX * (j - 1)]; }
  template <class Fn>
  Plane(int nx, int ny, double h, double x0, double y0, Fn fn) : NX(nx), NY(ny), H(h), X0(x0), Y0(y0) {
    F.resize(std::size_t(nx) * ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) at(i, j) = fn(x(i), y(j));
  }

  double XM[EXTREMA_MAXMM], YM[EXTREMA_MAXMM], RM[EXTREMA_MAXMM], VM[EXTREMA_MAXMM];
  int FLAG[EXTREMA_MAXMM];
  int NRED = -1, NMM = -1;
  double S[3];
  std::string run(std::vector<double> pmid, int draw = 0, double emm = 0.001) {
    double P[3] = {7, 7, 0}, Q[3], CP[3] = {0, 0, 0};
    return capture_stop(
               [&] {
                 crcmm(F.data(), NX, NY, H, I3, I3, P, Q, S, X0, Y0, CP, XM, YM, RM, VM, FLAG, NRED,
                       NMM, pmid.data(), 1, int(pmid.size() / 3), EXTREMA_MAXMM, emm, draw);
               },
               0)
        .out;
  }
};

double bump(double x, double y, double cx, double cy) {
  return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 0.3);
}
// Node 21 at 0, step 0.25: two maxima and a negative minimum on nodes.
Plane three() {
  return Plane(41, 41, 0.25, -5.25, -5.25, [](double x, double y) {
    return bump(x, y, 1.5, 0) + 0.6 * bump(x, y, -2, 1) - 0.8 * bump(x, y, 0, -2.5);
  });
}

TEST(Crcmm, FindsClassesSortsAndLists) {
  Plane p = three();
  const std::string dir = (fs::temp_directory_path() / ("crcmm_marks." + std::to_string(getpid()) + ".3d")).string();
  g::open_text_unit(7, dir);
  // Pair 1 is the current one; pair 2 sits near the maximum at (1.5, 0).
  const std::string out = p.run({0, 0, 0, 1.5, 0.5, 0}, 1);
  g::close_text_unit(7);
  EXPECT_EQ(out,
            " s|n|v rosso v,d,x,y,z:    0.60000    2.23607   -2.00000    1.00000    0.00000\n"
            " s|n|v rosso v,d,x,y,z:   -0.80000    2.50000    0.00000   -2.50000    0.00000\n"
            " s|n|r verde v,d,x,y,z:    1.00000    1.50000    1.50000    0.00000    0.00000\n"
            " ros. 1 v,d,x,y:    -0.8000000E+00    2.50000    0.00000   -2.50000\n"
            " ros. 2 v,d,x,y:     0.6000000E+00    2.23607   -2.00000    1.00000\n"
            " ver. 1 v,d,x,y:     0.1000000E+01    1.50000    1.50000    0.00000\n");
  ASSERT_EQ(p.NMM, 3);
  EXPECT_EQ(p.NRED, 2);
  EXPECT_EQ(p.FLAG[0], 0);
  EXPECT_EQ(p.FLAG[1], 0);
  EXPECT_EQ(p.FLAG[2], 1);
  EXPECT_EQ(p.XM[2], 1.5);
  EXPECT_EQ(p.S[0], 1.5);  // the last classified
  std::ifstream in(dir);
  std::vector<std::string> marks;
  for (std::string l; std::getline(in, l);) marks.push_back(l);
  fs::remove(dir);
  EXPECT_EQ(marks, (std::vector<std::string>{std::string(g::prim3d_line(-2, 1, 0, 8, 0.07)),
                                              std::string(g::prim3d_line(0, -2.5, 0, 8, 0.07))}));
  // DRAW 0: the same listing, no mark.
  g::open_text_unit(7, dir);
  EXPECT_EQ(p.run({0, 0, 0, 1.5, 0.5, 0}, 0), out);
  g::close_text_unit(7);
  EXPECT_EQ(fs::file_size(dir), 0u);
  fs::remove(dir);
}

TEST(Crcmm, EqualDistanceStaysRed) {
  struct Case { double mx; int flag; };
  for (const Case c : {Case{3.0, 0}, Case{2.9, 1}, Case{0.0, 0}}) {
    Plane p(41, 41, 0.25, -5.25, -5.25, [](double x, double y) { return bump(x, y, 1.5, 0); });
    // Pair 1 (the current) right on the extremum never makes it green.
    p.run({1.5, 0, 0, c.mx, 0, 0});
    ASSERT_EQ(p.NMM, 1);
    EXPECT_EQ(p.FLAG[0], c.flag) << c.mx;
    EXPECT_EQ(p.NRED, 1 - c.flag);
  }
}

TEST(Crcmm, PlateauSmallGridAndNeighbours) {
  Plane plateau(21, 21, 0.25, 0, 0, [](double x, double y) {
    return std::fabs(x - 2.5) <= 0.3 && std::fabs(y - 2.5) <= 0.3 ? 1.0 : 0.0;
  });
  EXPECT_EQ(plateau.run({0, 0, 0}), "");
  EXPECT_EQ(plateau.NMM, 0);
  // A peak away from the border, but in a grid of 4 columns.
  Plane small(4, 9, 0.25, 0, 0, [](double x, double y) { return bump(x, y, 0.5, 1.25); });
  EXPECT_EQ(small.run({0, 0, 0}), "");
  EXPECT_EQ(small.NMM, 0);
  EXPECT_EQ(small.NRED, 0);
  // Two strict maxima 2 nodes apart (also diagonally): the second is dropped;
  // 3 nodes apart both stay.  Below -emm counts too.
  struct Case { int di, dj, n; };
  for (const Case c : {Case{2, 0, 1}, Case{2, 2, 1}, Case{3, 0, 2}, Case{0, 3, 2}}) {
    Plane p(21, 21, 0.25, 0, 0, [](double, double) { return 0.0; });
    p.at(8, 8) = 0.5;
    p.at(8 + c.di, 8 + c.dj) = -0.4;
    p.run({0, 0, 0});
    EXPECT_EQ(p.NMM, c.n) << c.di << " " << c.dj;
  }
  Plane weak(21, 21, 0.25, 0, 0, [](double, double) { return 0.0; });
  weak.at(8, 8) = 0.001;
  weak.run({0, 0, 0});
  EXPECT_EQ(weak.NMM, 0);
}

// Two equal maxima, mirror images across the row y = 0 (rounding makes the
// upper one larger by a unit in the last place), and a larger one at x = 2
// or, in the mirrored frame, at x = -2: the equal pair is listed in the
// order of the scan (the lower first) in both frames, whatever the
// exchanges of the sort did with them before.
TEST(Crcmm, EqualMaximaKeepTheScanOrderInAMirroredFrame) {
  for (const double mirror : {1.0, -1.0}) {
    Plane p(41, 41, 0.25, -5.25, -5.25, [&](double x, double y) {
      const double pair = 0.5 * bump(x, y, 0, -1) + 0.5 * bump(x, y, 0, 1);
      return bump(x * mirror, y, 2, 0) + (y > 0 ? std::nextafter(pair, 1.0) : pair);
    });
    const std::string out = p.run({0, 0, 0});
    ASSERT_EQ(p.NRED, 3) << out;
    EXPECT_EQ(p.XM[0], 2.0 * mirror) << out;
    EXPECT_EQ(p.YM[1], -1.0) << out;
    EXPECT_EQ(p.YM[2], 1.0) << out;
  }
}

TEST(Crcmm, TooManyStops) {
  for (const int n : {10, 11}) {
    Plane p(3 * n + 4, 34, 0.25, 0, 0, [](double, double) { return 0.0; });
    for (int b = 1; b <= 10; ++b)
      for (int a = 1; a <= n; ++a) p.at(3 * a, 3 * b) = 1.0;
    double P[3] = {0, 0, 0}, Q[3], CP[3] = {0, 0, 0}, pm[3] = {0, 0, 0};
    const auto o = capture_stop([&] {
      crcmm(p.F.data(), p.NX, p.NY, p.H, I3, I3, P, Q, p.S, 0, 0, CP, p.XM, p.YM, p.RM, p.VM, p.FLAG,
            p.NRED, p.NMM, pm, 1, 1, EXTREMA_MAXMM, 0.001, 0);
    });
    if (n == 10) {
      EXPECT_EQ(o.code, -1);
      EXPECT_EQ(p.NMM, 100);
    } else {
      EXPECT_EQ(o.code, 1);
      EXPECT_EQ(o.out, " crcmm: troppi max/min\n");
    }
  }
}

TEST(Grad2d, ExactOnQuadraticsZeroBorders) {
  const int nx = 7, ny = 6;
  const double h = 0.3;
  auto f = [](double x, double y) { return 1 + 2 * x + 3 * y + 0.5 * x * x - x * y + 1.5 * y * y; };
  std::vector<double> F(nx * ny), DX(nx * ny, 9), DY(nx * ny, 9);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) F[(i - 1) + nx * (j - 1)] = f(i * h, j * h);
  GRAD2D(F.data(), DX.data(), DY.data(), nx, ny, h);
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const double x = i * h, y = j * h;
      const int c = (i - 1) + nx * (j - 1);
      if (i == 1 || i == nx) EXPECT_EQ(DX[c], 0.0);
      else EXPECT_NEAR(DX[c], 2 + x - y, 1e-12);
      if (j == 1 || j == ny) EXPECT_EQ(DY[c], 0.0);
      else EXPECT_NEAR(DY[c], 3 - x + 3 * y, 1e-12);
    }
}

}  // namespace
