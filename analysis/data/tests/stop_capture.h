// Runs a call that is expected to stop and hands back its exit code and what
// it printed; -1 when it returned instead.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/stop.h"

namespace karvo::data::testing_support {

struct StopResult {
  int code = -1;
  std::string out;
};

template <class F>
StopResult capture_stop(F&& f) {
  StopResult r;
  ::testing::internal::CaptureStdout();
  try {
    std::forward<F>(f)();
  } catch (const karvo::rt::Stop& s) {
    r.code = s.code();
  }
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

}  // namespace karvo::data::testing_support
