// Point kernels of the response to an electric field and of two densities
// built on the magnetic current density tensor.
//
//   ApRDR    the current density tensor induced by dE/dt (mixed p,R
//            polarisability density) from D^(R)0 (DR_0T) or C^(R)0 (CR_0T):
//            T(j, c) = -2 sum_i (phi_i^c d_j phi_i - phi_i d_j phi_i^c);
//   JEDR     the current J_j = sum_c T(j, c) E_c of a field derivative E;
//   ANAJBDR, ANAJEDR  anapole magnetisability and polarisability densities
//            -(1/6) (|s|^2 1 - s s^T) T, s = r - R (times the frequency
//            for ANAJEDR);
//   ROEDR    the first-order density induced by an electric field;
//   AeRDR    the electric shielding density RHO_c u_j, u = s / |s|^3 about
//            the nucleus RI (zero on it);
//   MODR     the sum of the selected orbitals' values;
//   MSDDR    one component of the magnetic shielding density of the
//            nucleus RI, -(u x T(:, b))_a with u = s / (|s|^3 + 1e-9); a = b
//            = 0 the mean of the diagonal, -1 its trace, other pairs 0; T
//            the part JCMP 0..4 of the tensor, as JBDR takes it (another
//            JCMP prints "# sub. MSDDR: JCMP non permesso" and stops);
//   TFJDR, TFJDRD  Thomas-Fermi density of neutral atoms and its current.
//
// Tensors: 9 reals, or 36 with IDER, element (j, c) at j + 3c and block
// l + 1 the derivative along axis l (cdtdr.h).  Densities: RHO[c], with IDER
// the derivative along l at 3 (l + 1) + c (rho1.h).  The switch routines
// follow VESPILO.switches.USE_DM at every call.  Refusals print their
// message and stop (exit 1 where the stop is not a data code).
//
// Index base 0.  Safe on several threads at once: the work areas are per
// thread.
#pragma once

namespace karvo::current {

void ApRDR(double X, double Y, double Z, double* T, bool IDER);
void ApRDRDM(double X, double Y, double Z, double* T, bool IDER);
void ApRDRMO(double X, double Y, double Z, double* T, bool IDER);
void JEDR(double X, double Y, double Z, double* J, const double* E, bool IDER);
void ANAJBDR(double X, double Y, double Z, int METH, const double* R, double* A);
void ANAJEDR(double X, double Y, double Z, const double* R, double* A);
void ROEDR(double X, double Y, double Z, double* RHO, bool IDER);
void AeRDR(double X, double Y, double Z, double* A, const double* RI, bool IDER);
double MODR(double X, double Y, double Z);
// a, b: axis codes 1..3, or (0, 0) and (-1, -1) (see cmpab_pair, scalars.h).
double MSDDR(double X, double Y, double Z, const double* RI, int a, int b, int JCMP, int METH,
             const double* CO);
double TFJDR(double X, double Y, double Z);
void TFJDRD(double X, double Y, double Z, double* J, const double* B, bool IDER);

}  // namespace karvo::current
