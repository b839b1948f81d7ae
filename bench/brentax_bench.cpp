// BRENTAX on benzene 6-31G* (Cartesian d, 102 functions, the geometry of
// examples/benzene, 6-31G on hydrogen as the reference program's 6-31G*) in
// D2h and in C1: wall time in total and per iteration, passes over the
// integral file, on one thread and on every thread; in the same run psi4's
// coupled-perturbed static dipole polarizability of the same molecule
// (scf_type pk, puream false), its wall time and its alpha beside ours.
// TESKARO, DOLVASK and PORMELD prepare the files once per group.
//
//   brentax_bench [PSI4]   the psi4 executable (default /usr/bin/psi4; "none"
//                          leaves it out)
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

// passes stays at -1 when the program's standard error has no PASSES entry.
struct Run {
  double wall = 0.0;
  int status = 0;
  long passes = -1;
  std::string out;
};

// Runs cmd through the shell inside dir, with env placed before it as variable assignments for
// that command alone. Files the program leaves in dir stay there for the next call, while the
// stdin, stdout and stderr files are overwritten each time.
Run run(const fs::path& dir, const std::string& cmd, const std::string& input, const std::string& env = "") {
  std::ofstream(dir / "stdin.txt") << input;
  const std::string line = "cd '" + dir.string() + "' && " + env + " KARVO_INTFILE_PASSES=1 " + cmd +
                           " < stdin.txt > stdout.txt 2> stderr.txt";
  Run r;
  const auto t0 = Clock::now();
  r.status = std::system(line.c_str());
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::stringstream ss;
  // The temporary stream lives until the end of this statement, long enough for its buffer to be
  // copied.
  ss << std::ifstream(dir / "stdout.txt").rdbuf();
  r.out = ss.str();
  std::ifstream err(dir / "stderr.txt");
  // Scans word by word and takes the number after PASSES; if the word comes more than once, the
  // last count stays.
  for (std::string w; err >> w;)
    if (w == "PASSES") err >> r.passes;
  return r;
}

// Ring radii of carbon and hydrogen in angstrom, and the sine of 60 degrees.
const double C = 1.3915, H = 2.4715, S = std::sqrt(0.75);

std::string teskaro_deck(bool d2h) {
  char buf[1024];
  // Only the atoms at 0 and 60 degrees are given, and the group's mirror planes make the rest: C1
  // on the x axis yields two carbons, C2 at about (0.6958, 1.2051) yields four.
  if (d2h) {
    std::snprintf(buf, sizeof buf,
                  "BENZENE, D2H, 6-31G*\nANGSTR\n\nD2H\nC1 %.10f 0 0\nPOPLE 6-31G*\nC2 %.10f %.10f 0\nPOPLE 6-31G*\n"
                  "H1 %.10f 0 0\nPOPLE 6-31G\nH2 %.10f %.10f 0\nPOPLE 6-31G\n\n",
                  C, C / 2, C * S, H, H / 2, H * S);
    return buf;
  }
  // C1 has no symmetry to generate atoms, so all twelve are written out, at the same positions.
  std::string s = "BENZENE, C1, 6-31G*\nANGSTR\n\nC1\n";
  for (int k = 0; k < 6; ++k) {
    const double a = M_PI * k / 3.0;
    std::snprintf(buf, sizeof buf, "C%d %.10f %.10f 0\nPOPLE 6-31G*\n", k + 1, C * std::cos(a), C * std::sin(a));
    s += buf;
  }
  for (int k = 0; k < 6; ++k) {
    const double a = M_PI * k / 3.0;
    std::snprintf(buf, sizeof buf, "H%d %.10f %.10f 0\nPOPLE 6-31G\n", k + 1, H * std::cos(a), H * std::sin(a));
    s += buf;
  }
  return s + "\n";
}

std::string psi4_input() {
  std::string g;
  char buf[256];
  for (int k = 0; k < 6; ++k) {
    const double a = M_PI * k / 3.0;
    std::snprintf(buf, sizeof buf, "C %.10f %.10f 0\n", C * std::cos(a), C * std::sin(a));
    g += buf;
  }
  for (int k = 0; k < 6; ++k) {
    const double a = M_PI * k / 3.0;
    std::snprintf(buf, sizeof buf, "H %.10f %.10f 0\n", H * std::cos(a), H * std::sin(a));
    g += buf;
  }
  // no_reorient and no_com keep the axes and origin of the input, so the XX, YY and ZZ values can
  // be set beside the diagonal printed by BRENTAX. The script leaves them in alpha.txt, which main
  // reads back.
  return "import psi4\n"
         "psi4.set_options({'basis': '6-31G*', 'scf_type': 'pk', 'puream': False, 'd_convergence': 1e-8,\n"
         "                  'solver_convergence': 1e-8})\n"
         "mol = psi4.geometry('''\nunits angstrom\nno_reorient\nno_com\n" +
         g +
         "''')\n"
         "psi4.properties('scf', properties=['dipole_polarizabilities'], molecule=mol)\n"
         "with open('alpha.txt', 'w') as f:\n"
         "    f.write(' '.join('%.8f' % psi4.core.variable('DIPOLE POLARIZABILITY ' + a + a) for a in 'XYZ'))\n";
}

