// In-memory wavefunctions for the tests of the point kernels: a small basis
// with s, p, d and f functions on three centres, closed-shell or unrestricted
// orbitals with the density matrices built from them, imaginary parts and
// first-order coefficients; and finite-difference checks.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/atomwork.h"
#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"

namespace karvo::data::pointdata {

struct Atom {
  const char* sym;
  double x, y, z, charge;
};
struct Fn {
  int atom, lx, ly, lz;
  std::vector<std::array<double, 2>> prims;  // exponent, coefficient
};

inline std::vector<Atom> sample_atoms() {
  return {{"O1", 0.0, 0.0, 0.0, 8.0}, {"H2", 0.3, -0.2, 1.4, 1.0}, {"N3", -1.1, 0.5, -0.4, 7.0}};
}

inline std::vector<Fn> sample_functions() {
  return {{0, 0, 0, 0, {{1.3, 0.6}, {0.4, 0.5}}},
          {0, 1, 0, 0, {{0.9, 0.8}}},
          {0, 0, 1, 0, {{0.9, 0.8}}},
          {0, 0, 0, 1, {{0.9, 0.8}}},
          {0, 1, 1, 0, {{0.7, 0.5}}},
          {1, 0, 0, 0, {{0.8, 0.7}, {0.3, 0.3}}},
          {1, 0, 0, 1, {{0.6, 0.4}}},
          {2, 0, 0, 0, {{1.0, 0.9}}},
          {2, 2, 0, 0, {{0.5, 0.3}}},
          {2, 1, 1, 1, {{0.6, 0.3}}}};
}

// Points near the molecule, none on a centre.
inline const std::vector<std::array<double, 3>> POINTS = {
    {0.37, -0.21, 0.55}, {-0.8, 0.4, -0.1}, {0.2, 0.9, 1.1}};

// Deterministic coefficients in [-0.6, 0.6].
inline double coef(int seed, int i) { return 0.6 * std::sin(0.9 * seed + 1.7 * i + 0.4); }

// A fresh module holding the atoms and basis, the kernels' scratch prepared
// as the loader does.
inline void set_basis(const std::vector<Atom>& atoms, const std::vector<Fn>& fns) {
  Vespilo& V = VESPILO;
  V = Vespilo{};
  VespiloCounts& n = V.counts;
  n.NATOM = int(atoms.size());
  n.NBASIS = int(fns.size());
  n.NPRIM = 0;
  for (const Fn& f : fns) n.NPRIM += int(f.prims.size());
  for (const Atom& a : atoms) {
    std::string s = a.sym;
    s.resize(6, ' ');
    V.atoms.SYMB.push_back(s);
    V.atoms.COORD.insert(V.atoms.COORD.end(), {a.x, a.y, a.z});
    V.atoms.CHARGE.push_back(a.charge);
  }
  V.basis.PRIM.assign(std::size_t(n.NPRIM) * 5, 0.0);
  int p = 0;
  for (const Fn& f : fns) {
    V.basis.FIRST.push_back(p);
    for (const auto& pr : f.prims) {
      const Atom& a = atoms[f.atom];
      PRIM(p, 0) = a.x;
      PRIM(p, 1) = a.y;
      PRIM(p, 2) = a.z;
      PRIM(p, 3) = pr[0];
      PRIM(p, 4) = pr[1];
      V.basis.LX.push_back(f.lx);
      V.basis.LY.push_back(f.ly);
      V.basis.LZ.push_back(f.lz);
      ++p;
    }
    V.basis.LAST.push_back(p - 1);
  }
  V.basis.LDPV = std::max(n.NPRIM, n.NBASIS);
  V.basis.PRIMVAL.assign(std::size_t(V.basis.LDPV) * 20, 0.0);
  n.IMAG_UNIT = -38;
  n.PIMAG_UNIT = -39;
  prepare_kernels();
  prepare_atom_work();
}

inline void set_sample_basis() { set_basis(sample_atoms(), sample_functions()); }

// Packed sum over the columns cols of a(:, k) b(:, k)^T + b(:, k) a(:, k)^T
// (halved when a is b), a and b column-major with leading dimension NBASIS.
inline std::vector<double> packed_outer(const double* a, const double* b, std::size_t lda,
                                        std::size_t ldb, int from, int to) {
  const int nb = VESPILO.counts.NBASIS;
  std::vector<double> d(ntri(), 0.0);
  const double half = a == b ? 0.5 : 1.0;
  for (int k = from; k < to; ++k)
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j <= i; ++j)
        d[pk(i, j)] += half * (a[i + lda * k] * b[j + ldb * k] + b[i + ldb * k] * a[j + lda * k]);
  return d;
}

// Closed shell: nmotot orbitals, the first nocc occupied and selected, D0
// their one-spin density matrix.
inline void set_closed_shell(int nocc, int nmotot) {
  Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  V.counts.RCS = true;
  V.counts.UNR = false;
  V.counts.NOCC = nocc;
  V.counts.NMOTOT = nmotot;
  V.mos.C0.resize(std::size_t(nb) * nmotot);
  for (int k = 0; k < nmotot; ++k)
    for (int i = 0; i < nb; ++i) C0(i, k) = coef(k + 1, i);
  V.mos.SEL.assign(nmotot, 0);
  for (int k = 0; k < nocc; ++k) V.mos.SEL[k] = 1;
  V.dm0.D0 = packed_outer(V.mos.C0.data(), V.mos.C0.data(), nb, nb, 0, nocc);
  V.dm0.D0B.assign(ntri(), 0.0);
  prepare_kernels();
}

