// The per-representation driver: the excitation map, the layout of the
// three real areas, A and B, the solver, the listing and fort.30; unit 29
// names the representation in progress.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "modules/frame/finite.h"
#include "modules/limbros/limbros.h"
#include "runtime/format.h"

namespace karvo::limbros {

namespace {

using frame::out;

std::string pair_label(int i, int a) { return rt::fmt_i(i, 3) + "," + rt::fmt_i(a, 3); }

// Five values to a line under a line of pair labels; rows labelled too for
// a matrix.
void print_matrix(const char* title, const BLOCK& b, const double* X) {
  const int n = b.DIM;
  std::string s = "\n\n " + std::string(title) + "\n";
  // Columns go out in panels of five, each repeating all the rows: a dimension of 12 gives columns
  // 1-5, 6-10 and 11-12.
  for (int c0 = 0; c0 < n; c0 += 5) {
    const int c1 = std::min(n, c0 + 5);
    s += "\n        ";
    for (int c = c0; c < c1; ++c) s += "      " + pair_label(b.PI[std::size_t(c)], b.PA[std::size_t(c)]);
    s += "\n";
    for (int r = 0; r < n; ++r) {
      s += " " + pair_label(b.PI[std::size_t(r)], b.PA[std::size_t(r)]);
      for (int c = c0; c < c1; ++c) s += rt::fmt_f(X[std::size_t(r) + std::size_t(c) * std::size_t(n)], 13, 7);
      s += "\n";
    }
  }
  out(s);
}

void print_amplitudes(const BLOCK& b, const double* xp, const double* xm) {
  const int n = b.DIM;
  std::string s;
  for (int c0 = 0; c0 < n; c0 += 5) {
    const int c1 = std::min(n, c0 + 5);
    s += "        ";
    for (int c = c0; c < c1; ++c) s += "      " + pair_label(b.PI[std::size_t(c)], b.PA[std::size_t(c)]);
    s += "\n AMP.  S";
    for (int c = c0; c < c1; ++c) s += rt::fmt_f(xp[c], 13, 7);
    s += "\n AMP.  T";
    for (int c = c0; c < c1; ++c) s += rt::fmt_f(xm[c], 13, 7);
    s += "\n";
  }
  out(s);
}

// The three real areas of a block of dimension dim: A, B, and the solver's
// work with the two expanded vectors of a record.
void check_layout(const frame::Frame& fr, int64_t dim, int64_t npair) {
  // The third area must agree with the way LIMBROS_DRV divides WORK: the solver's part, then two
  // vectors of npair. For dim 100 and npair 500 the needs are 10000, 10000 and 21400 reals.
  const int64_t need[3] = {dim * dim, dim * dim, 2 * dim * dim + 4 * dim + 2 * npair};
  static const char* const HEAD[3] = {"", " COMMON REALI1:\n", " COMMON REALI2:\n"};
  // Remembered rather than acted on at once, so that every area that is too small is listed before
  // the run stops.
  bool short_of = false;
  for (int k = 0; k < 3; ++k) {
    const int64_t avail = int64_t(fr.real(k).size());
    if (need[k] <= avail) continue;
    out(std::string("\n") + HEAD[k] + " RICHIESTE  " + rt::fmt_i(need[k], 9) + " PAROLE DI MEMORIA REALI,\n DISPONIBILI" +
        rt::fmt_i(avail, 9) + " PAROLE DI MEMORIA REALI.\n");
    short_of = true;
  }
  if (short_of) frame::ARRESTO();
}

// KARVO_LIMBROS_TIMES=1: the wall seconds of each block's matrix build and
// solve on standard error, for the benchmark.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void write_int(rt::UnitFile& u, int32_t v) {
  rt::RecordWriter w;
  w.i4(v);
  u.write(w);
}

}  // namespace

// Walks the pairs with the virtual number running fastest, which fixes the excitation order used
// for A, B and the amplitudes. Frozen orbitals are left out before ALLOWED is counted, the energy
// threshold applies after it, so DIM can be smaller than ALLOWED.
BLOCK EXCITATION_MAP(const STATE& st, int s) {
  const ORBITALS& o = st.ORB;
  BLOCK b;
  b.s = s;
  b.MAP.assign(std::size_t(o.NPAIR), 0);
  for (int i = 1; i <= o.NOA; ++i) {
    if (o.FROZEN_O[std::size_t(i - 1)]) continue;
    for (int a = 1; a <= o.NVA; ++a) {
      if (o.FROZEN_V[std::size_t(a - 1)]) continue;
      if (st.CNT.prod(o.IRR_O[std::size_t(i - 1)], o.IRR_V[std::size_t(a - 1)]) != s) continue;
      ++b.ALLOWED;
      // Written as a negated less-than, so a difference equal to SOGLIA is left out, and so is a
      // NaN.
      if (!(o.EPS_V[std::size_t(a - 1)] - o.EPS_O[std::size_t(i - 1)] < st.SET.SOGLIA)) continue;
      // DIM is raised first, so numbers start from 1 and 0 stays free for pairs outside the block.
      // With NVA 3, pair (2,1) sits at index 3. PI and PA grow in the same step and keep entry m -
      // 1 matched to excitation m.
      b.MAP[std::size_t(i - 1) * std::size_t(o.NVA) + std::size_t(a - 1)] = ++b.DIM;
      b.PI.push_back(i);
      b.PA.push_back(a);
    }
  }
  return b;
}

