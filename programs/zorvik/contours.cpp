/*
 * Follows the level lines of a gridded field by walking from cell to cell. For each level both
 * public routines scan for an unmarked cell that start_state accepts, then loop: Walker::build
 * samples the cell, Walker::exit picks the side to leave by, and step moves there and gives the
 * next entry state. A walk ends when it is back in its start cell, has run off the grid in both
 * directions, finds no exit, or takes more steps than there are cells. curliv stores the cells
 * passed, while curliv3D draws sub-points inside them.
 */
#include "programs/zorvik/contours.h"

#include <algorithm>
#include <cmath>

#include "programs/zorvik/projections.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

constexpr int NMAX = 50;

std::string trace_record(LineEnd end, double Y, int K, int I0, int J0);

enum Side { NONE = 0, RIGHT, TOP, LEFT, BOTTOM };

// Sub-cell resolution: H over a single-precision divisor, kept in 2..50.
int resolution(double H, float divisor) {
  // With H = 0.1 and divisor 0.02f the ratio is just above 5, so N = 5 and t runs 0, 0.25, 0.5,
  // 0.75, 1. Clamping before the cast keeps a huge ratio from overflowing int, and a non-finite
  // one gives 2. The lower bound of 2 keeps the divisions by N - 1 valid.
  const double r = H / double(divisor);
  const int n = std::isfinite(r) ? int(std::clamp(r, -1.0, 1e6)) : 2;
  return std::clamp(n, 2, NMAX);
}

// The walker state and scratch shared by both routines; nothing allocated.
struct Walker {
  const double* F;
  int NX, NY, N;
  double t[NMAX];
  double W[NMAX * NMAX];  // W(m, l) at W[(m - 1) + NMAX (l - 1)]
  // Where the level crosses the left, bottom, right and top side, as a sub-point index 1..N
  // counted from the left or lower end; 0 means the side is not crossed. Valid only for the cell
  // last passed to build.
  int pL, pB, pR, pT;

  double f(int i, int j) const { return F[(i - 1) + NX * (j - 1)]; }
  double& w(int m, int l) { return W[(m - 1) + NMAX * (l - 1)]; }

  void init(double H, float divisor) {
    N = resolution(H, divisor);
    for (int k = 1; k <= N; ++k) t[k - 1] = double(k - 1) / double(N - 1);
  }

  // W and the side positions of cell (i, j) at level Y.
  void build(int i, int j, double Y) {
    // Bilinear interpolation from the four corners: A lower left, B lower right, C upper left, D
    // upper right. W holds the distance of the interpolated value from Y, so its minimum along a
    // row or column marks the line.
    const double A = f(i, j), B = f(i + 1, j), C = f(i, j + 1), D = f(i + 1, j + 1);
    const double bx = B - A, cy = C - A, xy = A - B - C + D;
    for (int l = 1; l <= N; ++l) {
      const double tl = t[l - 1];
      for (int m = 1; m <= N; ++m) {
        const double tm = t[m - 1];
        w(m, l) = std::fabs(A + bx * tm + cy * tl + xy * tm * tl - Y);
      }
    }
    // Both ends count, so a corner exactly at Y makes both sides that meet there crossed; exit
    // sorts out that case.
    auto within = [Y](double u, double v) { return std::min(u, v) <= Y && Y <= std::max(u, v); };
    pL = within(A, C) ? argmin_l(1) : 0;
    pB = within(A, B) ? argmin_m(1) : 0;
    pR = within(B, D) ? argmin_l(N) : 0;
    pT = within(C, D) ? argmin_m(N) : 0;
  }
  // Row where column m comes closest to the level; on a tie the lowest index wins.
  int argmin_l(int m) {
    int best = 1;
    for (int l = 2; l <= N; ++l)
      if (w(m, l) < w(m, best)) best = l;
    return best;
  }
  int argmin_m(int l) {
    int best = 1;
    for (int m = 2; m <= N; ++m)
      if (w(m, l) < w(best, l)) best = m;
    return best;
  }

