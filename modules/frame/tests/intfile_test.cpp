// The integral file: what the writer lays down is what the reader hands
// back, record by record and piece by piece, and every bad count or label
// stops the reader.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "modules/frame/intfile.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"
#include "testsupport/capture_stop.h"

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

class IntFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "intfile.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override {
    units_.clear();
    fs::remove_all(dir_);
  }

  // The pieces of a file of n pieces, opened afresh (Replace) or as they are.
  fr::INTEGRAL_FILE open(int bifiles, int nbasis, bool fresh) {
    units_.clear();
    std::vector<rt::UnitFile*> p;
    for (int k = 0; k < bifiles; ++k) {
      const int u = fr::INT_UNIT(bifiles, k);
      units_.push_back(std::make_unique<rt::UnitFile>(rt::UnitFile::open(
          u, (dir_ / rt::unit_file_name(u)).string(), fresh ? rt::OpenStatus::Replace : rt::OpenStatus::Old)));
      p.push_back(units_.back().get());
    }
    return fr::INTEGRAL_FILE(p, nbasis);
  }
  void close() { units_.clear(); }
  // Records of one piece.
  int records(int unit) const {
    rt::UnitFile f = rt::UnitFile::open(unit, (dir_ / rt::unit_file_name(unit)).string(), rt::OpenStatus::Old);
    rt::RecordReader r;
    int k = 0;
    while (f.try_read(r)) ++k;
    return k;
  }
  void raw(int unit, const std::vector<rt::RecordWriter>& recs) const {
    rt::UnitFile f = rt::UnitFile::open(unit, (dir_ / rt::unit_file_name(unit)).string(), rt::OpenStatus::Replace);
    for (const auto& w : recs) f.write(w);
  }

  template <class F>
  karvo::test::StopOutcome stop_of(F&& f) {
    return karvo::test::capture_stop(f);
  }

  fs::path dir_;
  std::vector<std::unique_ptr<rt::UnitFile>> units_;
};

TEST(IntFileLabels, PackAndUnpack) {
  // 4 (3 + 32768 * 5): element (3, 5) of the upper triangle.
  EXPECT_EQ(fr::INT_LABEL(5, 3), 4 * (3 + 32768 * 5));
  for (int code = 0; code < 4; ++code) {
    EXPECT_EQ(fr::LABEL_HI(fr::INT_LABEL(5, 3, code)), 5);
    EXPECT_EQ(fr::LABEL_LO(fr::INT_LABEL(5, 3, code)), 3);
  }
  EXPECT_EQ(fr::LABEL_HI(fr::INT_LABEL(8192, 8192)), 8192);
  EXPECT_EQ(fr::LABEL_LO(fr::INT_LABEL(8192, 8191)), 8191);
  EXPECT_EQ(fr::INT_UNIT(1, 0), 4);
  EXPECT_EQ(fr::INT_UNIT(3, 2), 63);
}

// Three blocks (one of 5000 entries, one empty) and 9000 integrals over
// three pieces: the records come back in order, the one-electron blocks on
// the head piece, the two-electron records dealt out from the second piece.
// A size in megabytes from the environment; anything but a whole number
// (or one too large to mean memory) keeps the default.
TEST(IntFileLabels, MegabytesFromTheEnvironment) {
  const char* name = "KARVO_TEST_MEGABYTES";
  ::unsetenv(name);
  EXPECT_EQ(fr::ENV_MEGABYTES(name, 2048), std::size_t(2048) << 20);
  const struct {
    const char* value;
    std::size_t bytes;
  } cases[] = {{"", std::size_t(7) << 20},  {"0", 0},
               {"12", std::size_t(12) << 20}, {"12x", std::size_t(7) << 20},
               {"-1", std::size_t(7) << 20},  {"2000000000000", std::size_t(7) << 20}};
  for (const auto& c : cases) {
    ::setenv(name, c.value, 1);
    EXPECT_EQ(fr::ENV_MEGABYTES(name, 7), c.bytes) << c.value;
  }
  ::unsetenv(name);
}

