#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/contours.h"
#include "testsupport/capture_stop.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;

const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Pt {
  double x, y, z;
  std::string code;
  double value;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y && z == o.z; }
};

// Draws the level(s) of a field given by node index on a scratch file with
// identity frames, height 0.5 and origin (X0, Y0) = (-1, 2); the points read back.
class Drawn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "curliv3d.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    g::discard_text_units();
    fs::remove_all(dir_);
  }
  template <class Fn>
  std::vector<Pt> draw(int nx, int ny, Fn fn, std::vector<double> lev, double H, int IPR = 0,
                       std::string* out = nullptr) {
    std::vector<double> F(std::size_t(nx) * ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) F[(i - 1) + nx * (j - 1)] = fn(i, j);
    std::vector<int> mark(F.size());
    const std::string file = (dir_ / ("d" + std::to_string(++n_) + ".3d")).string();
    g::open_text_unit(7, file);
    double P[3] = {0, 0, 0.5}, Q[3], S[3];
    const auto o = karvo::test::capture_stop(
        [&] {
          curliv3D(F.data(), mark.data(), nx, ny, lev.data(), int(lev.size()), H, I3, I3, P, Q, S,
                   -1.0, 2.0, 2, IPR);
        },
        0);
    if (out) *out = o.out;
    g::close_text_unit(7);
    std::ifstream in(file);
    std::vector<Pt> v;
    for (std::string l; std::getline(in, l);)
      v.push_back({std::stod(l.substr(1, 13)), std::stod(l.substr(14, 13)),
                   std::stod(l.substr(27, 13)), l.substr(40, 3), std::stod(l.substr(43))});
    return v;
  }
  fs::path dir_;
  int n_ = 0;
};

double gauss(int i, int j) {
  const double x = (i - 20.3) * 0.1, y = (j - 19.6) * 0.1;
  return std::exp(-(x * x + y * y));
}

TEST_F(Drawn, NegativeLevelIsDashed) {
  const auto pos = draw(41, 41, gauss, {0.5}, 0.05);
  const auto neg = draw(41, 41, [](int i, int j) { return -gauss(i, j); }, {-0.5}, 0.05);
  ASSERT_GT(pos.size(), 10u);
  ASSERT_EQ(pos.size(), neg.size());
  EXPECT_EQ(pos, neg);
  EXPECT_EQ(pos[0].code, " x ");
  EXPECT_EQ(neg[0].code, " x ");
  EXPECT_EQ(pos.front(), pos.back());  // closed at E
  for (std::size_t k = 1; k < pos.size(); ++k) {
    EXPECT_EQ(pos[k].code, " b ");
    EXPECT_EQ(pos[k].value, 0.8);
    EXPECT_EQ(pos[k].z, 0.5);
    EXPECT_EQ(neg[k].code, k % 3 == 0 ? " x " : " b ") << k;
    EXPECT_EQ(neg[k].value, k % 3 == 0 ? 0.0 : 0.8) << k;
  }
}

TEST_F(Drawn, ShortClosedLine) {
  // One raised node: a closed line of 4 cells, at N = 2 fewer than 12 sub-steps.
  const auto v = draw(7, 7, [](int i, int j) { return i == 4 && j == 4 ? 1.0 : 0.0; }, {0.5}, 0.02);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], v[1]);
  EXPECT_EQ(v[0].code, " x ");
  EXPECT_EQ(v[1].code, " b ");
  // Start in cell (4, 3) through its left side: E on the node's x.
  EXPECT_EQ(v[0].x, -1.0 + 4 * 0.02);
}

TEST_F(Drawn, BorderToBorderInTwoHalves) {
  // A U-shaped level: its lowest cell starts the line, one half runs to the
  // right rim, the other to the left.
  const auto v = draw(12, 12, [](int i, int j) { return j - 0.2 * (i - 6.03) * (i - 6.03); }, {3.3},
                      0.05);
  std::vector<std::size_t> up;
  for (std::size_t k = 0; k < v.size(); ++k)
    if (v[k].code == " x ") up.push_back(k);
    else EXPECT_EQ(v[k].value, 0.8);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0], 0u);
  EXPECT_EQ(v[up[0]], v[up[1]]);
  ASSERT_GT(up[1], 1u);
  ASSERT_LT(up[1] + 1, v.size());
  const double ex = v[0].x;
  const bool firstRight = v[1].x > ex;
  for (std::size_t k = 1; k < up[1]; ++k) EXPECT_EQ(v[k].x > ex, firstRight) << k;
  for (std::size_t k = up[1] + 1; k < v.size(); ++k) EXPECT_EQ(v[k].x < ex, firstRight) << k;
}

TEST_F(Drawn, HorizontalCrossingOnePointEveryThreeCells) {
  std::string out;
  const auto v = draw(31, 6, [](int, int j) { return double(j); }, {3.4}, 0.05, 3, &out);
  EXPECT_NE(out.find(" DIMENSIONE INTERPOLAZIONE =   5\n"), std::string::npos);
  EXPECT_NE(out.find(" APERTA IN    30 MAGLIE - INIZIO IN   1   3\n"), std::string::npos) << out;
  // E, 10 points (4 sub-steps a cell, 30 cells), the pen-up back at E.
  ASSERT_EQ(v.size(), 12u);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_NEAR(v[k].x, -1.0 + (3 * k + 1) * 0.05, 1e-12);
    EXPECT_EQ(v[k].code, " b ");
  }
  EXPECT_EQ(v[11], v[0]);
  EXPECT_EQ(v[11].code, " x ");
}

}  // namespace