  // Exit side for the entry state.
  Side exit(int state) const {
    // The state is the side entered by: 1 left, 2 bottom, 3 right, 4 top. The opposite side is
    // preferred, so a saddle cell with all four sides crossed is passed straight through, and the
    // entry side is never returned.
    switch (state) {
      case 1:
        if (pR) return RIGHT;
        // When both pB and pT are set, pB == 1 with pL == 1 means the line came in at the
        // lower-left corner. The bottom crossing is then the entry point itself, so the top is the
        // real way out. The other states treat their own corner likewise.
        if (pB && pT) return pB == 1 && pL == 1 ? TOP : BOTTOM;
        return pB ? BOTTOM : pT ? TOP : NONE;
      case 2:
        if (pT) return TOP;
        if (pL && pR) return pL == 1 && pB == 1 ? RIGHT : LEFT;
        return pL ? LEFT : pR ? RIGHT : NONE;
      case 3:
        if (pL) return LEFT;
        if (pB && pT) return pB == N && pR == 1 ? TOP : BOTTOM;
        return pB ? BOTTOM : pT ? TOP : NONE;
      default:
        if (pB) return BOTTOM;
        if (pL && pR) return pL == N && pT == 1 ? RIGHT : LEFT;
        return pL ? LEFT : pR ? RIGHT : NONE;
    }
  }

  // Cells run 1..NX-1 by 1..NY-1 and a step moves by one, so testing for equality is enough. It
  // must be tested before build, which reads nodes i + 1 and j + 1.
  bool outside(int i, int j) const { return i == 0 || i == NX || j == 0 || j == NY; }
};

// Moves (i, j) across side s and returns the entry state of the new cell.
int step(Side s, int& i, int& j) {
  switch (s) {
    case RIGHT: ++i; return 1;
    case TOP: ++j; return 2;
    case LEFT: --i; return 3;
    default: --j; return 4;
  }
}

// Start state of cell (i, j) at level Y: 2 bottom, 1 left, 0 none.
int start_state(const Walker& g, int i, int j, double Y) {
  const double A = g.f(i, j), B = g.f(i + 1, j), C = g.f(i, j + 1);
  // The comparisons are strict, so a node exactly at Y starts nothing. With A = 1, B = 3 and Y = 2
  // the result is 2; the left side is looked at only if the bottom fails.
  if (A == Y) return 0;
  if ((A < Y && Y < B) || (A > Y && Y > B)) return 2;
  if ((A < Y && Y < C) || (A > Y && Y > C)) return 1;
  return 0;
}

void trace(int IPR, LineEnd e, double Y, int K, int i0, int j0) {
  if (IPR != 3) return;
  std::string s = contour_trace_line(e, Y, K, i0, j0);
  s += '\n';
  std::fputs(s.c_str(), stdout);
}

// Banners and size checks; false when the grid is too small.
bool open_banner(int NX, int NY, int IPR) {
  if (IPR == 3) rt::fput("(1X,A)", "************* INIZIO  *************");
  if (NX < 2 || NY < 2) {
    if (IPR == 3) rt::fput("(1X,A)", NX < 2 ? "DIM X DI GRIGLIA INSUFFICIENTE" : "DIM Y DI GRIGLIA INSUFFICIENTE");
    if (IPR == 3) rt::fput("(1X,A)", "*************  FINE  **************");
    return false;
  }
  return true;
}

}  // namespace

