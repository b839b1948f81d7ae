// Maxima and minima of a field on the plane grid, classed red (of the current
// atom pair) or green (nearer another pair), and the central-difference
// derivative grids whose zero lines the saddle search crosses.  Grid layout
// as in contours.h; node (i, j) stands at (X0 + i H, Y0 + j H).
#pragma once

namespace karvo::zorvik {

// The program's capacity of the extremum list.
inline constexpr int EXTREMA_MAXMM = 100;

// Extrema of |F| above EMM at interior nodes (two-node border excluded), one
// per 2.01 sqrt(2) H; listed, sorted red first, reds by |V| descending.
// P(3) is read as the plane height, P(1..2) and Q, S are scratch (S keeps the
// molecular point of the last one classed).  CP(1..2) is the reference point
// c'; PMID (3, NPAIR) the pair midpoints, IPAIR the current pair.  DRAW not 0
// marks each red one on the graphic file.  More than MAXMM stops (exit 1).
void crcmm(const double* F, int NX, int NY, double H, const double* M1, const double* M2, double* P,
           double* Q, double* S, double X0, double Y0, const double* CP, double* XM, double* YM,
           double* RM, double* VM, int* FLAG, int& NRED, int& NMM, const double* PMID, int IPAIR,
           int NPAIR, int MAXMM, double EMM, int DRAW);

// DX, DY = central differences of F along x and y; the border columns of DX
// and rows of DY are 0.
void GRAD2D(const double* F, double* DX, double* DY, int NX, int NY, double H);

}  // namespace karvo::zorvik
