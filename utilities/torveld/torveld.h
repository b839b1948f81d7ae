// TORVELD: writes a rectangular grid of points, one per line, to a text point
// list (default "grid.xyz") for the programs that evaluate properties at a
// list of points.
#pragma once

namespace karvo::torveld {

int TORVELD_MAIN(int argc, char** argv);

}  // namespace karvo::torveld
