// The first-order equations of one imaginary perturbation, component by
// component: guess from the perturbing operator, fixed-point iterations
// with damping, geometric approximation and extrapolation, and the blocks
// of the response file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/brentax/chfio.h"
#include "modules/frame/finite.h"
#include "modules/frame/opfile.h"
#include "modules/quilmer/blocks.h"
#include "modules/quilmer/quilmer.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::quilmer {

namespace op = frame::opfile;

using frame::out;

// q.w is the one record buffer that all the writers here share, so each of them clears it before
// filling it.
void write_label(QSTATE& q, rt::UnitFile& u, const char* label) {
  q.w.clear();
  q.w.chars(label, 10);
  u.write(q.w);
}

// The ten characters in front are what a RESTART reads to tell a block from the closing ULTIMO
// record.
void write_header(QSTATE& q, rt::UnitFile& u, const std::array<double, 3>& origin) {
  q.w.clear();
  q.w.chars(ANCORA, 10).r8(0.0).r8(origin[0]).r8(origin[1]).r8(origin[2]);
  u.write(q.w);
}

void write_rows(QSTATE& q, rt::UnitFile& u, std::span<const double> a) {
  for (int i = 0; i < q.N(); ++i) {
    q.w.clear();
    q.w.r8(a.subspan(pk(i, 0), std::size_t(i) + 1));
    u.write(q.w);
  }
}

void read_rows(QSTATE& q, rt::UnitFile& u, std::span<double> a) {
  for (int i = 0; i < q.N(); ++i) u.read().r8(a.subspan(pk(i, 0), std::size_t(i) + 1));
}

// C1 runs fastest over the orbitals, so the record of orbital k gathers every nocc-th value,
// starting at k.
void write_coefs(QSTATE& q, rt::UnitFile& u, std::span<const double> c1) {
  const int n = q.N(), nocc = q.NOCC();
  for (int k = 0; k < nocc; ++k) {
    q.w.clear();
    for (int m = 0; m < n; ++m) q.w.r8(c1[std::size_t(m) * nocc + k]);
    u.write(q.w);
  }
}

void read_coefs(QSTATE& q, rt::UnitFile& u, std::span<double> c1) {
  const int n = q.N(), nocc = q.NOCC();
  for (int k = 0; k < nocc; ++k) {
    rt::RecordReader r = u.read();
    for (int m = 0; m < n; ++m) c1[std::size_t(m) * nocc + k] = r.r8();
  }
}

// One header, N Fock rows, N density rows and NOCC coefficient records: 13 functions and 5
// orbitals give 32. It must follow any change to write_block, since blocks are found by skipping
// this many records.
int block_records(const QSTATE& q) { return q.NOCC() + 2 * q.N() + 1; }

void print_density(const QSTATE& q, int component) {
  out("\n MATRICE DENSITA' I-ORDINE COMP. " + rt::fmt_i(component, 3) + "\n");
  brentax::STAMTR(q.P1, q.N(), q.IDX);
}

// Header, first-order Fock rows, density rows and coefficients of one
// component, with the listings that the switches ask for.
void write_block(QSTATE& q, rt::UnitFile& u, const std::string& NAME, const std::array<double, 3>& origin,
                 std::span<const double> F1, int component, bool listings) {
  // The matrices are tested before the first record of the block is written.
  FINITE_BLOCK(q, F1, NAME, component);
  write_header(q, u, origin);
  write_rows(q, u, F1);
  write_rows(q, u, q.P1);
  if (listings && q.opt.STAMPAD1) print_density(q, component + 1);
  write_coefs(q, u, q.C1);
  if (listings && q.opt.STAMPAC1) STAMPC1(q, component + 1);
}

void skip_propagator(QSTATE& q) {
  q.u27->rewind();
  // Only PROPAGATORE 0 has these records in front, one packed matrix of N rows for each occupied
  // orbital.
  if (q.opt.PROPAGATORE == 0 && q.NOCC() > 0) q.u27->skip(q.NOCC() * q.N());
}

op::Header find_operator(QSTATE& q, const std::string& name) {
  auto h = op::find(*q.u20, name, q.N());
  if (!h || h->ncomp < 3) {
    out("\n CHFM: OPERATORE " + name + " NON TROVATO O CON MENO DI 3 COMPONENTI\n");
    frame::ARRESTO();
  }
  return *h;
}

