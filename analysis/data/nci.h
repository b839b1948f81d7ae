// Fields derived from the zero-order density at a point: the Laplacian with
// its finite-difference gradient and Hessian, the non-covalent interaction
// index and the gradient-expansion kinetic energy density.  Densities come
// from density.h, route by USE_DM; unrestricted data use the total density.
// Component order of gauval.h, index base 0.
#pragma once

namespace karvo::data {

// OUT[0] the Laplacian L, OUT[1..3] its gradient; with DERIV 2 also
// OUT[4..9] its second derivatives xx, yy, zz, xy, xz, yz.  Returns L.
double LAPRDN(double X, double Y, double Z, double* OUT, int DERIV);

// Reduced density gradient s; SL2R = rho with the sign of the middle
// eigenvalue of the density Hessian (0 when that eigenvalue is 0).  Where
// rho vanishes, s is NCI_S_MAX.
inline constexpr double NCI_S_MAX = 1e30;
double NCI(double X, double Y, double Z, double& SL2R);   // closed shell
double UNCI(double X, double Y, double Z, double& SL2R);  // unrestricted

// Kinetic energy density; 0 where rho vanishes.
double TKEDR(double X, double Y, double Z);   // closed shell
double UTKEDR(double X, double Y, double Z);  // unrestricted

}  // namespace karvo::data
