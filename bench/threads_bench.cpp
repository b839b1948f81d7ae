// The point kernels and ZORVIK on one thread and on every thread.
//
// 1. Per-point kernels through the point loop (current/pointloop.h) on the
//    201 x 201 points of a 10 x 10 bohr plane 1 bohr above benzene 6-31G*
//    (bench/benzene.h: 102 basis functions, 21 occupied orbitals, fixed
//    pseudo-random orbitals): the density with its gradient (RODR, DERIV 1)
//    and the CDTDR tensor by CO and DZ1, MO and DM routes; points/s on one
//    thread and on every thread, and the ratio.
// 2. ZORVIK -b -d 1.2 on benzene's six C-C planes (the bundled example, the
//    wavefunction from the module chain, run first in a temporary
//    directory): wall time with OMP_NUM_THREADS=1 and with every thread,
//    the best of three each, and whether the two listings agree.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/density.h"
#include "bench/benzene.h"

using namespace karvo::data;
namespace cur = karvo::current;
namespace fs = std::filesystem;

namespace {

// Measures thread scaling in two ways. kernel_figures stays in this process and switches the
// thread count through OpenMP and the route through the shared VESPILO switches; zorvik_figures
// starts separate processes and passes the count in their environment. main reads the full thread
// count once, before either changes it, and hands it to both. The exit status is that of
// zorvik_figures, so a failed program or differing results show there, while the kernel rates are
// only printed. best_of keeps the shortest of its repeats, the one least disturbed by other load.
double best_of(int reps, const std::function<void()>& f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void kernel_figures(int all) {
  bench::build_benzene(true);
  std::vector<double> X, Y, Z;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 200; ++j) {
      // Both ends are included: i = 200 gives -5 + 0.05 * 200 = 5, and 201 * 201 makes 40401
      // points.
      X.push_back(-5.0 + 0.05 * i);
      Y.push_back(-5.0 + 0.05 * j);
      Z.push_back(1.0);
    }
  const std::int64_t n = std::int64_t(X.size());
  // Nine doubles per point. Point p writes only from 9 * p up to the next point's row, so the
  // threads never meet.
  std::vector<double> out(std::size_t(n) * 9);
  // f captures the coordinate and output vectors by reference, so they must keep their size while
  // the cases run. dm is not seen by f; the loop below has to apply it.
  struct Case {
    const char* name;
    bool dm;
    std::function<void(std::int64_t)> f;
  };
  const std::vector<Case> cases = {
      {"RODR, density and gradient, MO", false,
       [&](std::int64_t p) { RODR(X[p], Y[p], Z[p], &out[9 * p], 1); }},
      {"RODR, density and gradient, DM", true,
       [&](std::int64_t p) { RODR(X[p], Y[p], Z[p], &out[9 * p], 1); }},
      {"CDTDR CO, MO", false,
       [&](std::int64_t p) {
         // Local to the call, so each thread has its own tensors.
         double TA[36], TB[36], CO[3] = {0, 0, 0};
         cur::CDTDR(X[p], Y[p], Z[p], TA, TB, cur::METH_CO, CO, false);
         // Keeps one sum from both tensors, so that their evaluation has a result that is used.
         out[9 * p] = TA[0] + TB[0];
       }},
      {"CDTDR DZ1, MO", false,
       [&](std::int64_t p) {
         double TA[36], TB[36], CO[3] = {0, 0, 0};
         cur::CDTDR(X[p], Y[p], Z[p], TA, TB, cur::METH_DZ1, CO, false);
         out[9 * p] = TA[0] + TB[0];
       }},
      {"CDTDR CO, DM", true,
       [&](std::int64_t p) {
         double TA[36], TB[36], CO[3] = {0, 0, 0};
         cur::CDTDR(X[p], Y[p], Z[p], TA, TB, cur::METH_CO, CO, false);
         out[9 * p] = TA[0] + TB[0];
       }},
      {"CDTDR DZ1, DM", true,
       [&](std::int64_t p) {
         double TA[36], TB[36], CO[3] = {0, 0, 0};
         cur::CDTDR(X[p], Y[p], Z[p], TA, TB, cur::METH_DZ1, CO, false);
         out[9 * p] = TA[0] + TB[0];
       }},
  };
  std::printf("\nper-point kernels through the point loop, %lld points of a plane above benzene\n",
              static_cast<long long>(n));
  std::printf("  %-34s %14s %14s %8s\n", "kernel", "1 thread (/s)", "all (/s)", "ratio");
  for (const Case& c : cases) {
    // The switch is global and the kernels take their route from it, so it is set before the
    // timing and the cases have to run one after another.
    VESPILO.switches.USE_DM = c.dm;
    double rate[2];
    for (int k = 0; k < 2; ++k) {
      omp_set_num_threads(k == 0 ? 1 : all);
      const double t = best_of(3, [&] { cur::point_loop(n, c.f); });
      rate[k] = double(n) / t;
    }
    std::printf("  %-34s %14.0f %14.0f %8.2f\n", c.name, rate[0], rate[1], rate[1] / rate[0]);
  }
  // Puts the MO route and the full thread count back, since the last case leaves the DM route on.
  VESPILO.switches.USE_DM = false;
  omp_set_num_threads(all);
}

// input and args go into the shell line unquoted, so a path must arrive with its own quotes; env
// must end in a space. out is relative to dir, as the cd comes first.
bool run(const fs::path& dir, const std::string& program, const std::string& input,
         const std::string& args, const std::string& out, const std::string& env = "") {
  const std::string cmd = "cd '" + dir.string() + "' && " + env + "'" KARVO_BIN_DIR "/" + program +
                          "' " + args + " < " + input + " > " + out + " 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Read in binary, so the later comparison is byte for byte.
std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns 0 only when both thread counts give the same listing and the same graphic file; a
// program that fails ends it with 1 and leaves the directory, with its output, in place.
int zorvik_figures(int all) {
  char tmpl[] = "/tmp/threads_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  std::printf("\nmodule chain on examples/benzene in %s ...\n", dir.c_str());
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, "'" + (decks / (deck + ".in")).string() + "'", "", deck + ".out")) {
      std::fprintf(stderr, "%s failed in %s\n", p, dir.c_str());
      return 1;
    }
  }
  double best[2] = {1e300, 1e300};
  std::string listing[2], graphic[2];
  for (int k = 0; k < 2; ++k) {
    const std::string env = "OMP_NUM_THREADS=" + std::to_string(k == 0 ? 1 : all) + " ";
    // Each thread count has its own listing, but its three repeats overwrite one another, so the
    // text read below is that of the last.
    const std::string out = k == 0 ? "zorvik1.out" : "zorvikN.out";
    for (int r = 0; r < 3; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      if (!run(dir, "ZORVIK", "/dev/null", "-b -d 1.2", out, env)) {
        std::fprintf(stderr, "ZORVIK failed in %s\n", dir.c_str());
        return 1;
      }
      best[k] = std::min(best[k], std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    listing[k] = text_of(dir / out);
    // ZOV.3d has the same name at both thread counts, so it must be read before the next k runs
    // and replaces it.
    graphic[k] = text_of(dir / "ZOV.3d");
  }
  std::istringstream in(listing[1]);
  // Shows the totals from the listing of the run on all threads; rfind with position 0 matches
  // only at the start of a line.
  for (std::string l; std::getline(in, l);)
    if (l.rfind(" TOTAL CS ==>", 0) == 0) std::printf("%s\n", l.c_str());
  std::printf("ZORVIK -b -d 1.2, benzene, six planes (best of 3):\n");
  // Speed-up is the one-thread time over the other: 12 s against 2 s prints 6.00.
  std::printf("  1 thread  %8.3f s\n  %2d threads %8.3f s   speed-up %.2f\n", best[0], all, best[1],
              best[0] / best[1]);
  std::printf("  listing %s, graphic file %s on the two thread counts\n",
              listing[0] == listing[1] ? "identical" : "DIFFERENT",
              graphic[0] == graphic[1] ? "identical" : "DIFFERENT");
  fs::remove_all(dir);
  return listing[0] == listing[1] && graphic[0] == graphic[1] ? 0 : 1;
}

}  // namespace

int main() {
  // Follows OMP_NUM_THREADS when it is set, so the second count may be below the hardware's.
  const int all = omp_get_max_threads();
  std::printf("threads: %d (OMP_NUM_THREADS or every core), hardware threads %u\n", all,
              std::thread::hardware_concurrency());
  kernel_figures(all);
  return zorvik_figures(all);
}
