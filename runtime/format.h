// Fortran-style formatted text output (gfortran 12 is the reference) and
// list-directed output.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace karvo::rt {

// One output item: integer, real, logical or text.
using Item = std::variant<int64_t, double, bool, std::string>;

// Collects items, arrays included, for one write statement.
class Items {
 public:
  Items() = default;
  Items& operator<<(int v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(long v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(long long v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(unsigned v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(double v) { v_.emplace_back(v); return *this; }
  Items& operator<<(float v) { v_.emplace_back(double(v)); return *this; }
  Items& operator<<(bool v) { v_.emplace_back(v); return *this; }
  Items& operator<<(const char* s) { v_.emplace_back(std::string(s)); return *this; }
  Items& operator<<(std::string_view s) { v_.emplace_back(std::string(s)); return *this; }
  Items& operator<<(const std::string& s) { v_.emplace_back(s); return *this; }
  Items& operator<<(std::span<const double> a) { for (double x : a) v_.emplace_back(x); return *this; }
  Items& operator<<(std::span<const int> a) { for (int x : a) v_.emplace_back(int64_t(x)); return *this; }
  std::span<const Item> span() const { return v_; }
  std::size_t size() const { return v_.size(); }

 private:
  std::vector<Item> v_;
};

// A parsed format such as "(1X,A,I5,3F9.3/(5E15.6))"; the outer parentheses
// are optional.  Parse once, apply many times.
class Format {
 public:
  explicit Format(std::string_view spec);
  ~Format();
  Format(const Format&);
  Format& operator=(const Format&);
  // Text of the whole write statement: every record ends with '\n'.
  std::string apply(std::span<const Item> items) const;
  std::string apply(const Items& items) const { return apply(items.span()); }

  struct Node;

 private:
  std::vector<Node>* nodes_;
};

// One-shot forms.
std::string fformat(std::string_view spec, std::span<const Item> items);
template <class... T>
std::string ff(std::string_view spec, const T&... items) {
  Items it;
  (it << ... << items);
  return fformat(spec, it.span());
}
// Writes to standard output.
void fprint(std::string_view spec, const Items& items);
template <class... T>
void fput(std::string_view spec, const T&... items) {
  Items it;
  (it << ... << items);
  fprint(spec, it);
}

// List-directed output as gfortran writes it (print *, ...): a leading blank,
// records of at most 80 columns; the result ends with '\n'.
std::string list_directed(std::span<const Item> items);
template <class... T>
std::string ld(const T&... items) {
  Items it;
  (it << ... << items);
  return list_directed(it.span());
}
// print *, ... to standard output.
template <class... T>
void lprint(const T&... items);

// Single edit descriptors, for code that builds lines piece by piece.
std::string fmt_i(int64_t v, int w, int m = -1);
std::string fmt_f(double v, int w, int d);
std::string fmt_e(double v, int w, int d, int e = -1);
std::string fmt_es(double v, int w, int d, int e = -1);
std::string fmt_d(double v, int w, int d);
std::string fmt_g(double v, int w, int d, int e = -1);
std::string fmt_l(bool v, int w);
std::string fmt_a(std::string_view s, int w = -1);

}  // namespace karvo::rt

#include "runtime/format_inl.h"
