/*
 * Resolves centre names to element data, prints bond lengths, angles and dihedrals, and normalises
 * contracted Gaussian functions. GEOLIST takes the NBOND nearest centres of a centre as its bonded
 * partners: nearest supplies their order, dihedral the torsion angles. NORMCON builds its
 * self-overlaps from OVLAP and rewrites column 5 of PRIM in place, so it must run once on the raw
 * coefficients; on a contraction of several primitives a second pass would multiply their factors
 * in again. Centres, functions and primitives count from 1.
 */
#include "modules/teskaro/elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/data/elements.h"
#include "modules/frame/finite.h"
#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

}  // namespace

void ELEDAT(std::string_view name, double& aweight, double& imass, int& massnum, int& z) {
  std::string sym(2, ' ');
  sym[0] = name.empty() ? ' ' : name[0];
  // The second character counts only when it is a capital letter: "CL2" gives "CL", while "C12"
  // and "Cl" both give "C ".
  if (name.size() >= 2 && name[1] >= 'A' && name[1] <= 'Z') sym[1] = name[1];
  for (int i = 1; i <= 93; ++i) {
    const data::MassRow& row = data::ELEM_MASS_TABLE[i - 1];
    if (sym != row.sym) continue;
    aweight = row.amass;
    imass = row.imass;
    massnum = row.massnum;
    // The row number doubles as the atomic number, except that row 93 is the hydrogen isotope D
    // and returns 1.
    z = i == 93 ? 1 : i;
    return;
  }
  if (sym == "X ") {
    aweight = imass = 0.0;
    massnum = z = 0;
    return;
  }
  rt::lprint("ATOMO NON DISPONIBILE: ", sym, ", ESTRATTO DA ", std::string(name));
  frame::ARRESTO();
}

// ---------------------------------------------------------------------------
// GEOLIST

namespace {

constexpr double RAD_DEG = 57.29577951308232;

struct Vec3 {
  double x, y, z;
};
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Rounding can push the cosine of a straight angle just past 1 or -1, where acos would return NaN.
double clamp1(double c) { return std::clamp(c, -1.0, 1.0); }

// Centres ordered by their distance from f (f itself last, at 1e6): a
// selection sort in which the first smallest wins.
void nearest(const CentreTables& c, int f, std::vector<double>& dist, std::vector<int>& idx) {
  // Slot 0 of both arrays stays unused. After the sort slots 1 to n - 1 hold the other centres and
  // slot n holds f, as long as real distances stay below 1e6.
  const int n = c.NATOM;
  dist.assign(std::size_t(n + 1), 0.0);
  idx.assign(std::size_t(n + 1), 0);
  for (int i = 1; i <= n; ++i) {
    const double dx = c.XC(i) - c.XC(f), dy = c.YC(i) - c.YC(f), dz = c.ZC(i) - c.ZC(f);
    dist[std::size_t(i)] = i == f ? 1.0e6 : std::sqrt(dx * dx + dy * dy + dz * dz);
    idx[std::size_t(i)] = i;
  }
  for (int i = 1; i <= n; ++i) {
    int m = i;
    for (int j = i + 1; j <= n; ++j)
      if (dist[std::size_t(j)] < dist[std::size_t(m)]) m = j;
    std::swap(dist[std::size_t(i)], dist[std::size_t(m)]);
    std::swap(idx[std::size_t(i)], idx[std::size_t(m)]);
  }
}

// Dihedral angle about A->B between P and Q; false when a plane is undefined.
bool dihedral(Vec3 a, Vec3 b, Vec3 p, Vec3 q, double& deg) {
  const Vec3 ax = sub(b, a);
  // The angle between the two plane normals lies between 0 and 180 degrees and has no sign, so
  // mirror-image arrangements give the same value.
  const Vec3 u = cross(ax, sub(p, a)), v = cross(ax, sub(q, a));
  const double nu = std::sqrt(dot(u, u)), nv = std::sqrt(dot(v, v));
  // A normal of almost no length means that P or Q lies in line with the axis. deg is then left
  // unset, and the callers print no line.
  if (nu < 1e-6 || nv < 1e-6) return false;
  deg = std::acos(clamp1(dot(u, v) / (nu * nv))) * (180.0 / 3.141592653589793);
  return true;
}

}  // namespace

