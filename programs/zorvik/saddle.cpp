/*
 * Locates a saddle of a gridded field and traces the two steepest paths that leave it. Cells
 * shared by flagged points of two contour sets are the candidates; those near the rim or a known
 * extremum are dropped, and the one nearest extremum K is kept. A quadratic fit around that cell
 * gives the exact position and the axis to leave along. The saddle is drawn as a marker, and each
 * path is appended as a new line to one of the two contour sets. Each early return leaves both
 * sets as they were.
 */
#include "programs/zorvik/saddle.h"

#include <cmath>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "programs/zorvik/contours.h"
#include "programs/zorvik/planegeom.h"
#include "programs/zorvik/tensorpts.h"
#include "runtime/format.h"

namespace karvo::zorvik {

namespace {

// A rejected crossing stays in the list with keep false, so that its index remains the number
// printed for it.
struct Crossing {
  int ix, iy;
  bool keep;
};
// Kept from call to call and grown as needed: a field can cross its zero
// lines in more cells than any fixed count.
std::vector<Crossing> crossings;

void say(const char* text) { rt::lprint(text); }

}  // namespace

// Least-squares fit of z0 + s0 i^2 + s1 j^2 + s2 ij + s3 i + s4 j to the 5 by 5 nodes around (I0,
// J0), passing exactly through the centre. Offsets are in grid steps, so the coefficients are too.
// The centre must lie at least two nodes inside the grid on each side.
double saddle_fit(const double* Z, int NX, int I0, int J0, double* s) {
  double M[25] = {}, R[5] = {};
  const double z0 = Z[(I0 - 1) + long(NX) * (J0 - 1)];
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) {
      const double t[5] = {double(i * i), double(j * j), double(i * j), double(i), double(j)};
      const double dz = Z[(I0 + i - 1) + long(NX) * (J0 + j - 1)] - z0;
      for (int a = 0; a < 5; ++a) {
        R[a] += t[a] * dz;
        for (int b = 0; b < 5; ++b) M[a + 5 * b] += t[a] * t[b];
      }
    }
  const double det = ELPIV(M, R, 5, 1);
  // Back substitution from the last unknown up. It never divides by a diagonal element, so it
  // relies on ELPIV leaving ones there and the reduced right-hand side in R.
  for (int j = 5; j >= 1; --j) {
    double sum = 0.0;
    for (int i = j + 1; i <= 5; ++i) sum += M[(j - 1) + 5 * (i - 1)] * s[i - 1];
    s[j - 1] = R[j - 1] - sum;
  }
  return det;
}

