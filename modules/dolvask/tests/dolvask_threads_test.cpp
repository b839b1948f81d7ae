// The Fock build on several threads: the skeleton read by fixed ranges
// against the record-by-record reader, the same bits for every thread
// count, the files it leaves to the reader; and the chain's SCF on 1, 2
// and 8 threads against itself and against the build before
// (tests/data/threads_before.txt).
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <map>
#include <random>

#include "modules/dolvask/dolvask.h"
#include "modules/dolvask/tests/dolvask_test_util.h"
#include "testsupport/chain_decks.h"

namespace dolvask_test {
namespace {

namespace dv = karvo::dolvask;

// Every value but None leaves one defect in the files that write_file makes, and GSKEL_RANGES must
// answer each of them with false.
enum class Spoil { None, NoEnd, EndBeforeLastRecord, LabelOutOfRange, Truncated, PieceMissing };

// Random canonical integrals (PQ|RS), P >= Q, R >= S, P >= R, over n
// functions, behind three small one-electron blocks: nint of them, about
// nint / 4096 records.
std::vector<std::string> write_file(const fs::path& dir, int n, int nint, int bifiles, Spoil spoil) {
  std::vector<rt::UnitFile> units;
  // ptr keeps the addresses of the elements of units, so the vector must not reallocate while it
  // grows.
  units.reserve(std::size_t(bifiles));
  std::vector<rt::UnitFile*> ptr;
  std::vector<std::string> names;
  for (int k = 0; k < bifiles; ++k) {
    const int u = fr::INT_UNIT(bifiles, k);
    names.push_back((dir / rt::unit_file_name(u)).string());
    units.push_back(rt::UnitFile::open(u, names.back(), rt::OpenStatus::Replace));
    ptr.push_back(&units.back());
  }
  fr::INTEGRAL_FILE file(ptr, n);
  auto one = std::make_unique<fr::ONE_RECORD>();
  std::vector<int32_t> lab;
  std::vector<double> val;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      lab.push_back(fr::INT_LABEL(j, i));
      val.push_back(1.0 / (i + j));
    }
  // by_reader skips exactly three blocks, so the two counts must change together.
  for (int b = 0; b < 3; ++b) file.write_block(lab.data(), val.data(), lab.size(), *one);
  file.begin_two();
  auto tw = std::make_unique<fr::TWO_WRITER>(file);
  // The seed is fixed and spoil draws no number, so two calls with the same n and nint write the
  // same integrals. The last comparison of the refusal test rests on this.
  std::mt19937 rng(11u);
  std::uniform_int_distribution<int> f(1, n);
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  for (int m = 0; m < nint; ++m) {
    int p = f(rng), q = f(rng), r = f(rng), s = f(rng);
    if (p < q) std::swap(p, q);
    if (r < s) std::swap(r, s);
    // Puts the larger pair first: the draws 2, 5, 7, 3 are (5 2|7 3) after the two swaps above and
    // (7 3|5 2) after this one.
    if (p < r || (p == r && q < s)) {
      std::swap(p, r);
      std::swap(q, s);
    }
    // every class of the skeleton: a share of repeated indices
    if (m % 7 == 0) q = p;
    if (m % 11 == 0) s = r;
    // With R raised to P, S must not pass Q, hence the min. Entry m = 0 takes all three changes:
    // (7 3|5 2) becomes (7 7|5 2), (7 7|5 5) and then (7 7|7 5).
    if (m % 13 == 0) r = p, s = std::min(s, q);
    // A single entry gets the bad label: for n = 12 and nint = 16384 it is m = 8192, whose first
    // index becomes 13.
    const int bad = spoil == Spoil::LabelOutOfRange && m == nint / 2 ? n + 1 : p;
    tw->put(fr::INT_LABEL(bad, q), fr::INT_LABEL(r, s), v(rng));
  }
  if (spoil == Spoil::EndBeforeLastRecord) {
    tw->end();
    tw->put(fr::INT_LABEL(2, 1), fr::INT_LABEL(1, 1), 0.5);
  }
  if (spoil != Spoil::NoEnd) tw->end();
  // The units are closed first, so that the size read for the cut is the final one and nothing is
  // written after it.
  for (auto& u : units) u.close();
  if (spoil == Spoil::Truncated) fs::resize_file(names.back(), fs::file_size(names.back()) - 100);
  if (spoil == Spoil::PieceMissing) fs::remove(names.back());
  return names;
}

// A random density from a fixed seed. df points into dfa, so the object must outlive every use of
// df, and a copy's df would still point at the storage of the original.
struct Density {
  std::vector<double> dfa;
  dv::DFA df;
  explicit Density(int n) : dfa(std::size_t(n) * (n + 1)), df{nullptr, n} {
    df.a = dfa.data();
    std::mt19937 rng(5u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) df.DENS(i, j) = u(rng);
  }
};

// G through the reader, record by record, from a fresh reading position.
std::vector<double> by_reader(const std::vector<std::string>& names, const dv::DFA& df) {
  const int n = df.n;
  std::vector<rt::UnitFile> units;
  units.reserve(names.size());
  std::vector<rt::UnitFile*> ptr;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The unit number follows from the number of pieces and the position, as in write_file, so
    // names must keep the order in which that function returned them.
    units.push_back(rt::UnitFile::open(fr::INT_UNIT(int(names.size()), int(k)), names[k], rt::OpenStatus::Old));
    ptr.push_back(&units.back());
  }
  fr::INTEGRAL_FILE file(ptr, n);
  file.rewind();
  for (int b = 0; b < 3; ++b) file.skip_block();
  auto rec = std::make_unique<fr::TWO_RECORD>();
  std::vector<double> g(std::size_t(n) * n, 0.0);
  dv::GSKEL(file, *rec, df, dv::SQ{g.data(), n});
  return g;
}

