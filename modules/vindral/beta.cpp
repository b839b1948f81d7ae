// The three-state part of the first dipole hyperpolarizability, summed over
// pairs of excited states, static and at one pair of frequencies.
#include <algorithm>
#include <cmath>
#include <functional>

#include "modules/frame/finite.h"
#include "modules/vindral/vindral.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::vindral {

namespace {

using frame::out;

// Symmetric matrix kept as its lower triangle by rows, so the larger index must select the row.
// (1,2) and (2,1) both read M[2*3/2 + 1] = M[4].
inline double packed(std::span<const double> M, std::size_t n, std::size_t m) {
  return n >= m ? M[n * (n + 1) / 2 + m] : M[m * (m + 1) / 2 + n];
}

// p = 0 gives 1, which the frequency sums need when HYPER_STEP lowers an exponent of 1. A negative
// p gives the reciprocal, so p = -2 returns 1/(w*w).
inline double ipow(double w, int p) {
  double r = 1.0;
  for (int k = 0; k < std::abs(p); ++k) r *= w;
  return p < 0 ? 1.0 / r : r;
}

const char XYZ[3] = {'X', 'Y', 'Z'};

// Per row n, 27 partial sums over m; then the rows summed in order.
template <class Row>
std::array<double, 27> over_pairs(int nexc, Row&& row) {
  // Each row writes only its own 27 doubles, so rows can run in parallel without sharing a slot.
  // Adding them serially in row order keeps the rounding independent of how the rows were
  // scheduled.
  std::vector<double> part(27 * std::size_t(nexc), 0.0);
  items(nexc, 200.0 * nexc, [&](int64_t n) { row(std::size_t(n), part.data() + 27 * std::size_t(n)); });
  std::array<double, 27> t{};
  for (int n = 0; n < nexc; ++n)
    for (int e = 0; e < 27; ++e) t[std::size_t(e)] += part[27 * std::size_t(n) + std::size_t(e)];
  return t;
}

// One printed line per (i,j), with k running across it. YZX is v[9*1 + 3*2 + 0] = v[15], the first
// entry of the sixth line.
void nine_lines(const std::array<double, 27>& v) {
  std::string s;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        s += ' ';
        s += XYZ[i];
        s += XYZ[j];
        s += XYZ[k];
        s += " =" + rt::fmt_e(v[std::size_t(9 * i + 3 * j + k)], 15, 7);
      }
      s += "\n";
    }
  out(s);
}

// Must see the raw sums: a NaN fails the comparison with 1e-11 in the callers and would pass
// through to the printout.
void finite(const std::array<double, 27>& t, const std::string& title) {
  for (double x : t)
    if (!std::isfinite(x)) frame::NONFINITE(title.substr(0, title.find_last_not_of(' ') + 1));
}

}  // namespace

// Element 9a+3s+c is factor times the sum over n and m of A_a(n) M_s(n,m) B_c(m) / (W_n^p1
// W_m^p2). A and B hold one block of nexc values per component. The result is not symmetrized;
// SOS_BETA does that.
std::array<double, 27> SOS_BETA_SUMS(const BETA_OPERANDS& b, int p1, int p2, double factor) {
  const std::size_t ne = std::size_t(b.nexc);
  std::array<double, 27> t = over_pairs(b.nexc, [&](std::size_t n, double* r) {
    const double wn = ipow(b.W[n], p1);
    for (std::size_t m = 0; m < ne; ++m) {
      const double d = wn * ipow(b.W[m], p2);
      for (int a = 0; a < 3; ++a) {
        const double an = b.A[std::size_t(a) * ne + n];
        for (int s = 0; s < 3; ++s) {
          const double am = an * packed(b.M[std::size_t(s)], n, m) / d;
          for (int c = 0; c < 3; ++c) r[9 * a + 3 * s + c] += am * b.B[std::size_t(c) * ne + m];
        }
      }
    }
  });
  for (double& x : t) x *= factor;
  return t;
}

// Returns the sums without the factor, which SOS_BETA_FREQ applies. The six permutations of the
// components are already added here, so the caller must not permute again.
std::array<double, 27> SOS_BETA_FREQ_SUMS(const BETA_OPERANDS& b, int p1, int p2, double w1, double w2) {
  const std::size_t ne = std::size_t(b.nexc);
  const double ws = w1 + w2;
  return over_pairs(b.nexc, [&](std::size_t n, double* r) {
    const double wn = b.W[n];
    const double pn = ipow(wn, p1);
    for (std::size_t m = 0; m < ne; ++m) {
      const double wm = b.W[m];
      const double d = pn * ipow(wm, p2);
      const double M3[3] = {packed(b.M[0], n, m), packed(b.M[1], n, m), packed(b.M[2], n, m)};
      auto A = [&](int c) { return b.A[std::size_t(c) * ne + n]; };
      auto B = [&](int c) { return b.B[std::size_t(c) * ne + m]; };
      // Component c2 carries w1, c3 carries w2 and c1 carries -(w1+w2). The component on A adds
      // its frequency to wn, the one on B subtracts its own from wm. In d1, A has c2 and B has c3,
      // hence (wn + w1)(wm - w2). At zero frequencies each product is wn*wm.
      const double d1 = (wm - w2) * (wn + w1), d2 = (wm - w1) * (wn + w2), d3 = (wm - w2) * (wn - ws);
      const double d4 = (wm + ws) * (wn + w2), d5 = (wm - w1) * (wn - ws), d6 = (wm + ws) * (wn + w1);
      for (int c1 = 0; c1 < 3; ++c1)
        for (int c2 = 0; c2 < 3; ++c2)
          for (int c3 = 0; c3 < 3; ++c3) {
            const double e = A(c2) * M3[c1] * B(c3) / d1 + A(c3) * M3[c1] * B(c2) / d2 + A(c1) * M3[c2] * B(c3) / d3 +
                             A(c3) * M3[c2] * B(c1) / d4 + A(c1) * M3[c3] * B(c2) / d5 + A(c2) * M3[c3] * B(c1) / d6;
            r[9 * c1 + 3 * c2 + c3] += e / d;
          }
    }
  });
}

