// The current density tensors at a point, from the occupied orbitals and
// their first-order orbitals, and the origins of the four variants.
#include <algorithm>
#include <cmath>

#include "modules/savreth/savreth.h"
#include "runtime/format.h"

namespace karvo::savreth {

namespace {

// Plain repeated multiplication: a power of 0 gives 1 even when d is 0, so a function without an x
// factor still has the value 1 at its own centre.
inline double ipow(double d, int n) {
  double r = 1.0;
  for (int i = 0; i < n; ++i) r *= d;
  return r;
}

}  // namespace

// Grows all five arrays together, so the length of V stands for the others. The larger of the two
// counts is needed because BASIS_AT_POINT first fills the arrays per primitive and then reuses
// them per basis function. They never shrink, so they may be longer than the current basis: loop
// over NBASIS or NLIVE, not over size().
void PointWork::size_for(int nprim, int nbasis) {
  const std::size_t n = std::size_t(std::max({nprim, nbasis, 1}));
  if (V.size() < n) {
    V.resize(n);
    DVDX.resize(n);
    DVDY.resize(n);
    DVDZ.resize(n);
    LIVE.resize(n);
  }
}

// Each selected orbital needs 7 streams times 4 sums (value and three derivatives), which is 28
// numbers; two orbitals take 56. The max keeps the array non-empty when nothing is selected.
void PointWork::size_acc(int nsel) {
  const std::size_t n = 28 * std::size_t(std::max(nsel, 1));
  if (ACC.size() < n) ACC.resize(n);
}

// Turns the coefficients from one column per orbital into one row per basis function, so that
// CURRENT_AT_POINT can read a live function's numbers in one sweep. With two selected orbitals a
// row holds 14 numbers, and the second orbital's start at 7. With none selected the rows stay
// empty and 0 is returned.
int ORBITAL_ROWS(const Orbitals& o, int nbasis, std::vector<double>& rows) {
  const std::size_t nb = std::size_t(nbasis), no = std::size_t(o.NOCC);
  int nsel = 0;
  for (std::size_t n = 0; n < no; ++n) nsel += o.MOSEL[n] != 0;
  const std::size_t w = 7 * std::size_t(nsel);
  rows.assign(nb * w, 0.0);
  for (std::size_t k = 0; k < nb; ++k) {
    double* row = rows.data() + k * w;
    for (std::size_t n = 0, i = 0; n < no; ++n) {
      if (o.MOSEL[n] == 0) continue;
      row[7 * i] = o.C0[k + nb * n];
      for (std::size_t q = 0; q < 3; ++q) {
        // CL and CP are stored with the basis function fastest, then the orbital, then the
        // direction. With nb = 10 and no = 3, function 2 of orbital 1 in direction 2 is at 2 + 10
        // * (1 + 3 * 2) = 72.
        row[7 * i + 1 + q] = o.CL[k + nb * (n + no * q)];
        row[7 * i + 4 + q] = o.CP[k + nb * (n + no * q)];
      }
      // Counts selected orbitals only, while n counts all the occupied ones; this packs the rows
      // without gaps.
      ++i;
    }
  }
  return nsel;
}

// Evaluates the primitives and their gradients at the point, then contracts them into basis
// functions and lists the functions that reach it. PRIM is read as five columns of NPRIM numbers:
// centre x, y, z, exponent, coefficient. The results stay in w until the next call with the same
// w.
void BASIS_AT_POINT(const Basis& b, double X, double Y, double Z, PointWork& w) {
  w.size_for(b.NPRIM, b.NBASIS);
  const std::size_t np = std::size_t(b.NPRIM);
  const double* P = b.PRIM;
  double* V = w.V.data();
  double* GX = w.DVDX.data();
  double* GY = w.DVDY.data();
  double* GZ = w.DVDZ.data();
  // LIVE doubles as the per-primitive reach flags until the contraction.
  int32_t* reach = w.LIVE.data();
  for (std::size_t i = 0; i < np; ++i) {
    const double dx = X - P[i], dy = Y - P[i + np], dz = Z - P[i + 2 * np];
    const double a = P[i + 3 * np];
    const double t = a * (dx * dx + dy * dy + dz * dz);
    // Beyond this the exponential is under about 4e-18 and the primitive is dropped. The zeros
    // must still be written, since the arrays hold the previous point's numbers and the
    // contraction adds every primitive of a function.
    if (t > 40.0) {
      V[i] = GX[i] = GY[i] = GZ[i] = 0.0;
      reach[i] = 0;
      continue;
    }
    reach[i] = 1;
    const double g = P[i + 4 * np] * std::exp(-t);
    const int lx = b.LX[i], ly = b.LY[i], lz = b.LZ[i];
    const double px = ipow(dx, lx), py = ipow(dy, ly), pz = ipow(dz, lz);
    const double a2 = 2.0 * a;
    V[i] = px * py * pz * g;
    // The x derivative without the common factor g: lx * dx^(lx-1) - 2a * dx^(lx+1). For lx = 2,
    // dx = 0.5 and a = 1 this is 1 - 0.25 = 0.75. At power zero just the exponential's term is
    // left.
    const double ex = lx == 0 ? -a2 * dx : lx * ipow(dx, lx - 1) - a2 * px * dx;
    const double ey = ly == 0 ? -a2 * dy : ly * ipow(dy, ly - 1) - a2 * py * dy;
    const double ez = lz == 0 ? -a2 * dz : lz * ipow(dz, lz - 1) - a2 * pz * dz;
    GX[i] = ex * py * pz * g;
    GY[i] = px * ey * pz * g;
    GZ[i] = px * py * ez * g;
  }
  // In place: function k sums primitives numbered k or above (READ_BASIS
  // checks it), which no earlier function has overwritten.
  const int nb = b.NBASIS;
  // Never exceeds k, so the packed list grows behind the flags still to be read. If functions 0
  // and 2 of three are live, LIVE starts 0, 2 and NLIVE is 2; entries from NLIVE on are leftovers.
  int nlive = 0;
  for (int k = 0; k < nb; ++k) {
    double v = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
    bool live = false;
    // LAST is inclusive: FIRST = 4 and LAST = 6 sum three primitives.
    for (int j = b.FIRST[k]; j <= b.LAST[k]; ++j) {
      v += V[j];
      gx += GX[j];
      gy += GY[j];
      gz += GZ[j];
      live = live || reach[j] != 0;
    }
    V[k] = v;
    GX[k] = gx;
    GY[k] = gy;
    GZ[k] = gz;
    // reach[j] for j >= k is read above before this entry is reused.
    if (live) reach[nlive++] = k;
  }
  w.NLIVE = nlive;
}

// The sum of the squared selected orbitals, with no occupation factor. It needs neither the
// first-order orbitals nor an origin, and it adds up the same terms as RHOH in CURRENT_AT_POINT.
double RHOH_AT_POINT(const Basis& b, const Orbitals& o, double X, double Y, double Z, PointWork& w) {
  BASIS_AT_POINT(b, X, Y, Z, w);
  const std::size_t nb = std::size_t(b.NBASIS);
  const int32_t* live = w.LIVE.data();
  const int nl = w.NLIVE;
  const double* V = w.V.data();
  double rhoh = 0.0;
  for (int n = 0; n < o.NOCC; ++n) {
    if (o.MOSEL[n] == 0) continue;
    const double* c = o.C0 + nb * std::size_t(n);
    double psi = 0.0;
    for (int j = 0; j < nl; ++j) psi += c[live[j]] * V[live[j]];
    rhoh += psi * psi;
  }
  return rhoh;
}

bool CONA(std::array<double, 3>& ORIGX, std::array<double, 3>& ORIGY, std::array<double, 3>& ORIGZ,
          const std::array<double, 3>& GORIG, double X, double Y, double Z, const OriginFlags& f,
          const std::array<double, 9>& P, const std::array<double, 9>& L, const Centres& c,
          int64_t& PZCOUNT) {
  (void)PZCOUNT;
  // Entry b of the three arrays is the origin used for field direction b, so the three directions
  // may have different origins. The common origin is the start; the flags below then overwrite or
  // shift it in this order.
  ORIGX.fill(GORIG[0]);
  ORIGY.fill(GORIG[1]);
  ORIGZ.fill(GORIG[2]);
  if (f.CONA) {
    // A bound on the squared distance, so a centre farther than about 31623 does not count. The
    // strict comparison keeps the first of two equally near centres, and k stays -1, hence false,
    // if none qualifies.
    double best = 1e9;
    int k = -1;
    for (int a = 0; a < c.N; ++a) {
      const double dx = X - c.X[a], dy = Y - c.Y[a], dz = Z - c.Z[a];
      const double s = dx * dx + dy * dy + dz * dz;
      if (s < best) {
        best = s;
        k = a;
      }
    }
    if (k < 0) return false;
    ORIGX.fill(c.X[k]);
    ORIGY.fill(c.Y[k]);
    ORIGZ.fill(c.Z[k]);
  }
  if (f.DZ) {
    ORIGX.fill(X);
    ORIGY.fill(Y);
    ORIGZ.fill(Z);
  }
  // For each field direction this picks the origin at which the two components of TP across the
  // field vanish, by solving a 2 by 2 system. The coordinate along the field does not enter that
  // direction's tensors and stays at the point.
  if (f.PZ) {
    ORIGX.fill(X);
    ORIGY.fill(Y);
    ORIGZ.fill(Z);
    // Pab = P(a, b), Lab = L(a, b), 1-based as in the formulas.
    auto p = [&](int a, int b) { return P[std::size_t(a - 1 + 3 * (b - 1))]; };
    auto l = [&](int a, int b) { return L[std::size_t(a - 1 + 3 * (b - 1))]; };
    double D = p(2, 2) * p(3, 3) - p(2, 3) * p(3, 2);
    // With P22 = P33 = 2, P23 = P32 = 0, L21 = 4 and L31 = 6, D is 4 and the origin gets y = 12 /
    // 4 = 3, z = -8 / 4 = -2. A zero determinant has no unique solution, and the origin stays at
    // the point itself.
    if (D != 0.0) {
      ORIGY[0] = (p(2, 2) * l(3, 1) - p(3, 2) * l(2, 1)) / D;
      ORIGZ[0] = (p(2, 3) * l(3, 1) - p(3, 3) * l(2, 1)) / D;
    }
    D = p(3, 3) * p(1, 1) - p(3, 1) * p(1, 3);
    if (D != 0.0) {
      ORIGZ[1] = (p(3, 3) * l(1, 2) - p(1, 3) * l(3, 2)) / D;
      ORIGX[1] = (p(3, 1) * l(1, 2) - p(1, 1) * l(3, 2)) / D;
    }
    D = p(1, 1) * p(2, 2) - p(1, 2) * p(2, 1);
    if (D != 0.0) {
      ORIGX[2] = (p(1, 1) * l(2, 3) - p(2, 1) * l(1, 3)) / D;
      ORIGY[2] = (p(1, 2) * l(2, 3) - p(2, 2) * l(1, 3)) / D;
    }
  }
  if (f.DUMP && c.N > 0) {
    // The sums stay local, so that several threads may call this at once.
    double S[3][3] = {};
    for (int a = 0; a < c.N; ++a) {
      const double dx = X - c.X[a], dy = Y - c.Y[a], dz = Z - c.Z[a];
      const double s = dx * dx + dy * dy + dz * dz;
      // s is already a squared distance, so the weight falls with the fourth power of the
      // distance: 1 on a nucleus, 0.135 at distance 1, about 4e-5 at 1.5. On an isolated nucleus
      // the shift therefore moves the origin exactly onto it.
      const double wa = std::exp(-2.0 * s * s);
      for (int b = 0; b < 3; ++b) {
        S[b][0] += wa * (ORIGX[std::size_t(b)] - c.X[a]);
        S[b][1] += wa * (ORIGY[std::size_t(b)] - c.Y[a]);
        S[b][2] += wa * (ORIGZ[std::size_t(b)] - c.Z[a]);
      }
    }
    // Subtracted after all centres are summed; moving the origin inside the loop would make the
    // result depend on the order of the atoms.
    for (int b = 0; b < 3; ++b) {
      ORIGX[std::size_t(b)] -= S[b][0];
      ORIGY[std::size_t(b)] -= S[b][1];
      ORIGZ[std::size_t(b)] -= S[b][2];
    }
  }
  return true;
}

// Kept apart from CONA, which just returns false, so that a grid loop can stop in loop order from
// the serial part instead of from a worker.
void CONA_STOP(double X, double Y, double Z) {
  frame::out(rt::ld("CONA NON APPLICABILE PER PUNTO", X, Y, Z));
  frame::ARRESTO();
}

bool CURRENT_AT_POINT(const Basis& b, const Orbitals& o, const Centres& c, const OriginFlags& f,
                      const std::array<double, 3>& GORIG, double X, double Y, double Z, PointWork& w,
                      PointResult& r, int64_t& PZCOUNT) {
  // Fills w first, because both branches below read its live list.
  BASIS_AT_POINT(b, X, Y, Z, w);
  const std::size_t nb = std::size_t(b.NBASIS), no = std::size_t(o.NOCC);
  const int32_t* live = w.LIVE.data();
  const int nl = w.NLIVE;
  const double* V = w.V.data();
  const double* GX = w.DVDX.data();
  const double* GY = w.DVDY.data();
  const double* GZ = w.DVDZ.data();
  double rhoh = 0.0;
  double TL[9] = {}, TPP[9] = {};
  // Adds one orbital's terms: s[q][c], q the stream (psi, psi^L x, y, z,
  // psi^P x, y, z), c the value and the three derivatives.
  auto add = [&](const double (*s)[4]) {
    const double* psi = s[0];
    rhoh += psi[0] * psi[0];
    for (int be = 0; be < 3; ++be) {
      const double* l = s[1 + be];
      const double* p = s[4 + be];
      for (int al = 0; al < 3; ++al) {
        TL[al + 3 * be] += l[0] * psi[1 + al] - psi[0] * l[1 + al];
        TPP[al + 3 * be] += p[0] * psi[1 + al] - psi[0] * p[1 + al];
      }
    }
  };
  if (o.ROWS) {
    // The same sums, function by function over the rows of the selection.
    const std::size_t wd = 7 * std::size_t(o.NSEL);
    w.size_acc(o.NSEL);
    double* A0 = w.ACC.data();
    double* A1 = A0 + wd;
    double* A2 = A1 + wd;
    double* A3 = A2 + wd;
    // ACC keeps the sums of the previous point, so the part in use is cleared first. The four
    // blocks lie end to end, which lets one loop cover them.
    for (std::size_t m = 0; m < 4 * wd; ++m) A0[m] = 0.0;
    for (int j = 0; j < nl; ++j) {
      const int k = live[j];
      const double v = V[k], gx = GX[k], gy = GY[k], gz = GZ[k];
      const double* row = o.ROWS + wd * std::size_t(k);
      for (std::size_t m = 0; m < wd; ++m) {
        const double a = row[m];
        A0[m] += a * v;
        A1[m] += a * gx;
        A2[m] += a * gy;
        A3[m] += a * gz;
      }
    }
    for (int i = 0; i < o.NSEL; ++i) {
      double s[7][4];
      for (int q = 0; q < 7; ++q) {
        const std::size_t m = 7 * std::size_t(i) + std::size_t(q);
        s[q][0] = A0[m];
        s[q][1] = A1[m];
        s[q][2] = A2[m];
        s[q][3] = A3[m];
      }
      add(s);
    }
  } else {
    for (std::size_t n = 0; n < no; ++n) {
      if (o.MOSEL[n] == 0) continue;
      const double* cf[7];
      cf[0] = o.C0 + nb * n;
      for (std::size_t q = 0; q < 3; ++q) {
        cf[1 + q] = o.CL + nb * (n + no * q);
        cf[4 + q] = o.CP + nb * (n + no * q);
      }
      double s[7][4] = {};
      for (int j = 0; j < nl; ++j) {
        const int k = live[j];
        const double v = V[k], gx = GX[k], gy = GY[k], gz = GZ[k];
        for (int q = 0; q < 7; ++q) {
          const double a = cf[q][k];
          s[q][0] += a * v;
          s[q][1] += a * gx;
          s[q][2] += a * gy;
          s[q][3] += a * gz;
        }
      }
      add(s);
    }
  }
  r.RHOH = rhoh;
  for (int e = 0; e < 9; ++e) {
    r.TL[std::size_t(e)] = TL[e];
    r.TPP[std::size_t(e)] = TPP[e];
  }
  // TL and TPP must be stored in r before this call, as CONA solves for its origins from them. On
  // false the remaining tensors in r are not updated for this point and must not be read.
  if (!CONA(r.ORIGX, r.ORIGY, r.ORIGZ, GORIG, X, Y, Z, f, r.TPP, r.TL, c, PZCOUNT)) return false;
  const double pt[3] = {X, Y, Z};
  for (int be = 0; be < 3; ++be) {
    const std::size_t bb = std::size_t(be);
    const double d[3] = {r.ORIGX[bb], r.ORIGY[bb], r.ORIGZ[bb]};
    // The two directions after be in cyclic order: 1, 2 for x, then 2, 0 for y, then 0, 1 for z.
    // The cyclic order gives the cross products below their signs.
    const int p = (be + 1) % 3, q = (be + 2) % 3;
    for (int al = 0; al < 3; ++al) {
      const double dtp = d[p] * TPP[al + 3 * q] - d[q] * TPP[al + 3 * p];
      r.DTP[std::size_t(al + 3 * be)] = dtp;
      // Moving the origin by d changes the paramagnetic tensor by DTP; TL is its value for an
      // origin at zero.
      r.TP[std::size_t(al + 3 * be)] = TL[al + 3 * be] - dtp;
    }
    r.TD[std::size_t(be + 3 * be)] = 0.0;
    r.DTD[std::size_t(be + 3 * be)] = 0.0;
    // The diamagnetic part is the density times the distance from the origin, across the field.
    // For a z field at (1, 2, 0) with origin zero and density 0.5, the x entry is 1 and the y
    // entry -0.5. With the origin at the point both are zero.
    r.TD[std::size_t(p + 3 * be)] = (pt[q] - d[q]) * rhoh;
    r.TD[std::size_t(q + 3 * be)] = -((pt[p] - d[p]) * rhoh);
    r.DTD[std::size_t(p + 3 * be)] = -(d[q] * rhoh);
    r.DTD[std::size_t(q + 3 * be)] = d[p] * rhoh;
  }
  return true;
}

}  // namespace karvo::savreth
