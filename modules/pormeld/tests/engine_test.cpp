// The pair drivers on small bases with functions up to g, against a
// quadrature of the operators applied to the contracted functions
// themselves, finite differences in the basis centres, and the symmetries of
// the matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/pormeld/drivers.h"
#include "modules/pormeld/gpair.h"
#include "modules/pormeld/kernels.h"
#include "support.h"

using namespace karvo::pormeld;
using namespace karvo::pormeld::test;

namespace {

// Three centres; every shell type, contracted and not.
Mol mol_f() {
  Mol m;
  m.atoms = {{"A", 0.0, 0.0, 0.0, 1.0}, {"B", 0.9, -0.4, 0.7, 2.0}, {"C", -0.5, 1.1, -0.3, 3.0}};
  m.fns = {{0, 1, {{3.0, 0.4}, {0.6, 0.7}}}, {1, 2, {{1.1, 1.0}}},  {0, 3, {{0.8, 0.5}, {2.5, 0.5}}},
           {2, 4, {{1.3, 1.0}}},            {2, 8, {{0.9, 1.0}}},  {1, 7, {{1.6, 1.0}}},
           {0, 15, {{1.2, 1.0}}},           {2, 20, {{0.7, 1.0}}}, {1, 11, {{1.0, 0.6}, {2.1, 0.4}}}};
  return m;
}

Mol mol_g() {
  Mol m = mol_f();
  m.fns.push_back({1, 21, {{1.4, 1.0}}});
  m.fns.push_back({0, 33, {{0.9, 1.0}}});
  m.fns.push_back({2, 35, {{1.1, 1.0}}});
  return m;
}

double max_abs(const std::vector<double>& v, std::size_t n) {
  double s = 0.0;
  for (std::size_t k = 0; k < n; ++k) s = std::max(s, std::fabs(v[k]));
  return s;
}

// Compares component c of the fixture's OPMAT with the quadrature of op.
void expect_matrix(const Mol& m, const EngineFixture& e, bool square, int c, const Integrand& op, double rel,
                   const char* what, int order = 12) {
  const int nb = e.nbasis();
  double scale = 0.0;
  std::vector<double> ref;
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j < (square ? nb : i + 1); ++j) {
      ref.push_back(quad_element(m, i, j, op, order));
      scale = std::max(scale, std::fabs(ref.back()));
    }
  std::size_t q = 0;
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j < (square ? nb : i + 1); ++j, ++q)
      EXPECT_NEAR(elem(e.opmat, nb, square, c, i, j), ref[q], rel * scale) << what << " comp " << c << " (" << i << "," << j << ")";
}

void set_op(int op, int ncomp, std::array<double, 3> origin = {0.0, 0.0, 0.0}) {
  OPSTATE.OP = op;
  OPSTATE.NCOMP = ncomp;
  OPSTATE.ORIGIN = origin;
}

const std::array<double, 3> O{0.3, -0.2, 0.5};

double u(const double* r, int a) { return r[a] - O[a]; }

}  // namespace

