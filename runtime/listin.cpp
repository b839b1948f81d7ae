/*
 * Splits stream lines into list-directed items and converts them to numbers or text. next_item is
 * the scanner: it passes blanks and separators, fetches a new line when one runs out and leaves
 * the raw token in tok_, which the read methods then convert or report through fail. Position,
 * repeat count and slash state persist between calls, so several calls can serve one read
 * statement. next_record or skip_record clears that state between statements.
 */
#include "runtime/listin.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>

#include "runtime/stop.h"

namespace karvo::rt {

namespace {

// A carriage return counts as blank, so with CR LF line ends it does not stick to the last bare
// token.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_sep(char c) { return is_blank(c) || c == ',' || c == ';' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != b[i]) return false;
  return true;
}

// A Fortran real constant as list-directed input takes it, rewritten for
// from_chars ("-1.5e3").  False when t is no real.
bool real_text(std::string_view t, std::string& out, bool& inf, bool& nan, bool& neg) {
  inf = nan = neg = false;
  out.clear();
  std::size_t i = 0;
  // A leading plus is consumed but not copied, because from_chars rejects one.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::string_view rest = t.substr(i);
  if (iequals(rest, "inf") || iequals(rest, "infinity")) return inf = true;
  if (iequals(rest, "nan") || (rest.size() > 4 && iequals(rest.substr(0, 4), "nan(") && rest.back() == ')'))
    return nan = true;
  if (neg) out.push_back('-');
  int ndig = 0;
  while (i < t.size() && is_digit(t[i])) out.push_back(t[i++]), ++ndig;
  if (i < t.size() && t[i] == '.') {
    out.push_back(t[i++]);
    while (i < t.size() && is_digit(t[i])) out.push_back(t[i++]), ++ndig;
  }
  if (ndig == 0) return false;
  if (i == t.size()) return true;
  // A bare sign also opens the exponent and is left in place for the step below: 1.5+3 becomes
  // 1.5e3, and 1.5D-3 becomes 1.5e-3.
  char c = lower(t[i]);
  if (c == 'e' || c == 'd' || c == 'q') ++i;
  else if (c != '+' && c != '-') return false;
  out.push_back('e');
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') out.push_back('-');
    ++i;
  }
  std::size_t e0 = i;
  while (i < t.size() && is_digit(t[i])) out.push_back(t[i++]);
  return i > e0 && i == t.size();
}

