// Contour lines of a field on the plane grid, followed cell by cell: stored
// as lists of cells (curliv) or drawn on the graphic file (curliv3D).
//
// Index base as in projections.h: node (i, j) of F (NX, NY) at
// F[(i - 1) + NX (j - 1)]; cell (i, j) is named by its lower-left node.  A
// CONTOUR_SET is NCL, NPT (MCL) and IX, IY (MAXPNT, MCL): point p of line c
// is the cell (IX, IY)[(p - 1) + MAXPNT (c - 1)]; NPT is the point count of a
// closed line and 0 for a line that did not close.  MARK (NX, NY) is the
// caller's work area, one flag per cell.
#pragma once
#include <string>

namespace karvo::zorvik {

// The program's contour-set capacities.
inline constexpr int CONTOUR_MAXPNT = 20000;
inline constexpr int CONTOUR_MCL = 100;
// The level of the zero lines of the derivative grids: 1e-9 as a single-
// precision constant.
inline constexpr double DERIVATIVE_ZERO_LEVEL = double(1e-9f);

// One contour set at the program's capacities (some 24 MB: allocate it on
// the heap).  FL is per point: the drawing code of a level line, the use
// flag of a derivative zero line (0: not to be used).
struct ContourSet {
  int NCL = 0;
  int NPT[CONTOUR_MCL] = {};
  int IX[CONTOUR_MAXPNT * CONTOUR_MCL] = {};
  int IY[CONTOUR_MAXPNT * CONTOUR_MCL] = {};
  int FL[CONTOUR_MAXPNT * CONTOUR_MCL] = {};
};

// The lines of every level of LEV (NLEV), numbered on from 1 across levels.
// H only sets the sub-cell resolution.  IPR 3 writes the trace lines.  More
// than MCL lines, or a line of more than MAXPNT cells, stops the run (exit 1).
void curliv(const double* F, int* MARK, int NX, int NY, const double* LEV, int NLEV, double H,
            int& NCL, int* NPT, int* IX, int* IY, int MAXPNT, int MCL, int IPR);

// The same lines drawn through PUNTO3D with CODE and 0.8, node (i, j) at
// (X0 + i H, Y0 + j H) of the plane P (its third component the height);
// levels below 0 dashed.
void curliv3D(const double* F, int* MARK, int NX, int NY, const double* LEV, int NLEV, double H,
              const double* M1, const double* M2, double* P, double* Q, double* S, double X0,
              double Y0, int CODE, int IPR);

// How a line ended, for its trace line.
enum class LineEnd { Closed, Open, Lost, TooLong };
// The trace line (without newline) of a line of level Y ended after K cells,
// started in cell (I0, J0).
std::string contour_trace_line(LineEnd end, double Y, int K, int I0, int J0);

}  // namespace karvo::zorvik
