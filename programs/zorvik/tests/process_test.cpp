// The built program itself: exit statuses, and what a run leaves in its
// working directory when it ends normally and when it stops.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>

#include "programs/zorvik/tests/zorvik_fixture.h"

namespace {

using namespace zorvik_test;

// Maps each name in the working directory to its contents, so that two snapshots compare equal
// only when no file was added, removed or altered. The two redirection files are left out because
// every zorvik() call rewrites them.
std::map<std::string, std::string> files_here() {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string n = e.path().filename().string();
    if (n != "stdin.txt" && n != "stdout.txt") all[n] = text_of(n);
  }
  return all;
}

// Goes through the shell: args is pasted unquoted and splits at blanks, while the program path is
// quoted. Standard error is merged into stdout.txt, so out holds both streams and the third field
// stays empty. An empty input gives end of file at the first read, and -1 stands for a shell that
// did not exit normally.
Outcome zorvik(const std::string& args, const std::string& input = "") {
  put_file("stdin.txt", input);
  const int st = std::system(("'" KARVO_BIN_DIR "/ZORVIK' " + args + " < stdin.txt > stdout.txt 2>&1").c_str());
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, text_of("stdout.txt"), ""};
}

class Program : public InScratch {};

TEST_F(Program, ExitStatuses) {
  Outcome o = zorvik("-h");
  EXPECT_EQ(o.code, 0);
  EXPECT_NE(o.out.find(" usage: " KARVO_BIN_DIR "/ZORVIK [ parameters ]        \n"), std::string::npos) << o.out;
  EXPECT_EQ(zorvik("-m XYZ").code, 1);
  EXPECT_EQ(zorvik("-ACID -SIGV").code, 1);
  EXPECT_EQ(zorvik("-q 1001").code, 1);
  EXPECT_EQ(zorvik("-j SYM").code, 1);
  EXPECT_EQ(zorvik("-p").code, 1);
  // No unit files: the loader's stop.
  o = zorvik("-b");
  // Only a non-zero status is asked of this stop, where the option errors above must give exactly
  // 1.
  EXPECT_NE(o.code, 0);
  EXPECT_FALSE(fs::exists("ZOV.3d"));
}

TEST_F(Program, AStoppedRunLeavesTheDirectoryAsItFoundIt) {
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 2.6, 0, 0, 6}});
  // The old content is what tells an untouched ZOV.3d from a rewritten one; a test for existence
  // could not.
  put_file("ZOV.3d", "older\n");
  std::string atoms;
  for (int k = 0; k < 1001; ++k) atoms += "C " + std::to_string(k) + " 0 0\n";
  put_file("grid.txt", atoms);
  put_file("mo.txt", "2\n1\n9\n");
  // Taken after all the input files are written, so that these stand in both maps and only the
  // program's own changes can make a difference.
  const auto before = files_here();
  Outcome o = zorvik("-GCE grid.txt -b");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.out.find(" troppi atomi\n"), std::string::npos);
  EXPECT_EQ(files_here(), before);
  o = zorvik("-qf mo.txt -b");  // orbital 9 of 2
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(files_here(), before);
  o = zorvik("-conto", "y\n");  // the walk then meets end of input: a normal end
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_NE(files_here()["ZOV.3d"], "older\n");
  // ZOV.3d is replaced in place, and an equal count shows that a normal end leaves no additional
  // file behind.
  EXPECT_EQ(files_here().size(), before.size());
}

// Counts, sizes and names that cannot be honoured stop with their message,
// exit 1, before anything replaces the files of the directory.
TEST_F(Program, OversizedOrImpossibleRequestsStop) {
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 2.6, 0, 0, 6}});
  put_file("ZOV.3d", "older\n");
  put_file("grid.txt", "C1 0 0 0\nC2 2.6 0 0\n1.3 0 0 10 0 0\n");
  std::string many;
  // Gives 101 arguments, the count that the expected message quotes in brackets.
  for (int k = 0; k < 101; ++k) many += " -b";
  struct Case {
    std::string args, message;
  } cases[] = {
      {"-b -B 1 0 0 -p 1e-9", " memoria reali  insufficiente"},
      {"-b -B 1 0 0 -x 1e16 0", " memoria reali  insufficiente"},
      {"-b -B 1 0 0 -p 1e-300", " memoria reali  insufficiente"},
      {"-b -B 1 0 0 -GS 1e6 0 1", " Fai_GS: the box holds too many start points:"},
      {"-b -B 1 0 0 -GS 1000 999 1.5", " Fai_GS: the box holds too many start points:"},
      {"-b -B 1 0 0 -GS 1.5 0 1 -p 0.001", " Fai_GS: the box holds too many start points:"},
      {"-b -B 1 0 0 -GS 1e300 0 1", " Fai_GS: the box holds too many start points:"},
      {"-b -GCE .", " OPZ_ZORVIK: option -GCE: . is a directory, not a file"},
      {"-b -CA .", " OPZ_ZORVIK: option -CA: . is a directory, not a file"},
      // A ball of J . n = 10 times 1e308.
      {"-b -B 1 0 0 -GCE grid.txt -x 1 0 -y 1 0 -p 0.25 -P 1e308", " PRIM3D: the value of a primitive of code"},
      {many, " OPZ_ZORVIK: more than 100 arguments (101)"},
  };
  const auto before = files_here();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome o = zorvik(c.args);
    EXPECT_EQ(o.code, 1) << o.out;
    // On a failure only the last 3000 characters are printed. The size test keeps the unsigned
    // subtraction from wrapping on shorter output.
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out.substr(o.out.size() > 3000 ? o.out.size() - 3000 : 0);
    // Compared after each case and not once at the end, so the trace names the arguments that
    // changed the directory.
    EXPECT_EQ(files_here(), before);
  }
}

TEST_F(Program, NormalEndWritesTheNamedFile) {
  write_molecule({{"C1", 0, 0, 0, 6}, {"C2", 2.6, 0, 0, 6}});
  const Outcome o = zorvik("-o test", "n\n");  // the pair is not processed
  ASSERT_EQ(o.code, 0) << o.out;
  EXPECT_NE(o.out.find(" ====> Pair C1    -  C2     distance=    1.376 Ang\n"), std::string::npos) << o.out;
  // The constant is widened from single precision, so it differs slightly from the double 0.68;
  // the expected lines are compared as text and need the same value.
  const double rc = double(0.68f) * 0.2 / kBohr;
  const std::vector<std::string> l = lines_of(text_of("test.3d"));
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], std::string(karvo::graphics::prim3d_line(0, 0, 0, 23, rc)));
  // The bond runs from rc beyond the first atom to rc short of the second at 2.6: code 0 starts
  // the line and code 7 draws it. l[1] is covered by the line count alone.
  EXPECT_EQ(l[2], std::string(karvo::graphics::prim3d_line(rc, 0, 0, 0, 0.0)));
  EXPECT_EQ(l[3], std::string(karvo::graphics::prim3d_line(2.6 - rc, 0, 0, 7, 4.0)));
  EXPECT_FALSE(fs::exists("ZOV.3d"));
}

}  // namespace
