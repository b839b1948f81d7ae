// The SCF chain on benzene and naphthalene 6-31G* (Cartesian d; 102 and 166
// functions): TESKARO writes the integrals, DOLVASK converges the SCF (DIIS,
// CONVERGENZA 1e-7), in D2h and in C1, one thread (OMP_NUM_THREADS=1), each
// program's wall time printed.  When psi4 is installed (Debian psi4, run by
// /usr/bin/python3), the same SCF runs in psi4 beside them (scf_type pk,
// puream false, one thread), so that the ratio is measured in one run on one
// machine.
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
#include <vector>

#include "bench_run.h"
#include "psi4_scf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A planar molecule: its centres in bohr, the first `unique` of them those
// that D2h does not generate.
struct Molecule {
  const char* name;
  struct Atom {
    char el;
    double x, y;
  };
  std::vector<Atom> atoms;
  std::vector<Atom> unique;
  int nocc;
};

Molecule benzene() {
  constexpr double RC = 2.6400, RH = 4.6885;  // ring radii of C and H, bohr
  Molecule m{"benzene", {}, {}, 21};
  for (const char el : {'C', 'H'})
    for (int k = 0; k < 6; ++k) {
      const double t = k * std::numbers::pi / 3, r = el == 'C' ? RC : RH;
      m.atoms.push_back({el, r * std::cos(t), r * std::sin(t)});
      if (k < 2) m.unique.push_back(m.atoms.back());
    }
  return m;
}

// The long axis along x (angstrom positions of a planar D2h geometry).
Molecule naphthalene() {
  const double A = 1.8897261;
  const Molecule::Atom u[] = {{'C', 0.0, 0.7146}, {'C', 1.2422, 1.4004}, {'C', 2.4252, 0.7063},
                              {'H', 1.2456, 2.4930}, {'H', 3.3723, 1.2414}};
  Molecule m{"naphthalene", {}, {}, 34};
  for (const auto& a : u) {
    m.unique.push_back({a.el, a.x * A, a.y * A});
    for (const double sx : {1.0, -1.0})
      for (const double sy : {1.0, -1.0})
        if (!(sx < 0 && a.x == 0.0)) m.atoms.push_back({a.el, sx * a.x * A, sy * a.y * A});
  }
  return m;
}

using bench::Run;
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

std::string teskaro_deck(const Molecule& m, bool c1) {
  std::string s = std::string(m.name) + " 6-31G*\n\n" + std::string(c1 ? "C1" : "D2H") + "\n";
  char buf[128];
  int k = 0;
  for (const auto& a : c1 ? m.atoms : m.unique) {
    std::snprintf(buf, sizeof buf, "%c%d %.12f %.12f 0\nPOPLE %s\n", a.el, ++k, a.x, a.y,
                  a.el == 'C' ? "6-31G*" : "6-31G");
    s += buf;
  }
  return s + "\n";
}

std::vector<bench::Psi4Atom> psi4_atoms(const Molecule& m) {
  std::vector<bench::Psi4Atom> v;
  for (const auto& a : m.atoms) v.push_back({a.el, a.x, a.y, 0.0});
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const bool with_c1 = argc > 1 && std::string(argv[1]) == "c1";
  const fs::path dir = fs::temp_directory_path() / ("scf_bench." + std::to_string(getpid()));
  const bool psi4 = bench::have_psi4(dir);
  for (const Molecule& m : {benzene(), naphthalene()}) {
    std::printf("\n%s 6-31G* (Cartesian d), TESKARO -> DOLVASK on one thread, wall times of each program\n", m.name);
    for (int c1 = 0; c1 <= (with_c1 ? 1 : 0); ++c1) {
      fs::create_directories(dir);
      const Run t = run(dir, "OMP_NUM_THREADS=1 '" KARVO_BIN_DIR "/TESKARO' -memr 150000", teskaro_deck(m, c1));
      if (t.status != 0) {
        std::fprintf(stderr, "TESKARO failed:\n%s\n", t.out.c_str());
        return 1;
      }
      const Run d = run(dir, "OMP_NUM_THREADS=1 '" KARVO_BIN_DIR "/DOLVASK' -memr 20000",
                        std::string(m.name) + "\nCONVERGENZA 1E-7 DIIS\n\n" + std::to_string(m.nocc) + "\n");
      if (d.status != 0) {
        std::fprintf(stderr, "DOLVASK failed:\n%s\n", d.out.c_str());
        return 1;
      }
      const int it = count(d.out, "\n IT.");
      std::printf("%-3s NBASIS %.0f, %.0f integrals kept: TESKARO %.3f s; DOLVASK %.3f s (%d iterations, %.1f ms each); "
                  "chain %.3f s; E = %.10f\n",
                  c1 ? "C1" : "D2h", after(t.out, "NO. DI FUNZIONI DI BASE..........="),
                  after(t.out, "NO. INTEGRALI > CUTOFF="), t.wall, d.wall, it, 1e3 * d.wall / it, t.wall + d.wall,
                  after(d.out, ". ENERGIA TOTALE ....................."));
      fs::remove_all(dir);
    }
    if (!psi4) {
      std::printf("psi4 not installed: no comparison\n");
      continue;
    }
    for (int c1 = 0; c1 <= (with_c1 ? 1 : 0); ++c1) {
      bench::Psi4Options o;
      o.c1 = c1 != 0;
      const bench::Psi4Run p = bench::run_psi4(dir, psi4_atoms(m), o);
      if (!p.ok) {
        std::fprintf(stderr, "psi4 failed:\n%s\n", p.out.c_str());
        return 1;
      }
      std::printf("psi4 (pk, 1 thread, %s): whole process %.3f s, energy() %.3f s; E = %.10f\n", c1 ? "C1" : "D2h",
                  p.wall, p.seconds, p.energy);
    }
  }
  return 0;
}
