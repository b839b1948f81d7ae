// The helium atom from the module chain: the whole plane through the nucleus
// perpendicular to x, filled by the current kernel and integrated.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/current/scalars.h"
#include "analysis/current/cdtdr.h"
#include "analysis/data/density.h"
#include "modules/quilmer/tests/chain.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/planegeom.h"
#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;
using namespace karvo::zorvik;

// The common-origin current of an s-basis atom at its nucleus is the Larmor
// current, n . J = rho y / 2 up to the sign of the tensor: the positive part
// of the plane's flux is the half plane of one sign of y.
TEST(HeliumPlane, WholePlaneFluxIsTheLarmorHalfPlaneIntegral) {
  quilmer_test::Dir d;
  quilmer_test::Chain ch;
  std::ostringstream he;
  he.precision(12);
  he << "HE1 0 0 0\n";
  for (int k = 0; k < 10; ++k) he << "S 1\n" << 0.1 * std::pow(2.6, k) << "\n";
  ASSERT_TRUE(quilmer_test::chain(d, ch, quilmer_test::teskaro_deck("", "D2H", he.str()), 1));

  CurrentDir here(d.path());
  reset_modules();
  ZorvikRun r;
  std::vector<double> contrib;
  double own = 0.0, fine = 0.0;
  PlaneGrid seen;
  r.stage = [&](ZorvikRun& run, const PlaneTask& t) {
    static PlaneWork w;
    PlaneGrid g;
    if (!cross_section(run, t, w, g)) return;
    seen = g;
    contrib = domain_stage(run.s, g, w, run.pairs.MID.data(), t.number, run.pairs.count);
    // The same nodes, the density alone.
    const double H = g.H;
    double x = g.XMIN;
    for (int i = 1; i <= g.NX; ++i, x += H) {
      double y = g.YMIN;
      for (int j = 1; j <= g.NY; ++j, y += H) {
        if (i == 1 || j == 1 || i == g.NX || j == g.NY) continue;
        const double pp[3] = {x, y, g.Z0};
        double W[3], P[3], rho[4];
        ROT2T(g.M2, g.M1, pp, W, P);
        if (!(P[1] > 0.0)) continue;
        karvo::data::RODRMO(P[0], P[1], P[2], rho, 0);
        own += rho[0] * P[1] / 2 * H * H;
      }
    }
    // Half-plane integral of rho |y| / 2 in polar coordinates: the
    // integral of rho r^2 over r, Simpson on a fine radial grid.
    const int n = 40000;
    const double R = 20.0, h = R / n;
    for (int k = 0; k <= n; ++k) {
      const double rr = k * h;
      double rho[4];
      karvo::data::RODRMO(0.0, rr, 0.0, rho, 0);
      const double wgt = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
      fine += wgt * rho[0] * rr * rr * h / 3;
    }
  };
  const Outcome o = run({"-m", "CO", "-g", "0", "0", "0", "-I", "0"}, "", r);
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " one single atom has been detected B=(0,0,1)")) << o.out;
  EXPECT_EQ(seen.NX, 201);
  EXPECT_EQ(seen.NY, 201);
  EXPECT_EQ(seen.n[0], 1.0);
  ASSERT_EQ(contrib.size(), 2u) << o.out;
  EXPECT_NEAR(contrib[0], own, 1e-10 * own);
  EXPECT_LT(std::fabs(contrib[0] + contrib[1]), 1e-9 * contrib[0]);
  // The step-0.05 rectangle rule runs about 1e-3 low at the nuclear cusp.
  EXPECT_NEAR(contrib[0], fine, 5e-3 * fine);
  EXPECT_LT(contrib[0], fine);
  // Any spherical density of N electrons: N / (4 pi).
  EXPECT_NEAR(fine, 2.0 / (4.0 * 3.14159265358979323846), 1e-6);
  EXPECT_EQ(count_lines(o.out, " CONTRIBUTION"), 2);
  EXPECT_EQ(count_lines(o.out, " (1) CS/CS0 RELBEN FICS "), 1);
  EXPECT_FALSE(has_line(o.out, "disegno cornice")) << o.out;
}


