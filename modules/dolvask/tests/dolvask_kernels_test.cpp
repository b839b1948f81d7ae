// DOLVASK's routines on their own: the Gauss solver of the DIIS step, the
// epsilon extrapolation of the orbitals and the Fock build from the
// integral file against the two-electron matrix summed from all integrals.
#include <gtest/gtest.h>

#include <random>

#include "modules/dolvask/dolvask.h"
#include "modules/dolvask/sislin.h"
#include "modules/dolvask/tests/dolvask_test_util.h"

namespace dolvask_test {
namespace {

namespace dv = karvo::dolvask;

// ---------------------------------------------------------------------------
// SISLIN

TEST(DolvaskSislin, SolvesOrReportsTheColumn) {
  struct Case {
    const char* name;
    std::vector<double> A;  // column-major
    std::vector<double> b;
    double limit;
    int ierr;
    std::vector<double> x;  // expected solution, or the untouched x on failure
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"2x2 with a row exchange", {1, 3, 2, 4}, {5, 6}, 1e-19, 0, {-4, 4.5}},
      {"3x3", {2, 1, 0, -1, 3, 1, 0, 2, 4}, {1, 2, 3}, 1e-19, 0, {}},
      {"n = 1", {4}, {2}, 1e-19, 0, {0.5}},
      {"zero first column", {0, 0, 1, 1}, {1, 1}, 1e-19, 1, {nan, nan}},
      {"pivot exactly at the limit is taken", {1e-13}, {1e-13}, 1e-13, 0, {1.0}},
      {"pivot below the limit", {0.9e-13}, {1.0}, 1e-13, 1, {nan}},
      {"singular in the second column", {1, 2, 2, 4}, {1, 1}, 1e-19, 2, {nan, nan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.b.size());
    std::vector<double> A = c.A, b = c.b, x(std::size_t(n), nan);
    int ierr = -1;
    dv::SISLIN(A.data(), x.data(), b.data(), n, ierr, c.limit);
    EXPECT_EQ(ierr, c.ierr);
    if (c.ierr != 0) {
      for (double v : x) EXPECT_TRUE(std::isnan(v)) << "x is written only on success";
      continue;
    }
    for (int i = 0; i < n; ++i) {
      double r = -c.b[std::size_t(i)];
      for (int k = 0; k < n; ++k) r += c.A[std::size_t(i) + std::size_t(n) * k] * x[std::size_t(k)];
      EXPECT_NEAR(r, 0.0, 1e-14) << "row " << i;
    }
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-14);
  }
  int ierr = -1;
  dv::SISLIN(nullptr, nullptr, nullptr, 0, ierr, 1e-19);
  EXPECT_EQ(ierr, 0);
}

// Equal magnitudes in the pivot column: the upper row stays the pivot.
TEST(DolvaskSislin, TiesKeepTheUpperRow) {
  std::vector<double> A = {2, -2, 1, 5}, b = {1, 1}, x(2, 0.0);
  int ierr = -1;
  dv::SISLIN(A.data(), x.data(), b.data(), 2, ierr, 1e-19);
  ASSERT_EQ(ierr, 0);
  // Row 1 scaled by 1/2 (not row 2 by -1/2): A(1, 2) becomes 0.5.
  EXPECT_DOUBLE_EQ(A[2], 0.5);
  EXPECT_NEAR(x[0], 2.0 / 6.0, 1e-15);
  EXPECT_NEAR(x[1], 1.0 / 3.0, 1e-15);
}

// The DIIS coefficients of three independent error vectors: the same at any
// scale of the errors, also where B's pivots fall below the solver's absolute
// limit, as they do for errors of 1e-10 near convergence.
TEST(DolvaskDiis, CoefficientsDoNotDependOnTheScaleOfTheErrors) {
  const int nmo = 6, nv = 3;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::vector<double>> E(nv, std::vector<double>(nmo * nmo));
  for (auto& e : E)
    for (int i = 0; i < nmo; ++i)
      for (int k = 0; k < i; ++k) {
        e[i * nmo + k] = u(rng);
        e[k * nmo + i] = -e[i * nmo + k];
      }
  auto coefficients = [&](double s, int b, std::vector<double>& c) {
    dv::DIIS_STATE ds;
    for (int J = 0; J < b; ++J)
      for (int K = 0; K <= J; ++K) {
        double t = 0.0;
        for (int i = 0; i < nmo; ++i)
          for (int k = 0; k < nmo; ++k) t += s * E[J][i * nmo + k] * s * E[K][k * nmo + i];
        ds.Bel(J, K) = t;
      }
    const int ierr = dv::DIISSOL(ds, b);
    c.assign(ds.X.begin() + 1, ds.X.begin() + 1 + b);
    return ierr;
  };
  std::vector<double> ref, c;
  ASSERT_EQ(coefficients(1.0, nv, ref), 0);
  double sum = 0.0;
  for (double x : ref) sum += x;
  EXPECT_NEAR(sum, 1.0, 1e-14);
  for (double s : {1e-6, 1e-10, 3e-11}) {
    SCOPED_TRACE(s);
    ASSERT_EQ(coefficients(s, nv, c), 0);
    for (int J = 0; J < nv; ++J) EXPECT_NEAR(c[J], ref[J], 1e-12);
  }
  // At that scale the system as it stands is below the pivot limit.
  {
    dv::DIIS_STATE ds;
    std::vector<double> A = {0, -1, -1, -1, 1.02e-21, 0.3e-21, -1, 0.3e-21, 1.02e-21}, b = {-1, 0, 0}, x(3);
    int ierr = 0;
    dv::SISLIN(A.data(), x.data(), b.data(), 3, ierr, dv::SISLIN_PIVOT_DIIS);
    EXPECT_NE(ierr, 0);
  }
  ASSERT_EQ(coefficients(1e-12, 1, c), 0);
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  // Vanished errors leave nothing to scale: the failure stands.
  std::vector<double> none(nv);
  for (auto& e : E) std::fill(e.begin(), e.end(), 0.0);
  EXPECT_NE(coefficients(1.0, 2, none), 0);
}

// ---------------------------------------------------------------------------
// EPSALG

class DolvaskEpsalg : public ::testing::Test {
 protected:
  void SetUp() override {
    dv::RESET_STATE();
    unit_ = rt::UnitFile::open(32, (dir_.path() / "fort.32").string(), rt::OpenStatus::Replace);
    dv::ST.F32 = &unit_;
  }
  void TearDown() override { dv::RESET_STATE(); }
  Dir dir_;
  rt::UnitFile unit_;
};

TEST_F(DolvaskEpsalg, SecondOrderExtrapolantOfFiveIterates) {
  constexpr int n = 4, nocc = 2;
  dv::ST.SET.EXTRA_LIST = {5, 9};
  // Element (row, orbital) of iterate j and the limit it should reach.
  auto iterate = [](int row, int orb, int j) {
    const double p = j;
    if (orb == 0) switch (row) {
        case 0: return 0.9 + 0.1 * std::pow(0.5, p) - 0.05 * std::pow(-0.3, p);  // two geometric terms
        case 1: return j == 0 ? 0.0 : 0.01 * p;                                   // starts at zero
        case 2: return 0.3;  // never moves: the table meets 1 / 0
        default: return 0.2 + 0.05 * std::pow(0.7, p) + 0.02 * std::pow(-0.2, p);
      }
    switch (row) {  // largest coefficient negative: the phase turns the orbital round
      case 0: return -(0.8 + 0.1 * std::pow(0.6, p));
      case 1: return 0.1 - 0.02 * std::pow(0.4, p);
      case 2: return -0.05 + 0.01 * std::pow(-0.5, p) + 0.03 * std::pow(0.3, p);
      default: return 0.0;
    }
  };
  const double limit[2][n] = {{0.9, 0.0, 0.3, 0.2}, {0.8, -0.1, 0.05, 0.0}};
  std::vector<double> buf(std::size_t(n) * 5 * nocc, 0.0);
  const dv::SQ C{buf.data(), n};
  for (int it = 1; it <= 5; ++it) {
    for (int k = 0; k < nocc; ++k)
      for (int r = 0; r < n; ++r) C(r, k) = iterate(r, k, it - 1);
    dv::EPSALG(C, nocc, it);
    EXPECT_EQ(dv::ST.IT.EXTRA_FLAG, it == 5 ? 2 : 1);
    if (it < 5) {
      EXPECT_EQ(C(0, 1), 0.8 + 0.1 * std::pow(0.6, it - 1)) << "phase only";
    }
  }
  for (int k = 0; k < nocc; ++k)
    for (int r = 0; r < n; ++r) EXPECT_NEAR(C(r, k), limit[k][r], 1e-9) << "row " << r << " orbital " << k;
  EXPECT_EQ(C(1, 0), 0.0) << "a coefficient that starts at zero stays zero";
  // The history ends where the last write left it: five iterations of two records.
  unit_.rewind();
  rt::RecordReader rec;
  int records = 0;
  while (unit_.try_read(rec)) ++records;
  EXPECT_EQ(records, 10);
}

TEST_F(DolvaskEpsalg, WithoutAListOnlyTheHistoryIsKept) {
  std::vector<double> buf(10, 0.0);
  const dv::SQ C{buf.data(), 2};
  buf[0] = -0.5;
  buf[1] = 0.25;
  dv::EPSALG(C, 1, 5);
  EXPECT_EQ(dv::ST.IT.EXTRA_FLAG, 1);
  EXPECT_EQ(buf[0], 0.5);
  EXPECT_EQ(buf[1], -0.25);
  unit_.rewind();
  rt::RecordReader rec = unit_.read();
  EXPECT_EQ(rec.r8(), 0.5);
}

// ---------------------------------------------------------------------------
// GSKEL and GSYMM

// G(mu, nu) = sum D(la, si) [2 (mu nu|la si) - (mu la|nu si)] from the full
// tensor.
std::vector<double> full_g(const Integrals& I, const std::vector<double>& D) {
  const int n = I.n;
  std::vector<double> G(std::size_t(n) * n, 0.0);
  for (int m = 0; m < n; ++m)
    for (int v = 0; v < n; ++v) {
      double g = 0.0;
      for (int l = 0; l < n; ++l)
        for (int s = 0; s < n; ++s) g += D[std::size_t(l) + std::size_t(n) * s] * (2.0 * I.g(m, v, l, s) - I.g(m, l, v, s));
      G[std::size_t(m) + std::size_t(n) * v] = g;
    }
  return G;
}

// A symmetric density, averaged over the group when one is given, so that it
// is totally symmetric.
std::vector<double> density(int n, const Group& g, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> D(std::size_t(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) D[std::size_t(i) + std::size_t(n) * j] = D[std::size_t(j) + std::size_t(n) * i] = u(rng);
  std::vector<double> A(D.size(), 0.0);
  for (const auto& img : g.image)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const int a = std::abs(img[std::size_t(i)]) - 1, b = std::abs(img[std::size_t(j)]) - 1;
        const double s = (img[std::size_t(i)] < 0 ? -1.0 : 1.0) * (img[std::size_t(j)] < 0 ? -1.0 : 1.0);
        A[std::size_t(i) + std::size_t(n) * j] += s * D[std::size_t(a) + std::size_t(n) * b] / g.nops();
      }
  return A;
}

TEST(DolvaskFock, SkeletonSymmetrisedEqualsTheFullTwoElectronMatrix) {
  struct Case {
    const char* name;
    Molecule m;
    Group g;
    int bifiles;
  };
  const Case cases[] = {
      {"H2O C1", h2o(), c1(7), 1},
      {"H2O C2v", h2o(), c2v_water(), 1},
      {"H2O C2v on three files", h2o(), c2v_water(), 3},
      {"H2 C1", h2(1.2), c1(2), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    const Integrals I = integrals(c.m);
    IntFileOptions opt;
    opt.bifiles = c.bifiles;
    const long written = write_integrals(d.path(), I, c.g, opt);
    if (c.g.nops() > 1) {
      EXPECT_LT(written, 406) << "only the symmetry-unique integrals";
    }
    const int n = I.n;

    std::vector<rt::UnitFile> units;
    units.reserve(std::size_t(c.bifiles));
    std::vector<rt::UnitFile*> ptr;
    for (int k = 0; k < c.bifiles; ++k) {
      const int u = fr::INT_UNIT(c.bifiles, k);
      units.push_back(rt::UnitFile::open(u, (d.path() / rt::unit_file_name(u)).string(), rt::OpenStatus::Old));
      ptr.push_back(&units.back());
    }
    fr::INTEGRAL_FILE file(ptr, n);
    auto rec = std::make_unique<fr::TWO_RECORD>();
    file.rewind();
    for (int b = 0; b < 3; ++b) file.skip_block();

    const std::vector<double> D = density(n, c.g, 7u);
    std::vector<double> dfa(std::size_t(n) * (n + 1), 0.0), g(std::size_t(n) * n, 0.0);
    const dv::DFA df{dfa.data(), n};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) df.DENS(i, j) = D[std::size_t(i) + std::size_t(n) * j];
    dv::GSKEL(file, *rec, df, dv::SQ{g.data(), n});

    std::vector<int32_t> image;
    for (const auto& op : c.g.image) image.insert(image.end(), op.begin(), op.end());
    dv::SYMTAB sym;
    sym.N = n;
    sym.NOPS = c.g.nops();
    sym.IMAGE = image.data();
    dv::GSYMM(df, dv::SQ{g.data(), n}, sym);

    const std::vector<double> G = full_g(I, D);
    for (int j = 0; j < n; ++j)
      for (int k = j; k < n; ++k) EXPECT_NEAR(df.FOCK(j, k), G[std::size_t(j) + std::size_t(n) * k], 1e-12) << j << "," << k;
    // The density triangle is read, never written.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_EQ(df.DENS(i, j), D[std::size_t(i) + std::size_t(n) * j]);
  }
}

TEST(DolvaskFock, WeightedTrace) {
  // TRDF = Tr(P M) for P = 2 DENS, M read in its upper triangle.
  const int n = 3;
  std::vector<double> dfa(std::size_t(n) * (n + 1), 0.0), m(9, 0.0);
  const dv::DFA df{dfa.data(), n};
  const dv::SQ M{m.data(), n};
  const double D[3][3] = {{1.0, 0.2, -0.3}, {0.2, 0.5, 0.1}, {-0.3, 0.1, 0.25}};
  const double H[3][3] = {{-2.0, 0.4, 0.7}, {0.4, -1.0, 0.3}, {0.7, 0.3, 0.5}};
  double ref = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j <= i) df.DENS(i, j) = D[i][j];
      if (i <= j) M(i, j) = H[i][j];
      ref += 2.0 * D[i][j] * H[j][i];
    }
  EXPECT_NEAR(dv::TRDF(M, df, n), ref, 1e-15);
  EXPECT_EQ(dv::TRDF(M, df, 0), 0.0);
}

}  // namespace
}  // namespace dolvask_test
