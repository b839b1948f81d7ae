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
#include "testsupport/capture_stop.h"

namespace quelt_test {

namespace fx = karvo::data::fixtures;
namespace ql = karvo::quelt;

constexpr double kBohr = 0.529177210903;

// argv of a command line whose argument 0 is "QUELT".
class Args {
 public:
  explicit Args(const std::vector<std::string>& a) : v_{"QUELT"} {
    v_.insert(v_.end(), a.begin(), a.end());
    for (std::string& s : v_) p_.push_back(s.data());
    p_.push_back(nullptr);
  }
  int argc() const { return int(v_.size()); }
  char** argv() { return p_.data(); }

 private:
  std::vector<std::string> v_;
  std::vector<char*> p_;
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

// A closed-shell molecule with the given centres (bohr), one s function on
// each and more on the first until there are nocc, nocc occupied orbitals.
inline void write_molecule(const std::vector<fx::Centre>& centres, int nocc = 2) {
  fx::Molecule m;
  m.centres = centres;
  const int nb = std::max(int(centres.size()), nocc);
  for (int k = 0; k < nb; ++k) {
    const fx::Centre& c = centres[k < int(centres.size()) ? k : 0];
    m.prims.push_back({c.x, c.y, c.z, 0.5 + 0.25 * k, 1.0});
    m.basis.push_back({k < int(centres.size()) ? k + 1 : 1, 1, k + 1, k + 1});
  }
  m.nmotot = m.nocc = nocc;
  for (int k = 1; k <= nocc; ++k) {
    fx::Mo mo{-1.0 - k, "OCCUPATO", {}};
    for (int mu = 1; mu <= nb; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.125);
    m.mos.push_back(mo);
  }
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0625);
  fx::write_fort3(m);
  fx::write_fort11(m);
}

inline std::string text_of(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline bool has_line(const std::string& out, const std::string& line) {
  for (const std::string& l : lines_of(out))
    if (l == line) return true;
  return false;
}

inline int count_lines(const std::string& out, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines_of(out))
    if (l.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

class QueltScratch : public ::testing::Test {
 protected:
  void SetUp() override { reset_modules(); }
  void TearDown() override { reset_modules(); }
  fx::TempDir dir_;
};

}  // namespace quelt_test
