/*
 * Checks the rotation that DCs2RxRz builds from three direction cosines and the routines that
 * apply it. DCs2RxRz leaves RZ, RX and their product R in the shared geomol_rotation(), and
 * ROTVECI, ROTVEC and ROTMAT then work from that state, so it has to run first for each new
 * direction. Known axes pin down the single matrices, random directions check the properties any
 * proper rotation has, and the last test checks which directions are refused.
 */
#include "analysis/data/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "analysis/data/tests/stop_capture.h"

namespace karvo::data {
namespace {

using testing_support::capture_stop;

// Matrices are stored by columns: element (0, 1) is m[3], not m[1].
double at(const double* m, int i, int j) { return m[i + 3 * j]; }

// The expected matrix is written by rows and m is read by columns, so a transposed result fails
// wherever the off-diagonal elements differ.
void expect_matrix(const double* m, const double (&want)[3][3], const char* what) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(at(m, i, j), want[i][j], 1e-15) << what << i << j;
}

TEST(DCs2RxRz, AxisDirections) {
  const double I[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  DCs2RxRz(0, 0, 1);
  expect_matrix(geomol_rotation().RZ, I, "RZ");
  expect_matrix(geomol_rotation().RX, I, "RX");
  expect_matrix(geomol_rotation().R, I, "R");

  // The direction has no part in the xy plane, so RZ stays the identity and RX makes a half turn
  // about x, which negates both y and z and keeps the determinant at +1.
  DCs2RxRz(0, 0, -1);
  const double flip[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  expect_matrix(geomol_rotation().RZ, I, "RZ");
  expect_matrix(geomol_rotation().RX, flip, "RX");

  // RZ takes x to y and RX takes y to z, so R = RX RZ takes x to z. ROTVECI applies R, and ROTVEC
  // its transpose, which brings z back to x.
  DCs2RxRz(1, 0, 0);
  const double x2y[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  const double y2z[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  expect_matrix(geomol_rotation().RZ, x2y, "RZ");
  expect_matrix(geomol_rotation().RX, y2z, "RX");
  const double ex[3] = {1, 0, 0}, ez[3] = {0, 0, 1};
  double w[3];
  ROTVECI(ex, w);
  EXPECT_NEAR(w[0], 0, 1e-15);
  EXPECT_NEAR(w[1], 0, 1e-15);
  EXPECT_NEAR(w[2], 1, 1e-15);
  ROTVEC(ez, w);
  EXPECT_NEAR(w[0], 1, 1e-15);
  EXPECT_NEAR(w[1], 0, 1e-15);
  EXPECT_NEAR(w[2], 0, 1e-15);
}

// For random unit directions: R is a proper rotation taking d to e_z, ROTVEC
// undoes ROTVECI, and ROTMAT carries a tensor so that (R A R^T)(R v) = R (A v).
// Every routine is called with its output on its input.
TEST(DCs2RxRz, RandomDirectionsGiveProperRotations) {
  std::mt19937 gen(20240611);
  std::normal_distribution<double> nd;
  std::uniform_real_distribution<double> ud(-1, 1);
  for (int trial = 0; trial < 500; ++trial) {
    double d[3] = {nd(gen), nd(gen), nd(gen)};
    // almost along z: RZ is left the identity, which is exact to 1e-9
    const bool near_z = trial == 0;
    // The part across z is 5e-10 long, and with RZ left the identity it can remain in the rotated
    // vector, hence the wider tolerance of 1e-9.
    if (near_z) d[0] = 3e-10, d[1] = -4e-10, d[2] = 1.0;
    const double tol = near_z ? 1e-9 : 1e-14;
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& x : d) x /= n;
    DCs2RxRz(d[0], d[1], d[2]);
    const double* R = geomol_rotation().R;

    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += at(R, i, k) * at(R, j, k);
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
      }
    // A reflection would also pass the orthogonality check above; only the determinant of +1 rules
    // it out.
    const double det = at(R, 0, 0) * (at(R, 1, 1) * at(R, 2, 2) - at(R, 1, 2) * at(R, 2, 1)) -
                       at(R, 0, 1) * (at(R, 1, 0) * at(R, 2, 2) - at(R, 1, 2) * at(R, 2, 0)) +
                       at(R, 0, 2) * (at(R, 1, 0) * at(R, 2, 1) - at(R, 1, 1) * at(R, 2, 0));
    EXPECT_NEAR(det, 1.0, 1e-14);

    double w[3] = {d[0], d[1], d[2]};
    ROTVECI(w, w);
    EXPECT_NEAR(w[0], 0, tol);
    EXPECT_NEAR(w[1], 0, tol);
    EXPECT_NEAR(w[2], 1, tol);

    double v[3] = {ud(gen), ud(gen), ud(gen)}, u[3] = {v[0], v[1], v[2]};
    ROTVECI(u, u);
    ROTVEC(u, u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(u[i], v[i], 1e-14);

    double a[9], b[9], av[3], rv[3], lhs[3], rhs[3];
    // The nine elements are drawn independently, so the tensor is not symmetric and a swap of R
    // and its transpose in ROTMAT would show.
    for (double& x : a) x = ud(gen);
    for (int i = 0; i < 9; ++i) b[i] = a[i];
    ROTMAT(b, b);
    for (int i = 0; i < 3; ++i) av[i] = at(a, i, 0) * v[0] + at(a, i, 1) * v[1] + at(a, i, 2) * v[2];
    ROTVECI(av, rhs);
    ROTVECI(v, rv);
    for (int i = 0; i < 3; ++i)
      lhs[i] = at(b, i, 0) * rv[0] + at(b, i, 1) * rv[1] + at(b, i, 2) * rv[2];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lhs[i], rhs[i], 1e-14);
  }
}

// Only unit directions make an orthogonal frame: the squared length must be
// within 1e-6 of 1.
TEST(DCs2RxRz, AcceptsOnlyUnitDirections) {
  struct Case {
    double a, b, c;
    bool ok;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The square roots place the squared length itself at the limit: 9e-7 away from 1 passes and
  // 2e-6 away stops. The NaN case needs a test that fails on unordered comparisons, since a NaN is
  // neither above nor below a bound.
  const Case cases[] = {
      {0.6, 0.8, 0.0, true},
      {0.0, 0.0, std::sqrt(1.0 + 9e-7), true},
      {0.0, std::sqrt(1.0 - 9e-7), 0.0, true},
      {0.5, 0.5, 0.5, false},
      {1.2, 0.0, 0.0, false},  // squares add to 1.44
      {0.0, 0.0, std::sqrt(1.0 + 2e-6), false},
      {0.0, 0.0, std::sqrt(1.0 - 2e-6), false},
      {nan, 0.0, 1.0, false},
  };
  for (const Case& c : cases) {
    auto r = capture_stop([&] { DCs2RxRz(c.a, c.b, c.c); });
    if (c.ok) {
      EXPECT_EQ(r.code, -1) << c.a << " " << c.b << " " << c.c;
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.code, 3) << c.a << " " << c.b << " " << c.c;
      EXPECT_EQ(r.out, "# DCs2RxRz: coseni direttori no buoni\n");
    }
  }
}

}  // namespace
}  // namespace karvo::data
