// Skeleton exchange matrices of several antisymmetric densities from one
// pass over the two-electron records: each integral is decoded once and
// added into every density's matrix, the densities being the innermost
// dimension.
//
// Threads own rows of the result: every thread walks the records of a
// batch in file order and adds only the terms that land in its rows, so
// each element receives its terms in the order of the file, whatever the
// thread count, and the sums are those of one density at a time.
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

#include "modules/quilmer/quilmer.h"
#include "runtime/cpu.h"
#include "runtime/parallel.h"

namespace karvo::quilmer {

namespace {

// Records read before the threads take them: batches of 64 records of
// about 48 KB, four of them in the ring.
constexpr int BATCH = 64;
constexpr int RING = 4;
// Every owner decodes every integral, and the reading bounds the pass:
// owners beyond three add work, not speed.
constexpr int OWNERS = 3;

using V2 = double __attribute__((vector_size(16)));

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
      const double f = nu >= sig ? v : -v;
      // Two densities at a time, each lane the scalar product and
      // difference of its own.
      int s = 0;
#pragma GCC unroll 4
      for (; s + 2 <= ND; s += 2) {
        V2 a, b;
        std::memcpy(&a, w + s, sizeof a);
        std::memcpy(&b, p + s, sizeof b);
        a -= f * b;
        std::memcpy(w + s, &a, sizeof a);
      }
      if (s < ND) w[s] -= f * p[s];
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

// The rows an integral (ij|kl) adds to, and its terms in each.
template <class F>
inline void integral_rows(int i, int j, int k, int l, F&& f) {
  const bool ij = i != j, kl = k != l, sw = i != k || j != l;
  auto term = [&](int mu, int lam) {
    if (mu >= lam) f(mu);
  };
  term(i, k);
  if (ij) term(j, k);
  if (kl) term(i, l);
  if (ij && kl) term(j, l);
  if (sw) {
    term(k, i);
    if (kl) term(l, i);
    if (ij) term(k, j);
    if (ij && kl) term(l, j);
  }
}

}  // namespace

namespace {

// The records in memory: every thread owns rows and walks the records in
// file order, taking from each only the integrals with terms in its rows,
// which are found once (a bit an integral, per owner the records that have
// any) and kept while the records and the owners stay the same.
void from_memory(QSTATE& q, const double* P, double* W, BatchFn fn, MaskedFn mfn, double hf) {
  const frame::TWO_RECORD* h = q.ranges.held();
  const int64_t nrec = q.ranges.records();
  const int threads = rt::thread_count();
  if (threads == 1) {
    fn(h, int(nrec), hf, P, W, 0, 0, false);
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
      int64_t* c = part.data() + std::size_t(a) * std::size_t(n);
      for (int64_t k = a * nrec / parts; k < (a + 1) * nrec / parts; ++k) {
        const frame::TWO_RECORD& r = h[k];
        for (int e = 0; e < r.COUNT; ++e) {
          const int32_t l1 = r.LAB[2 * std::size_t(e)], l2 = r.LAB[2 * std::size_t(e) + 1];
          integral_rows(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1,
                        frame::LABEL_LO(l2) - 1, [&](int mu) { ++c[mu]; });
        }
      }
    });
    own.weight.assign(std::size_t(n), 0);
    for (int64_t a = 0; a < parts; ++a)
      for (int mu = 0; mu < n; ++mu) own.weight[std::size_t(mu)] += part[std::size_t(a) * std::size_t(n) + std::size_t(mu)];
    own.rows.clear();
  }
  const std::vector<int> rows = weighted_rows(own.weight, threads);
  const int owners = int(rows.size()) - 1;
  if (own.loads != q.ranges.loads() || own.rows != rows) {
    own.loads = q.ranges.loads();
    own.rows = rows;
    std::vector<int> owner_of(static_cast<std::size_t>(n));
    for (int o = 0; o < owners; ++o)
      for (int mu = rows[std::size_t(o)]; mu < rows[std::size_t(o) + 1]; ++mu) owner_of[std::size_t(mu)] = o;
    // Per record and owner a mask, then per owner the records whose mask is
    // not empty with their masks packed in record order.
    std::vector<uint64_t> all(std::size_t(nrec) * std::size_t(owners) * MASKWORDS, 0);
    rt::parallel_for(nrec, [&](int64_t k) {
      const frame::TWO_RECORD& r = h[k];
      uint64_t* m = all.data() + std::size_t(k) * std::size_t(owners) * MASKWORDS;
      for (int e = 0; e < r.COUNT; ++e) {
        const int32_t l1 = r.LAB[2 * std::size_t(e)], l2 = r.LAB[2 * std::size_t(e) + 1];
        integral_rows(frame::LABEL_HI(l1) - 1, frame::LABEL_LO(l1) - 1, frame::LABEL_HI(l2) - 1,
                      frame::LABEL_LO(l2) - 1, [&](int mu) {
                        m[std::size_t(owner_of[std::size_t(mu)]) * MASKWORDS + std::size_t(e / 64)] |= uint64_t(1) << (e % 64);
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
  rt::parallel_for(owners, [&](int64_t o) {
    mfn(h, own.mask[std::size_t(o)].data(), own.list[std::size_t(o)].data(),
        int64_t(own.list[std::size_t(o)].size()), hf, P, W, rows[std::size_t(o)], rows[std::size_t(o) + 1]);
  });
}

}  // namespace

void SCAMBIO_N(QSTATE& q, std::span<const double> P, std::span<double> W, int nd) {
  const double hf = q.opt.HFEXCHANGE;
  const BatchFn fn = BATCHES[nd - 1];
  if (q.N() > 0 && q.ranges.open(q.ints.names(), q.N(), true)) {
    from_memory(q, P.data(), W.data(), fn, MASKED[nd - 1], hf);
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
