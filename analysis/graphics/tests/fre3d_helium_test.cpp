// Arrow plots of the helium atom: an s basis through the module chain, the
// gauge origin on the nucleus, so the current is the Larmor current
// -(1/2) rho B x r, J/rho = |r x B|/2, and the movie's points turn on
// circles about the field.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/fre3d.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/fre3d_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "modules/quilmer/tests/chain.h"

namespace {

using namespace karvo;
using namespace graphics_test;

// The console line of frame e (its counts are checked on the file).
std::string rt_frame(int e) {
  char b[32];
  std::snprintf(b, sizeof b, " Frame%3d", e);
  return b;
}

class HeliumArrows : public ::testing::Test {
 protected:
  void SetUp() override {
    quilmer_test::Chain ch;
    std::ostringstream he;
    he.precision(12);
    he << "HE1 0 0 0\n";
    for (int k = 0; k < 8; ++k) he << "S 1\n" << 0.1 * std::pow(3.0, k) << "\n";
    ASSERT_TRUE(quilmer_test::chain(chain_, ch, quilmer_test::teskaro_deck("", "D2H", he.str()), 1));
    const fs::path here = fs::current_path();
    fs::current_path(chain_.path());
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
    const Dialogue load = scripted("", [] { data::carica(); });
    fs::current_path(here);
    ASSERT_EQ(load.code, -1) << load.out;
    ASSERT_TRUE(data::VESPILO.switches.LOADED);
  }
  void TearDown() override {
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
  }
  // One FRE3D run of KIND 1 into a graphic file of its own.
  Dialogue fre3d(const std::string& script, double* RI, double* RF, std::vector<GLine>& g) {
    graphics::open_text_unit(7, "he.3d");
    Dialogue d = scripted(script, [&] { graphics::FRE3D(B, 0, 0, G, RI, RF, 1); });
    if (graphics::text_unit_open(7)) graphics::close_text_unit(7);
    g = glines("he.3d");
    return d;
  }
  quilmer_test::Dir chain_;
  InDir dir_;
  double B[3] = {0, 0, 1}, G[3] = {0, 0, 0};
};

TEST_F(HeliumArrows, Fre3dArrowsCircleTheField) {
  double RI[3] = {-1.2, -1.2, -1.2}, RF[3] = {1.2, 1.2, 1.2};
  std::vector<GLine> g;
  const Dialogue d = fre3d("FMM 0 100\n\nn\nn\nn\n", RI, RF, g);
  ASSERT_EQ(d.code, -1) << d.out;
  // The grid's accumulated coordinates put the axis points a rounding
  // error off the axis: they too get an arrow, a tiny one.
  EXPECT_TRUE(d.has(" used         343  points over         343  calculated\n")) << d.out;
  const auto a = arrows(g);
  ASSERT_EQ(a.size(), 343u);
  for (const Arrow& w : a) {
    const auto v = w.vec();
    const double lv = w.length(), lr = std::hypot(w.centre[0], w.centre[1], w.centre[2]);
    EXPECT_LT(std::fabs(v[0] * w.centre[0] + v[1] * w.centre[1] + v[2] * w.centre[2]), 2e-5 * lv * lr);
    EXPECT_LT(std::fabs(v[2]), 2e-5 * lv);
    EXPECT_EQ(w.code, " z ");
  }
}

TEST_F(HeliumArrows, Fre3dGridVelocityAndFileOrder) {
  // Three points along x; the nucleus has no arrow.
  double RI[3] = {0, 0, 0}, RF[3] = {0.8, 0, 0};
  std::vector<GLine> g;
  Dialogue d = fre3d("FMM 0 100\n\nn\nn\nn\n", RI, RF, g);
  EXPECT_TRUE(d.has(" used           2  points over           3  calculated\n")) << d.out;
  auto a = arrows(g);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(a[0].centre[0], 0.4, 1e-5);
  EXPECT_NEAR(a[1].centre[0], 0.8, 1e-5);
  // J/rho at (1, 0, 0) is |r x B|/2 = 0.5: FATT/2 bohr long in length mode.
  double ri[3] = {1, 0, 0}, rf[3] = {1, 0, 0};
  d = fre3d("VELO\nLUNA 0\nFMM 0 1\n\nn\nn\nn\n", ri, rf, g);
  a = arrows(g);
  ASSERT_EQ(a.size(), 1u) << d.out;
  EXPECT_NEAR(a[0].length(), 5.0, 1e-5);
  EXPECT_TRUE(d.has(" |J| max     0.5000000 a.u.\n")) << d.out;
  // Where the density underflows to zero the velocity has no value: no
  // arrow, and the maximum stays.
  double far[3] = {100, 0, 0};
  d = fre3d("VELO\nFMM 0 1e30\n\nn\nn\nn\n", far, far, g);
  EXPECT_TRUE(d.has(" used           0  points over           1  calculated\n")) << d.out;
  EXPECT_TRUE(d.has(" |J| max     0.0000000 a.u.\n")) << d.out;
  EXPECT_TRUE(g.empty());
  // A point file in its own order, and one of 200000 points.
  ASSERT_TRUE(python_points("three.pts", "[(0.0,2.0,0.0),(1.0,0.0,0.0),(0.0,-0.5,1.0)]", 3, 3));
  d = fre3d("\ny\nthree.pts\nn\nn\n", ri, rf, g);
  EXPECT_TRUE(d.has(" used           3  points over           3  calculated\n")) << d.out;
  a = arrows(g);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[0].centre[1], 2.0, 1e-5);
  EXPECT_NEAR(a[1].centre[0], 1.0, 1e-5);
  EXPECT_NEAR(a[2].centre[1], -0.5, 1e-5);
  ASSERT_TRUE(python_points("full.pts", "[(0.001*(i%1000)+0.5,0.002*(i//1000),0.25) for i in range(n)]",
                            200000, 200000));
  d = fre3d("FMM 10 20\n\ny\nfull.pts\nn\nn\n", ri, rf, g);
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has(" used           0  points over      200000  calculated\n")) << d.out;
  EXPECT_TRUE(g.empty());
}

