// Command line, refusals and what a refused run leaves in the directory.
#include "converters/skarvelin/tests/support.h"

namespace karvo::skarvelin {
namespace {

using namespace testing_support;

// The unit files of an earlier molecule, which a refused run must leave alone.
void earlier_files() {
  for (const char* n : {"fort.3", "fort.11", "fort.23", "fort.28"})
    write_text(n, std::string("earlier ") + n);
}

void expect_earlier_files() {
  for (const char* n : {"fort.3", "fort.11", "fort.23", "fort.28"})
    EXPECT_EQ(read_text(n), std::string("earlier ") + n) << n;
}

struct CliCase {
  const char* what;
  std::vector<std::string> args;
  int code;
  std::vector<std::string> lines;
};

TEST(CommandLine, RefusalsPrintTheirLinesAndTouchNoUnitFile) {
  TempDir dir;
  copy_data({"closed.wfx", "water.bcp"});
  std::vector<std::string> many(41, "-v");
  many.insert(many.begin(), "closed");
  const std::vector<CliCase> cases = {
      {"no argument", {}, 1,
       {" usage: skarvelin file.wfx [-v -bcp file_mg]",
        " where: file.wfx = gaussian file wfx mandatory",
        "        file_MG  = PRASKE output file with the BCPs"}},
      {"missing .wfx", {"nothere"}, 1,
       {" file nothere.wfx not found", " the extension .wfx is not required"}},
      {"name with its extension", {"closed.wfx"}, 1,
       {" file closed.wfx.wfx not found", " the extension .wfx is not required"}},
      {"an option first is the name", {"-v", "closed"}, 1,
       {" file -v.wfx not found", " the extension .wfx is not required"}},
      {"missing BCP_LIST", {"closed", "-bcp", "nothere.bcp"}, 3, {" file nothere.bcp not found"}},
      {"-bcp without its name", {"closed", "-v", "-bcp"}, 3, {" file  not found"}},
      {"later -bcp missing", {"closed", "-bcp", "water.bcp", "-bcp", "gone"}, 3,
       {" file gone not found"}},
      {"unknown arguments, all of them", {"closed", "-x", "-v", "-V"}, 1,
       {" -x unknown", " -V unknown"}},
      {"more than 40 arguments", many, 1, {" Too many arguments, MAXARG =          40"}},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.what);
    earlier_files();
    const Outcome r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(lines_of(r.out), c.lines);
    expect_earlier_files();
  }
}

TEST(CommandLine, ExecutableExitStatus) {
  TempDir dir;
  copy_data({"closed.wfx", "water.bcp"});
  struct {
    const char* args;
    int code;
  } cases[] = {{"", 1}, {"nothere", 1}, {"closed -bcp nothere", 3}, {"closed -q", 1},
               {"closed", 0}, {"closed -bcp water.bcp -v", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_exe(c.args).code, c.code);
  }
  // Its usage names the program as it was called.
  EXPECT_EQ(lines_of(run_exe("").out).at(0),
            " usage: " + std::string(KARVO_BIN_DIR) + "/skarvelin file.wfx [-v -bcp file_mg]");
}

TEST(CommandLine, SilentWithoutVerboseAndNamesAreNotCut) {
  TempDir dir;
  const std::string name(70, 'w');
  fs::copy_file(data_path("closed.wfx"), name + ".wfx");
  const std::string bcp = std::string(60, 'b') + ".bcp";
  fs::copy_file(data_path("water.bcp"), bcp);
  const Outcome r = run({name, "-bcp", bcp});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::exists("fort.3"));
  EXPECT_TRUE(fs::exists("fort.11"));
}

}  // namespace
}  // namespace karvo::skarvelin
