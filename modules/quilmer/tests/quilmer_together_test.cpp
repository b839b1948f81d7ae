// QUILMER's components advancing together: with room past the layout all
// of them take one pass over the integral file per iteration, in groups
// when the room is short, and one at a time (the plain order of the
// iterations) when there is none.  Whatever the way and the thread count,
// the listing, the response files and the stops are the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "modules/quilmer/tests/chain.h"
#include "runtime/unitfile.h"

namespace quilmer_test {
namespace {

const std::string kWater = "O1 0 0 0.22\nPOPLE 6-31G\nH1 0 1.43 -0.88\nPOPLE 6-31G\n";
const std::string kTight = "CONVERGENZA 1.0E-9 ITMAX 200 ";
// No room past the layout of water in 6-31G: one component at a time.
const std::string kOneAtATime = "-memr 1";
// Room for two of its components.
const std::string kGroupsOfTwo = "-memr 2";

struct Outcome {
  int status = 0;
  std::string listing;  // CPU-time line aside
  std::string f23, f28;
  long passes = -1;
};

// The listing without its CPU-time line and the real area's size.
std::string without_time(const std::string& out) {
  std::istringstream in(out);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.find("TEMPO =") == std::string::npos && line.find("MAXREA=") == std::string::npos) kept += line + "\n";
  return kept;
}

// The first line where two listings part, for the message.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, m;
  for (int n = 1;; ++n) {
    const bool more_a = bool(std::getline(x, l)), more_b = bool(std::getline(y, m));
    if (!more_a && !more_b) return "none";
    if (!more_a || !more_b || l != m) return "line " + std::to_string(n) + ":\n" + l + "\n" + m;
  }
}

// Iterations of each CHF cycle of a listing, in order.
std::vector<int> iteration_counts(const std::string& out) {
  std::vector<int> counts;
  for (std::size_t p = out.find("CALCOLO   C H F"); p != std::string::npos;) {
    const std::size_t next = out.find("CALCOLO   C H F", p + 1);
    const std::string cycle = out.substr(p, next == std::string::npos ? std::string::npos : next - p);
    int last = 0;
    std::istringstream in(cycle);
    for (std::string line; std::getline(in, line);) {
      std::istringstream l(line);
      int it = 0;
      double e2 = 0.0;
      if (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[3])) && (l >> it >> e2)) last = it;
    }
    counts.push_back(last);
    p = next;
  }
  return counts;
}

class QuilmerTogether : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<Dir>();
    Chain c;
    ready_ = prepare(*dir_, c, teskaro_deck("", "C2V", kWater), 5);
    if (ready_) found_ = dir_->files();
  }
  static void TearDownTestSuite() { dir_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(ready_);
    put_back();
  }

  // The chain's files as prepare() left them (no response file).
  static void put_back() {
    for (const auto& [name, bytes] : dir_->files())
      if (!found_.count(name)) dir_->remove(name);
    for (const auto& [name, bytes] : found_) dir_->put(name, bytes);
  }

  // QUILMER from the files of `start` (the chain's when empty).
  static Outcome quilmer(const std::string& keywords, const std::string& args, int threads,
                     const std::map<std::string, std::string>& start = {}, const std::string& env = "") {
    put_back();
    for (const auto& [name, bytes] : start) dir_->put(name, bytes);
    const karvo::test::ProgramRun r =
        dir_->run_program("QUILMER", quilmer_deck(keywords), args,
                          env + "OMP_NUM_THREADS=" + std::to_string(threads) + " KARVO_INTFILE_PASSES=1 ");
    Outcome run;
    run.status = r.status;
    run.listing = without_time(r.out);
    const std::map<std::string, std::string> f = dir_->files();
    if (f.count("fort.23")) run.f23 = f.at("fort.23");
    if (f.count("fort.28")) run.f28 = f.at("fort.28");
    std::ifstream err(dir_->path() / "stderr.txt");
    std::string word;
    while (err >> word)
      if (word == "PASSES") err >> run.passes;
    return run;
  }

  static void expect_same(const Outcome& a, const Outcome& b, const std::string& what) {
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_TRUE(a.listing == b.listing) << what << ", listings part at " << first_difference(a.listing, b.listing);
    EXPECT_TRUE(a.f23 == b.f23) << what << ": fort.23";
    EXPECT_TRUE(a.f28 == b.f28) << what << ": fort.28";
  }

  static std::unique_ptr<Dir> dir_;
  static bool ready_;
  static std::map<std::string, std::string> found_;
};
std::unique_ptr<Dir> QuilmerTogether::dir_;
bool QuilmerTogether::ready_ = false;
std::map<std::string, std::string> QuilmerTogether::found_;

