// The bond current strengths of the benzene example on 1, 2 and 8 threads:
// the listing and every file the run leaves are the same bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;

// The listing without its CPU-time lines.
std::string listing(const std::string& out) {
  std::string kept;
  for (const std::string& l : lines_of(out))
    if (l.find("CPU") == std::string::npos) kept += l + "\n";
  return kept;
}

TEST(ZorvikThreads, BenzeneListingAndFilesDoNotDependOnTheThreadCount) {
  karvo::test::ScratchDir dir("zorvikth");
  // The order matters: these programs run one after another in the same directory, and ZORVIK then
  // starts from the files they have left there.
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string lower(p);
    for (char& c : lower) c = char(std::tolower(c));
    const auto r = dir.run_program(p, text_of(std::string(KARVO_EXAMPLES "/benzene/") + lower + ".in"));
    ASSERT_EQ(r.status, 0) << p << "\n" << r.out;
  }
  std::string first_out;
  std::map<std::string, std::string> first_files;
  for (int threads : {1, 2, 8}) {
    const auto r = dir.run_program("ZORVIK", "", "-b -d 1.2",
                                   "OMP_NUM_THREADS=" + std::to_string(threads) + " ");
    ASSERT_EQ(r.status, 0) << threads << " threads\n" << r.out;
    ASSERT_EQ(count_lines(r.out, " TOTAL CS ==>"), 6) << r.out;
    const std::map<std::string, std::string> files = dir.files();
    // The run on one thread comes first and supplies the reference, so it has nothing to be
    // compared with.
    if (threads == 1) {
      first_out = listing(r.out);
      first_files = files;
      ASSERT_TRUE(files.count("ZOV.3d")) << "no graphic file";
      continue;
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing both complete listings.
    EXPECT_TRUE(listing(r.out) == first_out) << threads << " threads";
    // Equal sizes, together with the lookup of each reference name below, mean that the two sets
    // of names are the same.
    ASSERT_EQ(files.size(), first_files.size()) << threads << " threads";
    for (const auto& [name, bytes] : first_files) {
      ASSERT_TRUE(files.count(name)) << name;
      EXPECT_TRUE(files.at(name) == bytes) << name << " differs on " << threads << " threads";
    }
  }
}

}  // namespace
