// QUILMER on benzene 6-31G* (Cartesian d, 102 functions, the geometry of
// examples/benzene) in D2h, where all six components are solved: wall time
// and passes over the integral file, one component at a time (a real area
// with no room past the layout) and with the components together, on one
// thread and on every thread.  TESKARO, DOLVASK and PORMELD prepare the
// files once.
//
//   quilmer_bench [BIN_DIR_BEFORE]   a second build's QUILMER run beside ours
//                                    on the same files (the build before)
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double wall = 0.0;
  int status = 0;
  long passes = -1;
  std::string out;
};

Run run(const fs::path& dir, const std::string& cmd, const std::string& input, const std::string& env = "") {
  std::ofstream(dir / "stdin.txt") << input;
  const std::string line = "cd '" + dir.string() + "' && " + env + " KARVO_INTFILE_PASSES=1 " + cmd +
                           " < stdin.txt > stdout.txt 2> stderr.txt";
  Run r;
  const auto t0 = Clock::now();
  r.status = std::system(line.c_str());
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::stringstream ss;
  ss << std::ifstream(dir / "stdout.txt").rdbuf();
  r.out = ss.str();
  std::ifstream err(dir / "stderr.txt");
  for (std::string w; err >> w;)
    if (w == "PASSES") err >> r.passes;
  return r;
}

std::string teskaro_deck() {
  char buf[256];
  const double c = 1.3915, h = 2.4715, s = std::sqrt(0.75);
  std::snprintf(buf, sizeof buf,
                "BENZENE, D2H, 6-31G*\nANGSTR\n\nD2H\nC1 %.10f 0 0\nPOPLE 6-31G*\nC2 %.10f %.10f 0\nPOPLE 6-31G*\n"
                "H1 %.10f 0 0\nPOPLE 6-31G*\nH2 %.10f %.10f 0\nPOPLE 6-31G*\n\n",
                c, c / 2, c * s, h, h / 2, h * s);
  return buf;
}

const char* const PORMELD_DECK =
    "BENZENE\n\nMOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\n"
    "CAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\n\n";
const char* const QUILMER_DECK = "BENZENE\nCONVERGENZA 1.0E-8 ITMAX 200\n\n\n";

bool ok(const Run& r, const char* what) {
  if (r.status == 0) return true;
  std::fprintf(stderr, "%s failed:\n%s\n", what, r.out.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bin = KARVO_BIN_DIR;
  const fs::path dir = fs::temp_directory_path() / ("quilmer_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  if (!ok(run(dir, "'" + bin + "/TESKARO' -memr 20000", teskaro_deck()), "TESKARO") ||
      !ok(run(dir, "'" + bin + "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1.0E-9 DIIS\n\n21\n"), "DOLVASK") ||
      !ok(run(dir, "'" + bin + "/PORMELD'", PORMELD_DECK), "PORMELD")) {
    fs::remove_all(dir);
    return 1;
  }
  const unsigned all = std::thread::hardware_concurrency();
  std::printf("QUILMER, benzene 6-31G* D2h (six components solved), %u cores\n", all);
  struct Case {
    std::string what, bin, args;
    unsigned threads;
  };
  std::vector<Case> cases = {
      {"one at a time (-memr 60), 1 thread", bin, "-memr 60", 1},
      {"together, 1 thread", bin, "", 1},
      {"together, " + std::to_string(all) + " threads", bin, "", all},
  };
  if (argc > 1) cases.insert(cases.begin(), Case{"build before, 1 thread", argv[1], "", 1});
  std::string reference;
  for (const Case& c : cases) {
    const Run r = run(dir, "'" + c.bin + "/QUILMER' " + c.args, QUILMER_DECK,
                      "OMP_NUM_THREADS=" + std::to_string(c.threads));
    if (!ok(r, c.what.c_str())) break;
    // The listings agree but for the CPU-time and area-size lines.
    std::string kept;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
      if (l.find("TEMPO =") == std::string::npos && l.find("MAXREA=") == std::string::npos) kept += l + "\n";
    if (reference.empty()) reference = kept;
    const std::string passes = r.passes < 0 ? "   ?" : std::to_string(r.passes);
    std::printf("  %-40s %8.3f s  %4s passes%s\n", c.what.c_str(), r.wall, passes.c_str(),
                kept == reference ? "" : "  (LISTING DIFFERS)");
  }
  fs::remove_all(dir);
  return 0;
}
