// The module frame, run for real through FRAMEDEMO (command line, standard
// input, files in a fresh directory, exit status), and in process for the
// layouts that FRAMEDEMO does not use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

// What ARRESTO prints last. Tests compare a stopped run's output with its message plus this block,
// so any text after it fails them.
const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
// Name and version repeat those in FRAMEDEMO's own MODULE_FRAME; a change there must be made here
// too.
const std::string kTitle = "\n KARVO -FRAMEDEMO- VERSIONE 01 GEN 2024 - 12:00\n";

// The numbers come in as text already padded to 12 columns, so the field width is tested along
// with the value.
std::string sizes(const std::string& rea, const std::string& inte) {
  return " MAXREA=" + rea + " REAL*8  WORDS\n MAXINT=" + inte + " INTEGER WORDS\n";
}

// A status of -1 means that the program did not exit by itself, for instance because a signal
// ended it.
struct Result {
  int status = -1;
  std::string out;
};

// Gives each test a fresh directory and runs the real program in it as a child process, so units,
// working directory and exit status are the ones a user would get.
class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's in place, which is why the template is a
    // modifiable string.
    std::string tmpl = (fs::temp_directory_path() / "framedemo.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // fort.3 with n records, as the program's input.
  void make_input(int records = 2) {
    // The program only counts these records, so their contents are free. With records = 0 the file
    // still exists, which satisfies must_exist and gives a count of 0.
    rt::UnitFile f = rt::UnitFile::open(3, (dir_ / "fort.3").string(), rt::OpenStatus::Replace);
    for (int i = 0; i < records; ++i) f.write(rt::RecordWriter().i4(i).r8(0.5 * i));
    f.close();
  }

  // Arguments are put in single quotes so that empty ones and ones with blanks arrive unchanged;
  // none may contain a single quote itself. The prefix stands before the program name in the shell
  // line, which lets a test set a limit first and then exec.
  Result run(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& prefix = "exec") {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the shell opens it.
    std::ofstream(dir_ / "stdin.txt") << input;
    std::string cmd = "cd '" + dir_.string() + "' && " + prefix + " '" KARVO_BIN_DIR "/FRAMEDEMO'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " < stdin.txt > stdout.txt 2> stderr.txt";
    Result r;
    int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(dir_ / "stdout.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    r.out = ss.str();
    return r;
  }

  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

  fs::path dir_;
};

// The normal end: time line, then the closing line, and nothing after it.
bool ends_normally(const std::string& out) {
  // The time is an 11-column field with three decimals: six blanks or digits, one digit that must
  // be there, the point and the decimals. The value itself differs from run to run and is not
  // compared.
  static const std::regex end(
      "\n TEMPO = [ 0-9]{6}[0-9]\\.[0-9]{3} SECONDI\\. BIT BIT\\.\\.\\. BYTE!\n"
      " CONCLUSIONE NORMALE DI FRAMEDEMO\n$");
  return std::regex_search(out, end);
}

TEST_F(Demo, NormalRunPrintsBannerAndClosingLines) {
  make_input(2);
  Result r = run({});
  EXPECT_EQ(r.status, 0);
  // All text before the time line is compared exactly. The sizes are the defaults of 100 and 10 K
  // words: 100 * 1024 = 102400 and 10 * 1024 = 10240.
  EXPECT_EQ(r.out.substr(0, r.out.find(" TEMPO")),
            kTitle + sizes("      102400", "       10240") + " RECORD IN fort.3:    2\n\n");
  EXPECT_TRUE(ends_normally(r.out)) << r.out;
}

struct SizeCase {
  std::vector<std::string> args;
  std::string rea, inte;  // as the banner prints them
  int64_t real_words, int_words;  // as the areas hold them
};

// Checks each size twice: as the banner prints it and as the length of the area that the driver
// receives, which must also arrive zeroed.
TEST_F(Demo, MemoryOptions) {
  const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  // v is a copy, so ten itself stays as it is.
  auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
    v.insert(v.end(), more);
    return v;
  };
  // The cases fix these rules: an option is known in all lower or all upper case, and "-Memr" is
  // passed over; of two equal options the last wins (20 * 1024 = 20480); only the first ten
  // arguments count, so "-memr" in place 11 is ignored while in places 9 and 10 it gives 5 * 1024
  // = 5120; a plus sign and surrounding blanks are accepted.
  const std::vector<SizeCase> cases = {
      {{"-memr", "5000", "-memi", "1000"}, "     5120000", "     1024000", 5120000, 1024000},
      {{"-MEMI", "1000", "-MEMR", "5000"}, "     5120000", "     1024000", 5120000, 1024000},
      {{"-Memr", "5000", "-mEMI", "7"}, "      102400", "       10240", 102400, 10240},
      {{"-memr", "10", "-memr", "20"}, "       20480", "       10240", 20480, 10240},
      {with(ten, {"-memr", "5"}), "      102400", "       10240", 102400, 10240},
      {with({"a", "b", "c", "d", "e", "f", "g", "h"}, {"-memr", "5"}), "        5120",
       "       10240", 5120, 10240},
      {{"x", "-memi", "+2", "y"}, "      102400", "        2048", 102400, 2048},
      {{"-memr ", " 7 "}, "        7168", "       10240", 7168, 10240},
      {{"-memr", "1", "-memi", "1"}, "        1024", "        1024", 1024, 1024},
  };
  // One input file serves all cases: fort.3 is kept, while fort.12 and fort.13 are gone after a
  // normal end, so each run starts from the same directory.
  make_input(0);
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Result r = run(c.args, "AREAS\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find(" RECORD")), kTitle + sizes(c.rea, c.inte));
    std::ostringstream areas;
    areas << " AREA REALE 0:" << std::setw(12) << c.real_words << " ZERO T\n"
          << " AREA INTERA  :" << std::setw(12) << c.int_words << " ZERO T\n";
    EXPECT_NE(r.out.find(areas.str()), std::string::npos) << r.out;
    EXPECT_TRUE(ends_normally(r.out));
  }
}

