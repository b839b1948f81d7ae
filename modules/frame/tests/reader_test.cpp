// The module line readers A, B and C: field splitting of the 78-column line,
// upper-casing and the copy as typed, end of input, the calculator through
// CALCRPN (four cells for B), and every stop with its ARRESTO block.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/frame/linea.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"

namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

// These lines close the output of a stop. The tests compare whole outputs, so each expected text
// ends with them.
const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

using Stopped = karvo::test::StopOutcome;  // code -1: no stop

Stopped run_stopping(const std::function<void()>& f) { return karvo::test::capture_stop(f); }

// Feeds one text through a stream of its own and returns the field count. The flag starts at -1,
// so a LEGLIN that never sets it fails the check just like one that reports end of input.
int read(fr::LineReader& r, const std::string& text, int iupper = 1) {
  std::istringstream in(text);
  int ieof = -1;
  const int n = r.LEGLIN(in, ieof, iupper);
  EXPECT_EQ(ieof, 0);
  return n;
}

using Fields = std::vector<std::pair<int, int>>;

// Columns are 1-based and inclusive, and so is the field index: slot 0 of the arrays is not looked
// at. A negative NFIELDS gives an empty table.
Fields table(const fr::LineReader& r) {
  Fields t;
  for (int k = 1; k <= r.NFIELDS; ++k) t.emplace_back(r.FIELD_START[k], r.FIELD_END[k]);
  return t;
}

struct Named {
  const char* name;
  fr::ReaderVariant v;
};
const Named kVariants[] = {{"A", fr::VARIANT_A}, {"B", fr::VARIANT_B}, {"C", fr::VARIANT_C}};

// The alternating line is 39 times "x ", exactly 78 columns, which is the largest number of fields
// such a line can hold. Field 39 then starts at column 2 x 38 + 1 = 77.
TEST(Leglin, FieldsOfTheLine) {
  std::string alternate;
  for (int k = 0; k < 39; ++k) alternate += "x ";
  for (const Named& v : kVariants) {
    fr::LineReader r(v.v);
    // A blank line is 0 fields and not an end of input, which returns -1.
    EXPECT_EQ(read(r, "\n"), 0) << v.name;
    EXPECT_EQ(read(r, "a b c\n"), 3);
    EXPECT_EQ(table(r), (Fields{{1, 1}, {3, 3}, {5, 5}}));
    EXPECT_EQ(read(r, std::string(78, '7') + "\n"), 1);
    EXPECT_EQ(table(r), (Fields{{1, 78}}));
    EXPECT_EQ(read(r, alternate + "\n"), 39);
    EXPECT_EQ(r.FIELD_FIRST(39), 77);
    EXPECT_EQ(r.FIELD_LAST(39), 77);
    EXPECT_EQ(read(r, "a,b\tc  d\n"), 2);  // only the blank separates
    EXPECT_EQ(table(r), (Fields{{1, 5}, {8, 8}}));
    EXPECT_EQ(r.FIELD_COUNT(), 2);
    // The 39-field line before filled slot 3 as well. The new line has two fields, so this slot
    // must have been cleared and not left with old columns.
    EXPECT_EQ(r.FIELD_START[3] + r.FIELD_END[3], 0);
  }
}

// The 75 blanks put "abc" in columns 76 to 78, so the field is cut in its middle and "ghi" is
// lost. The second call must give "next": the cut tail is dropped and does not come back as a
// line.
TEST(Leglin, LongLineLosesColumnsPast78) {
  fr::LineReader r(fr::VARIANT_C);
  std::istringstream in(std::string(75, ' ') + "abcdef ghi\nnext\n");
  int ieof;
  ASSERT_EQ(r.LEGLIN(in, ieof, 0), 1);
  EXPECT_EQ(r.field(1), "abc");
  EXPECT_EQ(r.LINE.size(), 78u);
  ASSERT_EQ(r.LEGLIN(in, ieof, 0), 1);
  EXPECT_EQ(r.field(1), "next");
}

