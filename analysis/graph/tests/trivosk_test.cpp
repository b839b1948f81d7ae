// The seeders of the molecular and saddle-connection graphs on points set in
// GS_ARRAYS by hand, traced through an analytic field, and TRIVOSK on the
// critical points that Fai_MG finds in H2.
#include "analysis/graph/trivosk.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_mg.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_file.h"
#include "analysis/graph/tests/chain_util.h"
#include "analysis/graphics/streamlines.h"
#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trt_editor.h"
#include "analysis/graphics/trtparams.h"

namespace karvo::graph {
namespace {

using graphics::TRT_START_LIST;
using graphics_test::Dialogue;
using graphics_test::scripted;
using Vec3 = std::array<double, 3>;

// One row of the points table as a test writes it: position P, eigenvalues W, and the eigenvectors
// e, where e[j] belongs to W[j]. The defaults describe a point the seeders accept: class -31,
// status 0 and the coordinate axes as eigenvectors, so a start along +e1 shows up as a shift in x
// alone.
struct Cp {
  Vec3 P, W;
  int cls = -31, status = 0;
  std::array<Vec3, 3> e = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
};

// Replaces the whole table, so a test can call it without regard to earlier contents. Vector
// indices count from 0 while table columns count from 1, hence k - 1 below.
void set_points(const std::vector<Cp>& v) {
  Alloca_GS(int(v.size()) + 1);
  GS_ARRAYS.NGS = int(v.size());
  for (int k = 1; k <= int(v.size()); ++k) {
    const Cp& c = v[std::size_t(k - 1)];
    for (int r = 0; r < 3; ++r) {
      GS_REAL(1 + r, k) = c.P[std::size_t(r)];
      GS_REAL(4 + r, k) = c.W[std::size_t(r)];
      // The eigenvectors lie column after column in rows 1 to 9 of GS_VEC: the y component of e2
      // (r = 1, col = 1) goes to row 1 + 1 + 3 = 5.
      for (int col = 0; col < 3; ++col) GS_VEC(1 + r + 3 * col, k) = c.e[std::size_t(col)][std::size_t(r)];
    }
    GS_INT(1, k) = c.cls;
    GS_INT(2, k) = c.status;
  }
}

struct Start {
  Vec3 x;
  int mpt;
};

// Copies out the first NTRT entries in seeding order. The tests index this copy, so they fix the
// order of the starts as well as their places.
std::vector<Start> starts() {
  std::vector<Start> s;
  for (int i = 0; i < TRT_START_LIST.NTRT; ++i)
    s.push_back({{TRT_START_LIST.X0[std::size_t(i)], TRT_START_LIST.Y0[std::size_t(i)], TRT_START_LIST.Z0[std::size_t(i)]},
                 TRT_START_LIST.MPT[std::size_t(i)]});
  return s;
}

// Positions may differ by rounding, but the signed step count must match exactly, because its sign
// is the direction of tracing.
void expect_start(const Start& s, Vec3 x, int mpt, const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.x[std::size_t(c)], x[std::size_t(c)], 1e-12) << what;
  EXPECT_EQ(s.mpt, mpt) << what;
}

// Loaded data, a uniform field in place of the kernels, the graphic file
// and the log open.  The box holds every start unless a test narrows it.
class Seeder : public ::testing::Test {
 protected:
  void SetUp() override {
    data::VESPILO.switches.LOADED = true;
    data::VESPILO.counts.RCS = true;
    // A constant field along x: the lines need no wave function, and the starts under test do not
    // depend on it.
    seam_.field = [](const double*, double* F) { F[0] = 1, F[1] = 0, F[2] = 0; };
    graphics::STREAM_FIELD_SEAM = &seam_;
    graphics::open_text_unit(7, "g.3d");
    graphics::open_text_unit(8, "TRAIETT.txt");
    // The two remembered point numbers outlive a call, so they are zeroed before and after each
    // test; otherwise one test's answer would choose points in the next.
    PORTRAIT_S1 = PORTRAIT_S2 = 0;
  }
  void TearDown() override {
    // The global pointer refers to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    graphics::STREAM_FIELD_SEAM = nullptr;
    DeAlloca_GS();
    data::VESPILO = data::Vespilo{};
    graphics::clear_trt_start_list();
    graphics::reset_trt_params();
    PORTRAIT_S1 = PORTRAIT_S2 = 0;
  }
  // Runs TRIVOSK under a scripted standard input and returns its output and stop code. In these
  // tests a code of -1 goes with a run that reached its end and 1 with a refusal.
  Dialogue trivosk(int mode, int kind, const std::string& script = "\n\n") {
    return scripted(script, [&] {
      double CO[3] = {0, 0, 0};
      const double VEC[3] = {0, 0, 1};
      TRIVOSK(0, 0, CO, VEC, DIST, low, up, mode, kind);
    });
  }
  // The script first answers the question for two point numbers, then n, a and b for each chosen
  // point, and what is left goes to the streamline routine. The method is passed as 7 so that a
  // test can tell it from the 0 that the strong-field branch puts in its place.
  Dialogue portrait(const std::string& script, int nptsf = 0, double eps = 1e-6) {
    return scripted(script, [&] {
      const double B[3] = {0, 0, 1};
      double CO[3] = {0, 0, 0};
      PORTRAIT_SG(DIST, B, 0, 7, CO, low, up, eps, nptsf);
    });
  }
  double DIST = 0.01;
  // Members rather than constants, because a test may move the box; each test gets a fresh fixture
  // and so the wide box again.
  double low[3] = {-9, -9, -9}, up[3] = {9, 9, 9};
  graphics_test::InDir dir;

