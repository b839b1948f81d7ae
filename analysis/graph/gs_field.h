// The field that the stagnation-graph search and reader follow.  The
// production path is the current kernel chosen by NPTSF and the density of
// the start test; a test may hand in an analytic current with its Jacobian
// and a density instead.
#pragma once
#include <functional>

namespace karvo::graph {

struct GsFieldSeam {
  // J, dJ/dx, dJ/dy, dJ/dz (12 values) at the molecular-frame point P; with
  // VESPILO.params.DUE_D on the component along B is expected to be gone.
  std::function<void(const double* P, double* J)> current;
  // The density that decides whether a grid point starts an iteration.
  std::function<double(const double* P)> density;
};

// Null: the kernels.  Set only by tests.
inline const GsFieldSeam* GS_FIELD_SEAM = nullptr;

}  // namespace karvo::graph
