// SAVRETH's GRIGLIA J on benzene 6-31G* (the bundled example's wavefunction
// from the module chain, run here first in a temporary directory) over a
// 40 x 40 x 40 grid of a 12 x 12 x 6 bohr box about the ring: the whole
// program's wall time and its points per second on one thread and on every
// core, and in the same run the analysis library's block entry CDTDR_BLOCK
// (method CO, MO route, blocks of 128 points handed to the threads) on the
// same points.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/data/vespilo.h"
#include "modules/savreth/savreth.h"
#include "runtime/parallel.h"
#include "runtime/unitfile.h"

namespace fs = std::filesystem;
using namespace karvo;

namespace {

// Runs the module chain in a temporary directory, then times the same 64000 grid points three
// ways: SAVRETH as a whole process, CDTDR_BLOCK in this process, and SAVRETH's point kernel in
// this process. Each figure is the best of three runs at 1, 4 and all cores. Two further SAVRETH
// jobs, a graph and a cubature, are timed once per thread count. The stages after the chain all
// work from that directory, so it is removed only at the end. now() has an arbitrary origin; only
// differences of it mean anything.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// input is pasted into the shell line as given, so a path needs its own quotes, and a bare name is
// looked up in dir because the cd comes first. env must end in a space, since the program's path
// follows it directly. Each run overwrites the program's previous .out file.
bool run(const fs::path& dir, const std::string& program, const std::string& input, const std::string& env = "") {
  const std::string cmd = "cd '" + dir.string() + "' && " + env + "'" KARVO_BIN_DIR "/" + program + "' < " + input +
                          " > " + program + ".out 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/savreth_bench.XXXXXX";
  // mkdtemp replaces the X's in place, hence a writable array and not a string literal.
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  const fs::path decks = fs::path(KARVO_SOURCE_DIR) / "examples/benzene";
  std::printf("module chain on examples/benzene in %s ...\n", dir.c_str());
  for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
    std::string deck = p;
    for (char& c : deck) c = char(std::tolower(c));
    if (!run(dir, p, "'" + (decks / (deck + ".in")).string() + "'")) {
      std::fprintf(stderr, "%s failed\n", p);
      return 1;
    }
  }
  const int n = 40;
  // 40 points span 39 intervals, so the x step is 12 / 39 = 0.3077 and the last point falls on +6.
  const double lo[3] = {-6.0, -6.0, -3.0}, step[3] = {12.0 / (n - 1), 12.0 / (n - 1), 6.0 / (n - 1)};
  {
    std::FILE* f = std::fopen((dir / "savreth.in").c_str(), "w");
    std::fprintf(f, "BENZENE\n\nGRIGLIA J 0 0 1\n");
    // 17 significant digits bring a double back unchanged, so the program reads the same limits
    // and step that the in-process loops use.
    for (int a = 0; a < 3; ++a) std::fprintf(f, "%.17g %.17g %.17g\n", lo[a], lo[a] + (n - 1) * step[a], step[a]);
    std::fprintf(f, "\n\n");
    std::fclose(f);
  }
  const double points = double(n) * n * n;
  const int cores = omp_get_num_procs();
  std::printf("\n%d x %d x %d = %.0f points; %d cores\n\n", n, n, n, points, cores);
  std::printf("%-44s %8s %12s %14s\n", "", "threads", "seconds", "points/s");
  for (int t : {1, 4, cores}) {
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
      const double t0 = now();
      if (!run(dir, "SAVRETH", "savreth.in", "OMP_NUM_THREADS=" + std::to_string(t) + " ")) {
        std::fprintf(stderr, "SAVRETH failed\n");
        return 1;
      }
      best = std::min(best, now() - t0);
    }
    std::printf("%-44s %8d %12.3f %14.0f\n", "SAVRETH GRIGLIA J (whole program, fort.50)", t, best, points / best);
  }

  // The same points through CDTDR_BLOCK.
  const fs::path here = fs::current_path();
  // The working directory belongs to the whole process, so it is moved to the chain's files for
  // carica alone and put back at once.
  fs::current_path(dir);
  data::carica();
  fs::current_path(here);
  std::vector<double> X, Y, Z;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        // z runs fastest: point (i, j, k) has index (i * 40 + j) * 40 + k.
        X.push_back(lo[0] + i * step[0]);
        Y.push_back(lo[1] + j * step[1]);
        Z.push_back(lo[2] + k * step[2]);
      }
  // Rounded up so that a remainder would get its own block; here 64000 / 128 is exactly 500.
  const int np = int(X.size()), blk = 128, nblk = (np + blk - 1) / blk;
  // Allocated outside the timed loops. Each block writes only the rows of its own points, so the
  // threads need no lock.
  std::vector<double> TA(std::size_t(np) * current::CDT_BLOCK_STRIDE), TB(TA.size());
  for (int t : {1, 4, cores}) {
    omp_set_num_threads(t);
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
      const double t0 = now();
      rt::parallel_for(nblk, [&](int64_t b) {
        double co[3] = {0.0, 0.0, 0.0};
        const int first = int(b) * blk, m = std::min(blk, np - first);
        current::CDTDR_BLOCK(&X[std::size_t(first)], &Y[std::size_t(first)], &Z[std::size_t(first)], m,
                             &TA[std::size_t(first) * current::CDT_BLOCK_STRIDE],
                             &TB[std::size_t(first) * current::CDT_BLOCK_STRIDE], current::METH_CO, co, false);
      });
      best = std::min(best, now() - t0);
    }
    std::printf("%-44s %8d %12.3f %14.0f\n", "CDTDR_BLOCK, CO, MO route (tensors only)", t, best, points / best);
  }
  data::SCARICA();

  // SAVRETH's own kernel on the same points, its arrays read by its readers.
  {
    using namespace karvo::savreth;
    frame::Frame fr(SAVRETH_FRAME(), 1);
    rt::UnitFile u3 = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
    rt::UnitFile u11 = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Old);
    rt::UnitFile u23 = rt::UnitFile::open(23, (dir / "fort.23").string(), rt::OpenStatus::Old);
    rt::UnitFile u28 = rt::UnitFile::open(28, (dir / "fort.28").string(), rt::OpenStatus::Old);
    SSTATE st;
    // st keeps bare pointers to the unit files, which therefore have to stay open in this scope
    // while the readers use them.
    st.u3 = &u3;
    st.u11 = &u11;
    st.u23 = &u23;
    st.u28 = &u28;
    // The header comes first because READ_BASIS needs its NATOM; the arrays are then allocated and
    // laid out before the readers fill them.
    READ_HEADER(u3, st.m, &st.sym);
    int status[4];
    frame::MEM.MAXREA = 4000000;
    frame::MEM.MAXINT = 400000;
    fr.allocate(frame::MEM.MAXREA, frame::MEM.MAXINT, status);
    SAVRETH_LAYOUT(st, fr);
    Wave& w = st.w;
    READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, st.m.NATOM, w.NBLOCKS,
               u3);
    READ_OCC_MOS(st);
    READ_FIRST_ORDER(w.CL, w.CP, u23, u28, w.NBASIS, w.NOCC);
    // Selects every orbital, so the kernel leaves none out of the comparison.
    for (auto& v : w.MOSEL) v = 1;
    // Basis, Orbitals and Centres carry raw pointers into the arrays of st. They are built after
    // the reading, and those arrays must not be resized while the loops below run.
    const Basis b{w.NPRIM, w.NBASIS, w.PRIM.data(), w.LX.data(), w.LY.data(), w.LZ.data(), w.FIRST.data(),
                  w.LAST.data()};
    Orbitals o{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()};
    // NSEL comes from a call that itself takes o, so it is filled in afterwards; the ROWS pointer
    // is fetched only once that call has finished with st.ROWS.
    o.NSEL = ORBITAL_ROWS(o, w.NBASIS, st.ROWS);
    o.ROWS = st.ROWS.data();
    const Centres c{st.m.NATOM, st.m.X.data(), st.m.Y.data(), st.m.Z.data()};
    for (int t : {1, 4, cores}) {
      omp_set_num_threads(t);
      double best = 1e300;
      for (int rep = 0; rep < 3; ++rep) {
        const double t0 = now();
        rt::parallel_for(
            np,
            [&](int64_t i) {
              // One work area per thread, kept from point to point, so that it is not constructed
              // anew for each of the 64000 points.
              thread_local PointWork pw;
              PointResult r;
              int64_t pz = 0;
              CURRENT_AT_POINT(b, o, c, OriginFlags{}, {0.0, 0.0, 0.0}, X[std::size_t(i)], Y[std::size_t(i)],
                               Z[std::size_t(i)], pw, r, pz);
              // Stores one value of the result in the point's own row, so the work has a visible
              // use and no two threads share a slot.
              TA[std::size_t(i) * current::CDT_BLOCK_STRIDE] = r.TP[0];
            },
            16);
        best = std::min(best, now() - t0);
      }
      std::printf("%-44s %8d %12.3f %14.0f\n", "SAVRETH CURRENT_AT_POINT (tensors only)", t, best, points / best);
    }
  }

  // GRAFO STAGNAZIONE (B along z, step 0.5, the box 2 bohr beyond the
  // atoms) and INTEGRA CHI_ZZ by the cubature at MAXPTS 10^6, whole program.
  {
    std::FILE* f = std::fopen((dir / "grafo.in").c_str(), "w");
    std::fprintf(f, "BENZENE\nDIRADA 0.05\n\nGRAFO STAGNAZIONE 0 0 1\n-6.7 6.7 0.5\n-6.7 6.7 0.5\n-2 2 0.5\n\n\n");
    std::fclose(f);
    f = std::fopen((dir / "integra.in").c_str(), "w");
    std::fprintf(f, "BENZENE\n\n\nINTEGRA CHI_ZZ ADADET 1E-9 1 1000000\n-6.7 6.7\n-6.7 6.7\n-2 2\n\n\n");
    std::fclose(f);
  }
  // Starting points of the graph: 13.4 / 0.5 = 26.8 gives 27 values along x and y, 4 / 0.5 = 8
  // gives 9 along z, 6561 in all.
  const double starts = 27.0 * 27.0 * 9.0;
  for (int t : {1, cores}) {
    const std::string env = "OMP_NUM_THREADS=" + std::to_string(t) + " ";
    double t0 = now();
    run(dir, "SAVRETH", "grafo.in", env);
    const double tg = now() - t0;
    std::printf("%-44s %8d %12.3f %14.0f\n", "SAVRETH GRAFO STAGNAZIONE (starts/s)", t, tg, starts / tg);
    t0 = now();
    run(dir, "SAVRETH", "integra.in", env);
    const double ti = now() - t0;
    // The rate divides the MAXPTS of the deck, 10^6, by the whole program's time, start-up
    // included.
    std::printf("%-44s %8d %12.3f %14.0f\n", "SAVRETH INTEGRA CHI_ZZ ADADET (calls/s)", t, ti, 1e6 / ti);
  }
  std::error_code ec;
  // The error_code form does not throw on a file system error, so a failed clean-up does not spoil
  // a finished run.
  fs::remove_all(dir, ec);
  return 0;
}
