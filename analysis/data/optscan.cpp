/*
 * Matches command-line arguments against a program's option table and converts their values.
 * opt_walk owns the loop: it offers the argument at pos to the table entries, and an entry's
 * action pulls its values through OptScan, which moves pos forward onto each value it takes. The
 * walk then steps past the last one. Numeric values are cut to their first item and parsed
 * strictly, and a refused value ends the program through OptScan::fail.
 */
#include "analysis/data/optscan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

// Moves i past a run of digits and reports whether there was at least one; i is left on the first
// other character.
bool digits(std::string_view s, std::size_t& i) {
  const std::size_t b = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > b;
}

std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

}  // namespace

std::string_view opt_rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "12,5" gives "12". Text that starts with a comma or slash, or is blank, gives an empty item,
// which both number parsers refuse. The result is a view into s and must not outlive it.
std::string_view opt_first_item(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != ',' && s[e] != '/') ++e;
  return s.substr(b, e - b);
}

// Rewrites the number into a form strtod accepts: "1.5D+3" becomes "1.5E+3" and "2-3" becomes
// "2E-3". On overflow it returns false with v already set to infinity, so v counts only after a
// true result.
bool opt_parse_real(std::string_view t, double& v) {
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
  // One side of the point is enough: "5." and ".5" pass, while "." or a lone sign is refused.
  if (!whole && !frac) return false;
  text.append(t.substr(m, i - m));
  if (i < t.size()) {
    const char c = t[i];
    if (std::string_view("EeDdQq").find(c) != std::string_view::npos) ++i;
    else if (c != '+' && c != '-') return false;
    text += 'E';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
    const std::size_t e = i;
    // An exponent needs at least one digit and must end the text, so "1E" and "1E5x" are refused.
    if (!digits(t, i) || i != t.size()) return false;
    text.append(t.substr(e));
  }
  v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v);
}

bool opt_parse_int(std::string_view t, int& v) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (!digits(t, i) || i != t.size()) return false;
  // strtoll saturates on overlong digit strings, so the 32-bit range test below refuses those too.
  const long long x = std::strtoll(std::string(t).c_str(), nullptr, 10);
  if (x < INT32_MIN || x > INT32_MAX) return false;
  v = int(x);
  return true;
}

int opt_method_of(const std::string& w, bool basin) {
  struct Pat {
    std::size_t n;  // leading characters compared; 5: the whole field
    const char* text;
    int meth;
    bool basin_only;  // the basin integration program's words
  };
  // Order matters where one pattern begins another: PZ1D has to stay behind PZ1, so that with
  // basin set the word PZ1D ends at 200 and not at 3.
  static const Pat pats[] = {{3, "NUM", -5, true},      {2, "NN", -1, false},    {4, "CSGT", -2, false},
                             {2, "BS", -3, false},      {3, "BCP", -4, false},   {2, "CO", 0, false},
                             {3, "DZ1", 1, false},      {3, "DZ2", 2, false},    {3, "PZ1", 3, false},
                             {3, "PZ2", 4, false},      {4, "DJZ1", 5, false},   {4, "DJZ2", 6, false},
                             {5, "DJZ01", 7, false},    {5, "DJZ02", 8, false},  {3, "DZ3", 9, false},
                             {4, "GRRO", 10, false},    {4, "GPRO", 100, false}, {4, "PZ1D", 200, true},
                             {4, "GRLN", 1000, false}};
  // The loop below runs through all patterns without stopping. Padding both sides to n makes a
  // short word such as "DZ" compare as "DZ ", which does not match DZ1.
  int meth = kUnknownMethod;
  for (const Pat& p : pats)
    if ((basin || !p.basin_only) && pad(p.text, p.n) == pad(w.substr(0, p.n), p.n)) meth = p.meth;
  return meth;
}

void OptScan::fail(const std::string& what) const {
  rt::lprint(prefix_ + what);
  rt::stop(1);
}

std::string OptScan::value(const char* opt) {
  // Tested before pos moves, so argv_ is never read beyond argument n_.
  if (pos + 1 > n_) fail(std::string("missing value of option ") + opt);
  return argv_[++pos];
}

double OptScan::real(const char* opt) {
  const std::string a = value(opt);
  double v;
  if (!opt_parse_real(opt_first_item(a), v)) fail(std::string("option ") + opt + ": not a number: " + a);
  return v;
}

int OptScan::integer(const char* opt) {
  const std::string a = value(opt);
  int v;
  if (!opt_parse_int(opt_first_item(a), v)) fail(std::string("option ") + opt + ": not an integer: " + a);
  return v;
}

std::string OptScan::word(const char* opt, std::size_t width) {
  const std::string a = value(opt);
  std::string w(opt_first_item(a));
  if (w.empty()) fail(std::string("missing value of option ") + opt);
  // Cuts or pads to exactly width characters: "NN" with width 5 becomes "NN" and three blanks.
  w.resize(width, ' ');
  return w;
}

std::string OptScan::name(const char* opt) {
  std::string a = value(opt);
  // Just trailing blanks are removed; blanks, commas and slashes inside a file name survive,
  // unlike in the other reads.
  if (opt_rtrim(a).empty()) fail(std::string("missing value of option ") + opt);
  return std::string(opt_rtrim(a));
}

std::string OptScan::item(const char* opt) {
  const std::string a = value(opt);
  std::string w(opt_first_item(a));
  if (w.empty()) fail(std::string("missing value of option ") + opt);
  return w;
}

int opt_walk(const std::vector<OptEntry>& table, OptScan& scan, const char* unknown) {
  int errors = 0;
  while (scan.pos <= scan.count()) {
    bool matched = false;
    for (const OptEntry& o : table)
      if (scan.current() == o.word && o.act(scan)) matched = true;
    // An action that read a value and then returned false has already moved pos, so the text
    // reported here is that value and not the option word.
    if (!matched) {
      const std::string_view w = scan.current();
      rt::lprint(unknown, pad(std::string(w.substr(0, std::min<std::size_t>(w.size(), 50))), 50));
      ++errors;
    }
    ++scan.pos;
  }
  return errors;
}

void opt_atom_box(const std::array<double*, 3>& lo, const std::array<double*, 3>& hi) {
  const int natom = VESPILO.counts.NATOM;
  for (int c = 0; c < 3; ++c) {
    // The zeros serve just the case without atoms; atom 0 replaces them. Truncation is toward
    // zero: a range of -1.7 to 2.9 gives a box from -4 to 5.
    double mn = 0.0, mx = 0.0;
    for (int i = 0; i < natom; ++i) {
      const double v = COORD(c, i);
      if (i == 0 || v < mn) mn = v;
      if (i == 0 || v > mx) mx = v;
    }
    *lo[std::size_t(c)] = std::trunc(mn) - 3.0;
    *hi[std::size_t(c)] = std::trunc(mx) + 3.0;
  }
}

MoList opt_mo_list(OptScan& c, const char* opt, int capacity, const char* too_many) {
  const int n = c.integer(opt);
  check_mo_list_count(n, capacity, too_many);
  MoList list;
  list.MO_SEL.resize(std::size_t(std::abs(n)));
  // Each call consumes the next argument, so values -2 4 7 give NSEL = -2 with orbitals 4 and 7
  // and leave the scan on the 7.
  for (int& k : list.MO_SEL) k = c.integer(opt);
  list.NSEL = n;
  return list;
}

}  // namespace karvo::data
