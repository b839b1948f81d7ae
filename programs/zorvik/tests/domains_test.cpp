// The domain stage on synthetic plane grids (no wavefunction) and the format
// of the result lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/planegeom.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;
using karvo::test::capture_stop;

const double kPi = 3.14159265358979323846;

double gauss(double x, double y, double cx, double cy, double s) {
  return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (s * s));
}

// A 10 x 10 bohr plane of step 0.05 perpendicular to z through the origin,
// filled as the value stage leaves it: the border nodes 0.
struct Synthetic {
  PlaneWork& w;
  PlaneGrid pg;
  ZorvikSettings s;
  std::string graphic;
  explicit Synthetic(PlaneWork& work, const std::function<double(double, double)>& f, double h = 0.05)
      : w(work) {
    ROTZDIR(0, 0, 1, pg.M1, pg.M2);
    pg.n[2] = 1.0;
    pg.H = h;
    pg.XMIN = pg.YMIN = -5.0;
    const int n = int(10.0 / h + 0.5) + 1;
    pg.NX = pg.NY = n;
    pg.attach(w);
    double x = pg.XMIN;
    for (int i = 1; i <= n; ++i, x += h) {
      double y = pg.YMIN;
      for (int j = 1; j <= n; ++j, y += h) {
        const bool rim = i == 1 || j == 1 || i == n || j == n;
        const double v = rim ? 0.0 : f(x, y);
        F(i, j) = v;
        pg.Q[(i - 1) + n * (j - 1)] = 0.0;
        if (!rim) {
          pg.FMAX = std::max(pg.FMAX, v);
          pg.FMIN = std::min(pg.FMIN, v);
        }
      }
    }
  }
  double& F(int i, int j) { return pg.F[(i - 1) + pg.NX * (j - 1)]; }
  double x(int i) const { return pg.XMIN + (i - 1) * pg.H; }
  // Rectangle rule of F p^2 over the nodes where keep holds.
  double sum_where(const std::function<bool(double, double, double)>& keep, int* count = nullptr) {
    double t = 0.0;
    int c = 0;
    for (int j = 1; j <= pg.NY; ++j)
      for (int i = 1; i <= pg.NX; ++i) {
        const double v = F(i, j);
        if (keep(x(i), x(j), v)) {
          t += v * pg.H * pg.H;
          ++c;
        }
      }
    if (count) *count = c;
    return t;
  }
  std::vector<double> contributions;  // as the stage returns them
  // The stage with the pair midpoints given, pair 1 current.
  karvo::test::StopOutcome run(const std::vector<double>& pmid = {0, 0, 0}) {
    const std::string file = (fs::temp_directory_path() / ("zorvik_domains." + std::to_string(getpid()) + ".3d")).string();
    g::open_text_unit(7, file);
    auto r = capture_stop([&] { contributions = domain_stage(s, pg, w, pmid.data(), 1, int(pmid.size() / 3)); }, 0);
    g::close_text_unit(7);
    std::ifstream in(file);
    graphic.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(file);
    return r;
  }
};

PlaneWork& work() {
  static PlaneWork w;
  return w;
}

std::vector<std::string> lines_starting(const std::string& out, const std::string& head) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(head, 0) == 0) v.push_back(l);
  return v;
}

// The a.u. figure of a CONTRIBUTION or TOTAL line.
double au_of(const std::string& line) {
  const std::size_t at = line.find(" AU");
  return std::stod(line.substr(at - 15, 15));
}

// The first bisection level at or below e: a / 2^k.
double first_level(double a, double e) {
  double l = a / 2;
  while (std::fabs(l) > e) l /= 2;
  return l;
}

