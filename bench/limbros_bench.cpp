// LIMBROS on benzene 6-31G* (Cartesian d, 102 functions, 21 occupied): RPA
// singlets in C1 (one block of 1701 pairs) and in D2h, on one thread and on
// every core, with the wall seconds of each block's matrix build and solve
// (KARVO_LIMBROS_TIMES).  The chain (TESKARO, DOLVASK, NORVATH) runs first
// and is not timed.  Beside it numpy (/usr/bin/python3) solves the same
// largest block by the same route - eigh of A + B, its square root,
// W^2 = S (A - B) S, eigh of W^2 and the two vectors - on A and B formed
// here from fort.24 by the closed formulas, and its roots are compared.
//
//   limbros_bench
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "benzene_deck.h"
#include "modules/frame/mofile.h"
#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

using bench::benzene;
using bench::Run;
using bench::run;
using bench::teskaro_deck;

using Clock = std::chrono::steady_clock;

// The block of the most pairs, A and B over it (column-major) from fort.24:
// every distinct orientation (a i|b j) of an entry adds 2 v to A and B at
// (ia, jb) and -v to B at (ib, ja)... as (a j|b i); (a b|i j) adds -v to A.
struct Block {
  int dim = 0;
  std::vector<double> A, B;
};

Block largest_block(const fs::path& dir) {
  rt::UnitFile u3 = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
  fr::MOLHEAD h;
  fr::SEEK_MOLSYM(u3, h);
  fr::MOLSYM sym;
  fr::READ_MOLSYM(u3, h.NOPS, h.NBASIS, sym);
  rt::RecordReader oc = u3.read();
  const int nmo = oc.i4(), nocc = oc.i4(), nb = oc.i4();
  std::vector<int> irr;
  for (int b = 1; b <= nb; ++b)
    for (int n = oc.i4(), k = 0; k < n; ++k) irr.push_back(b);
  fr::SELECTION sel;
  fr::READ_SELECTION(u3, nmo, nocc, sel);
  rt::UnitFile u11 = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Old);
  std::vector<double> eo, ev;
  std::vector<int> io, iv;
  for (int j = 0; j < nmo; ++j) {
    rt::RecordReader r = u11.read();
    const double e = r.r8();
    const bool occ = r.chars(8) == "OCCUPATO";
    if (sel.MARK[std::size_t(j)]) continue;
    (occ ? eo : ev).push_back(e);
    (occ ? io : iv).push_back(irr[std::size_t(j)]);
  }
  const int no = int(eo.size()), nv = int(ev.size());
  int best = 1, bestn = -1;
  for (int s = 1; s <= sym.NRI; ++s) {
    int n = 0;
    for (int i = 0; i < no; ++i)
      for (int a = 0; a < nv; ++a) n += sym.IRPROD(io[std::size_t(i)], iv[std::size_t(a)]) == s;
    if (n > bestn) bestn = n, best = s;
  }
  std::vector<int> map(std::size_t(no * nv), -1);
  Block b;
  std::vector<double> diag;
  for (int i = 0; i < no; ++i)
    for (int a = 0; a < nv; ++a)
      if (sym.IRPROD(io[std::size_t(i)], iv[std::size_t(a)]) == best) {
        map[std::size_t(i * nv + a)] = b.dim++;
        diag.push_back(ev[std::size_t(a)] - eo[std::size_t(i)]);
      }
  const std::size_t n = std::size_t(b.dim);
  b.A.assign(n * n, 0.0);
  b.B.assign(n * n, 0.0);
  for (std::size_t m = 0; m < n; ++m) b.A[m * (n + 1)] = diag[m];
  // Signed indices: occupied +number, virtual -number (from 1).
  auto M = [&](int i, int a) { return map[std::size_t((i - 1) * nv + (-a - 1))]; };
  rt::UnitFile u24 = rt::UnitFile::open(24, (dir / "fort.24").string(), rt::OpenStatus::Old);
  fr::MO_READER rd(u24, no, nv);
  fr::MO_RECORD rec;
  rd.for_each(rec, [&](int P, int Q, int R, int S, int T, double v) {
    const char* k = fr::MO_KINDS(T);
    const int x[4] = {k[0] == 'V' ? -P : P, k[1] == 'V' ? -Q : Q, k[2] == 'V' ? -R : R, k[3] == 'V' ? -S : S};
    std::set<std::array<int, 4>> seen;
    for (const auto& o : {std::array<int, 4>{x[0], x[1], x[2], x[3]}, {x[1], x[0], x[2], x[3]}, {x[0], x[1], x[3], x[2]},
                          {x[1], x[0], x[3], x[2]}, {x[2], x[3], x[0], x[1]}, {x[3], x[2], x[0], x[1]},
                          {x[2], x[3], x[1], x[0]}, {x[3], x[2], x[1], x[0]}}) {
      if (!seen.insert(o).second) continue;
      if (o[0] < 0 && o[1] > 0 && o[2] < 0 && o[3] > 0) {
        // (a i|b j): 2(ai|bj) in A and B at (ia, jb); -(aj|bi) in B at (ja', ...) read as (a j|b i).
        const int m = M(o[1], o[0]), l = M(o[3], o[2]);
        if (m >= 0 && l >= 0) {
          b.A[std::size_t(m) + std::size_t(l) * n] += 2.0 * v;
          b.B[std::size_t(m) + std::size_t(l) * n] += 2.0 * v;
        }
        const int m2 = M(o[3], o[0]), l2 = M(o[1], o[2]);
        if (m2 >= 0 && l2 >= 0) b.B[std::size_t(m2) + std::size_t(l2) * n] -= v;
      } else if (o[0] < 0 && o[1] < 0 && o[2] > 0 && o[3] > 0) {
        const int m = M(o[2], o[0]), l = M(o[3], o[1]);
        if (m >= 0 && l >= 0) b.A[std::size_t(m) + std::size_t(l) * n] -= v;
      }
    }
  });
  return b;
}

