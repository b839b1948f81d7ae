// Stagnation-point search (Fai_GS) over the exploration cube of one C-C
// bond of benzene (cube factor 1.5 about the bond midpoint, the cube ZORVIK
// -GS builds), field along z, CO gauge, analytical Jacobian, ZORVIK's
// defaults for the search: THR 1e-6, 50 iterations, DMIN 0.1, EPS_GAU 1e-7.
// The wavefunction comes from the module chain on the bundled benzene decks
// (run here first, in a temporary directory).  Grid steps 0.2 and 0.05 bohr.
// Kernel calls are counted by a second run through the field seam, which
// forwards to the same kernels.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

#include "analysis/current/jbdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_field.h"

namespace fs = std::filesystem;
using namespace karvo;

namespace {

bool run_chain(const fs::path& dir) {
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/" + p + "' < '" +
                            (decks / (deck + ".in")).string() + "' > " + deck + ".out 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "%s failed in %s\n", p, dir.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/gs_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  std::printf("module chain on examples/benzene in %s ...\n", dir.c_str());
  if (!run_chain(dir)) return 1;
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  // The search's listing is not what is measured.
  std::fflush(stdout);
  const int saved_stdout = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  data::carica();
  const auto& V = data::VESPILO;

  // C1 and C2 of the ring, as TESKARO placed them.
  const double* a = &V.atoms.COORD[0];
  const double* b = &V.atoms.COORD[3];
  double low[3], up[3], half = 0.0;
  for (int c = 0; c < 3; ++c) half = std::max(half, std::fabs(0.5 * (b[c] - a[c])));
  half *= 1.5;
  for (int c = 0; c < 3; ++c) low[c] = 0.5 * (a[c] + b[c]) - half, up[c] = 0.5 * (a[c] + b[c]) + half;

  long calls = 0, starts = 0;
  graph::GsFieldSeam counting;
  counting.current = [&](const double* P, double* J) {
    ++calls;
    double B[3] = {0, 0, 1}, co[3] = {0, 0, 0};
    current::JBDR(P[0], P[1], P[2], J, B, 0, 0, co, true);
  };
  counting.density = [&](const double* P) {
    double w[1];
    return data::RODR(P[0], P[1], P[2], w, 0);
  };

  char report[2][400];
  int line = 0;
  for (const double h : {0.2, 0.05}) {
    double B[3] = {0, 0, 1}, co[3] = {0, 0, 0};
    int meth = 0;
    graph::GS_FIELD_SEAM = nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    graph::Fai_GS(1000, 1e-6, low, up, h, h, h, B, 0, meth, co, 1e-6, 50, 0.1, 0, 0, 1e-7);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int ngs = graph::GS_ARRAYS.NGS;
    // Start points: grid nodes with density above 1e-6, walked as the search walks them.
    starts = 0;
    const int n = int(std::trunc((up[0] - low[0] + 1e-6 + h) / h));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          double w[1];
          if (data::RODR(low[0] + i * h, low[1] + j * h, low[2] + k * h, w, 0) > 1e-6) ++starts;
        }
    calls = 0;
    graph::GS_FIELD_SEAM = &counting;
    graph::Fai_GS(1000, 1e-6, low, up, h, h, h, B, 0, meth, co, 1e-6, 50, 0.1, 0, 0, 1e-7);
    graph::GS_FIELD_SEAM = nullptr;
    std::snprintf(report[line++], sizeof report[0],
                  "step %.2f: %d^3 grid, %ld start points, %d stagnation points, %.2f s, "
                  "%.0f start points/s, %ld kernel calls, %.0f kernel calls/s\n",
                  h, n, starts, ngs, wall, starts / wall, calls, calls / wall);
  }
  std::fflush(stdout);
  dup2(saved_stdout, 1);
  fs::current_path(here);
  std::printf("benzene 6-31G*: NBASIS %d, NOCC %d; cube %.3f bohr a side about C1-C2\n",
               V.counts.NBASIS, V.counts.NOCC, 2 * half);
  for (int i = 0; i < line; ++i) std::fputs(report[i], stdout);
  fs::remove_all(dir);
  return 0;
}
