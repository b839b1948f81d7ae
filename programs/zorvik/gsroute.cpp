/*
 * Searches a box about a bond for stagnation points of the current, draws them by class and finds
 * where the plane cuts the bond. The box is built in the field frame by CUBOMED and searched by
 * Fai_GS, which leaves its points in the shared GS arrays; the census loop then reads them through
 * GS_INT, GS_REAL and GS_VEC, so it has to follow the search directly.
 */
#include "programs/zorvik/gsroute.h"

#include <cmath>
#include <initializer_list>

#include "analysis/data/geometry.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "programs/zorvik/planegeom.h"
#include "runtime/format.h"

namespace karvo::zorvik {

namespace {

bool in_class(int c, std::initializer_list<int> set) {
  for (int k : set)
    if (c == k) return true;
  return false;
}

}  // namespace

bool stagnation_route(const GsRoute& r, const double* A, const double* Bt, const std::function<bool()>& skip,
                      double& t) {
  using graph::GS_INT;
  using graph::GS_REAL;
  using graph::GS_VEC;
  double Af[3], Bf[3], LOW[3], UP[3];
  // Sets up the rotation to the field direction that the ROTVECI and ROTVEC calls below use
  // without being passed it, so it must come first.
  data::DCs2RxRz(r.B[0], r.B[1], r.B[2]);
  data::ROTVECI(A, Af);
  data::ROTVECI(Bt, Bf);
  CUBOMED(Af, Bf, LOW, UP, r.FACTOR);
  if (r.DRAW != 0) {
    const double w = 0.1 * r.THICK;
    rt::lprint("disegno cubo, spessore=", w);
    auto at = [&](double x, double y, double z, int code) {
      const double f[3] = {x, y, z};
      double m[3];
      data::ROTVEC(f, m);
      graphics::PRIM3D(m[0], m[1], m[2], code, w);
    };
    const double cx[5] = {LOW[0], UP[0], UP[0], LOW[0], LOW[0]};
    const double cy[5] = {LOW[1], LOW[1], UP[1], UP[1], LOW[1]};
    // Five corners close each square, the fifth repeating the first; the loop after it adds the
    // four edges that join the two squares.
    for (double z : {LOW[2], UP[2]})
      for (int k = 0; k < 5; ++k) at(cx[k], cy[k], z, k == 0 ? 0 : 7);
    for (int k = 0; k < 4; ++k) {
      at(cx[k], cy[k], LOW[2], 0);
      at(cx[k], cy[k], UP[2], 7);
    }
    // skip is asked only when the cube was drawn; on this way out t is left unset.
    if (skip()) return false;
  }
  double B[3] = {r.B[0], r.B[1], r.B[2]};
  const double CO[3] = {r.ORIGIN[0], r.ORIGIN[1], r.ORIGIN[2]};
  int meth = r.METH;
  const double p = r.STEP;
  graph::Fai_GS(r.PGS, r.EPS_RANK, LOW, UP, p, p, p, B, r.JCMP, meth, CO, r.EGS, r.IGS, r.DGS, r.VGS, r.NPTSF,
                r.EPS_GAU);
  int saddles = 0, good = 0, para = 0, dia = 0;
  const int ngs = graph::GS_ARRAYS.NGS;
  for (int i = 1; i <= ngs; ++i) {
    const double P[3] = {GS_REAL(1, i), GS_REAL(2, i), GS_REAL(3, i)};
    const int cls = GS_INT(1, i);
    if (in_class(cls, {20, 31, -31})) {
      ++saddles;
      if (GS_INT(2, i) == 0) {
        ++good;
        for (int k = 1; k <= 3; ++k) {
          // Draws a segment of 0.2 times the vector to either side of the point, and leaves out
          // directions whose value is within EPS_RANK of zero.
          if (!(std::fabs(GS_REAL(3 + k, i)) > r.EPS_RANK)) continue;
          double v[3];
          for (int q = 1; q <= 3; ++q) v[q - 1] = 0.2 * GS_VEC(q + 3 * (k - 1), i);
          graphics::PRIM3D(P[0] + v[0], P[1] + v[1], P[2] + v[2], 0, 0.0);
          graphics::PRIM3D(P[0] - v[0], P[1] - v[1], P[2] - v[2], 3, 1.0);
        }
      } else {
        graphics::PRIM3D(P[0], P[1], P[2], 10, r.RGS);
      }
    } else if (in_class(cls, {200, 300, -300})) {
      ++para;
      graphics::PRIM3D(P[0], P[1], P[2], 8, r.RGS);
    } else if (in_class(cls, {299, 399, -399})) {
      ++dia;
      graphics::PRIM3D(P[0], P[1], P[2], 9, r.RGS);
    }
  }
  rt::lprint("diseganti ", ngs, " punti di stagnazione");
  rt::lprint("disegante ", saddles, " selle tot");
  rt::lprint("disegante ", good, " selle ok");
  rt::lprint("diseganti ", para, " centri para");
  rt::lprint("diseganti ", dia, " centri dia");
  const bool same = A[0] == Bt[0] && A[1] == Bt[1] && A[2] == Bt[2];
  // Equal positions span no bond to intersect, so the midpoint fraction is given without calling
  // FRAZLEG.
  t = same ? 0.5 : FRAZLEG(A, Bt);
  rt::lprint("Intersezione legame-piano", t);
  return true;
}

}  // namespace karvo::zorvik
