// Naphthalene's bond current strengths in the nearest-nucleus gauge, from the
// whole module chain (6-31G* on C, 6-31G on H, D2h deck).  Every plane
// bisects its bond, so every node is equally near the bond's two atoms; the
// origin must not follow the rounding of the two distances from node to
// node (the plane field was noise that stopped the run with too many
// extrema, or gave equivalent bonds strengths 3e-2 apart).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;

// The D2h deck's unique centres (angstrom, made bohr in the deck), the
// long axis along x.
std::string teskaro_deck() {
  const double A = 1.8897261;
  struct Atom {
    char el;
    double x, y;
  };
  const Atom u[] = {{'C', 0.0, 0.7146}, {'C', 1.2422, 1.4004}, {'C', 2.4252, 0.7063}, {'H', 1.2456, 2.4930},
                    {'H', 3.3723, 1.2414}};
  std::string s = "naphthalene 6-31G*\n\nD2H\n";
  char buf[128];
  int k = 0;
  for (const Atom& a : u) {
    std::snprintf(buf, sizeof buf, "%c%d %.12f %.12f 0\nPOPLE %s\n", a.el, ++k, a.x * A, a.y * A,
                  a.el == 'C' ? "6-31G*" : "6-31G");
    s += buf;
  }
  return s + "\n";
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

TEST(NaphthaleneStrengths, NearestNucleusGivesEquivalentBondsEqualStrengths) {
  karvo::test::ScratchDir dir("zorviknp");
  const std::string ex = KARVO_EXAMPLES "/benzene/";
  const std::vector<std::pair<std::string, std::string>> chain = {
      {"TESKARO", teskaro_deck()},
      {"DOLVASK", replaced(text_of(ex + "dolvask.in"), "\n21\n", "\n34\n")},
      {"PORMELD", text_of(ex + "pormeld.in")},
      {"QUILMER", text_of(ex + "quilmer.in")}};
  for (const auto& [p, deck] : chain) {
    const auto r = dir.run_program(p, deck);
    ASSERT_EQ(r.status, 0) << p << "\n" << r.out;
  }
  const auto r = dir.run_program("ZORVIK", "", "-b -m NN");
  ASSERT_EQ(r.status, 0) << r.out;
  // Classes of equivalent bonds by their length as the pair line prints it.
  std::map<std::string, std::vector<double>> by_length;
  std::string length;
  for (const std::string& l : lines_of(r.out)) {
    if (l.rfind(" ====> Pair", 0) == 0) length = l.substr(l.find("distance=") + 9, 9);
    if (l.rfind(" TOTAL CS ==>", 0) == 0) by_length[length].push_back(std::stod(l.substr(13, 18)));
  }
  // 1 central, 4 bridgehead-alpha, 4 alpha-beta, 2 beta-beta, 4 + 4 C-H.
  std::map<std::string, std::size_t> sizes;
  for (const auto& [d, v] : by_length) sizes[d] = v.size();
  EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"    1.088", 4}, {"    1.093", 4}, {"    1.372", 4},
                                                       {"    1.413", 2}, {"    1.419", 4}, {"    1.429", 1}}))
      << r.out;
  for (const auto& [d, v] : by_length) {
    if (v.size() < 2) continue;
    const double ref = std::fabs(v[0]);
    EXPECT_GT(ref, 1e-3) << d;
    for (const double x : v) EXPECT_NEAR(std::fabs(x), ref, 5e-3 * ref) << "bond length" << d;
  }
}

}  // namespace