void SOS_BETA(const BETA_OPERANDS& b, const std::string& title, int p1, int p2, double factor) {
  const std::array<double, 27> t = SOS_BETA_SUMS(b, p1, p2, factor);
  finite(t, title);
  out("\n" + std::string(78, '-') + "\n " + title + "\n\n");
  std::array<double, 27> v{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        auto T = [&](int a, int s, int c) { return t[std::size_t(9 * a + 3 * s + c)]; };
        // Adding the six orderings makes the result independent of the order of i, j and k. For
        // XXX the same element is counted six times.
        const double s = T(i, j, k) + T(i, k, j) + T(j, i, k) + T(j, k, i) + T(k, i, j) + T(k, j, i);
        v[std::size_t(9 * i + 3 * j + k)] = std::abs(s) < 1e-11 ? 0.0 : s;
      }
  nine_lines(v);
}

void SOS_BETA_FREQ(const BETA_OPERANDS& b, const std::string& title, int p1, int p2, double factor, double w1,
                   double w2) {
  out("\n" + std::string(78, '-') + "\n " + title + " OME1=" + rt::fmt_e(w1, 12, 6) + "\n" + std::string(61, ' ') +
      " OME2=" + rt::fmt_e(w2, 12, 6) + "\n");
  // A vanishing denominator leaves the tensor out.
  for (int n = 0; n < b.nexc; ++n) {
    const double w = b.W[std::size_t(n)];
    // Compares each W with the three frequencies that are subtracted in the denominators. On a
    // match the heading is already out and the message stands in place of the tensor.
    if (std::abs(w - w1) <= 1e-12 || std::abs(w - w2) <= 1e-12 || std::abs(w - (w1 + w2)) <= 1e-12) {
      out(" FREQUENZA RISONANTE: TENSORE NON CALCOLATO\n");
      return;
    }
  }
  const std::array<double, 27> e = SOS_BETA_FREQ_SUMS(b, p1, p2, w1, w2);
  finite(e, title);
  std::array<double, 27> v{};
  // The cut applies to the sum before the factor, whereas SOS_BETA cuts after it.
  for (int k = 0; k < 27; ++k) v[std::size_t(k)] = std::abs(e[std::size_t(k)]) < 1e-11 ? 0.0 : factor * e[std::size_t(k)];
  nine_lines(v);
}

void HYPER_STEP(STATE& st) {
  const OPTIONS& o = st.OPT;
  const MOLECULE& m = st.MOL;
  const int nexc = st.EXC.NEXC;
  const std::size_t tri = std::size_t(nexc) * (std::size_t(nexc) + 1) / 2;
  // From the L slot on the table is free again.
  const int64_t from = int64_t(st.SLOT[L].data() - st.area.data());
  // Mx and the MOMECC work space overlay the area from the L slot on, so what the L slot held is
  // lost. The size test must come before the subspan calls, which do not check bounds.
  const int64_t need = from + int64_t(tri) + MOMECC_WORDS(m, nexc);
  if (frame::PAROLE_LINES(need + 1, int64_t(st.area.size()), true)) frame::ARRESTO();
  // Without GETC1 in the run, fort.22 is the directory's.
  if (!st.fr->is_open(22)) st.fr->open_unit(frame::UnitSpec{22, true});
  std::vector<double> My(tri), Mz(tri);
  const std::span<double> Mx = st.area.subspan(std::size_t(from), tri);
  MOMECC(st, st.area.subspan(std::size_t(from) + tri, std::size_t(MOMECC_WORDS(m, nexc))), {Mx, My, Mz});

  BETA_OPERANDS b;
  b.M = {Mx, My, Mz};
  b.B = st.SLOT[R];
  b.W = st.E();
  b.nexc = nexc;
  const double w = 0.06562;
  // Only A changes between calls; M and B stay as set above. The frequency sums get exponents one
  // lower because their d1 to d6 already hold one power of each energy: P,R,R uses 2,1 for the
  // static sums and 1,0 here.
  auto both = [&](std::span<const double> A, const std::string& label, int p1, int p2, double factor) {
    b.A = A;
    const std::string t = title60("I^A IPERPOLARIZZABILITA' (DIP-ELE) AU    -  " + label);
    SOS_BETA(b, t, p1, p2, factor);
    SOS_BETA_FREQ(b, t, p1 - 1, p2 - 1, factor, w, w);
  };
  both(st.SLOT[R], "R,R,R", 1, 1, 1.0);
  if (o.SW[P] > 0) both(st.SLOT[P], "P,R,R", 2, 1, -1.0);
  if (o.SW[EI] > 0) {
    const std::size_t n = 3 * std::size_t(nexc);
    // The EI slot holds 3*nexc values per listed atom, in LISTA order, so entry e = 1 starts at
    // 3*nexc. LISTA numbers atoms from 1, hence the -1 for CHARGE.
    for (std::size_t e = 0; e < o.LISTA.size(); ++e)
      both(st.SLOT[EI].subspan(e * n, n), "E(" + name4(m, o.LISTA[e]) + "),R,R", 3, 1,
           -m.CHARGE[std::size_t(o.LISTA[e] - 1)]);
  }
  if (o.SW[F] > 0) both(st.SLOT[F], "F,R,R", 3, 1, 1.0);
}

}  // namespace karvo::vindral