TEST_F(IntFile, RoundTripOverPieces) {
  const int n = 100;
  std::vector<int32_t> lab;
  std::vector<double> val;
  for (int a = 1; a <= n && lab.size() < 5000; ++a)
    for (int b = 1; b <= a && lab.size() < 5000; ++b) {
      lab.push_back(fr::INT_LABEL(a, b, int(lab.size() % 3)));
      val.push_back(0.5 * a - 0.25 * b);
    }
  auto buf = std::make_unique<fr::ONE_RECORD>();
  {
    fr::INTEGRAL_FILE f = open(3, n, true);
    f.rewind();
    f.write_block(lab.data(), val.data(), lab.size(), *buf);
    f.write_block(lab.data(), val.data(), 0, *buf);
    f.write_block(lab.data(), val.data(), 7, *buf);
    f.begin_two();
    fr::TWO_WRITER w(f);
    for (int m = 0; m < 9000; ++m) w.put(fr::INT_LABEL(n, 1 + m % n), fr::INT_LABEL(1 + m % n, 1), 1.0 + m);
    w.end();
    EXPECT_EQ(w.records(), 3);
  }
  close();
  // 2 + 1 + 1 one-electron records and the third two-electron record on 61.
  EXPECT_EQ(records(61), 5);
  EXPECT_EQ(records(62), 1);
  EXPECT_EQ(records(63), 1);

  fr::INTEGRAL_FILE f = open(3, n, false);
  f.rewind();
  EXPECT_FALSE(f.read_one(*buf));
  EXPECT_EQ(buf->NUM, 4096);
  EXPECT_TRUE(f.read_one(*buf));
  EXPECT_EQ(buf->NUM, 904);
  EXPECT_EQ(buf->LAB[903], lab[4999]);
  EXPECT_EQ(buf->VAL[903], val[4999]);
  f.skip_block();
  std::vector<double> got;
  f.read_block(*buf, [&](int i, int j, double v) {
    EXPECT_LE(i, j);
    EXPECT_EQ(v, 0.5 * j - 0.25 * i);
    got.push_back(v);
  });
  EXPECT_EQ(got.size(), 7u);

  auto rec = std::make_unique<fr::TWO_RECORD>();
  f.begin_two();
  int total = 0, nrec = 0;
  do {
    const int c = f.read_two(*rec);
    for (int m = 0; m < c; ++m) {
      EXPECT_EQ(rec->VAL[std::size_t(m)], 1.0 + total + m);
      EXPECT_EQ(fr::LABEL_LO(rec->LAB[2 * std::size_t(m)]), 1 + (total + m) % n);
    }
    total += c;
    ++nrec;
  } while (!rec->END);
  EXPECT_EQ(total, 9000);
  EXPECT_EQ(nrec, 3);
}

// The end entry at the first pair of a record: no integral in it, and
// nothing after it is looked at.
TEST_F(IntFile, EndEntryOpeningARecord) {
  {
    fr::INTEGRAL_FILE f = open(1, 2, true);
    f.rewind();
    fr::TWO_WRITER w(f);
    for (int m = 0; m < 4096; ++m) w.put(fr::INT_LABEL(2, 1), fr::INT_LABEL(1, 1), 0.5);
    w.end();
  }
  close();
  fr::INTEGRAL_FILE f = open(1, 2, false);
  auto rec = std::make_unique<fr::TWO_RECORD>();
  f.begin_two();
  EXPECT_EQ(f.read_two(*rec), 4096);
  EXPECT_FALSE(rec->END);
  EXPECT_EQ(f.read_two(*rec), 0);
  EXPECT_TRUE(rec->END);
}

