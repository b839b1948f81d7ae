// Critical points of the densities of the module chain: H2 (the bond point
// and its round trip through skarvelin's bond-point reader), water and
// benzene (every point of the density found: the Poincare-Hopf count), and
// the other fields on H2 and water.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/current/rodr11.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/freeinp.h"
#include "analysis/data/nci.h"
#include "analysis/data/tests/kernel_fixture.h"
#include "analysis/graph/fai_mg.h"
#include "analysis/graph/tests/chain_util.h"
#include "converters/skarvelin/skarvelin.h"

namespace karvo::graph {
namespace {

using namespace testing_support;
using Vec3 = std::array<double, 3>;

const fs::path EXAMPLES = fs::path(KARVO_SOURCE_DIR) / "examples";

struct Point {
  Vec3 r;
  int cls;
  Vec3 w;
};

std::vector<Point> points() {
  std::vector<Point> p;
  for (int k = 1; k <= GS_ARRAYS.NGS; ++k)
    p.push_back({{GS_REAL(1, k), GS_REAL(2, k), GS_REAL(3, k)}, GS_INT(1, k), {GS_REAL(4, k), GS_REAL(5, k), GS_REAL(6, k)}});
  return p;
}

struct MgRun {
  MgRun(Vec3 l, Vec3 u, Vec3 step) : low(l), up(u), h(step) {}
  Vec3 low, up, h;
  double conv = 1e-10;
  int maxit = 50;
  double dmin = 0.01;
  int print = 1;
  int diag = 1;
  bool ro11 = false, frzd = false, jep = false, jb = false, lapl = false, srho = false;
  Vec3 vec = {1, 0, 0};
  int meth = 0;
  std::string out;

  void call() {
    const double co[3] = {0, 0, 0};
    Fai_MG(500, 1e-6, low.data(), up.data(), h[0], h[1], h[2], conv, maxit, dmin, print, ro11, frzd, jep, jb, lapl,
           srho, vec.data(), 0, meth, co, diag, 1e-14);
  }
  std::vector<Point> run() {
    out = captured([&] { call(); });
    return points();
  }
};

std::map<int, int> class_counts(const std::vector<Point>& p) {
  std::map<int, int> n;
  for (const Point& q : p) ++n[q.cls];
  return n;
}

double gradient_modulus(const Vec3& r) {
  double w[4];
  data::RODR(r[0], r[1], r[2], w, 1);
  return std::sqrt(w[1] * w[1] + w[2] * w[2] + w[3] * w[3]);
}

// n - b + r - c over the classes -33, -31, 31, 33; every point is one of them.
void expect_poincare_hopf(const std::vector<Point>& p, int n, int b, int r, const std::string& out) {
  auto c = class_counts(p);
  EXPECT_EQ(c[-33], n) << out;
  EXPECT_EQ(c[-31], b) << out;
  EXPECT_EQ(c[31], r) << out;
  EXPECT_EQ(c[33], 0) << out;
  EXPECT_EQ(int(p.size()), c[-33] + c[-31] + c[31] + c[33]) << out;
  EXPECT_EQ(c[-33] - c[-31] + c[31] - c[33], 1);
}

// H2 along z, 0.7 bohr either side of the origin: TESKARO and DOLVASK.
class H2Chain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new karvo::test::ScratchDir("mgh2");
    ok_ = run_programs(*dir_, {{"TESKARO", "H2\n\nD2H\nH1 0 0 0.7\nPOPLE 6-31G*\n\n"},
                               {"DOLVASK", "H2\nCONVERGENZA 1.0E-12 EOSCISTOP 300 ITMAX 300 DIIS\n\n1\n"}});
  }
  static void TearDownTestSuite() {
    unload();
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_);
    load(*dir_);
  }
  // A grid with no node on the bond's symmetry points, fine enough for
  // Newton's walk to reach both maxima from nodes near them.
  static MgRun box() { return MgRun{{-0.83, -0.81, -1.27}, {0.8, 0.8, 1.3}, {0.2, 0.2, 0.2}}; }
  static karvo::test::ScratchDir* dir_;
  static bool ok_;
};
karvo::test::ScratchDir* H2Chain::dir_ = nullptr;
bool H2Chain::ok_ = false;

