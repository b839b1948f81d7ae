/*
 * Runs reverse-Polish field text on a small stack of doubles, and holds the record and column
 * handling that goes with it. Rpn::eval walks the text once, sending numbers to numeral_real,
 * which uses numeral_int for the exponent, and three-letter words to match. Stack and registers
 * stay in the object, so one call can use what an earlier one left. Bad input goes to
 * RpnReport::fault, and the code after such a call relies on its not returning. On the line side,
 * read_record fills a blank-padded buffer, split_fields records 1-based columns of it, and
 * upcase_fields works on such columns.
 */
#include "runtime/rpn.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <istream>
#include <string>
#include <utility>

namespace karvo::rt {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One leading '+', then one leading '-' (so +-5 is -5 and -+5 is bad).
std::string_view take_sign(std::string_view s, bool& negative) {
  negative = false;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (!s.empty() && s.front() == '-') {
    s.remove_prefix(1);
    negative = true;
  }
  return s;
}

// Copies exactly three characters, so t must hold at least three.
constexpr RpnWord W(const char* t, RpnOp op, int reg = 0) {
  return RpnWord{{t[0], t[1], t[2], '\0'}, op, static_cast<unsigned char>(reg)};
}

// Shared by both tables so that their order cannot drift apart. The array sizes 34 and 35 must
// follow a change here, since a shorter list would leave zeroed entries whose op reads as ENT.
#define KARVO_RPN_WORDS                                                                   \
  W("ENT", RpnOp::ENT), W("EXC", RpnOp::EXC), W("CHS", RpnOp::CHS), W("SQR", RpnOp::SQR), \
      W("QUA", RpnOp::QUA), W("EXP", RpnOp::EXP), W("LOG", RpnOp::LOG),                   \
      W("TAN", RpnOp::TAN), W("COS", RpnOp::COS), W("SIN", RpnOp::SIN),                   \
      W("ATN", RpnOp::ATN), W("ACS", RpnOp::ACS), W("ASN", RpnOp::ASN),                   \
      W("POT", RpnOp::POT), W("ST0", RpnOp::ST, 0), W("ST1", RpnOp::ST, 1),               \
      W("ST2", RpnOp::ST, 2), W("ST3", RpnOp::ST, 3), W("ST4", RpnOp::ST, 4),             \
      W("ST5", RpnOp::ST, 5), W("ST6", RpnOp::ST, 6), W("ST7", RpnOp::ST, 7),             \
      W("ST8", RpnOp::ST, 8), W("ST9", RpnOp::ST, 9), W("RC0", RpnOp::RC, 0),             \
      W("RC1", RpnOp::RC, 1), W("RC2", RpnOp::RC, 2), W("RC3", RpnOp::RC, 3),             \
      W("RC4", RpnOp::RC, 4), W("RC5", RpnOp::RC, 5), W("RC6", RpnOp::RC, 6),             \
      W("RC7", RpnOp::RC, 7), W("RC8", RpnOp::RC, 8), W("RC9", RpnOp::RC, 9)

}  // namespace

const std::array<RpnWord, 34> RPN_OPS = {KARVO_RPN_WORDS};
const std::array<RpnWord, 35> RPN_OPS_ANALYSIS = {W("'NT", RpnOp::ENT), KARVO_RPN_WORDS};

#undef KARVO_RPN_WORDS

const char* rpn_reason(RpnFault f) {
  switch (f) {
    case RpnFault::CarattereNonRiconosciuto: return "CARATTERE NON RICONOSCIUTO";
    case RpnFault::EsponenteMancante: return "ESPONENTE MANCANTE";
    case RpnFault::SegnoIsolato: return "SEGNO ISOLATO";
    case RpnFault::PuntoVietato: return "PUNTO VIETATO";
    case RpnFault::CarattereVietato: return "CARATTERE VIETATO";
    case RpnFault::PuntoIsolato: return "PUNTO ISOLATO";
    case RpnFault::IniziaConEoD: return "INIZIA CON E O D";
    case RpnFault::NonHaEsponente: return "NON HA ESPONENTE";
  }
  return "";
}

// Written as an exclusion, so a fault added to the enum counts as a converter's unless it is named
// here.
bool raised_by_converter(RpnFault f) {
  return f != RpnFault::CarattereNonRiconosciuto && f != RpnFault::EsponenteMancante;
}

double powi(double x, int m) {
  // Negated as unsigned because -INT_MIN does not fit an int.
  unsigned n = m < 0 ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
  double y = (n % 2) ? x : 1.0;
  // Goes through the bits of n, squaring x at each step: for 10**5 (binary 101) y starts at 10, x
  // becomes 100 and then 10000, and the last bit makes y 100000.
  while (n >>= 1) {
    x = x * x;
    if (n % 2) y = y * x;
  }
  return m < 0 ? 1.0 / y : y;
}

