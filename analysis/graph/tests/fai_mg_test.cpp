// Critical-point search on analytic fields handed in through the seam: the
// Newton walk, the grid, the drop and duplicate rules, the step search and
// the Halley step, the eigen-analysis and classes, the stops, and the report
// against gfortran's layout of the same lines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/freeinp.h"
#include "analysis/graph/fai_mg.h"
#include "analysis/graph/gs_classify.h"
#include "analysis/graph/tests/gs_test_util.h"
#include "converters/skarvelin/skarvelin.h"
#include "runtime/format.h"

namespace karvo::graph {
namespace {

using namespace testing_support;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>;  // column-major

struct MgSearch {
  int nmax = 50;
  double eps_rank = 1e-6;
  double low[3] = {-1, -0.5, 0.25}, up[3] = {1, 0.5, 0.25};
  double h[3] = {0.5, 0.25, 1.0};
  double conv = 1e-10;
  int maxit = 30;
  double dmin = 1e-3;
  int print = 0;
  bool ro11 = false, frzd = false, jep = false, jb = false, lapl = false, srho = false;
  double vec[3] = {0, 0.6, 0.8};
  int jcmp = 0, meth = 0;
  double co[3] = {1.5, -2.25, 0.125};
  int diag = 1;
  double eps_gau = 1e-14;

  void one_node_at(const Vec3& p) {
    for (int c = 0; c < 3; ++c) low[c] = p[c], up[c] = p[c] + 1.0, h[c] = 5.0;
  }
  void run() {
    Fai_MG(nmax, eps_rank, low, up, h[0], h[1], h[2], conv, maxit, dmin, print, ro11, frzd, jep,
           jb, lapl, srho, vec, jcmp, meth, co, diag, eps_gau);
  }
  std::string listing() {
    return captured([&] { run(); });
  }
};

// The module switches, off again at the end.
struct Switches {
  Switches(bool bt, bool halley) { BACK_TRACING = bt, HALLEY_METHOD = halley; }
  ~Switches() { BACK_TRACING = HALLEY_METHOD = false; }
};

bool has(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

// F = M (r - r0) with the Jacobian J, M unless given.
GsFieldSeam affine(const Mat3& M, const Vec3& r0, double rho = 1.0) {
  return linear_field(M, r0, {0, 0, 1}, rho);
}
GsFieldSeam affine_with_jacobian(const Mat3& M, const Vec3& r0, const Mat3& J) {
  GsFieldSeam s = affine(M, r0);
  const auto value = s.current;
  s.current = [=](const double* P, double* out) {
    value(P, out);
    for (int k = 0; k < 9; ++k) out[3 + k] = J[k];
  };
  return s;
}

const Mat3 I3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Iterate {
  int n;
  Vec3 p;
  double f;
};

// The evaluation lines of a PRINT 2 report: (3F8.4, I3, 3F18.14, E11.4).
std::vector<Iterate> iterates(const std::string& out) {
  std::vector<Iterate> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() != 92 || line[0] == '|' || line[0] == '+' || line.rfind("  xp", 0) == 0) continue;
    Iterate it;
    it.n = std::stoi(line.substr(24, 3));
    for (int c = 0; c < 3; ++c) it.p[std::size_t(c)] = std::stod(line.substr(27 + 18 * std::size_t(c), 18));
    it.f = std::stod(line.substr(81));
    v.push_back(it);
  }
  return v;
}

// R diag(3, -1, -2) R^T with R a rotation: the walk of a quadratic scalar.
TEST(FaiMg, QuadraticScalarGivesItsStationaryPointInOneNewtonStep) {
  const double c = std::cos(0.7), s = std::sin(0.7), c2 = std::cos(0.3), s2 = std::sin(0.3);
  // R = Rz(0.7) Rx(0.3), columns the eigenvectors of 3, -1, -2.
  const Mat3 R = {c, s, 0, -s * c2, c * c2, s2, s * s2, -c * s2, c2};
  const double lam[3] = {3, -1, -2};
  Mat3 H{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) H[std::size_t(i + 3 * j)] += R[std::size_t(i + 3 * k)] * lam[k] * R[std::size_t(j + 3 * k)];
  const Vec3 r0 = {0.1, -0.2, 0.15};
  for (const int diag : {1, 2}) {
    FieldScope f(affine(H, r0));
    MgSearch m;
    m.one_node_at({-0.4, -0.3, -0.5});
    for (int k = 0; k < 3; ++k) m.up[k] = 0.5;
    m.maxit = 2;
    m.print = 2;
    m.diag = diag;
    const std::string out = m.listing();
    const auto it = iterates(out);
    ASSERT_EQ(it.size(), 2u) << out;
    EXPECT_LT(it[1].f, 1e-14);
    ASSERT_EQ(GS_ARRAYS.NGS, 1) << out;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(GS_REAL(k + 1, 1), r0[std::size_t(k)], 1e-14);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(GS_REAL(k + 4, 1), lam[k], 1e-12) << diag;
    for (int k = 0; k < 3; ++k) {
      double dot = 0;
      for (int r = 0; r < 3; ++r) dot += GS_VEC(1 + r + 3 * k, 1) * R[std::size_t(r + 3 * k)];
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12) << diag << " column " << k;
    }
    EXPECT_EQ(GS_INT(1, 1), -31);
    EXPECT_EQ(GS_INT(2, 1), 0);
  }
}

