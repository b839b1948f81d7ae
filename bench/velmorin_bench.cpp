// VELMORIN on the benzene example (examples/benzene through the module
// chain: 6-31G**, SCF, magnetic response): RHO and JBMOD -B 0 0 1 on the
// default box at -p 0.1, grid points per second on one thread and on every
// core, the whole program in process (loading, parse, grid, statistics);
// beside them the block kernels alone over the same points, as
// density_bench and current_bench time them (RODR_BLOCK, CDTDR_BLOCK), in
// the same run.
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr_block.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/density_block.h"
#include "analysis/data/vespilo.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/stop.h"

namespace fs = std::filesystem;
namespace vm = karvo::velmorin;
namespace cur = karvo::current;
using karvo::data::VESPILO;

namespace {

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool run_chain(const fs::path& dir) {
  const std::string ex = KARVO_SOURCE_DIR "/examples/benzene/";
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string lower(p);
    for (char& c : lower) c = char(std::tolower(c));
    const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/" + p + "' < '" + ex + lower +
                            ".in' > " + lower + ".out 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "velmorin_bench: %s failed, see %s/%s.out\n", p, dir.c_str(), lower.c_str());
      return false;
    }
  }
  return true;
}

// The whole program in process, its listing discarded.
double program_run(const std::vector<std::string>& args) {
  std::vector<std::string> a = {"VELMORIN"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const int saved = dup(1);
  FILE* null = std::fopen("/dev/null", "w");
  dup2(fileno(null), 1);
  std::istringstream in("q\n");
  const double t = seconds([&] {
    try {
      vm::VELMORIN_MAIN(int(a.size()), argv.data(), in);
    } catch (const karvo::rt::Stop&) {
    }
  });
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(null);
  return t;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("velmorin_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("running the module chain on examples/benzene in %s ...\n", dir.c_str());
  std::fflush(stdout);
  if (!run_chain(dir)) return 1;
  fs::current_path(dir);
  const int all = omp_get_max_threads();
  std::printf("machine: %d threads available\n", all);

  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"RHO", {"RHO", "-p", "0.1"}}, {"JBMOD", {"JBMOD", "-B", "0", "0", "1", "-p", "0.1"}}};
  for (const Case& c : cases) {
    for (int th : {1, all}) {
      omp_set_num_threads(th);
      const double t = program_run(c.args);
      const vm::Grid& g = vm::run_grid();
      const std::int64_t n = g.points();
      // The kernel alone over the same points, in blocks of the point loop.
      karvo::data::carica();
      const std::size_t np = static_cast<std::size_t>(n);
      std::vector<double> X(np), Y(np), Z(np);
      for (int i = 0; i < g.NX; ++i)
        for (int j = 0; j < g.NY; ++j)
          for (int k = 0; k < g.NZ; ++k) {
            const std::size_t l = std::size_t(k) + std::size_t(g.NZ) * (std::size_t(j) + std::size_t(g.NY) * i);
            X[l] = g.XMIN + i * g.DELTA, Y[l] = g.YMIN + j * g.DELTA, Z[l] = g.ZMIN + k * g.DELTA;
          }
      const bool rho = std::string(c.name) == "RHO";
      const double tk = seconds([&] {
        cur::point_blocks(n, [&](std::int64_t first, int count) {
          thread_local std::vector<double> R(cur::POINT_BLOCK), TA(36 * cur::POINT_BLOCK), TB(36 * cur::POINT_BLOCK);
          if (rho) {
            karvo::data::RODR_BLOCK(&X[first], &Y[first], &Z[first], count, R.data(), 0);
          } else {
            double co[3] = {0, 0, 0};
            cur::CDTDR_BLOCK(&X[first], &Y[first], &Z[first], count, TA.data(), TB.data(), 2, co, false);
          }
        });
      });
      karvo::data::SCARICA();
      std::printf("%-6s %9lld points, %2d threads: VELMORIN %10.0f points/s   %s alone %10.0f points/s\n", c.name,
                  (long long)n, th, double(n) / t, rho ? "RODR_BLOCK " : "CDTDR_BLOCK", double(n) / tk);
      std::fflush(stdout);
    }
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return 0;
}
