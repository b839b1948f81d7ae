// QOFT on molecules of the module chain: integrals with independent
// values (electron counts, PORMELD's diamagnetic susceptibility and
// shielding, the test's own quadrature over a plane), the two integrators
// against each other, and listings independent of the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/current/cdtdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "modules/quilmer/tests/chain.h"
#include "programs/qoft/tests/qoft_fixture.h"
#include "testsupport/chain_decks.h"

namespace {

using namespace qoft_test;

struct Made {
  std::unique_ptr<quilmer_test::Dir> dir;
  bool ok = false;
};

// H2 along z, 1.4 bohr, 6-31G** (POPLE 6-31G* on each hydrogen).
const Made& h2() {
  static Made m = [] {
    Made r;
    r.dir = std::make_unique<quilmer_test::Dir>();
    quilmer_test::Chain ch;
    r.ok = quilmer_test::chain(*r.dir, ch,
                               quilmer_test::teskaro_deck("", "D2H", "H1 0 0 0.7\nPOPLE 6-31G*\n"), 1);
    return r;
  }();
  return m;
}

// He at the origin in 14 even-tempered s functions, with PORMELD's
// diamagnetic shielding and susceptibility of the nucleus.
struct Helium {
  Made made;
  double sigma_ppm = 0.0, chi_au = 0.0;
};
const Helium& helium() {
  static Helium h = [] {
    Helium r;
    r.made.dir = std::make_unique<quilmer_test::Dir>();
    quilmer_test::Chain ch;
    std::ostringstream he;
    he.precision(12);
    he << "HE1 0 0 0\n";
    for (int k = 0; k < 14; ++k) he << "S 1\n" << 0.04 * std::pow(2.4, k) << "\n";
    r.made.ok = quilmer_test::chain(*r.made.dir, ch, quilmer_test::teskaro_deck("", "D2H", he.str()), 1);
    if (!r.made.ok) return r;
    const auto p = r.made.dir->run("PORMELD", "ELIO\n\nSCHERMO-DIAMAGNETICO TUTTI\nSUSCETTIVITA'-DIAMAGNETICA\n\n");
    // The XX rows of the two blocks: the third number is the total.
    auto third = [&](const std::string& title) -> double {
      std::size_t at = p.out.find(title);
      if (at == std::string::npos) return NAN;
      at = p.out.find("XX", at);
      std::istringstream in(p.out.substr(at + 2, p.out.find('\n', at) - at - 2));
      double a = NAN, b = NAN, c = NAN;
      in >> a >> b >> c;
      return c;
    };
    r.sigma_ppm = third("SCHERMO DIAMAGNETICO PPM");
    r.chi_au = third("VALUES IN TRUE AU");
    return r;
  }();
  return h;
}

Outcome qoft_in(const Made& m, const std::string& input) {
  CurrentDir here(m.dir->path());
  return run(input);
}

std::string box(double a) {
  std::ostringstream s;
  s.precision(10);
  s << -a << " " << a << "\n";
  return s.str();
}

TEST(QoftChain, HydrogenElectronCount) {
  const Made& m = h2();
  ASSERT_TRUE(m.ok);
  // 8 bohr beyond the atoms.
  const std::string region = box(8) + box(8) + box(8.7) + "\n";
  Outcome d = qoft_in(m, "\nINTEGRA RHO ADADET 1E-6 1000 4000000\n" + region);
  ASSERT_EQ(d.code, 0) << d.out;
  double nd, ed;
  ASSERT_TRUE(best(d.out, "BEST INT RO", nd, ed)) << d.out;
  EXPECT_NEAR(nd, 2.0, 1e-5);
  EXPECT_LE(ed, 1e-6);

  Outcome mc = qoft_in(m, "\nINTEGRA RHO ADAMC 1E-3 1000 4000000\n" + region);
  ASSERT_EQ(mc.code, 0) << mc.out;
  double nm, em;
  ASSERT_TRUE(best(mc.out, "BEST INT RO", nm, em)) << mc.out;
  EXPECT_NEAR(nm, 2.0, 3 * em * nm + 1e-7);
  EXPECT_LT(em, 1e-3);
  // The two integrators within the sum of their stated errors.
  EXPECT_NEAR(nd, nm, ed * nd + 3 * em * nm);

  // The same integral with a constant added and removed.
  Outcome c = qoft_in(m, "COSTANTIN 0.01\n\nINTEGRA RHO ADADET 1E-6 1000 4000000\n" + region);
  ASSERT_EQ(c.code, 0) << c.out;
  double nc, ec;
  ASSERT_TRUE(best(c.out, "BEST INT RO", nc, ec));
  EXPECT_NEAR(nc, 2.0, 2e-5);
}

// Water as in examples/water: ten electrons over a box 8 bohr beyond the
// atoms (O at z 0.2217, H at y +-1.4309, z -0.8867 bohr).
TEST(QoftChain, WaterElectronCount) {
  quilmer_test::Dir dir;
  quilmer_test::Chain ch;
  ASSERT_TRUE(quilmer_test::chain(
      dir, ch,
      quilmer_test::teskaro_deck("ANGSTR", "C2V", "O1 0 0 0.1173 2\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\n"),
      5));
  CurrentDir here(dir.path());
  const Outcome o = run("\nINTEGRA RHO ADADET 1E-5 1000 4000000\n-8 8\n-9.431 9.431\n-8.887 8.222\n\n");
  ASSERT_EQ(o.code, 0) << o.out;
  double n, e;
  ASSERT_TRUE(best(o.out, "BEST INT RO", n, e)) << o.out;
  EXPECT_NEAR(n, 10.0, 1e-3) << o.out;
  EXPECT_LE(e, 1e-5);
}

TEST(QoftChain, ConstantResidual) {
  const Made& m = h2();
  ASSERT_TRUE(m.ok);
  struct Case {
    std::string integ, region;
    double measure;
  } cases[] = {{"ADADET", "-1 2\n0 3\n-2 0.5\n\n", 22.5}, {"ADAMC", "-1 2\n0 3\n-2 0.5\n\n", 22.5},
               {"ADADET", "-1 2\n0.5 0.5\n-2 0.5\n\n", 7.5}, {"ADAMC", "-1 2\n0.5 0.5\n-2 0.5\n\n", 7.5}};
  for (const Case& c : cases) {
    const Outcome o = qoft_in(m, "COSTANTIN 3.25\n\nINTEGRA COST " + c.integ + " 1E-3 100 10000\n" + c.region);
    ASSERT_EQ(o.code, 0) << o.out;
    double v, e;
    ASSERT_TRUE(best(o.out, "BEST INT COST", v, e));
    EXPECT_LT(std::fabs(v), 1e-12 * 3.25 * c.measure) << c.integ;
  }
}

// The plane z = c by the test's own product Gauss-Legendre rule.
template <class F>
double plane_integral(double c, double half, F f) {
  // 64-point rule on [-1, 1] by Newton iteration on the Legendre polynomial.
  const int n = 64;
  std::vector<double> x(n), w(n);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), pp = 0;
    for (int it = 0; it < 100; ++it) {
      double p1 = 1, p2 = 0;
      for (int j = 1; j <= n; ++j) {
        const double p3 = p2;
        p2 = p1;
        p1 = ((2 * j - 1) * z * p2 - (j - 1) * p3) / j;
      }
      pp = n * (z * p1 - p2) / (z * z - 1);
      const double z1 = z;
      z = z1 - p1 / pp;
      if (std::fabs(z - z1) < 1e-15) break;
    }
    x[i] = z;
    w[i] = 2 / ((1 - z * z) * pp * pp);
  }
  // Panels of 1 bohr keep the rule exact enough for Gaussian tails.
  double s = 0;
  const int panels = int(2 * half);
  for (int a = 0; a < panels; ++a)
    for (int b = 0; b < panels; ++b)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double X = -half + a + 0.5 + 0.5 * x[i], Y = -half + b + 0.5 + 0.5 * x[j];
          s += 0.25 * w[i] * w[j] * f(X, Y, c);
        }
  return s;
}

