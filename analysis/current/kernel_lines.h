// Lines a tensor kernel prints at a point (code 14's diagnostics, the rare
// warnings of the density-origin codes) go to standard output, or, while a
// block entry collects them for the calling thread, to that block's text,
// so that blocks evaluated on several threads are written in point order.
#pragma once
#include <cstdio>
#include <string>

namespace karvo::current::detail {

inline thread_local std::string* LINE_SINK = nullptr;

inline void say(const std::string& line) {
  if (LINE_SINK)
    *LINE_SINK += line;
  else
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace karvo::current::detail
