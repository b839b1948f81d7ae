// The first-order equations of the three field components together: the
// guess from the dipole, fixed-point iterations with damping, geometric
// approximation, DIIS and extrapolation, and fort.22 rewritten whole in
// every iteration.
#include <algorithm>
#include <cmath>
#include <string>

#include "modules/brentax/brentax.h"
#include "modules/frame/finite.h"
#include "modules/frame/opfile.h"
#include "runtime/format.h"

namespace karvo::brentax {

namespace op = frame::opfile;

using frame::out;

// ---- fort.22 records ----

void write_header(BSTATE& b, rt::UnitFile& u) {
  b.w.clear();
  b.w.chars(ANCORA, 10).r8(0.0).r8(b.origin[0]).r8(b.origin[1]).r8(b.origin[2]);
  u.write(b.w);
}

// One record per row: row i writes its i + 1 doubles from IDX[i] on, so a packed matrix always
// takes N records, the number READ_DENSITIES relies on when it skips.
void write_rows(BSTATE& b, rt::UnitFile& u, std::span<const double> a) {
  for (int i = 0; i < b.N(); ++i) {
    b.w.clear();
    b.w.r8(a.subspan(std::size_t(b.IDX[std::size_t(i)]), std::size_t(i) + 1));
    u.write(b.w);
  }
}

void read_rows(const BSTATE& b, rt::UnitFile& u, std::span<double> a) {
  for (int i = 0; i < b.N(); ++i) u.read().r8(a.subspan(std::size_t(b.IDX[std::size_t(i)]), std::size_t(i) + 1));
}

// One record per occupied orbital. The orbital index runs fastest in memory, so each record
// gathers elements NOCC apart. ESTRAE positions u29 by these NOCC records per call.
void write_coefs(BSTATE& b, rt::UnitFile& u, std::span<const double> c1) {
  const int n = b.N(), nocc = b.NOCC();
  for (int k = 0; k < nocc; ++k) {
    b.w.clear();
    for (int m = 0; m < n; ++m) b.w.r8(c1[std::size_t(m) * nocc + k]);
    u.write(b.w);
  }
}

void read_coefs(const BSTATE& b, rt::UnitFile& u, std::span<double> c1) {
  const int n = b.N(), nocc = b.NOCC();
  for (int k = 0; k < nocc; ++k) {
    rt::RecordReader r = u.read();
    for (int m = 0; m < n; ++m) c1[std::size_t(m) * nocc + k] = r.r8();
  }
}

op::Header locate(BSTATE& b, const std::string& name) {
  auto h = op::find(*b.u20, name, b.N());
  if (!h) {  // checked by the option stage: the file changed under the run
    out("\n OPERATORE " + name + " NON TROVATO IN " + b.u20->name() + "\n");
    frame::ARRESTO();
  }
  return *h;
}

bool listed(const OPTIONS& o, int iteration) {
  return std::find(o.EXTRA_IT.begin(), o.EXTRA_IT.end(), iteration) != o.EXTRA_IT.end();
}

void READ_DENSITIES(BSTATE& b, std::span<double> D, int64_t stride) {
  rt::UnitFile& u = *b.u22;
  u.rewind();
  for (int k = 0; k < 3; ++k) {
    // A component's block is a header, N Fock rows, N density rows and NOCC coefficient records.
    // With N = 4 and NOCC = 2 this skips 5 records, reads 4 and skips 2.
    u.skip(1 + b.N());
    read_rows(b, u, D.subspan(std::size_t(k) * std::size_t(stride), std::size_t(b.lay.NTT)));
    u.skip(b.NOCC());
  }
}

// ---- coefficients and density ----

void COEFF1(BSTATE& b, std::span<const double> F, std::span<double> C1, std::span<double> WK) {
  // C1 holds first T and then the result, so both branches below finish with orbital i's part of
  // T, through V8, before they overwrite it.
  const int n = b.N(), nocc = b.NOCC(), nmo = b.NMOTOT();
  const std::span<const double> C0 = b.C0;
  std::span<double> V = b.V8;
  const std::span<const int32_t> IDX = b.IDX;
  auto f = [&](int m, int r) { return m >= r ? F[std::size_t(IDX[std::size_t(m)] + r)] : F[std::size_t(IDX[std::size_t(r)] + m)]; };
  // T(i, mu) = sum over nu of F(mu, nu) C0(i, nu), held in C1.
  for (int m = 0; m < n; ++m) {
    for (int r = 0; r < n; ++r) V[std::size_t(r)] = f(m, r);
    for (int i = 0; i < nocc; ++i) {
      double s = 0.0;
      for (int r = 0; r < n; ++r) s += V[std::size_t(r)] * C0[std::size_t(r) * nmo + i];
      C1[std::size_t(m) * nocc + i] = s;
    }
  }
  // Here u26 supplies, for each occupied orbital i, the packed sum over virtual a of C0(a, mu)
  // C0(a, nu) / (EPS(i) - EPS(a)), in the layout LEGMOS writes. The rewind and the ascending i
  // keep matrix and orbital matched.
  if (b.opt.PROPAGATORE == 0) {
    b.u26->rewind();
    for (int i = 0; i < nocc; ++i) {
      read_rows(b, *b.u26, WK);
      for (int r = 0; r < n; ++r) V[std::size_t(r)] = C1[std::size_t(r) * nocc + i];
      for (int m = 0; m < n; ++m) {
        double s = 0.0;
        for (int r = 0; r < n; ++r)
          s += (m >= r ? WK[std::size_t(IDX[std::size_t(m)] + r)] : WK[std::size_t(IDX[std::size_t(r)] + m)]) *
               V[std::size_t(r)];
        C1[std::size_t(m) * nocc + i] = s;
      }
    }
    return;
  }
  // V holds w(a) for the virtual orbitals a (NMOTOT <= N).
  for (int i = 0; i < nocc; ++i) {
    // The same sum without the file: project T on each virtual orbital, divide by the energy
    // difference, then expand back over the basis. Every w(a) must be ready before the loop over m
    // replaces orbital i in C1.
    for (int a = nocc; a < nmo; ++a) {
      double s = 0.0;
      for (int m = 0; m < n; ++m) s += C0[std::size_t(m) * nmo + a] * C1[std::size_t(m) * nocc + i];
      V[std::size_t(a)] = s / (b.EPS[std::size_t(i)] - b.EPS[std::size_t(a)]);
    }
    for (int m = 0; m < n; ++m) {
      double s = 0.0;
      for (int a = nocc; a < nmo; ++a) s += C0[std::size_t(m) * nmo + a] * V[std::size_t(a)];
      C1[std::size_t(m) * nocc + i] = s;
    }
  }
}

// The new density is C0 C1^T + C1 C0^T over the occupied orbitals. D must hold the previous
// density on entry, since both the damping and DELTA refer to it: with d = 0.7, old value 1 and
// new value 2, the element becomes 1.7 and the change counts as 0.7.
void DENS1E(BSTATE& b, std::span<double> D, std::span<const double> C1, int k, int iteration) {
  const OPTIONS& o = b.opt;
  // If EXTRA_IT holds 12, iterations 8 to 12 run undamped; these are the five whose coefficients
  // ESTRAE combines.
  bool undamped = iteration == 0;
  if (!undamped && o.EXTRA)
    for (int m : o.EXTRA_IT)
      if (m - 4 <= iteration && iteration <= m) undamped = true;
  const double d = undamped ? 1.0 : b.DE2[std::size_t(k)] > o.DAMPINGSTOP ? b.DAMP : 1.0;
  b.DF[std::size_t(k)] = d;
  const int n = b.N(), nocc = b.NOCC(), nmo = b.NMOTOT();
  const std::span<const double> C0 = b.C0;
  double delta = 0.0;
  std::size_t at = 0;
  for (int m = 0; m < n; ++m)
    for (int v = 0; v <= m; ++v, ++at) {
      double s = 0.0;
      for (int i = 0; i < nocc; ++i)
        s += C0[std::size_t(m) * nmo + i] * C1[std::size_t(v) * nocc + i] +
             C0[std::size_t(v) * nmo + i] * C1[std::size_t(m) * nocc + i];
      const double fresh = d * s + (1.0 - d) * D[at];
      const double ch = std::fabs(fresh - D[at]);
      if (ch > delta || std::isnan(ch)) delta = ch;  // a NaN stays in DELTA
      D[at] = fresh;
    }
  b.DELTA[std::size_t(k)] = delta;
}

// Extrapolates each coefficient from five successive iterations by Wynn's epsilon algorithm. The
// coefficients go to u29 as computed, before any extrapolation, and in every call, because the
// backspace below counts on a block for each component of each iteration.
void ESTRAE(BSTATE& b, std::span<double> C1, int iteration) {
  rt::UnitFile& u = *b.u29;
  write_coefs(b, u, C1);
  if (!listed(b.opt, iteration)) {
    b.XMARK = 1;
    return;
  }
  b.XMARK = 2;
  const int nocc = b.NOCC();
  const std::size_t w = std::size_t(nocc) * std::size_t(b.N());
  static thread_local std::vector<double> work;
  static thread_local std::vector<char> plain;
  if (work.size() < 4 * w) work.resize(4 * w);
  if (plain.size() < w) plain.resize(w);
  std::span<double> A = C1.subspan(0, w), B(work.data(), w), W(work.data() + w, w), X(work.data() + 2 * w, w),
                    Y(work.data() + 3 * w, w);
  std::fill(plain.begin(), plain.begin() + std::ptrdiff_t(w), 0);
  constexpr double tau = 1e-14;
  // An element whose epsilon has no finite reciprocal keeps the current
  // coefficient.
  auto inv = [&](double x, std::size_t e) {
    // A coefficient that has stopped changing gives equal first reciprocals, near 1e14 because of
    // tau. Their difference is 0, since 1e-14 is lost beside 1e14, so the next reciprocal is
    // infinite and the element is flagged to keep S4.
    const double r = 1.0 / x;
    if (!std::isfinite(r)) plain[e] = 1;
    return r;
  };
  auto skip = [&]() { u.skip(2 * nocc); };
  // CHFE calls once per component, so u29 holds blocks x, y, z in turn and the same component
  // recurs every third block. Thirteen blocks back is this component four iterations ago; read
  // one, skip two, and the fifth read is the block just written, which leaves the unit at its end
  // for the next append. Component x of iteration 5 has exactly 13 blocks behind it, so no earlier
  // iteration can be extrapolated.
  u.backspace(13 * nocc);
  read_coefs(b, u, A);
  skip();
  read_coefs(b, u, B);
  skip();
  for (std::size_t e = 0; e < w; ++e)
    if (std::fabs(A[e]) > tau) A[e] = inv(B[e] + tau - A[e], e);
  read_coefs(b, u, W);
  skip();
  // For S0, S1, S2 = 1, 1.5, 1.75 the reciprocals are 2 and 4, and A becomes 1.5 + 1 / (4 - 2) =
  // 2, the limit of that geometric sequence.
  for (std::size_t e = 0; e < w; ++e)
    if (std::fabs(A[e]) > tau) {
      X[e] = inv(W[e] + tau - B[e], e);
      A[e] = B[e] + inv(X[e] + tau - A[e], e);
    }
  read_coefs(b, u, B);
  skip();
  // The order of the statements matters: W turns from S2 into a second-order entry using the old
  // X, and A then needs the new W with its own old value to reach third order.
  for (std::size_t e = 0; e < w; ++e)
    if (std::fabs(A[e]) > tau) {
      Y[e] = inv(B[e] + tau - W[e], e);
      W[e] = W[e] + inv(Y[e] + tau - X[e], e);
      A[e] = X[e] + inv(W[e] + tau - A[e], e);
    }
  read_coefs(b, u, X);
  // X now holds S4, the coefficients as computed.
  for (std::size_t e = 0; e < w; ++e) {
    const double s4 = X[e];
    if (std::fabs(A[e]) > tau) {
      X[e] = inv(X[e] + tau - B[e], e);
      B[e] = B[e] + inv(X[e] + tau - Y[e], e);
      B[e] = Y[e] + inv(B[e] + tau - W[e], e);
      A[e] = W[e] + inv(B[e] + tau - A[e], e);
    }
    if (plain[e]) A[e] = s4;
  }
}

// ---- the cycle ----

namespace {

const std::string DASHES(76, '-');

// The frame is 76 wide, so the text length plus twice pad must come to 76, as 22 + 2 * 27 does.
void box(const std::string& text, int pad) {
  out("\n +" + DASHES + "+\n |" + std::string(std::size_t(pad), ' ') + text + std::string(std::size_t(pad), ' ') +
      "|\n +" + DASHES + "+\n");
}

std::string quantity(const char* what, int k) { return std::string(what) + " COMP. " + LETTER[k]; }

// Reads on from where u20 stands, so after one locate the calls must follow in the order x, y, z.
void read_perturbation(BSTATE& b, std::span<double> h) { op::read_component(*b.u20, b.N(), op::Form::Packed, h.subspan(0, std::size_t(b.lay.NTT))); }

void print_iteration(const BSTATE& b) {
  const OPTIONS& o = b.opt;
  std::string s = "\n ITER. NO." + rt::fmt_i(b.ITER, 3) + ":";
  auto b_ = [](int n) { return std::string(std::size_t(n), ' '); };
  if (o.GA) s += b_(6) + "E(2)" + b_(10) + "MU" + b_(13) + "E(2)GA" + b_(4) + "DF" + b_(5) + "DELTA\n";
  else if (o.DIIS) s += b_(6) + "E(2)" + b_(5) + "DF" + b_(4) + "DELTA" + b_(12) + "EMAX" + b_(4) + "N\n";
  else s += b_(6) + "E(2)" + b_(5) + "DF" + b_(4) + "DELTA\n";
  const std::string mark = b.XMARK == 2 ? "EXTRA" : "     ";
  for (int k = 0; k < 3; ++k) {
    const std::size_t c = std::size_t(k);
    s += " COMP. ";
    s += LETTER[k];
    if (o.GA) {
      s += rt::fmt_f(b.E2[c], 18, 8) + rt::fmt_f(b.MU[c], 13, 7) + rt::fmt_f(b.E2GA[c], 18, 8) + " " +
           rt::fmt_f(b.DF[c], 4, 2) + " " + rt::fmt_e(b.DELTA[c], 9, 3) + " " + mark;
    } else {
      s += " " + rt::fmt_f(b.E2[c], 18, 8) + " " + rt::fmt_f(b.DF[c], 4, 2) + " " + rt::fmt_e(b.DELTA[c], 9, 3) +
           " " + mark;
      if (o.DIIS) s += " " + rt::fmt_e(b.DS[c].EDIIS, 9, 3) + rt::fmt_i(b.DS[c].NDIIS, 3);
    }
    s += "\n";
  }
  out(s);
}

void write_ultimo(BSTATE& b) {
  b.w.clear();
  b.w.chars(ULTIMO, 10);
  b.u22->write(b.w);
}

void print_coefs(const BSTATE& b, int k) {
  const int n = b.N(), nocc = b.NOCC();
  std::string s = "\nCOEFFICIENTI I-ORDINE COMP. " + rt::fmt_i(k + 1, 3) + "\n";
  for (int i = 0; i < nocc; ++i) {
    s += "ORBITALE NUM." + rt::fmt_i(i + 1, 5) + "\n";
    for (int m = 0; m < n; m += 6) {
      for (int t = m; t < std::min(m + 6, n); ++t) s += rt::fmt_f(b.C1[std::size_t(t) * nocc + i], 13, 7);
      s += "\n";
    }
  }
  out(s);
}

}  // namespace

// DEN1 and WF keep all three components, but C1 has room for one, so each component's coefficients
// are written to u22 before the next is computed. An iteration forms G from DEN1, adds the dipole
// to get the Fock matrix, and derives from it the coefficients and the next density.
void CHFE(BSTATE& b) {
  const OPTIONS& o = b.opt;
  const int n = b.N();
  const std::size_t ntt = std::size_t(b.lay.NTT);
  rt::UnitFile& u22 = *b.u22;
  rt::UnitFile* diis_unit[3] = {b.u12, b.u14, b.u15};
  auto D1 = [&](int k) { return b.DEN1.subspan(std::size_t(k) * ntt, ntt); };
  auto WF = [&](int k) { return b.slot(b.WF, k); };
  auto WG = [&](int k) { return b.slot(b.WG, k); };

  if (o.DIIS) {
    for (int k = 0; k < 3; ++k) {
      b.DS[std::size_t(k)] = dolvask::DIIS_STATE{};
      diis_unit[k]->rewind();
    }
  }
  if (o.EXTRA) b.u29->rewind();
  b.DELTA.fill(2.0 * o.CONVERGENZA);
  b.DE2.fill(0.0);
  b.origin = locate(b, b.NAME[0]).origin;

  if (!o.RESTART) {
    u22.rewind();
    out("\n  GUESS INIZIALE DA PERTURBATORE\n");
    for (int k = 0; k < 3; ++k) {
      read_perturbation(b, WF(k));
      COEFF1(b, WF(k), b.C1, WG(0));
      // DENS1E reads D even with a factor of 1, and a NaN left in the region would survive
      // multiplication by zero.
      std::fill(D1(k).begin(), D1(k).end(), 0.0);
      DENS1E(b, D1(k), b.C1, k, 0);
      write_header(b, u22);
      write_rows(b, u22, WF(k));
      write_rows(b, u22, D1(k));
      write_coefs(b, u22, b.C1);
    }
    write_ultimo(b);
  } else {
    out("\n  RESTART\n");
  }
  READ_DENSITIES(b, b.DEN1, b.lay.NTT);
  b.DAMP = o.DAMPINGFACT;
  b.E2.fill(0.0);
  b.ITER = 0;
  const std::string dash(24, '-');
  out("\n\n\n " + dash + " CALCOLO   C H F   (" + b.NAME[0] + ") " + dash + "\n\n");

  for (;;) {
    ++b.ITER;
    GFORM1(b);
    if (o.GA) b.u19->rewind();
    // GFORM1 uses the WG slots as work, so the dipole has to be read again in each iteration.
    locate(b, b.NAME[0]);
    for (int k = 0; k < 3; ++k) {
      const std::size_t c = std::size_t(k);
      std::span<double> h = WG(0), G = WF(k), D = D1(k);
      read_perturbation(b, h);
      const double old = b.E2[c];
      b.E2[c] = frame::FINITE(TRPRO(h, D, n), [&] { return quantity("E(2)", k); });
      b.DE2[c] = std::fabs(b.E2[c] - old);
      if (o.GA) {
        std::span<double> P = WG(1), diff = WG(2);
        if (b.ITER == 1) std::fill(P.begin(), P.end(), 0.0);
        else b.u19->read().r8(P);
        for (std::size_t e = 0; e < ntt; ++e) diff[e] = D[e] - P[e];
        // P is the scaled density of the previous iteration, or zero in the first. With E(2) = 3
        // and X = 1, mu is 3 / (3 - 1) = 1.5 and E(2)GA is 4.5.
        const double X = TRPRO(G, diff, n);
        // No finite ratio when E(2) equals X: the step is taken as it is.
        const double mu = b.E2[c] - X != 0.0 ? b.E2[c] / (b.E2[c] - X) : 1.0;
        b.MU[c] = frame::FINITE(mu, [&] { return quantity("MU", k); });
        // G is linear in D, so one factor for both keeps them consistent. The dipole is added only
        // afterwards, as it must not be scaled.
        for (std::size_t e = 0; e < ntt; ++e) {
          D[e] *= mu;
          G[e] *= mu;
        }
        b.E2GA[c] = mu * b.E2[c];
      }
      for (std::size_t e = 0; e < ntt; ++e) G[e] += h[e];
    }
    if (o.GA) {
      b.u19->rewind();
      for (int k = 0; k < 3; ++k) {
        b.w.clear();
        b.w.r8(D1(k));
        b.u19->write(b.w);
      }
    }
    if (o.DIIS) {
      // The three WG slots serve every component here, so this loop must end before COEFF1 takes
      // WG(0) as scratch.
      DIISIN(b, WG(0), WG(1), WG(2));
      for (int k = 0; k < 3; ++k) {
        DIISDRV1(b, k, D1(k), WF(k), WG(1), WG(0), WG(2), *diis_unit[k]);
        frame::FINITE(b.DS[std::size_t(k)].EDIIS, [&] { return quantity("EMAX", k); });
      }
    }
    u22.rewind();
    for (int k = 0; k < 3; ++k) {
      write_header(b, u22);
      write_rows(b, u22, WF(k));
      COEFF1(b, WF(k), b.C1, WG(0));
      b.XMARK = 1;
      if (o.EXTRA) ESTRAE(b, b.C1, b.ITER);
      DENS1E(b, D1(k), b.C1, k, b.ITER);
      frame::FINITE(b.DELTA[std::size_t(k)], [&] { return quantity("DELTA", k); });
      write_rows(b, u22, D1(k));
      write_coefs(b, u22, b.C1);
    }
    write_ultimo(b);
    u22.backspace(1);
    u22.read();
    print_iteration(b);

    const bool below = b.DELTA[0] < o.CONVERGENZA && b.DELTA[1] < o.CONVERGENZA && b.DELTA[2] < o.CONVERGENZA;
    if (below) {
      box("DENSITA' A CONVERGENZA", 27);
      // Damping shrinks DELTA, for instance to half with a factor of 0.5, and extrapolation alters
      // the step too. A small DELTA is therefore accepted only from a plain iteration.
      if (b.DF[0] == 1.0 && b.DF[1] == 1.0 && b.DF[2] == 1.0 && b.XMARK == 1) {
        b.converged = true;
        break;
      }
      out(" |" + std::string(18, ' ') + "CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE" + std::string(18, ' ') + "|\n +" +
          DASHES + "+\n\n");
      // From here on DENS1E uses a factor of 1 everywhere. The continue passes over the ITMAX
      // test, so these closing iterations can run beyond that limit.
      b.DAMP = 1.0;
      continue;
    }
    if (b.ITER < o.ITMAX) continue;
    box("LA DENSITA' NON CONVERGE", 26);
    b.converged = false;
    break;
  }

  // C1 still holds only z, so each component is read back from u22 for printing.
  u22.rewind();
  for (int k = 0; k < 3; ++k) {
    u22.skip(1 + n);
    read_rows(b, u22, D1(k));
    if (o.STAMPAD1) {
      out("\nMATRICE DENSITA' I-ORDINE COMP. " + rt::fmt_i(k + 1, 3) + "\n");
      STAMTR(D1(k), n, b.IDX);
    }
    read_coefs(b, u22, b.C1);
    if (o.STAMPAC1) print_coefs(b, k);
  }
}

}  // namespace karvo::brentax
