// The grid writer run as a user runs it: the file's lines, the listing, and
// the stops that must leave an existing grid file alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace {

using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

std::vector<std::string> lines_of(const ScratchDir& d, const std::string& name = "grid.xyz") {
  std::ifstream in(d.file(name));
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Drops a leading BQ first, since extraction into a double would fail on it and give no numbers.
std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line.substr(line.rfind("BQ", 0) == 0 ? 2 : 0));
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

bool has(const std::string& s, const std::string& w) { return s.find(w) != std::string::npos; }

// The defaults put five points, -1 to 1 by 0.5, on each axis, hence 125 lines; z turns fastest, so
// line two differs from line one in z alone.
TEST(Torveld, DefaultGridAndListing) {
  ScratchDir d;
  const ProgramRun r = d.run_program("TORVELD", "");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> l = lines_of(d);
  ASSERT_EQ(l.size(), 125u);
  EXPECT_EQ(l[0], "     -1.00000000     -1.00000000     -1.00000000");
  EXPECT_EQ(l[1], "     -1.00000000     -1.00000000     -0.50000000");
  EXPECT_EQ(l.back(), "      1.00000000      1.00000000      1.00000000");
  // 124 is three banner lines of 31 bytes and a version line of 31, newlines included.
  EXPECT_EQ(r.out.substr(0, 124),
            "******************************\n*        3D  GRID            *\n******************************\n"
            " VERSION: 19/June/2023 - 11:03\n");
  EXPECT_TRUE(has(r.out, " 3D GRID Atomic Units\n\n  X =     -1.000     1.000   STEPX =     0.500\n"
                         "  Y =     -1.000     1.000   STEPY =     0.500\n  Z =     -1.000     1.000   STEPZ =     0.500\n"))
      << r.out;
  // The name is padded to 50 columns: 8 characters and 42 blanks. The times vary from run to run,
  // so the match ends before them.
  EXPECT_TRUE(has(r.out, "\n  Number of Points =       125\n\n  Points written on file grid.xyz" + std::string(42, ' ') +
                             "\n\n  cpu time ="))
      << r.out;
}