// XE and VE are read at K - 1, so K must number an existing extremum. NCLX and NCLY are both input
// and output. S, C and D are overwritten, except S[2], which must hold the plane's height on
// entry.
void insella(const double* Z, const double* GX, const double* GY, int NX, int NY, int MAXPNT,
             int& NCLX, int* NPTX, int* IXX, int* IYX, int* FLX, int& NCLY, int* NPTY, int* IXY,
             int* IYY, int* FLY, int NEX, const int* KEEP, const double* XE, const double* YE,
             const double* VE, double X0, double Y0, double H, int K, double* S, const double* B,
             const double* A, double* C, double* D, int E, const int* NPTB, const int* IXB,
             const int* IYB) {
  auto at = [MAXPNT](const int* v, int p, int c) { return v[(p - 1) + long(MAXPNT) * (c - 1)]; };
  // 1. Cells common to a flagged point of each set; a neighbour of the
  // crossing stored just before is the same crossing.
  crossings.clear();
  for (int c1 = 1; c1 <= NCLX; ++c1) {
    if (NPTX[c1 - 1] <= 0) continue;
    for (int c2 = 1; c2 <= NCLY; ++c2)
      for (int k1 = 1; k1 <= NPTX[c1 - 1]; ++k1) {
        if (at(FLX, k1, c1) == 0) continue;
        const int ix = at(IXX, k1, c1), iy = at(IYX, k1, c1);
        for (int k2 = 1; k2 <= NPTY[c2 - 1]; ++k2) {
          if (at(FLY, k2, c2) == 0 || at(IXY, k2, c2) != ix || at(IYY, k2, c2) != iy) continue;
          // The comparison is with the last cell stored, not the last one skipped: after (10, 12),
          // cell (11, 12) is dropped but (12, 12) is stored.
          if (!crossings.empty() && std::abs(crossings.back().ix - ix) <= 1 &&
              std::abs(crossings.back().iy - iy) <= 1)
            continue;
          crossings.push_back({ix, iy, true});
        }
      }
  }
  const int m = int(crossings.size());
  if (m == 0) return say(" ?????? insella: intersezioni non trovate");

  // 3. Crossings near a known extremum are those extrema; near the rim the
  // fit would leave the grid.
  const double lim = 4.0 * H;
  int n = 0;
  for (Crossing& c : crossings) {
    if (c.ix < 3 || c.ix > NX - 2 || c.iy < 3 || c.iy > NY - 2) c.keep = false;
    const double x = X0 + c.ix * H, y = Y0 + c.iy * H;
    for (int e = 0; e < NEX && c.keep; ++e)
      if (KEEP[e] && std::hypot(x - XE[e], y - YE[e]) <= lim) c.keep = false;
    n += c.keep;
  }
  if (n == 0) return say(" ?????? insella: selle non trovate");

  // 4. The one nearest extremum K.
  int chosen = 0;
  // With a single survivor this is the final choice; with more, the search below starts again from
  // 0.
  for (int i = 1; i <= m; ++i)
    if (crossings[i - 1].keep) chosen = i;
  if (n >= 2) {
    say(" ?????? insella: n. selle > 1, tengo la + vicina");
    double best = std::sqrt((NY * H) * (NY * H) + (NX * H) * (NX * H));
    chosen = 0;
    for (int i = 1; i <= m; ++i) {
      Crossing& c = crossings[i - 1];
      if (!c.keep) continue;
      const double r = std::hypot(X0 + c.ix * H - XE[K - 1], Y0 + c.iy * H - YE[K - 1]);
      // The strict test lets the earlier of two equally near crossings win. The previous best
      // loses its keep flag as soon as a nearer one appears.
      if (r < best) {
        if (chosen) crossings[chosen - 1].keep = false;
        chosen = i;
        best = r;
      } else {
        c.keep = false;
      }
    }
    for (int i = 1; i <= m; ++i) {
      const Crossing& c = crossings[i - 1];
      rt::lprint(i, X0 + c.ix * H, Y0 + c.iy * H, i == chosen ? "    ok" : "non ok");
    }
    rt::lprint("algo ha scelto", chosen);
    say("vuoi cambiare?");
    // Only a crossing farther than the grid's diagonal is never chosen.
    if (chosen == 0) return;
  }
  const int I0 = crossings[chosen - 1].ix, J0 = crossings[chosen - 1].iy;

  // 5-7. Quadratic fit, its principal curvatures and stationary point.
  double s[5];
  saddle_fit(Z, NX, I0, J0, s);
  // Half-angle that diagonalises the second-derivative matrix (2 s0, s2; s2, 2 s1). atan2 also
  // copes with s0 = s1 and makes L1 the larger curvature, so at a saddle the field rises along
  // (cs, sn) and falls along (-sn, cs).
  const double theta = std::atan2(2 * s[2], 2 * s[0] - 2 * s[1]) / 2;
  const double cs = std::cos(theta), sn = std::sin(theta);
  const double L1 = 2 * s[0] * cs * cs + 2 * s[1] * sn * sn + 2 * s[2] * sn * cs;
  const double L2 = 2 * s[0] * sn * sn + 2 * s[1] * cs * cs - 2 * s[2] * sn * cs;
  const double q = 4 * s[0] * s[1] - s[2] * s[2];
  if (L1 * L2 > 0 || q == 0) return say(" ?????? insella: autovalori di segno =");
  // Solves for zero gradient, in grid steps from (I0, J0). For s = (1, -1, 0, -0.5, 0.4), theta is
  // 0, the curvatures are 2 and -2, q is -4, and (u, v) is (0.25, 0.2).
  const double u = (s[2] * s[4] - 2 * s[1] * s[3]) / q;
  const double v = (s[2] * s[3] - 2 * s[0] * s[4]) / q;
  // A fit whose stationary point lies off the grid (or nowhere: a singular
  // fit of wild values) has no cell to start the branches from.
  if (!(I0 + u >= 1.0 && I0 + u <= double(NX) && J0 + v >= 1.0 && J0 + v <= double(NY)))
    return say(" ?????? insella: sella fuori dalla griglia");
  const double xs = X0 + (I0 + u) * H, ys = Y0 + (J0 + v) * H;

  // 8. Downhill from a positive extremum, uphill from the others.
  auto fit = [&](double a, double b) {
    return s[0] * a * a + s[1] * b * b + s[2] * a * b + s[3] * a + s[4] * b;
  };
  const double F0 = fit(u, v), F1 = fit(u + cs, v + sn);
  const bool positive = VE[K - 1] > 0;
  const bool along = positive ? F1 < F0 : F1 > F0;
  const double dx = along ? cs : -sn, dy = along ? sn : cs;
  // A tenth of a cell per move. The sign turns the same update into descent for a positive
  // extremum and ascent otherwise.
  const double step = positive ? 0.1 * H : -0.1 * H;

  // 9. The marker.
  S[0] = xs;
  S[1] = ys;
  ROT2T(B, A, S, C, D);
  graphics::PRIM3D(D[0], D[1], D[2], 10, 0.05);

  // 10. The two branches.
  const int sx = int(I0 + u), sy = int(J0 + v);
  auto on_border = [&](int ix, int iy) {
    if (E < 1) return false;
    for (int p = 1; p <= NPTB[E - 1]; ++p)
      if (at(IXB, p, E) == ix && at(IYB, p, E) == iy) return true;
    return false;
  };
  auto branch = [&](double sign, int& NCL, int* NPT, int* IX, int* IY, int* FL) {
    // When the set is full, the path is still followed but nothing is stored, so S is updated all
    // the same.
    const bool room = NCL < CONTOUR_MCL && MAXPNT >= 1;
    int* ix = nullptr;
    int* iy = nullptr;
    int* fl = nullptr;
    int* npt = nullptr;
    if (room) {
      ++NCL;
      const long off = long(MAXPNT) * (NCL - 1);
      ix = IX + off, iy = IY + off, fl = FL + off, npt = NPT + (NCL - 1);
      *npt = 1;
      ix[0] = sx, iy[0] = sy, fl[0] = 0;
    }
    // The gradient vanishes at the saddle itself, so the path starts one and a half cells away, on
    // the side given by sign.
    double px = xs + sign * 1.5 * H * dx, py = ys + sign * 1.5 * H * dy;
    int prevx = sx, prevy = sy;
    double gx = 0, gy = 0;
    bool have = false;
    // The cap limits a path to about 500 cells, which ends one that keeps circling an extremum.
    for (int it = 1; it < 5000; ++it) {
      const int cx = int((px - X0) / H), cy = int((py - Y0) / H);
      // This test must precede the gradient read, since it is what keeps the index inside GX and
      // GY.
      if (cx <= 1 || cx >= NX || cy <= 1 || cy >= NY || on_border(cx, cy)) break;
      // The gradient is taken as constant within a cell and reread only on entering another; have
      // forces the first read.
      if (cx != prevx || cy != prevy || !have) {
        const long c = (cx - 1) + long(NX) * (cy - 1);
        gx = GX[c], gy = GY[c];
        have = true;
        prevx = cx, prevy = cy;
        if (room) {
          bool held = false;
          // A cell already on the line is not stored again when the path comes back to it.
          for (int p = 0; p < *npt && !held; ++p) held = ix[p] == cx && iy[p] == cy;
          if (!held && *npt < MAXPNT) {
            ix[*npt] = cx, iy[*npt] = cy, fl[*npt] = 5;
            ++*npt;
          }
        }
      }
      const double g = std::sqrt(gx * gx + gy * gy);
      if (g == 0.0) break;
      px -= step * gx / g;
      py -= step * gy / g;
    }
    S[0] = px;
    S[1] = py;
  };
  // One side goes to the X set and the other to the Y set. The second call overwrites S, which
  // finally holds the end of the -1 path.
  branch(+1.0, NCLX, NPTX, IXX, IYX, FLX);
  branch(-1.0, NCLY, NPTY, IXY, IYY, FLY);
}

}  // namespace karvo::zorvik
