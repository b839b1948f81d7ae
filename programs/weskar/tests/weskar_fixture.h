// Scaffolding of WESKAR's runs: the water and benzene files of the module
// chain (examples/), made once; WESKAR run as a user runs it in a scratch
// directory; the numbers of its listing and of PORMELD's.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace weskar_test {

namespace fs = std::filesystem;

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

inline int count_prefix(const std::string& out, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines_of(out))
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

// The numbers of a line after its first `skip` characters.
inline std::vector<double> numbers(const std::string& line, std::size_t skip = 0) {
  std::vector<double> v;
  std::istringstream in(line.substr(std::min(skip, line.size())));
  for (std::string w; in >> w;) {
    try {
      std::size_t used = 0;
      const double x = std::stod(w, &used);
      if (used == w.size()) v.push_back(x);
    } catch (...) {
    }
  }
  return v;
}

// The rows of a three-column table under its heading (the first line with
// "TOTAL" after the first line containing `title` at or after `from`):
// label -> (nuclear, electronic, total).
inline std::map<std::string, std::vector<double>> table_after(const std::string& out, const std::string& title,
                                                              std::size_t from = 0) {
  std::map<std::string, std::vector<double>> rows;
  const std::size_t p = out.find(title, from);
  if (p == std::string::npos) return rows;
  const std::size_t eol = out.find('\n', p);
  const bool heading = out.substr(p, eol - p).find("TOTAL") != std::string::npos ||
                       out.substr(out.rfind('\n', p) + 1, p - out.rfind('\n', p)).find("TOTAL") != std::string::npos;
  const std::size_t h = heading ? p : out.find("TOTAL", eol + 1);
  if (h == std::string::npos) return rows;
  for (const std::string& l : lines_of(out.substr(out.find('\n', h) + 1))) {
    std::istringstream in(l);
    std::string label;
    if (!(in >> label)) break;
    const std::vector<double> v = numbers(l, l.find(label) + label.size());
    if (v.size() != 3) break;
    rows[label] = v;
  }
  return rows;
}

