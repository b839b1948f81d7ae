// Per-atom work arrays of the kernels that sum over the nuclei (nuclear
// magnetic dipole currents, spin-orbit current), one set per thread.  The
// loader sizes the main thread's once per load, so that a point evaluation
// allocates nothing; a kernel that finds its thread's set sized for another
// atom count (a new load, or a thread's first point) sizes it again first.
//
// Index base 0.  Per atom A: tens holds 4 blocks of a 3x3 matrix stored
// column by column (36 reals from 36 A), vec 4 blocks of a vector (12 reals
// from 12 A), r3 and r5 the third and fifth power of the distance.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

namespace karvo::data {

struct AtomWork {
  std::vector<double> tens, vec, r3, r5;
  std::array<int, 4> stat{};  // allocation status of each array, 0 = allocated
  int natom = -1;             // atom count the arrays fit; -1 when they fit none
};
inline thread_local AtomWork ATOM_WORK;

// Largest number of reals one work array may take: a larger request fails as
// an allocation does.  Only the tests lower it, to reach the failure stops.
inline std::size_t ATOM_WORK_LIMIT = std::size_t(-1);

// Sizes ATOM_WORK for VESPILO's NATOM; the loader calls it after a load.
void prepare_atom_work();

// True when ATOM_WORK fits the loaded atoms, sizing it first if it does not.
// On false, ATOM_WORK.stat holds the four allocation status codes.
bool atom_work_ready();

}  // namespace karvo::data
