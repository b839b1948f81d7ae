#include "analysis/data/geometry.h"

#include <cmath>
#include <cstdio>

#include "runtime/stop.h"

namespace karvo::data {

namespace {

GeomolRotation rot{};

// c = a b for column-major 3x3 matrices; c may not alias a or b.
void mul3(const double* a, const double* b, double* c) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      c[i + 3 * j] = a[i] * b[3 * j] + a[i + 3] * b[1 + 3 * j] + a[i + 6] * b[2 + 3 * j];
}

double& at(double* m, int i, int j) { return m[i + 3 * j]; }

void identity3(double* a) {
  for (int k = 0; k < 9; ++k) a[k] = (k % 4 == 0) ? 1.0 : 0.0;
}

}  // namespace

const GeomolRotation& geomol_rotation() { return rot; }

void DCs2RxRz(double a, double b, double c) {
  // A frame is only orthogonal for a unit direction.
  if (!(std::fabs(1.0 - (a * a + b * b + c * c)) <= 1e-6)) {
    std::printf("# DCs2RxRz: coseni direttori no buoni\n");
    rt::stop(3);
  }
  identity3(rot.RZ);
  identity3(rot.RX);
  const double r = std::sqrt(a * a + b * b);
  if (r > 1e-9) {
    // (a, b, c) -> (0, r, c)
    at(rot.RZ, 0, 0) = b / r;
    at(rot.RZ, 0, 1) = -a / r;
    at(rot.RZ, 1, 0) = a / r;
    at(rot.RZ, 1, 1) = b / r;
  }
  // (0, r, c) -> (0, 0, 1)
  at(rot.RX, 1, 1) = c;
  at(rot.RX, 1, 2) = -r;
  at(rot.RX, 2, 1) = r;
  at(rot.RX, 2, 2) = c;
  mul3(rot.RX, rot.RZ, rot.R);
}

void ROTVECI(const double* v, double* w) {
  const double* R = rot.R;
  double t[3];
  for (int i = 0; i < 3; ++i) t[i] = R[i] * v[0] + R[i + 3] * v[1] + R[i + 6] * v[2];
  for (int i = 0; i < 3; ++i) w[i] = t[i];
}

void ROTVEC(const double* v, double* w) {
  const double* R = rot.R;
  double t[3];
  for (int i = 0; i < 3; ++i) t[i] = R[3 * i] * v[0] + R[3 * i + 1] * v[1] + R[3 * i + 2] * v[2];
  for (int i = 0; i < 3; ++i) w[i] = t[i];
}

void ROTMAT(const double* a, double* b) {
  const double* R = rot.R;
  double ra[9];
  mul3(R, a, ra);
  // b = (R a) R^T: (i, j) = sum_k ra(i, k) R(j, k)
  double t[9];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      t[i + 3 * j] = ra[i] * R[j] + ra[i + 3] * R[j + 3] + ra[i + 6] * R[j + 6];
  for (int k = 0; k < 9; ++k) b[k] = t[k];
}

}  // namespace karvo::data
