// Test scaffolding of the loader: a fresh module and working directory per
// test, and a load that reports its stop code and what it printed.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"

namespace karvo::data::testing_support {

using Outcome = karvo::test::StopOutcome;  // code -1: carica returned

template <class F>
Outcome run_captured(F&& f) {
  return karvo::test::capture_stop(f);
}

inline Outcome load() { return run_captured([] { carica(); }); }

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SCARICA();
    VESPILO = Vespilo{};
  }
  void TearDown() override {
    SCARICA();
    VESPILO = Vespilo{};
  }
  // Loads and expects a normal return.
  std::string load_ok() {
    Outcome o = load();
    EXPECT_EQ(o.code, -1) << o.out;
    return o.out;
  }
  fixtures::TempDir dir_;
};

}  // namespace karvo::data::testing_support
