#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/graph/gs_arrays.h"
#include "programs/zorvik/planegeom.h"

namespace {

using namespace karvo::zorvik;

void expect_matrix(const double* M, std::initializer_list<double> by_rows, const char* what) {
  auto v = by_rows.begin();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(M[i + 3 * j], *v++) << what << " (" << i + 1 << "," << j + 1 << ")";
}

TEST(PlaneGeometry, RotzdirOfTheAxes) {
  double A[9], B[9];
  ROTZDIR(0, 0, 1, A, B);
  expect_matrix(A, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "A of +z");
  expect_matrix(B, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "B of +z");
  ROTZDIR(0, 0, -1, A, B);
  expect_matrix(A, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "A of -z");
  expect_matrix(B, {1, 0, 0, 0, -1, 0, 0, 0, -1}, "B of -z");

  // x is turned onto y, then y onto z; ROT2T with (B, A) brings it back.
  ROTZDIR(1, 0, 0, A, B);
  const double x[3] = {1, 0, 0};
  double w[3], q[3], back[3];
  ROT2(A, B, x, w, q);
  EXPECT_DOUBLE_EQ(w[1], 1.0);
  EXPECT_NEAR(q[0], 0.0, 1e-15);
  EXPECT_NEAR(q[1], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(q[2], 1.0);
  ROT2T(B, A, q, w, back);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], x[k], 1e-15);
}

TEST(PlaneGeometry, RandomDirectionsGoOntoZAndBack) {
  std::mt19937_64 gen(20230122);
  std::normal_distribution<double> g;
  std::uniform_real_distribution<double> u(-5, 5);
  for (int t = 0; t < 200; ++t) {
    double d[3] = {g(gen), g(gen), g(gen)};
    if (t % 50 == 0) d[0] = d[1] = 0.0;  // along z: A stays the identity
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d) c /= len;
    double A[9], B[9], w[3], q[3], back[3];
    ROTZDIR(d[0], d[1], d[2], A, B);
    ROT2(A, B, d, w, q);
    EXPECT_NEAR(q[0], 0.0, 1e-14);
    EXPECT_NEAR(q[1], 0.0, 1e-14);
    EXPECT_NEAR(q[2], 1.0, 1e-14);
    const double p[3] = {u(gen), u(gen), u(gen)};
    ROT2(A, B, p, w, q);
    ROT2T(B, A, q, w, back);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-14);
    // The output may be the input.
    double r[3] = {p[0], p[1], p[2]};
    ROT2(A, B, r, w, r);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(r[k], q[k]);
  }
}

TEST(PlaneGeometry, Cubomed) {
  const double p1[3] = {0, 0, 0}, p2[3] = {2, 1, 0};
  double lo[3], hi[3];
  CUBOMED(p1, p2, lo, hi, 1.5);
  const double wlo[3] = {-0.5, -1, -1.5}, whi[3] = {2.5, 2, 1.5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(lo[k], wlo[k]);
    EXPECT_DOUBLE_EQ(hi[k], whi[k]);
  }
  // The largest difference may lie on any axis and be negative.
  const double a[3] = {1, 5, 2}, b[3] = {1.5, 5, -2};
  CUBOMED(a, b, lo, hi, 1.0);
  EXPECT_DOUBLE_EQ(lo[2], -2.0);
  EXPECT_DOUBLE_EQ(hi[0], 1.25 + 2.0);
}

class Frazleg : public ::testing::Test {
 protected:
  void SetUp() override { set({}); }
  void TearDown() override { karvo::graph::GS_ARRAYS = karvo::graph::GsArrays{}; }
  struct Pt {
    double x, y, z;
    int status;
  };
  static void set(std::initializer_list<Pt> pts) {
    auto& gs = karvo::graph::GS_ARRAYS;
    gs.GS_REAL.assign(6 * pts.size(), 0.0);
    gs.GS_VEC.assign(9 * pts.size(), 0.0);
    gs.GS_INT.assign(2 * pts.size(), 0);
    gs.GS_ALLOCATED = true;
    gs.NGS = 0;
    for (const Pt& p : pts) {
      ++gs.NGS;
      karvo::graph::GS_REAL(1, gs.NGS) = p.x;
      karvo::graph::GS_REAL(2, gs.NGS) = p.y;
      karvo::graph::GS_REAL(3, gs.NGS) = p.z;
      karvo::graph::GS_INT(1, gs.NGS) = 0;
      karvo::graph::GS_INT(2, gs.NGS) = p.status;
    }
  }
  const double p1[3] = {1, 2, 3}, p2[3] = {1, 2, 7};  // a bond of 4 along z
};

TEST_F(Frazleg, PlacesThePlaneAtTheNearestStagnationPoint) {
  EXPECT_EQ(FRAZLEG(p1, p2), 0.5);
  set({{1.3, 2, 4, 0}});  // off the axis, at the quarter
  EXPECT_DOUBLE_EQ(FRAZLEG(p1, p2), 0.25);
  set({{1, 2, 4, 1}});  // the solver did not accept its eigenvector
  EXPECT_EQ(FRAZLEG(p1, p2), 0.5);
  set({{1, 2, 3, 0}});  // at P1
  EXPECT_EQ(FRAZLEG(p1, p2), 0.5);
  set({{1, 2, 1, 0}});  // behind P1
  EXPECT_EQ(FRAZLEG(p1, p2), 0.5);
  set({{1, 2, 9, 0}});  // beyond P2
  EXPECT_DOUBLE_EQ(FRAZLEG(p1, p2), 1.5);
  // The point nearest the axis counts, not the first or the nearest to P1.
  set({{2.0, 2, 3.5, 0}, {1.1, 2, 6, 0}, {1, 2.5, 4, 1}});
  EXPECT_DOUBLE_EQ(FRAZLEG(p1, p2), 0.75);
  // Of two at the same distance from the axis (0.5, exact in binary) the first one.
  set({{1.5, 2, 4, 0}, {1, 2.5, 6, 0}});
  EXPECT_DOUBLE_EQ(FRAZLEG(p1, p2), 0.25);
  set({{1, 2.5, 6, 0}, {1.5, 2, 4, 0}});
  EXPECT_DOUBLE_EQ(FRAZLEG(p1, p2), 0.75);
  karvo::graph::GS_ARRAYS.NGS = 0;
  EXPECT_EQ(FRAZLEG(p1, p2), 0.5);
}

}  // namespace