TEST(DomainStage, OneBumpGivesOneRedDomainWithItsRectangleRuleSum) {
  const double a = 0.5, sg = 1.0;
  Synthetic p(work(), [&](double x, double y) { return a * gauss(x, y, 0.3, -0.2, sg); });
  const auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(lines_starting(r.out, " rosso"), std::vector<std::string>{" rosso  1 livello  0.1000000E-02"});
  const auto c = lines_starting(r.out, " CONTRIBUTION");
  ASSERT_EQ(c.size(), 1u) << r.out;
  const double got = au_of(c[0]);
  const double L = first_level(a, p.s.LEVEL);
  EXPECT_GT(L, p.s.LEVEL / 2);
  int inside = 0;
  const double rect = p.sum_where([&](double, double, double v) { return v > L; }, &inside);
  // The level line runs through the cells where F crosses L: the nodes on
  // either side of it carry about L p^2 each.
  const double ring = 2 * kPi * sg * std::sqrt(std::log(a / L)) / p.pg.H;
  EXPECT_NEAR(got, rect, 2 * ring * L * p.pg.H * p.pg.H);
  EXPECT_NEAR(got, kPi * sg * sg * (a - L), 2e-3 * got);
  const auto n = lines_starting(r.out, " punti di integrazione=");
  ASSERT_EQ(n.size(), 1u);
  EXPECT_NEAR(std::stoi(n[0].substr(23, 8)), inside, 2 * ring);
  EXPECT_EQ(lines_starting(r.out, " TOTAL CS ==>").size(), 1u);
  EXPECT_DOUBLE_EQ(au_of(lines_starting(r.out, " TOTAL CS ==>")[0]), got);
  // The domain line and the reference mark are drawn.
  EXPECT_NE(p.graphic.find(" w "), std::string::npos) << p.graphic.substr(0, 200);
  EXPECT_NE(p.graphic.find(" a 0.4000000E+01"), std::string::npos);
}

TEST(DomainStage, BumpAndDipGiveContributionsOfOppositeSign) {
  Synthetic p(work(), [](double x, double y) { return 0.5 * gauss(x, y, 1.8, 0, 0.8) - 0.3 * gauss(x, y, -1.8, 0, 0.8); });
  const auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  const auto c = lines_starting(r.out, " CONTRIBUTION");
  ASSERT_EQ(c.size(), 2u) << r.out;
  const double c1 = au_of(c[0]), c2 = au_of(c[1]);
  EXPECT_NEAR(c1, kPi * 0.64 * (0.5 - first_level(0.5, 0.001)), 2e-3 * c1);
  EXPECT_NEAR(c2, -kPi * 0.64 * (0.3 - std::fabs(first_level(-0.3, 0.001))), 2e-3 * std::fabs(c2));
  // Seven digits printed.
  EXPECT_NEAR(au_of(lines_starting(r.out, " TOTAL CS ==>")[0]), c1 + c2, 1e-6);
  EXPECT_EQ(lines_starting(r.out, " rosso").size(), 2u);
}

TEST(DomainStage, ASecondBumpInsideTheContourIsSwallowed) {
  Synthetic p(work(), [](double x, double y) { return 0.5 * gauss(x, y, 1.0, 0, 0.6) + 0.4 * gauss(x, y, -1.0, 0, 0.6); });
  const auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(lines_starting(r.out, "   rosso"), std::vector<std::string>{"   rosso  2 incorporato"}) << r.out;
  const auto c = lines_starting(r.out, " CONTRIBUTION");
  ASSERT_EQ(c.size(), 1u) << r.out;
  EXPECT_EQ(c[0].substr(0, 16), " CONTRIBUTION  1");
  // The one domain holds both bumps.
  EXPECT_NEAR(au_of(c[0]), p.sum_where([](double, double, double v) { return v > 0.001; }), 2e-3 * au_of(c[0]));
}

// Two equal bumps mirrored across x = 0; a second pair's midpoint beside
// one of them makes it green.
double twin(double x, double y) { return 0.5 * gauss(x, y, -1, 0, 1) + 0.5 * gauss(x, y, 1, 0, 1); }

TEST(DomainStage, ARedDomainHoldingAGreenPointIsCutAtTheSaddle) {
  double halves[2];
  for (int side = 0; side < 2; ++side) {
    Synthetic p(work(), twin);
    const double gx = side == 0 ? 1.1 : -1.1;
    const auto r = p.run({0, 0, 0, gx, 0, 0});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines_starting(r.out, "   il livello comprende"),
              std::vector<std::string>{"   il livello comprende  1 verdi"})
        << r.out;
    // Q is 0 on this grid: the ratio shows 0, not NaN.
    EXPECT_EQ(lines_starting(r.out, "   sommando lungo la separazione |Jz|/|J|=   0.0000000000000000").size(), 1u) << r.out;
    const auto c = lines_starting(r.out, " CONTRIBUTION");
    ASSERT_EQ(c.size(), 1u) << r.out;
    const double L = first_level(0.5 * (1 + std::exp(-4.0)), p.s.LEVEL);
    const double whole = p.sum_where([&](double, double, double v) { return v > L; });
    halves[side] = au_of(c[0]);
    EXPECT_NEAR(halves[side], whole / 2, 0.05 * whole / 2) << r.out;
  }
  // The colours swapped: the same contribution within the separation column.
  EXPECT_NEAR(halves[0], halves[1], 0.03 * halves[0]);
}