// Overlap and moments of the plain driver, with g functions (products up to
// degree 8), packed and square: element (i, j) = <chi_i|O|chi_j>.
TEST(Engine, PlainDriverEqualsQuadrature) {
  const Mol m = mol_g();
  for (bool square : {false, true}) {
    EngineFixture e(m);
    const int64_t nd = square ? e.basis.NSQ() : e.basis.NTRI();
    const Engine eng{e.basis, e.at, e.nuc, e.opmat};
    set_op(5, 1, O);
    INTMAT(KOVL, NONUC, eng, nd);
    expect_matrix(m, e, square, 0, [](const double*, const KetLocal& a, const KetLocal& b) { return a.v * b.v; }, 1e-12,
                  "overlap");
    set_op(5, 3, O);
    INTMAT(KDIP, NDIP, eng, nd);
    for (int c = 0; c < 3; ++c)
      expect_matrix(m, e, square, c, [c](const double* r, const KetLocal& a, const KetLocal& b) { return -u(r, c) * a.v * b.v; },
                    1e-12, "dipole");
    // nuclear part: sum Z (R - O)
    EXPECT_NEAR(e.nuc(0, 0), 1 * (0 - O[0]) + 2 * (0.9 - O[0]) + 3 * (-0.5 - O[0]), 1e-14);
    set_op(12, 10, O);
    INTMAT(KHEXA, NHEXA, eng, nd);
    expect_matrix(m, e, square, 2,
                  [](const double* r, const KetLocal& a, const KetLocal& b) {
                    const double z2 = u(r, 2) * u(r, 2), r2 = u(r, 0) * u(r, 0) + u(r, 1) * u(r, 1) + z2;
                    return -(35 * z2 * z2 - 30 * z2 * r2 + 3 * r2 * r2) / 8 * a.v * b.v;
                  },
                  1e-11, "hexadecapole ZZZZ");
    set_op(15, 1, O);
    INTMAT(K64POL, N64POL, eng, nd);
    expect_matrix(m, e, square, 0,
                  [](const double* r, const KetLocal& a, const KetLocal& b) {
                    const double z2 = u(r, 2) * u(r, 2), r2 = u(r, 0) * u(r, 0) + u(r, 1) * u(r, 1) + z2;
                    return -(231 * z2 * z2 * z2 - 315 * z2 * z2 * r2 + 105 * z2 * r2 * r2 - 5 * r2 * r2 * r2) / 16 *
                           a.v * b.v;
                  },
                  1e-11, "64-pole", 16);
  }
}

// Two functions so far apart that every pair is past the exponent cut: an
// element of exactly 0; the same pair just inside the cut is not.
TEST(Engine, ExponentCut) {
  for (double dist : {std::sqrt(181.0 * 2.0 / 1.0), std::sqrt(179.0 * 2.0 / 1.0)}) {
    Mol m;
    m.atoms = {{"A", 0, 0, 0, 1}, {"B", 0, 0, dist, 1}};
    m.fns = {{0, 1, {{1.0, 1.0}}}, {1, 4, {{1.0, 1.0}}}};
    EngineFixture e(m);
    set_op(5, 1);
    INTMAT(KOVL, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, e.basis.NTRI());
    if (dist > 19.0) EXPECT_EQ(elem(e.opmat, 2, false, 0, 1, 0), 0.0);
    else EXPECT_NE(elem(e.opmat, 2, false, 0, 1, 0), 0.0);
  }
}

// The pair expansion: p_x bra and p_y ket give 1, x, y, xy with
// PAx PBy, PBy, PAx, 1 (times the coefficients).
TEST(Engine, PairPolynomial) {
  double CA[35] = {}, CB[35] = {}, D[165];
  CA[1] = 2.0;  // x
  CB[2] = 3.0;  // y
  const double A[3] = {0.1, 0.2, 0.3}, B[3] = {-0.4, 0.5, 0.9}, P[3] = {-0.2, 0.38, 0.66};
  SHIFTP(CA, A, P);
  SHIFTP(CB, B, P);
  POLMUL(CA, CB, D);
  const double PAx = P[0] - A[0], PBy = P[1] - B[1];
  EXPECT_DOUBLE_EQ(D[0], 6.0 * PAx * PBy);
  EXPECT_DOUBLE_EQ(D[1], 6.0 * PBy);
  EXPECT_DOUBLE_EQ(D[2], 6.0 * PAx);
  EXPECT_DOUBLE_EQ(D[7], 6.0);
  int nonzero = 0;
  for (double d : D) nonzero += d != 0.0;
  EXPECT_EQ(nonzero, 4);
}