 private:
  graphics::StreamFieldSeam seam_;
};

// Of four points one seeds: the first has status 1, the third has eigenvalues of size 1e-9, which
// the strict test against 1e-9 rejects, and the last has class -33. The remaining point has one
// positive eigenvalue, hence two starts at plus and minus DIST along e1.
TEST_F(Seeder, MolecularGraphSeedsBondPathsOnly) {
  Cp bcp{{0, 0, 1}, {0.5, -0.2, -0.3}};
  Cp ignored = bcp;
  ignored.status = 1;
  Cp flat = bcp;
  flat.W = {1e-9, 1e-9, -1e-9};
  Cp maximum{{0, 0, 2}, {-0.1, -0.2, -0.3}};
  maximum.cls = -33;
  set_points({ignored, bcp, flat, maximum});
  Dialogue d = trivosk(2, 0);
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has(" Trivosk             2  traiettorie\n")) << d.out;
  EXPECT_TRUE(d.has(" distanza iniziale    0.0100\n"));
  EXPECT_TRUE(d.has(" MG3D\n"));
  auto s = starts();
  ASSERT_EQ(s.size(), 2u);
  expect_start(s[0], {0.01, 0, 1}, 6000, "+e1");
  expect_start(s[1], {-0.01, 0, 1}, 6000, "-e1");

  // Saddle connections: the backward lines along e2 and e3 follow.
  d = trivosk(1, 0);
  // The forward pair stays at the head of the list, and the negative eigenvalues -0.2 and -0.3 add
  // two starts each: 2 + 4 = 6.
  s = starts();
  ASSERT_EQ(s.size(), 6u) << d.out;
  expect_start(s[2], {0, 0.01, 1}, -6000, "+e2");
  expect_start(s[3], {0, -0.01, 1}, -6000, "-e2");
  expect_start(s[5], {0, 0, 0.99}, -6000, "-e3");
}

// Each direction gives two places with a forward and a backward line at each. Eigenvalues 0.2 and
// 0.1 are seeded in the first pass (entries 0 to 7) and -0.3 in the second (8 to 11), so 3 x 4 =
// 12 starts.
TEST_F(Seeder, ForceDensitySeedsFourLinesPerDirection) {
  Cp ring{{1, 0, 0}, {0.2, 0.1, -0.3}};
  ring.cls = 31;
  set_points({ring});
  const Dialogue d = trivosk(2, 1);
  EXPECT_TRUE(d.has(" MGFZDR\n")) << d.out;
  const auto s = starts();
  ASSERT_EQ(s.size(), 12u);
  expect_start(s[0], {1.01, 0, 0}, 6000, "1");
  expect_start(s[1], {1.01, 0, 0}, -6000, "2");
  expect_start(s[2], {0.99, 0, 0}, 6000, "3");
  expect_start(s[3], {0.99, 0, 0}, -6000, "4");
  expect_start(s[4], {1, 0.01, 0}, 6000, "e2");
  expect_start(s[8], {1, 0, 0.01}, 6000, "e3 in the second pass");
  EXPECT_TRUE(trivosk(2, 2).has(" CUR3DEP\n"));
}