// Sets the OpenMP thread count for one scope. The destructor restores the old count even when an
// ASSERT returns early, so it does not leak into later tests.
class ThreadCount {
 public:
  explicit ThreadCount(int n) : old_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~ThreadCount() { omp_set_num_threads(old_); }

 private:
  int old_;
};

TEST(DolvaskFockThreads, RangesGiveTheReadersSkeletonWithTheSameBitsOnEveryThreadCount) {
  const int n = 37;
  const Density d(n);
  for (int bifiles : {1, 2, 3}) {
    SCOPED_TRACE("BIFILES " + std::to_string(bifiles));
    Dir dir;
    // 15 records, the last one partly filled
    const auto names = write_file(dir.path(), n, 14 * 4096 + 1234, bifiles, Spoil::None);
    const std::vector<double> ref = by_reader(names, d.df);
    double largest = 0.0;
    for (double x : ref) largest = std::max(largest, std::fabs(x));
    // A skeleton of zeros would pass the comparisons below without testing anything.
    ASSERT_GT(largest, 1.0);

    std::vector<double> first;
    // One thread comes first and fills first; the runs on 2 and 8 threads are then held to its
    // bits, separately for each number of pieces.
    for (int t : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(t) + " threads");
      const ThreadCount tc(t);
      std::vector<double> g(std::size_t(n) * n, 0.0);
      ASSERT_TRUE(dv::GSKEL_RANGES(names, d.df, dv::SQ{g.data(), n}));
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
          const std::size_t at = std::size_t(i) + std::size_t(n) * j;
          // The ranges add the terms in another order than the reader, so the last bits may differ
          // and the tolerance scales with the largest element.
          EXPECT_NEAR(g[at], ref[at], 1e-13 * largest) << i << "," << j;
        }
      // the strict lower triangle is no part of G: left alone
      for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i) EXPECT_EQ(g[std::size_t(i) + std::size_t(n) * j], 0.0);
      if (first.empty()) first = g;
      EXPECT_EQ(std::memcmp(g.data(), first.data(), g.size() * sizeof(double)), 0);
    }
  }
}

