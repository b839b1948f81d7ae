// List-directed input (read(*,*) ...): numbers separated by blanks, commas
// or line ends, that may span lines; E or D exponents.
#pragma once
#include <cstdint>
#include <istream>
#include <string>

namespace karvo::rt {

class ListReader {
 public:
  explicit ListReader(std::istream& in) : in_(in) {}
  // False at end of input (nothing read).  A token that is no number is an
  // error: message naming `what`, stop(1).
  bool read_real(double& v, const char* what = "a real number");
  bool read_int(int64_t& v, const char* what = "an integer");
  bool read_int(int32_t& v, const char* what = "an integer");
  // Starts the next read statement on a fresh line (what is left of the
  // current line is dropped), as each Fortran READ does.
  void next_record();

 private:
  bool next_token(std::string& tok);
  std::istream& in_;
  std::string line_;
  std::size_t pos_ = 0;
  bool have_line_ = false;
};

}  // namespace karvo::rt
