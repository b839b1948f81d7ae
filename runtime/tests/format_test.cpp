// The text layer against gfortran: every table here is written by the Fortran
// oracles (tests/fortran/fmt_write.f90, fmt_mixed.f90) and by the runtime,
// and the two must agree byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace rt = karvo::rt;
using rt::Item;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string oracle_path(const char* name) { return std::string(KARVO_FORTRAN_DIR) + "/" + name; }

// Returns what the command printed. A command that cannot start or that fails gives short or empty
// text and no error here; the callers notice it by counting blocks.
std::string run_command(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A block counts only when its "@@@@" line has arrived: "a\n@@@@\nb" gives the single block "a\n".
// Output cut off in the middle of a case therefore shows up as a block too few.
std::vector<std::string> split_blocks(const std::string& out) {
  std::vector<std::string> b;
  const std::string sep = "@@@@\n";
  std::size_t at = 0;
  while (true) {
    std::size_t k = out.find(sep, at);
    if (k == std::string::npos) break;
    b.push_back(out.substr(at, k - at));
    at = k + sep.size();
  }
  return b;
}

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t k = s.find('\n', at);
    if (k == std::string::npos) k = s.size();
    v.push_back(s.substr(at, k - at));
    at = k + 1;
  }
  return v;
}

// The numbers in this switch are the positions of the alternatives in Item: integer, double,
// logical, text, float. oracle_type and case_file use the same numbers, so a change of that order
// has to reach the three of them.
std::string show(const Item& it) {
  char buf[96];
  switch (it.index()) {
    case 0: return std::to_string(std::get<0>(it));
    case 1: {
      double v = std::get<1>(it);
      std::snprintf(buf, sizeof buf, "%.17g [%016llx]", v,
                    (unsigned long long)std::bit_cast<uint64_t>(v));
      return buf;
    }
    case 2: return std::get<2>(it) ? ".true." : ".false.";
    case 3: return "'" + std::get<3>(it) + "'";
    default: {
      float v = std::get<4>(it);
      std::snprintf(buf, sizeof buf, "%.9gf [%08x]", double(v), std::bit_cast<uint32_t>(v));
      return buf;
    }
  }
}

// One write statement: mode 'F' with a format, 'L' list-directed.  All items
// are of one type, which the oracle reads as an array.
struct Case {
  char mode;
  // Travels to the oracle on a line of its own, so it cannot hold a newline; not sent in mode 'L'.
  std::string fmt;
  std::vector<Item> items;
};

// Picks the letter that tells the oracle how to read the items. The first item decides the type;
// case_file reports a mixture.
char oracle_type(const Case& c) {
  if (c.items.empty()) return 'N';
  switch (c.items[0].index()) {
    case 0: {
      if (c.mode == 'F') return 'K';
      // List-directed output gives INTEGER*4 and INTEGER*8 different widths, so the kind matters
      // here: one value past 4 bytes, such as 12345678901, makes the whole case 'K'. With a format
      // the width comes from the descriptor, and 'K' serves for any value.
      for (const Item& it : c.items) {
        int64_t v = std::get<0>(it);
        if (v < INT32_MIN || v > INT32_MAX) return 'K';
      }
      return 'I';
    }
    case 1: return 'R';
    case 2: return 'B';
    case 3: return 'A';
    default: return 'S';
  }
}

