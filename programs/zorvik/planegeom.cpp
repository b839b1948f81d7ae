/*
 * Builds the two matrices that turn a direction onto z, applies them forwards or transposed, and
 * derives a cube and a crossing fraction from two end points. ROTZDIR fills the pair, ROT2 takes
 * points into the plane frame, and ROT2T brings them back when given the pair in reverse order.
 * The way back is exact only for rotations, hence for a unit direction.
 */
#include "programs/zorvik/planegeom.h"

#include <algorithm>
#include <cmath>

#include "analysis/graph/gs_arrays.h"

namespace karvo::zorvik {

namespace {
inline double& at(double* M, int i, int j) { return M[(i - 1) + 3 * (j - 1)]; }
inline double at(const double* M, int i, int j) { return M[(i - 1) + 3 * (j - 1)]; }
void identity(double* M) {
  for (int k = 0; k < 9; ++k) M[k] = 0.0;
  M[0] = M[4] = M[8] = 1.0;
}
}  // namespace

void ROTZDIR(double X, double Y, double Z, double* A, double* B) {
  identity(A);
  identity(B);
  const double r = std::sqrt(X * X + Y * Y);
  // On the z axis there is no angle to divide out, so A stays the identity. Otherwise A takes
  // (0.6, 0, 0.8) to (0, 0.6, 0.8), and B then takes that to (0, 0, 1).
  if (r > 1e-9) {
    at(A, 1, 1) = Y / r;
    at(A, 2, 1) = X / r;
    at(A, 1, 2) = -X / r;
    at(A, 2, 2) = Y / r;
  }
  at(B, 2, 2) = Z;
  at(B, 3, 3) = Z;
  at(B, 3, 2) = r;
  at(B, 2, 3) = -r;
}

void ROT2(const double* M1, const double* M2, const double* P, double* W, double* Q) {
  // Results are built in locals, so W or Q may be the same array as P.
  double w[3], q[3];
  for (int i = 1; i <= 3; ++i) w[i - 1] = at(M1, i, 1) * P[0] + at(M1, i, 2) * P[1] + at(M1, i, 3) * P[2];
  for (int i = 1; i <= 3; ++i) q[i - 1] = at(M2, i, 1) * w[0] + at(M2, i, 2) * w[1] + at(M2, i, 3) * w[2];
  std::copy(w, w + 3, W);
  std::copy(q, q + 3, Q);
}

void ROT2T(const double* M1, const double* M2, const double* P, double* W, double* Q) {
  double w[3], q[3];
  for (int i = 1; i <= 3; ++i) w[i - 1] = at(M1, 1, i) * P[0] + at(M1, 2, i) * P[1] + at(M1, 3, i) * P[2];
  for (int i = 1; i <= 3; ++i) q[i - 1] = at(M2, 1, i) * w[0] + at(M2, 2, i) * w[1] + at(M2, 3, i) * w[2];
  std::copy(w, w + 3, W);
  std::copy(q, q + 3, Q);
}

void CUBOMED(const double* P1, const double* P2, double* LO, double* HI, double F) {
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = (P1[k] + P2[k]) * 0.5;
  // For P1 = (0, 0, 0), P2 = (2, 4, 0) and F = 1.5 the centre is (1, 2, 0) and h is 3, giving LO =
  // (-2, -1, -3) and HI = (4, 5, 3).
  const double h =
      F * std::max({std::fabs(c[0] - P1[0]), std::fabs(c[1] - P1[1]), std::fabs(c[2] - P1[2])});
  for (int k = 0; k < 3; ++k) {
    LO[k] = c[k] - h;
    HI[k] = c[k] + h;
  }
}

double FRAZLEG(const double* P1, const double* P2) {
  using graph::GS_INT;
  using graph::GS_REAL;
  const double dx = P2[0] - P1[0], dy = P2[1] - P1[1], dz = P2[2] - P1[2];
  const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
  double best = 1e6, tbest = -1.0;
  for (int k = 1; k <= graph::GS_ARRAYS.NGS; ++k) {
    if (GS_INT(2, k) != 0) continue;
    double d1 = 0.0, d2 = 0.0;
    for (int c = 1; c <= 3; ++c) {
      const double q = GS_REAL(c, k);
      d1 += (q - P1[c - 1]) * (q - P1[c - 1]);
      d2 += (q - P2[c - 1]) * (q - P2[c - 1]);
    }
    // d1 and d2 are squared distances to the ends, so t is the projection measured from P1 and s
    // the squared distance from the axis. With L = 2, d1 = 1.25 and d2 = 3.25, t is 0.5 and s is
    // 1.
    const double t = (L * L + d1 - d2) / (2.0 * L);
    const double s = d1 - t * t;
    if (s < best) {
      best = s;
      tbest = t;
    }
  }
  return tbest > 0.0 ? tbest / L : 0.5;
}

}  // namespace karvo::zorvik
