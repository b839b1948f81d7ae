// Current density induced at a point by a uniform magnetic field B, from
// the tensor of CDTDR reduced to one of its parts.
//
// JCMP: 0 T = TA + TB, 1 TA, 2 TB, 3 (T + T^t)/2, 4 (T - T^t)/2, each 3x3
// block taken separately.  J holds 3 reals, or 12 with derivatives: J, then
// dJ/dx, dJ/dy, dJ/dz (3 each).  With VESPILO.params.DUE_D every block
// loses its component along B (B is taken to be a unit vector).
// Index base 0; the tensor buffers are per thread.
#pragma once

namespace karvo::current {

enum Jcmp : int { JCMP_TOT = 0, JCMP_ROT = 1, JCMP_TRA = 2, JCMP_SYM = 3, JCMP_ASY = 4 };

// J = T B at (X, Y, Z); METH, CO and IDER go to CDTDR unchanged.
void JBDR(double X, double Y, double Z, double* J, const double* B, int JCMP, int METH,
          double* CO, bool IDER);

// JBDR with its gradient by finite differences of JBDR over NPTS = 2
// (central) or 4 (five-point) points per axis; J holds 12 reals.  Every
// evaluation starts from the caller's CO.
void JBDRN(double X, double Y, double Z, double* J, const double* B, int JCMP, int METH,
           double* CO, int NPTS);

}  // namespace karvo::current