// Builds the oracle's input. A case starts with a line of mode, type, item count and text length,
// followed by the format in mode 'F' and then one item to a line: (I5) with the item 7 becomes "F
// K 1 1", "(I5)", "7". The length is 1 for items that are not texts.
std::string case_file(const std::vector<Case>& cases) {
  std::string f;
  char buf[64];
  for (const Case& c : cases) {
    char t = oracle_type(c);
    std::size_t len = 1;
    for (const Item& it : c.items) {
      EXPECT_EQ(it.index(), c.items[0].index()) << "the oracle takes one item type per case";
      if (it.index() == 3) len = std::get<3>(it).size();
    }
    f += std::string(1, c.mode) + " " + t + " " + std::to_string(c.items.size()) + " " +
         std::to_string(len) + "\n";
    if (c.mode == 'F') f += c.fmt + "\n";
    for (const Item& it : c.items) {
      switch (it.index()) {
        case 0: f += std::to_string(std::get<0>(it)) + "\n"; break;
        // Sends the bits in hexadecimal, so that both sides format exactly the same value, with no
        // decimal conversion between and with -0.0, infinities and NaN intact. 1.0 goes as
        // 3FF0000000000000.
        case 1:
          std::snprintf(buf, sizeof buf, "%016llX\n",
                        (unsigned long long)std::bit_cast<uint64_t>(std::get<1>(it)));
          f += buf;
          break;
        case 2: f += std::get<2>(it) ? "T\n" : "F\n"; break;
        case 3:
          EXPECT_EQ(std::get<3>(it).size(), len) << "texts of one case share their length";
          f += std::get<3>(it) + "\n";
          break;
        default:
          std::snprintf(buf, sizeof buf, "%08X\n", std::bit_cast<uint32_t>(std::get<4>(it)));
          f += buf;
          break;
      }
    }
  }
  return f;
}

std::string temp_file(const std::string& tag, const std::string& text) {
  std::string path = ::testing::TempDir() + "karvo_" + tag + "_" + std::to_string(getpid()) + ".txt";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Text of a case as the runtime writes it.
std::string ours(const Case& c) {
  if (c.mode == 'L') return rt::list_directed(c.items);
  return rt::Format(c.fmt).apply(c.items);
}

// Runs the cases through gfortran and the runtime; reports each line that
// differs (the first 30 of them) and returns gfortran's blocks.
std::vector<std::string> compare(const std::vector<Case>& cases, const char* tag) {
  std::string path = temp_file(tag, case_file(cases));
  std::vector<std::string> want = split_blocks(run_command(oracle_path("fmt_write") + " " + path));
  std::remove(path.c_str());
  EXPECT_EQ(want.size(), cases.size()) << "oracle output incomplete";
  // Blocks pair with cases by position, so with another count no comparison makes sense. A caller
  // that indexes the result has to check the size itself.
  if (want.size() != cases.size()) return want;
  int bad = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    std::string got = ours(c);
    if (got == want[k]) continue;
    // Past the 30th the text is left out but the count goes on, so the last check still gives the
    // full number.
    if (++bad > 30) continue;
    std::vector<std::string> gl = split_lines(got), wl = split_lines(want[k]);
    std::string msg = std::string(c.mode == 'L' ? "list-directed" : c.fmt.c_str()) + "\n";
    // With a line per item on both sides, line i belongs to item i and the message can name the
    // value concerned; otherwise the items are listed once below.
    bool per_item = gl.size() == c.items.size() && wl.size() == c.items.size();
    for (std::size_t i = 0; i < std::max(gl.size(), wl.size()); ++i) {
      std::string g = i < gl.size() ? gl[i] : "<none>", w = i < wl.size() ? wl[i] : "<none>";
      if (g == w) continue;
      msg += "  line " + std::to_string(i + 1);
      if (per_item) msg += " item " + show(c.items[i]);
      msg += "\n    gfortran [" + w + "]\n    runtime  [" + g + "]\n";
    }
    if (!per_item) {
      msg += "  items:";
      for (const Item& it : c.items) msg += " " + show(it);
      msg += "\n";
    }
    ADD_FAILURE() << msg;
  }
  EXPECT_EQ(bad, 0) << "cases that differ from gfortran";
  return want;
}

template <class T>
std::vector<Item> items_of(const std::vector<T>& v) {
  std::vector<Item> it;
  // Naming T turns the proxies that vector<bool> hands out into plain bool before an Item is built
  // from them.
  for (const T& x : v) it.emplace_back(x);
  return it;
}