const char* kNumpy = R"PY(
import sys, time, numpy as np
n = int(sys.argv[1])
A = np.fromfile('A.bin').reshape(n, n, order='F')
B = np.fromfile('B.bin').reshape(n, n, order='F')
t0 = time.time()
l, V = np.linalg.eigh(A + B)
t1 = time.time()
S = (V * np.sqrt(l)) @ V.T
W2 = S @ (A - B) @ S
t2 = time.time()
w2, Z = np.linalg.eigh(W2)
t3 = time.time()
w = np.sqrt(w2)
U = V.T @ Z
XP = (V / np.sqrt(l)) @ U * np.sqrt(w)
XM = (V * np.sqrt(l)) @ U / np.sqrt(w)
t4 = time.time()
print('EIGH_AB %.3f PRODUCTS %.3f EIGH_W2 %.3f VECTORS %.3f TOTAL %.3f' % (t1 - t0, t2 - t1, t3 - t2, t4 - t3, t4 - t0))
print('ROOTS', ' '.join('%.12e' % x for x in w[:5]))
)PY";

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("limbros_bench." + std::to_string(getpid()));
  const int cores = int(std::thread::hardware_concurrency());
  std::printf("benzene 6-31G* (Cartesian d, 102 functions, 21 occupied), LIMBROS RPA singlets, wall seconds\n");
  for (int c1 = 1; c1 >= 0; --c1) {
    fs::create_directories(dir);
    const Run t = run(dir, "'" KARVO_BIN_DIR "/TESKARO' -memr 150000", teskaro_deck(c1));
    const Run d = run(dir, "'" KARVO_BIN_DIR "/DOLVASK' -memr 20000", "BENZENE\nCONVERGENZA 1E-8 DIIS\n\n21\n");
    const Run n = run(dir, "'" KARVO_BIN_DIR "/NORVATH' -memr 150000", "BENZENE\n\n\n");
    if (t.status != 0 || d.status != 0 || n.status != 0) {
      std::fprintf(stderr, "chain failed:\n%s\n%s\n%s\n", t.out.c_str(), d.out.c_str(), n.out.c_str());
      return 1;
    }
    for (int threads : {1, cores}) {
      const Run l = run(dir, "KARVO_LIMBROS_TIMES=1 OMP_NUM_THREADS=" + std::to_string(threads) + " '" KARVO_BIN_DIR
                        "/LIMBROS'",
                        "BENZENE\nRPA STAMPAET 1\n\n");
      if (l.status != 0) {
        std::fprintf(stderr, "LIMBROS failed:\n%s\n", l.out.c_str());
        return 1;
      }
      std::printf("%-3s %2d threads: %.3f s whole\n%s", c1 ? "C1" : "D2h", threads, l.wall, l.err.c_str());
      if (c1 && threads == 1) {
        const std::size_t at = l.out.find(" ENERGIA DI ECCITAZIONE NO.   1");
        if (at != std::string::npos) std::printf("  LIMBROS lowest root:%s\n", l.out.substr(at + 31, 20).c_str());
      }
    }
    if (c1) {
      const Block b = largest_block(dir);
      std::ofstream(dir / "A.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.A.data()), std::streamsize(8 * b.A.size()));
      std::ofstream(dir / "B.bin", std::ios::binary).write(reinterpret_cast<const char*>(b.B.data()), std::streamsize(8 * b.B.size()));
      std::ofstream(dir / "solve.py") << kNumpy;
      for (int threads : {1, cores}) {
        const std::string th = std::to_string(threads);
        const Run p = run(dir, "OMP_NUM_THREADS=" + th + " OPENBLAS_NUM_THREADS=" + th + " /usr/bin/python3 solve.py " + std::to_string(b.dim), "");
        if (p.status != 0) {
          std::fprintf(stderr, "numpy failed:\n%s\n%s\n", p.out.c_str(), p.err.c_str());
          return 1;
        }
        std::printf("numpy C1 block of %d, %2d threads: %s", b.dim, threads, p.out.c_str());
      }
    }
    fs::remove_all(dir);
  }
  return 0;
}
