/*
 * Turns a direction in space into a short run of PRIM3D points, with one routine for an open head
 * and one for a filled arrow. Both work out a side displacement from the direction and place
 * points on either side of the axis, and the order of the points is part of the result. Nothing is
 * remembered between calls: the head takes its half-width from the shared TRT_PARAMS, while the
 * filled arrow hands VMAX and FLAG back to its caller.
 */
#include "analysis/graphics/glyphs.h"

#include <cmath>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/trtparams.h"

namespace karvo::graphics {

void PUNTA3D(double x1, double y1, double z1, double x2, double y2, double z2, int PLANE,
             double THICK) {
  // Indices of the in-plane axes a and b.
  int ia, ib;
  switch (PLANE) {
    case 1: ia = 1, ib = 2; break;
    case 2: ia = 0, ib = 2; break;
    case 3: ia = 0, ib = 1; break;
    default: return;
  }
  const double tip[3] = {x1, y1, z1}, base[3] = {x2, y2, z2};
  const double da = tip[ia] - base[ia], db = tip[ib] - base[ib];
  if (da == 0.0 && db == 0.0) return;
  const double hw = TRT_PARAMS.B;
  double ma, mb;  // displacement of the first side point along a and b
  // Dividing by the larger component keeps |s| at most 1 and the divisor off zero; the result is
  // perpendicular to the arrow and hw long. With da 3, db 4 and hw 0.5, s is -0.75 and m is 0.4,
  // giving (0.4, -0.3). On a tie the branch only decides which side point comes first.
  if (PLANE == 2 ? std::fabs(db) > std::fabs(da) : std::fabs(db) >= std::fabs(da)) {
    const double s = -da / db, m = hw / std::sqrt(s * s + 1.0);
    ma = m;
    mb = s * m;
  } else {
    const double s = -db / da, m = hw / std::sqrt(s * s + 1.0);
    ma = s * m;
    mb = m;
  }
  double p1[3] = {x2, y2, z2}, p2[3] = {x2, y2, z2};
  p1[ia] += ma;
  p1[ib] += mb;
  p2[ia] -= ma;
  p2[ib] -= mb;
  PRIM3D(x1, y1, z1, 7, THICK);
  PRIM3D(p1[0], p1[1], p1[2], 7, THICK);
  PRIM3D(p2[0], p2[1], p2[2], 7, THICK);
  PRIM3D(x1, y1, z1, 7, THICK);
}

void FRECCIA3D(double x, double y, double z, const double* V, const double* B, double FATT,
               const double* RANGE, double FRAC, double& VMAX, int LUNA, float& FLAG) {
  const double d = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
  // Taken before the range test, so vectors that are not drawn still count in VMAX. The negated
  // test that follows also turns away a NaN modulus.
  if (d > VMAX) VMAX = d;
  if (!(d >= RANGE[0] && d <= RANGE[1]) || d == 0.0) {
    FLAG = -1.0f;
    return;
  }
  FLAG = 1.0f;
  // FRAC is compared with a true cosine only when B has unit length.
  const double m = V[0] * B[0] + V[1] * B[1] + V[2] * B[2];
  const int code = std::fabs(m) <= FRAC * d ? 21 : (m > 0 ? 15 : 17);
  const double t = LUNA != 0 ? std::sqrt(d * FATT) : d * FATT;
  const double a[3] = {V[0] / d, V[1] / d, V[2] / d};
  const double P[3] = {x, y, z};
  double T[3], Q[3];
  for (int k = 0; k < 3; ++k) {
    T[k] = P[k] + a[k] * t / 2;
    Q[k] = P[k] - a[k] * t / 2;
  }
  // With no B the side direction is taken from the vector itself.
  const bool noB = B[0] == 0.0 && B[1] == 0.0 && B[2] == 0.0;
  const double* f = noB ? a : B;
  double n[3] = {f[1] * a[2] - f[2] * a[1], f[2] * a[0] - f[0] * a[2], f[0] * a[1] - f[1] * a[0]};
  const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (nn < 1e-6) {
    const double p = std::sqrt(f[1] * f[1] + f[2] * f[2]);
    const double q = std::sqrt(f[0] * f[0] + f[2] * f[2]);
    const double r = std::sqrt(f[0] * f[0] + f[1] * f[1]);
    if (p >= q && p >= r) {
      n[0] = 0, n[1] = f[2] / p, n[2] = f[1] / p;
    } else if (q >= p && q >= r) {
      n[0] = f[2] / q, n[1] = 0, n[2] = f[0] / q;
    } else {
      n[0] = f[1] / r, n[1] = f[0] / r, n[2] = 0;
    }
  } else {
    for (double& c : n) c /= nn;
  }
  // For t 12 the shaft is 2 wide and runs from the tail at -6 to the centre; the head is 6 wide at
  // the centre and has its tip at +6.
  const double u = 0.0833333 * t, w = 0.25 * t;
  auto put = [&](const double* base, double s, int value) {
    PRIM3D(base[0] + s * n[0], base[1] + s * n[1], base[2] + s * n[2], code, value);
  };
  put(P, u, 7);
  put(Q, u, 6);
  put(Q, -u, 5);
  put(P, -u, 4);
  put(P, w, 3);
  put(P, -w, 2);
  PRIM3D(T[0], T[1], T[2], code, 1.0);
}

}  // namespace karvo::graphics
