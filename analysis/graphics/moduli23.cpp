/*
 * Follows the contour lines of a grid level by level and sends their points to the graphic file
 * and to the scratch file. MODULI23 prepares the work arrays once, picks a colour for each level
 * and passes both to one Tracer, whose scan starts a line in a cell not yet marked and walks it
 * from cell to cell. Inside a cell the line is located by the smallest misfit of a bilinear model
 * on the sub-grid, without solving an equation. A line that leaves the grid is taken up again from
 * its start in the other direction, so an open line can come out in two halves.
 */
#include "analysis/graphics/moduli23.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <vector>

#include "analysis/data/geometry.h"
#include "analysis/graphics/prim3d.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::graphics {

void PUNTO23(double u, double v, int KIND, double U0, double V0, double W0, int CODE,
             double VALUE) {
  // Checked first, so that a stop leaves no graphic line without its record.
  if (CURVE_SCRATCH == nullptr || !CURVE_SCRATCH->is_open()) {
    std::printf(" PUNTO23: curve scratch file not open on unit 8\n");
    rt::stop(1);
  }
  const double p[3] = {u + U0, v + V0, W0};
  double r[3];
  data::ROTVEC(p, r);
  if (KIND == 3)
    PRIM3D(r[0], r[1], r[2], 0, 0.0);
  else if (KIND == 2)
    PRIM3D(r[0], r[1], r[2], CODE, VALUE);
  // One writer for the whole run: its buffer is reused record after record.
  static thread_local rt::RecordWriter rec;
  rec.clear();
  rec.r8(r[0]).r8(r[1]).r8(r[2]).i4(KIND);
  CURVE_SCRATCH->write(rec);
}

namespace {

int partner_colour(int c, double lev) {
  switch (c) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 1;
    case 4: return 6;
    case 5: return 2;
    case 6: return std::fabs(lev) < 1e-16 ? 7 : 4;
    default: return c;
  }
}

// Strict, so a level equal to a node value starts no line on that edge; the closed form below lets
// a line already under way pass through such a node.
inline bool between_open(double lev, double a, double b) {
  return (a < lev && lev < b) || (b < lev && lev < a);
}
inline bool between_closed(double lev, double a, double b) {
  return (a <= lev && lev <= b) || (b <= lev && lev <= a);
}

// One call's tracer: the grid, the work arrays and the state of the line.
class Tracer {
 public:
  // The grid and the work arrays are not copied and must outlive the tracer.
  Tracer(const double* values, int n1, int n2, double step, double u0, double v0, double w0,
         double value, int ns, int stride, std::vector<int>& marks, std::vector<double>& g,
         const std::vector<double>& t, const std::vector<double>& ts)
      : f_(values), n1_(n1), n2_(n2), step_(step), u0_(u0), v0_(v0), w0_(w0), value_(value),
        ns_(ns), stride_(stride), marks_(marks), g_(g), t_(t), ts_(ts) {}

  void level(double lev, int code, bool dashed) {
    lev_ = lev;
    code_ = code;
    // Kinds of three successive points: 2 2 2 is a solid line, 2 2 3 lifts the pen at each third
    // point.
    kinds_[0] = kinds_[1] = 2;
    kinds_[2] = dashed ? 3 : 2;
    std::fill(marks_.begin(), marks_.end(), 0);
    for (int j = 1; j <= n2_ - 1; ++j)
      for (int i = 1; i <= n1_ - 1; ++i) {
        // Only bottom and left edges are tried as starts; an inner top or right edge is the bottom
        // or left edge of the neighbouring cell.
        if (mark(i, j)) continue;
        if (between_open(lev, v(i, j), v(i + 1, j)))
          line(i, j, 2);
        else if (between_open(lev, v(i, j), v(i, j + 1)))
          line(i, j, 1);
      }
  }

 private:
  double v(int i, int j) const { return f_[(i - 1) + std::size_t(n1_) * (j - 1)]; }
  int& mark(int i, int j) { return marks_[(i - 1) + std::size_t(n1_) * (j - 1)]; }
  double& G(int q, int p) { return g_[(q - 1) + std::size_t(ns_) * (p - 1)]; }

