// The calculator core: token rules, stack shapes, numeral conversion (bit for
// bit against gfortran), the faults, and the record/field helpers.
#include "runtime/rpn.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace rt = karvo::rt;
using rt::RpnFault;

namespace {

// Carries the fault out of the evaluator as an exception. It has no base class, so only a handler
// for this type, or a catch-all, stops it.
struct Faulted {
  RpnFault f;
};

class Thrower : public rt::RpnReport {
 public:
  // The base promises its callers that fault never returns, so the override has to leave by
  // throwing. The evaluator cannot run on past a reported fault.
  [[noreturn]] void fault(RpnFault f) override { throw Faulted{f}; }
};

Thrower rep;

// Builds a new calculator on each call, so no stack cell or register carries over from one text to
// the next. Tests about kept state hold their own Rpn instead.
double eval(const std::string& text, int depth = 10) {
  rt::Rpn c(depth, rt::RPN_OPS);
  return c.eval(text, rep);
}

// The fault the text raises, or nullopt-like marker when it evaluates.
int fault_of(const std::string& text, rt::NumeralRules rules = {}) {
  rt::Rpn c(10, rt::RPN_OPS, rules);
  try {
    c.eval(text, rep);
  } catch (const Faulted& e) {
    return int(e.f);
  }
  return -1;
}

const double kDeg = std::numbers::pi / 180.0;

struct Case {
  const char* text;
  double value;
};

TEST(RpnEval, WorkedExamples) {
  // Binary operators take Y first, as in Y-X and Y/X, but POT is X to the power Y: 2ENT3POT is
  // 3**2 = 9. A sign directly before a digit belongs to the number, so in 2ENT+3 the +3 overwrites
  // X and nothing is added. Angles are in degrees.
  const Case cases[] = {
      {"2ENT3+", 5},          {"5ENT3-", 2},           {"5-3", -3},  // -3 replaces X
      {"2ENT3POT", 9},        {"3ENT2POT", 8},         {"60COS", 0.5},
      {"30SIN", 0.5},         {"90SIN", 1},            {"45TAN", 1},
      {"1ATN", 45},           {"1ATNENT4*", 180},      {"0.5ACS", 60},
      {"0.5ASN", 30},         {"2ENT3*", 6},           {"2ENT3/", 2.0 / 3.0},
      {"2ENT+3", 3},          {"3ENT4+", 7},           {"2ENT3*ENT4+", 10},
      {"2_3", 3},             {"2EXP", std::exp(2.0)}, {"1LOG", 0},
      {"9SQR", 3},            {"7QUA", 49},            {"5CHS", -5},
      {"1ENT2EXC-", 1},       {"1.5D-3", 0.0015},      {"1.5E-3", 0.0015},
      {"1.5D2", 150},         {"1E5", 100000},         {"+.5", 0.5},
      {"-.5", -0.5},          {".5", 0.5},             {"-7", -7},
      {"5.", 5},              {"12.5", 12.5},          {"4ST2ENTRC2+", 8},
  };
  // The bound is absolute near zero and relative for large values: about 1e-12 for 0 and about
  // 1e-7 for 100000.
  for (const Case& c : cases) EXPECT_NEAR(eval(c.text), c.value, 1e-12 * (1 + std::fabs(c.value))) << c.text;
}

TEST(RpnEval, StackDepth) {
  // Four cells: 1 leaves through T and T is copied down at every drop.
  EXPECT_EQ(eval("1ENT2ENT3ENT4ENT5++++", 4), 16);
  // Ten cells still hold the 1, so the sum is 5+4+3+2+1 = 15. With four cells the stack before the
  // additions is 5, 4, 3, 2, and the copied 2 is added twice: 5+4+3+2+2 = 16.
  EXPECT_EQ(eval("1ENT2ENT3ENT4ENT5++++", 10), 15);

  rt::Rpn four(4, rt::RPN_OPS);
  four.eval("1ENT2ENT3ENT4", rep);
  // stack() lists X first and the top cell last, so the number keyed last comes first.
  EXPECT_EQ(std::vector<double>(four.stack().begin(), four.stack().end()),
            (std::vector<double>{4, 3, 2, 1}));
  four.eval("+", rep);
  EXPECT_EQ(std::vector<double>(four.stack().begin(), four.stack().end()),
            (std::vector<double>{7, 2, 1, 1}));
  four.eval("ENT", rep);  // the old T is lost
  EXPECT_EQ(std::vector<double>(four.stack().begin(), four.stack().end()),
            (std::vector<double>{7, 7, 2, 1}));

  rt::Rpn ten(10, rt::RPN_OPS);
  // Each pass overwrites X and then lifts a copy of it. After 10ENT the cells are 10, 10, 9, 8 and
  // so on down to 2, which is why cell 10 holds 2 and not 1.
  for (int i = 1; i <= 10; ++i) ten.eval(std::to_string(i) + "ENT", rep);
  ASSERT_EQ(ten.stack().size(), 10u);
  EXPECT_EQ(ten.stack()[9], 2);  // 1 pushed out of cell 10
  ten.eval("POT", rep);          // 10**10, then drop: cell 10 keeps its value
  EXPECT_EQ(ten.x(), 1e10);
  EXPECT_EQ(ten.stack()[8], 2);
  EXPECT_EQ(ten.stack()[9], 2);
}

TEST(RpnEval, StatePersistsBetweenCalls) {
  rt::Rpn c(10, rt::RPN_OPS);
  EXPECT_EQ(c.eval("RC7", rep), 0);  // registers start at zero
  EXPECT_EQ(c.eval("", rep), 0);
  // Storing leaves register 1 apart from the stack: the 9 keyed next overwrites X, yet RC1 still
  // brings back 5.
  c.eval("5ST1", rep);
  c.eval("9", rep);
  EXPECT_EQ(c.eval("", rep), 9);  // empty text: X of the previous call
  EXPECT_EQ(c.eval("RC1", rep), 5);
  c.eval("2ENT3", rep);
  EXPECT_EQ(c.eval("+", rep), 5);  // a lone operator works on what is left
  c.eval("5ENT3", rep);
  // No digit follows the minus, so it is the operator and gives 5-3 = 2. With a digit after it, it
  // would be the sign of a new number.
  EXPECT_EQ(c.eval("-", rep), 2);
  // A number replaces X without a lift: 4 is multiplied by the old Y.
  c.eval("10ENT7", rep);
  // The 1 overwrites 7, ATN turns it into 45, and 4 overwrites that in turn. Y has been 10
  // throughout, hence 40 and not 180.
  EXPECT_NEAR(c.eval("1ATN4*", rep), 40, 1e-12);
}

TEST(RpnEval, AnalysisTableTriesApostropheWordFirst) {
  rt::Rpn c(10, rt::RPN_OPS_ANALYSIS);
  EXPECT_EQ(rt::RPN_OPS_ANALYSIS.size(), 35u);
  EXPECT_EQ(c.eval("2'NT3+", rep), 5);
  // fault_of works with RPN_OPS, so the same text shows that the apostrophe word belongs to the
  // analysis table alone.
  EXPECT_EQ(fault_of("2'NT3+"), int(RpnFault::CarattereNonRiconosciuto));
}

TEST(RpnEval, IeeeResultsWithoutChecks) {
  // NaN compares unequal even to itself, so these results need isnan, while the infinities can be
  // compared directly.
  EXPECT_TRUE(std::isnan(eval("1CHSSQR")));
  EXPECT_EQ(eval("0LOG"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(eval("1ENT0/"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(eval("2ASN")));
}

TEST(RpnEval, Faults) {
  struct F {
    const char* text;
    RpnFault fault;
    // Chooses which half of a numeral is converted first. It matters only when both halves are
    // wrong, because the first fault raised ends the evaluation.
    bool exponent_first;
  };
  const F cases[] = {
      {"1E", RpnFault::EsponenteMancante, false},
      {"1.5E", RpnFault::EsponenteMancante, false},
      {"2ENT3E", RpnFault::EsponenteMancante, false},
      {"E5", RpnFault::CarattereNonRiconosciuto, false},
      {".", RpnFault::CarattereNonRiconosciuto, false},
      {"ABC", RpnFault::CarattereNonRiconosciuto, false},
      {"ent", RpnFault::CarattereNonRiconosciuto, false},
      {"1e5", RpnFault::CarattereNonRiconosciuto, false},  // lower case is no exponent
      {"2EN", RpnFault::CarattereNonRiconosciuto, false},  // a word cut by the field end
      {"2 3", RpnFault::CarattereNonRiconosciuto, false},
      {"1..2", RpnFault::CarattereVietato, false},
      {"1.2.3", RpnFault::CarattereVietato, false},
      {"1E5E3", RpnFault::CarattereVietato, false},  // the second letter reaches the converter
      {"1E+", RpnFault::SegnoIsolato, false},
      {"+.", RpnFault::PuntoIsolato, false},
      {"1E-.", RpnFault::PuntoVietato, false},
      // Wrong in mantissa and exponent: the order of conversion names the reason.
      {"1..2E-.", RpnFault::CarattereVietato, false},
      {"1..2E-.", RpnFault::PuntoVietato, true},
  };
  for (const F& c : cases)
    EXPECT_EQ(fault_of(c.text, rt::NumeralRules{c.exponent_first}), int(c.fault))
        << c.text << " exponent_first=" << c.exponent_first;
}

TEST(RpnEval, IntegerForm) {
  // The fraction is cut toward zero, but a value within a small distance of the next whole number
  // counts as that number: 3.9999995 gives 4, while 12.5 gives 12 and -2.5 gives -2. NaN and
  // values outside the int32 range give INT32_MIN, and INT32_MAX itself must still come through
  // unchanged.
  const std::pair<double, int32_t> cases[] = {
      {3.9999995, 4}, {-2.5, -2},       {2.9999999, 3}, {-2.9999999, -3}, {7, 7},
      {-1.5, -1},     {0.9999995, 1},   {-0.5, 0},      {12.5, 12},       {0, 0},
      {2147483647.0, INT32_MAX},        {1e10, INT32_MIN},                {-1e10, INT32_MIN},
      {std::nan(""), INT32_MIN},
  };
  for (auto [x, i] : cases) EXPECT_EQ(rt::Rpn::to_int(x), i) << x;
}

// Returns 0 on a fault, which is also a valid result, so callers must look at the fault argument
// to tell the two apart. It is -1 when the conversion succeeded.
int32_t int_of(const char* s, int& fault) {
  fault = -1;
  try {
    return rt::numeral_int(s, rep);
  } catch (const Faulted& e) {
    fault = int(e.f);
  }
  return 0;
}

double real_of(const char* s, int& fault, bool exponent_first = false) {
  fault = -1;
  try {
    return rt::numeral_real(s, rep, rt::NumeralRules{exponent_first});
  } catch (const Faulted& e) {
    fault = int(e.f);
  }
  return 0;
}

TEST(Numerals, Integers) {
  // One plus may stand before another sign, so +-5 is -5. The reverse order, -+5, is among the
  // faults below.
  const std::pair<const char*, int32_t> good[] = {
      {"123", 123}, {"007", 7}, {"+-5", -5}, {"-5", -5}, {"+5", 5}, {"0", 0}, {"2147483647", INT32_MAX}};
  for (auto [s, v] : good) {
    int f;
    EXPECT_EQ(int_of(s, f), v) << s;
    EXPECT_EQ(f, -1) << s;
  }
  // A point anywhere outranks other bad characters: 1a. reports the point although the letter
  // comes first. Blanks are not skipped, so a leading one is a bad character.
  const std::pair<const char*, RpnFault> bad[] = {
      {"", RpnFault::SegnoIsolato},        {"+", RpnFault::SegnoIsolato},
      {"-", RpnFault::SegnoIsolato},       {"+-", RpnFault::SegnoIsolato},
      {"1.0", RpnFault::PuntoVietato},     {"1a.", RpnFault::PuntoVietato},
      {"-+5", RpnFault::CarattereVietato}, {"12a", RpnFault::CarattereVietato},
      {" 1", RpnFault::CarattereVietato},
  };
  for (auto [s, fault] : bad) {
    int f;
    int_of(s, f);
    EXPECT_EQ(f, int(fault)) << s;
  }
}

TEST(Numerals, RealFaults) {
  // Called directly, the converter names other reasons than the evaluator does: E5 is IniziaConEoD
  // here but CarattereNonRiconosciuto in RpnEval, and 1E is NonHaEsponente here but
  // EsponenteMancante there.
  const std::pair<const char*, RpnFault> bad[] = {
      {"E5", RpnFault::IniziaConEoD},      {"E", RpnFault::IniziaConEoD},
      {"1E", RpnFault::NonHaEsponente},    {"1.5D", RpnFault::NonHaEsponente},
      {".", RpnFault::PuntoIsolato},       {"-.", RpnFault::PuntoIsolato},
      {"-", RpnFault::SegnoIsolato},       {"", RpnFault::SegnoIsolato},
      {"+E5", RpnFault::SegnoIsolato},     {"1E+", RpnFault::SegnoIsolato},
      {"1.2.3", RpnFault::CarattereVietato}, {"1e5", RpnFault::CarattereVietato},
      {"1E2.5", RpnFault::PuntoVietato},   {"1E5E3", RpnFault::CarattereVietato},
  };
  for (auto [s, fault] : bad) {
    int f;
    real_of(s, f);
    EXPECT_EQ(f, int(fault)) << s;
  }
  int f;
  // Both halves are wrong: the mantissa is a lone sign and the exponent a lone point. The flag
  // decides which one is reported.
  real_of("+E.", f, false);
  EXPECT_EQ(f, int(RpnFault::SegnoIsolato));
  real_of("+E.", f, true);
  EXPECT_EQ(f, int(RpnFault::PuntoVietato));
}

// Shared by the two tests below. The oracle reads one numeral per line and its answers are matched
// by position, so an entry must not contain a line break.
const char* const kNumerals[] = {
    "0.1",        "0.3",          "123.456",           "2.9999999",         "1.5D-3",
    "1.5E-3",     "6.02214076E23", "1.602176634D-19",  "3.14159265358979",  "1E5",
    ".5",         "5.",           "-7.25",             "+12.5E+2",          "0.000001",
    "123456789012345678", "1D-300", "9.999999999999999E22", "-0.0", "+-2.5",
    "0.1234567890123456789", "17.6D-04",
};

TEST(Numerals, CloseToCorrectlyRounded) {
  for (const char* s : kNumerals) {
    std::string c = s;
    // strtod knows neither the D exponent nor a double sign, so the text is rewritten to an equal
    // form: 1.5D-3 becomes 1.5E-3 and +-2.5 becomes -2.5.
    for (char& ch : c)
      if (ch == 'D') ch = 'E';
    if (c.rfind("+-", 0) == 0) c = c.substr(1);
    const double want = std::strtod(c.c_str(), nullptr);
    int f;
    const double got = real_of(s, f);
    ASSERT_EQ(f, -1) << s;
    EXPECT_NEAR(got, want, 1e-14 * std::fabs(want)) << s;
    // -0.0 equals 0.0 in the comparison above, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << s;
  }
}

// gfortran forms the same sums; the bits must agree.
TEST(Numerals, BitsAgreeWithGfortran) {
  const std::filesystem::path in =
      std::filesystem::temp_directory_path() / ("rpn_numerals_" + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, so the numerals are on disk before the oracle opens the
    // file.
    std::ofstream f(in);
    for (const char* s : kNumerals) f << s << '\n';
  }
  const std::string cmd = std::string(KARVO_FORTRAN_DIR) + "/rpn_numeral < " + in.string();
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64];
  std::vector<std::string> lines;
  while (std::fgets(buf, sizeof buf, p)) lines.emplace_back(buf, 16);
  ASSERT_EQ(::pclose(p), 0);
  std::filesystem::remove(in);
  // Must stop the test on a mismatch, since the loop below uses the line number as an index into
  // kNumerals.
  ASSERT_EQ(lines.size(), std::size(kNumerals));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int f;
    const double got = real_of(kNumerals[i], f);
    char hex[17];
    // Sixteen padded upper-case digits and the terminator fill the 17 bytes. The oracle's lines
    // were cut to 16 characters, which drops their newline.
    std::snprintf(hex, sizeof hex, "%016llX",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(got)));
    EXPECT_EQ(hex, lines[i]) << kNumerals[i];
  }
}

TEST(Powi, MatchesRepeatedMultiplication) {
  for (int n = -30; n <= 30; ++n) {
    double want = 1.0;
    for (int i = 0; i < std::abs(n); ++i) want *= 3.0;  // exact up to 3**30
    if (n < 0) want = 1.0 / want;
    // Exact equality holds because 3**30 is below 2**53 and a negative power is rounded once, in
    // the final division. Multiplying by 1/3 repeatedly would round at every step.
    EXPECT_EQ(rt::powi(3.0, n), want) << n;
  }
  EXPECT_EQ(rt::powi(10.0, 400), std::numeric_limits<double>::infinity());
  // INT32_MIN has no positive counterpart in int32_t, so this exponent cannot simply be negated in
  // that type.
  EXPECT_EQ(rt::powi(10.0, INT32_MIN), 0.0);
}

std::vector<std::string> records(const std::string& input, std::size_t width) {
  std::istringstream in(input);
  std::vector<std::string> out;
  // The # filler shows any cell that read_record fails to pad. The buffer is reused, so padding
  // must also cover what a longer record left behind.
  std::string line(width, '#');
  while (rt::read_record(in, std::span<char>(line.data(), line.size()))) out.push_back(line);
  EXPECT_TRUE(in.eof());
  return out;
}

TEST(ReadRecord, PadsCutsAndEnds) {
  EXPECT_EQ(records("", 4), std::vector<std::string>{});
  EXPECT_EQ(records("ab\n", 4), std::vector<std::string>{"ab  "});
  EXPECT_EQ(records("ab", 4), std::vector<std::string>{"ab  "});  // no final newline
  EXPECT_EQ(records("abcdefg\nxy\n", 4), (std::vector<std::string>{"abcd", "xy  "}));
  EXPECT_EQ(records("ab\r\ncd\r", 4), (std::vector<std::string>{"ab  ", "cd  "}));
  // gfortran ends a record at a lone CR too.
  EXPECT_EQ(records("a\rb\nc\r\n\r\nd\re", 4),
            (std::vector<std::string>{"a   ", "b   ", "c   ", "    ", "d   ", "e   "}));
  EXPECT_EQ(records("\t x\n", 4), std::vector<std::string>{"\t x "});
}

std::vector<std::pair<int, int>> fields(const std::string& line, bool commas, std::size_t room = 40) {
  // Positions are 1-based and inclusive, and the size of the two arrays limits how many fields are
  // recorded.
  std::vector<int> first(room), last(room);
  const int n = rt::split_fields(line, commas, first, last);
  std::vector<std::pair<int, int>> out;
  for (int k = 0; k < n; ++k) out.emplace_back(first[k], last[k]);
  return out;
}

TEST(SplitFields, Separators) {
  using V = std::vector<std::pair<int, int>>;
  EXPECT_EQ(fields("      ", true), V{});
  EXPECT_EQ(fields("a b c", false), (V{{1, 1}, {3, 3}, {5, 5}}));
  EXPECT_EQ(fields("a,,b", true), (V{{1, 1}, {4, 4}}));
  EXPECT_EQ(fields("a,,b", false), (V{{1, 4}}));
  EXPECT_EQ(fields(",a", true), (V{{2, 2}}));
  // A tab is no separator: it stays inside the first field, which therefore runs from 1 to 3.
  EXPECT_EQ(fields("a\tb  cd", true), (V{{1, 3}, {6, 7}}));
  EXPECT_EQ(fields("  xyz", false), (V{{3, 5}}));
  EXPECT_EQ(fields("1 2 3 4 5", true, 3), (V{{1, 1}, {3, 3}, {5, 5}}));  // room for 3
}

TEST(SplitFields, UpcaseOnlyInsideFields) {
  std::string line = "cos, tan\tx";
  std::vector<int> first(40), last(40);
  const int n = rt::split_fields(line, true, first, last);
  // Holds the first field alone, to show that text outside the listed fields keeps its case. The
  // second field, tan, tab, x, is raised only by the second call.
  std::vector<int> f1(first.begin(), first.begin() + 1), l1(last.begin(), last.begin() + 1);
  rt::upcase_fields(std::span<char>(line.data(), line.size()), f1, l1, 1);
  EXPECT_EQ(line, "COS, tan\tx");
  rt::upcase_fields(std::span<char>(line.data(), line.size()), first, last, n);
  EXPECT_EQ(line, "COS, TAN\tX");
}

}  // namespace
