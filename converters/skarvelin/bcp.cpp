// Bond critical points of a critical-point report, as extra centres.
#include <string>

#include "converters/skarvelin/skarvelin.h"
#include "runtime/format.h"

namespace karvo::skarvelin {

namespace {

// Fields 8 to 10 of a point line of the report read "( 3,-1)" for a bond
// critical point; fields 5 to 7 are its coordinates.
bool is_bcp(const data::FreeInp& rd) {
  return rd.NFIELDS >= 10 && rd.text(rd.FSTART[8], rd.FEND[10]) == "( 3,-1)";
}

}  // namespace

int count_bcp(std::istream& in, data::FreeInp& rd) {
  int n = 0, ieof = 0;
  while (true) {
    rd.RDLINE(in, ieof, 0);
    if (ieof != 0) return n;
    if (is_bcp(rd)) ++n;
  }
}

void read_bcp(std::istream& in, data::FreeInp& rd, int NBCP, std::vector<Centre>& centres) {
  int found = 0, ieof = 0;
  while (found < NBCP) {
    rd.RDLINE(in, ieof, 0);
    if (ieof != 0) return;
    if (!is_bcp(rd)) continue;
    Centre c;
    int iv = 0;
    rd.RPNVAL(rd.FSTART[5], rd.FEND[5], c.x, iv);
    rd.RPNVAL(rd.FSTART[6], rd.FEND[6], c.y, iv);
    rd.RPNVAL(rd.FSTART[7], rd.FEND[7], c.z, iv);
    c.name = "SL" + rt::fmt_i(int64_t(centres.size()) + 1, 4);
    centres.push_back(c);
    ++found;
  }
}

}  // namespace karvo::skarvelin