// F = 0 everywhere: every node is a stored point (DMIN 0), in grid order.
TEST(FaiMg, StartGridHasItsNodesInOrderXOutermost) {
  struct Axis {
    double low, up, h;
    std::vector<double> nodes;
  };
  struct GridCase {
    Axis a[3];
  };
  const GridCase cases[] = {
      // 2.0 at step 0.5: five nodes; a step larger than the box: LOW alone.
      {{{-1, 1, 0.5, {-1, -0.5, 0, 0.5, 1}}, {0, 0.3, 0.5, {0}}, {0.2, 0.4, 0.1, {0.2, 0.2 + 0.1, 0.2 + 0.1 + 0.1}}}},
      // The last node within 1e-4 above UP is a node and is searched; 2e-4 above is not a node.
      {{{0, 1.99995, 0.5, {0, 0.5, 1, 1.5, 2}}, {0, 1.9998, 0.5, {0, 0.5, 1, 1.5}}, {0.3, 0.3, 0.5, {0.3}}}},
  };
  for (const GridCase& g : cases) {
    GsFieldSeam seam;
    seam.current = [](const double*, double* J) {
      for (int k = 0; k < 12; ++k) J[k] = 0.0;
      J[3] = 1, J[7] = 2, J[11] = 3;
    };
    seam.density = [](const double*) { return 1.0; };
    FieldScope f(seam);
    MgSearch m;
    m.nmax = 100, m.maxit = 1, m.dmin = 0;
    for (int c = 0; c < 3; ++c) m.low[c] = g.a[c].low, m.up[c] = g.a[c].up, m.h[c] = g.a[c].h;
    const std::string out = m.listing();
    const std::size_t nx = g.a[0].nodes.size(), ny = g.a[1].nodes.size(), nz = g.a[2].nodes.size();
    ASSERT_EQ(GS_ARRAYS.NGS, int(nx * ny * nz)) << out;
    int k = 0;
    for (std::size_t i = 0; i < nx; ++i)
      for (std::size_t j = 0; j < ny; ++j)
        for (std::size_t l = 0; l < nz; ++l) {
          ++k;
          EXPECT_EQ(GS_REAL(1, k), g.a[0].nodes[i]) << k;
          EXPECT_EQ(GS_REAL(2, k), g.a[1].nodes[j]) << k;
          EXPECT_EQ(GS_REAL(3, k), g.a[2].nodes[l]) << k;
          EXPECT_EQ(GS_INT(1, k), 33);
        }
  }
}

