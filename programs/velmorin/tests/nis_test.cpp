/*
 * Checks how tables of shielding tensors are read from text files and how a point in space finds
 * its value in them. Most tests write blocks in the file layout, load them with load_NIMS or
 * load_NIES and look into the filled NisTable; others fill the table by hand and query NEAR_NIS.
 * The table is flat, with three coordinates and eleven values for each point: nine components row
 * by row, then average and trace. NEAR_NIS counts these values from 1, so its 11 is offset 10. The
 * last test takes the same path through the whole program.
 */
#include <cmath>
#include <random>

#include "programs/velmorin/tests/velmorin_fixture.h"
#include "runtime/format.h"

namespace velmorin_test {
namespace {

namespace rt = karvo::rt;

// One point block of a NIS_FILE as the basin integration program prints it.
std::string block(const char* label, const char* unit, const double* xyz, const double* v,
                  const char* average = "NIMS average") {
  std::string b = label;
  for (int c = 0; c < 3; ++c) b += rt::fmt_f(xyz[c], 16, 9);
  b += std::string(unit) + "\n";
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) b += std::string("  ") + "xyz"[r] + "xyz"[c] + "=" + rt::fmt_f(v[3 * r + c], 16, 9);
    b += "\n";
  }
  b += std::string("  ") + average + rt::fmt_f((v[0] + v[4] + v[8]) / 3, 16, 9) + "\n";
  return b;
}

const char kBanner[] = "---------------------------AMPMAX------------------------------\n";
const char kTotals[] = "-----------------------TOTAL RESULTS---------------------------\n";

class Nis : public InScratch {};

TEST_F(Nis, PointLinesRowsAverageAndTrace) {
  const double p1[3] = {0, 0, 0}, p2[3] = {1, 0.5, -0.25}, p3[3] = {1, 0.5, -0.25};
  const double v1[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, v2[9] = {10, 0, 0, 0, 20, 0, 0, 0, 30},
               v3[9] = {-1, 0, 0, 0, -2, 0, 0, 0, -3};
  std::string f = kBanner;
  f += block("NIMS(", " ) in ppm", p1, v1);
  f += block("NIMS(", " )_Para in ppm", p2, v2);
  f += block("NIMS(", " )_Dia in ppm", p3, v3);
  // Not point lines: small letters, a run-on first field, 6 and 8 fields
  // (their rows are passed over with them).
  f += "nims(     1.000000000     1.000000000     1.000000000 ) in ppm\n";
  // The number starts right at the bracket, so no blank separates the label from the first field.
  f += "NIMS(-1234567.123456789     1.000000000     1.000000000 ) in ppm\n";
  f += "NIMS(     1.0     1.0 ) in ppm\n  xx= 1 xy= 2 xz= 3\n  yx= 1 yy= 2 yz= 3\n  zx= 1 zy= 2 zz= 3\n";
  f += "NIMS(     1.0     1.0    1.0 ) in ppm now\n  xx= 1 xy= 2 xz= 3\n  yx= 1 yy= 2 yz= 3\n  zx= 1 zy= 2 zz= 3\n";
  put_file("a.nims", f);
  vm::NisTable t;
  const auto r = karvo::test::capture_stop([&] { vm::load_NIMS("a.nims", t); });
  // A code of -1 means that the call returned without stopping the program.
  ASSERT_EQ(r.code, -1) << r.out;
  EXPECT_EQ(r.out, " allocated        3 shielding tensors and coordinates\n");
  ASSERT_EQ(t.NIS_COUNT, 3);
  EXPECT_EQ(std::vector<double>(t.NIS_XYZ.begin() + 3, t.NIS_XYZ.begin() + 6), (std::vector<double>{1, 0.5, -0.25}));
  const std::vector<double> first(t.NIS_VAL.begin(), t.NIS_VAL.begin() + 11);
  // After the nine components come the average (1 + 5 + 9) / 3 = 5 and the trace 15.
  EXPECT_EQ(first, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 15}));
  EXPECT_EQ(t.NIS_VAL[11 + 9], 20.0);
  EXPECT_EQ(t.NIS_VAL[11 + 10], 60.0);
  EXPECT_EQ(t.NIS_VAL[22 + 10], -6.0);
  // The same point twice: the first of equally near ones.
  const double q[3] = {1, 0.5, -0.25};
  EXPECT_EQ(vm::NEAR_NIS(t, q, 11, 0.25), 60.0);
  // NIES lines are not NIMS lines.
  vm::NisTable e;
  const auto n = karvo::test::capture_stop([&] { vm::load_NIES("a.nims", e); });
  EXPECT_EQ(n.code, 1);
  EXPECT_NE(n.out.find("load_NIES: the file a.nims holds no NIES( point line"), std::string::npos) << n.out;
}

