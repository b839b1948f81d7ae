// TESKARO's routines in process: the overlap polynomial, the normalisation,
// the images of Cartesian monomials, name numbering and the library tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "modules/teskaro/basislib.h"
#include "modules/teskaro/centres.h"
#include "modules/teskaro/elements.h"
#include "modules/teskaro/sao.h"
#include "runtime/stop.h"
#include "pointgroup_test_util.h"
#include "runtime/unitfile.h"
#include "teskaro_test_util.h"

namespace tk = karvo::teskaro;
using teskaro_test::overlap_1d;
using teskaro_test::powers;

namespace {

// Runs f, which must stop: returns the code and the printed text.
template <class F>
std::pair<int, std::string> stop_of(F&& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    f();
  } catch (const karvo::rt::Stop& s) {
    code = s.code();
  }
  return {code, testing::internal::GetCapturedStdout()};
}

// OVLAP is the polynomial part of the one-dimensional overlap: divided out
// of the Obara-Saika integral it must agree for every power in its range.
TEST(TeskaroOvlap, AgreesWithTheRecursion) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.5, 1.5), e(0.2, 3.0);
  for (int trial = 0; trial < 20; ++trial) {
    const double A = u(gen), B = u(gen), a = e(gen), b = e(gen);
    const double p = a + b, P = (a * A + b * B) / p;
    const double prefactor = std::sqrt(M_PI / p) * std::exp(-a * b / p * (A - B) * (A - B));
    for (int la = 0; la <= 5; ++la)
      for (int lb = 0; lb <= 3; ++lb) {
        const double ref = overlap_1d(la, lb, A, B, a, b) / prefactor;
        EXPECT_NEAR(tk::OVLAP(la, lb, P - A, P - B, 1 / p), ref, 1e-12 * (1 + std::fabs(ref))) << la << lb;
      }
  }
  EXPECT_DOUBLE_EQ(tk::OVLAP(1, 1, 0.3, -0.2, 0.5), 0.3 * -0.2 + 0.25);
  EXPECT_DOUBLE_EQ(tk::OVLAP(4, 0, 0.3, 0.0, 0.5), std::pow(0.3, 4) + 1.5 * 0.09 + 0.75 * 0.25);
}

