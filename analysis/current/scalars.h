// Quantities derived from the current density tensor at a point: the
// scalars selected by KVAR of the tensor T or of its vorticity tensor V, the
// vorticity tensor and vector, and the force density with its divergence.
//
// Every routine evaluates the tensor once through CDTDR with the caller's
// METH and CO (which it passes through unchanged) and works on the part
// that JCMP selects, block by block: 0 TA + TB, 1 TA, 2 TB, 3 the symmetric
// and 4 the antisymmetric part of TA + TB (as JBDR).  Another JCMP prints
// "# sub. <routine>: JCMP non permesso" with the code and stops, exit 1.
//
// Index base 0; a 3 x 3 tensor is nine reals column by column, element
// (i, j) the component i of the current induced by a unit field along j.
// The tensors live in per-thread storage, overwritten by every call; no
// result depends on an earlier call.
#pragma once

namespace karvo::current {

// KVAR codes; a negative code gives the same number (the caller takes the
// square root of it).  OJSCAL and OVSCAL know 1..3, AACID and AAVT 0..6.
enum Kvar : int {
  KVAR_TRACE = 1,
  KVAR_DET = 2,
  KVAR_MEANSQ = 3,
  KVAR_ACID = 0,     // ACID (square root taken) or AVT (not taken)
  KVAR_VAR = 1,      // variance of the eigenvalues
  KVAR_TAU = 2,      // pseudo-variance tr(M^2)/3 - (tr M / 3)^2
  KVAR_VAR_SYM = 3,  // variance of the symmetric part
  KVAR_VAR_ASY = 4,  // variance of the antisymmetric part
  KVAR_M12 = 5,      // mixed third moment of the eigenvalues
  KVAR_M30 = 6,      // third central moment of the eigenvalues
};

// CMPAB, the tensor-component codes of the component suffixes: 1 xx, 2 xy,
// 3 xz, 4 yx, 5 yy, 6 yz, 7 zx, 8 zy, 9 zz, 10 av (mean of the diagonal),
// 11 tr (trace).
enum Cmpab : int {
  CMPAB_XX = 1, CMPAB_XY, CMPAB_XZ,
  CMPAB_YX, CMPAB_YY, CMPAB_YZ,
  CMPAB_ZX, CMPAB_ZY, CMPAB_ZZ,
  CMPAB_AV, CMPAB_TR,
};

// The (a, b) pair of a CMPAB code as the single-component kernels take it:
// axis codes x = 1, y = 2, z = 3 (codes, not indices), av (0, 0), tr
// (-1, -1).  False, pair untouched, for a code outside 1..11.
constexpr bool cmpab_pair(int code, int& a, int& b) {
  if (code < 1 || code > 11) return false;
  if (code == CMPAB_AV) {
    a = b = 0;
  } else if (code == CMPAB_TR) {
    a = b = -1;
  } else {
    a = (code - 1) / 3 + 1;
    b = (code - 1) % 3 + 1;
  }
  return true;
}

// Scalar of T: |KVAR| 1 trace, 2 determinant, 3 sum of the squares / 3;
// another code prints " OJSCAL: KVAR non valido" and KVAR, exit 1.
double OJSCAL(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR);
// The same of V, the trace divided by the speed of light (a.u.).
double OVSCAL(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR);
// Anisotropy and moment scalars of T by |KVAR| 0..6 (Kvar); |KVAR| > 6
// prints " AACID: KVAR non valido" and KVAR, exit 1.
double AACID(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR);
// The same of V (code 0 without the square root).
double AAVT(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR);

// Vorticity tensor: column j of V is the curl of column j of T.
void VDR(double X, double Y, double Z, double* V, int JCMP, int METH, double* CO);
// Vorticity vector W = V B; with VESPILO.params.DUE_D it loses its
// component along B (B taken as a unit vector).
void VDOTB(double X, double Y, double Z, double* W, const double* B, int JCMP, int METH,
           double* CO);
// Force density F_i = eps_ijk T(j, k) / 12: 3 reals, or with IDER 12 (F,
// then dF/dx, dF/dy, dF/dz).  Returns div F with IDER, else 0.
double FDENDR(double X, double Y, double Z, double* F, int JCMP, int METH, double* CO,
              bool IDER);

}  // namespace karvo::current
