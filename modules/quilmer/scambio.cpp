// Skeleton exchange matrices of several antisymmetric densities from one
// pass over the two-electron records: each integral is decoded once and
// added into every density's matrix, the densities being the innermost
// dimension.
//
// Threads own rows of the result and add only the terms that land in their
// rows, in the order of the file, so each element receives its terms in
// that order whatever the thread count, and the sums are those of one
// density at a time.  With the records in memory each owner's terms are
// decoded once into a stream of its own; otherwise every owner walks the
// records of a batch.
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "modules/quilmer/quilmer.h"
#include "runtime/cpu.h"
#include "runtime/parallel.h"

namespace karvo::quilmer {

template <class T>
MAPPED<T>::MAPPED(std::size_t n) : n_(n) {
  if (n == 0) return;
  bytes_ = n * sizeof(T);
  void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    n_ = bytes_ = 0;
    throw std::bad_alloc();
  }
  p_ = static_cast<T*>(p);
}
template <class T>
MAPPED<T>::~MAPPED() {
  if (p_) ::munmap(p_, bytes_);
}
template class MAPPED<uint32_t>;
template class MAPPED<uint64_t>;
template class MAPPED<double>;

namespace {

// Records read before the threads take them: batches of 64 records of
// about 48 KB, four of them in the ring.
constexpr int BATCH = 64;
constexpr int RING = 4;
// Every owner decodes every integral, and the reading bounds the pass:
// owners beyond three add work, not speed.
constexpr int OWNERS = 3;

using V2 = double __attribute__((vector_size(16)));

// w[s .. ND-1] -= f p[s .. ND-1], two densities a lane pair, each element
// the one product and difference of its own.
template <int ND>
[[gnu::always_inline]] inline void minus_scaled(double* w, const double* p, double f, int s) {
#pragma GCC unroll 4
  for (; s + 2 <= ND; s += 2) {
    V2 a, b;
    std::memcpy(&a, w + s, sizeof a);
    std::memcpy(&b, p + s, sizeof b);
    a -= f * b;
    std::memcpy(w + s, &a, sizeof a);
  }
  if (s < ND) w[s] -= f * p[s];
}
using V4 = double __attribute__((vector_size(32)));

// Adds the exchange terms of `count` integrals of rec to W; with OWN only
// those of the rows lo <= mu < hi.
template <int ND, bool OWN>
[[gnu::always_inline]] inline void exchange_one(const frame::TWO_RECORD& rec, int m, double hf, const double* P,
                                                double* W, int lo, int hi) {
  {
    const int32_t l1 = rec.LAB[2 * std::size_t(m)], l2 = rec.LAB[2 * std::size_t(m) + 1];
    const int i = frame::LABEL_HI(l1) - 1, j = frame::LABEL_LO(l1) - 1;
    const int k = frame::LABEL_HI(l2) - 1, l = frame::LABEL_LO(l2) - 1;
    // i is the largest index: an integral whose indices all lie outside
    // the rows has nothing for them.
    if (OWN && (i < lo || std::min(j, l) >= hi)) return;
    const double v = hf * rec.VAL[std::size_t(m)];
    // Arrangement (mu nu | lam sig) adds to W(mu, lam) when mu >= lam;
    // P(nu, sig) read antisymmetrically: (-v) p is v (-p) exactly.
    auto add = [&](int mu, int nu, int lam, int sig) __attribute__((always_inline)) {
      if (mu < lam) return;
      if (OWN && (mu < lo || mu >= hi)) return;
      double* w = W + pk(mu, lam) * ND;
      const double* p = P + (nu >= sig ? pk(nu, sig) : pk(sig, nu)) * ND;
      minus_scaled<ND>(w, p, nu >= sig ? v : -v, 0);
    };
    const bool ij = i != j, kl = k != l;
    add(i, j, k, l);
    if (ij) add(j, i, k, l);
    if (kl) add(i, j, l, k);
    if (ij && kl) add(j, i, l, k);
    if (i != k || j != l) {
      add(k, l, i, j);
      if (kl) add(l, k, i, j);
      if (ij) add(k, l, j, i);
      if (ij && kl) add(l, k, j, i);
    }
  }
}

template <int ND, bool OWN>
[[gnu::always_inline]] inline void exchange_terms(const frame::TWO_RECORD& rec, int count, double hf, const double* P,
                                                  double* W, int lo, int hi) {
  for (int m = 0; m < count; ++m) exchange_one<ND, OWN>(rec, m, hf, P, W, lo, hi);
}

// Only the integrals of the set bits of mask (one bit an integral).
constexpr int MASKWORDS = frame::INT_RECLEN / 64;
template <int ND>
[[gnu::always_inline]] inline void exchange_masked(const frame::TWO_RECORD& rec, const uint64_t* mask, double hf,
                                                   const double* P, double* W, int lo, int hi) {
  for (int w = 0; w < MASKWORDS; ++w)
    for (uint64_t b = mask[w]; b != 0; b &= b - 1)
      exchange_one<ND, true>(rec, 64 * w + __builtin_ctzll(b), hf, P, W, lo, hi);
}

// The same code for any x86-64 and with AVX2 (without FMA, so every sum
// keeps its bits).
template <int ND, bool OWN>
void exchange_plain(const frame::TWO_RECORD& rec, int count, double hf, const double* P, double* W, int lo, int hi) {
  exchange_terms<ND, OWN>(rec, count, hf, P, W, lo, hi);
}
template <int ND, bool OWN>
[[gnu::target("avx2")]] void exchange_avx2(const frame::TWO_RECORD& rec, int count, double hf, const double* P,
                                           double* W, int lo, int hi) {
  exchange_terms<ND, OWN>(rec, count, hf, P, W, lo, hi);
}
template <int ND, bool OWN>
void exchange(const frame::TWO_RECORD& rec, int count, double hf, const double* P, double* W, int lo, int hi) {
  static const bool avx2 = rt::has_avx2_fma();
  if (avx2) exchange_avx2<ND, OWN>(rec, count, hf, P, W, lo, hi);
  else exchange_plain<ND, OWN>(rec, count, hf, P, W, lo, hi);
}

template <int ND>
void masked_plain(const frame::TWO_RECORD* recs, const uint64_t* masks, const int32_t* list, int64_t n, double hf,
                  const double* P, double* W, int lo, int hi) {
  for (int64_t t = 0; t < n; ++t)
    exchange_masked<ND>(recs[list[t]], masks + MASKWORDS * std::size_t(t), hf, P, W, lo, hi);
}
template <int ND>
[[gnu::target("avx2")]] void masked_avx2(const frame::TWO_RECORD* recs, const uint64_t* masks, const int32_t* list,
                                         int64_t n, double hf, const double* P, double* W, int lo, int hi) {
  for (int64_t t = 0; t < n; ++t)
    exchange_masked<ND>(recs[list[t]], masks + MASKWORDS * std::size_t(t), hf, P, W, lo, hi);
}
// The records list[0 .. n-1] of recs, each through its mask.
template <int ND>
void masked(const frame::TWO_RECORD* recs, const uint64_t* masks, const int32_t* list, int64_t n, double hf,
            const double* P, double* W, int lo, int hi) {
  static const bool avx2 = rt::has_avx2_fma();
  if (avx2) masked_avx2<ND>(recs, masks, list, n, hf, P, W, lo, hi);
  else masked_plain<ND>(recs, masks, list, n, hf, P, W, lo, hi);
}
using MaskedFn = void (*)(const frame::TWO_RECORD*, const uint64_t*, const int32_t*, int64_t, double, const double*,
                          double*, int, int);
constexpr MaskedFn MASKED[MAXDENS] = {masked<1>, masked<2>, masked<3>, masked<4>, masked<5>, masked<6>};

template <int ND>
void batch(const frame::TWO_RECORD* recs, int nrec, double hf, const double* P, double* W, int lo, int hi, bool own) {
  for (int r = 0; r < nrec; ++r) {
    if (own) exchange<ND, true>(recs[r], recs[r].COUNT, hf, P, W, lo, hi);
    else exchange<ND, false>(recs[r], recs[r].COUNT, hf, P, W, 0, 0);
  }
}

using BatchFn = void (*)(const frame::TWO_RECORD*, int, double, const double*, double*, int, int, bool);
constexpr BatchFn BATCHES[MAXDENS] = {batch<1>, batch<2>, batch<3>, batch<4>, batch<5>, batch<6>};

// Row bounds of the owners: rows[o] <= mu < rows[o + 1], about the same
// number of elements (mu + 1 in row mu) each.
std::vector<int> owner_rows(int n, int owners) {
  owners = std::max(1, std::min(owners, n));
  std::vector<int> rows{0};
  const double total = double(n) * (n + 1) / 2;
  double acc = 0.0;
  for (int mu = 0; mu < n; ++mu) {
    acc += mu + 1;
    if (int(rows.size()) < owners && acc >= total * double(rows.size()) / owners) rows.push_back(mu + 1);
  }
  if (rows.back() != n) rows.push_back(n);
  return rows;
}

// The same by a weight of each row.
std::vector<int> weighted_rows(const std::vector<int64_t>& weight, int owners) {
  const int n = int(weight.size());
  owners = std::max(1, std::min(owners, n));
  std::vector<int> rows{0};
  int64_t total = 0, acc = 0;
  for (int64_t w : weight) total += w;
  for (int mu = 0; mu < n; ++mu) {
    acc += weight[std::size_t(mu)];
    if (int(rows.size()) < owners && acc * owners >= total * int64_t(rows.size())) rows.push_back(mu + 1);
  }
  if (rows.back() != n) rows.push_back(n);
  return rows;
}

// The terms of an integral in the order of exchange_one: f(mu, nu, lam,
// sig) for each arrangement with mu >= lam.
template <class F>
inline void integral_terms(int i, int j, int k, int l, F&& f) {
  const bool ij = i != j, kl = k != l, sw = i != k || j != l;
  auto term = [&](int mu, int nu, int lam, int sig) {
    if (mu >= lam) f(mu, nu, lam, sig);
  };
  term(i, j, k, l);
  if (ij) term(j, i, k, l);
  if (kl) term(i, j, l, k);
  if (ij && kl) term(j, i, l, k);
  if (sw) {
    term(k, l, i, j);
    if (kl) term(l, k, i, j);
    if (ij) term(k, l, j, i);
    if (ij && kl) term(l, k, j, i);
  }
}

// A term word: the element of W, that of P, the sign of P's element and
// whether the term is the first of its integral (the next value).
template <class T>
struct TERM {
  static constexpr int B = sizeof(T) == 4 ? 15 : 31;
  static constexpr T MASK = (T(1) << B) - 1;
  static T make(std::size_t ew, std::size_t ep, bool neg, bool first) {
    return T(ew) | T(ep) << B | T(neg) << (2 * B) | T(first) << (2 * B + 1);
  }
};

// W -= the terms of one owner: each term f P(nu, sig) into W(mu, lam), f
// the integral's value times hf (val holds the products), negated for
// sig > nu, as in exchange_one.
template <int ND, class T, bool WIDE>
[[gnu::always_inline]] inline void stream_terms(const T* term, int64_t nt, const double* val, const double* P,
                                                double* W) {
  constexpr int B = TERM<T>::B;
  constexpr T M = TERM<T>::MASK;
  int64_t vi = -1;
  for (int64_t t = 0; t < nt; ++t) {
    const T u = term[t];
    vi += int64_t(u >> (2 * B + 1));
    const double v = val[vi];
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= uint64_t((u >> (2 * B)) & 1) << 63;
    double f;
    std::memcpy(&f, &bits, sizeof f);
    double* w = W + std::size_t(u & M) * ND;
    const double* p = P + std::size_t((u >> B) & M) * ND;
    int s = 0;
    if constexpr (WIDE && ND >= 4) {
      V4 a, b;
      std::memcpy(&a, w, sizeof a);
      std::memcpy(&b, p, sizeof b);
      a -= f * b;
      std::memcpy(w, &a, sizeof a);
      s = 4;
    }
    minus_scaled<ND>(w, p, f, s);
  }
}
template <int ND, class T>
void stream_plain(const T* term, int64_t nt, const double* val, const double* P, double* W) {
  stream_terms<ND, T, false>(term, nt, val, P, W);
}
template <int ND, class T>
[[gnu::target("avx2")]] void stream_avx2(const T* term, int64_t nt, const double* val, const double* P,
                                         double* W) {
  stream_terms<ND, T, true>(term, nt, val, P, W);
}
template <int ND, class T>
void stream(const T* term, int64_t nt, const double* val, const double* P, double* W) {
  static const bool avx2 = rt::has_avx2_fma();
  if (avx2) stream_avx2<ND, T>(term, nt, val, P, W);
  else stream_plain<ND, T>(term, nt, val, P, W);
}
template <class T>
using StreamFn = void (*)(const T*, int64_t, const double*, const double*, double*);
template <class T>
constexpr StreamFn<T> STREAMS[MAXDENS] = {stream<1, T>, stream<2, T>, stream<3, T>,
                                          stream<4, T>, stream<5, T>, stream<6, T>};

// Fills the owners' streams from the records: over fixed parts of the
// records, a count of each owner's terms and integrals in each part, then
// each part written at its place.  False when they would take more than
// limit bytes.
template <class T>
bool make_streams(const frame::TWO_RECORD* h, int64_t nrec, const std::vector<int>& owner_of, int owners,
                  double hf, std::size_t limit, std::vector<MAPPED<T>>& term, std::vector<MAPPED<double>>& value) {
  constexpr int64_t PARTS = 64;
  const int64_t parts = std::min(PARTS, nrec);
  const std::size_t no = std::size_t(owners);
  std::vector<int64_t> nt(std::size_t(parts) * no, 0), nv(std::size_t(parts) * no, 0);
  auto each = [&](int64_t a, auto&& f) {
    std::vector<int64_t> seen(no, -1);
    int64_t id = 0;
    for (int64_t r = a * nrec / parts; r < (a + 1) * nrec / parts; ++r) {
      const frame::TWO_RECORD& rec = h[r];
      for (int e = 0; e < rec.COUNT; ++e, ++id) {
        const int32_t l1 = rec.LAB[2 * std::size_t(e)], l2 = rec.LAB[2 * std::size_t(e) + 1];
        integral_terms(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1,
                       frame::LABEL_LO(l2) - 1, [&](int mu, int nu, int lam, int sig) {
                         const int o = owner_of[std::size_t(mu)];
                         const bool first = seen[std::size_t(o)] != id;
                         seen[std::size_t(o)] = id;
                         f(o, first, rec.VAL[std::size_t(e)], mu, nu, lam, sig);
                       });
      }
    }
  };
  // Counts and places of a part are kept apart from those of the parts
  // other threads take while it runs.
  rt::parallel_for(parts, [&](int64_t a) {
    std::vector<int64_t> t(no, 0), v(no, 0);
    each(a, [&](int o, bool first, double, int, int, int, int) {
      ++t[std::size_t(o)];
      v[std::size_t(o)] += first;
    });
    std::copy(t.begin(), t.end(), nt.begin() + std::ptrdiff_t(std::size_t(a) * no));
    std::copy(v.begin(), v.end(), nv.begin() + std::ptrdiff_t(std::size_t(a) * no));
  });
  std::size_t bytes = 0;
  std::vector<int64_t> tat(nt.size()), vat(nv.size());
  for (std::size_t o = 0; o < no; ++o) {
    int64_t ta = 0, va = 0;
    for (std::size_t a = 0; a < std::size_t(parts); ++a) {
      tat[a * no + o] = ta;
      vat[a * no + o] = va;
      ta += nt[a * no + o];
      va += nv[a * no + o];
    }
    bytes += std::size_t(ta) * sizeof(T) + std::size_t(va) * sizeof(double);
  }
  if (bytes > limit) return false;
  term.clear();
  value.clear();
  for (std::size_t o = 0; o < no; ++o) {
    const std::size_t last = std::size_t(parts - 1) * no + o;
    term.emplace_back(std::size_t(tat[last] + nt[last]));
    value.emplace_back(std::size_t(vat[last] + nv[last]));
  }
  rt::parallel_for(parts, [&](int64_t a) {
    std::vector<T*> t(no);
    std::vector<double*> v(no);
    for (std::size_t o = 0; o < no; ++o) {
      t[o] = term[o].data() + tat[std::size_t(a) * no + o];
      v[o] = value[o].data() + vat[std::size_t(a) * no + o];
    }
    each(a, [&](int o, bool first, double val, int mu, int nu, int lam, int sig) {
      if (first) *v[std::size_t(o)]++ = hf * val;
      *t[std::size_t(o)]++ = TERM<T>::make(pk(mu, lam), nu >= sig ? pk(nu, sig) : pk(sig, nu), nu < sig, first);
    });
  });
  return true;
}

// KARVO_QUILMER_TERMS megabytes (2048 when unset; 0: masks always).
std::size_t terms_limit() { return frame::ENV_MEGABYTES("KARVO_QUILMER_TERMS", 2048); }

// Per record and owner a mask, then per owner the records whose mask is not
// empty with their masks packed in record order.
void make_masks(const frame::TWO_RECORD* h, int64_t nrec, const std::vector<int>& owner_of, int owners,
                OWNERS_OF& own) {
  std::vector<uint64_t> all(std::size_t(nrec) * std::size_t(owners) * MASKWORDS, 0);
  rt::parallel_for(nrec, [&](int64_t k) {
    const frame::TWO_RECORD& r = h[k];
    uint64_t* m = all.data() + std::size_t(k) * std::size_t(owners) * MASKWORDS;
    for (int e = 0; e < r.COUNT; ++e) {
      const int32_t l1 = r.LAB[2 * std::size_t(e)], l2 = r.LAB[2 * std::size_t(e) + 1];
      integral_terms(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1,
                     frame::LABEL_LO(l2) - 1, [&](int mu, int, int, int) {
                       m[std::size_t(owner_of[std::size_t(mu)]) * MASKWORDS + std::size_t(e / 64)] |=
                           uint64_t(1) << (e % 64);
                     });
    }
  }, 16);
  own.list.assign(std::size_t(owners), {});
  own.mask.assign(std::size_t(owners), {});
  rt::parallel_for(owners, [&](int64_t o) {
    std::vector<int32_t>& list = own.list[std::size_t(o)];
    std::vector<uint64_t>& mask = own.mask[std::size_t(o)];
    for (int64_t k = 0; k < nrec; ++k) {
      const uint64_t* m = all.data() + (std::size_t(k) * std::size_t(owners) + std::size_t(o)) * MASKWORDS;
      bool any = false;
      for (int w = 0; w < MASKWORDS; ++w) any = any || m[w] != 0;
      if (!any) continue;
      list.push_back(int32_t(k));
      mask.insert(mask.end(), m, m + MASKWORDS);
    }
  });
}

}  // namespace

