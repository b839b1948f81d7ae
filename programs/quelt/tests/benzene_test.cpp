// Benzene from the module chain, every bond with its stagnation graph and
// arrow map: the pairs, the cube, the census against the points the search
// left, the graphic file, a field typed in one dialogue, and the same
// listing and file for one and four threads.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis/graph/gs_arrays.h"
#include "programs/quelt/tests/quelt_fixture.h"
#include "programs/zorvik/planegeom.h"
#include "runtime/format.h"
#include "testsupport/scratch_dir.h"

namespace {

using namespace quelt_test;
namespace fs = std::filesystem;

// Switches the working directory for the length of a scope and puts the old one back on any way
// out. The old path is saved in the initialiser, before the body changes it. The directory belongs
// to the whole process, so two of these may nest but not overlap.
class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// One line of the graphic file: a point, the code that says what is drawn there, and a value v
// whose meaning depends on the code.
struct GLine {
  double x, y, z, v;
  std::string code;
};

// Cuts each line by fixed columns: three numbers of 13 characters from column 1, and another 13 at
// the end. What lies between is the code, so a line of 60 characters leaves 60 - 53 = 7 for it,
// blanks included. Lines must have at least 53 characters.
std::vector<GLine> graphic(const std::string& text) {
  std::vector<GLine> g;
  for (const std::string& l : lines_of(text)) {
    GLine e;
    e.x = std::stod(l.substr(1, 13));
    e.y = std::stod(l.substr(14, 13));
    e.z = std::stod(l.substr(27, 13));
    e.v = std::stod(l.substr(l.size() - 13));
    e.code = l.substr(40, l.size() - 53);
    while (!e.code.empty() && e.code.back() == ' ') e.code.pop_back();
    while (!e.code.empty() && e.code.front() == ' ') e.code.erase(0, 1);
    g.push_back(e);
  }
  return g;
}

const std::vector<std::string> kArgs = {"-b", "-GS", "1.5", "1", "1", "-p", "0.3"};

// The module chain runs once for the suite, and the tests share its scratch directory. Each run
// through go writes QLT.3d there again, so the text is read into graphic_ straight away. A failed
// program is kept in ok_ and log_, because the suite set-up runs outside any single test.
class QueltBenzene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new karvo::test::ScratchDir("queltbz");
    ok_ = true;
    for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
      // The program names are upper case but their input files are lower case: TESKARO reads
      // teskaro.in.
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      const auto r = dir_->run_program(p, text_of(std::string(KARVO_EXAMPLES "/benzene/") + lower + ".in"));
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + "\n" + r.out;
      }
    }
  }
  static void TearDownTestSuite() {
    reset_modules();
    delete dir_;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on incomplete data.
    ASSERT_TRUE(ok_) << log_;
    reset_modules();
  }
  void TearDown() override { reset_modules(); }
  Outcome go(const std::vector<std::string>& args, const std::string& input, ql::QueltRun& r) {
    // Must live until the graphic file is read, since both the run and the relative name QLT.3d
    // depend on this directory.
    CurrentDir here(dir_->path());
    Outcome o = run(args, input, r, true);
    graphic_ = text_of("QLT.3d");
    return o;
  }
  static karvo::test::ScratchDir* dir_;
  static bool ok_;
  static std::string log_;
  std::string graphic_;
};
karvo::test::ScratchDir* QueltBenzene::dir_ = nullptr;
bool QueltBenzene::ok_ = false;
std::string QueltBenzene::log_;

// Keeps the listing's order. A pair leaves six lines, five counts and then the intersection, so
// the tests reach line j of pair k, both from 0, at 6 * k + j.
std::vector<std::string> census_lines(const std::string& out) {
  std::vector<std::string> v;
  for (const std::string& l : lines_of(out))
    if (l.rfind(" diseganti ", 0) == 0 || l.rfind(" disegante ", 0) == 0 || l.rfind(" Intersezione", 0) == 0)
      v.push_back(l);
  return v;
}

