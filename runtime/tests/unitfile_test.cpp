// Unit files against gfortran: files written by the Fortran oracles
// (fortran/uf_*.f90) are read here item by item, files written here are read
// by the oracles, and one sequence of positioning operations is run by both
// and must leave the same trace and the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/stop.h"
#include "runtime/tests/fresh_dir.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
using namespace karvo::rt;

namespace {

using test::bytes_of;

// Each test runs in a fresh directory of its own, as the oracles write fort.N
// files in the working directory.
class UnitFileTest : public test::InFreshDir {
 protected:
  UnitFileTest() : InFreshDir("uf_test") {}

  // Runs an oracle in the working directory and returns what it printed.
  static std::string oracle(const std::string& prog, const std::string& arg) {
    const std::string cmd = std::string(KARVO_FORTRAN_DIR) + "/" + prog + " " + arg;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    // A helper that returns a value cannot use ASSERT, so the failure is recorded here and the
    // next line leaves before the null stream is used.
    EXPECT_NE(p, nullptr) << cmd;
    if (!p) return {};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the oracle to end, so the files it wrote are complete once this function
    // returns.
    EXPECT_EQ(::pclose(p), 0) << cmd << "\n" << out;
    return out;
  }
};

// Runs f, which must stop; returns the stop code and what it printed.
std::pair<int, std::string> stop_of(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  // Stays -1 if f returns without stopping, which the callers see as a mismatch with the expected
  // code 1.
  int code = -1;
  try {
    f();
  } catch (const Stop& s) {
    code = s.code();
  }
  return {code, ::testing::internal::GetCapturedStdout()};
}

// Gives the bit pattern as a signed decimal integer, 64 or 32 bits wide by the size of T. Values
// can then be compared as text without any rounding from decimal output.
template <class T>
std::string bits(T x) {
  if constexpr (sizeof(T) == 8)
    return std::to_string(std::bit_cast<int64_t>(x));
  else
    return std::to_string(std::bit_cast<int32_t>(x));
}

constexpr int kBig = 70000;  // a record larger than the stdio buffer

}  // namespace

TEST_F(UnitFileTest, ReadsWhatGfortranWrites) {
  oracle("uf_write", "mixed");
  UnitFile f = UnitFile::open(10, OpenStatus::Old);
  EXPECT_EQ(f.name(), "fort.10");

  RecordReader r = f.read();
  EXPECT_EQ(r.i4(), 42);
  EXPECT_EQ(r.r8(), 1.0 / 3.0);
  EXPECT_EQ(r.r4(), 1.0f / 3.0f);
  EXPECT_EQ(r.chars(8), "OCCUPATO");
  EXPECT_TRUE(r.logical());
  EXPECT_FALSE(r.logical());
  EXPECT_EQ(r.i8(), -1234567890123LL);
  // The seven items take 4+8+4+8+4+4+8 = 40 bytes with no padding between them, so nothing may be
  // left over.
  EXPECT_EQ(r.remaining(), 0u);

  EXPECT_EQ(f.read().size(), 0u);  // empty record

  r = f.read();  // take two of five reals; the rest is skipped
  EXPECT_EQ(r.size(), 20u);
  EXPECT_EQ(r.r4(), 1.0f / 7.0f);
  EXPECT_EQ(r.r4(), 2.0f / 7.0f);

  r = f.read();
  ASSERT_EQ(r.i4(), kBig);
  std::vector<double> big(kBig);
  r.r8(big);
  // ASSERT ends the test at the first wrong value; EXPECT could print up to 70000 messages.
  for (int i = 0; i < kBig; ++i) ASSERT_EQ(big[i], double(i + 1) / 7.0) << i;

  r = f.read();
  EXPECT_EQ(r.chars(8), "VIRTUALE");
  EXPECT_EQ(r.chars(8), "BETA****");

  EXPECT_TRUE(f.at_end());
  // At the end of the file try_read returns false, whereas read would stop the run.
  EXPECT_FALSE(f.try_read(r));

  // An empty read skips a record, without taking it.
  f.rewind();
  // Passes the mixed record, the empty one and the five reals, so the large record comes next. It
  // also shows that rewind works after the end has been met.
  f.skip(3);
  EXPECT_EQ(f.read().i4(), kBig);
}

