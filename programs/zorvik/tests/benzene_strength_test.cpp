// Benzene's C-C bond current strengths from the whole module chain and the
// built program, as the main job runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;

// The SI figure (A/T) of every " TOTAL CS ==>" line, and the pairs named.
struct Strengths {
  std::vector<double> si;
  std::vector<std::string> pairs;
};

Strengths strengths(const std::string& out) {
  Strengths s;
  for (const std::string& l : lines_of(out)) {
    if (l.rfind(" ====> Pair", 0) == 0) s.pairs.push_back(l);
    if (l.rfind(" TOTAL CS ==>", 0) == 0) s.si.push_back(std::stod(l.substr(l.find(" AU") + 3, 15)));
  }
  return s;
}

TEST(BenzeneStrengths, SixEqualCarbonCarbonStrengths) {
  karvo::test::ScratchDir dir("zorvikcs");
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string lower(p);
    for (char& c : lower) c = char(std::tolower(c));
    const auto r = dir.run_program(p, text_of(std::string(KARVO_EXAMPLES "/benzene/") + lower + ".in"));
    ASSERT_EQ(r.status, 0) << p << "\n" << r.out;
  }
  for (const char* meth : {"DZ2"}) {
    const auto r = dir.run_program("ZORVIK", "", std::string("-b -d 1.2 -m ") + meth);
    ASSERT_EQ(r.status, 0) << r.out;
    const Strengths s = strengths(r.out);
    ASSERT_EQ(s.pairs.size(), 6u) << r.out;
    ASSERT_EQ(s.si.size(), 6u) << r.out;
    const double ref = std::fabs(s.si[0]);
    // Benzene's ring current is near 12 nA/T: a sanity window.
    EXPECT_GT(ref, 9e-9) << meth;
    EXPECT_LT(ref, 16e-9) << meth;
    // D6h: one magnitude; the sign follows the way each pair runs round the
    // ring (C1-C2, C2-C3, C3-C5, C5-C6 one way, C1-C4, C4-C6 the other).
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(std::fabs(s.si[k]), ref, 1e-4 * ref) << meth << " " << s.pairs[k];
      const bool back = s.pairs[k].find("C1    -  C4") != std::string::npos ||
                        s.pairs[k].find("C4    -  C6") != std::string::npos;
      EXPECT_EQ(s.si[k] > 0, back ? s.si[0] < 0 : s.si[0] > 0) << meth << " " << s.pairs[k];
    }
  }
}

}  // namespace
