// FREEINP: line splitting, the calculator as the analysis programs reach it,
// the " LA LINEA:" stops, end of input, and KORVE's 256-column build.
#include "analysis/data/freeinp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/stop.h"
#include "testsupport/capture_stop.h"

namespace dt = karvo::data;
namespace rt = karvo::rt;

namespace {

using Stopped = karvo::test::StopOutcome;  // code -1: no stop

Stopped run_stopping(const std::function<void()>& f) { return karvo::test::capture_stop(f); }

// Each call wraps its text in a fresh stream, so nothing unread carries over, while r keeps its
// calculator state between calls. ieof starts at -1 so that the check for 0 shows RDLINE has set
// it.
int read(dt::FreeInp& r, const std::string& text, int iupper = 1) {
  std::istringstream in(text);
  int ieof = -1;
  const int n = r.RDLINE(in, ieof, iupper);
  EXPECT_EQ(ieof, 0);
  return n;
}

// Field numbers and columns count from 1, and both columns are inclusive: "a,,b" gives {1, 1} and
// {4, 4}, because adjacent separators make no empty field.
std::vector<std::pair<int, int>> table(const dt::FreeInp& r) {
  std::vector<std::pair<int, int>> t;
  for (int k = 1; k <= r.NFIELDS; ++k) t.emplace_back(r.FSTART[k], r.FEND[k]);
  return t;
}

// Evaluating a field changes r: X, Y and the registers stay for the next field, and apostrophes
// are taken out of the held line. Fields therefore have to be evaluated in the order a test
// expects.
double rpn(dt::FreeInp& r, int k, int* ival = nullptr) {
  double v;
  int i;
  r.RPNVAL(r.FSTART[k], r.FEND[k], v, i);
  if (ival) *ival = i;
  return v;
}

using Fields = std::vector<std::pair<int, int>>;

TEST(FreeInpSplit, BlanksAndCommas) {
  dt::FreeInp r(10000);
  EXPECT_EQ(read(r, "   \n"), 0);
  EXPECT_EQ(read(r, "a,,b\n"), 2);
  EXPECT_EQ(table(r), (Fields{{1, 1}, {4, 4}}));
  EXPECT_EQ(read(r, ",a\n"), 1);
  EXPECT_EQ(table(r), (Fields{{2, 2}}));
  EXPECT_EQ(read(r, "a\tb, c\n"), 2);  // a tab is no separator
  EXPECT_EQ(table(r), (Fields{{1, 3}, {6, 6}}));
  EXPECT_TRUE(dt::ISSEP(' ') && dt::ISSEP(',') && !dt::ISSEP('\t') && !dt::ISSEP(';'));
}

TEST(FreeInpSplit, TablesClearedBetweenLines) {
  dt::FreeInp r(10000);
  read(r, "a b c d\n");
  EXPECT_EQ(read(r, "x\n"), 1);
  // Entries 2 to 4 held columns of the longer line before, so they would show if RDLINE reset only
  // the entries it fills.
  for (int k = 2; k <= dt::FreeInp::MAXFIELDS; ++k) EXPECT_EQ(r.FSTART[k] + r.FEND[k], 0) << k;
}

TEST(FreeInpSplit, FieldReachesLastColumnAndRestIsSkipped) {
  for (int cols : {10000, 256}) {
    dt::FreeInp r(cols);
    // The word starts at column cols - 4, so only five of its eight letters fit: with 256 columns
    // it occupies 252 to 256 and "fgh" is lost. The second read must start at "next one", not at
    // the lost letters.
    std::istringstream in(std::string(cols - 5, ' ') + "abcdefgh\nnext one\n");
    int ieof;
    ASSERT_EQ(r.RDLINE(in, ieof, 0), 1);
    EXPECT_EQ(table(r), (Fields{{cols - 4, cols}})) << cols;
    EXPECT_EQ(r.field(1), "abcde");
    ASSERT_EQ(r.RDLINE(in, ieof, 0), 2);
    EXPECT_EQ(r.field(2), "one");
    EXPECT_EQ(r.FREEINP_LINE.size(), std::size_t(cols));
  }
}

TEST(FreeInpSplit, UpperCasingKeepsRawCopy) {
  dt::FreeInp r(10000);
  // The byte \xe9 must pass through unchanged while the t after it becomes T, so only ASCII
  // letters are expected to change case.
  read(r, "cos Sin,x1 \xe9t\n", 1);
  EXPECT_EQ(r.FREEINP_LINE.substr(0, 13), "COS SIN,X1 \xe9T");
  EXPECT_EQ(r.FREEINP_RAW.substr(0, 13), "cos Sin,x1 \xe9t");
  EXPECT_EQ(r.field(2), "SIN");
  EXPECT_EQ(r.raw_field(2), "Sin");
  read(r, "cos\n", 0);
  EXPECT_EQ(r.field(1), "cos");
}

TEST(FreeInpSplit, FieldsPastFortyAreIgnored) {
  dt::FreeInp r(10000);
  std::string line;
  for (int k = 1; k <= 45; ++k) line += "f" + std::to_string(k) + ",";
  EXPECT_EQ(read(r, line + "\n"), 40);
  EXPECT_EQ(r.field(40), "F40");
  EXPECT_EQ(r.field(41), "");
}

TEST(FreeInpSplit, NegativeUnitSplitsHeldLineAgain) {
  dt::FreeInp r(10000);
  read(r, "ab cd\n", 0);
  // Index 2 is column 3, the blank between the words, so overwriting it joins both fields into
  // one. The split with unit -1 also renews the raw copy, which is why raw_field shows the x too.
  r.FREEINP_LINE[2] = 'x';
  int ieof = -1;
  EXPECT_EQ(r.RDLINE(-1, ieof, 1), 1);
  EXPECT_EQ(ieof, 0);
  EXPECT_EQ(r.field(1), "ABXCD");
  EXPECT_EQ(r.raw_field(1), "abxcd");
}

TEST(FreeInpEof, ClearsTablesAndReportsMinusOne) {
  dt::FreeInp r(10000);
  std::istringstream in("a b c");  // last line without a newline
  int ieof = -1;
  EXPECT_EQ(r.RDLINE(in, ieof, 1), 3);
  EXPECT_EQ(ieof, 0);
  EXPECT_EQ(r.RDLINE(in, ieof, 1), -1);
  EXPECT_EQ(ieof, 1);
  EXPECT_EQ(r.NFIELDS, -1);
  for (int k = 1; k <= dt::FreeInp::MAXFIELDS; ++k) EXPECT_EQ(r.FSTART[k] + r.FEND[k], 0);
  EXPECT_EQ(r.field(1), "");
  EXPECT_EQ(r.RDLINE(in, ieof, 1), -1);  // and stays there
}

TEST(FreeInpEof, StandardInput) {
  dt::FreeInp r(10000);
  std::istringstream in("one two\n");
  // Unit 0 reads std::cin, so its buffer is swapped for the test's. The old buffer has to be back
  // before in is destroyed, or std::cin would keep a dangling pointer.
  std::streambuf* old = std::cin.rdbuf(in.rdbuf());
  int ieof = -1;
  const int n1 = r.RDLINE(0, ieof, 1);
  // The text is copied here because the next RDLINE meets the end of input and clears the field
  // table.
  const std::string f2(r.field(2));
  const int n2 = r.RDLINE(0, ieof, 1);
  std::cin.rdbuf(old);
  std::cin.clear();
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(f2, "TWO");
  EXPECT_EQ(n2, -1);
  EXPECT_EQ(ieof, 1);
}

TEST(FreeInpRpn, WorkedExamples) {
  dt::FreeInp r(10000);
  struct C {
    double val;
    int ival;
  };
  // 5-3 gives -3, not 2: a sign followed by a digit starts a new number, while a closing minus
  // subtracts. POT raises X to the power Y (3^2 = 9), and angles are in degrees (1ATN is 45, times
  // 4 is 180). The integer is cut towards zero, -2.5 to -2, except that a value just below a whole
  // number goes up to it, 3.9999995 to 4.
  const C want[] = {{5, 5},   {2, 2},   {-3, -3}, {9, 9},     {0.5, 0}, {180, 180},
                    {-0.5, 0}, {3.9999995, 4}, {-2.5, -2}, {0.0015, 0}, {100000, 100000}};
  ASSERT_EQ(read(r, "2ENT3+ 5ENT3- 5-3 2ENT3POT 60cos 1ATNENT4*,-0.5 3.9999995 -2.5 1.5D-3 1e5\n"),
            int(std::size(want)));
  for (int k = 1; k <= r.NFIELDS; ++k) {
    int ival;
    EXPECT_NEAR(rpn(r, k, &ival), want[k - 1].val, 1e-12 * std::fabs(want[k - 1].val)) << r.field(k);
    EXPECT_EQ(ival, want[k - 1].ival) << r.field(k);
  }
}

TEST(FreeInpRpn, StateCarriesBetweenFieldsAndLines) {
  dt::FreeInp r(10000);
  EXPECT_EQ(read(r, "''\n"), 1);
  EXPECT_EQ(rpn(r, 1), 0);  // nothing left: X at the start of the run
  // The first field stores 7 in register 3, and the second leaves Y = 10 and X = 7 for the next
  // line.
  read(r, "7ST3 10ENT7\n");
  rpn(r, 1);
  rpn(r, 2);
  read(r, "1ATN4* RC3 '' 2ENT3 +\n");
  // In 1ATN4* there is no ENT after ATN, so the 4 replaces the 45 in X and multiplies the old Y: 4
  // * 10 = 40. RC3 recalls 7, the empty '' leaves X at 7, and the lone + adds the 2 and 3 of the
  // field before.
  const double want[] = {40, 7, 7, 3, 5};  // 4 times the Y left by the line before
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(rpn(r, k), want[k - 1], 1e-12) << k;
}

TEST(FreeInpRpn, ApostrophesLeaveTheLine) {
  dt::FreeInp r(10000);
  read(r, "x '2' y\n");
  EXPECT_EQ(rpn(r, 2), 2);
  // The digit moves left to the start of its field and blanks fill the freed columns, so Y stays
  // in column 7 and the end column of field 2 stays 5.
  EXPECT_EQ(r.FREEINP_LINE.substr(0, 7), "X 2   Y");
  EXPECT_EQ(r.FEND[2], 5);
  EXPECT_EQ(r.FREEINP_RAW.substr(0, 7), "x '2' y");
}

TEST(FreeInpRpn, FieldOfFullWorkLengthIsTaken) {
  dt::FreeInp r(10000);
  // The field is three characters longer than RPN_WORK, but the apostrophes do not count towards
  // the limit. One more digit would stop with CAMPO TROPPO LUNGO, as EveryReason checks.
  read(r, "'" + std::string(dt::FreeInp::RPN_WORK, '1') + "''\n");
  EXPECT_GT(rpn(r, 1), 1e255);
}

TEST(FreeInpRpn, PlainConverters) {
  dt::FreeInp r(10000);
  // FLDINT takes a minus after a plus, but the reverse order "-+5" stops with CARATTERE VIETATO.
  read(r, "+-5 1.5D-3 -7.\n");
  int i;
  double v;
  r.FLDINT(r.FSTART[1], r.FEND[1], i);
  EXPECT_EQ(i, -5);
  r.FLDREAL(r.FSTART[2], r.FEND[2], v);
  EXPECT_NEAR(v, 0.0015, 1e-18);
  r.FLDREAL(r.FSTART[3], r.FEND[3], v);
  EXPECT_EQ(v, -7);
}

enum class Call { Rpn, Real, Int, RealEmpty };

struct Msg {
  const char* line;
  int iupper;
  Call call;
  const char* echo;  // the line as printed, without its leading blank
  const char* reason;
};

std::string reason_of(dt::FreeInp& r, const Msg& m) {
  read(r, std::string(m.line) + "\n", m.iupper);
  const int k = r.NFIELDS;  // the last field is the one at fault
  // The line is split before the capture starts, so the recorded output comes from the converter
  // alone.
  const Stopped s = run_stopping([&] {
    double v;
    int i;
    switch (m.call) {
      case Call::Rpn: r.RPNVAL(r.FSTART[k], r.FEND[k], v, i); break;
      case Call::Real: r.FLDREAL(r.FSTART[k], r.FEND[k], v); break;
      case Call::Int: r.FLDINT(r.FSTART[k], r.FEND[k], i); break;
      // A start one past the end makes an empty field, which FLDREAL reports as SEGNO ISOLATO.
      case Call::RealEmpty: r.FLDREAL(r.FEND[k] + 1, r.FEND[k], v); break;
    }
  });
  EXPECT_EQ(s.code, 1) << m.line;
  return s.out;
}

TEST(FreeInpMessages, EveryReason) {
  // The cases keep only pointers into this string, so it must outlive them.
  const std::string long_field(dt::FreeInp::RPN_WORK + 1, '1');
  // The reason depends on the routine as well as the text: "E5" is an unknown character to RPNVAL
  // but a number starting with its exponent to FLDREAL. With iupper 0 the lower-case e of "1e5" is
  // refused, although the upper-cased field is valid.
  const Msg cases[] = {
      {"A 1E", 1, Call::Rpn, "A 1E", "ESPONENTE MANCANTE"},
      {"E5", 1, Call::Rpn, "E5", "CARATTERE NON RICONOSCIUTO"},
      {"E5", 1, Call::Real, "E5", "INIZIA CON E O D"},
      {"1E", 1, Call::Real, "1E", "NON HA ESPONENTE"},
      {"1.2.3", 1, Call::Rpn, "1.2.3", "CARATTERE VIETATO"},
      {"1.2.3", 1, Call::Real, "1.2.3", "CARATTERE VIETATO"},
      {".", 1, Call::Rpn, ".", "CARATTERE NON RICONOSCIUTO"},
      {".", 1, Call::Real, ".", "PUNTO ISOLATO"},
      {"1E+", 1, Call::Rpn, "1E+", "SEGNO ISOLATO"},
      {"x", 1, Call::RealEmpty, "X", "SEGNO ISOLATO"},
      {"+", 1, Call::Int, "+", "SEGNO ISOLATO"},
      {"1.5", 1, Call::Int, "1.5", "PUNTO VIETATO"},
      {"-+5", 1, Call::Int, "-+5", "CARATTERE VIETATO"},
      // The echo is the line as held: upper-cased, apostrophes gone.
      {"val 'e5'", 1, Call::Rpn, "VAL E5", "CARATTERE NON RICONOSCIUTO"},
      {"  1e5 ", 0, Call::Rpn, "  1e5", "CARATTERE NON RICONOSCIUTO"},
      {long_field.c_str(), 1, Call::Rpn, long_field.c_str(), "CAMPO TROPPO LUNGO"},
  };
  for (const Msg& m : cases) {
    // A fresh reader for each case keeps the stack and line of one stop out of the next.
    dt::FreeInp r(10000);
    EXPECT_EQ(reason_of(r, m), std::string(" LA LINEA:\n ") + m.echo + "\n " + m.reason + "\n")
        << m.line;
  }
}

TEST(FreeInpMessages, KorveBuildEchoesItsColumns) {
  dt::FreeInp r(256);
  // The line has 303 characters, of which this reader holds 256, so the echo ends there even
  // though the field at fault is the first.
  const std::string line = "1E " + std::string(300, 'X');
  read(r, line + "\n");
  const Stopped s = run_stopping([&] {
    double v;
    int i;
    r.RPNVAL(r.FSTART[1], r.FEND[1], v, i);
  });
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(s.out, " LA LINEA:\n " + line.substr(0, 256) + "\n ESPONENTE MANCANTE\n");
}

TEST(FreeInpModule, RoutinesOnTheProgramsReaders) {
  // The second field ends at column 6 + 1 + 300 = 307, beyond what the 256-column reader can hold,
  // so its end column tells the two readers apart.
  std::istringstream in("3ENT4+ " + std::string(300, 'Y') + "\n");
  int ieof;
  ASSERT_EQ(dt::RDLINE(in, ieof, 1), 2);
  double v;
  int i;
  dt::RPNVAL(dt::freeinp().FSTART[1], dt::freeinp().FEND[1], v, i);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(dt::freeinp().FEND[2], 307);

  in.clear();
  in.str("8ENT2/ " + std::string(300, 'Y') + "\n");
  ASSERT_EQ(dt::GETLINE256(in, ieof, 1), 2);
  EXPECT_EQ(dt::freeinp256().FEND[2], 256);
  dt::freeinp256().RPNVAL(1, 6, v, i);
  EXPECT_EQ(v, 4);
  // The empty range 1 to 0 evaluates nothing and returns X as it stands. A calculator shared by
  // both readers would give the 4 just computed.
  dt::RPNVAL(1, 0, v, i);  // the analysis reader's calculator still holds 7
  EXPECT_EQ(v, 7);
  EXPECT_EQ(std::string(dt::FREEINP_VERSION).size(), 40u);
}

}  // namespace