TEST_F(UnitFileTest, GfortranReadsWhatRuntimeWrites) {
  std::vector<double> big(kBig);
  for (int i = 0; i < kBig; ++i) big[i] = double(i + 1) / 7.0;
  std::vector<float> y5;
  for (int i = 1; i <= 5; ++i) y5.push_back(float(i) / 7.0f);
  {
    UnitFile f = UnitFile::open(10, OpenStatus::Replace);
    RecordWriter w;
    w.i4(42).r8(1.0 / 3.0).r4(1.0f / 3.0f).chars("OCCUPATO").logical(true).logical(false).i8(-1234567890123LL);
    f.write(w);
    f.write_empty();
    // write leaves the items in the writer, so without clear the next record would begin with
    // those of the previous one.
    w.clear();
    f.write(w.r4(y5));
    w.clear();
    f.write(w.i4(kBig).r8(big));
    w.clear();
    // The width pads BETA with four blanks, which appear in the expected text below.
    f.write(w.chars("VIRTUALE", 8).chars("BETA", 8));
    f.close();
  }
  std::string want = "42\n" + bits(1.0 / 3.0) + "\n" + bits(1.0f / 3.0f) + "\nOCCUPATO\nT\nF\n-1234567890123\n-1\n0\n";
  // The last element is recognized by its address, so the loop variable must stay a reference; a
  // copy would never match and the line would not end.
  for (const float& y : y5) want += bits(y) + (&y == &y5.back() ? "\n" : " ");
  want += std::to_string(kBig) + "\n" + bits(big.front()) + "\n" + bits(big.back()) + "\n";
  want += "VIRTUALE BETA    \neof T\n";
  EXPECT_EQ(oracle("uf_read", "mixed"), want);
}

// The same sequence as fortran/uf_ops.f90, step for step.
TEST_F(UnitFileTest, PositioningAgreesWithGfortran) {
  const std::string trace_f = oracle("uf_ops", "");
  const std::string bytes_f = bytes_of("fort.11");
  // Both programs use fort.11. The oracle's bytes are saved first and its file removed, so the
  // final comparison sees only what this code wrote.
  fs::remove("fort.11");

  std::ostringstream t;
  UnitFile f = UnitFile::open(11, OpenStatus::Replace);
  RecordWriter w;
  for (int k = 1; k <= 5; ++k) {
    w.clear();
    f.write(w.i4(k).r8(1.5 * k));
  }
  f.rewind();
  f.read();
  f.read();
  t << "a " << f.read().i4() << "\n";
  f.backspace();
  f.backspace();
  t << "b " << f.read().i4() << "\n";
  f.rewind();
  t << "c " << f.read().i4() << "\n";
  // Only one record lies before this position, so the second step back has nowhere to go and the
  // file stays at its start: d is 1 again.
  f.backspace(2);
  t << "d " << f.read().i4() << "\n";
  f.skip();
  t << "e " << f.read().i4() << "\n";
  w.clear();
  // Written after record 3, this cuts off records 4 and 5, so the try_read after f meets the end
  // and g is T.
  f.write(w.i4(99).r8(0.5));
  f.backspace();
  t << "f " << f.read().i4() << "\n";
  RecordReader r;
  t << "g " << (f.try_read(r) ? "F" : "T") << "\n";
  // In Fortran a read that meets the end leaves the file after its endfile mark. Stepping back
  // returns to just before that mark, not before 99, so 100 is added after 99.
  f.backspace();
  w.clear();
  f.write(w.i4(100).r8(0.25));
  f.backspace();
  w.clear();
  // Replaces the record 100 with a shorter one, so bytes of the old record must not remain behind
  // it. The h lines are then 1, 2, 3, 99, 101.
  f.write(w.i4(101));
  f.rewind();
  while (f.try_read(r)) t << "h " << r.i4() << "\n";
  f.close();

  EXPECT_EQ(t.str(), trace_f);
  EXPECT_EQ(bytes_of("fort.11"), bytes_f);
}

// A write after reads cuts the file there; gfortran then reads what is left.
TEST_F(UnitFileTest, WriteAfterReadsTruncates) {
  struct Case {
    int reads;       // records read before the write
    bool past_end;   // then one more read that meets the end
    std::vector<int> left;
  };
  // After two reads the write lands where record 3 was and everything from there on is lost. With
  // all five read, it is an append, whether or not the end was met.
  const Case cases[] = {
      {0, false, {7}},
      {2, false, {1, 2, 7}},
      {5, false, {1, 2, 3, 4, 5, 7}},
      {5, true, {1, 2, 3, 4, 5, 7}},
  };
  for (const Case& c : cases) {
    // The previous case cut the file, so each round needs the five records written anew.
    oracle("uf_write", "records");
    {
      UnitFile f = UnitFile::open(11, OpenStatus::Unknown);
      for (int i = 0; i < c.reads; ++i) f.read();
      RecordReader r;
      if (c.past_end) {
        EXPECT_FALSE(f.try_read(r));
      }
      RecordWriter w;
      f.write(w.i4(7).r8(0.75));
    }  // closed by the destructor, kept
    std::string want;
    for (int k : c.left) want += std::to_string(k) + " " + bits(k == 7 ? 0.75 : 1.5 * k) + "\n";
    EXPECT_EQ(oracle("uf_read", "records"), want + "eof T\n") << "reads " << c.reads;
  }
}

