// The two searches of PRASKE and DUNVEX at their defaults on benzene from
// the module chain (examples/benzene, all four programs, run here first in
// a temporary directory): Fai_MG on the density gradient (box of the nuclei
// truncated and widened by 3 bohr, step 0.2, EPS 1e-8, 50 iterations, DMIN
// 0.1, DIAG 1) and Fai_GS on J^B with B along z (the same box, step 0.2,
// EPSI 1e-8, 15 iterations, DMIN 0.1, DZ2, analytical Jacobian).  Each is
// timed once on one thread and once on every core; the field evaluations
// are counted in one more single-thread run through the field seam, which
// forwards to the same kernels.  Beside them, the per-point rate of the
// kernel each walk calls: RODR to the Hessian and JBDR with derivatives, on
// one thread.
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/current/jbdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/fai_mg.h"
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

double seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double lo[3], hi[3];
const double H = 0.2;

void mg() {
  const double vec[3] = {0, 0, 0}, co[3] = {0, 0, 0};
  graph::Fai_MG(9999, 1e-6, lo, hi, H, H, H, 1e-8, 50, 0.1, 0, false, false, false, false, false, false, vec, 0, 2,
                co, 1, 1e-7);
}

void gs() {
  double B[3] = {0, 0, 1};
  int meth = 2;
  const double co[3] = {0, 0, 0};
  graph::Fai_GS(9999, 1e-6, lo, hi, H, H, H, B, 0, meth, co, 1e-8, 15, 0.1, 0, 0, 1e-7);
}

long nodes() {
  long n = 1;
  for (int c = 0; c < 3; ++c) n *= long(std::trunc((hi[c] - lo[c] + 1e-6 + H) / H));
  return n;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/graph_programs_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  std::printf("module chain on examples/benzene in %s ...\n", dir.c_str());
  std::fflush(stdout);
  if (!run_chain(dir)) return 1;
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  std::fflush(stdout);
  const int saved_stdout = dup(1);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  data::carica();
  const auto& V = data::VESPILO;
  for (int c = 0; c < 3; ++c) {
    double mn = 1e300, mx = -1e300;
    for (int k = 0; k < V.counts.NATOM; ++k) {
      mn = std::min(mn, data::COORD(c, k));
      mx = std::max(mx, data::COORD(c, k));
    }
    lo[c] = std::trunc(mn) - 3.0;
    hi[c] = std::trunc(mx) + 3.0;
  }
  const int all = omp_get_max_threads();
  char report[8][300];
  int line = 0;

  long fields = 0;
  graph::GsFieldSeam mg_count, gs_count;
  mg_count.current = [&](const double* P, double* F) {
    ++fields;
    double w[20];
    data::RODR(P[0], P[1], P[2], w, 2);
    const int at[9] = {4, 7, 8, 7, 5, 9, 8, 9, 6};
    for (int c = 0; c < 3; ++c) F[c] = w[1 + c];
    for (int k = 0; k < 9; ++k) F[3 + k] = w[at[k]];
  };
  mg_count.density = [](const double* P) {
    double w[1];
    return data::RODR(P[0], P[1], P[2], w, 0);
  };
  gs_count.current = [&](const double* P, double* J) {
    ++fields;
    double B[3] = {0, 0, 1}, co[3] = {0, 0, 0};
    current::JBDR(P[0], P[1], P[2], J, B, 0, 2, co, true);
  };
  gs_count.density = mg_count.density;

  struct Search {
    const char* name;
    void (*run)();
    graph::GsFieldSeam* seam;
  };
  for (const Search& s : {Search{"Fai_MG (PRASKE)", mg, &mg_count}, Search{"Fai_GS (DUNVEX)", gs, &gs_count}}) {
    double t[2];
    int npts = 0;
    for (int k = 0; k < 2; ++k) {
      omp_set_num_threads(k == 0 ? 1 : all);
      const auto t0 = std::chrono::steady_clock::now();
      s.run();
      t[k] = seconds(t0);
      npts = graph::GS_ARRAYS.NGS;
    }
    omp_set_num_threads(1);
    fields = 0;
    graph::GS_FIELD_SEAM = s.seam;
    s.run();
    graph::GS_FIELD_SEAM = nullptr;
    omp_set_num_threads(all);
    const long n = nodes();
    std::snprintf(report[line++], sizeof report[0],
                  "%s: %ld starts, %d points, %ld field evaluations; 1 thread %.1f s (%.0f starts/s, %.0f "
                  "evaluations/s); %d threads %.2f s (%.0f starts/s, %.0f evaluations/s, %.1f x)\n",
                  s.name, n, npts, fields, t[0], n / t[0], fields / t[0], all, t[1], n / t[1], fields / t[1],
                  t[0] / t[1]);
  }

  omp_set_num_threads(1);
  const int NP = 20000;
  double w[20], J[12], B[3] = {0, 0, 1}, co[3] = {0, 0, 0}, sink = 0.0;
  auto point = [&](int i, double* P) {
    P[0] = lo[0] + (hi[0] - lo[0]) * double((i * 7919) % NP) / NP;
    P[1] = lo[1] + (hi[1] - lo[1]) * double((i * 104729) % NP) / NP;
    P[2] = lo[2] + (hi[2] - lo[2]) * double(i) / NP;
  };
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < NP; ++i) {
    double P[3];
    point(i, P);
    sink += data::RODR(P[0], P[1], P[2], w, 2);
  }
  const double t_rodr = seconds(t0);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < NP; ++i) {
    double P[3];
    point(i, P);
    current::JBDR(P[0], P[1], P[2], J, B, 0, 2, co, true);
    sink += J[0];
  }
  const double t_jbdr = seconds(t0);
  std::snprintf(report[line++], sizeof report[0],
                "kernels, 1 thread, %d points of the box: RODR to the Hessian %.0f points/s; JBDR with derivatives "
                "%.0f points/s (checksum %.3g)\n",
                NP, NP / t_rodr, NP / t_jbdr, sink);

  std::fflush(stdout);
  dup2(saved_stdout, 1);
  fs::current_path(here);
  std::printf("benzene 6-31G**: NBASIS %d, NOCC %d; box %.0f..%.0f x %.0f..%.0f x %.0f..%.0f bohr, step %.1f\n",
              V.counts.NBASIS, V.counts.NOCC, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], H);
  for (int i = 0; i < line; ++i) std::fputs(report[i], stdout);
  fs::remove_all(dir);
  return 0;
}
