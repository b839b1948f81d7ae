// The field at a point for every quantity of QOFT.
#include <cmath>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/current/efield.h"
#include "analysis/current/memdp.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/density_block.h"
#include "programs/qoft/qoft.h"
#include "runtime/parallel.h"

namespace karvo::qoft {
namespace {

// Below four blocks of points the work stays on the calling thread.
constexpr int kSerialBelow = 4 * current::POINT_BLOCK;

// The point of the varying coordinates X, with the held one of a plane.
void place(const QoftSettings& s, int ndim, const double* X, double P[3]) {
  if (ndim == 3) {
    P[0] = X[0];
    P[1] = X[1];
    P[2] = X[2];
    return;
  }
  int k = 0;
  // X holds only the varying coordinates, in axis order. With FIXAX = 2 the point is X[0], FIXVAL,
  // X[1], which matches how region packs the limits.
  for (int a = 0; a < 3; ++a) P[a] = (a + 1 == s.FIXAX) ? s.FIXVAL : X[k++];
}

// Indices start at 1 and the storage runs by columns, so element (2, 3) is T[7].
inline double el(const double* T, int i, int j) { return T[(i - 1) + 3 * (j - 1)]; }

// XI's cross product r x (column ICOMP2 of T), or the mean of its diagonal.
double cross_component(const QoftSettings& s, const double* T, const double r[3]) {
  const int i1 = s.ICOMP1, i2 = s.ICOMP2;
  // The three diagonal elements of the cases below, summed and regrouped by the components of r,
  // then divided by 3.
  if (i1 == 0 && i2 == 0)
    return (r[1] * (el(T, 3, 1) - el(T, 1, 3)) + r[2] * (el(T, 1, 2) - el(T, 2, 1)) +
            r[0] * (el(T, 2, 3) - el(T, 3, 2))) / 3.0;
  // Reached also when only one index is 0; without it el would read the wrong element or leave the
  // array.
  if (i1 < 1 || i1 > 3 || i2 < 1 || i2 > 3) return 0.0;
  switch (i1) {
    case 1: return r[1] * el(T, 3, i2) - r[2] * el(T, 2, i2);
    case 2: return r[2] * el(T, 1, i2) - r[0] * el(T, 3, i2);
    default: return r[0] * el(T, 2, i2) - r[1] * el(T, 1, i2);
  }
}

// The value of a quantity built on the tensor pair at P.
double from_tensor(const QoftSettings& s, const double P[3], const double* TA, const double* TB) {
  double T[9];
  // JPART picks one tensor of the pair; any value but 1 and 2 takes their sum.
  for (int e = 0; e < 9; ++e) T[e] = s.JPART == 1 ? TA[e] : s.JPART == 2 ? TB[e] : TA[e] + TB[e];
  const double tr = T[0] + T[4] + T[8];
  switch (s.QUANT) {
    case 1:
      // The pair 0 0 gives the full trace here, but a third of it for quantity 4.
      return (s.ICOMP1 == 0 && s.ICOMP2 == 0) ? tr : el(T, s.ICOMP1, s.ICOMP2);
    case 4:
      return (s.ICOMP1 == 0 && s.ICOMP2 == 0) ? tr / 3.0 : el(T, s.ICOMP1, s.ICOMP2);
    case 2: {
      const double r[3] = {P[0] - s.RI[0], P[1] - s.RI[1], P[2] - s.RI[2]};
      return cross_component(s, T, r);
    }
    default: {  // 3, SIGMA
      double r[3] = {P[0] - s.RI[0], P[1] - s.RI[1], P[2] - s.RI[2]};
      const double d = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      if (d == 0.0) return 0.0;  // on the nucleus itself
      const double d3 = d * d * d;
      // Turns r into r / d^3, so the same cross product serves both quantities; only the factor
      // and the sign differ from case 2.
      for (double& c : r) c /= d3;
      return -cross_component(s, T, r);
    }
  }
}

double from_matrix(const QoftSettings& s, const double* U) {
  if (s.ICOMP1 == 0 && s.ICOMP2 == 0) return (U[0] + U[4] + U[8]) / 3.0;
  return el(U, s.ICOMP1, s.ICOMP2);
}

// Computes one point without COSTANTIN, which both callers add themselves; adding it here would
// count it twice.
double value_at(const QoftSettings& s, const double P[3]) {
  // The current routines take a non-const origin pointer, hence the cast on settings that are
  // otherwise read-only.
  double* co = const_cast<double*>(s.GORIG);
  switch (s.QUANT) {
    case -1: {
      double rho[20];
      return data::RODR(P[0], P[1], P[2], rho, 0);
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      double TA[36], TB[36];
      current::CDTDR(P[0], P[1], P[2], TA, TB, s.METH, co, false);
      return from_tensor(s, P, TA, TB);
    }
    case 5: {
      double U[36];
      current::ApRDR(P[0], P[1], P[2], U, false);
      return from_matrix(s, U);
    }
    case 6: {
      double U[36];
      current::ArRDR(P[0], P[1], P[2], U, s.RI, false);
      return from_matrix(s, U);
    }
    case 7: {
      double w[12];
      current::ROEDR(P[0], P[1], P[2], w, false);
      return (s.ICOMP1 >= 1 && s.ICOMP1 <= 3) ? w[s.ICOMP1 - 1] : 0.0;
    }
    case 0:
    case -2: {
      // The size of KSCAL selects the scalar and its sign the root. TRT has 11 and calls OJSCAL
      // with 1, while SIGT has -1 and returns the square root of what VART gives.
      const int k = std::abs(s.KSCAL);
      double v;
      if (k <= 10)
        v = s.QUANT == 0 ? current::AACID(P[0], P[1], P[2], s.JPART, s.METH, co, k)
                         : current::AAVT(P[0], P[1], P[2], s.JPART, s.METH, co, k);
      else
        v = s.QUANT == 0 ? current::OJSCAL(P[0], P[1], P[2], s.JPART, s.METH, co, k - 10)
                         : current::OVSCAL(P[0], P[1], P[2], s.JPART, s.METH, co, k - 10);
      return s.KSCAL < 0 ? std::sqrt(v) : v;
    }
    default:
      return 0.0;
  }
}

}  // namespace

double QOFT_INTEGRAND(const QoftSettings& s, int NDIM, const double* X) {
  // COST needs no field, so the constant is the whole integrand and the point is not even placed.
  if (s.QUANT == -99) return s.COSTANTIN;
  double P[3];
  place(s, NDIM, X, P);
  return value_at(s, P) + s.COSTANTIN;
}

// Gives the same quantities as QOFT_INTEGRAND for many points at once. The density and the tensor
// quantities go through block routines, and the rest fall back to value_at point by point.
void QoftIntegrand::block(int ndim, int npts, const double* x, double* f) {
  if (s_.QUANT == -99) {
    for (int p = 0; p < npts; ++p) f[p] = s_.COSTANTIN;
    return;
  }
  const bool rho = s_.QUANT == -1;
  const bool tensor = s_.QUANT >= 1 && s_.QUANT <= 4;
  // Each block of the fixed partition on one thread, its points in order;
  // a step of a few blocks (a halving's 66 points) is not worth the threads.
  const current::Order order = npts < kSerialBelow ? current::Order::Serial : current::Order::Any;
  // Each call writes only f[first] to f[first + count - 1], so blocks on different threads never
  // touch the same value and need no lock.
  current::point_blocks(npts, [&](std::int64_t first, int count) {
    double X[current::POINT_BLOCK], Y[current::POINT_BLOCK], Z[current::POINT_BLOCK];
    for (int q = 0; q < count; ++q) {
      double P[3];
      place(s_, ndim, x + (first + q) * ndim, P);
      X[q] = P[0];
      Y[q] = P[1];
      Z[q] = P[2];
    }
    if (rho) {
      double r[current::POINT_BLOCK];
      data::RODR_BLOCK(X, Y, Z, count, r, 0, data::thread_density_workspace());
      for (int q = 0; q < count; ++q) f[first + q] = r[q] + s_.COSTANTIN;
    } else if (tensor) {
      // Each thread keeps its own pair of buffers between calls; once they have their size, the
      // resize costs nothing.
      thread_local std::vector<double> TA, TB;
      TA.resize(current::CDT_BLOCK_STRIDE * current::POINT_BLOCK);
      TB.resize(current::CDT_BLOCK_STRIDE * current::POINT_BLOCK);
      current::CDTDR_BLOCK(X, Y, Z, count, TA.data(), TB.data(), s_.METH, const_cast<double*>(s_.GORIG), false);
      for (int q = 0; q < count; ++q) {
        const double P[3] = {X[q], Y[q], Z[q]};
        // The results of point q start at CDT_BLOCK_STRIDE * q in both buffers, and from_tensor
        // uses the first nine values there.
        f[first + q] = from_tensor(s_, P, TA.data() + current::CDT_BLOCK_STRIDE * q,
                                   TB.data() + current::CDT_BLOCK_STRIDE * q) + s_.COSTANTIN;
      }
    } else {
      for (int q = 0; q < count; ++q) {
        const double P[3] = {X[q], Y[q], Z[q]};
        f[first + q] = value_at(s_, P) + s_.COSTANTIN;
      }
    }
  }, order);
}

}  // namespace karvo::qoft