// A narrow dip inside a broad bump: the dip's point lies inside the bump's
// level line.
double bump_with_dip(double x, double y) { return 0.5 * gauss(x, y, 0, 0, 1.5) - 0.8 * gauss(x, y, 0.6, 0, 0.2); }

TEST(DomainStage, AnExtremumOfTheOtherSignIsSwallowedWithAWarning) {
  Synthetic p(work(), bump_with_dip);
  const auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(lines_starting(r.out, "   rosso"), std::vector<std::string>{"   rosso  2 incorporato - !!OCHO!!"}) << r.out;
  const auto c = lines_starting(r.out, " CONTRIBUTION");
  ASSERT_EQ(c.size(), 1u) << r.out;
  // The bump's line holds the dip: its flux counts within the domain.
  const double all = p.sum_where([](double x, double y, double v) { return v > 0.001 || x * x + y * y < 1; });
  EXPECT_NEAR(au_of(c[0]), all, 2e-3 * std::fabs(all));
}

TEST(DomainStage, AGreenDomainKeepsAGreenPointOfTheOtherSign) {
  // Both extrema nearer the second pair's midpoint than the plane point.
  Synthetic p(work(), [](double x, double y) { return bump_with_dip(x - 2.5, y); });
  p.s.GREEN = true;
  const auto r = p.run({0, 0, 0, 2.8, 0, 0});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(lines_starting(r.out, "   verde"), std::vector<std::string>{"   verde  2 incorpo-no-decla"}) << r.out;
  // The dip keeps its own domain and contribution.
  EXPECT_EQ(lines_starting(r.out, " CONTRIBUTION").size(), 2u) << r.out;
  EXPECT_EQ(lines_starting(r.out, " verde").size(), 2u);
}

TEST(DomainStage, WholePlaneSplitsPositiveAndNegative) {
  Synthetic p(work(), [](double x, double y) { return 0.5 * gauss(x, y, 1.8, 0, 0.8) - 0.3 * gauss(x, y, -1.8, 0, 0.8); });
  p.s.FRAME_INTEGRATION = true;
  const auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  const auto c = lines_starting(r.out, " CONTRIBUTION");
  ASSERT_EQ(c.size(), 2u);
  int npos = 0;
  const double pos = p.sum_where([](double, double, double v) { return v > 0; }, &npos);
  const double neg = p.sum_where([](double, double, double v) { return v <= 0; });
  EXPECT_NEAR(au_of(c[0]), pos, 1e-6 * pos);
  EXPECT_NEAR(au_of(c[1]), neg, 1e-6 * std::fabs(neg));
  const int N = p.pg.NX * p.pg.NY;
  char want[64];
  std::snprintf(want, sizeof want, " punti di integrazi >0%8d in", npos);
  EXPECT_EQ(lines_starting(r.out, " punti di integrazi >0")[0].substr(0, 33), want);
  std::snprintf(want, sizeof want, " punti di integrazi <0%8d in", N - npos);
  EXPECT_EQ(lines_starting(r.out, " punti di integrazi <0")[0].substr(0, 33), want);
  EXPECT_EQ(lines_starting(r.out, " (1) CS/CS0 RELBEN FICS ").size(), 1u);
}

TEST(DomainStage, NothingAboveTheCriterionAndNoGreenPoint) {
  Synthetic flat(work(), [](double x, double y) { return 1e-4 * gauss(x, y, 0, 0, 1); });
  auto r = flat.run();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(lines_starting(r.out, " NON SONO STATI TROVATI CONTRIBUTI").size(), 1u) << r.out;
  EXPECT_TRUE(lines_starting(r.out, " TOTAL").empty());
  Synthetic bump(work(), [](double x, double y) { return 0.5 * gauss(x, y, 0, 0, 1); });
  bump.s.GREEN = true;
  r = bump.run();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(lines_starting(r.out, " Non ci sono verdi! Opzione -v inagibile.").size(), 1u) << r.out;
}

