// The reverse-Polish calculator that every line reader of the suite shares,
// its numeral converters, and the small pieces of line handling (reading one
// record into a fixed buffer, splitting it into fields) the readers have in
// common.  Each reader brings its own stack depth, word table and way of
// reporting a bad field; the arithmetic and the token rules live only here.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <span>
#include <string_view>

namespace karvo::rt {

// Why a field could not be read.  The first two come from the calculator,
// the others from the numeral converters.
enum class RpnFault : unsigned char {
  CarattereNonRiconosciuto,
  EsponenteMancante,
  SegnoIsolato,
  PuntoVietato,
  CarattereVietato,
  PuntoIsolato,
  IniziaConEoD,
  NonHaEsponente,
};

// The reason as the readers print it, e.g. "SEGNO ISOLATO".
const char* rpn_reason(RpnFault f);
// True for the faults a numeral converter raises (some readers introduce
// those with an empty line).
bool raised_by_converter(RpnFault f);

// A reader's way of reporting a bad field: prints its message (with the line
// it holds) and stops.  Must not return.
class RpnReport {
 public:
  [[noreturn]] virtual void fault(RpnFault f) = 0;

 protected:
  ~RpnReport() = default;
};

// Plain numerals: [sign] digits [. digits] [E|D [sign] digits], upper-case
// exponent letters only, sums of digit * 10**k as the readers always formed
// them.  A bad numeral goes to rep.fault.
struct NumeralRules {
  // Some readers convert the exponent before the mantissa, which decides the
  // reason given for a numeral that is wrong in both.
  bool exponent_first = false;
};
int32_t numeral_int(std::string_view s, RpnReport& rep);
double numeral_real(std::string_view s, RpnReport& rep, NumeralRules rules = {});

// x**n for an integer n, by the same squarings as the Fortran run time.
double powi(double x, int n);

enum class RpnOp : unsigned char {
  ENT, EXC, CHS, SQR, QUA, EXP, LOG, TAN, COS, SIN, ATN, ACS, ASN, POT, ST, RC
};

struct RpnWord {
  char text[4];
  RpnOp op;
  unsigned char reg;  // register of ST/RC
};

// The 34 words, in the order they are tried.
extern const std::array<RpnWord, 34> RPN_OPS;
// The analysis programs' table: "'NT" (acting as ENT) ahead of the 34.
extern const std::array<RpnWord, 35> RPN_OPS_ANALYSIS;

class Rpn {
 public:
  static constexpr int MAX_DEPTH = 10;

  // depth: 10 or 4 cells.  The words are not copied.
  Rpn(int depth, std::span<const RpnWord> words, NumeralRules rules = {});

  // Runs the field text as a calculator program and returns X.  The stack
  // and the registers carry over from one call to the next; empty text
  // returns the X left by the previous call.
  double eval(std::string_view text, RpnReport& rep);

  // The integer form of a result: X + 1e-6 (X - 1e-6 below zero) truncated
  // toward zero.  Outside the 4-byte range (or NaN) gives INT32_MIN, which is
  // what the hardware conversion gives.
  static int32_t to_int(double x);

  double x() const { return s_[0]; }
  int depth() const { return depth_; }
  std::span<const double> stack() const { return {s_.data(), std::size_t(depth_)}; }
  std::span<const double, 10> registers() const { return mem_; }

 private:
  void lift();
  void drop();
  const RpnWord* match(std::string_view three) const;

  int depth_;
  std::span<const RpnWord> words_;
  NumeralRules rules_;
  std::array<double, MAX_DEPTH> s_{};
  std::array<double, 10> mem_{};
};

// ---- line handling shared by the readers ----

// Reads one record of text: its first line.size() characters go to line,
// padded with blanks; the rest of a longer record is skipped.  A record ends
// at LF, CR or CR LF, as gfortran reads text.  False at end of input, with
// line untouched.  Allocates nothing.
bool read_record(std::istream& in, std::span<char> line);

// Finds the fields of line: maximal runs of characters that are not blanks
// (nor commas when commas_separate).  Records the 1-based first and last
// column of each in first[i], last[i] and returns their number; fields past
// the room of the tables are ignored.
int split_fields(std::string_view line, bool commas_separate, std::span<int> first,
                 std::span<int> last);

// Turns a-z into A-Z inside the n fields given by 1-based column tables.
void upcase_fields(std::span<char> line, std::span<const int> first, std::span<const int> last,
                   int n);

}  // namespace karvo::rt
