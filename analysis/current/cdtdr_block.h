// Current density tensor at a block of points: CDTDR's values for np points
// in one call.
//
// Layout: the tensors of point p start at TA + 36 p and TB + 36 p, each in
// the layout of cdtdr.h (element (j, c, b) of point p at 36 p + tidx(j, c, b));
// with IDER false only the first 9 reals of each point are written.
//
// The requests CDTDR checks are checked once, before the block, with the
// same messages and stops; np <= 0 does nothing, as a loop over no points.
// For the gauge methods -4..4 (both routes, closed shell and unrestricted)
// and, on the MO route, the DJZ family, the density-origin codes 9, 10,
// 100, 200, 1000, codes 12 and 13 and the projected codes 110-114 and
// 1100-1104, the basis values of the block are one matrix and the orbital
// or density-matrix sums are small matrix products with the points as the
// vector dimension (AVX2/FMA where the CPU has it, a portable path beside
// it, chosen with the basis values' path, data::set_block_path of
// gaublock.h); each point's gauge origin and tensor are then assembled by
// the per-point formulas.  Codes 14 and 150-154, 1500-1504 measure
// divergences at displaced points and run the per-point kernel point by
// point inside the block.
//
// Output keeps the order of a point loop: with R_2_D set the block appends
// one R2D record per point, in point order, after the block; the lines the
// kernels print (code 14's eight per point and the rare warnings of the
// others) come out in point order.  CDTDR_BLOCK_COLLECT gathers both for
// the caller instead, who writes them later with write_block_output, so
// that blocks evaluated by several threads are written in block order;
// inside a block of point_blocks (pointloop.h) CDTDR_BLOCK collects into
// that block's output by itself.
//
// Reentrant: every work area belongs to the calling thread and only grows.
// Index base 0.
#pragma once
#include <string>
#include <vector>

namespace karvo::current {

inline constexpr int CDT_BLOCK_STRIDE = 36;

void CDTDR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* TA, double* TB,
                 int METH, double* CO, bool IDER);

// What a block writes: R2D records (12 reals each, as CDTDR writes them)
// and printed lines, in point order.
struct CdtBlockOutput {
  std::vector<double> r2d;
  std::string text;
  void clear() {
    r2d.clear();
    text.clear();
  }
};

// As CDTDR_BLOCK, with the block's records and lines appended to out.
void CDTDR_BLOCK_COLLECT(const double* X, const double* Y, const double* Z, int np, double* TA,
                         double* TB, int METH, double* CO, bool IDER, CdtBlockOutput& out);

// Writes what a collected block holds: the lines to standard output, the
// records to unit 77.
void write_block_output(const CdtBlockOutput& out);

}  // namespace karvo::current
