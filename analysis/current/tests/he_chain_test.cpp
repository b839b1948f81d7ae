// The helium atom through the module chain (TESKARO, DOLVASK, PORMELD,
// QUILMER) and the analysis loader: integrals of point densities over a
// radial x Lebedev grid about the nucleus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/efield.h"
#include "analysis/current/jbdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "modules/quilmer/tests/chain.h"
#include "runtime/stop.h"

namespace karvo::current {
namespace {

namespace data = karvo::data;
using Vec3 = std::array<double, 3>;

struct Node {
  Vec3 r;
  double w;
};

// Lebedev-Laikov rule of 50 points (degree 11), weights summing to 1: the
// orbits (0,0,1), (0,a,a), (a,a,a) and (a,a,b) with their sign changes and
// permutations.
std::vector<Node> lebedev50() {
  std::vector<Node> p;
  auto add_signs = [&](Vec3 v, double w) {
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1}) {
          if ((v[0] == 0 && sx < 0) || (v[1] == 0 && sy < 0) || (v[2] == 0 && sz < 0)) continue;
          p.push_back({{sx * v[0], sy * v[1], sz * v[2]}, w});
        }
  };
  auto add_perms = [&](double a, double b, double c, double w) {
    Vec3 v = {a, b, c};
    std::sort(v.begin(), v.end());
    do {
      add_signs(v, w);
    } while (std::next_permutation(v.begin(), v.end()));
  };
  const double h = 1 / std::sqrt(2.0), t = 1 / std::sqrt(3.0), a = 0.3015113445777636;
  add_perms(0, 0, 1, 0.1269841269841270E-01);
  add_perms(0, h, h, 0.2257495590828924E-01);
  add_perms(t, t, t, 0.2109375000000000E-01);
  add_perms(a, a, std::sqrt(1 - 2 * a * a), 0.2017333553791887E-01);
  return p;
}

// Gauss-Legendre nodes and weights on (0, 1).
std::vector<std::array<double, 2>> gauss_legendre(int n) {
  std::vector<std::array<double, 2>> g;
  for (int i = 1; i <= n; ++i) {
    double x = std::cos(std::numbers::pi * (i - 0.25) / (n + 0.5)), dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double pk = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = pk;
      }
      dp = n * (x * p1 - p0) / (x * x - 1);
      const double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-16) break;
    }
    g.push_back({0.5 * (1 - x), 1 / ((1 - x * x) * dp * dp)});
  }
  return g;
}

// Radial x angular grid about the origin: r = t^2 with t = 3 u / (1 - u),
// so that the cusp-free Gaussian densities and the r^(-3/2) core of the
// Thomas-Fermi density are both smooth in u.  Weights include 4 pi r^2 dr.
std::vector<Node> atomic_grid(int nrad) {
  std::vector<Node> g;
  const std::vector<Node> ang = lebedev50();
  for (const auto& [u, wu] : gauss_legendre(nrad)) {
    const double t = 3 * u / (1 - u), dt = 3 / ((1 - u) * (1 - u));
    const double r = t * t, wr = 4 * std::numbers::pi * r * r * 2 * t * dt * wu;
    for (const Node& a : ang) g.push_back({{r * a.r[0], r * a.r[1], r * a.r[2]}, wr * a.w});
  }
  return g;
}

class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(p);
  }
  ~CurrentDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(AtomicGrid, IntegratesPolynomialsAndGaussians) {
  const std::vector<Node> ang = lebedev50();
  ASSERT_EQ(ang.size(), 50u);
  double one = 0.0, x2 = 0.0, x2y2z2 = 0.0;
  for (const Node& a : ang) {
    one += a.w;
    x2 += a.w * a.r[0] * a.r[0];
    x2y2z2 += a.w * a.r[0] * a.r[0] * a.r[1] * a.r[1] * a.r[2] * a.r[2];
  }
  EXPECT_NEAR(one, 1.0, 1e-14);
  EXPECT_NEAR(x2, 1.0 / 3, 1e-14);
  EXPECT_NEAR(x2y2z2, 1.0 / 105, 1e-14);
  // Normalised s Gaussians of a tight and a diffuse exponent.
  for (double a : {0.04, 3500.0}) {
    double s = 0.0;
    for (const Node& n : atomic_grid(300)) {
      const double rr = n.r[0] * n.r[0] + n.r[1] * n.r[1] + n.r[2] * n.r[2];
      s += n.w * std::pow(a / std::numbers::pi, 1.5) * std::exp(-a * rr);
    }
    EXPECT_NEAR(s, 1.0, 1e-12) << a;
  }
}

