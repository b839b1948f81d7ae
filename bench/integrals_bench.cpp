// Two-electron integrals of TESKARO: benzene and naphthalene 6-31G*
// (Cartesian d) in C1 and D2h, and ethylene 6-31G* with an f shell on each
// carbon.
//
// Per case, in one run:
//  - the whole program (TESKARO in a scratch directory, wall time) for one
//    thread, 8 threads and every core (OMP_NUM_THREADS), in C1 and D2h, with
//    the time its records were written on one thread alone, the blocks its
//    loop computes per unique shell quartet and the rate of its kernels as
//    the loop calls them (KARVO_TWOINT_STATS);
//  - the kernels alone, single-threaded, over the basis TESKARO wrote to
//    fort.3: every unique shell quartet (s1 >= s2, s3 >= s4, (s1 s2) >=
//    (s3 s4)) computed once, by angular-momentum class and in total, and
//    libint2 on the very same quartets, in the same order, in the same run
//    (three passes of each in turn, the fastest of each class kept).  An SP
//    set is one shell of ours ("L"); libint2 computes each quartet of the
//    separate s and p shells that a quartet with L shells covers.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benzene.h"
#include "modules/teskaro/boys.h"
#include "modules/teskaro/twoe_frame.h"
#include "modules/teskaro/twoe_shell.h"
#include "runtime/unitfile.h"

#ifdef KARVO_HAVE_LIBINT2
#include <libint2.hpp>
#endif

namespace fs = std::filesystem;
namespace tk = karvo::teskaro;
namespace rt = karvo::rt;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Atom {
  std::string name;
  double x, y, z;
  std::vector<bench::Shell> shells;
};

struct Case {
  std::string what;
  std::vector<Atom> all;     // every centre (C1)
  std::vector<Atom> unique;  // the symmetry-unique ones (D2h)
};

std::string shells_deck(const std::vector<bench::Shell>& shells) {
  std::string s;
  char buf[96];
  for (const auto& sh : shells) {
    s += std::string(1, "SPDF"[sh.l]) + " " + std::to_string(sh.a.size()) + "\n";
    for (std::size_t k = 0; k < sh.a.size(); ++k) {
      std::snprintf(buf, sizeof buf, "%.10f %.10f\n", sh.a[k], sh.c[k]);
      s += buf;
    }
  }
  return s;
}

std::string deck(const std::string& options, const std::string& group, const std::vector<Atom>& atoms) {
  std::string s = "BENCH\n" + (options.empty() ? "" : options + "\n") + "\n" + group + "\n";
  char buf[128];
  for (const auto& a : atoms) {
    std::snprintf(buf, sizeof buf, "%s %.10f %.10f %.10f\n", a.name.c_str(), a.x, a.y, a.z);
    s += buf + shells_deck(a.shells);
  }
  return s + "\n";
}

struct RunOut {
  double wall = 0;
  std::string listing, stats;
  fs::path dir;
};