bool listed(const OPTIONS& o, int iteration) {
  return std::find(o.EXTRA_IT.begin(), o.EXTRA_IT.end(), iteration) != o.EXTRA_IT.end();
}

// "<what> DI <NAME>(<component>)"
std::string of(const char* what, const std::string& NAME, int component) {
  return std::string(what) + " DI " + NAME + "(" + LETTER[component] + ")";
}

// Tests one component's matrices and names the element at fault. An empty F1 leaves out the Fock
// test.
void FINITE_BLOCK(const QSTATE& q, std::span<const double> F1, const std::string& NAME, int component) {
  const std::size_t ntt = std::size_t(q.lay.NTT);
  const int nocc = q.NOCC();
  auto element = [&](const char* what, std::size_t k) {
    // Finds the row of packed index k. For k = 4, row 2 starts at 3 and row 3 at 6, so i is 2 and
    // the message says element 3, 2, counted from 1.
    int i = 0;
    while (pk(i + 1, 0) <= k) ++i;
    return of(what, NAME, component) + ", ELEMENTO" + rt::fmt_i(i + 1, 5) + rt::fmt_i(int64_t(k - pk(i, 0)) + 1, 5);
  };
  if (!F1.empty())
    frame::FINITE_ALL(F1.subspan(0, ntt), [&](std::size_t k) { return element("MATRICE DI FOCK I-ORDINE", k); });
  frame::FINITE_ALL(q.P1.subspan(0, ntt), [&](std::size_t k) { return element("MATRICE DENSITA' I-ORDINE", k); });
  frame::FINITE_ALL(q.C1.subspan(0, std::size_t(nocc) * std::size_t(q.N())), [&](std::size_t k) {
    return of("COEFFICIENTI PERT-I-ORDINE", NAME, component) + ", ORBITALE" +
           rt::fmt_i(int64_t(k % std::size_t(nocc)) + 1, 5);
  });
}

namespace {

// Rows of a packed matrix in fixed parts of about the same number of
// elements: part a is rows [at[a], at[a + 1]).
std::vector<int> row_parts(int n, int parts) {
  // The cuts depend on n and parts alone, not on the number of threads. For n = 4 and 2 parts the
  // total is 10; the running count reaches 6 after the third row, past the 5 wanted, so the cuts
  // are 0, 3, 4. A row gives at most one cut, so a small n yields fewer parts than asked, and n =
  // 0 yields none.
  std::vector<int> at{0};
  const double total = double(n) * (n + 1) / 2;
  double acc = 0.0;
  for (int i = 0; i < n; ++i) {
    acc += i + 1;
    if (int(at.size()) < parts && acc >= total * double(at.size()) / parts) at.push_back(i + 1);
  }
  if (at.back() != n) at.push_back(n);
  return at;
}

// Largest bytes of the propagator of fort.27 kept in memory.
constexpr std::size_t PROP_HELD = std::size_t(256) << 20;

}  // namespace

