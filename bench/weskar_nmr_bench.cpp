// WESKAR -i NMR (CSGT, the default method) on the example's benzene
// (6-31G*, the module chain run first in a temporary directory) at the
// defaults: 35 radial x 434 angular points per cell, 12 cells, no symmetry.
// Prints the tensor evaluations per second of the whole integration on 1
// thread and on every core, CDTDR_BLOCK's own rate over the same points,
// and the share of the 1-thread time that the per-nucleus shielding sums
// (12 nuclei per point) take, all in the same run.
//
// Usage: weskar_nmr_bench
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

#include "analysis/current/cdtdr_block.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/options.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"
#include "programs/weskar/tensors.h"

namespace fs = std::filesystem;
using namespace karvo;

namespace {

// Runs one chain program through the shell from inside dir, so files it opens by relative name
// land there for the next program. Its listing is thrown away, and only a zero exit status counts
// as success.
bool run(const fs::path& dir, const std::string& program, const std::string& input) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/" + program + "' < '" + input +
                          "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Returns the fastest of reps runs, which filters out noise from other load. The huge starting
// value guarantees that the first run replaces it.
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
  // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char tmpl[] = "/tmp/weskar_nmr_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  // The order matters, since later programs build on the files of earlier ones. Deck names are the
  // lower-cased program names, so TESKARO reads teskaro.in. A failure ends the bench and leaves
  // the directory in place.
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, (decks / (deck + ".in")).string())) {
      std::fprintf(stderr, "%s failed in %s\n", p, dir.c_str());
      return 1;
    }
  }
  fs::current_path(dir);
  std::string a0 = "WESKAR", a1 = "-i", a2 = "NMR";
  // The argument count of 3 excludes the closing null pointer.
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  weskar::WeskarSettings s;
  FILE* keep = stdout;
  stdout = std::fopen("/dev/null", "w");
  weskar::WESKAR_OPT(3, argv, s);
  std::fclose(stdout);
  stdout = keep;
  const int na = data::VESPILO.counts.NATOM;
  weskar::AUNIQ.assign(std::size_t(na) + 1, 1);
  weskar::Load_LEB(s.LEB_ORDER, false);
  // Load_CHEBY2 takes no point count as an argument, so NCHB is set before the call.
  weskar::QUADRATURE.NCHB = s.NCHB;
  weskar::Load_CHEBY2(false);
  const weskar::Quadrature& q = weskar::QUADRATURE;
  const long npts = long(na) * q.NCHB * q.NLEB;

  std::vector<double> X, Y, Z;
  for (int c = 0; c < na; ++c) {
    const double rm = data::VESPILO.atoms.RM_BS[c];
    for (int i = 1; i <= q.NCHB; ++i) {
      // Maps x in (-1, 1) to a radius in (0, infinity), with x = 0 landing on rm: x = 0.5 gives 3
      // rm and x = -0.5 gives rm / 3.
      const double x = q.x(i), r = rm * (1.0 + x) / (1.0 - x);
      for (int j = 1; j <= q.NLEB; ++j) {
        X.push_back(data::COORD(0, c) + r * q.leb(j, 1));
        Y.push_back(data::COORD(1, c) + r * q.leb(j, 2));
        Z.push_back(data::COORD(2, c) + r * q.leb(j, 3));
      }
    }
  }

  weskar::CdtArgs a;
  a.METH = s.METH;
  const int all = omp_get_num_procs();
  std::printf("WESKAR -i NMR (method %d), benzene 6-31G* (%d basis functions), %d cells x %d x %d = %ld points\n",
              s.METH, data::VESPILO.counts.NBASIS, na, q.NCHB, q.NLEB, npts);
  double t1 = 0.0;
  // The 1-thread pass stores t1, the base of the percentage printed for the shielding sums.
  for (int threads : {1, all}) {
    omp_set_num_threads(threads);
    stdout = std::fopen("/dev/null", "w");
    const double t = seconds([&] { weskar::INT_CDT(a); });
    std::fclose(stdout);
    stdout = keep;
    if (threads == 1) t1 = t;
    std::printf("  INT_CDT on %2d thread(s): %8.3f s  %12.0f tensors/s\n", threads, t, npts / t);
  }
  // Back to one thread, so that the figures below compare with t1.
  omp_set_num_threads(1);

  // Each point takes 36 doubles in each of the two arrays.
  std::vector<double> TA(36 * current::POINT_BLOCK), TB(36 * current::POINT_BLOCK);
  double CO[3] = {0.0, 0.0, 0.0}, sink = 0.0;
  const double tblk = seconds([&] {
    for (long p = 0; p < npts; p += current::POINT_BLOCK) {
      // The last block holds only the points that remain.
      const int n = int(std::min<long>(current::POINT_BLOCK, npts - p));
      current::CDTDR_BLOCK(&X[p], &Y[p], &Z[p], n, TA.data(), TB.data(), s.METH, CO, false);
      // Using a result keeps the optimizer from dropping the timed work; the sum is printed as the
      // checksum.
      sink += TA[0];
    }
  });
  std::printf("  CDTDR_BLOCK, 1 thread:   %8.3f s  %12.0f tensors/s\n", tblk, npts / tblk);

  // The shielding sums alone: d x T(:, j) / |d|^3 for every nucleus.
  std::vector<double> sig(9 * std::size_t(na), 0.0);
  // Fixed values suffice, because the cost of the sums doesn't depend on them.
  const double T[9] = {0.1, 0.2, 0.3, -0.2, 0.1, 0.4, 0.3, -0.4, 0.1};
  const double tsig = seconds([&] {
    for (long p = 0; p < npts; ++p)
      for (int b = 0; b < na; ++b) {
        const double e[3] = {X[p] - data::COORD(0, b), Y[p] - data::COORD(1, b), Z[p] - data::COORD(2, b)};
        const double r2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // With |d| = 2, r2 is 4 and the divisor 4 x 2 = 8, giving f = 1.25e-4.
        const double f = 1e-3 / (r2 * std::sqrt(r2));
        double* s9 = sig.data() + 9 * b;
        for (int j = 0; j < 3; ++j) {
          const double* t = T + 3 * j;
          // Cross product of e with column j: e = (1, 0, 0) and column 0 give (0, -0.3, 0.2)
          // before scaling by f.
          s9[3 * j] += f * (e[1] * t[2] - e[2] * t[1]);
          s9[1 + 3 * j] += f * (e[2] * t[0] - e[0] * t[2]);
          s9[2 + 3 * j] += f * (e[0] * t[1] - e[1] * t[0]);
        }
      }
  });
  // sig isn't cleared between repetitions, so the checksum holds the sums of all three.
  for (double v : sig) sink += v;
  std::printf("  shielding sums, 1 thread:%8.3f s  (%.0f%% of INT_CDT on 1 thread)\n", tsig, 100.0 * tsig / t1);
  std::printf("  (checksum %.6e)\n", sink);
  data::SCARICA();
  // Steps out of the temporary directory before deleting it.
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
