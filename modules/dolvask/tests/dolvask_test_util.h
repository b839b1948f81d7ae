// Helpers of the DOLVASK tests: small molecules in STO-3G, their integrals
// from an independent McMurchie-Davidson code (overlap, kinetic energy,
// nuclear attraction, electron repulsion, moments about the origin), the
// molecule file and the integral file written as the integrals module
// lays them out, runs of the program in a fresh directory, and the files
// it leaves read back.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "modules/frame/intfile.h"
#include "modules/frame/onelabels.h"
#include "modules/frame/opfile.h"
#include "runtime/unitfile.h"
#include "testsupport/scratch_dir.h"

namespace dolvask_test {

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

inline bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }
inline bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---------------------------------------------------------------------------
// Molecules and basis functions

struct Atom {
  std::string name;
  double x, y, z, Z;
};

// A contracted Cartesian Gaussian; the coefficients include the primitive
// normalisation and that of the contraction, as the molecule file holds them.
struct Fn {
  int centre;  // from 0
  std::array<int, 3> l;
  std::array<double, 3> A;
  std::vector<double> alpha, coef, coef_in;
  int type() const { return l[0] ? 2 : l[1] ? 3 : l[2] ? 4 : 1; }
};

struct Molecule {
  std::vector<Atom> atoms;
  std::vector<Fn> fns;
  int n() const { return int(fns.size()); }
  int nprim() const {
    int k = 0;
    for (const Fn& f : fns) k += int(f.alpha.size());
    return k;
  }
  double enuc() const {
    double e = 0.0;
    for (std::size_t a = 0; a < atoms.size(); ++a)
      for (std::size_t b = 0; b < a; ++b) {
        const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
        e += atoms[a].Z * atoms[b].Z / std::sqrt(dx * dx + dy * dy + dz * dz);
      }
    return e;
  }
};

// ---------------------------------------------------------------------------
// McMurchie-Davidson integrals

inline double boys(int n, double T) {
  if (T > 50.0) {
    double df = 1.0;
    for (int k = 1; k <= n; ++k) df *= 2 * k - 1;
    return df / std::pow(2.0, n + 1) * std::sqrt(M_PI / std::pow(T, 2 * n + 1));
  }
  double term = 1.0 / (2 * n + 1), sum = term;
  for (int k = 1; k < 2000; ++k) {
    term *= 2.0 * T / (2 * n + 2 * k + 1);
    sum += term;
    if (term < 1e-18 * sum) break;
  }
  return std::exp(-T) * sum;
}

// Hermite expansion coefficient E_t^{ij} of x_A^i x_B^j exp(-a x_A^2 - b x_B^2), Q = A - B.
inline double hermite_e(int i, int j, int t, double Q, double a, double b) {
  const double p = a + b, q = a * b / p;
  if (t < 0 || t > i + j || i < 0 || j < 0) return 0.0;
  if (i == 0 && j == 0) return std::exp(-q * Q * Q);
  if (j == 0)
    return hermite_e(i - 1, j, t - 1, Q, a, b) / (2 * p) - q * Q / a * hermite_e(i - 1, j, t, Q, a, b) +
           (t + 1) * hermite_e(i - 1, j, t + 1, Q, a, b);
  return hermite_e(i, j - 1, t - 1, Q, a, b) / (2 * p) + q * Q / b * hermite_e(i, j - 1, t, Q, a, b) +
         (t + 1) * hermite_e(i, j - 1, t + 1, Q, a, b);
}

