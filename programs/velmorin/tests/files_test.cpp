/*
 * Checks what the driver reads and writes: the binary grid file, the EXTERNAL property that loads
 * one, and the cube file. Grid files come either from a run with -svcb or from write_grid, which
 * can also make files whose header and contents disagree. Cube files are read back by read_cube
 * from their text layout alone. Results are judged by exit code, printed lines, the grid left in
 * vm::run_grid() and the bytes on disk, including files that must stay untouched.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "programs/velmorin/tests/velmorin_fixture.h"
#include "runtime/format.h"
#include "runtime/unitfile.h"

namespace velmorin_test {
namespace {

namespace rt = karvo::rt;

class Files : public InScratch {
 protected:
  void SetUp() override {
    InScratch::SetUp();
    // Two atoms with charges 6 and 1. The cube test expects these charges and coordinates in the
    // file header.
    write_molecule({{"C1", 0.4, -2.7, 0.1, 6.0}, {"H2", 1.9, 2.7, -1.0, 1.0}}, 2);
  }
};

// A grid file written here, value v(i, j, k) in the loop order.
void write_grid(const std::string& name, double lo, double hi, double step, int n, const std::string& title,
                const std::function<double(int, int, int)>& v, int nvalues = -1) {
  rt::UnitFile u = rt::UnitFile::open(79, name, rt::OpenStatus::Unknown);
  rt::RecordWriter w;
  // One header record: the same limits for the three axes, the step, three counts and a title
  // field of 79 characters. The counts are written as given, not derived from the box, so a caller
  // can make them disagree.
  w.r8(lo).r8(hi).r8(lo).r8(hi).r8(lo).r8(hi).r8(step).i4(n).i4(n).i4(n).chars(title, 79);
  u.write(w);
  int written = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // A negative nvalues writes the full grid. Otherwise the records stop after that many: 26
        // for a grid of 27 points leaves the file one value short.
        if (nvalues >= 0 && written++ >= nvalues) continue;
        // The writer is emptied first, so each value becomes a record of its own.
        w.clear();
        w.r8(v(i, j, k));
        u.write(w);
      }
  u.close();
}

TEST_F(Files, PointCounts) {
  EXPECT_EQ(vm::axis_count(-5, 5, 0.25), 41);
  // Equal limits give one point, and so does an upper limit less than 1e-4 below the lower one. An
  // upper limit more than a whole step below gives 0, and so does one far below, not a negative
  // count.
  EXPECT_EQ(vm::axis_count(2, 2, 0.3), 1);
  EXPECT_EQ(vm::axis_count(2, 2 - 0.99e-4, 0.3), 1);
  EXPECT_EQ(vm::axis_count(2, 2 - 1.01e-4 - 0.3, 0.3), 0);
  EXPECT_EQ(vm::axis_count(2, -7, 0.3), 0);
  const Outcome o = run({"RHO", "-x", "1", "0", "-p", "0.5", "-y", "-3", "3", "-z", "1", "1"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " dimensione parallelepipedo =   0 *  13 *   1"));
  EXPECT_TRUE(has_line(o.out, "                []"));
  EXPECT_TRUE(has_line(o.out, " integrale .... =  0.00000E+00 au "));
  // With no points nothing updates the extremes, so their starting values are printed: a huge
  // minimum and its negative as maximum.
  EXPECT_TRUE(has_line(o.out, " Cube min value..............  3.00000E+16"));
  EXPECT_TRUE(has_line(o.out, " Cube max value.............. -3.00000E+16"));
}

TEST_F(Files, SavedGridReadsBackThroughExternal) {
  Outcome o = run({"RHO", "-x", "-5", "5", "-y", "-5", "5", "-z", "-5", "5", "-svcb", "rho grid.bin"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " Cubo salvato su rho grid.bin"));
  // The header takes 7 * 8 + 3 * 4 + 79 = 147 bytes plus 8 for its record markers. Each of the 41
  // * 41 * 41 = 68921 values takes 8 bytes plus 8 of markers.
  EXPECT_EQ(fs::file_size("rho grid.bin"), 155u + 68921u * 16u);
  // Copied before the second run replaces the grid.
  const std::vector<double> grid = vm::run_grid().SCALAR_GRID;
  const std::string dims = line_with(o.out, " dimensione parallelepipedo =");
  const std::string integral = line_with(o.out, " integrale .... =");
  EXPECT_EQ(dims, " dimensione parallelepipedo =  41 *  41 *  41");
  o = run({"EXTERNAL", "rho grid.bin", "-svcb", "copy.bin"});
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " Load scalar from file rho grid.bin"));
  EXPECT_TRUE(has_line(o.out, " Scalar = Electron density"));
  EXPECT_TRUE(has_line(o.out, " Scalar: From external file"));
  EXPECT_EQ(line_with(o.out, " dimensione parallelepipedo ="), dims);
  EXPECT_EQ(line_with(o.out, " integrale .... ="), integral);
  EXPECT_EQ(vm::run_grid().SCALAR_GRID, grid);
  // Saving a loaded grid must reproduce the file byte for byte, title and box included.
  EXPECT_EQ(text_of("copy.bin"), text_of("rho grid.bin"));
}

TEST_F(Files, NanValuesBecomeZeroAndLeaveTheExtremes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Without the hole the values run from 1 at i = k = 0 to 4 at i = k = 2, and the middle point
  // would be 2.5.
  write_grid("nan.grid", 0, 1, 0.5, 3, "with a hole", [&](int i, int j, int k) {
    return (i == 1 && j == 1 && k == 1) ? nan : 1.0 + i + 0.5 * k;
  });
  const Outcome o = run({"EXTERNAL", "nan.grid", "-svcb", "copy.grid"});
  ASSERT_EQ(o.code, 0) << o.out;
  const vm::Grid& g = vm::run_grid();
  EXPECT_EQ(g.SCALAR_GRID[g.at(1, 1, 1)], 0.0);
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) sum += (i == 1 && j == 1 && k == 1) ? 0.0 : 1.0 + i + 0.5 * k;
  // The other 26 values add up to 67.5 - 2.5 = 65, and times the cell volume 0.125 that gives
  // 8.125.
  EXPECT_EQ(line_with(o.out, " integrale .... ="),
            karvo::rt::ff("(A, ES13.5, 1X, A)", " integrale .... =", sum * 0.125, "au ").substr(0, 34));
  // A minimum of 1 shows that the zero put in place of the NaN is not counted among the extremes.
  EXPECT_TRUE(has_line(o.out, " Cube min value..............  1.00000E+00"));
  EXPECT_TRUE(has_line(o.out, " Cube max value..............  4.00000E+00"));
  vm::Grid back;
  std::string title;
  vm::read_grid_file("copy.grid", back, title);
  // The saved copy holds the zero as well; a NaN in either grid would make this comparison fail.
  EXPECT_EQ(back.SCALAR_GRID, g.SCALAR_GRID);
  EXPECT_EQ(title, "with a hole" + std::string(68, ' '));
}

TEST_F(Files, ExternalFilesThatAreRefused) {
  write_grid("short.grid", 0, 1, 0.5, 3, "t", [](int, int, int) { return 1.0; }, 26);
  // From 0 to 1 in steps of 0.25 there are 5 points, but the header says 3.
  write_grid("counts.grid", 0, 1, 0.25, 3, "t", [](int, int, int) { return 1.0; });
  write_grid("step.grid", 0, 1, 0.0, 3, "t", [](int, int, int) { return 1.0; });
  // Every value on the plane i = 2 is infinite. The file itself is well formed, so it is the
  // integral that stops the run.
  write_grid("inf.grid", 0, 1, 0.5, 3, "t", [](int i, int, int) { return i == 2 ? HUGE_VAL : 1.0; });
  put_file("junk.grid", "not a grid file at all, just some text that is long enough for a header record...."
                        "................................................................................");
  // An earlier save under the name given to -svcb. A refused run must stop before it opens this
  // file for writing.
  put_file("keep.bin", "an older save");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"EXTERNAL", "none.grid"}, "the grid file none.grid does not exist"},
      {{"EXTERNAL", "short.grid", "-svcb", "keep.bin"}, "short.grid holds fewer values than its 3 x 3 x 3 points"},
      {{"EXTERNAL", "counts.grid"}, "counts.grid holds point counts that do not agree with its box"},
      {{"EXTERNAL", "step.grid"}, "step.grid holds a grid step that is not positive"},
      {{"EXTERNAL", "junk.grid"}, "junk.grid does not begin with a grid header"},
      {{"EXTERNAL", "inf.grid", "-svcb", "keep.bin"}, "the integral of t is not finite"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.code, 1) << c.args[1];
    EXPECT_NE(o.out.find(c.message), std::string::npos) << c.args[1] << "\n" << o.out.substr(o.out.size() > 300 ? o.out.size() - 300 : 0);
    EXPECT_EQ(text_of("keep.bin"), "an older save");
  }
}

TEST_F(Files, LongTitlesCannotBeSaved) {
  // One character more than the title field of the grid file can hold.
  const std::string name(80, 'n');
  put_file(name, "NIMS(     0.000000000     0.000000000     0.000000000 ) in ppm\n"
                 "  xx=     1.000000000  xy=     2.000000000  xz=     3.000000000\n"
                 "  yx=     4.000000000  yy=     5.000000000  yz=     6.000000000\n"
                 "  zx=     7.000000000  zy=     8.000000000  zz=     9.000000000\n");
  Outcome o = run({"NIMS_zz", name, "-svcb", "long.bin", "-p", "1"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("longer than the 79 characters"), std::string::npos) << o.out;
  // The refusal has to come before the generation of the grid is announced. The same property
  // without -svcb runs normally below, since the limit belongs to the file and not to the title.
  EXPECT_EQ(o.out.find("Cube generation"), std::string::npos);
  EXPECT_FALSE(fs::exists("long.bin"));
  o = run({"NIMS_zz", name, "-p", "1"});
  EXPECT_EQ(o.code, 0) << o.out;
}

// A cube file read back by its own layout: header, atoms, values.
struct Cube {
  int natom = 0, n[3] = {0, 0, 0};
  double origin[3] = {0, 0, 0}, step = 0;
  // Five columns for each atom: the atomic number, a second number that is 0 here, then x, y and
  // z.
  std::vector<std::array<double, 5>> atoms;
  std::vector<double> values;
  std::vector<std::size_t> widths;  // values on each value line
};

Cube read_cube(const std::string& name) {
  std::istringstream in(text_of(name));
  Cube c;
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, " Cube file generated by VELMORIN");
  std::getline(in, line);
  // This replaces the size line just read, which the test checks separately; the counts are parsed
  // from the third line.
  std::getline(in, line);
  std::istringstream(line) >> c.natom >> c.origin[0] >> c.origin[1] >> c.origin[2];
  for (int a = 0; a < 3; ++a) {
    std::getline(in, line);
    double d[3];
    std::istringstream(line) >> c.n[a] >> d[0] >> d[1] >> d[2];
    // Each axis line holds a step vector along its own axis, so component a is the step. The value
    // kept is that of the last axis.
    c.step = d[a];
  }
  for (int a = 0; a < c.natom; ++a) {
    std::getline(in, line);
    std::array<double, 5> r{};
    std::istringstream(line) >> r[0] >> r[1] >> r[2] >> r[3] >> r[4];
    c.atoms.push_back(r);
  }
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::size_t k = 0;
    // Counts the values of this line while collecting them, so the line breaks can be tested as
    // well as the numbers.
    for (double v; s >> v; ++k) c.values.push_back(v);
    c.widths.push_back(k);
  }
  return c;
}

TEST_F(Files, CubeFileHeaderAtomsAndValueLines) {
  // Loads the molecule written in SetUp, whose atoms go into the cube header.
  karvo::data::carica();
  vm::Grid g;
  g.XMIN = -1.5, g.YMIN = 0.25, g.ZMIN = 2.0, g.DELTA = 0.5;
  g.NX = 2, g.NY = 3, g.NZ = 7;
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 2; ++i) g.SCALAR_GRID.push_back(1e-3 * (i + 1) * (j - 1) * (k + 2));
  // The factor j - 1 makes the values negative, zero and positive in turn, so signs and exact
  // zeros are both covered.
  std::istringstream yes("y\n");
  // The trailing blanks of the name must be dropped: the file is sample.cub.
  const auto r = karvo::test::capture_stop([&] { EXPECT_TRUE(vm::write_cube_file("sample   ", g, yes)); });
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "write file: sample.cub? y/n");
  EXPECT_EQ(lines[1].substr(0, 11), " Cube Av = ");
  const auto file = lines_of(text_of("sample.cub"));
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file[1], " cube size =   2 *   3 *   7");
  EXPECT_EQ(file[2], "   2   -1.500000    0.250000    2.000000");
  EXPECT_EQ(file[3], "   2    0.500000    0.000000    0.000000");
  EXPECT_EQ(file[5], "   7    0.000000    0.000000    0.500000");
  EXPECT_EQ(file[6], "   6    0.000000    0.400000   -2.700000    0.100000");
  const Cube c = read_cube("sample.cub");
  EXPECT_EQ(c.n[0], 2);
  EXPECT_EQ(c.n[2], 7);
  EXPECT_EQ(c.step, 0.5);
  ASSERT_EQ(c.atoms.size(), 2u);
  EXPECT_EQ(c.atoms[1], (std::array<double, 5>{1, 0, 1.9, 2.7, -1.0}));
  // The seven values along z are split into five and two, and each (i, j) pair starts a new line:
  // 2 * 3 pairs give 12 lines.
  const std::vector<std::size_t> five_two = {5, 2, 5, 2, 5, 2, 5, 2, 5, 2, 5, 2};
  EXPECT_EQ(c.widths, five_two);
  ASSERT_EQ(c.values.size(), 42u);
  std::size_t p = 0;
  double sum = 0.0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 7; ++k) {
        const double v = g.SCALAR_GRID[g.at(i, j, k)];
        // The average is compared digit by digit as printed, so the terms are added in the order
        // of the file, k fastest. Another order could round differently.
        sum += v;
        // The file keeps fewer digits than a double, hence the relative tolerance. Where the value
        // is 0 it must read back as exactly 0.
        EXPECT_NEAR(c.values[p++], v, 1e-8 * std::fabs(v));
      }
  EXPECT_EQ(lines[1], karvo::rt::ld("Cube Av = ", sum / 42.0).substr(0, lines[1].size()));

  // An existing file: "n", an empty line and the end of input leave it.
  const std::string before = text_of("sample.cub");
  for (const char* answer : {"n\n", "\n", "", "N\n"}) {
    std::istringstream in(answer);
    const auto o = karvo::test::capture_stop([&] { EXPECT_FALSE(vm::write_cube_file("sample", g, in)); });
    EXPECT_EQ(o.out, "overwrite file: sample.cub? y/n\n");
    EXPECT_EQ(text_of("sample.cub"), before);
  }
  vm::Grid empty;
  // A longer answer with a capital Y also counts as consent.
  std::istringstream y("Yes\n");
  const auto e = karvo::test::capture_stop([&] { EXPECT_TRUE(vm::write_cube_file("empty", empty, y)); });
  // The average over no points is printed as 0, not as the NaN that 0 / 0 would give.
  EXPECT_EQ(lines_of(e.out)[1], " Cube Av =    0.0000000000000000     ");
  // Two title lines, the origin line, three axis lines and two atoms make 8, with no value lines
  // after them.
  EXPECT_EQ(lines_of(text_of("empty.cub")).size(), 8u);
}

}  // namespace
}  // namespace velmorin_test
