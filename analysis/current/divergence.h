// Gauge origins from the zero-divergence condition of the DJZ family:
//   CDTX1   (codes 110-114, 1100-1104) one origin pair per field direction,
//           moved the shortest way onto the condition of that direction
//           (110-114 with the origin's derivatives, 1100-1104 without),
//           then displaced along it by CDT_SHIFT;
//   CDTNUMD (150-154, 1500-1504) chooses that displacement so that the
//           divergence measured by central differences vanishes;
//   CDTDIVN (14) the common-origin tensor about the DJZ01 origin moved by a
//           step from the measured divergence, with diagnostic lines.
// The kernels are declared in cdtdr.h.  Where a denominator vanishes (an
// empty condition, a secant through two equal divergences, a v with no z
// component) the step it scales is not taken.
//
// Index base 0; work areas per thread.
#pragma once
#include <array>

namespace karvo::current {

// Displacement along the condition of each field direction.  It is the one
// kernel state that outlives a point, by design: CDTNUMD leaves the value it
// found for the later evaluations of codes 110-114 and 1100-1104, which read
// it (zero until then).  Every value keeps the condition of codes 110-114.
// Each thread holds its own.
inline thread_local std::array<double, 3> CDT_SHIFT{};

namespace detail {
// CDTX1 after its stage-1 terms (detail::CDT_TERMS, all four blocks).
void x1_finish(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
               bool IDER);
}  // namespace detail

}  // namespace karvo::current
