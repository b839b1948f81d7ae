/*
 * Checks the option parser by calling DUNVEX_OPT inside the test process on made-up atoms, without
 * searching for any points. Each call goes through parse, which catches a stop and hands back its
 * code, the printed text and the settings. The tests cover the defaults, the effect of single
 * words and of repeated ones, and the refusals with their exact messages. The parser also writes
 * to the shared VESPILO data, so parse sets or reads there what the settings do not hold.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/dunvex/dunvex.h"
#include "testsupport/graph_programs.h"

namespace {

using namespace graph_programs_test;
using karvo::dunvex::DunvexSettings;

// The settings are filled in place, so after a stop they hold whatever had been parsed up to then.
// The 2D flag is kept apart because -2D writes it to VESPILO and not to the settings.
struct Parsed {
  int code;  // -1 when the parser returned
  std::string out;
  DunvexSettings s;
  bool due_d;  // of the data module
};

Parsed parse(const std::vector<std::string>& args, bool unrestricted = false) {
  // The atoms have to exist before DUNVEX_OPT runs, since the default box is computed from them:
  // one at (-1.7, 0.2, 2.9) and one at (0.5, -3.4, 0.0).
  Atoms atoms({-1.7, 0.2, 2.9, 0.5, -3.4, 0.0});
  // Set on each call, so the choice of one test does not carry over into the next; only -spin
  // looks at it here.
  karvo::data::VESPILO.counts.UNR = unrestricted;
  Parsed p{};
  Args a("DUNVEX", args);
  const auto r = karvo::test::capture_stop([&] { karvo::dunvex::DUNVEX_OPT(a.argc(), a.argv(), p.s); });
  p.code = r.code;
  p.out = r.out;
  // DUNVEX_OPT does not clear this flag itself, yet the case after -2D expects it to be false
  // again.
  p.due_d = karvo::data::VESPILO.params.DUE_D;
  return p;
}

TEST(DunvexOptions, DefaultsAndTheMoLine) {
  const Parsed p = parse({});
  ASSERT_EQ(p.code, -1) << p.out;
  EXPECT_EQ(p.out, "| sum over MO_OCC = full\n");
  const DunvexSettings& s = p.s;
  // The expected box fits coordinates cut towards zero and then moved outwards by 3: the lowest x,
  // -1.7, gives -1 and then -4, and the highest z, 2.9, gives 2 and then 5.
  EXPECT_EQ(s.XMIN, -4.0);
  EXPECT_EQ(s.XMAX, 3.0);
  EXPECT_EQ(s.YMIN, -6.0);
  EXPECT_EQ(s.YMAX, 3.0);
  EXPECT_EQ(s.ZMIN, -3.0);
  EXPECT_EQ(s.ZMAX, 5.0);
  EXPECT_EQ(s.ZSTP, 0.2);
  EXPECT_EQ(s.ITMAX, 15);
  EXPECT_EQ(s.BFIELD, (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(s.PRINT_LEVEL, 1);
  EXPECT_EQ(s.LGS_LIST, "XX");
  EXPECT_EQ(s.SGS_NAME, "XX");
  EXPECT_EQ(s.GRAPHIC_NAME, "SG");
  EXPECT_EQ(s.EPSI_GAU, 1e-7);

  // The count is printed four wide and each orbital three wide, which gives the runs of blanks in
  // the expected text.
  Parsed q = parse({"-q", "3", "1", "2", "3"});
  EXPECT_EQ(q.out, "| sum over MO_OCC =   3  1  2  3\n");
  // Seventeen orbitals are one more than a row holds, the shortest list that needs a second row.
  std::vector<std::string> args = {"-q", "17"};
  for (int k = 1; k <= 17; ++k) args.push_back(std::to_string(k));
  q = parse(args);
  EXPECT_EQ(q.out,
            "| sum over MO_OCC =  17  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16\n" + std::string(19, ' ') +
                " 17\n");
}

TEST(DunvexOptions, WordsActInTableOrder) {
  // One command line, a check on the settings it gives, and the expected 2D flag, false unless
  // stated.
  struct Case {
    std::vector<std::string> args;
    std::function<void(const DunvexSettings&)> check;
    bool due_d = false;
  };
  // Doubles are compared exactly on purpose. In the case 3 0 -4 the length is exactly 5, and 3 / 5
  // rounds to the same double as the literal 0.6. The pairs with -hz and -stepB show that the
  // later word wins, whichever of the two it is.
  const Case cases[] = {
      {{"-x", "5", "-5"}, [](const DunvexSettings& s) { EXPECT_EQ(s.XMIN, -5.0); EXPECT_EQ(s.XMAX, 5.0); }},
      {{"-z", "-1", "2"}, [](const DunvexSettings& s) { EXPECT_EQ(s.ZMIN, -1.0); EXPECT_EQ(s.ZMAX, 2.0); }},
      {{"-B", "0", "0", "2"}, [](const DunvexSettings& s) { EXPECT_EQ(s.BFIELD, (std::array<double, 3>{0, 0, 1})); }},
      {{"-B", "3", "0", "-4"},
       [](const DunvexSettings& s) { EXPECT_EQ(s.BFIELD, (std::array<double, 3>{0.6, 0, -0.8})); }},
      {{"-stepB", "0.3", "-hz", "-0.5"}, [](const DunvexSettings& s) { EXPECT_EQ(s.ZSTP, 0.5); }},
      {{"-hz", "0.5", "-stepB", "-0.3"}, [](const DunvexSettings& s) { EXPECT_EQ(s.ZSTP, 0.3); }},
      {{"-hx", "-0.4", "-hy", "0.3"}, [](const DunvexSettings& s) { EXPECT_EQ(s.XSTP, 0.4); EXPECT_EQ(s.YSTP, 0.3); }},
      {{"-j", "DIA", "-j", "SYM"}, [](const DunvexSettings& s) { EXPECT_EQ(s.JCMP, 2); }},
      {{"-j", "ROT", "-j", "ASY"}, [](const DunvexSettings& s) { EXPECT_EQ(s.JCMP, 1); }},
      {{"-m", "DZ1X"}, [](const DunvexSettings& s) { EXPECT_EQ(s.METH, 1); }},
      {{"-ftp"}, [](const DunvexSettings& s) { EXPECT_EQ(s.CURRENT_KIND, -1); }},
      {{"-nj2"}, [](const DunvexSettings& s) { EXPECT_EQ(s.CURRENT_KIND, 2); }},
      {{"-nj4"}, [](const DunvexSettings& s) { EXPECT_EQ(s.CURRENT_KIND, 4); }},
      {{"-lgs", "XX"}, [](const DunvexSettings& s) { EXPECT_EQ(s.LGS_LIST, "XX"); }},
      {{"-lgs", "a.gs-b.gs", "-sgs", std::string(80, 's')},
       [](const DunvexSettings& s) { EXPECT_EQ(s.LGS_LIST, "a.gs-b.gs"); EXPECT_EQ(s.SGS_NAME, std::string(80, 's')); }},
      {{"-por", "0.02", "-f", "0", "-v", "2", "-crc", "-0.1"},
       [](const DunvexSettings& s) {
         // The negative cross size must keep its sign, because the plot reads it as a request for
         // dots; -f 0 is likewise a valid value.
         EXPECT_EQ(s.POR, 1); EXPECT_EQ(s.POR_DIST, 0.02); EXPECT_EQ(s.FAT, 0.0); EXPECT_EQ(s.PRINT_LEVEL, 2);
         EXPECT_EQ(s.CROSS, -0.1);
       }},
      {{"-2D"}, [](const DunvexSettings&) {}, true},
      {{"-g", "1", "2", "3", "-itm", "7", "-pgm", "5", "-drd", "0.2", "-eps", "1e-9"},
       [](const DunvexSettings& s) {
         EXPECT_EQ(s.GAUGE_ORIGIN, (std::array<double, 3>{1, 2, 3})); EXPECT_EQ(s.ITMAX, 7); EXPECT_EQ(s.SPMAX, 5);
         EXPECT_EQ(s.DMIN, 0.2); EXPECT_EQ(s.EPSI, 1e-9);
       }},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Names the command line in a failure message, as all cases share the same checks.
    SCOPED_TRACE(line);
    const Parsed p = parse(c.args);
    ASSERT_EQ(p.code, -1) << p.out;
    EXPECT_EQ(p.out, "| sum over MO_OCC = full\n");  // -j SYM says nothing
    c.check(p.s);
    EXPECT_EQ(p.due_d, c.due_d);
  }
  // Kept out of the table because it needs unrestricted data. The axis 0 2 0 must come back with
  // length 1, in the field that otherwise holds the magnetic field.
  const Parsed spin = parse({"-spin", "0", "2", "0"}, true);
  ASSERT_EQ(spin.code, -1) << spin.out;
  EXPECT_EQ(spin.s.CURRENT_KIND, -2);
  EXPECT_EQ(spin.s.BFIELD, (std::array<double, 3>{0, 1, 0}));
}

// Fills up with blanks and leaves a longer string uncut.
std::string pad(std::string s, std::size_t w) {
  if (s.size() < w) s.resize(w, ' ');
  return s;
}

// A second copy of the usage text, compared character by character, so a change to the option list
// in the program has to be repeated here.
const char* kUsage[] = {
    "-o STRING graphic file name, do not add .3d", "-f FAT molecular model scale factor",
    "-ftp strong B current density", "-spin QA spin current density for Quantization Axis",
    "-g GX GY GZ gauge origin (a.u.)", "-B BX BY BZ magnetic field components", "-j TOT | ROT/PARA | TRA/DIA",
    "-m CO|DZx|PZx|GRRO|GPRO|GRLN|CSGT|BS|BCP", "-A GRRO/GPRO variable", "-GRLN_N GRLN_N variable",
    "-GRLN_Z GRLN_Z variable", "-q +-N O1 O2 ... ON: +add,-del MOs from the sum",
    "-qf file reads +-N O1 O2 ...ON from file", "-vvs attiva stampe vespilo", "-h this help",
    "-2D set J parallel to B to zero (pseudo-SG)", "-x XMIN XMAX  window size along x (au)",
    "-y YMIN YMAX  window size along y (au)", "-z ZMIN ZMAX  window size along z (au)",
    "-hx XSTP  exploration step for x  (au)", "-hy YSTP  exploration step for y  (au",
    "-hz ZSTP  exploration step for z  (au)", "-stepB VAL updates ZSTP along B direction",
    "-eps EPSI Newton-Raphson minimum criterion", "-EPS_RANK EPSI_RANK", "-EPS_GAU  EPSI_GAU",
    "-nj2 Jacobian of the current numerical 2-pnt formula", "-nj4 Jacobian of the current numerical 4-pnt formula",
    "-itm ITMAX Newton-Raphson max iterations", "-pgm SPMAX Stagnation Graphic max points",
    "-drd DMIN minimum distance among singulatities", "-sgs STRING stagnation graph saving file (XX=nosave)",
    "-lgs S1-S2-...Sn: stag-graph reading files (XX=noread)", "-crc S size saddle crosses (S<0 dots)",
    "-rgp R dots-radius for centers (and saddles)", "-por D saddle connection graph d=SP-trajectory dist.",
    "-v set verbose printing to 0(min), 1(SG-point), 2(max)"};

// The blank at the start of each line belongs to what lprint prints; the "| sum over" line has
// none because it goes through fput. Padding to 54 means that trailing blanks count too.
std::string usage_text() {
  std::string u = " usage: DUNVEX [parameters]\n";
  for (const char* l : kUsage) u += " " + pad(l, 54) + "\n";
  return u;
}

TEST(DunvexOptions, UsageRefusalsAndBadValues) {
  Parsed p = parse({"-h"});
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.out, usage_text());
  // The three numbers belong to -B and must not be reported. Both unknown words are, each 50 wide,
  // and the usage text follows once with status 1.
  p = parse({"-B", "0", "0", "1", "-foo", "-bar"});
  EXPECT_EQ(p.code, 1);
  EXPECT_EQ(p.out, " unkown parameter: " + pad("-foo", 50) + "\n unkown parameter: " + pad("-bar", 50) + "\n" +
                       usage_text());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Unlike an unknown word, a bad value stops at once: the output is the single message with no
  // usage text after it. The -spin case runs with restricted data, so its valid axis is never
  // read. In the -q case the count alone is refused, before any orbital number is given.
  const Case cases[] = {
      {{"-spin", "0", "0", "1"}, " spin CD not possible, not unrestricted wfx\n"},
      {{"-B", "0", "0", "0"}, " DUNVEX: option -B: the vector must not be zero\n"},
      {{"-B", "0", "0"}, " DUNVEX: missing value of option -B\n"},
      {{"-hx", "0"}, " DUNVEX: option -hx: the exploration step must not be 0\n"},
      {{"-stepB", "-0.0"}, " DUNVEX: option -stepB: the exploration step must not be 0\n"},
      {{"-pgm", "-3"}, " DUNVEX: option -pgm: the most points kept must be at least 1\n"},
      {{"-x", "1", "x"}, " DUNVEX: option -x: not a number: x\n"},
      {{"-q", "1001"}, " -q option too many MO_OCC max        1000\n"},
      {{"-qf", "no-such-file"}, " DUNVEX: -qf file no-such-file does not exist\n"},
  };
  for (const Case& c : cases) {
    p = parse(c.args);
    EXPECT_EQ(p.code, 1) << c.args[0];
    EXPECT_EQ(p.out, c.message);
  }
  // Unrestricted data lets -spin past its first refusal, so that the check on a zero axis is
  // reached.
  p = parse({"-spin", "0", "0", "0"}, true);
  EXPECT_EQ(p.code, 1);
  EXPECT_EQ(p.out, " DUNVEX: option -spin: the vector must not be zero\n");
}

}  // namespace
