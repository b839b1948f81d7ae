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
[[gnu::always_inline]] inline void exchange_terms(const frame::TWO_RECORD& rec, int count, double hf, const double* P,
                                                  double* W, int lo, int hi) {
  for (int m = 0; m < count; ++m) {
    const int32_t l1 = rec.LAB[2 * std::size_t(m)], l2 = rec.LAB[2 * std::size_t(m) + 1];
    const int i = frame::LABEL_HI(l1) - 1, j = frame::LABEL_LO(l1) - 1;
    const int k = frame::LABEL_HI(l2) - 1, l = frame::LABEL_LO(l2) - 1;
    // i is the largest index: an integral whose indices all lie outside
    // the rows has nothing for them.
    if (OWN && (i < lo || std::min(j, l) >= hi)) continue;
    const double v = hf * rec.VAL[std::size_t(m)];
    // Arrangement (mu nu | lam sig) adds to W(mu, lam) when mu >= lam;
    // P(nu, sig) read antisymmetrically: (-v) p is v (-p) exactly.
    auto add = [&](int mu, int nu, int lam, int sig) {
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

}  // namespace

void SCAMBIO_N(QSTATE& q, std::span<const double> P, std::span<double> W, int nd) {
  const double hf = q.opt.HFEXCHANGE;
  std::vector<frame::TWO_RECORD>& recs = q.recs;
  if (recs.empty()) recs.resize(RING * BATCH);
  const BatchFn fn = BATCHES[nd - 1];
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