// Every element below is the sum it was on one thread, in its order; the
// threads take whole rows (or columns) of the result.
void NUOCOE(QSTATE& q, std::span<const double> F1) {
  // Turns the packed antisymmetric F1 into first-order coefficients in C1. F1 is first contracted
  // with the occupied orbitals; the result then goes through the propagator matrices of fort.27,
  // or through a sum over the virtual orbitals when PROPAGATORE is not 0.
  const int n = q.N(), nocc = q.NOCC(), nmo = q.NMOTOT();
  const std::size_t sn = std::size_t(n), so = std::size_t(nocc), smo = std::size_t(nmo);
  std::span<double> C1 = q.C1;
  const std::span<const double> C0 = q.C0;
  // A column for each thread.
  const std::size_t col = std::max(sn, smo);
  std::vector<double> scratch(std::size_t(rt::thread_count()) * col);
  // T(k, m) = sum over n of C0(k, n) F1(n, m), held in C1.
  rt::parallel_for(n, [&](int64_t m) {
    double* v = scratch.data() + std::size_t(rt::thread_index()) * col;
    // Column m is unpacked once, with its signs, and then serves all the occupied orbitals.
    for (int r = 0; r < n; ++r) v[r] = asym(F1, r, int(m));
    for (int k = 0; k < nocc; ++k) {
      double s = 0.0;
      for (int r = 0; r < n; ++r) s += C0[std::size_t(r) * smo + k] * v[r];
      C1[std::size_t(m) * so + k] = s;
    }
  });
  if (q.opt.PROPAGATORE == 0) {
    const std::size_t ntt = std::size_t(q.lay.NTT);
    // The size is that of all the packed matrices together: 21 orbitals and 36 functions take 21 *
    // 666 * 8 = 111888 bytes, well under the limit. Once held, they are not read again.
    if (!q.prop_held && so * ntt * sizeof(double) <= PROP_HELD) {
      q.PROP.assign(so * ntt, 0.0);
      q.u27->rewind();
      for (std::size_t k = 0; k < so; ++k) read_rows(q, *q.u27, std::span<double>(q.PROP).subspan(k * ntt, ntt));
      q.prop_held = true;
    }
    if (!q.prop_held) {
      // The matrices are too large to hold, so they are read again on every call, one at a time,
      // into WC. Whatever a caller had in WC is lost here, and fort.27 is moved.
      std::span<double> K = q.WC, V8 = q.V8;
      q.u27->rewind();
      for (int k = 0; k < nocc; ++k) {
        read_rows(q, *q.u27, K);
        // Orbital k's values are set aside because the loop below overwrites them in C1 while
        // still needing them all.
        for (int r = 0; r < n; ++r) V8[std::size_t(r)] = C1[std::size_t(r) * so + k];
        for (int m = 0; m < n; ++m) {
          double s = 0.0;
          for (int r = 0; r < n; ++r) s += K[m >= r ? pk(m, r) : pk(r, m)] * V8[std::size_t(r)];
          C1[std::size_t(m) * so + k] = s;
        }
      }
      return;
    }
    // Every new element needs a whole row of the old ones, so the threads read from this copy
    // while they write C1.
    const std::vector<double> T(C1.begin(), C1.begin() + std::ptrdiff_t(so * sn));
    rt::parallel_for(n, [&](int64_t m) {
      for (int k = 0; k < nocc; ++k) {
        const double* K = q.PROP.data() + std::size_t(k) * ntt;
        double s = 0.0;
        for (int r = 0; r < n; ++r) s += K[m >= r ? pk(int(m), r) : pk(r, int(m))] * T[std::size_t(r) * so + k];
        C1[std::size_t(m) * so + k] = s;
      }
    });
    return;
  }
  // V(k, a) for every k, then C1 from them.
  std::vector<double> V(so * smo);
  rt::parallel_for(nocc, [&](int64_t k) {
    double* v = V.data() + std::size_t(k) * smo;
    for (int a = nocc; a < nmo; ++a) {
      double s = 0.0;
      for (int m = 0; m < n; ++m) s += C1[std::size_t(m) * so + k] * C0[std::size_t(m) * smo + a];
      // The denominator is the occupied energy minus the virtual one. The slots of V below nocc
      // stay zero and are not read.
      v[a] = s / (q.EPS[std::size_t(k)] - q.EPS[std::size_t(a)]);
    }
  });
  // C1 may be overwritten only now: the loop above still read the contracted Fock matrix from it.
  rt::parallel_for(n, [&](int64_t m) {
    for (int k = 0; k < nocc; ++k) {
      const double* v = V.data() + std::size_t(k) * smo;
      double s = 0.0;
      for (int a = nocc; a < nmo; ++a) s += v[a] * C0[std::size_t(m) * smo + a];
      C1[std::size_t(m) * so + k] = s;
    }
  });
}

