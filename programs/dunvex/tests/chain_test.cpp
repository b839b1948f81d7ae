// DUNVEX on the chain's water and benzene: the files of a run, the point
// query, the plot options, saved and read graphs, the kept points against
// the current and the mirror planes of benzene, and one and four threads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_file.h"
#include "programs/dunvex/dunvex.h"
#include "testsupport/graph_programs.h"
#include "testsupport/graphic_lines.h"

namespace {

using namespace graph_programs_test;
namespace ts = karvo::graph::testing_support;
using karvo::test::parse_graphic_line;

// The census of a DUNVEX listing: the "| found" line and the sixteen after.
std::string census(const std::string& out) {
  // Seventeen line ends are passed, the "found" line's and those of the sixteen rows, and the last
  // one is left out. If the listing ends sooner, the rest of it is returned.
  const std::size_t at = out.find("| found ");
  if (at == std::string::npos) return "";
  std::size_t end = at;
  for (int k = 0; k < 17 && end != std::string::npos; ++k) end = out.find('\n', end + 1);
  return out.substr(at, end - at);
}

// Reads the first I6 field after the seven characters of "| found", which is N, the points held,
// and not M, those drawn by class. Without a census the result is -1, which fails the tests for a
// positive count.
int found(const std::string& out) {
  const std::string c = census(out);
  return c.empty() ? -1 : std::stoi(c.substr(7, 6));
}

// Blank lines are skipped, so the size of the result is the number of drawing records and can be
// compared between runs.
std::vector<karvo::test::GraphicLine> graphic(const std::string& text) {
  std::vector<karvo::test::GraphicLine> v;
  for (const std::string& l : lines_of(text))
    if (!l.empty()) v.push_back(parse_graphic_line(l));
  return v;
}

// The water files are made once for the whole suite, and a failure to make them fails each test in
// SetUp before it runs the program.
class DunvexChain : public ::testing::Test {
 protected:
  // DunvexThreads inherits this, so googletest calls it again for that suite. Both use the same
  // static pointer, which works because one suite is torn down before the next is set up.
  static void SetUpTestSuite() { water_ = new ChainFiles("water"); }
  static void TearDownTestSuite() { delete water_; }
  void SetUp() override { ASSERT_TRUE(water_->ok()); }
  static ChainFiles* water_;
};
ChainFiles* DunvexChain::water_ = nullptr;

TEST_F(DunvexChain, DefaultRunMakesTheGraphicFileAndAnEmptyLog) {
  const DirRun run = run_in_copy(*water_, "DUNVEX", "", "\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out;
  // Exactly the graphic file and the log are expected: without -sgs no graph may be saved.
  ASSERT_EQ(run.files.size(), 2u);
  ASSERT_TRUE(run.files.count("SG.3d"));
  EXPECT_EQ(run.files.at("TRAIETT.txt"), "");
  EXPECT_TRUE(has_line(run.r.out, "| open graphic file SG.3d"));
  EXPECT_TRUE(has_line(run.r.out, " Eventually, a string with x y z freq"));
  EXPECT_TRUE(has_line(run.r.out, "| molecular model scale factor    0.200"));
  // These lines pin the constants that hold when -A, -GRLN_N, -GRLN_Z and -EPS_RANK are not given.
  EXPECT_TRUE(has_line(run.r.out, "| GRRO/GPRO constant= -7.48000000E-02"));
  EXPECT_TRUE(has_line(run.r.out, "| GRLN constants=  5.00000000E+00  1.33333333E+00"));
  EXPECT_TRUE(has_line(run.r.out, "| EPS_RANK=  1.00000000E-06"));
  EXPECT_GT(found(run.r.out), 0) << run.r.out;
  // End of input ends the query as an empty answer does.
  const DirRun eof = run_in_copy(*water_, "DUNVEX", "", "");
  ASSERT_EQ(eof.r.status, 0) << eof.r.out;
  EXPECT_EQ(eof.files, run.files);
}

TEST_F(DunvexChain, QueryAddsOneMarkedPoint) {
  // The three runs share one box and step, so their drawings can differ only by the answer to the
  // query.
  const std::string box = "-x -1 1 -y -2 2 -z -1 1 -hx 0.5 -hy 0.5 -hz 0.5 ";
  const DirRun none = run_in_copy(*water_, "DUNVEX", box, "\n");
  const DirRun one = run_in_copy(*water_, "DUNVEX", box, "1 2 3 50\n");
  // The first answer has a letter where z should be. It must be refused and asked for again, and
  // the second answer must then give the same drawing as a run that was right at once.
  const DirRun retry = run_in_copy(*water_, "DUNVEX", box, "1 2 x\n1 2 3 50\n");
  for (const DirRun* r : {&none, &one, &retry}) ASSERT_EQ(r->r.status, 0) << r->r.out;
  const auto n = graphic(none.files.at("SG.3d")), o = graphic(one.files.at("SG.3d"));
  // The marked point is one more record at the very end, after those of the stagnation points.
  ASSERT_EQ(o.size(), n.size() + 1);
  EXPECT_EQ(o.back().code, 43);
  EXPECT_EQ(o.back().x, 1.0);
  EXPECT_EQ(o.back().y, 2.0);
  EXPECT_EQ(o.back().z, 3.0);
  // The value is written divided by a hundred: the answer 50 becomes 0.5.
  EXPECT_EQ(o.back().value, 0.5);
  EXPECT_EQ(retry.files.at("SG.3d"), one.files.at("SG.3d"));
  EXPECT_NE(retry.r.out.find(" Eventually, a string with x y z freq\n"
                             " DUNVEX: the answer is x y z and a value (or a blank line for none)\n"
                             " Eventually, a string with x y z freq\n"),
            std::string::npos)
      << retry.r.out;
}

TEST_F(DunvexChain, ModelAndCrossOptions) {
  const DirRun plain = run_in_copy(*water_, "DUNVEX", "", "\n");
  const DirRun nomodel = run_in_copy(*water_, "DUNVEX", "-f 0", "\n");
  const DirRun dots = run_in_copy(*water_, "DUNVEX", "-crc -0.1", "\n");
  for (const DirRun* r : {&plain, &nomodel, &dots}) ASSERT_EQ(r->r.status, 0) << r->r.out;
  // A zero scale drops the model altogether, including its line in the listing, rather than
  // printing a scale of 0.000.
  EXPECT_FALSE(has_line(nomodel.r.out, "| molecular model scale factor    0.000"));
  EXPECT_EQ(nomodel.r.out.find("atoms"), std::string::npos);
  // Counts the records whose code is among those given.
  auto count = [](const std::string& text, std::initializer_list<int> codes) {
    int n = 0;
    for (const auto& g : graphic(text))
      for (int c : codes) n += g.code == c;
    return n;
  };
  EXPECT_EQ(count(plain.files.at("SG.3d"), {25}), 1);  // the oxygen sphere
  EXPECT_EQ(count(nomodel.files.at("SG.3d"), {22, 25}), 0);
  // CROSS changes only how saddles are drawn, so the counts must not move.
  EXPECT_EQ(census(plain.r.out), census(dots.r.out));
  // Saddles as dots of code 10, no crosses or rings.
  const std::string c = census(plain.r.out);
  // Sums the second count of the three "sads" rows. It starts at column 13, after the seven
  // characters of "| plotd" and one six-wide field, and leaves out the points that are drawn as
  // plain dots of code 14.
  int saddles = 0;
  for (const std::string& l : lines_of(c))
    if (l.find("sads") != std::string::npos) saddles += std::stoi(l.substr(13, 6));
  EXPECT_GT(saddles, 0);
  EXPECT_EQ(count(dots.files.at("SG.3d"), {10}), saddles);
  // Codes 1 and 3 are those of the strokes and rings, which a negative CROSS must suppress.
  EXPECT_EQ(count(dots.files.at("SG.3d"), {1, 3}), 0);
  EXPECT_EQ(count(dots.files.at("SG.3d"), {0}), 2);  // the pen-ups of the model's two bonds
  EXPECT_GT(count(plain.files.at("SG.3d"), {1, 3}), 0);
  // A saddle drawn as a dot takes one record, while each stroke of a cross takes two and a ring
  // 22, so the file must shrink.
  EXPECT_LT(graphic(dots.files.at("SG.3d")).size(), graphic(plain.files.at("SG.3d")).size());
}

TEST_F(DunvexChain, SavedGraphsReadBackAndMerge) {
  const DirRun saved = run_in_copy(*water_, "DUNVEX", "-sgs all.gs", "\n");
  ASSERT_EQ(saved.r.status, 0) << saved.r.out;
  ASSERT_TRUE(saved.files.count("all.gs"));
  // This run starts from the saved file alone, so an equal census shows that classes and flags
  // survive the round trip.
  const DirRun read = run_in_copy(*water_, "DUNVEX", "-lgs all.gs", "\n", "", {{"all.gs", saved.files.at("all.gs")}});
  ASSERT_EQ(read.r.status, 0) << read.r.out;
  EXPECT_EQ(census(read.r.out), census(saved.r.out));
  EXPECT_FALSE(census(read.r.out).empty());

  // Two boxes that overlap in the slab -1 < z < 1, joined and saved again.
  const DirRun lower = run_in_copy(*water_, "DUNVEX", "-z -3 1 -sgs low.gs", "\n");
  const DirRun upper = run_in_copy(*water_, "DUNVEX", "-z -1 3 -sgs up.gs", "\n");
  ASSERT_EQ(lower.r.status, 0) << lower.r.out;
  ASSERT_EQ(upper.r.status, 0) << upper.r.out;
  const std::map<std::string, std::string> both = {{"low.gs", lower.files.at("low.gs")},
                                                   {"up.gs", upper.files.at("up.gs")}};
  // The hyphen joins the two names into one -lgs list, and -sgs in the same run saves the joined
  // graph.
  const DirRun merged = run_in_copy(*water_, "DUNVEX", "-lgs low.gs-up.gs -sgs both.gs", "\n", "", both);
  ASSERT_EQ(merged.r.status, 0) << merged.r.out;
  const int nl = found(lower.r.out), nu = found(upper.r.out), nm = found(merged.r.out);
  EXPECT_GT(nl, 0);
  EXPECT_GT(nu, 0);
  EXPECT_LT(nm, nl + nu);  // the slab's points are held once
  // The joined graph may lose only duplicates, so it holds at least as many points as the larger
  // part. With 10 and 8 points, for example, 10 to 17 would pass.
  EXPECT_GE(nm, std::max(nl, nu));
  // The joined graph must itself be readable and give the same census again.
  const DirRun again = run_in_copy(*water_, "DUNVEX", "-lgs both.gs", "\n", "", {{"both.gs", merged.files.at("both.gs")}});
  ASSERT_EQ(again.r.status, 0) << again.r.out;
  EXPECT_EQ(census(again.r.out), census(merged.r.out));
}

// A stop at the saddle-connection graph's question leaves the older graphic
// file and log as they were, and the graph saved before it.
TEST_F(DunvexChain, StopAfterTheSaveKeepsTheSavedGraphOnly) {
  // Older files under the two default output names, put there beforehand so that an early
  // overwrite would show.
  const std::map<std::string, std::string> old = {{"SG.3d", "older drawing\n"}, {"TRAIETT.txt", "older log\n"}};
  const DirRun saved = run_in_copy(*water_, "DUNVEX", "-sgs kept.gs", "\n");
  ASSERT_EQ(saved.r.status, 0) << saved.r.out;
  // The answer asks for 1001 starting points where 999 is the limit, which ends the run with
  // status 1 after the graph has been saved.
  const DirRun stopped = run_in_copy(*water_, "DUNVEX", "-sgs kept.gs -por 0.01", "1 2\n1001 0 0\n", "", old);
  EXPECT_EQ(stopped.r.status, 1) << stopped.r.out;
  EXPECT_TRUE(has_line(stopped.r.out, " too many #initial_points max 999")) << stopped.r.out;
  // Whole maps are compared, so a changed old file, a missing graph or a stray extra file fails
  // alike. The saved graph must equal that of the run without -por.
  std::map<std::string, std::string> expected = old;
  expected["kept.gs"] = saved.files.at("kept.gs");
  EXPECT_EQ(stopped.files, expected);
}

// Benzene with B along z on a start grid that the three mirror planes map
// onto itself: every kept point is a zero of the current, and its mirror
// images are kept points too.
TEST(DunvexBenzene, KeptPointsAreZerosOfTheCurrentAndMirrorImagesOfEachOther) {
  ChainFiles benzene("benzene");
  ASSERT_TRUE(benzene.ok());
  // The search runs inside the test process here, because the points are read straight from the GS
  // arrays. The data must be loaded before DUNVEX_OPT, which takes the x and y box from the atoms.
  ts::load(benzene.dir());
  karvo::dunvex::DunvexSettings s;
  // The z range with step 0.4 gives the levels -1.2, -0.8, -0.4, 0 and their opposites, so the
  // mirror in z maps the start grid onto itself.
  Args a("DUNVEX", {"-hx", "0.4", "-hy", "0.4", "-hz", "0.4", "-z", "-1.2", "1.2"});
  (void)ts::captured([&] { karvo::dunvex::DUNVEX_OPT(a.argc(), a.argv(), s); });
  double lo[3] = {s.XMIN, s.YMIN, s.ZMIN}, hi[3] = {s.XMAX, s.YMAX, s.ZMAX};
  const std::string out = ts::captured([&] {
    karvo::graph::Fai_GS(s.SPMAX, s.EPSI_RANK, lo, hi, s.XSTP, s.YSTP, s.ZSTP, s.BFIELD.data(), s.JCMP, s.METH,
                         s.GAUGE_ORIGIN.data(), s.EPSI, s.ITMAX, s.DMIN, 0, s.CURRENT_KIND, s.EPSI_GAU);
  });
  using karvo::graph::GS_REAL;
  const int n = karvo::graph::GS_ARRAYS.NGS;
  ASSERT_GT(n, 10) << out;
  // DMIN, the least distance between points, serves as the matching radius, so a mirror image need
  // not agree to the last digit. A point lying on a mirror plane matches itself.
  auto kept_near = [&](double x, double y, double z) {
    for (int k = 1; k <= n; ++k)
      if (std::hypot(GS_REAL(1, k) - x, GS_REAL(2, k) - y, GS_REAL(3, k) - z) < s.DMIN) return true;
    return false;
  };
  for (int k = 1; k <= n; ++k) {
    const double x = GS_REAL(1, k), y = GS_REAL(2, k), z = GS_REAL(3, k);
    // The zero origin equals the default GAUGE_ORIGIN used in the search; the two must agree, or
    // another current would be tested.
    double J[12], co[3] = {0, 0, 0};
    karvo::current::JBDR(x, y, z, J, s.BFIELD.data(), s.JCMP, s.METH, co, false);
    // Components up to EPSI_GAU, 1e-7, are cleared before the length is compared with EPSI, 1e-8.
    // A component of 5e-8 thus passes as zero, while one of 2e-7 stays and fails.
    for (int c = 0; c < 3; ++c)
      if (std::fabs(J[c]) <= s.EPSI_GAU) J[c] = 0.0;
    EXPECT_LE(std::hypot(J[0], J[1], J[2]), s.EPSI) << k;
    EXPECT_TRUE(kept_near(x, y, -z)) << k;
    EXPECT_TRUE(kept_near(-x, y, z)) << k;
    EXPECT_TRUE(kept_near(x, -y, z)) << k;
  }
  // The arrays are released only after the last check has read them.
  karvo::graph::DeAlloca_GS();
  ts::unload();
}

class DunvexThreads : public DunvexChain {};

// The walks run on every core; listing, graphic file and saved graph are
// the serial search's.
TEST_F(DunvexThreads, SameListingAndFilesForOneAndFourThreads) {
  // The second set adds the most detailed listing and a saved graph, so the order in which points
  // are reported and stored is compared too.
  for (const std::string args : {"", "-v 2 -sgs s.gs"}) {
    SCOPED_TRACE(args);
    const DirRun one = run_in_copy(*water_, "DUNVEX", args, "\n", karvo::test::threads(1));
    const DirRun four = run_in_copy(*water_, "DUNVEX", args, "\n", karvo::test::threads(4));
    ASSERT_EQ(one.r.status, 0) << one.r.out;
    ASSERT_EQ(four.r.status, 0) << four.r.out;
    // Times differ from run to run and are taken out first; the files are compared whole.
    EXPECT_EQ(without_timing(one.r.out), without_timing(four.r.out));
    EXPECT_EQ(one.files, four.files);
  }
}

}  // namespace