  void put(double u, double w, int kind, bool counts = true) {
    PUNTO23(u, w, kind, u0_, v0_, w0_, code_, value_);
    if (counts) last_u_ = u, last_v_ = w;
  }
  void put_next(double u, double w) {
    put(u, w, kinds_[cycle_]);
    cycle_ = (cycle_ + 1) % 3;
  }
  void sample(double u, double w) {
    // count_ carries over from cell to cell, so the spacing of the written samples does not
    // restart at cell borders. STRIDE must be at least 1.
    if (++count_ == stride_) {
      count_ = 0;
      put_next(u, w);
    }
  }
  // First position of the smallest misfit along a sub-column or sub-row.
  int argmin_p(int q) {
    int best = 1;
    for (int p = 2; p <= ns_; ++p)
      if (G(q, p) < G(q, best)) best = p;
    return best;
  }
  int argmin_q(int p) {
    int best = 1;
    for (int q = 2; q <= ns_; ++q)
      if (G(q, p) < G(best, p)) best = q;
    return best;
  }

  void line(int si, int sj, int sdir) {
    // The bound is the number of cells, 100 on an 11 x 11 grid, and covers both halves of a line.
    // It ends a walk that circles without meeting its start cell.
    const long long maxsteps = (long long)(n1_ - 1) * (n2_ - 1);
    long long steps = 0;
    int i = si, j = sj, dir = sdir;
    bool first = true, second_half = false;
    double fu = 0, fv = 0;
    for (;;) {
      if (++steps > maxsteps) return;
      mark(i, j) = 1;
      // a, b, c and d are the corners (0,0), (1,0), (0,1) and (1,1) of the cell; e is the cross
      // term that makes the model equal d at the last one.
      const double a = v(i, j), b = v(i + 1, j), c = v(i, j + 1), d = v(i + 1, j + 1);
      const double e = d - b - c + a;
      for (int p = 1; p <= ns_; ++p) {
        const double tp = t_[p - 1];
        for (int q = 1; q <= ns_; ++q) {
          const double tq = t_[q - 1];
          G(q, p) = std::fabs(a - lev_ + (b - a) * tq + (c - a) * tp + e * tq * tp);
        }
      }
      // Position of the crossing on each edge, 1 to ns_, or 0 when the level lies outside the
      // range of the two corners.
      const int L = between_closed(lev_, a, c) ? argmin_p(1) : 0;
      const int B = between_closed(lev_, a, b) ? argmin_q(1) : 0;
      const int R = between_closed(lev_, b, d) ? argmin_p(ns_) : 0;
      const int T = between_closed(lev_, c, d) ? argmin_q(ns_) : 0;
      const double ci = i * step_, cj = j * step_;
      if (first) {
        first = false;
        // The strict start test guarantees a crossing on the start edge, so B, or L in the other
        // case, is not 0 and the index is valid.
        if (sdir == 2)
          fu = ci + ts_[B - 1], fv = cj;
        else
          fu = ci, fv = cj + ts_[L - 1];
        put(fu, fv, 3);
        cycle_ = 0;
        count_ = 0;
      }
      // Exit edge: 1 right, 2 top, 3 left, 4 bottom (the direction of the move).
      int exit = 0;
      // Straight ahead wins, which also settles cells crossed on all four edges. Otherwise a side
      // is taken, and a crossing on the rival side is ignored when it is just the corner the line
      // came in by: moving right with L 1 and B 1, both name the lower left corner, so a crossed
      // top is the exit.
      switch (dir) {
        case 1:
          exit = R ? 1 : (T && (B == 0 || (B == 1 && L == 1))) ? 2 : B ? 4 : 0;
          break;
        case 2:
          exit = T ? 2 : (R && (L == 0 || (L == 1 && B == 1))) ? 1 : L ? 3 : 0;
          break;
        case 3:
          exit = L ? 3 : (T && (B == 0 || (B == ns_ && R == 1))) ? 2 : B ? 4 : 0;
          break;
        case 4:
          exit = B ? 4 : (R && (L == 0 || (L == ns_ && T == 1))) ? 1 : L ? 3 : 0;
          break;
      }
      if (exit == 0) return;
      const int xidx = exit == 1 ? R : exit == 2 ? T : exit == 3 ? L : B;
      const bool straight = exit == dir;
      // A straight move samples the whole cell except the entry edge, where the line already is; a
      // turn stops at the exit crossing. With ns_ 5 and a move to the right, the columns are 2 to
      // 5, or 1 to 3 when the line leaves through the top at T 3.
      if (dir == 1 || dir == 3) {
        int q0, q1, dq;
        if (dir == 1)
          q0 = straight ? 2 : 1, q1 = straight ? ns_ : xidx, dq = 1;
        else
          q0 = straight ? ns_ - 1 : ns_, q1 = straight ? 1 : xidx, dq = -1;
        for (int q = q0; dq > 0 ? q <= q1 : q >= q1; q += dq)
          sample(ci + ts_[q - 1], cj + ts_[argmin_p(q) - 1]);
      } else {
        int p0, p1, dp;
        if (dir == 2)
          p0 = straight ? 2 : 1, p1 = straight ? ns_ : xidx, dp = 1;
        else
          p0 = straight ? ns_ - 1 : ns_, p1 = straight ? 1 : xidx, dp = -1;
        for (int p = p0; dp > 0 ? p <= p1 : p >= p1; p += dp)
          sample(ci + ts_[argmin_q(p) - 1], cj + ts_[p - 1]);
      }
      switch (exit) {
        case 1: ++i; break;
        case 2: ++j; break;
        case 3: --i; break;
        case 4: --j; break;
      }
      dir = exit;
      if (i == si && j == sj) {
        put_next(fu, fv);
        return;
      }
      // Cells run from 1 to n1_ - 1 and n2_ - 1, so these indices are outside. The line is
      // extended from its last written point to the border by replacing the coordinate across it;
      // with a stride above 1 that point may lie short of the edge.
      if (i == 0 || i == n1_ || j == 0 || j == n2_) {
        double bu = last_u_, bv = last_v_;
        if (i == 0) bu = step_;
        if (i == n1_) bu = n1_ * step_;
        if (j == 0) bv = step_;
        if (j == n2_) bv = n2_ * step_;
        put(bu, bv, 2);
        if (second_half) return;
        second_half = true;
        put(fu, fv, 3, false);
        cycle_ = 2;
        // The second half begins in the cell on the far side of the start edge, below it or to its
        // left. A start edge on the grid border has no such cell, and the line is complete.
        if (sdir == 2) {
          if (sj - 1 < 1) return;
          i = si, j = sj - 1, dir = 4;
        } else {
          if (si - 1 < 1) return;
          i = si - 1, j = sj, dir = 3;
        }
      }
    }
  }

