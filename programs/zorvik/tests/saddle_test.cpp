/*
 * Exercises the search for a saddle between extrema: the local quadratic fit, the choice among
 * crossings of two contour sets, and the branches added from the saddle. Case samples a field and
 * its gradient, the test supplies the lines and extrema, and run() hands them to insella and
 * returns the printed text. Results come back in the same Case, while the markers go to unit 7 and
 * are read after the last run. The final test takes its lines from curliv instead of listing cells
 * by hand.
 */
#include "programs/zorvik/saddle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/contours.h"
#include "programs/zorvik/extrema.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;
using karvo::test::capture_stop;

const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A set of contour lines stored by columns: each line owns MAXPNT consecutive slots, and NCL
// counts the lines in use. The arrays start at zero, so a line never added has length 0, which the
// full-set test relies on.
struct Set {
  int MAXPNT;
  int NCL = 0;
  std::vector<int> NPT, IX, IY, FL;
  explicit Set(int maxpnt)
      : MAXPNT(maxpnt), NPT(CONTOUR_MCL), IX(maxpnt * CONTOUR_MCL), IY(maxpnt * CONTOUR_MCL),
        FL(maxpnt * CONTOUR_MCL) {}
  // A line of the given cells, flag 1.
  void add(std::vector<std::pair<int, int>> cells) {
    // NCL is raised first and then serves as the 1-based number of the new line. The cells must
    // fit in MAXPNT slots and the lines in CONTOUR_MCL, or the writes would run into other
    // storage.
    ++NCL;
    NPT[NCL - 1] = int(cells.size());
    for (int p = 0; p < int(cells.size()); ++p) {
      IX[p + MAXPNT * (NCL - 1)] = cells[p].first;
      IY[p + MAXPNT * (NCL - 1)] = cells[p].second;
      FL[p + MAXPNT * (NCL - 1)] = 1;
    }
  }
  // The accessors count points and lines from 1: with MAXPNT 50, ix(1, 2) reads IX[50].
  int ix(int p, int c) const { return IX[(p - 1) + MAXPNT * (c - 1)]; }
  int iy(int p, int c) const { return IY[(p - 1) + MAXPNT * (c - 1)]; }
  int fl(int p, int c) const { return FL[(p - 1) + MAXPNT * (c - 1)]; }
};

// A field on the grid with node (i, j) at (X0 + i H, Y0 + j H), the two
// sets, the extremum points and the insella call with identity frames.
struct Case {
  int NX, NY;
  double H, X0, Y0;
  std::vector<double> Z, GX, GY;
  Set X, Y, border;
  std::vector<int> keep;
  std::vector<double> xe, ye, ve;
  // The third component of S is the height of the plane, which comes back in D[2]; D receives the
  // saddle point.
  double S[3] = {0, 0, 0.5}, C[3], D[3];
  template <class Fn>
  Case(int nx, int ny, double h, double x0, double y0, Fn fn, int maxpnt = 50)
      : NX(nx), NY(ny), H(h), X0(x0), Y0(y0), X(maxpnt), Y(maxpnt), border(maxpnt) {
    Z.resize(std::size_t(nx) * ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) Z[(i - 1) + nx * (j - 1)] = fn(x0 + i * h, y0 + j * h);
    GX.resize(Z.size());
    GY.resize(Z.size());
    // The gradient is taken from Z as it is now. A test that alters Z later must call GRAD2D
    // again.
    GRAD2D(Z.data(), GX.data(), GY.data(), nx, ny, h);
  }
  // The last argument marks a kept extremum, the kind that discards crossings close to it.
  void extremum(double x, double y, double v, bool k) {
    xe.push_back(x), ye.push_back(y), ve.push_back(v), keep.push_back(k);
  }
  // insella works on the arrays of this Case and raises NCL of a set when it adds a branch, so a
  // second run starts from what the first one left.
  std::string run(int K, int E = 0) {
    return capture_stop(
               [&] {
                 insella(Z.data(), GX.data(), GY.data(), NX, NY, X.MAXPNT, X.NCL, X.NPT.data(),
                         X.IX.data(), X.IY.data(), X.FL.data(), Y.NCL, Y.NPT.data(), Y.IX.data(),
                         Y.IY.data(), Y.FL.data(), int(xe.size()), keep.data(), xe.data(), ye.data(),
                         ve.data(), X0, Y0, H, K, S, I3, I3, C, D, E, border.NPT.data(),
                         border.IX.data(), border.IY.data());
               },
               0)
        .out;
  }
};

