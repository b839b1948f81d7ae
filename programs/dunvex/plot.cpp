// The stagnation points drawn by class and counted by rank and signature.
#include <cmath>
#include <string>

#include "analysis/data/geometry.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "programs/dunvex/dunvex.h"
#include "runtime/format.h"

namespace karvo::dunvex {

namespace {

using graph::GS_INT;
using graph::GS_REAL;
using graph::GS_VEC;

// Two eigenvalues closer than this are drawn as one degenerate pair.
constexpr double kDegenerate = 1e-6;

// Local copy of point k, counted from 1. The eigenvalues w and eigenvectors v also count from 1,
// leaving slot 0 unset. GS_VEC holds the three vectors end to end: vector 2 starts at element 3 *
// 1 + 0 + 1 = 4.
struct Point {
  double p[3], w[4], v[4][3];
  explicit Point(int k) {
    for (int c = 0; c < 3; ++c) {
      p[c] = GS_REAL(c + 1, k);
      w[c + 1] = GS_REAL(4 + c, k);
      for (int r = 0; r < 3; ++r) v[c + 1][r] = GS_VEC(3 * c + r + 1, k);
    }
  }
};

// Draws with pen moves: code 0 goes to a position without a stroke, another code draws to it. The
// size and the zero threshold are fixed for the whole plot.
class Painter {
 public:
  Painter(double cross, double eps_rank) : cross_(cross), eps_(eps_rank), lv_(40.0 * cross) {
    // Steps of 1/21 turn over 22 vertices make the last one, k = 21, fall on the first again,
    // which closes the ring.
    for (int k = 0; k < 22; ++k) {
      const double a = 2.0 * M_PI * k / 21.0;
      circle_[k][0] = cross * std::cos(a);
      circle_[k][1] = cross * std::sin(a);
      circle_[k][2] = 0.0;
    }
  }
  static void dot(const Point& q, int code, double value) { graphics::PRIM3D(q.p[0], q.p[1], q.p[2], code, value); }
  // One stroke along eigenvector e, centred on the point, from +cross_ to -cross_ times the
  // vector.
  void cross(const Point& q, int e, int code, double value) const {
    const double* v = q.v[e];
    graphics::PRIM3D(q.p[0] + cross_ * v[0], q.p[1] + cross_ * v[1], q.p[2] + cross_ * v[2], 0, 0.0);
    graphics::PRIM3D(q.p[0] - cross_ * v[0], q.p[1] - cross_ * v[1], q.p[2] - cross_ * v[2], code, value);
  }
  // An eigenvalue within eps_ of zero counts as neither sign and gets code 7 at half the value.
  void three_way(const Point& q, int e) const {
    const double w = q.w[e];
    if (w < -eps_) cross(q, e, 1, lv_);
    else if (w > eps_) cross(q, e, 3, lv_);
    else cross(q, e, 7, lv_ / 2.0);
  }
  // The sign as the single-precision eigenvalue has it.
  void by_sign(const Point& q, int e) const { cross(q, e, float(q.w[e]) >= 0.0f ? 3 : 1, lv_); }
  // DCs2RxRz has to be called before the loop: ROTVEC is given only the flat circle, not the
  // direction it must be turned to.
  void ring(const Point& q, int e, int code) const {
    const double* a = q.v[e];
    data::DCs2RxRz(a[0], a[1], a[2]);
    for (int k = 0; k < 22; ++k) {
      double r[3];
      data::ROTVEC(circle_[k], r);
      graphics::PRIM3D(q.p[0] + r[0], q.p[1] + r[1], q.p[2] + r[2], k == 0 ? 0 : code, lv_);
    }
  }
  double lv() const { return lv_; }