TEST(DolvaskFockThreads, FilesThatAreNotWholeRecordsEndingInTheEndEntryAreLeftToTheReader) {
  const int n = 12;
  const Density d(n);
  struct Case {
    const char* name;
    Spoil spoil;
    int bifiles;
  };
  const Case cases[] = {
      {"no end entry, the last record full", Spoil::NoEnd, 1},
      {"an end entry before the last record", Spoil::EndBeforeLastRecord, 1},
      {"a label past NBASIS", Spoil::LabelOutOfRange, 2},
      {"the last record cut short", Spoil::Truncated, 1},
      {"a piece missing", Spoil::PieceMissing, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir dir;
    const auto names = write_file(dir.path(), n, 4 * 4096, c.bifiles, c.spoil);
    // The fill value shows any write: a refused call must leave G untouched, so that the caller
    // can still build it with the reader.
    std::vector<double> g(std::size_t(n) * n, 0.25);
    for (int t : {1, 8}) {
      const ThreadCount tc(t);
      EXPECT_FALSE(dv::GSKEL_RANGES(names, d.df, dv::SQ{g.data(), n}));
      for (double x : g) ASSERT_EQ(x, 0.25);
    }
  }
  // The reader takes what follows an early end entry as it always did.
  Dir dir;
  const auto names = write_file(dir.path(), n, 4 * 4096, 1, Spoil::EndBeforeLastRecord);
  Dir plain_dir;
  const auto plain = write_file(plain_dir.path(), n, 4 * 4096, 1, Spoil::None);
  // Both files hold the same 16384 random integrals. Exact equality therefore means that the 0.5
  // put behind the early end entry adds nothing to G.
  EXPECT_EQ(by_reader(names, d.df), by_reader(plain, d.df));
}

// ---------------------------------------------------------------------------
// The chain's SCF

struct Before {
  double energy;
  int iterations;
};

// Reads one deck per line as name, energy and iteration count, so a name cannot hold blanks. A
// file that does not open gives an empty map, which the size check in the test below catches.
std::map<std::string, Before> before() {
  std::map<std::string, Before> m;
  std::ifstream in(KARVO_TEST_DATA "/threads_before.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string name;
    Before b{};
    ls >> name >> b.energy >> b.iterations;
    m[name] = b;
  }
  return m;
}

int iterations(const std::string& listing) {
  int k = 0;
  // The newline in the pattern ties the match to the start of a line: "\n IT. 1\n IT. 2" counts 2.
  for (std::size_t p = listing.find("\n IT."); p != std::string::npos; p = listing.find("\n IT.", p + 1)) ++k;
  return k;
}

TEST(DolvaskChainThreads, OneTwoAndEightThreadsGiveOneListingAndOneMoFile) {
  const auto ref = before();
  const auto decks = karvo::test::chain_decks(fs::path(KARVO_TEST_DATA) / "../../../../examples");
  ASSERT_EQ(ref.size(), decks.size());
  for (const auto& c : decks) {
    SCOPED_TRACE(c.name);
    Dir tes;
    const RunResult t = tes.run_program("TESKARO", c.teskaro);
    ASSERT_EQ(t.status, 0) << t.out;
    std::string listing, mo, mol;
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      Dir d;
      // Each thread count starts in a fresh directory from the same TESKARO files, so no run finds
      // the MO file of another.
      for (const auto& [name, bytes] : tes.files()) d.put(name, bytes);
      const RunResult r = d.run_program("DOLVASK", c.dolvask, "", karvo::test::threads(threads));
      ASSERT_EQ(r.status, 0) << r.out;
      const auto files = d.files();
      // This branch fills the references for the later runs, so 1 must stay first in the list.
      if (threads == 1) {
        listing = karvo::test::without_time(r.out);
        mo = files.at("fort.11");
        mol = files.at("fort.3");
        // The energies of the build before, by value: the sums over the
        // ranges change the last bits.
        const Before& b = ref.at(c.name);
        EXPECT_NEAR(total_energy(r.out), b.energy, 1.01e-10);
        EXPECT_EQ(iterations(r.out), b.iterations);
        continue;
      }
      EXPECT_EQ(karvo::test::without_time(r.out), listing);
      // Comparing inside EXPECT_TRUE keeps the bytes of the files out of the failure message,
      // where EXPECT_EQ would print them.
      EXPECT_TRUE(files.at("fort.11") == mo) << "fort.11 differs";
      EXPECT_TRUE(files.at("fort.3") == mol) << "fort.3 differs";
    }
  }
}

}  // namespace
}  // namespace dolvask_test
