// The basin integration loop that every WESKAR driver runs: one Becke cell
// per counted atom (and one for an extra centre), the Gauss-Chebyshev radial
// grid mapped onto the cell's radius rm, a Lebedev grid on every shell, and
// the Becke weight of the cell at every point.  The integrand is a block
// kernel: it receives the points of a block with their full weights
// (radial x angular x Becke) and adds its weighted components to the
// block's sums.  The points of all counted cells, cell after cell, go
// through one loop of point_blocks; a block that straddles cells hands
// each cell's piece apart, and a cell's value sums its pieces in block
// order, so the values do not depend on the thread count.
//
// Cells count from 0; cell NATOM is the extra centre.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace karvo::weskar {

struct CellPoints {
  int np = 0;
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  const double* w = nullptr;  // full quadrature weight of each point
};

struct Cell {
  int index = 0;
  std::string symbol;  // the atom's 6 characters, "ORIGIN" for the extra centre
  double centre[3] = {0.0, 0.0, 0.0};
  double rm = 0.0;
  int mult = 1;  // AUNIQ factor (1 without the skip)
};

struct CellLoop {
  int BCKtype = 0;
  bool skip_equivalent = true;      // leave out AUNIQ 0 cells, multiplicity from AUNIQ
  const double* extra = nullptr;    // an extra centre, its cell after the atoms
  int only = -1;                    // when >= 0, that cell alone
};

// sums[c] += sum over the block's points of w f_c; called on the block's
// thread, may keep per-thread scratch, must not allocate per point.
using BlockKernel = std::function<void(const CellPoints&, double* sums)>;
using CellReport = std::function<void(const Cell&, const double* values)>;

void integrate_cells(const CellLoop& loop, int ncomp, const BlockKernel& kernel,
                     const CellReport& report);

// R_ORIGIN as an extra centre, or null when it lies on an atom (squared
// distance below 1e-10).
const double* extra_centre(const double* R0);

// Stops naming the quantity when v is not finite.
void check_finite(double v, const std::string& quantity);

}  // namespace karvo::weskar