TEST(TeskaroOvlap, PowersOutOfRangeStop) {
  auto [code, out] = stop_of([] { tk::OVLAP(6, 0, 0.0, 0.0, 1.0); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "\n    6    0        0.0000000        0.0000000        1.0000000 ERRORI IN OVLAP\n" +
                     teskaro_test::kLatin);
}

// A basis table of its own: one s primitive, a contracted d shell and an f
// shell; after NORMCON the norms (by the recursion) are 1 for s, xx and xxx,
// 1/3 for xy, 1/5 for xxy, 1/15 for xyz.
TEST(TeskaroNormcon, NormsOfTheComponents) {
  std::vector<int32_t> icen(40), ityp(40), ifirst(40), ilast(40), nprimf(40), ishell(40);
  std::vector<double> prim(100 * 5);
  tk::BasisTables b;
  b.maxbas = 40;
  b.maxprim = 100;
  b.ICEN = {icen.data()};
  b.ITYP = {ityp.data()};
  b.IFIRST = {ifirst.data()};
  b.ILAST = {ilast.data()};
  b.NPRIMF = {nprimf.data()};
  b.ISHELL = {ishell.data()};
  b.PRIM = {prim.data(), 100};
  int f = tk::open_shell(b, 1, 1, 1);
  tk::set_shell_prim(b, f, 1, 0.1, 0.2, 0.3, 0.8, 2.0);
  f = tk::open_shell(b, 3, 2, 1);
  tk::set_shell_prim(b, f, 1, 0.1, 0.2, 0.3, 1.3, 0.4);
  tk::set_shell_prim(b, f, 2, 0.1, 0.2, 0.3, 0.35, 0.7);
  f = tk::open_shell(b, 4, 2, 1);
  tk::set_shell_prim(b, f, 1, 0.1, 0.2, 0.3, 0.9, -0.3);
  tk::set_shell_prim(b, f, 2, 0.1, 0.2, 0.3, 0.25, 0.8);
  ASSERT_EQ(b.NBASIS, 17);
  ASSERT_EQ(b.NPRIM, 1 + 12 + 20);
  tk::NORMCON(b);
  EXPECT_NEAR(b.PRIM(1, 5), std::pow(2 * 0.8 / M_PI, 0.75), 1e-14);
  auto norm = [&](int g) {
    int lx, ly, lz;
    powers(b.ITYP(g), lx, ly, lz);
    double s = 0.0;
    for (int i = b.IFIRST(g); i <= b.ILAST(g); ++i)
      for (int j = b.IFIRST(g); j <= b.ILAST(g); ++j)
        s += b.PRIM(i, 5) * b.PRIM(j, 5) * overlap_1d(lx, lx, 0, 0, b.PRIM(i, 4), b.PRIM(j, 4)) *
             overlap_1d(ly, ly, 0, 0, b.PRIM(i, 4), b.PRIM(j, 4)) * overlap_1d(lz, lz, 0, 0, b.PRIM(i, 4), b.PRIM(j, 4));
    return s;
  };
  const double want[18] = {0, 1, 1, 1, 1, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1, 1, 1, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 1.0 / 15};
  for (int g = 1; g <= 17; ++g) EXPECT_NEAR(norm(g), want[g], 1e-13) << "type " << b.ITYP(g);
  // The sign of the input coefficients survives.
  EXPECT_LT(b.PRIM(b.IFIRST(8), 5), 0.0);
}

// The image of a monomial under R, expanded by CODEC, equals the monomial at
// R^T v for any point v.
TEST(TeskaroCodec, ExpansionMatchesTheRotatedMonomial) {
  std::mt19937 gen(3);
  std::normal_distribution<double> n(0.0, 1.0);
  for (int trial = 0; trial < 5; ++trial) {
    // A random orthogonal matrix (Gram-Schmidt of a random one), column major.
    double R[9];
    for (double& x : R) x = n(gen);
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < c; ++k) {
        double d = 0;
        for (int i = 0; i < 3; ++i) d += R[i + 3 * c] * R[i + 3 * k];
        for (int i = 0; i < 3; ++i) R[i + 3 * c] -= d * R[i + 3 * k];
      }
      const double l = std::sqrt(R[3 * c] * R[3 * c] + R[3 * c + 1] * R[3 * c + 1] + R[3 * c + 2] * R[3 * c + 2]);
      for (int i = 0; i < 3; ++i) R[i + 3 * c] /= l;
    }
    for (int t = 2; t <= 20; ++t) {
      double coef[10];
      const int count = tk::CODEC(t, R, coef);
      const int first = t <= 4 ? 2 : t <= 10 ? 5 : 11;
      ASSERT_EQ(count, t <= 4 ? 3 : t <= 10 ? 6 : 10);
      for (int k = 0; k < 4; ++k) {
        const double v[3] = {n(gen), n(gen), n(gen)};
        double w[3];
        for (int j = 0; j < 3; ++j) w[j] = R[0 + 3 * j] * v[0] + R[1 + 3 * j] * v[1] + R[2 + 3 * j] * v[2];
        int lx, ly, lz;
        powers(t, lx, ly, lz);
        const double lhs = std::pow(w[0], lx) * std::pow(w[1], ly) * std::pow(w[2], lz);
        double rhs = 0.0;
        for (int m = 0; m < count; ++m) {
          powers(first + m, lx, ly, lz);
          rhs += coef[m] * std::pow(v[0], lx) * std::pow(v[1], ly) * std::pow(v[2], lz);
        }
        EXPECT_NEAR(lhs, rhs, 1e-12 * (1 + std::fabs(lhs))) << "type " << t;
      }
    }
  }
  auto [code, out] = stop_of([] {
    double c[10];
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tk::CODEC(1, I, c);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "\n ERRORI IN CODEC\n" + teskaro_test::kLatin);
}

TEST(TeskaroNames, NextNumber) {
  struct {
    const char* in;
    const char* out;
    int digits;
  } cases[] = {{"1", "2", 1}, {"9", "10", 2}, {"0041", "42", 2}, {"999999", "******", 6}, {"99", "100", 3}};
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(tk::NEXTNUM(s), c.digits) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
  EXPECT_EQ(tk::element_symbol("CL1   "), "CL");
  EXPECT_EQ(tk::element_symbol("C12   "), "C");
}

TEST(TeskaroNames, ElementData) {
  double aw, im;
  int mn, z;
  tk::ELEDAT("D1    ", aw, im, mn, z);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(mn, 2);
  EXPECT_EQ(im, 2.014);
  tk::ELEDAT("X1    ", aw, im, mn, z);
  EXPECT_EQ(z, 0);
  EXPECT_EQ(im, 0.0);
  tk::ELEDAT("CL3   ", aw, im, mn, z);
  EXPECT_EQ(z, 17);
  tk::ELEDAT("U1    ", aw, im, mn, z);
  EXPECT_EQ(z, 92);
}

