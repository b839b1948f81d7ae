// The SCF chain on benzene 6-31G* (Cartesian d, 102 functions): TESKARO
// writes the integrals, DOLVASK converges the SCF (DIIS, CONVERGENZA 1e-7),
// in D2h and in C1, each program's wall time printed.  When psi4 is
// installed (Debian psi4, run by /usr/bin/python3), the same SCF runs in
// psi4 beside them (scf_type pk, puream false, one thread), so that the
// ratio is measured in one run on one machine.
//
//   scf_bench [c1]        (C1 too when the argument is given)
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double RC = 2.6400, RH = 4.6885;  // ring radii of C and H, bohr

struct Run {
  double wall = 0.0;
  int status = 0;
  std::string out;
};

Run run(const fs::path& dir, const std::string& cmd, const std::string& input) {
  std::ofstream(dir / "stdin.txt") << input;
  const std::string line = "cd '" + dir.string() + "' && " + cmd + " < stdin.txt > stdout.txt 2> stderr.txt";
  Run r;
  const auto t0 = Clock::now();
  r.status = std::system(line.c_str());
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::ifstream in(dir / "stdout.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  r.out = ss.str();
  return r;
}

double after(const std::string& out, const std::string& label) {
  const std::size_t p = out.rfind(label);
  return p == std::string::npos ? std::nan("") : std::stod(out.substr(p + label.size(), 24));
}

int count(const std::string& out, const std::string& what) {
  int n = 0;
  for (std::size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
  return n;
}

// The centres: all twelve, or the four that D2h does not generate.
std::string teskaro_deck(bool c1) {
  std::string s = "BENZENE 6-31G*\n\n" + std::string(c1 ? "C1" : "D2H") + "\n";
  char buf[128];
  const int n = c1 ? 6 : 2;
  for (int k = 0; k < n; ++k) {
    const double t = k * std::numbers::pi / 3;
    std::snprintf(buf, sizeof buf, "C%d %.12f %.12f 0\nPOPLE 6-31G*\n", k + 1, RC * std::cos(t), RC * std::sin(t));
    s += buf;
  }
  for (int k = 0; k < n; ++k) {
    const double t = k * std::numbers::pi / 3;
    std::snprintf(buf, sizeof buf, "H%d %.12f %.12f 0\nPOPLE 6-31G\n", k + 1, RH * std::cos(t), RH * std::sin(t));
    s += buf;
  }
  return s + "\n";
}

std::string psi4_script(bool c1) {
  std::string geom;
  char buf[128];
  for (const char* el : {"C", "H"})
    for (int k = 0; k < 6; ++k) {
      const double t = k * std::numbers::pi / 3, r = el[0] == 'C' ? RC : RH;
      std::snprintf(buf, sizeof buf, "%s %.12f %.12f 0\n", el, r * std::cos(t), r * std::sin(t));
      geom += buf;
    }
  return "import time, psi4\n"
         "psi4.set_output_file('psi4.out', False)\n"
         "psi4.set_num_threads(1)\n"
         "psi4.set_memory('2 GB')\n"
         "psi4.geometry('''\nunits bohr\nno_com\nno_reorient\n" +
         std::string(c1 ? "symmetry c1\n" : "") + geom +
         "''')\n"
         "psi4.set_options({'basis': '6-31g*', 'scf_type': 'pk', 'puream': False, 'reference': 'rhf',\n"
         "                  'e_convergence': 1e-9, 'd_convergence': 1e-7})\n"
         "t0 = time.time()\n"
         "e = psi4.energy('scf')\n"
         "print('ENERGY %.10f SECONDS %.3f' % (e, time.time() - t0))\n";
}

// In the scratch directory: psi4 leaves timer.dat behind.
bool have_psi4(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string cmd = "cd '" + dir.string() +
                          "' && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 -c 'import psi4' > /dev/null 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0;
  fs::remove_all(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool with_c1 = argc > 1 && std::string(argv[1]) == "c1";
  const fs::path dir = fs::temp_directory_path() / ("scf_bench." + std::to_string(getpid()));
  std::printf("benzene 6-31G* (Cartesian d), TESKARO -> DOLVASK, wall times of each program\n");
  for (int c1 = 0; c1 <= (with_c1 ? 1 : 0); ++c1) {
    fs::create_directories(dir);
    const Run t = run(dir, "'" KARVO_BIN_DIR "/TESKARO' -memr 20000", teskaro_deck(c1));
    if (t.status != 0) {
      std::fprintf(stderr, "TESKARO failed:\n%s\n", t.out.c_str());
      return 1;
    }
    const Run d = run(dir, "'" KARVO_BIN_DIR "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1E-7 DIIS\n\n21\n");
    if (d.status != 0) {
      std::fprintf(stderr, "DOLVASK failed:\n%s\n", d.out.c_str());
      return 1;
    }
    const int it = count(d.out, "\n IT.");
    std::printf("%-3s NBASIS %.0f, %.0f integrals kept: TESKARO %.3f s; DOLVASK %.3f s (%d iterations, %.1f ms each); "
                "E = %.10f\n",
                c1 ? "C1" : "D2h", after(t.out, "NO. DI FUNZIONI DI BASE..........="),
                after(t.out, "NO. INTEGRALI > CUTOFF="), t.wall, d.wall, it, 1e3 * d.wall / it,
                after(d.out, ". ENERGIA TOTALE ....................."));
    fs::remove_all(dir);
  }
  if (!have_psi4(dir)) {
    std::printf("psi4 not installed: no comparison\n");
    return 0;
  }
  for (int c1 = 0; c1 <= (with_c1 ? 1 : 0); ++c1) {
    fs::create_directories(dir);
    std::ofstream(dir / "bench.py") << psi4_script(c1);
    const Run p = run(dir, "PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 bench.py", "");
    if (p.status != 0) {
      std::fprintf(stderr, "psi4 failed:\n%s\n", p.out.c_str());
      return 1;
    }
    std::printf("psi4 (pk, 1 thread, %s): whole process %.3f s, energy() %.3f s; E = %.10f\n", c1 ? "C1" : "D2h",
                p.wall, after(p.out, "SECONDS"), after(p.out, "ENERGY"));
    fs::remove_all(dir);
  }
  return 0;
}
