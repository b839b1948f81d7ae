// The results of the converged (or last) first-order files: the response
// tensors of every name, their orbital contributions, the dipole sum rule
// and the first hyperpolarizability.
#include <algorithm>
#include <array>
#include <string>

#include "modules/brentax/brentax.h"
#include "modules/frame/finite.h"
#include "modules/frame/opfile.h"
#include "runtime/format.h"

namespace karvo::brentax {

namespace op = frame::opfile;

using frame::out;

namespace {

// Index into a symmetric matrix packed by rows of its lower triangle, counted from zero. The order
// of the arguments does not matter: pk(2,1) and pk(1,2) both give 2*3/2 + 1 = 4.
inline std::size_t pk(int i, int j) {
  return i >= j ? std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(j)
                : std::size_t(j) * std::size_t(j + 1) / 2 + std::size_t(i);
}

// How the tensor of a name prints.
struct Kind {
  // Stays false for an operator with no title here. TENSORI and CONTORBE still compute and check
  // its values but print nothing.
  bool prints = false;
  int empty = 3;  // empty lines before the title
  const char* title = "";
  const char* contrib = "";
  // The indent grows by one with each letter of the row labels (11 for X, 12 for XX, 13 for XXX),
  // which keeps the column letters above the 16-character values.
  int indent = 11;
  std::vector<std::string> rows;
  bool average = false;  // AV with three components
  // Applied only when table prints, so the computed tensors and the finite check see the values
  // without it.
  double sign = 1.0;
};

// Slot 0 is decided by its position before the prefix is looked at, so the first name prints as
// the polarizability whatever it is called.
Kind kind_of(int t, const std::string& name) {
  Kind k;
  const std::string p = name.substr(0, 4);
  const std::vector<std::string> xyz = {"X ", "Y ", "Z "};
  const std::vector<std::string> two = {"XX ", "YY ", "ZZ ", "XY ", "XZ ", "YZ "};
  if (t == 0) {
    k = {true, 3, "POLARIZZABILITA' ELETTTRICA (A.U.) -> ", "CONTRIBUTO POLARIZZABILITA' (A.U.) ", 11, xyz, true, 1.0};
  } else if (p == "OP06") {
    k = {true, 3, "DIPOLE-QUADRUPOLE POLARIZABILITY A (A.U.) -> ", "DIPOLE-QUADRUPOLE POLARIZ. A (A.U.) ", 12, two,
         false, 1.0};
  } else if (p == "OP09") {
    k = {true,
         3,
         "DIPOLE-OCTOPOLE POLARIZABILITY E (A.U.) -> ",
         "DIPOLE-OCTOPOLE POLARIZ. E (A.U.) ",
         13,
         {"XXX ", "XYY ", "XZZ ", "YXX ", "YYY ", "YZZ ", "ZXX ", "ZYY ", "ZZZ ", "XYZ "},
         false,
         1.0};
  } else if (p == "OP03") {
    k = {true, 2, "SCHERMO ELETTRICO -> ", "CONTRIBUTO SCHERMO ELETTRICO ", 11, xyz, true, -1.0};
  } else if (p == "OP04") {
    k = {true, 2, "ELECTRIC DIPOLE-FIELD GRADIENT TENSOR -> ", "DIPOLE-FIELD GRADIENT TENSOR ", 12, two, false, 1.0};
  }
  return k;
}

std::string columns(int indent) {
  return std::string(std::size_t(indent), ' ') + "X" + std::string(15, ' ') + "Y" + std::string(15, ' ') + "Z\n";
}

// Rows of a table T[K][q] of m components.
std::string table(const Kind& k, const std::array<std::array<double, 3>, MAXCOMP>& T, int m) {
  std::string s = columns(k.indent);
  // The row count is bounded by the labels as well as by m, so an operator with more components
  // than labels cannot index past them.
  const int rows = std::min(m, int(k.rows.size()));
  for (int K = 0; K < rows; ++K) {
    s += " " + k.rows[std::size_t(K)];
    for (int q = 0; q < 3; ++q) s += rt::fmt_e(k.sign * T[std::size_t(K)][std::size_t(q)], 16, 8);
    s += "\n";
  }
  // The average is a third of the trace, with the printing sign. It needs exactly three
  // components, since only then are T[0][0], T[1][1] and T[2][2] the whole diagonal.
  if (k.average && m == 3) s += " AV" + rt::fmt_e(k.sign * (T[0][0] + T[1][1] + T[2][2]) / 3.0, 16, 8) + "\n";
  return s;
}

// Runs over all m components, including any that table would not print. The component number in
// the message counts from one.
void check(const std::array<std::array<double, 3>, MAXCOMP>& T, int m, const std::string& what) {
  for (int K = 0; K < m; ++K)
    for (int q = 0; q < 3; ++q)
      frame::FINITE(T[std::size_t(K)][std::size_t(q)], [&] {
        return what + ", COMPONENTE" + rt::fmt_i(K + 1, 3) + " CAMPO " + LETTER[q];
      });
}

// D1(q) of fort.22 into the WF slots.
void read_densities(BSTATE& b) { READ_DENSITIES(b, b.WF, b.lay.M); }

}  // namespace

// Each element is -2 Tr(O D1(q)), for operator component K and field direction q. The densities
// are read once into the three WF slots and serve all names, while WG slot 0 is scratch that each
// component overwrites.
void TENSORI(BSTATE& b) {
  read_densities(b);
  const int n = b.N();
  std::span<double> O = b.slot(b.WG, 0);
  for (int t = 0; t <= b.NOPER; ++t) {
    const std::string& name = b.NAME[std::size_t(t)];
    const op::Header h = locate(b, name);
    // T has MAXCOMP rows, so the count from the file is capped before it is used as an index.
    const int m = std::min<int>(h.ncomp, MAXCOMP);
    std::array<std::array<double, 3>, MAXCOMP> T{};
    for (int K = 0; K < m; ++K) {
      // Components are read in sequence, which relies on locate leaving the operator file at the
      // first one.
      op::read_component(*b.u20, n, op::Form::Packed, O);
      for (int q = 0; q < 3; ++q) T[std::size_t(K)][std::size_t(q)] = -2.0 * TRPRO(O, b.slot(b.WF, q), n);
    }
    check(T, m, "TENSORE DI " + name);
    const Kind k = kind_of(t, name);
    if (!k.prints) continue;
    out(std::string(std::size_t(k.empty), '\n') + " " + k.title + name + "\n" + table(k, T, m));
  }
}

// Splits the tensors of TENSORI into occupied orbitals: orbital i gives -4 C1(i)^T O C0(i), and
// the sum over i is -2 Tr(O D1). The coefficients replace the densities in WF, so code that needs
// the densities afterwards must read them again, as VIRIALE does.
void CONTORBE(BSTATE& b) {
  const int n = b.N(), nocc = b.NOCC(), nmo = b.NMOTOT();
  rt::UnitFile& u = *b.u22;
  u.rewind();
  // Three NOCC x N blocks, M words apart, so that they never overlap.
  for (int q = 0; q < 3; ++q) {
    // Steps over the head record, n rows of F1 and n rows of D1 to reach the coefficients; with n
    // = 19 that is 39 records.
    u.skip(1 + 2 * n);
    read_coefs(b, u, b.WF.subspan(std::size_t(q) * std::size_t(b.lay.M), std::size_t(nocc) * std::size_t(n)));
  }
  std::span<double> O = b.slot(b.WG, 0);
  std::span<double> y = b.V8;
  std::vector<std::array<std::array<double, 3>, MAXCOMP>> Q(static_cast<std::size_t>(nocc));
  for (int t = 0; t <= b.NOPER; ++t) {
    // COALPHA governs slot 0 alone and COGAMMA all the other names, so one option can be on
    // without the other.
    if (t == 0 ? !b.opt.COALPHA : !b.opt.COGAMMA) continue;
    const std::string& name = b.NAME[std::size_t(t)];
    const op::Header h = locate(b, name);
    const int m = std::min<int>(h.ncomp, MAXCOMP);
    for (auto& q : Q) q = {};
    for (int K = 0; K < m; ++K) {
      op::read_component(*b.u20, n, op::Form::Packed, O);
      for (int i = 0; i < nocc; ++i) {
        // y = O C0(i) does not depend on the field, so it is formed once and used for the three
        // directions. V8 is only scratch here and loses its former content.
        for (int mu = 0; mu < n; ++mu) {
          double s = 0.0;
          for (int nu = 0; nu < n; ++nu) s += O[pk(mu, nu)] * b.C0[std::size_t(nu) * nmo + std::size_t(i)];
          y[std::size_t(mu)] = s;
        }
        for (int q = 0; q < 3; ++q) {
          const std::span<const double> c1 = b.WF.subspan(std::size_t(q) * std::size_t(b.lay.M));
          double s = 0.0;
          // In the first-order block the orbital index runs fastest with a stride of nocc, whereas
          // C0 above has a stride of nmo.
          for (int mu = 0; mu < n; ++mu) s += c1[std::size_t(mu) * nocc + i] * y[std::size_t(mu)];
          Q[std::size_t(i)][std::size_t(K)][std::size_t(q)] = -4.0 * s;
        }
      }
    }
    const Kind k = kind_of(t, name);
    // All orbitals are checked before any text is built, so a bad value in the last one prevents a
    // partial listing for this operator.
    for (int i = 0; i < nocc; ++i) check(Q[std::size_t(i)], m, "CONTRIBUTO DI " + name + " ORBITALE" + rt::fmt_i(i + 1, 5));
    if (!k.prints) continue;
    std::string s;
    for (int i = 0; i < nocc; ++i) {
      const std::size_t c = std::size_t(i);
      // OCCSPE counts blocks from one, hence the shift when it indexes BLKLAB.
      s += "\n " + std::string(k.contrib) + name + " ORBITALE" + rt::fmt_i(b.occ.OCCNUM[c], 4) +
           b.cnt.BLKLAB[std::size_t(b.occ.OCCSPE[c] - 1)] + "-" + rt::fmt_i(b.occ.OCCROW[c], 1) + "\n";
      s += table(k, Q[c], m);
    }
    out(s);
  }
}

void VIRIALE(BSTATE& b) {
  read_densities(b);
  const int n = b.N();
  std::span<double> Tk = b.slot(b.WG, 0);
  // Cleared first because the block is stored element by element, and a pair that does not occur
  // in it must count as zero.
  std::fill(Tk.begin(), Tk.end(), 0.0);
  b.ints.rewind();
  // The first block is the overlap, the one IPERPO reads; the sum rule needs the block after it.
  b.ints.skip_block();
  // Labels in the file count from one. Swapping i and j is harmless, since pk orders the pair
  // itself.
  b.ints.read_block(*b.one, [&](int i, int j, double v) { Tk[pk(j - 1, i - 1)] = v; });
  std::array<double, 3> V{};
  for (int q = 0; q < 3; ++q)
    V[std::size_t(q)] = frame::FINITE(2.0 * TRPRO(Tk, b.slot(b.WF, q), n), [&] {
      return std::string("REGOLA DI SOMMA DEL VIRIALE COMP. ") + LETTER[q];
    });
  out("\n\n\n REGOLA DI SOMMA DI DIPOLO ELETTRICO DEL VIRIALE \n" + columns(11) + "   " + rt::fmt_e(V[0], 16, 8) +
      rt::fmt_e(V[1], 16, 8) + rt::fmt_e(V[2], 16, 8) + "\n");
}

// ---- hyperpolarizability ----

void PRODOC(std::span<double> R, std::span<const double> X, std::span<const double> Y, int N, int o) {
  // Forms R = X Y^T, with R stored by columns and the orbital index fastest in X and Y. R is
  // written while both inputs are still being read, so it must not overlap them.
  for (int nu = 0; nu < N; ++nu)
    for (int mu = 0; mu < N; ++mu) {
      double s = 0.0;
      for (int i = 0; i < o; ++i)
        s += X[std::size_t(mu) * std::size_t(o) + std::size_t(i)] * Y[std::size_t(nu) * std::size_t(o) + std::size_t(i)];
      R[std::size_t(mu) + std::size_t(N) * std::size_t(nu)] = s;
    }
}

// Trace of a packed symmetric X with a full square Y. Both indices run over the full range, so
// off-diagonal elements need no factor of two, and Y need not be symmetric.
double TRPROQ(std::span<const double> X, std::span<const double> Y, int N) {
  double s = 0.0;
  for (int mu = 0; mu < N; ++mu)
    for (int nu = 0; nu < N; ++nu) s += X[pk(mu, nu)] * Y[std::size_t(nu) + std::size_t(N) * std::size_t(mu)];
  return s;
}

// Element (i, j, k) is at 9i + 3j + k, so YZX is at 9 + 6 + 0 = 15. The last index runs along a
// line, giving nine lines of three values.
void PRINT_BETA(const std::array<double, 27>& beta) {
  std::string s = "\n\n TENSORE DI IPERPOLARIZZABILITA' ELETTRICA IN AU\n\n";
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        s += " ";
        s += LETTER[i];
        s += LETTER[j];
        s += LETTER[k];
        s += " =" + rt::fmt_e(beta[std::size_t(9 * i + 3 * j + k)], 16, 8);
      }
      s += "\n";
    }
  out(s);
}

