/*
 * Contracts the tensor of CDTDR with the field. JBDR has TA and TB filled in the thread's work
 * area, forms the requested part element by element, multiplies by B and, when asked, projects the
 * result. JBDRN calls JBDR at displaced points, so its differences already include the choice of
 * part and the projection.
 */
#include "analysis/current/jbdr.h"

#include <cstdio>
#include <string>

#include "analysis/current/cdtdr.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::VESPILO;

namespace {

struct JbdrWork {
  double TA[36], TB[36];
  double Jp[3], Jm[3], Jp2[3], Jm2[3];
};
thread_local JbdrWork WORK;

// Element (j, c) of block b of the part JCMP of TA + TB.
inline double part(const double* TA, const double* TB, int JCMP, int j, int c, int b) {
  // t is the transposed element within the same block. With T(0, 1) = 4 and T(1, 0) = 2, the
  // symmetric part holds 3 at both places and the antisymmetric part 1 and -1; their sum is T
  // again.
  const int e = tidx(j, c, b), t = tidx(c, j, b);
  switch (JCMP) {
    case JCMP_ROT: return TA[e];
    case JCMP_TRA: return TB[e];
    case JCMP_SYM: return 0.5 * ((TA[e] + TB[e]) + (TA[t] + TB[t]));
    case JCMP_ASY: return 0.5 * ((TA[e] + TB[e]) - (TA[t] + TB[t]));
    default: return TA[e] + TB[e];
  }
}

}  // namespace

void JBDR(double X, double Y, double Z, double* J, const double* B, int JCMP, int METH,
          double* CO, bool IDER) {
  JbdrWork& W = WORK;
  CDTDR(X, Y, Z, W.TA, W.TB, METH, CO, IDER);
  if (JCMP < 0 || JCMP > 4) {
    std::printf("%s\n", ("# sub. JBDR: JCMP non permesso" + rt::fmt_i(JCMP, 5)).c_str());
    rt::stop(1);
  }
  const int nblk = IDER ? 4 : 1;
  for (int b = 0; b < nblk; ++b) {
    double* Jb = J + 3 * b;
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int c = 0; c < 3; ++c) s += part(W.TA, W.TB, JCMP, j, c, b) * B[c];
      Jb[j] = s;
    }
    // B does not depend on the point, so the derivative of B.J is B.dJ and the same projection
    // holds for the gradient blocks.
    if (data::due_d()) {
      const double along = B[0] * Jb[0] + B[1] * Jb[1] + B[2] * Jb[2];
      for (int j = 0; j < 3; ++j) Jb[j] -= B[j] * along;
    }
  }
}

void JBDRN(double X, double Y, double Z, double* J, const double* B, int JCMP, int METH,
           double* CO, int NPTS) {
  JbdrWork& W = WORK;
  // Saved before the first JBDR call, because CO goes down as a writable pointer and may come back
  // changed.
  const double co0[3] = {CO[0], CO[1], CO[2]};
  double co[3];
  // JBDR at r + s e_axis, from the caller's CO.
  auto at = [&](int axis, double s, double* out) {
    double r[3] = {X, Y, Z};
    r[axis] += s;
    for (int a = 0; a < 3; ++a) co[a] = co0[a];
    JBDR(r[0], r[1], r[2], out, B, JCMP, METH, co, false);
  };
  JBDR(X, Y, Z, J, B, JCMP, METH, CO, false);
  if (NPTS != 2 && NPTS != 4) {
    rt::lprint("JBDRN error: number of points not available");
    rt::stop(1);
  }
  for (int axis = 0; axis < 3; ++axis) {
    double* dJ = J + 3 * (1 + axis);
    if (NPTS == 2) {
      const double h = 5e-7;
      // The nested JBDR overwrites only TA and TB of the shared work area, so Jp and Jm survive
      // the later calls.
      at(axis, h, W.Jp);
      at(axis, -h, W.Jm);
      for (int j = 0; j < 3; ++j) dJ[j] = (W.Jp[j] - W.Jm[j]) / 1e-6;
    } else {
      const double h = 1e-6;
      at(axis, -h, W.Jm);
      at(axis, h, W.Jp);
      at(axis, -2.0 * h, W.Jm2);
      at(axis, 2.0 * h, W.Jp2);
      // The divisor is 12 h; these weights cancel the h^2 error term of the central difference.
      for (int j = 0; j < 3; ++j)
        dJ[j] = (8.0 * (W.Jp[j] - W.Jm[j]) + W.Jm2[j] - W.Jp2[j]) / 1.2e-5;
    }
  }
}

}  // namespace karvo::current
