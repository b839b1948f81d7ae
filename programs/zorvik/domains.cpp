/*
 * Integrates a plane field, either over the whole frame split by sign or over domains about its
 * extrema, and prints the results as current strengths. domain_stage drives it: crcmm lists the
 * extrema, a bisection on curliv contours finds the line bounding one, cut_domain trims a red
 * domain that holds greens, and result_lines and project report and draw. The contour sets in
 * PlaneWork are shared scratch, so a line number holds good until the next trace. Nodes and lines
 * count from 1, with x0, y0 one step before the first node.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/graphics/glyphs.h"
#include "analysis/graphics/prim3d.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/extrema.h"
#include "programs/zorvik/projections.h"
#include "programs/zorvik/saddle.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

// projection_levels gets no buffer size, so lev must hold at least this many values, as it does in
// project.
constexpr int MAXLEV = 1000;

}  // namespace

// Fills lev with a falling geometric series from g * fmax, then one from g * fmin, and returns the
// count. With g = 0.9, q = 2, fmax = 1 and e = 0.1 the positive side gives 0.9, 0.45, 0.225 and
// 0.1125; 0.05625 is below e and ends it. q must exceed 1, or the values do not shrink and the
// loop runs to the cap.
int projection_levels(double g, double q, double fmax, double fmin, double e, double* lev) {
  int n = 0;
  if (fmax > 0.0)
    for (double v = g * fmax; v > e && n < MAXLEV; v /= q) lev[n++] = v;
  // n carries on from the positive levels, so both signs share one capacity and a full positive
  // side leaves no room here.
  if (fmin < 0.0)
    for (double v = g * fmin; std::fabs(v) > e && n < MAXLEV; v /= q) lev[n++] = v;
  return n;
}

namespace {

void project(const ZorvikSettings& s, PlaneGrid& g) {
  if (s.LEVELS <= 0) return;
  const double x0 = g.XMIN - g.H, y0 = g.YMIN - g.H;
  double P[3] = {0.0, 0.0, g.Z0}, Q[3], S[3];
  if (s.LEVELS == 999) {
    rt::lprint("proietta grafico 3D");
    GRAFICO3D(g.F, g.NX, g.NY, g.H, g.M2, g.M1, Q, S, x0, y0, 2);
    return;
  }
  rt::lprint("proietta curve di livello");
  const int l = s.LEVELS;
  double gf, q;
  // From 91 to 99 the number sets both the first level and the spacing: 91 gives gf = 0.91 and q
  // about 1.373, 99 gives 0.99 and about 1.041. q stays above 1 over this range, as
  // projection_levels needs.
  if (l >= 91 && l <= 99) {
    gf = l / 100.0;
    q = std::sqrt(2.0) - 10.0 * (gf - 0.9) * (std::sqrt(2.0) - 1.0);
  } else {
    gf = 0.9;
    q = std::sqrt(double(l));
  }
  rt::lprint(gf, q);
  double lev[MAXLEV];
  const int nlev = projection_levels(gf, q, g.FMAX, g.FMIN, s.LEVEL, lev);
  curliv3D(g.F, g.MARK, g.NX, g.NY, lev, nlev, g.H, g.M2, g.M1, P, Q, S, x0, y0, 2, s.VERBOSE);
}

}  // namespace

// Even-odd test: counts the edges of line L crossed by a ray from (X, Y) towards larger X. The
// half-open test on Y counts a vertex at the ray's height once where the line passes through it,
// and skips horizontal edges, so the division by ym - yk is not reached with 0. Points on a left
// edge are inside, on a right edge outside: for the unit square (0, 0.5) crosses the right edge
// alone, (1, 0.5) crosses none.
bool inside_line(const ContourSet& cs, int L, double X0, double Y0, double H, double X, double Y) {
  const int n = cs.NPT[L - 1];
  const int* ix = cs.IX + long(CONTOUR_MAXPNT) * (L - 1);
  const int* iy = cs.IY + long(CONTOUR_MAXPNT) * (L - 1);
  bool in = false;
  for (int k = 1; k <= n; ++k) {
    const int km = k == 1 ? n : k - 1;
    const double xk = X0 + ix[k - 1] * H, yk = Y0 + iy[k - 1] * H;
    const double xm = X0 + ix[km - 1] * H, ym = Y0 + iy[km - 1] * H;
    if (((yk <= Y && Y < ym) || (ym <= Y && Y < yk)) && X < xk + (Y - yk) * (xm - xk) / (ym - yk)) in = !in;
  }
  return in;
}

namespace {

// Of the lines of cs that enclose (X, Y), the innermost: nested lines, so
// the one of least area (in cells; the first of equal ones).
int innermost_line(const ContourSet& cs, double X0, double Y0, double H, double X, double Y) {
  int best = 0;
  long least = -1;
  for (int c = 1; c <= cs.NCL; ++c) {
    if (!inside_line(cs, c, X0, Y0, H, X, Y)) continue;
    const long o = long(CONTOUR_MAXPNT) * (c - 1);
    const int n = cs.NPT[c - 1];
    long twice = 0;
    for (int k = 0; k < n; ++k) {
      const int j = k + 1 == n ? 0 : k + 1;
      // Shoelace sum in grid indices: twice the area as a whole number, so equal areas compare
      // equal. A 2 by 3 cell rectangle gives 12, or -12 walked the other way round.
      twice += long(cs.IX[o + k]) * cs.IY[o + j] - long(cs.IX[o + j]) * cs.IY[o + k];
    }
    if (twice < 0) twice = -twice;
    if (least < 0 || twice < least) {
      least = twice;
      best = c;
    }
  }
  return best;
}

// Cuts domain line D of the level set along the separation through the
// saddle between extremum m and the other colour; returns the line that now
// bounds m's domain (D when no cut could be made).
int cut_domain(const ZorvikSettings& s, PlaneGrid& g, PlaneWork& w, int D, int m, int NMM, const int* keep,
               const double* XM, const double* YM, const double* VM) {
  const double H = g.H, x0 = g.XMIN - H, y0 = g.YMIN - H;
  ContourSet& lv = *w.level;
  ContourSet& X = *w.setx;
  ContourSet& Y = *w.sety;
  constexpr long MP = CONTOUR_MAXPNT;
  GRAD2D(g.F, g.G1, g.G2, g.NX, g.NY, H);
  // The zero lines are traced just off zero on the side of m's sign, so that
  // a field and its negative (a reversed field, a mirrored frame) cut along
  // the same rows where a derivative vanishes on a whole row (a mirror line).
  const double zero = VM[m - 1] < 0.0 ? -DERIVATIVE_ZERO_LEVEL : DERIVATIVE_ZERO_LEVEL;
  curliv(g.G1, g.MARK, g.NX, g.NY, &zero, 1, H, X.NCL, X.NPT, X.IX, X.IY, CONTOUR_MAXPNT, CONTOUR_MCL, s.VERBOSE);
  curliv(g.G2, g.MARK, g.NX, g.NY, &zero, 1, H, Y.NCL, Y.NPT, Y.IX, Y.IY, CONTOUR_MAXPNT, CONTOUR_MCL, s.VERBOSE);
  const int nd = lv.NPT[D - 1];
  const int* dx = lv.IX + MP * (D - 1);
  const int* dy = lv.IY + MP * (D - 1);
  // Gives the nodes of a derivative line that lie strictly inside D the flag code, and the others
  // 0. The loop over D's own nodes is needed because inside_line takes those on left and lower
  // edges as inside.
  auto flag_set = [&](ContourSet& c, int code) {
    for (int l = 1; l <= c.NCL; ++l)
      for (int p = 0; p < c.NPT[l - 1]; ++p) {
        const long o = MP * (l - 1) + p;
        const int ix = c.IX[o], iy = c.IY[o];
        int f = inside_line(lv, D, x0, y0, H, x0 + ix * H, y0 + iy * H) ? code : 0;
        for (int k = 0; k < nd && f != 0; ++k)
          if (dx[k] == ix && dy[k] == iy) f = 0;
        c.FL[o] = f;
      }
  };
  flag_set(X, 3);
  flag_set(Y, 4);
  const int nx0 = X.NCL, ny0 = Y.NCL;
  double S[3] = {0.0, 0.0, g.Z0}, C[3], Dm[3];
  insella(g.F, g.G1, g.G2, g.NX, g.NY, CONTOUR_MAXPNT, X.NCL, X.NPT, X.IX, X.IY, X.FL, Y.NCL, Y.NPT, Y.IX, Y.IY,
          Y.FL, NMM, keep, XM, YM, VM, x0, y0, H, m, S, g.M2, g.M1, C, Dm, D, lv.NPT, lv.IX, lv.IY);
  // insella hands its two branches back as one more line in each set; with any other count there
  // is no separation to cut along.
  if (X.NCL != nx0 + 1 || Y.NCL != ny0 + 1) {
    rt::lprint("  ?????? curve stepest descent non trovate");
    return D;
  }
  const int na = X.NPT[X.NCL - 1], nb = Y.NPT[Y.NCL - 1];
  const int* ax = X.IX + MP * (X.NCL - 1);
  const int* ay = X.IY + MP * (X.NCL - 1);
  const int* bx = Y.IX + MP * (Y.NCL - 1);
  const int* by = Y.IY + MP * (Y.NCL - 1);
  // Number, from 1, of the D node closest to (ix, iy), the first one on a tie; 0 where none is
  // nearer than 1000 cells.
  auto nearest = [&](int ix, int iy) {
    int best = 0;
    long d2 = 1000000;
    for (int k = 1; k <= nd; ++k) {
      const long ex = dx[k - 1] - ix, ey = dy[k - 1] - iy;
      if (ex * ex + ey * ey < d2) {
        d2 = ex * ex + ey * ey;
        best = k;
      }
    }
    return best;
  };
  const int a = na > 0 ? nearest(ax[na - 1], ay[na - 1]) : 0;
  const int b = nb > 0 ? nearest(bx[nb - 1], by[nb - 1]) : 0;
  if (a == 0 || b == 0 || a == b) {
    rt::lprint("  ?????? intersezione con bordo nulla");
    return D;
  }
  // A branch that stopped short of D (in an extremum of the other sign, at
  // the rim) would be closed by a chord to the nearest node of D, whose end
  // and kept side follow the grid, not the field: D is kept whole.
  auto reaches = [&](int k, int ix, int iy) { return std::abs(dx[k - 1] - ix) <= 1 && std::abs(dy[k - 1] - iy) <= 1; };
  if (!reaches(a, ax[na - 1], ay[na - 1]) || !reaches(b, bx[nb - 1], by[nb - 1])) {
    rt::lprint("  ?????? separazione che non raggiunge il bordo: dominio intero");
    return D;
  }
  // The new line goes into a neighbouring slot, 2 for D = 1 and D - 1 otherwise, because D's nodes
  // are still read while it is built. The contour that stood in that slot is lost.
  const int Dc = D == 1 ? 2 : D - 1;
  int* cx = lv.IX + MP * (Dc - 1);
  int* cy = lv.IY + MP * (Dc - 1);
  int* cf = lv.FL + MP * (Dc - 1);
  // Nodes lo and hi split D into two arcs: for nd = 10, a = 3 and b = 7 they are 3..7 and 3, 2, 1,
  // 10, 9, 8, 7. Both walks start at lo and end at hi, so the same separation closes either.
  const int lo = std::min(a, b), hi = std::max(a, b);
  // The far end of the separation is the branch that reaches node lo.
  const int* fx = a < b ? bx : ax;
  const int* fy = a < b ? by : ay;
  // For a < b the first branch taken is bx, by, whose end lies by hi where the arc stops; the
  // other branch then leads back to lo.
  const int nf = a < b ? nb : na;
  const int* sx2 = a < b ? ax : bx;
  const int* sy2 = a < b ? ay : by;
  const int ns = a < b ? na : nb;
  int n = 0;
  double f2 = 0.0, q2 = 0.0;
  auto push = [&](int ix, int iy) {
    if (n >= CONTOUR_MAXPNT) {
      rt::lprint("?????? curliv: raggiunto MAXPNT=", int(CONTOUR_MAXPNT));
      rt::stop(1);
    }
    cx[n] = ix;
    cy[n] = iy;
    cf[n] = 5;
    ++n;
  };
  auto separation = [&](bool sums) {
    auto add = [&](int ix, int iy) {
      push(ix, iy);
      if (sums) {
        const long o = (ix - 1) + long(g.NX) * (iy - 1);
        f2 += g.F[o] * g.F[o];
        q2 += g.Q[o];
      }
    };
    if (n > 0 && cx[n - 1] == fx[nf - 1] && cy[n - 1] == fy[nf - 1]) --n;
    for (int k = nf; k >= 1; --k) add(fx[k - 1], fy[k - 1]);
    for (int k = 2; k <= ns; ++k) add(sx2[k - 1], sy2[k - 1]);
    const int e = lo;  // the node of D where the separation arrives
    // Node lo already opens the line, so an arrival on it is taken back, from the sums too.
    if (n > 0 && cx[n - 1] == dx[e - 1] && cy[n - 1] == dy[e - 1]) {
      --n;
      if (sums) {
        const long o = (dx[e - 1] - 1) + long(g.NX) * (dy[e - 1] - 1);
        f2 -= g.F[o] * g.F[o];
        q2 -= g.Q[o];
      }
    }
  };
  for (int k = lo; k <= hi; ++k) push(dx[k - 1], dy[k - 1]);
  separation(true);
  lv.NPT[Dc - 1] = n;
  // The arc was a guess: if the line does not hold m's extremum, the other arc of D is used.
  // inside_line reads the stored node count, hence the store before the test.
  if (!inside_line(lv, Dc, x0, y0, H, XM[m - 1], YM[m - 1])) {
    n = 0;
    for (int k = lo; k >= 1; --k) push(dx[k - 1], dy[k - 1]);
    for (int k = nd; k >= hi; --k) push(dx[k - 1], dy[k - 1]);
    separation(false);
    lv.NPT[Dc - 1] = n;
  }
  rt::lprint("  sommando lungo la separazione |Jz|/|J|=", q2 > 0.0 ? std::sqrt(f2 / q2) : 0.0);
  return Dc;
}

}  // namespace

double result_lines(const ZorvikSettings& s, const PlaneGrid& g, const double* CONTRIB, const int* NUM,
                    int NCON, const char* label) {
  double total = 0.0;
  for (int k = 0; k < NCON; ++k) {
    if (!std::isfinite(CONTRIB[k])) {
      rt::lprint("ZORVIK: contribution", NUM[k], "is not finite");
      rt::stop(1);
    }
    rt::fput("(A,I3,E15.7,A,E15.7,A)", " CONTRIBUTION", NUM[k], CONTRIB[k], " AU", CONTRIB[k] * CS_AU_TO_SI, " SI");
    total += CONTRIB[k];
  }
  rt::fput("(A,TR3,E15.7,A,E15.7,A)", " TOTAL CS ==>", total, " AU", total * CS_AU_TO_SI, " SI");
  if (s.GS) return total;
  // r is three times the ratio to the reference, CS0 being in nA/T: a total of 6 nA/T against CS0
  // = 12 gives r = 1.5, printed as r / 3 = 0.5.
  const double r = 3.0 * total * CS_AU_TO_SI / (s.CS0 * 1e-9);
  if (s.FICS_MODE == 0) {
    const double sg = r >= 0.0 ? 1.0 : -1.0;
    rt::fput("(A,2F8.2,I3)", label, std::fabs(r) / 3.0, 3.0, s.FICS_MODE);
    const double V[3] = {sg * g.n[0], sg * g.n[1], sg * g.n[2]};
    const double B[3] = {s.B[0], s.B[1], s.B[2]};
    const double range[2] = {0.0, 1e9};
    double vmax = 0.0;
    float flag = 0.0f;
    graphics::FRECCIA3D(g.c[0], g.c[1], g.c[2], V, B, std::fabs(r), range, 1.1, vmax, 1, flag);
    graphics::PRIM3D(g.c[0], g.c[1], g.c[2], 43, std::fabs(r) / 3.0);
  } else {
    rt::fput("(A,2F8.2,I3)", label, r / 3.0, 3.0, s.FICS_MODE);
    graphics::PRIM3D(g.c[0], g.c[1], g.c[2], 43, r / 3.0);
  }
  return total;
}

std::vector<double> domain_stage(const ZorvikSettings& s, PlaneGrid& g, PlaneWork& w, const double* PMID, int IPAIR,
                  int NPAIR) {
  const double H = g.H, H2 = H * H;
  const double x0 = g.XMIN - H, y0 = g.YMIN - H;
  const long N = long(g.NX) * g.NY;
  // Nodes where F is exactly 0 are counted with the negative ones; they add nothing to the sum.
  if (s.FRAME_INTEGRATION) {
    double c[2] = {0.0, 0.0};
    long npos = 0, nneg = 0;
    for (long k = 0; k < N; ++k) {
      const double a = g.F[k] * H2;
      if (a > 0.0) {
        c[0] += a;
        ++npos;
      } else {
        c[1] += a;
        ++nneg;
      }
    }
    rt::fput("(A,I8,A,F13.7,A)", " punti di integrazi >0", int(npos), " in", double(npos) * H2, " a0_Angs**2");
    rt::fput("(A,I8,A,F13.7,A)", " punti di integrazi <0", int(nneg), " in", double(nneg) * H2, " a0_Angs**2");
    const int num[2] = {1, 2};
    result_lines(s, g, c, num, 2, " (1) CS/CS0 RELBEN FICS ");
    project(s, g);
    return {c[0], c[1]};
  }

  constexpr int MM = EXTREMA_MAXMM;
  double XM[MM], YM[MM], RM[MM], VM[MM];
  int FLAG[MM];
  int NRED = 0, NMM = 0;
  double P[3] = {0.0, 0.0, g.Z0}, Q[3], S[3];
  crcmm(g.F, g.NX, g.NY, H, g.M2, g.M1, P, Q, S, x0, y0, g.cp, XM, YM, RM, VM, FLAG, NRED, NMM, PMID, IPAIR,
        NPAIR, MM, s.EMM, s.DOMAIN);
  if (NRED == 0 && !s.GREEN) {
    rt::lprint("NON SONO STATI TROVATI CONTRIBUTI");
    return {};
  }
  if (s.GREEN && NRED == NMM) {
    rt::lprint("Non ci sono verdi! Opzione -v inagibile.");
    rt::stop(1);
  }
  bool incorporated[MM] = {};
  bool inside[MM] = {};
  double contrib[MM] = {};
  const int first = s.GREEN ? NRED + 1 : 1, last = s.GREEN ? NMM : NRED;
  ContourSet& lv = *w.level;
  const double e = s.LEVEL;
  // Reds come strongest first, so a strong extremum claims the weaker ones in its domain before
  // they get a turn of their own.
  for (int m = first; m <= last; ++m) {
    if (incorporated[m - 1]) continue;
    const bool red = m <= NRED;
    double L = 0.0;
    int D = 0, K = 0;
    bool cut_made = false;
    // The bisection of m's level.  Returns false where no line encloses m's
    // point after the retries.  With `shifted` m's point is tested half a
    // cell down and left: a line stands at the lower-left nodes of the cells
    // it crosses, so the last nodes of a region on its right and top sides
    // lie on the line, where the strict test calls them outside.
    auto bisect = [&](bool shifted) {
      const double xm = XM[m - 1] - (shifted ? 0.5 * H : 0.0), ym = YM[m - 1] - (shifted ? 0.5 * H : 0.0);
      // hi starts at the signed extremum value, so the same halving serves minima. With VM = 0.08,
      // e = 0.001 and a line found in each round, L goes 0.04, 0.02, 0.01 and on to 0.000625,
      // where |L - lo| <= e ends the search.
      double lo = 0.0, hi = VM[m - 1];
      int iter = 0, retry = 0;
      for (;;) {
        if (++iter > 1000) {
          rt::lprint("niter=", iter, " STOP A PROBABILE LOOP INFINITO");
          rt::stop(1);
        }
        L = (lo + hi) / 2.0;
        curliv(g.F, g.MARK, g.NX, g.NY, &L, 1, H, lv.NCL, lv.NPT, lv.IX, lv.IY, CONTOUR_MAXPNT, CONTOUR_MCL,
               s.VERBOSE);
        // No line at all at this level: the search turns back towards the extremum, on the same
        // retry count as the misses below.
        if (lv.NCL <= 0) {
          lo = L;
          if (++retry == 10) {
            rt::fput("(A,I3,A)", " ?????? ncur=", lv.NCL, " dopo 10 volte");
            rt::stop(1);
          }
          continue;
        }
        int count = 0;
        for (int c = 1; c <= lv.NCL; ++c)
          if (inside_line(lv, c, x0, y0, H, xm, ym)) {
            ++count;
            D = c;
          }
        // Lines exist but none encloses m. The first misses move towards 0; once they are used up
        // the search restarts from the full range and moves towards the extremum instead, until
        // retry reaches 20.
        if (count == 0) {
          if (retry < 10) {
            hi = L;
            ++retry;
          } else if (retry == 10) {
            hi = VM[m - 1];
            lo = 0.0;
            retry = 11;
          } else if (retry < 20) {
            lo = L;
            ++retry;
          } else {
            return false;
          }
          continue;
        }
        if (count > 1) {
          // Lines of one level never cross: they are nested about m, and the
          // innermost bounds m's own region, which lies in a ring of the
          // other sign inside a region that reaches the border.
          D = innermost_line(lv, x0, y0, H, xm, ym);
          rt::fput("(A,I3,A,I3)", " linee annidate:", count, ", dominio la piu' interna:", D);
        }
        K = 0;
        for (int k = 1; k <= NMM; ++k) {
          inside[k - 1] = k == m && shifted ? true : inside_line(lv, D, x0, y0, H, XM[k - 1], YM[k - 1]);
          if (inside[k - 1] && (k == m || k > NRED)) ++K;
        }
        hi = L;
        if (!(std::fabs(L - lo) > e)) return true;
      }
    };
    if (!bisect(false)) {
      if (!bisect(true)) {
        rt::fput("(A,I3,A)", " ?????? iconta=", 0, " dopo 20 volte");
        rt::stop(1);
      }
      rt::lprint("estremo sul bordo del dominio: provato a mezza maglia in basso a sinistra");
    }
    if (red)
      rt::fput("(A,I3,A,E15.7)", " rosso", m, " livello", e);
    else
      rt::fput("(A,I3,A,E15.7)", " verde", m - NRED, " livello", L);
    // Marks what m's domain takes in, within m's own class. k may lie before m: an extremum
    // already summed is then left out of the final listing.
    for (int k = first; k <= last; ++k) {
      if (k == m || !inside[k - 1]) continue;
      const bool was = incorporated[k - 1];
      incorporated[k - 1] = true;
      // On opposite signs a green keeps the status it had, so this domain does not remove it from
      // the results; a red is taken in all the same and the listing flags it.
      const bool opposite = VM[m - 1] * VM[k - 1] <= 0.0;
      if (!red) {
        if (opposite) {
          rt::fput("(A,I3,A)", "   verde", k - NRED, " incorpo-no-decla");
          incorporated[k - 1] = was;
        } else {
          rt::fput("(A,I3,A)", "   verde", k - NRED, " incorporato");
        }
      } else {
        rt::fput("(A,I3,A)", "   rosso", k, opposite ? " incorporato - !!OCHO!!" : " incorporato");
      }
    }
    // K counts m itself, so K - 1 greens lie inside. cut_domain answers D when it made no cut, and
    // the plain flags are then set below.
    if (red && K > 1) {
      rt::fput("(A,I3,A)", "   il livello comprende", K - 1, " verdi");
      int keep[MM];
      for (int k = 0; k < NMM; ++k) keep[k] = inside[k] ? 1 : 0;
      const int cut = cut_domain(s, g, w, D, m, NMM, keep, XM, YM, VM);
      if (cut != D) {
        D = cut;
        cut_made = true;
      }
    }
    if (!cut_made) {
      const int n = lv.NPT[D - 1];
      int* fl = lv.FL + long(CONTOUR_MAXPNT) * (D - 1);
      for (int k = 0; k < n; ++k) fl[k] = VM[m - 1] > 0.0 ? 1 : 3;
    }
    if (s.DOMAIN != 0)
      CURVA3D(lv.NPT, D, P, x0, y0, lv.IX, lv.IY, CONTOUR_MAXPNT, H, g.M2, g.M1, Q, S, lv.FL, 4.0);
    double sum = 0.0;
    int cnt = 0;
    double x = g.XMIN;
    // Sums F times the cell area over the nodes inside D; nodes on the line count on its left and
    // lower sides but not on the opposite ones.
    for (int i = 1; i <= g.NX; ++i, x += H) {
      double y = g.YMIN;
      for (int j = 1; j <= g.NY; ++j, y += H)
        if (inside_line(lv, D, x0, y0, H, x, y)) {
          sum += g.F[(i - 1) + long(g.NX) * (j - 1)] * H2;
          ++cnt;
        }
    }
    rt::fput("(A,I8,A,F13.7,A)", " punti di integrazione=", cnt, " in", cnt * H2, " a0_Angs**2");
    contrib[m - 1] = sum;
  }
  double c[MM] = {};
  int num[MM] = {};
  int nc = 0;
  // This needs its own pass because a later extremum can take in an earlier one. Greens are
  // numbered from 1 again.
  for (int m = first; m <= last; ++m) {
    if (incorporated[m - 1]) continue;
    c[nc] = contrib[m - 1];
    num[nc++] = m <= NRED ? m : m - NRED;
  }
  result_lines(s, g, c, num, nc, " (2) CS/CS0 RELBEN FICS ");
  project(s, g);
  return std::vector<double>(c, c + nc);
}

}  // namespace karvo::zorvik
