// Fortran-style formatted text output and list-directed output, byte for
// byte as gfortran 12 writes them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace karvo::rt {

// One output item: integer, REAL*8, logical, text or REAL*4.  An integer is
// an INTEGER*4 in list-directed output unless its value needs 8 bytes.  A
// float differs from a double only where gfortran's REAL*4 output differs
// (list-directed width and digits, the F/E switch of G).
using Item = std::variant<int64_t, double, bool, std::string, float>;

// Collects items, arrays included, for one write statement.
class Items {
 public:
  Items() = default;
  Items& operator<<(int v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(short v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(long v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(long long v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(unsigned v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(unsigned long v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(unsigned long long v) { v_.emplace_back(int64_t(v)); return *this; }
  Items& operator<<(double v) { v_.emplace_back(v); return *this; }
  Items& operator<<(float v) { v_.emplace_back(v); return *this; }
  Items& operator<<(bool v) { v_.emplace_back(v); return *this; }
  Items& operator<<(char c) { v_.emplace_back(std::string(1, c)); return *this; }
  Items& operator<<(const char* s) { v_.emplace_back(std::string(s)); return *this; }
  Items& operator<<(std::string_view s) { v_.emplace_back(std::string(s)); return *this; }
  Items& operator<<(const std::string& s) { v_.emplace_back(s); return *this; }
  Items& operator<<(const Item& it) { v_.push_back(it); return *this; }
  Items& operator<<(std::span<const double> a) { for (double x : a) v_.emplace_back(x); return *this; }
  Items& operator<<(std::span<const float> a) { for (float x : a) v_.emplace_back(x); return *this; }
  Items& operator<<(std::span<const int> a) { for (int x : a) v_.emplace_back(int64_t(x)); return *this; }
  Items& operator<<(std::span<const int64_t> a) { for (int64_t x : a) v_.emplace_back(x); return *this; }
  Items& operator<<(std::span<const std::string> a) { for (const auto& s : a) v_.emplace_back(s); return *this; }
  std::span<const Item> span() const { return v_; }
  std::size_t size() const { return v_.size(); }
  // Keeps the storage, for an Items reused statement after statement.
  void clear() { v_.clear(); }

 private:
  std::vector<Item> v_;
};

// A parsed format such as "(1X,A,I5,3F9.3/(5E15.6))"; the outer parentheses
// are optional.  Parse once, apply many times.
//
// Descriptors: Iw Iw.m Fw.d Ew.d Ew.dEe ESw.d ESw.dEe Dw.d Gw.d Gw.dEe Lw A Aw
// nX Tn TLn TRn / : kP S SP SS 'text' "text" nHtext, repeat counts and nested
// groups.  I0 and F0.d take the width the value needs.  When items remain at
// the end of the format a new record starts at the last top-level group (at
// the start when there is none); output stops at the first data descriptor
// with no item left.  A malformed format, or an item of the wrong type for
// its descriptor (an integer for F, a real for I ...), is a fatal error:
// message, then stop(1).
class Format {
 public:
  explicit Format(std::string_view fmt);
  // Text of the whole write statement: every record ends with '\n'.
  std::string apply(std::span<const Item> items) const;
  std::string apply(const Items& items) const { return apply(items.span()); }
  // Same text, appended to out.
  void append(std::string& out, std::span<const Item> items) const;
  const std::string& text() const { return text_; }

  struct Node {
    uint8_t kind;
    int rep;   // repeat count
    int w;     // width; count for X/T/TL/TR/slash; k for P; length of a literal
    int d;     // decimals or minimum digits (-1: none)
    int e;     // exponent digits (-1: none)
    int link;  // group: index of the matching paren; literal: offset in lits_
  };

 private:
  void parse(std::string_view s);
  [[noreturn]] void bad(const char* what) const;
  std::string text_;
  std::vector<Node> nodes_;
  std::string lits_;
  int revert_ = 0;  // where format reversion restarts
  int depth_ = 0;   // deepest group nesting
};

// One-shot forms; formats are parsed once and kept per thread.
std::string fformat(std::string_view fmt, std::span<const Item> items);
template <class... T>
std::string ff(std::string_view fmt, const T&... items) {
  Items it;
  (it << ... << items);
  return fformat(fmt, it.span());
}
// Writes to standard output.
void fprint(std::string_view fmt, const Items& items);
template <class... T>
void fput(std::string_view fmt, const T&... items) {
  Items it;
  (it << ... << items);
  fprint(fmt, it);
}

// List-directed output as gfortran writes it (print *, ...): a leading blank,
// a blank before every item except between two text items, INTEGER*4 in 11
// columns (INTEGER*8 in 20), REAL*8 as 1PG25.17E3 (REAL*4 as 1PG16.9E2) with
// one digit less in the exponent form, logicals as T/F.  gfortran does not
// split long records: one record per statement.  Ends with '\n'.
std::string list_directed(std::span<const Item> items);
void list_directed(std::string& out, std::span<const Item> items);
template <class... T>
std::string ld(const T&... items) {
  Items it;
  (it << ... << items);
  return list_directed(it.span());
}
// print *, ... to standard output.
template <class... T>
void lprint(const T&... items);

// Single edit descriptors, for code that builds lines piece by piece.  Scale
// factor 0, no plus signs.  A bad width or digit count is a fatal error.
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