int32_t numeral_int(std::string_view s, RpnReport& rep) {
  bool negative;
  s = take_sign(s, negative);
  if (s.empty()) rep.fault(RpnFault::SegnoIsolato);
  if (s.find('.') != std::string_view::npos) rep.fault(RpnFault::PuntoVietato);
  // 4-byte arithmetic; past its range the result is undefined, wrapping keeps it defined.
  uint32_t sum = 0, power = 1;
  // Runs from the units up: "-12" sums 2 * 1 and 1 * 10, then negates. "4294967297" wraps to 1.
  for (std::size_t i = s.size(); i-- > 0;) {
    if (!is_digit(s[i])) rep.fault(RpnFault::CarattereVietato);
    sum += static_cast<uint32_t>(s[i] - '0') * power;
    power *= 10u;
  }
  return static_cast<int32_t>(negative ? 0u - sum : sum);
}

double numeral_real(std::string_view s, RpnReport& rep, NumeralRules rules) {
  std::string_view mantissa = s, exponent;
  bool has_exponent = false;
  const std::size_t e = s.find_first_of("ED");
  if (e != std::string_view::npos) {
    // Tested before the trailing letter, so that a lone "E" reports this reason.
    if (e == 0) rep.fault(RpnFault::IniziaConEoD);
    if (e == s.size() - 1) rep.fault(RpnFault::NonHaEsponente);
    mantissa = s.substr(0, e);
    exponent = s.substr(e + 1);
    has_exponent = true;
  }
  int n = 0;
  if (has_exponent && rules.exponent_first) n = numeral_int(exponent, rep);

  bool negative;
  mantissa = take_sign(mantissa, negative);
  if (mantissa.empty()) rep.fault(RpnFault::SegnoIsolato);
  const std::size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : mantissa.substr(dot + 1);
  if (whole.empty() && fraction.empty()) rep.fault(RpnFault::PuntoIsolato);

  // The order of these additions and the rounded powers of ten settle the last bits of the result,
  // which strtod might round otherwise. "12.5" is 2 * 1 + 1 * 10 + 5 * 0.1.
  double sum = 0.0;
  int k = 0;
  for (std::size_t i = whole.size(); i-- > 0; ++k) {
    if (!is_digit(whole[i])) rep.fault(RpnFault::CarattereVietato);
    sum += (whole[i] - '0') * powi(10.0, k);
  }
  k = 1;
  for (char c : fraction) {
    // A second point ends up in the fraction and is refused here: "1.2.3" gives CarattereVietato.
    if (!is_digit(c)) rep.fault(RpnFault::CarattereVietato);
    sum += (c - '0') * powi(10.0, -k);
    ++k;
  }
  if (has_exponent && !rules.exponent_first) n = numeral_int(exponent, rep);
  return sum * powi(10.0, n) * (negative ? -1.0 : 1.0);
}

Rpn::Rpn(int depth, std::span<const RpnWord> words, NumeralRules rules)
    : depth_(std::clamp(depth, 2, MAX_DEPTH)), words_(words), rules_(rules) {}

