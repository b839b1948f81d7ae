#include "modules/teskaro/elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

void out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

struct MassRow {
  const char* sym;
  double amass;  // standard atomic weight
  double imass;  // mass of one isotope
  int massnum;   // its mass number
};

// The suite's 93-row element table (H to U, then D), the rows of the
// analysis library's PESATO.
const MassRow MASS[93] = {
    {"H ", 1.00797, 1.007825, 1},
    {"HE", 4.0026, 4.0026, 4},
    {"LI", 6.941, 7.016, 7},
    {"BE", 9.0122, 9.01218, 9},
    {"B ", 10.811, 11.00931, 11},
    {"C ", 12.01115, 12.0, 12},
    {"N ", 14.0067, 14.00307, 14},
    {"O ", 15.9994, 15.99491, 16},
    {"F ", 18.9984, 18.9984, 19},
    {"NE", 20.183, 19.99244, 20},
    {"NA", 22.9898, 22.9898, 23},
    {"MG", 24.312, 23.98504, 24},
    {"AL", 26.98153, 26.98153, 27},
    {"SI", 28.086, 27.97693, 28},
    {"P ", 30.9738, 30.97376, 31},
    {"S ", 32.064, 31.97207, 32},
    {"CL", 35.453, 34.96885, 35},
    {"AR", 39.948, 35.96755, 36},
    {"K ", 39.0983, 38.96371, 39},
    {"CA", 40.08, 39.96259, 40},
    {"SC", 44.95592, 44.95592, 45},
    {"TI", 47.9, 45.95263, 46},
    {"V ", 50.942, 50.944, 51},
    {"CR", 51.996, 51.9405, 52},
    {"MN", 54.938, 54.938, 55},
    {"FE", 55.847, 55.9349, 56},
    {"CO", 58.9332, 58.9332, 59},
    {"NI", 58.71, 57.9353, 58},
    {"CU", 63.54, 62.9296, 63},
    {"ZN", 65.37, 63.9291, 64},
    {"GA", 69.72, 68.9257, 69},
    {"GE", 72.59, 73.9219, 74},
    {"AS", 74.9216, 74.9216, 75},
    {"SE", 78.96, 79.9165, 80},
    {"BR", 79.909, 78.9183, 79},
    {"KR", 83.8, 81.9135, 82},
    {"RB", 85.47, 84.9117, 85},
    {"SR", 87.62, 87.9056, 88},
    {"Y ", 88.905, 88.9059, 89},
    {"ZR", 91.22, 89.9043, 90},
    {"NB", 92.906, 92.906, 93},
    {"MO", 95.94, 97.9055, 98},
    {"TC", 98.9062, 96.906, 97},
    {"RU", 101.07, 101.9037, 102},
    {"RH", 102.905, 102.9048, 103},
    {"PD", 106.4, 105.9032, 106},
    {"AG", 107.87, 106.90509, 107},
    {"CD", 112.4, 113.9036, 114},
    {"IN", 114.82, 114.9041, 115},
    {"SN", 118.69, 117.9018, 118},
    {"SB", 121.75, 120.9038, 121},
    {"TE", 127.6, 129.9067, 130},
    {"I ", 126.9044, 126.9044, 127},
    {"XE", 131.3, 131.9042, 132},
    {"CS", 132.905, 132.9051, 133},
    {"BA", 137.34, 137.905, 138},
    {"LA", 138.91, 138.9061, 139},
    {"CE", 140.12, 139.9053, 140},
    {"PR", 140.907, 140.9074, 141},
    {"ND", 144.24, 141.9075, 142},
    {"PM", 145.0, 144.913, 145},
    {"SM", 150.35, 151.9195, 152},
    {"EU", 151.96, 152.9209, 153},
    {"GD", 157.25, 157.9241, 158},
    {"TB", 158.924, 159.925, 159},
    {"DY", 162.5, 163.9288, 164},
    {"HO", 164.93, 164.9303, 165},
    {"ER", 167.26, 165.9304, 166},
    {"TM", 168.934, 168.9344, 169},
    {"YB", 173.04, 173.939, 174},
    {"LU", 174.97, 174.9409, 175},
    {"HF", 178.49, 179.9468, 180},
    {"TA", 180.948, 180.948, 181},
    {"W ", 183.85, 183.951, 184},
    {"RE", 186.2, 186.956, 187},
    {"OS", 190.2, 189.9586, 190},
    {"IR", 192.2, 192.9633, 193},
    {"PT", 195.09, 194.9648, 195},
    {"AU", 196.967, 196.9666, 197},
    {"HG", 200.59, 201.9706, 202},
    {"TL", 204.37, 204.9745, 205},
    {"PB", 207.2, 207.9766, 208},
    {"BI", 208.98, 208.9804, 209},
    {"PO", 209.0, 208.9825, 209},
    {"AT", 210.0, 209.987, 210},
    {"RN", 222.0, 222.0175, 222},
    {"FR", 223.0, 223.0198, 223},
    {"RA", 226.0254, 226.0254, 226},
    {"AC", 227.0278, 227.0278, 227},
    {"TH", 232.0381, 232.0382, 232},
    {"PA", 231.0359, 231.0359, 231},
    {"U ", 238.0289, 238.0508, 238},
    {"D ", 2.014, 2.014, 2},
};

}  // namespace

