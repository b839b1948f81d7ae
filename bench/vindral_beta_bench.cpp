// VINDRAL's hyperpolarizability step on benzene 6-31G* (102 functions, 21
// occupied, C1) over a spectrum of the full RPA size (21 x 81 excitations):
// GETC1's nine files, MOMECC and the beta sums of R and P, through the
// library with the R switch set to 2 (no input sets it), beside the same
// run without the step, on one, four and every core.  The chain's TESKARO,
// DOLVASK and PORMELD run first and are not timed; the excitation vectors
// are fixed pseudo-random numbers, as in vindral_bench.
//
//   vindral_beta_bench
#include <sys/wait.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/vindral/vindral.h"
#include "runtime/stop.h"
#include "bench_run.h"
#include "vindral_spectrum.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using bench::Run;
using bench::run;

using bench::teskaro_deck;
using bench::write_fort30;


void switch_on(karvo::vindral::OPTIONS& o) { o.SW[karvo::vindral::R] = 2; }
int body(int argc, char** argv) {
  return karvo::frame::run(karvo::vindral::VINDRAL_FRAME(), argc, argv, karvo::vindral::VINDRAL_DRV);
}

// VINDRAL through the library in a child process, timed.
Run library_run(const fs::path& dir, const std::string& input, int threads, bool beta) {
  std::ofstream(dir / "stdin.txt") << input;
  Run r;
  const auto t0 = Clock::now();
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0 || !std::freopen("stdin.txt", "r", stdin) || !std::freopen("stdout.txt", "w", stdout))
      ::_exit(127);
    // The OpenMP runtime read OMP_NUM_THREADS when the process started.
    omp_set_num_threads(threads);
    if (beta) karvo::vindral::OPTIONS_HOOK = switch_on;
    char name[] = "VINDRAL";
    char* argv[] = {name, nullptr};
    const int code = karvo::rt::run_main(body, 1, argv);
    std::fflush(stdout);
    ::_exit(code);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(dir / "stdout.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  r.out = ss.str();
  return r;
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("vindral_beta_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  const int cores = int(std::thread::hardware_concurrency());
  const Run t = run(dir, "'" KARVO_BIN_DIR "/TESKARO' -memr 150000", teskaro_deck());
  const Run d = run(dir, "'" KARVO_BIN_DIR "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n21\n");
  const Run p = run(dir, "'" KARVO_BIN_DIR "/PORMELD'", "BENZENE\n\nMOMENTO-DI-DIPOLO SALVA\nMOMENTO-LINEARE SALVA\n\n");
  if (t.status != 0 || d.status != 0 || p.status != 0) {
    for (const Run* r : {&t, &d, &p})
      if (r->status != 0) std::fprintf(stderr, "chain failed:\n%s\n", r->out.substr(r->out.size() > 2000 ? r->out.size() - 2000 : 0).c_str());
    return 1;
  }
  const int npair = 21 * 81;
  write_fort30(dir / "fort.30", npair);
  std::printf("benzene 6-31G* (102 functions), %d excitations of %d pairs, ALPHA R,R and P,P, GETC1 0\n", npair, npair);
  const std::string input = "BENZENE\nALPHA R,R\nALPHA P,P\nGETC1 0.0\n\n";
  for (int threads : {1, 4, cores}) {
    double wall[2] = {0, 0};
    for (int beta = 0; beta < 2; ++beta) {
      const Run v = library_run(dir, input, threads, beta == 1);
      if (v.status != 0) {
        std::fprintf(stderr, "VINDRAL failed:\n%s\n", v.out.c_str());
        return 1;
      }
      wall[beta] = v.wall;
    }
    std::printf("VINDRAL  %2d threads: %8.2f s wall without the step, %8.2f s with GETC1's files, MOMECC and beta\n",
                threads, wall[0], wall[1]);
  }
  fs::remove_all(dir);
  return 0;
}
