#include "analysis/graphics/prim3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "testsupport/capture_stop.h"

namespace {

using karvo::graphics::GRAPHIC_3D_CODES;
using karvo::graphics::GRAPHIC_UNIT;
using karvo::graphics::PRIM3D;
using karvo::graphics::prim3d_line;
using graphics_test::InDir;
using graphics_test::lines_of;

std::string line(double x, double y, double z, int code, double v) { return std::string(prim3d_line(x, y, z, code, v)); }

TEST(Prim3d, LineLayoutAndFloors) {
  struct Case {
    double x, y, z;
    int code;
    double v;
    const char* want;
  } cases[] = {
      {1.0, -2.5, 0.0, 0, 0.0, "  0.100000E+01-0.250000E+01 0.100000E-98 x 0.0000000E+00"},
      // The floor is for coordinates of either sign below 1e-99, not for 1e-99 itself.
      {0.0, -1e-120, 1e-99, 0, 0.0, "  0.100000E-98 0.100000E-98 0.100000E-98 x 0.0000000E+00"},
      {0.0, 0.0, -1e-99, 0, 0.0, "  0.100000E-98 0.100000E-98-0.100000E-98 x 0.0000000E+00"},
      // The value keeps its sign and has no floor; a negative one loses its leading zero.
      {1.0, 1.0, 1.0, 7, -1.5, "  0.100000E+01 0.100000E+01 0.100000E+01 g -.1500000E+01"},
      {1.0, 1.0, 1.0, 7, 1e-120, "  0.100000E+01 0.100000E+01 0.100000E+01 g 0.1000000-119"},
      {2.0, -3.0, 4.0, 50, 0.25, "  0.200000E+01-0.300000E+01 0.400000E+01 Q6  0.2500000E+00"},
      {2.0, -3.0, 4.0, 60, 0.25, "  0.200000E+01-0.300000E+01 0.400000E+01 Q16 0.2500000E+00"},
  };
  for (const Case& c : cases) EXPECT_EQ(line(c.x, c.y, c.z, c.code, c.v), c.want);
  EXPECT_EQ(line(1, 2, 3, -5, 1.0), line(1, 2, 3, 5, 1.0));
  EXPECT_EQ(line(1, 2, 3, 78, 1.0), "");
  EXPECT_EQ(line(1, 2, 3, -78, 1.0), "");
  EXPECT_EQ(line(1, 2, 3, std::numeric_limits<int>::min() + 1, 1.0), "");
}

TEST(Prim3d, CodeLiterals) {
  // Every code gives a line of 56 characters, 58 on the colour scale, its
  // literal in columns 41 on.
  for (int c = 0; c <= 77; ++c) {
    const std::string l = line(1, 1, 1, c, 1);
    const bool scale = c >= 44 && c <= 76;
    ASSERT_EQ(l.size(), scale ? 58u : 56u) << c;
    EXPECT_EQ(l.substr(40, scale ? 5 : 3), GRAPHIC_3D_CODES[c]) << c;
  }
  // The letters j and k are left out; the colour scale runs Q0 .. Q32.
  const std::string letters = "xabcdefghilmnopqrstuvz";
  for (int c = 0; c <= 21; ++c) EXPECT_EQ(GRAPHIC_3D_CODES[c], std::string(" ") + letters[c] + " ") << c;
  const std::string more = "HCNO1234567FRIGPSBATEw";
  for (int c = 22; c <= 43; ++c) EXPECT_EQ(GRAPHIC_3D_CODES[c], std::string(" ") + more[c - 22] + " ") << c;
  for (int k = 0; k <= 32; ++k) {
    std::string q = " Q" + std::to_string(k);
    q.resize(5, ' ');
    EXPECT_EQ(GRAPHIC_3D_CODES[44 + k], q) << k;
  }
  EXPECT_EQ(GRAPHIC_3D_CODES[77], " W ");
}

// The table of tests/data/prim3d_lines.txt was written by gfortran from
// prim3d_in.txt (prim3d_lines.f90 beside it says how).
TEST(Prim3d, NumbersAsGfortranWritesThem) {
  std::ifstream in(KARVO_TEST_DATA "/prim3d_in.txt");
  ASSERT_TRUE(in) << KARVO_TEST_DATA "/prim3d_in.txt";
  std::vector<std::string> mine;
  for (double x, y, z, v; in >> x >> y >> z >> v;) mine.push_back(line(x, y, z, 0, v));
  const std::vector<std::string> ref = lines_of(KARVO_TEST_DATA "/prim3d_lines.txt");
  ASSERT_EQ(ref.size(), 28u);
  ASSERT_EQ(mine.size(), ref.size());
  for (std::size_t k = 0; k < ref.size(); ++k) EXPECT_EQ(mine[k], ref[k]) << k;
}

TEST(Prim3d, WritesOnTheUnitGraphicUnitNames) {
  InDir d;
  karvo::graphics::open_text_unit(7, "a.3d");
  karvo::graphics::open_text_unit(14, "FRAMES.txt");
  PRIM3D(1, 2, 3, 0, 0.0);
  GRAPHIC_UNIT *= 2;
  PRIM3D(4, 5, 6, 7, 1.0);
  PRIM3D(4, 5, 6, 99, 1.0);  // ignored
  GRAPHIC_UNIT /= 2;
  PRIM3D(7, 8, 9, 22, 0.5);
  karvo::graphics::close_text_unit(14);
  karvo::graphics::close_text_unit(7);
  EXPECT_EQ(lines_of("a.3d"), (std::vector<std::string>{line(1, 2, 3, 0, 0.0), line(7, 8, 9, 22, 0.5)}));
  EXPECT_EQ(lines_of("FRAMES.txt"), (std::vector<std::string>{line(4, 5, 6, 7, 1.0)}));
  // A unit that is not open is a stop, not a silent loss.
  const auto r = karvo::test::capture_stop([] { PRIM3D(0, 0, 0, 0, 0.0); });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("unit 7"), std::string::npos);
}

}  // namespace