// Values for the places where formatting is delicate: signed zeros, exact binary ties (0.125 to
// two decimals), values that round up to one more digit (99.999 to two decimals gives 100.00),
// exponents of three digits (1e100), the smallest and largest doubles, infinities and NaN.
std::vector<double> interesting_reals() {
  std::vector<double> v = {
      0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.125, -0.375, 0.625, 2.5, 1.5, -2.5, 0.05, 0.1, -0.1,
      1.0 / 3, -2.0 / 3, 9.5, 99.5, 999.5, 9999.5, 99999.5, 8.5, 998.5, 9.9995, 0.99995, 0.099995,
      0.0999949999, 9999.4, 1e-5, 1e-7, 0.00049999, 0.0005, 0.0015, 1e-99, 1e-100, 1e-101,
      9.99996e99, 1e100, 1.5e300, 4.9e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
      123456.789, -123456.789, M_PI, -M_E, 1e10, 1e15, 1e16, 1e17, std::nextafter(1e17, 0.0),
      0.0999999999999, 6.02214076e23, -76.0107465155, 0.999999999, 99.999, 12.345, -0.0001,
      4e-105, 4e-110, 4e105, 5.0, -5265.0, 6285.0, kInf, -kInf, kNaN};
  return v;
}

// Works in two stages: compare sets the runtime against gfortran for whole tables, then the fmt_
// helpers are held to the lines the oracle has already produced.
TEST(FormatOracle, EachDescriptorOverATableOfValues) {
  const std::vector<double> reals = interesting_reals();
  // Widths such as F1.0 and E2.1 are too small for many of the values, and there Fortran fills the
  // field with asterisks. The P prefixes set a scale factor and SP prints plus signs.
  const std::vector<std::string> real_fmts = {
      "(F10.3)", "(F8.0)", "(F4.3)", "(F5.3)", "(F3.1)", "(F2.0)", "(F1.0)", "(F6.2)",
      "(F25.17)", "(F0.3)", "(F0.0)", "(F12.6)", "(F40.20)", "(F7.4)", "(F3.0)",
      "(E12.4)", "(E10.4)", "(E9.4)", "(E10.2)", "(E15.8)", "(E12.4E3)", "(E12.4E1)", "(E8.1)",
      "(E13.5E4)", "(E6.1)", "(E24.16)", "(E11.4)", "(E3.1)", "(E2.1)", "(E5.1E1)", "(E6.1E1)",
      "(ES12.4)", "(ES8.1)", "(ES16.8)", "(ES14.5)", "(ES10.3E3)", "(ES9.2)", "(ES7.0)", "(ES5.0E1)",
      "(D12.4)", "(D24.16)", "(D10.3)",
      "(G12.4)", "(G10.3)", "(G15.8)", "(G8.1)", "(G5.4)", "(G12.4E3)", "(G24.17)",
      "(G7.2)", "(G9.3)", "(G25.16)", "(G14.6E3)", "(G3.1)", "(G6.4)",
      "(2PF10.3)", "(-1PF10.3)", "(-3PF10.1)", "(-1PF4.0)", "(-3PF8.2)", "(-5PF9.1)", "(2PE12.4)", "(-1PE12.4)", "(1PE12.4)",
      "(3PE14.4)", "(1PG12.4)", "(2PD12.4)", "(SP,F8.3)", "(SP,E12.4)", "(SP,G12.4)",
      "(SP,ES12.4)", "(SP,F3.0)"};
  std::vector<Case> cases;
  // One case takes the whole table. The format has one data descriptor, so reversion starts a new
  // line for each value and line i belongs to reals[i], which the helper checks below depend on.
  for (const auto& f : real_fmts) cases.push_back({'F', f, items_of(reals)});
  // REAL*4 items: the G switch works in single precision.
  std::vector<float> floats;
  for (double x : reals) floats.push_back(float(x));
  // Given as float literals because a value close to a boundary in double can move when it is
  // narrowed. Most sit next to a point where rounding adds a digit; the last two are near the ends
  // of the range.
  for (float x : {0.099995f, 0.0999949f, 9999.5f, 999.95f, 0.99995f, 1e-38f, 3e38f}) floats.push_back(x);
  for (const char* f : {"(G12.4)", "(G15.8)", "(G9.3)", "(E12.4)", "(F10.3)", "(ES14.7)"})
    cases.push_back({'F', f, items_of(floats)});

  const std::vector<int64_t> ints = {0, 1, -1, 7, -12, 99, 100, 999, -999, 12345, -12345, 123456,
                                     INT32_MAX, INT32_MIN, 12345678901LL, INT64_MAX, INT64_MIN};
  for (const char* f : {"(I5)", "(I1)", "(I12)", "(I5.3)", "(I0)", "(I5.0)", "(I3.3)", "(SP,I6)",
                        "(G8.2)", "(I20)", "(I2)"})
    cases.push_back({'F', f, items_of(ints)});
  for (const char* f : {"(L1)", "(L2)", "(L5)", "(G4.1)"})
    cases.push_back({'F', f, items_of(std::vector<bool>{true, false})});
  // Five characters each, as case_file needs one length per case. Against these, (A3) cuts on the
  // right and (A8) pads on the left.
  const std::vector<std::string> texts = {"abcde", "  x  ", "xyz  ", "'q\"' "};
  for (const char* f : {"(A)", "(A3)", "(A8)", "(A1)", "(G8.2)", "(A5)"})
    cases.push_back({'F', f, items_of(texts)});

  std::vector<std::string> want = compare(cases, "descriptors");
  if (want.size() != cases.size()) return;

  // The single-descriptor helpers give the same fields.
  struct One {
    const char* fmt;
    std::string (*fn)(double);
  };
  // Each fmt here must also stand in real_fmts, since the search for it below has no end test.
  const One ones[] = {
      {"(F10.3)", [](double v) { return rt::fmt_f(v, 10, 3); }},
      {"(F0.3)", [](double v) { return rt::fmt_f(v, 0, 3); }},
      {"(E12.4)", [](double v) { return rt::fmt_e(v, 12, 4); }},
      {"(E12.4E3)", [](double v) { return rt::fmt_e(v, 12, 4, 3); }},
      {"(ES14.5)", [](double v) { return rt::fmt_es(v, 14, 5); }},
      {"(D12.4)", [](double v) { return rt::fmt_d(v, 12, 4); }},
      {"(G12.4)", [](double v) { return rt::fmt_g(v, 12, 4); }},
      {"(G14.6E3)", [](double v) { return rt::fmt_g(v, 14, 6, 3); }},
  };
  for (const One& o : ones) {
    // Finds the first case with this format. "(G12.4)" occurs again among the float cases, but the
    // double cases were pushed first, and those are the ones that match reals.
    std::size_t k = 0;
    while (cases[k].fmt != o.fmt) ++k;
    std::vector<std::string> lines = split_lines(want[k]);
    ASSERT_EQ(lines.size(), reals.size());
    for (std::size_t i = 0; i < reals.size(); ++i)
      EXPECT_EQ(o.fn(reals[i]), lines[i]) << o.fmt << " of " << show(reals[i]);
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (cases[k].fmt == "(I5.3)") {
      std::vector<std::string> lines = split_lines(want[k]);
      for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(rt::fmt_i(ints[i], 5, 3), lines[i]);
    }
    if (cases[k].fmt == "(L2)") {
      EXPECT_EQ(rt::fmt_l(false, 2), split_lines(want[k])[1]);
    }
    if (cases[k].fmt == "(A3)") {
      EXPECT_EQ(rt::fmt_a(texts[0], 3), split_lines(want[k])[0]);
    }
    if (cases[k].fmt == "(A8)") {
      EXPECT_EQ(rt::fmt_a(texts[1], 8), split_lines(want[k])[1]);
    }
  }
}