// Graphic unit 7 on a scratch file for the saddle markers.
class Saddle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number in the name keeps test processes running at the same time from sharing
    // the file.
    file_ = (fs::temp_directory_path() / ("insella" + std::to_string(::getpid()) + ".3d")).string();
    g::open_text_unit(7, file_);
  }
  void TearDown() override {
    g::discard_text_units();
    fs::remove(file_);
  }
  // Closes the unit before reading, so it is called once, after the last run of the test.
  std::vector<std::string> marks() {
    g::close_text_unit(7);
    std::ifstream in(file_);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string file_;
};

TEST(SaddleFit, NormalMatrixAndExactQuadratics) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int rep = 0; rep < 5; ++rep) {
    // Coefficients in the order a², b², ab, a, b and constant; the fit returns the first five.
    const double c[6] = {u(gen), u(gen), u(gen), u(gen), u(gen), u(gen)};
    std::vector<double> Z(49);
    for (int j = 1; j <= 7; ++j)
      for (int i = 1; i <= 7; ++i) {
        const double a = i - 4, b = j - 3;  // around node (4, 3)
        Z[(i - 1) + 7 * (j - 1)] = c[0] * a * a + c[1] * b * b + c[2] * a * b + c[3] * a + c[4] * b + c[5];
      }
    double s[5];
    // The returned value does not depend on the field. It equals the determinant of the normal
    // matrix of the five terms over a 5 x 5 window: the sums are 170 for a⁴, 100 for a²b² and 50
    // for a², so (170² - 100²) x 100 x 50 x 50 = 4.725e9.
    EXPECT_NEAR(saddle_fit(Z.data(), 7, 4, 3, s), 4.725e9, 1e-3);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(s[k], c[k], 1e-12);
  }
}

TEST_F(Saddle, StationaryPointOfQuadraticSaddles) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0, 1);
  for (int rep = 0; rep < 6; ++rep) {
    // Curvatures of opposite sign, each between 0.5 and 1.5 in size, turned by th: a true saddle
    // in any orientation.
    const double l1 = 0.5 + u(gen), l2 = -(0.5 + u(gen)), th = 3.1 * u(gen);
    // The saddle lies within 0.2 of (1.25, 1.25) in each coordinate, which is node (5, 5) at
    // spacing 0.25. It is normally off the node, yet the field is exactly quadratic, so the fit
    // must recover it to rounding.
    const double xs = 1.25 + 0.4 * (u(gen) - 0.5), ys = 1.25 + 0.4 * (u(gen) - 0.5);
    const double c = std::cos(th), s = std::sin(th);
    Case k(9, 9, 0.25, 0, 0, [&](double x, double y) {
      const double a = c * (x - xs) + s * (y - ys), b = -s * (x - xs) + c * (y - ys);
      return 2.0 + l1 * a * a + l2 * b * b;
    });
    k.X.add({{5, 5}});
    k.Y.add({{5, 5}});
    k.extremum(0.5, 0.5, 1.0, false);
    const std::string out = k.run(1);
    EXPECT_EQ(out, "");
    EXPECT_NEAR(k.D[0], xs, 1e-12);
    EXPECT_NEAR(k.D[1], ys, 1e-12);
    EXPECT_EQ(k.D[2], 0.5);
    EXPECT_EQ(k.X.NCL, 2);
    EXPECT_EQ(k.Y.NCL, 2);
  }
  // Read after the loop because all six runs write to the same unit, one marker each.
  const auto m = marks();
  ASSERT_EQ(m.size(), 6u);
  for (const auto& l : m) EXPECT_EQ(l.substr(40, 3), " l ");
}