namespace {

// The records in memory: every thread owns rows and adds their terms in
// file order.  What each owner takes is found once and kept while the
// records and the owners stay the same: its terms, decoded (streams), or,
// when those would take more than KARVO_QUILMER_TERMS megabytes, a bit for
// each integral of a record with terms in its rows (masks).
void from_memory(QSTATE& q, const double* P, double* W, int nd, double hf) {
  const frame::TWO_RECORD* h = q.ranges.held();
  const int64_t nrec = q.ranges.records();
  const int threads = rt::thread_count();
  if (threads == 1 || nrec == 0) {
    BATCHES[nd - 1](h, int(nrec), hf, P, W, 0, 0, false);
    return;
  }
  OWNERS_OF& own = q.owners_of;
  const int n = q.N();
  if (own.loads != q.ranges.loads()) {
    // The terms of each row, summed over fixed ranges of records.
    constexpr int64_t PARTS = 64;
    const int64_t parts = std::min(PARTS, nrec);
    std::vector<int64_t> part(std::size_t(parts) * std::size_t(n), 0);
    rt::parallel_for(parts, [&](int64_t a) {
      std::vector<int64_t> c(std::size_t(n), 0);
      for (int64_t k = a * nrec / parts; k < (a + 1) * nrec / parts; ++k) {
        const frame::TWO_RECORD& r = h[k];
        for (int e = 0; e < r.COUNT; ++e) {
          const int32_t l1 = r.LAB[2 * std::size_t(e)], l2 = r.LAB[2 * std::size_t(e) + 1];
          integral_terms(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1,
                         frame::LABEL_LO(l2) - 1, [&](int mu, int, int, int) { ++c[std::size_t(mu)]; });
        }
      }
      std::copy(c.begin(), c.end(), part.begin() + std::ptrdiff_t(std::size_t(a) * std::size_t(n)));
    });
    own.weight.assign(std::size_t(n), 0);
    for (int64_t a = 0; a < parts; ++a)
      for (int mu = 0; mu < n; ++mu) own.weight[std::size_t(mu)] += part[std::size_t(a) * std::size_t(n) + std::size_t(mu)];
    own.rows.clear();
  }
  const std::vector<int> rows = weighted_rows(own.weight, threads);
  const int owners = int(rows.size()) - 1;
  const bool small = q.lay.NTT < (int64_t(1) << 15);
  if (own.loads != q.ranges.loads() || own.rows != rows || own.hf != hf) {
    own.loads = q.ranges.loads();
    own.rows = rows;
    own.hf = hf;
    own.term32.clear();
    own.term64.clear();
    own.value.clear();
    own.list.clear();
    own.mask.clear();
    std::vector<int> owner_of(static_cast<std::size_t>(n));
    for (int o = 0; o < owners; ++o)
      for (int mu = rows[std::size_t(o)]; mu < rows[std::size_t(o) + 1]; ++mu) owner_of[std::size_t(mu)] = o;
    const std::size_t limit = terms_limit();
    own.streams = small ? make_streams(h, nrec, owner_of, owners, hf, limit, own.term32, own.value)
                        : make_streams(h, nrec, owner_of, owners, hf, limit, own.term64, own.value);
    if (!own.streams) make_masks(h, nrec, owner_of, owners, own);
  }
  if (own.streams) {
    rt::parallel_for(owners, [&](int64_t o) {
      const std::size_t so = std::size_t(o);
      if (small)
        STREAMS<uint32_t>[nd - 1](own.term32[so].data(), int64_t(own.term32[so].size()), own.value[so].data(), P,
                                  W);
      else
        STREAMS<uint64_t>[nd - 1](own.term64[so].data(), int64_t(own.term64[so].size()), own.value[so].data(), P,
                                  W);
    });
    return;
  }
  rt::parallel_for(owners, [&](int64_t o) {
    const std::size_t so = std::size_t(o);
    MASKED[nd - 1](h, own.mask[so].data(), own.list[so].data(), int64_t(own.list[so].size()), hf, P, W, rows[so],
                   rows[so + 1]);
  });
}

}  // namespace

