// The command-line scan of the analysis programs: the word in hand is
// compared with each option word of a program's table in order, and an
// option that takes values moves on to its last value, so that the tests
// after it in the same pass are made against that value.  The value reads
// (a list-directed read of the argument's first item) and the -m method
// table are shared here; each program gives its own message prefix.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/data/molist.h"

namespace karvo::data {

inline constexpr int kUnknownMethod = -999;

std::string_view opt_rtrim(std::string_view s);
// The first item of a list-directed read: it ends at a blank, comma or slash.
std::string_view opt_first_item(std::string_view s);
// A real as a list-directed read takes it: [sign] mantissa [exponent], the
// exponent letter E, D or Q (either case) or a bare signed exponent.
bool opt_parse_real(std::string_view t, double& v);
bool opt_parse_int(std::string_view t, int& v);

// METH of a method word of 5 characters by its leading characters, a later
// match overriding an earlier one (so PZ1D is not PZ1); kUnknownMethod when
// none matches.  `basin` adds the basin integration program's words NUM
// (-5) and PZ1D (200).
int opt_method_of(const std::string& word5, bool basin = false);

class OptScan {
 public:
  // Arguments 1..n of argv; a refused value prints prefix + what, exit 1.
  OptScan(int n, char** argv, std::string prefix) : argv_(argv), n_(n), prefix_(std::move(prefix)) {}
  int pos = 1;
  int count() const { return n_; }
  std::string_view current() const { return opt_rtrim(argv_[pos]); }

  [[noreturn]] void fail(const std::string& what) const;
  std::string value(const char* opt);
  double real(const char* opt);
  int integer(const char* opt);
  // A free-form word cut to its field.
  std::string word(const char* opt, std::size_t width);
  // A file name: the whole argument.
  std::string name(const char* opt);
  // A word of any length: the whole first item.
  std::string item(const char* opt);

 private:
  char** argv_;
  int n_;
  std::string prefix_;
};

// One word of a program's option table; act returns false when the value it
// read is no value of the option (a -m word outside the method table): the
// word then counts as unrecognised.
struct OptEntry {
  const char* word;
  std::function<bool(OptScan&)> act;
};

// The table walk over the scan's arguments, each compared with every word
// of the table in order; each argument that no word matched is printed
// after `unknown`, cut or padded to 50 columns.  Returns their number.
int opt_walk(const std::vector<OptEntry>& table, OptScan& scan, const char* unknown);

// The default box around the loaded atoms: per axis the integer part of
// the smallest coordinate less 3 and of the largest plus 3 (0 +- 3 without
// atoms).
void opt_atom_box(const std::array<double*, 3>& lo, const std::array<double*, 3>& hi);

// An orbital list on the command line: N, then |N| orbital numbers; |N|
// above capacity stops through check_mo_list_count with too_many.
MoList opt_mo_list(OptScan& c, const char* opt, int capacity, const char* too_many = MO_LIST_TOO_MANY);

}  // namespace karvo::data
