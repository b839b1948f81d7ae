// The command line: the default settings block, the option table's cases,
// the refusals and the usage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "programs/quelt/tests/quelt_fixture.h"

namespace {

using namespace quelt_test;

// Compares the whole block line by line, so an added, missing or reordered line fails. The code -1
// means that the parser returned instead of stopping.
TEST(QueltOptions, DefaultBlock) {
  ql::QueltSettings s;
  const Outcome o = parse({}, s);
  ASSERT_EQ(o.code, -1) << o.out;
  const std::string dashes = " " + std::string(54, '-');
  const std::vector<std::string> want = {
      dashes,
      " graphic file name    -o=QLT" + std::string(47, ' '),
      " momo scale factor    -f=    0.2000",
      " magnetic field compo -B=    0.0000    0.0000    1.0000",
      " current density      -j=TOTAL",
      " method               -m=CTOCD-DZ2",
      " gri_cor_ex fil name-GCE=xxx" + std::string(47, ' '),
      " sum over MO_OCC complete",
      dashes};
  EXPECT_EQ(lines_of(o.out), want);
  // The record itself starts with 0 here; the window of 0.5 to 2.0 Angstrom is put in by the
  // parser. Exact equality holds because the same division is done on both sides.
  EXPECT_EQ(s.PAIR_DMIN, 0.5 / kBohr);
  EXPECT_EQ(s.PAIR_DMAX, 2.0 / kBohr);
  EXPECT_EQ(s.STEP, 0.1);
  EXPECT_EQ(s.GS_MARK_RADIUS, double(0.08f));
}

// Each row is one command line with its exit code, some lines that must appear in the output and
// an optional look at the settings. The listed lines need not be the whole output, and an empty
// list checks none.
TEST(QueltOptions, TableOfCases) {
  using Check = std::function<void(const ql::QueltSettings&)>;
  struct Case {
    std::vector<std::string> args;
    int code;  // -1: the parser returned
    std::vector<std::string> lines;  // printed, each a whole line
    Check check;
  };
  // One Angstrom in bohr, the unit in which the window is stored.
  const double d1 = 1.0 / kBohr;
  const std::vector<Case> cases = {
      {{"-j", "PARA"}, -1, {" current density      -j=ROT/PARA"}, [](auto& s) { EXPECT_EQ(s.JCMP, 1); }},
      {{"-j", "ROT/PARA"}, -1, {}, [](auto& s) { EXPECT_EQ(s.JCMP, 1); }},
      {{"-j", "DIA"}, -1, {" current density      -j=TRA/DIA"}, [](auto& s) { EXPECT_EQ(s.JCMP, 2); }},
      {{"-j", "XX"}, -1, {}, [](auto& s) { EXPECT_EQ(s.JCMP, 0); }},
      {{"-j", "SYM"}, 1, {" current density      -j=unknown"}, nullptr},
      {{"-m", "CO", "-g", "1", "2", "3"}, -1,
       {" method               -m=CO", " coord common origin  -g=    1.0000    2.0000    3.0000"},
       [](auto& s) { EXPECT_EQ(s.METH, 0); }},
      {{"-m", "COXY"}, -1, {}, [](auto& s) { EXPECT_EQ(s.METH, 0); }},
      {{"-m", "DJZ01"}, -1, {" method               -m=CTOCD-DJZ01"}, [](auto& s) { EXPECT_EQ(s.METH, 7); }},
      {{"-m", "DJZ1"}, -1, {" method               -m=CTOCD-DJZ1"}, [](auto& s) { EXPECT_EQ(s.METH, 5); }},
      {{"-m", "GRLN"}, -1, {" method                -m=CTOCD-GRLN    5.0000    1.3333"}, nullptr},
      {{"-m", "XYZ"}, 1, {" parametro sconosciuto: XYZ" + std::string(47, ' '), " -h this help" + std::string(42, ' ')},
       nullptr},
      {{"-B", "0", "0", "2"}, -1, {" magnetic field compo -B=    0.0000    0.0000    1.0000"},
       [](auto& s) { EXPECT_EQ(s.B_DIR, (std::array<double, 3>{0.0, 0.0, 1.0})); }},
      {{"-d", "1.0"}, -1, {}, [d1](auto& s) { EXPECT_EQ(s.PAIR_DMIN, d1); }},
      {{"-d", "-1.0", "-D", "-1.0"}, -1, {}, [d1](auto& s) {
         // The sign is dropped: -1.0 and 1.0 give the same bound.
         EXPECT_EQ(s.PAIR_DMIN, d1);
         EXPECT_EQ(s.PAIR_DMAX, d1);
       }},
      {{"-o", "-h"}, 0, {" -h this help" + std::string(42, ' ')}, [](auto& s) { EXPECT_EQ(s.GRAPHIC_NAME, "-h"); }},
      {{"-o", "out/benzene.run"}, -1, {}, [](auto& s) { EXPECT_EQ(s.GRAPHIC_NAME, "out/benzene.run"); }},
      {{"-q", "-2", "5", "6"}, -1, {" MOs deleted from sum   =    2   5   6"},
       [](auto& s) {
         // The sign of the count is kept, since it marks the list as orbitals to leave out, while
         // its size says how many numbers follow. Here -2 takes 5 and 6.
         EXPECT_EQ(s.MO_COUNT, -2);
         EXPECT_EQ(s.MO_LIST, (std::vector<int>{5, 6}));
       }},
      {{"-q", "0"}, -1, {" sum over MO_OCC complete"}, nullptr},
      {{"-q", "12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, -1,
       {" MOs in the sum         =   12   1   2   3   4   5   6   7   8   9  10  11",
        std::string(32, ' ') + "  12"},
       nullptr},
      {{"-q", "1001"}, 1, {" -q option too many MO_OCC max        1000"}, nullptr},
      {{"-ACID", "-TRT"}, 1, {" VARianze del CDT e scalari del CDT", " non possono stare assieme"}, nullptr},
      {{"-AVT", "-TRV"}, 1, {" VARianze del VT e scalari del VT", " non possono stare assieme"}, nullptr},
      {{"-VART", "-SIGTA"}, -1, {" Property sigma(Ta)"}, [](auto& s) { EXPECT_EQ(s.KVAR, -4); }},
      {{"-DETV"}, -1, {" Property DetV"}, nullptr},
      {{"-nj2", "-vvs"}, -1, {},
       [](auto& s) {
         // -nj2 takes the next word as its value whatever it is, so -vvs is used up and the
         // verbose switch stays off. As the last word it is refused for lack of a value.
         EXPECT_EQ(s.NUM_JAC_POINTS, 2);
         EXPECT_FALSE(karvo::data::VESPILO.switches.VERBOSE);
       }},
      {{"-nj4", "-o", "name"}, -1, {}, [](auto& s) {
         // Unlike -nj2, this option takes no value: -o is still read as an option and receives its
         // name.
         EXPECT_EQ(s.NUM_JAC_POINTS, 4);
         EXPECT_EQ(s.GRAPHIC_NAME, "name");
       }},
      {{"-GS", "1.5", "1", "-2", "-rgs", "0.1"}, -1,
       {" max num. iter NewRap -igs=   50", " max num. punti stagn -pgs= 1000",
        " dist min tra punstag -dgs=0.1000E+00", " raggio punti stagina -rgs=    0.1000"},
       [](auto& s) {
         EXPECT_TRUE(s.GS_SEARCH);
         EXPECT_EQ(s.GS_BOX_FACTOR, 1.5);
         EXPECT_EQ(s.GS_DRAW_BOX, 1);
         // The width was typed as -2 and is stored without its sign.
         EXPECT_EQ(s.GS_EDGE_WIDTH, 2.0);
       }},
      {{"-I", "-3", "-a", "0", "-v"}, -1,
       {" piani di integrazione atomici", " opzione contributi verdi attiva",
        " integra tutto il piano cross section"},
       [](auto& s) { EXPECT_EQ(s.FRAME_WIDTH, -3.0); }},
      {{"-FICS1", "1", "2", "3"}, -1, {" FICS   1  1.000000000  2.000000000  3.000000000  0.0  0.0"}, nullptr},
      {{"-nocd", "-l", "1", "-x", "-4", "1"}, -1, {}, [](auto& s) {
         // Three stored values differ from the words typed or the defaults: drawing is switched
         // off, -l 1 is held as 2 and the width -4 as 4. The shift keeps its value.
         EXPECT_FALSE(s.CONTOUR_DRAW);
         EXPECT_EQ(s.LEVELS, 2);
         EXPECT_EQ(s.X_WIDTH, 4.0);
         EXPECT_EQ(s.X_SHIFT, 1.0);
       }},
      // Words of the other program are unknown here.
      {{"-CA", "f"}, 1, {" parametro sconosciuto: -CA" + std::string(47, ' ')}, nullptr},
      {{"-conto"}, 1, {" parametro sconosciuto: -conto" + std::string(44, ' ')}, nullptr},
      // Refusals.
      {{"-B", "0", "0", "0"}, 1, {" OPZ_QUELT: option -B: the field vector must not be zero"}, nullptr},
      {{"-p", "0"}, 1, {" OPZ_QUELT: option -p: the search step must not be 0"}, nullptr},
      {{"-pgs", "0"}, 1, {" OPZ_QUELT: option -pgs: the number of stagnation points must not be 0"}, nullptr},
      {{"-f", "abc"}, 1, {" OPZ_QUELT: option -f: not a number: abc"}, nullptr},
      {{"-g", "1", "2"}, 1, {" OPZ_QUELT: missing value of option -g"}, nullptr},
      {{"-nj2"}, 1, {" OPZ_QUELT: missing value of option -nj2"}, nullptr},
      {{"-qf", "no-such-list"}, 1, {}, nullptr},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    // Adds the command line to any failure message, as all rows share the same checks.
    SCOPED_TRACE(label);
    // The parser also sets switches in the shared modules, which a new settings record does not
    // clear. Without the reset one row could change the result of the next.
    reset_modules();
    ql::QueltSettings s;
    const Outcome o = parse(c.args, s);
    // A non-fatal check, so one wrong row does not hide the rows after it.
    EXPECT_EQ(o.code, c.code) << o.out;
    for (const std::string& l : c.lines) EXPECT_TRUE(has_line(o.out, l)) << "[" << l << "]\n" << o.out;
    // The look at the settings also runs after a stop. With -o -h the parser ends with code 0, and
    // the name must still be "-h".
    if (c.check) c.check(s);
  }
  // The last row's switches must not reach the next test.
  reset_modules();
}

TEST(QueltOptions, UsageText) {
  ql::QueltSettings s;
  const Outcome o = parse({"-h"}, s);
  EXPECT_EQ(o.code, 0);
  const std::vector<std::string> l = lines_of(o.out);
  ASSERT_EQ(l.size(), 15u) << o.out;
  EXPECT_EQ(l[0], " usage: QUELT [ parameters ]        ");
  // One blank, then the text filled up to 54 characters. "-h this help" has 12, so 42 blanks
  // follow, as in the table above. A text longer than 54 would make the subtraction wrap round.
  auto padded = [](std::string t) { return " " + t + std::string(54 - t.size(), ' '); };
  EXPECT_EQ(l[1], padded("-vvs verbose printing loading data"));
  EXPECT_EQ(l[11], padded("-GCE STRING external grid file name"));
  EXPECT_EQ(l[14], padded("-h this help"));
}

TEST_F(QueltScratch, MoListFile) {
  // The first number is the count, with the same sign rule as -q, and the orbitals follow. The
  // temporary stream closes at the end of the statement, so the file is complete before the parser
  // opens it.
  std::ofstream("mo.txt") << "-2\n3\n4\n";
  // Promises three orbitals and holds two, which must be refused with the file's name in the
  // message.
  std::ofstream("short.txt") << "3\n1\n2\n";
  ql::QueltSettings s;
  Outcome o = parse({"-qf", "mo.txt"}, s);
  EXPECT_EQ(o.code, -1) << o.out;
  EXPECT_TRUE(has_line(o.out, " MOs deleted from sum   =    2   3   4")) << o.out;
  o = parse({"-qf", "short.txt"}, s);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("short.txt"), std::string::npos) << o.out;
  o = parse({"-qf", "missing.txt"}, s);
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find("missing.txt"), std::string::npos) << o.out;
  // Looking for a list that is not there must not create an empty file of that name.
  EXPECT_FALSE(std::filesystem::exists("missing.txt"));
}

}  // namespace