// R_{tuv}(alpha, X, Y, Z) for t + u + v <= L, at index (t (L+1) + u) (L+1) + v.
inline std::vector<double> hermite_r(int L, double alpha, double X, double Y, double Z) {
  const int d = L + 1;
  auto at = [d](int n, int t, int u, int v) { return ((std::size_t(n) * d + t) * d + u) * d + v; };
  std::vector<double> R(std::size_t(d) * d * d * d, 0.0);
  const double T = alpha * (X * X + Y * Y + Z * Z);
  for (int n = L; n >= 0; --n)
    for (int t = 0; t <= L - n; ++t)
      for (int u = 0; u <= L - n - t; ++u)
        for (int v = 0; v <= L - n - t - u; ++v) {
          double r;
          if (t == 0 && u == 0 && v == 0) r = std::pow(-2.0 * alpha, n) * boys(n, T);
          else if (t > 0) r = (t > 1 ? (t - 1) * R[at(n + 1, t - 2, u, v)] : 0.0) + X * R[at(n + 1, t - 1, u, v)];
          else if (u > 0) r = (u > 1 ? (u - 1) * R[at(n + 1, t, u - 2, v)] : 0.0) + Y * R[at(n + 1, t, u - 1, v)];
          else r = (v > 1 ? (v - 1) * R[at(n + 1, t, u, v - 2)] : 0.0) + Z * R[at(n + 1, t, u, v - 1)];
          R[at(n, t, u, v)] = r;
        }
  R.resize(std::size_t(d) * d * d);
  return R;
}

// <a| prod_x (x - C_x)^{m_x} |b> over primitives, C = origin for moments.
inline double prim_overlap(const Fn& a, int ka, const Fn& b, int kb, std::array<int, 3> lb) {
  const double al = a.alpha[std::size_t(ka)], be = b.alpha[std::size_t(kb)], p = al + be;
  double s = 1.0;
  for (int x = 0; x < 3; ++x) s *= hermite_e(a.l[std::size_t(x)], lb[std::size_t(x)], 0, a.A[std::size_t(x)] - b.A[std::size_t(x)], al, be) * std::sqrt(M_PI / p);
  return s;
}

inline double overlap(const Fn& a, const Fn& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.alpha.size(); ++i)
    for (std::size_t j = 0; j < b.alpha.size(); ++j) s += a.coef[i] * b.coef[j] * prim_overlap(a, int(i), b, int(j), b.l);
  return s;
}

// <a| x^mx y^my z^mz |b> about the origin: x = (x - B_x) + B_x on the ket.
inline double moment(const Fn& a, const Fn& b, std::array<int, 3> m) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.alpha.size(); ++i)
    for (std::size_t j = 0; j < b.alpha.size(); ++j) {
      const double al = a.alpha[i], be = b.alpha[j], p = al + be;
      double v = 1.0;
      for (int x = 0; x < 3; ++x) {
        const std::size_t X = std::size_t(x);
        double ax = 0.0;
        const double B = b.A[X];
        for (int k = 0; k <= m[X]; ++k) {
          const double binom = k == 0 || k == m[X] ? 1.0 : double(m[X]);  // m <= 2
          ax += binom * std::pow(B, m[X] - k) * hermite_e(a.l[X], b.l[X] + k, 0, a.A[X] - B, al, be);
        }
        v *= ax * std::sqrt(M_PI / p);
      }
      s += a.coef[i] * b.coef[j] * v;
    }
  return s;
}

inline double kinetic(const Fn& a, const Fn& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.alpha.size(); ++i)
    for (std::size_t j = 0; j < b.alpha.size(); ++j) {
      const double be = b.alpha[j];
      // -1/2 nabla^2 on the ket, axis by axis.
      double t = 0.0;
      for (int x = 0; x < 3; ++x) {
        std::array<int, 3> up = b.l, dn = b.l;
        up[std::size_t(x)] += 2;
        dn[std::size_t(x)] -= 2;
        const int l = b.l[std::size_t(x)];
        double d = -2.0 * be * (2 * l + 1) * prim_overlap(a, int(i), b, int(j), b.l) +
                   4.0 * be * be * prim_overlap(a, int(i), b, int(j), up);
        if (l >= 2) d += l * (l - 1) * prim_overlap(a, int(i), b, int(j), dn);
        t += -0.5 * d;
      }
      s += a.coef[i] * b.coef[j] * t;
    }
  return s;
}