TEST(Leglin, UpperCasingByVariant) {
  for (const Named& v : kVariants) {
    fr::LineReader r(v.v);
    read(r, "angstr GuessG MyFile.Dat\n", 0);
    // With iupper 0 the variant decides: one with always_upper folds the line anyway, the others
    // keep it as typed. With iupper 1 below, all three fold it.
    EXPECT_EQ(r.field(1), v.v.always_upper ? "ANGSTR" : "angstr") << v.name;
    read(r, "angstr GuessG MyFile.Dat\n", 1);
    EXPECT_EQ(r.field(1), "ANGSTR") << v.name;
    EXPECT_EQ(r.field(3), "MYFILE.DAT") << v.name;
  }
  fr::LineReader c(fr::VARIANT_C);
  read(c, "guessg MyFile.Dat\n", 1);
  EXPECT_EQ(c.orig_field(2), "MyFile.Dat");
  // LINE_ORIG is padded with blanks to the full width like LINE: 17 typed characters and 61 blanks
  // make 78.
  EXPECT_EQ(c.LINE_ORIG, "guessg MyFile.Dat" + std::string(61, ' '));
}

// The first line leaves three fields behind. The call that meets the end of input must wipe them,
// otherwise a caller that ignores the return value would work on the fields of the previous line.
TEST(LeglinEof, NoStaleFieldCount) {
  for (const Named& v : kVariants) {
    fr::LineReader r(v.v);
    std::istringstream in("a b c\n");
    int ieof = -1;
    ASSERT_EQ(r.LEGLIN(in, ieof, 1), 3);
    EXPECT_EQ(r.LEGLIN(in, ieof, 1), -1) << v.name;
    EXPECT_EQ(ieof, 1);
    EXPECT_EQ(r.IEOF, 1);
    EXPECT_EQ(r.NFIELDS, -1);
    EXPECT_EQ(r.field(1), "");
    for (int k = 1; k <= fr::LINEA_COMMON::MAXFIELDS; ++k)
      EXPECT_EQ(r.FIELD_START[k] + r.FIELD_END[k], 0) << v.name << k;
  }
}

// Variant B reads standard input; a caller that still needs a line says so.
TEST(LeglinEof, VariantBOnStandardInput) {
  fr::LineReader r(fr::VARIANT_B);
  std::istringstream in("titolo di prova\nnoint\n");
  // Standard input is pointed at a local stream, so its own buffer has to be put back before that
  // stream dies. Results are therefore copied into locals, and the checks come after the restore,
  // where a failing one cannot skip it.
  std::streambuf* old = std::cin.rdbuf(in.rdbuf());
  const int n1 = r.LEGLIN();
  const std::string title = r.LINE;
  const int n2 = r.LEGLIN("LA RIGA DELLE OPZIONI");
  const std::string opt(r.field(1));
  const int n3 = r.LEGLIN();
  const int eof3 = r.IEOF;
  // At the same end of input the call without a text returned -1 and set IEOF, whereas the call
  // that names the line it needs stops and prints that name.
  const Stopped s = run_stopping([&] { r.LEGLIN("LA RIGA DEL GRUPPO"); });
  std::cin.rdbuf(old);
  std::cin.clear();
  EXPECT_EQ(n1, 3);
  EXPECT_EQ(title, "TITOLO DI PROVA" + std::string(63, ' '));
  EXPECT_EQ(n2, 1);
  EXPECT_EQ(opt, "NOINT");
  EXPECT_EQ(n3, -1);
  EXPECT_EQ(eof3, 1);
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(s.out, " FINE INATTESA DELL'INPUT: LA RIGA DEL GRUPPO\n" + kLatin);
}

// The integer is the second result of CALCRPN. It drops the fraction (12.5 gives 12, -2.5 gives
// -2), except that a value very close to the next integer goes to it: 2.9999999 gives 3 and
// 0.9999995 gives 1.
struct Value {
  const char* field;
  double value;
  int ivalue;
};

