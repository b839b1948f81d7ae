// Zero-order electron density at a point, with derivatives up to third
// order, by the density-matrix route (names ending DM) or the MO route.
// Index base 0 as in vespilo.h.  RHO and SPIN hold NCOMP_OF_DERIV[DERIV]
// components in the order of gauval.h; components above DERIV are left as
// they were.  Closed-shell matrices and orbitals are those of one spin; the
// closed-shell kernels count both.  Every kernel calls GAUVAL once.
#pragma once

namespace karvo::data {

// Closed shell.
double RODRDM(double X, double Y, double Z, double* RHO, int DERIV);
double RODRMO(double X, double Y, double Z, double* RHO, int DERIV);
// Unrestricted: RHO = alpha + beta, SPIN = alpha - beta.
void URODRDM(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV);
void URODR(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV);
// Route chosen by VESPILO.switches.USE_DM at every call.
double RODR(double X, double Y, double Z, double* RHO, int DERIV);
void URODRX(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV);
// Laplacian of the total density, either kind of data.  The DERIV 2 result
// it was taken from stays in KERNEL_SCRATCH.rhox (and .spinx).
double RODRX(double X, double Y, double Z);

}  // namespace karvo::data
