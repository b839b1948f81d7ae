// The real window, headless: quavel under xvfb-run with Mesa's software GL,
// driven by xdotool.  The stops that need no window run without a display;
// the rest are skipped where xvfb-run or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"
#include "viewer/quavel/quavel.h"

namespace {

namespace fs = std::filesystem;
using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

// KARVO_TEST_DATA must be defined by the build. window_run also finds its shell script from here,
// one level above the data directory.
const std::string kData = KARVO_TEST_DATA;

// A file that can't be opened reads as an empty string, so a missing output shows up as a failed
// comparison in the caller, not as an error here.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The shell does the lookup, and the name is pasted in unquoted, so pass plain tool names only.
bool on_path(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

// Every entry of the directory but the run's own streams, with its bytes
// (a directory by the names inside it).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // The map sorts by name, so two snapshots compare equal whatever order the directory was listed
  // in.
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // A snapshot taken before a run has none of these, so counting them afterwards would make
    // every "directory unchanged" check fail.
    if (name == "stdout.txt" || name == "stderr.txt" || name == "status.txt" || name == "stdin.txt") continue;
    if (e.is_directory()) {
      std::string inside = "directory:";
      for (const auto& f : fs::directory_iterator(e.path())) inside += " " + f.path().filename().string();
      all[name] = inside;
    } else {
      all[name] = read(e.path());
    }
  }
  return all;
}

struct WindowRun {
  // Stays -1 when status.txt is missing or empty, a value that no expected status matches.
  int status = -1;
  std::string out;
};

// quavel FILE in d under xvfb-run, sent the xdotool commands once its
// window is shown.
WindowRun window_run(const ScratchDir& d, const std::string& file, const std::vector<std::string>& commands = {}) {
  // -a lets xvfb-run pick a free display number. Each argument is wrapped in single quotes, which
  // keeps "key P" as one argument but means that no path or command may itself contain a single
  // quote.
  std::string cmd = "xvfb-run -a -s '-screen 0 800x800x24' sh '" + kData + "/../window_run.sh' '" KARVO_BIN_DIR "' '" +
                    d.path().string() + "' '" + file + "'";
  for (const std::string& c : commands) cmd += " '" + c + "'";
  cmd += " > /dev/null 2>&1";
  WindowRun r;
  const int st = std::system(cmd.c_str());
  // This is the exit status of the wrapper, not of quavel. The viewer's own status comes from
  // status.txt, so a run in which quavel ends with 1 still passes here.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << cmd;
  std::ifstream s(d.path() / "status.txt");
  s >> r.status;
  r.out = read(d.path() / "stdout.txt");
  return r;
}

// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body.
// The tool must be a string literal, because it is joined to the message at compile time.
#define NEED(tool)                                              \
  if (!on_path(tool)) {                                         \
    GTEST_SKIP() << tool " is not installed";                   \
  }

const std::string kBanner = "quavel: molecular vibration viewer - ver 22:09 - Feb 15, 2019.\n";

// The command line is checked before the window is made: no display needed.
TEST(QuavelProgram, CommandLineStopsWithoutADisplay) {
  ScratchDir d("quavel");
  d.put("water.log", read(kData + "/water.log"));
  const auto before = snapshot(d.path());
  // The cases are too few arguments, too many, a size just below the range, and 5e2, which a
  // floating-point parse would accept as 500.
  const struct {
    std::string args, line;
  } cases[] = {
      {"", "Usage: " KARVO_BIN_DIR "/quavel nome_karvo_metafile [dimwin]\n"},
      {"water.log 500 9", "Usage: " KARVO_BIN_DIR "/quavel nome_karvo_metafile [dimwin]\n"},
      {"water.log 0", "quavel: window size 0 is not a whole number from 1 to 32767\n"},
      {"water.log 5e2", "quavel: window size 5e2 is not a whole number from 1 to 32767\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = d.run_program("quavel", "", c.args, "env -u DISPLAY ");
    EXPECT_EQ(r.status, 1) << c.args;
    // The whole output is compared, so nothing may be printed between the banner and the
    // complaint.
    EXPECT_EQ(r.out, kBanner + c.line);
    EXPECT_EQ(snapshot(d.path()), before);
  }
}

// A grid of atoms 0.65 apart, 17 to a row, numbered from 1. With 17 rows that is 17 * 16 + 16 + 1
// = 289 atoms, well under the 501 centres of the other case, but 2 * 17 * 16 = 544 neighbouring
// pairs, enough to overrun the bonds first.
std::string hydrogens(int rows) {
  std::string s = " Standard orientation:\n -\n -\n -\n -\n";
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < 17; ++j) {
      char b[96];
      std::snprintf(b, sizeof b, " %d 1 0 %.2f %.2f 0\n", 17 * i + j + 1, 0.65 * i, 0.65 * j);
      s += b;
    }
  return s + " ------------------------------------\n";
}