inline double nuclear(const Molecule& m, const Fn& a, const Fn& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.alpha.size(); ++i)
    for (std::size_t j = 0; j < b.alpha.size(); ++j) {
      const double al = a.alpha[i], be = b.alpha[j], p = al + be;
      std::array<double, 3> P;
      for (int x = 0; x < 3; ++x) P[std::size_t(x)] = (al * a.A[std::size_t(x)] + be * b.A[std::size_t(x)]) / p;
      const int L = a.l[0] + a.l[1] + a.l[2] + b.l[0] + b.l[1] + b.l[2];
      for (const Atom& c : m.atoms) {
        const std::vector<double> R = hermite_r(L, p, P[0] - c.x, P[1] - c.y, P[2] - c.z);
        double v = 0.0;
        for (int t = 0; t <= a.l[0] + b.l[0]; ++t)
          for (int u = 0; u <= a.l[1] + b.l[1]; ++u)
            for (int w = 0; w <= a.l[2] + b.l[2]; ++w)
              v += hermite_e(a.l[0], b.l[0], t, a.A[0] - b.A[0], al, be) *
                   hermite_e(a.l[1], b.l[1], u, a.A[1] - b.A[1], al, be) *
                   hermite_e(a.l[2], b.l[2], w, a.A[2] - b.A[2], al, be) *
                   R[(std::size_t(t) * (L + 1) + u) * (L + 1) + w];
        s += a.coef[i] * b.coef[j] * (-c.Z) * 2.0 * M_PI / p * v;
      }
    }
  return s;
}

inline double eri(const Fn& a, const Fn& b, const Fn& c, const Fn& d) {
  double s = 0.0;
  const int L = a.l[0] + a.l[1] + a.l[2] + b.l[0] + b.l[1] + b.l[2] + c.l[0] + c.l[1] + c.l[2] + d.l[0] + d.l[1] +
                d.l[2];
  for (std::size_t i = 0; i < a.alpha.size(); ++i)
    for (std::size_t j = 0; j < b.alpha.size(); ++j) {
      const double a1 = a.alpha[i], b1 = b.alpha[j], p = a1 + b1;
      std::array<double, 3> P;
      for (int x = 0; x < 3; ++x) P[std::size_t(x)] = (a1 * a.A[std::size_t(x)] + b1 * b.A[std::size_t(x)]) / p;
      for (std::size_t k = 0; k < c.alpha.size(); ++k)
        for (std::size_t l = 0; l < d.alpha.size(); ++l) {
          const double c1 = c.alpha[k], d1 = d.alpha[l], q = c1 + d1;
          std::array<double, 3> Q;
          for (int x = 0; x < 3; ++x) Q[std::size_t(x)] = (c1 * c.A[std::size_t(x)] + d1 * d.A[std::size_t(x)]) / q;
          const double alpha = p * q / (p + q);
          const std::vector<double> R = hermite_r(L, alpha, P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]);
          auto r = [&](int t, int u, int v) { return R[(std::size_t(t) * (L + 1) + u) * (L + 1) + v]; };
          double v = 0.0;
          for (int t = 0; t <= a.l[0] + b.l[0]; ++t)
            for (int u = 0; u <= a.l[1] + b.l[1]; ++u)
              for (int w = 0; w <= a.l[2] + b.l[2]; ++w) {
                const double eab = hermite_e(a.l[0], b.l[0], t, a.A[0] - b.A[0], a1, b1) *
                                   hermite_e(a.l[1], b.l[1], u, a.A[1] - b.A[1], a1, b1) *
                                   hermite_e(a.l[2], b.l[2], w, a.A[2] - b.A[2], a1, b1);
                if (eab == 0.0) continue;
                for (int tt = 0; tt <= c.l[0] + d.l[0]; ++tt)
                  for (int uu = 0; uu <= c.l[1] + d.l[1]; ++uu)
                    for (int ww = 0; ww <= c.l[2] + d.l[2]; ++ww) {
                      const double ecd = hermite_e(c.l[0], d.l[0], tt, c.A[0] - d.A[0], c1, d1) *
                                         hermite_e(c.l[1], d.l[1], uu, c.A[1] - d.A[1], c1, d1) *
                                         hermite_e(c.l[2], d.l[2], ww, c.A[2] - d.A[2], c1, d1);
                      const double sign = (tt + uu + ww) % 2 ? -1.0 : 1.0;
                      v += eab * ecd * sign * r(t + tt, u + uu, w + ww);
                    }
              }
          s += a.coef[i] * b.coef[j] * c.coef[k] * d.coef[l] * 2.0 * std::pow(M_PI, 2.5) /
               (p * q * std::sqrt(p + q)) * v;
        }
    }
  return s;
}