// Field zero at r0 = the node (0, 0, 0.25) of the 5 x 5 grid, 25 nodes.
TEST(FaiMg, EvaluationLimitAndDuplicateTest) {
  struct LimitCase {
    int maxit;
    double dmin;
    int ngs;
  };
  const LimitCase cases[] = {
      {1, 1e-3, 1},   // only the node that is already a zero
      {2, 1e-3, 1},   // every node gets there in one step; the first is kept
      {2, 0.0, 25},   // DMIN 0: no point is ever a duplicate
      {1, 0.0, 1},
  };
  for (const LimitCase& c : cases) {
    FieldScope f(affine({2, 0.5, 0, 0.5, 1, 0, 0, 0, 3}, {0, 0, 0.25}));
    MgSearch m;
    m.maxit = c.maxit, m.dmin = c.dmin;
    const std::string out = m.listing();
    EXPECT_EQ(GS_ARRAYS.NGS, c.ngs) << c.maxit << " " << c.dmin << "\n" << out;
    for (int k = 1; k <= GS_ARRAYS.NGS; ++k) {
      EXPECT_NEAR(GS_REAL(1, k), 0.0, 1e-15);
      EXPECT_NEAR(GS_REAL(2, k), 0.0, 1e-15);
    }
    EXPECT_TRUE(has(out, "| Numero punti critici trovati......." + rt::fmt_i(c.ngs, 6) + "\n")) << out;
  }
}

// Drops: the node leaves the box, the density at it is 1e-8 or less, the
// Newton system is singular.
TEST(FaiMg, DroppedStartPointsAreShownAtPrintTwoOnly) {
  {  // r0 far outside: the first step leaves the box
    FieldScope f(affine(I3, {5, 0, 0}));
    MgSearch m;
    m.one_node_at({0, 0, 0});
    m.print = 2;
    const std::string out = m.listing();
    EXPECT_EQ(GS_ARRAYS.NGS, 0);
    EXPECT_TRUE(has(out, "ELiminato    5.0000000    0.0000000    0.0000000\n")) << out;
  }
  {  // density 1e-8 at the node: dropped before the field is evaluated
    GsFieldSeam s = affine(I3, {0.1, 0, 0}, 1e-8);
    bool evaluated = false;
    const auto value = s.current;
    s.current = [&](const double* P, double* J) { evaluated = true, value(P, J); };
    FieldScope f(s);
    MgSearch m;
    m.one_node_at({0, 0, 0});
    m.print = 2;
    const std::string out = m.listing();
    EXPECT_FALSE(evaluated);
    EXPECT_EQ(GS_ARRAYS.NGS, 0);
    EXPECT_TRUE(has(out, "ELiminato    0.0000000    0.0000000    0.0000000\n")) << out;
  }
  {  // rows (1, 0, 0), (0, 1, 0), (1, 1, 0) / sqrt 2 after scaling: singular
    const Mat3 J = {1, 0, 1, 0, 1, 1, 0, 0, 0};
    for (const int print : {2, 1}) {
      FieldScope f(affine_with_jacobian(I3, {0.1, 0.1, 0.1}, J));
      MgSearch m;
      m.one_node_at({0, 0, 0});
      m.print = print;
      const std::string out = m.listing();
      EXPECT_EQ(GS_ARRAYS.NGS, 0);
      EXPECT_EQ(has(out, " Hessiano coeffs singolare\n"), print == 2) << out;
      EXPECT_FALSE(has(out, "ELiminato"));
    }
  }
}

// The row treatment: a row shorter than CONV becomes the unit row; a row
// equal or opposite to a later one becomes their difference or sum, with 1
// on the diagonal.  Each system is singular as given; F = J (r - r0) from
// the origin, and the first step lands on a zero of F.
TEST(FaiMg, RowTreatmentRepairsShortAndRepeatedRows) {
  struct RowCase {
    const char* what;
    Mat3 J;
    Vec3 p1;
  };
  const RowCase cases[] = {
      {"zero row 2: y stays", {1, 0, 0, 0, 0, 0, 0, 0, 1}, {0.1, 0.0, 0.3}},
      // Rows 1 and 2 both (1, 2, 0) / sqrt 5 once scaled: row 1 becomes e_1
      // with F1 - F2 = 0, so d_x = 0 and d_y = (0.1 + 2 0.2) / 2.
      {"equal rows 1 and 2", {1, 1, 0, 2, 2, 0, 0, 0, 1}, {0.0, 0.25, 0.3}},
      {"opposite rows 1 and 2", {1, -1, 0, 2, -2, 0, 0, 0, 1}, {0.0, 0.25, 0.3}},
  };
  const Vec3 r0 = {0.1, 0.2, 0.3};
  for (const RowCase& c : cases) {
    FieldScope f(affine(c.J, r0));
    MgSearch m;
    m.one_node_at({0, 0, 0});
    m.maxit = 2;
    m.print = 2;
    const std::string out = m.listing();
    const auto it = iterates(out);
    ASSERT_EQ(it.size(), 2u) << c.what << "\n" << out;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(it[1].p[k], c.p1[k], 1e-14) << c.what;
    EXPECT_LT(it[1].f, 1e-15) << c.what;
    EXPECT_EQ(GS_ARRAYS.NGS, 1) << c.what;
  }
}