// Values that stress rounding: ties of the binary value, values next to the
// boundaries where a field gains a digit or G changes form, and numbers
// over the whole exponent range.
std::vector<double> random_reals(std::mt19937_64& g, int n) {
  // wide starts at -320, below the smallest normal double (about 2.2e-308), so case 4 reaches the
  // denormals.
  std::uniform_int_distribution<int> kind(0, 5), ex(-12, 12), wide(-320, 308), dig(1, 9);
  std::uniform_real_distribution<double> u(1.0, 10.0);
  std::vector<double> v;
  char buf[64];
  while (int(v.size()) < n) {
    double x = 0;
    switch (kind(g)) {
      case 0: x = u(g) * std::pow(10.0, ex(g)); break;
      case 1: {  // a decimal with few digits: ties of the decimal text
        std::snprintf(buf, sizeof buf, "%.*fe%d", dig(g) % 5, u(g), ex(g));
        x = std::strtod(buf, nullptr);
        break;
      }
      // An integer over a power of two is exact in binary, so real ties occur: 2001 / 8 = 250.125
      // lies midway at two decimals.
      case 2: x = double(g() % 2000001) / double(1 << (g() % 13)); break;  // binary ties
      case 3: {  // 10^k (1 - 5 10^-(d+1)) and its neighbours
        // Four from dig and 2 from ex give "0.9995e2", that is 99.95, the point where three
        // significant digits turn into 100.
        std::string s = "0." + std::string(std::size_t(dig(g) - 1), '9') + "5e" + std::to_string(ex(g));
        x = std::strtod(s.c_str(), nullptr);
        int step = int(g() % 3) - 1;
        if (step) x = std::nextafter(x, step > 0 ? kInf : 0.0);
        break;
      }
      case 4: x = u(g) * std::pow(10.0, wide(g)); break;
      default: x = std::pow(10.0, ex(g)) * (g() % 2 ? 1.0 : 0.5); break;
    }
    if (g() % 2) x = -x;
    v.push_back(x);
  }
  return v;
}

