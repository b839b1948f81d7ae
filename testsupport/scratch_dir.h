// A scratch directory for one test, removed at the end, and runs of the
// suite's programs in it: input on standard input, the listing read back.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#ifndef KARVO_BIN_DIR
#error "KARVO_BIN_DIR names the directory of the built programs"
#endif

namespace karvo::test {

struct ProgramRun {
  int status = -1;  // exit status; -1 when the program did not exit
  std::string out;  // standard output
};

class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag = "karvo") {
    std::string t = (std::filesystem::temp_directory_path() / (tag + ".XXXXXX")).string();
    if (mkdtemp(t.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = t;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  std::uintmax_t size(const std::string& name) const { return std::filesystem::file_size(path_ / name); }
  void copy(const std::string& from, const std::string& to) const {
    std::filesystem::copy_file(path_ / from, path_ / to, std::filesystem::copy_options::overwrite_existing);
  }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  void remove(const std::string& name) const { std::filesystem::remove(path_ / name); }
  // Every file of the directory with its bytes, but the standard streams of
  // run_program: what a run left is compared with what it found.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "stdin.txt" || name == "stdout.txt" || name == "stderr.txt") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all[name] = ss.str();
    }
    return all;
  }

  // program from the build's bin directory, run in this directory; shell
  // commands in `before` (limits, signal dispositions) run first in the same
  // shell.
  ProgramRun run_program(const std::string& program, const std::string& input, const std::string& args = "",
                         const std::string& before = "") const {
    put("stdin.txt", input);
    const std::string cmd = "cd '" + path_.string() + "' && " + before + "'" KARVO_BIN_DIR "/" + program + "' " +
                            args + " < stdin.txt > stdout.txt 2> stderr.txt";
    ProgramRun r;
    const int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(path_ / "stdout.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    r.out = ss.str();
    return r;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace karvo::test