TEST(FaiMg, FullTableEndsTheSearch) {
  FieldScope f(affine(I3, {0.1, 0.05, 0.25}));
  MgSearch m;
  m.nmax = 1;
  m.dmin = 0;
  m.print = 1;
  const std::string out = m.listing();
  EXPECT_EQ(GS_ARRAYS.NGS, 1);
  const std::string tail = " | GS punti critici pieno\n +" + std::string(54, '-') + "\n";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
  EXPECT_FALSE(has(out, "Numero punti critici trovati"));
}

// The eigen-analysis of a constant Jacobian at a start node that is a zero,
// and the class of the point with its listing line.
TEST(FaiMg, ClassesAndPointLines) {
  struct ClassCase {
    Mat3 J;
    int diag;
    int code;
    const char* line;  // the line up to the coordinates, then from " ("
    const char* rs;
  };
  const ClassCase cases[] = {
      {{0.5, 0, 0, 0, 1e-8, 0, 0, 0, -1e-8}, 1, 999, "| ? RR 0", " ( 1, 1)  0.5000E+00"},
      {{0.5, 0, 0, 0, 1e-8, 0, 0, 0, -1e-8}, 2, 999, "| ? RR 0", " ( 1, 1)  0.5000E+00"},
      {{1, 0, 0, 0, 2, 0, 0, 0, 3}, 2, 33, "| m RR 0", " ( 3, 3)  0.3000E+01  0.2000E+01  0.1000E+01"},
      {{-1, 0, 0, 0, -2, 0, 0, 0, 1e-9}, 1, -22, "| S RR 0", " ( 2,-2)  0.1000E-08 -0.1000E+01 -0.2000E+01"},
      {{0.1, 0.5, 0, -0.5, 0.1, 0, 0, 0, -0.3}, 2, -3, "| X RC 0", " ( 3,-1) -0.3000E+00( 0.1000E+00 0.5000E+00i)"},
      {{0.1, 0.5, 0, -0.5, 0.1, 0, 0, 0, 0.3}, 2, 3, "| X RC 0", " ( 3, 1)  0.3000E+00( 0.1000E+00 0.5000E+00i)"},
      {{0.1, 0.5, 0, -0.5, 0.1, 0, 0, 0, 1e-9}, 2, 2, "| V RC 0", " ( 2, 0)  0.1000E-08( 0.1000E+00 0.5000E+00i)"},
  };
  for (const ClassCase& c : cases) {
    FieldScope f(affine_with_jacobian(I3, {0, 0, 0}, c.J));
    MgSearch m;
    m.one_node_at({0, 0, 0});
    m.jep = true;  // a vector field: no symmetry assumed
    m.diag = c.diag;
    m.print = 1;
    const std::string out = m.listing();
    ASSERT_EQ(GS_ARRAYS.NGS, 1) << out;
    EXPECT_EQ(GS_INT(1, 1), c.code) << out;
    const std::string line = std::string(c.line) + "   0.0000   0.0000   0.0000" + c.rs;
    EXPECT_TRUE(has(out, gs_listing_header() + line)) << out;
  }
}

