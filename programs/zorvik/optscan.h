// What the bond current strength and the J-map programs share of their
// command lines beyond the value reads of analysis/data/optscan.h: the
// table walk, in which an option that takes values moves on to its last
// value and the words after it in the table are compared with that value,
// and the settings-block pieces both print the same way.
#pragma once
#include <functional>
#include <vector>

#include "analysis/data/optscan.h"

namespace karvo::zorvik {

// act returns false when the value it read is no value of the option (a -m
// word outside the method table): the word then counts as unrecognised.
struct ScanOption {
  const char* word;
  std::function<bool(data::OptScan&)> act;
};

// The table walk over the scan's arguments; each argument that no word
// matched is printed after "parametro sconosciuto: ".  Returns their number.
int walk_options(const std::vector<ScanOption>& table, data::OptScan& scan);

// The orbital list of a settings block: label, count (I5), the numbers
// (11I4) eleven to a line, continuation lines 32 columns in.
void orbital_lines(const char* label, int count, const std::vector<int>& list);

// The tensor-property families of the cross-section words.
struct TensorFamilies {
  bool CDT_VAR = false, CDT_SCAL = false, VT_VAR = false, VT_SCAL = false;
  int KVAR = 0;
};
// Stops (exit 1) with the two lines of the first incompatible pair.
void check_families(const TensorFamilies& f);
// The property line of the family set, or nullptr.
const char* property_line(const TensorFamilies& f);

}  // namespace karvo::zorvik
