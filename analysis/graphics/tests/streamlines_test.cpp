// The tracer rules on analytic fields handed in through the seam: the box,
// the drawing interval, the direction and budget, connections and their
// ties, links, closure, zeros of the field, and the members' dialogues.
#include "analysis/graphics/streamlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trt_editor.h"
#include "analysis/graphics/trtparams.h"

namespace karvo::graphics {
namespace {

using graphics_test::Dialogue;
using graphics_test::lines_of;
using graphics_test::scripted;

// Rotation about z, F = (-y, x, 0), or a uniform field along x.
void rotation(const double* p, double* F) { F[0] = -p[1], F[1] = p[0], F[2] = 0.0; }
// The field has length 1 and step H is 0.001 by default, so after k forward steps a line started
// at the origin stands at x = 0.001 k. The expected positions below rest on this.
void uniform(const double*, double* F) { F[0] = 1.0, F[1] = 0.0, F[2] = 0.0; }

// Fixture for the tracers. The seam pointer, the start list, the parameters and the text units are
// globals, so SetUp puts them in a known state before a case. The dir member exists before SetUp
// runs, so g.3d and TRAIETT.txt are opened after it.
class Tracer : public ::testing::Test {
 protected:
  void SetUp() override {
    loaded_ = data::VESPILO.switches.LOADED;
    data::VESPILO.switches.LOADED = true;
    data::VESPILO.counts.RCS = true;
    clear_trt_start_list();
    open_text_unit(7, "g.3d");
    open_text_unit(8, "TRAIETT.txt");
    use(uniform);
  }
  // The seam pointer has to be cleared here, since it points at seam_, which dies with the
  // fixture. The list and the parameters are reset so that the next case does not inherit lines or
  // steps.
  void TearDown() override {
    STREAM_FIELD_SEAM = nullptr;
    data::VESPILO.switches.LOADED = loaded_;
    clear_trt_start_list();
    reset_trt_params();
  }
  // The density varies with x so that a logged value shows where it was taken: a point at x = 1
  // gives 11. The field is a plain function pointer, so a lambda passed here cannot capture.
  void use(void (*f)(const double*, double*)) {
    seam_.field = f;
    seam_.density = [](const double* p) { return 10.0 + p[0]; };
    STREAM_FIELD_SEAM = &seam_;
  }
  // CUR3DB over the box [-5, 5]^3 with the editor's script, the box accepted.
  Dialogue cur3db(const std::string& editor, const std::string& box = "\n") {
    // The answers must come in the order of the questions: the box first, where an empty line
    // accepts it, then the editor's commands, then the empty line that ends the editor.
    return scripted(box + editor + "\n", [&] {
      const double B[3] = {0, 0, 1};
      double CO[3] = {0, 0, 0};
      CUR3DB(B, 0, 0, CO, V1, V2);
    });
  }
  Dialogue mg3d(const std::string& editor) {
    return scripted("\n" + editor + "\n", [&] { MG3D(V1, V2); });
  }
  // The unit must be closed before the file is read, because the text reaches its final name only
  // at the close. A case that goes on drawing has to open the unit again.
  std::vector<std::string> closed_lines(int unit, const char* name) {
    close_text_unit(unit);
    return lines_of(name);
  }
  // The box dialogue writes new vertices into these arrays, so a second call in the same case
  // starts from the box the first one left.
  double V1[3] = {-5, -5, -5}, V2[3] = {5, 5, 5};
  graphics_test::InDir dir;