void ELEDAT(std::string_view name, double& aweight, double& imass, int& massnum, int& z) {
  std::string sym(2, ' ');
  sym[0] = name.empty() ? ' ' : name[0];
  if (name.size() >= 2 && name[1] >= 'A' && name[1] <= 'Z') sym[1] = name[1];
  for (int i = 1; i <= 93; ++i) {
    const MassRow& row = MASS[i - 1];
    if (sym != row.sym) continue;
    aweight = row.amass;
    imass = row.imass;
    massnum = row.massnum;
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
double clamp1(double c) { return std::clamp(c, -1.0, 1.0); }

// Centres ordered by their distance from f (f itself last, at 1e6): a
// selection sort in which the first smallest wins.
void nearest(const CentreTables& c, int f, std::vector<double>& dist, std::vector<int>& idx) {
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
  const Vec3 u = cross(ax, sub(p, a)), v = cross(ax, sub(q, a));
  const double nu = std::sqrt(dot(u, u)), nv = std::sqrt(dot(v, v));
  if (nu < 1e-6 || nv < 1e-6) return false;
  deg = std::acos(clamp1(dot(u, v) / (nu * nv))) * (180.0 / 3.141592653589793);
  return true;
}

}  // namespace

void GEOLIST(const CentreTables& c) {
  const int natom = c.NATOM;
  for (int f = 1; f <= natom; ++f) {
    const int b = c.NBOND(f);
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
      const int cn = c.NBOND(n) >= 0 ? c.NBOND(n) : -1 - c.NBOND(n);
      if (cn <= 1) continue;
      nearest(c, n, dist2, nb2);
      for (int i = 1; i <= b; ++i) {
        if (i == o) continue;
        const int q = nb[std::size_t(i)];
        for (int pI = 1; pI <= cn; ++pI) {
          const int p = nb2[std::size_t(pI)];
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
  for (int r = 0; r <= la; ++r)
    for (int t = r % 2; t <= lb; t += 2)
      sum += binom[la][r] * binom[lb][t] * pap[la - r] * pbp[lb - t] * moment[(r + t) / 2];
  return sum;
}

void NORMCON(BasisTables& b) {
  static const double FACT[21] = {0,   1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0,
                                  0.5773502691896258, 0.5773502691896258, 0.5773502691896258,
                                  1.0, 1.0, 1.0,
                                  0.447213595499958, 0.447213595499958, 0.447213595499958,
                                  0.447213595499958, 0.447213595499958, 0.447213595499958,
                                  0.2581988897471611};
  std::vector<double> coef(std::size_t(b.NPRIM) + 1);
  for (int k = 1; k <= b.NPRIM; ++k) coef[std::size_t(k)] = b.PRIM(k, 5);
  auto self = [](int lx, int ly, int lz, double p) {
    return p * std::sqrt(p) * PI_15 * OVLAP(lx, lx, 0, 0, p) * OVLAP(ly, ly, 0, 0, p) *
           OVLAP(lz, lz, 0, 0, p);
  };
  for (int f = 1; f <= b.NBASIS; ++f) {
    const int t = b.ITYP(f);
    const int lx = LX[t], ly = LY[t], lz = LZ[t];
    for (int k = b.IFIRST(f); k <= b.ILAST(f); ++k)
      b.PRIM(k, 5) = 1.0 / std::sqrt(self(lx, ly, lz, 0.5 / b.PRIM(k, 4)));
  }
  for (int f = 1; f <= b.NBASIS; ++f) {
    const int t = b.ITYP(f);
    const int lx = LX[t], ly = LY[t], lz = LZ[t];
    double s = 0.0;
    for (int j = b.IFIRST(f); j <= b.ILAST(f); ++j)
      for (int k = b.IFIRST(f); k <= b.ILAST(f); ++k)
        s += coef[std::size_t(j)] * coef[std::size_t(k)] * b.PRIM(j, 5) * b.PRIM(k, 5) *
             self(lx, ly, lz, 1.0 / (b.PRIM(j, 4) + b.PRIM(k, 4)));
    const double fac = FACT[t] / std::sqrt(s);
    for (int k = b.IFIRST(f); k <= b.ILAST(f); ++k) b.PRIM(k, 5) = b.PRIM(k, 5) * coef[std::size_t(k)] * fac;
  }
}

}  // namespace karvo::teskaro
