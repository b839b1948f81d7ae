// ZIMP's grid file over a box round benzene (40^3 points, DZ1, with and
// without DERIV), on one thread and on every core: points per second of the
// whole evaluation (kernel, formatting, file) beside the per-point and block
// rates of CDTDR in the same run.
#include <omp.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "bench/benzene.h"
#include "programs/zimp/zimp.h"
#include "runtime/parallel.h"

namespace {

namespace cur = karvo::current;

// Runs f once on the calling thread and returns the elapsed wall time, so work f spreads over
// threads counts as elapsed time, not as their sum.
double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void kernel_rates(bool ider, int nth) {
  const int n = 20000;
  std::vector<double> X(n), Y(n), Z(n), ta(36 * std::size_t(n)), tb(36 * std::size_t(n));
  for (int i = 0; i < n; ++i) {
    // 37, 91 and 53 share no factor with 20000, so each coordinate takes each of its 20000 levels
    // in [-6, 6) once, in scattered order. Example: i = 1 gives X = -6 + 12 * 37 / 20000 =
    // -5.9778.
    X[i] = -6 + 12.0 * ((i * 37) % n) / n;
    Y[i] = -6 + 12.0 * ((i * 91) % n) / n;
    Z[i] = -6 + 12.0 * ((i * 53) % n) / n;
  }
  double co[3] = {0, 0, 0};
  // Point p writes 36 doubles from 36 p on in ta and tb, so threads share no output element.
  auto point = [&](std::int64_t p) { cur::CDTDR(X[p], Y[p], Z[p], ta.data() + 36 * p, tb.data() + 36 * p, 1, co, ider); };
  auto block = [&](std::int64_t b) {
    // The last block is short: 20000 points make 157 blocks, and block 156 starts at 19968 with m
    // = 32.
    const std::int64_t p = b * 128, m = std::min<std::int64_t>(128, n - p);
    cur::CDTDR_BLOCK(X.data() + p, Y.data() + p, Z.data() + p, int(m), ta.data() + 36 * p, tb.data() + 36 * p, 1, co,
                     ider);
  };
  const double tp = seconds([&] { karvo::rt::parallel_for(n, point, 128); });
  const double tbk = seconds([&] { karvo::rt::parallel_for((n + 127) / 128, block); });
  std::printf("  CDTDR, %2d threads: per point %9.0f points/s, block %9.0f points/s\n", nth, n / tp, n / tbk);
}

}  // namespace

int main() {
  bench::build_benzene(true);
  // The grid file's preamble lists the atoms and the selection.
  auto& V = karvo::data::VESPILO;
  V.atoms.SYMB.resize(std::size_t(V.counts.NATOM));
  // Numbers run on across the elements: index 5 gives C6, index 6 gives H7.
  for (int i = 0; i < V.counts.NATOM; ++i) V.atoms.SYMB[std::size_t(i)] = (i < 6 ? "C" : "H") + std::to_string(i + 1);
  V.mos.SEL.resize(std::size_t(std::max(V.counts.NMOTOT, V.counts.NOCC)), 1);
  std::ifstream cpu("/proc/cpuinfo"), load("/proc/loadavg");
  std::string line, model = "unknown", avg;
  while (std::getline(cpu, line))
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  std::getline(load, avg);
  // Read before the loop below changes the OpenMP thread count, so the second pass can restore it.
  const int all = karvo::rt::thread_count();
  std::printf("machine: %s, %d threads, load average %s\n", model.c_str(), all, avg.c_str());
  std::printf("benzene 6-31G* (pseudo-random orbitals), DZ1, GR over a cube [-6, 6]^3 of 40^3 points\n");

  // mkdtemp overwrites the X's in place, which needs a writable array; the chdir makes the
  // relative name BENCH.GRID land there.
  char dir[] = "/tmp/zimp-bench.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  karvo::zimp::ZimpSettings s;
  s.METH = 1;
  for (int a = 0; a < 3; ++a) {
    s.MIN[a] = -6.0;
    s.MAX[a] = 6.0;
  }
  // 40 points per axis span 39 intervals, about 0.3077 each.
  s.STEP = 12.0 / 39.0;
  for (bool deriv : {false, true}) {
    s.DERIV = deriv;
    std::printf("%s:\n", deriv ? "with DERIV (tensor and its derivatives)" : "without DERIV");
    for (int nth : {1, all}) {
      omp_set_num_threads(nth);
      kernel_rates(deriv, nth);
      const double t = seconds([&] { karvo::zimp::grid_file(s, "BENCH.GRID"); });
      std::printf("  GR,    %2d threads: %9.0f points/s (%.2f s, %.1f MB)\n", nth, 64000 / t, t,
                  std::filesystem::file_size("BENCH.GRID") / 1e6);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
