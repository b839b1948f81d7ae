// Output through temporaries: what is on disk while a unit is written, after
// its close, after a commit and after a fatal stop, for the ways a unit is
// opened, and for files extended in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "runtime/protect.h"
#include "runtime/stop.h"
#include "runtime/tests/fresh_dir.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
using namespace karvo::rt;

namespace {

using test::bytes_of;

class ProtectTest : public test::InFreshDir {
 protected:
  ProtectTest() : InFreshDir("protect_test") {}
};

// Unit 4 with records 1 .. n, one integer each.
std::string make_file(int n, const std::string& name = "fort.4") {
  UnitFile f = UnitFile::open(4, name, OpenStatus::Replace);
  for (int k = 1; k <= n; ++k) f.write(RecordWriter().i4(k));
  f.close();
  return bytes_of(name);
}

std::vector<int> records_of(const std::string& name) {
  std::vector<int> v;
  UnitFile f = UnitFile::open(4, name, OpenStatus::Old);
  RecordReader r;
  while (f.try_read(r)) v.push_back(r.i4());
  return v;
}

// Names in the directory, the unit files' temporaries among them.
std::vector<std::string> listing() {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(".")) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Empties the test's directory (the directory itself stays: it is the
// current one).
void clear_dir() {
  for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
}

const std::string kTemp4 = ".karvo." + std::to_string(::getpid()) + ".fort.4";

}  // namespace

TEST_F(ProtectTest, TemporaryNameIsHiddenAndCarriesTheProcess) {
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(temporary_path("fort.4"), ".karvo." + pid + ".fort.4");
  EXPECT_EQ(temporary_path("out/plot.txt"), "out/.karvo." + pid + ".plot.txt");
  EXPECT_EQ(temporary_path("/a/b/fort.11"), "/a/b/.karvo." + pid + ".fort.11");
}

// Each way of opening and writing: the file is untouched until the close
// with KEEP, which gives it exactly what was written; an abort leaves the
// file as found (or absent) and no temporary.
TEST_F(ProtectTest, FileChangesOnlyAtTheClose) {
  struct Case {
    const char* what;
    bool existed;
    OpenStatus st;
    std::function<void(UnitFile&)> write;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"rewritten", true, OpenStatus::Unknown, [](UnitFile& f) { f.write(RecordWriter().i4(9)); }, {9}},
      {"replaced", true, OpenStatus::Replace, [](UnitFile& f) { f.write(RecordWriter().i4(9)); }, {9}},
      {"created", false, OpenStatus::Unknown, [](UnitFile& f) { f.write(RecordWriter().i4(9)); }, {9}},
      {"new", false, OpenStatus::New, [](UnitFile& f) { f.write(RecordWriter().i4(9)); }, {9}},
      {"read, then cut and extended", true, OpenStatus::Old,
       [](UnitFile& f) {
         f.skip(2);
         f.write(RecordWriter().i4(7));
         f.write(RecordWriter().i4(8));
       },
       {1, 2, 7, 8}},
      {"read to the end, backspaced and extended", true, OpenStatus::Old,
       [](UnitFile& f) {
         RecordReader r;
         while (f.try_read(r)) {
         }
         f.backspace();
         f.backspace();
         f.write(RecordWriter().i4(5));
         f.rewind();
         EXPECT_EQ(f.read().i4(), 1);  // the unit reads its own copy
       },
       {1, 2, 5}},
  };
  for (bool abort : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (abort ? ", aborted" : ", closed"));
      clear_dir();
      const std::string before = c.existed ? make_file(3) : "";
      {
        UnitFile f = UnitFile::open(4, c.st);
        c.write(f);
        EXPECT_EQ(fs::exists("fort.4"), c.existed);
        if (c.existed) {
          EXPECT_EQ(bytes_of("fort.4"), before);
        }
        EXPECT_TRUE(fs::exists(kTemp4));
        if (abort) f.abort();
        else f.close();
      }
      EXPECT_FALSE(fs::exists(kTemp4));
      if (abort) {
        EXPECT_EQ(fs::exists("fort.4"), c.existed);
        if (c.existed) {
          EXPECT_EQ(bytes_of("fort.4"), before);
        }
      } else {
        EXPECT_EQ(records_of("fort.4"), c.after);
      }
    }
}