// The leading blank moves the field to column 2, so the limits must come from the field table. The
// stack of the reader is not reset between calls.
double calc(fr::LineReader& r, const std::string& field, int* ivalue = nullptr) {
  read(r, " " + field + "\n");
  double v;
  int i;
  r.CALCRPN(r.FIELD_START[1], r.FIELD_END[1], v, i);
  if (ivalue) *ivalue = i;
  return v;
}

// Operand order matters here: division is Y / X, so 2ENT3/ is 2/3, but POT raises X to the power
// Y, so 2ENT3POT is 3 squared, 9. Angles are in degrees, as 90SIN = 1 and 1ATN = 45 show.
TEST(Calcrpn, WorkedExamplesOnEveryVariant) {
  const Value cases[] = {
      {"2ENT3+", 5, 5},         {"3ENT4+", 7, 7},       {"2ENT3*", 6, 6},
      {"2ENT3/", 2.0 / 3, 0},   {"2ENT3POT", 9, 9},     {"3ENT2POT", 8, 8},
      {"90SIN", 1, 1},          {"30sin", 0.5, 0},      {"45TAN", 1, 1},
      {"1ATN", 45, 45},         {"2ENT+3", 3, 3},       {"2_3", 3, 3},
      {"2ENT3*ENT4+", 10, 10},  {"2EXP", std::exp(2.0), 7},
      {"1.5D-3", 0.0015, 0},    {"1.5E-3", 0.0015, 0},  {"1.5D2", 150, 150},
      {"+.5", 0.5, 0},          {"-.5", -0.5, 0},       {"-7", -7, -7},
      {"5.", 5, 5},             {"12.5", 12.5, 12},     {"2.9999999", 2.9999999, 3},
      {"-2.5", -2.5, -2},       {"-2.9999999", -2.9999999, -3},
      {"0.9999995", 0.9999995, 1},
  };
  for (const Named& v : kVariants) {
    fr::LineReader r(v.v);
    for (const Value& c : cases) {
      int i;
      EXPECT_NEAR(calc(r, c.field, &i), c.value, 1e-12 * (1 + std::fabs(c.value))) << v.name << " " << c.field;
      EXPECT_EQ(i, c.ivalue) << v.name << " " << c.field;
    }
    // With four cells the fifth number pushes the 1 out, and the top cell is copied down at each
    // addition: 5 + 4 + 3 + 2 = 14, then the repeated 2 makes 16. A deeper stack keeps the 1 and
    // gives 15.
    EXPECT_EQ(calc(r, "1ENT2ENT3ENT4ENT5++++"), v.v.stack_depth == 4 ? 16 : 15) << v.name;
  }
}

// A register never stored reads as 0. The field 1ENT9 leaves Y = 1 and X = 9, and reading another
// line does not touch them, so a lone "-" gives 1 - 9 = -8. Register 1 still holds its 5 after
// that.
TEST(Calcrpn, StateCarriesBetweenLines) {
  for (const Named& v : kVariants) {
    fr::LineReader r(v.v);
    EXPECT_EQ(calc(r, "RC7"), 0) << v.name;
    read(r, "5ST1 1ENT9\n");
    double x;
    int i;
    r.CALCRPN(r.FIELD_START[1], r.FIELD_END[1], x, i);
    r.CALCRPN(r.FIELD_START[2], r.FIELD_END[2], x, i);
    r.CALCRPN(r.FIELD_START[2], r.FIELD_START[2] - 1, x, i);  // empty: the X left
    EXPECT_EQ(x, 9);
    read(r, "- RC1\n");
    r.CALCRPN(r.FIELD_START[1], r.FIELD_END[1], x, i);
    EXPECT_EQ(x, -8) << v.name;  // Y - X of the line before
    r.CALCRPN(r.FIELD_START[2], r.FIELD_END[2], x, i);
    EXPECT_EQ(x, 5) << v.name;
  }
}

