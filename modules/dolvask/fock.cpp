// The closed-shell Fock matrix F = h + G from the integral file:
// G(mu, nu) = sum D(la, si) [2 (mu nu|la si) - (mu la|nu si)], built as a
// skeleton from the symmetry-unique integrals and symmetrised over the
// operations of the group.
#include "modules/dolvask/dolvask.h"

namespace karvo::dolvask {

void SKIP1E() {
  ST.INTS.rewind();
  ST.INTS.skip_block();
}

void ADD1E(const DFA& df) {
  ST.INTS.read_block(*ST.ONE, [&](int i, int j, double v) { df.FOCK(i - 1, j - 1) += v; });
}

namespace {

// Skeleton updates of one integral v = (PQ|RS), P >= Q, R >= S, P >= R:
// its contributions over all distinct index permutations, each symmetric
// element counted once.
struct Skeleton {
  double* g;  // G{a, b} = g[min + n max]
  const double* d;  // D{a, b} = d[max + n min]
  std::size_t n;

  double& G(int a, int b) const { return a <= b ? g[std::size_t(a) + n * std::size_t(b)] : g[std::size_t(b) + n * std::size_t(a)]; }
  double D(int a, int b) const { return a >= b ? d[std::size_t(a) + n * std::size_t(b)] : d[std::size_t(b) + n * std::size_t(a)]; }

  // Stored elements whose order is known: g(a, b) for a < b, d(a, b) for a > b.
  double& g_(int a, int b) const { return g[std::size_t(a) + n * std::size_t(b)]; }
  double d_(int a, int b) const { return d[std::size_t(a) + n * std::size_t(b)]; }

  // Four distinct indices, P > R > S and P > Q; where Q falls among R and S
  // is the class: 7 (Q < S), 5 (S < Q < R) or 1 (R < Q).  The known order
  // spares the comparisons of every element in the hot loop.
  template <int CLASS>
  void four_distinct(int P, int Q, int R, int S, double v) const {
    g_(Q, P) += 4.0 * v * d_(R, S);
    g_(S, R) += 4.0 * v * d_(P, Q);
    g_(R, P) -= v * (CLASS == 7 ? d_(S, Q) : d_(Q, S));
    g_(S, P) -= v * (CLASS == 1 ? d_(Q, R) : d_(R, Q));
    (CLASS == 1 ? g_(R, Q) : g_(Q, R)) -= v * d_(P, S);
    (CLASS == 7 ? g_(Q, S) : g_(S, Q)) -= v * d_(P, R);
  }
  // (PQ|RR)
  void pair_equal(int P, int Q, int R, double v) const {
    G(P, Q) += 2.0 * v * D(R, R);
    G(R, R) += 4.0 * v * D(P, Q);
    G(P, R) -= v * D(Q, R);
    G(Q, R) -= v * D(P, R);
  }
  // (AB|BX): B common to both pairs
  void one_common(int A, int B, int X, double v) const {
    G(B, X) += 3.0 * v * D(A, B);
    G(A, B) += 3.0 * v * D(B, X);
    G(B, B) -= 2.0 * v * D(A, X);
    G(A, X) -= v * D(B, B);
  }
  // (AB|BB)
  void three_equal(int A, int B, double v) const {
    G(B, B) += 2.0 * v * D(A, B);
    G(A, B) += v * D(B, B);
  }

