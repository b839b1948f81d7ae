// Stagnation-point search on analytic currents handed in through the seam:
// the zeros found, their classes, the grid walk, the two modes, the stops.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "analysis/data/geometry.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_classify.h"
#include "analysis/graph/tests/gs_test_util.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "testsupport/scratch_dir.h"

namespace karvo::graph {
namespace {

using namespace testing_support;

// Runs Fai_GS on currents whose zeros are known in closed form and checks the stored points, the
// printed report and the stop codes. A FieldScope puts the analytic field in place, a Search holds
// one full argument list with working defaults, and listing() runs it and returns the text.
// Results come back through the shared GS_ARRAYS tables, which the next run overwrites, so each
// test reads them before searching again. Fai_GS also writes to some arguments, so a Search used
// twice starts from what the first run left in it.
struct Search {
  int nmax = 50;
  double eps_rank = 1e-6;
  double low[3] = {-1, -1, -1}, up[3] = {1, 1, 1};
  double h[3] = {0.5, 0.5, 0.5};
  double b[3] = {0, 0, 1};
  int jcmp = 0, meth = 0;
  double co[3] = {0, 0, 0};
  double thr = 1e-10;
  int maxit = 30;
  double dmin = 1e-3;
  int verb = 0, nptsf = 0;
  double eps_gau = 1e-14;
  void run() {
    Fai_GS(nmax, eps_rank, low, up, h[0], h[1], h[2], b, jcmp, meth, co, thr, maxit, dmin, verb,
           nptsf, eps_gau);
  }
  std::string listing() {
    return captured([&] { run(); });
  }
};

// Takes stored point k, counted from 1, back to the frame of the grid, where z' runs along the
// field. ROTVECI is given no field, so the rotation comes from shared state; call this after the
// search whose points are wanted.
std::array<double, 3> field_frame(int k) {
  const double p[3] = {GS_REAL(1, k), GS_REAL(2, k), GS_REAL(3, k)};
  std::array<double, 3> q;
  data::ROTVECI(p, q.data());
  return q;
}

bool has(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

TEST(FaiGs, LinearCurrentGivesItsZeroWithTheEigenvaluesOfItsMatrix) {
  const std::array<double, 3> r0 = {0.13, -0.27, 0.41};
  // All three fields are unit vectors. The grid turns with the field but points are stored in the
  // molecule's frame, so the expected position, eigenvalues and class are the same for each.
  for (const std::array<double, 3> b : {std::array<double, 3>{0, 0, 1}, {0.6, 0, 0.8}, {0.48, -0.6, 0.64}}) {
    FieldScope f(linear_field({1, 0, 0, 0, 2, 0, 0, 0, -3}, r0, b));
    Search s;
    for (int c = 0; c < 3; ++c) s.b[c] = b[c], s.low[c] = -2, s.up[c] = 2;
    const std::string out = s.listing();
    // The box gives 9 nodes per axis, 729 in all. However many of them converge, they reach the
    // same zero, and the DMIN test keeps the first.
    ASSERT_EQ(GS_ARRAYS.NGS, 1) << out;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(GS_REAL(c + 1, 1), r0[c], 1e-12);
    // Real eigenvalues are stored in descending order, not in the order of the matrix diagonal (1,
    // 2, -3).
    EXPECT_NEAR(GS_REAL(4, 1), 2.0, 1e-12);
    EXPECT_NEAR(GS_REAL(5, 1), 1.0, 1e-12);
    EXPECT_NEAR(GS_REAL(6, 1), -3.0, 1e-12);
    // Rank and signature in one number: three nonzero eigenvalues with signs +, +, - give rank 3
    // and signature 1 + 1 - 1 = 1, hence 31.
    EXPECT_EQ(GS_INT(1, 1), 31);
    EXPECT_EQ(GS_INT(2, 1), 0);
    // Column k is the unit eigenvector of eigenvalue k: e_y, e_x, e_z.
    const int axis[3] = {1, 0, 2};
    // Row r of column k sits at 1 + r + 3 k. Only magnitudes are compared because the sign of an
    // eigenvector is arbitrary.
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(std::fabs(GS_VEC(1 + r + 3 * k, 1)), r == axis[k] ? 1.0 : 0.0, 1e-12);
    EXPECT_TRUE(has(out, "| Stagnation Graph\n")) << out;
    EXPECT_TRUE(has(out, "| Number of stagnation points     1\n")) << out;
    EXPECT_FALSE(data::VESPILO.params.DUE_D);
  }
}

TEST(FaiGs, ComplexPairKeepsZeroColumnsAndIsClassedByTheCurl) {
  // dJ/dr = [[0.1, -w, 0], [w, 0.1, 0], [0, 0, -0.3]]: pair 0.1 +- i w, curl_z = 2 w.
  for (const double w : {0.5, -0.5}) {
    // The matrix is handed over by columns, so w, the second entry, is dJ_y/dx and -w, the fourth,
    // is dJ_x/dy.
    FieldScope f(linear_field({0.1, w, 0, -w, 0.1, 0, 0, 0, -0.3}, {0.2, 0.1, -0.1}, {0, 0, 1}));
    Search s;
    s.verb = 1;
    const std::string out = s.listing();
    ASSERT_EQ(GS_ARRAYS.NGS, 1) << out;
    // With a complex pair the order changes: the real eigenvalue comes first, then the pair's real
    // part, then its imaginary part, which is positive for either sign of w.
    EXPECT_NEAR(GS_REAL(4, 1), -0.3, 1e-12);
    EXPECT_NEAR(GS_REAL(5, 1), 0.1, 1e-12);
    EXPECT_NEAR(GS_REAL(6, 1), 0.5, 1e-12);
    // The eigenvalues are the same for both signs of w, so only the curl along B can separate the
    // classes: w = 0.5 gives curl_z = 1 and -300, w = -0.5 gives -1 and -399.
    EXPECT_EQ(GS_INT(1, 1), w > 0 ? -300 : -399);
    // Entries 4 to 9 are the second and third columns. The pair has no real eigenvectors, so they
    // must hold exact zeros, not leftovers.
    for (int r = 4; r <= 9; ++r) EXPECT_EQ(GS_VEC(r, 1), 0.0);
    EXPECT_NEAR(std::fabs(GS_VEC(3, 1)), 1.0, 1e-12);
    EXPECT_TRUE(has(out, gs_listing_header())) << out;
    EXPECT_TRUE(has(out, std::string("| ") + (w > 0 ? 'P' : 'D') + " RC 0   0.2000   0.1000  -0.1000 ( 3,-1) -0.3000E+00( 0.1000E+00 0.5000E+00i)\n"))
        << out;
  }
}

// J = (r - r0) x B has no component along B: with DUE_D on, its in-plane
// zero in every grid plane z' is a stored point at that z'.
TEST(FaiGs, PseudoGraphKeepsOnePointPerGridPlane) {
  const std::array<double, 3> B = {0, 0.6, 0.8}, r0 = {0.1, 0.2, 0.3};
  GsFieldSeam seam;
  seam.current = [&](const double* P, double* J) {
    const double d[3] = {P[0] - r0[0], P[1] - r0[1], P[2] - r0[2]};
    J[0] = d[1] * B[2] - d[2] * B[1];
    J[1] = d[2] * B[0] - d[0] * B[2];
    J[2] = d[0] * B[1] - d[1] * B[0];
    // The Jacobian follows the three values by columns: column j is e_j x B. For j = 0 that is (0,
    // -0.8, 0.6), stored in J[3] to J[5]. A shift along B changes nothing, so the matrix has rank
    // 2 and the zeros form a line through r0.
    for (int j = 0; j < 3; ++j) {
      const double e[3] = {double(j == 0), double(j == 1), double(j == 2)};
      J[3 + 3 * j + 0] = e[1] * B[2] - e[2] * B[1];
      J[3 + 3 * j + 1] = e[2] * B[0] - e[0] * B[2];
      J[3 + 3 * j + 2] = e[0] * B[1] - e[1] * B[0];
    }
  };
  seam.density = [](const double*) { return 1.0; };
  FieldScope f(seam);
  // Component and method stay at 0, which by themselves select the full graph; the caller's flag
  // alone asks for the 2D search here, and must still be set afterwards.
  data::VESPILO.params.DUE_D = true;
  Search s;
  for (int c = 0; c < 3; ++c) s.b[c] = B[c];
  // With the default step of 0.5 this gives the planes z' = 0, 0.5 and 1. DMIN = 0.1 is below
  // their spacing, so no plane's point counts as a duplicate.
  s.low[2] = 0, s.up[2] = 1;
  s.dmin = 0.1;
  const std::string out = s.listing();
  EXPECT_TRUE(data::VESPILO.params.DUE_D);
  EXPECT_TRUE(has(out, "| 2D option turned on\n")) << out;
  EXPECT_TRUE(has(out, "| pseudo-SG\n")) << out;
  ASSERT_EQ(GS_ARRAYS.NGS, 3) << out;
  double q0[3];
  // The line of zeros runs along z', so each stored point shares the first two rotated coordinates
  // of r0 and differs only in the third.
  data::ROTVECI(r0.data(), q0);
  const double planes[3] = {0, 0.5, 1};
  for (int k = 1; k <= 3; ++k) {
    const auto q = field_frame(k);
    EXPECT_NEAR(q[0], q0[0], 1e-12);
    EXPECT_NEAR(q[1], q0[1], 1e-12);
    EXPECT_NEAR(q[2], planes[k - 1], 1e-12);
    EXPECT_EQ(GS_INT(1, k), 299);  // curl (d x B) . B = -2
  }
  // A point within DMIN of the one kept before it is not stored.
  s.dmin = 0.6;
  // The point at 0.5 is within 0.6 of the one at 0 and is dropped. The point at 1 is compared with
  // the kept one only, at distance 1, and is stored.
  s.listing();
  ASSERT_EQ(GS_ARRAYS.NGS, 2);
  EXPECT_NEAR(field_frame(2)[2], 1.0, 1e-12);
  // Full after the first: no count line.
  s.nmax = 1;
  const std::string full = s.listing();
  EXPECT_EQ(GS_ARRAYS.NGS, 1);
  EXPECT_TRUE(has(full, " | Grafo di Stagnazione pieno\n +" + std::string(54, '-') + "\n")) << full;
  EXPECT_FALSE(has(full, "| Number of stagnation points"));
  EXPECT_TRUE(data::VESPILO.params.DUE_D);
}

TEST(FaiGs, GridWalkStartsOnlyWhereThereIsDensity) {
  std::vector<std::array<double, 3>> starts;
  GsFieldSeam seam = linear_field({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 0, 1});
  // Recording the density calls shows the start nodes in the order visited. With MAXIT = 0 no walk
  // follows, so there is one call per node and nothing is stored, although the node at the origin
  // is itself a zero.
  seam.density = [&](const double* P) {
    starts.push_back({P[0], P[1], P[2]});
    return 1.0;
  };
  FieldScope f(seam);
  Search s;
  s.maxit = 0;
  s.low[0] = s.low[1] = s.low[2] = 0;
  const std::string out = s.listing();
  EXPECT_EQ(GS_ARRAYS.NGS, 0);
  EXPECT_TRUE(has(out, "| Number of stagnation points     0\n")) << out;
  ASSERT_EQ(starts.size(), 27u);
  // z outermost, then x, then y.
  const double v[3] = {0, 0.5, 1};
  // For example, i = 14 gives z = v[1] = 0.5, x = v[4 % 3] = 0.5 and y = v[2] = 1.
  for (int i = 0; i < 27; ++i) {
    EXPECT_DOUBLE_EQ(starts[i][2], v[i / 9]);
    EXPECT_DOUBLE_EQ(starts[i][0], v[(i / 3) % 3]);
    EXPECT_DOUBLE_EQ(starts[i][1], v[i % 3]);
  }
  // The 1e-6 slack admits an upper vertex that the rounding of UP - LOW
  // would leave out: (-1.1 + 1.5 + 0.05) / 0.05 is just below 9.
  starts.clear();
  Search slack;
  slack.maxit = 0;
  slack.low[0] = -1.5, slack.up[0] = -1.1, slack.h[0] = 0.05;
  // An axis with equal bounds still has one node, (0 + 0.5) / 0.5 = 1, so the count of starts
  // below is that of the x axis alone.
  slack.low[1] = slack.up[1] = slack.low[2] = slack.up[2] = 0;
  slack.listing();
  ASSERT_EQ(starts.size(), 9u);
  EXPECT_NEAR(starts.back()[0], -1.1, 1e-12);
  // UP below LOW: no grid point.
  starts.clear();
  s.maxit = 30;
  // On y the count is (-0.5 - 0 + 0.5) / 0.5 = 0, and one empty axis empties the whole grid.
  s.up[1] = -0.5;
  s.listing();
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(GS_ARRAYS.NGS, 0);
  // No start where the density is at most 1e-6.
  FieldScope thin(linear_field({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1e-6));
  // The default grid has a node exactly on this field's zero, so an empty table can only come from
  // the density test. The density equals the limit, which pins the comparison as "at most", not
  // "below".
  Search t;
  t.listing();
  EXPECT_EQ(GS_ARRAYS.NGS, 0);
}

TEST(FaiGs, ComponentAndMethodChooseTheMode) {
  FieldScope f(linear_field({1, 0, 0, 0, 2, 0, 0, 0, -3}, {0.1, 0.1, 0.1}, {0, 0, 1}));
  struct Case {
    int meth;
    const char* mode;
  };
  // Component 2 gives the full graph with method 1 and the pseudo graph with methods 0 and 3. The
  // default box has five planes, z' = -1 to 1 by 0.5, hence five points against one.
  for (const Case c : {Case{1, "| Stagnation Graph\n"}, Case{0, "| pseudo-SG\n"}, Case{3, "| pseudo-SG\n"}}) {
    Search s;
    s.jcmp = 2, s.meth = c.meth;
    const std::string out = s.listing();
    EXPECT_TRUE(has(out, c.mode)) << out;
    EXPECT_TRUE(has(out, "| J Components...................... DIA/TRA    \n")) << out;
    // The pseudo graph stops in each plane z': one point per plane.
    EXPECT_EQ(GS_ARRAYS.NGS, c.meth == 1 ? 1 : 5) << c.meth;
    // The pseudo graph was chosen by the run, not by the caller, so the flag must be off again on
    // return.
    EXPECT_FALSE(data::VESPILO.params.DUE_D);
  }
  Search s;
  s.jcmp = 2, s.meth = 2;
  const StopResult r = capture_stop([&] { s.run(); });
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, " Fai_GS: componente=DIA metodo=DZ2 non possibile\n")) << r.out;
}

TEST(FaiGs, RefusalsAndStopsGiveDueDBack) {
  FieldScope f(linear_field({1, 0, 0, 0, 2, 0, 0, 0, -3}, {0, 0, 0}, {0, 0, 1}));
  struct Case {
    const char* what;
    std::function<void(Search&)> set;
    int code;
    const char* msg;
  };
  const Case cases[] = {
      {"nptsf", [](Search& s) { s.nptsf = -3; }, 1, " NPTSF value not permitted\n"},
      {"nmax", [](Search& s) { s.nmax = 0; }, 1, "Fai_GS: numero massimo di punti"},
      {"step", [](Search& s) { s.h[1] = 0; }, 1, "Fai_GS: passo di esplorazione nullo"},
      {"loaded", [](Search&) { data::VESPILO.switches.LOADED = false; }, 2,
       " Fai_GS: dati per uso vespilo non caricati\n"},
  };
  // Both starting values are tried, since a stop that merely cleared the flag would pass with
  // false alone.
  for (const bool due_d : {false, true})
    for (const Case& c : cases) {
      // Must come before c.set: the last case switches LOADED off, and the second pass over the
      // table would otherwise stop on that instead of on its own refusal.
      data::VESPILO.switches.LOADED = true;
      data::VESPILO.params.DUE_D = due_d;
      Search s;
      c.set(s);
      const StopResult r = capture_stop([&] { s.run(); });
      EXPECT_EQ(r.code, c.code) << c.what;
      EXPECT_TRUE(has(r.out, c.msg)) << r.out;
      EXPECT_EQ(data::VESPILO.params.DUE_D, due_d) << c.what;
    }
}

TEST(FaiGs, StrongFieldTakesTheNormalisedFieldAndMethodZero) {
  FieldScope f(linear_field({1, 0, 0, 0, 2, 0, 0, 0, -3}, {0, 0, 0}, {0, 0, 1}));
  const auto saved = data::VESPILO.mos.B_STRONG;
  // Not a unit vector on purpose: the run must divide by 2.5 and report (0, 0, 1).
  data::VESPILO.mos.B_STRONG = {0, 0, 2.5};
  Search s;
  s.nptsf = -1, s.meth = 5, s.b[0] = 1, s.b[2] = 0;
  const std::string out = s.listing();
  // Put back straight after the run, before any check, because this data is shared by the whole
  // program.
  data::VESPILO.mos.B_STRONG = saved;
  // The caller's method 5 and field (1, 0, 0) are both overwritten in place, which is visible here
  // because run() passes the members themselves.
  EXPECT_EQ(s.meth, 0);
  EXPECT_EQ(s.b[0], 0.0);
  EXPECT_EQ(s.b[2], 1.0);
  EXPECT_TRUE(has(out, "| Strong B Current Density..........\n| Magnetic filed B..................    0.000    0.000    1.000\n| Methods........................... CO         \n")) << out;
  EXPECT_FALSE(has(out, "J Components"));
  Search spin;
  spin.nptsf = -2;
  const std::string sout = spin.listing();
  EXPECT_TRUE(has(sout, "| Spin Current Density..............\n| quantization axis.................    0.000    0.000    1.000\n")) << sout;
  EXPECT_FALSE(has(sout, "Methods"));
}

TEST(FaiGs, ParameterBlockAndIterationLines) {
  FieldScope f(linear_field({1, 0, 0, 0, 2, 0, 0, 0, -3}, {0.1, 0.1, 0.1}, {0, 0, 1}));
  Search s;
  s.nptsf = 4, s.meth = 1000, s.verb = 2;
  s.low[0] = s.low[1] = s.low[2] = 0;
  // With a step of 0.5 each axis has int(0.7 / 0.5) = 1 node, so the only start is the origin and
  // the iteration lines can be compared in full.
  s.up[0] = s.up[1] = s.up[2] = 0.2;
  karvo::test::ScratchDir dir("faigs");
  graphics::open_text_unit(7, dir.file("box.3d"));
  const std::string out = s.listing();
  // Closed before the file is read back, so that buffered lines are on disk.
  graphics::close_text_unit(7);
  const std::string head =
      "+--------- MODULO GRASTA: 19 Feb 2023 - 19:26 ---------\n"
      "| Max number of stagnation points...   50\n"
      "| Max number of N-R iterations......   30\n"
      "| Minimum N-R threshold............. 0.10E-09\n"
      "| Numerical Jacobian................  4\n"
      "| Magnetic filed B..................    0.000    0.000    1.000\n"
      "| Methods........................... CTOCD-GRLN \n"
      "| Common Origin.....................    0.000    0.000    0.000\n"
      "| J Components...................... JP+JD      \n"
      "| x exploration step................ 0.50E+00\n"
      "| y exploration step................ 0.50E+00\n"
      "| z exploration step................ 0.50E+00\n"
      "| Minimum distance among SG-points.. 0.10E-02\n"
      "| Verbose printing.................. verbosa    \n"
      "| EPS_GAU........................... 0.10E-13\n"
      "| Stagnation Graph\n"
      "| Lower parallelepiped vertex.......    0.000    0.000    0.000\n"
      "| Upper parallelepiped vertex.......    0.200    0.200    0.200\n";
  EXPECT_EQ(out.substr(0, head.size()), head) << out;
  // One grid point: the in-plane step lands on (0.1, 0.1), then the z step.
  const std::string iters =
      "  0    0.0000    0.0000    0.0000 0.224E+00\n"
      "  1    0.0000    0.1000    0.1000 0.000E+00\n"
      "  2    0.0000    0.1000    0.1000 0.300E+00\n"
      "  3    0.1000    0.1000    0.1000 0.000E+00\n";
  // The first coordinate printed is z. At the origin the in-plane field is (-0.1, -0.2), modulus
  // 0.224; once x and y are at 0.1, what remains is J_z = -3 (0 - 0.1) = 0.3, which the z step
  // removes.
  EXPECT_TRUE(has(out, iters)) << out;
  EXPECT_FALSE(has(out, "| P Au E"));
  EXPECT_EQ(GS_ARRAYS.NGS, 1);
  std::ifstream in(dir.file("box.3d"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 21u);
  // The expected text comes from prim3d_line itself, so this checks the order and arguments of the
  // last two lines, not their layout.
  EXPECT_EQ(lines[20], std::string(graphics::prim3d_line(0, 0, 3, 3, 3.0)));
  EXPECT_EQ(lines[19], std::string(graphics::prim3d_line(0, 0, 2.4, 3, 8.0)));
}

}  // namespace
}  // namespace karvo::graph

namespace karvo::graph {
namespace {

using namespace testing_support;

TEST(FaiGs, VerbosityChoosesHeaderListingIterationsAndBox) {
  FieldScope f(linear_field({1, 0, 0, 0, 2, 0, 0, 0, -3}, {0.1, 0.1, 0.1}, {0, 0, 1}));
  struct Case {
    int verb;
    bool header, listing, iterations, box;
  };
  // Each output has its own rule: the header needs exactly 1, the iterations exactly 2, the box 2
  // or 3, and the point lines any value but 0, negative ones included.
  const Case cases[] = {{0, false, false, false, false}, {1, true, true, false, false},
                        {2, false, true, true, true},    {3, false, true, false, true},
                        {-1, false, true, false, false}};
  for (const Case& c : cases) {
    // A new directory for each case, so the file size tested below belongs to this run alone.
    karvo::test::ScratchDir dir("faigsverb");
    graphics::open_text_unit(7, dir.file("v.3d"));
    Search s;
    s.verb = c.verb;
    s.low[0] = s.low[1] = s.low[2] = 0;
    s.up[0] = s.up[1] = s.up[2] = 0.2;
    const std::string out = s.listing();
    graphics::close_text_unit(7);
    EXPECT_EQ(has(out, "| P Au E"), c.header) << c.verb;
    EXPECT_EQ(has(out, "| S RR 0   0.1000   0.1000   0.1000 ( 3, 1)"), c.listing) << c.verb << out;
    EXPECT_EQ(has(out, "  0    0.0000    0.0000    0.0000"), c.iterations) << c.verb;
    EXPECT_EQ(dir.size("v.3d") > 0, c.box) << c.verb;
    EXPECT_TRUE(has(out, "| Verbose printing.................. " +
                             std::string(c.verb == 0 ? "nulla      " : c.verb == 1 ? "coords SP  "
                                                                     : c.verb == 2 ? "verbosa    "
                                                                                   : "???        ") +
                             "\n"))
        << out;
  }
}

}  // namespace
}  // namespace karvo::graph