// The library tables follow their layout: key order, counts, shared rows.
TEST(TeskaroLibraryTables, Layout) {
  int total = 0;
  for (const auto& k : tk::POPLE_KEYS) total += k.count;
  EXPECT_EQ(total, tk::N_POPLE_ROWS);
  total = 0;
  for (const auto& k : tk::SADLEJ_KEYS) total += k.count;
  EXPECT_EQ(total, tk::N_SADLEJ_ROWS);
  total = 0;
  for (const auto& k : tk::FBVAND_KEYS) total += k.count;
  EXPECT_EQ(total, 444);
  EXPECT_STREQ(tk::FBVAND_KEYS[1].key, "B4/2");

  auto pople_row = [](const char* key) {
    return tk::first_row(tk::POPLE_KEYS, tk::find_key(tk::POPLE_KEYS, tk::N_POPLE_KEYS, key));
  };
  for (const char* k : {"B*", "C*", "N*", "O*", "F*"}) EXPECT_EQ(pople_row(k), pople_row("NE*")) << k;
  EXPECT_EQ(pople_row("H4-31G"), pople_row("H6-31G"));
  const double* h = tk::POPLE_ROWS[pople_row("H*") - 1];
  EXPECT_EQ(h[0], 1.1);
  EXPECT_GT(h[1], tk::POPLE_ABSENT);
  EXPECT_EQ(h[2], 1.0);
  EXPECT_GT(h[3], tk::POPLE_ABSENT);
  const double* ne = tk::POPLE_ROWS[pople_row("NE*") - 1];
  EXPECT_EQ(ne[0], 0.8);
  EXPECT_EQ(ne[3], 1.0);
  // STO-3G carbon: three s rows, then three rows with s and p.
  const int c = pople_row("CSTO-3G");
  EXPECT_GT(tk::POPLE_ROWS[c - 1][2], tk::POPLE_ABSENT);
  EXPECT_LT(tk::POPLE_ROWS[c + 2][2], tk::POPLE_ABSENT);
  EXPECT_EQ(tk::find_key(tk::POPLE_KEYS, tk::N_POPLE_KEYS, "HE6-31G"), 0);

  const int hs = tk::first_row(tk::SADLEJ_KEYS, tk::find_key(tk::SADLEJ_KEYS, tk::N_SADLEJ_KEYS, "HSAD"));
  EXPECT_EQ(tk::SADLEJ_ROWS[hs - 1][0], 33.865014);
  EXPECT_EQ(tk::SADLEJ_ROWS[hs - 1][1], 0.006068);
  EXPECT_EQ(tk::SADLEJ_ROWS[hs + 4][0], 0.0324);
  EXPECT_EQ(tk::SADLEJ_ROWS[hs + 4][1], 1.0);
  for (const auto& k : tk::SADLEJ_KEYS)
    EXPECT_EQ(k.available, std::string(k.key) != "BSAD" && std::string(k.key) != "ALSAD") << k.key;
}

// A map of functions in which the identity sends function 1 elsewhere (as
// it did for two centres the symmetry stage could not tell apart): the class
// search must stop rather than pick function 1 again and again.
TEST(TeskaroClassi, FunctionOutsideItsImagesStops) {
  karvo::teskaro::testing_pg::Group grp("C1");
  ASSERT_EQ(grp.run.code, 0) << grp.run.out;
  const int nb = 2;
  std::vector<int32_t> bfmap{2, 2}, bfrec(13 * nb, 0), icls(nb), part(nb), iscr(nb);
  bfrec[1] = bfrec[13 + 1] = 1;
  std::vector<double> sao(nb * nb), w(50 * nb);
  tk::FormArgs a;
  a.pg = &grp.pg;
  a.NBASIS = nb;
  a.BFMAP = {bfmap.data(), nb};
  a.BFREC = {bfrec.data(), 13};
  a.SAOMAT = {sao.data(), nb};
  a.W = w.data();
  a.ICLASS = {icls.data()};
  a.SAOPART = {part.data()};
  a.ISCR = {iscr.data()};
  tk::CombTables c;
  tk::FormResult res;
  karvo::rt::UnitFile mol = karvo::rt::UnitFile::open(3, karvo::rt::OpenStatus::Scratch);
  const auto [code, text] = stop_of([&] { tk::ORBSIM(a, c, mol, res); });
  EXPECT_EQ(code, 1);
  EXPECT_NE(text.find("\n CLASSI: LA FUNZIONE     1 NON E' TRA LE SUE IMMAGINI\n"), std::string::npos) << text;
}

}  // namespace
