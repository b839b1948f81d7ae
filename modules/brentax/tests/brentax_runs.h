// Runs of the module chain TESKARO -> DOLVASK -> PORMELD -> BRENTAX in a
// fresh directory, and the tables of BRENTAX's listing read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace brentax_test {

using karvo::test::ProgramRun;

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

inline bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// Water in the frame of examples/water (C2 along z, plane yz), ammonia with
// C3 along z, in bohr; 6-31G* on the heavy atoms and 6-31G on hydrogen (the
// 6-31G* of the reference program).
inline const std::string kWaterC2v = "O1 0 0 0.22\nPOPLE 6-31G*\nH1 0 1.43 -0.88\nPOPLE 6-31G\n";
inline const std::string kWaterC1 = kWaterC2v + "H2 0 -1.43 -0.88\nPOPLE 6-31G\n";
inline const std::string kAmmoniaC3v = "N1 0 0 0.22\nPOPLE 6-31G*\nH1 1.77 0 -0.52\nPOPLE 6-31G\n";
inline std::string ammonia_c1() {
  std::ostringstream s;
  s.precision(15);
  s << "N1 0 0 0.22\nPOPLE 6-31G*\n";
  for (int k = 0; k < 3; ++k) {
    const double a = 2.0 * M_PI * k / 3.0;
    s << "H" << k + 1 << " " << std::fixed << 1.77 * std::cos(a) << " " << 1.77 * std::sin(a) << " -0.52\nPOPLE 6-31G\n";
  }
  return s.str();
}

// Every operator BRENTAX prints a tensor of, and the second moment (OP08),
// which it computes and does not print.
inline const std::string kPormeldDeck =
    "PROPRIETA\n\nMOMENTO-DI-DIPOLO SALVA\nMOMENTO-DI-QUADRUPOLO SALVA\nCAMPO-ELETTRICO SALVA\n"
    "GRADIENTE-DI-CAMPO-ELETTRICO SALVA\nMOMENTO-DI-OTTUPOLO SALVA\nSECONDO-MOMENTO SALVA\n\n";

inline std::string teskaro_deck(const std::string& group, const std::string& centres, const std::string& options = "") {
  return "MOLECOLA\n" + (options.empty() ? "" : options + "\n") + "\n" + group + "\n" + centres;
}
inline std::string dolvask_deck(int nocc, const std::string& options = "") {
  return "SCF\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS " + options + "\n\n" + std::to_string(nocc) + "\n";
}
inline std::string brentax_deck(const std::string& keywords, const std::string& names = "") {
  return "POLARIZZABILITA\n" + (keywords.empty() ? "" : keywords + "\n") + "\n" + (names.empty() ? "" : names + "\n") +
         "\n";
}

