/*
 * Builds the whole record as one string, then hands it to stdout in one fwrite.
 */
#pragma once
#include <cstdio>

namespace karvo::rt {
template <class... T>
void lprint(const T&... items) {
  Items it;
  (it << ... << items);
  std::string s = list_directed(it.span());
  std::fwrite(s.data(), 1, s.size(), stdout);
}
}  // namespace karvo::rt
