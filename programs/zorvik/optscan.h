// The option scan that the bond current strength and the J-map programs
// share: every option word in one table, tested in order against the
// argument in hand; an option that takes values moves on to its last value,
// and the tests after it in the same pass are made against that value.  The
// settings-block pieces both programs print the same way sit here too.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace karvo::zorvik {

// prefix + what, exit 1.
[[noreturn]] void option_fail(const std::string& prefix, const std::string& what);

// Arguments 1 to n of argv; pos is the one in hand.  Each reader takes the
// next argument as the named option's value and refuses a missing or
// unreadable one with prefix + a message naming the option.
class OptionScan {
 public:
  OptionScan(int n, char** argv, std::string prefix) : argv_(argv), n_(n), prefix_(std::move(prefix)) {}
  int pos = 1;
  int count() const { return n_; }
  std::string_view current() const;
  std::string value(const char* opt);
  double real(const char* opt);
  int integer(const char* opt);
  // A free-form word cut to its field.
  std::string word(const char* opt, std::size_t width);
  // A file name: the whole argument.
  std::string name(const char* opt);
  [[noreturn]] void fail(const std::string& what) const { option_fail(prefix_, what); }

 private:
  char** argv_;
  int n_;
  std::string prefix_;
};

// act returns false when the value it read is no value of the option (a -m
// word outside the method table): the word then counts as unrecognised.
struct ScanOption {
  const char* word;
  std::function<bool(OptionScan&)> act;
};

// The table walk over the scan's arguments; each argument that no word
// matched is printed after "parametro sconosciuto: ".  Returns their number.
int walk_options(const std::vector<ScanOption>& table, OptionScan& scan);

// The orbital list of a settings block: label, count (I5), the numbers
// (11I4) eleven to a line, continuation lines 32 columns in.
void orbital_lines(const char* label, int count, const std::vector<int>& list);

// The tensor-property families of the cross-section words.
struct TensorFamilies {
  bool CDT_VAR = false, CDT_SCAL = false, VT_VAR = false, VT_SCAL = false;
  int KVAR = 0;
};
// Stops (exit 1) with the two lines of the first incompatible pair.
void check_families(const TensorFamilies& f);
// The property line of the family set, or nullptr.
const char* property_line(const TensorFamilies& f);

}  // namespace karvo::zorvik
