// The rotation that takes a chosen direction onto the z axis, and its use on
// vectors and tensors.  One rotation is stored: the last DCs2RxRz call
// defines it for every later call (not reentrant).
//
// 3x3 matrices are column-major, element (i, j) (from 0) at i + 3 j.
// Input and output arrays may be the same.
#pragma once

namespace karvo::data {

struct GeomolRotation {
  double RZ[9];  // rotation about z
  double RX[9];  // rotation about x
  double R[9];   // RX RZ
};

// The stored rotation; all zero before the first DCs2RxRz.
const GeomolRotation& geomol_rotation();

// Stores the rotation R = RX RZ with R (a, b, c) = e_z for the unit direction
// (a, b, c).  A direction whose squared length is off 1 by more than 1e-6
// stops with exit code 3.
void DCs2RxRz(double a, double b, double c);

// w = R v.
void ROTVECI(const double* v, double* w);
// w = R^T v.
void ROTVEC(const double* v, double* w);
// b = R a R^T.
void ROTMAT(const double* a, double* b);

}  // namespace karvo::data