 private:
  StreamFieldSeam seam_;
  bool loaded_ = false;
};

TEST_F(Tracer, ClosedCircleLogAndFourEvaluationsPerStep) {
  use(rotation);
  const Dialogue d = cur3db("I 1 0 0 1 0 7000\nD 0.1");
  ASSERT_EQ(d.code, -1) << d.out;
  // The unit circle is 2 pi long and the line counts as closed within 0.01 of its start, so about
  // (6.2832 - 0.01) / 0.001, rounded up to 6274 steps, are needed. The budget of 7000 leaves room
  // for that.
  const int want = int(std::ceil((2 * std::numbers::pi - 0.01) / 0.001));
  const std::size_t at = d.out.find(" curva     1 chiusa    ");
  ASSERT_NE(at, std::string::npos) << d.out;
  // The text searched for is 23 characters long, and the step count stands in the 8 columns after
  // it.
  const int steps = std::stoi(d.out.substr(at + 23, 8));
  EXPECT_NEAR(steps, want, 1);
  const auto log = closed_lines(8, "TRAIETT.txt");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "curva     1    1.0000000    0     1");
  // The last column is the density at the start, 10 + 1 = 11.
  EXPECT_EQ(log[1], "  1.00000000E+00  0.00000000E+00  0.00000000E+00  1.00000000E+00  1.10000000E+01");
  EXPECT_EQ(log.back(), "curva     1 chiusa    ");
  // D 0.1 over H 0.001 gives a point every 100 steps. The header and the closing line are taken
  // off, so 6274 steps leave 1 + 62 = 63 points.
  const int points = int(log.size()) - 2;  // start and every 100th step
  EXPECT_EQ(points, 1 + steps / 100);
  // A step costs four evaluations of the field and a logged point one more: 4 * 6274 + 63 = 25159.
  EXPECT_EQ(STREAM_FIELD_EVALS, 4L * steps + points);
  const auto g = closed_lines(7, "g.3d");
  EXPECT_NE(g.front().find(" x "), std::string::npos) << g.front();
  // The drawing holds the pen-up start, the points at every 100th step and one last point where
  // the line closes.
  EXPECT_EQ(int(g.size()), 1 + steps / 100 + 1);
}

TEST_F(Tracer, OutsideTheBoxAndDeletedLines) {
  const Dialogue d = cur3db("I 5.000001 0 0 1 0 10\nI 6 0 0 1 0 10\nI 0 0 -5.0000011 1 0 10");
  EXPECT_TRUE(d.has(" curva     2 fuori cubo\n"));
  EXPECT_TRUE(d.has(" curva     3 fuori cubo\n"));
  EXPECT_FALSE(d.has(" curva     1 fuori cubo"));
  EXPECT_EQ(TRT_START_LIST.MPT[0], 10);
  EXPECT_EQ(TRT_START_LIST.MPT[1], 0);
  EXPECT_EQ(TRT_START_LIST.MPT[2], 0);
  // The next call shows line 2 as deleted unless the editor removes it.
  const Dialogue e = cur3db("");
  EXPECT_TRUE(e.has(" curva     2 eliminata \n"));
}

TEST_F(Tracer, DrawingIntervalBelowTheStepDrawsNoIntermediatePoint) {
  // D / H is 0.5 here, less than one whole step, so no point falls due along the walk. The log is
  // then the header, the start and the closing line.
  const Dialogue d = cur3db("I 0 0 0 1 0 50\nD 0.0005");
  EXPECT_TRUE(d.has(" curva     1 in eccesso"));
  const auto g = closed_lines(7, "g.3d");
  EXPECT_EQ(g.size(), 1u);  // the pen-up start only
  const auto log = closed_lines(8, "TRAIETT.txt");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "curva     1 in eccesso");
}