  void add(int P, int Q, int R, int S, double v) const {
    if (P == Q) {
      if (P == R) {
        if (R == S) G(P, P) += v * D(P, P);  // 14
        else three_equal(S, P, v);            // 13
      } else if (R == S) {                    // 12
        G(R, R) += 2.0 * v * D(P, P);
        G(P, P) += 2.0 * v * D(R, R);
        G(P, R) -= v * D(P, R);
      } else {                                // 11
        G(R, S) += 2.0 * v * D(P, P);
        G(P, P) += 4.0 * v * D(R, S);
        G(P, R) -= v * D(P, S);
        G(P, S) -= v * D(P, R);
      }
    } else if (P == R) {
      if (Q == S) {                           // 10
        G(P, Q) += 3.0 * v * D(P, Q);
        G(P, P) -= v * D(Q, Q);
        G(Q, Q) -= v * D(P, P);
      } else {
        one_common(Q, P, S, v);               // 9
      }
    } else if (Q < R) {
      if (R == S) pair_equal(P, Q, R, v);     // 8
      else if (Q < S) four_distinct<7>(P, Q, R, S, v);  // 7
      else if (Q == S) one_common(P, Q, R, v);       // 6
      else four_distinct<5>(P, Q, R, S, v);             // 5
    } else if (Q == R) {
      if (R == S) three_equal(P, Q, v);       // 4
      else one_common(P, Q, S, v);            // 3
    } else {
      if (R == S) pair_equal(P, Q, R, v);     // 2
      else four_distinct<1>(P, Q, R, S, v);      // 1
    }
  }
};

}  // namespace

void GSKEL(frame::INTEGRAL_FILE& ints, frame::TWO_RECORD& rec, const DFA& df, const SQ& G) {
  const Skeleton sk{G.a, df.a, std::size_t(df.n)};
  ints.begin_two();
  do {
    const int count = ints.read_two(rec);
    for (int m = 0; m < count; ++m) {
      const int32_t l1 = rec.LAB[2 * std::size_t(m)], l2 = rec.LAB[2 * std::size_t(m) + 1];
      sk.add(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1, frame::LABEL_LO(l2) - 1,
             rec.VAL[std::size_t(m)]);
    }
  } while (!rec.END);
}

namespace {

// The image of a basis function under an operation as terms (function, coefficient).
struct Image {
  static constexpr int MAXTERMS = MAXCOMBTERMS;
  int n = 0;
  int f[MAXTERMS];
  double a[MAXTERMS];
};

inline void expand(const SYMTAB& s, int32_t code, Image& im) {
  if (code >= -frame::INT_MAXFN && code <= frame::INT_MAXFN) {
    im.n = 1;
    im.f[0] = (code > 0 ? code : -code) - 1;
    im.a[0] = code > 0 ? 1.0 : -1.0;
    return;
  }
  const std::size_t e = std::size_t(code - frame::INT_MAXFN - 1);
  const int p = s.COMB_PAIR[2 * e] - 1, q = s.COMB_PAIR[2 * e + 1] - 1;
  const int32_t* fn = s.COMB_FUNC + s.COMB_FSTART[q];
  const double* cf = s.COMB_COEF + s.COMB_CSTART[p];
  im.n = s.COMB_COUNT[p];  // at most MAXTERMS, checked when read
  for (int t = 0; t < im.n; ++t) {
    im.f[t] = fn[t] - 1;
    im.a[t] = cf[t];
  }
}

}  // namespace

void GSYMM(const DFA& df, const SQ& G, const SYMTAB& sym) {
  const int n = sym.N;
  auto g = [&](int a, int b) { return a <= b ? G(a, b) : G(b, a); };
  Image ij, ik;
  for (int R = 0; R < sym.NOPS; ++R) {
    const int32_t* image = sym.IMAGE + std::size_t(n) * std::size_t(R);
    for (int j = 0; j < n; ++j) {
      expand(sym, image[j], ij);
      for (int k = j; k < n; ++k) {
        expand(sym, image[k], ik);
        double t = 0.0;
        for (int l = 0; l < ij.n; ++l)
          for (int m = 0; m < ik.n; ++m) t += ij.a[l] * ik.a[m] * g(ij.f[l], ik.f[m]);
        df.FOCK(j, k) += t;
      }
    }
  }
}

void GFOCK() {
  const int n = ST.CNT.NBASIS;
  const SQ G = coef();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) G(i, j) = 0.0;
  const DFA df = df_array();
  GSKEL(ST.INTS, *ST.TWO, df, G);
  GSYMM(df, G, symtab());
}

}  // namespace karvo::dolvask