struct BadOption {
  std::vector<std::string> args;
  std::string message;
};

// None of these may go on with a default; nothing is opened before the stop.
TEST_F(Demo, BadMemoryOptionsStop) {
  // In the third case "-memi" is argument 10 and its value would be argument 11, beyond the ten
  // that are read, so the value counts as missing. The word after an option is taken as its value
  // even when it looks like an option, as with "-memr -memi". A number too large to hold is
  // reported as not an integer.
  const std::vector<BadOption> cases = {
      {{"-memr"}, "\n OPZIONE -memr SENZA VALORE\n"},
      {{"-memr", "5", "-MEMI"}, "\n OPZIONE -MEMI SENZA VALORE\n"},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "-memi", "5"},
       "\n OPZIONE -memi SENZA VALORE\n"},
      {{"-memi", "5.5"}, "\n OPZIONE -memi: VALORE NON INTERO: 5.5\n"},
      {{"-memr", "abc"}, "\n OPZIONE -memr: VALORE NON INTERO: abc\n"},
      {{"-MEMR", ""}, "\n OPZIONE -MEMR: VALORE NON INTERO: \n"},
      {{"-memr", "-memi", "5"}, "\n OPZIONE -memr: VALORE NON INTERO: -memi\n"},
      {{"-memr", "99999999999999999"}, "\n OPZIONE -memr: VALORE NON INTERO: 99999999999999999\n"},
      // A size below 1 leaves no area to carve.
      {{"-memr", "0", "-memi", "5"}, "\n OPZIONE -memr: VALORE MINORE DI 1: 0\n"},
      {{"-memr", "5", "-MEMI", "-3"}, "\n OPZIONE -MEMI: VALORE MINORE DI 1: -3\n"},
  };
  make_input();
  for (const BadOption& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Result r = run(c.args);
    EXPECT_EQ(r.status, 1);
    // The whole output is message and closing block: options are checked before the banner is
    // printed.
    EXPECT_EQ(r.out, c.message + kLatin);
    EXPECT_FALSE(exists("fort.12"));
  }
}

