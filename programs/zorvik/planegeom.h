// The frame of a cross-section plane: the bond (or the field) along z, the
// plane grid in x and y.  Shared by the bond current strength and the J-map
// programs.
//
// 3x3 matrices are stored column by column: element (i, j), counted from 1,
// at A[(i - 1) + 3 (j - 1)].  Points and directions are 3 reals (bohr).
#pragma once

namespace karvo::zorvik {

// A and B such that B A (X, Y, Z) = (0, 0, X^2 + Y^2 + Z^2): A turns about z,
// B about x.  B is a rotation only for a unit direction.
void ROTZDIR(double X, double Y, double Z, double* A, double* B);
// W = M1 P, Q = M2 W.
void ROT2(const double* M1, const double* M2, const double* P, double* W, double* Q);
// W = M1^T P, Q = M2^T W; with (B, A) it undoes ROT2 with (A, B).
void ROT2T(const double* M1, const double* M2, const double* P, double* W, double* Q);
// The cube centred on the midpoint of P1 P2, of half side F times the largest
// coordinate difference of the midpoint from P1.
void CUBOMED(const double* P1, const double* P2, double* LO, double* HI, double F);
// Fraction of the bond P1 P2 at which the plane crosses it: the projection on
// the bond of the status-0 point of the stagnation-graph arrays nearest to the
// bond axis; 0.5 when there is none or it projects at or behind P1.
double FRAZLEG(const double* P1, const double* P2);

}  // namespace karvo::zorvik
