// An independent solution of the magnetic first-order equations: the basis
// of a molecule file, its integrals from the tests' own Gaussian code
// (mdints.h), the orbitals of the MO file, and the first-order equations
// solved at once in the MO basis by LAPACK,
//   (e_a - e_i) U_ai + sum_bj [(aj|ib) - (ab|ij)] U_bj = h_ai,
// the equations of a real antisymmetric (imaginary) perturbation h with
// exchange only.  HFEXCHANGE = 0 drops the sum: the uncoupled solution.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "modules/frame/molsym.h"
#include "modules/quilmer/tests/mdints.h"
#include "runtime/unitfile.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

namespace quilmer_test {

namespace md = karvo::quilmer::testing;
namespace rt = karvo::rt;

struct Nucleus {
  std::string name;
  md::Vec3 at;
};

struct Dense {
  int n = 0, nmo = 0, nocc = 0;
  std::vector<Nucleus> nuclei;
  std::vector<md::Function> basis;
  std::vector<double> C;    // C[m * nmo + k]: orbital k, function m; occupied first
  std::vector<double> eps;  // nmo
  std::vector<double> eri;  // full (ij|kl), MO basis
};

inline void monomial(int type, std::array<int, 3>& l) {
  static const int p[11][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                               {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  if (type < 1 || type > 10) throw std::runtime_error("type code beyond d");
  l = {p[type][0], p[type][1], p[type][2]};
}

// fort.3 and fort.11 of the directory `dir` (after a DOLVASK run).
inline Dense load_dense(const std::string& dir) {
  Dense d;
  rt::UnitFile u3 = rt::UnitFile::open(3, dir + "/fort.3", rt::OpenStatus::Old);
  karvo::frame::MOLHEAD h;
  karvo::frame::READ_MOLHEAD(u3, h);
  d.n = h.NBASIS;
  struct P {
    double x, y, z, a, c;
  };
  std::vector<P> prims;
  for (int i = 0; i < h.NATOM; ++i) {
    rt::RecordReader r = u3.read();
    Nucleus nu;
    nu.name = r.chars(6);
    nu.at = {r.r8(), r.r8(), r.r8()};
    d.nuclei.push_back(nu);
  }
  for (int i = 0; i < h.NPRIM; ++i) {
    rt::RecordReader r = u3.read();
    P p{r.r8(), r.r8(), r.r8(), r.r8(), r.r8()};
    prims.push_back(p);
  }
  for (int i = 0; i < h.NBASIS; ++i) {
    rt::RecordReader r = u3.read();
    const int centre = r.i4(), type = r.i4(), first = r.i4(), last = r.i4();
    md::Function f;
    f.centre = centre - 1;
    f.type = type;
    monomial(type, f.l);
    f.A = {prims[std::size_t(first - 1)].x, prims[std::size_t(first - 1)].y, prims[std::size_t(first - 1)].z};
    for (int k = first; k <= last; ++k) {
      f.alpha.push_back(prims[std::size_t(k - 1)].a);
      f.coef.push_back(prims[std::size_t(k - 1)].c);
    }
    d.basis.push_back(f);
  }
  karvo::frame::MOLSYM sym;
  karvo::frame::READ_MOLSYM(u3, h.NOPS, h.NBASIS, sym);
  rt::RecordReader r = u3.read();
  d.nmo = r.i4();
  d.nocc = r.i4();

  rt::UnitFile u11 = rt::UnitFile::open(11, dir + "/fort.11", rt::OpenStatus::Old);
  d.C.assign(std::size_t(d.nmo) * d.n, 0.0);
  d.eps.assign(std::size_t(d.nmo), 0.0);
  int o = 0, v = d.nocc;
  for (int k = 0; k < d.nmo; ++k) {
    rt::RecordReader mo = u11.read();
    const double e = mo.r8();
    const int row = mo.chars(8) == "OCCUPATO" ? o++ : v++;
    d.eps[std::size_t(row)] = e;
    for (int m = 0; m < d.n; ++m) d.C[std::size_t(m) * d.nmo + row] = mo.r8();
  }

  // (ij|kl) over the MOs, one index at a time.
  const md::Integrals ints(d.basis);
  std::vector<double> g = ints.eri();
  const std::size_t n = std::size_t(d.n), nm = std::size_t(d.nmo);
  auto transform = [&](const std::vector<double>& in, std::size_t a1, std::size_t a2, std::size_t a3) {
    // in: (x, a1, a2, a3) with x over functions -> out: (a1, a2, a3, k) over MOs
    std::vector<double> out(a1 * a2 * a3 * nm, 0.0);
    for (std::size_t x = 0; x < n; ++x)
      for (std::size_t r = 0; r < a1 * a2 * a3; ++r) {
        const double val = in[x * a1 * a2 * a3 + r];
        if (val == 0.0) continue;
        for (std::size_t k = 0; k < nm; ++k) out[r * nm + k] += val * d.C[x * nm + k];
      }
    return out;
  };
  g = transform(g, n, n, n);     // (j k l, i)
  g = transform(g, n, n, nm);    // (k l i, j)
  g = transform(g, n, nm, nm);   // (l i j, k)
  g = transform(g, nm, nm, nm);  // (i j k, l)
  d.eri = std::move(g);
  return d;
}

// A magnetic-type operator over the basis (full matrix, row-major).
inline std::vector<double> angular(const Dense& d, int u, const md::Vec3& O) {
  const int a = (u + 1) % 3, b = (u + 2) % 3;  // (u x grad)_u = u_a d_b - u_b d_a
  md::Operator op;
  op.O = O;
  std::array<int, 3> ka{0, 0, 0}, kb{0, 0, 0};
  ka[std::size_t(a)] = 1;
  kb[std::size_t(b)] = 1;
  op.terms = {{1.0, ka, b}, {-1.0, kb, a}};
  return md::Integrals(d.basis).matrix(op);
}

inline std::vector<double> linear(const Dense& d, int u) {
  md::Operator op;
  op.terms = {{1.0, {0, 0, 0}, u}};
  return md::Integrals(d.basis).matrix(op);
}

// The field at C of an electron's orbital motion, -((r - C) x grad)_u /
// |r - C|^3 in the sign of angular(): v x (C - r) for a negative charge.
inline std::vector<double> field(const Dense& d, int u, const md::Vec3& C) {
  const int a = (u + 1) % 3, b = (u + 2) % 3;
  md::Operator pa, pb;
  pa.O = pb.O = C;
  pa.coulomb = pb.coulomb = true;
  pa.field_axis = a;
  pa.terms = {{1.0, {0, 0, 0}, b}};
  pb.field_axis = b;
  pb.terms = {{1.0, {0, 0, 0}, a}};
  const md::Integrals ints(d.basis);
  std::vector<double> m = ints.matrix(pa);
  const std::vector<double> mb = ints.matrix(pb);
  for (std::size_t e = 0; e < m.size(); ++e) m[e] = mb[e] - m[e];
  return m;
}

// First-order density (full AO matrix) of the perturbation h.
inline std::vector<double> response(const Dense& d, const std::vector<double>& h, double hfexchange) {
  const int n = d.n, nmo = d.nmo, no = d.nocc, nv = nmo - no, dim = nv * no;
  auto C = [&](int m, int k) { return d.C[std::size_t(m) * nmo + k]; };
  // h over the MOs, h_ai
  std::vector<double> hai(std::size_t(dim), 0.0);
  for (int a = 0; a < nv; ++a)
    for (int i = 0; i < no; ++i) {
      double s = 0.0;
      for (int m = 0; m < n; ++m)
        for (int q = 0; q < n; ++q) s += C(m, no + a) * h[std::size_t(m) * n + q] * C(q, i);
      hai[std::size_t(a * no + i)] = s;
    }
  auto g = [&](int p, int q, int r, int s) {
    return d.eri[((std::size_t(p) * nmo + q) * nmo + r) * nmo + s];
  };
  std::vector<double> A(std::size_t(dim) * dim, 0.0);  // column-major for LAPACK
  for (int a = 0; a < nv; ++a)
    for (int i = 0; i < no; ++i) {
      const int row = a * no + i;
      for (int b = 0; b < nv; ++b)
        for (int j = 0; j < no; ++j) {
          const int col = b * no + j;
          double v = hfexchange * (g(no + a, j, i, no + b) - g(no + a, no + b, i, j));
          if (row == col) v += d.eps[std::size_t(no + a)] - d.eps[std::size_t(i)];
          A[std::size_t(col) * dim + row] = v;
        }
    }
  std::vector<int> ipiv(static_cast<std::size_t>(dim), 0);
  const int one = 1;
  int info = 0;
  dgesv_(&dim, &one, A.data(), &dim, ipiv.data(), hai.data(), &dim, &info);
  if (info != 0) throw std::runtime_error("dgesv");
  // P1 = sum_ia U_ai (c_i c_a^T - c_a c_i^T)
  std::vector<double> P(std::size_t(n) * n, 0.0);
  for (int a = 0; a < nv; ++a)
    for (int i = 0; i < no; ++i) {
      const double U = hai[std::size_t(a * no + i)];
      for (int m = 0; m < n; ++m)
        for (int q = 0; q < n; ++q)
          P[std::size_t(m) * n + q] += U * (C(m, i) * C(q, no + a) - C(m, no + a) * C(q, i));
    }
  return P;
}

inline double contract(const std::vector<double>& O, const std::vector<double>& P) {
  double s = 0.0;
  for (std::size_t e = 0; e < O.size(); ++e) s += O[e] * P[e];
  return s;
}

}  // namespace quilmer_test
