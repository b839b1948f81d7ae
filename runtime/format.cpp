// The number layouts follow libgfortran's write_float.def step by step
// (digit strings from an exactly rounding printf, leading zero only where the
// width leaves room, the floating-point thresholds of G), because gfortran's
// output is the reference byte for byte.
#include "runtime/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "runtime/stop.h"

namespace karvo::rt {

namespace {

// The order matters: is_data tests for kinds up to kA, and descriptor_text uses the first eight
// values as an index into its table of names. A new data descriptor must go before kX and into
// that table at the same place.
enum Kind : uint8_t {
  kI, kF, kE, kES, kD, kG, kL, kA,  // data descriptors
  kX, kT, kTL, kTR, kSlash, kLit, kColon, kP, kSignS, kSignSP, kSignSS,
  kOpen, kClose
};

// append keeps its group stack in an array of this size without a check of its own; it relies on
// parse refusing deeper nesting.
constexpr int kMaxDepth = 32;
constexpr int kMaxField = 100000;

bool is_data(uint8_t k) { return k <= kA; }

// ---------------------------------------------------------------------------
// Digit strings

// Scratch for digit strings; grows to the largest field ever asked for.
thread_local std::string t_digits;

// The pointer is good only until the next call, which may move or overwrite the buffer. sci_digits
// copies its digits out, while fixed_digits returns a pointer into the buffer, so put_real must
// finish with fd before it asks for digits again.
char* digit_buffer(std::size_t n) {
  if (t_digits.size() < n) t_digits.resize(n);
  return t_digits.data();
}

// a >= 0, finite: nsig >= 1 significant digits rounded as printf rounds (the
// exact binary value, ties to even).  Writes the digits to dig and returns x
// with a = d.ddd * 10^x (x = 0 for zero).
int sci_digits(double a, int nsig, char* dig) {
  // The 16 spare characters hold the point, the letter e, its sign and the exponent digits. For
  // 1234.5 with nsig = 3 the text is 1.23e+03, so dig receives 123 and 3 is returned.
  char* buf = digit_buffer(std::size_t(nsig) + 16);
  auto r = std::to_chars(buf, buf + nsig + 16, a, std::chars_format::scientific, nsig - 1);
  const char* p = buf;
  dig[0] = *p++;
  int n = 1;
  if (*p == '.') {
    ++p;
    while (*p != 'e') dig[n++] = *p++;
  }
  ++p;  // 'e'
  int x = 0;
  // std::from_chars accepts a leading minus but no plus, so a plus is stepped over first.
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, x);
  return x;
}

// a >= 0, finite, a < 10^(maxint): a rounded to prec decimals.  Returns the
// number of integer digits written to dig (at least 1), followed by the prec
// decimals.
int fixed_digits(double a, int prec, int maxint, char*& dig) {
  std::size_t cap = std::size_t(maxint) + std::size_t(prec) + 8;
  // One buffer serves twice: the first half takes the printed text, the second the same digits
  // without the point. 12.5 with one decimal becomes 125 with nint = 2. The halves must not
  // overlap, so maxint has to be a true upper bound for the integer digits.
  char* buf = digit_buffer(2 * cap);
  auto r = std::to_chars(buf, buf + cap, a, std::chars_format::fixed, prec);
  char* out = buf + cap;
  int nint = 0, n = 0;
  for (const char* p = buf; p != r.ptr; ++p) {
    if (*p == '.') { nint = n; continue; }
    out[n++] = *p;
  }
  // With no decimals std::to_chars writes no point, so the loop has not set nint.
  if (prec == 0) nint = n;
  dig = out;
  return nint;
}

// ---------------------------------------------------------------------------
// Number fields

void stars(std::string& o, int w) { o.append(std::size_t(std::max(w, 1)), '*'); }

// m is the least number of digits, or -1 for none, and w = 0 takes the width the number needs.
// I6.3 of -7 has one digit, two filling zeros and a sign, which leaves two blanks before -007.
// With m = 0 a zero shows as blanks only.
void put_int(std::string& o, int64_t v, int w, int m, bool plus) {
  if (m == 0 && v == 0) {
    o.append(std::size_t(std::max(w, 1)), ' ');
    return;
  }
  // The negation is done in unsigned arithmetic, because the lowest int64_t has no positive
  // counterpart and negating it as signed would overflow.
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  int digits = int(r.ptr - buf);
  int nsign = (v < 0 || plus) ? 1 : 0;
  int nzero = m > digits ? m - digits : 0;
  if (w == 0) w = std::max(m, digits) + nsign;
  int nblank = w - (nsign + nzero + digits);
  if (nblank < 0) {
    stars(o, w);
    return;
  }
  o.append(std::size_t(nblank), ' ');
  if (nsign) o.push_back(v < 0 ? '-' : '+');
  o.append(std::size_t(nzero), '0');
  o.append(buf, std::size_t(digits));
}

// The long word is used only where it fits together with its sign: minus infinity gives -Infinity
// in 9 columns but four blanks and -Inf in 8. In 3 columns a negative infinity becomes stars,
// while an optional plus is just dropped. NaN shows no sign.
void put_infnan(std::string& o, bool nan, bool neg, int w, bool plus) {
  bool sign = neg || plus;
  int nb = w;
  if (nb == 0) nb = nan ? 3 : (sign ? 4 : 3);
  if (nb < 3) {
    stars(o, nb);
    return;
  }
  std::size_t at = o.size();
  o.append(std::size_t(nb), ' ');
  char* p = o.data() + at;
  if (nan) {
    std::memcpy(p + nb - 3, "NaN", 3);
    return;
  }
  if (neg && nb == 3) {
    std::memset(p, '*', 3);
    return;
  }
  int mark = sign ? 8 : 7;
  if (nb > mark)
    std::memcpy(p + nb - 8, "Infinity", 8);
  else
    std::memcpy(p + nb - 3, "Inf", 3);
  if (sign) {
    char fin = neg ? '-' : '+';
    if (nb < 9 && nb > 3)
      p[nb - 4] = fin;
    else if (nb > 8)
      p[nb - 9] = fin;
  }
}

enum class Real : uint8_t { F, E, ES, D };

// Repeated multiplication makes the higher powers slightly inexact, so put_real allows a digit of
// margin when it compares with them. The last entry is 10^308, the largest power of ten a double
// holds.
const auto kPow10 = [] {
  std::array<double, 309> t{};
  double x = 1;
  for (double& v : t) v = x, x *= 10;
  return t;
}();

// gfortran prints the digits into a buffer sized from the field, which for
// narrow exponent forms holds only `room` digits of the exponent: the rest is
// cut off before the exponent is read back (E5.1E1 of 4e-105 gives .4E-9).
int cut_exponent(int x, int room) {
  int ax = x < 0 ? -x : x;
  // An exponent counts as at least two digits because it is printed that way: 7 stands as 07, and
  // with room for one digit only the 0 is left.
  int nd = ax >= 100 ? 3 : 2;
  if (nd <= room) return x;
  if (room <= 0) return 0;
  for (int i = room; i < nd; ++i) ax /= 10;
  return x < 0 ? -ax : ax;
}

// Fw.d, Ew.d[Ee], ESw.d[Ee], Dw.d of a finite value with scale factor p;
// room: exponent digits that gfortran's digit buffer holds.
void put_real(std::string& o, double v, Real ft, int w, int d, int e, int p, bool plus,
              int room = 3) {
  // Both branches reduce the value to the same parts: nbefore digits, the point, nzero zeros,
  // nafter digits and perhaps an exponent. The shared tail then computes the blanks and writes
  // them. std::signbit is used instead of a comparison so that -0.0 keeps its minus.
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  const char* dig = nullptr;
  int nbefore = 0, nzero = 0, nafter = 0, ex = 0;
  char expchar = 0;
  thread_local std::string t_sig;

  if (ft == Real::F) {
    // A value that cannot fit w columns is not expanded at all.
    // (With a margin of one digit for the inexact powers of ten.)
    int lim = w - p + 1;
    // lim below 308 keeps the index lim + 1 inside kPow10. With w = 0 there is no bound, since the
    // field grows with the value.
    bool bounded = w > 0 && lim >= 0 && lim < 308;
    if (bounded && a >= kPow10[std::size_t(lim + 1)]) {
      stars(o, w);
      return;
    }
    // A value below 10^(lim+1) can round up to lim + 2 digits. Without a bound the largest finite
    // double has 309 integer digits, so 310 is enough.
    int maxint = (bounded ? lim + 2 : 310) + std::max(p, 0);
    char* fd = nullptr;
    int nint;
    // Showing a * 10^p with d decimals takes d + p decimals of a itself. For 2P,F8.2 of 1.5 that
    // is four: the digits are 15000, the point moves from after place 1 to after place 3, and the
    // field reads 150.00.
    int prec = d + p;
    if (prec >= 0) {
      nint = fixed_digits(a, prec, maxint, fd);
    } else {
      // Rounding left of the point (large negative scale factor): gfortran
      // rounds a digit string with 20 guard digits itself, ties to even.
      int guard = std::max(prec + 20, 0);
      nint = fixed_digits(a, guard, maxint, fd);
      int len = nint + guard;
      // Example with -2P,F6.1, where prec is -1: 125 keeps two digits and the 5 behind them is an
      // exact tie, so the even 2 stays and 1.2 is shown. 135 has the odd 3 before its tie and
      // gives 1.4. A negative keep means that the value lies wholly below the last place and
      // becomes zero.
      int keep = nint + prec;  // digits that survive
      bool up = false;
      if (keep >= 0 && fd[keep] >= '5') {
        up = true;
        if (fd[keep] == '5') {
          bool tie = true;
          for (int i = keep + 1; i < len; ++i) tie = tie && fd[i] == '0';
          if (tie) up = keep > 0 && (fd[keep - 1] - '0') % 2 == 1;
        }
      }
      if (keep < 0) keep = 0;
      std::memset(fd + keep, '0', std::size_t(len - keep));
      if (up) {
        // The carry runs left through the nines. If it leaves the first digit, the string moves
        // one place right and gains a 1, so the integer part is one digit longer: 995 in the same
        // format becomes 1000 and shows as 10.0.
        int i = keep - 1;
        while (i >= 0 && fd[i] == '9') fd[i--] = '0';
        if (i >= 0) {
          ++fd[i];
        } else {
          std::memmove(fd + 1, fd, std::size_t(len));
          fd[0] = '1';
          ++nint;
        }
      }
      prec = guard;
    }
    // fd: nint integer digits then prec decimals of a; show a * 10^p with d
    // decimals: the point moves p places right.
    int len = nint + prec;
    int point = nint + p;
    t_sig.clear();
    // A negative point means that zeros belong between the point and the first digit. -3P,F8.5 of
    // 1.5 has digits 150 and point = -2, so two zeros go in front and the result is 0.00150.
    if (point < 0) {
      t_sig.append(std::size_t(-point), '0');
      t_sig.append(fd, std::size_t(len));
      point = 0;
    } else {
      t_sig.append(fd, std::size_t(len));
    }
    t_sig.resize(std::size_t(point + d), '0');
    const char* s = t_sig.data();
    int lead = 0;
    while (lead < point && s[lead] == '0') ++lead;
    dig = s + lead;
    nbefore = point - lead;
    nafter = d;
  } else {
    bool zero = a == 0;
    int nsig;
    if (ft == Real::ES) {
      nsig = d + 1;
    } else {
      // Beyond these limits no significant digit would be left, or the scale factor would ask for
      // more digits before the point than the d + 1 that are produced.
      if ((p <= 0 && -p >= d) || p > d + 1) {
        std::printf(" Format error: scale factor %dP out of range for %c%d.%d\n", p,
                    ft == Real::D ? 'D' : 'E', w, d);
        stop(1);
      }
      // p moves digits across the point and the exponent makes up for it. For 1234 with d = 3, p =
      // 0 gives .123E+04, p = 1 gives 1.234E+03 with one digit more, and p = -1 gives .012E+05
      // with one digit less.
      nsig = p < 0 ? d + p : (p == 0 ? d : d + 1);
    }
    t_sig.resize(std::size_t(nsig));
    int x = cut_exponent(sci_digits(a, nsig, t_sig.data()), room);
    dig = t_sig.data();
    if (ft == Real::ES) {
      ex = x;
      nbefore = 1;
      nafter = d;
      expchar = 'E';
    } else {
      ex = x + 1;
      if (!zero) ex -= p;
      if (p < 0) {
        nzero = -p;
        nafter = d + p;
      } else if (p > 0) {
        nbefore = p;
        nafter = d - p + 1;
      } else {
        nafter = d;
      }
      expchar = ft == Real::D ? 'D' : 'E';
    }
    if (zero) ex = 0;
  }

  // Exponent field.
  int edigits = 0;
  if (expchar) {
    int ae = ex < 0 ? -ex : ex;
    int nd = 1;
    for (int i = ae; i >= 10; i /= 10) ++nd;
    // Without an explicit exponent width the field stays four columns wide: a three-digit exponent
    // takes the place of the letter, so 1e-120 in E12.4 reads 0.1000-119. With an explicit width a
    // longer exponent sets edigits to -1, which turns the field into stars.
    if (e < 0) {
      if (ae > 999) {
        edigits = -1;
      } else {
        edigits = 4;
        if (ae > 99) expchar = ' ';
      }
    } else {
      edigits = nd > e ? -1 : e + 2;
    }
  }

  char sign = neg ? '-' : (plus ? '+' : 0);
  if (w <= 0) {
    // F0.d: the width the value needs, without the optional leading zero.
    w = nbefore + nzero + nafter + (sign ? 2 : 1) + (nbefore == 0 && d == 0 ? 1 : 0);
  }
  int nblanks = w - (nbefore + nzero + nafter + 1 + edigits) - (sign ? 1 : 0);
  // The zero before the point is written only if a column is free: 0.25 gives 0.25 in F4.2 but .25
  // in F3.2.
  bool leadzero = nbefore == 0 && nblanks > 0;
  if (leadzero) --nblanks;
  if (nblanks < 0 || edigits == -1 || w == 1 || (w == 2 && sign)) {
    stars(o, w);
    return;
  }
  o.append(std::size_t(nblanks), ' ');
  if (sign) o.push_back(sign);
  if (leadzero) o.push_back('0');
  o.append(dig, std::size_t(nbefore));
  o.push_back('.');
  o.append(std::size_t(nzero), '0');
  o.append(dig + nbefore, std::size_t(nafter));
  if (expchar) {
    int ae = ex < 0 ? -ex : ex;
    if (expchar != ' ') o.push_back(expchar);
    o.push_back(ex < 0 ? '-' : '+');
    char eb[8];
    int n = edigits - 2 + (expchar == ' ' ? 1 : 0);
    for (int i = n - 1; i >= 0; --i, ae /= 10) eb[i] = char('0' + ae % 10);
    o.append(eb, std::size_t(n));
  }
}

template <class T>
T calc_exp(int d) {
  T r = 1;
  for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
  return d >= 0 ? r : T(1) / r;
}

// Gw.d[Ee] of a real, in the item's own precision T.  comp_d is 1 for
// list-directed output, whose E form carries one digit less.
template <class T>
void put_g(std::string& o, T v, int w, int d, int e, int p, bool plus, int comp_d) {
  if (!std::isfinite(v)) {
    put_infnan(o, std::isnan(v), std::signbit(v), w, plus);
    return;
  }
  T m = std::fabs(v);
  // Like gfortran, the choice of form uses thresholds computed in T.
  const T r = T(0.5);
  const T exp_d = calc_exp<T>(d);
  const T r_sc = T(1) - r / exp_d;
  // Reading temp back from a volatile makes the comparisons use a value rounded to T rather than a
  // wider intermediate.
  volatile T temp = T(0.1 * r_sc);
  // The exponent form is chosen when the value, rounded to d digits, would fall below 0.1 or reach
  // 10^d. Zero is kept out by m > 0 and takes the fixed form unless d is 0.
  if ((m > 0 && (m < temp || r >= exp_d - m)) || d == 0) {
    put_real(o, double(v), Real::E, w, d - comp_d, e, p, plus, comp_d ? 3 : w - 2);
    return;
  }
  int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
  // This bisection finds the decade of m, and each place to the left of the point costs one
  // decimal. G12.4 of 3.14159 ends with mid = 2, so nd = 3 and the value is written as F8.3
  // followed by four blanks.
  while (low <= high) {
    mid = (low + high) / 2;
    temp = calc_exp<T>(mid - 1) * r_sc;
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  // The blanks stand where the exponent would be, so both forms of G line up. The scale factor is
  // passed as 0 to the fixed form because it applies to the exponent form alone.
  int npad = e <= 0 ? 4 : e + 2;
  if (npad >= w) npad = w - 1;
  int nd = m == 0 ? d - 1 : -(mid - d - 1);
  std::size_t at = o.size();
  put_real(o, double(v), Real::F, w - npad, nd, -1, 0, plus);
  if (o[at] == '*')
    o.append(std::size_t(npad), '*');  // the whole field overflows
  else
    o.append(std::size_t(npad), ' ');
}

void put_real_item(std::string& o, double v, Real ft, int w, int d, int e, int p, bool plus) {
  // Infinities and NaN must be turned aside here: put_real takes its digits from printed text and
  // would read letters as digits.
  if (!std::isfinite(v))
    put_infnan(o, std::isnan(v), std::signbit(v), w, plus);
  else
    put_real(o, v, ft, w, d, e, p, plus, w - 3);
}

void put_l(std::string& o, bool v, int w) {
  if (w > 1) o.append(std::size_t(w - 1), ' ');
  o.push_back(v ? 'T' : 'F');
}

// A negative w means that no width was given, so the text is written whole. A narrow field keeps
// the left end and a wide one pads on the left: A3 of ABCDE gives ABC, A7 gives two blanks and
// ABCDE.
void put_a(std::string& o, std::string_view s, int w) {
  if (w < 0) {
    o.append(s);
  } else if (std::size_t(w) <= s.size()) {
    o.append(s.substr(0, std::size_t(w)));
  } else {
    o.append(std::size_t(w) - s.size(), ' ');
    o.append(s);
  }
}

// ---------------------------------------------------------------------------
// Writing records

// The current record lives at the end of out; pos is the column where the
// next field goes (after T, TL, TR, X it may lie before or past the end).
struct Record {
  std::string& out;
  std::size_t start;
  std::size_t pos = 0;

  void put(const char* s, std::size_t n) {
    std::size_t at = start + pos;
    // Blanks are filled in only when something is written behind them, so a trailing X or T leaves
    // none in the record. Text already there is overwritten in place: ABC, then T2 and X as a
    // literal, gives AXC.
    if (at > out.size()) out.append(at - out.size(), ' ');
    std::size_t over = std::min(n, out.size() - at);
    std::memcpy(out.data() + at, s, over);
    out.append(s + over, n - over);
    pos += n;
  }
  void end() {
    out.push_back('\n');
    start = out.size();
    pos = 0;
  }
};

// The slots of Item are 0 integer, 1 double, 2 logical, 3 text and 4 float. put_item and
// list_directed rely on the same order.
const char* type_name(const Item& it) {
  switch (it.index()) {
    case 0: return "an integer";
    case 1: case 4: return "a real";
    case 2: return "a logical";
    default: return "a text";
  }
}

std::string descriptor_text(const Format::Node& n) {
  static const char* const names[] = {"I", "F", "E", "ES", "D", "G", "L", "A"};
  std::string s = names[n.kind];
  if (n.kind == kA && n.w < 0) return s;
  s += std::to_string(n.w);
  if (n.d >= 0 && n.kind != kL && n.kind != kA) s += "." + std::to_string(n.d);
  if (n.e >= 0) s += "E" + std::to_string(n.e);
  return s;
}

[[noreturn]] void wrong_item(const std::string& fmt, const Format::Node& n, std::size_t k,
                             const Item& it) {
  std::printf(" Format error: item %zu is %s, descriptor %s of %s does not take it\n", k + 1,
              type_name(it), descriptor_text(n).c_str(), fmt.c_str());
  stop(1);
}

// Formats one item under data descriptor n into o.
void put_item(std::string& o, const std::string& fmt, const Format::Node& n, std::size_t k,
              const Item& it, int p, bool plus) {
  // Values are not converted between types: an integer under F stops the program, and only G takes
  // all five slots. A float is widened to double for F, E, ES and D, but under G it stays a float
  // so that the choice of form is made in single precision.
  switch (n.kind) {
    case kI:
      if (it.index() != 0) wrong_item(fmt, n, k, it);
      put_int(o, std::get<0>(it), n.w, n.d, plus);
      return;
    case kF: case kE: case kES: case kD: {
      double v;
      if (it.index() == 1) v = std::get<1>(it);
      else if (it.index() == 4) v = std::get<4>(it);
      else wrong_item(fmt, n, k, it);
      Real ft = n.kind == kF ? Real::F : n.kind == kE ? Real::E : n.kind == kES ? Real::ES : Real::D;
      put_real_item(o, v, ft, n.w, n.d, n.e, p, plus);
      return;
    }
    case kG:
      switch (it.index()) {
        case 0: put_int(o, std::get<0>(it), n.w, -1, plus); return;
        case 1: put_g<double>(o, std::get<1>(it), n.w, n.d, n.e, p, plus, 0); return;
        case 2: put_l(o, std::get<2>(it), n.w); return;
        case 3: put_a(o, std::get<3>(it), n.w); return;
        default: put_g<float>(o, std::get<4>(it), n.w, n.d, n.e, p, plus, 0); return;
      }
    case kL:
      if (it.index() != 2) wrong_item(fmt, n, k, it);
      put_l(o, std::get<2>(it), n.w);
      return;
    default:  // kA
      if (it.index() != 3) wrong_item(fmt, n, k, it);
      put_a(o, std::get<3>(it), n.w);
      return;
  }
}

// ---------------------------------------------------------------------------
// Parsing

char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// peek skips blanks, returns the next character in upper case and leaves it unread; '\0' marks the
// end. Quoted and H texts are read from s directly instead, so their blanks and case survive.
struct Parser {
  std::string_view s;
  std::size_t i = 0;

  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  char peek() {
    blanks();
    return i < s.size() ? up(s[i]) : '\0';
  }
  bool digit() {
    blanks();
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
  }
  // Unsigned number, or -1 when there is none.
  int number() {
    if (!digit()) return -1;
    long v = 0;
    while (true) {
      blanks();
      if (i >= s.size() || s[i] < '0' || s[i] > '9') break;
      v = v * 10 + (s[i++] - '0');
      // The clamp keeps v from overflowing on a long run of digits and still leaves it above the
      // limit, so parse can refuse the count. Blanks between digits are skipped, so 1 0X means
      // 10X.
      if (v > kMaxField) v = kMaxField + 1;
    }
    return int(v);
  }
};

// is_transparent here, together with std::equal_to<>, lets cached look up a string_view without
// building a std::string first.
struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Each thread parses a given format text once and then reuses the result. The reference holds only
// until a later call empties the map, so callers must use it at once and not store it.
const Format& cached(std::string_view fmt) {
  thread_local std::unordered_map<std::string, Format, Hash, std::equal_to<>> cache;
  auto it = cache.find(fmt);
  if (it != cache.end()) return it->second;
  if (cache.size() > 1024) cache.clear();
  return cache.emplace(std::string(fmt), Format(fmt)).first->second;
}

}  // namespace

// ---------------------------------------------------------------------------

Format::Format(std::string_view fmt) : text_(fmt) { parse(fmt); }

// parse goes straight on after a call to bad, so it depends on stop not returning.
void Format::bad(const char* what) const {
  std::printf(" Format error: %s in %s\n", what, text_.c_str());
  stop(1);
}

// Turns the text into a flat node list in one pass. A group's opening and closing nodes point at
// each other through link; a literal keeps its length in w and its offset into lits_ in link. For
// (I5,2(F8.3,1X)) the nodes are I5, open, F8.3, X and close, with revert_ = 1.
void Format::parse(std::string_view text) {
  Parser ps{text};
  // Outer parentheses are optional.
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  bool outer = false;
  if (b != std::string_view::npos && text[b] == '(' && text[e] == ')') {
    // They are outer only if the first one closes at the end.
    int lvl = 0;
    // q holds the quote that is open, so parentheses inside quoted text do not count. In
    // (I5),(F8.3) the first parenthesis closes before the end, so nothing is stripped.
    char q = 0;
    std::size_t k = b;
    for (; k <= e; ++k) {
      char c = text[k];
      if (q) {
        if (c == q) q = 0;
        continue;
      }
      if (c == '\'' || c == '"') q = c;
      else if (c == '(') ++lvl;
      else if (c == ')' && --lvl == 0) break;
    }
    outer = k == e;
  }
  if (outer) {
    ps.s = text.substr(b + 1, e - b - 1);
  }

  std::vector<int> open;  // indices of unclosed groups
  auto add = [&](uint8_t k, int rep, int w, int d = -1, int ee = -1, int link = -1) {
    nodes_.push_back(Node{k, rep, w, d, ee, link});
  };
  revert_ = 0;
  while (true) {
    char c = ps.peek();
    if (c == '\0') break;
    if (c == ',') {
      ++ps.i;
      continue;
    }
    if (c == '\'' || c == '"') {
      char q = ps.s[ps.i++];
      int off = int(lits_.size());
      while (true) {
        if (ps.i >= ps.s.size()) bad("unterminated text");
        char ch = ps.s[ps.i++];
        // A doubled quote stands for one quote character and does not end the text.
        if (ch == q) {
          if (ps.i < ps.s.size() && ps.s[ps.i] == q) {
            ++ps.i;
          } else {
            break;
          }
        }
        lits_.push_back(ch);
      }
      add(kLit, 1, int(lits_.size()) - off, -1, -1, off);
      continue;
    }
    if (c == '/') {
      ++ps.i;
      add(kSlash, 1, 1);
      continue;
    }
    if (c == ':') {
      ++ps.i;
      add(kColon, 1, 0);
      continue;
    }
    if (c == ')') {
      if (open.empty()) bad("unbalanced parenthesis");
      ++ps.i;
      int o = open.back();
      open.pop_back();
      nodes_[std::size_t(o)].link = int(nodes_.size());
      add(kClose, 1, 0, -1, -1, o);
      continue;
    }
    bool negative = false;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++ps.i;
      if (!ps.digit()) bad("sign without a scale factor");
    }
    // This number may be a scale factor, a repeat count, a number of blanks or the length of an H
    // text; the letter after it decides. -1 means that none was written.
    int n = ps.number();
    c = ps.peek();
    if (negative || c == 'P') {
      if (c != 'P') bad("signed number that is no scale factor");
      ++ps.i;
      add(kP, 1, negative ? -n : std::max(n, 0));
      continue;
    }
    if (n == 0 && c != 'X') bad("zero repeat count");
    if (n > kMaxField) bad("number too large");
    int rep = n < 0 ? 1 : n;
    if (c == '(') {
      ++ps.i;
      // Each group opened at the top level replaces the last one, so revert_ ends at the final
      // such group. It points at the opening node, so the group's repeat count applies again after
      // a reversion.
      if (open.empty()) revert_ = int(nodes_.size());
      open.push_back(int(nodes_.size()));
      depth_ = std::max(depth_, int(open.size()));
      if (depth_ > kMaxDepth) bad("groups nested too deep");
      add(kOpen, rep, 0);
      continue;
    }
    if (c == '/') {
      ++ps.i;
      add(kSlash, 1, rep);
      continue;
    }
    if (c == 'X') {
      ++ps.i;
      add(kX, 1, n < 0 ? 1 : n);
      continue;
    }
    if (c == 'H') {
      if (n < 0) bad("H without a count");
      ++ps.i;
      if (ps.i + std::size_t(n) > ps.s.size()) bad("H text runs past the end");
      int off = int(lits_.size());
      lits_.append(ps.s.substr(ps.i, std::size_t(n)));
      ps.i += std::size_t(n);
      add(kLit, 1, n, -1, -1, off);
      continue;
    }
    ++ps.i;
    switch (c) {
      case 'I': {
        int w = ps.number();
        if (w < 0) bad("I without a width");
        int m = -1;
        if (ps.peek() == '.') {
          ++ps.i;
          m = ps.number();
          if (m < 0) bad("I.m without m");
          if (w > 0 && m > w) bad("I.m with m above the width");
        }
        add(kI, rep, w, m);
        break;
      }
      case 'F': case 'E': case 'D': case 'G': {
        uint8_t k = c == 'F' ? kF : c == 'D' ? kD : c == 'G' ? kG : kE;
        if (c == 'E' && ps.peek() == 'S') {
          ++ps.i;
          k = kES;
        } else if (c == 'E' && ps.peek() == 'N') {
          bad("EN is not supported");
        }
        int w = ps.number();
        if (w < 0) bad("real descriptor without a width");
        if (w == 0 && k != kF) bad("zero width for an exponent form");
        if (ps.peek() != '.') bad("real descriptor without decimals");
        ++ps.i;
        int d = ps.number();
        if (d < 0) bad("real descriptor without decimals");
        int ee = -1;
        if (k != kF && k != kD && ps.peek() == 'E') {
          ++ps.i;
          ee = ps.number();
          if (ee <= 0) bad("bad exponent width");
        }
        add(k, rep, w, d, ee);
        break;
      }
      case 'L': {
        int w = ps.number();
        if (w <= 0) bad("L without a width");
        add(kL, rep, w);
        break;
      }
      case 'A': {
        int w = ps.number();
        if (w == 0) bad("A0");
        add(kA, rep, w);
        break;
      }
      case 'T': {
        uint8_t k = kT;
        char c2 = ps.peek();
        if (c2 == 'L' || c2 == 'R') {
          ++ps.i;
          k = c2 == 'L' ? kTL : kTR;
        }
        int m = ps.number();
        // T counts columns from 1, so T0 is refused, while TL0 and TR0 are accepted and move
        // nothing.
        if (m < 0 || (k == kT && m == 0)) bad("T, TL or TR without a column");
        if (n >= 0) bad("repeat count on T");
        add(k, 1, m);
        break;
      }
      case 'S': {
        uint8_t k = kSignS;
        char c2 = ps.peek();
        if (c2 == 'P' || c2 == 'S') {
          ++ps.i;
          k = c2 == 'P' ? kSignSP : kSignSS;
        }
        add(k, 1, 0);
        break;
      }
      case 'B': {
        char c2 = ps.peek();
        if (c2 != 'N' && c2 != 'Z') bad("unknown descriptor");
        ++ps.i;  // blank control has no effect on output
        break;
      }
      default:
        bad("unknown descriptor");
    }
  }
  if (!open.empty()) bad("unbalanced parenthesis");
}