TEST_F(Demo, AreaAboveTheLimitStopsAfterTheBanner) {
  make_input();
  // 2097152 * 1024 = 2147483648, one word above the maximum of 2147483647. Both areas are too
  // large, and both are reported before the one stop.
  Result r = run({"-memr", "2097152", "-memi", "2097152"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kTitle + sizes("  2147483648", "  2147483648") +
                       "\n AREA DI MEMORIA REALE TROPPO GRANDE: 2147483648 PAROLE (MASSIMO 2147483647)\n"
                       "\n AREA DI MEMORIA INTERA TROPPO GRANDE: 2147483648 PAROLE (MASSIMO 2147483647)\n" +
                       kLatin);
  EXPECT_FALSE(exists("fort.12"));
}

#if !defined(__SANITIZE_ADDRESS__)
// A failed allocation, made real by a small address-space limit: both
// status codes (gfortran's 5014 for the failed area), no Latin block.
TEST_F(Demo, FailedAllocationPrintsBothStatusCodes) {
  make_input();
  // 204800000 words of 8 bytes are about 1.6 GB, against a limit of 400000 KB of address space.
  // AddressSanitizer reserves far more address space than that for itself, so such builds leave
  // this test out.
  Result r = run({"-memr", "200000"}, "", "ulimit -v 400000; exec");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kTitle + sizes("   204800000", "       10240") +
                       " MEMORIA NON ALLOCATA        5014           0\n");
}
#endif

struct StageCase {
  std::string input;
  int status;
  std::string tail;  // what follows the fort.3 line
};

// With 5000 and 1000 K words the limits are 5120000 and 1024000. A request equal to the limit
// passes and one word more stops; when both kinds are short, the real line comes first and both
// are printed before the stop.
TEST_F(Demo, StagedMemoryCheck) {
  const std::string real_line =
      "\n DEMO   REQUESTED  5120001 REAL*8  AVAILABLE  5120000\n";
  const std::string int_line =
      "\n DEMO   REQUESTED  1024001 INTEGER AVAILABLE  1024000\n";
  const std::vector<StageCase> cases = {
      {"REAL 5120000 INT 1024000\n", 0, " STAGE DEMO OK\n"},
      {"REAL 5120001 INT 1024000\n", 1, real_line + kLatin},
      {"REAL 5120000 INT 1024001\n", 1, int_line + kLatin},
      {"REAL 5120001 INT 1024001\n", 1, real_line + int_line + kLatin},
      // The first stage passes, the second one fails.
      {"REAL 10 INT 10\nREAL 5120001 INT 0\n", 1, " STAGE DEMO OK\n" + real_line + kLatin},
      {"REAL 5120000 INT many\n", 1, "\n LA LINEA:\n REAL 5120000 INT many\n" + kLatin},
  };
  make_input(1);
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.input);
    Result r = run({"-memr", "5000", "-memi", "1000"}, c.input);
    EXPECT_EQ(r.status, c.status);
    const std::string head = " RECORD IN fort.3:    1\n";
    // Fatal, because the substr below would start at a meaningless position if the line were not
    // found.
    ASSERT_NE(r.out.find(head), std::string::npos) << r.out;
    std::string tail = r.out.substr(r.out.find(head) + head.size());
    if (c.status == 0) {
      // After a normal run the closing lines follow the tail, so only its beginning is compared;
      // after a stop the tail must match to the last character.
      EXPECT_EQ(tail.substr(0, c.tail.size()), c.tail);
      EXPECT_TRUE(ends_normally(r.out));
    } else {
      EXPECT_EQ(tail, c.tail);
    }
  }
}