TEST(QoftChain, PlaneRegionsHoldTheirCoordinate) {
  const Made& m = h2();
  ASSERT_TRUE(m.ok);
  double prev = NAN;
  for (double c : {0.7, 1.5}) {
    std::ostringstream in;
    in << "\nINTEGRA RHO ADADET 1E-6 1000 2000000\n-6 6\n-6 6\n" << c << " " << c << "\n\n";
    const Outcome o = qoft_in(m, in.str());
    ASSERT_EQ(o.code, 0) << o.out;
    double v, e;
    ASSERT_TRUE(best(o.out, "BEST INT RO", v, e));
    double ref;
    {
      CurrentDir here(m.dir->path());
      reset_modules();
      testing::internal::CaptureStdout();
      karvo::data::carica();
      testing::internal::GetCapturedStdout();
      ref = plane_integral(c, 6, [](double X, double Y, double Z) {
        double rho[1];
        karvo::data::RODR(X, Y, Z, rho, 0);
        return rho[0];
      });
      reset_modules();
    }
    EXPECT_NEAR(v, ref, 3 * e * std::fabs(v) + 1e-9) << c;
    EXPECT_NE(v, prev);
    prev = v;
  }
}

// J_xy (the x current of a field along y) over z = c: the sum of both parts
// of the tensor at the default gauge, against the same quadrature.
TEST(QoftChain, CurrentOverPlaneMatchesQuadrature) {
  const Made& m = h2();
  ASSERT_TRUE(m.ok);
  double prev = NAN;
  for (double c : {0.7, 1.5}) {
    std::ostringstream in;
    in << "\nINTEGRA J ADADET 1E-5 1000 2000000 1 2\n-6 6\n-6 6\n" << c << " " << c << "\n\n";
    const Outcome o = qoft_in(m, in.str());
    ASSERT_EQ(o.code, 0) << o.out;
    double v, e;
    ASSERT_TRUE(best(o.out, "BEST INT J", v, e)) << o.out;
    double ref;
    {
      CurrentDir here(m.dir->path());
      reset_modules();
      testing::internal::CaptureStdout();
      karvo::data::carica();
      testing::internal::GetCapturedStdout();
      ref = plane_integral(c, 6, [](double X, double Y, double Z) {
        double TA[36], TB[36], co[3] = {0, 0, 0};
        karvo::current::CDTDR(X, Y, Z, TA, TB, 0, co, false);
        return TA[3] + TB[3];  // row x, column y
      });
      reset_modules();
    }
    EXPECT_GT(std::fabs(ref), 1e-4) << c;
    EXPECT_NEAR(v, ref, 3 * e * std::fabs(v) + 1e-9) << c << "\n" << o.out;
    EXPECT_NE(v, prev);
    prev = v;
  }
}

