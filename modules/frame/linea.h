// The module line reader: LEGLIN reads a line of 78 columns into
// LINEA_COMMON and splits it at blanks; CALCRPN evaluates a field as a
// numeral or a reverse-Polish program; LEGREA and LEGINT convert plain
// numerals.  The module programs link one of three variants, which differ
// only in the settings below.  Every bad field echoes the line and ends the
// run through ARRESTO.
//
// Columns and field numbers count from 1 throughout: column i of the line is
// LINE[i - 1], and field k (k = 1 .. NFIELDS) runs from FIELD_START[k] to
// FIELD_END[k]; entry 0 of the tables is unused.
#pragma once
#include <array>
#include <istream>
#include <string>
#include <string_view>

#include "runtime/rpn.h"

namespace karvo::frame {

struct ReaderVariant {
  int stack_depth;      // cells of the calculator stack: 10, or 4 (X, Y, Z, T)
  bool keeps_orig;      // LINE_ORIG holds the line as typed
  bool always_upper;    // fields upper-cased whatever the caller asks
  bool exponent_first;  // LEGREA converts the exponent before the mantissa
};

// A: TESKARO and the current-density programs.  B: PORMELD, BRENTAX,
// QUILMER, VINDRAL, NORVATH, LIMBROS.  C: DOLVASK and ZEPHALT.
inline constexpr ReaderVariant VARIANT_A{10, false, false, true};
inline constexpr ReaderVariant VARIANT_B{4, false, true, false};
inline constexpr ReaderVariant VARIANT_C{10, true, false, false};

struct LINEA_COMMON {
  static constexpr int COLUMNS = 78;
  static constexpr int MAXFIELDS = 40;

  std::string LINE = std::string(COLUMNS, ' ');       // upper-cased where asked
  std::string LINE_ORIG = std::string(COLUMNS, ' ');  // as typed (variant C)
  int NFIELDS = 0;  // -1 after the end of input
  int IEOF = 0;     // 1 when the last LEGLIN met the end of input
  std::array<int, MAXFIELDS + 1> FIELD_START{};
  std::array<int, MAXFIELDS + 1> FIELD_END{};

  // Variant C's names of the same entries.
  int FIELD_COUNT() const { return NFIELDS; }
  int FIELD_FIRST(int k) const { return FIELD_START[k]; }
  int FIELD_LAST(int k) const { return FIELD_END[k]; }

  // Text of field k (empty for k outside 1..NFIELDS) in LINE and LINE_ORIG.
  std::string_view field(int k) const;
  std::string_view orig_field(int k) const;
};

class LineReader final : public LINEA_COMMON, private rt::RpnReport {
 public:
  explicit LineReader(ReaderVariant v);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads one line and returns NFIELDS.  iunit 0 is standard input
  // (std::cin); a file is read through the stream overload (the caller opens
  // it).  At end of input: ieof = IEOF = 1, NFIELDS = -1, empty tables; a
  // loop that ends at an empty line tests NFIELDS <= 0 and so ends there too.
  // iupper != 0 turns a-z into A-Z inside the fields of LINE.
  int LEGLIN(int iunit, int& ieof, int iupper);
  int LEGLIN(std::istream& in, int& ieof, int iupper);
  // Variant B's call: standard input, fields upper-cased; end of input as
  // above, seen in IEOF.
  int LEGLIN();
  // The same where a line is still required: at end of input prints
  // " FINE INATTESA DELL'INPUT: " and what, then ARRESTO.
  int LEGLIN(const char* needed);
  [[noreturn]] void MISSING(const char* needed);

  // Columns first..last of LINE.  CALCRPN: an empty range gives the X left
  // by the previous evaluation; ivalue is the integer form of value.
  void CALCRPN(int first, int last, double& value, int& ivalue);
  void LEGREA(int first, int last, double& value);
  void LEGINT(int first, int last, int& ivalue);

  const ReaderVariant& variant() const { return variant_; }
  const rt::Rpn& calculator() const { return rpn_; }

 private:
  std::string_view text(int first, int last) const;
  [[noreturn]] void fault(rt::RpnFault f) override;

  ReaderVariant variant_;
  rt::Rpn rpn_;
};

// The readers a program links, one per variant, each for the whole run.
LineReader& reader_a();
LineReader& reader_b();
LineReader& reader_c();

}  // namespace karvo::frame
