/*
 * Finds the strict local peaks of |F| on the grid, classes them by distance to the atom pairs, and
 * puts them in an order that callers index by. crcmm works in passes over parallel arrays: scan
 * and thin out, rotate to molecular coordinates and class, then sort, so an exchange has to move
 * all the arrays together. GRAD2D is independent of it.
 */
#include "programs/zorvik/extrema.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "programs/zorvik/planegeom.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

void crcmm(const double* F, int NX, int NY, double H, const double* M1, const double* M2, double* P,
           double* Q, double* S, double X0, double Y0, const double* CP, double* XM, double* YM,
           double* RM, double* VM, int* FLAG, int& NRED, int& NMM, const double* PMID, int IPAIR,
           int NPAIR, int MAXMM, double EMM, int DRAW) {
  NMM = 0;
  NRED = 0;
  auto f = [&](int i, int j) { return std::fabs(F[(i - 1) + NX * (j - 1)]); };
  // Squared separation below which a second peak is dropped. For H = 0.1 it is 0.0808, a distance
  // of about 0.284: a peak 2 cells off along both axes (0.283) goes, one 3 cells off along x (0.3)
  // stays.
  const double d2 = 2.0 * (2.01 * H) * (2.01 * H);
  for (int i = 3; i <= NX - 2; ++i)
    for (int j = 3; j <= NY - 2; ++j) {
      const double v = f(i, j);
      if (!(v > EMM)) continue;
      // The comparisons are strict, so a flat top of equal neighbouring nodes yields no extremum.
      if (!(v > f(i - 1, j - 1) && v > f(i, j - 1) && v > f(i + 1, j - 1) && v > f(i - 1, j) &&
            v > f(i + 1, j) && v > f(i - 1, j + 1) && v > f(i, j + 1) && v > f(i + 1, j + 1)))
        continue;
      const double x = X0 + i * H, y = Y0 + j * H;
      // Every accepted extremum takes part, the newest included, so that a
      // broad one is not accepted twice.
      bool near = false;
      for (int k = 0; k < NMM && !near; ++k)
        near = (x - XM[k]) * (x - XM[k]) + (y - YM[k]) * (y - YM[k]) <= d2;
      if (near) continue;
      if (++NMM > MAXMM) {
        rt::lprint("crcmm: troppi max/min");
        rt::stop(1);
      }
      XM[NMM - 1] = x;
      YM[NMM - 1] = y;
      RM[NMM - 1] = std::sqrt((x - CP[0]) * (x - CP[0]) + (y - CP[1]) * (y - CP[1]));
      VM[NMM - 1] = F[(i - 1) + NX * (j - 1)];
    }
  for (int k = 0; k < NMM; ++k) {
    P[0] = XM[k];
    P[1] = YM[k];
    ROT2T(M1, M2, P, Q, S);
    bool green = false;
    // Green means that some other pair's midpoint is nearer to the point in space than RM, its
    // distance from c' in the plane. A tie stays red, and with a single pair all are red.
    for (int p = 1; p <= NPAIR && !green; ++p) {
      if (p == IPAIR) continue;
      const double* m = PMID + 3 * (p - 1);
      const double dd = std::sqrt((S[0] - m[0]) * (S[0] - m[0]) + (S[1] - m[1]) * (S[1] - m[1]) +
                                  (S[2] - m[2]) * (S[2] - m[2]));
      green = dd < RM[k];
    }
    if (green) {
      FLAG[k] = 1;
      rt::fput("(A,5F11.5)", " s|n|r verde v,d,x,y,z:", VM[k], RM[k], S[0], S[1], S[2]);
    } else {
      ++NRED;
      FLAG[k] = 0;
      rt::fput("(A,5F11.5)", " s|n|v rosso v,d,x,y,z:", VM[k], RM[k], S[0], S[1], S[2]);
      if (DRAW != 0) graphics::PRIM3D(S[0], S[1], S[2], 8, 0.07);
    }
  }
  // The place of each in the scan, carried through the exchanges.
  std::vector<int> scan(std::size_t(NMM > 0 ? NMM : 0));
  for (int k = 0; k < NMM; ++k) scan[k] = k;
  auto swap_entries = [&](int a, int b) {
    std::swap(scan[a], scan[b]);
    std::swap(XM[a], XM[b]);
    std::swap(YM[a], YM[b]);
    std::swap(RM[a], RM[b]);
    std::swap(VM[a], VM[b]);
    std::swap(FLAG[a], FLAG[b]);
  };
  // Selection by FLAG brings the reds to the front. The exchanges can disturb the scan order
  // within a class, which is why scan travels with the entries.
  for (int p = 0; p < NMM - 1; ++p) {
    int q = p;
    for (int r = p + 1; r < NMM; ++r)
      if (FLAG[r] < FLAG[q]) q = r;
    if (q != p) swap_entries(p, q);
  }
  // Equal extrema (mirror images whose values differ by rounding) take the
  // order of the scan, whichever of them rounding made larger and wherever
  // the exchanges before had put them: a mirrored frame lists them alike.
  for (int p = 0; p < NRED - 1; ++p) {
    int q = p;
    for (int r = p + 1; r < NRED; ++r) {
      const double a = std::fabs(VM[r]), b = std::fabs(VM[q]);
      // Values within a relative 1e-10 count as equal: 0.5 and 0.5 + 1e-12 are listed in scan
      // order, while 0.5 and 0.500001 go by size.
      if (a > b * (1.0 + 1e-10) || (!(b > a * (1.0 + 1e-10)) && scan[r] < scan[q])) q = r;
    }
    if (q != p) swap_entries(p, q);
  }
  for (int k = 0; k < NMM; ++k) {
    const bool red = k < NRED;
    rt::fput("(A5,I2,A9,E18.7,3F11.5)", red ? " ros." : " ver.", red ? k + 1 : k + 1 - NRED,
             " v,d,x,y:", VM[k], RM[k], XM[k] - CP[0], YM[k] - CP[1]);
  }
}

void GRAD2D(const double* F, double* DX, double* DY, int NX, int NY, double H) {
  const long n = long(NX) * NY;
  // Cleared first, since the loops below leave the borders unwritten.
  std::fill(DX, DX + n, 0.0);
  std::fill(DY, DY + n, 0.0);
  const double h2 = 2.0 * H;
  for (int j = 1; j <= NY; ++j)
    for (int i = 2; i <= NX - 1; ++i) {
      const long c = (i - 1) + long(NX) * (j - 1);
      DX[c] = (F[c + 1] - F[c - 1]) / h2;
    }
  for (int j = 2; j <= NY - 1; ++j)
    for (int i = 1; i <= NX; ++i) {
      const long c = (i - 1) + long(NX) * (j - 1);
      DY[c] = (F[c + NX] - F[c - NX]) / h2;
    }
}

}  // namespace karvo::zorvik
