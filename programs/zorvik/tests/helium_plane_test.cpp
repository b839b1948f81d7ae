// The helium atom from the module chain: the whole plane through the nucleus
// perpendicular to x, filled by the current kernel and integrated.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "analysis/data/density.h"
#include "modules/quilmer/tests/chain.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/planegeom.h"
#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;
using namespace karvo::zorvik;

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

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

}  // namespace