// Stops after the window is made: the status of the Part or of the checks,
// the message, and the directory as it was.
TEST(QuavelWindow, LoadStops) {
  NEED("xvfb-run");
  const struct {
    const char* what;
    std::string text;  // empty: no file
    int status;
    std::string tail;
  } cases[] = {
      {"missing file", "", 1, "open failed for File missing.log\n"},
      {"501 centres", " Input orientation:\n -\n -\n -\n -\n 501 1 0 0 0 0\n", 2, "Too much atomic centers\n"},
      {"501 bonds", hydrogens(17), 3, "Number of norm. coordin.=0\nToo much bonds"},
      {"centre 0", " Input orientation:\n -\n -\n -\n -\n 0 1 0 0 0 0\n", 1,
       "quavel: missing.log line 6: centre number below 1:  0 1 0 0 0 0\n"},
  };
  for (const auto& c : cases) {
    ScratchDir d("quavel");
    if (!c.text.empty()) d.put("missing.log", c.text);
    // An earlier picture is planted so that the snapshot comparison also proves a failed load
    // leaves it untouched.
    d.put("missing.log.ps", "an earlier picture\n");
    const auto before = snapshot(d.path());
    const WindowRun r = window_run(d, "missing.log");
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << read(d.path() / "stderr.txt");
    // Without this, a short output would make the unsigned subtraction below wrap and substr
    // throw. Being an ASSERT, it ends the test and the remaining cases are not run.
    ASSERT_GE(r.out.size(), c.tail.size()) << c.what;
    EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail) << c.what;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << c.what;
    EXPECT_EQ(snapshot(d.path()), before) << c.what;
  }
}

