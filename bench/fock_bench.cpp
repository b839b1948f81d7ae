// DOLVASK's two-electron Fock build on naphthalene 6-31G* (Cartesian d, 166
// functions) in C1, reading included, the integral file in the page cache:
// the skeleton through the record-by-record reader (the build before the
// ranges), then the skeleton read by fixed ranges on 1 thread and on every
// thread (OMP_NUM_THREADS, every core by default).  The best of five
// passes each, over one density.
//
//   fock_bench [DIR]   DIR: where TESKARO writes (or has written) fort.4;
//                      a temporary directory, removed at the end, by default
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "modules/dolvask/dolvask.h"
#include "modules/frame/intfile.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
namespace dv = karvo::dolvask;
namespace fr = karvo::frame;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kDeck =
    "NAPHTHALENE 6-31G*\nANGSTR\n\nC1\n"
    "C1 0.0 0.7133 0\nPOPLE 6-31G*\nC2 0.0 -0.7133 0\nPOPLE 6-31G*\n"
    "C3 1.2406 1.4004 0\nPOPLE 6-31G*\nC4 -1.2406 1.4004 0\nPOPLE 6-31G*\n"
    "C5 1.2406 -1.4004 0\nPOPLE 6-31G*\nC6 -1.2406 -1.4004 0\nPOPLE 6-31G*\n"
    "C7 2.4270 0.7038 0\nPOPLE 6-31G*\nC8 -2.4270 0.7038 0\nPOPLE 6-31G*\n"
    "C9 2.4270 -0.7038 0\nPOPLE 6-31G*\nC10 -2.4270 -0.7038 0\nPOPLE 6-31G*\n"
    "H1 1.2400 2.4890 0\nPOPLE 6-31G\nH2 -1.2400 2.4890 0\nPOPLE 6-31G\n"
    "H3 1.2400 -2.4890 0\nPOPLE 6-31G\nH4 -1.2400 -2.4890 0\nPOPLE 6-31G\n"
    "H5 3.3760 1.2440 0\nPOPLE 6-31G\nH6 -3.3760 1.2440 0\nPOPLE 6-31G\n"
    "H7 3.3760 -1.2440 0\nPOPLE 6-31G\nH8 -3.3760 -1.2440 0\nPOPLE 6-31G\n\n";
constexpr int kNbasis = 166;

double best_of(int passes, const std::function<void()>& f) {
  double best = 1e300;
  for (int p = 0; p < passes; ++p) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const bool own = argc < 2;
  const fs::path dir = own ? fs::temp_directory_path() / ("fock_bench." + std::to_string(getpid())) : fs::path(argv[1]);
  fs::create_directories(dir);
  const fs::path f4 = dir / "fort.4";
  if (!fs::exists(f4)) {
    std::ofstream(dir / "teskaro.in") << kDeck;
    std::printf("TESKARO writes the integrals of naphthalene 6-31G* C1 in %s ...\n", dir.c_str());
    std::fflush(stdout);
    const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/TESKARO' -memr 40000 < teskaro.in > teskaro.out 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "TESKARO failed: see %s/teskaro.out\n", dir.c_str());
      return 1;
    }
  }
  const int n = kNbasis;
  const int threads = omp_get_max_threads();

  // A density with the decay of a real one, its lower triangle in DF.
  std::vector<double> dfa(std::size_t(n) * (n + 1), 0.0);
  const dv::DFA df{dfa.data(), n};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) df.DENS(i, j) = (i == j ? 1.0 : 0.3) / (1.0 + 0.05 * (i - j));

  auto unit = std::make_unique<karvo::rt::UnitFile>(karvo::rt::UnitFile::open(4, f4.string(), karvo::rt::OpenStatus::Old));
  fr::INTEGRAL_FILE ints({unit.get()}, n);
  auto rec = std::make_unique<fr::TWO_RECORD>();
  std::vector<double> g_reader(std::size_t(n) * n), g_ranges(g_reader.size());
  auto by_reader = [&] {
    std::fill(g_reader.begin(), g_reader.end(), 0.0);
    ints.rewind();
    for (int b = 0; b < 3; ++b) ints.skip_block();
    dv::GSKEL(ints, *rec, df, dv::SQ{g_reader.data(), n});
  };
  const std::vector<std::string> pieces{f4.string()};
  bool ok = true;
  auto by_ranges = [&] {
    std::fill(g_ranges.begin(), g_ranges.end(), 0.0);
    ok = ok && dv::GSKEL_RANGES(pieces, df, dv::SQ{g_ranges.data(), n});
  };

  by_reader();  // into the page cache
  const double t_reader = best_of(5, by_reader);
  omp_set_num_threads(1);
  const double t_one = best_of(5, by_ranges);
  omp_set_num_threads(threads);
  const double t_all = best_of(5, by_ranges);
  if (!ok) {
    std::fprintf(stderr, "the ranges refused the file\n");
    return 1;
  }
  std::printf("naphthalene 6-31G* C1, NBASIS %d, fort.4 %.0f MB in the page cache; two-electron Fock build, reading "
              "included (best of 5):\n",
              n, double(fs::file_size(f4)) / 1e6);
  std::printf("  record by record (the build before)   1 thread   %.3f s\n", t_reader);
  std::printf("  fixed ranges                           1 thread   %.3f s\n", t_one);
  std::printf("  fixed ranges                         %2d threads   %.3f s   (%.1fx on 1 thread, %.1fx on the build "
              "before)\n",
              threads, t_all, t_one / t_all, t_reader / t_all);
  std::printf("  largest |G(ranges) - G(record by record)| = %.2e\n", max_diff(g_reader, g_ranges));
  unit.reset();
  if (own) fs::remove_all(dir);
  return 0;
}
