// Scaffolding of the molecular-graph and stagnation-graph tests: command
// lines, atoms placed in the data module for the option defaults,
// hand-filled GS arrays, and runs of the programs on the chain's water and
// benzene in scratch directories.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_file.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "testsupport/args.h"
#include "testsupport/capture_stop.h"

namespace graph_programs_test {

using Args = karvo::test::Args;

// Atoms (bohr) in the data module for the life of the object.
class Atoms {
 public:
  explicit Atoms(const std::vector<double>& xyz) {
    karvo::data::VESPILO = karvo::data::Vespilo{};
    karvo::data::VESPILO.counts.NATOM = int(xyz.size() / 3);
    karvo::data::VESPILO.atoms.COORD = xyz;
  }
  ~Atoms() { karvo::data::VESPILO = karvo::data::Vespilo{}; }
};

// One point of the GS arrays: position, eigenvalues, eigenvectors (columns),
// class and status.
struct HandPoint {
  double p[3], w[3], v[9];
  int cls, status;
};

inline void fill_points(const std::vector<HandPoint>& pts) {
  karvo::graph::Alloca_GS(int(pts.size()));
  karvo::graph::GS_ARRAYS.NGS = int(pts.size());
  for (std::size_t k = 0; k < pts.size(); ++k) {
    const int n = int(k) + 1;
    for (int c = 0; c < 3; ++c) karvo::graph::GS_REAL(c + 1, n) = pts[k].p[c], karvo::graph::GS_REAL(c + 4, n) = pts[k].w[c];
    for (int r = 0; r < 9; ++r) karvo::graph::GS_VEC(r + 1, n) = pts[k].v[r];
    karvo::graph::GS_INT(1, n) = pts[k].cls;
    karvo::graph::GS_INT(2, n) = pts[k].status;
  }
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t e = text.find('\n', at);
    v.push_back(text.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) break;
    at = e + 1;
  }
  return v;
}

inline bool has_line(const std::string& out, const std::string& line) {
  for (const std::string& l : lines_of(out))
    if (l == line) return true;
  return false;
}

}  // namespace graph_programs_test

#include "analysis/graph/tests/chain_util.h"
#include "testsupport/chain_decks.h"
#include "testsupport/scratch_dir.h"

namespace graph_programs_test {

namespace fs = std::filesystem;

// The chain's wavefunction of one bundled example, made once; runs of a
// program in fresh directories holding a copy of its files.
class ChainFiles {
 public:
  explicit ChainFiles(const std::string& example) : dir_("chain_" + example) {
    const fs::path decks = fs::path(KARVO_EXAMPLES) / example;
    ok_ = karvo::graph::testing_support::run_chain(dir_, karvo::graph::testing_support::slurp(decks / "teskaro.in"),
                                                   decks);
  }
  bool ok() const { return ok_; }
  const karvo::test::ScratchDir& dir() const { return dir_; }
  void copy_to(const karvo::test::ScratchDir& d) const {
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("fort.", 0) == 0) fs::copy_file(e.path(), d.path() / name);
    }
  }

 private:
  karvo::test::ScratchDir dir_;
  bool ok_ = false;
};

struct DirRun {
  karvo::test::ProgramRun r;
  std::map<std::string, std::string> files;  // what the directory held after, fort.* aside
};

// program args < input in a fresh copy of the chain's files; before runs in
// the same shell first.
inline DirRun run_in_copy(const ChainFiles& chain, const std::string& program, const std::string& args,
                          const std::string& input = "", const std::string& before = "",
                          const std::map<std::string, std::string>& extra = {}) {
  karvo::test::ScratchDir d(program);
  chain.copy_to(d);
  for (const auto& [name, bytes] : extra) d.put(name, bytes);
  DirRun run{d.run_program(program, input, args, before), {}};
  for (auto& [name, bytes] : d.files())
    if (name.rfind("fort.", 0) != 0) run.files[name] = bytes;
  return run;
}

// The listing without the timing line.
inline std::string without_timing(const std::string& out) {
  std::string s;
  for (const std::string& l : lines_of(out))
    if (l.rfind("| cpu time =", 0) != 0) s += l + "\n";
  return s;
}

}  // namespace graph_programs_test