// Loads the log in a fresh Viewer and returns the picture as a string, the reference for what the
// program writes. The load's messages go to /dev/null.
std::string core_picture(const std::string& log) {
  karvo::quavel::Viewer v;
  v.out = std::fopen("/dev/null", "w");
  EXPECT_EQ(karvo::quavel::LOAD_FREQ(v, log), 0);
  std::fclose(v.out);
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  karvo::quavel::write_eps(v, f);
  // open_memstream guarantees buf and len only after a flush or close, so the stream is closed
  // before the string is built. The buffer belongs to the caller and must be freed.
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

// What the core prints on loading file, with the first status line.
std::string load_lines(const std::string& file) {
  karvo::quavel::Viewer v;
  char* buf = nullptr;
  std::size_t len = 0;
  v.out = open_memstream(&buf, &len);
  karvo::quavel::LOAD_FREQ(v, file);
  karvo::quavel::print_status(v);
  std::fclose(v.out);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(QuavelWindow, PThenEscape) {
  NEED("xvfb-run");
  NEED("xdotool");
  ScratchDir d("quavel");
  d.put("water.log", read(kData + "/water.log"));
  d.put("water.log.ps", "an earlier picture\n");
  const WindowRun r = window_run(d, "water.log", {"key P", "key Escape"});
  EXPECT_EQ(r.status, 1) << read(d.path() / "stderr.txt");
  const std::string start = load_lines(kData + "/water.log");
  // Cuts out the last status line, which the viewer prints again after writing the picture.
  const std::string status = start.substr(start.rfind("nrc"));
  EXPECT_EQ(r.out, kBanner + start + "Start writing file water.log.ps  done!\n" + status);
  const std::string eps = read(d.path() / "water.log.ps");
  EXPECT_EQ(eps, core_picture(kData + "/water.log"));
  EXPECT_EQ(snapshot(d.path()).size(), 2u);  // no temporary left

  // The checks above have already counted by now; only the bounding box part is skipped.
  if (!on_path("gs")) GTEST_SKIP() << "gs is not installed";
  // The bbox device renders no image but reports the extent of the marks on stderr, hence the
  // 2>&1.
  const std::string cmd = "cd '" + d.path().string() +
                          "' && gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox water.log.ps > gs.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string gs = read(d.path() / "gs.txt");
  const std::size_t at = gs.find("%%BoundingBox: ");
  ASSERT_NE(at, std::string::npos) << gs;
  // 15 is the length of "%%BoundingBox: ", so the stream starts at the first number.
  std::istringstream box(gs.substr(at + 15));
  int x0, y0, x1, y1;
  ASSERT_TRUE(box >> x0 >> y0 >> x1 >> y1) << gs;
  // An empty page would give a box without width or height and fail here.
  EXPECT_LT(x0, x1);
  EXPECT_LT(y0, y1);
  EXPECT_GE(x0, 1);
  EXPECT_GE(y0, 1);
  EXPECT_LE(x1, 595);
  EXPECT_LE(y1, 841);
}

// Keys and a drag reach the core through the toolkit: the picture after
// them is the core's after the same calls.
TEST(QuavelWindow, KeysAndDrag) {
  NEED("xvfb-run");
  NEED("xdotool");
  ScratchDir d("quavel");
  d.put("co2.log", read(kData + "/co2.log"));
  const WindowRun r = window_run(d, "co2.log",
                                 {"key v", "key plus", "mousemove --window WID 100 100", "mousedown 1",
                                  "mousemove --window WID 250 130", "mouseup 1", "key P", "key Escape"});
  EXPECT_EQ(r.status, 1) << read(d.path() / "stderr.txt");

  namespace q = karvo::quavel;
  q::Viewer v;
  char* buf = nullptr;
  std::size_t len = 0;
  v.out = open_memstream(&buf, &len);
  v.eps_name = "co2.log.ps";
  ASSERT_EQ(q::LOAD_FREQ(v, kData + "/co2.log"), 0);
  q::print_status(v);
  // Replays the xdotool commands in the same order: two keys, press at 100,100, drag to 250,130,
  // release. The third argument of MOUSE_CB is 0 for the press and 1 for the release.
  q::KEYBOARD_CB(v, 'v');
  q::KEYBOARD_CB(v, '+');
  q::MOUSE_CB(v, 0, 0, 100, 100);
  EXPECT_TRUE(q::MOTION_CB(v, 250, 130));
  q::MOUSE_CB(v, 0, 1, 250, 130);
  q::BUILD_SCENE(v);
  // Closed only after the last call that may print through v.out. The picture below goes to a
  // stream of its own, so buf and len can be reused once lines has its copy.
  std::fclose(v.out);
  const std::string lines(buf, len);
  std::free(buf);
  const std::string status = lines.substr(lines.rfind("nrc"));
  EXPECT_EQ(r.out, kBanner + lines + "Start writing file co2.log.ps  done!\n" + status);
  std::FILE* f = open_memstream(&buf, &len);
  q::write_eps(v, f);
  std::fclose(f);
  const std::string picture(buf, len);
  std::free(buf);
  EXPECT_EQ(read(d.path() / "co2.log.ps"), picture);
  // Guards the comparison above: had the keys and the drag changed nothing, both pictures could
  // match without proving that input arrived.
  EXPECT_NE(picture, core_picture(kData + "/co2.log"));
  EXPECT_NE(picture.find(" 1 0 0 setrgbcolor"), std::string::npos);
}

// The picture cannot take its name: the runtime's line and the failure line,
// the status line, the viewer goes on and ESC ends it; nothing changed.
TEST(QuavelWindow, PictureInTheWay) {
  NEED("xvfb-run");
  NEED("xdotool");
  ScratchDir d("quavel");
  d.put("water.log", read(kData + "/water.log"));
  fs::create_directory(d.path() / "water.log.ps");
  // A file inside keeps the directory from being removed as an empty one, and the snapshot lists
  // it by name.
  d.put("water.log.ps/keep", "x");
  const auto before = snapshot(d.path());
  const WindowRun r = window_run(d, "water.log", {"key P", "key plus", "key Escape"});
  EXPECT_EQ(r.status, 1) << read(d.path() / "stderr.txt");
  const std::string start = load_lines(kData + "/water.log");
  const std::string status = start.substr(start.rfind("nrc"));
  // The last status line answers the plus key, sent after the failed write, and so shows that the
  // viewer was still taking input.
  EXPECT_EQ(r.out, kBanner + start + " I/O error: file water.log.ps: is a directory\n" +
                       "open failed for file water.log.ps\n" + status +
                       "nrc   2 fre 3812.57 dip    2.50 rot   -0.12 ema   45.50: +-gspmalviIP<esc>\n");
  EXPECT_EQ(snapshot(d.path()), before);
}

}  // namespace