TEST_F(Nis, TotalsAfterTheCellBlocks) {
  const double p[3] = {0.5, 0, 0};
  const double cell[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, total[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
  std::string f = "---------------------------NIES--------------------------------\n";
  // Both cell blocks and the total sit at the same point. One point with the average (2 + 3 + 4) /
  // 3 = 3 shows that the total counted and not the cells, whose average is 1.
  f += "nucleus H1     rm = 0.3000000\n" + block("NIES(", " ) in  au", p, cell, "NIES average");
  f += "nucleus H2     rm = 0.3000000\n" + block("NIES(", " ) in  au", p, cell, "NIES average");
  f += kTotals + block("NIES(", " ) in  au", p, total, "NIES average");
  put_file("b.nies", f);
  vm::NisTable t;
  karvo::test::capture_stop([&] { vm::load_NIES("b.nies", t); });
  ASSERT_EQ(t.NIS_COUNT, 1);
  EXPECT_EQ(t.NIS_VAL[9], 3.0);
}

TEST_F(Nis, FilesThatAreRefused) {
  const double p[3] = {0, 0, 0}, v[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::string good = block("NIMS(", " ) in ppm", p, v);
  put_file("empty.nims", "");
  // The length is given because the text holds zero bytes; without it the string would end after
  // its first character.
  put_file("binary.nims", std::string("\x18\0\0\0abcdefgh", 12));
  // The second block is cut before its second row: one complete tensor does not save a file that
  // ends inside the next.
  put_file("cut.nims", good + good.substr(0, good.find("  y")));
  put_file("short.nims", "NIMS( 0 0 0 ) in ppm\n  xx= 1 xy= 2\n  yx= 1 yy= 2 yz= 3\n  zx= 1 zy= 2 zz= 3\n");
  for (const char* name : {"missing.nims", "empty.nims", "binary.nims", "cut.nims", "short.nims"}) {
    vm::NisTable t;
    const auto r = karvo::test::capture_stop([&] { vm::load_NIMS(name, t); });
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_NE(r.out.find(std::string("load_NIMS: the file ") + name), std::string::npos) << r.out;
  }
  // Trying to read a file must not create it.
  EXPECT_FALSE(fs::exists("missing.nims"));
}

TEST_F(Nis, NearestPointAndTheTwoStepLimit) {
  vm::NisTable t;
  t.NIS_COUNT = 2;
  t.NIS_XYZ = {0, 0, 0, 1.5, 0, 0};
  t.NIS_VAL.assign(22, 0.0);
  t.NIS_VAL[8] = 7.0;
  t.NIS_VAL[11 + 8] = 9.0;
  // The limit of 2 DELTA = 0.5 is inclusive, so at_limit still finds the first point while beyond,
  // about 0.56 away, gets 0. middle is 0.75 from both points: out of reach with DELTA 0.25, and
  // with 0.5 a tie that the first point wins.
  const double at_limit[3] = {-0.5, 0, 0}, beyond[3] = {-0.5, 0.25, 0}, middle[3] = {0.75, 0, 0};
  EXPECT_EQ(vm::NEAR_NIS(t, at_limit, 9, 0.25), 7.0);
  EXPECT_EQ(vm::NEAR_NIS(t, beyond, 9, 0.25), 0.0);
  EXPECT_EQ(vm::NEAR_NIS(t, middle, 9, 0.25), 0.0);
  EXPECT_EQ(vm::NEAR_NIS(t, middle, 9, 0.5), 7.0);
  vm::NisTable none;
  EXPECT_EQ(vm::NEAR_NIS(none, middle, 9, 0.25), 0.0);
}

TEST_F(Nis, BucketsGiveTheScanResult) {
  std::mt19937 gen(44);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  vm::NisTable t;
  t.NIS_COUNT = 400;
  for (int p = 0; p < 400; ++p) {
    // Coordinates on a 0.25 lattice (exact in binary), with repeats, so
    // that ties and points exactly 2 DELTA away occur.
    for (int c = 0; c < 3; ++c) t.NIS_XYZ.push_back(std::round(u(gen) * 2.0) / 4.0);
    // The value encodes point and component, so a tie settled in favour of another point shows up
    // as a difference.
    for (int k = 0; k < 11; ++k) t.NIS_VAL.push_back(p + 0.01 * k);
  }
  for (double delta : {0.25, 0.1, 0.6}) {
    vm::prepare_near_nis(t, delta);
    EXPECT_FALSE(t.linear);
    int differ = 0;
    for (int n = 0; n < 20000; ++n) {
      // In x and y the queries reach out to 6 while the points end at 1.5, so the search is also
      // asked about places far outside the table.
      const double q[3] = {std::round(u(gen) * 8.0) / 4.0, std::round(u(gen) * 8.0) / 4.0, u(gen) * 2.5};
      if (vm::NEAR_NIS(t, q, 1 + n % 11, delta) != vm::NEAR_NIS_SCAN(t, q, 1 + n % 11, delta)) ++differ;
    }
    EXPECT_EQ(differ, 0) << delta;
  }
}

TEST_F(Nis, GridPointsTakeTheNearestTabulatedValue) {
  write_molecule({{"H1", 0, 0, 0, 1.0}, {"H2", 0, 0, 1.5, 1.0}}, 1);
  const double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 1.5};
  const double v1[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1}, v2[9] = {0, 0, 0, 0, 0, 0, 0, 0, 2};
  put_file("h2.nims", std::string(kBanner) + kTotals + block("NIMS(", " ) in ppm", p1, v1) +
                          block("NIMS(", " ) in ppm", p2, v2));
  const Outcome o = run({"NIMS_zz", "h2.nims", "-p", "0.25", "-x", "0", "0", "-y", "0", "0", "-z", "-1", "2.5"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " Scalar: allocated        2 shielding tensors and coordinates"));
  // The 9 is the position of zz among the components.
  EXPECT_TRUE(has_line(o.out, " NIMS  9 h2.nims"));
  // z = -1 ... 2.5: the nearest point's value, 0 beyond 2 DELTA = 0.5
  // (z = -0.5 and 2.0 still take it; 0.75 is too far from both).
  const std::vector<double> want = {0, 0, 1, 1, 1, 1, 1, 0, 2, 2, 2, 2, 2, 0, 0};
  EXPECT_EQ(vm::run_grid().SCALAR_GRID, want);
}

}  // namespace
}  // namespace velmorin_test
