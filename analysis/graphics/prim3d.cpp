/*
 * Formats one drawing primitive as a fixed-layout text line and writes it to the current graphic
 * unit. PRIM3D checks its numbers, takes the text from prim3d_line and writes it unless it is
 * empty. The literals come from a table built at compile time. GRAPHIC_UNIT is read at each call,
 * so changing it redirects the lines that follow.
 */
#include "analysis/graphics/prim3d.h"

#include <cmath>
#include <string>

#include "analysis/graphics/textunit.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::graphics {

namespace {

constexpr std::array<std::string_view, N_GRAPHIC_3D_CODES> make_codes() {
  std::array<std::string_view, N_GRAPHIC_3D_CODES> t{};
  constexpr std::string_view fixed[44] = {
      " x ", " a ", " b ", " c ", " d ", " e ", " f ", " g ", " h ", " i ", " l ",
      " m ", " n ", " o ", " p ", " q ", " r ", " s ", " t ", " u ", " v ", " z ",
      " H ", " C ", " N ", " O ", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", " 7 ",
      " F ", " R ", " I ", " G ", " P ", " S ", " B ", " A ", " T ", " E ", " w "};
  constexpr std::string_view scale[33] = {
      " Q0  ", " Q1  ", " Q2  ", " Q3  ", " Q4  ", " Q5  ", " Q6  ", " Q7  ", " Q8  ",
      " Q9  ", " Q10 ", " Q11 ", " Q12 ", " Q13 ", " Q14 ", " Q15 ", " Q16 ", " Q17 ",
      " Q18 ", " Q19 ", " Q20 ", " Q21 ", " Q22 ", " Q23 ", " Q24 ", " Q25 ", " Q26 ",
      " Q27 ", " Q28 ", " Q29 ", " Q30 ", " Q31 ", " Q32 "};
  // Codes 0 to 43 come from fixed, 44 to 76 from scale, and 77 stands alone; 44 + 33 + 1 must stay
  // equal to N_GRAPHIC_3D_CODES.
  for (int c = 0; c < 44; ++c) t[c] = fixed[c];
  for (int k = 0; k < 33; ++k) t[44 + k] = scale[k];
  t[77] = " W ";
  return t;
}

// A coordinate that would print as zero or underflow is shown as the floor.
double floored(double v) { return std::fabs(v) < 1e-99 ? 1e-99 : v; }

}  // namespace

const std::array<std::string_view, N_GRAPHIC_3D_CODES> GRAPHIC_3D_CODES = make_codes();

// The view points into a per-thread buffer that the next call on the same thread overwrites, so it
// must be used or copied before then.
std::string_view prim3d_line(double x, double y, double z, int code, double value) {
  static thread_local std::string line;
  static thread_local rt::Items items;
  static const rt::Format fmt("(1X,3E13.6,A,E13.7)");
  line.clear();
  const long c = std::labs(long(code));
  if (c >= N_GRAPHIC_3D_CODES) return line;
  items.clear();
  items << floored(x) << floored(y) << floored(z) << GRAPHIC_3D_CODES[c] << value;
  fmt.append(line, items.span());
  line.pop_back();  // the record's newline
  return line;
}

void PRIM3D(double x, double y, double z, int code, double value) {
  // A graphic file with a NaN or an infinity in it is no drawing.
  const bool at = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
  // Checked before the code is looked up, so a non-finite number stops the run even with a code
  // that would write nothing.
  if (!at || !std::isfinite(value)) {
    rt::lprint(std::string("PRIM3D: the ") + (at ? "value" : "position") + " of a primitive of code", code,
               "is not finite");
    rt::stop(1);
  }
  const std::string_view line = prim3d_line(x, y, z, code, value);
  if (!line.empty()) write_text_line(GRAPHIC_UNIT, line);
}

}  // namespace karvo::graphics