// Walks the node list with pc while next runs through the items. The record starts at the current
// end of out, so text already there is kept, and each call ends its last record with a newline,
// even without items.
void Format::append(std::string& out, std::span<const Item> items) const {
  thread_local std::string field;
  Record rec{out, out.size()};
  struct Frame {
    int open;
    int left;
  } stack[kMaxDepth];
  int top = 0;
  std::size_t next = 0;
  int scale = 0;
  bool plus = false;
  bool took = false;  // an item was written since the last reversion
  std::size_t pc = 0;
  const std::size_t n_nodes = nodes_.size();
  while (true) {
    if (pc == n_nodes) {
      if (next >= items.size()) break;
      // If a pass took no item, another one would not either and the loop would not end, so this
      // stops the program.
      if (!took) {
        std::printf(" Format error: no data descriptor for item %zu in %s\n", next + 1,
                    text_.c_str());
        stop(1);
      }
      rec.end();
      // The scale factor and the sign mode are not reset here and carry over into the next record.
      pc = std::size_t(revert_);
      top = 0;
      took = false;
      continue;
    }
    const Node& n = nodes_[pc];
    if (is_data(n.kind)) {
      for (int r = 0; r < n.rep; ++r) {
        // Output ends at the first data descriptor that finds no item, after the literals before
        // it are written. With one item, (I3,' a',I3) still prints the a; a colon before the
        // literal would end the record earlier.
        if (next >= items.size()) goto done;
        // The field is built apart because the put functions only append, while the record may
        // need it written over earlier columns.
        field.clear();
        put_item(field, text_, n, next, items[next], scale, plus);
        rec.put(field.data(), field.size());
        ++next;
        took = true;
      }
      ++pc;
      continue;
    }
    switch (n.kind) {
      case kOpen:
        stack[top++] = Frame{int(pc), n.rep};
        ++pc;
        break;
      case kClose:
        if (--stack[top - 1].left > 0) {
          // The jump goes behind the opening node, so the frame is not pushed a second time. left
          // starts at the repeat count and the group is done when it reaches 0.
          pc = std::size_t(stack[top - 1].open) + 1;
        } else {
          --top;
          ++pc;
        }
        break;
      case kSlash:
        for (int r = 0; r < n.w; ++r) rec.end();
        ++pc;
        break;
      case kLit:
        rec.put(lits_.data() + n.link, std::size_t(n.w));
        ++pc;
        break;
      case kX:
      case kTR:
        rec.pos += std::size_t(n.w);
        ++pc;
        break;
      case kT:
        rec.pos = std::size_t(n.w - 1);
        ++pc;
        break;
      case kTL:
        // A move to the left stops at the first column.
        rec.pos = rec.pos > std::size_t(n.w) ? rec.pos - std::size_t(n.w) : 0;
        ++pc;
        break;
      case kColon:
        if (next >= items.size()) goto done;
        ++pc;
        break;
      case kP:
        scale = n.w;
        ++pc;
        break;
      case kSignSP:
        plus = true;
        ++pc;
        break;
      default:  // S, SS
        plus = false;
        ++pc;
        break;
    }
  }
done:
  rec.end();
}

