// Test scaffolding of KORVE: a working directory per test, runs of the
// program in process, fixtures and the loader.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "converters/korve/korve.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"
#include "testsupport/scratch_dir.h"

namespace karvo::korve::testing_support {

namespace fs = std::filesystem;

inline std::string data_path(const std::string& name) { return std::string(KARVO_TEST_DATA) + "/" + name; }

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_text(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

inline std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The scratch directory of one test, made the working directory while the
// test runs.
class TempDir {
 public:
  TempDir() : old_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~TempDir() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const test::ScratchDir& scratch() const { return dir_; }

 private:
  test::ScratchDir dir_{"korve"};
  fs::path old_;
};

struct Outcome {
  int code = 0;
  std::string out;
};

// KORVE ARGS in process; argv[0] is "KORVE".
inline Outcome run(const std::vector<std::string>& args) {
  std::vector<std::string> a{"KORVE"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  int code = 0;
  const test::StopOutcome r = test::capture_stop([&] { code = korve_main(int(a.size()), argv.data()); }, 0);
  return {r.code == 0 ? code : r.code, r.out};
}

inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline bool has_line(const std::string& out, const std::string& l) {
  for (const std::string& x : lines_of(out))
    if (x == l) return true;
  return false;
}

inline void copy_data(std::initializer_list<const char*> names) {
  for (const char* n : names) fs::copy_file(data_path(n), n, fs::copy_options::overwrite_existing);
}

// Loads the unit files of the working directory on the MO route; -1:
// carica returned.
inline Outcome load(bool verbose = false) {
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::VESPILO.switches.USE_DM = false;
  data::VESPILO.switches.VERBOSE = verbose;
  const test::StopOutcome r = test::capture_stop([] { data::carica(); }, -1);
  return {r.code, r.out};
}

// The records of a unit file: payload sizes and bytes.
inline std::vector<std::string> records(const std::string& name) {
  const std::string b = read_text(name);
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at + 4 <= b.size()) {
    int32_t n;
    std::memcpy(&n, b.data() + at, 4);
    v.push_back(b.substr(at + 4, std::size_t(n)));
    at += 8 + std::size_t(n);
  }
  return v;
}

inline double r8_at(const std::string& rec, std::size_t k) {
  double x;
  std::memcpy(&x, rec.data() + 8 * k, 8);
  return x;
}

}  // namespace karvo::korve::testing_support
