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
#include "testsupport/capture_stop.h"
#include "testsupport/scratch_dir.h"

namespace velmorin_test {

namespace fs = std::filesystem;
namespace fx = karvo::data::fixtures;
namespace vm = karvo::velmorin;

class Args {
 public:
  explicit Args(const std::vector<std::string>& a, const std::string& name = "VELMORIN") : v_{name} {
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

// A closed-shell molecule with the given centres (bohr): one s function on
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

inline void put_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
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

// The line that begins with prefix, empty when none.
inline std::string line_with(const std::string& out, const std::string& prefix) {
  for (const std::string& l : lines_of(out))
    if (l.compare(0, prefix.size(), prefix) == 0) return l;
  return "";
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
