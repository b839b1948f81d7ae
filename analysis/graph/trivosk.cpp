/*
 * Seeds the shared start list with points set off by DIST from the table points along their
 * eigenvectors, then lets one streamline routine trace the list. TRIVOSK and PORTRAIT_SG keep the
 * same order: stop if the table is not allocated, clear the list, seed, print the count, trace.
 * TRIVOSK selects by class and eigenvalue sign. PORTRAIT_SG asks for two point numbers and seeds
 * around those, or else passes over the table automatically. The numbers are kept between calls,
 * so its result can depend on an earlier answer.
 */
#include "analysis/graph/trivosk.h"

#include <cmath>
#include <iostream>
#include <numbers>
#include <string>

#include "analysis/data/freeinp.h"
#include "analysis/data/geometry.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/streamlines.h"
#include "analysis/graphics/trt_editor.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::graph {

namespace {

using graphics::add_trt_start;
using graphics::TRT_START_LIST;
using graphics::TrtStartList;

// A copy of one table column with 0-based indices: e[j] is the eigenvector that belongs to the
// eigenvalue W[j].
struct Point {
  double P[3], W[3], e[3][3];
  int cls, status;
};

Point point(int k) {
  Point p;
  for (int c = 0; c < 3; ++c) {
    p.P[c] = GS_REAL(1 + c, k);
    p.W[c] = GS_REAL(4 + c, k);
    for (int r = 0; r < 3; ++r) p.e[c][r] = GS_VEC(1 + r + 3 * c, k);
  }
  p.cls = GS_INT(1, k);
  p.status = GS_INT(2, k);
  return p;
}

// P + f DIST e_j.
void along(const Point& p, int j, double f, double DIST, double* x) {
  for (int c = 0; c < 3; ++c) x[c] = p.P[c] + f * DIST * p.e[j][c];
}

}  // namespace

// The gradient graph takes class -31 and traces each start one way, by the sign of the eigenvalue;
// the vector kinds also take class 31 and trace both ways from each start.
void TRIVOSK(int JCMP, int METH, double* CO, const double* VEC, double DIST, double* LOW, double* UP,
             int GRAPH_MODE, int TRJ_KIND) {
  if (!GS_ARRAYS.GS_ALLOCATED) {
    rt::lprint("TRIVOSK: punti critici non disponibili");
    rt::stop(1);
  }
  graphics::clear_trt_start_list();
  const bool gradient = TRJ_KIND == 0, vector = TRJ_KIND == 1 || TRJ_KIND == 2;
  // Two passes put the directions with positive eigenvalues ahead of those with negative ones in
  // the list.
  for (const int sigma : {1, -1}) {
    if (!gradient && !vector) break;
    for (int k = 1; k <= GS_ARRAYS.NGS; ++k) {
      const Point p = point(k);
      if (p.status != 0) continue;
      if (gradient ? p.cls != -31 : (p.cls != -31 && p.cls != 31)) continue;
      for (int j = 0; j < 3; ++j) {
        if (gradient && GRAPH_MODE != 1 && !(p.W[j] > 0.0)) continue;
        // Written as a negated comparison so that a NaN eigenvalue is skipped as well. Values
        // within 1e-9 of zero have no clear sign and seed nothing in either pass.
        if (!(sigma * p.W[j] > 1e-9)) continue;
        const int n = gradient ? 2 : 4;
        // Room is checked for the whole group of two or four, so a direction is never seeded in
        // part. The message is printed for each direction refused.
        if (TRT_START_LIST.NTRT + n > TrtStartList::MAX_LINES) {
          rt::lprint("TRIVOSK: num.max traiettorie raggiunto");
          continue;
        }
        double a[3], b[3];
        along(p, j, 1.0, DIST, a);
        along(p, j, -1.0, DIST, b);
        if (gradient) {
          add_trt_start(a[0], a[1], a[2], 1, 0, sigma * 6000);
          add_trt_start(b[0], b[1], b[2], 1, 0, sigma * 6000);
        } else {
          add_trt_start(a[0], a[1], a[2], 1, 0, 6000);
          add_trt_start(a[0], a[1], a[2], 1, 0, -6000);
          add_trt_start(b[0], b[1], b[2], 1, 0, 6000);
          add_trt_start(b[0], b[1], b[2], 1, 0, -6000);
        }
      }
    }
  }
  rt::lprint("Trivosk  ", TRT_START_LIST.NTRT, " traiettorie");
  rt::fput("(A,F10.4)", " distanza iniziale", DIST);
  switch (TRJ_KIND) {
    case 0: graphics::MG3D(LOW, UP); break;
    case 1: graphics::MGFZDR(JCMP, METH, CO, LOW, UP); break;
    case 2: graphics::CUR3DEP(VEC, LOW, UP); break;
    default: rt::lprint("kind not allowed "); rt::stop(1);
  }
}