TEST_F(Saddle, NoSaddleLeavesTheSets) {
  // Each field is paired with the complete text expected. The first has two positive curvatures,
  // and the second has none, which is reported in the same way. The third has opposite signs but
  // its centre is at x = 100, while the grid ends at 2.25.
  struct Field { double (*f)(double, double); const char* line; };
  for (const Field fd : {Field{[](double x, double y) { return x * x + 2 * y * y; },
                               "  ?????? insella: autovalori di segno =\n"},
                         Field{[](double x, double y) { return x + 0.5 * y; },  // q = 0
                               "  ?????? insella: autovalori di segno =\n"},
                         // A saddle whose fit lies far off the 9 x 9 grid: no cell to start from.
                         Field{[](double x, double y) { return (x - 100) * (x - 100) - (y - 1) * (y - 1); },
                               "  ?????? insella: sella fuori dalla griglia\n"}}) {
    Case k(9, 9, 0.25, 0, 0, fd.f);
    k.X.add({{5, 5}});
    k.Y.add({{5, 5}});
    // This kept extremum is 1.06 from cell (5, 5), just beyond the limit of 4 H = 1, so the
    // crossing survives and the fit is reached.
    k.extremum(0.5, 0.5, 1.0, true);
    EXPECT_EQ(k.run(1), fd.line);
    EXPECT_EQ(k.X.NCL, 1);
    EXPECT_EQ(k.Y.NCL, 1);
  }
  // A run that finds no saddle draws no marker either.
  EXPECT_TRUE(marks().empty());
}

// The saddle is at (2, 2), which is node (8, 8) of the 15 x 15 grids below.
double saddle_field(double x, double y) { return (x - 2) * (x - 2) - (y - 2) * (y - 2); }

