// The module chain of an example (TESKARO, DOLVASK, PORMELD, QUILMER, each
// in the working directory of the one before) with the wall time of every
// program, on 1 thread and on many: OMP_NUM_THREADS when it is set, every
// core otherwise; the best of --runs N runs (1 by default).  With --before,
// the programs of another build (the build before) on 1 and on many
// threads in the same run.  Every run's listings (their TEMPO lines aside)
// and unit files are held against those of the first run: "same bytes" or
// the files that differ.
//
//   chain_bench [--before BINDIR] [--bin BINDIR] [--runs N] [--no-psi4] [EXAMPLE ...]
//
// (--bin: this build's programs from another folder, e.g. a copy.)
//
// EXAMPLE: a folder of examples/ (benzene by default), or naphthalene:
// naphthalene C1 6-31G* at the geometry of scf_bench, TESKARO at -memr
// 150000, the benzene example's decks for the other three programs.  For
// naphthalene, psi4's pk SCF of the same molecule (psi4_scf.h) runs beside
// the chain in every run, on 1 thread and on many, with its energy beside
// DOLVASK's; without psi4 the bench says so and goes on.
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "psi4_scf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* const PROGRAMS[] = {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"};
constexpr int NPROG = 4;

using Files = std::map<std::string, std::string>;

struct Chain {
  double wall[NPROG] = {};
  bool ok = true;
  Files files;  // listings without their TEMPO lines, and unit files
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string without_time(const std::string& s) {
  std::istringstream in(s);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find(" TEMPO =") == std::string::npos) out += line + "\n";
  return out;
}

// threads 0: every core (OMP_NUM_THREADS unset).
Chain run_chain(const std::string& bin, const fs::path& deck, int threads, const std::string& teskaro_args) {
  const fs::path dir = fs::temp_directory_path() / ("chain_bench." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string env = threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " " : "env -u OMP_NUM_THREADS ";
  Chain c;
  for (int p = 0; p < NPROG && c.ok; ++p) {
    std::string lower = PROGRAMS[p];
    for (char& ch : lower) ch = char(ch - 'A' + 'a');
    const std::string cmd = "cd '" + dir.string() + "' && " + env + "'" + bin + "/" + PROGRAMS[p] + "' " +
                            (p == 0 ? teskaro_args : "") + " < '" + (deck / (lower + ".in")).string() + "' > " +
                            lower + ".out 2>&1";
    const auto t0 = Clock::now();
    c.ok = std::system(cmd.c_str()) == 0;
    c.wall[p] = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!c.ok) std::fprintf(stderr, "%s/%s stopped on %s\n", bin.c_str(), PROGRAMS[p], deck.c_str());
  }
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const std::string bytes = slurp(e.path());
    c.files[name] = name.ends_with(".out") ? without_time(bytes) : bytes;
  }
  fs::remove_all(dir);
  return c;
}

// Naphthalene at the geometry of scf_bench (bohr).
std::vector<bench::Psi4Atom> naphthalene_atoms() {
  const double A = 1.8897261;
  const struct {
    char el;
    double x, y;
  } u[] = {{'C', 0.0, 0.7146}, {'C', 1.2422, 1.4004}, {'C', 2.4252, 0.7063}, {'H', 1.2456, 2.4930}, {'H', 3.3723, 1.2414}};
  std::vector<bench::Psi4Atom> atoms;
  for (const auto& a : u)
    for (const double sx : {1.0, -1.0})
      for (const double sy : {1.0, -1.0})
        if (!(sx < 0 && a.x == 0.0)) atoms.push_back({a.el, sx * a.x * A, sy * a.y * A, 0.0});
  return atoms;
}

// The decks of the naphthalene chain in dir.
void naphthalene_decks(const fs::path& dir) {
  fs::create_directories(dir);
  std::string t = "naphthalene 6-31G*\n\nC1\n";
  char buf[128];
  int k = 0;
  for (const bench::Psi4Atom& a : naphthalene_atoms()) {
    std::snprintf(buf, sizeof buf, "%c%d %.12f %.12f 0\nPOPLE %s\n", a.el, ++k, a.x, a.y,
                  a.el == 'C' ? "6-31G*" : "6-31G");
    t += buf;
  }
  std::ofstream(dir / "teskaro.in") << t << "\n";
  std::ofstream(dir / "dolvask.in") << "NAPHTHALENE, CLOSED-SHELL SCF\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n34\n";
  const fs::path bz = fs::path(KARVO_SOURCE_DIR) / "examples" / "benzene";
  for (const char* f : {"pormeld.in", "quilmer.in"}) {
    std::string s = slurp(bz / f);
    s.replace(0, 7, "NAPHTHALENE");
    std::ofstream(dir / f) << s;
  }
}

// The files of b that differ from those of a, or "same bytes".
std::string compare(const Files& a, const Files& b) {
  std::string d;
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end() || it->second != bytes) d += " " + name;
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) d += " " + name;
  return d.empty() ? "same bytes" : "differ:" + d;
}

void best(Chain& into, const Chain& c) {
  for (int p = 0; p < NPROG; ++p) into.wall[p] = std::min(into.wall[p], c.wall[p]);
}

// The number after label in a listing, or NaN.
double after(const std::string& out, const std::string& label) {
  const std::size_t p = out.rfind(label);
  return p == std::string::npos ? std::nan("") : std::atof(out.c_str() + p + label.size());
}