TEST_F(Tracer, BackwardBudgetAndArrow) {
  // The sign of the budget gives the direction and its size the number of steps, so -5 walks five
  // steps against the field. D equals H, which makes every step a point: the start and five more
  // are the 6 in the summary.
  const Dialogue d = cur3db("I 0 0 0 3 1 -5\nL 0.002\nB 0.01\nD 0.001");
  EXPECT_TRUE(d.has(" curva     1 in eccesso\n")) << d.out;
  EXPECT_TRUE(d.has("           1           6           5\n")) << d.out;
  const auto log = closed_lines(8, "TRAIETT.txt");
  // Header, start, five points and closing line, so index 6 is the fifth step, at x = -0.005.
  ASSERT_EQ(log.size(), 1u + 1 + 5 + 1);
  EXPECT_EQ(log[0], "curva     1   -1.0000000    0     1");
  EXPECT_EQ(log[6].substr(0, 16), " -5.00000000E-03");
  // The head at step 3 has its tip at step 1, pointing along the field.
  const auto g = closed_lines(7, "g.3d");
  int heads = 0;
  for (const std::string& l : g) heads += l.find(" g ") != std::string::npos;
  EXPECT_EQ(heads, 4);
  // Step 3 is at x = -0.003 and the head is L = 0.002 long, so its tip lies at -0.001. It follows
  // the pen-up start and the three points drawn before it.
  EXPECT_NE(g[4].find("-0.1000"), std::string::npos) << g[4];
}

TEST_F(Tracer, TiesConnectToTheLowerNumberAndMg3dToTheFirstWithinN) {
  // Lines 2 and 3 equally near line 1's path: line 2 is reached.
  Dialogue d = cur3db("I 0 0 0 1 0 2000\nI 0.5 0.005 0 1 0 1\nI 0.5 -0.005 0 1 0 1");
  EXPECT_TRUE(d.has(" curva     1 connessa->     2\n")) << d.out;
  // From step 501 on (E 0.25), both within N, line 3 nearer: CUR3DB takes
  // 3, MG3D the first within N in table order, 2.
  clear_trt_start_list();
  d = cur3db("I 0 0 0 1 0 2000\nI 0.5 0.009 0 1 0 1\nI 0.5 0.001 0 1 0 1\nE 0.25");
  EXPECT_TRUE(d.has(" curva     1 connessa->     3\n")) << d.out;
  // The start list outlives a call, so without this the three lines would be added to those
  // already there.
  clear_trt_start_list();
  d = mg3d("I 0 0 0 1 0 2000\nI 0.5 0.009 0 1 0 1\nI 0.5 0.001 0 1 0 1\nE 0.25");
  EXPECT_TRUE(d.has(" curva     1 connessa->     2\n")) << d.out;
}

TEST_F(Tracer, LinkedStartIsNotTracedAndLogsHeaderAndStartOnly) {
  const Dialogue d = cur3db("I 0 0 0 1 0 2000\nI 1 0 0 1 0 2000\nD 1");
  EXPECT_TRUE(d.has(" curva     1 connessa->     2\n"));
  EXPECT_TRUE(d.has(" curva     2 <-connessa     1\n"));
  const auto log = closed_lines(8, "TRAIETT.txt");
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[2].substr(0, 16), "  1.00000000E+00");  // the start reached
  EXPECT_EQ(log[3], "curva     1 connessa->     2");
  // The 1 after the direction marks a start that another line reached; untouched lines carry 0
  // there.
  EXPECT_EQ(log[4], "curva     2    1.0000000    1     1");
  EXPECT_EQ(log[5].substr(0, 16), "  1.00000000E+00");
}

TEST_F(Tracer, BoxExitAndZeroFieldEndOpen) {
  // From 4.99 the face at 5 is about ten steps away, far inside the budget of 100, so the box ends
  // this line and not the count.
  Dialogue d = cur3db("I 4.99 0 0 1 0 100");
  EXPECT_TRUE(d.has(" curva     1 aperta    \n"));
  // A zero field gives no direction to follow, and the line must end as open, without a division
  // by its length showing up as a stop.
  use([](const double*, double* F) { F[0] = F[1] = F[2] = 0.0; });
  clear_trt_start_list();
  d = cur3db("I 0 0 0 1 0 100");
  EXPECT_TRUE(d.has(" curva     1 aperta    \n")) << d.out;
  const auto log = closed_lines(8, "TRAIETT.txt");
  EXPECT_EQ(log.back(), "curva     1 aperta    ");
}