TEST(FormatOracle, RandomFieldsAgreeWithGfortran) {
  // The fixed seed lets a failing case come back on the next run.
  std::mt19937_64 g(20240611);
  std::vector<Case> cases;
  const char* kinds[] = {"F", "E", "ES", "D", "G", "G", "F"};
  for (int k = 0; k < 420; ++k) {
    std::string d = kinds[g() % 7];
    int w = 1 + int(g() % 26);
    // Decimals run from 0 to the width, at most 18: a width of 5 allows 0 to 5. Fields too narrow
    // for their digits are thus part of the mix.
    int dec = int(g() % std::size_t(std::min(w, 18) + 1));
    // E, D and G get at least one digit here; the runtime stops on (G10.0), as
    // MalformedFormatStops checks.
    if (d != "F" && d != "ES" && dec == 0) dec = 1;
    std::string f = "(" + d + std::to_string(w) + "." + std::to_string(dec);
    // D is left out because Fortran gives it no exponent width.
    if ((d == "E" || d == "G" || d == "ES") && g() % 4 == 0) f += "E" + std::to_string(1 + g() % 4);
    f += ")";
    std::vector<double> vals = random_reals(g, 24);
    if (k % 5 == 0) {
      std::vector<float> fl;
      for (double x : vals) fl.push_back(float(x));
      cases.push_back({'F', f, items_of(fl)});
    } else {
      cases.push_back({'F', f, items_of(vals)});
    }
  }
  compare(cases, "random");
}

