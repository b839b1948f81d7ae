/*
 * Checks how a PRASKE command line turns into settings, and what is printed when it is refused.
 * The tests hand word lists to parse, which sets up a few atoms, runs PRASKE_OPT under
 * capture_stop and returns the stop code, the captured text and the settings. A code of -1 marks
 * accepted input, so the code is looked at before the settings. Options that act on the data
 * module are read back from the global VESPILO instead. The expected usage text is built here and
 * compared with the output character by character.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/praske/praske.h"
#include "testsupport/graph_programs.h"

namespace {

using namespace graph_programs_test;
using karvo::praske::PraskeSettings;

// What one parser run leaves behind. After a stop, s may be only partly filled, so its fields mean
// something only when code is -1.
struct Parsed {
  int code;  // -1 when the parser returned
  std::string out;
  PraskeSettings s;
};

Parsed parse(const std::vector<std::string>& args) {
  // Atoms at x -1.7 .. 0.5, y -3.4 .. 0.2, z 0 .. 2.9.
  Atoms atoms({-1.7, 0.2, 2.9, 0.5, -3.4, 0.0});
  Parsed p{};
  Args a("PRASKE", args);
  // The lambda fills p.s by reference, while the code and the text come back through r. The atoms
  // stay in scope until the return, so their data is there for the whole run.
  const auto r = karvo::test::capture_stop([&] { karvo::praske::PRASKE_OPT(a.argc(), a.argv(), p.s); });
  p.code = r.code;
  p.out = r.out;
  return p;
}

TEST(PraskeOptions, DefaultsAreTheTruncatedAtomBoxWidenedByThree) {
  const Parsed p = parse({});
  ASSERT_EQ(p.code, -1) << p.out;
  EXPECT_EQ(p.out, "");
  const PraskeSettings& s = p.s;
  // Truncation goes towards zero before the 3 is applied: x from -1.7 gives -1 and then -4, x to
  // 0.5 gives 0 and then 3, z to 2.9 gives 2 and then 5. Rounding down would give -5 here.
  EXPECT_EQ(s.X_ini, -4.0);
  EXPECT_EQ(s.X_fin, 3.0);
  EXPECT_EQ(s.Y_ini, -6.0);
  EXPECT_EQ(s.Y_fin, 3.0);
  EXPECT_EQ(s.Z_ini, -3.0);
  EXPECT_EQ(s.Z_fin, 5.0);
  EXPECT_EQ(s.X_step, 0.2);
  EXPECT_EQ(s.Y_step, 0.2);
  EXPECT_EQ(s.Z_step, 0.2);
  EXPECT_EQ(s.METH, 2);
  EXPECT_EQ(s.DIAG, 1);
  EXPECT_EQ(s.GRAPHIC_NAME, "MG");
  EXPECT_EQ(s.NPMAX, 9999);
  EXPECT_EQ(s.ITMAX, 50);
}

// Each case pairs a command line with a check of the settings it must lead to. Where the same
// words appear in both orders, the order counts: of -E and -B the later vector stands, and of
// -SRHO and -sym the later word decides DIAG.
TEST(PraskeOptions, WordsActInTableOrder) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const PraskeSettings&)> check;
  };
  const Case cases[] = {
      {{"-m", "DZ1X"}, [](const PraskeSettings& s) { EXPECT_EQ(s.METH, 1); }},
      {{"-m", "DJZ01"}, [](const PraskeSettings& s) { EXPECT_EQ(s.METH, 7); }},
      {{"-m", "GPROX"}, [](const PraskeSettings& s) { EXPECT_EQ(s.METH, 100); }},
      {{"-E", "0", "0", "1"}, [](const PraskeSettings& s) { EXPECT_EQ(s.FIELD_VEC, (std::array<double, 3>{0, 0, 1})); }},
      {{"-B", "0", "0", "1"}, [](const PraskeSettings& s) { EXPECT_EQ(s.FIELD_VEC, (std::array<double, 3>{0, 0, 1})); }},
      {{"-B", "1", "0", "0", "-E", "0", "2", "0"},
       [](const PraskeSettings& s) { EXPECT_EQ(s.FIELD_VEC, (std::array<double, 3>{0, 2, 0})); }},
      {{"-E", "0", "2", "0", "-B", "1", "0", "0"},
       [](const PraskeSettings& s) { EXPECT_EQ(s.FIELD_VEC, (std::array<double, 3>{1, 0, 0})); }},
      {{"-B", "0", "0", "0"}, [](const PraskeSettings& s) { EXPECT_EQ(s.FIELD_VEC, (std::array<double, 3>{0, 0, 0})); }},
      {{"-SRHO", "-sym"}, [](const PraskeSettings& s) { EXPECT_EQ(s.DIAG, 1); EXPECT_TRUE(s.SRHO); }},
      {{"-sym", "-SRHO"}, [](const PraskeSettings& s) { EXPECT_EQ(s.DIAG, 2); }},
      {{"-LAPL", "-FRZD", "-asym"}, [](const PraskeSettings& s) { EXPECT_TRUE(s.LAPL && s.FRZD); EXPECT_EQ(s.DIAG, 2); }},
      {{"-RO11"}, [](const PraskeSettings& s) { EXPECT_TRUE(s.RO11); EXPECT_EQ(s.DIAG, 1); }},
      {{"-q", "0"}, [](const PraskeSettings& s) { EXPECT_EQ(s.MO.NSEL, 0); EXPECT_TRUE(s.MO.MO_SEL.empty()); }},
      {{"-q", "-2", "3", "1"},
       [](const PraskeSettings& s) { EXPECT_EQ(s.MO.NSEL, -2); EXPECT_EQ(s.MO.MO_SEL, (std::vector<int>{3, 1})); }},
      // -v takes the next word; as -q comes after -v in the table, it still acts.
      {{"-v", "-q", "2", "1", "2"},
       [](const PraskeSettings& s) {
         // The word -q is no print level, so the level is 0. The same word is then read as an
         // option, with the count 2 and the orbitals 1 and 2.
         EXPECT_EQ(s.PRINT_LEVEL, 0); EXPECT_EQ(s.MO.NSEL, 2); EXPECT_EQ(s.MO.MO_SEL, (std::vector<int>{1, 2}));
       }},
      {{"-v", "autoval"}, [](const PraskeSettings& s) { EXPECT_EQ(s.PRINT_LEVEL, 1); }},
      {{"-v", "verbose"}, [](const PraskeSettings& s) { EXPECT_EQ(s.PRINT_LEVEL, 2); }},
      {{"-v", "verbosely"}, [](const PraskeSettings& s) { EXPECT_EQ(s.PRINT_LEVEL, 0); }},
      {{"-j", "DIA", "-j", "SYM"}, [](const PraskeSettings& s) { EXPECT_EQ(s.JCMP, 3); }},
      {{"-j", "PARA", "-j", "XYZ"}, [](const PraskeSettings& s) { EXPECT_EQ(s.JCMP, 1); }},
      {{"-x", "1", "-2", "0.5", "-EPS_RANK", "-1e-3"},
       [](const PraskeSettings& s) {
         // After -x the word -2 is a value and not an option, and an end below the start is
         // accepted. The rank threshold loses its sign: -1e-3 is stored as 1e-3.
         EXPECT_EQ(s.X_ini, 1.0); EXPECT_EQ(s.X_fin, -2.0); EXPECT_EQ(s.X_step, 0.5); EXPECT_EQ(s.EPSI_RANK, 1e-3);
       }},
      {{"-SCG", "0.02", "-MG", "0.03"},
       [](const PraskeSettings& s) { EXPECT_EQ(s.GRAPH_MODE, 2); EXPECT_EQ(s.GRAPH_DIST, 0.03); }},
      {{"-bckt", "-Halley", "-rgp", "0", "-crc", "0.3"},
       [](const PraskeSettings& s) {
         // -rgp accepts 0, unlike the steps and -pgm, whose zeros stop the parser in the test of
         // bad values.
         EXPECT_TRUE(s.BACKTRACK && s.HALLEY); EXPECT_EQ(s.BALL, 0.0); EXPECT_EQ(s.CROSS, 0.3);
       }},
      {{"-o", std::string(60, 'n')}, [](const PraskeSettings& s) { EXPECT_EQ(s.GRAPHIC_NAME, std::string(60, 'n')); }},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Puts the command line into the failure messages, since the check lambdas do not know which
    // arguments they belong to.
    SCOPED_TRACE(line);
    const Parsed p = parse(c.args);
    // A fatal assertion leaves the test at once, so the check below never looks at settings from a
    // parse that stopped.
    ASSERT_EQ(p.code, -1) << p.out;
    c.check(p.s);
  }
  // The switches of the data module.
  Atoms atoms({0, 0, 0});
  PraskeSettings s;
  Args a("PRASKE", {"-DM", "-vvs", "-A", "0.5", "-GRLN_N", "6", "-GRLN_Z", "2"});
  karvo::praske::PRASKE_OPT(a.argc(), a.argv(), s);
  // These options are verified through the global VESPILO, not through s: -A lands in GRCO, and
  // -DM and -vvs set two of the switches.
  const auto& V = karvo::data::VESPILO;
  EXPECT_TRUE(V.switches.USE_DM && V.switches.VERBOSE);
  EXPECT_EQ(V.params.GRCO, 0.5);
  EXPECT_EQ(V.params.GRLN_N, 6.0);
  EXPECT_EQ(V.params.GRLN_Z, 2.0);
}

// Only ever lengthens: pad("XYZ", 50) appends 47 blanks, while a string already at or over the
// width comes back whole and is not cut.
std::string pad(std::string s, std::size_t w) {
  if (s.size() < w) s.resize(w, ' ');
  return s;
}

// The order and spacing of these lines are part of the expected output, down to the two blanks
// after -EPS_GAU and -sym. A change to the parser's help must be repeated here.
const char* kUsage[] = {
    "-x X_ini X_fin X_step", "-y Y_ini Y_fin Y_step", "-z Z_ini Z_fin Z_step",
    "-eps #r criterio converg Newton-Raphson", "-EPS_RANK EPSI_RANK", "-EPS_GAU  EPSI_GAU",
    "-itm #i num max iterazioni Newton-Raphson", "-pgm #i max num punti in GS",
    "-drd #r distanza min tra punti singolari", "-crc #r dimensione croce per saddle",
    "-rgp #r raggio palle per centri", "-SCG #r distanza sella-traj x Saddle Connection Graph",
    "-MG #r distanza sella-traj x Mol. Graph RO/FRZD/JEP", "-o #s file grafico (aggiunge .3d), def=GS",
    "-smm #r scala modello molecolare (=1 raggi coov)", "-v #s tipo stampe #s: autoval, verbose",
    "-q +-N O1 O2 ... ON: +considera, -toglie dalla somma", "-qf #file legge +-N O1 O2 ...ON da file",
    "-B #r #r #r external magnetic field components", "-E #r #r #r external electric field components",
    "-j TOT | ROT/PARA | TRA/DIA | SYM | ASY", "-m #s CTOCD method: NN|CSGT|...|DZ1|...|GRLN|",
    "-O #r #r #r origin for CO and R", "-A #r GRCO variabile globale di VESPILO", "-GRLN_N #r variable",
    "-GRLN_Z #r variable", "-vvs attiva stampe vespilo", "-DM using density matrices (default MOs)",
    "-RO11 B METH O second-order correction 11-term to RHO", "-FRZD METH O force density",
    "-SRHO Spin Density Q(r)", "-JB J^B current density vector for B", "-JEP J^dE/dt current density vector for E",
    "-LAPL LAPLACIAN OF RHO", "-sym  metodo diagonalizzazione G-H per mat simmetriche",
    "-asym metodo diagonalizzazione per mat non-simmetriche", "-bckt attiva il back tracing",
    "-Halley attiva il metodo di Halley", "-h questo help"};

std::string usage_text() {
  std::string u = " uso: PRASKE [parametri opz]\n";
  // Each line gets one leading blank and is filled up to 54 characters. The -bckt line is the
  // exception and carries no trailing blanks.
  for (const char* l : kUsage) u += " " + (std::string(l) == "-bckt attiva il back tracing" ? l : pad(l, 54)) + "\n";
  return u;
}

TEST(PraskeOptions, UsageAndUnknownWords) {
  // Help wins over the unknown word: the run ends with code 0 and prints the usage alone, without
  // a line about -foo.
  Parsed p = parse({"-h", "-foo"});
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.out, usage_text());
  EXPECT_TRUE(has_line(p.out, " -bckt attiva il back tracing"));
  // A method word that matches nothing is itself the unknown word.
  p = parse({"-m", "XYZ", "-sym"});
  EXPECT_EQ(p.code, 1);
  // Only XYZ is reported. The -m before it and the -sym after it are known words and leave no line
  // of their own.
  EXPECT_EQ(p.out, " parametro sconosciuto: " + pad("XYZ", 50) + "\n" + usage_text());
  p = parse({"-x", "1", "2"});  // 2 values: the third is missing
  EXPECT_EQ(p.code, 1);
  // Each unknown word once; the x values after a lost -x are unknown too.
  p = parse({"-v", "-x", "1", "2", "3"});
  EXPECT_EQ(p.code, 1);
  for (const char* w : {"1", "2", "3"}) EXPECT_TRUE(has_line(p.out, " parametro sconosciuto: " + pad(w, 50))) << p.out;
  // Past the 50th argument nothing is looked at.
  std::vector<std::string> many(50, "-sym");
  many.push_back("-foo");
  // The word -foo is argument 51. Had it been read, the code would be 1, as for the other unknown
  // words.
  EXPECT_EQ(parse(many).code, -1);
}

TEST(PraskeOptions, BadValuesStopNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages are the whole output, so no usage text may follow them. The step 0.0e5 shows that
  // zero is judged by value and not by spelling, and -q 1001 stops on the count although no
  // orbital numbers follow it.
  const Case cases[] = {
      {{"-eps", "abc"}, " PRASKE: option -eps: not a number: abc\n"},
      {{"-itm"}, " PRASKE: missing value of option -itm\n"},
      {{"-x", "0", "1", "0"}, " PRASKE: option -x: the exploration step must not be 0\n"},
      {{"-z", "0", "1", "0.0e5"}, " PRASKE: option -z: the exploration step must not be 0\n"},
      {{"-pgm", "0"}, " PRASKE: option -pgm: the most points kept must be at least 1\n"},
      {{"-q", "1001"}, " opzione -q troppi orb_mol_occ max        1000\n"},
      {{"-q", "2", "1"}, " PRASKE: missing value of option -q\n"},
      {{"-qf", "no-such-file"}, " PRASKE: -qf file no-such-file does not exist\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    // A non-fatal check, so the remaining rows still run after a failure; the first word tells
    // which option failed.
    EXPECT_EQ(p.code, 1) << c.args[0];
    EXPECT_EQ(p.out, c.message);
  }
}

}  // namespace
