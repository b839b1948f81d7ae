// The command line: file names, usage, refusals and the settings block.
#include <cstring>

#include "converters/korve/tests/support.h"

namespace karvo::korve {
namespace {

using namespace testing_support;

// Runs the converter with different argument lists and checks its exit code, its printed lines and
// which output files appear. The tests up to the last go through run(), which returns code and
// text together; the last one starts the KORVE executable and looks at the process status. They
// use plain relative names and so depend on dir_ being the working directory, and copy_data() must
// come before a run that is meant to get past the file checks.
class KorveCommandLine : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(KorveCommandLine, NamesOfTheLogAndTheFchk) {
  // The suffix starts at the last dot of the file name itself: a.b.c gives a.b.log, while the dots
  // in ./mol and run.1/mol belong to the directory and are kept. Names not given stay xxx and yyy.
  struct {
    std::vector<std::string> args;
    std::string log, fchk;
  } cases[] = {
      {{"-i", "mol"}, "mol.log", "mol.fchk"},
      {{"-i", "mol.log"}, "mol.log", "mol.fchk"},
      {{"-i", "a.b.c"}, "a.b.log", "a.b.fchk"},
      {{"-o", "out"}, "out.log", "yyy"},
      {{"-o", "out.txt"}, "out.txt", "yyy"},
      {{"-f", "run"}, "xxx", "run.fchk"},
      {{"-f"}, "xxx", "yyy.fchk"},
      {{"-i", "./mol"}, "./mol.log", "./mol.fchk"},
      {{"-i", "run.1/mol"}, "run.1/mol.log", "run.1/mol.fchk"},
      {{"-o", "run.1/out"}, "run.1/out.log", "yyy"},
  };
  fs::create_directory("run.1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has_line(r.out, "Gaussian out file " + c.log + " does not exist")) << r.out;
    // An empty log is enough to pass the existence check, so the second run reaches the fchk name.
    // The log must go again at the end, since cases share names: mol and mol.log both give
    // mol.log.
    write_text(c.log, "");
    r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has_line(r.out, "Gaussian fchk file " + c.fchk + " does not exist")) << r.out;
    fs::remove(c.log);
  }
}

const char* const USAGE[] = {"usage: KORVE [arguments]",
                             "-i Gaussian root file name for output and fchk",
                             "-o Gaussian output file name",
                             "-f Gaussian fchk file name",
                             "-p n: print n exc_states data values",
                             "-u n:  use  n exc_states to compute C1",
                             "-d dump fchk",
                             "-w o: radiation frequency o in au",
                             "-H off-diagonal HV relations",
                             "-h help"};

void expect_usage_at_end(const std::string& out) {
  const std::vector<std::string> l = lines_of(out);
  ASSERT_GE(l.size(), 10u);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(l[l.size() - 10 + k], USAGE[k]);
}

TEST_F(KorveCommandLine, HelpUnknownWordsAndNoArguments) {
  Outcome r = run({});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has_line(r.out, "Gaussian out file xxx does not exist")) << r.out;

  // Arguments are taken in order: -h ends the run with code 0 before -zz can be refused.
  r = run({"-i", "mol", "-p", "2", "-h", "-zz"});
  EXPECT_EQ(r.code, 0);
  expect_usage_at_end(r.out);

  r = run({"-d", "-zz"});
  EXPECT_EQ(r.code, 1);
  const std::vector<std::string> l = lines_of(r.out);
  ASSERT_GE(l.size(), 11u);
  // The refusal stands directly above the ten usage lines, hence 11 from the end.
  EXPECT_EQ(l[l.size() - 11], "-zz: unknown argument");
  expect_usage_at_end(r.out);

  r = run({"-i", "-mol"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has_line(r.out, "invalid Gaussian names -mol"));
}

TEST_F(KorveCommandLine, NegativeFrequencyIsRefusedBeforeAnyFile) {
  copy_data({"model.log", "model.fchk"});
  // The value as read: a frequency of no finite value would load as itself.
  // Above 1e9 au the loader would refuse the files as uneven.
  for (const char* w : {"-0.5", "inf", "nan", "1e10"}) {
    SCOPED_TRACE(w);
    const Outcome r = run({"-i", "model", "-w", w});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Radiation frequency (au)...-w"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists("fort.30"));
    EXPECT_FALSE(fs::exists("fort.21"));
  }
  const Outcome r = run({"-i", "model", "-w", "-0.5"});
  EXPECT_NE(r.out.find("-0.5"), std::string::npos) << r.out;
}

TEST_F(KorveCommandLine, SettingsBlock) {
  copy_data({"model.log", "model.fchk"});
  Outcome r = run({"-i", "model", "-w", "0.25"});
  ASSERT_EQ(r.code, 0) << r.out;
  const std::vector<std::string> want = {"Gaussian  out file.........-o model.log",
                                         "Gaussian fchk file.........-f model.fchk",
                                         "Dump fchk-file.............-d   F",
                                         "Radiation frequency (au)...-w     0.2500000",
                                         "off-diagonal HV relations..-H   F"};
  const std::vector<std::string> l = lines_of(r.out);
  ASSERT_GE(l.size(), 8u);
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(l[3 + k], want[k]);
  EXPECT_EQ(r.out.find("Use n excited states"), std::string::npos);
  EXPECT_EQ(r.out.find("Print n excited states"), std::string::npos);
  EXPECT_EQ(l.back(), "CONCLUSIONE NORMALE DI KORVE");

  // -p without a number counts as 0, and giving the option is what brings its line into the block.
  r = run({"-i", "model", "-u", "2", "-p"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "Use n excited states.......-u       2"));
  EXPECT_TRUE(has_line(r.out, "Print n excited states.....-p       0"));
}

TEST_F(KorveCommandLine, OtherVersionsStopAfterTheRemark) {
  copy_data({"model.log", "model.fchk"});
  write_text("model.log", replaced(read_text("model.log"), "Gaussian 16:", "Gaussian 03:"));
  Outcome r = run({"-i", "model"});
  EXPECT_EQ(r.code, 1);
  std::vector<std::string> l = lines_of(r.out);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[l.size() - 4], "Gaussian 03RevC.01");
  EXPECT_EQ(l[l.size() - 3], "Edwin K. Marl says:");
  EXPECT_EQ(l[l.size() - 2], "I highly recommend you do this with G09.");
  EXPECT_EQ(l[l.size() - 1], "We  also recommend you do this with G16.");

  // Without a banner the search runs to the end of the log. The message has no space before the
  // file name, and the match depends on that.
  write_text("model.log", "no banner here\n");
  r = run({"-i", "model"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Got an EOF readingmodel.log"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists("fort.30"));
}

TEST_F(KorveCommandLine, ExitStatusOfTheExecutable) {
  const test::ScratchDir& d = dir_.scratch();
  EXPECT_EQ(d.run_program("KORVE", "", "-h").status, 0);
  EXPECT_EQ(d.run_program("KORVE", "").status, 1);
  EXPECT_EQ(d.run_program("KORVE", "", "-q").status, 1);
  copy_data({"model.log", "model.fchk"});
  const test::ProgramRun r = d.run_program("KORVE", "", "-i model -p 1 -H -w 0.1");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has_line(r.out, "CONCLUSIONE NORMALE DI KORVE"));
  // The model's states lie at about 1 au, so this frequency meets an excitation energy and the run
  // must stop.
  EXPECT_EQ(d.run_program("KORVE", "", "-i model -w 1.0").status, 1);
}

}  // namespace
}  // namespace karvo::korve