TEST(FormatOracle, RepeatsGroupsReversionAndPositioning) {
  auto reals = [](int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) v.push_back(i * 1.25 - 3.0);
    return items_of(v);
  };
  auto ints = [](int n) {
    std::vector<int64_t> v;
    for (int i = 1; i <= n; ++i) v.push_back(i * 7 - 20);
    return items_of(v);
  };
  auto texts = [](std::vector<std::string> v) { return items_of(v); };
  // Item counts often differ from what one pass of the format takes, which reaches the rules for
  // running out and starting over. With "(I3,(I4,I5))" seven integers fill lines of 3, 2 and 2,
  // because reversion goes back to the inner group only. With no items, output runs up to the
  // first data descriptor, so "('a',I3,'b',I3,'c')" prints "a".
  const std::vector<Case> cases = {
      {'F', "(3F9.3)", reals(7)},
      {'F', "(I3,(I4,I5))", ints(7)},
      {'F', "(I3,2(I4,I5),I2)", ints(11)},
      {'F', "(2(I2,2(I3)))", ints(8)},
      {'F', "(F5.2,3(F6.1))", reals(6)},
      {'F', "(F8.3,/,(2F8.3))", reals(7)},
      {'F', "((I2))", ints(5)},
      {'F', "(2(I3,'|'))", ints(3)},
      {'F', "(I5/)", ints(2)},
      {'F', "(/)", {}},
      {'F', "(3/I3)", ints(1)},
      {'F', "(//,1X,'ENERGIA TOTALE =',F20.10,' A.U.',/,1X,'COEFFICIENTI ED ENERGIE ORBITALI')", reals(1)},
      {'F', "('a',I3,'b',I3,'c')", ints(1)},
      {'F', "('a',I3,'b',I3,'c')", ints(3)},
      {'F', "('a',I3,'b',I3,'c')", {}},
      {'F', "(1X,'ITER.',8X,'E(2)',11X,'MU')", {}},
      {'F', "(I3,:,' x',I3)", ints(1)},
      {'F', "(I3,' x',I3)", ints(1)},
      {'F', "(5HHELLO,I3)", ints(2)},
      {'F', "('it''s',I2,\"q\"\"q\")", ints(1)},
      {'F', "(A,3X)", texts({"ab"})},
      {'F', "(A,T20)", texts({"ab"})},
      {'F', "(A,T20,'x')", texts({"ab"})},
      {'F', "(A,T2,A)", texts({"abcdef", "XYZWVU"})},
      {'F', "(A,TL3,A)", texts({"abcdef", "XY    "})},
      {'F', "(A,TR3,A,1X)", texts({"abcdef", "XY    "})},
      {'F', "(T5,A,TL10,A)", texts({"XY", "ZW"})},
      {'F', "(1X,6F12.6)", reals(14)},
      {'F', "(5(1X,F15.8))", reals(12)},
      {'F', "(3X,5E15.8)", reals(7)},
      {'F', "(1X,A4)", texts({"ab", "cd", "ef"})},
      {'F', "( 2 F 8 . 3 , 1 X , e 1 2 . 4 )", reals(4)},
      {'F', "(i3,2x,i4)", ints(4)},
      {'F', "(2PF8.2,F8.2,0PF8.2,-2PE12.4,E12.4)", reals(5)},
      {'F', "(SP,3I4,SS,I4,S,I4)", ints(5)},
      {'F', "(3(F6.2,:,','))", reals(5)},
      {'F', "(2(2(I2,'-'),'|'),'end')", ints(9)},
      {'F', "(1X,A,/,(2X,A))", texts({"one", "two", "six"})},
      {'F', "(2L3,/,(L1))", items_of(std::vector<bool>{true, false, true, true})},
      {'F', "(9I4)", ints(20)},
      {'F', "(4F13.7)", items_of(std::vector<double>{1e300, -1e-300, kInf, kNaN})},
  };
  compare(cases, "control");
}

