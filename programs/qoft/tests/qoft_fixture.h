// Scaffolding of QOFT's tests: a small molecule written as unit files, whole
// runs in process in a scratch directory, and lines of a listing.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/qoft/qoft.h"
#include "programs/qoft/tests/small_molecule.h"
#include "testsupport/capture_stop.h"
#include "testsupport/scratch_dir.h"

namespace qoft_test {

namespace fs = std::filesystem;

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