class Dir : public karvo::test::ScratchDir {
 public:
  Dir() : ScratchDir("brentax") {}
  ProgramRun run(const std::string& program, const std::string& input, const std::string& env = "") const {
    return run_program(program, input, "", env);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// TESKARO, DOLVASK and PORMELD; false (the failure recorded) when one of
// them does not end normally.
inline bool prepare(const Dir& d, const std::string& teskaro, int nocc, const std::string& scf_options = "") {
  for (const auto& [prog, in] : std::vector<std::pair<std::string, std::string>>{
           {"TESKARO", teskaro}, {"DOLVASK", dolvask_deck(nocc, scf_options)}, {"PORMELD", kPormeldDeck}}) {
    const ProgramRun r = d.run(prog, in);
    if (r.status != 0) {
      ADD_FAILURE() << prog << "\n" << r.out;
      return false;
    }
  }
  return true;
}

// The SCF energy of DOLVASK's listing, as printed.
inline double scf_energy(const std::string& out) {
  const std::string tag = ". ENERGIA TOTALE .....................";
  const std::size_t p = out.find(tag);
  return p == std::string::npos ? NAN : std::stod(out.substr(p + tag.size(), 24));
}

// The rows of the table whose title line begins with `title` (after its
// blank), from the first such line on or after `from`: the values of each
// row after its label.
using Table = std::vector<std::vector<double>>;
inline Table table(const std::string& out, const std::string& title, std::size_t from = 0) {
  Table t;
  const std::size_t p = out.find("\n " + title, from);
  if (p == std::string::npos) return t;
  std::istringstream in(out.substr(p + 1));
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // column titles
  while (std::getline(in, line) && !line.empty()) {
    std::istringstream row(line);
    std::string label;
    row >> label;
    std::vector<double> v;
    double x;
    while (row >> x) v.push_back(x);
    if (v.empty()) break;
    t.push_back(v);
  }
  return t;
}
inline Table alpha(const std::string& out) { return table(out, "POLARIZZABILITA' ELETTTRICA (A.U.) -> "); }

inline double largest(const Table& t) {
  double m = 0.0;
  for (const auto& r : t)
    for (double v : r) m = std::max(m, std::abs(v));
  return m;
}

// Element-wise agreement to `rel` of the largest element of b, or of
// `floor` for a tensor that vanishes by symmetry.
inline void expect_tables_near(const Table& a, const Table& b, double rel, const std::string& what,
                               double floor = 0.0) {
  ASSERT_EQ(a.size(), b.size()) << what;
  ASSERT_FALSE(b.empty()) << what;
  const double scale = std::max(largest(b), floor);
  for (std::size_t r = 0; r < a.size(); ++r) {
    ASSERT_EQ(a[r].size(), b[r].size()) << what;
    for (std::size_t c = 0; c < a[r].size(); ++c)
      EXPECT_NEAR(a[r][c], b[r][c], rel * scale) << what << " row " << r << " column " << c;
  }
}

// The listing without its CPU-time line.
inline std::string without_time(const std::string& out) {
  std::istringstream in(out);
  std::string line, s;
  while (std::getline(in, line))
    if (line.rfind(" TEMPO = ", 0) != 0) s += line + "\n";
  return s;
}

// The records of a unit file, each as its bytes.
inline std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p + 8 <= bytes.size()) {
    int32_t len;
    std::memcpy(&len, bytes.data() + p, 4);
    if (len < 0 || p + 8 + std::size_t(len) > bytes.size()) break;
    r.push_back(bytes.substr(p + 4, std::size_t(len)));
    p += 8 + std::size_t(len);
  }
  return r;
}
inline std::vector<double> doubles(const std::string& rec, std::size_t skip = 0) {
  std::vector<double> v((rec.size() - skip) / 8);
  std::memcpy(v.data(), rec.data() + skip, v.size() * 8);
  return v;
}

}  // namespace brentax_test

namespace brentax_test {

// A prepared chain (fort.3, the integral files, fort.11, fort.20), made once
// per test program and copied into the directory of each test.
struct Prepared {
  std::string teskaro;
  int nocc = 0;
  std::string scf_options;
  std::shared_ptr<Dir> dir;
};

inline std::map<std::string, Prepared>& prepared() {
  static std::map<std::string, Prepared> p;
  return p;
}

// The chain `name` (made on first use) copied into d.
inline bool from_chain(const Dir& d, const std::string& name, const std::string& group, const std::string& centres,
                       int nocc, const std::string& teskaro_options = "", const std::string& scf_options = "") {
  Prepared& p = prepared()[name];
  if (!p.dir) {
    p.dir = std::make_shared<Dir>();
    if (!prepare(*p.dir, teskaro_deck(group, centres, teskaro_options), nocc, scf_options)) {
      p.dir.reset();
      return false;
    }
  }
  for (const auto& e : std::filesystem::directory_iterator(p.dir->path())) {
    const std::string f = e.path().filename().string();
    if (f.rfind("fort.", 0) == 0)
      std::filesystem::copy_file(e.path(), d.path() / f, std::filesystem::copy_options::overwrite_existing);
  }
  return true;
}

inline bool water_c1(const Dir& d) { return from_chain(d, "water C1", "C1", kWaterC1, 5); }
inline bool water_c2v(const Dir& d) { return from_chain(d, "water C2v", "C2V", kWaterC2v, 5); }
inline bool ammonia_c3v(const Dir& d) { return from_chain(d, "ammonia C3v", "C3V", kAmmoniaC3v, 5); }
inline bool ammonia_c1(const Dir& d) { return from_chain(d, "ammonia C1", "C1", ammonia_c1(), 5); }

}  // namespace brentax_test
