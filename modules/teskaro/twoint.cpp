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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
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

// Positions of the loop order per chunk; chunks are scanned in parallel and
// handed on in order, so their size does not change the file.
constexpr int64_t CHUNK = int64_t(1) << 14;

// The kept integrals, in loop order, into records, as the batches of 4096
// unique quartets hand them on: a MAXREC stop comes at the integral that
// fills record MAXREC, and the counts then take in the rest of its batch
// (computed before it was written) and the quartet that opened the next.
struct RecordStream {
  frame::INTEGRAL_FILE& f;
  frame::TWO_RECORD& rec;
  TwoCounts& cnt;
  int64_t maxrec;
  int nrec = 0;
  int64_t unique = 0, kept = 0;  // of this run
  bool stopping = false, done = false;
  int64_t limit = 0;  // stopping: the first unique quartet past the stop's batch

  // Takes the chunk; true once nothing more is needed.
  bool put(const Chunk& c) {
    if (done) return true;
    int64_t e = 0;
    if (!stopping) {
      while (e < c.kept) {
        const int64_t m = std::min<int64_t>(RECLEN - nrec, c.kept - e);
        std::copy_n(c.lab.data() + 2 * e, 2 * m, rec.LAB.data() + 2 * nrec);
        std::copy_n(c.val.data() + e, m, rec.VAL.data() + nrec);
        nrec += int(m);
        e += m;
        if (nrec == RECLEN) {
          f.write_two(rec);
          ++cnt.records;
          nrec = 0;
          if (cnt.records >= maxrec) {
            stopping = true;
            limit = ((unique + c.ord[std::size_t(e - 1)]) / RECLEN + 1) * RECLEN;
            break;
          }
        }
      }
      kept += e;
      if (!stopping) {
        unique += c.unique;
        return false;
      }
    }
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
  const int64_t group = 2 * int64_t(omp_get_max_threads());
  std::vector<Chunk> chunks(std::size_t(2 * group));
  for (Chunk& c : chunks) {
    c.lab.resize(2 * std::size_t(CHUNK));
    c.val.resize(std::size_t(CHUNK));
    c.ord.resize(std::size_t(CHUNK));
  }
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
#pragma omp for schedule(dynamic, 1)
      for (int64_t p = npairs - 1; p >= 0; --p) {
        const ShellPair& bra = ss.pairs[std::size_t(p)];
        const bool bra_in = pair_in[std::size_t(p)] != 0;
        const int64_t nq =
            bra_in ? p + 1 : int64_t(std::upper_bound(pairs_in.begin(), pairs_in.end(), p) - pairs_in.begin());
        for (int64_t r = 0; r < nq; ++r) {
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
      }
    }
    const double tw2 = omp_get_wtime();
    cnt.blocks += blocks;
    cnt.screened += screened;
    cnt.block_seconds += seconds;
    cnt.block_integrals += integrals;
    // The unique quartets of a chunk of slots [s0, s1), cut off and
    // labelled.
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
    // Thread 0 hands on the chunks of one group while the others scan the
    // next, into the other half of the chunk buffers.  In the last window
    // each scanned chunk gives its pages back, on the thread that scanned
    // it, rather than all at once when the window is freed.
    const int64_t nchunks = (npos + CHUNK - 1) / CHUNK, ngroups = (nchunks + group - 1) / group;
    const bool last = end == total;
    bool stopped = false, stop[2] = {false, false};  // stop[g % 2]: set by thread 0 in round g
    double serial = 0.0;
    std::exception_ptr error;
#pragma omp parallel
    {
      for (int64_t g = 0; g <= ngroups; ++g) {
        if (omp_get_thread_num() == 0 && g > 0 && !stopped) {
          const double ts = omp_get_wtime();
          const Chunk* buf = &chunks[std::size_t(((g - 1) % 2) * group)];
          try {
            for (int64_t c = (g - 1) * group; c < std::min(nchunks, g * group) && !stopped; ++c)
              stopped = stream.put(buf[c - (g - 1) * group]);
          } catch (...) {  // a failed write: a fatal stop, raised after the team
            error = std::current_exception();
            stopped = true;
          }
          stop[g % 2] = stopped;
          serial += omp_get_wtime() - ts;
        }
        if (g < ngroups) {
          Chunk* buf = &chunks[std::size_t((g % 2) * group)];
#pragma omp for schedule(dynamic, 1) nowait
          for (int64_t c = g * group; c < std::min(nchunks, (g + 1) * group); ++c) {
            const int64_t s0 = c * CHUNK, s1 = std::min(npos, (c + 1) * CHUNK);
            scan(buf[c - g * group], s0, s1);
            if (last) {
              give_back(v + s0, v + s1);
              if (nops > 1) give_back(w + s0, w + s1);
            }
          }
        }
#pragma omp barrier
        if (stop[g % 2]) break;
      }
    }
    if (error) std::rethrow_exception(error);
    if (stopped) return true;
    if (timed)
      std::fprintf(stderr, "window %d..%d: walk %.3f s, blocks %.3f s, writing %.3f s (%.3f s serial)\n", i0, i1,
                   tw1 - tw0, tw2 - tw1, omp_get_wtime() - tw2, serial);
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
