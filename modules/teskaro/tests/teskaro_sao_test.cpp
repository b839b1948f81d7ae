// The symmetry section checked against what it claims, from the outside:
// images of the basis functions evaluated at points, symmetry-adapted
// orbitals against the projectors of their irreps, block sizes against the
// reduction of the basis representation, overlaps by an independent
// recursion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "modules/teskaro/pointgroup.h"
#include "teskaro_test_util.h"

using namespace teskaro_test;
namespace tk = karvo::teskaro;

namespace {

struct Case {
  const char* name;
  const char* group;
  const char* options;
  const char* molecule;
};

// Moderate exponents keep every function visible at the sample points; the
// first case is the acceptance water molecule with its library bases.
const Case kCases[] = {
    {"water_c2v", "C2V", "ANGSTR NOINT",
     "O1 0 0 0.1173 2\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\n"},
    {"ammonia_c3v", "C3V", "NOINT",
     "N1 0 0 0.2\nS 1\n0.9\nP 1\n0.8\nD 1\n0.7\nH1 1.77 0 -0.5\nS 1\n0.5\nP 1\n0.6\n"},
    {"ammonia_c3v_unsorted", "C3V", "NOINT NOBSSORT",
     "N1 0 0 0.2\nP 1\n0.8\nS 1\n0.9\nD 1\n0.7\nH1 1.77 0 -0.5\nP 1\n0.6\nS 1\n0.5\n"},
    {"bf3_d3h", "D3H", "NOINT",
     "B1 0 0 0\nS 1\n0.9\nD 1\n0.7\nF 1\n0.6\nF1 2.4 0 0\nS 1\n0.8\nP 1\n0.7\nD 1\n0.5\n"},
    {"sf6_oh", "OH", "NOINT",
     "S1 0 0 0\nP 1\n0.9\nD 1\n0.7\nF 1\n0.6\nF1 0 0 2.9\nS 1\n0.8\nP 1\n0.7\nD 1\n0.6\n"},
    {"icosahedron_ih", "IH", "NOINT",
     "C1 0 0 0\nD 1\n0.7\nF 1\n0.6\nH1 1 0 1.618033988749895\nS 1\n0.5\nP 1\n0.8\nD 1\n1.0\n"},
    {"methane_td", "TD", "NOINT",
     "C1 0 0 0\nP 1\n0.9\nD 1\n0.7\nF 1\n0.5\nH1 1.2 1.2 1.2\nS 1\n0.6\nP 1\n0.7\n"},
    {"general_c3", "C3", "NOINT",
     "C1 0 0 0.3\nP 1\n0.7\nD 1\n0.6\nH1 1.5 0.3 0.4\nS 1\n0.5\nP 1\n0.8\n"},
    {"general_th", "TH", "NOINT", "C1 0 0 0\nD 1\n0.7\nF 1\n0.6\nH1 1.3 0.4 0.9\nS 1\n0.5\n"},
    {"ethylene_d2h", "D2H", "NOINT",
     "C1 0 0 1.26\nS 1\n0.9\nP 1\n0.8\nD 1\n0.7\nH1 0 1.74 2.33\nS 1\n0.5\n"},
    {"dummies_c3v", "C3V", "NOINT", "N1 0 0 0.2\nS 1\n0.9\nX1 1.3 0.4 -0.5\nX5 0 0 2\n"},
    {"rotor_d6h", "D6H", "NOINT",
     "C1 2.6 0 0\nS 1\n0.8\nP 1\n0.7\nD 1\n0.6\nF 1\n0.5\n"},
};

std::string input_of(const Case& c) {
  return std::string("PROVA ") + c.name + "\n" + c.options + "\n\n" + c.group + "\n" + c.molecule + "\n";
}

// trace of the action of R on the Cartesian monomials of degree l:
// the complete homogeneous symmetric polynomial of its eigenvalues.
double sym_power_trace(const double R[9], int l) {
  const double e1 = R[0] + R[4] + R[8];
  double tr2 = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) tr2 += R[i + 3 * k] * R[k + 3 * i];
  const double e2 = (e1 * e1 - tr2) / 2.0;
  const double e3 = R[0] * (R[4] * R[8] - R[7] * R[5]) - R[3] * (R[1] * R[8] - R[7] * R[2]) +
                    R[6] * (R[1] * R[5] - R[4] * R[2]);
  double h[4] = {1.0, 0, 0, 0};
  for (int k = 1; k <= l; ++k) {
    h[k] = e1 * h[k - 1];
    if (k >= 2) h[k] -= e2 * h[k - 2];
    if (k >= 3) h[k] += e3 * h[k - 3];
  }
  return h[l];
}