// A field whose Jacobian has the wrong sign: the Newton step d = P0 - r0
// moves away from the zero, and |F| grows at every trial length.
TEST(FaiMg, StepSearchTakesTheLastTrialWhenEveryLengthRaisesF) {
  struct StepCase {
    const char* what;
    bool jb, jep, frzd, bt;
    double t;
  };
  const StepCase cases[] = {
      {"density gradient", false, false, false, true, 1.0 / 1024},
      {"density gradient, no step search", false, false, false, false, 1.0},
      {"J^B", true, false, false, true, 1.0 / 1024},
      {"J^B over J^dE/dt", true, true, false, true, 1.0 / 1024},
      {"J^dE/dt", false, true, false, true, 1.0},
      {"force density", false, false, true, true, 1.0},
  };
  const Vec3 r0 = {-0.5, -0.25, -0.375}, p0 = {0.125, 0.5, 0.25};
  for (const StepCase& c : cases) {
    FieldScope f(affine_with_jacobian(I3, r0, {-1, 0, 0, 0, -1, 0, 0, 0, -1}));
    Switches sw(c.bt, false);
    MgSearch m;
    for (int k = 0; k < 3; ++k) m.low[k] = p0[std::size_t(k)], m.up[k] = 2.0, m.h[k] = 5.0;
    m.jb = c.jb, m.jep = c.jep, m.frzd = c.frzd;
    m.maxit = 2;
    m.print = 2;
    m.eps_gau = 0.0;
    const std::string out = m.listing();
    const auto it = iterates(out);
    ASSERT_EQ(it.size(), 2u) << c.what << "\n" << out;
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(it[1].p[k], p0[k] + c.t * (p0[k] - r0[k]), 1e-14) << c.what << " " << k;
  }
}

// g = (x + a x^2, y, z), the gradient of x^2/2 + a x^3/3 + (y^2 + z^2)/2:
// H = diag(1 + 2 a x, 1, 1), T_xxx = 2 a.  Halley's step solves
// (H + T d / 2) d' = -g with d the Newton step.
TEST(FaiMg, HalleyStepOnTheDensityGradientOnly) {
  const double a = 0.8;
  GsFieldSeam s;
  s.current = [a](const double* P, double* F) {
    for (int k = 0; k < 12; ++k) F[k] = 0.0;
    F[0] = P[0] + a * P[0] * P[0], F[1] = P[1], F[2] = P[2];
    F[3] = 1 + 2 * a * P[0], F[7] = 1, F[11] = 1;
  };
  s.density = [](const double*) { return 1.0; };
  s.third = [a](const double*, double* T) {
    for (int k = 0; k < 10; ++k) T[k] = 0.0;
    T[0] = 2 * a;
  };
  // The walk from x = -0.3 runs up to the zero at 0, inside the box above
  // the node.
  const Vec3 p0 = {-0.3, 0, 0};
  const double g = p0[0] + a * p0[0] * p0[0], H = 1 + 2 * a * p0[0], d = -g / H;
  const double newton = p0[0] + d, halley = p0[0] - g / (H + a * d);
  struct HalleyCase {
    const char* what;
    bool jb, halley;
    double x1;
  };
  const HalleyCase cases[] = {
      {"density gradient, Halley", false, true, halley},
      {"density gradient, Newton", false, false, newton},
      {"J^B takes no Halley step", true, true, newton},
  };
  int evaluations[2] = {0, 0};
  for (const HalleyCase& c : cases) {
    FieldScope f(s);
    Switches sw(false, c.halley);
    MgSearch m;
    m.one_node_at(p0);
    m.jb = c.jb;
    m.print = 2;
    m.eps_gau = 0.0;
    m.conv = 1e-13;
    const std::string out = m.listing();
    const auto it = iterates(out);
    ASSERT_GE(it.size(), 3u) << c.what << "\n" << out;
    EXPECT_NEAR(it[1].p[0], c.x1, 1e-14) << c.what;
    EXPECT_NEAR(it[1].p[1], 0.0, 1e-15) << c.what;
    ASSERT_EQ(GS_ARRAYS.NGS, 1) << c.what;
    EXPECT_NEAR(GS_REAL(1, 1), 0.0, 1e-13);
    if (!c.jb) evaluations[c.halley ? 0 : 1] = int(it.size());
  }
  // The third-order step gets there in fewer evaluations.
  EXPECT_LT(evaluations[0], evaluations[1]);
}

