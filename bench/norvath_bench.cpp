// NORVATH on benzene 6-31G* (Cartesian d, 102 functions, 21 occupied), in
// C1 and in D2h, each with a small and a large -memr, on one thread and on
// every core; the chain's TESKARO and DOLVASK run first and are not timed.
// When psi4 is installed (Debian psi4, run by /usr/bin/python3) the same
// transformation runs in psi4 beside it, with the same basis and threads:
// MintsHelper.mo_transform of the AO tensor alone, and mo_eri whole (the AO
// tensor made and transformed), over psi4's own SCF orbitals.
//
//   norvath_bench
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
#include <thread>
#include <vector>

#include "bench_run.h"
#include "benzene_deck.h"
#include "psi4_scf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using bench::Atom;
using bench::benzene;
using bench::have_psi4;
using bench::Run;
using bench::teskaro_deck;
using bench::run;

double after(const std::string& out, const std::string& label) {
  const std::size_t p = out.rfind(label);
  return p == std::string::npos ? std::nan("") : std::stod(out.substr(p + label.size(), 24));
}

int count(const std::string& out, const std::string& what) {
  int n = 0;
  for (std::size_t p = out.find(what); p != std::string::npos; p = out.find(what, p + 1)) ++n;
  return n;
}

std::string psi4_script(bool c1, int threads) {
  std::string geom;
  char buf[128];
  for (const Atom& a : benzene(false)) {
    std::snprintf(buf, sizeof buf, "%c %.12f %.12f 0\n", a.el, a.x, a.y);
    geom += buf;
  }
  return "import time, psi4\n"
         "psi4.set_output_file('psi4.out', False)\n"
         "psi4.set_num_threads(" + std::to_string(threads) + ")\n"
         "psi4.set_memory('8 GB')\n"
         "psi4.geometry('''\nunits bohr\nno_com\nno_reorient\n" +
         std::string(c1 ? "symmetry c1\n" : "") + geom +
         "''')\n"
         "psi4.set_options({'basis': '6-31g*', 'scf_type': 'pk', 'puream': False, 'reference': 'rhf'})\n"
         "e, wfn = psi4.energy('scf', return_wfn=True)\n"
         "mints = psi4.core.MintsHelper(wfn.basisset())\n"
         "C = wfn.Ca_subset('AO', 'ALL')\n"
         "ao = mints.ao_eri()\n"
         "t0 = time.time()\n"
         "mo1 = mints.mo_transform(ao, C, C, C, C)\n"
         "t1 = time.time()\n"
         "mo2 = mints.mo_eri(C, C, C, C)\n"
         "t2 = time.time()\n"
         "print('MO_TRANSFORM %.3f MO_ERI %.3f' % (t1 - t0, t2 - t1))\n";
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("norvath_bench." + std::to_string(getpid()));
  const bool psi4 = have_psi4(dir);
  const int cores = int(std::thread::hardware_concurrency());
  std::printf("benzene 6-31G* (Cartesian d, 102 functions), NORVATH wall times (default EPSINT)\n");
  for (int c1 = 1; c1 >= 0; --c1) {
    fs::create_directories(dir);
    const Run t = run(dir, "'" KARVO_BIN_DIR "/TESKARO' -memr 150000", teskaro_deck(c1));
    const Run d = run(dir, "'" KARVO_BIN_DIR "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1E-7 DIIS\n\n21\n");
    if (t.status != 0 || d.status != 0) {
      std::fprintf(stderr, "chain failed:\n%s\n%s\n", t.out.c_str(), d.out.c_str());
      return 1;
    }
    for (const char* memr : {"4000", "150000"})
      for (int threads : {1, cores}) {
        const Run n = run(dir, "OMP_NUM_THREADS=" + std::to_string(threads) + " '" KARVO_BIN_DIR "/NORVATH' -memr " + memr,
                          "BENZENE\n\n\n");
        if (n.status != 0) {
          std::fprintf(stderr, "NORVATH failed:\n%s\n", n.out.c_str());
          return 1;
        }
        std::printf("%-3s -memr %6s, %2d threads: %.3f s (%d + %d blocks, %.0f MO integrals)\n", c1 ? "C1" : "D2h", memr,
                    threads, n.wall, count(n.out, " TRASFORMA (PQ|RS)"), count(n.out, " TRASFORMA (KL|RS)"),
                    after(n.out, "NO. INTEGRALI  BIELETTRONICI BASE MO ="));
      }
    fs::remove_all(dir);
  }
  if (!psi4) {
    std::printf("psi4 not installed: no comparison\n");
    return 0;
  }
  for (int c1 = 1; c1 >= 0; --c1)
    for (int threads : {1, cores}) {
      fs::create_directories(dir);
      std::ofstream(dir / "bench.py") << psi4_script(c1, threads);
      const Run p = run(dir, "PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 bench.py", "");
      if (p.status != 0) {
        std::fprintf(stderr, "psi4 failed:\n%s\n", p.out.c_str());
        return 1;
      }
      std::printf("psi4 %-3s %2d threads: mo_transform %.3f s, mo_eri %.3f s\n", c1 ? "C1" : "D2h", threads,
                  after(p.out, "MO_TRANSFORM"), after(p.out, "MO_ERI"));
      fs::remove_all(dir);
    }
  return 0;
}
