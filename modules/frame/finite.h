// A number that is not finite (NaN, an infinity) is never a result: the
// module programs stop on it, naming it, before it reaches the listing or
// a file.  The tests are one comparison per value; the name is built only
// when the stop is taken.
#pragma once
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "modules/frame/frame.h"

namespace karvo::frame {

// An empty line, " VALORE NON FINITO: <quantity>", then the block of ARRESTO.
[[noreturn]] inline void NONFINITE(std::string_view quantity) {
  ARRESTO("VALORE NON FINITO: " + std::string(quantity));
}

// v, or the stop naming it: name() gives the quantity.
template <class Name>
inline double FINITE(double v, Name&& name) {
  if (!std::isfinite(v)) NONFINITE(name());
  return v;
}

// Every element of v before it is written; name(k) names element k.
template <class Name>
inline void FINITE_ALL(std::span<const double> v, Name&& name) {
  for (std::size_t k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) NONFINITE(name(k));
}

}  // namespace karvo::frame