TEST(QoftChain, HeliumMagnetizabilityAndShielding) {
  const Helium& h = helium();
  ASSERT_TRUE(h.made.ok);
  ASSERT_TRUE(std::isfinite(h.chi_au) && std::isfinite(h.sigma_ppm));
  const std::string region = box(8) + box(8) + box(8) + "\n";
  // The paramagnetic current vanishes with the gauge origin at the nucleus.
  const Outcome xi = qoft_in(h.made, "CTOCD-CO\n\nINTEGRA XI ADADET 1E-6 1000 4000000\n" + region);
  ASSERT_EQ(xi.code, 0) << xi.out;
  double v, e;
  ASSERT_TRUE(best(xi.out, "BEST MAGNETIZABILITY", v, e)) << xi.out;
  // PORMELD lists the susceptibility with the opposite sign convention of
  // the integral of r x J: both describe a diamagnetic atom.
  EXPECT_NEAR(std::fabs(v), std::fabs(h.chi_au), 1e-4 * std::fabs(h.chi_au)) << xi.out;
  // The unit lines are the halved value times QOFT's factors.
  const auto l = lines_of(xi.out);
  std::size_t at = 0;
  while (at < l.size() && l[at].rfind("BEST MAGNETIZABILITY", 0) != 0) ++at;
  ASSERT_LT(at + 3, l.size());
  EXPECT_NEAR(std::stod(l[at + 1].substr(20, 20)), v * 78.91036421787919, 6e-8 * 78.91036421787919 + 1e-7);  // v printed to 7 decimals
  EXPECT_NEAR(std::stod(l[at + 2].substr(20, 20)), v * 53.25135405800613, 6e-8 * 53.25135405800613 + 1e-7);  // v printed to 7 decimals
  EXPECT_NEAR(std::stod(l[at + 3].substr(20, 20)), v * 4.752094027026814, 6e-8 * 4.752094027026814 + 1e-7);  // v printed to 7 decimals

  const Outcome mc = qoft_in(h.made, "CTOCD-CO\n\nINTEGRA XI ADAMC 1E-3 1000 4000000\n" + region);
  double vm, em;
  ASSERT_TRUE(best(mc.out, "BEST MAGNETIZABILITY", vm, em)) << mc.out;
  EXPECT_NEAR(vm, v, e * std::fabs(v) + 3 * em * std::fabs(vm));

  const Outcome s = qoft_in(h.made, "CTOCD-CO R_I HE1\n\nINTEGRA SIGMA ADADET 1E-5 1000 4000000\n" + region);
  ASSERT_EQ(s.code, 0) << s.out;
  double sv, se;
  ASSERT_TRUE(best(s.out, "BEST MAGNETIC SHIELDING", sv, se)) << s.out;
  EXPECT_NEAR(sv, h.sigma_ppm, 0.01 * h.sigma_ppm) << s.out;

  // Monte Carlo: within three stated errors of PORMELD's value.
  const Outcome sm = qoft_in(h.made, "CTOCD-CO R_I HE1\n\nINTEGRA SIGMA ADAMC 1E-3 1000 10000000\n" + region);
  ASSERT_EQ(sm.code, 0) << sm.out;
  double smv, sme;
  ASSERT_TRUE(best(sm.out, "BEST MAGNETIC SHIELDING", smv, sme)) << sm.out;
  EXPECT_LT(sme, 1e-3);
  EXPECT_NEAR(smv, h.sigma_ppm, 3 * sme * std::fabs(smv)) << sm.out;
}