// The symmetric solver reads the lower triangle of a non-symmetric
// Jacobian: [[2, 0.5, 0], [0.3, 1, 0], [0, 0, -1]] gives 1.5 +- sqrt(0.34),
// the general one 1.5 +- sqrt(0.4).
TEST(FaiMg, ForceDensityWithTheSymmetricSolverWarnsAndTakesTheLowerTriangle) {
  const Mat3 J = {2, 0.3, 0, 0.5, 1, 0, 0, 0, -1};
  for (const int diag : {1, 2}) {
    FieldScope f(affine_with_jacobian(I3, {0, 0, 0}, J));
    MgSearch m;
    m.one_node_at({0, 0, 0});
    m.frzd = true;
    m.diag = diag;
    const std::string out = m.listing();
    EXPECT_EQ(has(out, "| EPS_GAU .......................... 0.10E-13\n| Attenzione Jacobiano Force Density asimmetrico\n"),
              diag == 1)
        << out;
    ASSERT_EQ(GS_ARRAYS.NGS, 1);
    const double r = std::sqrt(diag == 1 ? 0.34 : 0.4);
    EXPECT_NEAR(GS_REAL(4, 1), 1.5 + r, 1e-12) << diag;
    EXPECT_NEAR(GS_REAL(5, 1), 1.5 - r, 1e-12) << diag;
    EXPECT_NEAR(GS_REAL(6, 1), -1.0, 1e-12) << diag;
  }
}

TEST(FaiMg, StopsAndRefusalsExitOne) {
  {  // data not loaded: the message before anything else
    MgSearch m;
    const bool loaded = data::VESPILO.switches.LOADED;
    data::VESPILO.switches.LOADED = false;
    const StopResult r = capture_stop([&] { m.run(); });
    data::VESPILO.switches.LOADED = loaded;
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, " Fai_MG: dati per uso vespilo non caricati\n");
  }
  struct RefusalCase {
    const char* what;
    int nmax, diag;
    double hy;
    const char* last;
  };
  const RefusalCase cases[] = {
      {"NMAX 0", 0, 1, 0.25, " Fai_MG: numero massimo di punti critici minore di 1: 0\n"},
      {"step 0", 50, 1, 0.0, " Fai_MG: passo di esplorazione nullo\n"},
      {"DIAG 3", 50, 3, 0.25, " mtto non permesso\n"},
  };
  for (const RefusalCase& c : cases) {
    FieldScope f(affine(I3, {0.1, 0.05, 0.25}));
    MgSearch m;
    m.nmax = c.nmax, m.diag = c.diag, m.h[1] = c.hy;
    m.print = 2;
    const StopResult r = capture_stop([&] { m.run(); });
    EXPECT_EQ(r.code, 1) << c.what;
    ASSERT_GE(r.out.size(), std::string(c.last).size());
    EXPECT_EQ(r.out.substr(r.out.size() - std::string(c.last).size()), c.last) << c.what << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "| EPS_GAU ")) << c.what;
    // DIAG 3 stops at the first converged point: the walk ran up to it.
    EXPECT_EQ(iterates(r.out).size(), c.diag == 3 ? 2u : 0u) << c.what;
  }
}

// The bond-point line read back by skarvelin's -bcp reader: fields 5 to 7
// are the coordinates while they fit F9.4 with a blank to spare; at 100
// bohr or more x touches the status field, the fields shift, and the
// reader passes the line by.
TEST(FaiMgReport, BondPointLinesAsSkarvelinReadsThem) {
  struct ReadCase {
    Vec3 r;
    const char* line;
    int read;
  };
  const ReadCase cases[] = {
      {{-99.9876, 12.5, -0.25}, "| S RR 0 -99.9876  12.5000  -0.2500 ( 3,-1)", 1},
      {{-123.4567, 0.5, 0}, "| S RR 0-123.4567   0.5000   0.0000 ( 3,-1)", 0},
  };
  for (const ReadCase& c : cases) {
    FieldScope f(affine({1, 0, 0, 0, -1, 0, 0, 0, -2}, c.r));
    MgSearch m;
    m.one_node_at(c.r);
    m.print = 1;
    const std::string out = m.listing();
    ASSERT_EQ(GS_ARRAYS.NGS, 1);
    EXPECT_TRUE(has(out, c.line)) << out;
    data::FreeInp rd(10000);
    std::istringstream in(out);
    ASSERT_EQ(skarvelin::count_bcp(in, rd), c.read) << out;
    if (c.read == 0) continue;
    in.clear();
    in.seekg(0);
    std::vector<skarvelin::Centre> centres;
    skarvelin::read_bcp(in, rd, 1, centres);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_DOUBLE_EQ(centres[0].x, c.r[0]);
    EXPECT_DOUBLE_EQ(centres[0].y, c.r[1]);
    EXPECT_DOUBLE_EQ(centres[0].z, c.r[2]);
  }
}

