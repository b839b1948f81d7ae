// Scaffolding of the bond current strength tests: command lines, small
// molecules written as unit files through the runtime, the benzene files of
// the module chain, and whole runs made in process in a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/zorvik.h"
#include "testsupport/capture_stop.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/text_lines.h"

namespace zorvik_test {

namespace fs = std::filesystem;
namespace fx = karvo::data::fixtures;
namespace zv = karvo::zorvik;

constexpr double kBohr = 0.529177210903;

// Makes p the working directory for the life of the object.
class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// argv of a command line whose argument 0 is "ZORVIK".
class Args {
 public:
  explicit Args(const std::vector<std::string>& a) : v_{"ZORVIK"} {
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
  int code = -1;     // the stop's exit code; the returned value after a normal end
  std::string out;   // standard output
  std::string rest;  // what the run left unread of its input
};

inline void reset_modules() {
  karvo::data::SCARICA();
  karvo::data::VESPILO = karvo::data::Vespilo{};
  karvo::graphics::discard_text_units();
  karvo::graphics::GRAPHIC_UNIT = 7;
  karvo::graph::GS_ARRAYS = karvo::graph::GsArrays{};
}

// The option parser alone; code -1 when it returned.
inline Outcome parse(const std::vector<std::string>& args, zv::ZorvikSettings& s) {
  Args a(args);
  const auto r = karvo::test::capture_stop(
      [&] { zv::OPZ_ZORVIK(a.argc(), a.argv(), kBohr, zv::MO_SEL_CAPACITY, s); });
  return {r.code, r.out, ""};
}

// A closed-shell molecule with the given centres (bohr), one s function on
// each and more on the first until there are nocc, nocc occupied orbitals.
inline fx::Molecule molecule(const std::vector<fx::Centre>& centres, int nocc = 2) {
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
  return m;
}

// fort.3 and fort.11 of the molecule in the current directory.
inline void write_molecule(const std::vector<fx::Centre>& centres, int nocc = 2) {
  const fx::Molecule m = molecule(centres, nocc);
  fx::write_fort3(m);
  fx::write_fort11(m);
}

inline void put_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

using karvo::test::count_lines;
using karvo::test::has_line;
using karvo::test::lines_of;
using karvo::test::text_of;

// A whole run in process, the questions answered from input.
inline Outcome run(const std::vector<std::string>& args, const std::string& input, zv::ZorvikRun& r) {
  std::istringstream in(input);
  Args a(args);
  int rc = -1;
  const auto o = karvo::test::capture_stop([&] { rc = zv::ZORVIK_MAIN(a.argc(), a.argv(), in, r); });
  Outcome res{o.code == -1 ? rc : o.code, o.out, ""};
  if (in) res.rest = std::string(std::istreambuf_iterator<char>(in), {});
  return res;
}

// The planes that the walk handed to the stages, in order.
struct Recorder {
  std::vector<zv::PlaneTask> tasks;
  void attach(zv::ZorvikRun& r) {
    r.stage = [this](zv::ZorvikRun&, const zv::PlaneTask& t) { tasks.push_back(t); };
  }
};

// A test in a scratch directory of its own, with fresh modules.
class InScratch : public ::testing::Test {
 protected:
  void SetUp() override { reset_modules(); }
  void TearDown() override { reset_modules(); }
  fx::TempDir dir_;
};

// fort.3 and fort.11 of benzene (examples/benzene) made once by TESKARO and
// DOLVASK; copied into a test's directory.
class BenzeneFiles {
 public:
  static const BenzeneFiles& get() {
    static BenzeneFiles b;
    return b;
  }
  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  void copy_here() const {
    for (const char* f : {"fort.3", "fort.11"})
      fs::copy_file(dir_.path() / f, fs::current_path() / f, fs::copy_options::overwrite_existing);
  }

 private:
  BenzeneFiles() {
    ok_ = true;
    for (const char* p : {"TESKARO", "DOLVASK"}) {
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      const karvo::test::ProgramRun r =
          dir_.run_program(p, text_of(std::string(KARVO_EXAMPLES "/benzene/") + lower + ".in"));
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + " exit " + std::to_string(r.status) + ":\n" + r.out;
      }
    }
  }
  karvo::test::ScratchDir dir_{"zorvikbz"};
  bool ok_ = false;
  std::string log_;
};

}  // namespace zorvik_test