// The Laplacian is -2 times the kinetic matrix, the kinetic matrix taken in
// its gradient form (1/2) <grad chi_i . grad chi_j>; symmetric, negative
// diagonal; two s on one centre in closed form.
TEST(Engine, LaplacianIsMinusTwiceKinetic) {
  const Mol m = mol_f();
  EngineFixture e(m);
  set_op(22, 1);
  e.nuc(0, 0) = 5.0;
  INTLAP(Engine{e.basis, e.at, e.nuc, e.opmat}, e.basis.NTRI());
  EXPECT_EQ(e.nuc(0, 0), 0.0);
  expect_matrix(m, e, false, 0,
                [](const double*, const KetLocal& a, const KetLocal& b) {
                  const double kinetic = 0.5 * (a.g[0] * b.g[0] + a.g[1] * b.g[1] + a.g[2] * b.g[2]);
                  return -2.0 * kinetic;
                },
                1e-12, "laplacian");
  for (int i = 0; i < e.nbasis(); ++i) EXPECT_LT(elem(e.opmat, e.nbasis(), false, 0, i, i), 0.0);

  Mol s;
  s.atoms = {{"A", 0, 0, 0, 1}};
  s.fns = {{0, 1, {{1.5, 1.0}}}, {0, 1, {{0.4, 1.0}}}};
  EngineFixture f(s);
  INTLAP(Engine{f.basis, f.at, f.nuc, f.opmat}, f.basis.NTRI());
  const double a = 1.5, b = 0.4, ca = prim_norm(a, 0, 0, 0), cb = prim_norm(b, 0, 0, 0);
  EXPECT_NEAR(elem(f.opmat, 2, false, 0, 1, 0), -6 * a * b / (a + b) * std::pow(PI / (a + b), 1.5) * ca * cb, 1e-14);
}

// Linear momentum: antisymmetric, zero diagonal, and <chi_i|d/dx|chi_j> =
// -dS_ij/dB_x, the derivative of the overlap by the centre of chi_j.
TEST(Engine, LinearMomentumIsTheCentreDerivativeOfTheOverlap) {
  const Mol m = mol_f();
  const int nb = int(m.fns.size());
  EngineFixture e(m);
  set_op(21, 1);
  int64_t nd = e.basis.NSQ();
  INTGRAD(KOVL, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
  EXPECT_EQ(OPSTATE.NCOMP, 3);
  const double h = 1e-5;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < nb; ++i) {
      EXPECT_NEAR(elem(e.opmat, nb, true, c, i, i), 0.0, 1e-14);
      for (int j = 0; j < nb; ++j) {
        EXPECT_NEAR(elem(e.opmat, nb, true, c, i, j), -elem(e.opmat, nb, true, c, j, i), 1e-13);
        // move the primitives of function j only
        double s[2];
        for (int side = 0; side < 2; ++side) {
          EngineFixture f(m);
          for (int k = f.ifirst[std::size_t(j)]; k <= f.ilast[std::size_t(j)]; ++k) f.basis.PRIM(k, c) += side ? -h : h;
          set_op(5, 1);
          INTMAT(KOVL, NONUC, Engine{f.basis, f.at, f.nuc, f.opmat}, f.basis.NSQ());
          s[side] = elem(f.opmat, nb, true, 0, i, j);
        }
        EXPECT_NEAR(elem(e.opmat, nb, true, c, i, j), -(s[0] - s[1]) / (2 * h), 1e-6)
            << "comp " << c << " (" << i << "," << j << ")";
      }
    }
}