// The operator words are known in upper case only. The same six columns give 5 when the line was
// folded and stop when variant C kept it as typed.
TEST(Calcrpn, LowerCaseWordNeedsUpperCasing) {
  fr::LineReader r(fr::VARIANT_C);
  read(r, "2ent3+\n", 1);
  double x;
  int i;
  r.CALCRPN(1, 6, x, i);
  EXPECT_EQ(x, 5);
  read(r, "2ent3+\n", 0);
  const Stopped s = run_stopping([&] { r.CALCRPN(1, 6, x, i); });
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(s.out, " LA LINEA:\n " + ("2ent3+" + std::string(72, ' ')) +
                       "\n CARATTERE NON RICONOSCIUTO\n" + kLatin);
}

enum class Call { Calc, Rea, Int };

struct Msg {
  fr::ReaderVariant v;
  const char* line;
  Call call;
  const char* reason;
};

// The field under test stands after "val ", so the echo proves that the whole line is printed and
// not just the faulty field. The text of the reason decides which output layout is expected.
TEST(ReaderMessages, EveryReasonEndsInArresto) {
  const Msg cases[] = {
      {fr::VARIANT_A, "ABC", Call::Calc, "CARATTERE NON RICONOSCIUTO"},
      {fr::VARIANT_A, "1E", Call::Calc, "ESPONENTE MANCANTE"},
      {fr::VARIANT_B, "1.5E", Call::Calc, "ESPONENTE MANCANTE"},
      {fr::VARIANT_C, "2E", Call::Calc, "ESPONENTE MANCANTE"},
      {fr::VARIANT_B, ".", Call::Calc, "CARATTERE NON RICONOSCIUTO"},
      {fr::VARIANT_C, "1E+", Call::Calc, "SEGNO ISOLATO"},  // LEGREA's, inside CALCRPN
      {fr::VARIANT_C, "1..2", Call::Calc, "CARATTERE VIETATO"},
      {fr::VARIANT_A, ".", Call::Rea, "PUNTO ISOLATO"},
      {fr::VARIANT_A, "-", Call::Rea, "SEGNO ISOLATO"},
      {fr::VARIANT_B, "E5", Call::Rea, "INIZIA CON E O D"},
      {fr::VARIANT_C, "5E", Call::Rea, "NON HA ESPONENTE"},
      {fr::VARIANT_C, "1.2.3", Call::Rea, "CARATTERE VIETATO"},
      {fr::VARIANT_A, "+", Call::Int, "SEGNO ISOLATO"},
      {fr::VARIANT_B, "1.5", Call::Int, "PUNTO VIETATO"},
      {fr::VARIANT_C, "12X", Call::Int, "CARATTERE VIETATO"},
      // A reads the exponent first, B and C the mantissa.
      {fr::VARIANT_A, "1..2E-.", Call::Calc, "PUNTO VIETATO"},
      {fr::VARIANT_B, "1..2E-.", Call::Calc, "CARATTERE VIETATO"},
      {fr::VARIANT_C, "1..2E-.", Call::Calc, "CARATTERE VIETATO"},
  };
  for (const Msg& m : cases) {
    fr::LineReader r(m.v);
    const std::string line = std::string("val ") + m.line;
    read(r, line + "\n", 1);
    const Stopped s = run_stopping([&] {
      double x;
      int i;
      const int a = r.FIELD_START[2], b = r.FIELD_END[2];
      switch (m.call) {
        case Call::Calc: r.CALCRPN(a, b, x, i); break;
        case Call::Rea: r.LEGREA(a, b, x); break;
        case Call::Int: r.LEGINT(a, b, i); break;
      }
    });
    std::string upper = line;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    upper.resize(78, ' ');  // the whole line is echoed
    // Reasons raised by LEGREA or LEGINT print an empty line first, even when CALCRPN called them.
    // The two reasons excluded here are CALCRPN's own and start directly with the echo.
    const bool from_converter = std::string(m.reason) != "CARATTERE NON RICONOSCIUTO" &&
                                std::string(m.reason) != "ESPONENTE MANCANTE";
    EXPECT_EQ(s.code, 1) << m.line;
    EXPECT_EQ(s.out, std::string(from_converter ? "\n" : "") + " LA LINEA:\n " + upper + "\n " +
                         m.reason + "\n" + kLatin)
        << m.line;
  }
}

}  // namespace
