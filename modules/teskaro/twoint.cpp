// TWOINT: the symmetry-unique two-electron integrals, in batches of 4096
// quartets and records of 4096 integrals.
//
// Of each set of quartets that the operations map onto one another through
// the representatives of their functions, the quartet with the greatest key
// is kept; its weight is the number of operations that map its key onto
// itself, and the value on file is the integral divided by it, so that a
// reader summing the images over all operations gets each integral once.
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/teskaro/intdrv.h"
#include "modules/teskaro/twoe_shell.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

constexpr int RECLEN = frame::INT_RECLEN;

// Primitive pairs held at most in the table of TWOINT (96 bytes each, about
// 50 MB: some 1000 primitives); past it the kernels make them as needed.
constexpr int64_t MAX_PAIR_DATA = int64_t(1) << 19;
// Pairs with their axis lists as well (168 bytes more each, about 22 MB);
// past it SPDINT and SPFINT make the lists per call.
constexpr int64_t MAX_PAIR_LISTS = int64_t(1) << 17;

// The quartets of one batch and their value slots.
struct Batch {
  int n = 0;
  int32_t l1[RECLEN], l2[RECLEN];
  int32_t weight[RECLEN];
  double value[RECLEN];
};

struct TwoBuffers {
  Batch batch;
  frame::TWO_RECORD rec;  // the record being filled (and the one read in a restart)
};

TwoBuffers& module_buffers() {
  static TwoBuffers b;
  return b;
}

[[noreturn]] void file_complete() {
  out("\n IL FILE E' COMPLETO, RESTART NON POSSIBILE\n");
  frame::ARRESTO();
}

// The integrals of the batch, compacted to those at or above the cut-off;
// returns their number.
int TWOBATCH(const IntBasis& b, const TwoeData& d, double cutcon, Batch& bt) {
  int kept = 0;
  for (int q = 0; q < bt.n; ++q) {
    const int32_t l1 = bt.l1[q], l2 = bt.l2[q];
    const Quartet qu{b.fn(frame::LABEL_HI(l1)), b.fn(frame::LABEL_LO(l1)), b.fn(frame::LABEL_HI(l2)),
                     b.fn(frame::LABEL_LO(l2))};
    double v = 0.0;
    v += TWOE_INTEGRAL(d, qu);
    v /= bt.weight[q];
    if (std::fabs(v) >= cutcon) {
      bt.l1[kept] = l1;
      bt.l2[kept] = l2;
      bt.value[kept++] = v;
    }
  }
  return kept;
}

// Place of each function quartet in the loop order: the quartets of
// function i start at first(i); within (i j), those of k < i come first.
struct LoopPlace {
  std::vector<int64_t> start;  // by i, 1..n + 1
  explicit LoopPlace(int n) : start(std::size_t(n) + 2, 0) {
    for (int i = 1; i <= n + 1; ++i) {
      const int64_t t = int64_t(i - 1) * (i - 2) / 2;
      start[std::size_t(i)] = i == 1 ? 0 : start[std::size_t(i - 1)] + int64_t(i - 1) * t + int64_t(i - 1) * i / 2;
    }
  }
  int64_t operator()(int i, int j, int k, int l) const {
    const int64_t t = int64_t(i) * (i - 1) / 2;
    return start[std::size_t(i)] + int64_t(j - 1) * t + int64_t(j - 1) * j / 2 +
           (k < i ? int64_t(k) * (k - 1) / 2 : t) + l - 1;
  }
};

// The quartet after (i j | k l) in loop order; i = n + 1 past the last.
void next_quartet(int& i, int& j, int& k, int& l) {
  const int lmax = k < i ? k : j;
  if (l < lmax) {
    ++l;
  } else if (k < i) {
    ++k;
    l = 1;
  } else if (j < i) {
    ++j;
    k = l = 1;
  } else {
    ++i;
    j = k = l = 1;
  }
}

// The quartet at place pos of the loop order (inverse of LoopPlace).
void quartet_at(const LoopPlace& place, int n, int64_t pos, int& i, int& j, int& k, int& l) {
  i = int(std::upper_bound(place.start.begin() + 1, place.start.begin() + n + 1, pos) - place.start.begin()) - 1;
  int64_t r = pos - place.start[std::size_t(i)];
  const int64_t t = int64_t(i) * (i - 1) / 2;
  j = 1;
  while (j < i && r >= t + j) r -= t + j++;
  if (r < t) {
    k = 1;
    while (int64_t(k) * (k + 1) / 2 <= r) ++k;
    l = int(r - int64_t(k) * (k - 1) / 2) + 1;
  } else {
    k = i;
    l = int(r - t) + 1;
  }
}

// Returns the whole pages inside [p, e) to the system; they read as zeros
// if touched again.
template <class T>
void give_back(T* p, T* e) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
  const uintptr_t b = reinterpret_cast<uintptr_t>(e) & ~(page - 1);
  if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

// The kept integrals of a stretch of the loop order, in order.
struct Chunk {
  std::vector<int32_t> lab;   // two label words each
  std::vector<double> val;
  std::vector<uint32_t> ord;  // its place among the stretch's unique quartets
  int64_t kept = 0, unique = 0;
};

// Positions of the loop order per chunk: the unit of the counting pass and
// of the searches of the writing one, so its size does not change the file.
constexpr int64_t CHUNK = int64_t(1) << 14;

// The two-electron records of a window are laid out before they are
// written: the kept integrals of each chunk are counted on any thread once
// its slots are final, the counts place every record, and any thread then
// builds TASK_RECORDS whole records at a time and writes them at their
// offsets.
constexpr std::size_t REC_FRAMED = frame::INTEGRAL_RANGES::FRAMED;
constexpr std::size_t REC_PAYLOAD = frame::INTEGRAL_RANGES::PAYLOAD;
constexpr int64_t TASK_RECORDS = 16;  // 1 MB a thread