TEST_F(HeliumArrows, Graro3dArrowsAreTheDensityGradient) {
  double RI[3] = {0.3, -0.6, 0.2}, RF[3] = {1.0, 0.6, 0.9};
  graphics::open_text_unit(7, "he.3d");
  const Dialogue d = scripted("LUNA 0\nFATT 1\nFMM 0 100\n\nn\n", [&] { graphics::GRARO3D(RI, RF); });
  graphics::close_text_unit(7);
  ASSERT_EQ(d.code, -1) << d.out;
  const auto a = arrows(glines("he.3d"));
  ASSERT_EQ(a.size(), 2u * 4u * 2u) << d.out;  // STEP 0.4
  const double h = 1e-4;
  for (const Arrow& w : a) {
    double fd[3];
    for (int c = 0; c < 3; ++c) {
      double p[3] = {w.centre[0], w.centre[1], w.centre[2]}, m[3] = {p[0], p[1], p[2]};
      p[c] += h;
      m[c] -= h;
      double rp[4], rm[4];
      fd[c] = (data::RODR(p[0], p[1], p[2], rp, 0) - data::RODR(m[0], m[1], m[2], rm, 0)) / (2 * h);
    }
    const auto v = w.vec();
    const double n = std::hypot(fd[0], fd[1], fd[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[std::size_t(c)], fd[c], 2e-5 * n + 1e-7);
    EXPECT_EQ(w.code, " z ");
  }
}

// With T(j, k) = -(rho/2) eps_jkl r_l the force density eps_ijk T(j, k)/12
// is radial, rho r/12 long.
TEST_F(HeliumArrows, Force3dArrowsAreRadial) {
  double RI[3] = {0.3, -0.6, 0.2}, RF[3] = {1.0, 0.6, 0.9};
  graphics::open_text_unit(7, "he.3d");
  const Dialogue d =
      scripted("LUNA 0\nFATT 1\nFMM 0 100\n\nn\n", [&] { graphics::FORCE3D(0, 0, G, RI, RF); });
  graphics::close_text_unit(7);
  ASSERT_EQ(d.code, -1) << d.out;
  const auto a = arrows(glines("he.3d"));
  ASSERT_EQ(a.size(), 16u) << d.out;
  for (const Arrow& w : a) {
    const auto v = w.vec();
    const double r = std::hypot(w.centre[0], w.centre[1], w.centre[2]);
    double R[4];
    const double rho = data::RODR(w.centre[0], w.centre[1], w.centre[2], R, 0);
    EXPECT_NEAR(w.length(), rho * r / 12, 2e-5 * rho * r);
    const double cosine = (v[0] * w.centre[0] + v[1] * w.centre[1] + v[2] * w.centre[2]) / (w.length() * r);
    EXPECT_NEAR(std::fabs(cosine), 1.0, 1e-5);
    EXPECT_EQ(w.code, " z ");
  }
}

// The vorticity along the field is the curl of J for the unit field:
// central differences of the current at each arrow's point.
TEST_F(HeliumArrows, Vor3dArrowsAreTheCurlOfTheCurrent) {
  double RI[3] = {0.3, -0.6, 0.2}, RF[3] = {1.0, 0.6, 0.9}, b[3] = {0, 0, 2};
  graphics::open_text_unit(7, "he.3d");
  const Dialogue d = scripted("LUNA 0\nFATT 1\nFMM 0 100\n\nn\nn\nn\n",
                              [&] { graphics::VOR3D(b, 0, 0, G, RI, RF); });
  graphics::close_text_unit(7);
  ASSERT_EQ(d.code, -1) << d.out;
  const auto a = arrows(glines("he.3d"));
  ASSERT_EQ(a.size(), 16u) << d.out;
  const double u[3] = {0, 0, 1}, h = 1e-4;
  for (const Arrow& w : a) {
    // dJ[c][k] = d J_k / d x_c
    double dJ[3][3];
    for (int c = 0; c < 3; ++c) {
      double p[3] = {w.centre[0], w.centre[1], w.centre[2]}, m[3] = {p[0], p[1], p[2]};
      p[c] += h;
      m[c] -= h;
      double Jp[3], Jm[3];
      current::JBDR(p[0], p[1], p[2], Jp, u, 0, 0, G, false);
      current::JBDR(m[0], m[1], m[2], Jm, u, 0, 0, G, false);
      for (int k = 0; k < 3; ++k) dJ[c][k] = (Jp[k] - Jm[k]) / (2 * h);
    }
    const double curl[3] = {dJ[1][2] - dJ[2][1], dJ[2][0] - dJ[0][2], dJ[0][1] - dJ[1][0]};
    const auto v = w.vec();
    const double n = std::hypot(curl[0], curl[1], curl[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[std::size_t(c)], curl[c], 2e-5 * n + 1e-7);
  }
}

TEST_F(HeliumArrows, MoviePointsTurnAboutTheField) {
  // Six points, one on the axis (no current: its first arrow is filtered
  // out and it never moves).
  double RI[3] = {0, 0, 0.3}, RF[3] = {1.0, 0.5, 0.3};
  graphics::open_text_unit(7, "he.3d");
  Dialogue d = scripted("NFRM 10\nDTMP 0.1\n\nn\nn\nn\n", [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, RF); });
  ASSERT_EQ(d.code, -1) << d.out;
  EXPECT_EQ(graphics::GRAPHIC_UNIT, 7);
  graphics::close_text_unit(7);
  EXPECT_EQ(arrows(glines("he.3d")).size(), 5u);
  for (int e = 0; e <= 10; ++e)
    EXPECT_TRUE(d.has(rt_frame(e))) << e << d.out;
  const auto lines = lines_of("FRAMES.txt");
  ASSERT_EQ(lines.size(), 10u * (1 + 5 * 7));
  std::vector<std::vector<Arrow>> frames;
  for (int e = 0; e < 10; ++e) {
    const std::size_t at = std::size_t(e) * 36;
    char head[64];
    std::snprintf(head, sizeof head, "Frame%5d%5d%5d%10.6f", e + 1, 10, 5, 0.1);
    EXPECT_EQ(lines[at], head);
    std::vector<GLine> g;
    for (std::size_t k = at + 1; k < at + 36; ++k) g.push_back(parse_gline(lines[k]));
    frames.push_back(arrows(g));
  }
  for (std::size_t p = 0; p < 5; ++p) {
    const double r0 = std::hypot(frames[0][p].centre[0], frames[0][p].centre[1]);
    for (int e = 1; e < 10; ++e) {
      const Arrow& w = frames[std::size_t(e)][p];
      EXPECT_NEAR(std::hypot(w.centre[0], w.centre[1]), r0, 1e-5) << p << " " << e;
      EXPECT_NEAR(w.centre[2], 0.3, 1e-6);
    }
    // The points do move: h = |J|/rho DTMP = r/20 per frame.
    const double moved = std::hypot(frames[9][p].centre[0] - frames[0][p].centre[0],
                                    frames[9][p].centre[1] - frames[0][p].centre[1]);
    EXPECT_GT(moved, 0.3 * r0) << p;
  }
  // DTMP 0: every frame repeats the same arrows.
  graphics::open_text_unit(7, "he.3d");
  d = scripted("NFRM 3\nDTMP 0\n\nn\nn\nn\n", [&] { graphics::FRE3DMOV(B, 0, 0, G, RI, RF); });
  graphics::close_text_unit(7);
  const auto still = lines_of("FRAMES.txt");
  ASSERT_EQ(still.size(), 3u * 36);
  for (std::size_t k = 1; k < 36; ++k) {
    EXPECT_EQ(still[k], still[36 + k]);
    EXPECT_EQ(still[k], still[72 + k]);
  }
}

}  // namespace

