// MEMDP density tensors: the densities whose integrals are the mixed
// electric-magnetic dipole polarisability and the electric dipole
// polarisabilities, each from one stored first-order quantity (s = r - R,
// l_j f = (s x grad f)_j; sums over all basis pairs on the density-matrix
// route, over the selected occupied orbitals on the MO route):
//
//   k_lP  KlPDR  DP_MT / CP_MT   K(j, c) = sum_i phi_i l_j phi_i^c - phi_i^c l_j phi_i
//   k_lR  KlRDR  DR_0T / CR_0T   the same with the R0 data
//   k_pL  KpLDR  DL_MT / CL_MT   K(j, c) = -sum_i (phi_i^c d_j phi_i - phi_i d_j phi_i^c)
//   k_rL  KrLDR  DL_0S / CL_0S   s_j rho^c, rho^c = 2 sum_i phi_i phi_i^c
//   a_pP  ApPDR  DP_MT / CP_MT   +2 sum_i (phi_i^c d_j phi_i - phi_i d_j phi_i^c)
//   a_rP  ArPDR  DP_0S / CP_0S   s_j rho^c, rho^c = -4 sum_i phi_i phi_i^c
//   a_rR  ArRDR  DR_PS / CR_PS   s_j rho^c, rho^c the electric first-order density
//   ORDDR  0.5 w (tr k_pL + tr k_lP about the L origin), w the frequency.
//
// The density-matrix kernels use the antisymmetric extension of the T
// matrices and the symmetric one of the S matrices; both routes agree when
// the matrices are built from the coefficients, D = sum_i C0 C^c^T - C^c C0^T
// (T) or + (S).  The two k_lR kernels take the same sign, so that one
// loaded state gives one density on either route.
//
// Tensors as in efield.h (9 reals, or 36 with IDER).  k_lP and k_lR refuse
// IDER; ArPDRDM with IDER prints a notice per basis pair and leaves the
// derivative blocks zero.  Index base 0; work areas per thread.
#pragma once

namespace karvo::current {

void KlPDR(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KlPDRDM(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KlPDRMO(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KlRDR(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KlRDRDM(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KlRDRMO(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KpLDR(double X, double Y, double Z, double* K, bool IDER);
void KpLDRDM(double X, double Y, double Z, double* K, bool IDER);
void KpLDRMO(double X, double Y, double Z, double* K, bool IDER);
void KrLDR(double X, double Y, double Z, double* K, const double* R, bool IDER);
void KrLDRDM(double X, double Y, double Z, double* K, const double* R, bool IDER);
void ApPDR(double X, double Y, double Z, double* A, bool IDER);
void ApPDRDM(double X, double Y, double Z, double* A, bool IDER);
void ApPDRMO(double X, double Y, double Z, double* A, bool IDER);
void ArPDR(double X, double Y, double Z, double* A, const double* R, bool IDER);
void ArPDRDM(double X, double Y, double Z, double* A, const double* R, bool IDER);
void ArPDRMO(double X, double Y, double Z, double* A, const double* R, bool IDER);
void ArRDR(double X, double Y, double Z, double* A, const double* R, bool IDER);
double ORDDR(double X, double Y, double Z);

}  // namespace karvo::current
