// QOFT's keyword input on a small molecule: settings, echoes, the orbital
// selection, and every stop of the input with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/data/vespilo.h"
#include "programs/qoft/tests/qoft_fixture.h"

namespace {

using namespace qoft_test;
using karvo::data::VESPILO;

// Feeds keyword input to QOFT and checks the captured listing and exit code. The fixture gives
// each test a scratch directory with a molecule of 21 occupied orbitals; run() then takes an input
// made of option lines, a blank line, the INTEGRA line, three region lines and an optional orbital
// list closed by a blank line. COST serves where the field does not matter, as it integrates the
// added constant alone and needs no response data. Several tests check only header lines, which
// are printed before the integration and so appear even when a kernel stops the run.
const std::string kCost = "INTEGRA COST ADADET 1E-3 0 100\n-1 1\n-1 1\n-1 1\n\n";

class QoftInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch directory has to be current before the molecule is written, so that the files
    // and the runs meet in the same place.
    here_ = std::make_unique<CurrentDir>(dir_.path());
    write_small_molecule(21);
  }
  karvo::test::ScratchDir dir_{"qoft"};
  // Declared after dir_ and so destroyed before it: the change of directory is over while the
  // scratch directory object still exists.
  std::unique_ptr<CurrentDir> here_;
};

// Checks the listing line by line, so the order of the lines counts too. Q -1 1 takes orbital 1
// out of the full set, which leaves 2-21. The constant is 0 here, so COST must give exactly 0 with
// zero error; the last number of the precision line is that constant.
TEST_F(QoftInput, SampleInputListing) {
  const Outcome o = run("CTOCD-CO GX 0 GY 0 GZ 0\nQ -1 1\n\nINTEGRA COST ADADET 1E-3 1000 20000 2 3\n-4 4\n-4 4\n-4 4\n\n");
  ASSERT_EQ(o.code, 0) << o.out;
  const auto l = lines_of(o.out);
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0], "*** PROGRAM QOFT: 06/JAN/2022 - 19:26");
  EXPECT_EQ(l[1], "Contributing MOs: 2-21 ");
  EXPECT_EQ(l[2], "CALCOLO INT COST    0.0000000");
  EXPECT_EQ(l[3], "METH CO    0.0000000    0.0000000    0.0000000");
  EXPECT_EQ(l[4], "J=JP+JD  via ADAptive DETerministic integration");
  EXPECT_EQ(l[5], "Xmin,Xmax=   -4.0000000    4.0000000");
  EXPECT_EQ(l[8], "min/max points and precision     1000    20000   1.000E-03   0.000E+00");
  EXPECT_EQ(l[9], "BEST INT COST      0.0000000  0.00E+00");
  EXPECT_EQ(l[10].rfind(" cpu time =", 0), 0u);
}

TEST_F(QoftInput, OptionLines) {
  // Three settings on one line, then a quote echo in capitals.
  Outcome o = run("COSTANTIN 1.0 GX 0.5 CTOCD-DZ2\n' any text\n\n" + kCost);
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_TRUE(has_line(o.out, " ANY TEXT")) << o.out;
  EXPECT_TRUE(has_line(o.out, "CALCOLO INT COST    1.0000000"));
  EXPECT_TRUE(has_line(o.out, "METH ...DZ2"));
  EXPECT_TRUE(has_line(o.out, "min/max points and precision        0      100   1.000E-03   1.000E+00"));
  double v, e;
  ASSERT_TRUE(best(o.out, "BEST INT COST", v, e)) << o.out;
  // The constant 1 over a box of volume 8 integrates to 8, and the listed result has constant
  // times volume taken off again, so only rounding may remain.
  EXPECT_LT(std::fabs(v), 1e-12 * 8);  // 8 - 8

  o = run("CTOCD-CO GX 0.5\n\nINTEGRA XI ADADET 1E-3 0 100 1 2\n-1 1\n-1 1\n-1 1\n\n");
  EXPECT_NE(o.code, 0) << o.out;  // no response data: the kernel's stop
  EXPECT_TRUE(has_line(o.out, "CALCOLO XI 1 2 000          0.0000000    0.0000000    0.0000000")) << o.out;
  EXPECT_TRUE(has_line(o.out, "METH CO    0.5000000    0.0000000    0.0000000"));
}