namespace {

// Columns of the eigenvector matrix that are unit vectors to 1e-6: three
// real eigenvalues, so the circle axis and the six directions mean something.
bool unit_columns(const Point& p) {
  for (const auto& e : p.e)
    if (std::fabs(std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]) - 1.0) > 1e-6) return false;
  return true;
}

// Starts of the saddle graph carry 500 where those of TRIVOSK carry 0; it lands in KDEL of the
// list.
void add(const double* x, int mpt) { add_trt_start(x[0], x[1], x[2], 1, 500, mpt); }

// Starts around one chosen point: the heteroclinic set for n = 0, else a
// circle of |n| points about the unstable (3,-1) or stable (3,+1) axis.
void chosen(int S, double DIST) {
  const Point p = point(S);
  // The middle eigenvalue alone decides the type, whatever class the table holds; zero counts as
  // (3,-1).
  const bool plus = p.W[1] > 0.0;
  rt::fput("(A,I4,3F9.4,A,3E12.4)", "s_n", S, p.P[0], p.P[1], p.P[2], plus ? " (3,+1)" : " (3,-1)", p.W[0], p.W[1],
           p.W[2]);
  rt::lprint("how many trajectories? (zero only heterocline)");
  rt::ListReader r(std::cin);
  int32_t n = 0;
  double a = 0.0, b = 0.0;
  if (!r.read_int(n, "the number of trajectories n") || !r.read_real(a, "the start angle a") ||
      !r.read_real(b, "the covered angle b")) {
    rt::lprint("PORTRAIT_SG: end of input before n, a and b of point", S);
    rt::stop(1);
  }
  if (!std::isfinite(a) || !std::isfinite(b)) {
    rt::lprint("PORTRAIT_SG: the angles a and b of point", S, "are not finite numbers");
    rt::stop(1);
  }
  // Widened before the sign change, because the lowest 32-bit value has no positive counterpart. N
  // counts the gaps between points, so n = -4 gives 3; n = 0 gives -1 and returns before the loop.
  const int64_t N = (n < 0 ? -int64_t(n) : int64_t(n)) - 1;
  if (N > 999) {
    rt::lprint("too many #initial_points max 999");
    rt::stop(1);
  }
  double C[3], x[3];
  if (n == 0) {
    if (!plus) {
      along(p, 0, 1.0, DIST, x), add(x, 5000);
      along(p, 0, -1.0, DIST, x), add(x, 5000);
      // C is one end of the pair just added; the four sideways starts are set off from it, not
      // from the point itself.
      along(p, 0, -1.0, DIST, C);
      const int dir[4] = {1, 1, 2, 2};
      const double f[4] = {-1.0, 1.0, -1.0, 1.0};
      for (int q = 0; q < 4; ++q) {
        for (int c = 0; c < 3; ++c) x[c] = C[c] + f[q] * DIST * p.e[dir[q]][c];
        add(x, -5000);
      }
    } else {
      along(p, 2, -1.0, DIST, x), add(x, -5000);
      along(p, 2, 1.0, DIST, x), add(x, -5000);
      along(p, 2, 1.0, DIST, C);
      const int dir[4] = {0, 0, 1, 1};
      const double f[4] = {1.0, -1.0, 1.0, -1.0};
      for (int q = 0; q < 4; ++q) {
        for (int c = 0; c < 3; ++c) x[c] = C[c] + f[q] * DIST * p.e[dir[q]][c];
        add(x, 5000);
      }
    }
    return;
  }
  const double* axis = plus ? p.e[2] : p.e[0];
  // Sets the rotation that ROTVEC applies in the loop, so it must come first. It turns the flat
  // circle into the plane across the axis.
  data::DCs2RxRz(axis[0], axis[1], axis[2]);
  along(p, plus ? 2 : 0, plus ? 1.0 : -1.0, DIST, C);
  for (int64_t i = 0; i <= N; ++i) {
    // One point (N = 0) sits at the angle a.
    const double theta = N == 0 ? a : a + b * std::numbers::pi * double(i) / double(N);
    const double v[3] = {DIST * std::cos(theta), DIST * std::sin(theta), 0.0};
    double w[3];
    data::ROTVEC(v, w);
    for (int c = 0; c < 3; ++c) x[c] = C[c] + w[c];
    // When the list is full, the start and its mark are both left out, so the marks drawn match
    // the starts kept.
    if (TRT_START_LIST.NTRT + 1 > TrtStartList::MAX_LINES) continue;
    add(x, plus ? 5000 : -5000);
    graphics::PRIM3D(x[0], x[1], x[2], 9, 0.04);
  }
}

