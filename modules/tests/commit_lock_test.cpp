// The files of a module run change together or not at all, and one writer
// at a time works in a directory: TESKARO under a file size limit that fails
// each of its outputs in turn (SIGXFSZ ignored, so the write reports EFBIG),
// and two DOLVASK runs started together over one chain directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "modules/dolvask/tests/fchk_runs.h"

namespace {

namespace fs = std::filesystem;
using karvo::dolvask::fchk_test::changed_files;
using karvo::dolvask::fchk_test::fixture;
using karvo::dolvask::fchk_test::RunDir;
using karvo::dolvask::fchk_test::teskaro_deck;

const std::string kDolvask = "ACQUA\n\n5\n";
// Another run of the same molecule whose orbitals differ in their last bits.
const std::string kDolvaskLoose = "ACQUA\nCONVERGENZA 1.0E-3\n\n5\n";
const char* const kOneThread = "OMP_NUM_THREADS=1 ";
const std::string kHeld = "another run holds the working directory";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string deck() { return teskaro_deck(fixture("h2o_631gs.fchk"), {1, -2, 3}); }

TEST(CommitTogether, TeskaroUnderAFileSizeLimitChangesNoFile) {
  RunDir clean;
  ASSERT_EQ(clean.run_program("TESKARO", deck(), "", kOneThread).status, 0);
  std::set<std::uintmax_t> sizes;
  std::set<std::string> outputs;
  for (const auto& [name, bytes] : clean.files()) {
    outputs.insert(name);
    sizes.insert(bytes.size());
  }
  ASSERT_TRUE(outputs.count("fort.3") && outputs.count("fort.4"));
  RunDir d;
  // Files of an earlier run, of other contents, that no output may replace alone.
  for (const std::string& f : outputs) d.put(f, "earlier " + f);
  const auto before = d.files();
  for (const std::uintmax_t s : sizes) {
    SCOPED_TRACE(s);
    const karvo::test::ProgramRun r =
        d.run_program("TESKARO", deck(), "", "trap '' XFSZ; OMP_NUM_THREADS=1 prlimit --fsize=" + std::to_string(s - 1) + " ");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(changed_files(before, d.files()), "");
  }
  // With room for the largest, every file is the clean run's.
  const karvo::test::ProgramRun r =
      d.run_program("TESKARO", deck(), "", "trap '' XFSZ; OMP_NUM_THREADS=1 prlimit --fsize=" + std::to_string(*sizes.rbegin()) + " ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(changed_files(clean.files(), d.files()), "");
}

// A checkpoint named by GUESSG or GAUMOS that is a directory stops with a
// message naming it, exit 1, and nothing changes.
TEST(CommitTogether, ACheckpointThatIsADirectoryStops) {
  RunDir chain;
  ASSERT_EQ(chain.run_program("TESKARO", deck(), "", kOneThread).status, 0);
  const auto before = chain.files();
  for (const char* keyword : {"GUESSG", "GAUMOS"}) {
    SCOPED_TRACE(keyword);
    const karvo::test::ProgramRun r =
        chain.run_program("DOLVASK", std::string("ACQUA\n") + keyword + " . XYZ\n\n5\n", "", kOneThread);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(" ERRORE APERTURA FILE\n .: is a directory\n"), std::string::npos) << r.out;
    EXPECT_EQ(changed_files(before, chain.files()), "");
  }
}

struct Started {
  pid_t pid;
  fs::path out;
};

Started start(const fs::path& dir, const char* program, const fs::path& in, const fs::path& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0 || !std::freopen(in.c_str(), "r", stdin) || !std::freopen(out.c_str(), "w", stdout))
      ::_exit(127);
    // One thread each: on a loaded machine a threaded run's spin-waits would
    // only make the two runs longer.
    ::setenv("OMP_NUM_THREADS", "1", 1);
    const std::string exe = std::string(KARVO_BIN_DIR) + "/" + program;
    ::execl(exe.c_str(), program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return {pid, out};
}

int status_of(pid_t pid) {
  int st = 0;
  if (::waitpid(pid, &st, 0) != pid) return -2;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(OneWriter, TwoDolvaskRunsStartedTogetherLeaveTheFilesOfOne) {
  // The chain up to DOLVASK, and what each of the two inputs makes of it alone.
  RunDir chain;
  ASSERT_EQ(chain.run_program("TESKARO", deck(), "", kOneThread).status, 0);
  const auto start_files = chain.files();
  std::map<std::string, std::map<std::string, std::string>> alone;
  for (const std::string& input : {kDolvask, kDolvaskLoose}) {
    RunDir d;
    for (const auto& [name, bytes] : start_files) d.put(name, bytes);
    ASSERT_EQ(d.run_program("DOLVASK", input, "", kOneThread).status, 0);
    alone[input] = d.files();
  }
  ASSERT_NE(changed_files(alone[kDolvask], alone[kDolvaskLoose]), "");

  {
    // A directory that another run holds: refused at once, nothing changed.
    RunDir d;
    for (const auto& [name, bytes] : start_files) d.put(name, bytes);
    const int fd = ::open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const karvo::test::ProgramRun r = d.run_program("DOLVASK", kDolvask, "", kOneThread);
    ::close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" DOLVASK: " + kHeld), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CONCLUSIONE NORMALE"), std::string::npos);
    EXPECT_EQ(changed_files(start_files, d.files()), "");
  }

  RunDir io;  // inputs and listings, outside the directories compared
  io.put("a.in", kDolvask);
  io.put("b.in", kDolvaskLoose);
  int refused = 0;
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    RunDir d;
    for (const auto& [name, bytes] : start_files) d.put(name, bytes);
    const Started a = start(d.path(), "DOLVASK", io.path() / "a.in", io.path() / "a.out");
    const Started b = start(d.path(), "DOLVASK", io.path() / "b.in", io.path() / "b.out");
    const int sa = status_of(a.pid), sb = status_of(b.pid);
    const std::string oa = read_text(a.out), ob = read_text(b.out);
    // Each run ended normally or found the directory held; not both held.
    for (const auto& [s, o] : {std::pair{sa, oa}, std::pair{sb, ob}}) {
      EXPECT_TRUE(s == 0 || (s == 1 && o.find(kHeld) != std::string::npos)) << s << "\n" << o;
      if (s == 1) ++refused;
    }
    EXPECT_FALSE(sa == 1 && sb == 1);
    const auto files = d.files();
    const bool of_a = changed_files(alone[kDolvask], files).empty(),
               of_b = changed_files(alone[kDolvaskLoose], files).empty();
    EXPECT_TRUE(of_a || of_b) << changed_files(alone[kDolvask], files) << " /" << changed_files(alone[kDolvaskLoose], files);
    if (sa == 1) {
      EXPECT_TRUE(of_b);
    }
    if (sb == 1) {
      EXPECT_TRUE(of_a);
    }
  }
  ::testing::Test::RecordProperty("refused", refused);
  EXPECT_GT(refused, 0);  // two runs forked together overlap
  std::printf("two runs at once: %d of 20 found the directory held\n", refused);
}

}  // namespace