TEST_F(H2Chain, BondPointAtTheMidpointAndItsLineReadBackBySkarvelin) {
  MgRun m = box();
  const auto p1 = m.run();
  ASSERT_EQ(p1.size(), 3u) << m.out;
  expect_poincare_hopf(p1, 2, 1, 0, m.out);
  const Point* bcp = nullptr;
  for (const Point& q : p1) {
    EXPECT_LE(gradient_modulus(q.r), 1e-10);
    if (q.cls == -31) {
      bcp = &q;
      EXPECT_GT(q.w[0], 0.0);
      EXPECT_LT(q.w[1], 0.0);
    } else {
      // The basis has no cusp, and the p shells pull each maximum 0.04 bohr
      // toward the bond (rho along z peaks at 0.660).
      EXPECT_NEAR(std::hypot(q.r[0], q.r[1], std::fabs(q.r[2]) - 0.66), 0.0, 0.005);
    }
  }
  ASSERT_NE(bcp, nullptr);
  for (double c : bcp->r) EXPECT_NEAR(c, 0.0, 1e-6);
  EXPECT_TRUE(m.out.find("| S RR 0   0.0000   0.0000   0.0000 ( 3,-1)") != std::string::npos) << m.out;

  // skarvelin -bcp: the listing's bond points as centres, fields 5 to 7.
  data::FreeInp rd(10000);
  std::istringstream in(m.out);
  ASSERT_EQ(skarvelin::count_bcp(in, rd), 1) << m.out;
  in.clear();
  in.seekg(0);
  std::vector<skarvelin::Centre> centres;
  skarvelin::read_bcp(in, rd, 1, centres);
  ASSERT_EQ(centres.size(), 1u);
  EXPECT_NEAR(centres[0].x, bcp->r[0], 5e-5);
  EXPECT_NEAR(centres[0].y, bcp->r[1], 5e-5);
  EXPECT_NEAR(centres[0].z, bcp->r[2], 5e-5);

  // The general solver: the same walk, points and classes.
  m.diag = 2;
  const auto p2 = m.run();
  ASSERT_EQ(p2.size(), p1.size()) << m.out;
  for (std::size_t k = 0; k < p1.size(); ++k) {
    EXPECT_EQ(p2[k].r, p1[k].r);
    EXPECT_EQ(p2[k].cls, p1[k].cls);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(p2[k].w[i], p1[k].w[i], 1e-8 * std::fabs(p1[k].w[i]) + 1e-12);
  }
}

TEST_F(H2Chain, SpinDensityOfClosedShellDataStopsAfterTheParameterBlock) {
  MgRun m = box();
  m.srho = true;
  StopResult r = capture_stop([&] { m.call(); });
  EXPECT_EQ(r.code, 1);
  const std::string tail = "| EPS_GAU .......................... 0.10E-13\n| P Au E     X        Y        Z    ( r, s)"
                           "   lambda_1    lambda_2    lambda_3\n  Spin density Q not available for RCS \n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
}