// The unit files of a chain of programs run once, each on its deck, in one
// directory: an example's TESKARO and DOLVASK (and PORMELD and QUILMER), or
// a chain of a test's own.
class ChainFiles {
 public:
  struct Step {
    std::string program, deck;
  };
  ChainFiles(const std::string& tag, const std::vector<Step>& steps) : dir_("weskar" + tag) { run(steps); }
  // With response, PORMELD and QUILMER run after the SCF as well, and their
  // listings are kept.
  explicit ChainFiles(const std::string& example, bool response = false) : dir_("weskar" + example) {
    std::vector<const char*> progs = {"TESKARO", "DOLVASK"};
    if (response) progs.insert(progs.end(), {"PORMELD", "QUILMER"});
    std::vector<Step> steps;
    for (const char* p : progs) {
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      steps.push_back({p, text_of(std::string(KARVO_EXAMPLES "/") + example + "/" + lower + ".in")});
    }
    run(steps);
  }
  static const ChainFiles& water_response() {
    static ChainFiles w("water", true);
    return w;
  }
  // The water example's chain, then PORMELD's dipole integrals and BRENTAX:
  // fort.22 beside QUILMER's fort.23 and fort.28.
  static const ChainFiles& water_polar() {
    static ChainFiles w = [] {
      std::vector<Step> steps;
      for (const char* p : {"teskaro", "dolvask", "pormeld", "quilmer"}) {
        std::string upper(p);
        for (char& c : upper) c = char(std::toupper(c));
        steps.push_back({upper, text_of(std::string(KARVO_EXAMPLES "/water/") + p + ".in")});
      }
      steps.push_back({"PORMELD", "WATER, DIPOLE INTEGRALS FOR THE ELECTRIC RESPONSE\n\nMOMENTO-DI-DIPOLO SALVA\n\n"});
      steps.push_back({"BRENTAX", "WATER, ELECTRIC COUPLED HARTREE-FOCK\nCONVERGENZA 1.0E-9 ITMAX 200\n\n\n"});
      return ChainFiles("waterpolar", steps);
    }();
    return w;
  }
  // water_polar's files with every frequency component of R, L and P made
  // from the +1 files (fort.21 and fort.35 copies of fort.22, fort.36 and
  // fort.33 of fort.23, fort.34 and fort.37 of fort.28), all at the
  // frequency 0.0773: data for every kernel of -i alpha, kappa and FP, not
  // a physical response.
  static const ChainFiles& water_all_orders() {
    static ChainFiles w("waterall", std::vector<Step>{});
    static const bool made = (w.all_orders_of(water_polar()), true);
    (void)made;
    return w;
  }
  const std::string& output(const std::string& program) const { return outputs_.at(program); }
  static const ChainFiles& water() {
    static ChainFiles w("water");
    return w;
  }
  static const ChainFiles& benzene() {
    static ChainFiles b("benzene");
    return b;
  }
  bool ok() const { return ok_; }
  const std::string& log() const { return log_; }
  void copy_to(const karvo::test::ScratchDir& d) const {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("fort.", 0) == 0)
        fs::copy_file(e.path(), d.path() / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // PORMELD on these files, in a directory of its own.
  karvo::test::ProgramRun pormeld(const std::string& deck) const {
    karvo::test::ScratchDir d("weskarpm");
    copy_to(d);
    return d.run_program("PORMELD", deck);
  }

 private:
  void run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      const karvo::test::ProgramRun r = dir_.run_program(s.program, s.deck);
      if (r.status != 0) {
        ok_ = false;
        log_ += s.program + " exit " + std::to_string(r.status) + ":\n" + r.out;
      }
      outputs_[s.program] = r.out;
    }
  }
  void all_orders_of(const ChainFiles& p) {
    ok_ = p.ok_;
    log_ = p.log_;
    outputs_ = p.outputs_;
    p.copy_to(dir_);
    const std::pair<int, std::vector<int>> copies[] = {{22, {22, 21, 35}}, {23, {23, 36, 33}}, {28, {28, 34, 37}}};
    for (const auto& [from, to] : copies) {
      const std::string bytes = at_frequency(text_of(dir_.file("fort." + std::to_string(from))), 0.0773);
      for (int u : to) dir_.put("fort." + std::to_string(u), bytes);
    }
  }
  // A first-order file with the frequency of every component header (the
  // 42-byte records "**ANCORA**", frequency, origin) set to freq.
  static std::string at_frequency(std::string b, double freq) {
    for (std::size_t p = 0; p + 4 <= b.size();) {
      uint32_t n;
      std::memcpy(&n, b.data() + p, 4);
      if (n == 42 && b.compare(p + 4, 10, "**ANCORA**") == 0) std::memcpy(b.data() + p + 14, &freq, 8);
      p += 8 + n;
    }
    return b;
  }
  karvo::test::ScratchDir dir_;
  bool ok_ = true;
  std::string log_;
  std::map<std::string, std::string> outputs_;
};

// WESKAR in a scratch directory holding an example's files.
class Weskar {
 public:
  explicit Weskar(const ChainFiles& f) { f.copy_to(dir_); }
  karvo::test::ProgramRun operator()(const std::string& args, const std::string& env = "") const {
    return dir_.run_program("WESKAR", "", args, env);
  }
  const karvo::test::ScratchDir& dir() const { return dir_; }

 private:
  karvo::test::ScratchDir dir_{"weskarrun"};
};

// The listing without its timing line.
// The 3 x 3 block (by columns) on the three lines after the line `title`,
// the first one at or after `from`; values follow each "=".
inline std::vector<double> tensor_after(const std::string& out, const std::string& title, std::size_t from = 0) {
  const std::vector<std::string> ls = lines_of(out.substr(from));
  for (std::size_t i = 0; i + 3 < ls.size(); ++i)
    if (ls[i] == title) {
      std::vector<double> t(9);
      for (int r = 0; r < 3; ++r) {
        std::string l = ls[i + 1 + r];
        for (char& ch : l)
          if (ch == '=') ch = ' ';
        const std::vector<double> v = numbers(l);
        if (v.size() != 3) return {};
        for (int c = 0; c < 3; ++c) t[r + 3 * c] = v[c];
      }
      return t;
    }
  return {};
}

inline std::string without_timing(const std::string& out) {
  std::string s;
  for (const std::string& l : lines_of(out))
    if (l.rfind(" cpu time =", 0) != 0) s += l + "\n";
  return s;
}

// The value after "Int rho=".
inline std::vector<double> int_rho(const std::string& out) {
  for (const std::string& l : lines_of(out))
    if (l.rfind("Int rho=", 0) == 0) return numbers(l, 8);
  return {};
}

}  // namespace weskar_test
