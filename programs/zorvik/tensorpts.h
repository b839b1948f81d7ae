// The fixed direction sets of the tensor route and the small pivoting solver
// of the saddle fit.  Shared with the J-map program.
#pragma once

namespace karvo::zorvik {

// NP directions (21, 33 or 37), one of each opposite pair, with weights that
// add up to 0.5; POINTS is 3 x NP by columns.  IP 1, 2, 3 puts the table's
// (a, b, c) on (x, y, z), (y, z, x), (z, x, y).  Any other IP, then any other
// NP, stops the run (exit 1) with nothing written.
void GETDRCS(int NP, double* POINTS, double* WEIGHTS, int IP);

// Gaussian elimination with row pivoting of A (N x N) and its M right-hand
// sides B (N x M), both by columns with leading dimension N, in place.
// Returns the determinant; stops early, with a message, once it falls below
// 1e-10 in magnitude.
double ELPIV(double* A, double* B, int N, int M);
// X (N x M) solving A X = B through ELPIV; IERR 1 for a singular matrix.
void SIS(double* A, double* X, double* B, int N, int M, int& IERR);

}  // namespace karvo::zorvik
