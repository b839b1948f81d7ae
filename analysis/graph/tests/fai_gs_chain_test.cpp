// The search on wavefunctions of the module chain: water in the bundled
// deck, and the same molecule turned by a rotation, searched in the field
// frame of the turned field.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/data/geometry.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/tests/chain_util.h"
#include "analysis/data/spincur.h"
#include "analysis/data/tests/kernel_fixture.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "testsupport/scratch_dir.h"

namespace karvo::graph {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Vec3 = std::array<double, 3>;

struct Point {
  Vec3 r;
  int cls;
};

std::vector<Point> points() {
  std::vector<Point> p;
  for (int k = 1; k <= GS_ARRAYS.NGS; ++k) p.push_back({{GS_REAL(1, k), GS_REAL(2, k), GS_REAL(3, k)}, GS_INT(1, k)});
  return p;
}

struct Box {
  double low[3], up[3], h;
  double b[3];
};

std::vector<Point> search(const Box& box, int nptsf, double thr, std::string* out = nullptr) {
  double b[3] = {box.b[0], box.b[1], box.b[2]}, co[3] = {0, 0, 0};
  int meth = 0;
  const std::string o = captured([&] {
    Fai_GS(500, 1e-6, box.low, box.up, box.h, box.h, box.h, b, 0, meth, co, thr, 40, 0.05, 0, nptsf, 1e-14);
  });
  if (out) *out = o;
  return points();
}

class WaterChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new karvo::test::ScratchDir("gswater");
    ok_ = run_chain(*dir_, slurp(fs::path(KARVO_SOURCE_DIR) / "examples/water/teskaro.in"),
                    fs::path(KARVO_SOURCE_DIR) / "examples/water");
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
karvo::test::ScratchDir* WaterChain::dir_ = nullptr;
bool WaterChain::ok_ = false;

// The molecular plane is yz; the field across it.
const Box WATER_BOX = {{-2.5, -2.5, -1.5}, {2.5, 2.5, 1.5}, 0.5, {1, 0, 0}};

// |J| at a stored point, recomputed as the search takes it.
double current_modulus(const Point& p, const double* B, double eps_gau) {
  double J[3], co[3] = {0, 0, 0};
  current::JBDR(p.r[0], p.r[1], p.r[2], J, B, 0, 0, co, false);
  double s = 0;
  for (double c : J) s += std::fabs(c) > eps_gau ? c * c : 0.0;
  return std::sqrt(s);
}

// The points p0 of the analytical Jacobian are stagnation points, and the
// numerical Jacobians of 2 and 4 points find them again, of the same class.
// Which of two nearby starts converges first can change with the last bits
// of the field, so the lists are matched point by point, not by position.
void expect_every_jacobian_agrees(const Box& box, const std::vector<Point>& p0) {
  for (const Point& p : p0) EXPECT_LE(current_modulus(p, box.b, 1e-14), 1e-10);
  for (int nptsf : {2, 4}) {
    const auto p = search(box, nptsf, 1e-10);
    ASSERT_EQ(p.size(), p0.size()) << nptsf;
    std::vector<bool> used(p.size(), false);
    for (std::size_t i = 0; i < p0.size(); ++i) {
      std::size_t best = p.size();
      double bd = 1e300;
      for (std::size_t j = 0; j < p.size(); ++j) {
        if (used[j]) continue;
        double d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(p[j].r[c] - p0[i].r[c]));
        if (d < bd) bd = d, best = j;
      }
      ASSERT_LT(best, p.size());
      used[best] = true;
      EXPECT_LT(bd, 1e-6) << nptsf << " point " << i + 1;
      EXPECT_EQ(p[best].cls, p0[i].cls) << nptsf << " point " << i + 1;
    }
  }
}

TEST_F(WaterChain, AnalyticalAndNumericalJacobiansFindTheSamePoints) {
  std::string out;
  const auto p0 = search(WATER_BOX, 0, 1e-10, &out);
  ASSERT_GE(p0.size(), 3u) << out;
  expect_every_jacobian_agrees(WATER_BOX, p0);
}

// The exploration cube of the bond from the first carbon to its nearest
// carbon: factor 1.5 about the midpoint, the cube of ZORVIK's -GS.
Box bond_cube(double h) {
  const auto& V = data::VESPILO;
  const double* a = &V.atoms.COORD[0];
  int best = -1;
  double dbest = 1e300;
  for (int k = 1; k < V.counts.NATOM; ++k) {
    if (V.atoms.CHARGE[k] != 6.0) continue;
    const double d = std::hypot(V.atoms.COORD[3 * k] - a[0], V.atoms.COORD[3 * k + 1] - a[1],
                                V.atoms.COORD[3 * k + 2] - a[2]);
    if (d < dbest) dbest = d, best = k;
  }
  const double* b = &V.atoms.COORD[3 * best];
  double half = 0;
  for (int c = 0; c < 3; ++c) half = std::max(half, std::fabs(0.5 * (b[c] - a[c])));
  half *= 1.5;
  Box box{};
  for (int c = 0; c < 3; ++c) {
    box.low[c] = 0.5 * (a[c] + b[c]) - half;
    box.up[c] = 0.5 * (a[c] + b[c]) + half;
  }
  box.h = h;
  box.b[2] = 1;
  return box;
}