// Mixed items do not fit the input built by case_file, so fmt_mixed is run without arguments and
// brings its own copy of this table. A case added here needs its twin at the same position there.
TEST(FormatOracle, ItemsOfMixedTypes) {
  std::vector<Case> cases;
  auto F = [&](const char* f, std::vector<Item> it) { cases.push_back({'F', f, std::move(it)}); };
  auto L = [&](std::vector<Item> it) { cases.push_back({'L', "", std::move(it)}); };
  using S = std::string;
  F("(1X,A,I5,3F9.3)", {S("Atom"), int64_t(7), 1.5, -2.25, 1e3});
  F("(A, ES13.5, 1X, A)", {S("E ="), -1.23456789e-5, S("au")});
  F("(2A, I2, 3F9.4, A, I2, A, I2, A, E12.4, A, 2E11.4, A)",
    {S("C"), S("H"), int64_t(3), 0.5, -1.25, 10.0625, S(" ["), int64_t(2), S("/"), int64_t(7),
     S("] "), 6.02214076e23, S(" <"), 1.5e-300, -0.0, S(">")});
  F("(/,1X,'ORBITALE',I4,' =',I3,A,'-',I1,' ENERGIA=',F15.7,1X,A,/)",
    {int64_t(12), int64_t(4), S("B1U"), int64_t(2), -0.4567891234, S("OCC")});
  {
    // The squares take three lines: 11 behind the heading, then 11 and 3 from the group with TR32,
    // which reversion repeats.
    std::vector<Item> it = {S("SHELLS"), int64_t(25)};
    for (int i = 1; i <= 25; ++i) it.emplace_back(int64_t(i * i));
    F("(A, I5, 11I4 / (TR32, 11I4))", it);
  }
  F("(1X,'IT.',I3,' ESCF=',F20.10,' : DF=',F5.2,' DELTA=',E9.3,1X,A)",
    {int64_t(7), -76.0107465155, 0.25, 3.5e-7, S("DIIS")});
  F("(3(1X,3A,1X,'=',E16.8))", {S("X"), S("X"), S("Y"), 1.0, S("Y"), S("Y"), S("Z"), -2.5e-3,
                                 S("Z"), S("X"), S("X"), 1e10});
  F("(L2,I3,A)", {true, int64_t(5), S("q"), false, int64_t(-6), S("r")});
  F("(4G10.3)", {int64_t(7), true, S("abc"), 1.5});
  // The colon ends the output once the items are used up, so ' sep ' is not printed.
  F("(A,F8.3,:,' sep ',A)", {S("a"), 1.0});
  F("(I3,F6.2)", {int64_t(1), 1.5, int64_t(2), 2.5, int64_t(3)});
  F("(A,T12,I3,TL6,A,T3,A)", {S("abcdefghijklmno"), int64_t(42), S("XY"), S("|")});
  L({S("Energy"), -1.5, S("au"), int64_t(3), true, S("x"), S("y"), 2.5f, int64_t(12345678901LL),
     S("z")});
  L({S("a"), S("b"), int64_t(1), S("c"), S(" "), S("d")});
  L({1.0, int64_t(2), S("z"), false, true, S("T"), int64_t(-7)});
  L({S("GRAD"), 1.0, 2.0, 3.0, -1.5f, -3.0f});

  std::vector<std::string> want = split_blocks(run_command(oracle_path("fmt_mixed")));
  ASSERT_EQ(want.size(), cases.size()) << "fmt_mixed.f90 and this table must list the same cases";
  for (std::size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(ours(cases[k]), want[k]) << "case " << k + 1 << " " << cases[k].fmt;
}

TEST(ListDirectedOracle, NumbersLogicalsAndTexts) {
  std::vector<Case> cases;
  auto L = [&](std::vector<Item> it) { cases.push_back({'L', "", std::move(it)}); };
  std::vector<double> reals = interesting_reals();
  for (std::size_t i = 0; i < reals.size(); i += 5)
    L(items_of(std::vector<double>(reals.begin() + long(i), reals.begin() + long(std::min(i + 5, reals.size())))));
  std::mt19937_64 g(7);
  for (int k = 0; k < 40; ++k) L(items_of(random_reals(g, 6)));
  std::vector<float> floats;
  for (double x : reals) floats.push_back(float(x));
  for (double x : random_reals(g, 60)) floats.push_back(float(x));
  for (std::size_t i = 0; i < floats.size(); i += 6)
    L(items_of(std::vector<float>(floats.begin() + long(i), floats.begin() + long(std::min(i + 6, floats.size())))));
  // These fit 4 bytes and go as 'I'; the next line has values that do not and goes as 'K'.
  L(items_of(std::vector<int64_t>{0, 1, -1, 42, -2147483647, INT32_MIN, INT32_MAX}));
  L(items_of(std::vector<int64_t>{12345678901LL, INT64_MIN, INT64_MAX, -3000000000LL}));
  L(items_of(std::vector<bool>{true, false, false}));
  L(items_of(std::vector<std::string>{"ab", "cd", "  "}));
  L(items_of(std::vector<std::string>{"Houston, we have a problem "}));
  L({});
  compare(cases, "list");
}

// Runs f, which must stop with code 1; returns what it printed.
template <class F>
std::string stops(F f) {
  testing::internal::CaptureStdout();
  // Stays -1 when f returns without stopping, and the check on code then fails. stop flushes
  // standard output before it throws, so the message is in the captured text.
  int code = -1;
  try {
    f();
  } catch (const rt::Stop& s) {
    code = s.code();
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1) << out;
  return out;
}

TEST(Format, ItemOfTheWrongTypeStops) {
  struct Bad {
    const char* fmt;
    Item item;
    const char* says;
  };
  // The last column is a part of the message that must appear; the blank after "descriptor A "
  // makes certain that no width follows the letter.
  const Bad bad[] = {
      {"(F9.3)", int64_t(3), "item 1 is an integer, descriptor F9.3"},
      {"(I5)", 2.5, "item 1 is a real, descriptor I5"},
      {"(I5)", 2.5f, "is a real"},
      {"(L2)", int64_t(1), "is an integer, descriptor L2"},
      {"(A)", 1.0, "is a real, descriptor A "},
      {"(E12.4)", std::string("x"), "is a text, descriptor E12.4"},
      {"(A,I3)", true, "is a logical, descriptor A "},
  };
  for (const Bad& b : bad) {
    std::string out = stops([&] { rt::Format(b.fmt).apply(std::span<const Item>(&b.item, 1)); });
    EXPECT_NE(out.find(b.says), std::string::npos) << b.fmt << ": " << out;
    EXPECT_NE(out.find(b.fmt), std::string::npos) << out;
  }
  // The second item is the one named.
  std::string out = stops([] { rt::ff("(I3,I3)", 1, 2.0); });
  EXPECT_NE(out.find("item 2"), std::string::npos) << out;
}

TEST(Format, MalformedFormatStops) {
  for (const char* f : {"(F9)", "(I5", "(Q5)", "3F9.3)", "(E0.3)", "(F9.)", "('abc)", "(I5.7)",
                        "(EN12.4)", "(0I3)", "(-2X)", "(L)", "(T0)", "(3T5)"}) {
    // Braces are needed: rt::Format(f); would declare a variable named f instead of parsing. Only
    // the constructor runs, so the error has to come from parsing, before an item is seen.
    std::string out = stops([&] { rt::Format{f}; });
    EXPECT_NE(out.find("Format error"), std::string::npos) << f << ": " << out;
  }
  // Items with nothing to take them would loop for ever.
  stops([] { rt::ff("('x')", 1); });
  // After I3 takes the 1, reversion returns to ('x'), which has no place for the 2.
  stops([] { rt::ff("(I3,('x'))", 1, 2); });
  // The scale factor must leave a digit to print.
  stops([] { rt::ff("(-4PE12.4)", 1.0); });
  // Fortran allows a scale factor k with -d < k < d + 2; for d = 4 both -4 and 6 lie just outside.
  stops([] { rt::ff("(6PE12.4)", 1.0); });
  stops([] { rt::ff("(G10.0)", 1.0); });
}

TEST(Format, OneParsedFormatServesManyStatements) {
  // No state is carried from one statement to the next (scale factor, sign
  // mode, position in the format).
  rt::Format f("(SP,2PF8.2,(I4))");
  const std::vector<Item> a = {1.5, int64_t(1), int64_t(2)};
  const std::vector<Item> b = {-1.5};
  // 2P multiplies by 100 under F, SP adds the plus, and the second integer reverts to (I4) on a
  // new line.
  EXPECT_EQ(f.apply(a), " +150.00  +1\n  +2\n");
  EXPECT_EQ(f.apply(b), " -150.00\n");
  EXPECT_EQ(f.apply(a), " +150.00  +1\n  +2\n");
  std::string out = "x";
  f.append(out, b);
  EXPECT_EQ(out, "x -150.00\n");
  // Copies parse nothing again and print the same.
  rt::Format g = f;
  EXPECT_EQ(g.apply(a), f.apply(a));
  EXPECT_EQ(rt::ff("(F6.2,I3)", 1.5, 7), "  1.50  7\n");
  // Outer parentheses may be left out (gfortran would insist on them).
  EXPECT_EQ(rt::ff("F6.2,I3", 1.5, 7, 2.5), "  1.50  7\n  2.50\n");
  // The 'c' counts as a text and joins "ab" without a blank.
  EXPECT_EQ(rt::ld(1.5, 7, "ab", 'c'), "   1.5000000000000000                7 abc\n");
  std::vector<double> v = {1.0, 2.0};
  EXPECT_EQ(rt::ff("(2F4.1)", std::span<const double>(v)), " 1.0 2.0\n");
}

}  // namespace