TEST_F(Tracer, EmptyTableTracesNothingAndMg3dLeavesTheLog) {
  Dialogue d = cur3db("");
  EXPECT_TRUE(d.has("vertici ok? [s]"));
  EXPECT_TRUE(d.has("H v|D v"));
  EXPECT_FALSE(d.has("curva"));
  d = mg3d("I 0 0 0 1 0 10");
  EXPECT_TRUE(d.has(" curva     1 in eccesso\n"));
  EXPECT_FALSE(d.has(" 1 11 10"));
  // MG3D writes nothing on unit 8, so the file opened in SetUp closes empty.
  EXPECT_TRUE(closed_lines(8, "TRAIETT.txt").empty());
  const auto g = closed_lines(7, "g.3d");
  EXPECT_EQ(g.size(), 2u);  // pen-up, the drawn point at step 10 with code 7
  EXPECT_NE(g[1].find(" g "), std::string::npos);
}

TEST_F(Tracer, BoxDialogueAsksBothVerticesAgain) {
  // The refusal is followed by both vertices. Their components may be parted by commas or spread
  // over records, as 1,2 and 3 are, and the new box is shown again for approval.
  Dialogue d = cur3db("", "n\n-1 -2 -3\n1,2\n3\ns\n");
  EXPECT_EQ(d.count("vertici ok? [s]"), 2);
  EXPECT_TRUE(d.has(" vertice iniziale......   -1.0000   -2.0000   -3.0000\n"));
  EXPECT_TRUE(d.has(" campo magnetico.......    0.0000    0.0000    1.0000\n"));
  EXPECT_TRUE(d.has(" componenti............    0\n"));
  EXPECT_EQ(V2[2], 3.0);
  // The input ends after two components of the second vertex. That is a stop with code 1, not a
  // box completed with an old value.
  d = cur3db("", "N\n1 2 3\n4 5\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has("vertice finale component 3 missing")) << d.out;
  // A vertex that is no finite number would leave every start outside.
  d = cur3db("", "n\n1 NaN 3\n4 5 6\n");
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has("vertice iniziale component 2 is not a finite number")) << d.out;
}

// Unlike the fixture's helpers, this passes the script as it is, so the caller supplies the box
// answer and the empty line that ends the editor.
Dialogue cur3dsp(const std::string& script, int kind, double* V1, double* V2) {
  return scripted(script, [&] { CUR3DSP(V1, V2, kind); });
}

TEST_F(Tracer, SpinAxisIsNormalisedAndResetAtEveryCall) {
  // After the n come the axis, both vertices, the approval and the editor's empty line. The axis
  // (3, 0, 4) has length 5 and is shown as (0.6, 0, 0.8).
  Dialogue d = cur3dsp("n\n3 0 4\n-5 -5 -5\n5 5 5\n\n\n", 1, V1, V2);
  EXPECT_TRUE(d.has(" asse quantizzazione...    0.6000    0.0000    0.8000\n")) << d.out;
  EXPECT_EQ(d.count("ok? [s]"), 2);
  // A null axis has no direction and falls back to z, and (0, 0, 2) normalises to the same. The
  // count of 2 is the axis shown before the refusal and again after the new values.
  for (const char* axis : {"0 0 0", "0 0 2"}) {
    d = cur3dsp(std::string("n\n") + axis + "\n-5 -5 -5\n5 5 5\n\n\n", 1, V1, V2);
    EXPECT_EQ(d.count(" asse quantizzazione...    0.0000    0.0000    1.0000\n"), 2) << axis;
  }
  // Components whose squares pass the double range still give a unit axis.
  d = cur3dsp("n\n3e200 0 4e200\n-5 -5 -5\n5 5 5\n\n\n", 1, V1, V2);
  EXPECT_TRUE(d.has(" asse quantizzazione...    0.6000    0.0000    0.8000\n")) << d.out;
  d = cur3dsp("n\n0 Infinity 1\n", 1, V1, V2);
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has("asse quantizzazione component 2 is not a finite number")) << d.out;
  d = cur3dsp("\n\n", 1, V1, V2);
  EXPECT_TRUE(d.has(" asse quantizzazione...    0.0000    0.0000    1.0000\n"));
}