TEST_F(Demo, CheckWithoutStage) {
  // need and avail are 8-column fields, already padded by the caller; the fixed text brings no
  // blank of its own between "DISPONIBILI" and the number.
  auto lines = [](const std::string& need, const std::string& avail, const std::string& kind) {
    return "\n RICHIESTE  " + need + " PAROLE DI MEMORIA " + kind + ",\n DISPONIBILI" + avail +
           " PAROLE DI MEMORIA " + kind + ".\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string tail;
  };
  // The limits are the defaults, 102400 and 10240, and a request equal to them passes. The third
  // case asks for no real words, which shows that the integer area is checked on its own.
  const std::vector<Case> cases = {
      {{}, "PAROLE 102400 10240\n", 0, " PAROLE OK\n"},
      {{}, "PAROLE 102401 10240\n", 1, lines("  102401", "  102400", "REALI") + kLatin},
      {{}, "PAROLE 0 10241\n", 1, lines("   10241", "   10240", "INTERE") + kLatin},
      {{}, "PAROLE 102401 10241\n", 1,
       lines("  102401", "  102400", "REALI") + lines("   10241", "   10240", "INTERE") + kLatin},
      // 97657 K words = 100000768 words: too wide for the 8-column field.
      {{"-memr", "97657"}, "PAROLE 100000769 0\n", 1,
       lines("********", "********", "REALI") + kLatin},
  };
  make_input(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Result r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    const std::string head = " RECORD IN fort.3:    0\n";
    ASSERT_NE(r.out.find(head), std::string::npos) << r.out;
    std::string tail = r.out.substr(r.out.find(head) + head.size());
    if (c.status == 0) EXPECT_EQ(tail.substr(0, c.tail.size()), c.tail);
    else EXPECT_EQ(tail, c.tail);
  }
}

TEST_F(Demo, MissingInputUnitStopsBeforeAnyFileIsMade) {
  // There is no make_input here, so the required fort.3 is missing. The banner is already out when
  // the stop comes, but the driver has not started, hence no record count.
  Result r = run({});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kTitle + sizes("      102400", "       10240") +
                       "\n FILE NON TROVATO: fort.3\n" + kLatin);
  // Looking for a required file must not create it.
  EXPECT_FALSE(exists("fort.3"));
  EXPECT_FALSE(exists("fort.12"));
  EXPECT_FALSE(exists("fort.13"));
}

// What is left on disk: at the normal end each unit's disposition; after a
// fatal stop every file as the run found it, whatever it wrote or deleted.
TEST_F(Demo, UnitDispositions) {
  // present and absent list the files to check by name after the run; found lists those that exist
  // before it, besides fort.3.
  struct Case {
    std::string input;
    int status;
    std::vector<std::string> present, absent;
    std::vector<std::string> found = {};  // made before the run, one record each
  };
  // KEEP does not save a scratch unit, so fort.13 goes even in the second case. In the sixth,
  // CLOSE deletes fort.22 at once, and the OLD open that follows stops the run. In the last,
  // fort.12 is there afterwards because it was there before, not because of KEEP.
  const std::vector<Case> cases = {
      {"", 0, {"fort.3"}, {"fort.12", "fort.13"}},
      {"KEEP 12\nKEEP 13\n", 0, {"fort.3", "fort.12"}, {"fort.13"}},
      {"STOP\n", 1, {"fort.3"}, {"fort.12", "fort.13"}},
      {"OPEN 21 NEW DELETE\nOPEN 22 NEW KEEP\nOPEN 23 NEW SCRATCH\n", 0, {"fort.22"},
       {"fort.21", "fort.23", "fort.12"}},
      {"OPEN 21 NEW DELETE\nOPEN 23 NEW SCRATCH\nSTOP\n", 1, {}, {"fort.21", "fort.23", "fort.12", "fort.13"}},
      {"OPEN 22 NEW DELETE\nCLOSE 22\nOPEN 22 OLD KEEP\n", 1, {}, {"fort.22"}},
      // Files that were there: fort.12 rewritten, fort.21 to be deleted, fort.22 extended.
      {"KEEP 12\nOPEN 21 OLD DELETE\nOPEN 22 OLD KEEP\nSTOP\n", 1, {"fort.12", "fort.21", "fort.22"}, {},
       {"fort.12", "fort.21", "fort.22"}},
  };
  // Maps each file name to its bytes, so that two listings differ when a file was added, removed
  // or changed. The std*.txt files are left out because run itself rewrites them between the two
  // listings.
  auto listing = [this] {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("std", 0) == 0) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all[name] = ss.str();
    }
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Cases leave files behind, such as a kept fort.22, which would change what the next case
    // finds.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    make_input();
    for (const std::string& f : c.found) {
      rt::UnitFile u = rt::UnitFile::open(1, (dir_ / f).string(), rt::OpenStatus::Replace);
      // Each file holds its own name, so an overwritten or exchanged file shows up in the listing.
      u.write(rt::RecordWriter().chars(f));
    }
    const auto before = listing();
    Result r = run({}, c.input);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(ends_normally(r.out), c.status == 0);
    for (const std::string& f : c.present) EXPECT_TRUE(exists(f)) << f;
    for (const std::string& f : c.absent) EXPECT_FALSE(exists(f)) << f;
    if (c.status != 0) {
      // Comparing everything also catches leftovers that neither present nor absent names.
      EXPECT_EQ(listing(), before);
    }
  }
}

