// The closed-shell Fock matrix F = h + G from the integral file:
// G(mu, nu) = sum D(la, si) [2 (mu nu|la si) - (mu la|nu si)], built as a
// skeleton from the symmetry-unique integrals and symmetrised over the
// operations of the group.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "modules/dolvask/dolvask.h"
#include "runtime/parallel.h"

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

// The two-electron records read by fixed ranges on every core
// (frame::INTEGRAL_RANGES).  Each range of a fixed partition of the records
// (its size set by the record count and NBASIS alone) is summed in record
// order into its own skeleton matrix, and the matrices are added in range
// order: G does not depend on the thread count.

constexpr int64_t kMaxParts = 120;             // divides among 1..6, 8, 10, 12, 15 threads
constexpr std::size_t kPartWords = std::size_t(32) << 20;  // 256 MB of partial matrices at most

// Kept from one iteration to the next: the partial matrices and a read
// buffer per thread, outside the work areas.
struct RangeWork {
  frame::INTEGRAL_RANGES pc;  // the records, in memory when they fit
  std::vector<double> part;
  std::vector<unsigned char> buf;
};
RangeWork& range_work() {
  static RangeWork w;
  return w;
}

}  // namespace

bool GSKEL_RANGES(const std::vector<std::string>& pieces, const DFA& df, const SQ& G) {
  const int n = df.n;
  if (n <= 0) return false;
  RangeWork& w = range_work();
  frame::INTEGRAL_RANGES& pc = w.pc;
  if (!pc.open(pieces, n)) return false;
  const int64_t nrec = pc.records();
  const std::size_t words = std::size_t(n) * std::size_t(n);
  const int64_t parts =
      std::min({kMaxParts, nrec, std::max<int64_t>(1, int64_t(kPartWords / words))});
  if (w.part.size() < std::size_t(parts) * words) w.part.resize(std::size_t(parts) * words);
  const std::size_t per_thread = frame::INTEGRAL_RANGES::BUFFER;
  if (w.buf.size() < std::size_t(rt::thread_count()) * per_thread)
    w.buf.resize(std::size_t(rt::thread_count()) * per_thread);

  std::atomic<bool> bad{false};
  rt::parallel_for(parts, [&](int64_t a) {
    double* g = w.part.data() + std::size_t(a) * words;
    std::fill(g, g + words, 0.0);
    const Skeleton sk{g, df.a, std::size_t(n)};
    pc.read(a * nrec / parts, (a + 1) * nrec / parts, w.buf.data() + std::size_t(rt::thread_index()) * per_thread,
            bad, [&](const frame::INTEGRAL_RANGES::RECORD& r) {
              for (int e = 0; e < r.COUNT; ++e) {
                const int32_t l1 = r.l1(e), l2 = r.l2(e);
                sk.add(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1,
                       frame::LABEL_LO(l2) - 1, r.v(e));
              }
            });
  });
  if (bad) return false;
  rt::parallel_for(n, [&](int64_t j) {
    for (int i = 0; i <= int(j); ++i) {
      const std::size_t at = std::size_t(i) + std::size_t(n) * std::size_t(j);
      double s = G(i, int(j));
      for (int64_t a = 0; a < parts; ++a) s += w.part[std::size_t(a) * words + at];
      G(i, int(j)) = s;
    }
  });
  return true;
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

// Rows on every core; each element takes the operations in their order.
void GSYMM(const DFA& df, const SQ& G, const SYMTAB& sym) {
  const int n = sym.N;
  auto g = [&](int a, int b) { return a <= b ? G(a, b) : G(b, a); };
  rt::parallel_for(n, [&](int64_t row) {
    const int j = int(row);
    Image ij, ik;
    for (int R = 0; R < sym.NOPS; ++R) {
      const int32_t* image = sym.IMAGE + std::size_t(n) * std::size_t(R);
      expand(sym, image[j], ij);
      for (int k = j; k < n; ++k) {
        expand(sym, image[k], ik);
        double t = 0.0;
        for (int l = 0; l < ij.n; ++l)
          for (int m = 0; m < ik.n; ++m) t += ij.a[l] * ik.a[m] * g(ij.f[l], ik.f[m]);
        df.FOCK(j, k) += t;
      }
    }
  });
}

void GFOCK() {
  const int n = ST.CNT.NBASIS;
  const SQ G = coef();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) G(i, j) = 0.0;
  const DFA df = df_array();
  if (!GSKEL_RANGES(ST.INT_NAMES, df, G)) {
    // Not the plain file: the reader takes it record by record, with its
    // own message for whatever is wrong with it.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) G(i, j) = 0.0;
    GSKEL(ST.INTS, *ST.TWO, df, G);
  }
  GSYMM(df, G, symtab());
}

}  // namespace karvo::dolvask
