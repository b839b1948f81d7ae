// First-order electron densities of a closed-shell molecule at a point: the
// response to an electric field along x, y, z (R perturbation, frequency
// component +1) from the density matrices DR_PS or the coefficients CR_PS,
// and the product of the unperturbed orbitals with the C^(L)0 orbitals
// (CL_0S).  The caller chooses between ROEDRDM and ROEDRMO by USE_DM.
//
// Index base 0.  RHO: 3 reals, RHO[c] for field direction c; with IDER 12,
// the derivative along axis l of RHO[c] at 3 (l + 1) + c.  Only RHO[0..2]
// are written without IDER.
#pragma once

namespace karvo::data {

void ROEDRDM(double X, double Y, double Z, double* RHO, bool IDER);
void ROEDRMO(double X, double Y, double Z, double* RHO, bool IDER);
void JL0DRMO(double X, double Y, double Z, double* RHO, bool IDER);

// RHO[c] = f sum over basis pairs of D_c(mu, nu) chi_mu chi_nu, D_c the
// symmetric matrix c of D (3 packed triangles), on the basis values at hand
// (GAUVAL with 1 component, or 4 with IDER); RHO as above, all of it written.
void pair_density(const double* D, double f, bool IDER, double* RHO);

// K(j, c) = (r - R)_j RHO[c] at j + 3c, 9 reals; with IDER 36, block l + 1
// its derivative along axis l.  The density comes from JL0DRMO, ROEDRDM and
// ROEDRMO respectively.
void TENS_JL0(double X, double Y, double Z, double* K, const double* R, bool IDER);
void TENS_RODM(double X, double Y, double Z, double* K, const double* R, bool IDER);
void TENS_ROMO(double X, double Y, double Z, double* K, const double* R, bool IDER);

// Moves Y to the nearest point of G[0] Y[0] + ... + G[7] Y[7] + G[8] = 0;
// METH >= 1100 uses the first two components only.  Where G vanishes on
// the components used, Y is left as it is.
void PROJCOND(const double* G, double* Y, int METH);

}  // namespace karvo::data
