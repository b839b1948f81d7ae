// Water from the module chain with the stagnation-graph search about each
// bond: the cube, the counts, the plane moved onto the graph and the two
// questions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;

class WaterPlanes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new karvo::test::ScratchDir("zorvikgs");
    ok_ = true;
    for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      const auto r = dir_->run_program(p, text_of(std::string(KARVO_EXAMPLES "/water/") + lower + ".in"));
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + "\n" + r.out;
      }
    }
  }
  static void TearDownTestSuite() {
    reset_modules();
    delete dir_;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_) << log_;
    reset_modules();
  }
  void TearDown() override { reset_modules(); }
  Outcome go(const std::vector<std::string>& args, const std::string& input) {
    CurrentDir here(dir_->path());
    zv::ZorvikRun r;
    Outcome o = run(args, input, r);
    graphic_ = text_of("ZOV.3d");
    atoms_ = r.centres.XYZ;
    pairs_ = r.pairs;
    return o;
  }
  static karvo::test::ScratchDir* dir_;
  static bool ok_;
  static std::string log_;
  std::string graphic_;
  std::vector<double> atoms_;
  zv::PairList pairs_;
};
karvo::test::ScratchDir* WaterPlanes::dir_ = nullptr;
bool WaterPlanes::ok_ = false;
std::string WaterPlanes::log_;

TEST_F(WaterPlanes, CubeCountsAndThePlaneOnTheGraph) {
  const Outcome o = go({"-GS", "1.5", "1", "1", "-b", "-p", "0.2"}, "");
  ASSERT_EQ(o.code, 0) << o.out;
  // Two O-H bonds and the H-H pair, whose plane finds no contribution.
  const int n = pairs_.count;
  ASSERT_EQ(n, 3);
  EXPECT_EQ(count_lines(o.out, " ====> Pair"), n) << o.out;
  EXPECT_EQ(count_lines(o.out, " disegno cubo, spessore=  0.10000000000000001"), n) << o.out;
  EXPECT_EQ(count_lines(o.out, " diseganti "), 3 * n);
  EXPECT_EQ(count_lines(o.out, " disegante "), 2 * n);
  EXPECT_EQ(count_lines(o.out, " Intersezione legame-piano"), n);
  EXPECT_EQ(count_lines(o.out, " Passo alla prossima coppia? [n]"), 2 * n);
  EXPECT_EQ(count_lines(o.out, " TOTAL CS ==>"), 2) << o.out;
  EXPECT_EQ(count_lines(o.out, " NON SONO STATI TROVATI CONTRIBUTI"), 1) << o.out;
  // The two O-H planes are mirror images: equal totals.
  std::vector<std::string> tot;
  for (const std::string& l : lines_of(o.out))
    if (l.rfind(" TOTAL CS ==>", 0) == 0) tot.push_back(l);
  ASSERT_EQ(tot.size(), 2u);
  EXPECT_EQ(tot[0], tot[1]);
  // No reference line with the search on.
  EXPECT_EQ(count_lines(o.out, " (2) CS/CS0"), 0);
  // The plane point moves to the fraction FRAZLEG found, within the bond.
  for (const std::string& l : lines_of(o.out))
    if (l.rfind(" Intersezione legame-piano", 0) == 0) {
      const double t = std::stod(l.substr(26));
      EXPECT_GT(t, 0.0);
      EXPECT_LT(t, 1.0);
    }
}

TEST_F(WaterPlanes, AnswersSkipThePlane) {
  // "y" at the cube skips the first plane, "s" after the search the second;
  // the third takes the defaults.
  const Outcome o = go({"-GS", "1.5", "1", "1", "-b", "-p", "0.2"}, "y\n\ns\n");
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(count_lines(o.out, " TOTAL CS ==>"), 0) << o.out;
  EXPECT_EQ(count_lines(o.out, " Intersezione legame-piano"), 2);
  EXPECT_EQ(count_lines(o.out, " modulo massimo cross section="), 1);
}

TEST_F(WaterPlanes, FieldFrameBoxHoldsTheBondForAnyField) {
  const Outcome o = go({"-GS", "1.5", "1", "1", "-b", "-p", "0.2", "-B", "1", "0", "0"}, "");
  ASSERT_EQ(o.code, 0) << o.out;
  // The cube corners: the lines of value 0.1, 18 a cube.
  std::vector<std::array<double, 3>> pts;
  for (const std::string& l : lines_of(graphic_))
    if (l.size() > 50 && l.substr(l.size() - 13) == "0.1000000E+00")
      pts.push_back({std::stod(l.substr(1, 13)), std::stod(l.substr(14, 13)), std::stod(l.substr(27, 13))});
  ASSERT_EQ(pts.size(), 18u * pairs_.count) << graphic_.substr(0, 400);
  for (int k = 0; k < pairs_.count; ++k) {
    std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (int p = 18 * k; p < 18 * (k + 1); ++p)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], pts[p][c]);
        hi[c] = std::max(hi[c], pts[p][c]);
      }
    for (int atom : {pairs_.IA[k], pairs_.IB[k]})
      for (int c = 0; c < 3; ++c) {
        const double x = atoms_[3 * (atom - 1) + c];
        EXPECT_GE(x, lo[c] - 1e-5) << k << " " << atom << " " << c;
        EXPECT_LE(x, hi[c] + 1e-5) << k << " " << atom << " " << c;
      }
  }
}

}  // namespace
