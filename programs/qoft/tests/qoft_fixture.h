// Scaffolding of QOFT's tests: a small molecule written as unit files, whole
// runs in process in a scratch directory, and lines of a listing.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "programs/qoft/qoft.h"
#include "testsupport/capture_stop.h"
#include "testsupport/scratch_dir.h"

namespace qoft_test {

namespace fs = std::filesystem;
namespace fx = karvo::data::fixtures;

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

inline void reset_modules() {
  karvo::data::SCARICA();
  karvo::data::VESPILO = karvo::data::Vespilo{};
}

// Centres C1 (origin), CL and H3, one s function each and more on C1 until
// there are nocc; occupied orbital k has energy k - nocc - 1.
inline void write_small_molecule(int nocc) {
  fx::Molecule m;
  m.centres = {{"C1", 0.0, 0.0, 0.0, 6.0}, {"CL", 0.0, 0.0, 3.0, 17.0}, {"H3", 2.0, 0.0, -1.0, 1.0}};
  const int nb = std::max(3, nocc);
  for (int k = 0; k < nb; ++k) {
    const fx::Centre& c = m.centres[std::size_t(k < 3 ? k : 0)];
    m.prims.push_back({c.x, c.y, c.z, 0.5 + 0.25 * k, 1.0});
    m.basis.push_back({k < 3 ? k + 1 : 1, 1, k + 1, k + 1});
  }
  m.nmotot = m.nocc = nocc;
  for (int k = 1; k <= nocc; ++k) {
    fx::Mo mo{double(k - nocc - 1), "OCCUPATO", {}};
    for (int mu = 1; mu <= nb; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.0);
    m.mos.push_back(mo);
  }
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0);
  fx::write_fort3(m);
  fx::write_fort11(m);
}

struct Outcome {
  int code = -1;
  std::string out;
};

// QOFT_MAIN on the input in the current directory.
inline Outcome run(const std::string& input) {
  reset_modules();
  std::istringstream in(input);
  int rc = -1;
  const auto o = karvo::test::capture_stop([&] { rc = karvo::qoft::QOFT_MAIN(in); });
  return {o.code == -1 ? rc : o.code, o.out};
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

inline std::string line_starting(const std::string& out, const std::string& prefix) {
  for (const std::string& l : lines_of(out))
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

// The listing without its timing line.
inline std::string without_time(const std::string& out) {
  std::string r;
  for (const std::string& l : lines_of(out))
    if (l.rfind(" cpu time =", 0) != 0) r += l + "\n";
  return r;
}

// Value and relative error of a "BEST ..." layout-A or layout-B line.
inline bool best(const std::string& out, const std::string& label, double& value, double& relerr) {
  const std::string l = line_starting(out, label);
  if (l.empty()) return false;
  std::istringstream in(l.substr(label.size()));
  std::string unit;
  if (!(in >> value)) return false;
  std::string tok;
  std::vector<std::string> rest;
  while (in >> tok) rest.push_back(tok);
  if (rest.empty()) return false;
  relerr = std::stod(rest.back());
  return true;
}

}  // namespace qoft_test