class SymmetrySection : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const RunResult r = dir_.run(input_of(GetParam()));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(contains(r.out, "CONCLUSIONE NORMALE DI TESKARO"));
    mol_.load(dir_.file("fort.3"));
    // The group as the program set it up: same operations, same order.
    work_.assign(2000, 0.0);
    std::string name = GetParam().group;
    name.resize(4, ' ');
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    tk::setup_point_group(work_, pg_, 1, name, -1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(pg_.NOPS, mol_.head.NOPS);
    for (int g = 1; g <= pg_.NOPS; ++g)
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ASSERT_NEAR(pg_.R(g, i, j), mol_.sym.R(g, i, j), 1e-14);
    // Sample points around every centre.
    std::mt19937 gen(12345);
    std::normal_distribution<double> nd(0.0, 1.0);
    for (const Centre& c : mol_.centres)
      for (int k = 0; k < 6; ++k) points_.push_back({c.x + nd(gen), c.y + nd(gen), c.z + nd(gen)});
  }

  // Irrep and partner of every orbital, from the block table.
  void blocks(std::vector<int>& irrep, std::vector<int>& partner) const {
    const fr::MOLSYM& s = mol_.sym;
    irrep.clear();
    partner.clear();
    int b = 0;
    for (int k = 1; k <= s.NRI; ++k)
      for (int r = 1; r <= s.IRDIM[std::size_t(k - 1)]; ++r, ++b)
        for (int i = 0; i < s.BLOCKSIZE[std::size_t(b)]; ++i) {
          irrep.push_back(k);
          partner.push_back(r);
        }
  }

  bool complex_pair(int k) const {
    return pg_.IRDIM[std::size_t(k)] == 2 && mol_.sym.IRDIM[std::size_t(k - 1)] == 1;
  }

  Dir dir_;
  Fort3 mol_;
  std::vector<double> work_;
  tk::POINT_GROUP pg_;
  std::vector<std::array<double, 3>> points_;
};

// Every image code and combination of the file, evaluated: O_g f at p is
// f(R_g^T p), and must equal the sum of its terms at p.
TEST_P(SymmetrySection, ImagesOfTheBasisFunctionsHoldAtPoints) {
  const fr::MOLSYM& s = mol_.sym;
  double q[3];
  for (int g = 1; g <= s.NOPS; ++g)
    for (int f = 1; f <= s.NBASIS; ++f)
      for (const auto& p : points_) {
        mol_.back(g, p.data(), q);
        const double lhs = mol_.value(f, q[0], q[1], q[2]);
        double rhs = 0.0;
        s.image(f, g, [&](int m, double c) { rhs += c * mol_.value(m, p[0], p[1], p[2]); });
        ASSERT_NEAR(lhs, rhs, 1e-9 * (1.0 + std::fabs(lhs))) << "f=" << f << " g=" << g;
      }
  // The second description of the images under the first generator.
  int z = 0;
  for (int f = 1; f <= s.NBASIS; ++f) {
    if (s.BFMAP(f, 2) != 0) continue;
    ++z;
    const auto& list = s.LISTS[std::size_t(s.PAIRS_GEN(2, z) - 1)];
    const auto& coef = s.COEFS[std::size_t(s.PAIRS_GEN(1, z) - 1)];
    EXPECT_TRUE(std::is_sorted(list.begin(), list.begin() + long(coef.size())));
    for (const auto& p : points_) {
      mol_.back(2, p.data(), q);
      double rhs = 0.0;
      for (std::size_t l = 0; l < coef.size(); ++l) rhs += coef[l] * mol_.value(list[l], p[0], p[1], p[2]);
      const double lhs = mol_.value(f, q[0], q[1], q[2]);
      ASSERT_NEAR(lhs, rhs, 1e-9 * (1.0 + std::fabs(lhs)));
    }
  }
  EXPECT_EQ(z, s.NCOMB_GEN);
}

