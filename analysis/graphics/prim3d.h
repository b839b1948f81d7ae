// The writer of the graphic display-list file: every drawing of the suite is
// a sequence of PRIM3D lines (a point, a code, a value), which an outside
// viewer reads.  The line layout and the code literals are that viewer's
// interface and are kept character for character.
#pragma once
#include <array>
#include <string_view>

namespace karvo::graphics {

// The text unit (textunit.h) PRIM3D writes on: 7 in every drawing program;
// the arrow-plot movie doubles it to 14 and halves it back.
inline int GRAPHIC_UNIT = 7;

inline constexpr int N_GRAPHIC_3D_CODES = 78;
// Literal of each code 0..77: 3 characters, 5 for the colour scale 44..76.
extern const std::array<std::string_view, N_GRAPHIC_3D_CODES> GRAPHIC_3D_CODES;

// One line at (x, y, z) with the literal of |code| and the value; nothing
// for |code| > 77.  Coordinates below 1e-99 in magnitude are written as
// +1e-99; the value is written as it is.
void PRIM3D(double x, double y, double z, int code, double value);

// The line PRIM3D writes, without its newline (empty for a code it ignores).
std::string_view prim3d_line(double x, double y, double z, int code, double value);

}  // namespace karvo::graphics
