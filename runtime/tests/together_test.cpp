// The end of a run that writes several files, one writer per directory, and
// a directory read as a text file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/dirlock.h"
#include "runtime/rpn.h"
#include "runtime/stop.h"
#include "runtime/tests/fresh_dir.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
using namespace karvo::rt;

namespace {

using test::bytes_of;

class Together : public test::InFreshDir {
 protected:
  Together() : InFreshDir("together_test") {}
};

std::pair<int, std::string> stop_of(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  int code = -1;
  try {
    f();
  } catch (const Stop& s) {
    code = s.code();
  }
  return {code, ::testing::internal::GetCapturedStdout()};
}

// A file size limit for the scope, with SIGXFSZ ignored: a write past it
// fails with EFBIG instead of killing the process.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~SizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

void put(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

std::vector<std::string> names_here() {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(".")) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// fort.1 small, fort.2 large, fort.3 new, fort.4 deleted at the end.
void write_units(std::array<UnitFile, 4>& u) {
  u[0] = UnitFile::open(1, OpenStatus::Unknown);
  u[0].write(RecordWriter().i4(1));
  u[1] = UnitFile::open(2, OpenStatus::Unknown);
  const std::vector<double> big(5000, 0.5);  // within the stream's buffer
  u[1].write(RecordWriter().r8(std::span<const double>(big)));
  u[2] = UnitFile::open(3, OpenStatus::Unknown);
  u[2].write(RecordWriter().i4(3));
  u[3] = UnitFile::open(4, OpenStatus::Unknown);
  u[3].write(RecordWriter().i4(4));
}

TEST_F(Together, AFailedCloseLeavesEveryFileAsFound) {
  put("fort.1", "old 1");
  put("fort.2", "old 2");
  put("fort.4", "old 4");
  const std::vector<std::string> names = names_here();
  {
    std::array<UnitFile, 4> u;
    SizeLimit limit(20000);
    write_units(u);
    const UnitFile::Closing all[] = {{&u[0]}, {&u[1]}, {&u[2]}, {&u[3], CloseStatus::Delete}};
    const auto [code, out] = stop_of([&] { UnitFile::close_together(all); });
    EXPECT_EQ(code, 1);
    // The flush may be the close's own or an earlier one of the process.
    EXPECT_EQ(out.rfind(" I/O error: unit 2, file fort.2: close failed: ", 0), 0u) << out;
    for (const UnitFile& f : u) EXPECT_FALSE(f.is_open());
  }
  EXPECT_EQ(bytes_of("fort.1"), "old 1");
  EXPECT_EQ(bytes_of("fort.2"), "old 2");
  EXPECT_EQ(bytes_of("fort.4"), "old 4");
  EXPECT_EQ(names_here(), names);  // no fort.3, no temporary

  std::array<UnitFile, 4> u;
  write_units(u);
  const UnitFile::Closing all[] = {{&u[0]}, {&u[1]}, {&u[2]}, {&u[3], CloseStatus::Delete}, {nullptr}};
  UnitFile::close_together(all);
  EXPECT_EQ(fs::file_size("fort.1"), 12u);
  EXPECT_EQ(fs::file_size("fort.2"), 8u + 8u * 5000u);
  EXPECT_EQ(fs::file_size("fort.3"), 12u);
  EXPECT_FALSE(fs::exists("fort.4"));
  EXPECT_EQ(names_here(), (std::vector<std::string>{"fort.1", "fort.2", "fort.3"}));
}

TEST_F(Together, OneWriterPerDirectory) {
  DirectoryLock first(".");
  ASSERT_EQ(first.state(), DirectoryLock::State::Held);
  EXPECT_EQ(DirectoryLock(".").state(), DirectoryLock::State::Busy);
  const auto [code, out] = stop_of([] { lock_working_directory("PROVA"); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.rfind(" PROVA: another run holds the working directory " + fs::current_path().string(), 0), 0u)
      << out;
  EXPECT_TRUE(names_here().empty());  // the lock makes no file
  first.release();
  DirectoryLock again = lock_working_directory("PROVA");
  EXPECT_EQ(again.state(), DirectoryLock::State::Held);
  // A directory that cannot be opened runs unlocked, as before.
  EXPECT_EQ(DirectoryLock("no such directory").state(), DirectoryLock::State::Unavailable);
}

TEST_F(Together, ADirectoryReadAsTextEndsWithoutAnException) {
  fs::create_directory("sub");
  EXPECT_TRUE(is_directory("sub"));
  EXPECT_FALSE(is_directory("nothing"));
  put("plain", "x\n");
  EXPECT_FALSE(is_directory("plain"));
  std::ifstream in("sub");
  std::array<char, 8> line{};
  bool got = true;
  EXPECT_NO_THROW(got = read_record(in, line));
  EXPECT_FALSE(got);
  EXPECT_TRUE(in.fail());
}

}  // namespace
