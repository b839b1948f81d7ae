// The saddle between two contour domains of the plane grid and the
// separation line through it.  Grid, node positions and CONTOUR_SET layout
// as in contours.h and extrema.h; a set's flags FL (MAXPNT, MCL) go with its
// points, 0 marking a point not to be used.
#pragma once

namespace karvo::zorvik {

// Crosses the flagged points of set X (zero lines of GX) with those of set Y
// (zero lines of GY), drops crossings within 4 H of a kept extremum or less
// than 2 cells from the rim, keeps the one nearest extremum K, fits a
// quadratic over the 5 x 5 cells around it and, for a saddle, marks it
// (code 10, 0.05) and appends the two steepest-path branches from it to
// sets X and Y (at most CONTOUR_MCL lines each), each ending on line E of the
// border set or at the rim.  S(3) is the plane height; on return D holds the
// saddle in the molecular frame (ROT2T with B, A), C the intermediate, S(1..2)
// the last position of branch 2.  Failures are written and leave the sets.
void insella(const double* Z, const double* GX, const double* GY, int NX, int NY, int MAXPNT,
             int& NCLX, int* NPTX, int* IXX, int* IYX, int* FLX, int& NCLY, int* NPTY, int* IXY,
             int* IYY, int* FLY, int NEX, const int* KEEP, const double* XE, const double* YE,
             const double* VE, double X0, double Y0, double H, int K, double* S, const double* B,
             const double* A, double* C, double* D, int E, const int* NPTB, const int* IXB,
             const int* IYB);

// The least-squares fit dz = s1 i^2 + s2 j^2 + s3 i j + s4 i + s5 j of
// Z(I0 + i, J0 + j) - Z(I0, J0) over i, j = -2..2; returns the determinant
// of its normal matrix.
double saddle_fit(const double* Z, int NX, int I0, int J0, double* s);

}  // namespace karvo::zorvik
