// Option values of the analysis programs' command lines: numbers read as
// the first item of a list-directed read of the argument, and the -m words
// of the gauge methods.
#pragma once
#include <string>
#include <string_view>

namespace karvo::data {

// The first item of a list-directed read: it ends at a blank, comma or slash.
std::string_view first_item(std::string_view s);

// A real as a list-directed read takes it: [sign] mantissa [exponent], the
// exponent letter E, D or Q (either case) or a bare signed exponent; false
// when the text is no such number or it is not finite.
bool parse_real(std::string_view t, double& v);
// A signed decimal integer of 32 bits.
bool parse_int(std::string_view t, int& v);

inline constexpr int UNKNOWN_METHOD = -999;

// METH of a -m word, recognised by its leading characters and tested in
// order, a later match replacing an earlier one (so PZ1D is not PZ1);
// UNKNOWN_METHOD when none matches.  `basin` adds the basin integration
// program's words NUM (-5) and PZ1D (200).
int method_of_word(std::string_view w, bool basin);

}  // namespace karvo::data
