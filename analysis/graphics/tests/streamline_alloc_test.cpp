// A streamline walk takes thousands of steps per line: past its set-up it
// must not allocate.  Counts every operator new of the test program
// (testsupport/alloc_count.h).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/graphics/streamlines.h"
#include "analysis/graphics/tests/dialogue_support.h"
#include "analysis/graphics/tests/graphics_support.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trt_editor.h"
#include "analysis/graphics/trtparams.h"
#include "testsupport/alloc_count.h"

using karvo::testsupport::g_allocations;

namespace karvo::graphics {
namespace {

// Allocations of one CUR3DB call whose single line, drawn and logged every
// ten steps, runs its whole budget along a uniform field.
long allocations_of(int budget) {
  graphics_test::InDir dir;
  open_text_unit(7, "g.3d");
  open_text_unit(8, "TRAIETT.txt");
  clear_trt_start_list();
  const std::string script = "\nI 0 0 0 1 5 " + std::to_string(budget) + "\n\n";
  const double B[3] = {0, 0, 1};
  double CO[3] = {0, 0, 0}, V1[3] = {-50, -50, -50}, V2[3] = {50, 50, 50};
  long n = 0;
  const auto d = graphics_test::scripted(script, [&] {
    const long before = g_allocations;
    CUR3DB(B, 0, 0, CO, V1, V2);
    n = g_allocations - before;
  });
  EXPECT_EQ(d.code, -1) << d.out;
  EXPECT_NE(d.out.find(" in eccesso"), std::string::npos) << d.out;
  return n;
}

TEST(StreamlineAllocation, WalkAllocatesNothingPerStep) {
#ifdef KARVO_NO_NEW_COUNT
  GTEST_SKIP() << "operator new belongs to the thread sanitizer";
#endif
  const bool loaded = data::VESPILO.switches.LOADED;
  data::VESPILO.switches.LOADED = true;
  StreamFieldSeam seam;
  seam.field = [](const double*, double* F) { F[0] = 1, F[1] = 0, F[2] = 0; };
  seam.density = [](const double*) { return 1.0; };
  STREAM_FIELD_SEAM = &seam;
  allocations_of(50);  // the formats' caches filled once
  EXPECT_EQ(allocations_of(100), allocations_of(20000));
  STREAM_FIELD_SEAM = nullptr;
  data::VESPILO.switches.LOADED = loaded;
  clear_trt_start_list();
  reset_trt_params();
}

}  // namespace
}  // namespace karvo::graphics