void GEOLIST(const CentreTables& c) {
  const int natom = c.NATOM;
  for (int f = 1; f <= natom; ++f) {
    const int b = c.NBOND(f);
    // Only natom - 1 partners exist: a count of natom would take f itself, at 1e6, as a neighbour,
    // and a larger one would run past the list. The whole set is checked before the first line is
    // printed.
    if (b >= 1 && b > natom - 1) {
      out("\n CENTRO " + c.name(f) + " NO. LEGAMI " + rt::fmt_i(b, 3) + " > NO. ATOMI\n");
      frame::ARRESTO();
    }
  }
  auto pos = [&](int i) { return Vec3{c.XC(i), c.YC(i), c.ZC(i)}; };
  auto name = [&](int i) { return c.name(i) + " "; };
  std::vector<double> dist, dist2;
  std::vector<int> nb, nb2;
  for (int f = 1; f <= natom; ++f) {
    const int b = c.NBOND(f);
    if (b < 1) continue;
    nearest(c, f, dist, nb);
    out("\n");
    for (int i = 1; i <= b; ++i)
      out(" " + name(f) + name(nb[std::size_t(i)]) +
          rt::fmt_f(dist[std::size_t(i)] * BOHR_ANGSTROM, 13, 9) + " ANGSTROM\n");
    if (b == 1) continue;
    const Vec3 rf = pos(f);
    // Each pair of bonds is taken once, as k stays below j: 3 bonds give the pairs (2,1), (3,1)
    // and (3,2).
    for (int j = 2; j <= b; ++j) {
      for (int k = 1; k <= j - 1; ++k) {
        const int nj = nb[std::size_t(j)], nk = nb[std::size_t(k)];
        const double cosa = dot(sub(pos(nj), rf), sub(pos(nk), rf)) /
                            (dist[std::size_t(j)] * dist[std::size_t(k)]);
        out(" " + name(nj) + name(f) + name(nk) + rt::fmt_f(std::acos(clamp1(cosa)) * RAD_DEG, 11, 7) +
            " GRADI\n");
      }
    }
    double deg;
    if (b > 2) {
      // Dihedrals about the bond from f to nk, between two other partners of f. With b = 3 each k
      // leaves one pair, so three lines at most.
      for (int k = 1; k <= b; ++k)
        for (int l = 2; l <= b; ++l) {
          if (l == k) continue;
          for (int m = 1; m <= l - 1; ++m) {
            if (m == k) continue;
            const int nk = nb[std::size_t(k)], nl = nb[std::size_t(l)], nm = nb[std::size_t(m)];
            if (dihedral(rf, pos(nk), pos(nl), pos(nm), deg))
              out(" " + name(nl) + name(f) + name(nk) + name(nm) + rt::fmt_f(deg, 11, 7) +
                  " GRADI\n");
          }
        }
    }
    for (int o = 1; o <= b; ++o) {
      const int n = nb[std::size_t(o)];
      // A negative count hides the centre's own listing but still carries its bonds for this step:
      // -3 means 2 bonds, -1 means none.
      const int cn = c.NBOND(n) >= 0 ? c.NBOND(n) : -1 - c.NBOND(n);
      if (cn <= 1) continue;
      nearest(c, n, dist2, nb2);
      for (int i = 1; i <= b; ++i) {
        if (i == o) continue;
        const int q = nb[std::size_t(i)];
        for (int pI = 1; pI <= cn; ++pI) {
          const int p = nb2[std::size_t(pI)];
          // p may be f, which lies on the axis, or q, when f, n and q form a three-membered ring;
          // neither gives a torsion.
          if (p == f || p == q) continue;
          if (dihedral(rf, pos(n), pos(q), pos(p), deg))
            out(" " + name(q) + name(f) + name(n) + name(p) + rt::fmt_f(deg, 11, 7) + " GRADI\n");
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// OVLAP and NORMCON

double OVLAP(int la, int lb, double pa, double pb, double g) {
  // The limits match the tables below: la = 5 with lb = 3 needs powers up to 8, the last entry of
  // moment.
  if (la < 0 || la > 5 || lb < 0 || lb > 3) {
    out("\n" + rt::fmt_i(la, 5) + rt::fmt_i(lb, 5) + rt::fmt_f(pa, 17, 7) + rt::fmt_f(pb, 17, 7) +
        rt::fmt_f(g, 17, 7) + " ERRORI IN OVLAP\n");
    frame::ARRESTO();
  }
  static const double binom[6][6] = {{1, 0, 0, 0, 0, 0},  {1, 1, 0, 0, 0, 0},
                                     {1, 2, 1, 0, 0, 0},  {1, 3, 3, 1, 0, 0},
                                     {1, 4, 6, 4, 1, 0},  {1, 5, 10, 10, 5, 1}};
  // (2m - 1)!! (g/2)^m for m = (r + t)/2 = 0..4
  const double h = 0.5 * g;
  const double moment[5] = {1.0, h, 3.0 * h * h, 15.0 * h * h * h, 105.0 * h * h * h * h};
  double pap[6] = {1.0}, pbp[4] = {1.0};
  for (int k = 1; k <= la; ++k) pap[k] = pap[k - 1] * pa;
  for (int k = 1; k <= lb; ++k) pbp[k] = pbp[k - 1] * pb;
  double sum = 0.0;
  // Odd powers integrate to zero, so t starts at the parity of r and steps by 2. For la = lb = 1
  // the terms (0,0) and (1,1) give pa * pb + g/2.
  for (int r = 0; r <= la; ++r)
    for (int t = r % 2; t <= lb; t += 2)
      sum += binom[la][r] * binom[lb][t] * pap[la - r] * pbp[lb - t] * moment[(r + t) / 2];
  return sum;
}

void NORMCON(BasisTables& b) {
  // At equal exponents xx has the self-overlap 3h^2 and xy only h^2, h being g/2, so norm 1 would
  // give xy a factor sqrt(3) larger. The 1/sqrt(3) cancels that, and the components of a shell
  // share one multiplier; 1/sqrt(5) and 1/sqrt(15) do the same for f. Entry 0 is unused.
  static const double FACT[21] = {0,   1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
                                  0.5773502691896258, 0.5773502691896258, 0.5773502691896258,
                                  1.0, 1.0, 1.0,
                                  0.447213595499958, 0.447213595499958, 0.447213595499958,
                                  0.447213595499958, 0.447213595499958, 0.447213595499958,
                                  0.2581988897471611};
  std::vector<double> coef(std::size_t(b.NPRIM) + 1);
  // The raw coefficients are saved first, because column 5 holds the norms of the single
  // primitives until the last loop.
  for (int k = 1; k <= b.NPRIM; ++k) coef[std::size_t(k)] = b.PRIM(k, 5);
  auto self = [](int lx, int ly, int lz, double p) {
    return p * std::sqrt(p) * PI_15 * OVLAP(lx, lx, 0, 0, p) * OVLAP(ly, ly, 0, 0, p) *
           OVLAP(lz, lz, 0, 0, p);
  };
  // An exponent far from any basis set (1e-300, 1e300) takes the self-overlap
  // past the range of a double: its factor, or the function's, would be
  // 0, an infinity or NaN in the molecule file.
  auto refuse = [&](int f, int k) {
    frame::NONFINITE("NORMALIZZAZIONE DELLA FUNZIONE DI BASE" + rt::fmt_i(f, 6) + ", ESPONENTE" +
                     rt::fmt_es(b.PRIM(k, 4), 12, 4, 3));
  };
  auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
  for (int f = 1; f <= b.NBASIS; ++f) {
    const int t = b.ITYP(f);
    const int lx = LX[t], ly = LY[t], lz = LZ[t];
    for (int k = b.IFIRST(f); k <= b.ILAST(f); ++k) {
      b.PRIM(k, 5) = 1.0 / std::sqrt(self(lx, ly, lz, 0.5 / b.PRIM(k, 4)));
      if (!usable(b.PRIM(k, 5))) refuse(f, k);
    }
  }
  for (int f = 1; f <= b.NBASIS; ++f) {
    const int t = b.ITYP(f);
    const int lx = LX[t], ly = LY[t], lz = LZ[t];
    double s = 0.0;
    // Self-overlap of the contraction over normalised primitives. Primitive ranges of different
    // functions must not overlap, since the loop below overwrites column 5 before the next
    // function reads it.
    for (int j = b.IFIRST(f); j <= b.ILAST(f); ++j)
      for (int k = b.IFIRST(f); k <= b.ILAST(f); ++k)
        s += coef[std::size_t(j)] * coef[std::size_t(k)] * b.PRIM(j, 5) * b.PRIM(k, 5) *
             self(lx, ly, lz, 1.0 / (b.PRIM(j, 4) + b.PRIM(k, 4)));
    const double fac = FACT[t] / std::sqrt(s);
    if (!usable(s) || !usable(fac)) refuse(f, b.IFIRST(f));
    for (int k = b.IFIRST(f); k <= b.ILAST(f); ++k) {
      b.PRIM(k, 5) = b.PRIM(k, 5) * coef[std::size_t(k)] * fac;
      // Only finiteness is tested here: a coefficient may rightly be zero or negative.
      if (!std::isfinite(b.PRIM(k, 5))) refuse(f, k);
    }
  }
}

}  // namespace karvo::teskaro