// Normalised contraction over primitives of powers l at centre A.
inline Fn make_fn(int centre, const Atom& at, std::array<int, 3> l, const std::vector<double>& alpha,
                  const std::vector<double>& c) {
  Fn f{centre, l, {at.x, at.y, at.z}, alpha, {}, c};
  const int L = l[0] + l[1] + l[2];
  auto dfact = [](int n) {
    double r = 1.0;
    for (int k = n; k > 1; k -= 2) r *= k;
    return r;
  };
  const double den = std::sqrt(dfact(2 * l[0] - 1) * dfact(2 * l[1] - 1) * dfact(2 * l[2] - 1));
  for (std::size_t k = 0; k < alpha.size(); ++k)
    f.coef.push_back(c[k] * std::pow(2.0 * alpha[k] / M_PI, 0.75) * std::pow(4.0 * alpha[k], 0.5 * L) / den);
  const double s = overlap(f, f);
  for (double& x : f.coef) x /= std::sqrt(s);
  return f;
}

inline const std::vector<double> kH_exp{3.42525091, 0.62391373, 0.16885540};
inline const std::vector<double> kH_c{0.15432897, 0.53532814, 0.44463454};
inline const std::vector<double> kO1s_exp{130.7093200, 23.8088610, 6.4436083};
inline const std::vector<double> kO1s_c{0.15432897, 0.53532814, 0.44463454};
inline const std::vector<double> kOsp_exp{5.0331513, 1.1695961, 0.3803890};
inline const std::vector<double> kO2s_c{-0.09996723, 0.39951283, 0.70011547};
inline const std::vector<double> kO2p_c{0.15591627, 0.60768372, 0.39195739};

// H2 on z, R bohr apart, STO-3G.
inline Molecule h2(double R = 1.4) {
  Molecule m;
  m.atoms = {{"H1", 0.0, 0.0, -0.5 * R, 1.0}, {"H2", 0.0, 0.0, 0.5 * R, 1.0}};
  for (int a = 0; a < 2; ++a) m.fns.push_back(make_fn(a, m.atoms[std::size_t(a)], {0, 0, 0}, kH_exp, kH_c));
  return m;
}

// H2O in the xy plane, C2 axis along y; STO-3G in the order O 1s, 2s, 2px,
// 2py, 2pz, H1 1s, H2 1s.
inline Molecule h2o() {
  Molecule m;
  m.atoms = {{"O", 0.0, -0.143225816552, 0.0, 8.0},
             {"H1", 1.638036840407, 1.136548822547, 0.0, 1.0},
             {"H2", -1.638036840407, 1.136548822547, 0.0, 1.0}};
  const Atom& o = m.atoms[0];
  m.fns.push_back(make_fn(0, o, {0, 0, 0}, kO1s_exp, kO1s_c));
  m.fns.push_back(make_fn(0, o, {0, 0, 0}, kOsp_exp, kO2s_c));
  m.fns.push_back(make_fn(0, o, {1, 0, 0}, kOsp_exp, kO2p_c));
  m.fns.push_back(make_fn(0, o, {0, 1, 0}, kOsp_exp, kO2p_c));
  m.fns.push_back(make_fn(0, o, {0, 0, 1}, kOsp_exp, kO2p_c));
  for (int a = 1; a < 3; ++a) m.fns.push_back(make_fn(a, m.atoms[std::size_t(a)], {0, 0, 0}, kH_exp, kH_c));
  return m;
}

