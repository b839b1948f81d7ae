// Points, contour lines and reliefs of a cross-section plane carried into the
// molecular frame and drawn on the graphic file, and the two vector helpers
// the plane frames are built with.
//
// Index base: grid nodes, contour lines and their points count from 1.  A
// CONTOUR_SET array such as IX (MAXPNT, MCL) holds point p of line c at
// IX[(p - 1) + MAXPNT (c - 1)]; NPT[c - 1] is the point count of line c; a
// field F (NX, NY) holds node (i, j) at F[(i - 1) + NX (j - 1)].  A plane point
// P goes to the molecular point S = M2^T (M1^T P) (ROT2T), Q receiving the
// intermediate.
#pragma once

namespace karvo::zorvik {

// P(1) = DX + X, P(2) = DY + Y (P(3) kept); S = its molecular point.  MODE 3
// starts a polyline at S, MODE 2 draws to S with CODE and VAL, any other
// MODE draws nothing.
void PUNTO3D(double X, double Y, int MODE, const double* M1, const double* M2, double* P, double* Q,
             double* S, double DX, double DY, int CODE, double VAL);
// Line LINE of a contour set drawn as a closed polyline through the nodes of
// its cells; point p draws with CODES(p, LINE) and VAL.
void CURVA3D(const int* NPT, int LINE, double* P, double X0, double Y0, const int* IX, const int* IY,
             int MAXPNT, double H, const double* M1, const double* M2, double* Q, double* S,
             const int* CODES, double VAL);
// The field as a relief mesh: node (i, j) at (X0 + i H, Y0 + j H, 10 F(i, j)),
// lines along y, then along x, drawn with CODE.
void GRAFICO3D(const double* F, int NX, int NY, double H, const double* M1, const double* M2,
               double* Q, double* S, double X0, double Y0, int CODE);
// SP = A . B over N components (0 for N <= 0).
void PSCAL(const double* A, const double* B, double& SP, int N);
// V /= |V| over N components; a zero vector is left as it is.
void NORMA(double* V, int N);

}  // namespace karvo::zorvik