 private:
  double cross_, eps_, lv_;
  double circle_[22][3];
};

// The classes drawn and counted, in the order of their counters.
const int kClasses[10] = {0, 20, -31, 31, 200, -300, 300, 299, -399, 399};

int class_index(int code) {
  for (int r = 0; r < 10; ++r)
    if (kClasses[r] == code) return r;
  return -1;
}

// A plain difference, not an absolute one, so the larger value goes first; a pair with a below b
// would count as degenerate whatever its distance.
bool degenerate(double a, double b) { return a - b < kDegenerate; }

}  // namespace

void DUNVEX_PLOT(double CROSS, double BALL, double EPSI_RANK) {
  rt::fput("(A,F9.4)", "| CROSS SIZE     ", CROSS);
  rt::fput("(A,F9.4)", "| DOT RADIUS     ", BALL);
  rt::fput("(A)", "| eigenvalue < 0 = red");
  rt::fput("(A)", "| eigenvalue > 0 = blue");
  const Painter pen(CROSS, EPSI_RANK);
  int all[10] = {}, good[10] = {}, M = 0;
  const int N = graph::GS_ARRAYS.NGS;
  for (int k = 1; k <= N; ++k) {
    const int code = GS_INT(1, k);
    const int row = class_index(code);
    // Codes outside the table are neither drawn nor put in a row, yet they stay in the N of the
    // "found" line.
    if (row < 0) continue;
    const Point q(k);
    ++all[row];
    // A nonzero second integer keeps the point in all but out of good and M, and it is drawn as a
    // plain dot whatever its class.
    if (GS_INT(2, k) != 0) {
      Painter::dot(q, 14, BALL);
      continue;
    }
    ++good[row];
    ++M;
    const bool saddle = code == 20 || code == -31 || code == 31;
    if (code == 0) {
      Painter::dot(q, 12, 2.0 * BALL);
    } else if (saddle && CROSS <= 0.0) {
      // Tested ahead of the cross branches, so a zero or negative CROSS turns the saddles into
      // dots.
      Painter::dot(q, 10, BALL);
    } else if (code == 20) {
      // Only directions 1 and 3 are drawn for this class; direction 2 is left out.
      pen.three_way(q, 1);
      pen.three_way(q, 3);
    } else if (code == -31) {
      // Distinct eigenvalues give three strokes. When 2 and 3 coincide, their directions within
      // the plane are arbitrary, so a ring about vector 1 stands for both.
      if (!degenerate(q.w[2], q.w[3])) {
        for (int e = 1; e <= 3; ++e) pen.by_sign(q, e);
      } else {
        pen.cross(q, 1, 3, pen.lv());
        pen.ring(q, 1, 1);
      }
    } else if (code == 31) {
      // The mirror case: 1 and 2 are the pair, and vector 3 is the axis of the ring.
      if (!degenerate(q.w[1], q.w[2])) {
        for (int e = 1; e <= 3; ++e) pen.by_sign(q, e);
      } else {
        pen.cross(q, 3, 1, pen.lv());
        pen.ring(q, 3, 3);
      }
    } else if (code == 200 || code == -300 || code == 300) {
      Painter::dot(q, 8, BALL);
    } else {
      Painter::dot(q, 9, BALL);
    }
  }
  rt::fput("(A,2I6,A)", "| found", N, M, " critical points");
  struct Line {
    const char* text;
    int row;  // -1: always 0 0
  };
  static const Line lines[16] = {
      {"    (0, 0) bps", 0},   {" RR (1,-1) ", -1},     {" RR (1,+1) ", -1},     {" RR (2,-2) ", -1},
      {" RR (2,+2) ", -1},     {" RR (2, 0) sads", 1},  {" RR (3,-1) sads", 2},  {" RR (3,+1) sads", 3},
      {" RR (3,-3) ", -1},     {" RR (3,+3) ", -1},     {" RC (2, 0) para", 4},  {" RC (3,-1) para", 5},
      {" RC (3,+1) para", 6},  {" RC (2, 0) dia", 7},   {" RC (3,-1) dia", 8},   {" RC (3,+1) dia", 9},
  };
  // Rows without a class print 0 0, so the census has sixteen lines for whatever was found.
  for (const Line& l : lines)
    rt::fput("(A,2I6,A)", "| plotd", l.row < 0 ? 0 : all[l.row], l.row < 0 ? 0 : good[l.row], l.text);
}

}  // namespace karvo::dunvex
