/*
 * Checks curliv, which follows level lines from cell to cell of a grid, against answers worked out
 * directly from the node values. Grid supplies a field, Lines owns the output arrays and makes the
 * call, and straddling and scan_start give the expected set of cells and the expected first cell
 * without any tracing. Trace output is captured and compared line by line with contour_trace_line
 * or literal text. Small hand-made fields then force the open line, the cell count limit, the
 * narrow grids and the capacity stops.
 */
#include "programs/zorvik/contours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
using karvo::test::capture_stop;
using Cell = std::pair<int, int>;

// A field on an NX x NY grid, node (i, j) at (x0 + (i - 1) h, y0 + (j - 1) h).
struct Grid {
  int NX, NY;
  std::vector<double> F;
  // Indices count from 1 and i runs fastest, the layout in which F is handed to curliv.
  double& operator()(int i, int j) { return F[(i - 1) + NX * (j - 1)]; }
  double at(int i, int j) const { return F[(i - 1) + NX * (j - 1)]; }
  template <class Fn>
  static Grid make(int nx, int ny, double x0, double y0, double h, Fn fn) {
    Grid g{nx, ny, std::vector<double>(std::size_t(nx) * ny)};
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) g(i, j) = fn(x0 + (i - 1) * h, y0 + (j - 1) * h);
    return g;
  }
};

// A contour set of small capacity, with the call.
struct Lines {
  static constexpr int MAXPNT = 2000, MCL = 100;
  // Starts at -1, a value no count can have, so a check for 0 lines shows that curliv set it.
  int NCL = -1;
  std::vector<int> NPT = std::vector<int>(MCL, -1), IX = std::vector<int>(MAXPNT * MCL),
                   IY = std::vector<int>(MAXPNT * MCL), MARK;
  void run(const Grid& g, std::vector<double> lev, double H, int IPR = 0, int maxpnt = MAXPNT) {
    // Filled with 7 rather than 0, so a curliv that relied on cleared marks on entry would fail
    // here.
    MARK.assign(std::size_t(g.NX) * g.NY, 7);
    curliv(g.F.data(), MARK.data(), g.NX, g.NY, lev.data(), int(lev.size()), H, NCL, NPT.data(),
           IX.data(), IY.data(), maxpnt, MCL, IPR);
  }
  // The stride is the constant MAXPNT, not the maxpnt given to run, so cells can be read back only
  // after a run with the default capacity.
  Cell cell(int line, int p) const {
    return {IX[(p - 1) + MAXPNT * (line - 1)], IY[(p - 1) + MAXPNT * (line - 1)]};
  }
  // The caller gives n because NPT cannot be used for it with an open line, where it is 0 although
  // the cells are stored.
  std::vector<Cell> cells(int line, int n) const {
    std::vector<Cell> v;
    for (int p = 1; p <= n; ++p) v.push_back(cell(line, p));
    return v;
  }
};

// True for cells that share a side; diagonal neighbours (distance 2) and a cell with itself
// (distance 0) fail.
bool adjacent(Cell a, Cell b) {
  return std::abs(a.first - b.first) + std::abs(a.second - b.second) == 1;
}

// Cells whose corners lie on both sides of Y.
std::set<Cell> straddling(const Grid& g, double Y) {
  std::set<Cell> s;
  for (int j = 1; j < g.NY; ++j)
    for (int i = 1; i < g.NX; ++i) {
      const double c[4] = {g.at(i, j), g.at(i + 1, j), g.at(i, j + 1), g.at(i + 1, j + 1)};
      double lo = c[0], hi = c[0];
      for (double v : c) lo = std::min(lo, v), hi = std::max(hi, v);
      // Strict on both sides: a cell that only touches Y at a corner is not counted.
      if (lo < Y && Y < hi) s.insert({i, j});
    }
  return s;
}

// The first cell of the row-by-row scan crossed strictly on its bottom or
// left side.
Cell scan_start(const Grid& g, double Y) {
  auto strictly = [Y](double a, double b) { return (a < Y && Y < b) || (a > Y && Y > b); };
  for (int j = 1; j < g.NY; ++j)
    for (int i = 1; i < g.NX; ++i)
      if (strictly(g.at(i, j), g.at(i + 1, j)) || strictly(g.at(i, j), g.at(i, j + 1))) return {i, j};
  // Cells count from 1, so (0, 0) means that no start was found.
  return {0, 0};
}

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

Grid gaussian() {
  return Grid::make(41, 41, -2.013, -1.979, 0.1,
                    [](double x, double y) { return std::exp(-(x * x + y * y)); });
}