// gfortran's output of the report lines for the same arguments
// (tests/data/fai_mg_report.f90 and .txt).
std::map<std::string, std::string> reference_cases() {
  std::ifstream in(std::string(KARVO_TEST_DATA) + "/fai_mg_report.txt");
  std::map<std::string, std::string> cases;
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("=== ", 0) == 0)
      name = line.substr(4);
    else
      cases[name] += line + "\n";
  }
  return cases;
}

TEST(FaiMgReport, LayoutsAsGfortranWritesThem) {
  const auto ref = reference_cases();
  ASSERT_EQ(ref.size(), 6u);
  {
    FieldScope f(affine(I3, {0.125, -0.25, 0.25}));
    MgSearch m;
    EXPECT_EQ(m.listing(), ref.at("gradient"));
  }
  {
    GsFieldSeam s = affine_with_jacobian(I3, {0, 0, 0}, {0.1, 0.5, 0, -0.5, 0.1, 0, 0, 0, -0.3});
    s.current = [inner = s.current](const double* P, double* J) {
      inner(P, J);
      J[0] = J[1] = J[2] = 0.0;
    };
    FieldScope f(s);
    Switches sw(true, false);
    MgSearch m;
    m.jb = true, m.jcmp = 1, m.print = 3, m.diag = 2, m.nmax = 7, m.maxit = 1, m.conv = 2.5e-6;
    m.dmin = 0, m.eps_gau = 1e-7;
    EXPECT_EQ(m.listing(), ref.at("jb"));
    m.meth = 1;  // no common-origin line
    EXPECT_FALSE(has(m.listing(), "Common Origin"));
  }
  {
    FieldScope f(affine(I3, {0, 0, 0}, 0.0));
    Switches sw(false, true);
    MgSearch m;
    m.frzd = true, m.meth = 1, m.print = 7;
    EXPECT_EQ(m.listing(), ref.at("frzd"));
  }
  {
    FieldScope f(affine(I3, {0, 0, 0}, 0.0));
    MgSearch m;
    m.ro11 = m.jb = m.jep = true, m.jcmp = 3, m.meth = 11, m.diag = 9;
    EXPECT_EQ(m.listing(), ref.at("named"));
  }
  {
    FieldScope f(affine(I3, {0.125, -0.25, 0.5}));
    MgSearch m;
    m.jep = true, m.print = 2, m.maxit = 1;
    m.h[0] = m.h[1] = m.h[2] = 5.0;
    EXPECT_EQ(m.listing(), ref.at("verbose"));
  }
  EXPECT_EQ(ref.at("messages"),
            " Hessiano coeffs singolare\n Fai_MG: dati per uso vespilo non caricati\n"
            "  Spin density Q not available for RCS \n mtto non permesso\n");
}

