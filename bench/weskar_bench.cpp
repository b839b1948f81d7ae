// WESKAR -i rho on the example's benzene (6-31G*, the module chain run first
// in a temporary directory) at the defaults: 35 radial x 434 angular points
// per cell, 12 cells (15 190 points each), no symmetry.  Prints the points
// per second of the whole integration on 1 thread and on every core, the
// share of its time that the Becke weights take, and beside them the
// per-point (RODR) and block (RODR_BLOCK) rates of the density kernel over
// the same points, all in the same run.
//
// Usage: weskar_bench
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/current/pointloop.h"
#include "analysis/data/density.h"
#include "analysis/data/density_block.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/becke.h"
#include "programs/weskar/drivers.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"

namespace fs = std::filesystem;
using namespace karvo;

namespace {

bool run(const fs::path& dir, const std::string& program, const std::string& input) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/" + program + "' < '" + input +
                          "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

double seconds(const std::function<void()>& f, int reps = 3) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/weskar_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  for (const char* p : {"TESKARO", "DOLVASK"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, (decks / (deck + ".in")).string())) {
      std::fprintf(stderr, "%s failed in %s\n", p, dir.c_str());
      return 1;
    }
  }
  fs::current_path(dir);
  data::carica();
  const int na = data::VESPILO.counts.NATOM;
  weskar::AUNIQ.assign(std::size_t(na) + 1, 1);
  weskar::Load_LEB(35, false);
  weskar::QUADRATURE.NCHB = 35;
  weskar::Load_CHEBY2(false);
  const weskar::Quadrature& q = weskar::QUADRATURE;
  const long npts = long(na) * q.NCHB * q.NLEB;

  // Every point of every cell, as the cell loop places them.
  std::vector<double> X, Y, Z;
  std::vector<int> cell;
  for (int c = 0; c < na; ++c) {
    const double rm = data::VESPILO.atoms.RM_BS[c];
    for (int i = 1; i <= q.NCHB; ++i) {
      const double x = q.x(i), r = rm * (1.0 + x) / (1.0 - x);
      for (int j = 1; j <= q.NLEB; ++j) {
        X.push_back(data::COORD(0, c) + r * q.leb(j, 1));
        Y.push_back(data::COORD(1, c) + r * q.leb(j, 2));
        Z.push_back(data::COORD(2, c) + r * q.leb(j, 3));
        cell.push_back(c);
      }
    }
  }

  const int all = omp_get_num_procs();
  std::printf("WESKAR -i rho, benzene 6-31G* (%d basis functions), %d cells x %d x %d = %ld points\n",
              data::VESPILO.counts.NBASIS, na, q.NCHB, q.NLEB, npts);
  FILE* keep = stdout;
  double t1 = 0.0;
  for (int threads : {1, all}) {
    omp_set_num_threads(threads);
    stdout = std::fopen("/dev/null", "w");
    const double t = seconds([] { weskar::INT_RHO(0); });
    std::fclose(stdout);
    stdout = keep;
    if (threads == 1) t1 = t;
    std::printf("  INT_RHO on %2d thread(s): %8.3f s  %12.0f points/s\n", threads, t, npts / t);
  }
  omp_set_num_threads(1);

  const weskar::BeckeCells cells = weskar::becke_cells(0);
  std::vector<double> work(std::size_t(cells.work_size()));
  double sink = 0.0;
  const double tb = seconds([&] {
    for (long p = 0; p < npts; ++p) sink += cells.weight(cell[p], X[p], Y[p], Z[p], work.data());
  });
  std::printf("  Becke weights, 1 thread: %8.3f s  %12.0f points/s  (%.0f%% of INT_RHO on 1 thread)\n", tb,
              npts / tb, 100.0 * tb / t1);

  std::vector<double> rho(std::size_t(current::POINT_BLOCK));
  const double tblk = seconds([&] {
    for (long p = 0; p < npts; p += current::POINT_BLOCK) {
      const int n = int(std::min<long>(current::POINT_BLOCK, npts - p));
      data::RODR_BLOCK(&X[p], &Y[p], &Z[p], n, rho.data(), 0);
      sink += rho[0];
    }
  });
  const long sub = npts / 10;  // the per-point kernel over a tenth of them
  double one[1];
  const double tpt = seconds([&] {
    for (long p = 0; p < sub; ++p) sink += data::RODR(X[10 * p], Y[10 * p], Z[10 * p], one, 0);
  });
  std::printf("  RODR_BLOCK, 1 thread:    %8.3f s  %12.0f points/s\n", tblk, npts / tblk);
  std::printf("  RODR per point, 1 thread:%8.3f s  %12.0f points/s  (%ld points)\n", tpt, sub / tpt, sub);
  std::printf("  (checksum %.6e)\n", sink);
  data::SCARICA();
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
