// List-directed input (read(*,*) ...) as gfortran reads it: values
// separated by blanks, commas, semicolons or line ends, spanning lines as
// needed; reals with an E, D or Q exponent (or a bare signed one: 1.5+3),
// .5, 5., +3, Infinity, NaN; r*value repeats a value r times and r* gives r
// null values; an empty field between commas is a null value, which leaves
// the variable as it was; a slash ends the read statement.
//
// The stream is read a line at a time, so after next_record() the stream is
// at the start of the next line and may be read directly (say with getline).
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <utility>

namespace karvo::rt {

class ListReader {
 public:
  // unit and name only label error messages.
  explicit ListReader(std::istream& in, int unit = 5, std::string name = "standard input")
      : in_(in), unit_(unit), name_(std::move(name)) {}
  // False when no value is left for the item: end of input, or a slash has
  // ended the statement (eof() tells which); the variable is unchanged.  A
  // token that is not of the asked type (a real for an integer, a word for a
  // number, an integer out of range) is an I/O error: one line naming the
  // unit, the file, `what` and the token, then stop(1).
  bool read_real(double& v, const char* what = "a real number");
  bool read_real(float& v, const char* what = "a real number");
  bool read_int(int64_t& v, const char* what = "an integer");
  bool read_int(int32_t& v, const char* what = "an integer");
  // A text item: 'quoted' or "quoted" (doubled quotes inside), or a bare word
  // that ends at a blank, comma, slash or line end.
  bool read_text(std::string& v, const char* what = "a text");
  // Starts the next read statement on a fresh line (what is left of the
  // current line is dropped), as each Fortran READ does.  Call it between
  // statements; before the first one it does nothing.
  void next_record();
  // A read statement with no items: skips one line.  False at end of input.
  bool skip_record();
  bool eof() const { return eof_; }

 private:
  enum class Got { Value, Null, End };
  Got next_item();
  bool fill();
  [[noreturn]] void fail(const char* what) const;
  std::istream& in_;
  int unit_;
  std::string name_;
  std::string line_;
  std::size_t pos_ = 0;
  bool have_line_ = false;
  bool after_value_ = false;  // a value was read and its separator not yet
  bool slashed_ = false;
  bool eof_ = false;
  long repeat_ = 0;           // copies of tok_ still to hand out
  bool repeat_null_ = false;
  bool quoted_ = false;
  std::string tok_;
};

}  // namespace karvo::rt
