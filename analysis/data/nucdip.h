// Current density carried by the electron density in the field of the
// nuclear magnetic dipoles: each nucleus A contributes the vector potential
// v_A = mu_A (n x s) / |s|^3, s = r - R_A, n = (1, 1, 1), mu_A the moment of
// its reference isotope (nuclear magnetons), and T(j, c) = RHO sum_A v_A,j in
// every column c.  J = T q.
//
// Index base 0.  T: 9 reals (3x3, column by column), 36 with IDER (blocks
// value, d/dx, d/dy, d/dz); J: 3 reals, 12 with IDER.  Q (3 reals) is the
// caller's direction and comes back as q = Q / |Q|^3 (a unit Q is
// unchanged).  A nucleus contributes nothing at its own position.
#pragma once

namespace karvo::data {

// Closed shell, density by RODR.
void JNLDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);
// Unrestricted, total density by URODRX.
void UJNLDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);

}  // namespace karvo::data
