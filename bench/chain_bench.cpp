// The module chain of an example (TESKARO, DOLVASK, PORMELD, QUILMER, each
// in the working directory of the one before) with the wall time of every
// program, on 1 thread and on many: OMP_NUM_THREADS when it is set, every
// core otherwise; with --before, the programs of another build (the build
// before) on 1 thread in the same run.
//
//   chain_bench [--before BINDIR] [EXAMPLE ...]     EXAMPLE: a folder of
//                                                   examples/ (benzene by default)
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* const PROGRAMS[] = {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"};
constexpr int NPROG = 4;

struct Chain {
  double wall[NPROG] = {};
  bool ok = true;
};

// threads 0: every core (OMP_NUM_THREADS unset).
Chain run_chain(const std::string& bin, const fs::path& deck, int threads) {
  const fs::path dir = fs::temp_directory_path() / ("chain_bench." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string env = threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " " : "env -u OMP_NUM_THREADS ";
  Chain c;
  for (int p = 0; p < NPROG && c.ok; ++p) {
    std::string lower = PROGRAMS[p];
    for (char& ch : lower) ch = char(ch - 'A' + 'a');
    const std::string cmd = "cd '" + dir.string() + "' && " + env + "'" + bin + "/" + PROGRAMS[p] + "' < '" +
                            (deck / (lower + ".in")).string() + "' > " + lower + ".out 2>&1";
    const auto t0 = Clock::now();
    c.ok = std::system(cmd.c_str()) == 0;
    c.wall[p] = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!c.ok) std::fprintf(stderr, "%s/%s stopped on %s\n", bin.c_str(), PROGRAMS[p], deck.c_str());
  }
  fs::remove_all(dir);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  std::string before;
  std::vector<std::string> examples;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--before" && k + 1 < argc) before = argv[++k];
    else examples.push_back(a);
  }
  if (examples.empty()) examples.push_back("benzene");
  const char* env = std::getenv("OMP_NUM_THREADS");
  const int many = env ? std::atoi(env) : 0;
  const int all = many > 0 ? many : omp_get_num_procs();
  for (const std::string& name : examples) {
    const fs::path deck = fs::path(KARVO_SOURCE_DIR) / "examples" / name;
    std::printf("%s example, wall time of each program (s); many = %d threads\n", name.c_str(), all);
    Chain b;
    if (!before.empty()) b = run_chain(before, deck, 1);
    const Chain one = run_chain(KARVO_BIN_DIR, deck, 1), every = run_chain(KARVO_BIN_DIR, deck, many);
    if (!one.ok || !every.ok || !b.ok) return 1;
    std::printf("  %-8s %10s %10s %10s %10s%s\n", "program", before.empty() ? "" : "before 1", "1 thread",
                "many", "1/many", before.empty() ? "" : "  before/many");
    double sb = 0.0, s1 = 0.0, sn = 0.0;
    for (int p = 0; p < NPROG; ++p) {
      sb += b.wall[p];
      s1 += one.wall[p];
      sn += every.wall[p];
      if (before.empty())
        std::printf("  %-8s %10s %10.2f %10.2f %9.1fx\n", PROGRAMS[p], "", one.wall[p], every.wall[p],
                    one.wall[p] / every.wall[p]);
      else
        std::printf("  %-8s %10.2f %10.2f %10.2f %9.1fx %12.1fx\n", PROGRAMS[p], b.wall[p], one.wall[p],
                    every.wall[p], one.wall[p] / every.wall[p], b.wall[p] / every.wall[p]);
    }
    if (before.empty())
      std::printf("  %-8s %10s %10.2f %10.2f %9.1fx\n", "chain", "", s1, sn, s1 / sn);
    else
      std::printf("  %-8s %10.2f %10.2f %10.2f %9.1fx %12.1fx\n", "chain", sb, s1, sn, s1 / sn, sb / sn);
  }
  return 0;
}