// Each orbital is reproduced by the projector of its irrep and partner:
// (d/|G|) sum_g D_rr(g) O_g phi = phi for a real irrep, (1/|G|) sum_g chi(g)
// O_g phi = phi for a pair of complex-conjugate irreps.
TEST_P(SymmetrySection, OrbitalsTransformByTheirIrreps) {
  std::vector<int> irrep, partner;
  blocks(irrep, partner);
  ASSERT_EQ(int(irrep.size()), mol_.head.NBASIS);
  const int nops = pg_.NOPS;
  double q[3];
  for (int s = 1; s <= mol_.head.NBASIS; ++s) {
    const int k = irrep[std::size_t(s - 1)], r = partner[std::size_t(s - 1)];
    EXPECT_EQ(mol_.sym.IRLAB[std::size_t(k - 1)], pg_.IRLAB[std::size_t(k)]);
    const int d = pg_.IRDIM[std::size_t(k)];
    for (const auto& p : points_) {
      const double phi = mol_.orbital(s, p[0], p[1], p[2]);
      double proj = 0.0;
      for (int g = 1; g <= nops; ++g) {
        mol_.back(g, p.data(), q);
        const double w = complex_pair(k) ? pg_.character(k, g) / nops : d * pg_.rep(k, r, r, g) / nops;
        proj += w * mol_.orbital(s, q[0], q[1], q[2]);
      }
      ASSERT_NEAR(proj, phi, 1e-9) << "orbital " << s << " " << pg_.IRLAB[std::size_t(k)] << "-" << r;
    }
  }
}

// Block sizes are the multiplicities of the irreps in the representation
// carried by the basis (character: sum over the shells on fixed centres of
// the trace of R on the monomials of the shell).
TEST_P(SymmetrySection, BlockSizesAreTheReductionOfTheBasis) {
  const int nops = pg_.NOPS;
  std::vector<double> chi(std::size_t(nops) + 1, 0.0);
  for (int g = 1; g <= nops; ++g) {
    const double* R = pg_.opmat(g);
    for (const Func& f : mol_.funcs) {
      if (f.type != 1 && f.type != 2 && f.type != 5 && f.type != 11) continue;
      const Centre& c = mol_.centres[std::size_t(f.centre - 1)];
      const double x = R[0] * c.x + R[3] * c.y + R[6] * c.z, y = R[1] * c.x + R[4] * c.y + R[7] * c.z,
                   z = R[2] * c.x + R[5] * c.y + R[8] * c.z;
      if (std::fabs(x - c.x) + std::fabs(y - c.y) + std::fabs(z - c.z) > 1e-6) continue;
      const int l = f.type == 1 ? 0 : f.type == 2 ? 1 : f.type == 5 ? 2 : 3;
      chi[std::size_t(g)] += sym_power_trace(R, l);
    }
  }
  const fr::MOLSYM& s = mol_.sym;
  int b = 0, total = 0;
  for (int k = 1; k <= s.NRI; ++k) {
    double x = 0.0;
    for (int g = 1; g <= nops; ++g) x += pg_.character(k, g) * chi[std::size_t(g)];
    const double mult = x / nops / (complex_pair(k) ? 2.0 : 1.0);
    ASSERT_NEAR(mult, std::round(mult), 1e-9);
    const int per_block = int(std::lround(mult)) * (complex_pair(k) ? 2 : 1);
    for (int r = 1; r <= s.IRDIM[std::size_t(k - 1)]; ++r, ++b) {
      EXPECT_EQ(s.BLOCKSIZE[std::size_t(b)], per_block) << s.IRLAB[std::size_t(k - 1)] << "-" << r;
      total += s.BLOCKSIZE[std::size_t(b)];
    }
  }
  EXPECT_EQ(total, mol_.head.NBASIS);
}