void LIMBROS_DRV(frame::Frame& fr) {
  STATE st;
  st.u3 = &fr.unit(3);
  st.u11 = &fr.unit(11);
  st.u24 = &fr.unit(24);
  LIMBROS_OPZ(fr, st);
  // The pointers for units 29 and 30 are null until LIMBROS_OPZ has run, so they are dereferenced
  // only here.
  rt::UnitFile& u29 = *st.u29;
  rt::UnitFile& u30 = *st.u30;
  const int64_t npair = st.ORB.NPAIR;
  // The flag goes out only when the run starts from representation 1; a run starting later goes
  // straight to its blocks.
  if (st.R == 1) write_int(u30, st.SET.TRIPLET ? 1 : 0);
  bool in_place = false;
  const std::string stars(25, '*');
  rt::RecordWriter w;
  for (int s = st.R; s <= st.CNT.NIRREP; ++s) {
    const std::string& label = st.CNT.IRLAB[std::size_t(s - 1)];
    out("\n\n " + stars + "BLOCCO" + label + stars + "\n");
    u29.rewind();
    write_int(u29, s);
    u29.rewind();
    // Unit 30 is committed before unit 29, so the finished blocks go first and the number of the
    // following representation after them. The first pass has no finished block and commits
    // nothing; extend_in_place is called once per run.
    if (s > st.R) {
      // The representations finished so far, then the one that follows.
      u30.commit();
      if (!in_place) u30.extend_in_place();
      in_place = true;
      u29.commit();
    }
    const BLOCK b = EXCITATION_MAP(st, s);
    out(" DIMENSIONI BLOCCO =" + rt::fmt_i(b.DIM, 5) + "\n DIMENSIONI REALI  =" + rt::fmt_i(b.ALLOWED, 5) + "\n");
    // Written even when it is 0, so each representation handled leaves its dimension on unit 30;
    // an empty one has no root records after it.
    write_int(u30, b.DIM);
    if (b.DIM == 0) continue;

    const int dim = b.DIM;
    const std::size_t D = std::size_t(dim);
    check_layout(fr, dim, npair);
    double* A = fr.real(0).data();
    double* B = fr.real(1).data();
    double* WORK = fr.real(2).data();
    int64_t read = 0;
    const double t0 = now();
    const int64_t used = BUILD_AB(st, b, A, B, read);
    const double t1 = now();
    if (st.SET.METHOD != Method::UCHF)
      out(" USATI" + rt::fmt_i(used, 10) + " INT.BI. SU UN TOTALE DI" + rt::fmt_i(read, 10) + ".\n");
    // Has to come before SOLVE, which destroys A and B; the same holds for the printing below.
    for (const double* X : {A, B})
      frame::FINITE_ALL(std::span<const double>(X, D * D), [&](std::size_t k) {
        // Turns the column-major position into row and column from 1: with D = 3, k = 5 is element
        // (3,2).
        return std::string("ELEMENTO (") + std::to_string(k % D + 1) + "," + std::to_string(k / D + 1) +
               ") DELLA MATRICE " + (X == A ? "A" : "B");
      });
    if (st.SET.STAMPAB) {
      print_matrix("MATRICE A", b, A);
      print_matrix("MATRICE B", b, B);
    }
    // Taken after the optional printing, so that the listing does not count as solver time.
    const double t2 = now();
    const ROOTS r = SOLVE(A, B, WORK, dim);
    // Static, so the environment is looked up once, at the first block solved.
    static const bool times = std::getenv("KARVO_LIMBROS_TIMES") != nullptr;
    if (times) std::fprintf(stderr, " LIMBROS %s DIM %d BUILD %.3f SOLVE %.3f\n", label.c_str(), dim, t1 - t0, now() - t2);
    // The first 2 D^2 + 4 D reals are the solver's, and its roots are still read in the loop
    // below; the two expanded vectors therefore start behind them.
    double* va = WORK + 2 * D * D + 4 * D;
    double* vb = va + npair;
    for (int k = 0; k < dim; ++k) {
      const double omega = frame::FINITE(r.W[k], [&] { return "ENERGIA DI ECCITAZIONE " + std::to_string(k + 1) + " DI " + label; });
      const double* xp = r.XP + std::size_t(k) * D;
      const double* xm = r.XM + std::size_t(k) * D;
      for (const double* x : {xp, xm})
        frame::FINITE_ALL(std::span<const double>(x, D), [&](std::size_t m) {
          return std::string("AMPIEZZA ") + (x == xp ? "A" : "B") + " " + std::to_string(m + 1) + " DELL'ECCITAZIONE " +
                 std::to_string(k + 1) + " DI " + label;
        });
      // WORK is reused from block to block, so pairs outside this block need explicit zeros.
      std::fill_n(va, std::size_t(npair), 0.0);
      std::fill_n(vb, std::size_t(npair), 0.0);
      for (std::size_t m = 0; m < D; ++m) {
        // The same pair index as in MAP, which spreads the D amplitudes over all NPAIR pairs.
        // Records thus have 1 + 2 npair reals whatever the block's dimension: 1001 for npair 500.
        const std::size_t at = std::size_t(b.PI[m] - 1) * std::size_t(st.ORB.NVA) + std::size_t(b.PA[m] - 1);
        va[at] = xp[m];
        vb[at] = xm[m];
      }
      w.clear();
      w.r8(omega).r8(std::span<const double>(va, std::size_t(npair))).r8(std::span<const double>(vb, std::size_t(npair)));
      u30.write(w);
      // NPRINT limits the listing only; every root has already gone to unit 30.
      if (k < st.SET.NPRINT) {
        out(" ENERGIA DI ECCITAZIONE NO." + rt::fmt_i(k + 1, 4) + rt::fmt_e(omega, 20, 10) + "\n");
        if (st.SET.AMPS) print_amplitudes(b, xp, xm);
      }
    }
  }
}

}  // namespace karvo::limbros