// The level line takes the lower-left node of each crossed cell, so a maximum
// on the last node column before a jump of F lies on its own line's right
// edge, which the point-in-line test leaves outside at every level; the same
// maximum on the first column after a jump is inside.  Only where the test
// finds no line is it made again half a cell down and left, and the listing
// says so: both sides integrate, the integration keeping the strict test.
TEST(DomainStage, MaximumBesideAJumpOnlyFromItsLeft) {
  auto half = [](bool left) {
    return [left](double x, double y) {
      const bool kept = left ? x < 1.025 : x > 0.975;
      return kept ? 0.01 * gauss(x, y, 1.0, 0.0, 1.0) : -5e-4;
    };
  };
  const char* note = " estremo sul bordo del dominio: provato a mezza maglia in basso a sinistra";
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "left of the jump" : "right of the jump");
    Synthetic cliff(work(), half(left));
    const auto r = cliff.run();
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines_starting(r.out, note).size(), left ? 1u : 0u) << r.out;
    EXPECT_TRUE(lines_starting(r.out, " ?????? iconta=").empty()) << r.out;
    const auto c = lines_starting(r.out, " CONTRIBUTION");
    ASSERT_EQ(c.size(), 1u) << r.out;
    const double half_bump = cliff.sum_where([&](double x, double, double v) {
      return (left ? x < 1.025 : x > 0.975) && v > 0.0;
    });
    EXPECT_GT(au_of(c[0]), 0.5 * half_bump);
    EXPECT_LE(au_of(c[0]), half_bump);
  }
}

// A minimum in a ring of the other sign, itself in a region of the
// minimum's sign that reaches the rim: at the last levels three nested lines
// enclose the minimum, and its domain is the innermost.
TEST(DomainStage, NestedLinesTakeTheInnermost) {
  auto f = [](double x, double y) {
    const double r = std::sqrt(x * x + y * y), c = r > 0 ? x / r : 1.0;
    return -0.5 * gauss(x, y, 0, 0, 0.4) + 0.2 * (1 + 0.3 * c) * std::exp(-(r - 1.5) * (r - 1.5) / 0.09) - 0.003 +
           0.0002 * x + 0.00001 * y * y;
  };
  Synthetic p(work(), f);
  const auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(lines_starting(r.out, " linee annidate:  3, dominio la piu' interna:").empty()) << r.out;
  EXPECT_TRUE(lines_starting(r.out, " ?????? iconta=").empty()) << r.out;
  const auto n = lines_starting(r.out, " punti di integrazione=");
  ASSERT_FALSE(n.empty()) << r.out;
  // The island: the nodes within the ring where F lies below the level.
  int island = 0;
  p.sum_where([](double x, double y, double v) { return x * x + y * y < 1.0 && v < -0.001; }, &island);
  const int got = std::stoi(n[0].substr(23, 8));
  EXPECT_NEAR(got, island, 0.1 * island) << r.out;
}