// Integrals over the basis, full matrices (index i + n j) and the full
// electron repulsion tensor (chemists' order, index ((i n + j) n + k) n + l).
struct Integrals {
  int n = 0;
  std::vector<double> S, T, V, ERI;
  double s(int i, int j) const { return S[std::size_t(i) + std::size_t(n) * j]; }
  double h(int i, int j) const { return T[std::size_t(i) + std::size_t(n) * j] + V[std::size_t(i) + std::size_t(n) * j]; }
  double g(int i, int j, int k, int l) const {
    return ERI[((std::size_t(i) * n + j) * n + k) * n + std::size_t(l)];
  }
};

inline Integrals integrals(const Molecule& m) {
  Integrals I;
  const int n = I.n = m.n();
  I.S.assign(std::size_t(n) * n, 0.0);
  I.T = I.V = I.S;
  I.ERI.assign(std::size_t(n) * n * n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Fn &a = m.fns[std::size_t(i)], &b = m.fns[std::size_t(j)];
      I.S[std::size_t(i) + std::size_t(n) * j] = overlap(a, b);
      I.T[std::size_t(i) + std::size_t(n) * j] = kinetic(a, b);
      I.V[std::size_t(i) + std::size_t(n) * j] = nuclear(m, a, b);
    }
  auto put = [&](int i, int j, int k, int l, double v) { I.ERI[((std::size_t(i) * n + j) * n + k) * n + std::size_t(l)] = v; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l <= k; ++l) {
          if (i * (i + 1) / 2 + j < k * (k + 1) / 2 + l) continue;
          const double v = eri(m.fns[std::size_t(i)], m.fns[std::size_t(j)], m.fns[std::size_t(k)], m.fns[std::size_t(l)]);
          for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}})
            for (auto [c, d] : {std::pair{k, l}, std::pair{l, k}}) {
              put(a, b, c, d, v);
              put(c, d, a, b, v);
            }
        }
  return I;
}

// ---------------------------------------------------------------------------
// Point groups as signed permutations of the basis functions

struct Group {
  std::string name;                       // 4 characters
  std::vector<std::vector<int>> image;    // image[g][f]: +-(function + 1)
  std::vector<std::string> irlab;         // 4 characters each
  std::vector<int> irdim;
  std::vector<int> blocksize;             // sub-blocks in block order
  std::vector<std::vector<double>> sao;   // n rows of n coefficients, in block order
  std::vector<std::vector<int>> irprod;
  int nops() const { return int(image.size()); }
};

inline Group c1(int n) {
  Group g{"C1  ", {std::vector<int>(std::size_t(n))}, {"A   "}, {1}, {n}, {}, {{1}}};
  for (int f = 0; f < n; ++f) g.image[0][std::size_t(f)] = f + 1;
  for (int f = 0; f < n; ++f) {
    std::vector<double> row(std::size_t(n), 0.0);
    row[std::size_t(f)] = 1.0;
    g.sao.push_back(row);
  }
  return g;
}

// C2v of h2o(): E, C2(y), sigma(xy), sigma(yz); blocks A1 (4), A2 (0),
// B1 (2: px and H1 - H2), B2 (1: pz).
inline Group c2v_water() {
  Group g;
  g.name = "C2V ";
  g.image = {{1, 2, 3, 4, 5, 6, 7}, {1, 2, -3, 4, -5, 7, 6}, {1, 2, 3, 4, -5, 6, 7}, {1, 2, -3, 4, 5, 7, 6}};
  g.irlab = {"A1  ", "A2  ", "B1  ", "B2  "};
  g.irdim = {1, 1, 1, 1};
  g.blocksize = {4, 0, 2, 1};
  auto e = [](std::initializer_list<std::pair<int, double>> t) {
    std::vector<double> r(7, 0.0);
    for (auto [f, c] : t) r[std::size_t(f)] = c;
    return r;
  };
  g.sao = {e({{0, 1.0}}), e({{1, 1.0}}), e({{3, 1.0}}), e({{5, 1.0}, {6, 1.0}}),
           e({{2, 1.0}}), e({{5, 1.0}, {6, -1.0}}), e({{4, 1.0}})};
  g.irprod = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}};
  return g;
}