// A task of the blocks: bra pair bra against its kets r0 .. r1 - 1; no
// quartet of its blocks has a function below floor_i.
struct BlockTask {
  int64_t bra, r0, r1;
  int floor_i;
};
constexpr int64_t KET_TASK = 256;

// The kept integrals, in loop order, into records, as the batches of 4096
// unique quartets hand them on: a MAXREC stop comes at the integral that
// fills record MAXREC, and the counts then take in the rest of its batch
// (computed before it was written) and the quartet that opened the next.
struct RecordStream {
  frame::INTEGRAL_FILE& f;
  frame::TWO_RECORD& rec;  // the open record: its first nrec entries
  TwoCounts& cnt;
  int64_t maxrec;
  int nrec = 0;
  int64_t unique = 0, kept = 0;  // of this run
  bool stopping = false, done = false;
  int64_t limit = 0;  // stopping: the first unique quartet past the stop's batch

  // Entries that still go to records before record MAXREC is full.
  int64_t room() const { return (maxrec - cnt.records) * RECLEN - nrec; }

  // Chunk c, whose entry e - 1 filled record MAXREC, starts the stop.
  bool stop_at(const Chunk& c, int64_t e) {
    stopping = true;
    kept += e;
    limit = ((unique + c.ord[std::size_t(e - 1)]) / RECLEN + 1) * RECLEN;
    return count_after_stop(c, e);
  }
  // After the stop, from entry e of chunk c on: what the counts take in;
  // true once nothing more is needed.
  bool count_after_stop(const Chunk& c, int64_t e) {
    while (e < c.kept && unique + c.ord[std::size_t(e)] < limit) ++e, ++kept;
    if (unique + c.unique > limit) {
      unique = limit + 1;
      done = true;
      return true;
    }
    unique += c.unique;
    return false;
  }

  // After the last quartet: the end entry, and zeros after it so that every
  // run writes the same bytes; false when a MAXREC stop came first.
  bool finish() {
    cnt.unique += unique;
    cnt.kept += kept;
    if (stopping) return false;
    for (int q = nrec; q < RECLEN; ++q) {
      rec.LAB[2 * std::size_t(q)] = rec.LAB[2 * std::size_t(q) + 1] = 0;
      rec.VAL[std::size_t(q)] = 0.0;
    }
    f.write_two(rec);
    ++cnt.records;
    return true;
  }
};

// Whole pages inside [p, e) given back on every thread, a few megabytes a
// call (each call interrupts the other threads once).
template <class T>
void give_back_all(T* p, T* e) {
  constexpr int64_t SPAN = int64_t(8) << 20;
  const int64_t bytes = int64_t(e - p) * int64_t(sizeof(T));
  const int64_t n = (bytes + SPAN - 1) / SPAN;
  char* b = reinterpret_cast<char*>(p);
#pragma omp parallel for schedule(dynamic, 1)
  for (int64_t k = 0; k < n; ++k) give_back(b + k * SPAN, b + std::min(bytes, (k + 1) * SPAN));
}

