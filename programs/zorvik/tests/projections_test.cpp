/*
 * Checks the plane drawing routines by what they write on graphic unit 7, and the small vector
 * routines by their results. Each drawing test sends points through a tilted plane frame, then
 * compares the file line by line with text built from the same frame. The expected points use
 * ROT2T themselves, so these tests pin offsets, order, codes and values, not the rotation. Reading
 * the lines back closes the unit, so it must follow the last drawing call.
 */
#include "programs/zorvik/projections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/planegeom.h"

namespace {

using namespace karvo::zorvik;
namespace g = karvo::graphics;
namespace fs = std::filesystem;

// Unit 7 on a file of a scratch directory; the lines read back.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, which is why the template is a writable string and is
    // copied to dir_ only afterwards.
    std::string t = (fs::temp_directory_path() / "zorvikproj.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    g::open_text_unit(7, (dir_ / "p.3d").string());
    // A plane frame that is not the identity: the normal (2, -1, 2)/3.
    ROTZDIR(2.0 / 3, -1.0 / 3, 2.0 / 3, A, B);
  }
  // The unit is let go before its directory is removed; a test that ended early still has it open.
  void TearDown() override {
    g::discard_text_units();
    fs::remove_all(dir_);
  }
  // Closing first puts the complete text in the file. Nothing can be drawn on the unit afterwards.
  std::vector<std::string> lines() {
    g::close_text_unit(7);
    std::ifstream in(dir_ / "p.3d");
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // The line of the plane point (x, y, h).
  std::string at(double x, double y, double h, int code, double val) const {
    const double p[3] = {x, y, h};
    double q[3], s[3];
    ROT2T(B, A, p, q, s);
    return std::string(g::prim3d_line(s[0], s[1], s[2], code, val));
  }
  // The frame pair filled by ROTZDIR; the drawing calls and ROT2T take it in the order B, A.
  double A[9], B[9];
  fs::path dir_;
};

TEST_F(Drawing, Punto3d) {
  // P[2] is the height of the plane. The nines in S show that even the call that draws nothing
  // stores the space point.
  double P[3] = {0, 0, 0.75}, Q[3], S[3] = {9, 9, 9};
  PUNTO3D(1.0, 2.0, 1, B, A, P, Q, S, 0.5, -0.25, 7, 3.0);  // draws nothing
  double want[3];
  const double p[3] = {1.5, 1.75, 0.75};
  ROT2T(B, A, p, Q, want);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(S[k], want[k]);
  EXPECT_EQ(P[2], 0.75);
  // Mode 3 writes code 0 and value 0.0 whatever code and value are passed; mode 2 writes the given
  // 7 and 3.0. The offsets add to the point: (1, 2) becomes (1.5, 1.75).
  PUNTO3D(1.0, 2.0, 3, B, A, P, Q, S, 0.5, -0.25, 7, 3.0);
  PUNTO3D(-1.0, 0.0, 2, B, A, P, Q, S, 0.5, -0.25, 7, 3.0);
  EXPECT_EQ(lines(), (std::vector<std::string>{at(1.5, 1.75, 0.75, 0, 0.0), at(-0.5, -0.25, 0.75, 7, 3.0)}));
}

TEST_F(Drawing, Curva3dClosesTheLineOnItself) {
  // Two lines of a set with MAXPNT 6; line 2 has 4 cells, one of them with code 0.
  const int MAXPNT = 6;
  const int NPT[3] = {3, 4, 0};
  std::vector<int> IX(MAXPNT * 3, -1), IY(MAXPNT * 3, -1), CODES(MAXPNT * 3, -1);
  const int cells[4][3] = {{3, 5, 3}, {4, 5, 3}, {4, 6, 0}, {3, 6, 3}};
  for (int p = 0; p < 4; ++p) {
    IX[MAXPNT + p] = cells[p][0];
    IY[MAXPNT + p] = cells[p][1];
    CODES[MAXPNT + p] = cells[p][2];
  }
  double P[3] = {0, 0, -0.5}, Q[3], S[3];
  const double X0 = -2.1, Y0 = -1.05, H = 0.05;
  CURVA3D(NPT, 2, P, X0, Y0, IX.data(), IY.data(), MAXPNT, H, B, A, Q, S, CODES.data(), 4.0);
  CURVA3D(NPT, 3, P, X0, Y0, IX.data(), IY.data(), MAXPNT, H, B, A, Q, S, CODES.data(), 4.0);  // empty
  // The line opens with a move to its last cell (3, 6), then visits all four cells, which closes
  // it in five records.
  std::vector<std::string> want = {at(X0 + 3 * H, Y0 + 6 * H, -0.5, 0, 0.0)};
  for (const auto& c : cells) want.push_back(at(X0 + c[0] * H, Y0 + c[1] * H, -0.5, c[2], 4.0));
  EXPECT_EQ(lines(), want);
}

TEST_F(Drawing, Grafico3dMesh) {
  const int NX = 3, NY = 2;
  const double F[NX * NY] = {0.01, 0.02, 0.03, -0.01, -0.02, 0.05};  // node (i, j) at i-1 + 3 (j-1)
  double Q[3], S[3];
  const double X0 = -1, Y0 = -2, H = 0.5;
  GRAFICO3D(F, NX, NY, H, B, A, Q, S, X0, Y0, 2);
  auto node = [&](int i, int j, int code, double v) {
    // The height is ten times the field: node (3, 2) has F[5] = 0.05 and stands at x = 0.5, y =
    // -1, h = 0.5.
    return at(X0 + i * H, Y0 + j * H, 10 * F[(i - 1) + NX * (j - 1)], code, v);
  };
  // First a polyline along j for each i, then one along i for each j: 3 x 2 + 2 x 3 = 12 records.
  std::vector<std::string> want;
  for (int i = 1; i <= NX; ++i)
    for (int j = 1; j <= NY; ++j) want.push_back(j == 1 ? node(i, j, 0, 0.0) : node(i, j, 2, 0.8));
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) want.push_back(i == 1 ? node(i, j, 0, 0.0) : node(i, j, 2, 0.8));
  const std::vector<std::string> got = lines();
  EXPECT_EQ(got.size(), 12u);
  EXPECT_EQ(got, want);
}

TEST(Vectors, PscalAndNorma) {
  const double a[3] = {1, 2, 3}, b[3] = {4, -5, 6};
  // The starting 99 shows that the result is set and not added to, also for length 0.
  double sp = 99;
  PSCAL(a, b, sp, 3);
  EXPECT_EQ(sp, 12.0);
  PSCAL(a, b, sp, 0);
  EXPECT_EQ(sp, 0.0);
  PSCAL(a, b, sp, 2);
  EXPECT_EQ(sp, -6.0);
  double v[3] = {3, 4, 0};
  NORMA(v, 3);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[1], 0.8);
  EXPECT_EQ(v[2], 0.0);
  // A null vector must come back as zeros; dividing by its norm would give NaN.
  double z[3] = {0, 0, 0};
  NORMA(z, 3);
  EXPECT_EQ(z[0], 0.0);
  double w[2] = {5, 7};
  NORMA(w, 0);
  EXPECT_EQ(w[0], 5.0);
}

}  // namespace