// Unrestricted: nocca alpha columns, then noccb beta columns, all selected;
// with same_spins the beta orbitals repeat the first alpha ones.
inline void set_unrestricted(int nocca, int noccb, bool same_spins = false) {
  Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  V.counts.RCS = false;
  V.counts.UNR = true;
  V.counts.NOCCA = nocca;
  V.counts.NOCCB = noccb;
  V.counts.NOCC = V.counts.NMOTOT = nocca + noccb;
  V.mos.C0.resize(std::size_t(nb) * (nocca + noccb));
  for (int k = 0; k < nocca + noccb; ++k)
    for (int i = 0; i < nb; ++i)
      C0(i, k) = same_spins && k >= nocca ? coef(k - nocca + 1, i) : coef(k + 1, i);
  V.mos.SEL.assign(nocca + noccb, 1);
  V.dm0.D0 = packed_outer(V.mos.C0.data(), V.mos.C0.data(), nb, nb, 0, nocca);
  V.dm0.D0B = packed_outer(V.mos.C0.data(), V.mos.C0.data(), nb, nb, nocca, nocca + noccb);
  prepare_kernels();
}

// Imaginary parts of every orbital, as fort.38 gives them.
inline void set_imaginary() {
  Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  V.counts.IMAG_UNIT = 38;
  V.mos.C0IMM.resize(std::size_t(nb) * V.counts.NMOTOT);
  for (int k = 0; k < V.counts.NMOTOT; ++k)
    for (int i = 0; i < nb; ++i) C0IMM(i, k) = coef(3 * k + 11, 2 * i + 1);
}

// First-order coefficients (NBASIS, NOCC, 3) of a given seed.
inline std::vector<double> first_order_coefs(int seed) {
  const int nb = VESPILO.counts.NBASIS, no = VESPILO.counts.NOCC;
  std::vector<double> c(std::size_t(nb) * no * 3);
  for (int k = 0; k < no; ++k)
    for (int cc = 0; cc < 3; ++cc)
      for (int i = 0; i < nb; ++i) c[c1_at(i, k, cc)] = coef(seed + 7 * k + 13 * cc, i + 2);
  return c;
}

// The R (+1) data, CR_PS and its density matrices
// D_c = sum over occupied i of C0 C^c^T + C^c C0^T.
inline void set_electric() {
  Vespilo& V = VESPILO;
  const std::size_t nb = V.counts.NBASIS, no = V.counts.NOCC;
  V.avail.R_PS = true;
  V.c1.CR_PS = first_order_coefs(5);
  V.dm1.DR_PS.clear();
  for (int c = 0; c < 3; ++c) {
    std::vector<double> d = packed_outer(V.mos.C0.data(), V.c1.CR_PS.data() + nb * no * c, nb, nb,
                                         0, int(no));
    V.dm1.DR_PS.insert(V.dm1.DR_PS.end(), d.begin(), d.end());
  }
}

inline void set_l0() {
  VESPILO.avail.L_0S = true;
  VESPILO.c1.CL_0S = first_order_coefs(29);
}

// ---- checks ----

// A field at a point: fills out (its components) for (X, Y, Z).
using Field = std::function<void(double, double, double, double*)>;

inline void expect_close(const double* got, const double* want, int n, double tol,
                         const std::string& what) {
  for (int k = 0; k < n; ++k)
    EXPECT_NEAR(got[k], want[k], tol * (1.0 + std::fabs(want[k]))) << what << " component " << k;
}

// Central difference along axis a of the n values of f.
inline void central_difference(const Field& f, std::array<double, 3> p, int a, int n, double* d,
                               double h = 1e-4) {
  std::vector<double> plus(64), minus(64);
  p[a] += h;
  f(p[0], p[1], p[2], plus.data());
  p[a] -= 2 * h;
  f(p[0], p[1], p[2], minus.data());
  for (int k = 0; k < n; ++k) d[k] = (plus[k] - minus[k]) / (2 * h);
}

// Every derivative component k > 0 of a field in the order of gauval.h is
// the central difference of the component one order lower.
inline void expect_components_match_fd(const Field& f, int ncomp, const std::string& what) {
  for (const auto& p : POINTS) {
    std::vector<double> v(20);
    f(p[0], p[1], p[2], v.data());
    std::vector<double> d(20);
    for (int k = 1; k < ncomp; ++k) {
      Comp c = COMP[k];
      int n[3] = {c.nx, c.ny, c.nz};
      const int a = n[0] ? 0 : n[1] ? 1 : 2;
      --n[a];
      central_difference(f, p, a, 20, d.data());
      const int lower = comp_index(n[0], n[1], n[2]);
      EXPECT_NEAR(v[k], d[lower], 1e-6 * (1.0 + std::fabs(v[k]))) << what << " component " << k;
    }
  }
}

// Blocks 1..3 (of size bs, after the value block) of a field are the
// derivatives along x, y, z of block 0.
inline void expect_blocks_match_fd(const Field& f, int bs, const std::string& what,
                                   const std::vector<std::array<double, 3>>& points = POINTS) {
  for (const auto& p : points) {
    std::vector<double> v(4 * bs), d(bs);
    f(p[0], p[1], p[2], v.data());
    for (int l = 0; l < 3; ++l) {
      central_difference(f, p, l, bs, d.data());
      for (int k = 0; k < bs; ++k)
        EXPECT_NEAR(v[bs * (l + 1) + k], d[k], 1e-6 * (1.0 + std::fabs(d[k])))
            << what << " block " << l + 1 << " element " << k;
    }
  }
}

}  // namespace karvo::data::pointdata
