// Scaffolding of the property-on-grid tests: command lines, small molecules
// written as unit files through the runtime, H2 (6-31G** from the module
// chain, with its magnetic response) and whole runs in process.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/textunit.h"
#include "programs/velmorin/velmorin.h"
#include "testsupport/args.h"
#include "testsupport/capture_stop.h"
#include "testsupport/text_lines.h"
#include "testsupport/scratch_dir.h"

namespace velmorin_test {

namespace fs = std::filesystem;
namespace fx = karvo::data::fixtures;
namespace vm = karvo::velmorin;

// argv of a command line whose argument 0 is name.
class Args : public karvo::test::Args {
 public:
  explicit Args(const std::vector<std::string>& a, const std::string& name = "VELMORIN")
      : karvo::test::Args(name, a) {}
};

struct Outcome {
  int code = -1;  // the stop's code; the returned value after a normal end
  std::string out;
};

inline void reset_modules() {
  karvo::data::SCARICA();
  karvo::data::VESPILO = karvo::data::Vespilo{};
  karvo::graphics::discard_text_units();
}

// The parser alone; code -1 when it returned.
inline Outcome parse(const std::vector<std::string>& args, vm::PropertySettings& s, vm::NisTable& t) {
  reset_modules();
  Args a(args);
  const auto r = karvo::test::capture_stop([&] { vm::VELMORIN_OPT(a.argc(), a.argv(), s, t); });
  return {r.code, r.out};
}

// A whole run in process, the questions answered from input.
inline Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
  reset_modules();
  std::istringstream in(input);
  Args a(args);
  int rc = -1;
  const auto o = karvo::test::capture_stop([&] { rc = vm::VELMORIN_MAIN(a.argc(), a.argv(), in); });
  return {o.code == -1 ? rc : o.code, o.out};
}

inline void write_molecule(const std::vector<fx::Centre>& centres, int nocc = 2) {
  fx::write_small_molecule(centres, nocc);
}

using karvo::test::text_of;
using karvo::test::lines_of;
using karvo::test::has_line;
using karvo::test::count_lines;
using karvo::test::line_with;

inline void put_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// The integral printed by a run.
inline double integral_of(const std::string& out) {
  const std::string l = line_with(out, " integrale .... =");
  return l.empty() ? 0.0 : std::stod(l.substr(17, 13));
}

// H2 at z = -0.7 and 0.7 bohr, 6-31G** (the deck's 6-31G* carries the p
// set on hydrogen), with the property integrals and the magnetic response:
// made once by the module chain; copied into a test's directory.
class H2Files {
 public:
  static const H2Files& get() {
    static H2Files h;
    return h;
  }
  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  const karvo::test::ScratchDir& dir() const { return dir_; }
  void copy_here() const {
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("fort.", 0) == 0 && name != "fort.4")
        fs::copy_file(e.path(), fs::current_path() / name, fs::copy_options::overwrite_existing);
    }
  }

 private:
  H2Files() {
    ok_ = true;
    const std::string pormeld = text_of(std::string(KARVO_EXAMPLES) + "/water/pormeld.in");
    const std::pair<const char*, std::string> steps[] = {
        {"TESKARO", "H2, D2H, 6-31G**\n\nD2H\nH1 0 0 0.7\nPOPLE 6-31G*\n\n"},
        {"DOLVASK", "H2 SCF\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS\n\n1\n"},
        {"PORMELD", pormeld},
        {"QUILMER", "H2, MAGNETIC COUPLED HARTREE-FOCK\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n\n"},
    };
    for (const auto& [p, deck] : steps) {
      const karvo::test::ProgramRun r = dir_.run_program(p, deck);
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + " exit " + std::to_string(r.status) + ":\n" + r.out;
        return;
      }
    }
  }
  karvo::test::ScratchDir dir_{"velmorinh2"};
  bool ok_ = false;
  std::string log_;
};

// A test in a scratch directory of its own, with fresh modules.
class InScratch : public ::testing::Test {
 protected:
  void SetUp() override { reset_modules(); }
  void TearDown() override { reset_modules(); }
  fx::TempDir dir_;
};

class OnH2 : public InScratch {
 protected:
  void SetUp() override {
    InScratch::SetUp();
    const H2Files& h = H2Files::get();
    ASSERT_TRUE(h.ok()) << h.log();
    h.copy_here();
  }
};

}  // namespace velmorin_test