TEST_F(Saddle, CrossingsChoiceAndFilters) {
  // Neighbouring crossings one after the other are one crossing: no listing.
  {
    Case k(15, 15, 0.25, 0, 0, saddle_field);
    k.X.add({{7, 7}, {8, 7}});
    k.Y.add({{7, 7}, {8, 7}});
    k.extremum(0.5, 0.5, 1.0, false);
    EXPECT_EQ(k.run(1), "");
    EXPECT_EQ(k.X.NCL, 2);
  }
  // With another crossing between them they are two.
  {
    Case k(15, 15, 0.25, 0, 0, saddle_field);
    // Cells (7, 7) and (8, 7) are still neighbours, but (11, 11) now comes between them in the
    // line. Merging looks at successive crossings only, so the listing reaches number 3.
    k.X.add({{7, 7}, {11, 11}, {8, 7}});
    k.Y.add({{7, 7}, {11, 11}, {8, 7}});
    k.extremum(0.5, 0.5, 1.0, false);
    const std::string out = k.run(1);
    EXPECT_NE(out.find(" algo ha scelto           1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("           3"), std::string::npos) << out;
  }
  // A crossing 4 H from a kept extremum is dropped, one just farther is kept.
  for (const double ex : {1.25, std::nextafter(1.25, 0.0)}) {
    Case k(15, 15, 0.25, 0, 0, saddle_field);
    k.X.add({{9, 5}, {8, 8}});
    k.Y.add({{9, 5}, {8, 8}});
    k.extremum(ex, 1.25, 1.0, true);  // (9, 5) stands at (2.25, 1.25)
    const std::string out = k.run(1);
    if (ex == 1.25) {
      EXPECT_EQ(out, "");
    } else {
      // Both kept: the nearer to extremum 1 is chosen, the other listed non ok.
      const std::string head = "  ?????? insella: n. selle > 1, tengo la + vicina\n";
      ASSERT_EQ(out.substr(0, head.size()), head) << out;
      // l1 and l2 are the ends of the two listing lines, whose last six characters hold the
      // verdict. Cell (9, 5) comes first and wins with a distance of about 1 against 1.06.
      const auto l1 = out.find('\n', head.size());
      const auto l2 = out.find('\n', l1 + 1);
      EXPECT_EQ(out.substr(l1 - 6, 6), "    ok");
      EXPECT_EQ(out.substr(l2 - 6, 6), "non ok");
      EXPECT_EQ(out.substr(l2 + 1), " algo ha scelto           1\n vuoi cambiare?\n");
    }
    EXPECT_EQ(k.X.NCL, 2);
  }
  // A full set is left as it is; the other still takes its branch.
  {
    Case k(15, 15, 0.25, 0, 0, saddle_field);
    k.X.add({{7, 7}});
    k.Y.add({{7, 7}});
    k.X.NCL = CONTOUR_MCL;  // the other lines empty
    k.extremum(0.5, 0.5, 1.0, false);
    EXPECT_EQ(k.run(1), "");
    EXPECT_EQ(k.X.NCL, CONTOUR_MCL);
    // The last line keeps length 0: with no free line, nothing may be written over an existing
    // one.
    EXPECT_EQ(k.X.NPT[CONTOUR_MCL - 1], 0);
    EXPECT_EQ(k.Y.NCL, 2);
  }
  // Equal distances: the first is chosen.
  {
    Case k(15, 15, 0.25, 0, 0, saddle_field);
    // The cells stand at (1.5, 2) and (2.5, 2), both 0.5 from the extremum. That is within 4 H,
    // but the extremum is not a kept one, so neither is dropped.
    k.X.add({{6, 8}, {10, 8}});
    k.Y.add({{6, 8}, {10, 8}});
    k.extremum(2.0, 2.0, 1.0, false);
    const std::string out = k.run(1);
    EXPECT_NE(out.find(" algo ha scelto           1\n"), std::string::npos) << out;
  }
  // Unflagged points, the rim and no common cell.
  {
    Case k(15, 15, 0.25, 0, 0, saddle_field);
    k.X.add({{2, 7}, {7, 7}});
    k.Y.add({{2, 7}, {7, 7}});
    // Clears the flag of the second point, (7, 7), in X alone, which is enough to rule out that
    // crossing. What remains is (2, 7), found but rejected for being at the rim.
    k.X.FL[1] = 0;
    k.extremum(0.5, 0.5, 1.0, false);
    EXPECT_EQ(k.run(1), "  ?????? insella: selle non trovate\n");
    // Moves the first cell of Y to (3, 7). A neighbouring cell is not a common one, so now there
    // is no crossing at all and the message changes.
    k.Y.IX[0] = 3;
    EXPECT_EQ(k.run(1), "  ?????? insella: intersezioni non trovate\n");
    EXPECT_EQ(k.X.NCL, 1);
    EXPECT_EQ(k.Y.NCL, 1);
  }
}

// Two Gaussians 2 bohr apart on the default plane: the saddle at their
// midpoint and the separation line along y.
TEST_F(Saddle, BetweenTwoGaussians) {
  const int n = 201;
  // Puts node (101, 101) at the origin, the midpoint of the two Gaussians.
  const double h = 0.05, x0 = -101 * h;
  Case k(n, n, h, x0, x0, [](double x, double y) {
    return std::exp(-((x - 1) * (x - 1) + y * y)) + std::exp(-((x + 1) * (x + 1) + y * y));
  }, CONTOUR_MAXPNT);
  // Rim nodes unevaluated, as the plane stage leaves them.
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (i == 1 || j == 1 || i == n || j == n) k.Z[(i - 1) + n * (j - 1)] = 0;
  // Repeated because the constructor took the gradient before the rim was set to zero.
  GRAD2D(k.Z.data(), k.GX.data(), k.GY.data(), n, n, h);
  std::vector<int> mark(n * n);
  // The domain around both maxima and the zero lines of the derivatives.
  const double level = 0.3, zero = DERIVATIVE_ZERO_LEVEL;
  // The level is the single precision 1e-9 widened to double, hence the digits.
  EXPECT_EQ(zero, 9.999999717180685e-10);
  curliv(k.Z.data(), mark.data(), n, n, &level, 1, h, k.border.NCL, k.border.NPT.data(),
         k.border.IX.data(), k.border.IY.data(), CONTOUR_MAXPNT, CONTOUR_MCL, 0);
  ASSERT_EQ(k.border.NCL, 1);
  ASSERT_GT(k.border.NPT[0], 0);
  curliv(k.GX.data(), mark.data(), n, n, &zero, 1, h, k.X.NCL, k.X.NPT.data(), k.X.IX.data(),
         k.X.IY.data(), CONTOUR_MAXPNT, CONTOUR_MCL, 0);
  curliv(k.GY.data(), mark.data(), n, n, &zero, 1, h, k.Y.NCL, k.Y.NPT.data(), k.Y.IX.data(),
         k.Y.IY.data(), CONTOUR_MAXPNT, CONTOUR_MCL, 0);
  // The counts before the search; the new branches are expected at the next line number of each
  // set.
  const int ncx = k.X.NCL, ncy = k.Y.NCL;
  ASSERT_GT(ncx, 0);
  ASSERT_GT(ncy, 0);
  // Flags: 3 (X) or 4 (Y) inside the domain, 0 outside and on its border.
  auto inside = [&](int i, int j) { return k.Z[(i - 1) + n * (j - 1)] > level; };
  auto on_border = [&](int i, int j) {
    for (int p = 1; p <= k.border.NPT[0]; ++p)
      if (k.border.ix(p, 1) == i && k.border.iy(p, 1) == j) return true;
    return false;
  };
  for (Set* s : {&k.X, &k.Y})
    for (int c = 1; c <= s->NCL; ++c)
      for (int p = 1; p <= s->NPT[c - 1]; ++p) {
        const int i = s->ix(p, c), j = s->iy(p, c);
        s->FL[(p - 1) + s->MAXPNT * (c - 1)] =
            inside(i, j) && !on_border(i, j) ? (s == &k.X ? 3 : 4) : 0;
      }
  // The derivative lines also cross at the maxima. Those crossings lie within 4 H = 0.2 of these
  // kept points and are dropped, which leaves the saddle alone and the output empty.
  k.extremum(-1, 0, 1.0, true);
  k.extremum(1, 0, 1.0, true);
  // The second argument is 1 only here; the branches are then checked to stop at the domain
  // border.
  const std::string out = k.run(1, 1);
  EXPECT_EQ(out, "");
  EXPECT_LT(std::fabs(k.D[0]), 0.1 * h);
  EXPECT_LT(std::fabs(k.D[1]), 0.1 * h);
  const auto m = marks();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].substr(40, 3), " l ");
  EXPECT_EQ(m[0].substr(43), "0.5000000E-01");
  ASSERT_EQ(k.X.NCL, ncx + 1);
  ASSERT_EQ(k.Y.NCL, ncy + 1);
  // Records for each branch whether it ends above or below the saddle. The X and Y branches must
  // go opposite ways, so that together they form the whole separation line.
  int side[2];
  int t = 0;
  for (Set* s : {&k.X, &k.Y}) {
    const int c = s->NCL, np = s->NPT[c - 1];
    ASSERT_GT(np, 10);
    // The saddle cell first, flag 0; the others flag 5, on the y axis.
    EXPECT_EQ(s->fl(1, c), 0);
    EXPECT_EQ(s->ix(1, c), 101);
    for (int p = 2; p <= np; ++p) {
      EXPECT_EQ(s->fl(p, c), 5);
      // One column of play, since the branch passes through grid cells and need not stay exactly
      // on the axis.
      EXPECT_LE(std::abs(s->ix(p, c) - 101), 1);
    }
    // It ends next to the domain border.
    const int ex = s->ix(np, c), ey = s->iy(np, c);
    bool near = false;
    // Searches the 3 x 3 block about the last cell, because the branch may stop beside the border
    // rather than on it.
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj) near = near || on_border(ex + di, ey + dj);
    EXPECT_TRUE(near) << ex << " " << ey;
    side[t++] = ey > 101 ? 1 : -1;
  }
  EXPECT_EQ(side[0], -side[1]);
}

}  // namespace
