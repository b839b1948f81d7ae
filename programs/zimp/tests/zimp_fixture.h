// Scaffolding of ZIMP's tests: the water and benzene files of the module
// chain made once from the bundled examples, ZIMP run on a script in a
// scratch directory holding them, and the pieces of its transcript.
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

namespace zimp_test {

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

inline int count_prefix(const std::string& out, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines_of(out)) n += l.rfind(prefix, 0) == 0;
  return n;
}

inline bool has_line(const std::string& out, const std::string& line) {
  for (const std::string& l : lines_of(out))
    if (l == line) return true;
  return false;
}

// The numbers of a line after its first `skip` characters, read as Fortran
// writes them: an exponent of three digits drops its E (1.5-100).
inline std::vector<double> numbers(const std::string& line, std::size_t skip = 0) {
  std::vector<double> v;
  std::istringstream in(line.substr(std::min(skip, line.size())));
  for (std::string t; in >> t;) {
    for (std::size_t k = 1; k < t.size(); ++k)
      if ((t[k] == '-' || t[k] == '+') && t[k - 1] != 'E' && t[k - 1] != 'D') {
        t.insert(k, "E");
        break;
      }
    v.push_back(std::stod(t));
  }
  return v;
}

// An example's unit files, made once by the four programs of the chain.
class ChainFiles {
 public:
  explicit ChainFiles(const std::string& example) : dir_("zimp" + example) {
    for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      const karvo::test::ProgramRun r =
          dir_.run_program(p, text_of(std::string(KARVO_EXAMPLES "/") + example + "/" + lower + ".in"));
      if (r.status != 0) {
        ok_ = false;
        log_ += std::string(p) + " exit " + std::to_string(r.status) + ":\n" + r.out;
      }
    }
  }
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
  const fs::path& path() const { return dir_.path(); }
  void copy_to(const fs::path& to) const {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("fort.", 0) == 0)
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
  }

 private:
  karvo::test::ScratchDir dir_;
  bool ok_ = true;
  std::string log_;
};

// A scratch directory with an example's files; ZIMP runs in it.
class ZimpDir : public karvo::test::ScratchDir {
 public:
  explicit ZimpDir(const ChainFiles& f) : ScratchDir("zimprun") { f.copy_to(path()); }
  karvo::test::ProgramRun zimp(const std::string& script, int threads = 0) const {
    return run_program("ZIMP", script, "", threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " " : "");
  }
  std::string read(const std::string& name) const { return text_of(file(name)); }
};

// The state blocks of a transcript, each as its lines (the asterisks
// excluded, "E to exit" included).
inline std::vector<std::vector<std::string>> state_blocks(const std::string& out) {
  std::vector<std::vector<std::string>> blocks;
  const std::vector<std::string> l = lines_of(out);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i] != std::string(50, '*')) continue;
    std::vector<std::string> b;
    for (std::size_t j = i + 1; j < l.size(); ++j) {
      b.push_back(l[j]);
      if (l[j] == "E to exit") break;
    }
    blocks.push_back(b);
  }
  return blocks;
}

// The lines between the state blocks, in order: what the commands printed.
inline std::string between_blocks(const std::string& out) {
  std::string r;
  bool in_block = false;
  for (const std::string& l : lines_of(out)) {
    if (l == std::string(50, '*')) {
      in_block = true;
      continue;
    }
    if (in_block) {
      if (l == "E to exit") in_block = false;
      continue;
    }
    r += l + "\n";
  }
  return r;
}

// What each command printed: entry k holds the lines between state block
// k + 1 and the next one (the line after the last block included).
inline std::vector<std::string> per_command(const std::string& out) {
  std::vector<std::string> r;
  bool in_block = false;
  for (const std::string& l : lines_of(out)) {
    if (l == std::string(50, '*')) {
      in_block = true;
    } else if (in_block) {
      if (l == "E to exit") {
        in_block = false;
        r.emplace_back();
      }
    } else if (!r.empty()) {
      r.back() += l + "\n";
    }
  }
  return r;
}

inline std::string without_time(const std::string& out) {
  std::string r;
  for (const std::string& l : lines_of(out))
    if (l.rfind(" cpu time =", 0) != 0) r += l + "\n";
  return r;
}

// The payloads of the records of a unit file.
inline std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p + 4 <= bytes.size()) {
    std::uint32_t n;
    std::memcpy(&n, bytes.data() + p, 4);
    if (p + 8 + n > bytes.size()) break;
    r.push_back(bytes.substr(p + 4, n));
    p += 8 + n;
  }
  return r;
}

inline std::vector<double> reals(const std::string& payload) {
  std::vector<double> v(payload.size() / 8);
  std::memcpy(v.data(), payload.data(), v.size() * 8);
  return v;
}

}  // namespace zimp_test
