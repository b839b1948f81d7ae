// List-directed input against gfortran: tests/fortran/fmt_read.f90 runs the
// same read statements on the same text, and both print what they read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/listin.h"
#include "runtime/stop.h"

namespace rt = karvo::rt;

namespace {

// One read statement of a script. The type letter picks both the ListReader call and the print
// format, so a new letter needs a branch in runtime_reads and the same meaning in fmt_read.
struct Stmt {
  char type;  // R REAL*8, S REAL*4, I INTEGER*4, K INTEGER*8, A text, Z no items
  // Number of items. It also sizes the value arrays after a cast to an unsigned type, so it must
  // not be negative; Z goes with 0.
  int n;
};

// The process id keeps test processes running side by side apart. Within one process the same tag
// gives the same path again.
std::string write_temp(const std::string& tag, const std::string& text) {
  std::string path = ::testing::TempDir() + "karvo_listin_" + tag + "_" + std::to_string(getpid()) + ".txt";
  // The unnamed stream is closed at the end of this statement, so the text is on disk before
  // another process is given the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Writes the script one statement a line, {'R', 3} as "R 3", and returns what fmt_read prints. If
// the pipe cannot be opened the result is empty, which no non-empty script gives in runtime_reads,
// so the comparison fails.
std::string gfortran_reads(const std::string& data, const std::vector<Stmt>& script) {
  std::string s;
  for (const Stmt& st : script) s += std::string(1, st.type) + " " + std::to_string(st.n) + "\n";
  std::string sp = write_temp("script", s), dp = write_temp("data", data);
  std::string cmd = std::string(KARVO_FORTRAN_DIR) + "/fmt_read " + sp + " " + dp;
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Waits for the program to end before its input files are removed.
  if (p) pclose(p);
  std::remove(sp.c_str());
  std::remove(dp.c_str());
  return out;
}

// The same statements through ListReader, printed as fmt_read prints them.
std::string runtime_reads(const std::string& data, const std::vector<Stmt>& script, std::string& said) {
  std::istringstream in(data);
  rt::ListReader rd(in);
  std::string out;
  char buf[32];
  testing::internal::CaptureStdout();
  for (const Stmt& st : script) {
    // A statement starts on a new line: after three reals from "1.5 2" and "3 junk", the rest of
    // the second line is dropped and the next statement reads "7 8".
    rd.next_record();
    int status = 0;
    // Null values and a slash leave an item as it was, so -99 shows in the output: "1,2 , 3,,5"
    // gives 1, 2, 3, -99, 5. fmt_read must start from the same values for the outputs to agree.
    std::vector<double> r8(std::size_t(st.n), -99.0);
    std::vector<float> r4(std::size_t(st.n), -99.0f);
    std::vector<int32_t> k4(std::size_t(st.n), -99);
    std::vector<int64_t> k8(std::size_t(st.n), -99);
    std::vector<std::string> t(std::size_t(st.n), "?");
    try {
      if (st.type == 'Z') {
        status = rd.skip_record() ? 0 : -1;
      }
      for (std::size_t i = 0; st.type != 'Z' && i < std::size_t(st.n); ++i) {
        bool ok = st.type == 'R'   ? rd.read_real(r8[i])
                  : st.type == 'S' ? rd.read_real(r4[i])
                  : st.type == 'I' ? rd.read_int(k4[i])
                  : st.type == 'K' ? rd.read_int(k8[i])
                                   : rd.read_text(t[i]);
        // False without end of file is a slash: the status stays 0 and the remaining items keep
        // their presets.
        if (!ok) {
          if (rd.eof()) status = -1;
          break;
        }
      }
    } catch (const rt::Stop& s) {
      EXPECT_EQ(s.code(), 1);
      status = 1;
    }
    out += std::to_string(status) + "\n";
    // A statement that failed or met the end of file prints its status alone and ends the script.
    if (status != 0) break;
    for (int i = 0; i < st.n; ++i) {
      switch (st.type) {
        case 'R':
          // Bit patterns make the comparison exact: -0.0 prints as 8000000000000000 and differs
          // from 0.0, and a last-bit rounding difference shows.
          std::snprintf(buf, sizeof buf, "%016llX\n", (unsigned long long)std::bit_cast<uint64_t>(r8[i]));
          out += buf;
          break;
        case 'S':
          std::snprintf(buf, sizeof buf, "%08X\n", std::bit_cast<uint32_t>(r4[i]));
          out += buf;
          break;
        case 'I': out += std::to_string(k4[i]) + "\n"; break;
        case 'K': out += std::to_string(k8[i]) + "\n"; break;
        // The brackets make leading and trailing blanks visible.
        case 'A': out += "[" + t[i] + "]\n"; break;
      }
    }
  }
  said = testing::internal::GetCapturedStdout();
  return out;
}

struct Scenario {
  const char* what;
  std::string data;
  std::vector<Stmt> script;
  // End of file does not count: the first scenario ends with status -1 and has false here.
  bool fails;  // ends in an input error
};

// The table holds no expected values; gfortran's output supplies them, so fmt_read must be built
// beforehand.
TEST(ListReaderOracle, ReadStatementsAgreeWithGfortran) {
  const std::vector<Scenario> table = {
      {"statements start on a new line; empty read; slash; end of file",
       "1.5 2\n3 junk\n7 8\nskipped\n 4.5d0 /\nab \"c d\" 'e''f'\n1 2\n",
       {{'R', 3}, {'I', 2}, {'Z', 0}, {'R', 2}, {'A', 3}, {'R', 5}}, false},
      {"Fortran forms of reals",
       "1.5+3 .5 5. +3 1.5D-3 1.5q2 -.5e+1 1e5 1E-5 2d0 -0.0 1e400 1e-400 inf -Infinity\n"
       "0.1 0.30000000000000004 2.2250738585072011e-308 4.9406564584124654e-324 123456789012345678901234567890\n",
       {{'R', 15}, {'R', 5}}, false},
      {"commas, null values, semicolons",
       "1,2 , 3,,5\n,7\n8;9\n1,\n2\n", {{'R', 5}, {'R', 3}, {'R', 2}}, false},
      {"repeat counts", "3*2.5 2*\n4*7\n2*1.5,3\n", {{'R', 5}, {'I', 3}, {'R', 3}}, false},
      {"blank lines and tabs", "\n\n  1\n\n 2 3 4\n5\t6\r\n7\r\n", {{'R', 2}, {'R', 2}, {'R', 1}}, false},
      {"integers", "+3 -4 0 2147483647 -2147483648\n9223372036854775807 -9223372036854775808\n",
       {{'I', 5}, {'K', 2}}, false},
      {"REAL*4", "0.1 3.4028235e38 1e-45 16777217 1e39\n", {{'S', 5}}, false},
      {"texts", "  word, 'it''s' \"a b\" 2*xy\nname/rest\nfin\n", {{'A', 5}, {'A', 2}, {'A', 1}}, false},
      {"slash ends one statement only", "1 2 / 3\n4\n", {{'R', 3}, {'R', 1}}, false},
      {"real for an integer", "3 1.5\n", {{'I', 2}}, true},
      {"exponent for an integer", "1e3\n", {{'I', 1}}, true},
      {"word for a real", "2 abc\n", {{'R', 2}}, true},
      {"INTEGER*4 overflow", "3000000000\n", {{'I', 1}}, true},
      {"exponent without digits", "1.5e\n", {{'R', 1}}, true},
      {"sign of an exponent without digits", "1.5e+\n", {{'R', 1}}, true},
      {"lone point", ".\n", {{'R', 1}}, true},
      {"lone sign", "+\n", {{'R', 1}}, true},
      {"exponent without mantissa", "e5\n", {{'R', 1}}, true},
      {"text for a real", "'x'\n", {{'R', 1}}, true},
      {"two signs", "+-3\n", {{'I', 1}}, true},
  };
  for (const Scenario& sc : table) {
    std::string said;
    std::string want = gfortran_reads(sc.data, sc.script);
    std::string got = runtime_reads(sc.data, sc.script, said);
    EXPECT_EQ(got, want) << sc.what;
    // An error prints one line and nothing is printed otherwise.
    if (sc.fails)
      EXPECT_EQ(said.rfind(" I/O error: unit 5, file standard input: expected", 0), 0u) << said;
    else
      EXPECT_EQ(said, "") << sc.what;
  }
}

TEST(ListReader, ErrorNamesUnitFileItemAndToken) {
  std::istringstream in("7 1.5\n");
  rt::ListReader rd(in, 11, "fort.11");
  int32_t n = 0;
  ASSERT_TRUE(rd.read_int(n));
  EXPECT_EQ(n, 7);
  testing::internal::CaptureStdout();
  int code = 0;
  try {
    // The description passed here replaces the general wording after "expected" in the message.
    rd.read_int(n, "the number of atoms");
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " I/O error: unit 11, file fort.11: expected the number of atoms, read \"1.5\"\n");
}

TEST(ListReader, LeavesTheStreamAtTheNextLine) {
  // Mixed list-directed and line reads of one file.
  std::istringstream in("1 2 3\nTITLE LINE\n4\n");
  rt::ListReader rd(in);
  double a = 0, b = 0;
  ASSERT_TRUE(rd.read_real(a));
  ASSERT_TRUE(rd.read_real(b));
  // Drops the unread 3. The reader must not have taken anything beyond this line, as getline works
  // on the stream directly.
  rd.next_record();
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "TITLE LINE");
  ASSERT_TRUE(rd.read_real(a));
  EXPECT_EQ(a, 4.0);
  // The 4 was the last item, so this read meets the end of file and leaves b at its earlier 2.0.
  EXPECT_FALSE(rd.read_real(b));
  EXPECT_TRUE(rd.eof());
  EXPECT_EQ(b, 2.0);
}

}  // namespace
