// Wavefunctions of the module chain for the search tests: the programs run
// in a scratch directory on decks (the bundled ones or a test's own), SCF
// and response converged tighter than the decks ask, then loaded.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/data/vespilo.h"
#include "analysis/graph/tests/gs_test_util.h"
#include "testsupport/scratch_dir.h"

namespace karvo::graph::testing_support {

namespace fs = std::filesystem;

inline const std::string SCF_CONV = "1.0E-12", RESPONSE_CONV = "1.0E-11";

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }
  CurrentDir(const CurrentDir&) = delete;
  CurrentDir& operator=(const CurrentDir&) = delete;

 private:
  fs::path old_;
};

inline std::string with_convergence(std::string deck, const std::string& conv) {
  const std::size_t at = deck.find("CONVERGENZA ");
  if (at != std::string::npos) deck.replace(at + 12, deck.find(' ', at + 12) - (at + 12), conv);
  return deck;
}

// Each program on its input, in order; false (the failure recorded) at the
// first that does not end normally.
inline bool run_programs(const karvo::test::ScratchDir& dir,
                         const std::vector<std::pair<std::string, std::string>>& runs) {
  for (const auto& [prog, in] : runs) {
    const auto r = dir.run_program(prog, in);
    if (r.status != 0) {
      ADD_FAILURE() << prog << "\n" << r.out;
      return false;
    }
  }
  return true;
}

// TESKARO on the deck given, DOLVASK on the bundled deck of decks.
inline bool run_scf(const karvo::test::ScratchDir& dir, const std::string& teskaro, const fs::path& decks) {
  return run_programs(dir, {{"TESKARO", teskaro},
                            {"DOLVASK", with_convergence(slurp(decks / "dolvask.in"), SCF_CONV)}});
}

// The whole chain: the SCF, then PORMELD and QUILMER on the bundled decks.
inline bool run_chain(const karvo::test::ScratchDir& dir, const std::string& teskaro, const fs::path& decks) {
  return run_scf(dir, teskaro, decks) &&
         run_programs(dir, {{"PORMELD", slurp(decks / "pormeld.in")},
                            {"QUILMER", with_convergence(slurp(decks / "quilmer.in"), RESPONSE_CONV)}});
}

inline void load(const karvo::test::ScratchDir& dir) {
  CurrentDir here(dir.path());
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  const std::string out = captured([] { data::carica(); });
  ASSERT_TRUE(data::VESPILO.switches.LOADED) << out;
}

inline void unload() {
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
}

}  // namespace karvo::graph::testing_support
