// WESKAR -NIMS on 100 points around the example's benzene (6-31G*, the
// module chain run first in a temporary directory) at the defaults (35 x
// 434 nodes per cell, CSGT), the points a 5 x 5 x 4 grid written by the
// bench as "BQ x y z" lines.  Prints, on 1 thread and on every core, the
// tensor evaluations per second ((NATOM + points) x nodes per cell) and the
// time per point, beside -i NMR (INT_CDT) on the same molecule in the same
// run.
//
// Usage: weskar_nims_bench
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "analysis/data/vespilo.h"
#include "programs/weskar/nims.h"
#include "programs/weskar/options.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"
#include "programs/weskar/tensors.h"

namespace fs = std::filesystem;
using namespace karvo;

namespace {

bool run(const fs::path& dir, const std::string& program, const std::string& input) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/" + program + "' < '" + input +
                          "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

double seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs f with standard output sent to /dev/null.
double quiet(const std::function<void()>& f) {
  std::fflush(stdout);
  FILE* keep = stdout;
  stdout = std::fopen("/dev/null", "w");
  const double t = seconds(f);
  std::fclose(stdout);
  stdout = keep;
  return t;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/weskar_nims_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, (decks / (deck + ".in")).string())) {
      std::fprintf(stderr, "%s failed in %s\n", p, dir.c_str());
      return 1;
    }
  }
  fs::current_path(dir);
  // 100 points over and beside the ring, in the plane and 1 to 2.5 bohr above it.
  {
    std::ofstream g("points.xyz");
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 4; ++k) {
          char b[96];
          std::snprintf(b, sizeof b, "BQ %.6f %.6f %.6f\n", -4.0 + 2.0 * i + 0.1, -4.0 + 2.0 * j + 0.1, 0.5 * k + 1.0);
          g << b;
        }
  }
  std::string a0 = "WESKAR", a1 = "-i", a2 = "NMR";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  weskar::WeskarSettings s;
  quiet([&] { weskar::WESKAR_OPT(3, argv, s); });
  const int na = data::VESPILO.counts.NATOM;
  weskar::AUNIQ.assign(std::size_t(na) + 1, 1);
  weskar::Load_LEB(s.LEB_ORDER, false);
  weskar::QUADRATURE.NCHB = s.NCHB;
  weskar::Load_CHEBY2(false);
  const weskar::Quadrature& q = weskar::QUADRATURE;
  const long nodes = long(q.NCHB) * q.NLEB;
  const int npts = 100;
  const long tensors = (na + npts) * nodes;

  std::printf("WESKAR -NIMS, benzene 6-31G* (%d basis functions, %d atoms), %d points, %d x %d nodes per cell\n",
              data::VESPILO.counts.NBASIS, na, npts, q.NCHB, q.NLEB);
  weskar::CdtArgs a;
  a.METH = s.METH;
  const int all = omp_get_num_procs();
  for (int threads : {1, all}) {
    omp_set_num_threads(threads);
    const double tn = quiet([&] {
      weskar::NisFile out;
      weskar::NIMS_DRV(s.BCKtype, s.JCMP, s.METH, s.CO_ORIGIN, 0, "points.xyz", out);
      out.commit();
    });
    const double tc = quiet([&] { weskar::INT_CDT(a); });
    std::printf("  %2d thread(s): NIMS_DRV %8.3f s, %10.0f tensors/s, %8.4f s per point;"
                "  INT_CDT %7.3f s, %10.0f tensors/s\n",
                threads, tn, tensors / tn, tn / npts, tc, na * nodes / tc);
  }
  weskar::Unld_QUA();
  data::SCARICA();
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