// Two equal maxima mirrored across the row y = 0, a green point beyond them
// on that row and, in one shape, a minimum of the other sign on the row
// beside them: the first maximum's domain swallows the second and holds the
// green point.  Rounding makes one maximum larger by a unit in the last
// place; with the rows reversed the other one is, and with every value
// negated the field is reversed.  The domains are the same and the
// contributions the same (negated) to 1e-12.  Without the minimum the
// domain is cut along the row; with it, the branch of the separation ends in
// the minimum, short of the domain's line, and the domain is kept whole.
TEST(DomainStage, MirroredMaximaAndANegatedFieldGiveTheSameDomains) {
  // Without the minimum two green points lie off the row, mirror images too.
  auto field = [](bool minimum, double mirror, double sign) {
    return [=](double x, double y) {
      y *= mirror;
      double v = minimum ? 0.1 * gauss(x, y, 0.0, 0.75, 0.6) + 0.1 * gauss(x, y, 0.0, -0.75, 0.6) +
                               0.03 * gauss(x, y, -2.5, 0.0, 0.6) - 0.15 * gauss(x, y, 1.2, 0.0, 0.4)
                         : 0.1 * gauss(x, y, 0.0, 0.75, 1.0) + 0.1 * gauss(x, y, 0.0, -0.75, 1.0) +
                               0.03 * gauss(x, y, -1.8, 1.2, 0.5) + 0.03 * gauss(x, y, -1.8, -1.2, 0.5);
      if (y > 1e-9) v = std::nextafter(v, 2.0 * v);
      return sign * v;
    };
  };
  // The listing's lines that tell the domains: levels, swallowing, the
  // saddles found and the one taken, counts.
  auto domains = [](const std::string& out) {
    std::string kept;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(" rosso", 0) == 0 || l.rfind("   rosso", 0) == 0 || l.rfind(" punti di integrazione", 0) == 0 ||
          (l.size() > 2 && l.compare(l.size() - 2, 2, "ok") == 0) || l.rfind(" algo ha scelto", 0) == 0 ||
          l.rfind("   il livello", 0) == 0 || l.rfind("  ??????", 0) == 0 || l.rfind("   ??????", 0) == 0 || l.rfind("   sommando", 0) == 0)
        kept += l + "\n";
    return kept;
  };
  for (bool minimum : {false, true}) {
    SCOPED_TRACE(minimum ? "with the minimum" : "without the minimum");
    const std::vector<double> pairs = {0, 0, 0, minimum ? -2.9 : -2.0, 0, 0};
    Synthetic base(work(), field(minimum, 1.0, 1.0));
    auto r = base.run(pairs);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::vector<double> want = base.contributions;
    const std::string listing = domains(r.out);
    EXPECT_NE(listing.find(minimum ? "   rosso  3 incorporato" : "   rosso  2 incorporato"), std::string::npos) << r.out;
    EXPECT_NE(listing.find(minimum ? "   il livello comprende  1 verdi" : "   il livello comprende  2 verdi"),
              std::string::npos)
        << r.out;
    const bool whole = listing.find("   ?????? separazione che non raggiunge il bordo: dominio intero") != std::string::npos;
    EXPECT_EQ(whole, minimum) << r.out;
    EXPECT_EQ(listing.find("   sommando") != std::string::npos, !minimum) << r.out;
    ASSERT_FALSE(want.empty());
    if (minimum) {
      // The whole positive region at the level, green bump included.
      const double L = first_level(0.1 * (1 + std::exp(-1.5625)), 0.001);
      EXPECT_NEAR(want.back(), base.sum_where([&](double, double, double v) { return v > L; }), 5e-3 * want.back());
    }
    for (const auto& [mirror, sign] : {std::pair{-1.0, 1.0}, std::pair{1.0, -1.0}, std::pair{-1.0, -1.0}}) {
      SCOPED_TRACE("mirror " + std::to_string(mirror) + ", sign " + std::to_string(sign));
      Synthetic other(work(), field(minimum, mirror, sign));
      r = other.run(pairs);
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_EQ(domains(r.out), listing) << r.out;
      ASSERT_EQ(other.contributions.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(other.contributions[k], sign * want[k], 1e-12 * std::fabs(want[k])) << k;
    }
  }
}

TEST(DomainStage, GreenRangeNumbersGreenPointsFromOne) {
  // The bump at (2, 0) is nearer pair 2's midpoint than the plane point.
  Synthetic p(work(), [](double x, double y) { return 0.5 * gauss(x, y, 2, 0, 0.7) + 0.3 * gauss(x, y, -2, 0, 0.7); });
  p.s.GREEN = true;
  const auto r = p.run({0, 0, 0, 2.2, 0, 0});
  ASSERT_EQ(r.code, 0) << r.out;
  const auto v = lines_starting(r.out, " verde");
  ASSERT_EQ(v.size(), 1u) << r.out;
  EXPECT_EQ(v[0].substr(0, 18), " verde  1 livello ");
  const double L = std::stod(v[0].substr(18));
  EXPECT_EQ(L, first_level(0.5, 0.001));
  const auto c = lines_starting(r.out, " CONTRIBUTION");
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(au_of(c[0]), kPi * 0.49 * (0.5 - L), 3e-3 * au_of(c[0]));
}