TEST(Curliv, ClosedLineAroundAMaximum) {
  const Grid g = gaussian();
  Lines L;
  L.run(g, {0.5}, 0.1);
  ASSERT_EQ(L.NCL, 1);
  const int n = L.NPT[0];
  ASSERT_GT(n, 8);
  const auto cells = L.cells(1, n);
  const std::set<Cell> listed(cells.begin(), cells.end());
  EXPECT_EQ(int(listed.size()), n);  // no cell twice, the start not repeated
  EXPECT_EQ(listed, straddling(g, 0.5));
  // The modulus also pairs the last cell with the first, which is what makes the line closed.
  for (int p = 0; p < n; ++p) EXPECT_TRUE(adjacent(cells[p], cells[(p + 1) % n])) << p;
  EXPECT_EQ(cells[0], scan_start(g, 0.5));
  // Every cell crossed is marked.
  for (const Cell& c : listed) EXPECT_EQ(L.MARK[(c.first - 1) + g.NX * (c.second - 1)], 1);
}

TEST(Curliv, BorderToBorderStoresBothHalves) {
  // A U-shaped level: its lowest cell starts the line; one half runs to one
  // rim, then the other from the start's neighbour to the other rim.
  const Grid g = Grid::make(12, 12, 1, 1, 1, [](double x, double y) {
    return y - 0.2 * (x - 6.03) * (x - 6.03);
  });
  Lines L;
  const auto o = capture_stop([&] { L.run(g, {3.3}, 0.05, 3); }, 0);
  ASSERT_EQ(L.NCL, 1);
  // An open line is flagged by a zero count; its true length n appears only in the trace line
  // checked below.
  EXPECT_EQ(L.NPT[0], 0);
  const auto s = straddling(g, 3.3);
  const int n = int(s.size());
  const auto cells = L.cells(1, n);
  EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()), s);
  // Cell (4, 3) is crossed too and comes earlier in the scan, but only through its top and right
  // sides, so the start is (5, 3), whose left side runs from 2.79 to 3.79 across 3.3.
  const Cell start = scan_start(g, 3.3);
  EXPECT_EQ(cells[0], start);
  int breaks = 0, b = 0;
  // The cell list has exactly one jump, from the rim end of the first half back to the start's
  // neighbour; b is the index where the second half begins.
  for (int p = 0; p + 1 < n; ++p)
    if (!adjacent(cells[p], cells[p + 1])) ++breaks, b = p + 1;
  ASSERT_EQ(breaks, 1);
  ASSERT_GT(b, 2);
  ASSERT_LT(b, n - 2);
  EXPECT_TRUE(adjacent(cells[b], start));
  auto rim = [&](Cell c) { return c.first == 1 || c.first == g.NX - 1 || c.second == g.NY - 1; };
  EXPECT_TRUE(rim(cells[b - 1]));
  EXPECT_TRUE(rim(cells[n - 1]));
  // The two halves must end on opposite sides of the start column, which rules out the same arm
  // being walked twice.
  EXPECT_NE(cells[b - 1].first < start.first, cells[n - 1].first < start.first);
  const auto lines = split(o.out);
  ASSERT_EQ(lines.size(), 4u) << o.out;
  EXPECT_EQ(lines[2], contour_trace_line(LineEnd::Open, 3.3, n, start.first, start.second));
  EXPECT_EQ(lines[2].substr(0, 23), " V= 0.330E+01 APERTA IN");
}

TEST(Curliv, TraceLinesAndResolution) {
  const Grid g = gaussian();
  struct Case { double H; const char* dim; };
  // Field and level stay fixed while H changes. Both 0.02 and 0.05 give 2, and 0.06 already gives
  // 3.
  for (const Case c : {Case{0.05, " DIMENSIONE INTERPOLAZIONE =   2"},
                       Case{0.06, " DIMENSIONE INTERPOLAZIONE =   3"},
                       Case{0.02, " DIMENSIONE INTERPOLAZIONE =   2"},
                       Case{5.0, " DIMENSIONE INTERPOLAZIONE =  50"}}) {
    Lines L;
    const auto o = capture_stop([&] { L.run(g, {0.5}, c.H, 3); }, 0);
    const auto lines = split(o.out);
    ASSERT_EQ(lines.size(), 4u) << o.out;
    EXPECT_EQ(lines[0], " ************* INIZIO  *************");
    EXPECT_EQ(lines[1], c.dim);
    const Cell s = L.cell(1, 1);
    EXPECT_EQ(lines[2], contour_trace_line(LineEnd::Closed, 0.5, L.NPT[0], s.first, s.second));
    EXPECT_EQ(lines[3], " *************  FINE  **************");
  }
  EXPECT_EQ(contour_trace_line(LineEnd::Closed, 0.5, 52, 17, 8),
            " V= 0.500E+00 CHIUSA IN    52 MAGLIE - INIZIO IN  17   8");
  // The count argument, 3 here and 5 below, is not printed for these two endings. A minus sign
  // takes the column that is blank for a positive level.
  EXPECT_EQ(contour_trace_line(LineEnd::Lost, -1e-9, 3, 120, 4),
            " V=-0.100E-08 TRACCIA CURVA SMARRITA - INIZIO IN 120   4");
  EXPECT_EQ(contour_trace_line(LineEnd::TooLong, 1, 5, 1, 1),
            " V= 0.100E+01 MASSIMO NUM. DI MAGLIE - INIZIO IN   1   1");
}

