/*
 * Checks how numbered text units turn into files: lines go to a temporary file beside the target,
 * and the normal close puts it in the target's place. A stop in between must leave an older file
 * and the directory untouched. The cases work in a directory of their own, with relative names,
 * and run whatever ends in a stop through capture_stop, which hands back the exit code and the
 * output. Units are global, so a case that opens one outside such a call closes it again.
 */
#include "analysis/graphics/textunit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "analysis/graphics/tests/graphics_support.h"
#include "runtime/protect.h"
#include "testsupport/capture_stop.h"

namespace {

using graphics_test::InDir;
using graphics_test::text_of;
namespace g = karvo::graphics;

TEST(TextUnit, OlderFileIsReplacedOnlyAtTheNormalClose) {
  InDir d;
  graphics_test::fs::create_directory("out");
  {
    std::FILE* f = std::fopen("out/old.3d", "w");
    std::fputs("older\n", f);
    std::fclose(f);
  }
  g::open_text_unit(7, "out/old.3d");
  g::write_text_line(7, "new line");
  // Written under the temporary name of the same directory meanwhile.
  const std::string temp = "out/.karvo." + std::to_string(::getpid()) + ".old.3d";
  // The name is built from the target's directory, the process number and the file name, here
  // spelled out by hand to pin the format.
  EXPECT_EQ(karvo::rt::temporary_path("out/old.3d"), temp);
  EXPECT_TRUE(graphics_test::fs::exists(temp));
  EXPECT_EQ(text_of("out/old.3d"), "older\n");
  EXPECT_EQ(g::text_unit_name(7), "out/old.3d");
  g::close_text_unit(7);
  EXPECT_EQ(text_of("out/old.3d"), "new line\n");
  EXPECT_FALSE(graphics_test::fs::exists(temp));
  EXPECT_FALSE(g::text_unit_open(7));
}

TEST(TextUnit, ARunThatStopsLeavesTheDirectoryAsItWas) {
  InDir d;
  {
    std::FILE* f = std::fopen("ZOV.3d", "w");
    std::fputs("older\n", f);
    std::fclose(f);
  }
  // The scope lives inside the captured call, so the units it covers are given up when the stop
  // ends that call.
  const auto r = karvo::test::capture_stop([] {
    g::TextUnitScope scope;
    g::open_text_unit(7, "ZOV.3d");
    g::open_text_unit(8, "other.3d");
    g::write_text_line(7, "half a drawing");
    karvo::rt::stop(1);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(text_of("ZOV.3d"), "older\n");
  // other.3d was opened but not closed, so it must not exist, and neither temporary may remain.
  EXPECT_EQ(d.entries(), std::vector<std::string>{"ZOV.3d"});
}

TEST(TextUnit, AFileThatCannotBeMadeStops) {
  InDir d;
  // The missing directory shows up at the opening, before a line is written, and the unit stays
  // closed.
  const auto r = karvo::test::capture_stop([] { g::open_text_unit(7, "no/such/dir/x.3d"); });
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("no/such/dir/x.3d"), std::string::npos);
  EXPECT_FALSE(g::text_unit_open(7));
}

}  // namespace

namespace {

TEST(TextUnit, RestartEmptiesTheUnitWithoutCommittingIt) {
  InDir d;
  {
    std::FILE* f = std::fopen("R.3d", "w");
    std::fputs("older\n", f);
    std::fclose(f);
  }
  // Restart then a stop: the older file stays, no temporary is left.
  const auto r = karvo::test::capture_stop([] {
    g::TextUnitScope scope;
    g::open_text_unit(7, "R.3d");
    g::write_text_line(7, "contours");
    g::restart_text_unit(7);
    g::write_text_line(7, "surface");
    karvo::rt::stop(1);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(text_of("R.3d"), "older\n");
  EXPECT_EQ(d.entries(), std::vector<std::string>{"R.3d"});
  // Restart then the normal close: only what followed the restart.
  g::open_text_unit(7, "R.3d");
  g::write_text_line(7, "contours");
  g::restart_text_unit(7);
  // A restart drops the lines written so far but does not touch the older file, which goes at the
  // close.
  EXPECT_EQ(text_of("R.3d"), "older\n");
  g::write_text_line(7, "surface");
  g::close_text_unit(7);
  EXPECT_EQ(text_of("R.3d"), "surface\n");
  // Unit 9 was not opened, and restarting it is a stop.
  EXPECT_EQ(karvo::test::capture_stop([] { g::restart_text_unit(9); }).code, 1);
}

}  // namespace
