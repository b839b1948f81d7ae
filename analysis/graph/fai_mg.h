// Search for the critical points of a field in a box of the molecular frame:
// the zeros of the gradient of a scalar (electron density by default, spin
// density, rho11, the Laplacian with its sign reversed) or of a vector field
// (force density, J^dE/dt, J^B).  A Newton-Raphson walk starts from every
// node of the box grid (x outermost); each converged point farther than DMIN
// from those held goes to GS_ARRAYS with the eigen-analysis of the field's
// Jacobian there and its class (mg_point_class).  The report goes to
// standard output.
//
// The first field flag set among FRZD, JB, JEP, LAPL, RO11, SRHO chooses the
// field; none set, the density gradient.  DIAG 1 takes the symmetric
// eigen-solver (read from the lower triangle), 2 the general 3x3 one.
// For the densities (rho and the spin density) each nucleus inside the box
// is one more start after the grid's nodes.  The walks run on every core;
// the points are then taken in the order of the starts (the duplicate test
// depends on it), so the arrays and the report are those of a serial search.
// Index base 1 as in gs_arrays.h.
#pragma once

namespace karvo::graph {

// Step search along the Newton step (density gradient and J^B), and the
// Halley correction (density gradient only).  The caller sets them.
inline bool BACK_TRACING = false;
inline bool HALLEY_METHOD = false;

void Fai_MG(int NMAX, double EPS_RANK, const double* LOW, const double* UP, double HX, double HY,
            double HZ, double CONV, int MAXIT, double DMIN, int PRINT, bool RO11, bool FRZD,
            bool JEP, bool JB, bool LAPL, bool SRHO, const double* VEC, int JCMP, int METH,
            const double* CO, int DIAG, double EPS_GAU);

}  // namespace karvo::graph