// The coefficient rows of one block are orthonormal (rows of different
// irreps need not be: the scaled Cartesian components make the action of an
// operation on coefficients non-orthogonal); in the overlap metric orbitals
// of different blocks are orthogonal and each block's are independent (its
// Gram matrix has a positive smallest pivot).
TEST_P(SymmetrySection, BlocksAreOrthonormalAndOrthogonalInTheOverlap) {
  const int n = mol_.head.NBASIS;
  const fr::MOLSYM& s = mol_.sym;
  const std::vector<double> S = overlap(mol_);
  for (int i = 0; i < n; ++i) EXPECT_GT(S[std::size_t(i) * n + i], 0.0);
  std::vector<int> block_of;
  for (int b = 0; b < s.NBLOCK; ++b)
    for (int i = 0; i < s.BLOCKSIZE[std::size_t(b)]; ++i) block_of.push_back(b);
  std::vector<double> G(std::size_t(n) * n);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      double e = 0.0, o = 0.0;
      for (int i = 1; i <= n; ++i) {
        e += s.SAO(a, i) * s.SAO(b, i);
        double si = 0.0;
        for (int j = 1; j <= n; ++j) si += S[std::size_t(i - 1) * n + (j - 1)] * s.SAO(b, j);
        o += s.SAO(a, i) * si;
      }
      if (block_of[std::size_t(a - 1)] == block_of[std::size_t(b - 1)]) {
        ASSERT_NEAR(e, a == b ? 1.0 : 0.0, 1e-12) << a << " " << b;
      } else {
        ASSERT_NEAR(o, 0.0, 1e-10) << a << " " << b;
      }
      G[std::size_t(a - 1) * n + (b - 1)] = o;
    }
  // Cholesky of each block of G.
  int start = 0;
  for (int b = 0; b < s.NBLOCK; ++b) {
    const int m = s.BLOCKSIZE[std::size_t(b)];
    std::vector<double> L(std::size_t(m) * m, 0.0);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) {
        double v = G[std::size_t(start + i) * n + (start + j)];
        for (int k = 0; k < j; ++k) v -= L[std::size_t(i) * m + k] * L[std::size_t(j) * m + k];
        if (i == j) {
          ASSERT_GT(v, 1e-8) << "block " << b + 1;
          L[std::size_t(i) * m + i] = std::sqrt(v);
        } else {
          L[std::size_t(i) * m + j] = v / L[std::size_t(j) * m + j];
        }
      }
    start += m;
  }
}

// The quadratic functions F1..F6 at v.
void quadratics(const double v[3], double F[6]) {
  const double x = v[0], y = v[1], z = v[2], r2 = x * x + y * y + z * z;
  F[0] = (3 * z * z - r2) / 2;
  F[1] = std::sqrt(3.0) / 2 * (x * x - y * y);
  F[2] = std::sqrt(3.0) * x * y;
  F[3] = std::sqrt(3.0) * y * z;
  F[4] = std::sqrt(3.0) * x * z;
  F[5] = r2;
}

// Solves A x = b (n x n, row-major) by elimination with partial pivoting.
std::vector<double> solve(std::vector<double> A, std::vector<double> b, int n) {
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(A[std::size_t(r * n + c)]) > std::fabs(A[std::size_t(p * n + c)])) p = r;
    for (int k = 0; k < n; ++k) std::swap(A[std::size_t(c * n + k)], A[std::size_t(p * n + k)]);
    std::swap(b[std::size_t(c)], b[std::size_t(p)]);
    for (int r = c + 1; r < n; ++r) {
      const double f = A[std::size_t(r * n + c)] / A[std::size_t(c * n + c)];
      for (int k = c; k < n; ++k) A[std::size_t(r * n + k)] -= f * A[std::size_t(c * n + k)];
      b[std::size_t(r)] -= f * b[std::size_t(c)];
    }
  }
  std::vector<double> x(std::size_t(n), 0.0);
  for (int r = n - 1; r >= 0; --r) {
    double s = b[std::size_t(r)];
    for (int k = r + 1; k < n; ++k) s -= A[std::size_t(r * n + k)] * x[std::size_t(k)];
    x[std::size_t(r)] = s / A[std::size_t(r * n + r)];
  }
  return x;
}