// One pass per iteration of the longest cycle, against one pass per
// iteration of every cycle one at a time; two at a time in between.
TEST_F(QuilmerTogether, PassesFollowTheLongestCycle) {
  const Outcome together = quilmer(kTight, "", 1);
  ASSERT_EQ(together.status, 0) << together.listing;
  const std::vector<int> n = iteration_counts(together.listing);
  ASSERT_EQ(n.size(), 6u);
  const int longest = *std::max_element(n.begin(), n.end());
  int sum = 0;
  for (int k : n) sum += k;
  EXPECT_GE(together.passes, longest);
  EXPECT_LE(together.passes, longest + 1);
  EXPECT_EQ(quilmer(kTight, kOneAtATime, 1).passes, sum);
  const Outcome groups = quilmer(kTight, kGroupsOfTwo, 1);
  // Groups stay inside a perturbation: X and Y, then Z.
  EXPECT_EQ(groups.passes, std::max(n[0], n[1]) + n[2] + std::max(n[3], n[4]) + n[5]);
  // No exchange: no pass at all.
  EXPECT_EQ(quilmer("CONVERGENZA 1.0E-9 HFEXCHANGE 0", "", 1).passes, 0);
}

// The switches that give a component its own history (GA's previous
// density, EXTRA's iterates, the damping factor, the SICURA saves).
TEST_F(QuilmerTogether, EveryWayGivesTheBytesOfOneAtATime) {
  const char* const cases[] = {"", "GA EXTRA 3 6 12 20 DAMPINGFACT 0.8 SICURA",
                               "HFEXCHANGE 0.5 STAMPAD1 STAMPAC1 COCHI CO(M_I,P) PROPAGATORE NO-PRECALCOLATO"};
  for (const char* keywords : cases) {
    SCOPED_TRACE(keywords);
    const Outcome one = quilmer(kTight + keywords, kOneAtATime, 1);
    ASSERT_EQ(one.status, 0) << one.listing;
    expect_same(quilmer(kTight + keywords, "", 1), one, "together");
    expect_same(quilmer(kTight + keywords, kGroupsOfTwo, 1), one, "groups of two");
  }
}