// He on the plane of step 0.5 whose molecular-frame nodes are integers and
// halves, which the -GCE reader reads exactly.
class HeliumSmallPlane : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ostringstream he;
    he.precision(12);
    he << "HE1 0 0 0\n";
    for (int k = 0; k < 10; ++k) he << "S 1\n" << 0.1 * std::pow(2.6, k) << "\n";
    ASSERT_TRUE(quilmer_test::chain(d_, ch_, quilmer_test::teskaro_deck("", "D2H", he.str()), 1));
  }
  // A run whose stage keeps the filled grid (nodes, F, Q) and the
  // contributions.
  Outcome go(std::vector<std::string> args) {
    CurrentDir here(d_.path());
    reset_modules();
    ZorvikRun r;
    nodes_.clear();
    F_.clear();
    Q_.clear();
    r.stage = [&](ZorvikRun& run, const PlaneTask& t) {
      static PlaneWork w;
      PlaneGrid g;
      if (!cross_section(run, t, w, g)) return;
      double x = g.XMIN;
      for (int i = 1; i <= g.NX; ++i, x += g.H) {
        double y = g.YMIN;
        for (int j = 1; j <= g.NY; ++j, y += g.H) {
          const double pp[3] = {x, y, g.Z0};
          std::array<double, 3> P;
          double W[3];
          ROT2T(g.M2, g.M1, pp, W, P.data());
          nodes_.push_back(P);
          F_.push_back(g.F[(i - 1) + g.NX * (j - 1)]);
          Q_.push_back(g.Q[(i - 1) + g.NX * (j - 1)]);
        }
      }
      nx_ = g.NX;
      contrib_ = domain_stage(run.s, g, w, run.pairs.MID.data(), t.number, run.pairs.count);
    };
    std::vector<std::string> all = {"-m", "CO", "-g", "0", "0", "0", "-I", "0", "-p", "0.5", "-x", "4", "0", "-y", "4", "0"};
    all.insert(all.end(), args.begin(), args.end());
    return run(all, "", r);
  }
  bool interior(std::size_t k) const {
    const int i = int(k) / nx_ + 1, j = int(k) % nx_ + 1;
    return i > 1 && j > 1 && i < nx_ && j < nx_;
  }
  quilmer_test::Dir d_;
  quilmer_test::Chain ch_;
  std::vector<std::array<double, 3>> nodes_;
  std::vector<double> F_, Q_, contrib_;
  int nx_ = 0;
};

TEST_F(HeliumSmallPlane, ExternalGridOfTheKernelCurrentGivesTheSameFlux) {
  Outcome o = go({});
  ASSERT_EQ(o.code, 0) << o.out;
  ASSERT_EQ(nx_, 9);
  ASSERT_EQ(contrib_.size(), 2u);
  const std::vector<double> kernel = contrib_;
  ASSERT_GT(kernel[0], 1e-3);
  // The current at every node, from the kernel, as an external grid.
  std::ostringstream grid;
  grid.precision(17);
  grid << "He 0 0 0\n";
  {
    CurrentDir here(d_.path());
    reset_modules();
    karvo::test::capture_stop([] { karvo::data::carica(); });
    const double B[3] = {0, 0, 1};
    double CO[3] = {0, 0, 0};
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
      const auto& P = nodes_[k];
      for (double c : P) ASSERT_EQ(c * 2, std::round(c * 2)) << "node " << k;
      double J[3];
      karvo::current::JBDR(P[0], P[1], P[2], J, B, 0, karvo::current::METH_CO, CO, false);
      grid << P[0] << " " << P[1] << " " << P[2] << " " << J[0] << " " << J[1] << " " << J[2] << "\n";
    }
    karvo::data::SCARICA();
  }
  put_file((d_.path() / "grid.txt").string(), grid.str());
  o = go({"-GCE", "grid.txt"});
  ASSERT_EQ(o.code, 0) << o.out;
  ASSERT_EQ(contrib_.size(), 2u);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(contrib_[k], kernel[k], 1e-12 * std::fabs(kernel[0])) << k;
  EXPECT_TRUE(has_line(o.out, " max distanza CrsSct--griglia=  0.0000000E+00")) << o.out;
}

TEST_F(HeliumSmallPlane, TensorScalarsFillThePlaneAndLeaveQAtZero) {
  for (const char* opt : {"-ACID", "-SIGT"}) {
    const Outcome o = go({opt});
    ASSERT_EQ(o.code, 0) << o.out;
    std::vector<double> want;
    {
      CurrentDir here(d_.path());
      reset_modules();
      karvo::test::capture_stop([] { karvo::data::carica(); });
      double CO[3] = {0, 0, 0};
      for (const auto& P : nodes_) {
        const double a = karvo::current::AACID(P[0], P[1], P[2], 0, karvo::current::METH_CO, CO, opt[1] == 'A' ? 0 : 1);
        want.push_back(opt[1] == 'A' ? a : std::sqrt(a));
      }
      karvo::data::SCARICA();
    }
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
      EXPECT_EQ(F_[k], interior(k) ? want[k] : 0.0) << opt << " " << k;
      EXPECT_EQ(Q_[k], 0.0);
    }
  }
}

}  // namespace