TEST_F(Seeder, FullListAndRefusals) {
  // Each point asks for two starts, 5000 in total. The first 2499 points fill 4998 places and the
  // last pair is refused as a whole, so the message appears once and the list stays at 4998.
  std::vector<Cp> many(2500, Cp{{0, 0, 0}, {0.5, -0.2, -0.3}});
  for (int k = 0; k < 2500; ++k) many[std::size_t(k)].P = {0.1 * k, 0, 0};
  set_points(many);
  low[0] = up[0] = 1e6;  // every start outside: nothing traced
  Dialogue d = trivosk(2, 0);
  EXPECT_TRUE(d.has(" Trivosk          4998  traiettorie\n")) << d.out.substr(0, 300);
  EXPECT_EQ(d.count("TRIVOSK: num.max traiettorie raggiunto"), 1);
  EXPECT_EQ(TRT_START_LIST.NTRT, 4998);

  // An unknown kind seeds nothing, yet the two header lines come out before the stop; the expected
  // text fixes that order.
  d = trivosk(2, 3);
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has(" Trivosk             0  traiettorie\n distanza iniziale    0.0100\n kind not allowed \n")) << d.out;
  DeAlloca_GS();
  d = trivosk(2, 0);
  EXPECT_EQ(d.code, 1);
  EXPECT_EQ(d.out, " TRIVOSK: punti critici non disponibili\n");
}

// Forward starts of both points come before any backward ones: e1 of the saddle and of the face
// give entries 0 to 3, then e2 and e3 of the saddle 4 to 7 and e3 of the face 8 and 9. The zero
// eigenvalue of the face gives no line, and the point with status 1 is left out.
TEST_F(Seeder, SaddleConnectionGraphAutomatic) {
  Cp saddle{{0, 0, 0}, {0.5, -0.2, -0.3}};
  Cp face{{2, 0, 0}, {0.4, 0.0, -0.4}};
  face.cls = 20;
  Cp off = saddle;
  off.status = 1;
  set_points({saddle, face, off});
  Dialogue d = portrait("\n\n\n");
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has(" type sella_nodo numbers (return for normal) \n"));
  EXPECT_TRUE(d.has("| Saddle Connection Graph   10 trajectories\n| starting distance    0.0100 a.u.\n")) << d.out;
  EXPECT_TRUE(d.has(" CUR3DB\n"));
  auto s = starts();
  ASSERT_EQ(s.size(), 10u);
  expect_start(s[0], {0.01, 0, 0}, 5000, "saddle +e1");
  expect_start(s[2], {2.01, 0, 0}, 5000, "face +e1");
  expect_start(s[4], {0, 0.01, 0}, -5000, "saddle +e2");
  expect_start(s[7], {0, 0, -0.01}, -5000, "saddle -e3");
  expect_start(s[9], {2, 0, -0.01}, -5000, "face -e3");
  EXPECT_EQ(TRT_START_LIST.KDEL[0], 500);
  EXPECT_EQ(TRT_START_LIST.NPL[0], 1);
  // The test on EPS_RANK is strict.
  d = portrait("\n\n\n", 0, 0.4);
  EXPECT_TRUE(d.has("| Saddle Connection Graph    2 trajectories")) << d.out;
}

// The table has four points, so 5 is out of range and the pair 3 5 cannot be used for chosen
// seeding. The automatic pass then takes three directions with two starts from each of the four
// points: 24.
TEST_F(Seeder, AnswerOutOfRangeSeedsAutomaticallyAndIsKept) {
  set_points({Cp{{0, 0, 0}, {0.5, -0.2, -0.3}}, Cp{{1, 0, 0}, {0.5, -0.2, -0.3}}, Cp{{2, 0, 0}, {0.5, -0.2, -0.3}},
              Cp{{3, 0, 0}, {0.5, -0.2, -0.3}}});
  Dialogue d = portrait("3 5\n\n\n");
  EXPECT_TRUE(d.has("| Saddle Connection Graph   24 trajectories")) << d.out;
  EXPECT_EQ(PORTRAIT_S1, 3);
  EXPECT_EQ(PORTRAIT_S2, 5);
  // An empty answer later keeps 3 and 5; end of input too.
  d = portrait("\n\n\n");
  EXPECT_EQ(PORTRAIT_S2, 5);
  d = portrait("");
  EXPECT_EQ(d.code, -1);
  EXPECT_TRUE(d.has("| Saddle Connection Graph   24 trajectories"));
}