// The operation tables: inverses, determinant signs, and the action on the
// quadratic functions recovered from point values: DTAB holds the entries
// (DCLASS(j), j), and DCLASS(j) is the first function of the set that the
// operations mix with F_j.
TEST_P(SymmetrySection, OperationTables) {
  const fr::MOLSYM& s = mol_.sym;
  const int nops = s.NOPS;
  std::mt19937 gen(99);
  std::normal_distribution<double> nd(0.0, 1.0);
  std::vector<double> A(36);
  std::vector<std::array<double, 3>> v(6);
  for (int p = 0; p < 6; ++p) {
    v[std::size_t(p)] = {nd(gen), nd(gen), nd(gen)};
    quadratics(v[std::size_t(p)].data(), &A[std::size_t(6 * p)]);
  }
  bool mixed[6][6] = {};
  for (int g = 1; g <= nops; ++g) {
    const int h = s.INVOP[std::size_t(g - 1)];
    double det = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        double e = 0.0;
        for (int k = 1; k <= 3; ++k) e += s.R(g, i, k) * s.R(h, k, j);
        ASSERT_NEAR(e, i == j ? 1.0 : 0.0, 1e-12);
      }
    det = s.R(g, 1, 1) * (s.R(g, 2, 2) * s.R(g, 3, 3) - s.R(g, 2, 3) * s.R(g, 3, 2)) -
          s.R(g, 1, 2) * (s.R(g, 2, 1) * s.R(g, 3, 3) - s.R(g, 2, 3) * s.R(g, 3, 1)) +
          s.R(g, 1, 3) * (s.R(g, 2, 1) * s.R(g, 3, 2) - s.R(g, 2, 2) * s.R(g, 3, 1));
    EXPECT_EQ(s.DETSGN[std::size_t(g - 1)], det > 0 ? 1 : -1);
    // DMAT(g) row i from F_i(R v_p) = sum_j DMAT_ij F_j(v_p).
    double D[6][6];
    for (int i = 0; i < 6; ++i) {
      std::vector<double> b(6);
      for (int p = 0; p < 6; ++p) {
        double rv[3], F[6];
        for (int a = 0; a < 3; ++a)
          rv[a] = s.R(g, a + 1, 1) * v[std::size_t(p)][0] + s.R(g, a + 1, 2) * v[std::size_t(p)][1] +
                  s.R(g, a + 1, 3) * v[std::size_t(p)][2];
        quadratics(rv, F);
        b[std::size_t(p)] = F[i];
      }
      const std::vector<double> row = solve(A, b, 6);
      for (int j = 0; j < 6; ++j) {
        D[i][j] = row[std::size_t(j)];
        if (std::fabs(D[i][j]) > 1e-9) mixed[i][j] = true;
      }
    }
    for (int j = 1; j <= 6; ++j)
      ASSERT_NEAR(s.DTAB(j, g), D[s.DCLASS[std::size_t(j - 1)] - 1][j - 1], 1e-10) << "j=" << j << " g=" << g;
  }
  // Sets of mixed functions: the closure of "some operation mixes them".
  int comp[6];
  for (int i = 0; i < 6; ++i) comp[i] = i;
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j)
        if ((mixed[i][j] || mixed[j][i]) && comp[i] != comp[j]) {
          comp[i] = comp[j] = std::min(comp[i], comp[j]);
          changed = true;
        }
  }
  for (int j = 0; j < 6; ++j) EXPECT_EQ(s.DCLASS[std::size_t(j)], comp[j] + 1) << "F" << j + 1;
}

INSTANTIATE_TEST_SUITE_P(Groups, SymmetrySection, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