// ---------------------------------------------------------------------------
// Files

inline void write_i4(rt::UnitFile& f, const std::vector<int>& v) {
  rt::RecordWriter w;
  for (int x : v) w.i4(x);
  f.write(w);
}

// fort.3: header (short form), centres, primitives, basis functions and the
// symmetry section of the group.
inline void write_fort3(const fs::path& dir, const Molecule& m, const Group& g) {
  rt::UnitFile f = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Replace);
  rt::RecordWriter w;
  w.chars(g.name, 4).i4(g.nops()).i4(int(m.atoms.size())).i4(m.n()).i4(m.nprim()).r8(m.enuc());
  f.write(w);
  for (const Atom& a : m.atoms) {
    w.clear();
    w.chars(a.name, 6).r8(a.x).r8(a.y).r8(a.z).r8(a.Z);
    f.write(w);
  }
  for (const Fn& fn : m.fns)
    for (std::size_t k = 0; k < fn.alpha.size(); ++k) {
      w.clear();
      w.r8(fn.A[0]).r8(fn.A[1]).r8(fn.A[2]).r8(fn.alpha[k]).r8(fn.coef[k]).r8(fn.coef_in[k]);
      f.write(w);
    }
  int first = 1;
  for (const Fn& fn : m.fns) {
    const int np = int(fn.alpha.size());
    write_i4(f, {fn.centre + 1, fn.type(), first, first + np - 1, np});
    first += np;
  }
  const int nops = g.nops(), n = m.n();
  w.clear();
  w.i4(1).i4(2).i4(3).i4(0).r8(1.0).r8(0.0);
  for (int k = 0; k < 6; ++k) w.i4(0);
  f.write(w);
  std::vector<int> inv(static_cast<std::size_t>(nops)), det(static_cast<std::size_t>(nops), 1);
  for (int k = 0; k < nops; ++k) inv[std::size_t(k)] = k + 1;  // these groups: every operation its own inverse
  write_i4(f, inv);
  for (int a = 0; a < 3; ++a) {
    w.clear();
    for (int k = 0; k < 6 * nops; ++k) w.r8(0.0);
    f.write(w);
  }
  write_i4(f, det);
  for (int j = 0; j < n; ++j) {
    std::vector<int> row;
    for (int k = 0; k < nops; ++k) row.push_back(g.image[std::size_t(k)][std::size_t(j)]);
    write_i4(f, row);
  }
  write_i4(f, {0, 0, 0, 0});
  w.clear();
  w.i4(int(g.irlab.size()));
  for (const auto& l : g.irlab) w.chars(l, 4);
  f.write(w);
  write_i4(f, g.irdim);
  for (const auto& row : g.irprod) write_i4(f, row);
  for (const auto& row : g.sao) {
    w.clear();
    w.r8(std::span<const double>(row));
    f.write(w);
  }
  std::vector<int> k{int(g.blocksize.size())};
  k.insert(k.end(), g.blocksize.begin(), g.blocksize.end());
  write_i4(f, k);
  f.close();
}

// Canonical form of a quartet (a >= b, c >= d, (ab) >= (cd)) and its key.
struct Quartet {
  int i, j, k, l;  // from 1
  long key() const {
    const long ij = long(i) * (i - 1) / 2 + j, kl = long(k) * (k - 1) / 2 + l;
    return ij * 100000000L + kl;
  }
};
inline Quartet canonical(int a, int b, int c, int d) {
  if (a < b) std::swap(a, b);
  if (c < d) std::swap(c, d);
  Quartet q{a, b, c, d};
  if (long(a) * (a - 1) / 2 + b < long(c) * (c - 1) / 2 + d) q = {c, d, a, b};
  return q;
}

struct IntFileOptions {
  int bifiles = 1;
  // Integrals taken out of the file (in the canonical loop order), to make
  // a file end before its end entry etc.
  std::function<bool(const Quartet&)> keep = nullptr;
  bool end_entry = true;
};

