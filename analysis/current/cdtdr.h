// Current density tensor at a point: the dispatcher CDTDR and what every
// tensor kernel shares with it.
//
// Index base 0 throughout this library, as in analysis/data.
//
// Tensor pair TA (rotational / paramagnetic) and TB (translational /
// diamagnetic), T = TA + TB, J_j = sum over c of T(j, c) B_c.  Each holds 9
// reals, or 36 with IDER: element (j, c, b) at tidx(j, c, b), j the current
// component, c the field direction, b = 0 the value and 1 + m its
// derivative along axis m.  With IDER false only the first 9 are written.
//
// Kernel signature, the same for CDTDR and every kernel it calls:
//   (X, Y, Z, TA, TB, METH, CO, IDER)
// CO is the common gauge origin and the fallback of every other method; no
// kernel writes it.
//
// Threads: PRIMVAL, GAUGE_SHIFT and the kernels' accumulators are each
// thread's own, so kernels may run on several threads at once; what they
// read of VESPILO stays shared and must not change meanwhile.
#pragma once
#include <array>

#include "runtime/unitfile.h"

namespace karvo::current {

constexpr int tidx(int j, int c, int b) { return j + 3 * c + 9 * b; }

// Gauge-method codes with names (the others are numeric only).
enum Meth : int {
  METH_NUM = -5,
  METH_BCP = -4,
  METH_BS = -3,
  METH_CSGT = -2,
  METH_NN = -1,
  METH_CO = 0,
  METH_DZ1 = 1,
  METH_DZ2 = 2,
  METH_PZ1 = 3,
  METH_PZ2 = 4,
  METH_DJZ1 = 5,
  METH_DJZ2 = 6,
  METH_DJZ01 = 7,
  METH_DJZ02 = 8,
  METH_DZ3 = 9,
  METH_GRRO = 10,
  METH_GPRO = 100,
  METH_PZ1D = 200,
  METH_GRLN = 1000,
};

// Gauge origin used at the last evaluated point: GAUGE_SHIFT(c, m, a) is
// coordinate a of the origin for field direction c (m = 0) and its
// derivative along axis m - 1 (m = 1..3).  The middle index runs over the
// 20 point components of gauval.h; only 0..3 are used.
struct GaugeShift {
  std::array<double, 3 * 20 * 3> v{};
  double& operator()(int c, int m, int a) { return v[c + 3 * (m + 20 * a)]; }
  double operator()(int c, int m, int a) const { return v[c + 3 * (m + 20 * a)]; }
};
inline thread_local GaugeShift GAUGE_SHIFT;

// Unit 77, "R2D.bin": while VESPILO.params.R_2_D is true, CDTDR appends one
// record per point (X, Y, Z, then the origin of each field direction; 12
// reals).  The program that sets R_2_D opens it first.
inline constexpr int R2D_UNIT_NUMBER = 77;
inline rt::UnitFile R2D_UNIT;

// The tensor at (X, Y, Z) by gauge method METH: checks that the loaded data
// serve the request, then routes by the density-matrix switch, the kind of
// data and METH.  Every refusal prints its message and stops.
void CDTDR(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO, bool IDER);

namespace detail {
// CDTDR's checks and routing without the evaluation: the kernel CDTDR calls
// for METH with the data now loaded (the block entry of cdtdr_block.h
// shares them).
using CdtKernel = void (*)(double, double, double, double*, double*, int, double*, bool);
CdtKernel cdtdr_kernel(int METH);
}  // namespace detail

// Closed-shell kernels of METH -4..4 by the density-matrix switch alone; no
// check of any kind.
void CTOCD_R(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER);

// DJZ family (METH 5..8), closed shell, MO route (djz.cpp).
void CDTDJZ(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
            bool IDER);

// Origins from the electron density (METH 9, 10, 100, 200, 1000) and the
// rescaled density-gradient origins of codes 12 and 13, closed shell, MO
// route (dz3.cpp).
void CDTDZ3(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
            bool IDER);
void CDTX2(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
           bool IDER);

// Divergence-based codes, closed shell, MO route (divergence.h).
void CDTX1(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
           bool IDER);
void CDTNUMD(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER);
void CDTDIVN(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER);

}  // namespace karvo::current