// Reading makes no temporary; a DELETE close removes the file and the
// temporary; a file that cannot be written stays an error to write.
TEST_F(ProtectTest, ReadsDeletesAndReadOnlyFiles) {
  const std::string before = make_file(3);
  {
    UnitFile f = UnitFile::open(4, OpenStatus::Unknown);
    f.skip(3);
    EXPECT_EQ(listing(), std::vector<std::string>{"fort.4"});
    f.abort();
  }
  EXPECT_EQ(bytes_of("fort.4"), before);
  {
    UnitFile f = UnitFile::open(4, OpenStatus::Old);
    f.write(RecordWriter().i4(1));
    f.close(CloseStatus::Delete);
  }
  EXPECT_TRUE(listing().empty());

  make_file(2);
  ::chmod("fort.4", 0444);
  if (::access("fort.4", W_OK) != 0) {  // not as root
    UnitFile f = UnitFile::open(4, OpenStatus::Unknown);
    ::testing::internal::CaptureStdout();
    int code = -1;
    try {
      f.write(RecordWriter().i4(1));
    } catch (const Stop& s) {
      code = s.code();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " I/O error: unit 4, file fort.4: write on a file open for reading only\n");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(listing(), std::vector<std::string>{"fort.4"});
  }
}

// A replaced file keeps its permissions; a written link keeps pointing at the
// file, which gets the records.
TEST_F(ProtectTest, PermissionsAndLinksSurviveTheRename) {
  make_file(2, "data.4");
  ::chmod("data.4", 0640);
  fs::create_symlink("data.4", "fort.4");
  {
    UnitFile f = UnitFile::open(4, OpenStatus::Unknown);
    f.write(RecordWriter().i4(6));
    EXPECT_TRUE(fs::exists(".karvo." + std::to_string(::getpid()) + ".data.4"));
  }
  EXPECT_TRUE(fs::is_symlink("fort.4"));
  EXPECT_EQ(records_of("data.4"), std::vector<int>{6});
  struct stat sb;
  ASSERT_EQ(::stat("data.4", &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0640u);
}

// A file new to the run takes the umask's mode, also when it is written
// again after a commit (the next temporary must not fall back to 0666).
TEST_F(ProtectTest, NewFileKeepsTheUmaskModeAcrossCommits) {
  const mode_t old = ::umask(022);
  {
    UnitFile f = UnitFile::open(4, OpenStatus::Unknown);
    f.write(RecordWriter().i4(1));
    f.commit();
    f.write(RecordWriter().i4(2));
    f.close(CloseStatus::Keep);
  }
  ::umask(old);
  EXPECT_EQ(records_of("fort.4"), (std::vector<int>{1, 2}));
  struct stat sb;
  ASSERT_EQ(::stat("fort.4", &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0644u);
}

// A commit gives the file what was written so far; the unit goes on, and a
// later stop leaves the file as committed.
TEST_F(ProtectTest, CommitSurvivesALaterStop) {
  const std::string before = make_file(3);
  UnitFile f = UnitFile::open(4, OpenStatus::Old);
  f.skip(1);
  f.write(RecordWriter().i4(20));
  f.commit();
  EXPECT_EQ(records_of("fort.4"), (std::vector<int>{1, 20}));
  EXPECT_FALSE(fs::exists(kTemp4));
  f.commit();  // nothing written since: nothing happens
  f.rewind();
  EXPECT_EQ(f.read().i4(), 1);
  f.write(RecordWriter().i4(30));
  f.write(RecordWriter().i4(31));
  EXPECT_EQ(records_of("fort.4"), (std::vector<int>{1, 20}));
  f.commit();
  EXPECT_EQ(records_of("fort.4"), (std::vector<int>{1, 30, 31}));
  f.rewind();
  f.write(RecordWriter().i4(40));
  f.abort();
  EXPECT_EQ(records_of("fort.4"), (std::vector<int>{1, 30, 31}));
  EXPECT_EQ(listing(), std::vector<std::string>{"fort.4"});
}

// Extended in place: the records go to the file itself, and an abort cuts it
// back to the bytes it had, also where a write covered some of them.
TEST_F(ProtectTest, ExtendedInPlaceGoesBackToItsBytes) {
  struct Case {
    const char* what;
    std::function<void(UnitFile&)> write;
    std::vector<int> closed;
  };
  const Case cases[] = {
      {"after its records",
       [](UnitFile& f) {
         f.skip(4);
         f.write(RecordWriter().i4(5));
         f.write(RecordWriter().i4(6));
       },
       {1, 2, 3, 4, 5, 6}},
      {"over its last two records",
       [](UnitFile& f) {
         f.skip(2);
         f.write(RecordWriter().i4(7));
       },
       {1, 2, 7}},
      {"twice, the second time lower",
       [](UnitFile& f) {
         f.skip(3);
         f.write(RecordWriter().i4(8));
         f.backspace(3);
         f.write(RecordWriter().i4(9));
         f.write(RecordWriter().i4(10));
       },
       {1, 9, 10}},
  };
  for (bool abort : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (abort ? ", aborted" : ", closed"));
      clear_dir();
      const std::string before = make_file(4);
      UnitFile f = UnitFile::open(4, OpenStatus::Old);
      f.extend_in_place();
      c.write(f);
      EXPECT_FALSE(fs::exists(".karvo." + std::to_string(::getpid()) + ".fort.4") &&
                   std::string(c.what) == "after its records");  // nothing to save
      if (abort) {
        f.abort();
        EXPECT_EQ(bytes_of("fort.4"), before);
      } else {
        f.close();
        EXPECT_EQ(records_of("fort.4"), c.closed);
      }
      EXPECT_EQ(listing(), std::vector<std::string>{"fort.4"});
    }
}

// A text file written with a stream of its own.
TEST_F(ProtectTest, ProtectedPathForTextFiles) {
  std::ofstream("plot.txt") << "old\n";
  {
    ProtectedPath p("plot.txt");
    EXPECT_EQ(p.temp_path(), temporary_path("plot.txt"));
    std::ofstream(p.temp_path()) << "new\n";
    EXPECT_EQ(bytes_of("plot.txt"), "old\n");
    p.commit();
    EXPECT_FALSE(p.active());
  }
  EXPECT_EQ(bytes_of("plot.txt"), "new\n");
  {
    ProtectedPath p("plot.txt", true);
    EXPECT_EQ(bytes_of(p.temp_path()), "new\n");
    std::ofstream(p.temp_path(), std::ios::app) << "more\n";
  }  // never committed
  EXPECT_EQ(bytes_of("plot.txt"), "new\n");
  {
    ProtectedPath p("fresh.txt");
    std::ofstream(p.temp_path()) << "x";
    ProtectedPath q = std::move(p);
    abort_protected();
    EXPECT_FALSE(q.active());
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"plot.txt"});
}