// The stop of the first component, in the plain order, that reaches ITMAX
// unconverged: its box and ARRESTO end the listing, the later components'
// lines are dropped, and the response files are those of one at a time
// (with SICURA the finished components and the block in progress).
TEST_F(QuilmerTogether, IterationLimitStopsAsOneAtATime) {
  const Outcome full = quilmer(kTight, "", 1);
  ASSERT_EQ(full.status, 0);
  const std::vector<int> n = iteration_counts(full.listing);
  ASSERT_EQ(n.size(), 6u);
  ASSERT_LT(n[0], n[1]) << "X of the angular momentum converges first";
  // A looser first file and an empty second, for a restart whose angular
  // momentum converges before the linear momentum's limit.
  ASSERT_EQ(quilmer("CONVERGENZA 1.0E-6 ITMAX 200", "", 1).status, 0);
  std::map<std::string, std::string> loose{{"fort.23", dir_->files().at("fort.23")}};
  {
    karvo::rt::UnitFile u = karvo::rt::UnitFile::open(28, dir_->file("fort.28"), karvo::rt::OpenStatus::Replace);
    karvo::rt::RecordWriter w;
    w.chars("**ULTIMO**", 10);
    u.write(w);
  }
  loose["fort.28"] = dir_->files().at("fort.28");
  const Outcome restarted = quilmer(kTight + "RESTART", "", 1, loose);
  ASSERT_EQ(restarted.status, 0);
  const std::vector<int> r = iteration_counts(restarted.listing);
  ASSERT_EQ(r.size(), 6u);
  const int l_longest = std::max({r[0], r[1], r[2]});
  ASSERT_LT(l_longest, r[3]);

  struct Case {
    std::string what, keywords;
    std::map<std::string, std::string> start;
    const char* last_cycle;  // the cycle the listing ends in
  };
  const std::string limit_y = "CONVERGENZA 1.0E-9 ITMAX " + std::to_string(n[0]) + " ";
  const std::string limit_p = "CONVERGENZA 1.0E-9 RESTART ITMAX " + std::to_string(l_longest) + " ";
  const Case cases[] = {
      {"limit in Y", limit_y, {}, "OP19ORIGIN(Y)"},
      {"limit in Y, SICURA", limit_y + "SICURA", {}, "OP19ORIGIN(Y)"},
      {"limit in Y, SICURA, GA and EXTRA", limit_y + "SICURA GA EXTRA 2 6 14", {}, nullptr},
      {"limit in the linear momentum's X", limit_p, loose, "OP21ORIGIN(X)"},
      {"limit in the linear momentum's X, SICURA", limit_p + "SICURA", loose, "OP21ORIGIN(X)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome one = quilmer(c.keywords, kOneAtATime, 1, c.start);
    if (c.last_cycle) {
      ASSERT_EQ(one.status, 1) << one.listing;
      EXPECT_TRUE(contains(one.listing, "|           LA DENSITA' NON CONVERGE                 |\n"
                                        " +----------------------------------------------------+\n" +
                                            kLatin))
          << one.listing;
      EXPECT_EQ(one.listing.rfind("CALCOLO   C H F"), one.listing.find(std::string("CALCOLO   C H F   ") + c.last_cycle));
    }
    expect_same(quilmer(c.keywords, "", 1, c.start), one, "together");
    expect_same(quilmer(c.keywords, kGroupsOfTwo, 1, c.start), one, "groups of two");
  }
}

// A restart whose linear-momentum file holds a NaN in X's density: that
// component stops at its first iteration, while the angular momentum is
// still iterating.  The stop waits for the angular momentum's lines and
// properties, as one at a time, and every file stays as the run found it.
TEST_F(QuilmerTogether, StopInALaterComponentWaitsForTheEarlierOnes) {
  ASSERT_EQ(quilmer(kTight, "", 1).status, 0);
  std::vector<std::string> recs;
  {
    karvo::rt::UnitFile u = karvo::rt::UnitFile::open(28, dir_->file("fort.28"), karvo::rt::OpenStatus::Old);
    karvo::rt::RecordReader r;
    while (u.try_read(r)) recs.push_back(r.chars(int(r.remaining())));
  }
  // Header, 13 Fock rows, then the density rows: element (2, 1).
  ASSERT_GT(recs.size(), 15u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(recs[15].data(), &nan, 8);
  {
    karvo::rt::UnitFile u = karvo::rt::UnitFile::open(28, dir_->file("fort.28"), karvo::rt::OpenStatus::Replace);
    for (const std::string& s : recs) {
      karvo::rt::RecordWriter w;
      w.chars(s, s.size());
      u.write(w);
    }
  }
  const std::map<std::string, std::string> start{{"fort.23", dir_->files().at("fort.23")},
                                                 {"fort.28", dir_->files().at("fort.28")}};
  const std::string keywords = kTight + "RESTART";
  const Outcome one = quilmer(keywords, kOneAtATime, 1, start);
  ASSERT_EQ(one.status, 1) << one.listing;
  EXPECT_TRUE(contains(one.listing, "SUSCETTIVITA' PARAMAGNETICA (P.P.M. - A.U.) -> ")) << one.listing;
  EXPECT_TRUE(contains(one.listing, "\n VALORE NON FINITO: E(2) DI OP21ORIGIN(X) ALL'ITERAZIONE   1\n" + kLatin))
      << one.listing;
  EXPECT_FALSE(contains(one.listing, "OP21ORIGIN(Y) -")) << one.listing;
  EXPECT_TRUE(one.f23 == start.at("fort.23") && one.f28 == start.at("fort.28"));
  expect_same(quilmer(keywords, "", 1, start), one, "together");
  expect_same(quilmer(keywords, kGroupsOfTwo, 1, start), one, "groups of two");
}

// The threaded build of the responses: the same bytes on 1, 2 and 8
// threads, together and in groups (ThreadSanitizer runs this suite).
class QuilmerTogetherThreads : public QuilmerTogether {};

TEST_F(QuilmerTogetherThreads, ThreadCountChangesNothing) {
  for (const char* args : {"", "-memr 2"}) {
    SCOPED_TRACE(args);
    for (const std::string& keywords :
         {kTight + "GA EXTRA 2 6 14 SICURA", kTight + "SICURA\nPROPAGATORE NO-PRECALCOLATO"}) {
      SCOPED_TRACE(keywords);
      const Outcome one = quilmer(keywords, args, 1);
      ASSERT_EQ(one.status, 0) << one.listing;
      EXPECT_EQ(contains(one.listing, " PROPAGATORE HF NON PRECALCOLATO\n"), contains(keywords, "NO-PRECALCOLATO"));
      for (int threads : {2, 8})
        expect_same(quilmer(keywords, args, threads), one, std::to_string(threads) + " threads");
    }
  }
}

// A team smaller than the eight threads asked for: the exchange pass must
// not leave rows, or the ring, to owners that never start.
TEST_F(QuilmerTogetherThreads, SmallerTeamThanAskedFor) {
  const std::string keywords = kTight + "GA SICURA";
  const Outcome one = quilmer(keywords, "", 1);
  ASSERT_EQ(one.status, 0) << one.listing;
  for (const char* limit : {"OMP_THREAD_LIMIT=1 ", "OMP_THREAD_LIMIT=2 "})
    expect_same(quilmer(keywords, "", 8, {}, limit), one, limit);
}

// The records held in memory, every thread an owner of rows (its terms
// decoded into a stream, or through masks of the records when the streams
// may not take memory), against the ring that reads the file on every pass.
TEST_F(QuilmerTogetherThreads, RecordsInMemoryOrReadEachPass) {
  const std::string keywords = kTight + "GA SICURA";
  const Outcome ring = quilmer(keywords, "", 1, {}, "KARVO_INTFILE_MEMORY=0 ");
  ASSERT_EQ(ring.status, 0) << ring.listing;
  for (int threads : {1, 3, 8}) {
    expect_same(quilmer(keywords, "", threads), ring, std::to_string(threads) + " threads from memory");
    expect_same(quilmer(keywords, "", threads, {}, "KARVO_QUILMER_TERMS=0 "), ring,
                std::to_string(threads) + " threads from memory, masks");
    expect_same(quilmer(keywords, "", threads, {}, "KARVO_INTFILE_MEMORY=0 "), ring,
                std::to_string(threads) + " threads, the ring");
  }
}

// Benzene in D6h: Y is generated from X, whose two-electron part takes
// the densities of both, in the same pass as Z's.
TEST(QuilmerGeneratedThreads, GeneratedComponentsTogetherOnAnyThreadCount) {
  const double cx = 2.629553713107572, hx = 4.670457780772809;
  std::ostringstream bz;
  bz.precision(15);
  bz << "C1 " << cx << " 0 0\nPOPLE STO-3G\nH1 " << hx << " 0 0\nPOPLE STO-3G\n";
  Dir d;
  Chain c;
  ASSERT_TRUE(prepare(d, c, teskaro_deck("", "D6H", bz.str()), 21));
  auto run = [&](const std::string& args, int threads) {
    const karvo::test::ProgramRun r = d.run_program("QUILMER", quilmer_deck(kTight + "SICURA GA"), args,
                                                    "OMP_NUM_THREADS=" + std::to_string(threads) + " ");
    const std::map<std::string, std::string> f = d.files();
    return std::array<std::string, 4>{std::to_string(r.status), without_time(r.out), f.at("fort.23"), f.at("fort.28")};
  };
  // No room past the layout with 8 K words.
  const auto one = run("-memr 8", 1);
  ASSERT_EQ(one[0], "0") << one[1];
  ASSERT_FALSE(contains(one[1], "OP19ORIGIN(Y) -"));
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    const auto together = run("", threads);
    EXPECT_EQ(together[0], one[0]);
    EXPECT_TRUE(together[1] == one[1]) << first_difference(together[1], one[1]);
    EXPECT_TRUE(together[2] == one[2] && together[3] == one[3]) << "response files";
  }
}

}  // namespace
}  // namespace quilmer_test