// Forms the antisymmetric density from C0 and C1, mixes it into P1 with weight DF, and leaves the
// largest change in DELTA. DELTAE must already be that of this iteration, since it decides the
// damping.
void NUODEN(QSTATE& q, int iteration) {
  const OPTIONS& o = q.opt;
  double df;
  bool undamped = iteration == 0;
  // The five iterates that an extrapolation at m uses are taken undamped: for m = 10, iterations 6
  // to 10.
  if (!undamped && o.EXTRA)
    for (int m : o.EXTRA_IT)
      if (m - 5 < iteration && iteration <= m) undamped = true;
  if (undamped) df = 1.0;
  else df = q.DELTAE > o.DAMPINGSTOP ? q.DAMPCUR : 1.0;
  q.DF = df;
  const int n = q.N(), nocc = q.NOCC(), nmo = q.NMOTOT();
  const std::span<const double> C0 = q.C0, C1 = q.C1;
  // The largest change, or the last NaN met: taken over fixed parts of the
  // rows and then over the parts in order, it is what one sweep gives.
  auto keep = [](double& delta, double d) {
    // Once delta is NaN, d > delta is false for any number, so a later value cannot hide it.
    if (d > delta || std::isnan(d)) delta = d;
  };
  constexpr int PARTS = 64;
  const std::vector<int> at = row_parts(n, PARTS);
  std::vector<double> part(at.size() - 1, 0.0);
  rt::parallel_for(int64_t(part.size()), [&](int64_t a) {
    double delta = 0.0;
    for (int i = at[std::size_t(a)]; i < at[std::size_t(a) + 1]; ++i)
      for (int j = 0; j <= i; ++j) {
        double u = 0.0;
        // Exchanging i and j changes the sign of u, so the lower triangle is enough and the
        // diagonal terms cancel.
        for (int k = 0; k < nocc; ++k)
          u += C0[std::size_t(i) * nmo + k] * C1[std::size_t(j) * nocc + k] -
               C0[std::size_t(j) * nmo + k] * C1[std::size_t(i) * nocc + k];
        double& p = q.P1[pk(i, j)];
        const double fresh = df * u + (1.0 - df) * p;
        // The change is measured after mixing: with DF 0.5, an old value of 0 and a new one of 1
        // count as 0.5. A small DELTA under damping therefore proves less, and CHFM does not stop
        // on it.
        keep(delta, std::abs(fresh - p));
        p = fresh;
      }
    part[std::size_t(a)] = delta;
  });
  double delta = 0.0;
  for (double d : part) keep(delta, d);
  q.DELTA = delta;
}

// Extrapolates each element on its own from five successive iterates, x0 the oldest and x4 the
// latest, and puts the result in x0.
void WYNN(std::span<double> x0, std::span<const double> x1, std::span<const double> x2,
          std::span<const double> x3, std::span<const double> x4) {
  for (std::size_t e = 0; e < x0.size(); ++e) {
    // Columns of the epsilon table: prev = eps(k-1, .), cur = eps(k, .).
    double prev[6] = {0, 0, 0, 0, 0, 0};
    double cur[5] = {x0[e], x1[e], x2[e], x3[e], x4[e]};
    bool plain = false;
    // Column k has 5 - k entries and each pass makes one fewer, so four passes leave a single
    // value.
    for (int k = 0; k < 4; ++k) {
      if (std::abs(cur[0]) <= 1e-14) break;  // C1 left as it stands
      double next[4];
      for (int m = 0; m + 1 < 5 - k; ++m) {
        const double den = cur[m + 1] - cur[m] + 1e-14;
        if (den == 0.0) plain = true;
        next[m] = prev[m + 1] + (den != 0.0 ? 1.0 / den : 0.0);
      }
      // Copied only after the whole of next is made, because next[m] still reads prev[m + 1] and
      // cur[m + 1].
      for (int m = 0; m < 5 - k; ++m) prev[m] = cur[m];
      for (int m = 0; m + 1 < 5 - k; ++m) cur[m] = next[m];
    }
    // An element that met a zero denominator takes the latest iterate, without extrapolation.
    x0[e] = plain ? x4[e] : cur[0];
  }
}

// Adds this iteration's coefficients to fort.31 and, at a listed iteration, replaces C1 by the
// extrapolation of the last five sets. The set is written at every call, since a later
// extrapolation may need it.
void ESTRAP(QSTATE& q, int iteration) {
  rt::UnitFile& u = *q.u31;
  write_coefs(q, u, q.C1);
  // Before the fifth iteration there are not five iterates to extrapolate.
  if (!listed(q.opt, iteration) || iteration < 5) {
    q.EXTSTAT = 1;
    return;
  }
  q.EXTSTAT = 2;
  // Four work arrays are borrowed, each of which must hold NOCC * N values. WB loses the Fock
  // matrix of the iteration here, which is why CHFM neither saves nor accepts a block while
  // EXTSTAT is 2.
  const std::size_t w = std::size_t(q.NOCC()) * std::size_t(q.N());
  std::span<double> x0 = q.C1.subspan(0, w), x1 = q.WB.subspan(0, w), x2 = q.WC.subspan(0, w),
                    x3 = q.WA.subspan(0, w), x4 = q.GAS.subspan(0, w);
  // At iteration 10 this goes back to the set of iteration 6. Reading all five brings the file to
  // its end again, ready for the next set.
  u.backspace(5 * q.NOCC());
  read_coefs(q, u, x0);
  read_coefs(q, u, x1);
  read_coefs(q, u, x2);
  read_coefs(q, u, x3);
  read_coefs(q, u, x4);
  WYNN(x0, x1, x2, x3, x4);
}

