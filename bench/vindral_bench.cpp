// VINDRAL on benzene 6-31G* (Cartesian d, 102 functions, 21 occupied, C1):
// the default request set over a spectrum of the full RPA size (every one
// of the 21 x 81 pairs an excitation), on one, four and every core, and
// BRENTAX's static polarizability of the same wavefunction in the same run.
// The chain's TESKARO, DOLVASK and PORMELD run first and are not timed.
//
// The excitation vectors are fixed pseudo-random numbers (LIMBROS, which
// solves the real spectrum, is not part of this build): a sum over them
// costs what a sum over the real states costs, but its tensors are not
// BRENTAX's, so only the times are set side by side.
//
//   vindral_bench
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

#include "bench_run.h"
#include "vindral_spectrum.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using bench::Run;
using bench::run;

using bench::teskaro_deck;
using bench::write_fort30;

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("vindral_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  const int cores = int(std::thread::hardware_concurrency());
  const Run t = run(dir, "'" KARVO_BIN_DIR "/TESKARO' -memr 150000", teskaro_deck());
  const Run d = run(dir, "'" KARVO_BIN_DIR "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n21\n");
  const Run p = run(dir, "'" KARVO_BIN_DIR "/PORMELD'",
                    "BENZENE\n\nMOMENTO-DI-DIPOLO SALVA\nMOMENTO-LINEARE SALVA\nMOMENTO-ANGOLARE SALVA\n"
                    "CAMPO-ELETTRICO SALVA TUTTI\nCAMPO-MAGNETICO SALVA TUTTI\nMOMENTO-DI-QUADRUPOLO SALVA\n\n");
  if (t.status != 0 || d.status != 0 || p.status != 0) {
    for (const Run* r : {&t, &d, &p})
      if (r->status != 0) std::fprintf(stderr, "chain failed:\n%s\n", r->out.substr(r->out.size() > 2000 ? r->out.size() - 2000 : 0).c_str());
    return 1;
  }
  const int npair = 21 * 81;
  write_fort30(dir / "fort.30", npair);
  std::printf("benzene 6-31G* (102 functions), %d excitations of %d pairs, default request set\n", npair, npair);
  for (int threads : {1, 4, cores}) {
    fs::copy_file(dir / "fort.30", dir / "fort.30.orig", fs::copy_options::overwrite_existing);
    const Run v = run(dir, "OMP_NUM_THREADS=" + std::to_string(threads) + " '" KARVO_BIN_DIR "/VINDRAL'", "BENZENE\n\n");
    fs::copy_file(dir / "fort.30.orig", dir / "fort.30", fs::copy_options::overwrite_existing);
    if (v.status != 0) {
      std::fprintf(stderr, "VINDRAL failed:\n%s\n", v.out.c_str());
      return 1;
    }
    int tensors = 0;
    for (std::size_t q = v.out.find("\n -----"); q != std::string::npos; q = v.out.find("\n -----", q + 1)) ++tensors;
    std::printf("VINDRAL  %2d threads: %8.2f s wall, %d tensors\n", threads, v.wall, tensors);
  }
  for (int threads : {1, 4, cores}) {
    const Run b = run(dir, "OMP_NUM_THREADS=" + std::to_string(threads) + " '" KARVO_BIN_DIR "/BRENTAX'",
                      "BENZENE\nCONVERGENZA 1.0E-9 ITMAX 200\n\nOP05ORIGIN\n\n");
    if (b.status != 0) {
      std::fprintf(stderr, "BRENTAX failed:\n%s\n", b.out.c_str());
      return 1;
    }
    std::printf("BRENTAX  %2d threads: %8.2f s wall (static alpha, CONVERGENZA 1E-9)\n", threads, b.wall);
  }
  fs::remove_all(dir);
  return 0;
}
