// Current density of a closed-shell wavefunction computed in a finite
// magnetic field: complex occupied orbitals R + i I (C0 and C0IMM, the
// imaginary parts from fort.38), the field B = B_STRONG of fort.38.
//
// J = JP + JD with the gauge origin d: d = 0 for METH 0 (and every METH
// other than 1), d = the point for METH 1, which adds the term of the
// linear-momentum response (CP_PT and its imaginary part CP_PTI, fort.28
// and fort.39):
//   JP_c = 2 sum (R dI/dc - I dR/dc) + sum_q A(c, q) d_q,
//   A(c, q) = sum (R dPR_q/dc + I dPI_q/dc - PR_q dR/dc - PI_q dI/dc),
//   JD = F (r - d) x B, F = sum (R^2 + I^2),
// sums over the selected occupied orbitals.  JCMP 0 J, 1 JP, 2 JD.  J holds
// 3 reals, or 12 with IDER (J, dJ/dx, dJ/dy, dJ/dz).  With DUE_D each block
// loses its component along B (not when B = 0).
//
// Stops, in this order: data not closed shell (exit 1); no fort.38 (1); METH
// not 0 and no fort.39 (2), then no C^(P+1)T (28); JCMP outside 0..2 (1).
//
// Index base 0; work areas per thread.
#pragma once

namespace karvo::current {

void JDRB(double X, double Y, double Z, double* J, int JCMP, int METH, bool IDER);

}  // namespace karvo::current