TEST(BenzeneChain, BondCubeGivesTheSamePointsForEveryJacobian) {
  karvo::test::ScratchDir dir("gsbenzene");
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  ASSERT_TRUE(run_chain(dir, slurp(decks / "teskaro.in"), decks));
  load(dir);
  ASSERT_EQ(data::VESPILO.counts.NATOM, 12);
  const Box box = bond_cube(0.5);
  std::string out;
  const auto p0 = search(box, 0, 1e-10, &out);
  ASSERT_FALSE(p0.empty()) << out;
  expect_every_jacobian_agrees(box, p0);
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
}

// A looser threshold fixes a point only to about THR over the smallest
// eigenvalue, but each stored point still has |J| <= THR.
TEST_F(WaterChain, StoredPointsMeetTheDefaultThreshold) {
  for (int nptsf : {0, 2}) {
    const auto p = search(WATER_BOX, nptsf, 1e-6);
    ASSERT_FALSE(p.empty());
    for (const Point& q : p) EXPECT_LE(current_modulus(q, WATER_BOX.b, 1e-14), 1e-6) << nptsf;
  }
}

// Water in C1 at bohr coordinates, each position turned by R (column-major).
std::string water_c1(const double* R) {
  const double a = 1 / 0.529177249;
  const double at[3][3] = {{0, 0, 0.1173 * a}, {0, 0.7572 * a, -0.4692 * a}, {0, -0.7572 * a, -0.4692 * a}};
  const char* name[3] = {"O1", "H1", "H2"};
  const char* basis[3] = {"POPLE 6-31G*", "POPLE 6-31G", "POPLE 6-31G"};
  std::string deck = "WATER C1\n\nC1\n";
  for (int k = 0; k < 3; ++k) {
    deck += name[k];
    for (int i = 0; i < 3; ++i) {
      double v = 0;
      for (int j = 0; j < 3; ++j) v += R[i + 3 * j] * at[k][j];
      deck += " " + rt::fmt_f(v, 24, 18);
    }
    deck += "\n" + std::string(basis[k]) + "\n";
  }
  return deck + "\n";
}

// The molecule turned by R with the field turned by R: the same field-frame
// box gives the same grid, and every point is R times its partner.
TEST(FieldFrame, TurnedMoleculeAndFieldGiveTurnedPoints) {
  const double Bp[3] = {0.36, 0.48, 0.8};
  data::DCs2RxRz(Bp[0], Bp[1], Bp[2]);
  double R[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R[i + 3 * j] = data::geomol_rotation().R[j + 3 * i];
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/water";
  karvo::test::ScratchDir d1("gsframe1"), d2("gsframe2");
  ASSERT_TRUE(run_chain(d1, water_c1(I), decks));
  ASSERT_TRUE(run_chain(d2, water_c1(R), decks));
  const Box box1 = {{-2, -2, -1.5}, {2, 2, 1.5}, 0.5, {0, 0, 1}};
  Box box2 = box1;
  for (int c = 0; c < 3; ++c) box2.b[c] = Bp[c];
  load(d1);
  const auto p1 = search(box1, 0, 1e-10);
  load(d2);
  const auto p2 = search(box2, 0, 1e-10);
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  ASSERT_GE(p1.size(), 3u);
  ASSERT_EQ(p2.size(), p1.size());
  for (std::size_t k = 0; k < p1.size(); ++k) {
    for (int i = 0; i < 3; ++i) {
      double v = 0;
      for (int j = 0; j < 3; ++j) v += R[i + 3 * j] * p1[k].r[j];
      EXPECT_NEAR(p2[k].r[i], v, 1e-6) << "point " << k + 1;
    }
    EXPECT_EQ(p2[k].cls, p1[k].cls);
  }
}

// The spin current of unrestricted data: grad S x q, S the spin density.
TEST(SpinCurrent, StoredPointsAreZerosOfTheSpinCurrent) {
  namespace kf = data::kfix;
  kf::load_basis(kf::sample_shells());
  const int nb = data::VESPILO.counts.NBASIS;
  const auto C = kf::orthonormal_orbitals(nb, 7);
  std::vector<double> Cb(C.begin() + 3 * std::size_t(nb), C.end());
  kf::set_unrestricted(C, 3, Cb, 2);
  data::VESPILO.switches.LOADED = true;
  Box box = {{-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}, 0.5, {0, 0, 1}};
  std::string out;
  const auto p = search(box, -2, 1e-10, &out);
  EXPECT_NE(out.find("| Spin Current Density..............\n| quantization axis.................    0.000    0.000    1.000\n"),
            std::string::npos) << out;
  ASSERT_FALSE(p.empty()) << out;
  for (const Point& q : p) {
    double T[36], J[12], Q[3] = {0, 0, 1};
    data::UJSDRDM(q.r[0], q.r[1], q.r[2], T, J, Q, false);
    EXPECT_LE(std::hypot(J[0], J[1], J[2]), 1e-10 + std::sqrt(3.0) * 1e-14);
  }
  data::VESPILO = data::Vespilo{};
}

}  // namespace
}  // namespace karvo::graph
