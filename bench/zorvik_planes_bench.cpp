// ZORVIK -b -d 1.2 on benzene's six C-C planes (the defaults: 10 x 10 bohr
// at step 0.05, 199 x 199 interior nodes, one current kernel call each, DZ2),
// the wavefunction from the module chain on the bundled decks, run first in
// a temporary directory.  Prints the wall time of the whole run, per plane
// and the nodes per second, beside the TOTAL CS lines of the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool run(const fs::path& dir, const std::string& program, const std::string& input, const std::string& args,
         const std::string& out) {
  const std::string cmd = "cd '" + dir.string() + "' && '" KARVO_BIN_DIR "/" + program + "' " + args + " < " +
                          input + " > " + out + " 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/zorvik_planes_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  std::printf("module chain on examples/benzene in %s ...\n", dir.c_str());
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, "'" + (decks / (deck + ".in")).string() + "'", "", deck + ".out")) {
      std::fprintf(stderr, "%s failed in %s\n", p, dir.c_str());
      return 1;
    }
  }
  const int repeats = 3;
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!run(dir, "ZORVIK", "/dev/null", "-b -d 1.2", "zorvik.out")) {
      std::fprintf(stderr, "ZORVIK failed in %s\n", dir.c_str());
      return 1;
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (t < best) best = t;
  }
  std::ifstream in(dir / "zorvik.out");
  int planes = 0;
  for (std::string l; std::getline(in, l);)
    if (l.rfind(" TOTAL CS ==>", 0) == 0) {
      ++planes;
      std::printf("%s\n", l.c_str());
    }
  if (planes == 0) return 1;
  const double nodes = 199.0 * 199.0 * planes;
  std::printf("ZORVIK -b -d 1.2, benzene DZ2, %d planes: best of %d runs %.2f s, %.3f s per plane, %.0f nodes/s\n",
              planes, repeats, best, best / planes, nodes / best);
  fs::remove_all(dir);
  return 0;
}