// psi4's best of the runs on 1 thread (k = 0) and on many (k = 1).
struct Psi4Best {
  double wall[2] = {1e30, 1e30}, seconds[2] = {1e30, 1e30}, energy = std::nan("");
};

}  // namespace

int main(int argc, char** argv) {
  std::string before, bin = KARVO_BIN_DIR;
  int runs = 1;
  bool psi4 = true;
  std::vector<std::string> examples;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--before" && k + 1 < argc) before = argv[++k];
    else if (a == "--runs" && k + 1 < argc) runs = std::max(1, std::atoi(argv[++k]));
    else if (a == "--bin" && k + 1 < argc) bin = argv[++k];
    else if (a == "--no-psi4") psi4 = false;
    else examples.push_back(a);
  }
  if (examples.empty()) examples.push_back("benzene");
  const char* env = std::getenv("OMP_NUM_THREADS");
  const int many = env ? std::atoi(env) : 0;
  const int all = many > 0 ? many : omp_get_num_procs();
  const fs::path gen = fs::temp_directory_path() / ("chain_bench_decks." + std::to_string(getpid()));
  const fs::path psi4_dir = fs::temp_directory_path() / ("chain_bench_psi4." + std::to_string(getpid()));
  for (const std::string& name : examples) {
    fs::path deck = fs::path(KARVO_SOURCE_DIR) / "examples" / name;
    std::string targs;
    const bool with_psi4 = psi4 && name == "naphthalene" && bench::have_psi4(psi4_dir);
    if (psi4 && name == "naphthalene" && !with_psi4) std::printf("psi4 not installed: the chain alone\n");
    Psi4Best pb;
    if (name == "naphthalene") {
      naphthalene_decks(gen);
      deck = gen;
      targs = "-memr 150000";
    }
    std::printf("%s, wall time of each program (s), best of %d; many = %d threads\n", name.c_str(), runs, all);
    // Columns: before 1, before many, 1, many.
    const bool with_before = !before.empty();
    std::vector<Chain> col(4);
    for (Chain& c : col)
      for (double& w : c.wall) w = 1e30;
    Files first;
    std::vector<std::string> notes;
    for (int r = 0; r < runs; ++r) {
      for (int k = with_before ? 0 : 2; k < 4; ++k) {
        const Chain c = run_chain(k < 2 ? before : bin, deck, k % 2 == 0 ? 1 : many, targs);
        if (!c.ok) return 1;
        best(col[std::size_t(k)], c);
        if (first.empty()) first = c.files;
        else notes.push_back(std::string(k < 2 ? "before" : "this build") + (k % 2 == 0 ? ", 1 thread" : ", many") +
                             ", run " + std::to_string(r + 1) + ": " + compare(first, c.files));
      }
      for (int k = 0; k < 2 && with_psi4; ++k) {
        bench::Psi4Options o;
        o.threads = k == 0 ? 1 : all;
        o.e_convergence = 1e-10;
        o.d_convergence = 1e-9;
        const bench::Psi4Run p = bench::run_psi4(psi4_dir, naphthalene_atoms(), o);
        if (!p.ok) {
          std::fprintf(stderr, "psi4 failed:\n%s\n", p.out.c_str());
          return 1;
        }
        pb.wall[k] = std::min(pb.wall[k], p.wall);
        pb.seconds[k] = std::min(pb.seconds[k], p.seconds);
        pb.energy = p.energy;
      }
    }
    if (with_before)
      std::printf("  %-8s %10s %10s %10s %10s %10s %12s\n", "program", "before 1", "before many", "1 thread", "many",
                  "1/many", "before 1/many");
    else
      std::printf("  %-8s %10s %10s %10s\n", "program", "1 thread", "many", "1/many");
    double sum[4] = {};
    for (int p = 0; p <= NPROG; ++p) {
      double w[4];
      for (int k = 0; k < 4; ++k) {
        w[k] = p < NPROG ? col[std::size_t(k)].wall[p] : sum[k];
        if (p < NPROG) sum[k] += w[k];
      }
      const char* label = p < NPROG ? PROGRAMS[p] : "chain";
      if (with_before)
        std::printf("  %-8s %10.2f %10.2f %10.2f %10.2f %9.1fx %11.1fx\n", label, w[0], w[1], w[2], w[3], w[2] / w[3],
                    w[0] / w[3]);
      else
        std::printf("  %-8s %10.2f %10.2f %9.1fx\n", label, w[2], w[3], w[2] / w[3]);
    }
    if (with_psi4) {
      // In the columns of this build.
      std::printf("  %-8s", "psi4");
      if (with_before) std::printf(" %10s %10s", "", "");
      std::printf(" %10.2f %10.2f %9.1fx   psi4 1.3.2 pk SCF, the whole process; energy('scf') alone %.2f and %.2f s, "
                  "%.1fx\n",
                  pb.wall[0], pb.wall[1], pb.wall[0] / pb.wall[1], pb.seconds[0], pb.seconds[1],
                  pb.seconds[0] / pb.seconds[1]);
      const auto it = first.find("dolvask.out");
      const double e = it == first.end() ? std::nan("") : after(it->second, ". ENERGIA TOTALE .....................");
      std::printf("  E(RHF): DOLVASK %.10f, psi4 %.10f, difference %.1e\n", e, pb.energy, e - pb.energy);
    }
    for (const std::string& n : notes) std::printf("  %s\n", n.c_str());
  }
  fs::remove_all(gen);
  return 0;
}
