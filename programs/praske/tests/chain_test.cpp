// PRASKE on the chain's water and benzene: the census against the
// Poincare-Hopf count, the stored points against the density gradient, the
// files made, and the same listing and file for any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_mg.h"
#include "analysis/graph/gs_arrays.h"
#include "programs/praske/praske.h"
#include "testsupport/graph_programs.h"
#include "testsupport/graphic_lines.h"

namespace {

using namespace graph_programs_test;
using karvo::praske::PraskeSettings;
namespace ts = karvo::graph::testing_support;

// n(3,-3), n(3,-1), n(3,+1), n(3,+3) of a PRASKE listing.
std::array<int, 4> census(const std::string& out) {
  std::array<int, 4> n{-1, -1, -1, -1};
  const char* text[4] = {" RR (3,-3)   ", " RR (3,-1)   ", " RR (3,+1)   ", " RR (3,+3)   "};
  for (const std::string& l : lines_of(out))
    for (int k = 0; k < 4; ++k)
      if (l.size() == 9 + 12 + 13 && l.rfind("| plotted", 0) == 0 && l.substr(21) == text[k])
        n[std::size_t(k)] = std::stoi(l.substr(9, 6));
  return n;
}

class PraskeChain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    water_ = new ChainFiles("water");
    benzene_ = new ChainFiles("benzene");
  }
  static void TearDownTestSuite() {
    delete water_;
    delete benzene_;
  }
  void SetUp() override { ASSERT_TRUE(water_->ok() && benzene_->ok()); }
  static ChainFiles* water_;
  static ChainFiles* benzene_;
};
ChainFiles* PraskeChain::water_ = nullptr;
ChainFiles* PraskeChain::benzene_ = nullptr;

// At the defaults the grid misses the core maxima of oxygen and carbon; the
// nuclear starts find them and the census satisfies n - b + r - c = 1.
TEST_F(PraskeChain, DefaultCensusSatisfiesPoincareHopf) {
  struct Case {
    ChainFiles* chain;
    std::array<int, 4> n;
  };
  for (const Case& c : {Case{water_, {3, 2, 0, 0}}, Case{benzene_, {12, 12, 1, 0}}}) {
    const DirRun run = run_in_copy(*c.chain, "PRASKE", "");
    ASSERT_EQ(run.r.status, 0) << run.r.out;
    EXPECT_EQ(census(run.r.out), c.n) << run.r.out;
    EXPECT_EQ(c.n[0] - c.n[1] + c.n[2] - c.n[3], 1);
    ASSERT_TRUE(run.files.count("MG.3d"));
    EXPECT_FALSE(run.files.count("TRAIETT.txt"));
    EXPECT_TRUE(has_line(run.r.out, "| aperto file grafico MG.3d")) << run.r.out;
    EXPECT_TRUE(has_line(run.r.out, "| somma orb_mol_occ = completa"));
  }
}

// The search at PRASKE's defaults, in process: every stored point is a zero
// of the density gradient by RODR, and without the nuclear starts the grid's
// own points are the census the grid gives (oxygen's maximum missed).
TEST_F(PraskeChain, StoredPointsAreZerosOfTheDensityGradient) {
  ts::load(water_->dir());
  PraskeSettings s;
  Args a("PRASKE", {});
  karvo::praske::PRASKE_OPT(a.argc(), a.argv(), s);
  const double lo[3] = {s.X_ini, s.Y_ini, s.Z_ini}, hi[3] = {s.X_fin, s.Y_fin, s.Z_fin};
  auto search = [&] {
    return ts::captured([&] {
      karvo::graph::Fai_MG(s.NPMAX, s.EPSI_RANK, lo, hi, s.X_step, s.Y_step, s.Z_step, s.EPS, s.ITMAX, s.DMIN,
                           s.PRINT_LEVEL, false, false, false, false, false, false, s.FIELD_VEC.data(), s.JCMP,
                           s.METH, s.ORIGIN.data(), s.DIAG, s.EPSI_GAU);
    });
  };
  search();
  using karvo::graph::GS_REAL;
  const int n = karvo::graph::GS_ARRAYS.NGS;
  ASSERT_EQ(n, 5);
  for (int k = 1; k <= n; ++k) {
    double w[10];
    karvo::data::RODR(GS_REAL(1, k), GS_REAL(2, k), GS_REAL(3, k), w, 1);
    EXPECT_LE(std::hypot(w[1], w[2], w[3]), s.EPS) << k;
  }
  // The last point is the oxygen nucleus's walk: its core maximum.
  EXPECT_EQ(karvo::graph::GS_INT(1, n), -33);
  EXPECT_NEAR(std::hypot(GS_REAL(1, n) - karvo::data::COORD(0, 0), GS_REAL(2, n) - karvo::data::COORD(1, 0),
                         GS_REAL(3, n) - karvo::data::COORD(2, 0)),
              0.0, 1e-3);
  karvo::graph::DeAlloca_GS();
  ts::unload();
}