TEST_F(Demo, KeptFilesHoldWhatTheRunWrote) {
  make_input();
  Result r = run({}, "KEEP 12\nOPEN 22 NEW KEEP\n");
  ASSERT_EQ(r.status, 0);
  // FRAMEDEMO writes each unit's number into it as a single record. Unit 12 would be deleted by
  // default and survives only through KEEP; unit 22 is kept by its own OPEN.
  for (int u : {12, 22}) {
    rt::UnitFile f = rt::UnitFile::open(u, (dir_ / rt::unit_file_name(u)).string(), rt::OpenStatus::Old);
    EXPECT_EQ(f.read().i4(), u);
    EXPECT_TRUE(f.at_end());
  }
}

TEST_F(Demo, DriverOpenOfMissingInputNamesTheFile) {
  make_input();
  Result r = run({}, "OPEN 20 OLD KEEP\n");
  EXPECT_EQ(r.status, 1);
  // The record count comes first because this open happens inside the driver, unlike that of a
  // missing fort.3. The message begins with a newline, which makes the blank line.
  EXPECT_NE(r.out.find(" RECORD IN fort.3:    2\n\n FILE NON TROVATO: fort.20\n" + kLatin),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(exists("fort.20"));
}

// --- in process: the layouts of the three-area programs ---------------------

struct Captured {
  int status = 0;
  std::string out;
};

// Calls the frame directly with a description and driver of the test's own, and returns its exit
// status and standard output.
Captured run_in_process(const fr::MODULE_FRAME& desc, std::vector<std::string> args,
                        const fr::Driver& drv) {
  // Done before any pointer is taken, since inserting may move the strings. run takes char**, so
  // args is a private copy whose characters may be modified.
  args.insert(args.begin(), "PROG");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // A directory of its own: the frame locks its working directory, and the
  // other tests of this program run in the same one at the same time.
  karvo::test::ScratchDir dir("frame_layout");
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Captured c;
  testing::internal::CaptureStdout();
  try {
    c.status = fr::run(desc, int(argv.size()), argv.data(), drv);
  } catch (const rt::Stop& s) {
    // In process a fatal stop arrives as an exception; its code takes the place of the exit
    // status.
    c.status = s.code();
  }
  // Text still in the stdio buffer has to be written out while the capture is active.
  std::fflush(stdout);
  c.out = testing::internal::GetCapturedStdout();
  // Has to come before the return, where dir goes out of scope, so that the process is not left
  // standing in the scratch directory.
  std::filesystem::current_path(back);
  return c;
}

TEST(FrameLayouts, WordThirds) {
  const fr::MODULE_FRAME desc{
      .name = "VINDRAL",
      .version = "31 MAY 2022 - 14:31",
      .memr_k = 45000,
      .memi_k = 10,
      .split = fr::RealSplit::WordThirds,
      .size_lines = {{" MAXREA =", fr::SizeOf::MaxRea}, {" MAXINT =", fr::SizeOf::MaxInt}},
  };
  std::vector<size_t> seen;
  // 300 * 1024 = 307200 words are cut into three areas of 102400, while MEM.MAXREA keeps the
  // undivided total. The description names no units, so no input file is needed.
  Captured c = run_in_process(desc, {"-memr", "300", "-MEMI", "20"}, [&](fr::Frame& f) {
    for (int k = 0; k < f.real_areas(); ++k) seen.push_back(f.real(k).size());
    seen.push_back(f.integer().size());
    EXPECT_EQ(fr::MEM.MAXREA, 307200);
    EXPECT_EQ(fr::MEM.MAXINT, 20480);
  });
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out.substr(0, c.out.find("\n TEMPO")),
            "\n KARVO -VINDRAL- VERSIONE 31 MAY 2022 - 14:31\n"
            " MAXREA =      307200 REAL*8  WORDS\n"
            " MAXINT =       20480 INTEGER WORDS\n");
  EXPECT_EQ(seen, (std::vector<size_t>{102400, 102400, 102400, 20480}));
  EXPECT_NE(c.out.find(" CONCLUSIONE NORMALE DI VINDRAL\n"), std::string::npos);
}