// -grad L: a minimum of the Laplacian near each nucleus is a (3,-3) point.
TEST_F(H2Chain, LaplacianFieldFindsTheMinimaOfL) {
  MgRun m({-0.3, -0.3, 0.4}, {0.3, 0.3, 1.0}, {0.3, 0.3, 0.3});
  m.lapl = true;
  m.conv = 1e-8;
  const auto p = m.run();
  ASSERT_FALSE(p.empty()) << m.out;
  int minima = 0;
  for (const Point& q : p) {
    double w[20];
    data::RODR(q.r[0], q.r[1], q.r[2], w, 3);
    EXPECT_LE(std::hypot(w[10] + w[15] + w[17], w[13] + w[11] + w[18], w[14] + w[16] + w[12]), 1e-8);
    if (q.cls != -33) continue;
    ++minima;
    double l[10];
    const double L = data::LAPRDN(q.r[0], q.r[1], q.r[2], l, 0);
    for (int k = 0; k < 3; ++k)
      for (double s : {-0.02, 0.02}) {
        Vec3 r = q.r;
        r[std::size_t(k)] += s;
        EXPECT_LT(L, data::LAPRDN(r[0], r[1], r[2], l, 0)) << k << " " << s;
      }
  }
  EXPECT_GE(minima, 1) << m.out;
}

// Water in the bundled deck, with its magnetic response for the fields of
// the current density tensor.
class WaterMgChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new karvo::test::ScratchDir("mgwater");
    ok_ = run_chain(*dir_, slurp(EXAMPLES / "water/teskaro.in"), EXAMPLES / "water");
  }
  static void TearDownTestSuite() {
    unload();
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_);
    load(*dir_);
  }
  static karvo::test::ScratchDir* dir_;
  static bool ok_;
};
karvo::test::ScratchDir* WaterMgChain::dir_ = nullptr;
bool WaterMgChain::ok_ = false;

// The molecule lies in the yz plane.  Newton's walk reaches the core
// maximum of oxygen only from within about 0.005 bohr of it, so the grid of
// 0.25 bohr has a node on the oxygen nucleus; it reaches the hydrogen maxima
// and the bond points from many nodes.
TEST_F(WaterMgChain, DensityCriticalPointsSatisfyPoincareHopf) {
  const double* O = &data::VESPILO.atoms.COORD[0];
  ASSERT_EQ(data::VESPILO.atoms.CHARGE[0], 8.0);
  MgRun m({O[0] - 1, O[1] - 2.5, O[2] - 2}, {O[0] + 1, O[1] + 2.5, O[2] + 1.5}, {0.25, 0.25, 0.25});
  const auto p = m.run();
  expect_poincare_hopf(p, 3, 2, 0, m.out);
  for (const Point& q : p) EXPECT_LE(gradient_modulus(q.r), m.conv);
}

// Fields of the response: the stored points are zeros of their field,
// recomputed with the kernel; J^B and J^dE/dt both set search J^B (no
// electric response is loaded, so J^dE/dt could not be evaluated).
TEST_F(WaterMgChain, ResponseFieldsStoreZerosOfTheirField) {
  const double B[3] = {1, 0, 0};
  struct FieldCase {
    const char* what;
    bool ro11, frzd, jep, jb;
    const char* line;
  };
  const FieldCase cases[] = {
      {"J^B", false, false, true, true, "| Punti Critici di J^B \n| J^B component.....................  JP+JD      \n"},
      {"rho11", true, false, false, false, "| Punti Critici di rho11 \n| Magnetic Field....................    1.000    0.000    0.000\n"},
      {"force density", false, true, false, false, "| Punti Critici della Force Density \n"},
  };
  for (const FieldCase& c : cases) {
    MgRun m({-0.5, -1.5, -1.5}, {0.5, 1.5, 1.0}, {0.5, 0.5, 0.5});
    m.ro11 = c.ro11, m.frzd = c.frzd, m.jep = c.jep, m.jb = c.jb;
    m.conv = 1e-9;
    m.diag = 2;
    const auto p = m.run();
    EXPECT_NE(m.out.find(c.line), std::string::npos) << c.what << "\n" << m.out;
    EXPECT_FALSE(p.empty()) << c.what << "\n" << m.out;
    for (const Point& q : p) {
      double v[12], co[3] = {0, 0, 0};
      if (c.jb) {
        current::JBDR(q.r[0], q.r[1], q.r[2], v, B, 0, 0, co, false);
        for (int k = 0; k < 3; ++k)
          if (std::fabs(v[k]) <= 1e-14) v[k] = 0.0;
      } else if (c.ro11) {
        current::RODR11(q.r[0], q.r[1], q.r[2], v, B, 0, co, 1);
        v[0] = v[1], v[1] = v[2], v[2] = v[3];
      } else {
        current::FDENDR(q.r[0], q.r[1], q.r[2], v, 0, 0, co, false);
      }
      EXPECT_LE(std::hypot(v[0], v[1], v[2]), m.conv) << c.what;
    }
  }
}

