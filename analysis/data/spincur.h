// Spin current density of unrestricted data whose spins are quantized along
// an axis Q, at a point.  Two terms:
//   Zeeman, from the gradient of the spin density S: J = grad S x q;
//   spin-orbit, from S and the nuclear electric field E = sum_A Z_A d_A/|d_A|^3,
//   d_A = r - R_A: J = (S/2) q x E;
// and their sum, the spin-orbit term over c^2.
//
// Index base 0.  T: 9 reals, an antisymmetric 3x3 matrix column by column,
// 36 with IDER (blocks value, d/dx, d/dy, d/dz); J = T q: 3 reals, 12 with
// IDER.  Q (3 reals) comes back as q = Q / |Q|^3 (a unit axis is unchanged).
// A nucleus contributes no field at its own position.
#pragma once

namespace karvo::data {

// Zeeman term: density matrices (URODRDM) when USE_DM is set, else UJSDRMO.
void UJSDRDM(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);
// Zeeman term from the selected occupied orbitals.
void UJSDRMO(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);
// Zeeman term from the density matrices whatever USE_DM is.
void UJSDRQ(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);
// Spin-orbit term; S by URODRX.
void UJSPCDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);
// Zeeman plus spin-orbit / c^2, both with the same q.
void UJSDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER);

}  // namespace karvo::data