TEST_F(QueltBenzene, EveryBondWithItsGraphAndArrowMap) {
  ql::QueltRun r;
  const Outcome o = go(kArgs, "", r);
  ASSERT_EQ(o.code, 0) << o.out;
  // 6 C-C and 6 C-H pairs in (first atom, second atom) order.
  const ql::PairTable& p = r.pairs;
  ASSERT_EQ(p.count, 12);
  int cc = 0, ch = 0;
  for (int k = 0; k < 12; ++k) {
    EXPECT_LT(p.IA[k], p.IB[k]);
    if (k > 0) {
      // The order is strict, so a pair listed twice fails as well.
      EXPECT_TRUE(p.IA[k - 1] < p.IA[k] || (p.IA[k - 1] == p.IA[k] && p.IB[k - 1] < p.IB[k]));
    }
    // Back to Angstrom: 1.3 separates the C-H bonds of about 1.1 from the C-C bonds of about 1.4.
    const double len = p.LEN[k] * kBohr;
    if (len > 1.3) ++cc;
    else ++ch;
  }
  EXPECT_EQ(cc, 6);
  EXPECT_EQ(ch, 6);
  EXPECT_EQ(r.processed.size(), 12u);
  EXPECT_EQ(count_lines(o.out, " disegno cubo, spessore="), 12);
  // Two questions per pair, one at the cube and one after the search. The empty input answers
  // neither with "s", so all 12 pairs go on to their maps.
  EXPECT_EQ(count_lines(o.out, " Passo alla prossima coppia? [n]"), 24);
  EXPECT_EQ(count_lines(o.out, " FRE3D"), 12);
  EXPECT_EQ(count_lines(o.out, " used"), 12);

  // The census of the last pair against the points the search left.
  using karvo::graph::GS_INT;
  const int ngs = karvo::graph::GS_ARRAYS.NGS;
  int tot = 0, good = 0, para = 0, dia = 0;
  for (int i = 1; i <= ngs; ++i) {
    const int c = GS_INT(1, i);
    // The three groups of codes do not overlap. A point whose code is in none of them still counts
    // in NGS, so the groups need not add up to it.
    if (c == 20 || c == 31 || c == -31) {
      ++tot;
      if (GS_INT(2, i) == 0) ++good;
    } else if (c == 200 || c == 300 || c == -300) {
      ++para;
    } else if (c == 299 || c == 399 || c == -399) {
      ++dia;
    }
  }
  const std::vector<std::string> cen = census_lines(o.out);
  ASSERT_EQ(cen.size(), 72u);
  // Reads the 12 characters from column 11. It fits the five count lines of a block, not the
  // sixth, which holds a fraction.
  auto count_of = [](const std::string& l) { return std::stoi(l.substr(11, 12)); };
  // 66 = 6 * 11 is the start of the twelfth block, the one that belongs to the points still in the
  // arrays.
  EXPECT_EQ(count_of(cen[66]), ngs);
  EXPECT_EQ(count_of(cen[67]), tot);
  EXPECT_EQ(count_of(cen[68]), good);
  EXPECT_EQ(count_of(cen[69]), para);
  EXPECT_EQ(count_of(cen[70]), dia);

  // The graphic file: 18 cube lines per pair, the first cube about the
  // first bond's midpoint with CUBOMED's half-size.
  const std::vector<GLine> g = graphic(graphic_);
  std::vector<GLine> cube;
  int marks = 0, crosses = 0, arrows = 0;
  for (std::size_t k = 0; k < g.size(); ++k) {
    const GLine& e = g[k];
    if ((e.code == "x" || e.code == "g") && e.v == 0.1) cube.push_back(e);
    // The default radius is a single-precision 0.08, about 2e-9 away from the double, so an exact
    // comparison could miss it.
    if ((e.code == "h" || e.code == "i") && std::fabs(e.v - 0.08) < 1e-7) ++marks;
    if (e.code == "c" && e.v == 1.0) {
      ++crosses;
      EXPECT_EQ(g[k - 1].code, "x");
      EXPECT_EQ(g[k - 1].v, 0.0);
    }
    if (e.code == "z") ++arrows;
  }
  ASSERT_EQ(cube.size(), 12u * 18u);
  int para_all = 0, dia_all = 0, good_all = 0;
  for (int k = 0; k < 12; ++k) {
    good_all += count_of(cen[6 * k + 2]);
    para_all += count_of(cen[6 * k + 3]);
    dia_all += count_of(cen[6 * k + 4]);
  }
  // One mark for each para or dia point, summed over all pairs. The good points are bounded
  // instead, at no more than three cross lines each.
  EXPECT_EQ(marks, para_all + dia_all);
  EXPECT_GT(crosses, 0);
  EXPECT_LE(crosses, 3 * good_all);
  EXPECT_GT(arrows, 0);
  // Two loops of one x and four g lines, then four separate x-g strokes: 4 + 4 + 4 = 12 edges in 5
  // + 5 + 8 = 18 lines.
  const char* want = "xggggxggggxgxgxgxg";
  for (int k = 0; k < 18; ++k) EXPECT_EQ(cube[k].code, std::string(1, want[k])) << k;
}

