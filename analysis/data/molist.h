// Orbital lists of the -q and -qf options of the analysis programs: a count
// N and |N| occupied-orbital numbers; N > 0 keeps only these orbitals in the
// sums, N < 0 drops them.  Shared by every program that takes such a list;
// each hands its own message prefix, capacity and bound.
#pragma once

#include <string>
#include <vector>

namespace karvo::data {

struct MoList {
  int NSEL = 0;
  std::vector<int> MO_SEL;  // |NSEL| orbital numbers, as read (1-based)
};

// Reads a MO_LIST_FILE: the count, then one orbital number per record, each
// read list-directed.  A missing file, a missing count or fewer numbers than
// the count stop with `prefix` + the reason, exit 1; a count beyond
// `capacity` in magnitude prints "-q option too many MO_OCC max" with the
// capacity and stops, exit 1.  The file is never created.
// A program whose message differs hands it as too_many.
inline constexpr const char* MO_LIST_TOO_MANY = "-q option too many MO_OCC max";
MoList read_mo_list_file(const std::string& name, int capacity, const std::string& prefix,
                         const char* too_many = MO_LIST_TOO_MANY);

// The "too many" stop of -q and -qf, for a count read on the command line.
void check_mo_list_count(long long n, int capacity, const char* too_many = MO_LIST_TOO_MANY);

// Marks the selection in `sel` (one flag per occupied orbital, 1 = in the
// sum).  Every number must lie in 1..nocc, else `prefix` + "orbital K of
// -q/-qf is not among the NOCC occupied orbitals", exit 1; nothing is
// changed then.  NSEL = 0 leaves `sel` as it is.
void apply_orbital_selection(const MoList& list, int nocc, std::vector<int>& sel, const std::string& prefix);

}  // namespace karvo::data