// The quartets of the walk from (si sj | sk sl) on, by shell-quartet blocks.
// The loop order is taken in windows of whole functions i, as many as
// window_bytes holds (a value and a weight per quartet of the loop), or of
// a stretch of one function's quartets where that one does not fit: the
// walk marks the unique quartets of the window and their weights (in
// parallel over i, each i its own slots), every shell quartet holding one
// of them is computed once (on every thread, each block into its own
// quartets' slots; a block skipped by its Schwarz bound puts zeros there),
// and the window's unique quartets are cut off and labelled in chunks on
// every thread and handed to the stream in loop order.  A block spanning
// windows is computed in each.  Returns true when the stream stopped.
template <class Walk>
bool TWOSHELLS(const ShellSet& ss, const TwoeData& d, const TwoSettings& set, Walk& walk, int nops,
               int si, int sj, int sk, int sl, int n, TwoCounts& cnt, RecordStream& stream) {
  const LoopPlace place(n);
  // Timing of the kernels as the loop calls them, for the benchmark.
  const bool timed = std::getenv("KARVO_TWOINT_STATS") != nullptr;
  const int64_t budget = std::max<int64_t>(set.window_bytes / int64_t(sizeof(double) + sizeof(uint16_t)), 1);
  const int ns = int(ss.shells.size());
  std::vector<int> fn_lo(static_cast<std::size_t>(ns)), fn_hi(static_cast<std::size_t>(ns));
  for (int x = 0; x < ns; ++x) {
    const Shell& sh = ss.shells[std::size_t(x)];
    fn_lo[std::size_t(x)] = sh.fn[0].num;
    fn_hi[std::size_t(x)] = sh.fn[0].num;
    for (int c = 1; c < sh.ncomp; ++c) {
      fn_lo[std::size_t(x)] = std::min(fn_lo[std::size_t(x)], sh.fn[c].num);
      fn_hi[std::size_t(x)] = std::max(fn_hi[std::size_t(x)], sh.fn[c].num);
    }
  }
  const int64_t npairs = int64_t(ss.pairs.size());
  // Not zeroed: every unique slot of a window is written by its block, and
  // the weights of each i are cleared by the thread that walks it.
  std::unique_ptr<double[]> val;
  std::unique_ptr<uint16_t[]> wt;
  int64_t cap = 0;
  // The chunk scanned whole where a MAXREC stop counts, the counts and
  // places of the chunks of a window, and each thread's records being built
  // (laid 4 bytes past an 8-byte boundary, so that the labels and values
  // after each record's head marker are aligned).
  Chunk sc;
  sc.lab.resize(2 * std::size_t(CHUNK));
  sc.val.resize(std::size_t(CHUNK));
  sc.ord.resize(std::size_t(CHUNK));
  std::vector<int64_t> ck, cu, pre;
  const int nthreads = std::max(1, omp_get_max_threads());
  const std::size_t task_bytes = std::size_t(TASK_RECORDS) * REC_FRAMED;
  std::unique_ptr<unsigned char[]> task_area(new unsigned char[std::size_t(nthreads) * (task_bytes + 64) + 64]);
  auto task_buffer = [&](int t) {
    const uintptr_t a = (reinterpret_cast<uintptr_t>(task_area.get()) + 63) & ~uintptr_t(63);
    return reinterpret_cast<unsigned char*>(a) + std::size_t(t) * (task_bytes + 64) + 4;
  };
  const int npieces = stream.f.bifiles();
  std::vector<int64_t> piece_at(static_cast<std::size_t>(npieces));
  std::vector<char> begun(static_cast<std::size_t>(npieces));
  std::vector<BlockTask> tasks;
  std::vector<int> floor_from;
  std::unique_ptr<std::atomic<uint8_t>[]> task_done, chunk_counted;
  // A window is whole functions from its first quartet on while they fit,
  // else the stretch of one function's quartets that fits: a function's
  // quartets grow as n^3 and may far outgrow the memory.
  const int64_t total = place.start[std::size_t(n) + 1];
  std::vector<char> in_window(static_cast<std::size_t>(ns)), pair_in(static_cast<std::size_t>(npairs));
  std::vector<int64_t> pairs_in;  // the pairs of a shell in the window, in order
  for (int64_t at = si <= n ? place(si, sj, sk, sl) : total; at < total;) {
    int i0, wj, wk, wl;
    quartet_at(place, n, at, i0, wj, wk, wl);
    int i1 = i0;
    int64_t end = std::min(place.start[std::size_t(i0) + 1], at + budget);
    if (end == place.start[std::size_t(i0) + 1])
      while (i1 < n && place.start[std::size_t(i1) + 2] - at <= budget) end = place.start[std::size_t(++i1) + 1];
    const int64_t npos = end - at;
    const double tw0 = omp_get_wtime();
    const int64_t base = at;
    // A block holds a quartet of the window only if one of its shells has
    // a function of i0..i1 (the quartet's i is one of its four functions).
    for (int x = 0; x < ns; ++x) {
      const Shell& sh = ss.shells[std::size_t(x)];
      bool in = false;
      for (int c = 0; c < sh.ncomp; ++c) in = in || (sh.fn[c].num >= i0 && sh.fn[c].num <= i1);
      in_window[std::size_t(x)] = in;
    }
    pairs_in.clear();
    for (int64_t p = 0; p < npairs; ++p) {
      const ShellPair& sp = ss.pairs[std::size_t(p)];
      pair_in[std::size_t(p)] = in_window[std::size_t(sp.a)] || in_window[std::size_t(sp.b)];
      if (pair_in[std::size_t(p)]) pairs_in.push_back(p);
    }
    if (npos > cap) {
      cap = npos;
      val.reset();
      wt.reset();
      val.reset(new double[std::size_t(cap)]);
      if (nops > 1) wt.reset(new uint16_t[std::size_t(cap)]);
    }
    double* const v = val.get();
    uint16_t* const w = wt.get();
    // In C1 every quartet of the window is unique, of weight 1.
    auto unique_at = [&](int64_t slot) { return nops == 1 || w[slot] != 0; };
    if (nops > 1) {
#pragma omp parallel for schedule(dynamic, 1)
      for (int i = i1; i >= i0; --i) {
        const int64_t lo = std::max(place.start[std::size_t(i)], at), hi = std::min(place.start[std::size_t(i) + 1], end);
        std::fill(w + (lo - base), w + (hi - base), uint16_t(0));
        int a0, b0, c0, e0;
        quartet_at(place, n, lo, a0, b0, c0, e0);
        walk(i, b0, c0, e0, i, [&](int a, int b, int c, int e, int weight) {
          const int64_t slot = place(a, b, c, e) - base;
          if (slot >= npos) return true;
          w[slot] = uint16_t(weight);
          return false;
        });
      }
    }
    const double tw1 = omp_get_wtime();
    // The blocks go by tasks of one bra pair and up to KET_TASK kets, in
    // pair order; task t holds no quartet of a function below its floor,
    // so once every task before t is done, the slots below the lowest floor
    // from t on are final, and their records can be laid out and written
    // while the other blocks are computed.
    tasks.clear();
    for (int64_t p = 0; p < npairs; ++p) {
      const bool bra_in = pair_in[std::size_t(p)] != 0;
      const int64_t nq =
          bra_in ? p + 1 : int64_t(std::upper_bound(pairs_in.begin(), pairs_in.end(), p) - pairs_in.begin());
      const ShellPair& bra = ss.pairs[std::size_t(p)];
      const int floor_i = std::max(fn_lo[std::size_t(bra.a)], fn_lo[std::size_t(bra.b)]);
      for (int64_t r = 0; r < nq; r += KET_TASK) tasks.push_back({p, r, std::min(nq, r + KET_TASK), floor_i});
    }
    const int64_t ntask = int64_t(tasks.size());
    floor_from.assign(std::size_t(ntask) + 1, n + 1);
    for (int64_t t = ntask - 1; t >= 0; --t)
      floor_from[std::size_t(t)] = std::min(floor_from[std::size_t(t) + 1], tasks[std::size_t(t)].floor_i);
    task_done.reset(new std::atomic<uint8_t>[std::size_t(std::max<int64_t>(ntask, 1))]);
    for (int64_t t = 0; t < ntask; ++t) task_done[std::size_t(t)].store(0, std::memory_order_relaxed);

    // The records of the window.  Entry q of the stream: the open record's
    // first nrec0, then the window's kept integrals in loop order; record r
    // (from 0) of the window holds entries [r RECLEN, (r + 1) RECLEN) and
    // goes to piece (last + 1 + r) mod n, as record r / n of the window on
    // it.  One thread at a time (the planner) counts the kept integrals of
    // the chunks whose slots are final and places them; every thread builds
    // and writes the records so placed, TASK_RECORDS at a time.
    const int64_t nchunks = (npos + CHUNK - 1) / CHUNK;
    const bool last = end == total;
    const bool counting_only = stream.stopping;  // after a stop in an earlier window
    ck.assign(std::size_t(nchunks), 0);
    cu.assign(std::size_t(nchunks), 0);
    pre.assign(std::size_t(nchunks) + 1, 0);
    std::fill(begun.begin(), begun.end(), char(0));
    const int nrec0 = stream.nrec;
    const int64_t room0 = stream.room();
    const int np = npieces, last_piece = stream.f.last_piece();
    auto piece_of = [&](int64_t r) { return np == 1 ? 0 : int((last_piece + 1 + r) % np); };
    int64_t frontier = 0, counted = 0, take = 0, stop_chunk = -1, stop_e = 0, add_kept = 0, add_unique = 0;
    double plan_seconds = 0.0;
    std::atomic<int64_t> published{0}, ready{0}, next_rtask{0}, next_count{0}, final_chunks{0};
    chunk_counted.reset(new std::atomic<uint8_t>[std::size_t(std::max<int64_t>(nchunks, 1))]);
    for (int64_t c = 0; c < nchunks; ++c) chunk_counted[std::size_t(c)].store(0, std::memory_order_relaxed);
    std::atomic<bool> planned_all{counting_only}, planning{false}, quit{false};
    std::atomic<int> writers{0};
    std::atomic<int64_t> failed_at{INT64_MAX};
    int failed_errno = 0;
    std::mutex failing;
    std::exception_ptr error;
    const frame::TWO_RECORD& open = stream.rec;

    // Counts and places the chunks now final (planner only).
    auto plan = [&] {
      const double tp = omp_get_wtime();
      while (frontier < ntask && task_done[std::size_t(frontier)].load(std::memory_order_acquire)) ++frontier;
      const int fmin = floor_from[std::size_t(frontier)];
      const int64_t final_slots =
          fmin > n ? npos : std::clamp<int64_t>(place.start[std::size_t(fmin)] - base, 0, npos);
      final_chunks.store(final_slots >= npos ? nchunks : final_slots / CHUNK, std::memory_order_release);
      for (; counted < nchunks && stop_chunk < 0 && chunk_counted[std::size_t(counted)].load(std::memory_order_acquire);
           ++counted) {
        const int64_t kept = ck[std::size_t(counted)], u = cu[std::size_t(counted)];
        pre[std::size_t(counted)] = take;
        if (take + kept >= room0) {
          stop_chunk = counted;
          stop_e = room0 - take;
          take = room0;
        } else {
          take += kept;
          add_kept += kept;
          add_unique += u;
        }
      }
      const int64_t recs = (nrec0 + take) / RECLEN, was = ready.load(std::memory_order_relaxed);
      // A piece is begun (cut at its position) before its first record.
      for (int64_t r = was; r < std::min<int64_t>(recs, np); ++r) {
        const int pc = piece_of(r);
        if (!begun[std::size_t(pc)]) {
          piece_at[std::size_t(pc)] = stream.f.piece(pc).begin_positional();
          begun[std::size_t(pc)] = 1;
        }
      }
      published.store(counted, std::memory_order_release);
      ready.store(recs, std::memory_order_release);
      if (stop_chunk >= 0 || counted == nchunks) planned_all.store(true, std::memory_order_release);
      plan_seconds += omp_get_wtime() - tp;
    };
    // Entries [q0, q1) of the stream at lab (two words each) and val; only
    // entries placed already.
    auto fill = [&](int64_t q0, int64_t q1, int32_t* lab, double* val) {
      int64_t q = q0;
      for (; q < q1 && q < nrec0; ++q) {
        lab[2 * (q - q0)] = open.LAB[2 * std::size_t(q)];
        lab[2 * (q - q0) + 1] = open.LAB[2 * std::size_t(q) + 1];
        val[q - q0] = open.VAL[std::size_t(q)];
      }
      if (q >= q1) return;
      const int64_t x = q - nrec0, nused = published.load(std::memory_order_acquire);
      const int64_t c = int64_t(std::upper_bound(pre.begin(), pre.begin() + nused, x) - pre.begin()) - 1;
      int64_t skip = x - pre[std::size_t(c)];
      int i, j, k, l;
      quartet_at(place, n, base + c * CHUNK, i, j, k, l);
      for (int64_t s = c * CHUNK; q < q1; ++s, next_quartet(i, j, k, l)) {
        const int weight = nops == 1 ? 1 : w[s];
        if (weight == 0) continue;
        const double y = v[s] / weight;
        if (!(std::fabs(y) >= set.cutcon)) continue;
        if (skip > 0) {
          --skip;
          continue;
        }
        lab[2 * (q - q0)] = frame::INT_LABEL(i, j);
        lab[2 * (q - q0) + 1] = frame::INT_LABEL(k, l);
        val[q - q0] = y;
        ++q;
      }
    };
    // Records [r0, r0 + nr): built, those of one piece side by side, and
    // written with one pwrite a piece.  The first failure (by record) is
    // kept for after the team; tasks past it are passed over.
    auto write_records = [&](int64_t r0, int64_t nr) {
      if (r0 > failed_at.load(std::memory_order_relaxed)) return;
      unsigned char* buf = task_buffer(omp_get_thread_num());
      const int64_t groups = std::min<int64_t>(np, nr);
      // Record r0 + m goes to slot first(m % np) + m / np of the buffer.
      for (int64_t g = 0, slot0 = 0; g < groups; ++g) {
        for (int64_t m = g; m < nr; m += np) {
          unsigned char* rec = buf + std::size_t(slot0 + m / np) * REC_FRAMED;
          const int32_t marker = int32_t(REC_PAYLOAD);
          std::memcpy(rec, &marker, 4);
          std::memcpy(rec + 4 + REC_PAYLOAD, &marker, 4);
          fill((r0 + m) * RECLEN, (r0 + m + 1) * RECLEN, reinterpret_cast<int32_t*>(rec + 4),
               reinterpret_cast<double*>(rec + 4 + 2 * RECLEN * sizeof(int32_t)));
        }
        slot0 += (nr - g + np - 1) / np;
      }
      for (int64_t g = 0, slot0 = 0; g < groups; ++g) {
        const int64_t count = (nr - g + np - 1) / np, r = r0 + g;
        const int pc = piece_of(r);
        const int fd = stream.f.piece(pc).descriptor();
        const unsigned char* from = buf + std::size_t(slot0) * REC_FRAMED;
        slot0 += count;
        std::size_t left = std::size_t(count) * REC_FRAMED;
        off_t off = off_t(piece_at[std::size_t(pc)] + (r / np) * int64_t(REC_FRAMED));
        while (left > 0) {
          const ssize_t got = ::pwrite(fd, from, left, off);
          if (got < 0 && errno == EINTR) continue;
          if (got <= 0) {
            const int e = got < 0 ? errno : EIO;
            std::lock_guard<std::mutex> hold(failing);
            if (r < failed_at.load()) {
              failed_at.store(r);
              failed_errno = e;
            }
            break;
          }
          from += got;
          left -= std::size_t(got);
          off += got;
        }
      }
    };
    // The kept integrals and unique quartets of chunk c, by the test that
    // the writing makes.
    auto count_chunk = [&](int64_t c) {
      int64_t kept = 0, u = 0;
      for (int64_t s = c * CHUNK, s1 = std::min(npos, (c + 1) * CHUNK); s < s1; ++s) {
        const int weight = nops == 1 ? 1 : w[s];
        if (weight == 0) continue;
        ++u;
        kept += std::fabs(v[s] / weight) >= set.cutcon;
      }
      ck[std::size_t(c)] = kept;
      cu[std::size_t(c)] = u;
      chunk_counted[std::size_t(c)].store(1, std::memory_order_release);
    };
    // Plans when no other thread does, counts a final chunk, else takes a
    // record task that is ready: between block tasks (two writers at most,
    // the file taking one write at a time) or, with wait, until every
    // record is written.
    auto help = [&](bool wait) {
      for (;;) {
        if (quit.load(std::memory_order_relaxed)) return;
        if (!planned_all.load(std::memory_order_acquire) && !planning.exchange(true, std::memory_order_acquire)) {
          try {
            plan();
          } catch (...) {  // a fatal stop, raised after the team
            error = std::current_exception();
            quit.store(true);
          }
          planning.store(false, std::memory_order_release);
        }
        const bool all = planned_all.load(std::memory_order_acquire);
        if (!all) {
          int64_t c = next_count.load(std::memory_order_relaxed);
          if (c < final_chunks.load(std::memory_order_acquire) &&
              next_count.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
            count_chunk(c);
            continue;
          }
        }
        const int64_t rd = ready.load(std::memory_order_acquire);
        int64_t t = next_rtask.load(std::memory_order_relaxed);
        bool took = false;
        while (all ? t * TASK_RECORDS < rd : (t + 1) * TASK_RECORDS <= rd) {
          if (!wait && writers.load(std::memory_order_relaxed) >= 2) break;
          if (next_rtask.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel)) {
            writers.fetch_add(1, std::memory_order_relaxed);
            write_records(t * TASK_RECORDS, std::min(TASK_RECORDS, rd - t * TASK_RECORDS));
            writers.fetch_sub(1, std::memory_order_relaxed);
            took = true;
            break;
          }
        }
        if (took) continue;
        if (!wait || (all && next_rtask.load() * TASK_RECORDS >= rd)) return;
        std::this_thread::yield();
      }
    };

    int64_t blocks = 0, screened = 0;
    double seconds = 0.0, integrals = 0.0;
#pragma omp parallel reduction(+ : blocks, screened, seconds, integrals)
    {
      ShellScratch scratch(ss.lmax);
      std::vector<double> block(10000);
      // Calls f(slot, component index) for every component quartet of the
      // block that is a unique quartet of the window; stops when f does.
      auto each = [&](const ShellPair& bra, const ShellPair& ket, auto&& f) {
        const Shell& A = ss.shells[std::size_t(bra.a)];
        const Shell& B = ss.shells[std::size_t(bra.b)];
        const Shell& C = ss.shells[std::size_t(ket.a)];
        const Shell& D = ss.shells[std::size_t(ket.b)];
        int idx = 0;
        for (int ca = 0; ca < A.ncomp; ++ca)
          for (int cb = 0; cb < B.ncomp; ++cb)
            for (int cc = 0; cc < C.ncomp; ++cc)
              for (int cd = 0; cd < D.ncomp; ++cd, ++idx) {
                int i = A.fn[ca].num, j = B.fn[cb].num, k = C.fn[cc].num, l = D.fn[cd].num;
                if (i < j) std::swap(i, j);
                if (k < l) std::swap(k, l);
                if (k > i || (k == i && l > j)) {
                  std::swap(i, k);
                  std::swap(j, l);
                }
                if (i < i0 || i > i1) continue;
                const int64_t slot = place(i, j, k, l) - base;
                if (slot < 0 || slot >= npos || !unique_at(slot)) continue;
                if (f(slot, idx)) return;
              }
      };
#pragma omp for schedule(dynamic, 1) nowait
      for (int64_t t = 0; t < ntask; ++t) {
        const BlockTask& bt = tasks[std::size_t(t)];
        const int64_t p = bt.bra;
        const ShellPair& bra = ss.pairs[std::size_t(p)];
        const bool bra_in = pair_in[std::size_t(p)] != 0;
        for (int64_t r = bt.r0; r < bt.r1 && !quit.load(std::memory_order_relaxed); ++r) {
          const int64_t q = bra_in ? r : pairs_in[std::size_t(r)];
          const ShellPair& ket = ss.pairs[std::size_t(q)];
          const int lo = std::max(std::max(fn_lo[std::size_t(bra.a)], fn_lo[std::size_t(bra.b)]),
                                  std::max(fn_lo[std::size_t(ket.a)], fn_lo[std::size_t(ket.b)]));
          const int hi = std::max(std::max(fn_hi[std::size_t(bra.a)], fn_hi[std::size_t(bra.b)]),
                                  std::max(fn_hi[std::size_t(ket.a)], fn_hi[std::size_t(ket.b)]));
          if (hi < i0 || lo > i1) continue;
          bool need = false;
          each(bra, ket, [&](int64_t, int) { return need = true; });
          if (!need) continue;
          // |(ij|kl)| <= sqrt((ij|ij)(kl|kl)), and the value kept is the
          // integral over a weight of at least 1; the margin covers the
          // rounding of the factors.
          if (ss.schwarz[std::size_t(p)] * ss.schwarz[std::size_t(q)] * (1.0 + 1e-6) < set.cutcon) {
            ++screened;
            each(bra, ket, [&](int64_t slot, int) {
              v[slot] = 0.0;
              return false;
            });
            continue;
          }
          if (timed) {
            const double t0 = omp_get_wtime();
            SHELL_QUARTET(ss, d, bra, ket, scratch, block.data());
            seconds += omp_get_wtime() - t0;
            integrals += double(ss.shells[std::size_t(bra.a)].ncomp * ss.shells[std::size_t(bra.b)].ncomp *
                                ss.shells[std::size_t(ket.a)].ncomp * ss.shells[std::size_t(ket.b)].ncomp);
          } else {
            SHELL_QUARTET(ss, d, bra, ket, scratch, block.data());
          }
          ++blocks;
          each(bra, ket, [&](int64_t slot, int idx) {
            v[slot] = block[std::size_t(idx)];
            return false;
          });
        }
        task_done[std::size_t(t)].store(1, std::memory_order_release);
        help(false);
      }
      help(true);
    }
    const double tw2 = omp_get_wtime();
    cnt.blocks += blocks;
    cnt.screened += screened;
    cnt.block_seconds += seconds;
    cnt.block_integrals += integrals;
    if (error) std::rethrow_exception(error);
    if (const int64_t r = failed_at.load(); r != INT64_MAX)
      stream.f.piece(piece_of(r)).fail(std::string("write failed: ") + std::strerror(failed_errno));
    // The unique quartets of a chunk of slots [s0, s1), cut off and
    // labelled (where a stop counts).
    auto scan = [&](Chunk& ch, int64_t s0, int64_t s1) {
      int i, j, k, l;
      quartet_at(place, n, base + s0, i, j, k, l);
      int64_t kept = 0;
      uint32_t u = 0;
      for (int64_t s = s0; s < s1; ++s, next_quartet(i, j, k, l)) {
        const int weight = nops == 1 ? 1 : w[s];
        if (weight == 0) continue;
        const double x = v[s] / weight;
        if (std::fabs(x) >= set.cutcon) {
          ch.lab[2 * std::size_t(kept)] = frame::INT_LABEL(i, j);
          ch.lab[2 * std::size_t(kept) + 1] = frame::INT_LABEL(k, l);
          ch.val[std::size_t(kept)] = x;
          ch.ord[std::size_t(kept++)] = u;
        }
        ++u;
      }
      ch.kept = kept;
      ch.unique = u;
    };
    if (counting_only) {
      for (int64_t c = 0; c < nchunks; ++c) {
        scan(sc, c * CHUNK, std::min(npos, (c + 1) * CHUNK));
        if (stream.count_after_stop(sc, 0)) return true;
      }
      at = end;
      continue;
    }
    const double tw3 = omp_get_wtime();
    const int64_t nwrite = ready.load();
    for (int p = 0; p < np; ++p) {
      const int64_t first = np == 1 ? 0 : ((p - last_piece - 1) % np + np) % np;
      const int64_t recs = nwrite > first ? (nwrite - 1 - first) / np + 1 : 0;
      if (recs > 0) stream.f.piece(p).end_positional(piece_at[std::size_t(p)] + recs * int64_t(REC_FRAMED));
    }
    if (np > 1 && nwrite > 0) stream.f.set_last_piece(piece_of(nwrite - 1));
    cnt.records += nwrite;
    stream.kept += add_kept;
    stream.unique += add_unique;
    // What is left opens the next record.
    fill(nwrite * RECLEN, nrec0 + take, stream.rec.LAB.data(), stream.rec.VAL.data());
    stream.nrec = int(nrec0 + take - nwrite * RECLEN);
    if (stop_chunk >= 0) {
      scan(sc, stop_chunk * CHUNK, std::min(npos, (stop_chunk + 1) * CHUNK));
      bool done = stream.stop_at(sc, stop_e);
      for (int64_t c = stop_chunk + 1; c < nchunks && !done; ++c) {
        scan(sc, c * CHUNK, std::min(npos, (c + 1) * CHUNK));
        done = stream.count_after_stop(sc, 0);
      }
      if (done) return true;
    }
    // The last window's pages go back before the rest of the run.
    if (last) {
      give_back_all(v, v + npos);
      if (nops > 1) give_back_all(w, w + npos);
    }
    if (timed)
      std::fprintf(stderr,
                   "window %d..%d: walk %.3f s, blocks and records %.3f s (planning %.3f s), rest %.3f s\n", i0,
                   i1, tw1 - tw0, tw2 - tw1, plan_seconds, omp_get_wtime() - tw3);
    at = end;
  }
  return false;
}

}  // namespace

