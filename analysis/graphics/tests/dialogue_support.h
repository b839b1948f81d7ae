// A dialogue run from a script on standard input, with what it printed and
// the exit code of a stop (-1 when it returned).
#pragma once
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/stop.h"

namespace graphics_test {

struct Dialogue {
  int code = -1;
  std::string out;
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  int count(const std::string& what) const {
    int n = 0;
    for (std::size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
    return n;
  }
  bool has(const std::string& what) const { return out.find(what) != std::string::npos; }
};

template <class F>
Dialogue scripted(const std::string& input, F&& f) {
  std::istringstream in(input);
  std::streambuf* old = std::cin.rdbuf(in.rdbuf());
  std::cin.clear();
  Dialogue d;
  ::testing::internal::CaptureStdout();
  try {
    f();
  } catch (const karvo::rt::Stop& s) {
    d.code = s.code();
  }
  d.out = ::testing::internal::GetCapturedStdout();
  std::cin.rdbuf(old);
  std::cin.clear();
  return d;
}

}  // namespace graphics_test