TEST_F(IntFile, BadRecordsStopTheReader) {
  const std::string latin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
  auto one = [](int num, int last, std::vector<int32_t> lab, std::vector<double> val) {
    rt::RecordWriter w;
    w.i4(num).i4(last);
    for (int32_t l : lab) w.i4(l);
    for (double v : val) w.r8(v);
    return w;
  };
  auto two = [](int32_t l1, int32_t l2, bool full = true) {
    rt::RecordWriter w;
    for (int m = 0; m < 4096; ++m) w.i4(m == 0 ? l1 : 0).i4(m == 0 ? l2 : 0);
    for (int m = 0; m < (full ? 4096 : 100); ++m) w.r8(1.0);
    return w;
  };
  struct Case {
    const char* what;
    rt::RecordWriter rec;
    bool one_electron;
    const char* message;
  };
  const int n = 3;
  const Case cases[] = {
      {"count above 4096", one(4097, 1, {}, {}), true, "NO. DI INTEGRALI DEL RECORD FUORI INTERVALLO"},
      {"negative count", one(-1, 1, {}, {}), true, "NO. DI INTEGRALI DEL RECORD FUORI INTERVALLO"},
      {"shorter than its count", one(2, 1, {fr::INT_LABEL(1, 1)}, {1.0}), true,
       "RECORD MONOELETTRONICO PIU' CORTO DEL SUO CONTEGGIO"},
      {"function beyond NBASIS", one(1, 1, {fr::INT_LABEL(4, 1)}, {1.0}), true,
       "ETICHETTA MONOELETTRONICA FUORI INTERVALLO"},
      {"function 0", one(1, 1, {fr::INT_LABEL(2, 0)}, {1.0}), true, "ETICHETTA MONOELETTRONICA FUORI INTERVALLO"},
      {"pair out of order", one(1, 1, {131072 * 1 + 4 * 2}, {1.0}), true,
       "ETICHETTA MONOELETTRONICA FUORI INTERVALLO"},
      {"second pair above the first", two(fr::INT_LABEL(2, 1), fr::INT_LABEL(3, 1)), false,
       "ETICHETTA BIELETTRONICA FUORI INTERVALLO"},
      {"two-electron function beyond NBASIS", two(fr::INT_LABEL(4, 1), fr::INT_LABEL(1, 1)), false,
       "ETICHETTA BIELETTRONICA FUORI INTERVALLO"},
      {"short two-electron record", two(fr::INT_LABEL(2, 1), fr::INT_LABEL(1, 1), false), false,
       "RECORD BIELETTRONICO INCOMPLETO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    close();
    raw(4, {c.rec});
    fr::INTEGRAL_FILE f = open(1, n, false);
    auto one_buf = std::make_unique<fr::ONE_RECORD>();
    auto two_buf = std::make_unique<fr::TWO_RECORD>();
    const auto [code, text] = stop_of([&] {
      f.rewind();
      if (c.one_electron) f.read_one(*one_buf);
      else f.read_two(*two_buf);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(text, std::string("\n INTFILE: ") + c.message + " (FILE " + (dir_ / "fort.4").string() + ")\n" + latin);
  }
}

// The records read on every core, in memory or by pread, against the
// record-by-record reader.
class IntFileRangesThreads : public IntFile {
 protected:
  // Canonical random integrals over n functions behind three small
  // one-electron blocks; with spoil, a label of record spoil - 1 out of range.
  void write(int bifiles, int n, int nint, unsigned seed, int spoil = 0) {
    auto one = std::make_unique<fr::ONE_RECORD>();
    fr::INTEGRAL_FILE f = open(bifiles, n, true);
    f.rewind();
    const int32_t lab[] = {fr::INT_LABEL(1, 1), fr::INT_LABEL(2, 1)};
    const double val[] = {1.0, 0.5};
    for (int b = 0; b < 3; ++b) f.write_block(lab, val, 2, *one);
    f.begin_two();
    fr::TWO_WRITER w(f);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> fn(1, n);
    std::uniform_real_distribution<double> v(-1.0, 1.0);
    for (int m = 0; m < nint; ++m) {
      int p = fn(rng), q = fn(rng), r = fn(rng), t = fn(rng);
      if (p < q) std::swap(p, q);
      if (r < t) std::swap(r, t);
      if (p < r) {
        std::swap(p, r);
        std::swap(q, t);
      }
      if (spoil > 0 && m == (spoil - 1) * fr::INT_RECLEN + 2) p = n + 1;
      w.put(fr::INT_LABEL(p, q), fr::INT_LABEL(r, t), v(rng));
    }
    w.end();
    close();
  }
  std::vector<std::string> names(int bifiles) const {
    std::vector<std::string> v;
    for (int k = 0; k < bifiles; ++k) v.push_back((dir_ / rt::unit_file_name(fr::INT_UNIT(bifiles, k))).string());
    return v;
  }
  // Every entry of every record up to the end entry, in file order.
  struct Entry {
    int32_t l1, l2;
    double v;
    bool operator==(const Entry& o) const { return l1 == o.l1 && l2 == o.l2 && v == o.v; }
  };
  std::vector<Entry> sequential(int bifiles, int n) {
    fr::INTEGRAL_FILE f = open(bifiles, n, false);
    auto one = std::make_unique<fr::ONE_RECORD>();
    auto rec = std::make_unique<fr::TWO_RECORD>();
    f.rewind();
    for (int b = 0; b < 3; ++b) f.skip_block();
    f.begin_two();
    std::vector<Entry> e;
    do {
      f.read_two(*rec);
      for (int m = 0; m < rec->COUNT; ++m)
        e.push_back({rec->LAB[2 * std::size_t(m)], rec->LAB[2 * std::size_t(m) + 1], rec->VAL[std::size_t(m)]});
    } while (!rec->END);
    close();
    return e;
  }
  // Fixed ranges of 5 records on the threads, put together in range order.
  static std::vector<Entry> ranges(const fr::INTEGRAL_RANGES& r, bool& bad_out) {
    const int64_t nrec = r.records(), parts = (nrec + 4) / 5;
    std::vector<std::vector<Entry>> part(static_cast<std::size_t>(parts));
    std::vector<unsigned char> buf(std::size_t(omp_get_max_threads()) * fr::INTEGRAL_RANGES::BUFFER);
    std::atomic<bool> bad{false};
#pragma omp parallel for schedule(dynamic, 1)
    for (int64_t a = 0; a < parts; ++a)
      r.read(5 * a, std::min(nrec, 5 * a + 5), buf.data() + std::size_t(omp_get_thread_num()) * fr::INTEGRAL_RANGES::BUFFER,
             bad, [&](const fr::INTEGRAL_RANGES::RECORD& rec) {
               for (int e = 0; e < rec.COUNT; ++e) part[std::size_t(a)].push_back({rec.l1(e), rec.l2(e), rec.v(e)});
             });
    bad_out = bad;
    std::vector<Entry> all;
    for (const auto& p : part) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  void TearDown() override {
    unsetenv("KARVO_INTFILE_MEMORY");
    omp_set_num_threads(2);
    IntFile::TearDown();
  }
};

TEST_F(IntFileRangesThreads, MemoryAndPreadGiveTheRecordsOfTheReader) {
  const int n = 40;
  for (int bifiles : {1, 3}) {
    write(bifiles, n, 23 * fr::INT_RECLEN + 1000, 5u + unsigned(bifiles));
    const std::vector<Entry> want = sequential(bifiles, n);
    ASSERT_EQ(want.size(), std::size_t(23 * fr::INT_RECLEN + 1000));
    for (const char* memory : {"", "0"}) {
      for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(bifiles) + " pieces, KARVO_INTFILE_MEMORY=" + memory + ", " +
                     std::to_string(threads) + " threads");
        setenv("KARVO_INTFILE_MEMORY", memory, 1);
        omp_set_num_threads(threads);
        fr::INTEGRAL_RANGES r;
        const long passes = fr::INTEGRAL_FILE::two_passes();
        ASSERT_TRUE(r.open(names(bifiles), n));
        EXPECT_EQ(r.records(), 24);
        EXPECT_EQ(r.held() != nullptr, *memory == '\0');
        if (r.held()) {
          EXPECT_EQ(r.held()[23].COUNT, 1000);
          EXPECT_TRUE(r.held()[23].END);
          EXPECT_FALSE(r.held()[22].END);
        }
        bool bad = true;
        EXPECT_TRUE(ranges(r, bad) == want);
        EXPECT_FALSE(bad);
        // A second open of the same files is a second pass, from memory
        // when they were held; held_only refuses records that are not.
        ASSERT_TRUE(r.open(names(bifiles), n));
        EXPECT_TRUE(ranges(r, bad) == want);
        EXPECT_EQ(fr::INTEGRAL_FILE::two_passes(), passes + 2);
        EXPECT_EQ(r.open(names(bifiles), n, true), *memory == '\0');
      }
    }
  }
}

// The records held are those of the files as they are now: a file written
// again under the same name is read again, and a spoiled one is refused
// (for the sequential reader to report) rather than served from memory.
TEST_F(IntFileRangesThreads, HeldRecordsFollowTheFile) {
  const int n = 30;
  omp_set_num_threads(8);
  fr::INTEGRAL_RANGES r;
  write(3, n, 10 * fr::INT_RECLEN, 1u);
  ASSERT_TRUE(r.open(names(3), n));
  ASSERT_NE(r.held(), nullptr);
  // Other integrals in files of the same sizes: the new inodes and times
  // tell them apart.
  write(3, n, 10 * fr::INT_RECLEN, 2u);
  ASSERT_TRUE(r.open(names(3), n));
  ASSERT_NE(r.held(), nullptr);
  bool bad = true;
  EXPECT_TRUE(ranges(r, bad) == sequential(3, n));
  write(3, n, 12 * fr::INT_RECLEN + 5, 2u);
  ASSERT_TRUE(r.open(names(3), n));
  EXPECT_EQ(r.records(), 13);
  EXPECT_TRUE(ranges(r, bad) == sequential(3, n));
  for (int spoil : {1, 7, 13}) {
    SCOPED_TRACE(spoil);
    write(3, n, 12 * fr::INT_RECLEN + 5, 2u, spoil);
    EXPECT_FALSE(r.open(names(3), n));
    EXPECT_EQ(r.held(), nullptr);
  }
}

}  // namespace
