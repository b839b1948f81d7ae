// The field that the stagnation-graph search and reader, and the
// critical-point search, follow.  The production path is the kernel of the
// chosen field and the density of the start test; a test may hand in an
// analytic field with its Jacobian and a density instead.
#pragma once
#include <functional>

namespace karvo::graph {

struct GsFieldSeam {
  // J, dJ/dx, dJ/dy, dJ/dz (12 values) at the molecular-frame point P; with
  // VESPILO.params.DUE_D on the component along B is expected to be gone.
  // For the critical-point search: the field F and its derivatives, alike.
  std::function<void(const double* P, double* J)> current;
  // The density that decides whether a grid point starts an iteration.
  std::function<double(const double* P)> density;
  // The critical-point search's Halley step on the density gradient: the
  // ten third derivatives of the density (xxx, yyy, zzz, xxy, xxz, xyy,
  // yyz, xzz, yzz, xyz); unset, they count as zero.
  std::function<void(const double* P, double* T)> third;
};

// Null: the kernels.  Set only by tests.
inline const GsFieldSeam* GS_FIELD_SEAM = nullptr;

}  // namespace karvo::graph