TEST_F(PraskeChain, OptionsSeenInTheListingAndFiles) {
  const DirRun plain = run_in_copy(*water_, "PRASKE", "-x -2 2 0.4 -y -3 3 0.4 -z -2 2 0.4");
  ASSERT_EQ(plain.r.status, 0) << plain.r.out;
  const DirRun noball = run_in_copy(*water_, "PRASKE", "-x -2 2 0.4 -y -3 3 0.4 -z -2 2 0.4 -rgp 0 -o noball");
  ASSERT_EQ(noball.r.status, 0) << noball.r.out;
  ASSERT_TRUE(noball.files.count("noball.3d"));
  // The three maxima's balls (code 8) are the difference.
  auto balls = [](const std::string& text) {
    int n = 0;
    for (const std::string& l : lines_of(text))
      if (!l.empty() && karvo::test::parse_graphic_line(l).code == 8) ++n;
    return n;
  };
  EXPECT_EQ(balls(plain.files.at("MG.3d")), 3);
  EXPECT_EQ(balls(noball.files.at("noball.3d")), 0);
  EXPECT_EQ(lines_of(plain.files.at("MG.3d")).size(), lines_of(noball.files.at("noball.3d")).size() + 3);

  const DirRun dm = run_in_copy(*water_, "PRASKE", "-x -1 1 1 -y -1 1 1 -z -1 1 1 -DM -q 2 1 2");
  ASSERT_EQ(dm.r.status, 0) << dm.r.out;
  EXPECT_TRUE(has_line(dm.r.out, "| trace with density matrix")) << dm.r.out;
  std::string list = " -q";
  for (int k = 0; k < 20; ++k) list += " " + std::to_string(k % 5 + 1);
  const DirRun q = run_in_copy(*water_, "PRASKE", "-x -1 1 1 -y -1 1 1 -z -1 1 1 -q 20" + list.substr(3));
  ASSERT_EQ(q.r.status, 0) << q.r.out;
  EXPECT_TRUE(has_line(q.r.out, "| somma orb_mol_occ =  20  1  2  3  4  5  1  2  3  4  5  1  2  3  4  5  1")) << q.r.out;
  EXPECT_TRUE(has_line(q.r.out, std::string(28, ' ') + "  2  3  4  5")) << q.r.out;

  // The force density's trajectories log on unit 8: TRAIETT.txt, made only then.
  const std::string box = "-x -1 1 1 -y -1.5 1.5 1.5 -z -1 1 1 ";
  const DirRun frzd = run_in_copy(*water_, "PRASKE", box + "-FRZD -MG 0.01");
  ASSERT_EQ(frzd.r.status, 0) << frzd.r.out;
  EXPECT_TRUE(frzd.files.count("TRAIETT.txt"));
  const DirRun mg = run_in_copy(*water_, "PRASKE", box + "-MG 0.01");
  ASSERT_EQ(mg.r.status, 0) << mg.r.out;
  EXPECT_FALSE(mg.files.count("TRAIETT.txt"));
  EXPECT_FALSE(mg.files.count("fort.8"));
}

class PraskeThreads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { water_ = new ChainFiles("water"); }
  static void TearDownTestSuite() { delete water_; }
  void SetUp() override { ASSERT_TRUE(water_->ok()); }
  static ChainFiles* water_;
};
ChainFiles* PraskeThreads::water_ = nullptr;

// The walks run on every core; the listing and the graphic file are the
// serial search's.
TEST_F(PraskeThreads, SameListingAndFileForOneAndFourThreads) {
  for (const std::string args : {"", "-v verbose -x -2 2 0.25 -y -3 3 0.25 -z -2 2 0.25"}) {
    SCOPED_TRACE(args);
    const DirRun one = run_in_copy(*water_, "PRASKE", args, "", karvo::test::threads(1));
    const DirRun four = run_in_copy(*water_, "PRASKE", args, "", karvo::test::threads(4));
    ASSERT_EQ(one.r.status, 0) << one.r.out;
    ASSERT_EQ(four.r.status, 0) << four.r.out;
    EXPECT_EQ(without_timing(one.r.out), without_timing(four.r.out));
    EXPECT_EQ(one.files.at("MG.3d"), four.files.at("MG.3d"));
  }
}

}  // namespace