TEST(Torveld, OptionsShapeTheGrid) {
  // lines is both the expected length of the file and the count in the listing; a null check tests
  // no coordinates.
  struct Case {
    const char* args;
    std::size_t lines;
    std::function<void(const std::vector<std::string>&)> check;
  };
  // The x of each block of per_x lines; with the default y and z a block is 5 * 5 = 25 lines.
  auto xs = [](const std::vector<std::string>& l, std::size_t per_x) {
    std::vector<double> v;
    for (std::size_t k = 0; k < l.size(); k += per_x) v.push_back(numbers(l[k])[0]);
    return v;
  };
  const Case cases[] = {
      {"-split 0.1", 750,
       [](const std::vector<std::string>& l) {
         // Six displaced points per grid point, never the point itself.
         EXPECT_EQ(numbers(l[0]), (std::vector<double>{-1.1, -1, -1}));
         // The sixth line is the z + delta copy, the last of the first grid point's group.
         EXPECT_EQ(numbers(l[5]), (std::vector<double>{-1, -1, -0.9}));
         for (const std::string& s : l) {
           const std::vector<double> p = numbers(s);
           int on_grid = 0;
           // Grid coordinates are multiples of 0.5, so twice one is whole; 2 * -1.1 = -2.2 is not.
           // Exactly two coordinates on the grid means one was moved.
           for (double c : p) on_grid += std::fabs(c * 2 - std::round(c * 2)) < 1e-9;
           EXPECT_EQ(on_grid, 2) << s;
         }
       }},
      {"-bq", 125,
       [](const std::vector<std::string>& l) {
         for (const std::string& s : l) {
           // Two letters and three fields of 16.
           EXPECT_EQ(s.size(), 50u);
           EXPECT_EQ(s.substr(0, 2), "BQ");
         }
       }},
      {"-x 0 1 0.3", 100,
       [&](const std::vector<std::string>& l) {
         // The range is not a multiple of the step: x takes 0, 0.3, 0.6 and 0.9, and max itself is
         // not reached.
         const std::vector<double> x = xs(l, 25);
         ASSERT_EQ(x.size(), 4u);
         EXPECT_NEAR(x.back(), 0.9, 1e-8);
       }},
      {"-x 0 0.3 0.1", 100,
       [&](const std::vector<std::string>& l) {
         // 0.3 / 0.1 falls just below 3 in doubles; the fourth x is there only through the
         // tolerance in the count.
         const std::vector<double> x = xs(l, 25);
         ASSERT_EQ(x.size(), 4u);
         EXPECT_NEAR(x[3], 0.3, 1e-8);
       }},
      {"-y 2 3 0", 25, [](const std::vector<std::string>& l) { EXPECT_EQ(numbers(l[7])[1], 2); }},
      {"-z 0 1 -0.5", 0, nullptr},
      {"-split 0", 125, nullptr},
      {"-split -1 -o other.xyz", 125, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir d;
    const ProgramRun r = d.run_program("TORVELD", "", c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string name = has(c.args, "-o other.xyz") ? "other.xyz" : "grid.xyz";
    const std::vector<std::string> l = lines_of(d, name);
    EXPECT_EQ(l.size(), c.lines);
    EXPECT_TRUE(has(r.out, "  Number of Points =" + std::string(10 - std::to_string(c.lines).size(), ' ') +
                               std::to_string(c.lines) + "\n"))
        << r.out;
    // The checks index into l, so an empty file must fail on its size above, not here.
    if (c.check && !l.empty()) c.check(l);
    if (!has(c.args, "-bq")) {
      for (const std::string& s : l) EXPECT_EQ(s.size(), 48u);
    }
  }
}

// Stops exit 1 (the usage alone exits 0) and leave an existing grid file as
// it was.
TEST(Torveld, StopsLeaveTheGridFile) {
  struct Case {
    const char* args;
    int status;
    std::string message;
  };
  // The first and fourth cases pin the order of the option tests: a word taken as a value is tried
  // again as a later option. The two size cases differ: 1e18 points exceed the limit for one axis,
  // while about 1e8 on each of x and y pass it and only the product is refused.
  const Case cases[] = {
      {"-units -split 0.5", 1, " UNKNOWN UNITS (?\?\?)"},
      {"-units Atomic-Units-and-more", 1, " UNKNOWN UNITS (?\?\?)"},
      {"-x 1 0 0.5", 1, " MIN GREATER THAN MAX NOT ALLOWED   1.0000000000000000        0.0000000000000000"},
      {"-o -h", 0, "usage: "},
      {"-w 3", 1, "unknown parameter: -w" + std::string(48, ' ') + "\nunknown parameter: 3" + std::string(49, ' ') + "\nusage: "},
      {"-x 0 1", 1, "option -x: a value is missing"},
      {"-x 0 a 0.5", 1, "option -x: not a finite number: a"},
      {"-split nan", 1, "option -split: not a finite number: nan"},
      {"-x 0 1e9 1e-9", 1, "too many points along x"},
      {"-x 0 1e4 1e-4 -y 0 1e4 1e-4", 1, "too many lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir d;
    // Put there before the run, so that a write, removal or replacement shows.
    d.put("grid.xyz", "an older grid\n");
    const ProgramRun r = d.run_program("TORVELD", "", c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << r.out;
    EXPECT_FALSE(has(r.out, "Number of Points")) << r.out;
    // files() leaves out the standard streams, so equality also shows that no further file stays
    // behind.
    EXPECT_EQ(d.files(), (std::map<std::string, std::string>{{"grid.xyz", "an older grid\n"}}));
  }
  ScratchDir d;
  const ProgramRun r = d.run_program("TORVELD", "", "-h");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.out, "/TORVELD [arguments]\n-units Atomic-Units (default) or Angstroms\n-x xmin xmax STEPX (in -units)\n"
                         "-y ymin ymax STEPY (in -units)\n-z zmin zmax STEPZ (in -units)\n"
                         "-split delta raddoppia i punti +-delta/2 (in -units)\n-bq generate a Bq GRID of points\n"
                         "-o GRID FILE NAME\n-h this help\n"))
      << r.out;
}

// The unit changes the heading alone; the numbers are written as given. Equal ends with a nonzero
// step make one point per axis, thus one line.
TEST(Torveld, AngstromsAreOnlyEchoed) {
  ScratchDir d;
  const ProgramRun r = d.run_program("TORVELD", "", "-units Angstroms -x 0 0 1 -y 0 0 1 -z 0 0 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, " 3D GRID UNITS=Angstroms\n"));
  EXPECT_EQ(lines_of(d), (std::vector<std::string>{"      0.00000000      0.00000000      0.00000000"}));
}

}  // namespace
