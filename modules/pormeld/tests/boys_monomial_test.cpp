#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "modules/pormeld/boys.h"
#include "modules/pormeld/monomial.h"
#include "runtime/stop.h"

using namespace karvo::pormeld;

namespace {

std::array<int, 3> ex(int m) { return {MONO.exps[std::size_t(m)][0], MONO.exps[std::size_t(m)][1], MONO.exps[std::size_t(m)][2]}; }

}  // namespace

// The order of the molecule file's type codes and the examples of degree 5
// and 8: numbers (from 1) and exponents.
TEST(Monomials, OrderOfTheTypeCodesAndBeyond) {
  const char* types[35] = {"",     "x",    "y",    "z",    "xx",   "yy",   "zz",   "xy",   "xz",
                           "yz",   "xxx",  "yyy",  "zzz",  "xxy",  "xxz",  "xyy",  "yyz",  "xzz",
                           "yzz",  "xyz",  "xxxx", "yyyy", "zzzz", "xxxy", "xxxz", "xyyy", "yyyz",
                           "xzzz", "yzzz", "xxyy", "xxzz", "yyzz", "xxyz", "xyyz", "xyzz"};
  for (int t = 0; t < 35; ++t) {
    std::array<int, 3> e{0, 0, 0};
    for (const char* c = types[t]; *c; ++c) ++e[std::size_t(*c - 'x')];
    EXPECT_EQ(ex(t), e) << "code " << t + 1;
  }
  struct Case {
    int number;
    std::array<int, 3> e;
  } cases[] = {{36, {5, 0, 0}}, {37, {0, 5, 0}}, {39, {4, 1, 0}}, {41, {1, 4, 0}}, {44, {0, 1, 4}},
               {45, {3, 2, 0}}, {48, {0, 3, 2}}, {50, {0, 2, 3}}, {51, {3, 1, 1}}, {54, {2, 2, 1}},
               {56, {1, 2, 2}}, {163, {3, 3, 2}}, {164, {3, 2, 3}}, {165, {2, 3, 3}}};
  for (const Case& c : cases) EXPECT_EQ(ex(c.number - 1), c.e) << c.number;
  // Degrees end where the counts say, and the index table inverts the order.
  const int ends[9] = {1, 4, 10, 20, 35, 56, 84, 120, 165};
  for (int n = 0; n <= 8; ++n) EXPECT_EQ(degree(ends[n] - 1), n);
  for (int m = 0; m < NMONO; ++m) EXPECT_EQ(mono_index(ex(m)[0], ex(m)[1], ex(m)[2]), m);
  // Raising and lowering: s lowered vanishes, s raised gives x, y, z; xx
  // lowered in x gives x; xyz raised in z gives xyzz.
  for (int s : {1, 3, 5}) EXPECT_EQ(MONO.raise_lower[0][std::size_t(s)], -1);
  EXPECT_EQ(MONO.raise_lower[0][2], 1);
  EXPECT_EQ(MONO.raise_lower[0][4], 2);
  EXPECT_EQ(MONO.raise_lower[0][6], 3);
  EXPECT_EQ(MONO.raise_lower[4][1], 1);
  EXPECT_EQ(MONO.raise_lower[19][6], 34);
}

// FMCH and the Boys table against the incomplete-gamma values of
// tests/data/boys_reference.txt (mpmath, 40 digits), for every order the
// kernels use and beyond, on both branches and around the cuts.
TEST(Boys, AgreesWithIncompleteGammaReference) {
  std::ifstream in(std::string(KARVO_TEST_DATA) + "/boys_reference.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  double worst = 0.0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    int m;
    double T, ref;
    ls >> m >> T >> ref;
    double expt, fm;
    FMCH(m, T, expt, fm);
    const double rel = std::fabs(fm - ref) / ref;
    worst = std::max(worst, rel);
    // about 1e-8 for the orders the kernels use; the asymptotic branch
    // loses a little just above T = 10 for the higher ones
    EXPECT_LT(rel, m <= 9 ? 3e-8 : 1e-7) << "m=" << m << " T=" << T;
    EXPECT_EQ(expt, T > 180.0 ? 0.0 : std::exp(-T));
    ++checked;
  }
  EXPECT_EQ(checked, 13 * 23);
  // The downward table from the kernels' top orders holds every lower order.
  in.clear();
  in.seekg(0);
  std::map<std::pair<int, double>, double> ref;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    int m;
    double T, v;
    ls >> m >> T >> v;
    ref[{m, T}] = v;
  }
  for (int M : {6, 8}) {
    for (double T : {0.0, 0.3, 5.0, 9.99, 10.01, 30.0, 180.5}) {
      double FB[13];
      BOYS_TABLE(M, T, FB);
      for (int m = 0; m <= M; ++m) EXPECT_NEAR(FB[m] / ref[std::make_pair(m, T)], 1.0, 3e-8) << "M=" << M << " m=" << m << " T=" << T;
    }
  }
}

TEST(Boys, BranchEdges) {
  double e, f;
  // T = 0: 1/(2M+1) exactly.
  for (int m = 0; m <= 8; ++m) {
    FMCH(m, 0.0, e, f);
    EXPECT_EQ(e, 1.0);
    EXPECT_DOUBLE_EQ(f, 1.0 / (2 * m + 1));
  }
  // Past the cut only the leading asymptotic term is left.
  FMCH(3, 180.5, e, f);
  EXPECT_EQ(e, 0.0);
  EXPECT_DOUBLE_EQ(f, 0.886226925452758 * 2.5 * 1.5 * 0.5 / (180.5 * 180.5 * 180.5 * std::sqrt(180.5)));
}

// Both series settle for every argument the kernels can produce; a series
// that does not (a NaN argument runs the power series to its limit) stops
// with the message and the stop block.
TEST(Boys, NonConvergenceStops) {
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    double e, f;
    FMCH(8, std::nan(""), e, f);
  } catch (const karvo::rt::Stop& s) {
    code = s.code();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.find("\n\n FMCH NON CONVERGE. M=     8 X="), 0u) << out;
  EXPECT_NE(out.find("\n PROVARE A SOSTITUIRE IL LIMITE DEL DO 24 CON M+X.\n"
                     " IN OGNI CASO VEDERE GUIDA POLYATOM II\n\n MISER, MISER!\n"),
            std::string::npos)
      << out;
}
