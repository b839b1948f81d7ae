// Second-order magnetic density rho11 at a point, closed shell, MO route:
// for a field along B (not normalised), 2 sum over the selected occupied
// orbitals k of V_k^2, with
//   V_k = B . (psi^L_k + d x psi^P_k),
// psi^L_k,c and psi^P_k,c the orbitals of the first-order coefficients
// CL_PT and CP_PT, and d the gauge origin: CO for METH 0, the point itself
// for METH 1.
//
// Index base 0; components in the order of gauval.h.
#pragma once

namespace karvo::current {

// RHO11 receives 1, 4 or 10 components for DERIV 0, 1, 2; returns RHO11[0].
// CO is read for METH 0 only.  Stops: data not closed shell (exit 1);
// DERIV outside 0..2 or METH outside 0..1 (exit 1); CL_PT or CP_PT not
// loaded, with the tensor dispatcher's messages (exit 23, 28).
double RODR11(double X, double Y, double Z, double* RHO11, const double* B, int METH,
              const double* CO, int DERIV);

// OUT[0] the value, OUT[1..3] its gradient by central differences over
// NPTS = 2 or 4 points per axis; another NPTS stops with exit 2.
double RODR11N(double X, double Y, double Z, double* OUT, const double* B, int METH,
               const double* CO, int NPTS);

}  // namespace karvo::current
