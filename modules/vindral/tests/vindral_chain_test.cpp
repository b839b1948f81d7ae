// VINDRAL on the module chain: water after TESKARO, DOLVASK (CONVERGENZA
// 1E-9) and PORMELD, with a full RPA spectrum that the test solves itself
// from the molecular-orbital integrals of the chain's files (every pair,
// nothing frozen).  The static polarizability of the sum over those states
// is BRENTAX's coupled Hartree-Fock polarizability of the same wavefunction.
#include "modules/brentax/tests/brentax_runs.h"
#include "modules/norvath/tests/norvath_test_util.h"
#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

// sqrt(A) and 1/sqrt(A) of a symmetric positive definite A.
void roots(const Mat& A, int n, Mat& s, Mat& si) {
  std::vector<double> e;
  Mat U;
  jacobi(A, n, e, U);
  s.assign(std::size_t(n * n), 0.0);
  si.assign(std::size_t(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        s[i * n + j] += U[i * n + k] * std::sqrt(e[std::size_t(k)]) * U[j * n + k];
        si[i * n + j] += U[i * n + k] / std::sqrt(e[std::size_t(k)]) * U[j * n + k];
      }
}

// The singlet RPA of the chain's orbitals: A + B and A - B over the pairs
// (i, a) at i NVIRT + a, then X + Y = w^-1/2 (A-B)^1/2 T and
// X - Y = w^1/2 (A-B)^-1/2 T from M = (A-B)^1/2 (A+B) (A-B)^1/2.
Rpa chain_rpa(const norvath_test::Reference& R, Mat* ApB_out = nullptr, Mat* AmB_out = nullptr) {
  std::vector<int> occ, vir;
  for (int j = 0; j < R.nmo; ++j) (R.occ[std::size_t(j)] ? occ : vir).push_back(j);
  const int no = int(occ.size()), nv = int(vir.size()), np = no * nv;
  Mat ApB(std::size_t(np * np)), AmB(std::size_t(np * np));
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a)
      for (int j = 0; j < no; ++j)
        for (int b = 0; b < nv; ++b) {
          const int I = occ[std::size_t(i)], A = vir[std::size_t(a)], J = occ[std::size_t(j)], B = vir[std::size_t(b)];
          const double d = (i == j && a == b) ? R.eps[std::size_t(A)] - R.eps[std::size_t(I)] : 0.0;
          const double iajb = R.at(I, A, J, B), ijab = R.at(I, J, A, B), ibja = R.at(I, B, J, A);
          const double Aelem = d + 2 * iajb - ijab, Belem = 2 * iajb - ibja;
          ApB[(i * nv + a) * np + j * nv + b] = Aelem + Belem;
          AmB[(i * nv + a) * np + j * nv + b] = Aelem - Belem;
        }
  if (ApB_out) *ApB_out = ApB;
  if (AmB_out) *AmB_out = AmB;
  Mat s, si;
  roots(AmB, np, s, si);
  Mat M(std::size_t(np * np), 0.0), SA(std::size_t(np * np), 0.0);
  for (int i = 0; i < np; ++i)
    for (int k = 0; k < np; ++k)
      for (int j = 0; j < np; ++j) SA[i * np + j] += s[i * np + k] * ApB[k * np + j];
  for (int i = 0; i < np; ++i)
    for (int k = 0; k < np; ++k)
      for (int j = 0; j < np; ++j) M[i * np + j] += SA[i * np + k] * s[k * np + j];
  std::vector<double> e;
  Mat T;
  jacobi(M, np, e, T);
  Rpa r;
  r.np = np;
  for (int n = 0; n < np; ++n) {
    const double w = std::sqrt(e[std::size_t(n)]);
    std::vector<double> xpy(std::size_t(np), 0.0), xmy(std::size_t(np), 0.0);
    for (int i = 0; i < np; ++i)
      for (int k = 0; k < np; ++k) {
        xpy[std::size_t(i)] += s[i * np + k] * T[k * np + n] / std::sqrt(w);
        xmy[std::size_t(i)] += si[i * np + k] * T[k * np + n] * std::sqrt(w);
      }
    r.w.push_back(w);
    r.XpY.push_back(xpy);
    r.XmY.push_back(xmy);
  }
  return r;
}

struct Molecule {
  const char* name;
  bool (*chain)(const brentax_test::Dir&);
  int nirrep;
};