// With n = 0 each chosen point gives six starts: a pair on its single axis, then four set off
// sideways from one end of that pair. The second answer is written with commas to show that the
// list reader takes them as separators too.
TEST_F(Seeder, ChosenPointsHeteroclinicSets) {
  Cp a{{0, 0, 0}, {0.5, 0.0, -0.3}};  // W2 = 0 counts as (3,-1)
  Cp b{{1, 0, 0}, {0.5, 0.2, -0.3}};
  b.cls = 31;
  set_points({a, b});
  const Dialogue d = portrait("1 2\n0 0 0\n0, 0, 0\n\n\n");
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has("s_n   1   0.0000   0.0000   0.0000 (3,-1)  0.5000E+00  0.0000E+00 -0.3000E+00\n")) << d.out;
  EXPECT_TRUE(d.has("s_n   2   1.0000   0.0000   0.0000 (3,+1)")) << d.out;
  EXPECT_EQ(d.count(" how many trajectories? (zero only heterocline)"), 2);
  const auto s = starts();
  ASSERT_EQ(s.size(), 12u);
  const double D = 0.01;
  // The first point has its pair on e1 traced forward and four backward lines around the end at
  // -D. The second mirrors this on e3: the pair backward, then four forward lines around the end
  // at +D.
  const Start want[12] = {{{D, 0, 0}, 5000},       {{-D, 0, 0}, 5000},        {{-D, -D, 0}, -5000},
                          {{-D, D, 0}, -5000},     {{-D, 0, -D}, -5000},      {{-D, 0, D}, -5000},
                          {{1, 0, -D}, -5000},     {{1, 0, D}, -5000},        {{1 + D, 0, D}, 5000},
                          {{1 - D, 0, D}, 5000},   {{1, D, D}, 5000},         {{1, -D, D}, 5000}};
  for (int i = 0; i < 12; ++i) expect_start(s[std::size_t(i)], want[i].x, want[i].mpt, std::to_string(i + 1));
}

TEST_F(Seeder, ChosenPointsCircles) {
  // e1 along z for the (3,-1) point: the circle lies in a plane z = const.
  Cp a{{0, 0, 0}, {0.5, -0.2, -0.3}};
  a.e = {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}};
  set_points({a, a});
  // Five points over an angle of 2 pi leave four gaps of a quarter turn, so the fifth falls on the
  // first. The second answer, -4 0.3 1, puts four points from 0.3 to 0.3 + pi, which makes 9
  // starts.
  Dialogue d = portrait("1 2\n5 0 2\n-4 0.3 1\n\n\n");
  ASSERT_EQ(d.code, -1) << d.out;
  auto s = starts();
  ASSERT_EQ(s.size(), 9u);
  for (int i = 0; i < 5; ++i) {
    const Start& p = s[std::size_t(i)];
    // The circle is centred at P - DIST e1 and e1 is the z axis here, so its plane is z = -0.01.
    EXPECT_NEAR(p.x[2], -DIST, 1e-15);
    EXPECT_NEAR(std::hypot(p.x[0], p.x[1]), DIST, 1e-15);
    EXPECT_EQ(p.mpt, -5000);
    if (i > 0) {  // a quarter turn apart
      const Start& q = s[std::size_t(i - 1)];
      EXPECT_NEAR(p.x[0] * q.x[0] + p.x[1] * q.x[1], 0.0, 1e-15) << i;
    }
  }
  EXPECT_NEAR(s[0].x[0], s[4].x[0], 1e-15);
  EXPECT_NEAR(s[0].x[1], s[4].x[1], 1e-15);
  // The file is closed before it is read back, so that the drawn records are complete on disk. The
  // size 0.04 identifies the marks, one for each start on a circle.
  graphics::close_text_unit(7);
  int marks = 0;
  for (const std::string& l : graphics_test::lines_of("g.3d")) marks += l.find(" 0.4000000E-01") != std::string::npos;
  EXPECT_EQ(marks, 9);
  graphics::open_text_unit(7, "g2.3d");
  // n = 4 and n = -4 give the same points; n = 1 the angle a alone.
  d = portrait("\n4 0.3 1\n1 0.5 1\n\n\n");
  const auto t = starts();
  ASSERT_EQ(t.size(), 5u);
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t[std::size_t(i)].x[std::size_t(c)], s[std::size_t(5 + i)].x[std::size_t(c)]);
  EXPECT_NEAR(std::atan2(t[4].x[1], t[4].x[0]), 0.5, 1e-12);
}