// Records split into gfortran's subrecords (gfortran does so above 2 GiB; the
// oracle lowers the limit to 12 bytes).
TEST_F(UnitFileTest, Subrecords) {
  oracle("uf_write", "subrec");
  const std::string bytes_f = bytes_of("fort.12");
  {
    UnitFile f = UnitFile::open(12, OpenStatus::Old);
    std::vector<int32_t> v(10);
    // These 40 bytes are stored as subrecords of 12, 12, 12 and 4, but the reader receives them as
    // one record.
    f.read().i4(v);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], i + 1);
    RecordReader r = f.read();
    EXPECT_EQ(r.size(), 24u);
    EXPECT_EQ(r.i4(), 11);
    EXPECT_EQ(f.read().i4(), 17);
    EXPECT_EQ(f.read().size(), 0u);
    r = f.read();
    EXPECT_EQ(r.r8(), 1.0 / 3.0);
    EXPECT_EQ(r.i4(), 18);
    EXPECT_TRUE(f.at_end());
    // Steps count whole records, not subrecords: from the end, three back is the record that
    // starts with 17. After reading it, three back is the start of the file.
    f.backspace(3);
    EXPECT_EQ(f.read().i4(), 17);
    f.backspace(3);
    EXPECT_EQ(f.read().i4(), 1);
    f.skip(2);
    EXPECT_EQ(f.read().size(), 0u);
  }
  // Opening with status New stops the run if the file is already there.
  fs::remove("fort.12");
  {
    UnitFile f = UnitFile::open(12, OpenStatus::New);
    f.set_max_subrecord(12);
    RecordWriter w;
    for (int32_t i = 1; i <= 10; ++i) w.i4(i);
    f.write(w);
    w.clear();
    for (int32_t i = 11; i <= 16; ++i) w.i4(i);
    // 24 bytes fill exactly two subrecords of 12, which tests that no empty third one is added.
    f.write(w);
    w.clear();
    f.write(w.i4(17));
    f.write_empty();
    w.clear();
    f.write(w.r8(1.0 / 3.0).i4(18));
  }
  EXPECT_EQ(bytes_of("fort.12"), bytes_f);
}

TEST_F(UnitFileTest, FileLogicalAndLabels) {
  {
    UnitFile f = UnitFile::open(3, OpenStatus::New);
    RecordWriter w;
    f.write(w.i4(1).i4(-1).i4(0).i4(2).logical(true).logical(false));
    w.clear();
    f.write(w.chars("AB", 8).chars("ABCDEFGHIJ", 8));
  }
  UnitFile f = UnitFile::open(3, OpenStatus::Old);
  RecordReader r = f.read();
  EXPECT_TRUE(r.logical());
  EXPECT_TRUE(r.logical());
  EXPECT_FALSE(r.logical());
  EXPECT_FALSE(r.logical());  // read by the lowest bit
  // The writer stores true as -1 and false as 0. In reading only the lowest bit counts, so 1 and
  // -1 are true while 0 and 2 are false.
  EXPECT_EQ(r.i4(), -1);
  EXPECT_EQ(r.i4(), 0);
  r = f.read();
  // A record keeps no borders between its items, so one read of 16 spans both labels: AB padded to
  // 8 and the longer text cut to 8.
  EXPECT_EQ(r.chars(16), "AB      ABCDEFGH");
}

TEST_F(UnitFileTest, OpenAndCloseStatus) {
  {
    RecordWriter w;
    // The unit is a temporary, so its destructor closes the file at the end of this statement and
    // the data is there for the checks below.
    UnitFile::open(4, OpenStatus::New).write(w.i4(5));
  }
  EXPECT_TRUE(UnitFile::exists("fort.4"));
  EXPECT_EQ(UnitFile::open(4, "fort.4", OpenStatus::Unknown).read().i4(), 5);  // kept
  EXPECT_TRUE(UnitFile::open(4, OpenStatus::Replace).at_end());                // truncated
  EXPECT_EQ(fs::file_size("fort.4"), 0u);
  UnitFile::open(4, OpenStatus::Old).close(CloseStatus::Delete);
  EXPECT_FALSE(UnitFile::exists("fort.4"));

  UnitFile::open(8, OpenStatus::Unknown).close();
  EXPECT_TRUE(fs::exists("fort.8"));

  // A missing file asked for only when present is never created.
  UnitFile m = UnitFile::open_if_exists(38, "fort.38");
  EXPECT_FALSE(m.is_open());
  EXPECT_FALSE(fs::exists("fort.38"));

  UnitFile s = UnitFile::open(9, OpenStatus::Scratch);
  RecordWriter w;
  w.r8(2.5);
  s.write(w);
  // The writer was not cleared, so the same record goes out twice; skip and read then return the
  // second copy.
  s.write(w);
  s.rewind();
  s.skip();
  EXPECT_EQ(s.read().r8(), 2.5);
  EXPECT_FALSE(fs::exists(s.name()));
  s.close(CloseStatus::Keep);
  EXPECT_FALSE(fs::exists("fort.9"));
  // Counts all the entries in the directory, so a scratch file left under any name would show up.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);  // fort.8
}