TEST_F(QueltBenzene, CubeCentreAndTheIntersection) {
  // One bond: the first pair only, its cube and FRAZLEG's fraction.
  ql::QueltRun r;
  // Without -b the walk ends after its first item, hence 18 cube lines and six census lines here.
  const Outcome o = go({"-GS", "1.5", "1", "1", "-p", "0.3"}, "", r);
  ASSERT_EQ(o.code, 0) << o.out;
  // The atoms of the first pair, reloaded from the listing's source.
  {
    CurrentDir here(dir_->path());
    // The run ended by unloading the molecule, so it is loaded again before A and B are pointed
    // into the coordinates.
    karvo::test::capture_stop([] { karvo::data::carica(); });
  }
  const int a = r.pairs.IA[0], b = r.pairs.IB[0];
  const double* A = karvo::data::VESPILO.atoms.COORD.data() + 3 * (a - 1);
  const double* B = karvo::data::VESPILO.atoms.COORD.data() + 3 * (b - 1);
  double LO[3], HI[3];
  karvo::zorvik::CUBOMED(A, B, LO, HI, 1.5);
  const std::vector<GLine> g = graphic(graphic_);
  std::vector<GLine> cube;
  for (const GLine& e : g)
    if ((e.code == "x" || e.code == "g") && e.v == 0.1) cube.push_back(e);
  ASSERT_EQ(cube.size(), 18u);
  const double tol = 1e-5;
  EXPECT_NEAR(cube[0].x, LO[0], tol);
  EXPECT_NEAR(cube[0].y, LO[1], tol);
  EXPECT_NEAR(cube[0].z, LO[2], tol);
  EXPECT_NEAR(cube[7].x, HI[0], tol);
  EXPECT_NEAR(cube[7].y, HI[1], tol);
  EXPECT_NEAR(cube[7].z, HI[2], tol);
  // Both sides are doubles that never went through text, so the tolerance can be far tighter than
  // the 1e-5 used for the file.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR((LO[c] + HI[c]) / 2, r.pairs.MID[c], 1e-12);
  const double t = karvo::zorvik::FRAZLEG(A, B);
  const std::vector<std::string> cen = census_lines(o.out);
  ASSERT_EQ(cen.size(), 6u);
  EXPECT_EQ(cen[5] + "\n", karvo::rt::ld("Intersezione legame-piano", t)) << o.out;
}

TEST_F(QueltBenzene, TheBoxContainsTheBondForAnotherField) {
  ql::QueltRun r;
  const Outcome o = go({"-b", "-GS", "1.5", "1", "1", "-p", "0.6", "-B", "1", "0", "0"}, "", r);
  ASSERT_EQ(o.code, 0) << o.out;
  {
    CurrentDir here(dir_->path());
    karvo::test::capture_stop([] { karvo::data::carica(); });
  }
  const std::vector<GLine> g = graphic(graphic_);
  std::vector<GLine> cube;
  for (const GLine& e : g)
    if ((e.code == "x" || e.code == "g") && e.v == 0.1) cube.push_back(e);
  ASSERT_EQ(cube.size(), 12u * 18u);
  for (int k = 0; k < 12; ++k) {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (int q = 0; q < 18; ++q) {
      const GLine& e = cube[18 * k + q];
      const double v[3] = {e.x, e.y, e.z};
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], v[c]);
        hi[c] = std::max(hi[c], v[c]);
      }
    }
    for (int atom : {r.pairs.IA[k], r.pairs.IB[k]})
      for (int c = 0; c < 3; ++c) {
        const double x = karvo::data::VESPILO.atoms.COORD[3 * (atom - 1) + c];
        // The margin covers the rounding of printed coordinates, so a box that just touches an
        // atom passes.
        EXPECT_LE(lo[c], x + 1e-5) << k;
        EXPECT_GE(hi[c], x - 1e-5) << k;
      }
  }
}

TEST_F(QueltBenzene, AFieldTypedInOneDialogueStaysThere) {
  const std::vector<std::string> args = {"-b", "-GS", "1.5", "1", "1", "-p", "0.6"};
  ql::QueltRun ref, r;
  const Outcome a = go(args, "", ref);
  ASSERT_EQ(a.code, 0) << a.out;
  reset_modules();
  // Cube question, closing question, then the first map's block edited.
  const Outcome o = go(args, "\n\nB 1 1 0\n\n", r);
  ASSERT_EQ(o.code, 0) << o.out;
  // The first map shows its block before and after the edit: the typed field, made unit, appears
  // once and the old one 12 times. A field that leaked into later maps would change both counts.
  EXPECT_EQ(count_lines(o.out, " magnetic field...........B    0.7071    0.7071    0.0000"), 1) << o.out;
  EXPECT_EQ(count_lines(o.out, " magnetic field...........B    0.0000    0.0000    1.0000"), 12);
  // The stagnation searches must match the reference run, since the typed field belongs to one
  // arrow map.
  EXPECT_EQ(census_lines(o.out), census_lines(a.out));
}

}  // namespace

// The same run on one and on four threads.
TEST(QueltBenzeneThreads, ListingAndFileIndependentOfTheCount) {
  karvo::test::ScratchDir dir("queltth");
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string lower(p);
    for (char& c : lower) c = char(std::tolower(c));
    ASSERT_EQ(dir.run_program(p, text_of(std::string(KARVO_EXAMPLES "/benzene/") + lower + ".in")).status, 0);
  }
  std::string args;
  for (const std::string& a : kArgs) args += a + " ";
  // Run as a separate process, so that the thread count from the environment holds from its start.
  const auto one = dir.run_program("QUELT", "", args, "OMP_NUM_THREADS=1 ");
  // Has to be read before the second run, which writes the same file name.
  const std::string g1 = text_of(dir.file("QLT.3d"));
  const auto four = dir.run_program("QUELT", "", args, "OMP_NUM_THREADS=4 ");
  const std::string g4 = text_of(dir.file("QLT.3d"));
  ASSERT_EQ(one.status, 0) << one.out;
  ASSERT_EQ(four.status, 0);
  EXPECT_EQ(one.out, four.out);
  EXPECT_TRUE(g1 == g4);
  // Keeps two empty or nearly empty files from passing as equal.
  EXPECT_GT(g1.size(), 1000u);
}