// Builds a matrix G(a,c) for each pair of fields, saves the nine on fort.26, then contracts them
// with the first-order F1 matrices and sums over cyclic index orders. The work area must hold NTT
// + 4 N NOCC + 3 N^2 + N words; for N = 19 and NOCC = 5 the terms after NTT come to 380 + 1083 +
// 19 = 1482.
void IPERPO(BSTATE& b, std::span<double> area) {
  const int n = b.N(), o = b.NOCC();
  const std::size_t N = std::size_t(n), NO = N * std::size_t(o), N2 = N * N, ntt = std::size_t(b.lay.NTT);
  std::size_t at = 0;
  // Hands out consecutive, disjoint pieces of the area. There is no length check here, so the
  // caller must provide enough words.
  auto take = [&](std::size_t words) {
    std::span<double> s = area.subspan(at, words);
    at += words;
    return s;
  };
  std::span<double> P = take(ntt), HC0 = take(NO), HC1 = take(3 * NO), A1 = take(N2), A2 = take(N2), A3 = take(N2),
                    V = take(N);
  auto a1 = [&](int i, int k) -> double& { return A1[std::size_t(i) + N * std::size_t(k)]; };
  auto a2 = [&](int i, int k) -> double& { return A2[std::size_t(i) + N * std::size_t(k)]; };
  auto a3 = [&](int i, int k) -> double& { return A3[std::size_t(i) + N * std::size_t(k)]; };

  // Overlap.
  std::fill(P.begin(), P.end(), 0.0);
  b.ints.rewind();
  b.ints.read_block(*b.one, [&](int i, int j, double v) { P[pk(j - 1, i - 1)] = v; });
  // Occupied orbitals.
  rt::UnitFile& u11 = *b.u11;
  u11.rewind();
  int row = 0;
  for (int r = 0; r < b.NMOTOT(); ++r) {
    rt::RecordReader mo = u11.read();
    // Reads past the 8-byte number before the occupation label, so that the label and then the
    // coefficients come next.
    mo.r8();
    if (mo.chars(8) != "OCCUPATO") continue;
    // The orbital number is the fast index of HC0, so one orbital too many would spill into the
    // entries of the next basis function. The run stops instead.
    if (row >= o) {
      out("\n IPERPO: PIU' ORBITALI \"OCCUPATO\" IN " + u11.name() + " DI NOCC =" + rt::fmt_i(o, 5) + "\n");
      frame::ARRESTO();
    }
    for (int m = 0; m < n; ++m) HC0[std::size_t(m) * std::size_t(o) + std::size_t(row)] = mo.r8();
    ++row;
  }
  // First-order coefficients.
  rt::UnitFile& u22 = *b.u22;
  u22.rewind();
  for (int c = 0; c < 3; ++c) {
    u22.skip(1 + 2 * n);
    read_coefs(b, u22, HC1.subspan(std::size_t(c) * NO, NO));
  }
  // S reads P directly, so it is valid only while P holds the overlap. The last stage reuses P for
  // F1, after the final use of S.
  auto S = [&](int i, int k) { return P[pk(i, k)]; };
  rt::UnitFile& u26 = *b.u26;
  u26.rewind();
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      // A1 = C0 C1(a)^T and A2 = C0 C1(c)^T. The steps below turn them into G(a,c) = A1^T S A2 -
      // A2 S A1^T, overwriting A2 on the way, which is why both are rebuilt for every pair.
      PRODOC(A1, HC0, HC1.subspan(std::size_t(a) * NO, NO), n, o);
      PRODOC(A2, HC0, HC1.subspan(std::size_t(c) * NO, NO), n, o);
      // A3 = A1^T S
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
          double s = 0.0;
          for (int m = 0; m < n; ++m) s += a1(m, i) * S(m, k);
          a3(i, k) = s;
        }
      // A3 = A3 A2, row by row
      for (int i = 0; i < n; ++i) {
        // The product is formed in place, so the old row is saved in V first; otherwise the
        // elements already replaced would enter the later sums.
        for (int m = 0; m < n; ++m) V[std::size_t(m)] = a3(i, m);
        for (int k = 0; k < n; ++k) {
          double s = 0.0;
          for (int m = 0; m < n; ++m) s += V[std::size_t(m)] * a2(m, k);
          a3(i, k) = s;
        }
      }
      // A2 = A2 S, row by row
      for (int i = 0; i < n; ++i) {
        for (int m = 0; m < n; ++m) V[std::size_t(m)] = a2(i, m);
        for (int k = 0; k < n; ++k) {
          double s = 0.0;
          for (int m = 0; m < n; ++m) s += V[std::size_t(m)] * S(m, k);
          a2(i, k) = s;
        }
      }
      // A3 = A3 - A2 A1^T
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
          double s = 0.0;
          for (int m = 0; m < n; ++m) s += a2(i, m) * a1(k, m);
          a3(i, k) -= s;
        }
      // One record per column makes n records for a pair and 9n for the file. The reading loop
      // below relies on this order of pairs and columns.
      for (int k = 0; k < n; ++k) {
        b.w.clear();
        b.w.r8(A3.subspan(std::size_t(k) * N, N));
        u26.write(b.w);
      }
    }
  std::array<double, 27> T{};
  u22.rewind();
  for (int c = 0; c < 3; ++c) {
    u22.skip(1);
    // P now receives the packed F1 of component c in place of the overlap.
    read_rows(b, u22, P);
    // Passes the n rows of D1 and the o coefficient records to stop at the next head: 1 + 19 + 19
    // + 5 = 44 records per component for n = 19 and o = 5.
    u22.skip(n + o);
    // All nine matrices are needed again for each component, so fort.26 is read from its start
    // three times.
    u26.rewind();
    for (int a = 0; a < 3; ++a)
      for (int d = 0; d < 3; ++d) {
        for (int k = 0; k < n; ++k) u26.read().r8(A3.subspan(std::size_t(k) * N, N));
        T[std::size_t(9 * c + 3 * a + d)] = 4.0 * TRPROQ(P, A3, n);
      }
  }
  std::array<double, 27> beta{};
  auto t = [&](int i, int j, int k) { return T[std::size_t(9 * i + 3 * j + k)]; };
  // Adds the three cyclic orders of the indices: XXZ is T(X,X,Z) + T(X,Z,X) + T(Z,X,X), elements
  // 2, 6 and 18 of T. Equality under cyclic shifts is therefore built in, while equality under a
  // swap of two indices depends on the response itself.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        beta[std::size_t(9 * i + 3 * j + k)] = frame::FINITE(t(i, j, k) + t(j, k, i) + t(k, i, j), [&] {
          return std::string("IPERPOLARIZZABILITA' ") + LETTER[i] + LETTER[j] + LETTER[k];
        });
  PRINT_BETA(beta);
}

}  // namespace karvo::brentax
