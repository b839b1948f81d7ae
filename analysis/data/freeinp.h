// FREEINP: the free-format line reader of the analysis programs and the
// converters.  A line is split into fields at blanks and commas; a numeric
// field is a numeral or a program for the reverse-Polish calculator, whose
// stack and registers live as long as the reader.
//
// Columns and field numbers count from 1 throughout, as users of the reader
// write them: column i of the line is FREEINP_LINE[i - 1], and field k
// (k = 1 .. NFIELDS) runs from column FSTART[k] to FEND[k]; entry 0 of the
// tables is unused.
#pragma once
#include <array>
#include <istream>
#include <string>
#include <string_view>

#include "runtime/rpn.h"

namespace karvo::data {

inline constexpr char FREEINP_VERSION[] = "MODULE FREEINP: 06 OCT 2023 - 11:18     ";

// True for the characters that separate fields: the blank and the comma.
bool ISSEP(char ch);

class FreeInp final : private rt::RpnReport {
 public:
  static constexpr int MAXFIELDS = 40;
  static constexpr int RPN_WORK = 256;  // longest field RPNVAL takes

  // columns: 10000 for the analysis programs, 256 for KORVE's build.
  explicit FreeInp(int columns);
  FreeInp(const FreeInp&) = delete;
  FreeInp& operator=(const FreeInp&) = delete;

  // Reads one line and splits it; returns NFIELDS.  unit 0 reads standard
  // input (std::cin), a negative unit reads nothing and splits the held line
  // again; a file is read through the stream overload (the caller opens it).
  // At end of input: ieof = 1, NFIELDS = -1, empty tables, the line kept; a
  // loop that ends at an empty line tests NFIELDS <= 0 and so ends there too.
  // iupper != 0 turns a-z into A-Z inside the fields of FREEINP_LINE.
  int RDLINE(int unit, int& ieof, int iupper);
  int RDLINE(std::istream& in, int& ieof, int iupper);

  // Converters of columns ifirst..ilast of FREEINP_LINE.  A bad field prints
  // " LA LINEA:", the line and the reason, then stops with exit status 1.
  void FLDINT(int ifirst, int ilast, int& ival);
  void FLDREAL(int ifirst, int ilast, double& val);
  // A numeral or a calculator program; apostrophes are removed from the line
  // first.  ival is the integer form of val (rt::Rpn::to_int).
  void RPNVAL(int ifirst, int ilast, double& val, int& ival);

  // Text of field k (empty for k outside 1..NFIELDS), as held and as read.
  std::string_view field(int k) const;
  std::string_view raw_field(int k) const;
  // Columns first..last of FREEINP_LINE (cut to the line).
  std::string_view text(int first, int last) const;

  int columns() const { return columns_; }
  const rt::Rpn& calculator() const { return rpn_; }

  // Exactly columns() characters each, blank padded; keep their size.
  std::string FREEINP_LINE;
  std::string FREEINP_RAW;
  int NFIELDS = 0;
  std::array<int, MAXFIELDS + 1> FSTART{};
  std::array<int, MAXFIELDS + 1> FEND{};

 private:
  void split(int iupper);
  void clip(int& first, int& last) const;
  [[noreturn]] void fault(rt::RpnFault f) override;
  [[noreturn]] void fail(const char* reason);

  int columns_;
  rt::Rpn rpn_;
};

// The analysis programs' reader (10000 columns) and KORVE's (256 columns);
// each lives for the whole run.
FreeInp& freeinp();
FreeInp& freeinp256();

// The module's routines on freeinp().
int RDLINE(int unit, int& ieof, int iupper);
int RDLINE(std::istream& in, int& ieof, int iupper);
void FLDINT(int ifirst, int ilast, int& ival);
void FLDREAL(int ifirst, int ilast, double& val);
void RPNVAL(int ifirst, int ilast, double& val, int& ival);

// KORVE's line reader, on freeinp256().
int GETLINE256(int unit, int& ieof, int iupper);
int GETLINE256(std::istream& in, int& ieof, int iupper);

}  // namespace karvo::data
