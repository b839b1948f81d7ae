/*
 * Turns option text into numbers and method words into codes, without shared state or messages:
 * failure is reported by the return value alone. The number parsers take neither leading blanks
 * nor trailing text, so a raw argument has to pass through first_item before them.
 */
#include "analysis/data/optvalues.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace karvo::data {

namespace {

bool digits(std::string_view s, std::size_t& i) {
  const std::size_t b = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > b;
}

}  // namespace

// " 12,7" gives "12"; an argument of blanks gives an empty view. The view points into s and is
// valid only as long as that text.
std::string_view first_item(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != ',' && s[e] != '/') ++e;
  return s.substr(b, e - b);
}

// Validates by hand and leaves just the conversion to strtod, which does not know the D and Q
// exponent letters; "3Q2" is passed on as "3E2".
bool parse_real(std::string_view t, double& v) {
  std::size_t i = 0;
  std::string text;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
  std::size_t m = i;
  const bool whole = digits(t, i);
  bool frac = false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    frac = digits(t, i);
  }
  if (!whole && !frac) return false;
  text.append(t.substr(m, i - m));
  if (i < t.size()) {
    const char c = t[i];
    // A bare sign is not skipped here, since the sign step below still has to copy it.
    if (std::string_view("EeDdQq").find(c) != std::string_view::npos) ++i;
    else if (c != '+' && c != '-') return false;
    text += 'E';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
    const std::size_t e = i;
    if (!digits(t, i) || i != t.size()) return false;
    text.append(t.substr(e));
  }
  // v is overwritten even when the value overflows and the result is false.
  v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v);
}

bool parse_int(std::string_view t, int& v) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (!digits(t, i) || i != t.size()) return false;
  // Overlong input saturates in strtoll and then fails the range test, so v stays unchanged on
  // every refusal.
  const long long x = std::strtoll(std::string(t).c_str(), nullptr, 10);
  if (x < INT32_MIN || x > INT32_MAX) return false;
  v = int(x);
  return true;
}

int method_of_word(std::string_view w, bool basin) {
  struct Pat {
    std::size_t n;  // leading characters compared
    const char* text;
    int meth;
    bool basin_only;
  };
  // PZ1D must follow PZ1, whose three characters it also matches; the last match wins.
  static const Pat pats[] = {
      {3, "NUM", -5, true},   {3, "BCP", -4, false},  {2, "BS", -3, false},    {4, "CSGT", -2, false},
      {2, "NN", -1, false},   {2, "CO", 0, false},    {3, "DZ1", 1, false},    {3, "DZ2", 2, false},
      {3, "PZ1", 3, false},   {3, "PZ2", 4, false},   {4, "DJZ1", 5, false},   {4, "DJZ2", 6, false},
      {5, "DJZ01", 7, false}, {5, "DJZ02", 8, false}, {3, "DZ3", 9, false},    {4, "GRRO", 10, false},
      {4, "GPRO", 100, false}, {4, "PZ1D", 200, true}, {4, "GRLN", 1000, false}};
  int meth = UNKNOWN_METHOD;
  for (const Pat& p : pats) {
    if (p.basin_only && !basin) continue;
    std::string head(w.substr(0, p.n));
    // Pads words shorter than the pattern, so "PZ" does not pass for PZ1.
    head.resize(p.n, ' ');
    std::string text(p.text);
    text.resize(p.n, ' ');
    if (head == text) meth = p.meth;
  }
  return meth;
}

}  // namespace karvo::data