// The listing, timing line aside, for 1 and 4 threads.
TEST(QoftChainThreads, ListingIndependentOfThreads) {
  const Made& m = h2();
  ASSERT_TRUE(m.ok);
  const std::string inputs[] = {
      "\nINTEGRA RHO ADADET 1E-5 1000 200000\n-5 5\n-5 5\n-6 6\n\n",
      "\nINTEGRA RHO ADAMC 1E-3 1000 200000\n-5 5\n-5 5\n-6 6\n\n",
      "\nINTEGRA RHO ADADET 1E-5 1000 200000\n-5 5\n0.3 0.3\n-6 6\n\n",
      "CTOCD-DZ2\n\nINTEGRA J ADADET 1E-3 1000 100000 1 2\n-5 5\n-5 5\n-6 6\n\n",
      "\nINTEGRA J ADAMC 1E-3 1000 100000 2 1\n-5 5\n-5 5\n-6 6\n\n",
      "\nINTEGRA J ADAMC 1E-3 1000 100000 2 1\n-5 5\n-5 5\n0.2 0.2\n\n",
  };
  for (const std::string& in : inputs) {
    const auto one = m.dir->run_program("QOFT", in, "", karvo::test::threads(1));
    const auto four = m.dir->run_program("QOFT", in, "", karvo::test::threads(4));
    EXPECT_EQ(without_time(one.out), without_time(four.out)) << in;
    EXPECT_EQ(one.status, four.status);
    EXPECT_NE(line_starting(one.out, "BEST INT"), "") << one.out;
    // Two runs draw the same numbers.
    const auto again = m.dir->run_program("QOFT", in, "", karvo::test::threads(4));
    EXPECT_EQ(without_time(again.out), without_time(four.out));
  }
}

// A failed run leaves the directory as it found it (QOFT writes no file).
TEST(QoftChain, FailedRunsLeaveTheFiles) {
  const Made& m = h2();
  ASSERT_TRUE(m.ok);
  const auto before = m.dir->files();
  for (const char* in : {"FOO\n\n", "\nINTEGRA RHO ADADET 1E-3 0 100\n3 2\n", "\nINTEGRA RHO ADADET 1E-9 0 40\n-1 1\n-1 1\n-1 1\n\n"}) {
    const auto r = m.dir->run_program("QOFT", in);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(m.dir->files(), before) << in;
  }
}

}  // namespace
