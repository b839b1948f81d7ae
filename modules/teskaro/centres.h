// Centre and basis input (CENBAS): the symmetry-unique centres with their
// basis, completed by the images under the group operations, the molecule
// listing and the first four sections of the molecule file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/teskaro/basis.h"
#include "runtime/unitfile.h"

namespace karvo::teskaro {

inline constexpr double BOHR_ANGSTROM = 0.529177249;
// The symmetry stage takes a centre as the image of another when each
// coordinate agrees within this (bohr), whatever EPSINP is.
inline constexpr double SAME_CENTRE_TOL = 1e-5;

struct CentreTables {
  int maxcen = MAXCEN;
  int NATOM = 0;
  Vec1<double> XC, YC, ZC, CHARGE;
  Vec1<int32_t> NBOND;  // input centre: bond count >= 0; image: -1 minus its source's
  std::vector<std::string> names;  // names[i - 1]: 6 characters, blank-padded
  const std::string& name(int i) const { return names[std::size_t(i - 1)]; }
};

struct CenbasIn {
  std::string_view group_name;  // 4 characters
  int NOPS = 1;
  const double* OPMAT = nullptr;  // 9 words per operation, column by column
  double EPSINP = 1e-5;
  bool angstrom = false;
  bool sort = true;    // false: NOBSSORT
  bool noint = false;  // NOINT: no integrals follow
};

struct CenbasOut {
  int NCOMPACT = 0;
  Vec1<int32_t> MULT;   // maxbas
  Mat1<int32_t> BFREC;  // 13 x maxbas
  double ENUC = 0.0;
};

// Reads the molecule from standard input (module reader variant A), prints
// the listing and writes the header, centre, primitive and basis-function
// records on mol.  On return the basis functions are in their final order
// with IFIRST/ILAST renumbered as on the file.
void CENBAS(const CenbasIn& in, CentreTables& cen, BasisTables& bas, CenbasOut& out,
            rt::UnitFile& mol);

// Adds 1 to the number held in text (at most 7 characters) and writes it
// back left-justified; "******" above 999999.  Returns the digit count.
int NEXTNUM(std::string& text);

// Component k (1..3) of R (x, y, z), R stored column by column.
inline double ROTCOMP(const double* r, double x, double y, double z, int k) {
  return r[k - 1] * x + r[k + 2] * y + r[k + 5] * z;
}

}  // namespace karvo::teskaro
