// The listings do not depend on the thread count.
#include <string>

#include "programs/weskar/tests/weskar_fixture.h"

namespace weskar_test {
namespace {

TEST(WeskarThreads, ListingsAreTheSameForOneAndFourThreads) {
  const ChainFiles& files = ChainFiles::water();
  // GTEST_FAIL returns from the test, so the program is not run on input that could not be
  // prepared; the log tells why.
  if (!files.ok()) GTEST_FAIL() << files.log();
  Weskar run(files);
  for (const char* args : {"-i rho", "-i efd -o 0.4 -0.3 1.2", "-i dipole -s C2V", "-i quadrupole -i esp -o 0 0 2"}) {
    // The thread count is set through the environment of the run, so it is already in place when
    // the program starts.
    const auto one = run(args, "OMP_NUM_THREADS=1 ");
    const auto four = run(args, "OMP_NUM_THREADS=4 ");
    // The status is tested before the text, because two runs that fail alike would also give equal
    // listings.
    ASSERT_EQ(one.status, 0) << one.out;
    ASSERT_EQ(four.status, 0) << four.out;
    // Times differ from run to run and have to be removed before the comparison.
    EXPECT_EQ(without_timing(one.out), without_timing(four.out)) << args;
  }
}

TEST(WeskarThreads, TensorListingsAreTheSameForOneAndFourThreads) {
  const ChainFiles& files = ChainFiles::water_response();
  if (!files.ok()) GTEST_FAIL() << files.log();
  Weskar run(files);
  // The same grid options stand on all three lines; a tensor run with symmetry is included through
  // -s C2V.
  for (const char* args : {"-i NMR -m CO -v 1 -chb 30 -leb 23", "-i NMR -m GRRO -v 1 -chb 30 -leb 23", "-i AM -v 1 -s C2V -chb 30 -leb 23"}) {
    const auto one = run(args, "OMP_NUM_THREADS=1 ");
    const auto four = run(args, "OMP_NUM_THREADS=4 ");
    ASSERT_EQ(one.status, 0) << one.out;
    ASSERT_EQ(four.status, 0) << four.out;
    EXPECT_EQ(without_timing(one.out), without_timing(four.out)) << args;
  }
}

TEST(WeskarThreads, ResponseListingsAreTheSameForOneAndFourThreads) {
  const ChainFiles& files = ChainFiles::water_all_orders();
  if (!files.ok()) GTEST_FAIL() << files.log();
  Weskar run(files);
  // The last line asks for both properties in one run, so state left by one driver for the next is
  // compared as well.
  for (const char* args : {"-i alpha -v 1 -chb 30 -leb 23", "-i kappa -v 1 -chb 30 -leb 23",
                           "-i kappa -i alpha -s C2V -chb 30 -leb 23"}) {
    const auto one = run(args, "OMP_NUM_THREADS=1 ");
    const auto four = run(args, "OMP_NUM_THREADS=4 ");
    ASSERT_EQ(one.status, 0) << one.out;
    ASSERT_EQ(four.status, 0) << four.out;
    EXPECT_EQ(without_timing(one.out), without_timing(four.out)) << args;
    // Makes sure the run got as far as its results and the comparison was not between truncated
    // listings.
    EXPECT_NE(one.out.find("TOTAL RESULTS"), std::string::npos) << one.out;
  }
}

}  // namespace
}  // namespace weskar_test
