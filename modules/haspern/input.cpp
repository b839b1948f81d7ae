// HASPERN's keyword input: title, option lines and limit lines as SAVRETH
// reads them, and the grid line between them.
#include <cmath>
#include <string>

#include "modules/frame/linea.h"
#include "modules/haspern/haspern.h"
#include "runtime/format.h"

namespace karvo::haspern {

namespace {

using frame::out;
using namespace savreth::deck;
frame::LineReader& rd() { return frame::reader_a(); }

// Sets GRIDKIND and, for a current, the field B. The stops come before the limit lines are read.
void read_grid_line(Settings& s) {
  frame::LineReader& r = rd();
  // Lines without fields are passed over. If the input ends here, the reader stops with the name
  // given to LEGLIN.
  while (r.LEGLIN("RIGA GRIGLIA") <= 0) {
  }
  const int nf = r.NFIELDS;
  if (r.field(1) != "GRIGLIA") {
    echo();
    out(" GRIGLIA MANCANTE\n");
    message("OR COSA SCONOSCIUTO");
  }
  // Two fields are enough for G, five give a kind and three components. "GRIGLIA J" passes here
  // and is refused below; G with five fields is accepted and its components are not read.
  if (nf != 2 && nf != 5) with_line("QUALCOSA MANCA O E' IN PIU'");
  const std::string_view kind = r.field(2);
  if (kind == "J") s.GRIDKIND = KIND_J;
  else if (kind == "JD") s.GRIDKIND = KIND_JD;
  else if (kind == "JP") s.GRIDKIND = KIND_JP;
  else if (kind == "G") s.GRIDKIND = KIND_G;
  else {
    echo();
    out(" GRIGLIA MANCANTE\n");
    message("OR COSA SCONOSCIUTO");
  }
  if (s.GRIDKIND == KIND_G) {
    out(rt::ld("GRID  G(R)"));
  } else {
    // The field components are not optional for a current.
    if (nf != 5) with_line("QUALCOSA MANCA O E' IN PIU'");
    for (int c = 0; c < 3; ++c) {
      // Components x, y, z are fields 3, 4, 5.
      s.B[std::size_t(c)] = value_of(3 + c);
      if (!std::isfinite(s.B[std::size_t(c)])) with_line("CAMPO MAGNETICO NON FINITO");
    }
    // The order follows Kind: KIND_JP is 1 and takes HEAD[0]. G has been handled above, so the
    // index stays within 0 to 2.
    static const char* const HEAD[3] = {" GRID JP(R),CAMPO MAGNETICO=", " GRID JD(R),CAMPO MAGNETICO=",
                                        " GRID  J(R),CAMPO MAGNETICO="};
    out(std::string(HEAD[s.GRIDKIND - 1]) + rt::fmt_f(s.B[0], 7, 1) + rt::fmt_f(s.B[1], 7, 1) +
        rt::fmt_f(s.B[2], 7, 1) + "\n");
  }
  out("\n");
}

}  // namespace

// The three calls follow the order of the lines in the deck.
void HASPERN_INPUT(Settings& s) {
  savreth::READ_OPTIONS(s, {.STAGNATION = false, .PZ_LIST_DIRECTED = true});
  read_grid_line(s);
  savreth::READ_LIMITS(s, true);
}

}  // namespace karvo::haspern