// The header shows the point's name and its coordinates. A centre's name looks up its position,
// while R_IX, R_IY and R_IZ set one axis each and build the name from the axes given: R_IX alone
// yields X00. R_I CO takes the gauge origin of the same line, here 1 2 -1.
TEST_F(QoftInput, PointRI) {
  struct Case {
    std::string options, header;
  } cases[] = {
      {"R_I CL", "CALCOLO SIGMA 0 0 CL           0.0000000    0.0000000    3.0000000"},
      {"R_IX 1.0", "CALCOLO SIGMA 0 0 X00          1.0000000    0.0000000    0.0000000"},
      {"R_IX 1 R_IY 2 R_IZ 3", "CALCOLO SIGMA 0 0 XYZ          1.0000000    2.0000000    3.0000000"},
      {"GX 1 GY 2 GZ -1 R_I CO", "CALCOLO SIGMA 0 0 CO           1.0000000    2.0000000   -1.0000000"},
      {"R_I H3 G_I R_I", "CALCOLO SIGMA 0 0 H3           2.0000000    0.0000000   -1.0000000"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.options + "\n\nINTEGRA SIGMA ADADET 1E-3 0 100\n-1 1\n-1 1\n-1 1\n\n");
    EXPECT_TRUE(has_line(o.out, c.header)) << c.options << "\n" << o.out;
  }
  // G_I R_I works the other way round and copies the point into the gauge origin, which the METH
  // line then shows at the position of H3.
  const Outcome g = run("R_I H3 G_I R_I\n\n" + std::string("INTEGRA J ADADET 1E-3 0 100\n-1 1\n-1 1\n-1 1\n\n"));
  EXPECT_TRUE(has_line(g.out, "METH CO    2.0000000    0.0000000   -1.0000000")) << g.out;
}

// A positive first number after Q is a count of orbitals to select, a negative one a count to
// remove: Q 2 5 6 picks 5 and 6, and Q -1 6 leaves 5. The cutoff line starts afresh, since its
// result 12-21 holds orbitals the Q lines had not selected. With neither options nor a list, all
// 21 contribute.
TEST_F(QoftInput, OrbitalSelection) {
  struct Case {
    std::string options, list, line;
  } cases[] = {
      {"Q 2 5 6\nQ -1 6", "", "Contributing MOs: 5 "},
      {"Q 2 5 6\nQ -1 6\nTOGLIE_MO_OCC_SE_E_MINORE_DI -10.5", "", "Contributing MOs: 12-21 "},
      {"", "1 2 3 5\n9 10 11 12\n", "Contributing MOs: 1-3 5 9-12 "},
      {"Q 0", "21\n", "Contributing MOs: 21 "},
      {"", "", "Contributing MOs: 1-21 "},
  };
  for (const Case& c : cases) {
    const std::string opts = c.options.empty() ? "" : c.options + "\n";
    // The list follows the third region line directly, because the region block ends by count and
    // not at a blank line. The final newline closes the list, or stands for an empty one.
    const Outcome o = run(opts + "\nINTEGRA COST ADADET 1E-3 0 100\n-1 1\n-1 1\n-1 1\n" + c.list + "\n");
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_TRUE(has_line(o.out, c.line)) << c.options << "\n" << o.out;
  }
}

// Shows how names and components are normalised before they are listed. Component 4 of RHOE
// becomes 3, and a first component of 0 or 5 for J turns the pair into 0 0. JUNK is taken as J,
// while the stops test below expects FOO to be refused.
TEST_F(QoftInput, IntegraLine) {
  struct Case {
    std::string integra, header;
  } cases[] = {
      {"INTEGRA XI_D ADADET 1E-4 1000 50000 2 3", "CALCOLO XI 2 3 000          0.0000000    0.0000000    0.0000000"},
      {"INTEGRA RHOE ADAMC 1E-3 1000 20000 4", "CALCOLO RHOE 3"},
      {"INTEGRA J ADADET 1E-3 1000 20000 0 2", "CALCOLO INT J 0 0"},
      {"INTEGRA JUNK ADADET 1E-3 1000 20000 2 3", "CALCOLO INT J 2 3"}, {"INTEGRA J ADADET 1E-3 1000 20000 5 1", "CALCOLO INT J 0 0"},
      {"INTEGRA VARTS ADADET 1E-3 1000 20000", "CALCOLO INT Var(Ts)"},
      {"INTEGRA <V^2> ADADET 1E-3 1000 20000", "CALCOLO INT <V^2>"},
      {"INTEGRA SIGTA ADAMC 1E-3 1000 20000", "CALCOLO INT sigma(Ta)"},
  };
  for (const Case& c : cases) {
    const Outcome o = run("\n" + c.integra + "\n-1 1\n-1 1\n-1 1\n\n");
    EXPECT_TRUE(has_line(o.out, c.header)) << c.integra << "\n" << o.out;
  }
  // The ending of the name selects the part of the current: _D lists JD/TRA and _P lists JP/ROT.
  const Outcome d = run("\nINTEGRA XI_D ADADET 1E-4 1000 50000 2 3\n-1 1\n-1 1\n-1 1\n\n");
  EXPECT_TRUE(has_line(d.out, "J=JD/TRA via ADAptive DETerministic integration")) << d.out;
  const Outcome p = run("\nINTEGRA ACID_P ADAMC 1E-4 1000 50000\n-1 1\n-1 1\n-1 1\n\n");
  EXPECT_TRUE(has_line(p.out, "J=JP/ROT via ADAptive Monte-Carlo integration  ")) << p.out;
}