std::string Format::apply(std::span<const Item> items) const {
  std::string out;
  append(out, items);
  return out;
}

std::string fformat(std::string_view fmt, std::span<const Item> items) {
  return cached(fmt).apply(items);
}

void fprint(std::string_view fmt, const Items& items) {
  thread_local std::string out;
  out.clear();
  cached(fmt).append(out, items.span());
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// ---------------------------------------------------------------------------
// List-directed output

void list_directed(std::string& out, std::span<const Item> items) {
  bool after_text = false;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    bool text = it.index() == 3;
    // A blank goes before each item except between two neighbouring texts: A and B give one blank
    // and AB.
    if (k == 0 || !(text && after_text)) out.push_back(' ');
    switch (it.index()) {
      case 0: {
        int64_t v = std::get<0>(it);
        // The value decides the width, since the item does not tell its original integer size: 5
        // takes 11 columns, 3000000000 takes 20.
        bool i4 = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
        put_int(out, v, i4 ? 11 : 20, -1, false);
        break;
      }
      // Scale factor 1 with one decimal less gives the exponent form as many significant digits as
      // the fixed form. 1.5 is written with 16 decimals in 20 columns, followed by five blanks.
      case 1: put_g<double>(out, std::get<1>(it), 25, 17, 3, 1, false, 1); break;
      case 2: out.push_back(std::get<2>(it) ? 'T' : 'F'); break;
      case 3: out.append(std::get<3>(it)); break;
      default: put_g<float>(out, std::get<4>(it), 16, 9, 2, 1, false, 1); break;
    }
    after_text = text;
  }
  out.push_back('\n');
}

