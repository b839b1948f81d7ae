// Search for the stagnation points of a current density in a box of the
// field frame (z along B): a Newton-Raphson iteration from every grid point
// with electron density, first in the plane perpendicular to B on the two
// in-plane components (pseudo stagnation graph), then, for the stagnation
// graph proper, on the whole vector.  Converged points go to GS_ARRAYS with
// the eigen-analysis of their Jacobian and their class.
//
// NPTSF: >= 1 induced current with a numerical Jacobian over NPTSF points,
// 0 analytical Jacobian, -1 strong-field current (B and METH are replaced by
// the normalised strong field and 0), -2 spin current about the axis B.
// Each walk has DUE_D of its own (on in the plane, off for the whole vector;
// data::DueDWalk), so the walks run on every core; the points are then taken
// in the order of the starts, as a serial search takes them.  VESPILO's DUE_D
// is left as it was.  Index base 1 as in gs_arrays.h.
#pragma once

namespace karvo::graph {

// Start points of one search at most (a Newton-Raphson run may start from
// each): a box past it, or one whose count is not finite, is refused before
// the search.
inline constexpr long long GS_MAX_STARTS = 100000000;
// Set by a fuzz target: the search ends, with no point, once its start
// points are counted and checked.
inline bool GS_COUNT_ONLY = false;

void Fai_GS(int NMAX, double EPS_RANK, const double* LOW, const double* UP, double HX, double HY,
            double HZ, double* B, int JCMP, int& METH, const double* CO, double THR, int MAXIT,
            double DMIN, int VERB, int NPTSF, double EPS_GAU);

}  // namespace karvo::graph