namespace {

using namespace karvo;
using namespace graphics_test;

class HeliumArrowsThreads : public HeliumArrows {};

// The fields are evaluated on every core: the graphic file, the frames and
// the listing are the same bytes on 1 and on 8 threads.
TEST_F(HeliumArrowsThreads, PlotsAndFramesDoNotDependOnTheThreadCount) {
  std::vector<std::string> files, outs;
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    double RI[3] = {-1.0, -1.0, -0.6}, RF[3] = {1.0, 1.0, 0.6}, B2[3] = {0.3, 0, 1};
    graphics::open_text_unit(7, "he.3d");
    const Dialogue a = scripted("STEP 0.2\nFMM 0 100\n\nn\nn\nn\n",
                                [&] { graphics::FRE3D(B2, 0, 0, G, RI, RF, 1); });
    const Dialogue m = scripted("STEP 0.5\nNFRM 3\nDTMP 0.2\n\nn\nn\nn\n",
                                [&] { graphics::FRE3DMOV(B2, 0, 0, G, RI, RF); });
    graphics::close_text_unit(7);
    ASSERT_EQ(a.code, -1) << a.out;
    ASSERT_EQ(m.code, -1) << m.out;
    files.push_back(text_of("he.3d") + text_of("FRAMES.txt"));
    outs.push_back(a.out + m.out);
  }
  omp_set_num_threads(2);
  EXPECT_GT(files[0].size(), 100000u);
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_EQ(outs[0], outs[1]);
}

}  // namespace