// Benzene in the xy plane from the bundled decks: twelve nuclear maxima,
// twelve bond points, the ring point at the centre.  The carbon maxima are
// reached only from within about 0.005 bohr, so the grid has a node on
// every carbon: hx a quarter of |x| of the carbons off the x axis, hy a
// twelfth of their |y| (a sixth leaves the nearest node 0.17 bohr from the
// four hydrogen maxima off the axis, too far to reach them); across the
// plane nodes at 0 and +-0.6.
TEST(BenzeneMgChain, DensityCriticalPointsSatisfyPoincareHopf) {
  karvo::test::ScratchDir dir("mgbenzene");
  ASSERT_TRUE(run_scf(dir, slurp(EXAMPLES / "benzene/teskaro.in"), EXAMPLES / "benzene"));
  load(dir);
  const auto& V = data::VESPILO;
  double cx = 0, cy = 0;
  for (int k = 0; k < V.counts.NATOM; ++k)
    if (V.atoms.CHARGE[std::size_t(k)] == 6.0 && std::fabs(V.atoms.COORD[3 * std::size_t(k) + 1]) > 1.0)
      cx = std::fabs(V.atoms.COORD[3 * std::size_t(k)]), cy = std::fabs(V.atoms.COORD[3 * std::size_t(k) + 1]);
  ASSERT_GT(cx, 1.0);
  const double hx = cx / 4, hy = cy / 12;
  MgRun m({-16 * hx, -28 * hy, -0.6}, {16 * hx, 28 * hy, 0.6}, {hx, hy, 0.6});
  m.dmin = 0.05;
  const auto p = m.run();
  expect_poincare_hopf(p, 12, 12, 1, m.out);
  for (const Point& q : p) EXPECT_LE(gradient_modulus(q.r), m.conv);
  for (const Point& q : p) {
    if (q.cls == 31) {
      EXPECT_LT(std::hypot(q.r[0], q.r[1], q.r[2]), 1e-6);
    }
  }
  unload();
}

// Unrestricted data in memory (three centres, s to f shells, random
// orbitals): the total density's gradient and the spin density's, each by
// URODRX; every stored point is a zero of its field.
TEST(UnrestrictedMg, TotalAndSpinDensityGradientsFromUrodrx) {
  namespace kf = data::kfix;
  kf::load_basis(kf::sample_shells());
  const int nb = data::VESPILO.counts.NBASIS;
  const auto C = kf::orthonormal_orbitals(nb, 7);
  std::vector<double> Cb(C.begin() + 3 * std::size_t(nb), C.end());
  kf::set_unrestricted(C, 3, Cb, 2);
  data::VESPILO.switches.LOADED = true;
  for (const bool spin : {false, true}) {
    MgRun m({-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}, {0.5, 0.5, 0.5});
    m.srho = spin;
    const auto p = m.run();
    EXPECT_NE(m.out.find(spin ? "| Punti Critici di Spin Density Q\n" : "| Punti Critici di grad rho \n"), std::string::npos);
    EXPECT_FALSE(p.empty()) << m.out;
    for (const Point& q : p) {
      double t[4], s[4];
      data::URODRX(q.r[0], q.r[1], q.r[2], t, s, 1);
      const double* g = spin ? s : t;
      EXPECT_LE(std::hypot(g[1], g[2], g[3]), m.conv) << spin;
    }
  }
  unload();
}

}  // namespace
}  // namespace karvo::graph
