// The files of a run change together or not at all: under a file size limit
// that fails each output in turn (SIGXFSZ ignored, so the write reports
// EFBIG), the directory is left as the run found it; and a second writer in
// a directory that another run holds stops at once.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "converters/korve/tests/support.h"

namespace karvo::korve {
namespace {

using namespace testing_support;

class KorveCommit : public ::testing::Test {
 protected:
  TempDir dir_;
};

const char* const kOutputs[] = {"fort.30", "fort.21", "fort.22", "fort.28", "fort.23", "fort.3", "fort.11"};

TEST_F(KorveCommit, AFileSizeLimitLeavesEveryFileAsFound) {
  const test::ScratchDir& d = dir_.scratch();
  copy_data({"model.log", "model.fchk"});
  const std::string args = "-i model -w 0.1";
  ASSERT_EQ(d.run_program("KORVE", "", args).status, 0);
  std::set<std::uintmax_t> sizes;
  for (const char* f : kOutputs) sizes.insert(d.size(f));
  ASSERT_GE(sizes.size(), 3u);
  // Files of an earlier run, of another content, that no output may replace alone.
  for (const char* f : kOutputs) d.put(f, std::string("earlier ") + f);
  const auto before = d.files();
  for (const std::uintmax_t s : sizes) {
    SCOPED_TRACE(s);
    const std::string limit = "trap '' XFSZ; OMP_NUM_THREADS=1 prlimit --fsize=" + std::to_string(s - 1) + " ";
    const test::ProgramRun r = d.run_program("KORVE", "", args, limit);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(d.files() == before);
  }
  // With room for all, all change.
  ASSERT_EQ(d.run_program("KORVE", "", args, "trap '' XFSZ; OMP_NUM_THREADS=1 prlimit --fsize=" + std::to_string(*sizes.rbegin()) + " ").status, 0);
  const auto after = d.files();
  for (const char* f : kOutputs) EXPECT_NE(after.at(f), before.at(f)) << f;
}

TEST_F(KorveCommit, ADirectoryHeldByAnotherRunIsRefused) {
  const test::ScratchDir& d = dir_.scratch();
  copy_data({"model.log", "model.fchk"});
  const int fd = ::open(d.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const test::ProgramRun r = d.run_program("KORVE", "", "-i model");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("KORVE: another run holds the working directory"), std::string::npos) << r.out;
  EXPECT_FALSE(d.exists("fort.30"));
  ::close(fd);
  EXPECT_EQ(d.run_program("KORVE", "", "-i model").status, 0);
  EXPECT_TRUE(d.exists("fort.30"));
}

}  // namespace
}  // namespace karvo::korve
