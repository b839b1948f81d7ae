// Electron density of a wavefunction computed in a finite magnetic field:
// complex occupied orbitals, real parts in C0 and imaginary parts in C0IMM
// (read from fort.38), |psi|^2 = Re^2 + Im^2.  MO route only.
//
// Index base 0.  RHO and SPIN hold NCOMP_OF_DERIV[DERIV] components in the
// order of gauval.h; components above DERIV are left as they were.
#pragma once

namespace karvo::data {

// Closed shell: total density (both spins); returns RHO[0].
double RODRB(double X, double Y, double Z, double* RHO, int DERIV);
// Unrestricted: RHO = alpha + beta, SPIN = alpha - beta.
void URODRB(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV);

}  // namespace karvo::data
