// Critical-point search (Fai_MG) of the electron density of water over the
// box of its nuclei enlarged by 2 bohr on every side, grid step 0.5 bohr,
// CONV 1e-10, 50 evaluations, DMIN 0.01, DIAG 1, PRINT 0: plain Newton, with
// the step search, with the Halley step.  The wavefunction comes from the
// module chain (TESKARO, DOLVASK) on the bundled water decks, run here
// first in a temporary directory.  Each search is timed over REPEAT runs
// (best of them); field evaluations and start-point density tests are
// counted by one more run through the field seam, forwarding to the same
// kernels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_mg.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_field.h"

namespace fs = std::filesystem;
using namespace karvo;

namespace {

constexpr int REPEAT = 20;

bool run_chain(const fs::path& dir) {
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/water";
  for (const char* p : {"TESKARO", "DOLVASK"}) {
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

struct Box {
  double low[3], up[3], h;
};

void search(const Box& b) {
  const double vec[3] = {1, 0, 0}, co[3] = {0, 0, 0};
  graph::Fai_MG(1000, 1e-6, b.low, b.up, b.h, b.h, b.h, 1e-10, 50, 0.01, 0, false, false, false,
                false, false, false, vec, 0, 0, co, 1, 1e-14);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/mg_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  std::printf("module chain on examples/water in %s ...\n", dir.c_str());
  if (!run_chain(dir)) return 1;
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  // The search's report is not what is measured.
  std::fflush(stdout);
  const int saved_stdout = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  data::carica();
  const auto& V = data::VESPILO;

  Box box{};
  for (int c = 0; c < 3; ++c) box.low[c] = 1e300, box.up[c] = -1e300;
  for (int k = 0; k < V.counts.NATOM; ++k)
    for (int c = 0; c < 3; ++c) {
      box.low[c] = std::min(box.low[c], V.atoms.COORD[3 * std::size_t(k) + std::size_t(c)] - 2.0);
      box.up[c] = std::max(box.up[c], V.atoms.COORD[3 * std::size_t(k) + std::size_t(c)] + 2.0);
    }
  box.h = 0.5;
  long nodes = 1;
  for (int c = 0; c < 3; ++c) nodes *= long(std::trunc((box.up[c] + 1e-4 - box.low[c] + box.h) / box.h));

  long fields = 0, densities = 0;
  graph::GsFieldSeam counting;
  counting.current = [&](const double* P, double* F) {
    ++fields;
    double w[20];
    data::RODR(P[0], P[1], P[2], w, graph::HALLEY_METHOD ? 3 : 2);
    const int at[9] = {4, 7, 8, 7, 5, 9, 8, 9, 6};
    for (int c = 0; c < 3; ++c) F[c] = w[1 + c];
    for (int k = 0; k < 9; ++k) F[3 + k] = w[at[k]];
  };
  counting.density = [&](const double* P) {
    ++densities;
    double w[1];
    return data::RODR(P[0], P[1], P[2], w, 0);
  };
  counting.third = [&](const double* P, double* T) {
    double w[20];
    data::RODR(P[0], P[1], P[2], w, 3);
    for (int k = 0; k < 10; ++k) T[k] = w[10 + k];
  };

  struct Mode {
    const char* name;
    bool bt, halley;
  };
  const Mode modes[] = {{"Newton", false, false}, {"step search", true, false}, {"Halley", false, true}};
  char report[3][400];
  int line = 0;
  for (const Mode& m : modes) {
    graph::BACK_TRACING = m.bt;
    graph::HALLEY_METHOD = m.halley;
    graph::GS_FIELD_SEAM = nullptr;
    double best = 1e300;
    for (int r = 0; r < REPEAT; ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      search(box);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const int ngs = graph::GS_ARRAYS.NGS;
    fields = densities = 0;
    graph::GS_FIELD_SEAM = &counting;
    search(box);
    graph::GS_FIELD_SEAM = nullptr;
    std::snprintf(report[line++], sizeof report[0],
                  "%-12s %ld start points, %d critical points, %.2f ms, %.0f start points/s, "
                  "%ld field evaluations (%.0f/s), %ld density tests\n",
                  m.name, nodes, ngs, 1e3 * best, nodes / best, fields, fields / best, densities);
  }
  graph::BACK_TRACING = graph::HALLEY_METHOD = false;
  std::fflush(stdout);
  dup2(saved_stdout, 1);
  fs::current_path(here);
  std::printf("water 6-31G*/6-31G: NBASIS %d, NOCC %d; box %.2f x %.2f x %.2f bohr, step %.1f\n",
              V.counts.NBASIS, V.counts.NOCC, box.up[0] - box.low[0], box.up[1] - box.low[1],
              box.up[2] - box.low[2], box.h);
  for (int i = 0; i < line; ++i) std::fputs(report[i], stdout);
  fs::remove_all(dir);
  return 0;
}