// Equal bounds fix an axis and make the region a rectangle. The comparison has a tolerance: -2 and
// -2.0000000001 differ by 1e-10 and still count as one value, although the second is the smaller
// and would otherwise be stopped as MIN > MAX.
TEST_F(QoftInput, RegionLines) {
  struct Case {
    std::string lines;
    std::vector<std::string> expect;
  } cases[] = {
      {"-2 -2\n-1 1\n0 3\n", {"Xcostante=   -2.0000000", "Ymin,Ymax=   -1.0000000    1.0000000", "Zmin,Zmax=    0.0000000    3.0000000"}},
      {"-1 1\n-2 -2.0000000001\n0 3\n", {"Xmin,Xmax=   -1.0000000    1.0000000", "Ycostante=   -2.0000000"}},
      {"-1 1\n0 3\n0.5 0.5\n", {"Zcostante=    0.5000000"}},
  };
  for (const Case& c : cases) {
    const Outcome o = run("COSTANTIN 2\n\nINTEGRA COST ADAMC 1E-3 0 1000\n" + c.lines + "\n");
    EXPECT_EQ(o.code, 0) << o.out;
    for (const std::string& e : c.expect) EXPECT_TRUE(has_line(o.out, e)) << e << "\n" << o.out;
  }
}

TEST_F(QoftInput, StopsWithTheirMessages) {
  // Three region lines and the blank line that ends an empty orbital list. The case with orbitals
  // 3 and 40 cuts off this last newline, so that its numbers are read as the list.
  const std::string box = "-1 1\n-1 1\n-1 1\n\n";
  // The message is compared as the start of a listing line; an empty one means that only a nonzero
  // exit code is required. The MAXPTS cases sit one below the least budget: 33 and 17 for ADADET
  // with three and two varying axes, 16 and 12 for ADAMC. MINPTS above MAXPTS and a zero EPS pass
  // the input and are refused by the integrator, hence the code 1 in their message.
  struct Case {
    std::string input, message;
  } cases[] = {
      {"\nINTEGRA RHO ADADET 1E-3 0\n" + box, "no. campi <> 6 7 e 8"},
      {"\nINTEGRA RHO ADADET 1E-3 0 100 1 2 3\n" + box, "no. campi <> 6 7 e 8"},
      {"\nINTEGRA FOO ADADET 1E-3 0 100\n" + box, "INTEGRA FOO boh!"},
      {"\nINTEGRA RHO ADAPT 1E-3 0 100\n" + box, "INTEGRA RHO ADAPT 1E-3 0 boh!"},
      {"\nINTEGRA RHOE ADADET 1E-3 0 100\n" + box, "For RHOE one component is mandatory"},
      {"COSTANTIN\n\n" + kCost, "MANCA CAMPO NUMERICO"},
      {"GX 1 GRCO\n\n" + kCost, "MANCA CAMPO NUMERICO"},
      {"R_I\n\n" + kCost, "MANCA CAMPO NOME"},
      {"Q 3 1 2\n\n" + kCost, "manca campo numerico"},
      {"Q\n\n" + kCost, "manca campo numerico"},
      {"FOO 1\n\n" + kCost, " ocho:FOO opzione non nota"},
      {"'ABC\n\n" + kCost, " ocho:'ABC opzione non nota"},
      {"CTOCD-11\n\n" + kCost, " ocho:CTOCD-11 opzione non nota"},
      {"R_I NA\n\n" + kCost, " opzione R_I NA boh!"},
      {"\nINTEGRA COST ADADET 1E-3 0 100\n-1 1 2\n-1 1\n-1 1\n\n", " NO. DI CAMPI <> 2"},
      {"\nINTEGRA COST ADADET 1E-3 0 100\n3 2\n-1 1\n-1 1\n\n", " MIN > MAX NON PERMESSO"},
      {"\nINTEGRA COST ADADET 1E-3 0 100\n-1 1\n1 1\n2 2\n\n", " problemi con NDIM=           1"},
      {"\nINTEGRA COST ADADET 1E-3 0 32\n" + box, " MAXPTS<ALPHA           32 <          33"},
      {"\nINTEGRA COST ADADET 1E-3 0 16\n-1 1\n0 0\n-1 1\n\n", " MAXPTS<ALPHA           16 <          17"},
      {"\nINTEGRA COST ADAMC 1E-3 0 15\n" + box, " MAXPTS<ALPHA           15 <          16"},
      {"\nINTEGRA COST ADAMC 1E-3 0 11\n-1 1\n0 0\n-1 1\n\n", " MAXPTS<ALPHA           11 <          12"},
      {"\nINTEGRA COST ADADET 1E-3 200 100\n" + box, " numerical integration fail=           1"},
      {"\nINTEGRA COST ADADET 0 0 100\n" + box, " numerical integration fail=           1"},
      {"\nINTEGRA J ADADET 1E-3 0 100 2 0\n" + box, " QOFT: components           2           0 name no element of the tensor"},
      {"\nINTEGRA ALPHARR ADADET 1E-3 0 100 3 0\n" + box, " QOFT: components           3           0 name no element of the tensor"},
      {"Q 1 22\n\n" + kCost, " orbital          22 outside 1 to the occupied count          21"},
      {"Q -1 0\n\n" + kCost, " orbital           0 outside 1 to the occupied count          21"},
      {"\nINTEGRA COST ADADET 1E-3 0 100\n" + box.substr(0, box.size() - 1) + "3 40\n\n", " orbital          40 outside 1 to the occupied count          21"},
      {"", "QOFT: end of input before the INTEGRA line"},
      {"GX 1\n", "QOFT: end of input before the INTEGRA line"},
      {"\nINTEGRA COST ADADET 1E-3 0 100\n-1 1\n", "QOFT: end of input before the region line of y"},
      {"\nINTEGRA COST ADADET 1E-3 X 100\n" + box, " LA LINEA:"},
      {"\nINTEGRA XI ADADET 1E-3 0 100\n" + box, ""},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.input);
    if (c.message.empty())
      EXPECT_NE(o.code, 0) << c.input << "\n" << o.out;  // a kernel's stop keeps its code
    else
      EXPECT_EQ(o.code, 1) << c.input << "\n" << o.out;
    if (!c.message.empty()) {
      bool found = false;
      for (const std::string& l : lines_of(o.out))
        if (l.rfind(c.message, 0) == 0) found = true;
      EXPECT_TRUE(found) << c.message << "\n---\n" << o.out;
    }
    // A stopped run must not have listed a result, whatever the reason for the stop.
    EXPECT_EQ(line_starting(o.out, "BEST"), "") << c.input;
  }
  // The help text: 28 lines of 50 characters after the "ocho:" line.
  const Outcome h = run("FOO\n\n" + kCost);
  const auto l = lines_of(h.out);
  std::size_t at = 0;
  while (at < l.size() && l[at].rfind(" ocho:", 0) != 0) ++at;
  ASSERT_LT(at + 28, l.size() + 1);
  EXPECT_EQ(l[at + 1], " Le opzioni disponibili sono:                      ");
  EXPECT_EQ(l[at + 28], " TOGLIE_MO_OCC_SE_E_MINORE_DI cutoff MO da somme   ");
  // The help text is the end of the listing: the stop follows it, and no header or result may come
  // after.
  EXPECT_EQ(l.size(), at + 29);
}

