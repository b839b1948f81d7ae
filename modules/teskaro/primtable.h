// What the integral routines read of the basis: the primitive table and one
// contracted Cartesian function as plain data.  Rows, function and centre
// numbers count from 1, as everywhere in TESKARO.
#pragma once
#include <cstdint>

#include "modules/teskaro/basis.h"

namespace karvo::teskaro {

// Five columns of n rows, one after the other (leading dimension n): x, y, z
// of the primitive's centre (bohr), exponent, coefficient with the
// normalisation folded in.
struct PrimTable {
  const double* col = nullptr;
  int n = 0;
  double x(int r) const { return col[r - 1]; }
  double y(int r) const { return col[n + r - 1]; }
  double z(int r) const { return col[2 * int64_t(n) + r - 1]; }
  double alpha(int r) const { return col[3 * int64_t(n) + r - 1]; }
  double c(int r) const { return col[4 * int64_t(n) + r - 1]; }
  void centre(int r, double R[3]) const {
    R[0] = x(r);
    R[1] = y(r);
    R[2] = z(r);
  }
};

// One contracted function.  `num` and `centre` are compared, never
// coordinates: the same function number means the same function (the
// primitive sums fold its pairs), the same centre number means one centre.
struct BasisFn {
  int num = 0;
  int centre = 0;
  int type = 1;  // Cartesian type code 1..20 (LX, LY, LZ of basis.h)
  int first = 1, last = 1;  // its rows in the primitive table
};

inline int total_power(int type) { return LX[type] + LY[type] + LZ[type]; }

}  // namespace karvo::teskaro