TEST(FaiMgReport, FieldLinesByPrecedence) {
  struct FieldCase {
    bool ro11, frzd, jep, jb, lapl, srho;
    const char* first;
  };
  const FieldCase cases[] = {
      {false, false, true, false, true, true, "| Punti Critici di J^dE/dt \n| dE/dt Field......................."},
      {false, false, false, false, true, true, "| Punti Critici di Lapl rho \n| Max numero"},
      {false, false, false, false, false, true, "| Punti Critici di Spin Density Q\n| Max numero"},
      {true, false, false, false, false, false, "| Punti Critici di rho11 \n| Magnetic Field"},
      {true, true, false, true, false, false,
       "| Punti Critici di rho11 \n| Punti Critici della Force Density \n| Punti Critici di J^B \n| J^B component"},
  };
  for (const FieldCase& c : cases) {
    FieldScope f(affine(I3, {0, 0, 0}, 0.0));
    MgSearch m;
    m.ro11 = c.ro11, m.frzd = c.frzd, m.jep = c.jep, m.jb = c.jb, m.lapl = c.lapl, m.srho = c.srho;
    const std::string out = m.listing();
    EXPECT_TRUE(has(out, "---------\n" + std::string(c.first))) << out;
  }
}

TEST(FaiMgReport, PrintLevelsChooseHeaderAndLines) {
  struct PrintCase {
    int print;
    bool header, lines;
  };
  const PrintCase cases[] = {{0, false, false}, {1, true, true}, {3, false, true}, {-1, false, true}};
  for (const PrintCase& c : cases) {
    FieldScope f(affine(I3, {0.1, 0.05, 0.25}));
    MgSearch m;
    m.print = c.print;
    const std::string out = m.listing();
    EXPECT_EQ(has(out, gs_listing_header()), c.header) << c.print;
    EXPECT_EQ(has(out, "| m RR 0   0.1000   0.0500   0.2500 ( 3, 3)"), c.lines) << c.print << "\n" << out;
  }
}

// One loaded nucleus at R for the life of the object.
class Nucleus {
 public:
  explicit Nucleus(const Vec3& R) : natom_(data::VESPILO.counts.NATOM), coord_(data::VESPILO.atoms.COORD) {
    data::VESPILO.counts.NATOM = 1;
    data::VESPILO.atoms.COORD.assign(R.begin(), R.end());
  }
  ~Nucleus() {
    data::VESPILO.counts.NATOM = natom_;
    data::VESPILO.atoms.COORD = coord_;
  }

 private:
  int natom_;
  std::vector<double> coord_;
};

// After the grid's nodes, each nucleus inside the box is one more start of
// the density fields; a walk that ends near a held point adds nothing.
TEST(FaiMg, NucleiInsideTheBoxStartWalksAfterTheGrid) {
  const Vec3 R = {0.3, 0.05, 0.25};
  const Nucleus nucleus(R);
  {  // F = 0: the nodes in grid order, then the nucleus.
    FieldScope f(affine(Mat3{}, {0, 0, 0}));
    MgSearch m;
    m.dmin = 0.0;
    (void)m.listing();
    ASSERT_EQ(GS_ARRAYS.NGS, 5 * 5 + 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(GS_REAL(k + 1, 26), R[std::size_t(k)]);
    EXPECT_EQ(GS_REAL(1, 25), 1.0);
    EXPECT_EQ(GS_REAL(2, 25), 0.5);
    m.dmin = 0.21;  // the nucleus lies 0.206 from the node (0.5, 0, 0.25)
    (void)m.listing();
    EXPECT_EQ(GS_ARRAYS.NGS, 5 * 5);
  }
  // A gradient vanishing at the nucleus, one iteration: only the walk from
  // the nucleus converges; not for J^B or the Laplacian, nor with the nucleus
  // outside the box.
  struct Case {
    const char* what;
    bool jb, lapl;
    double up_x;
    int points;
  };
  const Case cases[] = {{"density", false, false, 1, 1},
                        {"J^B", true, false, 1, 0},
                        {"Laplacian", false, true, 1, 0},
                        {"nucleus outside", false, false, 0.25, 0}};
  for (const Case& c : cases) {
    FieldScope f(affine(I3, R));
    MgSearch m;
    m.maxit = 1;
    m.jb = c.jb, m.lapl = c.lapl;
    m.up[0] = c.up_x;
    const std::string out = m.listing();
    EXPECT_EQ(GS_ARRAYS.NGS, c.points) << c.what << "\n" << out;
    if (c.points == 1) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(GS_REAL(k + 1, 1), R[std::size_t(k)]);
    }
  }
}

}  // namespace
}  // namespace karvo::graph
