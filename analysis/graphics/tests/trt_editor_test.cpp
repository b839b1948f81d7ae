// The start-list editor: its commands, the start file written and read back,
// and the refusals that leave the state as it was.
#include "analysis/graphics/trt_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/trtparams.h"

namespace karvo::graphics {
namespace {

using graphics_test::Dialogue;
using graphics_test::scripted;

// Runs the editor alone. The end of the script ends the editing, and a code of -1 means it
// returned without a stop.
Dialogue edit(const std::string& script) { return scripted(script, [] { EDIT_TRT(); }); }

// Fixture for the editor. The list persists from one edit call to the next, while the parameters
// go back to their defaults at every call, so cases clear the list themselves when they want a
// fresh one.
class EditTrt : public ::testing::Test {
 protected:
  void SetUp() override { clear_trt_start_list(); }
  void TearDown() override {
    clear_trt_start_list();
    reset_trt_params();
  }
  const TrtStartList& t = TRT_START_LIST;
  graphics_test::InDir dir;
};

TEST_F(EditTrt, StepRescalesCountsAndRefusesZeroOrOverflow) {
  // The counts are multiplied by 0.01 over the new step: 500 * 0.01 / 0.001 = 5000 and 20 becomes
  // 200.
  edit("I 1 0 0 1 20 500\nH 0.001\n");
  EXPECT_EQ(t.MPT[0], 5000);
  EXPECT_EQ(t.KDEL[0], 200);
  EXPECT_DOUBLE_EQ(TRT_PARAMS.H, 0.001);

  clear_trt_start_list();
  edit("I 1 0 0 1 20 500\nH 0.01\n");
  EXPECT_EQ(t.MPT[0], 500);
  // The sign of the step is dropped, and the factor 0.01 / 0.02 halves 500 and 20.
  edit("H -0.02\n");
  EXPECT_EQ(t.MPT[0], 250);
  EXPECT_EQ(t.KDEL[0], 10);
  EXPECT_DOUBLE_EQ(TRT_PARAMS.H, 0.02);

  // The refusals keep H and the counts; the listing after shows H unchanged.
  for (const char* bad : {"H 0\n", "H 1e-12\n"}) {
    clear_trt_start_list();
    // H 0.002 first brings the counts to 2500 and 100. A step of 1e-12 would then ask for 2.5e13
    // steps, more than an int holds, so the whole command is refused and no count is changed.
    const Dialogue d = edit(std::string("I 1 0 0 1 20 500\nH 0.002\n") + bad);
    EXPECT_EQ(d.code, -1);
    EXPECT_TRUE(d.has("refused")) << bad;
    EXPECT_DOUBLE_EQ(TRT_PARAMS.H, 0.002) << bad;
    EXPECT_EQ(t.MPT[0], 2500) << bad;
    EXPECT_EQ(t.KDEL[0], 100) << bad;
  }
}

TEST_F(EditTrt, InsertDeleteAndGenerate) {
  // The first line is entered with 0 and -1, which are replaced by 1 and 15. The C range from 3 to
  // 1 is empty, but the command still drops the line whose budget is 0, and the third line moves
  // up to index 1.
  const Dialogue d = edit("I 0 0 0 0 -1 100\nI 1 0 0 2 3 0\nI 2 0 0 3 4 7\nC 3 1\n");
  ASSERT_EQ(t.NTRT, 2);  // the line with MPT 0 went, no other was marked
  EXPECT_EQ(t.NPL[0], 1);
  EXPECT_EQ(t.KDEL[0], 15);
  EXPECT_EQ(t.MPT[0], 100);
  EXPECT_EQ(t.X0[1], 2.0);
  EXPECT_TRUE(d.has("    1    0.000000    0.000000    0.000000  1    15       100\n"));

  clear_trt_start_list();
  edit("I 1 0 0 1 0 1\nI 2 0 0 1 0 2\nI 3 0 0 1 0 3\nC 2 2\n");
  ASSERT_EQ(t.NTRT, 2);
  EXPECT_EQ(t.MPT[0], 1);
  EXPECT_EQ(t.MPT[1], 3);

  clear_trt_start_list();
  edit("I 1 0 0 2 5 9\nG 4 3 1\nG 1 3 1\nG 2 4 1\nG 2 3 9\nh 0.01\nI 1 2 3\n");
  ASSERT_EQ(t.NTRT, 4);
  const double want[3][2] = {{0, 1}, {-1, 0}, {0, -1}};
  for (int i = 1; i < 4; ++i) {
    // The rotated coordinates come from sines and cosines, so they are compared with a tolerance.
    EXPECT_NEAR(t.X0[i], want[i - 1][0], 1e-9);
    EXPECT_NEAR(t.Y0[i], want[i - 1][1], 1e-9);
    EXPECT_EQ(t.Z0[i], 0.0);
    EXPECT_EQ(t.NPL[i], 2);
    EXPECT_EQ(t.KDEL[i], 5);
    EXPECT_EQ(t.MPT[i], 9);
  }
  EXPECT_DOUBLE_EQ(TRT_PARAMS.H, 0.001);
}

TEST_F(EditTrt, FullListIgnoresInsertAndGenerate) {
  // Filled directly, since only the limit matters here; the last add that fits succeeds and the
  // next returns false.
  for (int i = 0; i < TrtStartList::MAX_LINES; ++i) ASSERT_TRUE(add_trt_start(i, 0, 0, 1, 0, 1));
  EXPECT_FALSE(add_trt_start(0, 0, 0, 1, 0, 1));
  edit("I 1 1 1 1 1 1\nG 2 3 1\n");
  EXPECT_EQ(t.NTRT, TrtStartList::MAX_LINES);
}

TEST_F(EditTrt, HelpPromptAndEndOfInput) {
  // The script has no line end after the question mark, so an unfinished last line must be read
  // too. The help takes indices 8 to 21.
  const Dialogue d = edit("?");
  const auto v = d.lines();
  // Seven parameter lines, the prompt, the help, the listing again, the prompt.
  ASSERT_EQ(v.size(), 7u + 1 + 14 + 7 + 1);
  EXPECT_EQ(v[0], "  0.10000E-02 passo di integrazione");
  EXPECT_EQ(v[6], "  0.10000E-01 criterio connessione traiettorie");
  EXPECT_EQ(v[7], " H v|D v|E v|L v|B v|S v|I xyz nkm|C ij|G jni|R|W|?");
  EXPECT_EQ(v[8], " H:cambia passo di integrazione in v");
  EXPECT_EQ(v[19], "   linee  | punto di partenza della linea i");
  EXPECT_EQ(v[20], " R:legge da file pnt_ini_trt.txt");
  EXPECT_EQ(v[21], " W:salva su file pnt_ini_trt.txt");
}

TEST_F(EditTrt, ParametersTakeAbsoluteValuesExceptN) {
  // The values are exact in binary, which allows plain equality. N keeps its sign, and D with two
  // numbers is ignored, so D stays at 0.5.
  edit("D -0.5\nE -0.25\nL -2\nB -3\nS -4\nN -0.125\nD 1 2\n");
  EXPECT_EQ(TRT_PARAMS.D, 0.5);
  EXPECT_EQ(TRT_PARAMS.E, 0.25);
  EXPECT_EQ(TRT_PARAMS.L, 2.0);
  EXPECT_EQ(TRT_PARAMS.B, 3.0);
  EXPECT_EQ(TRT_PARAMS.S, 4.0);
  EXPECT_EQ(TRT_PARAMS.N, -0.125f);
  // The next call starts from the defaults again.
  edit("");
  EXPECT_EQ(TRT_PARAMS.D, 0.01);
}

TEST_F(EditTrt, FieldThatIsNotANumberStops) {
  // A word, a fraction where a whole number belongs, a letter in a range and a count above
  // 2147483647 are all handled alike: a stop, not a skipped command.
  for (const char* s : {"H abc\n", "I 1 0 0 1.5 0 1\n", "C 1 x\n", "I 1 0 0 1 0 99999999999\n"}) {
    const Dialogue d = edit(s);
    EXPECT_EQ(d.code, 1) << s;
    EXPECT_TRUE(d.has("is not a number")) << d.out;
  }
}

TEST_F(EditTrt, WriteThenReadRestoresToTheDigitsWritten) {
  // With an empty list W writes no file at all.
  edit("W\n");
  EXPECT_FALSE(std::filesystem::exists(TRT_START_FILE));
  const Dialogue w =
      edit("H 0.00123456789\nD 0.0234567\nE 3.45678e-3\nL 0.456789\nB 0.0567891\nS 1.5\nN 0.00678912\n"
           "I 0.1234567 -2.3456789 3.0000004 2 7 123\nI -1 0 1e-7 3 0 -5000\nW\n");
  EXPECT_TRUE(w.has(" scritte           2  traiettorie su pnt_ini_trt.txt"));
  const auto f = graphics_test::lines_of(TRT_START_FILE);
  // Seven parameters, then one record for each of the two starts.
  ASSERT_EQ(f.size(), 9u) << graphics_test::text_of(TRT_START_FILE);
  EXPECT_EQ(f[0], "  0.12346E-02 passo di integrazione");
  EXPECT_EQ(f[7], "    0.123457   -2.345679    3.000000  2     7       123");
  clear_trt_start_list();
  const Dialogue r = edit("R\n");
  EXPECT_TRUE(r.has(" lette           2  traiettorie da pnt_ini_trt.txt")) << r.out;
  // What comes back is the rounded text, five significant digits for the parameters and six
  // decimals for the coordinates. Hence 0.00123456789 returns as 0.0012346 and a Z0 of 1e-7 as 0.
  EXPECT_EQ(TRT_PARAMS.H, 0.12346e-2);
  EXPECT_EQ(TRT_PARAMS.D, 0.23457e-1);
  EXPECT_EQ(TRT_PARAMS.E, 0.34568e-2);
  EXPECT_EQ(TRT_PARAMS.L, 0.45679);
  EXPECT_EQ(TRT_PARAMS.B, 0.56789e-1);
  EXPECT_EQ(TRT_PARAMS.S, 1.5);
  EXPECT_EQ(TRT_PARAMS.N, 0.67891e-2f);
  ASSERT_EQ(t.NTRT, 2);
  EXPECT_EQ(t.X0[0], 0.123457);
  EXPECT_EQ(t.Y0[0], -2.345679);
  EXPECT_EQ(t.Z0[0], 3.0);
  EXPECT_EQ(t.Z0[1], 0.0);
  // Reading a step from the file does not rescale the counts, unlike the H command.
  EXPECT_EQ(t.MPT[1], -5000);
  EXPECT_EQ(t.KDEL[0], 7);
}

void write_file(const std::string& params, int starts, const std::string& tail = "") {
  std::ofstream f(TRT_START_FILE);
  f << params;
  for (int i = 0; i < starts; ++i) f << i * 0.001 << ", 0 0\n 1 0 1\n";  // a start over two records
  f << tail;
}

// The parameters in file order H, D, E, L, B, S, N. The first record carries a word after its
// number, which the reader must pass over.
const std::string SEVEN = "  0.20000E-02 x\n0.02\n0.03\n0.4\n0.05\n2\n0.06\n";

TEST_F(EditTrt, ReadTakesAFullListAndRefusesMore) {
  write_file(SEVEN, TrtStartList::MAX_LINES);
  Dialogue d = edit("R\n");
  EXPECT_EQ(d.code, -1);
  EXPECT_EQ(t.NTRT, TrtStartList::MAX_LINES);
  // Index 4998 is the last of the 4999 places, and its X0 shows that starts split over two records
  // were not shifted.
  EXPECT_DOUBLE_EQ(t.X0[4998], 4.998);
  EXPECT_EQ(TRT_PARAMS.H, 0.002);
  write_file(SEVEN, TrtStartList::MAX_LINES + 1);
  d = edit("R\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has(" Raggiunto numero massimo di traiettorie        4999"));
}

// Each start is a read of its own: items past the sixth on its last record
// are dropped, and blank records between starts are passed over.
TEST_F(EditTrt, ReadTakesEachStartFromAFreshRecord) {
  // The first start has three items too many and the second is spread over two records with one
  // too many. If leftovers were kept, the 7 would become the second X0 in place of the 4.
  write_file(SEVEN, 0, "1 2 3 1 0 100 7 8 9\n\n4 5\n6 2 0 200 9\n");
  const Dialogue d = edit("R\n");
  EXPECT_EQ(d.code, -1) << d.out;
  ASSERT_EQ(t.NTRT, 2);
  EXPECT_EQ(t.X0[0], 1.0);
  EXPECT_EQ(t.MPT[0], 100);
  EXPECT_EQ(t.X0[1], 4.0);
  EXPECT_EQ(t.Z0[1], 6.0);
  EXPECT_EQ(t.NPL[1], 2);
  EXPECT_EQ(t.MPT[1], 200);
}

// The connection criterion is single precision: a value past its range
// stops, from the dialogue as from the file, and is never taken as infinite.
TEST_F(EditTrt, ConnectionCriterionPastSinglePrecisionStops) {
  Dialogue d = edit("N 1e39\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has("single precision")) << d.out;
  // Replaces the seventh parameter, N, so the message has to name record 7. The size counts
  // whatever the sign.
  write_file(SEVEN.substr(0, SEVEN.rfind("0.06")) + "-1e300\n", 1);
  d = edit("R\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has("pnt_ini_trt.txt, line           7")) << d.out;
}

TEST_F(EditTrt, ReadRefusals) {
  // This line is the state that the refused reads below must leave alone.
  edit("I 5 5 5 1 0 9\n");
  // No file, and a file whose step is 0: a line, nothing changed.
  Dialogue d = edit("N 0.5\nR\n");
  EXPECT_EQ(d.code, -1);
  EXPECT_TRUE(d.has("cannot open pnt_ini_trt.txt")) << d.out;
  EXPECT_FALSE(d.has("lette"));
  EXPECT_EQ(TRT_PARAMS.N, 0.5f);
  // The first record becomes a step of 0. The file also holds N 0.06 and three starts, none of
  // which may be taken over, so N stays 0.5 and the list keeps its one line.
  write_file("0\n" + SEVEN.substr(SEVEN.find('\n') + 1), 3);
  d = edit("N 0.5\nR\n");
  EXPECT_EQ(d.code, -1);
  EXPECT_TRUE(d.has("refused"));
  EXPECT_EQ(TRT_PARAMS.N, 0.5f);
  EXPECT_EQ(t.NTRT, 1);
  EXPECT_EQ(t.X0[0], 5.0);
  // Short files and start lines that do not read stop, naming the line.
  struct Case {
    // In turn: the parameters end after two records, a start has five items, a start has a
    // fraction as its fourth item, and a parameter is a word. The number expected is that of the
    // record where reading failed, so a file of two records fails at 3.
    std::string params, tail, line;
  } cases[] = {{"0.1\n0.2\n", "", "line           3"},
               {SEVEN, "1 2 3 4 5\n", "line           8"},
               {SEVEN, "1 2 3 4.5 5 6\n", "line           8"},
               {"0.1\nx\n0.1\n0.1\n0.1\n0.1\n0.1\n", "", "line           2"}};
  for (const Case& c : cases) {
    write_file(c.params, 0, c.tail);
    d = edit("R\n");
    EXPECT_EQ(d.code, 1) << c.tail;
    EXPECT_TRUE(d.has("pnt_ini_trt.txt, line")) << d.out;
    EXPECT_TRUE(d.has(c.line)) << d.out;
  }
}

}  // namespace
}  // namespace karvo::graphics
