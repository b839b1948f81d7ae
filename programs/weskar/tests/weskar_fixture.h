// Scaffolding of WESKAR's runs: the water and benzene files of the module
// chain (examples/), made once; WESKAR run as a user runs it in a scratch
// directory; the numbers of its listing and of PORMELD's.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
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

// fort.3 and fort.11 of an example made by TESKARO and DOLVASK, once.
class ChainFiles {
 public:
  // With response, PORMELD and QUILMER run after the SCF as well, and their
  // listings are kept.
  explicit ChainFiles(const std::string& example, bool response = false) : dir_("weskar" + example) {
    std::vector<const char*> progs = {"TESKARO", "DOLVASK"};
    if (response) progs.insert(progs.end(), {"PORMELD", "QUILMER"});
    for (const char* p : progs) {
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      const karvo::test::ProgramRun r =
          dir_.run_program(p, text_of(std::string(KARVO_EXAMPLES "/") + example + "/" + lower + ".in"));
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + " exit " + std::to_string(r.status) + ":\n" + r.out;
      }
      outputs_[p] = r.out;
    }
  }
  static const ChainFiles& water_response() {
    static ChainFiles w("water", true);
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
