// The ball-and-stick model of a set of atoms in the graphic file: a sphere
// per atom coloured by element, a stick per bond found from the distances
// and the element radii.
//
// Atom numbers (SEL1, SEL2) count from 1, 0 meaning no restriction; the
// arrays are C++ containers addressed from 0 (atom i at SYM[i - 1] and
// XYZ[3 (i - 1) ..]).
#pragma once
#include <array>
#include <string>
#include <vector>

namespace karvo::graphics {

struct AtomCodeRow {
  char sym[3];   // two characters, upper case, a blank after a one-letter symbol
  float radius;  // Angstrom, as the single-precision constant
  int code;      // of GRAPHIC_3D_CODES
};
inline constexpr int N_ATOM_CODE_ROWS = 119;
// Rows 1..118 by atomic number, row 119 the ghost BQ; searched in this order.
extern const std::array<AtomCodeRow, N_ATOM_CODE_ROWS> ATOM_CODE_TABLE;

// SYM: N symbols (the first two characters are used); XYZ: 3 N coordinates.
// |SCALE| scales the spheres; SCALE < 0 draws no bonds; HYD draws
// hydrogens; BOHR: coordinates in bohr (radii converted from Angstrom).
// Prints the census lines of spheres and bonds.
void MODMOL3D(const std::vector<std::string>& SYM, const double* XYZ, int N, double SCALE, bool HYD,
              bool BOHR, int SEL1, int SEL2);

}  // namespace karvo::graphics
