/*
 * Turns input records into field tables and converts column ranges of the held line into numbers.
 * Reading fills FREEINP_LINE, split copies it to FREEINP_RAW and sets the tables, and the
 * converters then work on the held line, so a read has to come first. The reader passes itself to
 * the rt numeral and calculator code as the fault report, so a bad field ends in fail, which
 * prints the line and stops. The free functions forward to two separate static readers.
 */
#include "analysis/data/freeinp.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <span>
#include <stdexcept>

#include "runtime/stop.h"

namespace karvo::data {

bool ISSEP(char ch) { return ch == ' ' || ch == ','; }

FreeInp::FreeInp(int columns)
    : FREEINP_LINE(std::size_t(columns), ' '),
      FREEINP_RAW(std::size_t(columns), ' '),
      columns_(columns),
      rpn_(10, rt::RPN_OPS_ANALYSIS) {}

int FreeInp::RDLINE(int unit, int& ieof, int iupper) {
  if (unit == 0) return RDLINE(std::cin, ieof, iupper);
  if (unit > 0) throw std::invalid_argument("RDLINE: a file unit is read through its stream");
  ieof = 0;
  // Clearing the tables before the read leaves them empty at end of input, where split is not run.
  FSTART.fill(0);
  FEND.fill(0);
  split(iupper);
  return NFIELDS;
}

int FreeInp::RDLINE(std::istream& in, int& ieof, int iupper) {
  ieof = 0;
  FSTART.fill(0);
  FEND.fill(0);
  if (!rt::read_record(in, std::span<char>(FREEINP_LINE.data(), FREEINP_LINE.size()))) {
    ieof = 1;
    NFIELDS = -1;
    return NFIELDS;
  }
  split(iupper);
  return NFIELDS;
}

void FreeInp::split(int iupper) {
  // The copy has to precede the upper-casing below, or FREEINP_RAW would lose the case as read.
  std::copy(FREEINP_LINE.begin(), FREEINP_LINE.end(), FREEINP_RAW.begin());
  // The spans start at entry 1, so the splitter's first result lands in field 1.
  const std::span<int> first(FSTART.data() + 1, MAXFIELDS), last(FEND.data() + 1, MAXFIELDS);
  NFIELDS = rt::split_fields(FREEINP_LINE, true, first, last);
  if (NFIELDS > 0 && iupper != 0)
    rt::upcase_fields(std::span<char>(FREEINP_LINE.data(), FREEINP_LINE.size()), first, last,
                      NFIELDS);
}

void FreeInp::clip(int& first, int& last) const {
  // A first column past the end becomes columns_ + 1, which gives an empty range yet still a valid
  // offset into the line.
  first = std::clamp(first, 1, columns_ + 1);
  last = std::min(last, columns_);
}

std::string_view FreeInp::text(int first, int last) const {
  clip(first, last);
  if (first > last) return {};
  return std::string_view(FREEINP_LINE).substr(std::size_t(first - 1), std::size_t(last - first + 1));
}

std::string_view FreeInp::field(int k) const {
  // Taking the smaller count keeps k inside the tables even if NFIELDS exceeds MAXFIELDS; after
  // end of input NFIELDS is -1 and no k passes.
  if (k < 1 || k > std::min(NFIELDS, MAXFIELDS)) return {};
  return text(FSTART[k], FEND[k]);
}

std::string_view FreeInp::raw_field(int k) const {
  if (k < 1 || k > std::min(NFIELDS, MAXFIELDS)) return {};
  return std::string_view(FREEINP_RAW)
      .substr(std::size_t(FSTART[k] - 1), std::size_t(FEND[k] - FSTART[k] + 1));
}

void FreeInp::FLDINT(int ifirst, int ilast, int& ival) {
  ival = rt::numeral_int(text(ifirst, ilast), *this);
}

void FreeInp::FLDREAL(int ifirst, int ilast, double& val) {
  val = rt::numeral_real(text(ifirst, ilast), *this);
}

void FreeInp::RPNVAL(int ifirst, int ilast, double& val, int& ival) {
  clip(ifirst, ilast);
  int kept = 0;
  // Counts the characters that stay, so the length limit ignores apostrophes.
  for (int c = ifirst; c <= ilast; ++c) kept += FREEINP_LINE[std::size_t(c - 1)] != '\'';
  if (kept > RPN_WORK) fail("CAMPO TROPPO LUNGO");
  if (ifirst <= ilast && kept < ilast - ifirst + 1) {
    // The line itself loses the apostrophes: later messages echo it so.
    auto from = FREEINP_LINE.begin() + (ifirst - 1), to = FREEINP_LINE.begin() + ilast;
    // For '12' in columns 3 to 6, kept is 2: the digits move to columns 3 and 4, and 5 and 6 turn
    // blank.
    std::fill(std::remove(from, to, '\''), to, ' ');
  }
  const double x = rpn_.eval(std::string_view(FREEINP_LINE.data() + (ifirst - 1), std::size_t(kept)),
                             *this);
  val = x;
  ival = rt::Rpn::to_int(x);
}

void FreeInp::fault(rt::RpnFault f) { fail(rt::rpn_reason(f)); }

void FreeInp::fail(const char* reason) {
  std::string_view line(FREEINP_LINE);
  // Trailing padding is dropped from the echo; an all-blank line prints as empty.
  const std::size_t end = line.find_last_not_of(' ');
  line = end == std::string_view::npos ? std::string_view{} : line.substr(0, end + 1);
  std::fputs(" LA LINEA:\n ", stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::printf("\n %s\n", reason);
  rt::stop(1);
}

FreeInp& freeinp() {
  static FreeInp reader(10000);
  return reader;
}

FreeInp& freeinp256() {
  static FreeInp reader(256);
  return reader;
}

int RDLINE(int unit, int& ieof, int iupper) { return freeinp().RDLINE(unit, ieof, iupper); }
int RDLINE(std::istream& in, int& ieof, int iupper) { return freeinp().RDLINE(in, ieof, iupper); }
void FLDINT(int ifirst, int ilast, int& ival) { freeinp().FLDINT(ifirst, ilast, ival); }
void FLDREAL(int ifirst, int ilast, double& val) { freeinp().FLDREAL(ifirst, ilast, val); }
void RPNVAL(int ifirst, int ilast, double& val, int& ival) {
  freeinp().RPNVAL(ifirst, ilast, val, ival);
}

int GETLINE256(int unit, int& ieof, int iupper) { return freeinp256().RDLINE(unit, ieof, iupper); }
int GETLINE256(std::istream& in, int& ieof, int iupper) {
  return freeinp256().RDLINE(in, ieof, iupper);
}

}  // namespace karvo::data