void SCAMBIO_N(QSTATE& q, std::span<const double> P, std::span<double> W, int nd) {
  const double hf = q.opt.HFEXCHANGE;
  const BatchFn fn = BATCHES[nd - 1];
  if (q.N() > 0 && q.ranges.open(q.ints.names(), q.N(), true)) {
    from_memory(q, P.data(), W.data(), nd, hf);
    return;
  }
  std::vector<frame::TWO_RECORD>& recs = q.recs;
  if (recs.empty()) recs.resize(RING * BATCH);
  const int threads = rt::thread_count();
  q.ints.begin_two();
  bool end = false;
  // The next batch into recs[at ..]: its record count.
  auto read = [&](int at) {
    int nrec = 0;
    while (nrec < BATCH && !end) {
      frame::TWO_RECORD& r = recs[std::size_t(at + nrec)];
      q.ints.read_two(r);
      end = r.END;
      ++nrec;
    }
    return nrec;
  };
  if (threads == 1) {
    while (!end) fn(recs.data(), read(0), hf, P.data(), W.data(), 0, 0, false);
    return;
  }
  // Thread 0 fills a ring of batches; every other thread takes each batch
  // in turn for its rows as soon as it is there, and a slot is filled again
  // once all of them are done with it.  No thread waits for another owner.
  const std::vector<int> rows = owner_rows(q.N(), std::min(threads - 1, OWNERS));
  const int owners = int(rows.size()) - 1;
  std::array<int, RING> nrec{};
  std::array<std::atomic<int>, RING> left{};
  std::atomic<long> filled{0};
  std::atomic<bool> over{false};
  std::exception_ptr failed;
#pragma omp parallel num_threads(owners + 1)
  {
    const int t = omp_get_thread_num();
    if (omp_get_num_threads() != owners + 1) {
      // A smaller team than asked for (a thread limit, dynamic teams): the
      // ring would wait for owners that never come, so one thread reads and
      // adds every row, as on one thread.
      if (t == 0) {
        try {
          while (!end) fn(recs.data(), read(0), hf, P.data(), W.data(), 0, 0, false);
        } catch (...) {
          failed = std::current_exception();
        }
      }
    } else if (t == 0) {
      try {
        for (long b = 0;; ++b) {
          const std::size_t slot = std::size_t(b % RING);
          if (b >= RING)
            while (left[slot].load(std::memory_order_acquire) > 0) std::this_thread::yield();
          nrec[slot] = read(int(slot) * BATCH);
          left[slot].store(owners, std::memory_order_relaxed);
          filled.store(b + 1, std::memory_order_release);
          if (end) break;
        }
      } catch (...) {
        failed = std::current_exception();
      }
      over.store(true, std::memory_order_release);
    } else {
      for (long b = 0;; ++b) {
        bool gone = false;
        while (filled.load(std::memory_order_acquire) <= b) {
          if (over.load(std::memory_order_acquire) && filled.load(std::memory_order_acquire) <= b) {
            gone = true;
            break;
          }
          std::this_thread::yield();
        }
        if (gone) break;
        const std::size_t slot = std::size_t(b % RING);
        fn(recs.data() + slot * BATCH, nrec[slot], hf, P.data(), W.data(), rows[std::size_t(t - 1)],
           rows[std::size_t(t)], owners > 1);
        left[slot].fetch_sub(1, std::memory_order_acq_rel);
      }
    }
  }
  if (failed) std::rethrow_exception(failed);
}

void SCAMBIO(QSTATE& q, std::span<const double> P, std::span<double> W) { SCAMBIO_N(q, P, W, 1); }

}  // namespace karvo::quilmer
