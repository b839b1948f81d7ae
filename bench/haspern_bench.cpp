// HASPERN's GRIGLIA J on benzene 6-31G* (the bundled example's wavefunction
// from the module chain, run here first in a temporary directory) with
// every occupied-virtual pair, over a 20 x 20 x 20 grid of a 12 x 12 x 6
// bohr box about the ring, beside SAVRETH's GRIGLIA J on the same points in
// the same run: the whole program's wall time and points per second on one
// thread and on every core.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

bool run(const fs::path& dir, const std::string& program, const std::string& input, const std::string& env = "") {
  const std::string cmd = "cd '" + dir.string() + "' && " + env + "'" KARVO_BIN_DIR "/" + program + "' < " + input +
                          " > " + program + ".out 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/haspern_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  std::printf("module chain on examples/benzene in %s ...\n", dir.c_str());
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, "'" + (decks / (deck + ".in")).string() + "'")) {
      std::fprintf(stderr, "%s failed\n", p);
      return 1;
    }
  }
  const int n = 20;
  const double lo[3] = {-6.0, -6.0, -3.0}, step[3] = {12.0 / (n - 1), 12.0 / (n - 1), 6.0 / (n - 1)};
  {
    std::FILE* f = std::fopen((dir / "grid.in").c_str(), "w");
    std::fprintf(f, "BENZENE\n\nGRIGLIA J 0 0 1\n");
    for (int a = 0; a < 3; ++a) std::fprintf(f, "%.17g %.17g %.17g\n", lo[a], lo[a] + (n - 1) * step[a], step[a]);
    std::fprintf(f, "\n\n");
    std::fclose(f);
  }
  const double points = double(n) * n * n;
  const int cores = omp_get_num_procs();
  std::printf("\n%d x %d x %d = %.0f points; %d cores\n\n", n, n, n, points, cores);
  std::printf("%-44s %8s %12s %14s\n", "", "threads", "seconds", "points/s");
  for (const char* prog : {"HASPERN", "SAVRETH"})
    for (int t : {1, cores}) {
      double best = 1e300;
      for (int rep = 0; rep < 3; ++rep) {
        const double t0 = now();
        if (!run(dir, prog, "grid.in", "OMP_NUM_THREADS=" + std::to_string(t) + " ")) {
          std::fprintf(stderr, "%s failed\n", prog);
          return 1;
        }
        best = std::min(best, now() - t0);
      }
      std::printf("%-44s %8d %12.3f %14.0f\n", (std::string(prog) + " GRIGLIA J (whole program, fort.50)").c_str(), t,
                  best, points / best);
    }
  fs::remove_all(dir);
  return 0;
}