// Seeds without questions: each direction whose eigenvalue exceeds EPS_RANK in size gets a pair of
// starts, forward lines in the first pass and backward ones in the second.
void automatic(double DIST, double EPS_RANK) {
  for (const int sigma : {1, -1})
    for (int k = 1; k <= GS_ARRAYS.NGS; ++k) {
      const Point p = point(k);
      if (p.status != 0 || (p.cls != 20 && p.cls != -31 && p.cls != 31)) continue;
      for (int j = 0; j < 3; ++j) {
        if (!(sigma * p.W[j] > EPS_RANK)) continue;
        double x[3];
        along(p, j, 1.0, DIST, x), add(x, sigma * 5000);
        along(p, j, -1.0, DIST, x), add(x, sigma * 5000);
      }
    }
}

}  // namespace

void PORTRAIT_SG(double DIST, const double* B, int JCMP, int METH, double* CO, double* LOW, double* UP,
                 double EPS_RANK, int NPTSF) {
  if (!GS_ARRAYS.GS_ALLOCATED) {
    rt::fput("(A)", "| PORTRAIT SG non available");
    rt::stop(1);
  }
  graphics::clear_trt_start_list();
  rt::lprint("type sella_nodo numbers (return for normal) ");
  data::FreeInp& in = data::freeinp();
  int ieof = 0;
  // Both numbers are replaced together or not at all: an empty line, a different number of fields
  // or the end of input leaves the previous pair in force.
  if (in.RDLINE(0, ieof, 0) == 2 && ieof == 0) {
    double v;
    in.RPNVAL(in.FSTART[1], in.FEND[1], v, PORTRAIT_S1);
    in.RPNVAL(in.FSTART[2], in.FEND[2], v, PORTRAIT_S2);
  }
  const int S1 = PORTRAIT_S1, S2 = PORTRAIT_S2, NGS = GS_ARRAYS.NGS;
  // The range test must precede the reads through point(S), which index the table directly. Once
  // pick is false the loop below reads no further point, so at most one message appears.
  bool pick = S1 >= 1 && S1 <= NGS && S2 >= 1 && S2 <= NGS;
  for (const int S : {S1, S2})
    if (pick && !unit_columns(point(S))) {
      rt::lprint("PORTRAIT_SG: point", S, "has no three unit eigenvectors; automatic seeding");
      pick = false;
    }
  if (pick) {
    // Each call asks its own question, so the answers are read in the order S1, S2, also when both
    // name the same point.
    chosen(S1, DIST);
    chosen(S2, DIST);
  } else {
    automatic(DIST, EPS_RANK);
  }
  rt::fput("(A,I5,A)", "| Saddle Connection Graph", TRT_START_LIST.NTRT, " trajectories");
  rt::fput("(A,F10.4,A)", "| starting distance", DIST, " a.u.");
  switch (NPTSF) {
    case -2: graphics::CUR3DSP(LOW, UP, 1); break;
    case -3: graphics::CUR3DSP(LOW, UP, 2); break;
    case -1: graphics::CUR3DSB(JCMP, 0, LOW, UP); break;
    default: graphics::CUR3DB(B, JCMP, METH, CO, LOW, UP); break;
  }
}

}  // namespace karvo::graph