std::string list_directed(std::span<const Item> items) {
  std::string out;
  list_directed(out, items);
  return out;
}

// ---------------------------------------------------------------------------
// Single descriptors

namespace {
// d = -1 passes as "not given". The callers below replace a number of decimals that is too small
// by -2, so that it is refused here.
void check_field(const char* what, int w, int d, bool zero_width_ok) {
  if (w < (zero_width_ok ? 0 : 1) || w > kMaxField || d < -1 || d > kMaxField) {
    std::printf(" Format error: bad field %s%d.%d\n", what, w, d);
    stop(1);
  }
}
}  // namespace

std::string fmt_i(int64_t v, int w, int m) {
  check_field("I", w, m, true);
  std::string o;
  put_int(o, v, w, m, false);
  return o;
}

std::string fmt_f(double v, int w, int d) {
  check_field("F", w, d < 0 ? -2 : d, true);
  std::string o;
  put_real_item(o, v, Real::F, w, d, -1, 0, false);
  return o;
}

// The scale factor is 0, so the digits start behind the point: 1234 with w = 10 and d = 3 gives
// 0.123E+04, where fmt_es gives 1.234E+03. A negative e selects the default exponent layout.
std::string fmt_e(double v, int w, int d, int e) {
  check_field("E", w, d < 1 ? -2 : d, false);
  std::string o;
  put_real_item(o, v, Real::E, w, d, e, 0, false);
  return o;
}

std::string fmt_es(double v, int w, int d, int e) {
  check_field("ES", w, d < 0 ? -2 : d, false);
  std::string o;
  put_real_item(o, v, Real::ES, w, d, e, 0, false);
  return o;
}

std::string fmt_d(double v, int w, int d) {
  check_field("D", w, d < 1 ? -2 : d, false);
  std::string o;
  put_real_item(o, v, Real::D, w, d, -1, 0, false);
  return o;
}

std::string fmt_g(double v, int w, int d, int e) {
  check_field("G", w, d < 0 ? -2 : d, false);
  std::string o;
  put_g<double>(o, v, w, d, e, 0, false, 0);
  return o;
}

std::string fmt_l(bool v, int w) {
  check_field("L", w, 0, false);
  std::string o;
  put_l(o, v, w);
  return o;
}

// No width check is made here, because a negative w is valid and returns the text whole.
std::string fmt_a(std::string_view s, int w) {
  std::string o;
  put_a(o, s, w);
  return o;
}

}  // namespace karvo::rt
