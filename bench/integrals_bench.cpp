// Two-electron integrals of TESKARO: benzene 6-31G* (Cartesian d, 102
// functions) in C1 and D2h, and ethylene 6-31G* with an f shell on each
// carbon (58 functions) in C1 and D2h.
//
// Two figures per case:
//  - the whole program (TESKARO run in a scratch directory, wall time; the
//    symmetry-unique quartets it computes, from its own listing);
//  - the kernels alone in C1 over the basis TESKARO wrote to fort.3: every
//    quartet (i j | k l) of the loop order through the kernel choice of the
//    batch routine, no file.  When the build found libint2, the same shell
//    quartets (unique under the eight permutations) are computed by libint2
//    in the same run, so that the ratio is measured on one machine.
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

#include "bench/benzene.h"
#include "modules/teskaro/boys.h"
#include "modules/teskaro/twoe_frame.h"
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
  std::string listing;
  fs::path dir;
};

RunOut run_teskaro(const std::string& input, const std::string& tag) {
  RunOut r;
  r.dir = fs::temp_directory_path() / ("integrals_bench." + std::to_string(getpid()) + "." + tag);
  fs::create_directories(r.dir);
  std::ofstream(r.dir / "stdin.txt") << input;
  const std::string cmd = "cd '" + r.dir.string() + "' && '" KARVO_BIN_DIR "/TESKARO' -memr 20000 < stdin.txt > stdout.txt";
  const auto t0 = Clock::now();
  const int st = std::system(cmd.c_str());
  r.wall = since(t0);
  std::ifstream in(r.dir / "stdout.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  r.listing = ss.str();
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

struct KernelTiming {
  double seconds = 0, quartets = 0, kept = 0, checksum = 0;
};

// Every quartet of the loop order, C1, as the batch routine computes them.
KernelTiming time_kernels(const Fort3Basis& b) {
  tk::PrimTable pt{b.prim.data(), b.nprim};
  std::vector<double> pair(std::size_t(b.nprim) * (b.nprim + 1) / 2);
  static tk::BoysTable boys;
  tk::BOYS_TABLE(b.fn.back().type, boys);
  tk::PAIR_TABLE(pt, pair.data());
  tk::TwoeData d{pt, pair.data(), &boys, 1e-16, false};
  const int n = int(b.fn.size());
  KernelTiming t;
  const auto t0 = Clock::now();
  // The primitive pairs and their lists once for the run, as TWOINT makes
  // them (timed).
  std::vector<int> row_centre(std::size_t(b.nprim), 0), row_type(std::size_t(b.nprim), 1);
  for (const tk::BasisFn& f : b.fn)
    for (int r = f.first; r <= f.last; ++r) {
      row_centre[std::size_t(r - 1)] = f.centre;
      row_type[std::size_t(r - 1)] = f.type;
    }
  std::vector<tk::twoe::PrimPair> pairs(pair.size());
  tk::PAIR_DATA(pt, row_centre.data(), pairs.data());
  d.pairs = pairs.data();
  std::vector<double> lists(pair.size() * tk::PAIR_LIST_LEN);
  tk::PAIR_LISTS(pt, row_centre.data(), row_type.data(), pairs.data(), lists.data());
  d.lists = lists.data();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j)
      for (int k = 1; k <= i; ++k) {
        const int lmax = k < i ? k : j;
        for (int l = 1; l <= lmax; ++l) {
          const double v = tk::TWOE_INTEGRAL(d, tk::Quartet{b.fn[i - 1], b.fn[j - 1], b.fn[k - 1], b.fn[l - 1]});
          t.quartets += 1;
          t.kept += std::fabs(v) >= 1e-11;
          // Sum of squares over the whole tensor: each quartet stands for
          // its distinct index permutations.
          const double deg = (i == j ? 1 : 2) * (k == l ? 1 : 2) * (i == k && j == l ? 1 : 2);
          t.checksum += deg * v * v;
        }
      }
  t.seconds = since(t0);
  return t;
}

#ifdef KARVO_HAVE_LIBINT2
// The same molecule's shell quartets (s1 >= s2, s3 >= s4, (s1 s2) >= (s3 s4))
// by libint2, Cartesian functions.
KernelTiming time_libint2(const std::vector<Atom>& atoms) {
  std::vector<libint2::Shell> shells;
  for (const auto& a : atoms)
    for (const auto& s : a.shells)
    {
      libint2::svector<double> alpha(s.a.begin(), s.a.end()), coef(s.c.begin(), s.c.end());
      libint2::svector<libint2::Shell::Contraction> contr{{s.l, false, coef}};
      shells.emplace_back(alpha, contr, std::array<double, 3>{a.x, a.y, a.z});
    }
  std::size_t maxp = 0;
  int maxl = 0;
  for (const auto& s : shells) {
    maxp = std::max(maxp, s.nprim());
    maxl = std::max(maxl, s.contr[0].l);
  }
  libint2::Engine eng(libint2::Operator::coulomb, maxp, maxl, 0);
  const auto& buf = eng.results();
  const int ns = int(shells.size());
  KernelTiming t;
  const auto t0 = Clock::now();
  for (int s1 = 0; s1 < ns; ++s1)
    for (int s2 = 0; s2 <= s1; ++s2)
      for (int s3 = 0; s3 <= s1; ++s3) {
        const int s4max = s3 == s1 ? s2 : s3;
        for (int s4 = 0; s4 <= s4max; ++s4) {
          eng.compute(shells[s1], shells[s2], shells[s3], shells[s4]);
          const std::size_t m = shells[s1].size() * shells[s2].size() * shells[s3].size() * shells[s4].size();
          t.quartets += double(m);
          if (buf[0] == nullptr) continue;  // screened out whole
          const double deg = (s1 == s2 ? 1 : 2) * (s3 == s4 ? 1 : 2) * (s1 == s3 && s2 == s4 ? 1 : 2);
          double sq = 0.0;
          for (std::size_t q = 0; q < m; ++q) sq += buf[0][q] * buf[0][q];
          t.checksum += deg * sq;
        }
      }
  t.seconds = since(t0);
  return t;
}
#endif

void report(const Case& c) {
  std::printf("\n== %s\n", c.what.c_str());
  for (int sym = 0; sym < 2; ++sym) {
    const RunOut r = run_teskaro(deck("", sym ? "D2H" : "C1", sym ? c.unique : c.all), sym ? "d2h" : "c1");
    const double unique = listed(r.listing, "NUMERO INTEGRALI UNICI="),
                 kept = listed(r.listing, "NO. INTEGRALI > CUTOFF="),
                 nb = listed(r.listing, "NO. DI FUNZIONI DI BASE..........=");
    std::printf("TESKARO %-3s NBASIS %.0f: %.0f unique quartets, %.0f kept, wall %.3f s, %.3g quartets/s\n",
                sym ? "D2h" : "C1", nb, unique, kept, r.wall, unique / r.wall);
    if (sym == 0) {
      const Fort3Basis b = read_fort3(r.dir / "fort.3");
      const KernelTiming k = time_kernels(b);
      std::printf("kernels C1: %.0f quartets in %.3f s, %.3g integrals/s (%.0f at or above 1e-11)\n",
                  k.quartets, k.seconds, k.quartets / k.seconds, k.kept);
#ifdef KARVO_HAVE_LIBINT2
      const KernelTiming l = time_libint2(c.all);
      std::printf("libint2 C1: %.0f integrals (unique shell quartets, whole blocks) in %.3f s, %.3g integrals/s\n",
                  l.quartets, l.seconds, l.quartets / l.seconds);
      std::printf("ratio of times, ours / libint2: %.2f\n", k.seconds / l.seconds);
      std::printf("sum of squares of the whole tensor: ours %.12e, libint2 %.12e (relative difference %.1e)\n",
                  k.checksum, l.checksum, std::fabs(k.checksum - l.checksum) / l.checksum);
#endif
    }
    fs::remove_all(r.dir);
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

int main() {
#ifdef KARVO_HAVE_LIBINT2
  libint2::initialize();
#endif
  report(benzene());
  report(ethylene_f());
#ifdef KARVO_HAVE_LIBINT2
  libint2::finalize();
#else
  std::printf("\n(libint2 not found by the build: no comparison)\n");
#endif
  return 0;
}
