// The first-order files are the same bytes on one thread and on several.
#include <omp.h>

#include "converters/korve/tests/support.h"

namespace karvo::korve {
namespace {

using namespace testing_support;

// Sets the OpenMP thread count for one scope; the destructor restores the earlier maximum, also
// when a failed ASSERT_EQ returns from the test early.
class Threads {
 public:
  explicit Threads(int n) : before_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~Threads() { omp_set_num_threads(before_); }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

 private:
  int before_;
};

TEST(KorveThreads, FirstOrderFilesDoNotDependOnTheThreadCount) {
  TempDir dir;
  copy_data({"h2o_ccpvtz.log", "h2o_ccpvtz.fchk"});
  const char* files[] = {"fort.21", "fort.22", "fort.23", "fort.28"};
  std::vector<std::string> one;
  // One thread has to come first: that pass fills the reference bytes which the four-thread pass
  // reads by index. Both passes write in the same directory, so each file is read before the next
  // run.
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Threads t(threads);
    const Outcome r = run({"-i", "h2o_ccpvtz", "-w", "0.1"});
    ASSERT_EQ(r.code, 0) << r.out;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string bytes = read_text(files[k]);
      if (threads == 1)
        one.push_back(bytes);
      else
        EXPECT_TRUE(bytes == one[k]) << files[k];
    }
  }
}

}  // namespace
}  // namespace karvo::korve