TEST(DomainStage, LevelListOfTheProjection) {
  Synthetic p(work(), [](double x, double y) { return 0.5 * gauss(x, y, 0, 0, 1); });
  p.s.LEVELS = 2;
  auto r = p.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(" proietta curve di livello\n  0.90000000000000002        1.4142135623730951     \n"),
            std::string::npos)
      << r.out;
  p.s.LEVELS = 999;
  r = p.run();
  EXPECT_NE(r.out.find(" proietta grafico 3D\n"), std::string::npos);
}

TEST(ProjectionLevels, DownByTheFactorToTheContourLevel) {
  double lev[1000];
  const double q = std::sqrt(2.0);
  int n = projection_levels(0.9, q, 0.5, -0.2, 0.001, lev);
  // 0.45 / 2^(k/2) > 0.001 for k = 0..17; 0.18 / 2^(k/2) for k = 0..14.
  ASSERT_EQ(n, 18 + 15);
  EXPECT_EQ(lev[0], 0.45);
  EXPECT_EQ(lev[1], 0.45 / q);
  EXPECT_GT(lev[17], 0.001);
  EXPECT_LT(lev[17] / q, 0.001);
  EXPECT_EQ(lev[18], 0.9 * -0.2);
  EXPECT_GT(std::fabs(lev[32]), 0.001);
  // Both runs stop at 1000 levels in all.
  EXPECT_EQ(projection_levels(0.9, 1.0001, 1.0, -1.0, 1e-3, lev), 1000);
  EXPECT_GT(lev[999], 0.0);
}

// A zero-area plane grid whose result lines alone are checked.
struct Lines {
  PlaneWork& w = work();
  PlaneGrid pg;
  ZorvikSettings s;
  std::string graphic;
  std::string run(std::vector<double> c, const char* label = " (2) CS/CS0 RELBEN FICS ") {
    pg.n[0] = 1.0;
    std::vector<int> num;
    for (std::size_t k = 0; k < c.size(); ++k) num.push_back(int(k) + 1);
    const std::string file = (fs::temp_directory_path() / ("zorvik_lines." + std::to_string(getpid()) + ".3d")).string();
    g::open_text_unit(7, file);
    auto r = capture_stop([&] { result_lines(s, pg, c.data(), num.data(), int(c.size()), label); }, 0);
    g::close_text_unit(7);
    std::ifstream in(file);
    graphic.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(file);
    return r.out;
  }
};

TEST(ResultLines, FormatOfTheTotalAndTheReference) {
  Lines l;
  EXPECT_EQ(l.run({0.4258}), " CONTRIBUTION  1  0.4258000E+00 AU  0.1199879E-07 SI\n"
                             " TOTAL CS ==>     0.4258000E+00 AU  0.1199879E-07 SI\n"
                             " (2) CS/CS0 RELBEN FICS     1.00    3.00  0\n");
  EXPECT_NE(l.graphic.find(std::string(g::prim3d_line(0, 0, 0, 43, 3 * 0.4258 * CS_AU_TO_SI / 12e-9 / 3))),
            std::string::npos)
      << l.graphic;
  // A negative total: the magnitude, the arrow turned round.
  const std::string neg = l.run({-0.3, -0.1258});
  EXPECT_NE(neg.find(" TOTAL CS ==>    -0.4258000E+00 AU -0.1199879E-07 SI\n"
                     " (2) CS/CS0 RELBEN FICS     1.00    3.00  0\n"),
            std::string::npos)
      << neg;
  Lines lp;
  lp.run({0.4258});
  EXPECT_NE(l.graphic, lp.graphic);  // the arrow points the other way
  // FICS mode 2: the signed ratio, no arrow.
  Lines f;
  f.s.FICS_MODE = 2;
  EXPECT_NE(f.run({-0.4258}).find(" (2) CS/CS0 RELBEN FICS    -1.00    3.00  2\n"), std::string::npos);
  EXPECT_EQ(f.graphic, std::string(g::prim3d_line(0, 0, 0, 43, -0.4258 * CS_AU_TO_SI / 12e-9)) + "\n");
  // No contribution: a total of 0.
  Lines z;
  EXPECT_NE(z.run({}).find(" TOTAL CS ==>     0.0000000E+00 AU  0.0000000E+00 SI\n"), std::string::npos);
}

}  // namespace