RunOut run_teskaro(const std::string& input, const std::string& tag, const std::string& env,
                   const std::string& memr = "150000") {
  RunOut r;
  r.dir = fs::temp_directory_path() / ("integrals_bench." + std::to_string(getpid()) + "." + tag);
  fs::create_directories(r.dir);
  std::ofstream(r.dir / "stdin.txt") << input;
  const std::string cmd = "cd '" + r.dir.string() + "' && " + env + "'" KARVO_BIN_DIR "/TESKARO' -memr " + memr + " < stdin.txt > stdout.txt 2> stats.txt";
  // Each run starts with no dirty pages of the run before, whose write-back
  // would slow its own writing of the file.
  ::sync();
  const auto t0 = Clock::now();
  const int st = std::system(cmd.c_str());
  r.wall = since(t0);
  std::ifstream in(r.dir / "stdout.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  r.listing = ss.str();
  std::ifstream st_in(r.dir / "stats.txt");
  std::stringstream st_ss;
  st_ss << st_in.rdbuf();
  r.stats = st_ss.str();
  // The integral file goes at once (the kernels read only fort.3): the next
  // run's writing does not have to push it out of the page cache first.
  fs::remove(r.dir / "fort.4");
  if (st != 0) {
    std::fprintf(stderr, "TESKARO failed (%d):\n%s\n", st, r.listing.c_str());
    std::exit(1);
  }
  return r;
}

// The number after a listing label (the last occurrence).
double listed(const std::string& out, const std::string& label) {
  const std::size_t p = out.rfind(label);
  return p == std::string::npos ? -1 : std::stod(out.substr(p + label.size(), 16));
}

// A figure of the loop's statistics line: the number after its name.
double stat(const std::string& stats, const std::string& name) {
  const std::size_t line = stats.rfind("TWOINT ");
  if (line == std::string::npos) return -1;
  const std::size_t p = stats.find(" " + name + " ", line);
  return p == std::string::npos ? -1 : std::stod(stats.substr(p + name.size() + 2));
}

// The seconds the loop's records took on one thread alone (the sum of
// "(x s serial)" over its windows).
double serial_seconds(const std::string& stats) {
  double sum = 0;
  for (std::size_t p = stats.find(" s serial)"); p != std::string::npos; p = stats.find(" s serial)", p + 1)) {
    const std::size_t b = stats.rfind('(', p);
    sum += std::stod(stats.substr(b + 1, p - b - 1));
  }
  return sum;
}

// The basis as fort.3 holds it, for the kernels.
struct Fort3Basis {
  std::vector<double> prim;  // five columns
  std::vector<tk::BasisFn> fn;
  int nprim = 0;
};

Fort3Basis read_fort3(const fs::path& path) {
  rt::UnitFile u = rt::UnitFile::open(3, path.string(), rt::OpenStatus::Old);
  rt::RecordReader h = u.read();
  h.skip(4);
  h.i4();  // group order
  const int natom = h.i4(), nbasis = h.i4(), nprim = h.i4();
  for (int a = 0; a < natom; ++a) u.skip();
  Fort3Basis b;
  b.nprim = nprim;
  b.prim.resize(5 * std::size_t(nprim));
  for (int p = 0; p < nprim; ++p) {
    rt::RecordReader r = u.read();
    for (int c = 0; c < 5; ++c) b.prim[std::size_t(c) * nprim + p] = r.r8();
  }
  for (int f = 1; f <= nbasis; ++f) {
    rt::RecordReader r = u.read();
    tk::BasisFn fn;
    fn.num = f;
    fn.centre = r.i4();
    fn.type = r.i4();
    fn.first = r.i4();
    fn.last = r.i4();
    b.fn.push_back(fn);
  }
  return b;
}

struct ClassTiming {
  double seconds = 0, integrals = 0, quartets = 0, checksum = 0;
};

// Kinds 2 l, an SP set (s and p of the same exponents as one shell, "L") 3.
using ClassKey = std::array<int, 4>;
std::string class_name(const ClassKey& k) {
  const char* L = "s?pLd?f";
  return std::string("(") + L[k[0]] + L[k[1]] + "|" + L[k[2]] + L[k[3]] + ")";
}
int kind_a(const tk::ShellPair& p) { return 2 * p.la + (p.spa ? 1 : 0); }
int kind_b(const tk::ShellPair& p) { return 2 * p.lb + (p.spb ? 1 : 0); }

// The unique shell quartets by class, bra the pair of the higher class.
struct QuartetList {
  std::map<ClassKey, std::vector<std::pair<int, int>>> by_class;  // pair indices (bra, ket)
};

QuartetList unique_quartets(const tk::ShellSet& s) {
  QuartetList q;
  const int64_t np = int64_t(s.pairs.size());
  for (int64_t p = 0; p < np; ++p)
    for (int64_t r = 0; r <= p; ++r) {
      const tk::ShellPair& a = s.pairs[std::size_t(p)];
      const tk::ShellPair& b = s.pairs[std::size_t(r)];
      const bool swap = std::make_pair(kind_a(b), kind_b(b)) > std::make_pair(kind_a(a), kind_b(a));
      const tk::ShellPair& bra = swap ? b : a;
      const tk::ShellPair& ket = swap ? a : b;
      q.by_class[{kind_a(bra), kind_b(bra), kind_a(ket), kind_b(ket)}].push_back({int(swap ? r : p), int(swap ? p : r)});
    }
  return q;
}

int block_size(const tk::ShellSet& s, const tk::ShellPair& bra, const tk::ShellPair& ket) {
  return s.shells[std::size_t(bra.a)].ncomp * s.shells[std::size_t(bra.b)].ncomp *
         s.shells[std::size_t(ket.a)].ncomp * s.shells[std::size_t(ket.b)].ncomp;
}

struct Kernels {
  Fort3Basis b;
  std::vector<double> pair;
  tk::BoysTable boys;
  tk::TwoeData d;
  tk::ShellSet s;
  explicit Kernels(const Fort3Basis& basis) : b(basis) {
    tk::PrimTable pt{b.prim.data(), b.nprim};
    pair.resize(std::size_t(b.nprim) * (b.nprim + 1) / 2);
    tk::BOYS_TABLE(b.fn.back().type, boys);
    tk::PAIR_TABLE(pt, pair.data());
    d = tk::TwoeData{pt, pair.data(), &boys, 1e-16, false};
    tk::SHELL_SET(pt, b.fn.data(), int(b.fn.size()), d, s);
  }
};

// Every unique shell quartet once through SHELL_QUARTET, by class.
std::map<ClassKey, ClassTiming> time_kernels(const Kernels& k, const QuartetList& ql) {
  std::map<ClassKey, ClassTiming> out;
  tk::ShellScratch w(k.s.lmax);
  std::vector<double> block(10000);
  for (const auto& [key, list] : ql.by_class) {
    ClassTiming& t = out[key];
    const auto t0 = Clock::now();
    for (const auto& [p, r] : list) {
      const tk::ShellPair& bra = k.s.pairs[std::size_t(p)];
      const tk::ShellPair& ket = k.s.pairs[std::size_t(r)];
      tk::SHELL_QUARTET(k.s, k.d, bra, ket, w, block.data());
      const int m = block_size(k.s, bra, ket);
      t.integrals += m;
      t.checksum += block[0] * block[0] + block[std::size_t(m - 1)] * block[std::size_t(m - 1)];
    }
    t.seconds = since(t0);
    t.quartets = double(list.size());
  }
  return out;
}

#ifdef KARVO_HAVE_LIBINT2
// The same quartets by libint2 (Cartesian, its own normalisation of the
// contraction, each primitive's x^l normalisation taken out of ours); an SP
// shell is its s and p shells apart, and a quartet with SP shells is every
// quartet of the separate shells that it covers.
std::map<ClassKey, ClassTiming> time_libint2(const Kernels& k, const QuartetList& ql) {
  std::vector<libint2::Shell> shells;
  std::vector<std::array<int, 2>> parts;  // by our shell: its libint2 shells, -1 for none
  std::size_t maxp = 0;
  const tk::PrimTable pt{k.b.prim.data(), k.b.nprim};
  auto add = [&](const tk::Shell& sh, const tk::BasisFn& f, int l) {
    libint2::svector<double> alpha, coef;
    for (int r = f.first; r <= f.last; ++r) {
      const double a = pt.alpha(r);
      const double norm = std::pow(2 * a / std::numbers::pi, 0.75) * std::pow(4 * a, 0.5 * l) /
                          std::sqrt(l == 3 ? 15.0 : l == 2 ? 3.0 : 1.0);
      alpha.push_back(a);
      coef.push_back(pt.c(r) / norm);
    }
    libint2::svector<libint2::Shell::Contraction> contr{{l, false, coef}};
    shells.emplace_back(alpha, contr, std::array<double, 3>{sh.R[0], sh.R[1], sh.R[2]});
    maxp = std::max(maxp, shells.back().nprim());
    return int(shells.size()) - 1;
  };
  for (const tk::Shell& sh : k.s.shells) {
    if (sh.sp) {
      const int s0 = add(sh, sh.fn[0], 0);
      parts.push_back({s0, add(sh, sh.fn[1], 1)});
    } else {
      parts.push_back({add(sh, sh.fn[0], sh.l), -1});
    }
  }
  libint2::Engine eng(libint2::Operator::coulomb, maxp, k.s.lmax, 0);
  const auto& buf = eng.results();
  std::map<ClassKey, ClassTiming> out;
  for (const auto& [key, list] : ql.by_class) {
    ClassTiming& t = out[key];
    const auto t0 = Clock::now();
    for (const auto& [p, r] : list) {
      const tk::ShellPair& bra = k.s.pairs[std::size_t(p)];
      const tk::ShellPair& ket = k.s.pairs[std::size_t(r)];
      for (const int a : parts[std::size_t(bra.a)])
        for (const int b : parts[std::size_t(bra.b)])
          for (const int c : parts[std::size_t(ket.a)])
            for (const int d : parts[std::size_t(ket.b)]) {
              if (a < 0 || b < 0 || c < 0 || d < 0) continue;
              const libint2::Shell* x[4] = {&shells[std::size_t(a)], &shells[std::size_t(b)],
                                            &shells[std::size_t(c)], &shells[std::size_t(d)]};
              eng.compute(*x[0], *x[1], *x[2], *x[3]);
              const int m = int(x[0]->size() * x[1]->size() * x[2]->size() * x[3]->size());
              t.integrals += m;
              if (buf[0] != nullptr) t.checksum += buf[0][0] * buf[0][0] + buf[0][m - 1] * buf[0][m - 1];
            }
    }
    t.seconds = since(t0);
    t.quartets = double(list.size());
  }
  return out;
}
#endif

// TESKARO's run with OMP_NUM_THREADS = threads (0: unset, every core).
RunOut run_threads(const Case& c, bool sym, int threads) {
  const std::string tag = std::string(sym ? "d2h" : "c1") + "." + std::to_string(threads);
  const std::string env = "KARVO_TWOINT_STATS=1 " + (threads > 0 ? "OMP_NUM_THREADS=" + std::to_string(threads) + " " : "");
  return run_teskaro(deck("", sym ? "D2H" : "C1", sym ? c.unique : c.all), tag, env);
}

void report(const Case& c) {
  std::printf("\n== %s\n", c.what.c_str());
  for (int sym = 0; sym < 2; ++sym) {
    const RunOut r1 = run_threads(c, sym, 1);
    const RunOut r8 = run_threads(c, sym, 8);
    const RunOut rn = run_threads(c, sym, 0);
    const double unique = listed(r1.listing, "NUMERO INTEGRALI UNICI="),
                 kept = listed(r1.listing, "NO. INTEGRALI > CUTOFF="),
                 nb = listed(r1.listing, "NO. DI FUNZIONI DI BASE..........=");
    const double blocks = stat(r1.stats, "blocks"), screened = stat(r1.stats, "screened"),
                 np = stat(r1.stats, "shellpairs");
    std::printf("TESKARO %-3s NBASIS %.0f: %.0f unique quartets, %.0f kept; wall %.3f s on 1 thread, %.3f s on 8 "
                "(speed-up %.2f), %.3f s on %d (speed-up %.2f)\n",
                sym ? "D2h" : "C1", nb, unique, kept, r1.wall, r8.wall, r1.wall / r8.wall, rn.wall,
                int(sysconf(_SC_NPROCESSORS_ONLN)), r1.wall / rn.wall);
    const double s8 = serial_seconds(r8.stats);
    std::printf("  serial part of the loop (the records written on one thread): %.3f s of the 8-thread run (%.0f %% of "
                "its wall)\n",
                s8, 100 * s8 / r8.wall);
    std::printf("  loop: %.0f blocks computed, %.0f skipped by their Schwarz bound, of %.0f shell quartets "
                "(%.3f computations per unique shell quartet); kernels as the loop calls them, on 1 thread: "
                "%.3g integrals/s (%.3f s)\n",
                blocks, screened, np * (np + 1) / 2, (blocks + screened) / (np * (np + 1) / 2),
                stat(r1.stats, "kernel_integrals") / stat(r1.stats, "kernel_seconds"), stat(r1.stats, "kernel_seconds"));
    if (sym == 0) {
      // With less memory the loop order is taken in windows, and a block
      // spanning several is computed in each.
      const RunOut rw = run_teskaro(deck("", "C1", c.all), "c1.window", "KARVO_TWOINT_STATS=1 OMP_NUM_THREADS=1 ", "20000");
      const double bw = stat(rw.stats, "blocks") + stat(rw.stats, "screened");
      std::printf("  -memr 20000 (160 MB) instead of 150000: wall %.3f s on 1 thread, %.3f computations per unique "
                  "shell quartet\n",
                  rw.wall, bw / (np * (np + 1) / 2));
      fs::remove_all(rw.dir);
      const Kernels k(read_fort3(r1.dir / "fort.3"));
      if (!k.s.usable) {
        std::printf("  (the basis forms no shells)\n");
        continue;
      }
      QuartetList ql = unique_quartets(k.s);
      // KARVO_BENCH_CLASS="(dd|ds)": that class alone, its quartets taken
      // 50 times over, for a profile.
      if (const char* only_class = std::getenv("KARVO_BENCH_CLASS")) {
        QuartetList one;
        for (const auto& [key, list] : ql.by_class)
          if (class_name(key) == only_class)
            for (int rep = 0; rep < 50; ++rep) one.by_class[key].insert(one.by_class[key].end(), list.begin(), list.end());
        ql = one;
      }
      // Three passes of each, taken in turn, and the fastest of each class:
      // on a shared machine a single pass of either can be slowed by a
      // burst of load that the other escapes.
      auto ours = time_kernels(k, ql);
#ifdef KARVO_HAVE_LIBINT2
      auto peer = time_libint2(k, ql);
#endif
      auto keep_best = [](auto& best, const auto& next) {
        for (auto& [key, t] : best) t.seconds = std::min(t.seconds, next.at(key).seconds);
      };
      for (int pass = 1; pass < 3; ++pass) {
        keep_best(ours, time_kernels(k, ql));
#ifdef KARVO_HAVE_LIBINT2
        keep_best(peer, time_libint2(k, ql));
#endif
      }
      std::printf("  %-8s %10s %12s %12s %8s\n", "class", "quartets", "ours int/s", "libint2", "ratio");
      ClassTiming to, tp;
      for (const auto& [key, t] : ours) {
        to.seconds += t.seconds;
        to.integrals += t.integrals;
#ifdef KARVO_HAVE_LIBINT2
        const ClassTiming& l = peer.at(key);
        tp.seconds += l.seconds;
        tp.integrals += l.integrals;
        std::printf("  %-8s %10.0f %12.3g %12.3g %8.2f\n", class_name(key).c_str(), t.quartets,
                    t.integrals / t.seconds, l.integrals / l.seconds, l.seconds / t.seconds);
#else
        std::printf("  %-8s %10.0f %12.3g\n", class_name(key).c_str(), t.quartets, t.integrals / t.seconds);
#endif
      }
#ifdef KARVO_HAVE_LIBINT2
      std::printf("  %-8s %10s %12.3g %12.3g %8.2f   (%.3f s against %.3f s)\n", "total", "", to.integrals / to.seconds,
                  tp.integrals / tp.seconds, tp.seconds / to.seconds, to.seconds, tp.seconds);
#else
      std::printf("  %-8s %10s %12.3g   (%.3f s)\n", "total", "", to.integrals / to.seconds, to.seconds);
#endif
    }
    fs::remove_all(r1.dir);
    fs::remove_all(r8.dir);
    fs::remove_all(rn.dir);
  }
}

// Benzene in the xy plane with C and H on the x axis (the ring radii of
// benzene.h).
Case benzene() {
  const double rc = 2.6400, rh = 4.6885;
  Case c{"benzene 6-31G*", {}, {}};
  for (int k = 0; k < 6; ++k) {
    const double t = k * std::numbers::pi / 3;
    c.all.push_back({"C" + std::to_string(k + 1), rc * std::cos(t), rc * std::sin(t), 0.0, bench::CARBON});
  }
  for (int k = 0; k < 6; ++k) {
    const double t = k * std::numbers::pi / 3;
    c.all.push_back({"H" + std::to_string(k + 1), rh * std::cos(t), rh * std::sin(t), 0.0, bench::HYDROGEN});
  }
  c.unique = {c.all[0], c.all[1], c.all[6], c.all[7]};
  return c;
}

// Naphthalene in the xy plane, the long axis along x (angstrom positions of
// a planar D2h geometry).
Case naphthalene() {
  const double A = 1.8897261;
  struct U {
    const char* name;
    double x, y;
    bool carbon;
  };
  const U unique[] = {{"C1", 0.0, 0.7146, true},
                      {"C2", 1.2422, 1.4004, true},
                      {"C3", 2.4252, 0.7063, true},
                      {"H1", 1.2456, 2.4930, false},
                      {"H2", 3.3723, 1.2414, false}};
  Case c{"naphthalene 6-31G*", {}, {}};
  for (const U& u : unique) {
    const auto& sh = u.carbon ? bench::CARBON : bench::HYDROGEN;
    c.unique.push_back({u.name, u.x * A, u.y * A, 0.0, sh});
    int k = 0;
    for (const double sx : {1.0, -1.0})
      for (const double sy : {1.0, -1.0}) {
        if ((sx < 0 && u.x == 0.0)) continue;
        c.all.push_back({std::string(u.name) + std::to_string(++k), sx * u.x * A, sy * u.y * A, 0.0, sh});
      }
  }
  return c;
}

Case ethylene_f() {
  std::vector<bench::Shell> carbon = bench::CARBON;
  carbon.push_back({3, {0.8}, {1.0}});
  Case c{"ethylene 6-31G* with an f shell (exponent 0.8) on each carbon", {}, {}};
  c.all = {{"C1", 0, 0, 1.26, carbon},       {"C2", 0, 0, -1.26, carbon},
           {"H1", 0, 1.74, 2.33, bench::HYDROGEN},  {"H2", 0, -1.74, 2.33, bench::HYDROGEN},
           {"H3", 0, 1.74, -2.33, bench::HYDROGEN}, {"H4", 0, -1.74, -2.33, bench::HYDROGEN}};
  c.unique = {c.all[0], c.all[2]};
  return c;
}

}  // namespace

// With an argument, only the case whose name starts with it.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  auto want = [&](const Case& c) { return only.empty() || c.what.rfind(only, 0) == 0; };
#ifdef KARVO_HAVE_LIBINT2
  libint2::initialize();
#endif
  for (const Case& c : {benzene(), naphthalene(), ethylene_f()})
    if (want(c)) report(c);
#ifdef KARVO_HAVE_LIBINT2
  libint2::finalize();
#else
  std::printf("\n*** libint2 NOT FOUND by the build: NO COMPARISON (tools/install-deps.sh installs libint2-dev) ***\n");
#endif
  return 0;
}
