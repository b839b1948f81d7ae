// Scaffolding of the J-map tests: command lines, small molecules written as
// unit files through the runtime, whole runs in process with the questions
// answered on standard input.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/quelt/quelt.h"
#include "testsupport/args.h"
#include "testsupport/capture_stop.h"
#include "testsupport/text_lines.h"

namespace quelt_test {

namespace fx = karvo::data::fixtures;
namespace ql = karvo::quelt;

constexpr double kBohr = 0.529177210903;

// argv of a command line whose argument 0 is "QUELT".
class Args : public karvo::test::Args {
 public:
  explicit Args(const std::vector<std::string>& a) : karvo::test::Args("QUELT", a) {}
};

struct Outcome {
  int code = -1;    // the stop's exit code; the returned value after a normal end
  std::string out;  // standard output
};

inline void reset_modules() {
  karvo::data::SCARICA();
  karvo::data::VESPILO = karvo::data::Vespilo{};
  karvo::graphics::discard_text_units();
  karvo::graphics::GRAPHIC_UNIT = 7;
  karvo::graph::GS_ARRAYS = karvo::graph::GsArrays{};
}

inline Outcome parse(const std::vector<std::string>& args, ql::QueltSettings& s) {
  Args a(args);
  const auto r = karvo::test::capture_stop([&] { ql::OPZ_QUELT(a.argc(), a.argv(), kBohr, ql::MO_LIST_CAPACITY, s); });
  return {r.code, r.out};
}

// Standard input read from text for the life of the object.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& text) : in_(text), old_(std::cin.rdbuf(in_.rdbuf())) { std::cin.clear(); }
  ~StdinFrom() {
    std::cin.rdbuf(old_);
    std::cin.clear();
  }

 private:
  std::istringstream in_;
  std::streambuf* old_;
};

// A whole run in process; the arrow maps are recorded, not drawn, unless
// draw is set.
inline Outcome run(const std::vector<std::string>& args, const std::string& input, ql::QueltRun& r,
                   bool draw = false) {
  StdinFrom in(input);
  Args a(args);
  if (!draw) r.arrow_map = [](ql::QueltRun&, const ql::Item&, double*, double*) {};
  int rc = -1;
  const auto o = karvo::test::capture_stop([&] { rc = ql::QUELT_MAIN(a.argc(), a.argv(), r); });
  return {o.code == -1 ? rc : o.code, o.out};
}

inline void write_molecule(const std::vector<fx::Centre>& centres, int nocc = 2) {
  fx::write_small_molecule(centres, nocc);
}

using karvo::test::text_of;
using karvo::test::lines_of;
using karvo::test::has_line;
using karvo::test::count_lines;

class QueltScratch : public ::testing::Test {
 protected:
  void SetUp() override { reset_modules(); }
  void TearDown() override { reset_modules(); }
  fx::TempDir dir_;
};

}  // namespace quelt_test