// Selecting every second orbital leaves no neighbours to join into ranges, so each one is a block
// of its own. Indices 0, 2, ... 2000 are orbitals 1, 3, ... 2001, which makes 1001 blocks, one
// above the limit. The line gets as far as the 1000th block, orbital 1999, before the message.
TEST_F(QoftInput, SquamoBlockLimit) {
  run(kCost);  // loads the molecule
  VESPILO.counts.NOCC = 2002;
  // SEL is resized together with NOCC, since the selection is indexed up to the occupied count.
  VESPILO.mos.SEL.assign(2002, 0);
  for (int m = 0; m < 2002; m += 2) VESPILO.mos.SEL[std::size_t(m)] = 1;
  const auto o = karvo::test::capture_stop([] { karvo::qoft::print_selection(); });
  EXPECT_EQ(o.code, 1);
  const auto l = lines_of(o.out);
  ASSERT_EQ(l.size(), 4u) << o.out;
  EXPECT_EQ(l[0].rfind("Contributing MOs: 1 3 5 ", 0), 0u);
  EXPECT_EQ(l[0].substr(l[0].size() - 6), " 1999 ");
  EXPECT_EQ(l[1], " SQUAMO: too many MO blocks");
  EXPECT_EQ(l[2], " SQUAMO: actual max value is        1000");
  EXPECT_EQ(l[3], " SQUAMO: change and make");
  // Drops the altered orbital count and selection, which live in global module data and would
  // otherwise outlast this test.
  reset_modules();
}

}  // namespace
