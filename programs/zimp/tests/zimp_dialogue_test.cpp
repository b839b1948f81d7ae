// ZIMP's dialogue on water: the settings and their field counts, the end of
// the run, the help, the reloads and the commands whose values are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "programs/zimp/tests/zimp_fixture.h"

namespace {

using namespace zimp_test;

// The water files are built once per process, inside the first call of ChainFiles::water(). A
// failed chain stops each test of this fixture before its body and shows the log of the program
// that failed.
class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ChainFiles::water().ok()) << ChainFiles::water().log(); }
};

// Returns the first line that starts with the prefix, or an empty string. A setting missing from a
// block therefore shows up as a mismatch with the expected text and needs no check of its own.
std::string line_of(const std::vector<std::string>& block, const std::string& prefix) {
  for (const std::string& l : block)
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

TEST_F(Dialogue, SettingsReachTheStateBlock) {
  struct Case {
    std::string script;
    std::vector<std::string> lines;  // of the last state block
  };
  // The values show how fields are read. CTOCD 2.9 is cut to 2, B is scaled to unit length (3,0,4
  // has length 5, hence 0.6 0 0.8), and 2ENT3* is reverse Polish for 6. For Q, a positive count
  // selects just the orbitals that follow, a negative one removes them from the current selection,
  // and 0 leaves all five on. Numbers past the announced count are ignored: Q -2 5 2 9 drops 5 and
  // 2 and never looks at 9.
  const Case cases[] = {
      {"", {"Q =  1  1  1  1  1", "CTOCD =     1", "GRCO  =    -0.0748000", "GRLN_N=     5.0000000",
            "GRLN_Z=     1.3333333", "JTERM =     0", "CO    =     0.0000000    0.0000000    0.0000000",
            "B     =     0.0000000    0.0000000    1.0000000", "MIN   =     1.0000000    1.0000000    1.0000000",
            "MAX   =     1.0000000    1.0000000    1.0000000", "STEP  =     1.0000000", "H     =     0.0001000",
            "DERIV =     F", "R2D   =     F", "ALFA  =     2.0000000", "VERBO =     F", "DENSI =     F",
            "GR XXXX compute the grid and write it on XXXX file", "E to exit"}},
      {"ctocd 3\n", {"CTOCD =     3"}},
      {"CTOCD 2.9\n", {"CTOCD =     2"}},
      {"CTOCD 1501\n", {"CTOCD =  1501"}},
      {"B 0 0 2\n", {"B     =     0.0000000    0.0000000    1.0000000"}},
      {"B 3,0,4\n", {"B     =     0.6000000    0.0000000    0.8000000"}},
      {"Q 2 1 3\n", {"Q =  1  0  1  0  0"}},
      {"Q 2 1 3\nQ -1 3\n", {"Q =  1  0  0  0  0"}},
      {"Q 0 9\n", {"Q =  1  1  1  1  1"}},
      {"Q -2 5 2 9\n", {"Q =  1  0  1  1  0"}},
      {"DERIV\n", {"DERIV =     T"}},
      {"DERIV\nDERIV\n", {"DERIV =     F"}},
      {"R2D\n", {"R2D   =     T"}},
      {"GRCO 0.5\nGRLN_N 2ENT3*\nGRLN_Z -1\n", {"GRCO  =     0.5000000", "GRLN_N=     6.0000000", "GRLN_Z=    -1.0000000"}},
      {"JTERM 2\nALFA 1.25\nH 1E-3\n", {"JTERM =     2", "ALFA  =     1.2500000", "H     =     0.0010000"}},
      {"CO 1 2 3\nMIN -1 -2 -3\nMAX 4 5 6\nSTEP 0.25\n",
       {"CO    =     1.0000000    2.0000000    3.0000000", "MIN   =    -1.0000000   -2.0000000   -3.0000000",
        "MAX   =     4.0000000    5.0000000    6.0000000", "STEP  =     0.2500000"}},
      // wrong field counts and unknown words change nothing
      {"CTOCD\nCTOCD 1 2\nB 1 2\nMIN 1\nMAX 1 2 3 4\nSTEP\nH 1 2\nDERIV 1\nR2D 2\nF\nFOO 3\nQ 1\nCTOCDX 4\n",
       {"CTOCD =     1", "B     =     0.0000000    0.0000000    1.0000000", "MIN   =     1.0000000    1.0000000    1.0000000",
        "MAX   =     1.0000000    1.0000000    1.0000000", "STEP  =     1.0000000", "H     =     0.0001000",
        "DERIV =     F", "R2D   =     F", "Q =  1  1  1  1  1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ZimpDir d(ChainFiles::water());
    // The appended E ends the run without evaluating, so the last block shows the state after the
    // whole script. With the empty script that is the block of defaults.
    const auto r = d.zimp(c.script + "E\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto blocks = state_blocks(r.out);
    ASSERT_FALSE(blocks.empty());
    // Eight characters cover the label and its equals sign, enough to tell GRLN_N from GRLN_Z. On
    // a Q line they also take in the first flag, so a wrong first flag finds no line and is
    // compared as an empty string.
    for (const std::string& l : c.lines) EXPECT_EQ(line_of(blocks.back(), l.substr(0, 8)), l) << r.out;
    // Setting commands must not start an evaluation, so no tensor line may appear.
    EXPECT_EQ(between_blocks(r.out).find("Jp,Jd,J"), std::string::npos);
  }
}

TEST_F(Dialogue, EndOfTheRun) {
  ZimpDir d(ChainFiles::water());
  // E with more fields ends the run; nothing after it is read.
  auto r = d.zimp("CTOCD 2\nE 1 2 3\nCTOCD 4\n");
  EXPECT_EQ(r.status, 0);
  auto blocks = state_blocks(r.out);
  // A block is printed before each read: one ahead of CTOCD 2 and one ahead of E. A third would
  // mean that the loop went on past E.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(line_of(blocks[1], "CTOCD"), "CTOCD =     2");
  auto l = lines_of(r.out);
  EXPECT_EQ(l.front(), "Program ZIMP - Jun 07, 2022 - 17:51");
  EXPECT_EQ(l.back().rfind(" cpu time =", 0), 0u) << l.back();
  // The times vary from run to run, so only the layout is checked: two fields of 12 characters,
  // their labels and the 4 characters of the closing " sec".
  EXPECT_EQ(l.back().size(), std::string(" cpu time =").size() + 12 + std::string(" sec, elapsed time =").size() + 12 + 4);
  // End of input without E ends it the same way.
  r = d.zimp("CTOCD 2\nDERIV");
  EXPECT_EQ(r.status, 0);
  blocks = state_blocks(r.out);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(line_of(blocks[2], "DERIV"), "DERIV =     T");
  EXPECT_EQ(lines_of(r.out).back().rfind(" cpu time =", 0), 0u);
  r = d.zimp("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(state_blocks(r.out).size(), 1u);
}

TEST_F(Dialogue, HelpHasItsTwentyLines) {
  ZimpDir d(ChainFiles::water());
  const auto r = d.zimp("?\nF\n");
  ASSERT_EQ(r.status, 0);
  // With the state blocks and the timing line taken out, what remains is the banner and whatever
  // the commands printed.
  const std::vector<std::string> printed = lines_of(without_time(between_blocks(r.out)));
  const std::vector<std::string> help = {
      " F                   -> esce dal calcolo",
      " Q +-n n1 n1 ......  -> mette toglie MOs",
      " CTOCD -4/-3..0/1/2..-> metodo di calcolo",
      " CO O_x O_y O_z      -> common origin coordinates",
      " B B_x B_y B_z       -> mag-field components",
      " MIN XMIN YMIN ZMIN  -> vertice basso parallelepipedo",
      " MAX XMAX YMAX ZMAX  -> vertice alto parallelepipedo",
      " STEP                -> passo di esplorazione",
      " H                   -> delta per calcolo derivate",
      " DERIV               -> vero/falso calcolo derivate",
      " R2D                 -> vero/falso scrive file R2D",
      " ACCA                -> valori xacca, yacca, zacca",
      " GR file             -> scrive griglia di CDT su file",
      " AACID  KVAR         -> varianza KVAR del CDT",
      " OJSCAL KVAR         -> scalari  KVAR del CDT",
      " AAVT KVAR           -> varianza KVAR di vorticity-CDT",
      " OVSCAL KVAR         -> scalari  KVAR di vorticity-CDT",
      " JB                  -> J^B=CDT * B",
      " linea vuota         -> esegue il calcolo",
      " ?                   -> visualizza questo help",
  };
  ASSERT_EQ(printed.size(), 21u);  // the banner, then the help once (F prints nothing)
  EXPECT_EQ(std::vector<std::string>(printed.begin() + 1, printed.end()), help);
}

// Each refused value prints its line and leaves the state as it was; the
// dialogue goes on to the next command.
TEST_F(Dialogue, RefusedValuesChangeNothing) {
  struct Case {
    std::string command, message;
  };
  // A Q list is taken whole or not at all: in Q 2 1 6 the valid orbital 1 is dropped along with
  // the 6. Orbital 0 is refused in a removal too, since the numbers count from 1.
  const Case cases[] = {
      {"Q 3 1 2", " Q: 3 orbital numbers announced, 2 given; the selection is unchanged"},
      {"Q 2 1 6", " Q: orbital 6 is not among the 5 occupied orbitals; the selection is unchanged"},
      {"Q -1 0", " Q: orbital 0 is not among the 5 occupied orbitals; the selection is unchanged"},
      {"AACID", " AACID: the KVAR field is missing; no map is computed"},
      {"OJSCAL", " OJSCAL: the KVAR field is missing; no map is computed"},
      {"AAVT", " AAVT: the KVAR field is missing; no map is computed"},
      {"OVSCAL", " OVSCAL: the KVAR field is missing; no map is computed"},
      {"GR", " GR: the file name is missing; no grid is written"},
      {"B 0 0 0", " B: the field direction has no finite length; B is unchanged"},
      {"STEP 0", " STEP: the step must be greater than 0; STEP is unchanged"},
      {"STEP -0.5", " STEP: the step must be greater than 0; STEP is unchanged"},
      {"H 0", " H: the derivative step must be finite and not 0; H is unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ZimpDir d(ChainFiles::water());
    const auto before = d.files();
    // The script first moves Q, B and STEP off their defaults, so a refusal that reset them
    // instead of keeping them would be noticed. CTOCD 3 afterwards proves that the loop still
    // takes commands.
    const auto r = d.zimp("Q 2 2 4\nB 0 1 0\nSTEP 0.5\n" + c.command + "\nCTOCD 3\n");
    EXPECT_EQ(r.status, 0) << r.out;
    const auto blocks = state_blocks(r.out);
    // One block at the start and one after each of the five commands. Block 3 follows the three
    // settings and block 4 the refused command, so the two must be identical.
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[4], blocks[3]);
    EXPECT_EQ(line_of(blocks[5], "CTOCD"), "CTOCD =     3");
    const std::vector<std::string> printed = lines_of(without_time(between_blocks(r.out)));
    ASSERT_EQ(printed.size(), 2u) << r.out;
    EXPECT_EQ(printed[1], c.message);
    // Compares the directory before and after, so that a refused GR or map command cannot leave a
    // file behind.
    EXPECT_EQ(d.files(), before);
  }
}

TEST_F(Dialogue, MalformedNumberStops) {
  ZimpDir d(ChainFiles::water());
  const auto r = d.zimp("CTOCD 2\nMIN 1 2X 3\nCTOCD 4\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(" LA LINEA:\n MIN 1 2X 3\n CARATTERE NON RICONOSCIUTO\n"), std::string::npos) << r.out;
  // The blocks before CTOCD 2 and before MIN are printed. The stop comes while MIN is being read,
  // so CTOCD 4 is never reached.
  EXPECT_EQ(state_blocks(r.out).size(), 2u);
}

// Codes 12 and 13 run with alpha = 1 and leave the module's GRCO as set.
TEST_F(Dialogue, GrcoStaysAsSetAfterCode12) {
  ZimpDir d(ChainFiles::water());
  // MIN equal to MAX gives a box of a single point, and the empty line runs the evaluation on it.
  // That point accounts for the nine tensor lines counted below.
  const auto r = d.zimp("GRCO 0.5\nCTOCD 12\nMIN 0.5 0.5 0.5\nMAX 0.5 0.5 0.5\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count_prefix(r.out, "Jp,Jd,J"), 9);
  EXPECT_EQ(line_of(state_blocks(r.out).back(), "GRCO"), "GRCO  =     0.5000000");
}

// VERBO reloads with the loader's summary and resets the selection;
// DENSI reloads on the density-matrix route, whose tensors are those of
// the orbital route.
TEST_F(Dialogue, Reloads) {
  ZimpDir d(ChainFiles::water());
  // Q 1 2 announces one orbital, number 2, so the selection differs from the default and its reset
  // by the reload can be seen.
  auto r = d.zimp("Q 1 2\nVERBO\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto blocks = state_blocks(r.out);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(line_of(blocks[1], "Q ="), "Q =  0  1  0  0  0");
  EXPECT_EQ(line_of(blocks[2], "Q ="), "Q =  1  1  1  1  1");
  EXPECT_EQ(line_of(blocks[2], "VERBO"), "VERBO =     T");
  EXPECT_NE(between_blocks(r.out).find("MODULE VESPILO"), std::string::npos) << r.out;

  const std::string box = "MIN -0.5 0.25 0.75\nMAX 0.5 0.75 1.25\nSTEP 0.5\n";
  for (const char* meth : {"0", "1", "2", "3", "4"}) {
    SCOPED_TRACE(meth);
    const auto mo = d.zimp(std::string("CTOCD ") + meth + "\n" + box + "\n");
    // Same method and box as the run before, with DENSI placed ahead of the empty line so that the
    // reload is done before the evaluation.
    const auto dm = d.zimp(std::string("CTOCD ") + meth + "\n" + box + "DENSI\n\n");
    ASSERT_EQ(dm.status, 0) << dm.out;
    EXPECT_EQ(line_of(state_blocks(dm.out).back(), "DENSI"), "DENSI =     T");
    std::vector<std::string> a, b;
    for (const std::string& l : lines_of(mo.out))
      if (l.rfind("Jp,Jd,J", 0) == 0) a.push_back(l);
    for (const std::string& l : lines_of(dm.out))
      if (l.rfind("Jp,Jd,J", 0) == 0) b.push_back(l);
    ASSERT_EQ(a.size(), 12u * 9u);  // 3 x 2 x 2 points
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      // Skipping 7 characters steps over the "Jp,Jd,J" label and leaves five numbers, of which the
      // last three are compared. A tolerance is used because the two routes reach the values by
      // different arithmetic.
      const auto x = numbers(a[k], 7), y = numbers(b[k], 7);
      ASSERT_EQ(x.size(), 5u);
      ASSERT_EQ(y.size(), 5u);
      for (int e = 2; e < 5; ++e) EXPECT_NEAR(x[e], y[e], 1e-9) << a[k] << "\n" << b[k];
    }
  }
}

// 41 occupied orbitals: the state block's "Q =" line holds 25 flags, the
// next ones 15 each after 3 blanks; the grid file's selection 26 a line.
TEST(Selection, LongListsWrap) {
  namespace fx = karvo::data::fixtures;
  karvo::test::ScratchDir d("zimpq");
  {
    // The fixture writers take no directory and write to the current one, so it is switched to the
    // scratch directory and put back before ZIMP runs.
    const fs::path old = fs::current_path();
    fs::current_path(d.path());
    fx::Molecule m;
    m.centres = {{"O1", 0, 0, 0, 8}, {"H2", 0, 1.4, -0.9, 1}, {"H3", 0, -1.4, -0.9, 1}};
    // 41 is 25 + 15 + 1, so the state block has to wrap twice and its third line holds a single
    // flag.
    const int n = 41;
    // The first three functions sit on one centre each and the others on the oxygen. The exponents
    // grow by 0.25, so no two primitives on a centre are equal.
    for (int k = 0; k < n; ++k) {
      const fx::Centre& c = m.centres[std::size_t(k < 3 ? k : 0)];
      m.prims.push_back({c.x, c.y, c.z, 0.5 + 0.25 * k, 1.0});
      m.basis.push_back({k < 3 ? k + 1 : 1, 1, k + 1, k + 1});
    }
    m.nmotot = m.nocc = n;
    for (int k = 1; k <= n; ++k) {
      fx::Mo mo{double(-k), "OCCUPATO", {}};
      // Unit coefficients: orbital k is basis function k alone.
      for (int mu = 1; mu <= n; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.0);
      m.mos.push_back(mo);
    }
    // Lower triangle of the density matrix, row by row with the diagonal included: 41 * 42 / 2 =
    // 861 values.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0);
    fx::write_fort3(m);
    fx::write_fort11(m);
    fs::current_path(old);
  }
  // no first-order data: a box without points, the preamble alone
  const auto r = d.run_program("ZIMP", "Q -3 2 26 41\nMIN 1 1 1\nMAX 0 0 0\nGR G\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto blocks = state_blocks(r.out);
  ASSERT_EQ(blocks.size(), 5u);
  // The expected text for a range of orbitals, three characters per flag, with 0 for the removed
  // ones.
  auto flags = [](int from, int to) {
    std::string t;
    for (int k = from; k <= to; ++k) t += (k == 2 || k == 26 || k == 41) ? "  0" : "  1";
    return t;
  };
  EXPECT_EQ(blocks[1][0], "Q =" + flags(1, 25));
  EXPECT_EQ(blocks[1][1], "   " + flags(26, 40));
  EXPECT_EQ(blocks[1][2], "   " + flags(41, 41));
  EXPECT_EQ(blocks[1][3], "CTOCD =     1");
  const auto g = lines_of(text_of(d.file("G")));
  const auto at = std::find(g.begin(), g.end(), "MO in the sum:");
  ASSERT_NE(at, g.end());
  // The lines around the heading are checked by position, so an extra or missing line in the
  // preamble fails here. At 26 flags a line, orbital 26 now closes the first line and 27 to 41
  // fill the second.
  EXPECT_EQ(*(at - 1), "N. OCC. MOs =   41");
  EXPECT_EQ(*(at + 1), flags(1, 26));
  EXPECT_EQ(*(at + 2), flags(27, 41));
  EXPECT_EQ(*(at + 3), "CTOCD =   1  F");
  EXPECT_EQ(*(at + 4), "Number of atoms =    3");
}

}  // namespace