template <class T>
bool to_real(std::string_view t, T& v) {
  thread_local std::string s;
  bool inf, nan, neg;
  if (!real_text(t, s, inf, nan, neg)) return false;
  if (inf || nan) {
    v = inf ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::quiet_NaN();
    if (neg) v = -v;
    return true;
  }
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives an infinity and underflow zero, as strtod does.
    v = std::is_same_v<T, float> ? T(std::strtof(s.c_str(), nullptr)) : T(std::strtod(s.c_str(), nullptr));
    return true;
  }
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool to_int(std::string_view t, int64_t& v) {
  // from_chars takes no leading plus, so it is stepped over; the next test keeps +-5 from then
  // passing as -5.
  std::size_t i = (!t.empty() && t[0] == '+') ? 1 : 0;
  if (i == t.size() || (i == 1 && t[i] == '-')) return false;
  auto r = std::from_chars(t.data() + i, t.data() + t.size(), v);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

bool ListReader::fill() {
  if (!std::getline(in_, line_)) return false;
  pos_ = 0;
  have_line_ = true;
  return true;
}

void ListReader::fail(const char* what) const {
  std::printf(" I/O error: unit %d, file %s: expected %s, read \"%s\"\n", unit_, name_.c_str(), what,
              tok_.c_str());
  stop(1);
}

ListReader::Got ListReader::next_item() {
  // Pending copies are handed out before the line is touched. tok_ and quoted_ still describe the
  // repeated value, so nothing may change them in between.
  if (repeat_ > 0) {
    --repeat_;
    return repeat_null_ ? Got::Null : Got::Value;
  }
  if (slashed_) return Got::End;
  while (true) {
    if (!have_line_ && !fill()) {
      eof_ = true;
      return Got::End;
    }
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    if (pos_ >= line_.size()) {
      have_line_ = false;  // a line end is one more blank
      continue;
    }
    char c = line_[pos_];
    if (c == ',' || c == ';') {
      ++pos_;
      // The first comma after a value only closes it. In 1,,2 the first comma clears the flag and
      // the second returns a null.
      if (after_value_) {
        after_value_ = false;
        continue;
      }
      return Got::Null;
    }
    if (c == '/') {
      ++pos_;
      slashed_ = true;
      return Got::End;
    }
    break;
  }
  after_value_ = true;
  quoted_ = false;
  // r*value and r*
  long rep = 0;
  std::size_t k = pos_;
  while (k < line_.size() && is_digit(line_[k])) ++k;
  if (k > pos_ && k < line_.size() && line_[k] == '*') {
    // Kept in tok_ so that the failure message shows the count, for example 0*.
    tok_.assign(line_, pos_, k + 1 - pos_);
    auto r = std::from_chars(line_.data() + pos_, line_.data() + k, rep);
    if (r.ec != std::errc() || rep <= 0) fail("a repeat count");
    pos_ = k + 1;
    if (pos_ >= line_.size() || is_sep(line_[pos_])) {
      repeat_ = rep - 1;
      repeat_null_ = true;
      return Got::Null;
    }
  }
  char c = line_[pos_];
  tok_.clear();
  if (c == '\'' || c == '"') {
    // A quoted text may go on over line ends, which are not part of it.
    quoted_ = true;
    ++pos_;
    while (true) {
      if (pos_ >= line_.size()) {
        if (!fill()) {
          eof_ = true;
          return Got::End;
        }
        continue;
      }
      char ch = line_[pos_++];
      if (ch == c) {
        if (pos_ < line_.size() && line_[pos_] == c) {
          ++pos_;
        } else {
          break;
        }
      }
      tok_.push_back(ch);
    }
  } else {
    std::size_t b = pos_;
    while (pos_ < line_.size() && !is_sep(line_[pos_])) ++pos_;
    tok_.assign(line_, b, pos_ - b);
  }
  if (rep > 0) {
    // This call hands out the first copy itself, so 3*7 leaves two for later calls.
    repeat_ = rep - 1;
    repeat_null_ = false;
  }
  return Got::Value;
}

bool ListReader::read_real(double& v, const char* what) {
  Got g = next_item();
  if (g == Got::End) return false;
  // A null skips the conversion and still returns true, so v keeps its old value. A quoted token
  // is refused even when it spells a number.
  if (g == Got::Value && (quoted_ || !to_real(tok_, v))) fail(what);
  return true;
}

bool ListReader::read_real(float& v, const char* what) {
  Got g = next_item();
  if (g == Got::End) return false;
  if (g == Got::Value && (quoted_ || !to_real(tok_, v))) fail(what);
  return true;
}

bool ListReader::read_int(int64_t& v, const char* what) {
  Got g = next_item();
  if (g == Got::End) return false;
  if (g == Got::Value && (quoted_ || !to_int(tok_, v))) fail(what);
  return true;
}

bool ListReader::read_int(int32_t& v, const char* what) {
  Got g = next_item();
  if (g == Got::End) return false;
  if (g == Got::Value) {
    // Read in 64 bits and then range-checked, so 3000000000 is reported instead of being cut down
    // to 32 bits.
    int64_t x = 0;
    if (quoted_ || !to_int(tok_, x) || x < std::numeric_limits<int32_t>::min() ||
        x > std::numeric_limits<int32_t>::max())
      fail(what);
    v = int32_t(x);
  }
  return true;
}

bool ListReader::read_text(std::string& v, const char*) {
  Got g = next_item();
  if (g == Got::End) return false;
  if (g == Got::Value) v = tok_;
  return true;
}

// Clearing the repeat count matters as much as dropping the line: copies left over from 5*0 would
// otherwise become the first items of the next statement.
void ListReader::next_record() {
  have_line_ = false;
  after_value_ = false;
  slashed_ = false;
  repeat_ = 0;
}

bool ListReader::skip_record() {
  next_record();
  if (!fill()) {
    eof_ = true;
    return false;
  }
  // The line just fetched is the skipped record itself, so it is marked as used up.
  have_line_ = false;
  return true;
}

}  // namespace karvo::rt