std::string contour_trace_line(LineEnd end, double Y, int K, int I0, int J0) {
  std::string s = trace_record(end, Y, K, I0, J0);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

namespace {
std::string trace_record(LineEnd end, double Y, int K, int I0, int J0) {
  switch (end) {
    case LineEnd::Closed:
      return rt::ff("(1X,'V=',E10.3,' CHIUSA IN',I6,' MAGLIE - INIZIO IN',2I4)", Y, K, I0, J0);
    case LineEnd::Open:
      return rt::ff("(1X,'V=',E10.3,' APERTA IN',I6,' MAGLIE - INIZIO IN',2I4)", Y, K, I0, J0);
    case LineEnd::Lost:
      return rt::ff("(1X,'V=',E10.3,' TRACCIA CURVA SMARRITA - INIZIO IN',2I4)", Y, I0, J0);
    default:
      return rt::ff("(1X,'V=',E10.3,' MASSIMO NUM. DI MAGLIE - INIZIO IN',2I4)", Y, I0, J0);
  }
}
}  // namespace

void curliv(const double* F, int* MARK, int NX, int NY, const double* LEV, int NLEV, double H,
            int& NCL, int* NPT, int* IX, int* IY, int MAXPNT, int MCL, int IPR) {
  NCL = 0;
  if (!open_banner(NX, NY, IPR)) return;
  Walker g;
  g.F = F;
  g.NX = NX;
  g.NY = NY;
  g.init(H, 0.02f);
  if (IPR == 3) rt::fput("(1X,'DIMENSIONE INTERPOLAZIONE =',I4)", g.N);
  // Ceiling on the steps of one line, revisits included: a 4 x 3 grid has 6 cells, so the seventh
  // step ends the walk as TooLong.
  const long kmax = long(NX - 1) * (NY - 1);
  for (int lev = 0; lev < NLEV; ++lev) {
    const double Y = LEV[lev];
    std::fill(MARK, MARK + long(NX) * NY, 0);
    for (int j = 1; j <= NY - 1; ++j)
      for (int i = 1; i <= NX - 1; ++i) {
        // Marks only keep a cell from starting another line at this level; a walk may still pass
        // through marked cells.
        if (MARK[(i - 1) + NX * (j - 1)]) continue;
        const int s0 = start_state(g, i, j, Y);
        if (s0 == 0) continue;
        if (++NCL > MCL) {
          rt::lprint("?????? curliv: raggiunto MCL=", MCL);
          rt::stop(1);
        }
        int* ix = IX + long(MAXPNT) * (NCL - 1);
        int* iy = IY + long(MAXPNT) * (NCL - 1);
        // Stays 0 unless the line closes, though the line keeps its number and its stored cells.
        NPT[NCL - 1] = 0;
        int K = 0, ci = i, cj = j, state = s0;
        bool first = true;
        for (;;) {
          if (++K > kmax) {
            trace(IPR, LineEnd::TooLong, Y, K, i, j);
            break;
          }
          MARK[(ci - 1) + NX * (cj - 1)] = 1;
          if (K > MAXPNT) {
            rt::lprint("?????? curliv: raggiunto MAXPNT=", MAXPNT);
            rt::stop(1);
          }
          ix[K - 1] = ci;
          iy[K - 1] = cj;
          g.build(ci, cj, Y);
          const Side out = g.exit(state);
          if (out == NONE) {
            trace(IPR, LineEnd::Lost, Y, K, i, j);
            break;
          }
          state = step(out, ci, cj);
          // Arriving in the start cell closes the line, whichever side it is entered by.
          if (ci == i && cj == j) {
            NPT[NCL - 1] = K;
            trace(IPR, LineEnd::Closed, Y, K, i, j);
            break;
          }
          if (g.outside(ci, cj)) {
            // On first leaving the grid the walk goes back to the start cell and departs through
            // the side it started from, to follow the other arm. K runs on, so that arm's cells
            // are stored after the first arm's.
            if (first) {
              first = false;
              ci = i, cj = j;
              state = step(s0 == 1 ? LEFT : BOTTOM, ci, cj);
              if (!g.outside(ci, cj)) continue;
            }
            trace(IPR, LineEnd::Open, Y, K, i, j);
            break;
          }
        }
      }
  }
  if (IPR == 3) rt::fput("(1X,A)", "*************  FINE  **************");
}

void curliv3D(const double* F, int* MARK, int NX, int NY, const double* LEV, int NLEV, double H,
              const double* M1, const double* M2, double* P, double* Q, double* S, double X0,
              double Y0, int CODE, int IPR) {
  if (!open_banner(NX, NY, IPR)) return;
  Walker g;
  g.F = F;
  g.NX = NX;
  g.NY = NY;
  g.init(H, 0.01f);
  const int N = g.N;
  if (IPR == 3) rt::fput("(1X,'DIMENSIONE INTERPOLAZIONE =',I4)", N);
  double o[NMAX];
  for (int k = 1; k <= N; ++k) o[k - 1] = H * double(k - 1) / double(N - 1);
  const long kmax = long(NX - 1) * (NY - 1);
  for (int lev = 0; lev < NLEV; ++lev) {
    const double Y = LEV[lev];
    // Pen codes used in rotation through q. Below level 0 every third plotted point gets 3 instead
    // of 2, which leaves the gap of the dash.
    const int pen[3] = {2, 2, Y >= 0 ? 2 : 3};
    std::fill(MARK, MARK + long(NX) * NY, 0);
    for (int j = 1; j <= NY - 1; ++j)
      for (int i = 1; i <= NX - 1; ++i) {
        if (MARK[(i - 1) + NX * (j - 1)]) continue;
        const int s0 = start_state(g, i, j, Y);
        if (s0 == 0) continue;
        int K = 0, ci = i, cj = j, state = s0, c = 0, q = 3;
        double ex = 0, ey = 0;
        bool first = true;
        // One sub-step at sub-point (m, l) of the current cell.
        auto sub = [&](int m, int l) {
          // Only every twelfth sub-step is plotted. c and q carry over from cell to cell, so
          // spacing and dash pattern do not restart at cell borders.
          if (++c < 12) return;
          q = q % 3 + 1;
          PUNTO3D(X0 + ci * H + o[m - 1], Y0 + cj * H + o[l - 1], pen[q - 1], M1, M2, P, Q, S, 0.0,
                  0.0, CODE, 0.8);
          c = 0;
        };
        for (;;) {
          if (++K > kmax) {
            trace(IPR, LineEnd::TooLong, Y, K, i, j);
            break;
          }
          MARK[(ci - 1) + NX * (cj - 1)] = 1;
          g.build(ci, cj, Y);
          // start_state found the level strictly between the ends of this side, so build has set
          // pB or pL to at least 1 and the index into o is valid.
          if (K == 1) {
            ex = X0 + i * H + (s0 == 2 ? o[g.pB - 1] : 0.0);
            ey = Y0 + j * H + (s0 == 1 ? o[g.pL - 1] : 0.0);
            PUNTO3D(ex, ey, 3, M1, M2, P, Q, S, 0.0, 0.0, CODE, 0.8);
          }
          const Side out = g.exit(state);
          if (out == NONE) {
            trace(IPR, LineEnd::Lost, Y, K, i, j);
            break;
          }
          // Sub-steps from the entry side toward the exit side.
          if (state == 1 || state == 3) {
            int from, to;
            if (state == 1) {
              // On a straight crossing the first column is left out, being the same edge as the
              // last column of the cell before. A turn runs only as far as the crossing on the
              // exit side.
              from = out == RIGHT ? 2 : 1;
              to = out == RIGHT ? N : out == TOP ? g.pT : g.pB;
              for (int m = from; m <= to; ++m) sub(m, g.argmin_l(m));
            } else {
              from = out == LEFT ? N - 1 : N;
              to = out == LEFT ? 1 : out == TOP ? g.pT : g.pB;
              for (int m = from; m >= to; --m) sub(m, g.argmin_l(m));
            }
          } else {
            int from, to;
            if (state == 2) {
              from = out == TOP ? 2 : 1;
              to = out == TOP ? N : out == RIGHT ? g.pR : g.pL;
              for (int l = from; l <= to; ++l) sub(g.argmin_m(l), l);
            } else {
              from = out == BOTTOM ? N - 1 : N;
              to = out == BOTTOM ? 1 : out == RIGHT ? g.pR : g.pL;
              for (int l = from; l >= to; --l) sub(g.argmin_m(l), l);
            }
          }
          // Must come after the sub-steps, since sub reads ci and cj by reference and would
          // otherwise plot in the next cell.
          state = step(out, ci, cj);
          if (ci == i && cj == j) {
            q = q % 3 + 1;
            PUNTO3D(ex, ey, pen[q - 1], M1, M2, P, Q, S, 0.0, 0.0, CODE, 0.8);
            trace(IPR, LineEnd::Closed, Y, K, i, j);
            break;
          }
          if (g.outside(ci, cj)) {
            if (first) {
              first = false;
              // Puts the pen back at the start point for the second arm; with q = 2 the next
              // plotted point takes the third pen code.
              PUNTO3D(ex, ey, 3, M1, M2, P, Q, S, 0.0, 0.0, CODE, 0.8);
              q = 2;
              ci = i, cj = j;
              state = step(s0 == 1 ? LEFT : BOTTOM, ci, cj);
              if (!g.outside(ci, cj)) continue;
            }
            trace(IPR, LineEnd::Open, Y, K, i, j);
            break;
          }
        }
      }
  }
  if (IPR == 3) rt::fput("(1X,A)", "*************  FINE  **************");
}

}  // namespace karvo::zorvik
