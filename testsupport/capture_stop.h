// A routine run with standard output captured: the code of the fatal stop
// it ended with (rt::Stop), or `returned` when it came back, and what it
// printed.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "runtime/stop.h"

namespace karvo::test {

struct StopOutcome {
  int code = -1;
  std::string out;
};

template <class F>
StopOutcome capture_stop(F&& f, int returned = -1) {
  StopOutcome r{returned, {}};
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  try {
    std::forward<F>(f)();
  } catch (const rt::Stop& s) {
    r.code = s.code();
  }
  std::fflush(stdout);
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

}  // namespace karvo::test