void STAMPC1(const QSTATE& q, int component) {
  const int n = q.N(), nocc = q.NOCC();
  std::string s = "\n COEFFICIENTI PERT-I-ORDINE, COMPONENTE" + rt::fmt_i(component, 2) + "\n";
  for (int k = 0; k < nocc; ++k) {
    s += " ORBITALE" + rt::fmt_i(k + 1, 4) + "\n";
    // Six values to a line: 13 functions print as 6, 6 and 1.
    for (int m = 0; m < n; m += 6) {
      s += " ";
      for (int t = m; t < std::min(m + 6, n); ++t) s += rt::fmt_f(q.C1[std::size_t(t) * nocc + k], 13, 7);
      s += "\n";
    }
  }
  out(s);
}

// Leaves a starting density and coefficients for all three components on fort.27, the response
// file with nothing but its closing label, and fort.20 at the operator's first row. CHFM relies on
// all three.
void START_BLOCKS(QSTATE& q, PERTURBATION& pt) {
  const OPTIONS& o = q.opt;
  const int n = q.N(), nocc = q.NOCC();
  rt::UnitFile& u20 = *q.u20;
  rt::UnitFile& u27 = *q.u27;
  rt::UnitFile& IU = *pt.IU;
  const std::string& NAME = pt.NAME;

  if (o.EXTRA) q.u31->rewind();
  pt.origin = find_operator(q, NAME).origin;

  // Starting blocks: the uncoupled solution from the operator itself, or
  // the blocks a previous run left.
  std::array<int, 3>& DONE = pt.DONE;
  DONE = {0, 0, 0};
  IU.rewind();
  int first_guess = 0;
  if (o.RESTART) {
    // Three means no guess is needed, which holds if no closing label turns up. A file with only
    // the X block gives first_guess 1 and DONE {1, 0, 0}.
    first_guess = 3;
    for (int R = 0; R < 3; ++R) {
      rt::RecordReader r = IU.read();
      if (r.chars(10) == ULTIMO) {
        // Steps back over the label so that the first guessed block takes its place.
        IU.backspace(1);
        first_guess = R;
        break;
      }
      DONE[std::size_t(R)] = 1;
      out(std::string(" COMPONENTE ") + LETTER[R] + " RESTART\n");
      // Keeps fort.20 in step, so that the next operator read is that of the first component still
      // to be guessed.
      op::skip_component(u20, n);
      // One less than a block, the header having been read already.
      IU.skip(block_records(q) - 1);
    }
  }
  if (first_guess < 3) {
    for (int c = first_guess; c < 3; ++c) {
      out(std::string(" COMPONENTE ") + LETTER[c] + " GUESS INIZIALE DA PERTURBATORE\n");
      const std::span<double> WB = q.WB.subspan(0, std::size_t(q.lay.NTT));
      op::read_component(u20, n, op::Form::Packed, WB);
      // With the bare operator as Fock matrix, this gives the uncoupled solution; iteration 0
      // makes NUODEN take it undamped.
      NUOCOE(q, WB);
      NUODEN(q, 0);
      write_block(q, IU, NAME, pt.origin, WB, c, false);
    }
    write_label(q, IU, ULTIMO);
  }

  // The starting blocks go to the work file; the response file is rebuilt.
  skip_propagator(q);
  IU.rewind();
  for (int c = 0; c < 3; ++c) {
    // Passes the header and the Fock rows. Only density and coefficients go to the work file, N +
    // NOCC records for each component, the stride by which CHFM finds them.
    IU.skip(1 + n);
    for (int i = 0; i < n; ++i) {
      IU.read().r8(q.V8.subspan(0, std::size_t(i) + 1));
      q.w.clear();
      q.w.r8(q.V8.subspan(0, std::size_t(i) + 1));
      u27.write(q.w);
    }
    for (int k = 0; k < nocc; ++k) {
      IU.read().r8(q.V8);
      q.w.clear();
      q.w.r8(q.V8);
      u27.write(q.w);
    }
  }
  // Must follow the copy above: the label now takes the place of the first block.
  IU.rewind();
  write_label(q, IU, ULTIMO);
  // The guesses moved fort.20, so it is set back to the first component.
  find_operator(q, NAME);
  pt.filled = false;
}