// Here the K count is divided before it is turned into words, so each area is a whole number of K.
// The size lines report single areas instead of the total, in 13 columns.
TEST(FrameLayouts, KThirdsAndWiderFields) {
  const fr::MODULE_FRAME desc{
      .name = "LIMBROS",
      .version = "01 APR 2020 - 17:47",
      .memr_k = 3 * 8200,
      .memi_k = 25,
      .split = fr::RealSplit::KThirds,
      .size_lines = {{" MAXREA =", fr::SizeOf::RealArea0},
                     {" MAXREA1=", fr::SizeOf::RealArea1},
                     {" MAXREA2=", fr::SizeOf::RealArea2},
                     {" MAXINT =", fr::SizeOf::MaxInt}},
      .size_width = 13,
  };
  struct Case {
    std::vector<std::string> args;
    std::string rea;
    size_t words;
  };
  // The default gives 8200 * 1024 = 8396800 words an area. For 100 K, 100 / 3 = 33 and 33 * 1024 =
  // 33792, not the 34133 that dividing 102400 words would give. For 2 K the quotient is 0: the
  // areas are empty and the run still ends normally.
  for (const Case& k : std::vector<Case>{{{}, "      8396800", 8396800},
                                         {{"-memr", "100"}, "        33792", 33792},
                                         {{"-memr", "2"}, "            0", 0}}) {
    std::vector<size_t> seen;
    Captured c = run_in_process(desc, k.args, [&](fr::Frame& f) {
      for (int i = 0; i < 3; ++i) seen.push_back(f.real(i).size());
    });
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out.substr(0, c.out.find("\n TEMPO")),
              "\n KARVO -LIMBROS- VERSIONE 01 APR 2020 - 17:47\n"
              " MAXREA =" + k.rea + " REAL*8  WORDS\n"
              " MAXREA1=" + k.rea + " REAL*8  WORDS\n"
              " MAXREA2=" + k.rea + " REAL*8  WORDS\n"
              " MAXINT =        25600 INTEGER WORDS\n");
    EXPECT_EQ(seen, (std::vector<size_t>{k.words, k.words, k.words}));
  }
}

TEST(FrameChecks, ShortStageNameIsPaddedAndRequestsPersist) {
  // MEM is global, so the test can set limits and requests itself without starting a frame or
  // allocating an area.
  fr::MEM = fr::Memory{.MAXREA = 100, .MAXINT = 50};
  fr::MEM.NEEDR = 100;
  fr::MEM.NEEDI = 50;
  testing::internal::CaptureStdout();
  // Both requests equal their limits, so this passes and prints nothing; the expected output below
  // begins with the second stage.
  EXPECT_NO_THROW(fr::MEMCHK("LISTA1"));
  fr::MEM.NEEDR += 1;  // a later stage raises the pending request
  int code = 0;
  try {
    fr::MEMCHK("LST");
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  EXPECT_EQ(code, 1);
  // "LST" is filled to six columns before the separating blank. There is no integer line, since
  // the 50 words requested earlier are still pending and still fit.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n LST    REQUESTED      101 REAL*8  AVAILABLE      100\n" + kLatin);
}

}  // namespace