// The dipole's occupied-virtual blocks over the chain's orbitals.
std::vector<std::vector<double>> dipole_blocks(const fs::path& dir, const norvath_test::Reference& R) {
  rt::UnitFile u = rt::UnitFile::open(20, (dir / "fort.20").string(), rt::OpenStatus::Old);
  const auto op = fr::opfile::load(u, "OP05ORIGIN", R.n);
  EXPECT_TRUE(op.has_value());
  std::vector<int> occ, vir;
  for (int j = 0; j < R.nmo; ++j) (R.occ[std::size_t(j)] ? occ : vir).push_back(j);
  std::vector<std::vector<double>> b(3);
  for (int c = 0; c < 3 && op; ++c)
    for (int i : occ)
      for (int a : vir) {
        double s = 0.0;
        for (int mu = 0; mu < R.n; ++mu)
          for (int nu = 0; nu < R.n; ++nu)
            s += R.C[std::size_t(i) * R.n + mu] * op->at(c + 1, mu + 1, nu + 1) * R.C[std::size_t(a) * R.n + nu];
        b[std::size_t(c)].push_back(s);
      }
  return b;
}

struct Result {
  Table alpha0, alpha1, closed1;
  std::string brentax;
};

// alpha at 0 and 0.1 by VINDRAL; at 0.1 also the linear-response closed
// form 4 r^T [(A+B) - w^2 (A-B)^-1]^-1 r of the same matrices.
Result vindral_alpha(const Molecule& mol) {
  Result res;
  brentax_test::Dir d;
  EXPECT_TRUE(mol.chain(d));
  const norvath_test::Reference R = norvath_test::reference(d.path());
  Mat ApB, AmB;
  const Rpa rpa = chain_rpa(R, &ApB, &AmB);
  const int np = rpa.np;
  std::vector<int> counts(std::size_t(mol.nirrep), 0);
  counts[0] = int(rpa.w.size());
  write_fort30(d.path() / "fort.30", rpa, 0, counts);
  const ProgramRun v = d.run_program("VINDRAL", "ACQUA\nALPHA R,R 0 0.1\nRS-S(-2) R,R\n");
  EXPECT_EQ(v.status, 0) << v.out;
  const ProgramRun b = d.run("BRENTAX", brentax_test::brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200"));
  EXPECT_EQ(b.status, 0) << b.out;
  res.brentax = b.out;
  const std::string t = "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  R,R";
  res.alpha0 = tensor(v.out, t, 0);
  res.alpha1 = tensor(v.out, t, 1);
  EXPECT_EQ(res.alpha0, tensor(v.out, "REGOLA DI SOMMA  :  S(-2)"));
  const Mat inv = solve(AmB, [&] {
    Mat e(std::size_t(np * np), 0.0);
    for (int i = 0; i < np; ++i) e[i * np + i] = 1.0;
    return e;
  }(), np, np);
  Mat K = ApB;
  for (std::size_t k = 0; k < K.size(); ++k) K[k] -= 0.01 * inv[k];
  const auto r = dipole_blocks(d.path(), R);
  for (const auto& ri : r) {
    const Mat x = solve(K, ri, np, 1);
    std::vector<double> row;
    for (const auto& rj : r) row.push_back(4 * dot(x, rj));
    res.closed1.push_back(row);
  }
  return res;
}

TEST(VindralChain, PolarizabilityOfTheFullRpaSpectrumIsTheResponseOne) {
  const Molecule c1{"water C1", brentax_test::water_c1, 1}, c2v{"water C2v", brentax_test::water_c2v, 4};
  const Result a = vindral_alpha(c1), b = vindral_alpha(c2v);
  for (const Result* r : {&a, &b}) {
    brentax_test::Table ref = brentax_test::alpha(r->brentax);
    ASSERT_EQ(ref.size(), 4u);
    ref.pop_back();  // the average
    expect_near(r->alpha0, ref, 1e-6, r == &a ? "C1 against BRENTAX" : "C2v against BRENTAX");
    expect_near(r->alpha1, r->closed1, 1e-6, r == &a ? "C1 at 0.1" : "C2v at 0.1");
  }
  // The two point groups give the same tensors in the same frame, to the
  // printed digits.
  expect_near(b.alpha0, a.alpha0, 1.5e-7, "C2v against C1 at 0");
  expect_near(b.alpha1, a.alpha1, 1.5e-7, "C2v against C1 at 0.1");
}

}  // namespace
}  // namespace vindral_test