  const double* f_;
  int n1_, n2_;
  double step_, u0_, v0_, w0_, value_;
  int ns_, stride_;
  std::vector<int>& marks_;
  std::vector<double>& g_;
  const std::vector<double>& t_;
  const std::vector<double>& ts_;
  double lev_ = 0;
  int code_ = 0;
  int kinds_[3] = {2, 2, 2};
  int cycle_ = 0;
  int count_ = 0;
  double last_u_ = 0, last_v_ = 0;
};

}  // namespace

void MODULI23(const double* VALUES, int N1, int N2, const double* LEVELS, int NLEV, double STEP,
              double U0, double V0, double W0, int COLOUR, double VALUE, double RES, int STRIDE) {
  if (N1 < 2 || N2 < 2) return;
  const double r = STEP / RES;
  // Converting a double beyond the int range is undefined, hence the cap; at least 2 is needed
  // because ns - 1 is a divisor below. STEP 0.5 and RES 0.125 give ns 4, with t at 0, 1/3, 2/3 and
  // 1.
  const int ns = r >= 2.0 ? (r < double(INT_MAX) ? int(r) : INT_MAX) : 2;
  std::vector<int> marks;
  std::vector<double> g, t, ts;
  try {
    marks.assign(std::size_t(N1) * std::size_t(N2), 0);
  } catch (const std::exception&) {
    std::printf(" MODULI23: M non allocato\n");
    rt::stop(1);
  }
  try {
    g.resize(std::size_t(ns) * std::size_t(ns));
    t.resize(ns);
    ts.resize(ns);
  } catch (const std::exception&) {
    std::printf(" MODULI23: inter-spazio non allocato\n");
    rt::stop(1);
  }
  for (int k = 1; k <= ns; ++k) {
    t[k - 1] = double(k - 1) / double(ns - 1);
    ts[k - 1] = STEP * t[k - 1];
  }
  Tracer tr(VALUES, N1, N2, STEP, U0, V0, W0, VALUE, ns, STRIDE, marks, g, t, ts);
  for (int l = 0; l < NLEV; ++l) {
    const double lev = LEVELS[l];
    int c = COLOUR;
    // Code 7 is its own partner, so its negative levels are told apart by dashes: at level -0.5,
    // COLOUR 1 gives a solid line of code 3 and COLOUR 7 a dashed one of code 7.
    if (lev < 0) c = partner_colour(c, lev);
    if (std::fabs(lev) < 1e-16) c = 7;
    tr.level(lev, c, c == 7 && lev < 0);
  }
}

}  // namespace karvo::graphics