const char* const PORMELD_DECK = "BENZENE\n\nMOMENTO-DI-DIPOLO SALVA\n\n";
const char* const BRENTAX_DECK = "BENZENE\nCONVERGENZA 1.0E-8 ITMAX 200\n\nOP05ORIGIN\n\n";

bool ok(const Run& r, const char* what) {
  if (r.status == 0) return true;
  std::fprintf(stderr, "%s failed:\n%s\n", what, r.out.c_str());
  return false;
}

// Counts the iteration headings in the output; the newline in the pattern accepts only those at
// the start of a line.
int iterations(const std::string& out) {
  int n = 0;
  for (std::size_t p = out.find("\n ITER. NO."); p != std::string::npos; p = out.find("\n ITER. NO.", p + 1)) ++n;
  return n;
}

// The diagonal of the printed alpha.
std::string alpha_diagonal(const std::string& out) {
  const std::size_t p = out.find("POLARIZZABILITA' ELETTTRICA");
  if (p == std::string::npos) return "?";
  std::istringstream in(out.substr(p));
  std::string line, label, s;
  // Passes over the rest of the heading and the line below it. Each of the next three rows is a
  // label and three numbers, and row r gives its r-th number, the diagonal element.
  std::getline(in, line);
  std::getline(in, line);
  for (int r = 0; r < 3; ++r) {
    std::getline(in, line);
    std::istringstream row(line);
    double v[3];
    row >> label >> v[0] >> v[1] >> v[2];
    char b[32];
    std::snprintf(b, sizeof b, " %.8f", v[r]);
    s += b;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bin = KARVO_BIN_DIR;
  const std::string psi4 = argc > 1 ? argv[1] : "/usr/bin/psi4";
  const unsigned all = std::thread::hardware_concurrency();
  std::printf("BRENTAX, benzene 6-31G* (102 functions), CONVERGENZA 1E-8, %u cores\n", all);
  for (const bool d2h : {true, false}) {
    // The process id and the group in the name keep two benchmark runs, and the two groups of one
    // run, out of each other's files.
    const fs::path dir =
        fs::temp_directory_path() / ("brentax_bench." + std::to_string(getpid()) + (d2h ? ".d2h" : ".c1"));
    fs::create_directories(dir);
    // The three programs run in this order in one directory, so the files of each are there for
    // the next. The || ends the chain at the first failure, and the directory is removed before
    // leaving.
    if (!ok(run(dir, "'" + bin + "/TESKARO' -memr 20000", teskaro_deck(d2h)), "TESKARO") ||
        !ok(run(dir, "'" + bin + "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n21\n"), "DOLVASK") ||
        !ok(run(dir, "'" + bin + "/PORMELD'", PORMELD_DECK), "PORMELD")) {
      fs::remove_all(dir);
      return 1;
    }
    std::printf(" %s\n", d2h ? "D2h" : "C1");
    for (const unsigned threads : {1u, all}) {
      const Run r = run(dir, "'" + bin + "/BRENTAX' -memr 20000", BRENTAX_DECK,
                        "OMP_NUM_THREADS=" + std::to_string(threads));
      // Leaves only the loop over thread counts, so the directory is still removed and the next
      // group still runs.
      if (!ok(r, "BRENTAX")) break;
      const int it = iterations(r.out);
      // The time per iteration is the whole wall time, start-up included, over the number of
      // headings found; with none found it prints 0.
      std::printf("  %2u thread(s): %8.3f s total, %3d iterations, %7.3f s per iteration, %4ld passes, alpha%s\n",
                  threads, r.wall, it, it > 0 ? r.wall / it : 0.0, r.passes, alpha_diagonal(r.out).c_str());
    }
    fs::remove_all(dir);
  }
  if (psi4 != "none") {
    const fs::path dir = fs::temp_directory_path() / ("brentax_bench." + std::to_string(getpid()) + ".psi4");
    fs::create_directories(dir);
    std::ofstream(dir / "alpha.py") << psi4_input();
    for (const unsigned threads : {1u, all}) {
      const auto t0 = Clock::now();
      const std::string cmd = "cd '" + dir.string() + "' && '" + psi4 + "' -n " + std::to_string(threads) +
                              " alpha.py > psi4.log 2>&1";
      // This time also covers the SCF and the start of the interpreter, whereas the BRENTAX time
      // leaves out the SCF done beforehand by DOLVASK. A failed run is marked in the printed line
      // and does not end the benchmark.
      const int st = std::system(cmd.c_str());
      const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
      std::stringstream a;
      a << std::ifstream(dir / "alpha.txt").rdbuf();
      std::printf(" psi4 (SCF and response, C1), %2u thread(s): %8.3f s%s, alpha %s\n", threads, wall,
                  st == 0 ? "" : " (FAILED)", a.str().c_str());
    }
    fs::remove_all(dir);
  }
  return 0;
}