int32_t Rpn::to_int(double x) {
  // The small push absorbs rounding error: 2.9999999 becomes 3.0000009 and gives 3, whereas 2.9
  // gives 2.
  const double y = std::trunc(x >= 0.0 ? x + 0.000001 : x - 0.000001);
  // Written so that NaN fails the test too; casting a value out of range would be undefined.
  if (!(y >= -2147483648.0 && y <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(y);
}

void Rpn::lift() {
  // Copies from the deep end so that no cell is overwritten before it is read. X stays in place as
  // well as going to Y, and the deepest value is lost.
  for (int i = depth_ - 1; i >= 1; --i) s_[i] = s_[i - 1];
}

// The top cell keeps its value, so it is copied down as the stack empties.
void Rpn::drop() {
  for (int i = 1; i + 1 < depth_; ++i) s_[i] = s_[i + 1];
}

const RpnWord* Rpn::match(std::string_view three) const {
  for (const RpnWord& w : words_)
    if (three == std::string_view(w.text, 3)) return &w;
  return nullptr;
}

double Rpn::eval(std::string_view t, RpnReport& rep) {
  // Degrees to radians: atan(1) is pi/4, and pi/4 over 45 is pi/180.
  const double deg = std::atan(1.0) / 45.0;
  const std::size_t n = t.size();
  double& x = s_[0];
  double& y = s_[1];
  std::size_t p = 0;
  while (p < n) {
    const char c = t[p];
    const bool sign_or_point = c == '+' || c == '-' || c == '.';
    // A sign belongs to a number only when a digit or point follows. "5ENT3-" ends in a
    // subtraction and gives 2, but "5ENT3-1" loads -1 over the 3.
    if (is_digit(c) || (sign_or_point && p + 1 < n && (is_digit(t[p + 1]) || t[p + 1] == '.'))) {
      std::size_t last = p;
      while (last + 1 < n) {
        const char d = t[last + 1];
        if (is_digit(d) || d == '.') {
          ++last;
          continue;
        }
        if (d == 'E' || d == 'D') {
          // Stops here for a letter at the end of the text, which also keeps t[last + 2] in range.
          if (last + 1 == n - 1) rep.fault(RpnFault::EsponenteMancante);
          const char after = t[last + 2];
          if (after == '+' || after == '-' || is_digit(after)) {
            last += 2;
            continue;
          }
        }
        break;  // 2EXP: the number ends before the letter
      }
      // Overwrites X without lifting the stack; keeping the old X takes an ENT.
      x = numeral_real(t.substr(p, last - p + 1), rep, rules_);
      p = last + 1;
      continue;
    }
    switch (c) {
      // The older operand is on the left: "8ENT2/" gives 4. drop comes after the arithmetic, since
      // it replaces Y.
      case '+': x = y + x; drop(); ++p; continue;
      case '-': x = y - x; drop(); ++p; continue;
      case '*': x = y * x; drop(); ++p; continue;
      case '/': x = y / x; drop(); ++p; continue;
      case '_': ++p; continue;
      default: break;
    }
    const RpnWord* w = p + 3 <= n ? match(t.substr(p, 3)) : nullptr;
    if (!w) rep.fault(RpnFault::CarattereNonRiconosciuto);
    switch (w->op) {
      case RpnOp::ENT: lift(); break;
      case RpnOp::EXC: std::swap(x, y); break;
      case RpnOp::CHS: x = -x; break;
      case RpnOp::SQR: x = std::sqrt(x); break;
      case RpnOp::QUA: x = x * x; break;
      case RpnOp::EXP: x = std::exp(x); break;
      case RpnOp::LOG: x = std::log(x); break;
      case RpnOp::TAN: x = std::tan(x * deg); break;
      case RpnOp::COS: x = std::cos(x * deg); break;
      case RpnOp::SIN: x = std::sin(x * deg); break;
      case RpnOp::ATN: x = std::atan(x) / deg; break;
      case RpnOp::ACS: x = std::acos(x) / deg; break;
      case RpnOp::ASN: x = std::asin(x) / deg; break;
      // X is the base and Y the exponent: "3ENT2POT" gives 2**3 = 8.
      case RpnOp::POT: x = std::pow(x, y); drop(); break;
      case RpnOp::ST: mem_[w->reg] = x; break;
      case RpnOp::RC: x = mem_[w->reg]; break;
    }
    p += 3;
  }
  return x;
}

namespace {
bool read_record_unchecked(std::istream& in, std::span<char> line);
}

// A stream whose reads fail (a directory opened as a file) ends like a file
// at its end, with badbit set: the exception of its buffer never gets out.
bool read_record(std::istream& in, std::span<char> line) {
  try {
    return read_record_unchecked(in, line);
  } catch (const std::exception&) {
    try {
      in.setstate(std::ios::badbit | std::ios::failbit);
    } catch (const std::exception&) {
      // A stream that throws on its state is left as it is.
    }
    return false;
  }
}

namespace {
bool read_record_unchecked(std::istream& in, std::span<char> line) {
  using T = std::char_traits<char>;
  std::streambuf* sb = in.rdbuf();
  // eofbit alone is enough to refuse, so the call after an unterminated last record ends here.
  if (!sb || !in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  int c = sb->sbumpc();
  if (c == T::eof()) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  std::size_t n = 0;
  for (;;) {
    if (c == '\n') break;
    if (c == '\r') {  // CR, or CR LF, ends a record as in gfortran
      const int d = sb->sgetc();
      if (d == '\n') sb->sbumpc();
      if (d == T::eof()) in.setstate(std::ios::eofbit);
      break;
    }
    if (n < line.size()) line[n++] = T::to_char_type(c);
    c = sb->sbumpc();
    if (c == T::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
  }
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(n), line.end(), ' ');
  return true;
}
}  // namespace

int split_fields(std::string_view line, bool commas_separate, std::span<int> first,
                 std::span<int> last) {
  auto sep = [commas_separate](char c) { return c == ' ' || (commas_separate && c == ','); };
  const std::size_t room = std::min(first.size(), last.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size() && n < room; ++i) {
    if (sep(line[i])) continue;
    std::size_t j = i;
    while (j + 1 < line.size() && !sep(line[j + 1])) ++j;
    // With commas separating, "AB  C,D" gives 1-2, 5-5 and 7-7; without, the second field is 5-7.
    // A run of separators makes no empty field.
    first[n] = static_cast<int>(i + 1);
    last[n] = static_cast<int>(j + 1);
    ++n;
    i = j;
  }
  return static_cast<int>(n);
}

void upcase_fields(std::span<char> line, std::span<const int> first, std::span<const int> last,
                   int n) {
  // Checks nothing: the columns must lie within line, and n within both tables.
  for (int k = 0; k < n; ++k)
    for (int col = first[k]; col <= last[k]; ++col) {
      char& c = line[static_cast<std::size_t>(col - 1)];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
}

}  // namespace karvo::rt