TEST(Curliv, CellCountGuardOnASaddleCell) {
  // Three by three nodes make four cells. Cell (1, 2) has corners 2, 0 below and 0, 2 above, so
  // the level 1 crosses all four of its sides and a walk can pass through it twice.
  Grid g{3, 3, std::vector<double>(9, 2.0)};
  g(2, 2) = 0;
  g(1, 3) = 0;
  Lines L;
  const auto o = capture_stop([&] { L.run(g, {1.0}, 0.05, 3); }, 0);
  // Start (2, 1) through its left side; up, left through the saddle cell
  // (1, 2) to the rim; from (1, 1) up into (1, 2) again: a fifth cell.
  EXPECT_EQ(o.out,
            " ************* INIZIO  *************\n DIMENSIONE INTERPOLAZIONE =   2\n"
            " V= 0.100E+01 MASSIMO NUM. DI MAGLIE - INIZIO IN   2   1\n"
            " *************  FINE  **************\n");
  ASSERT_EQ(L.NCL, 1);
  const std::vector<Cell> walk{{2, 1}, {2, 2}, {1, 2}, {1, 1}};
  EXPECT_EQ(L.cells(1, 4), walk);
  // The line is counted and its four cells stay stored, but the zero count keeps it from being
  // taken for a closed line.
  EXPECT_EQ(L.NPT[0], 0);
}

TEST(Curliv, NoCrossingAndNarrowGrids) {
  const Grid g = gaussian();
  Lines L;
  // The peak value is 1, so the level 2 crosses nothing.
  L.run(g, {2.0}, 0.1);
  EXPECT_EQ(L.NCL, 0);
  // One node across makes no cell at all; the message takes the place of the resolution line.
  const Grid thin = Grid::make(1, 5, 0, 0, 1, [](double, double y) { return y; });
  const auto o = capture_stop([&] { L.run(thin, {2.5}, 0.1, 3); }, 0);
  EXPECT_EQ(L.NCL, 0);
  EXPECT_EQ(o.out,
            " ************* INIZIO  *************\n DIM X DI GRIGLIA INSUFFICIENTE\n"
            " *************  FINE  **************\n");
  const Grid flat = Grid::make(5, 1, 0, 0, 1, [](double x, double) { return x; });
  const auto p = capture_stop([&] { L.run(flat, {2.5}, 0.1, 3); }, 0);
  EXPECT_EQ(L.NCL, 0);
  EXPECT_NE(p.out.find(" DIM Y DI GRIGLIA INSUFFICIENTE\n"), std::string::npos);
}

TEST(Curliv, SecondLevelFollowsTheFirst) {
  const Grid g = gaussian();
  Lines one, two, both;
  one.run(g, {0.5}, 0.1);
  two.run(g, {0.3}, 0.1);
  both.run(g, {0.5, 0.3}, 0.1);
  ASSERT_EQ(both.NCL, 2);
  EXPECT_EQ(both.NPT[0], one.NPT[0]);
  EXPECT_EQ(both.NPT[1], two.NPT[0]);
  EXPECT_EQ(both.cells(2, both.NPT[1]), two.cells(1, two.NPT[0]));
  // The same level twice: the marks of the first pass are cleared.
  Lines same;
  same.run(g, {0.5, 0.5}, 0.1);
  ASSERT_EQ(same.NCL, 2);
  EXPECT_EQ(same.cells(2, same.NPT[1]), one.cells(1, one.NPT[0]));
}

// Isolated unit nodes on a zero field every third node: one closed line of
// four cells around each at level 0.5.
Grid bumps(int nx, int ny) {
  // Unit nodes at 3 and 6 touch cells 2, 3 and 5, 6, leaving cell 4 free between them, so no two
  // lines share a cell. The outermost nodes stay zero, so each line closes.
  Grid g{3 * nx + 2, 3 * ny + 2, std::vector<double>(std::size_t(3 * nx + 2) * (3 * ny + 2), 0.0)};
  for (int b = 1; b <= ny; ++b)
    for (int a = 1; a <= nx; ++a) g(3 * a, 3 * b) = 1.0;
  return g;
}

TEST(Curliv, CapacityStops) {
  Lines L;
  L.run(bumps(10, 10), {0.5}, 0.05);
  // Exactly MCL lines must still fit; the 110 bumps of the next call are the ones that stop.
  ASSERT_EQ(L.NCL, 100);
  for (int c = 1; c <= 100; ++c) EXPECT_EQ(L.NPT[c - 1], 4);
  auto o = capture_stop([&] { L.run(bumps(11, 10), {0.5}, 0.05); });
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, " ?????? curliv: raggiunto MCL=         100\n");
  // Three points cannot hold the line around the peak, so the point capacity stops the run.
  o = capture_stop([&] { L.run(gaussian(), {0.5}, 0.1, 0, 3); });
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, " ?????? curliv: raggiunto MAXPNT=           3\n");
}

}  // namespace