TEST_F(Tracer, SpinKindOutsideOneToFourStopsAtTheFirstLineInside) {
  // The kind is not checked on entry: with an empty list a value of 5 passes unnoticed.
  Dialogue d = cur3dsp("\n\n", 5, V1, V2);
  EXPECT_EQ(d.code, -1);
  EXPECT_FALSE(d.has("kind"));
  d = cur3dsp("\nI 9 9 9 1 0 5\nI 0 0 0 1 0 5\n", 5, V1, V2);
  EXPECT_EQ(d.code, 1);
  EXPECT_TRUE(d.has(" curva     1 fuori cubo\n CUR3DSP: kind not allowed\n")) << d.out;
  const auto log = closed_lines(8, "TRAIETT.txt");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "curva     2    1.0000000    0     1");
}

TEST_F(Tracer, LogDefaultsToFort8AndOutlivesTheEditorsFile) {
  // With no unit 8 open the tracer opens one itself under the default name. The editor's W and R
  // open and close a file of their own before the walk, and the log must not be affected by it.
  close_text_unit(8);
  const Dialogue d = cur3db("I 0 0 0 1 0 5\nW\nR");
  EXPECT_TRUE(d.has(" lette           1  traiettorie da pnt_ini_trt.txt")) << d.out;
  ASSERT_TRUE(text_unit_open(8));
  EXPECT_EQ(text_unit_name(8), "fort.8");
  const auto log = closed_lines(8, "fort.8");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "curva     1 in eccesso");
  // Seven parameters and one start.
  EXPECT_EQ(lines_of(TRT_START_FILE).size(), 8u);
}

TEST_F(Tracer, StepCountsPastThirtyTwoBitsAreHeldAtTheTop) {
  // D/H, E/H and L/H of 1e10: no point drawn, no closure test, no arrow.
  const Dialogue d = cur3db("H 1e-7\nD 1000\nE 1000\nL 1000\nI 0 0 0 1 1 5");
  EXPECT_TRUE(d.has(" curva     1 in eccesso\n")) << d.out;
  EXPECT_EQ(closed_lines(7, "g.3d").size(), 1u);
  EXPECT_EQ(closed_lines(8, "TRAIETT.txt").size(), 3u);
}

TEST_F(Tracer, Mg3dDrawsTheHeadOfABackwardLineAsTheOthersDo) {
  for (const char* m : {"-5", "5"}) {
    const Dialogue d = mg3d(std::string("I 0 0 0 3 1 ") + m + "\nL 0.002\nD 1");
    EXPECT_TRUE(d.has(" curva     1 in eccesso\n")) << d.out;
    const auto g = closed_lines(7, "g.3d");
    ASSERT_EQ(g.size(), 5u) << m;  // the pen-up start and the four points of the head
    // The tip lies along the field from the base: at step 3 forward, step 1 backward.
    EXPECT_EQ(g[1].substr(1, 13), m[0] == '-' ? "-0.100000E-02" : " 0.300000E-02") << g[1];
    // closed_lines closed unit 7, and the second round needs it open and empty.
    open_text_unit(7, "g.3d");
    clear_trt_start_list();
  }
}

TEST_F(Tracer, DataNotLoadedStops) {
  data::VESPILO.switches.LOADED = false;
  // The whole output is compared below, which also shows that the check comes before the first
  // question of the dialogue.
  const Dialogue d = cur3db("");
  EXPECT_EQ(d.code, 1);
  EXPECT_EQ(d.out, " CUR3DB: dati per uso vespilo non caricati\n");
  const Dialogue e = scripted("", [&] { MG3D(V1, V2); });
  EXPECT_EQ(e.out, " MG3D: dati per uso vespilo non caricati\n");
}

}  // namespace
}  // namespace karvo::graphics