// He at the origin in 14 even-tempered s functions (the Hartree-Fock limit
// within 6e-6 hartree), the CO gauge at the nucleus.  An s basis has no
// angular-momentum response, so the shielding density is diamagnetic only,
// (1/3) rho r^2 / (r^3 + 1e-9) point by point, and its integral is the
// diamagnetic shielding sigma c^2, 59.9 ppm times c^2 near the basis limit.
TEST(HeliumChain, ShieldingDensityAndThomasFermiDensityIntegrate) {
  quilmer_test::Dir d;
  quilmer_test::Chain ch;
  std::ostringstream he;
  he.precision(12);
  he << "HE1 0 0 0\n";
  for (int k = 0; k < 14; ++k) he << "S 1\n" << 0.04 * std::pow(2.4, k) << "\n";
  ASSERT_TRUE(quilmer_test::chain(d, ch, quilmer_test::teskaro_deck("", "D2H", he.str()), 1));
  EXPECT_NEAR(ch.escf, -2.8616800, 1e-5);

  CurrentDir here(d.path());
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  ::testing::internal::CaptureStdout();
  int code = -1;
  try {
    data::carica();
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  const std::string listing = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, -1) << listing;
  ASSERT_TRUE(data::VESPILO.avail.L_PT);
  ASSERT_EQ(data::VESPILO.counts.NATOM, 1);
  ASSERT_EQ(data::VESPILO.atoms.CHARGE[0], 2.0);

  const double RI[3] = {0.0, 0.0, 0.0};
  const double CO[3] = {0.0, 0.0, 0.0};
  double n = 0.0, rho_r = 0.0, rho_reg = 0.0, sigma = 0.0, para = 0.0, tf = 0.0;
  for (const Node& p : atomic_grid(300)) {
    const double x = p.r[0], y = p.r[1], z = p.r[2];
    const double r = std::sqrt(x * x + y * y + z * z);
    double rho[1];
    data::RODRMO(x, y, z, rho, 0);
    n += p.w * rho[0];
    rho_r += p.w * rho[0] / r;
    rho_reg += p.w * rho[0] * r * r / (r * r * r + 1e-9);
    sigma += p.w * MSDDR(x, y, z, RI, 0, 0, JCMP_TOT, METH_CO, CO);
    para += p.w * MSDDR(x, y, z, RI, 0, 0, JCMP_ROT, METH_CO, CO);
    tf += p.w * TFJDR(x, y, z);
  }
  data::SCARICA();
  data::VESPILO = data::Vespilo{};

  EXPECT_NEAR(n, 2.0, 1e-10);
  EXPECT_NEAR(tf, 2.0, 1e-8);
  EXPECT_EQ(para, 0.0);
  // Point by point the density of the diamagnetic shielding is rho / (3 r),
  // with the 1e-9 that keeps its denominator finite on the nucleus.
  EXPECT_NEAR(sigma, rho_reg / 3, 1e-12 * sigma);
  // That 1e-9 lowers the integral by 1.6 parts in 1e5: it acts within
  // 1e-3 bohr of the nucleus, where the density is largest.
  EXPECT_NEAR(sigma, rho_r / 3, 3e-5 * sigma);
  EXPECT_NEAR(rho_r / 3, 59.9e-6 * 18778.86, 2e-4);
  EXPECT_NEAR(rho_r / 3, 1.124855, 2e-5);  // <1/r> = 1.687282 per electron at the limit
}

}  // namespace
}  // namespace karvo::current
