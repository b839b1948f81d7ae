// psi4's RHF SCF (the Debian psi4 1.3.2 package, run by /usr/bin/python3;
// scf_type pk, puream false) on a molecule given in bohr, for the
// benchmarks that time the modules beside it on the same machine.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_run.h"

namespace bench {

struct Psi4Atom {
  char el;
  double x, y, z;  // bohr
};

struct Psi4Options {
  bool c1 = true;       // symmetry c1, or psi4's own choice of point group
  int threads = 1;
  double e_convergence = 1e-9, d_convergence = 1e-7;
};

inline std::string psi4_scf_script(const std::vector<Psi4Atom>& atoms, const Psi4Options& o) {
  std::string geom;
  char buf[160];
  for (const Psi4Atom& a : atoms) {
    std::snprintf(buf, sizeof buf, "%c %.12f %.12f %.12f\n", a.el, a.x, a.y, a.z);
    geom += buf;
  }
  char opt[256];
  std::snprintf(opt, sizeof opt,
                "psi4.set_options({'basis': '6-31g*', 'scf_type': 'pk', 'puream': False, 'reference': 'rhf',\n"
                "                  'e_convergence': %g, 'd_convergence': %g})\n",
                o.e_convergence, o.d_convergence);
  return "import time, psi4\n"
         "psi4.set_output_file('psi4.out', False)\n"
         "psi4.set_num_threads(" +
         std::to_string(o.threads) +
         ")\n"
         "psi4.set_memory('4 GB')\n"
         "psi4.geometry('''\nunits bohr\nno_com\nno_reorient\n" +
         std::string(o.c1 ? "symmetry c1\n" : "") + geom + "''')\n" + opt +
         "t0 = time.time()\n"
         "e = psi4.energy('scf')\n"
         "print('ENERGY %.10f SECONDS %.3f' % (e, time.time() - t0))\n";
}

inline std::string psi4_command(int threads) {
  // psi4's scratch files (the pk supermatrix) in the run's directory.
  return "OMP_NUM_THREADS=" + std::to_string(threads) +
         " PSI_SCRATCH=. PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 bench.py";
}

// Run in a scratch directory: psi4 leaves timer.dat behind.
inline bool have_psi4(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const std::string cmd = "cd '" + dir.string() +
                          "' && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 -c 'import psi4' > /dev/null 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0;
  std::filesystem::remove_all(dir);
  return ok;
}

struct Psi4Run {
  bool ok = false;
  double wall = 0.0;     // the whole process, python and psi4's start-up included
  double seconds = 0.0;  // energy('scf') alone
  double energy = std::nan("");
  std::string out;
};

// One run in dir (made and removed here).
inline Psi4Run run_psi4(const std::filesystem::path& dir, const std::vector<Psi4Atom>& atoms, const Psi4Options& o) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bench.py") << psi4_scf_script(atoms, o);
  const Run r = run(dir, psi4_command(o.threads), "");
  std::filesystem::remove_all(dir);
  Psi4Run p;
  p.wall = r.wall;
  p.out = r.out;
  const std::size_t e = r.out.rfind("ENERGY "), s = r.out.rfind("SECONDS ");
  p.ok = r.status == 0 && e != std::string::npos && s != std::string::npos;
  if (p.ok) {
    p.energy = std::stod(r.out.substr(e + 7, 24));
    p.seconds = std::stod(r.out.substr(s + 8, 24));
  }
  return p;
}

}  // namespace bench
