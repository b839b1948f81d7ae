/*
 * Reads one deck line at a time into the inherited LINEA_COMMON members, splits it into fields and
 * converts column ranges of it on request. Each LEGLIN call replaces the line and its tables, so
 * CALCRPN, LEGREA and LEGINT work on the latest line. A numeral that the runtime rejects comes
 * back through fault, which shows that line and stops the run.
 */
#include "modules/frame/linea.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <span>
#include <stdexcept>

#include "modules/frame/frame.h"

namespace karvo::frame {

std::string_view LINEA_COMMON::field(int k) const {
  if (k < 1 || k > NFIELDS) return {};
  // Columns are inclusive and start at 1: a field in columns 5 to 7 becomes offset 4, length 3.
  // The view points into LINE, so it must be used before the next line is read.
  return std::string_view(LINE).substr(std::size_t(FIELD_START[k] - 1),
                                       std::size_t(FIELD_END[k] - FIELD_START[k] + 1));
}

std::string_view LINEA_COMMON::orig_field(int k) const {
  if (k < 1 || k > NFIELDS) return {};
  return std::string_view(LINE_ORIG).substr(std::size_t(FIELD_START[k] - 1),
                                            std::size_t(FIELD_END[k] - FIELD_START[k] + 1));
}

LineReader::LineReader(ReaderVariant v)
    : variant_(v), rpn_(v.stack_depth, rt::RPN_OPS, rt::NumeralRules{v.exponent_first}) {}

int LineReader::LEGLIN(int iunit, int& ieof, int iupper) {
  if (iunit != 0) throw std::invalid_argument("LEGLIN: a file unit is read through its stream");
  return LEGLIN(std::cin, ieof, iupper);
}

int LineReader::LEGLIN(std::istream& in, int& ieof, int iupper) {
  ieof = IEOF = 0;
  FIELD_START.fill(0);
  FIELD_END.fill(0);
  if (!rt::read_record(in, std::span<char>(LINE.data(), LINE.size()))) {
    ieof = IEOF = 1;
    NFIELDS = -1;
    return NFIELDS;
  }
  // The copy has to precede upcase_fields, which changes LINE in place.
  if (variant_.keeps_orig) LINE_ORIG = LINE;
  // The spans begin at entry 1, so the first field found lands at index 1 and entry 0 stays 0.
  const std::span<int> first(FIELD_START.data() + 1, MAXFIELDS), last(FIELD_END.data() + 1, MAXFIELDS);
  NFIELDS = rt::split_fields(LINE, false, first, last);
  if (iupper != 0 || variant_.always_upper)
    rt::upcase_fields(std::span<char>(LINE.data(), LINE.size()), first, last, NFIELDS);
  return NFIELDS;
}

int LineReader::LEGLIN() {
  int ieof;
  return LEGLIN(std::cin, ieof, 1);
}

int LineReader::LEGLIN(const char* needed) {
  const int n = LEGLIN();
  if (IEOF != 0) MISSING(needed);
  return n;
}

void LineReader::MISSING(const char* needed) {
  std::printf(" FINE INATTESA DELL'INPUT: %s\n", needed);
  ARRESTO();
}

std::string_view LineReader::text(int first, int last) const {
  // Clamping to 79 rather than 78 lets a range beyond the line come out empty: 80..90 becomes
  // 79..78.
  first = std::clamp(first, 1, COLUMNS + 1);
  last = std::min(last, COLUMNS);
  if (first > last) return {};
  return std::string_view(LINE).substr(std::size_t(first - 1), std::size_t(last - first + 1));
}

void LineReader::CALCRPN(int first, int last, double& value, int& ivalue) {
  value = rpn_.eval(text(first, last), *this);
  ivalue = rt::Rpn::to_int(value);
}

void LineReader::LEGREA(int first, int last, double& value) {
  value = rt::numeral_real(text(first, last), *this, rt::NumeralRules{variant_.exponent_first});
}

void LineReader::LEGINT(int first, int last, int& ivalue) {
  ivalue = rt::numeral_int(text(first, last), *this);
}

// The converters' reports open with an empty line, the calculator's do not.
void LineReader::fault(rt::RpnFault f) {
  if (rt::raised_by_converter(f)) std::fputs("\n", stdout);
  std::fputs(" LA LINEA:\n ", stdout);
  std::fwrite(LINE.data(), 1, LINE.size(), stdout);
  std::printf("\n %s\n", rt::rpn_reason(f));
  ARRESTO();
}

LineReader& reader_a() {
  // Built on the first call; later calls share its line and its calculator.
  static LineReader r(VARIANT_A);
  return r;
}

LineReader& reader_b() {
  static LineReader r(VARIANT_B);
  return r;
}

LineReader& reader_c() {
  static LineReader r(VARIANT_C);
  return r;
}

}  // namespace karvo::frame