// The integral file of the group: the three one-electron blocks as the
// label walk lays them out, then the symmetry-unique integrals divided by
// their weight (the number of operations that map the quartet onto
// itself), those that vanish by symmetry left out.  Returns the number of
// integrals written.
inline long write_integrals(const fs::path& dir, const Integrals& I, const Group& g, IntFileOptions opt = {}) {
  const int n = I.n;
  std::vector<rt::UnitFile> units;
  units.reserve(std::size_t(opt.bifiles));
  std::vector<rt::UnitFile*> ptr;
  for (int k = 0; k < opt.bifiles; ++k) {
    const int u = fr::INT_UNIT(opt.bifiles, k);
    units.push_back(rt::UnitFile::open(u, (dir / rt::unit_file_name(u)).string(), rt::OpenStatus::Replace));
    ptr.push_back(&units.back());
  }
  fr::INTEGRAL_FILE file(ptr, n);
  auto buf = std::make_unique<fr::ONE_RECORD>();
  // The pairs and codes of the label walk over the group's images, as the
  // integrals module writes them; every value is the element itself.
  fr::MOLSYM sym;
  sym.NOPS = g.nops();
  sym.NBASIS = n;
  for (const auto& col : g.image) sym.BFMAP_.insert(sym.BFMAP_.end(), col.begin(), col.end());
  std::vector<int32_t> lab;
  fr::ONE_LABEL_WALK(fr::BFMAP_OF(sym), *buf,
                     [&](int) { lab.insert(lab.end(), buf->LAB.begin(), buf->LAB.begin() + buf->NUM); });
  for (int op = 0; op < 3; ++op) {
    std::vector<double> val;
    for (int32_t l : lab) {
      const std::size_t a = std::size_t(fr::LABEL_HI(l) - 1), b = std::size_t(fr::LABEL_LO(l) - 1);
      val.push_back(op == 0 ? I.s(int(a), int(b)) : op == 1 ? I.T[a + std::size_t(n) * b] : I.V[a + std::size_t(n) * b]);
    }
    file.write_block(lab.data(), val.data(), lab.size(), *buf);
  }
  file.begin_two();
  auto tw = std::make_unique<fr::TWO_WRITER>(file);
  long count = 0;
  auto img = [&](int op, int f, int& sign) {
    const int v = g.image[std::size_t(op)][std::size_t(f - 1)];
    sign *= v < 0 ? -1 : 1;
    return v < 0 ? -v : v;
  };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j)
      for (int k = 1; k <= i; ++k)
        for (int l = 1; l <= (k < i ? k : j); ++l) {
          const Quartet q{i, j, k, l};
          int weight = 0;
          bool keep = true;
          for (int op = 0; op < g.nops() && keep; ++op) {
            int sign = 1;
            const Quartet p = canonical(img(op, i, sign), img(op, j, sign), img(op, k, sign), img(op, l, sign));
            if (p.key() > q.key()) keep = false;
            else if (p.key() == q.key()) {
              if (sign < 0) keep = false;
              ++weight;
            }
          }
          if (!keep) continue;
          if (opt.keep && !opt.keep(q)) continue;
          tw->put(fr::INT_LABEL(i, j), fr::INT_LABEL(k, l), I.g(i - 1, j - 1, k - 1, l - 1) / weight);
          ++count;
        }
  if (opt.end_entry) tw->end();
  for (auto& u : units) u.close();
  return count;
}

// fort.20 with the given entries (label, packed components over the basis).
struct OpEntry {
  std::string label;
  std::vector<std::vector<double>> comps;  // packed lower triangles, or square for a square label
};
inline void write_fort20(const fs::path& dir, const std::vector<OpEntry>& entries, int n) {
  namespace op = fr::opfile;
  rt::UnitFile f = rt::UnitFile::open(20, (dir / "fort.20").string(), rt::OpenStatus::Replace);
  for (const OpEntry& e : entries) {
    std::vector<double> all;
    for (const auto& c : e.comps) all.insert(all.end(), c.begin(), c.end());
    op::write_entry(f, e.label, int32_t(e.comps.size()), {0.0, 0.0, 0.0}, all, n, op::form_of_label(e.label));
  }
  op::write_end_long(f);
  f.close();
}