TEST_F(UnitFileTest, IoErrorsNameUnitAndFile) {
  {
    UnitFile f = UnitFile::open(10, OpenStatus::Replace);
    RecordWriter w;
    f.write(w.i4(1).i4(2));
    w.clear();
    f.write(w.r8(0.5).r8(1.5));
  }
  struct Case {
    const char* what;
    std::function<void(UnitFile&)> act;
    std::string msg;
  };
  // The records hold 8 and 16 bytes. Two i4 use up the first, so the r8 fails at byte 8, and three
  // reals need 24 bytes of the second's 16. The message gives the offset where the failing item
  // starts.
  const Case cases[] = {
      {"past end of file", [](UnitFile& f) { f.skip(2); f.read(); }, "read past end of file"},
      {"skip past end of file", [](UnitFile& f) { f.skip(3); }, "read past end of file"},
      {"item past end of record",
       [](UnitFile& f) { RecordReader r = f.read(); r.i4(); r.i4(); r.r8(); },
       "read past end of record (real*8 at byte 8 of a 8-byte record)"},
      {"array past end of record",
       [](UnitFile& f) { f.skip(); std::vector<double> v(3); f.read().r8(v); },
       "read past end of record (real*8 array at byte 0 of a 16-byte record)"},
  };
  for (const Case& c : cases) {
    UnitFile f = UnitFile::open(10, OpenStatus::Old);
    auto [code, out] = stop_of([&] { c.act(f); });
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(out, " I/O error: unit 10, file fort.10: " + c.msg + "\n") << c.what;
  }
}

TEST_F(UnitFileTest, BrokenFilesAndBadOpens) {
  // A valid file to damage, 16 bytes long: a 4-byte marker, 8 bytes of payload and the marker
  // again.
  const std::string good = [] {
    UnitFile f = UnitFile::open(10, OpenStatus::Replace);
    RecordWriter w;
    f.write(w.i4(1).i4(2));
    f.close();
    std::ifstream in("fort.10", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  auto put = [](const std::string& b) { std::ofstream("fort.10", std::ios::binary) << b; };
  std::string bad_tail = good;
  // Byte 12 is the low byte of the closing marker, so the two lengths become 8 and 9 while the
  // payload stays whole.
  bad_tail[12] = 9;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string msg;
  };
  // Each act writes its own fort.10 before opening it, so the cases do not depend on their order.
  // Cutting at 10 bytes leaves 6 of the 8 payload bytes, and the oversized marker claims
  // 2147483647 bytes, which must end in the same message.
  const Case cases[] = {
      {"cut inside the payload", [&] { put(good.substr(0, 10)); UnitFile::open(10, OpenStatus::Old).read(); },
       " I/O error: unit 10, file fort.10: file ends inside a record\n"},
      {"cut inside a marker", [&] { put(good + "ab"); UnitFile f = UnitFile::open(10, OpenStatus::Old); f.skip(); f.skip(); },
       " I/O error: unit 10, file fort.10: file ends inside a record\n"},
      {"marker far past the end",
       [&] { put(std::string("\xff\xff\xff\x7f", 4) + good); UnitFile::open(10, OpenStatus::Old).read(); },
       " I/O error: unit 10, file fort.10: file ends inside a record\n"},
      {"markers differ", [&] { put(bad_tail); UnitFile::open(10, OpenStatus::Old).read(); },
       " I/O error: unit 10, file fort.10: record markers do not match (8 and 9)\n"},
      {"missing old file", [] { UnitFile::open(7, "no such.dat", OpenStatus::Old); },
       " I/O error: unit 7, file no such.dat: file does not exist\n"},
      {"new file exists", [&] { put(good); UnitFile::open(10, OpenStatus::New); },
       " I/O error: unit 10, file fort.10: file already exists\n"},
  };
  for (const Case& c : cases) {
    auto [code, out] = stop_of(c.act);
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(out, c.msg) << c.what;
  }
}
