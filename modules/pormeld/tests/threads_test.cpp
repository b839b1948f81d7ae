// PORMELD on several threads: the listing and fort.20 of the build before
// (tests/data/before: its inputs and what it left), byte for byte, on 1, 2
// and 8 threads; and on the orbitals of today's chain, whose last bits the
// Fock build by ranges changes, every printed value within 1e-8 of the
// largest of its property.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "testsupport/chain_decks.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

const fs::path BEFORE = fs::path(KARVO_TEST_DATA) / "before";

struct Stored {
  std::string listing;
  std::uint64_t hash = 0;
  std::uintmax_t size = 0;
};

Stored stored(const std::string& name) {
  Stored s;
  s.listing = karvo::test::read_text(BEFORE / name / "pormeld.out");
  std::istringstream in(karvo::test::read_text(BEFORE / name / "fort20.fnv"));
  std::string hex;
  in >> hex >> s.size;
  s.hash = std::strtoull(hex.c_str(), nullptr, 16);
  return s;
}

const karvo::test::ChainDeck& deck(const std::vector<karvo::test::ChainDeck>& decks, const std::string& name) {
  return *std::find_if(decks.begin(), decks.end(), [&](const auto& c) { return c.name == name; });
}

std::vector<karvo::test::ChainDeck> all_decks() {
  return karvo::test::chain_decks(fs::path(KARVO_TEST_DATA) / "../../../../examples");
}

void same_bytes_as_before(const std::string& name) {
  SCOPED_TRACE(name);
  const Stored s = stored(name);
  const std::string input = deck(all_decks(), name).pormeld;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ScratchDir d("pormeld");
    for (const char* f : {"fort.3", "fort.11"}) fs::copy_file(BEFORE / name / f, d.path() / f);
    const ProgramRun r = d.run_program("PORMELD", input, "", karvo::test::threads(threads));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(karvo::test::without_time(r.out), s.listing);
    const std::string f20 = karvo::test::read_text(d.path() / "fort.20");
    EXPECT_EQ(f20.size(), s.size);
    EXPECT_EQ(karvo::test::fnv1a(f20), s.hash) << "fort.20 differs";
  }
}

TEST(PormeldThreads, SmallDecksGiveTheBytesOfTheBuildBeforeOnEveryThreadCount) {
  for (const char* name : {"c1", "c3v", "d2h", "d6h", "water"}) same_bytes_as_before(name);
}

TEST(PormeldThreads, BenzeneExampleGivesTheBytesOfTheBuildBeforeOnEveryThreadCount) {
  same_bytes_as_before("benzene");
}

// The numbers of a listing line and its text with them blanked.
std::pair<std::string, std::vector<double>> split(const std::string& line) {
  std::istringstream in(line);
  std::string word, text;
  std::vector<double> v;
  while (in >> word) {
    char* end = nullptr;
    const double x = std::strtod(word.c_str(), &end);
    const bool number = end != word.c_str() && *end == '\0' && word.find_first_of(".E") != std::string::npos;
    if (number) v.push_back(x);
    text += number ? "# " : word + " ";
  }
  return {text, v};
}

// Line by line the same text; every number within rel times the largest
// number of its property (the lines from one heading to the next), or
// within ZERO: a property that vanishes by symmetry prints its rounding
// noise, some 1e-15, which no relative bound holds.
constexpr double ZERO = 1e-12;
void same_by_value(const std::string& got, const std::string& want, double rel) {
  std::vector<std::string> a, b;
  for (auto [s, out] : {std::pair{&got, &a}, std::pair{&want, &b}}) {
    std::istringstream in(*s);
    for (std::string line; std::getline(in, line);) out->push_back(line);
  }
  ASSERT_EQ(a.size(), b.size());
  std::size_t from = 0;
  while (from < b.size()) {
    std::size_t to = from + 1;
    while (to < b.size() && b[to].find("PROPRIETA' -->") == std::string::npos) ++to;
    double largest = 0.0;
    for (std::size_t k = from; k < to; ++k)
      for (double x : split(b[k]).second) largest = std::max(largest, std::fabs(x));
    for (std::size_t k = from; k < to; ++k) {
      const auto [ta, va] = split(a[k]);
      const auto [tb, vb] = split(b[k]);
      ASSERT_EQ(ta, tb) << "line " << k + 1;
      ASSERT_EQ(va.size(), vb.size());
      for (std::size_t i = 0; i < va.size(); ++i)
        EXPECT_LE(std::fabs(va[i] - vb[i]), rel * largest + ZERO) << "line " << k + 1 << ": " << a[k];
    }
    from = to;
  }
}

TEST(PormeldChainThreads, TodaysOrbitalsGiveThePropertiesOfTheBuildBefore) {
  for (const auto& c : all_decks()) {
    if (c.name == "c3v_bifiles") continue;  // the molecule file of c3v
    SCOPED_TRACE(c.name);
    ScratchDir d("pormeld");
    for (const auto& [program, input] : {std::pair{"TESKARO", &c.teskaro}, std::pair{"DOLVASK", &c.dolvask}}) {
      const ProgramRun r = d.run_program(program, *input);
      ASSERT_EQ(r.status, 0) << program << "\n" << r.out;
    }
    const ProgramRun r = d.run_program("PORMELD", c.pormeld, "", karvo::test::threads(8));
    ASSERT_EQ(r.status, 0) << r.out;
    same_by_value(karvo::test::without_time(r.out), stored(c.name).listing, 1e-8);
  }
}

}  // namespace