TwoCounts TWOINT(const SymMaps& m, const IntBasis& b, const TwoeData& d_in, Vec1<int32_t> off,
                 const TwoSettings& set, frame::INTEGRAL_FILE& f) {
  const int n = m.NBASIS, nops = m.NOPS;
  // The primitive pairs made once for the whole run, when they fit.
  std::vector<twoe::PrimPair> pairs;
  std::vector<double> lists;
  TwoeData d = d_in;
  const int np = b.prim.n;
  const int64_t npair = int64_t(np) * (np + 1) / 2;
  if (d.pairs == nullptr && np > 0 && npair <= MAX_PAIR_DATA) {
    std::vector<int> row_centre(std::size_t(np), 0), row_type(std::size_t(np), 1);
    for (int fn = 1; fn <= b.NBASIS; ++fn) {
      const BasisFn bf = b.fn(fn);
      for (int r = bf.first; r <= bf.last; ++r) {
        row_centre[std::size_t(r - 1)] = bf.centre;
        row_type[std::size_t(r - 1)] = bf.type;
      }
    }
    pairs.resize(std::size_t(npair));
    PAIR_DATA(b.prim, row_centre.data(), pairs.data());
    d.pairs = pairs.data();
    if (d.lists == nullptr && npair <= MAX_PAIR_LISTS) {
      lists.resize(std::size_t(npair) * PAIR_LIST_LEN);
      PAIR_LISTS(b.prim, row_centre.data(), row_type.data(), pairs.data(), lists.data());
      d.lists = lists.data();
    }
  }
  for (int a = 1; a <= n; ++a) off(a) = int32_t(int64_t(a) * (a - 1) / 2);
  auto pr = [&](int a, int c) { return a >= c ? off(a) + c : off(c) + a; };

  TwoBuffers& buf = module_buffers();
  Batch& bt = buf.batch;
  frame::TWO_RECORD& rec = buf.rec;
  bt.n = 0;
  TwoCounts cnt;

  // Start point.
  int si = 1, sj = 1, sk = 1, sl = 1;
  if (set.restart > 0) {
    for (int64_t r = 0; r < set.restart; ++r) {
      f.read_two(rec);
      if (rec.END) file_complete();
      ++cnt.records;
      cnt.unique += RECLEN;
      cnt.kept += rec.COUNT;
    }
    const int32_t l1 = rec.LAB[2 * std::size_t(RECLEN - 1)], l2 = rec.LAB[2 * std::size_t(RECLEN - 1) + 1];
    si = frame::LABEL_HI(l1);
    sj = frame::LABEL_LO(l1);
    sk = frame::LABEL_HI(l2);
    sl = frame::LABEL_LO(l2);
    // Past the last quartet the file lacks only its end entry (the kept
    // integrals filled record MAXREC exactly): the walk below is empty and
    // writes it, so such a file can still be finished.
    next_quartet(si, sj, sk, sl);
  }

  // The record buffer; true once record MAXREC has been written.
  int nrec = 0;
  auto write_record = [&](bool test_maxrec) {
    f.write_two(rec);
    ++cnt.records;
    nrec = 0;
    return test_maxrec && cnt.records >= set.maxrec;
  };
  auto finish_batch = [&] {
    const int kept = TWOBATCH(b, d, set.cutcon, bt);
    bt.n = 0;
    cnt.kept += kept;
    for (int q = 0; q < kept; ++q) {
      rec.LAB[2 * std::size_t(nrec)] = bt.l1[q];
      rec.LAB[2 * std::size_t(nrec) + 1] = bt.l2[q];
      rec.VAL[std::size_t(nrec)] = bt.value[q];
      if (++nrec == RECLEN && write_record(true)) return true;
    }
    return false;
  };

  // Image tables by function, the operations of one function side by side:
  // REPMAP and BFMAP of function f under operation s at (f - 1) nops + s - 1.
  std::vector<int32_t> rep(std::size_t(n) * nops), img(std::size_t(n) * nops);
  bool reps_below = true;  // REPMAP(f, 1) <= f: the shortcuts below are exact
  for (int fn = 1; fn <= n; ++fn) {
    for (int s = 1; s <= nops; ++s) {
      rep[std::size_t(fn - 1) * nops + std::size_t(s - 1)] = m.REPMAP(fn, s);
      img[std::size_t(fn - 1) * nops + std::size_t(s - 1)] = m.BFMAP(fn, s);
    }
    reps_below = reps_below && m.REPMAP(fn, 1) <= fn;
  }
  // Per (i j): the representative pair index, the pair index of the plain
  // images (0 for a combination) and the sign of their product, under every
  // operation; per k: its representative and image.
  const std::size_t no = std::size_t(nops);

  // The symmetry-unique quartets from (si sj | sk sl) to the last of
  // function ilast, in loop order, with their weights: emit(i, j, k, l, w)
  // returns true to stop the walk.  Walks of different i may run at once.
  auto walk = [&](int si, int sj, int sk, int sl, int ilast, auto&& emit) {
  std::vector<int32_t> rij(no), aij(no), sij(no), rk(no), bk(no);
  bool stopped = false;
  int j0 = sj, k0 = sk, l0 = sl;
  for (int i = si; i <= ilast && !stopped; ++i) {
    const int jstart = j0;
    j0 = 1;
    const int32_t* repi = &rep[std::size_t(i - 1) * nops];
    if (reps_below && nops > 1 && repi[0] == i) {
      bool up = false;
      for (int s = 1; s < nops && !up; ++s) up = repi[s] > i;
      if (up) {
        k0 = l0 = 1;
        continue;
      }
    }
    for (int j = jstart; j <= i && !stopped; ++j) {
      const int kstart = k0;
      k0 = 1;
      const int32_t pij = pr(i, j);
      if (nops > 1) {
        const int32_t* repj = &rep[std::size_t(j - 1) * nops];
        const int32_t* imi = &img[std::size_t(i - 1) * nops];
        const int32_t* imj = &img[std::size_t(j - 1) * nops];
        bool up = false;
        for (int s = 0; s < nops; ++s) {
          rij[s] = pr(repi[s], repj[s]);
          up = up || rij[s] > rij[0];
          const int gi = imi[s], gj = imj[s];
          aij[s] = (gi == 0 || gj == 0) ? 0 : pr(std::abs(gi), std::abs(gj));
          sij[s] = (gi < 0) != (gj < 0) ? -1 : 1;
        }
        if (reps_below && up && rij[0] == pij) {
          l0 = 1;
          continue;
        }
      }
      for (int k = kstart; k <= i && !stopped; ++k) {
        const int lstart = l0;
        l0 = 1;
        const int lmax = k < i ? k : j;
        if (nops > 1) {
          for (int s = 0; s < nops; ++s) {
            rk[s] = rep[std::size_t(k - 1) * nops + std::size_t(s)];
            bk[s] = img[std::size_t(k - 1) * nops + std::size_t(s)];
          }
        }
        for (int l = lstart; l <= lmax; ++l) {
          int weight = 1;
          if (nops > 1) {
            const int32_t* repl = &rep[std::size_t(l - 1) * nops];
            const int32_t* iml = &img[std::size_t(l - 1) * nops];
            const int32_t r0 = pr(rk[0], repl[0]);
            const int32_t key1 = std::max(rij[0], r0), key2 = std::min(rij[0], r0);
            const int32_t pkl = pr(k, l);
            weight = 0;
            for (int s = 0; s < nops; ++s) {
              const int32_t rkl = pr(rk[s], repl[s]);
              const int32_t hi = std::max(rij[s], rkl), lo = std::min(rij[s], rkl);
              if (hi > key1 || (hi == key1 && lo > key2)) {
                weight = 0;
                break;
              }
              if (hi != key1 || lo != key2) continue;
              const int gk = bk[s], gl = iml[s];
              if (aij[s] == 0 || gk == 0 || gl == 0) {
                ++weight;
                continue;
              }
              const int32_t akl = pr(std::abs(gk), std::abs(gl));
              const bool same_pairs = std::max(aij[s], akl) == pij && std::min(aij[s], akl) == pkl;
              const bool odd = (sij[s] < 0) != ((gk < 0) != (gl < 0));
              if (same_pairs && odd) {
                weight = 0;
                break;
              }
              ++weight;
            }
            if (weight == 0) continue;
          }
          if (emit(i, j, k, l, weight)) {
            stopped = true;
            break;
          }
        }
      }
    }
  }

  return stopped;
  };

  bool stopped = false;
  ShellSet shells;
  std::vector<BasisFn> fns;
  for (int fn = 1; fn <= n; ++fn) fns.push_back(b.fn(fn));
  if (set.shell_blocks) SHELL_SET(b.prim, fns.data(), n, d, shells, set.sp_sets);
  if (!shells.usable) {
    // One kernel call per function quartet.
    stopped = walk(si, sj, sk, sl, n, [&](int i, int j, int k, int l, int weight) {
      ++cnt.unique;
      if (bt.n == RECLEN && finish_batch()) return true;
      bt.l1[bt.n] = frame::INT_LABEL(i, j);
      bt.l2[bt.n] = frame::INT_LABEL(k, l);
      bt.weight[bt.n++] = weight;
      return false;
    });
  } else {
    RecordStream stream{f, rec, cnt, set.maxrec};
    stream.nrec = 0;
    TWOSHELLS(shells, d, set, walk, nops, si, sj, sk, sl, n, cnt, stream);
    cnt.complete = stream.finish();
  }

  if (!shells.usable && !stopped && !finish_batch()) {
    // The end entry, and zeros after it so that every run writes the same
    // bytes.
    for (int q = nrec; q < RECLEN; ++q) {
      rec.LAB[2 * std::size_t(q)] = rec.LAB[2 * std::size_t(q) + 1] = 0;
      rec.VAL[std::size_t(q)] = 0.0;
    }
    write_record(false);
    cnt.complete = true;
  }

  if (std::getenv("KARVO_TWOINT_STATS") != nullptr)
    std::fprintf(stderr, "TWOINT blocks %lld screened %lld shellpairs %lld usable %d kernel_seconds %.6f kernel_integrals %.0f\n",
                 (long long)cnt.blocks, (long long)cnt.screened, (long long)shells.pairs.size(), int(shells.usable),
                 cnt.block_seconds, cnt.block_integrals);
  out("\n NUMERO INTEGRALI UNICI=" + rt::fmt_i(cnt.unique, 15) + " \n NO. INTEGRALI > CUTOFF=" +
      rt::fmt_i(cnt.kept, 15) + " \n SCRITTI IN" + rt::fmt_i(cnt.records, 10) + " RECORDS. " +
      (cnt.complete ? "CALCOLO --> COMPLETO" : "CALCOLO NON COMPLETO") + "\n");
  return cnt;
}

}  // namespace karvo::teskaro