// Packed lower triangle of <i| x^m |j>.
inline std::vector<double> packed_moment(const Molecule& m, std::array<int, 3> p) {
  std::vector<double> v;
  for (int i = 0; i < m.n(); ++i)
    for (int j = 0; j <= i; ++j) v.push_back(moment(m.fns[std::size_t(i)], m.fns[std::size_t(j)], p));
  return v;
}

// ---------------------------------------------------------------------------
// Runs

using RunResult = karvo::test::ProgramRun;

// A scratch directory for one test, and DOLVASK (or another program) run in it.
class Dir : public karvo::test::ScratchDir {
 public:
  Dir() : ScratchDir("dolvask") {}
  RunResult run(const std::string& input, const std::string& args = "") const {
    return run_program("DOLVASK", input, args);
  }
};

// A molecule, its group and its integrals, written into a directory.
inline Integrals setup(const Dir& d, const Molecule& m, const Group& g, IntFileOptions opt = {}) {
  const Integrals I = integrals(m);
  write_fort3(d.path(), m, g);
  write_integrals(d.path(), I, g, std::move(opt));
  return I;
}

// The total energy of the final table, NaN when there is none.
inline double total_energy(const std::string& out) {
  const std::string key = ". ENERGIA TOTALE .....................";
  const std::size_t p = out.rfind(key);
  if (p == std::string::npos) return std::nan("");
  return std::stod(out.substr(p + key.size(), 20));
}
inline double table_value(const std::string& out, const std::string& label) {
  const std::size_t p = out.rfind(" " + label);
  if (p == std::string::npos) return std::nan("");
  return std::stod(out.substr(p + 1 + label.size(), 20));
}
// ESCF of every iteration line.
inline std::vector<double> iteration_energies(const std::string& out) {
  std::vector<double> e;
  for (std::size_t p = out.find(" IT."); p != std::string::npos; p = out.find(" IT.", p + 1))
    e.push_back(std::stod(out.substr(out.find("ESCF=", p) + 5, 20)));
  return e;
}

// fort.11 read back.
struct MoFile {
  struct Mo {
    double e;
    std::string label;
    std::vector<double> c;
  };
  std::vector<Mo> mos;
  std::vector<std::vector<double>> dens, fock;  // rows of the lower triangles
  int records = 0;
};
inline MoFile read_fort11(const Dir& d, int nmo, int n) {
  MoFile m;
  rt::UnitFile f = rt::UnitFile::open(11, (d.path() / "fort.11").string(), rt::OpenStatus::Old);
  rt::RecordReader r;
  while (f.try_read(r)) {
    const int k = m.records++;
    if (k < nmo) {
      MoFile::Mo mo;
      mo.e = r.r8();
      mo.label = r.chars(8);
      mo.c.resize(std::size_t(n));
      r.r8(std::span<double>(mo.c));
      m.mos.push_back(mo);
    } else {
      std::vector<double> row(r.remaining() / 8);
      r.r8(std::span<double>(row));
      (k < nmo + n ? m.dens : m.fock).push_back(row);
    }
  }
  return m;
}

// Records of a unit file; the integers of the last one.
inline int count_records(const Dir& d, const std::string& name) {
  rt::UnitFile f = rt::UnitFile::open(3, (d.path() / name).string(), rt::OpenStatus::Old);
  rt::RecordReader r;
  int k = 0;
  while (f.try_read(r)) ++k;
  return k;
}
inline std::vector<int> last_record_i4(const Dir& d, const std::string& name = "fort.3") {
  rt::UnitFile f = rt::UnitFile::open(3, (d.path() / name).string(), rt::OpenStatus::Old);
  rt::RecordReader r;
  std::vector<int> v;
  while (f.try_read(r)) {
    v.clear();
    while (r.remaining() >= 4) v.push_back(r.i4());
  }
  return v;
}

}  // namespace dolvask_test