// The angular-momentum family: every derivative driver against the
// quadrature of its operator on the ket; u x grad (with the dipole kernel
// and with the field kernel) antisymmetric.
TEST(Engine, DerivativeDriversEqualQuadrature) {
  const Mol m = mol_f();
  const int nb = int(m.fns.size());
  auto cross = [](const double* r, const double* g, int a) {
    const double v[3] = {u(r, 0), u(r, 1), u(r, 2)};
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    return v[b] * g[c] - v[c] * g[b];
  };

  {  // OP19: u x grad, square, antisymmetric
    EngineFixture e(m);
    set_op(19, 3, O);
    int64_t nd = e.basis.NSQ();
    INTRXG(KDIP, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
    for (int a = 0; a < 3; ++a) {
      expect_matrix(m, e, true, a,
                    [&](const double* r, const KetLocal& bra, const KetLocal& ket) { return bra.v * cross(r, ket.g, a); },
                    1e-12, "rxg");
      for (int i = 0; i < nb; ++i)
        for (int j = 0; j < nb; ++j)
          EXPECT_NEAR(elem(e.opmat, nb, true, a, i, j), -elem(e.opmat, nb, true, a, j, i), 1e-12);
    }
  }
  {  // OP27: u_a d/db
    EngineFixture e(m);
    set_op(27, 3, O);
    int64_t nd = e.basis.NSQ();
    for (double& v : e.nucv) v = 7.0;
    INTRP(KDIP, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
    EXPECT_EQ(OPSTATE.NCOMP, 9);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(e.nuc(0, c), 0.0);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        expect_matrix(m, e, true, 3 * a + b,
                      [&](const double* r, const KetLocal& bra, const KetLocal& ket) { return bra.v * u(r, a) * ket.g[b]; },
                      1e-12, "rp");
  }
  {  // OP24: u x (u x grad)
    EngineFixture e(m);
    set_op(24, 7, O);
    int64_t nd = e.basis.NSQ();
    INTRXL(KMOM2, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
    for (int a = 0; a < 3; ++a)
      expect_matrix(m, e, true, a,
                    [&](const double* r, const KetLocal& bra, const KetLocal& ket) {
                      const double v[3] = {u(r, 0), u(r, 1), u(r, 2)};
                      const double ug = v[0] * ket.g[0] + v[1] * ket.g[1] + v[2] * ket.g[2];
                      const double uu = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                      return bra.v * (v[a] * ug - uu * ket.g[a]);
                    },
                    1e-12, "rxl");
  }
  {  // OP25: u_a (u x grad)_b
    EngineFixture e(m);
    set_op(25, 7, O);
    int64_t nd = e.basis.NSQ();
    INTRL(KMOM2, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        expect_matrix(m, e, true, 3 * a + b,
                      [&](const double* r, const KetLocal& bra, const KetLocal& ket) {
                        return bra.v * u(r, a) * cross(r, ket.g, b);
                      },
                      1e-12, "rl");
  }
  {  // OP26: u x (u x grad) - (O x r) x grad + r
    EngineFixture e(m);
    set_op(26, 7, O);
    int64_t nd = e.basis.NTRI();
    INTG(KMOM2, KDIP, KDIP, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
    EXPECT_EQ(OPSTATE.OP, 26);
    for (int a = 0; a < 3; ++a)
      expect_matrix(m, e, false, a,
                    [&](const double* r, const KetLocal& bra, const KetLocal& ket) {
                      const double v[3] = {u(r, 0), u(r, 1), u(r, 2)};
                      const double ug = v[0] * ket.g[0] + v[1] * ket.g[1] + v[2] * ket.g[2];
                      const double uu = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                      const double oxr[3] = {O[1] * r[2] - O[2] * r[1], O[2] * r[0] - O[0] * r[2], O[0] * r[1] - O[1] * r[0]};
                      // ((O x r) x grad)_a
                      const int b = (a + 1) % 3, c = (a + 2) % 3;
                      const double t = oxr[b] * ket.g[c] - oxr[c] * ket.g[b];
                      return bra.v * (v[a] * ug - uu * ket.g[a] - t + r[a] * ket.v);
                    },
                    1e-12, "g");
  }
  {  // OP20: (u x grad)/u^3 antisymmetric
    EngineFixture e(m);
    set_op(20, 3, O);
    int64_t nd = e.basis.NSQ();
    INTRXG(KFIELD, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
    const double s = max_abs(e.opmat, std::size_t(3 * nd));
    EXPECT_GT(s, 0.0);
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < nb; ++i)
        for (int j = 0; j < nb; ++j)
          EXPECT_NEAR(elem(e.opmat, nb, true, a, i, j), -elem(e.opmat, nb, true, a, j, i), 1e-7 * s);
  }
}

// RM with the point 3 bohr away from compact functions, where u_a u_b / u^3
// is smooth: u_a (u x grad)_b / u^3 by quadrature of high order.
TEST(Engine, RmAwayFromThePoint) {
  Mol m;
  m.atoms = {{"A", 0, 0, 0, 1}, {"B", 0.4, 0.3, -0.2, 1}};
  m.fns = {{0, 1, {{6.0, 1.0}}}, {1, 2, {{5.0, 1.0}}}, {0, 10, {{7.0, 1.0}}}, {1, 12, {{6.5, 1.0}}}};
  const std::array<double, 3> C{2.1, -1.9, 1.3};
  EngineFixture e(m);
  set_op(28, 6, C);
  int64_t nd = e.basis.NSQ();
  INTRL(KRM, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
  EXPECT_EQ(OPSTATE.NCOMP, 9);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      expect_matrix(m, e, true, 3 * a + b,
                    [&](const double* r, const KetLocal& bra, const KetLocal& ket) {
                      const double v[3] = {r[0] - C[0], r[1] - C[1], r[2] - C[2]};
                      const double u3 = std::pow(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.5);
                      const int p = (b + 1) % 3, q = (b + 2) % 3;
                      return bra.v * v[a] * (v[p] * ket.g[q] - v[q] * ket.g[p]) / u3;
                    },
                    1e-8, "rm", 40);
}

// PV: the packed antisymmetric matrices chi_j(C) grad chi_i(C) - chi_i(C)
// grad chi_j(C), zero diagonals, NDIM back to the triangle.
TEST(Engine, PvAtThePoint) {
  const Mol m = mol_f();
  const int nb = int(m.fns.size());
  EngineFixture e(m);
  set_op(29, 1, O);
  int64_t nd = e.basis.NSQ();
  INTPV(KRHOP, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
  EXPECT_EQ(nd, e.basis.NTRI());
  const double c[3] = {O[0], O[1], O[2]};
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j <= i; ++j) {
        double gi[3], gj[3];
        const double vi = chi(m, i, c, gi), vj = chi(m, j, c, gj);
        EXPECT_NEAR(elem(e.opmat, nb, false, a, i, j), vj * gi[a] - vi * gj[a], 1e-12) << a << " " << i << " " << j;
      }
}

// Relativistic terms: mass-velocity -(1/8c^2) <lap chi_i | lap chi_j>;
// Darwin the functions at the nuclei; block 3 their sum.  In a one-atom
// molecule a p function has no Darwin elements.
TEST(Engine, RelativisticCorrections) {
  const Mol m = mol_f();
  const int nb = int(m.fns.size());
  EngineFixture e(m);
  set_op(23, 1);
  INTREL(Engine{e.basis, e.at, e.nuc, e.opmat}, e.basis.NTRI());
  expect_matrix(m, e, false, 0,
                [](const double*, const KetLocal& a, const KetLocal& b) { return -6.656419309710944e-06 * a.lap * b.lap; },
                1e-12, "mass-velocity");
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j) {
      double d = 0.0;
      for (const Atom& at : m.atoms) {
        const double R[3] = {at.x, at.y, at.z};
        d += at.Z * chi(m, i, R) * chi(m, j, R);
      }
      EXPECT_NEAR(elem(e.opmat, nb, false, 1, i, j), 8.364703201040457e-05 * d, 1e-15);
      EXPECT_EQ(elem(e.opmat, nb, false, 2, i, j), elem(e.opmat, nb, false, 0, i, j) + elem(e.opmat, nb, false, 1, i, j));
    }
  Mol one;
  one.atoms = {{"A", 0.1, 0.2, 0.3, 2.0}};
  one.fns = {{0, 1, {{1.2, 1.0}}}, {0, 3, {{0.9, 1.0}}}};
  EngineFixture f(one);
  INTREL(Engine{f.basis, f.at, f.nuc, f.opmat}, f.basis.NTRI());
  EXPECT_EQ(elem(f.opmat, 2, false, 1, 1, 0), 0.0);
  EXPECT_EQ(elem(f.opmat, 2, false, 1, 1, 1), 0.0);
  const double R[3] = {0.1, 0.2, 0.3};
  EXPECT_NEAR(elem(f.opmat, 2, false, 1, 0, 0), 8.364703201040457e-05 * 2.0 * std::pow(chi(one, 0, R), 2), 1e-17);
}

// A g function cannot be differentiated: each pass says so once.
TEST(Engine, DerivativeOfGFunctionsIsAnnounced) {
  const Mol m = mol_g();
  EngineFixture e(m);
  set_op(21, 1);
  int64_t nd = e.basis.NTRI();
  testing::internal::CaptureStdout();
  INTGRAD(KOVL, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, nd);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count_of(out, "\n NON E' PREVISTA LA DERIVAZIONE DI FUNZIONI G\n"), 6);
}

// Expectation values: twice the orbital values; packed antisymmetric
// operators give 0; square ones use both triangles; OP23 sums two blocks.
TEST(Engine, ExpectationValues) {
  const int nb = 2, nocc = 2;
  std::vector<double> cmo{0.6, 0.1, 0.8, -0.3};  // (NOCC, NBASIS): orbital 0 = (0.6, 0.8), 1 = (0.1, -0.3)
  std::vector<double> orbv(10 * nocc, 0.0), nucv(30, 0.0);
  Orbitals o{nocc, cmo, orbv};
  Nuc nuc{nucv};
  // packed [a; b c] = [1; 2 3] and square [1 2; 5 3]
  std::vector<double> packed{1, 2, 3, 1, 2, 3, 1, 2, 3};
  auto expect_orb = [&](int n, double M00, double M01, double M10, double M11, double f) {
    const double c0 = o.CMO(n, 0), c1 = o.CMO(n, 1);
    return 2.0 * f * (c0 * c0 * M00 + c0 * c1 * (M01 + M10) + c1 * c1 * M11);
  };
  nuc(0, 0) = 0.25;
  VALATT(o, nuc, packed, 3, 1, nb, 5);
  const double e0 = expect_orb(0, 1, 2, 2, 3, 1), e1 = expect_orb(1, 1, 2, 2, 3, 1);
  EXPECT_NEAR(o.ORB(0, 0), e0, 1e-15);
  EXPECT_NEAR(nuc(1, 0), e0 + e1, 1e-15);
  EXPECT_NEAR(nuc(2, 0), 0.25 + e0 + e1, 1e-15);
  VALATT(o, nuc, packed, 3, 1, nb, 7);
  EXPECT_NEAR(o.ORB(0, 0), 13.31284049225043 * e0, 1e-13);
  VALATT(o, nuc, packed, 3, 1, nb, 2);
  EXPECT_NEAR(o.ORB(1, 0), -26.62568098450086 * e1, 1e-13);
  for (int op : {19, 20, 21, 26, 29}) {
    nuc(0, 0) = nuc(0, 1) = nuc(0, 2) = 0.0;
    VALATT(o, nuc, packed, 3, 3, nb, op);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(nuc(1, c), 0.0);
      EXPECT_EQ(nuc(2, c), 0.0);
    }
  }
  std::vector<double> square{1, 2, 5, 3};
  VALATT(o, nuc, square, 4, 1, nb, 27);
  EXPECT_NEAR(o.ORB(0, 0), expect_orb(0, 1, 2, 5, 3, 1), 1e-15);
  // OP23: three blocks, the first two summed into the mass-velocity and
  // Darwin totals.
  nuc(0, 0) = 99.0;
  VALATT(o, nuc, packed, 3, 1, nb, 23);
  EXPECT_NEAR(nuc(0, 0), e0 + e1, 1e-15);
  EXPECT_NEAR(nuc(1, 0), e0 + e1, 1e-15);
  EXPECT_NEAR(nuc(2, 0), 2 * (e0 + e1), 1e-15);
  EXPECT_NEAR(o.ORB(1, 2), e1, 1e-15);
  // No occupied orbitals: the totals are the nuclear parts.
  Orbitals none{0, {}, {}};
  nuc(0, 0) = 0.5;
  VALATT(none, nuc, packed, 3, 1, nb, 5);
  EXPECT_EQ(nuc(1, 0), 0.0);
  EXPECT_EQ(nuc(2, 0), 0.5);
}
