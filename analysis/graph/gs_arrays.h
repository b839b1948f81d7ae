// The stagnation-graph arrays: the one store of the points that the
// stagnation-point and critical-point searches find, read by the molecular
// and saddle-connection graphs, the bond-plane placement and the programs.
//
// Index base: this module counts from 1, as the listings and the
// stagnation-graph file do.  Point k (1..NGS) and row r are addressed through
// the accessors below; the flat arrays are column-major with one column per
// point, column k at offset (k - 1) * rows.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace karvo::graph {

struct GsArrays {
  int NGS = 0;                  // points held, 1..NGS in the order stored
  std::vector<double> GS_REAL;  // (6, capacity): x, y, z, W1, W2, W3
  std::vector<double> GS_VEC;   // (9, capacity): eigenvector matrix, column by column
  std::vector<int32_t> GS_INT;  // (2, capacity): class code, eigenvector status
  bool GS_ALLOCATED = false;

  int capacity() const { return int(GS_INT.size() / 2); }
};

inline GsArrays GS_ARRAYS;

inline double& GS_REAL(int r, int k) { return GS_ARRAYS.GS_REAL[std::size_t(r - 1) + 6 * std::size_t(k - 1)]; }
inline double& GS_VEC(int r, int k) { return GS_ARRAYS.GS_VEC[std::size_t(r - 1) + 9 * std::size_t(k - 1)]; }
inline int32_t& GS_INT(int r, int k) { return GS_ARRAYS.GS_INT[std::size_t(r - 1) + 2 * std::size_t(k - 1)]; }

// True when a point held lies closer than dmin (less 1e-6 of slack) to P.
inline bool gs_point_near(const double* P, double dmin) {
  for (int k = 1; k <= GS_ARRAYS.NGS; ++k)
    if (std::hypot(P[0] - GS_REAL(1, k), P[1] - GS_REAL(2, k), P[2] - GS_REAL(3, k)) + 1e-6 < dmin)
      return true;
  return false;
}

}  // namespace karvo::graph
