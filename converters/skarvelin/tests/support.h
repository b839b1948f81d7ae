// Test scaffolding of skarvelin: a working directory per test, runs of the
// program in process and as the executable, and an independent reading of
// the .wfx fixtures with the density they describe.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "converters/skarvelin/skarvelin.h"
#include "runtime/stop.h"

namespace karvo::skarvelin::testing_support {

namespace fs = std::filesystem;

inline std::string data_path(const std::string& name) {
  return std::string(KARVO_TEST_DATA) + "/" + name;
}

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_text(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary) << s;
}

// Replaces the first occurrence of from (which must be there).
inline std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "skarvelin.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_, old_;
};

struct Outcome {
  int code = 0;  // exit status
  std::string out;
};

// skarvelin ARGS in process; argv[0] is "skarvelin".
inline Outcome run(const std::vector<std::string>& args) {
  std::vector<std::string> a{"skarvelin"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  Outcome r;
  ::testing::internal::CaptureStdout();
  try {
    r.code = skarvelin_main(int(a.size()), argv.data());
  } catch (const rt::Stop& s) {
    r.code = s.code();
  }
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

// The executable, for the exit status the shell sees.
inline Outcome run_exe(const std::string& args) {
  const std::string cmd = std::string(KARVO_BIN_DIR) + "/skarvelin " + args + " > exe.out 2>&1";
  const int st = std::system(cmd.c_str());
  Outcome r;
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = read_text("exe.out");
  return r;
}

inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// ---- the .wfx file read on its own terms ----

struct Wfx {
  int nnuc = 0, nmo = 0, nprim = 0, nel = 0, na = 0, nb = 0;
  std::vector<std::string> names;
  std::vector<double> xyz;  // (3, nnuc)
  std::vector<int> centre, type;
  std::vector<double> alpha, occ;
  std::vector<std::string> spin;
  std::vector<std::vector<double>> c0;                      // [mo][prim]
  std::map<std::string, std::vector<std::vector<double>>> c1;  // "Lx" ... -> [mo][prim]
};

inline std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

class WfxText {
 public:
  explicit WfxText(const std::string& text) : lines_(lines_of(text)) {}
  // Positions after the line that holds tag; false when there is none.
  bool seek(const std::string& tag) {
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (trimmed(lines_[i]) == tag) {
        at_ = i + 1;
        return true;
      }
    return false;
  }
  std::vector<double> numbers(std::size_t n) {
    std::vector<double> v;
    while (v.size() < n && at_ < lines_.size()) {
      std::istringstream in(lines_[at_++]);
      for (std::string t; v.size() < n && in >> t;) v.push_back(std::stod(t));
    }
    EXPECT_EQ(v.size(), n);
    return v;
  }
  std::string next_line() { return at_ < lines_.size() ? lines_[at_++] : std::string(); }
  void skip(int n) { at_ += n; }

 private:
  std::vector<std::string> lines_;
  std::size_t at_ = 0;
};

inline Wfx parse_wfx(const std::string& text) {
  WfxText t(text);
  Wfx w;
  auto count = [&](const char* tag) {
    EXPECT_TRUE(t.seek(tag)) << tag;
    return int(t.numbers(1)[0]);
  };
  w.nnuc = count("<Number of Nuclei>");
  w.nmo = count("<Number of Occupied Molecular Orbitals>");
  w.nel = count("<Number of Electrons>");
  w.na = count("<Number of Alpha Electrons>");
  w.nb = count("<Number of Beta Electrons>");
  w.nprim = count("<Number of Primitives>");
  t.seek("<Nuclear Names>");
  for (int i = 0; i < w.nnuc; ++i) w.names.push_back(trimmed(t.next_line()));
  t.seek("<Nuclear Cartesian Coordinates>");
  w.xyz = t.numbers(3 * std::size_t(w.nnuc));
  auto ints = [](const std::vector<double>& v) { return std::vector<int>(v.begin(), v.end()); };
  t.seek("<Primitive Centers>");
  w.centre = ints(t.numbers(w.nprim));
  t.seek("<Primitive Types>");
  w.type = ints(t.numbers(w.nprim));
  t.seek("<Primitive Exponents>");
  w.alpha = t.numbers(w.nprim);
  t.seek("<Molecular Orbital Occupation Numbers>");
  w.occ = t.numbers(w.nmo);
  t.seek("<Molecular Orbital Spin Types>");
  for (int k = 0; k < w.nmo; ++k) w.spin.push_back(trimmed(t.next_line()));
  auto columns = [&](const std::string& tag) {
    std::vector<std::vector<double>> c;
    if (!t.seek(tag)) return c;
    for (int k = 0; k < w.nmo; ++k) {
      t.skip(3);
      c.push_back(t.numbers(w.nprim));
    }
    return c;
  };
  w.c0 = columns("<Molecular Orbital Primitive Coefficients>");
  for (const char* p : {"Lx", "Ly", "Lz", "Dx", "Dy", "Dz"}) {
    auto c = columns(std::string("<Molecular Orbital Primitive Coefficients, ") + p +
                     " Perturbed, CSGT, First-Order>");
    if (!c.empty()) w.c1[p] = c;
  }
  return w;
}

// Powers of the .wfx type codes 1..20 in the .wfx convention.
inline constexpr int WFX_POW[20][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2},
    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0},
    {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};

// Primitive values at a point.
inline std::vector<double> primitives(const Wfx& w, double x, double y, double z) {
  std::vector<double> v(w.nprim);
  for (int p = 0; p < w.nprim; ++p) {
    const int c = w.centre[p] - 1;
    const double d[3] = {x - w.xyz[3 * c], y - w.xyz[3 * c + 1], z - w.xyz[3 * c + 2]};
    const int* l = WFX_POW[w.type[p] - 1];
    v[p] = std::pow(d[0], l[0]) * std::pow(d[1], l[1]) * std::pow(d[2], l[2]) *
           std::exp(-w.alpha[p] * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  }
  return v;
}

// Density of the orbitals whose spin type is one of spins (all when empty),
// each weighted by its occupation number.
inline double density(const Wfx& w, double x, double y, double z,
                      const std::vector<std::string>& spins = {}) {
  const std::vector<double> chi = primitives(w, x, y, z);
  double rho = 0.0;
  for (int k = 0; k < w.nmo; ++k) {
    bool take = spins.empty();
    for (const std::string& s : spins) take = take || w.spin[k] == s;
    if (!take) continue;
    double psi = 0.0;
    for (int p = 0; p < w.nprim; ++p) psi += w.c0[k][p] * chi[p];
    rho += w.occ[k] * psi * psi;
  }
  return rho;
}

// Loads the unit files of the working directory; -1: carica returned.
inline Outcome load(bool use_dm, bool verbose = false) {
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::VESPILO.switches.USE_DM = use_dm;
  data::VESPILO.switches.VERBOSE = verbose;
  Outcome r;
  r.code = -1;
  ::testing::internal::CaptureStdout();
  try {
    data::carica();
  } catch (const rt::Stop& s) {
    r.code = s.code();
  }
  r.out = ::testing::internal::GetCapturedStdout();
  return r;
}

// Copies fixtures into the working directory.
inline void copy_data(std::initializer_list<const char*> names) {
  for (const char* n : names)
    fs::copy_file(data_path(n), n, fs::copy_options::overwrite_existing);
}

}  // namespace karvo::skarvelin::testing_support