// Every way out of a program but its return puts the files back: a stop, a
// failed allocation, an I/O error; a unit left open in a global, a local
// one, a ProtectedPath.
TEST_F(ProtectTest, EveryFatalStopThroughRunMainRestores) {
  static UnitFile held;
  struct Case {
    const char* what;
    int (*body)(int, char**);
    int rc;
    std::string out;
  };
  // The stop comes while the local unit is still open.
  static const auto write_all = [](int how) -> int {
    held = UnitFile::open(4, OpenStatus::Old);
    held.write(RecordWriter().i4(99));
    UnitFile local = UnitFile::open(11, OpenStatus::Unknown);
    local.write(RecordWriter().i4(98));
    static ProtectedPath text;
    text = ProtectedPath("plot.txt");
    std::ofstream(text.temp_path()) << "x";
    if (how == 0) stop(3);
    if (how == 1) throw std::bad_alloc();
    if (how == 3) held.skip();  // past the end: an I/O error of the runtime
    held.close();
    return 0;
  };
  const Case cases[] = {
      {"stop", [](int, char**) { return write_all(0); }, 3, ""},
      {"failed allocation", [](int, char**) { return write_all(1); }, 1, " out of memory\n"},
      {"I/O error", [](int, char**) { return write_all(3); }, 1,
       " I/O error: unit 4, file fort.4: read past end of file\n"},
      {"normal return", [](int, char**) { return write_all(2); }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_dir();
    const std::string before = make_file(2);
    ::testing::internal::CaptureStdout();
    const int rc = run_main(c.body, 0, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(rc, c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(bytes_of("fort.4"), before);
      EXPECT_EQ(listing(), std::vector<std::string>{"fort.4"});
    } else {
      EXPECT_EQ(records_of("fort.4"), std::vector<int>{99});
      EXPECT_EQ(records_of("fort.11"), std::vector<int>{98});
    }
    held.abort();
    abort_protected();
  }
}

// What a killed run leaves: its temporaries, under its own process id.  The
// next run that opens the same file removes them; the temporaries of a
// process that still runs, and names that only look alike, stay.
TEST_F(ProtectTest, LeftoversOfDeadProcessesGoAtTheNextOpen) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
  const std::string before = make_file(2);
  const std::vector<std::string> stay = {".karvo." + alive + ".fort.4", ".karvo." + dead + ".fort.44",
                                         ".karvo.x1.fort.4", "karvo." + dead + ".fort.4"};
  for (const std::string& n : stay) std::ofstream(n) << "x";
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "written" : "only read");
    std::ofstream(".karvo." + dead + ".fort.4") << "left by a killed run";
    UnitFile f = UnitFile::open(4, OpenStatus::Old);
    EXPECT_FALSE(fs::exists(".karvo." + dead + ".fort.4"));
    if (write) f.write(RecordWriter().i4(3));
    f.close();
    for (const std::string& n : stay) EXPECT_TRUE(fs::exists(n)) << n;
  }
  EXPECT_EQ(records_of("fort.4"), std::vector<int>{3});
}
