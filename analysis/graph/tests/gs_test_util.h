// Shared pieces of the stagnation-graph tests: stop capture, a loaded-data
// switch with an analytic field in place of the kernels, random points.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "analysis/data/tests/stop_capture.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_field.h"
#include "analysis/graph/gs_file.h"

namespace karvo::graph::testing_support {

using data::testing_support::capture_stop;
using data::testing_support::StopResult;

// Runs f with standard output captured; hands back what it printed.
template <class F>
std::string captured(F&& f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

// Loaded switch on, DUE_D off, and the given field in place of the kernels;
// everything put back at the end.
class FieldScope {
 public:
  explicit FieldScope(GsFieldSeam seam) : seam_(std::move(seam)) {
    loaded_ = data::VESPILO.switches.LOADED;
    due_d_ = data::VESPILO.params.DUE_D;
    data::VESPILO.switches.LOADED = true;
    data::VESPILO.params.DUE_D = false;
    GS_FIELD_SEAM = &seam_;
  }
  ~FieldScope() {
    GS_FIELD_SEAM = nullptr;
    data::VESPILO.switches.LOADED = loaded_;
    data::VESPILO.params.DUE_D = due_d_;
  }
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;

 private:
  GsFieldSeam seam_;
  bool loaded_ = false, due_d_ = false;
};

// J = M (r - r0) with its constant Jacobian (M column-major), the component
// along B removed while DUE_D is on (as the walk sees it), as the kernels do.
inline GsFieldSeam linear_field(std::array<double, 9> M, std::array<double, 3> r0,
                                std::array<double, 3> B, double rho = 1.0) {
  GsFieldSeam s;
  s.current = [=](const double* P, double* J) {
    const double d[3] = {P[0] - r0[0], P[1] - r0[1], P[2] - r0[2]};
    for (int i = 0; i < 3; ++i) {
      J[i] = 0.0;
      for (int j = 0; j < 3; ++j) {
        J[i] += M[i + 3 * j] * d[j];
        J[3 + 3 * j + i] = M[i + 3 * j];
      }
    }
    if (data::due_d())
      for (int blk = 0; blk < 4; ++blk) {
        double* v = J + 3 * blk;
        const double p = v[0] * B[0] + v[1] * B[1] + v[2] * B[2];
        for (int i = 0; i < 3; ++i) v[i] -= p * B[i];
      }
  };
  s.density = [rho](const double*) { return rho; };
  return s;
}

// NGS points with random positions in [-2, 2]^3, eigen data, classes, status.
inline void fill_random_points(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::uniform_int_distribution<int> cls(-400, 999);
  Alloca_GS(n);
  GS_ARRAYS.NGS = n;
  for (int k = 1; k <= n; ++k) {
    for (int r = 1; r <= 6; ++r) GS_REAL(r, k) = u(gen);
    for (int r = 1; r <= 9; ++r) GS_VEC(r, k) = u(gen);
    GS_INT(1, k) = cls(gen);
    GS_INT(2, k) = k % 2;
  }
}

}  // namespace karvo::graph::testing_support
