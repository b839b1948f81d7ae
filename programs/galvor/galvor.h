// GALVOR: the core and pi orbitals among the occupied orbitals, by the
// density of one orbital at a time at the nuclei and at the midpoints of
// the bonds; the pi orbitals are written as the orbital list "PIG" (only
// they are summed) or "SIG" (they are left out) that -qf reads.
//
// Index base: atoms and orbitals count from 1 here, as the listing and the
// orbital list show them; slot 0 of every table is unused.
#pragma once
#include <string>
#include <vector>

namespace karvo::galvor {

// The selection sort of SORTDOWN (descending) and SORTUP (ascending):
// ORDER starts as 1..N and follows VALUE; at each position the first
// position holding the extreme value (strict comparison) is swapped in.
// VALUE and ORDER hold N + 1 entries, entry 0 unused.
void SORTDOWN(std::vector<double>& VALUE, std::vector<int>& ORDER, int N);
void SORTUP(std::vector<double>& VALUE, std::vector<int>& ORDER, int N);

// True for a label whose first character is `element` and whose second is
// a decimal digit (H1, C12; not C, not Cl).
bool is_element(const std::string& label, char element);

// The whole run; returns the exit status (stops throw rt::Stop).
int GALVOR_MAIN(int argc, char** argv);

}  // namespace karvo::galvor
