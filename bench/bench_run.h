// Running one program of the chain in a directory of its own, standard
// input from a string, for the benchmarks that time the modules.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace fs = std::filesystem;

struct Run {
  double wall = 0.0;
  int status = 0;
  std::string out, err;  // standard output and error
};

inline Run run(const fs::path& dir, const std::string& cmd, const std::string& input) {
  std::ofstream(dir / "stdin.txt") << input;
  const std::string line = "cd '" + dir.string() + "' && " + cmd + " < stdin.txt > stdout.txt 2> stderr.txt";
  Run r;
  const auto t0 = std::chrono::steady_clock::now();
  r.status = std::system(line.c_str());
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto slurp = [&dir](const char* name) {
    std::ifstream in(dir / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  r.out = slurp("stdout.txt");
  r.err = slurp("stderr.txt");
  return r;
}

}  // namespace bench