TEST_F(Seeder, ChosenPointRefusals) {
  Cp a{{0, 0, 0}, {0.5, -0.2, -0.3}};
  Cp complex_pair = a;
  // This column has length 0.42 instead of 1, so the point has no usable set of three real
  // directions and seeding falls back to the automatic pass without asking for n, a and b.
  complex_pair.e[2] = {0.3, 0.3, 0};
  set_points({a, complex_pair});
  Dialogue d = portrait("1 2\n\n\n");
  EXPECT_TRUE(d.has("point           2 has no three unit eigenvectors")) << d.out;
  EXPECT_TRUE(d.has("| Saddle Connection Graph")) << d.out;
  EXPECT_FALSE(d.has("s_n"));
  // The limit is applied to |n| - 1, so 1001 is the smallest count refused: 1000 exceeds 999.
  d = portrait("1 1\n1001 0 1\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has(" too many #initial_points max 999\n"));
  EXPECT_FALSE(d.has("Saddle Connection Graph"));
  // The answer lacks b and the input ends there, which stops the run rather than using a default
  // angle.
  d = portrait("1 1\n4 0\n");
  EXPECT_EQ(d.code, 1);
  // An angle that is no finite number would put its points nowhere.
  for (const char* ab : {"1 1\n4 NaN 1\n", "1 1\n4 0 Infinity\n"}) {
    d = portrait(ab);
    EXPECT_EQ(d.code, 1) << ab;
    EXPECT_TRUE(d.has("not finite")) << d.out;
    EXPECT_FALSE(d.has("Saddle Connection Graph"));
  }
  DeAlloca_GS();
  d = portrait("\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_EQ(d.out, "| PORTRAIT SG non available\n");
}

// NPTSF alone selects the streamline routine, which is recognised by its title. Method 0 is
// printed for -1 although 7 was passed, while a value with no case of its own, here 5, passes the
// 7 on.
TEST_F(Seeder, CurrentChosenByNptsf) {
  set_points({Cp{{0, 0, 0}, {0.5, -0.2, -0.3}}});
  EXPECT_TRUE(portrait("\n\n\n", -2).has(" CUR3DSP\n"));
  EXPECT_TRUE(portrait("\n\n\n", -3).has(" CUR3DSP\n"));
  const Dialogue sb = portrait("\n\n\n", -1);
  EXPECT_TRUE(sb.has(" CUR3DSB  - STRONG B\n")) << sb.out;
  EXPECT_TRUE(sb.has(" metodo................    0\n"));
  const Dialogue b = portrait("\n\n\n", 5);
  EXPECT_TRUE(b.has(" metodo................    7\n"));
}

// H2 along z: the bond point between the two maxima that Fai_MG finds.
class H2Graph : public ::testing::Test {
 protected:
  // The two programs run once for the suite, and their result is kept in ok_ for the test to
  // assert before it loads anything from the directory.
  static void SetUpTestSuite() {
    dir_ = new karvo::test::ScratchDir("trivoskh2");
    ok_ = testing_support::run_programs(
        *dir_, {{"TESKARO", "H2\n\nD2H\nH1 0 0 0.7\nPOPLE 6-31G*\n\n"},
                {"DOLVASK", "H2\nCONVERGENZA 1.0E-12 EOSCISTOP 300 ITMAX 300 DIIS\n\n1\n"}});
  }
  // The loaded data is dropped first, then the directory it came from is deleted.
  static void TearDownTestSuite() {
    testing_support::unload();
    delete dir_;
  }
  static karvo::test::ScratchDir* dir_;
  static bool ok_;
};
karvo::test::ScratchDir* H2Graph::dir_ = nullptr;
bool H2Graph::ok_ = false;

TEST_F(H2Graph, BondPathsRunUpToTheMaxima) {
  ASSERT_TRUE(ok_);
  testing_support::load(*dir_);
  double low[3] = {-0.83, -0.81, -1.27}, up[3] = {0.8, 0.8, 1.3};
  const double co[3] = {0, 0, 0}, vec[3] = {1, 0, 0};
  // The search is run for the table it leaves in GS_ARRAYS; its printout is captured and dropped.
  testing_support::captured([&] {
    Fai_MG(500, 1e-6, low, up, 0.2, 0.2, 0.2, 1e-10, 50, 0.01, 1, false, false, false, false, false, false, vec, 0,
           0, co, 1, 1e-14);
  });
  std::vector<Vec3> maxima;
  for (int k = 1; k <= GS_ARRAYS.NGS; ++k)
    if (GS_INT(1, k) == -33) maxima.push_back({GS_REAL(1, k), GS_REAL(2, k), GS_REAL(3, k)});
  ASSERT_EQ(maxima.size(), 2u);

  graphics_test::InDir here;
  graphics::open_text_unit(7, "h2.3d");
  double CO[3] = {0, 0, 0};
  const double VEC[3] = {0, 0, 1};
  Dialogue d = scripted("\n\n", [&] { TRIVOSK(0, 0, CO, VEC, 0.01, low, up, 2, 0); });
  ASSERT_EQ(d.code, -1) << d.out;
  EXPECT_TRUE(d.has(" Trivosk             2  traiettorie\n distanza iniziale    0.0100\n")) << d.out;
  EXPECT_TRUE(d.has(" curva     1 in eccesso\n")) << d.out;
  EXPECT_TRUE(d.has(" curva     2 in eccesso\n")) << d.out;
  graphics::close_text_unit(7);
  // The last drawn point of each line, before the next pen-up and at the end.
  std::vector<Vec3> last;
  Vec3 prev{};
  bool any = false;
  for (const std::string& l : graphics_test::lines_of("h2.3d")) {
    const Vec3 x = {std::stod(l.substr(1, 13)), std::stod(l.substr(14, 13)), std::stod(l.substr(27, 13))};
    // A pen-up record begins a new line, so the point held in prev ended the one before. The flag
    // keeps the first pen-up, which has no line before it, from adding an entry; the end of the
    // last line is added after the loop.
    if (l.find(" x ") != std::string::npos && any) last.push_back(prev);
    if (l.find(" g ") != std::string::npos) prev = x, any = true;
  }
  last.push_back(prev);
  ASSERT_EQ(last.size(), 2u);
  const double H = 0.001;
  for (const Vec3& p : last) {
    double best = 1e9;
    for (const Vec3& m : maxima) best = std::min(best, std::hypot(p[0] - m[0], p[1] - m[1], p[2] - m[2]));
    EXPECT_LE(best, 5 * H) << p[0] << " " << p[1] << " " << p[2];
  }
  // One line to each maximum.
  EXPECT_GT(last[0][2] * last[1][2], -1.0);
  // A negative product of the z values means the two ends lie on opposite sides of the bond point.
  // Ends at 0.7 and -0.7, for example, give -0.49.
  EXPECT_LT(last[0][2] * last[1][2], 0.0);
  // Saddle connections add the four backward lines along e2 and e3.
  d = scripted("\n\n", [&] { TRIVOSK(0, 0, CO, VEC, 0.01, low, up, 1, 0); });
  EXPECT_TRUE(d.has(" Trivosk             6  traiettorie\n")) << d.out;
  int backward = 0;
  for (int i = 0; i < TRT_START_LIST.NTRT; ++i) backward += TRT_START_LIST.MPT[std::size_t(i)] < 0;
  EXPECT_EQ(backward, 4);
  // This fixture has no per-test cleanup, so the test itself releases the table and empties the
  // start list.
  DeAlloca_GS();
  graphics::clear_trt_start_list();
}

}  // namespace
}  // namespace karvo::graph