void CHFM(QSTATE& q, int IPERT, const std::string& NAME, rt::UnitFile& IU, int ISYM) {
  const OPTIONS& o = q.opt;
  const int n = q.N(), nocc = q.NOCC();
  const std::size_t ntt = std::size_t(q.lay.NTT);
  rt::UnitFile& u20 = *q.u20;
  rt::UnitFile& u27 = *q.u27;
  std::span<double> P1 = q.P1, WA = q.WA.subspan(0, ntt), WB = q.WB.subspan(0, ntt),
                    WC = q.WC.subspan(0, ntt);
  PERTURBATION pt;
  pt.IPERT = IPERT;
  pt.NAME = NAME;
  pt.IU = &IU;
  pt.ISYM = ISYM;
  START_BLOCKS(q, pt);
  const std::array<double, 3>& origin = pt.origin;
  const std::array<int, 3>& DONE = pt.DONE;

  // Whether the response file holds a block of this run: a finished
  // component or a SICURA block.
  bool filled = false;
  for (int R = 0; R < 3; ++R) {
    // Done for every component, even one that is passed over below, so that fort.20 stands just
    // after component R.
    op::skip_component(u20, n);
    // A component mapped to another is not iterated; it is made from that one after convergence.
    if (q.MAP[std::size_t(R)] != R) continue;

    skip_propagator(q);
    u27.skip(R * (n + nocc));
    read_rows(q, u27, P1);
    read_coefs(q, u27, q.C1);
    if (o.GA) {
      // GAS is the density that the geometric step compares with: the restarted one for a
      // component found on file, otherwise zero.
      if (DONE[std::size_t(R)]) std::copy(P1.begin(), P1.end(), q.GAS.begin());
      else std::fill(q.GAS.begin(), q.GAS.begin() + std::ptrdiff_t(ntt), 0.0);
    }
    q.DAMPCUR = o.DAMPINGFACT;
    out("\n\n\n ---------- CALCOLO   C H F   " + NAME + "(" + LETTER[R] + ") ----------\n\n");
    out(o.GA ? " ITER." + std::string(8, ' ') + "E(2)" + std::string(11, ' ') + "MU" + std::string(16, ' ') +
                   "E(2)GA" + std::string(5, ' ') + "DF" + std::string(3, ' ') + "DELTA\n"
             : " ITER." + std::string(8, ' ') + "E(2)" + std::string(7, ' ') + "DF" + std::string(3, ' ') + "DELTA\n");

    double e2prev = 0.0, mu = 0.0, e2ga = 0.0;
    int iteration = 0;
    for (;;) {
      ++iteration;
      std::fill(WB.begin(), WB.end(), 0.0);
      std::copy(P1.begin(), P1.end(), WA.begin());
      GPERT(q, R, IPERT, ISYM);
      // Back to the first row of component R; the read then leaves fort.20 after it again, as the
      // next iteration expects.
      u20.backspace(n);
      op::read_component(u20, n, op::Form::Packed, WA);
      const double e2 = brentax::TRPRO(WA, P1, n);
      // At the first iteration e2prev is 0, so DELTAE is the size of E(2) itself.
      q.DELTAE = std::abs(e2 - e2prev);
      e2prev = e2;
      if (o.GA) {
        for (std::size_t e = 0; e < ntt; ++e) WC[e] = P1[e] - q.GAS[e];
        const double x = brentax::TRPRO(WB, WC, n);
        // The plain step when the ratio has no denominator.
        mu = (std::abs(x) >= 1e-14 && e2 - x != 0.0) ? e2 / (e2 - x) : 1.0;
        for (std::size_t e = 0; e < ntt; ++e) {
          P1[e] *= mu;
          WB[e] *= mu;
        }
        e2ga = mu * e2;
      }
      // The operator is added after the scaling by mu, which must touch only the density and the
      // part of WB that goes with it.
      for (std::size_t e = 0; e < ntt; ++e) WB[e] += WA[e];
      NUOCOE(q, WB);
      q.EXTSTAT = 1;
      if (o.EXTRA) ESTRAP(q, iteration);
      // Has to stand between its neighbours: ESTRAP may have used GAS as work space, and NUODEN is
      // about to overwrite P1.
      if (o.GA) std::copy(P1.begin(), P1.end(), q.GAS.begin());
      NUODEN(q, iteration);
      // Before the save and the tests: with a NaN DELTA the density would
      // look converged.
      auto at = [&](const char* what) {
        return of(what, NAME, R) + " ALL'ITERAZIONE" + rt::fmt_i(iteration, 4);
      };
      frame::FINITE(e2, [&] { return at("E(2)"); });
      if (o.GA) {
        frame::FINITE(mu, [&] { return at("MU"); });
        frame::FINITE(e2ga, [&] { return at("E(2)GA"); });
      }
      frame::FINITE(q.DELTA, [&] { return at("DELTA"); });
      if (o.SICURA && q.EXTSTAT == 1) {
        IU.rewind();
        // Passes the blocks of the components before R, so a new save replaces the last one of
        // this component.
        IU.skip(R * block_records(q));
        write_block(q, IU, NAME, origin, WB, R, false);
        write_label(q, IU, ULTIMO);
        // Kept by any later stop.
        IU.commit();
        filled = true;
      }
      const char* mark = q.EXTSTAT == 2 ? "EXTRA" : "     ";
      std::string line = " " + rt::fmt_i(iteration, 3) + " " + rt::fmt_f(e2, 18, 8);
      if (o.GA) line += " " + rt::fmt_f(mu, 13, 7) + " " + rt::fmt_f(e2ga, 18, 8);
      line += " " + rt::fmt_f(q.DF, 4, 2) + " " + rt::fmt_e(q.DELTA, 9, 3) + " " + mark + "\n";
      out(line);
      if (o.CONVERGENZA > q.DELTA) {
        out(std::string("\n") + BORDER + " |            DENSITA' A CONVERGENZA                  |\n" + BORDER);
        // Convergence counts only for a full, plain step. Otherwise damping is switched off and
        // the iterations go on.
        if (q.DF == 1.0 && q.EXTSTAT == 1) break;
        out(std::string(" |      CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE      |\n") + BORDER + "\n");
        q.DAMPCUR = 1.0;
        continue;
      }
      // Tested after convergence, so a density that converges at iteration ITMAX is still
      // accepted.
      if (iteration >= o.ITMAX) {
        out(std::string("\n") + BORDER + " |           LA DENSITA' NON CONVERGE                 |\n" + BORDER);
        // A later RESTART goes on from the response files.  One that holds
        // nothing but "**ULTIMO**" would restart as a fresh start: the file
        // the run found stays.
        for (rt::UnitFile* u : q.FINISHED) u->commit();
        if (filled) IU.commit();
        frame::ARRESTO();
      }
    }

    // Writes the final block over any SICURA save of the same component, this time with the
    // listings.
    IU.rewind();
    IU.skip(R * block_records(q));
    write_block(q, IU, NAME, origin, WB, R, true);
    write_label(q, IU, ULTIMO);
    filled = true;

    // The equivalent components, made whole before their block is written.
    for (int ak = R + 1; ak < 3; ++ak) {
      if (q.MAP[std::size_t(ak)] != R) continue;
      // WB and P1 are both transformed in place by way of WC, so with all three components
      // equivalent, Z is made from Y and not from X. C1 then follows from the new Fock matrix.
      TRASIM(q, WB, WC, 1, ISYM);
      std::copy(WC.begin(), WC.end(), WB.begin());
      TRASIM(q, P1, WC, 0, ISYM);
      std::copy(WC.begin(), WC.end(), P1.begin());
      NUOCOE(q, WB);
      // Steps back over the closing label, which the new block replaces and the next line but one
      // writes again.
      IU.backspace(1);
      write_block(q, IU, NAME, origin, WB, ak, true);
      write_label(q, IU, ULTIMO);
    }
  }
  // From here on, a later perturbation that fails to converge commits this file before it stops.
  q.FINISHED.push_back(&IU);
}

}  // namespace karvo::quilmer
