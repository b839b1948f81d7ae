// The two half-transformations.  Each pass counts its input by pair, cuts
// the pairs into blocks that fit the free words (H), reads its input once
// per block, keeps the integrals of the block's pairs grouped by pair in the
// work areas and transforms the pairs of the block on every core, chunk by
// chunk: each pair's results go to its own slot and are written in pair
// order, so that the files do not depend on the thread count.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "modules/frame/finite.h"
#include "modules/frame/mofile.h"
#include "modules/norvath/norvath.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::norvath {

namespace {

using frame::out;

// Integrals of the results of one chunk, per pair.
constexpr int64_t kChunkEntries = int64_t(1) << 21;
constexpr int kChunkMaxPairs = 256;

struct BLOCK {
  int64_t first = 0, last = 0;  // pair indices, from 1
  int64_t count = 0;            // integrals placed
};

// Consecutive pairs within h integrals each (at least one pair a block).
std::vector<BLOCK> make_blocks(const std::vector<int64_t>& cnt, int64_t h) {
  std::vector<BLOCK> b;
  const int64_t np = int64_t(cnt.size());
  int64_t p = 0;
  while (p < np) {
    BLOCK blk;
    blk.first = p + 1;
    int64_t sum = cnt[std::size_t(p)];
    ++p;
    while (p < np && sum + cnt[std::size_t(p)] <= h) sum += cnt[std::size_t(p++)];
    blk.last = p;
    blk.count = sum;
    b.push_back(blk);
  }
  return b;
}

void pair_of(int64_t pq, int& p, int& q) {
  int64_t x = int64_t((std::sqrt(8.0 * double(pq)) + 1.0) / 2.0);
  while (x * (x - 1) / 2 >= pq) --x;
  while ((x + 1) * x / 2 < pq) ++x;
  p = int(x);
  q = int(pq - x * (x - 1) / 2);
}

constexpr int64_t pair_index(int64_t x, int64_t y) { return x * (x - 1) / 2 + y; }

void print_block(const char* what, const BLOCK& b) {
  out(std::string(" TRASFORMA ") + what + rt::fmt_i(b.first, 7) + " E" + rt::fmt_i(b.last, 7) + " PARI A" +
      rt::fmt_i(b.count, 13) + " INTS\n");
}

[[noreturn]] void restart_mismatch() {
  frame::ARRESTO(
      "IL RECORD DI RESTART (FORT.26) NON CORRISPONDE AI BLOCCHI DI QUESTO CALCOLO: "
      "ALTRO -memr, O ALTRO FILE DI INTEGRALI");
}

// The restart record against this run's blocks: the block it names and the
// integrals counted up to it.
int64_t check_restart(const RESTART_REC& r, const std::vector<BLOCK>& blocks) {
  if (int64_t(r.block) > int64_t(blocks.size())) restart_mismatch();
  int64_t sum = 0;
  for (int32_t b = 0; b < r.block; ++b) sum += blocks[std::size_t(b)].count;
  if (sum != r.count) restart_mismatch();
  return r.block;
}

// The memory of a pass: the fixed layout and the pass's tables, then H.
int64_t pass_memory(const STATE& st, int64_t tables, const char* who) {
  const int64_t needi = st.NEEDI_FIX + tables;
  const bool r = frame::PAROLE_LINES(st.NEEDR_FIX, frame::MEM.MAXREA, true);
  const bool i = frame::PAROLE_LINES(needi, frame::MEM.MAXINT, false);
  if (r || i) frame::ARRESTO();
  const int64_t n = st.CNT.NBASIS;
  const int64_t h = std::min(frame::MEM.MAXREA - (st.NEEDR_FIX - 1), frame::MEM.MAXINT - (needi - 1));
  if (h < n * (n + 1) / 2) {
    out("\n ERRORI IN " + std::string(who) + ": MEMORIA NON SUFFICIENTE\n");
    frame::ARRESTO();
  }
  return h;
}

// After a block: the output committed, then the restart record.
void commit_block(STATE& st, const std::vector<rt::UnitFile*>& outs, const RESTART_REC& r) {
  for (rt::UnitFile* u : outs) {
    u->commit();
    u->extend_in_place();  // later blocks are written in place, not copied
  }
  WRITE_RESTART(st, r);
}

struct WORK {
  std::vector<double> X, Y;  // n x NA, NA x NA
  std::vector<int> rows;     // touched rows of X
  std::vector<char> touched;
};

struct SLOT {
  std::vector<int32_t> w;  // two words an entry
  std::vector<double> v;
  std::vector<uint8_t> t;  // the type (second pass)
};

// X(a, :) += v C(b, :) and X(b, :) += v C(a, :) for a != b.
inline void add_row(WORK& ws, const double* C, int na, int a, int b, double v) {
  double* x = ws.X.data() + std::size_t(a - 1) * std::size_t(na);
  const double* c = C + std::size_t(b - 1) * std::size_t(na);
  if (!ws.touched[std::size_t(a - 1)]) {
    ws.touched[std::size_t(a - 1)] = 1;
    ws.rows.push_back(a - 1);
  }
  for (int k = 0; k < na; ++k) x[k] += v * c[k];
}

void clear_rows(WORK& ws, int na) {
  for (int p : ws.rows) {
    std::fill_n(ws.X.data() + std::size_t(p) * std::size_t(na), na, 0.0);
    ws.touched[std::size_t(p)] = 0;
  }
  ws.rows.clear();
}

// The first half-transformation's dense step for one (RS): Y(K, L) over the
// touched rows of X, K >= L.  Kept apart from the driver so the fuzz build
// can leave its arithmetic untraced.
void first_y(WORK& w, const double* C, int na) {
  // Y(K, L) = sum over P of C(P, K) X(P, L), K >= L.
  double* Y = w.Y.data();
  for (int k = 0; k < na; ++k) std::fill_n(Y + std::size_t(k) * std::size_t(na), k + 1, 0.0);
  // Four rows of X at a time: each row of Y is loaded once for four.
  const std::size_t nr = w.rows.size();
  std::size_t r0 = 0;
  for (; r0 + 4 <= nr; r0 += 4) {
    const double* c[4];
    const double* x[4];
    for (int t = 0; t < 4; ++t) {
      c[t] = C + std::size_t(w.rows[r0 + std::size_t(t)]) * std::size_t(na);
      x[t] = w.X.data() + std::size_t(w.rows[r0 + std::size_t(t)]) * std::size_t(na);
    }
    for (int k = 0; k < na; ++k) {
      const double a0 = c[0][k], a1 = c[1][k], a2 = c[2][k], a3 = c[3][k];
      double* y = Y + std::size_t(k) * std::size_t(na);
      for (int l = 0; l <= k; ++l) y[l] += a0 * x[0][l] + a1 * x[1][l] + a2 * x[2][l] + a3 * x[3][l];
    }
  }
  for (; r0 < nr; ++r0) {
    const double* c = C + std::size_t(w.rows[r0]) * std::size_t(na);
    const double* x = w.X.data() + std::size_t(w.rows[r0]) * std::size_t(na);
    for (int k = 0; k < na; ++k) {
      const double ck = c[k];
      double* y = Y + std::size_t(k) * std::size_t(na);
      for (int l = 0; l <= k; ++l) y[l] += ck * x[l];
    }
  }
}

// The second half-transformation's dense step for one (KL): Y(I, J) for the
// orbitals of the representations that the pair allows; K is 0 when the
// pair is not of the (IJ) <= (KL) range.
void second_y(WORK& w, const double* C, int na, double* Y, int ilo, int ihi, int K, int L, int t, const int* IRR,
              const std::vector<std::vector<int>>& of_irrep, const frame::MOLSYM& sym) {
  const bool kl_in = K != 0;
  const std::size_t nr = w.rows.size();
  std::size_t r0 = 0;
  for (; r0 + 4 <= nr; r0 += 4) {
    const double* c[4];
    const double* x[4];
    for (int u = 0; u < 4; ++u) {
      c[u] = C + std::size_t(w.rows[r0 + std::size_t(u)]) * std::size_t(na);
      x[u] = w.X.data() + std::size_t(w.rows[r0 + std::size_t(u)]) * std::size_t(na);
    }
    for (int I = ilo; I <= ihi; ++I) {
      const double a0 = c[0][I - 1], a1 = c[1][I - 1], a2 = c[2][I - 1], a3 = c[3][I - 1];
      const int jmax = kl_in && I == K ? L : I;
      const std::vector<int>& js = of_irrep[std::size_t(sym.IRPROD(t, IRR[I - 1]))];
      double* y = Y + std::size_t(I - 1) * std::size_t(na);
      for (int j : js) {
        if (j >= jmax) break;
        y[j] += a0 * x[0][j] + a1 * x[1][j] + a2 * x[2][j] + a3 * x[3][j];
      }
    }
  }
  for (; r0 < nr; ++r0) {
    const double* c = C + std::size_t(w.rows[r0]) * std::size_t(na);
    const double* x = w.X.data() + std::size_t(w.rows[r0]) * std::size_t(na);
    for (int I = ilo; I <= ihi; ++I) {
      const double ci = c[I - 1];
      const int jmax = kl_in && I == K ? L : I;
      const std::vector<int>& js = of_irrep[std::size_t(sym.IRPROD(t, IRR[I - 1]))];
      double* y = Y + std::size_t(I - 1) * std::size_t(na);
      for (int j : js) {
        if (j >= jmax) break;
        y[j] += ci * x[j];
      }
    }
  }
}

std::vector<WORK> workspaces(int n, int na) {
  std::vector<WORK> ws(static_cast<std::size_t>(rt::thread_count()));
  for (WORK& w : ws) {
    w.X.assign(std::size_t(n) * std::size_t(na), 0.0);
    w.Y.assign(std::size_t(na) * std::size_t(na), 0.0);
    w.rows.reserve(std::size_t(n));
    w.touched.assign(std::size_t(n), 0);
  }
  return ws;
}

int chunk_pairs(int64_t per_pair) {
  return int(std::clamp<int64_t>(kChunkEntries / std::max<int64_t>(per_pair, 1), 1, kChunkMaxPairs));
}

// The integral file from the start of its two-electron records.
void start_two(frame::INTEGRAL_FILE& f) {
  f.rewind();
  for (int k = 0; k < 3; ++k) f.skip_block();
  f.begin_two();
}

template <class F>
void each_ao(frame::INTEGRAL_FILE& f, frame::TWO_RECORD& rec, F&& fn) {
  start_two(f);
  for (;;) {
    const int cnt = f.read_two(rec);
    for (int m = 0; m < cnt; ++m) {
      const int32_t l1 = rec.LAB[std::size_t(2 * m)], l2 = rec.LAB[std::size_t(2 * m + 1)];
      fn(frame::LABEL_HI(l1), frame::LABEL_LO(l1), frame::LABEL_HI(l2), frame::LABEL_LO(l2), rec.VAL[std::size_t(m)]);
    }
    if (rec.END) return;
  }
}

// The scratch records in turn, from the first, up to the one with LAST = 1;
// each entry checked against NBASIS and the active orbitals.
template <class F>
void each_semi(STATE& st, frame::MO_RECORD& rec, F&& fn) {
  const std::vector<rt::UnitFile*>& semi = st.SEMI;
  for (rt::UnitFile* u : semi) u->rewind();
  const int n = st.CNT.NBASIS, na = st.ACT.NA;
  for (int64_t j = 0;; ++j) {
    rt::UnitFile& u = *semi[std::size_t(j % int64_t(semi.size()))];
    frame::MO_READ_RECORD(u, rec);
    for (int m = 0; m < rec.N; ++m) {
      const int32_t w1 = rec.W[std::size_t(2 * m)], w2 = rec.W[std::size_t(2 * m + 1)];
      const int r = w1 / 1024, s = w1 % 1024, k = w2 / 1024, l = w2 % 1024;
      if (w1 < 0 || w2 < 0 || r < 1 || r > n || s < 1 || s > r || k < 1 || k > na || l < 1 || l > k)
        frame::ARRESTO("INTEGRALE SEMITRASFORMATO CON INDICI FUORI INTERVALLO (FILE " + u.name() + ")");
      const double v = rec.V[std::size_t(m)];
      if (!std::isfinite(v)) frame::NONFINITE("INTEGRALE SEMITRASFORMATO (FILE " + u.name() + ")");
      fn(r, s, k, l, v);
    }
    if (rec.LAST == 1) return;
  }
}

}  // namespace

void PRISEM(frame::Frame& fr, STATE& st) {
  const int n = st.CNT.NBASIS, na = st.ACT.NA;
  const double eps = st.SET.EPSINT;
  const int64_t npair = int64_t(n) * (n + 1) / 2;
  out("\n PRIMA SEMITRASFORMAZIONE: (PQ|RS)->(KL|RS) \n");
  for (rt::UnitFile* u : st.SEMI) u->rewind();
  const int64_t h = pass_memory(st, n + npair, "PRISEM");

  frame::TWO_RECORD rec;
  std::vector<int64_t> cnt(std::size_t(npair), 0);
  int64_t total = 0;
  each_ao(st.INTS, rec, [&](int p, int q, int r, int s, double v) {
    // The cut of the first product would pass over a NaN without a word.
    if (!std::isfinite(v))
      frame::NONFINITE("INTEGRALE BIELETTRONICO AO (" + std::to_string(p) + "," + std::to_string(q) + "|" +
                       std::to_string(r) + "," + std::to_string(s) + ") DEL FILE DEGLI INTEGRALI");
    const int64_t pq = pair_index(p, q), rs = pair_index(r, s);
    ++cnt[std::size_t(rs - 1)];
    if (pq != rs) ++cnt[std::size_t(pq - 1)];
    ++total;
  });
  out(" NO. INTEGRALI  BIELETTRONICI BASE AO =" + rt::fmt_i(total, 13) + "\n");
  const std::vector<BLOCK> blocks = make_blocks(cnt, h);

  frame::MO_WRITER wr(st.SEMI);
  int64_t start = 0, done = 0;
  if (st.SET.RESTART) {
    start = check_restart(st.RST, blocks);
    done = st.RST.count;
    for (int64_t j = 0; j < st.RST.records; ++j) st.SEMI[std::size_t(j % int64_t(st.SEMI.size()))]->skip(1);
    for (rt::UnitFile* u : st.SEMI) u->extend_in_place();
    wr.set_records(st.RST.records);
  }

  double* val = fr.real().data() + (st.NEEDR_FIX - 1);
  int32_t* lab = fr.integer().data() + (st.NEEDI_FIX - 1 + n + npair);
  const double* C = st.ACT.C.data();
  const int64_t per_pair = int64_t(na) * (na + 1) / 2;
  const int chunk = chunk_pairs(per_pair);
  std::vector<SLOT> slots(static_cast<std::size_t>(chunk));
  for (SLOT& s : slots) {
    s.w.reserve(std::size_t(2 * per_pair));
    s.v.reserve(std::size_t(per_pair));
  }
  std::vector<WORK> ws = workspaces(n, na);
  std::vector<int64_t> off;

  for (int64_t b = start; b < int64_t(blocks.size()); ++b) {
    const BLOCK& blk = blocks[std::size_t(b)];
    print_block("(PQ|RS) CON INDICE RS FRA", blk);
    const int64_t np = blk.last - blk.first + 1;
    off.assign(std::size_t(np + 1), 0);
    for (int64_t p = 0; p < np; ++p) off[std::size_t(p + 1)] = off[std::size_t(p)] + cnt[std::size_t(blk.first - 1 + p)];
    std::vector<int64_t> fill(off.begin(), off.end() - 1);
    each_ao(st.INTS, rec, [&](int p, int q, int r, int s, double v) {
      const int64_t pq = pair_index(p, q), rs = pair_index(r, s);
      if (rs >= blk.first && rs <= blk.last) {
        const int64_t at = fill[std::size_t(rs - blk.first)]++;
        val[at] = v;
        lab[at] = p * 1024 + q;
      }
      if (pq != rs && pq >= blk.first && pq <= blk.last) {
        const int64_t at = fill[std::size_t(pq - blk.first)]++;
        val[at] = v;
        lab[at] = r * 1024 + s;
      }
    });

    for (int64_t c0 = 0; c0 < np; c0 += chunk) {
      const int64_t nc = std::min<int64_t>(chunk, np - c0);
      rt::parallel_for(nc, [&](int64_t i) {
        WORK& w = ws[std::size_t(rt::thread_index())];
        SLOT& sl = slots[std::size_t(i)];
        sl.w.clear();
        sl.v.clear();
        const int64_t p = c0 + i, rs = blk.first + p;
        int R, S;
        pair_of(rs, R, S);
        for (int64_t e = off[std::size_t(p)]; e < off[std::size_t(p + 1)]; ++e) {
          const double v = val[e];
          if (!(std::fabs(v) > eps)) continue;
          const int a = lab[e] / 1024, bb = lab[e] % 1024;
          add_row(w, C, na, a, bb, v);
          if (a != bb) add_row(w, C, na, bb, a, v);
        }
        first_y(w, C, na);
        double* Y = w.Y.data();
        clear_rows(w, na);
        for (int k = 0; k < na; ++k) {
          const double* y = Y + std::size_t(k) * std::size_t(na);
          for (int l = 0; l <= k; ++l) {
            const double v = y[l];
            if (std::fabs(v) < eps) continue;
            if (!std::isfinite(v))
              frame::NONFINITE("INTEGRALE SEMITRASFORMATO (" + std::to_string(k + 1) + "," + std::to_string(l + 1) + "|" +
                               std::to_string(R) + "," + std::to_string(S) + ")");
            sl.w.push_back(R * 1024 + S);
            sl.w.push_back((k + 1) * 1024 + (l + 1));
            sl.v.push_back(v);
          }
        }
      });
      for (int64_t i = 0; i < nc; ++i) {
        const SLOT& sl = slots[std::size_t(i)];
        for (std::size_t e = 0; e < sl.v.size(); ++e) wr.put(sl.w[2 * e], sl.w[2 * e + 1], sl.v[e]);
      }
    }
    wr.end_block(b + 1 == int64_t(blocks.size()));
    done += blk.count;
    commit_block(st, st.SEMI, RESTART_REC{int32_t(b + 1), done, int32_t(wr.records())});
  }
  out(" NO. INT. BIELETTRONICI SEMITRASFORMATI =" + rt::fmt_i(wr.written(), 13) + "\n");
}

void SECSEM(frame::Frame& fr, STATE& st) {
  const int n = st.CNT.NBASIS, na = st.ACT.NA, noa = st.ACT.NOA;
  const double eps = st.SET.EPSINT;
  const bool ph = st.SET.PARTICLE_HOLE;
  const double G = double(st.CNT.NOPS);
  const int64_t nkl = int64_t(na) * (na + 1) / 2;
  const int64_t nmo = st.CNT.NMO;
  out("\n SECONDA SEMITRASFORMAZIONE: (KL|RS)->(KL|IJ)\n");
  rt::UnitFile& u24 = *st.u24;
  u24.rewind();
  const int64_t h = pass_memory(st, n + nmo * (nmo + 1) / 2, "SECSEM");

  frame::MO_RECORD rec;
  std::vector<int64_t> cnt(std::size_t(nkl), 0);
  each_semi(st, rec, [&](int, int, int k, int l, double) { ++cnt[std::size_t(pair_index(k, l) - 1)]; });
  const std::vector<BLOCK> blocks = make_blocks(cnt, h);

  frame::MO_WRITER wr({&u24});
  int64_t start = 0, done = 0;
  const bool restart = st.SET.RESTART && st.SET.SECONDA;
  if (restart) {
    start = check_restart(st.RST, blocks);
    done = st.RST.count;
    for (int32_t j = 0; j < st.RST.records; ++j) u24.skip(1);
    u24.extend_in_place();
    wr.set_records(st.RST.records);
  }

  // The orbitals of each representation, in internal order.
  const int nirr = st.CNT.NIRREP;
  std::vector<std::vector<int>> of_irrep(std::size_t(nirr + 1));
  for (int k = 0; k < na; ++k) of_irrep[std::size_t(st.ACT.IRREP[std::size_t(k)])].push_back(k);
  const int* IRR = st.ACT.IRREP.data();
  const int* NUM = st.ACT.NUMBER.data();
  const frame::MOLSYM& sym = st.SYM;

  double* val = fr.real().data() + (st.NEEDR_FIX - 1);
  int32_t* lab = fr.integer().data() + (st.NEEDI_FIX - 1 + n + nmo * (nmo + 1) / 2);
  const double* C = st.ACT.C.data();
  const int chunk = chunk_pairs(nkl);
  std::vector<SLOT> slots(static_cast<std::size_t>(chunk));
  std::vector<WORK> ws = workspaces(n, na);
  std::vector<int64_t> off;
  std::array<int64_t, frame::MO_NTYPES + 1> types{};

  for (int64_t b = start; b < int64_t(blocks.size()); ++b) {
    const BLOCK& blk = blocks[std::size_t(b)];
    print_block("(KL|RS) CON INDICE KL FRA", blk);
    const int64_t np = blk.last - blk.first + 1;
    off.assign(std::size_t(np + 1), 0);
    for (int64_t p = 0; p < np; ++p) off[std::size_t(p + 1)] = off[std::size_t(p)] + cnt[std::size_t(blk.first - 1 + p)];
    std::vector<int64_t> fill(off.begin(), off.end() - 1);
    each_semi(st, rec, [&](int r, int s, int k, int l, double v) {
      const int64_t kl = pair_index(k, l);
      if (kl < blk.first || kl > blk.last) return;
      const int64_t at = fill[std::size_t(kl - blk.first)]++;
      val[at] = v;
      lab[at] = r * 1024 + s;
    });

    for (int64_t c0 = 0; c0 < np; c0 += chunk) {
      const int64_t nc = std::min<int64_t>(chunk, np - c0);
      rt::parallel_for(nc, [&](int64_t i) {
        WORK& w = ws[std::size_t(rt::thread_index())];
        SLOT& sl = slots[std::size_t(i)];
        sl.w.clear();
        sl.v.clear();
        sl.t.clear();
        const int64_t p = c0 + i, kl = blk.first + p;
        int K, L;
        pair_of(kl, K, L);
        for (int64_t e = off[std::size_t(p)]; e < off[std::size_t(p + 1)]; ++e) {
          const double v = val[e];
          if (v == 0.0) continue;
          const int r = lab[e] / 1024, s = lab[e] % 1024;
          add_row(w, C, na, r, s, v);
          if (r != s) add_row(w, C, na, s, r, v);
        }
        // The (IJ) of this pair: I >= J and, without the particle-hole cut,
        // (IJ) <= (KL); with it I virtual, and (IJ) <= (KL) only when (KL)
        // is itself of that range.  Only the representations whose product
        // with those of K and L is the totally symmetric one.
        const bool kl_in = !ph || K > noa;
        const int ilo = ph ? noa + 1 : 1;
        const int ihi = kl_in ? K : na;
        const int t = sym.IRPROD(IRR[K - 1], IRR[L - 1]);
        double* Y = w.Y.data();
        for (int I = ilo; I <= ihi; ++I) {
          const std::vector<int>& js = of_irrep[std::size_t(sym.IRPROD(t, IRR[I - 1]))];
          double* y = Y + std::size_t(I - 1) * std::size_t(na);
          for (int j : js) y[j] = 0.0;
        }
        second_y(w, C, na, Y, ilo, ihi, kl_in ? K : 0, L, t, IRR, of_irrep, sym);
        clear_rows(w, na);
        for (int I = ilo; I <= ihi; ++I) {
          const int jmax = kl_in && I == K ? L : I;
          const std::vector<int>& js = of_irrep[std::size_t(sym.IRPROD(t, IRR[I - 1]))];
          const double* y = Y + std::size_t(I - 1) * std::size_t(na);
          for (int j : js) {
            if (j >= jmax) break;
            const double v = G * y[j];
            if (std::fabs(v) < eps) continue;
            const frame::MO_CANON cn = frame::MO_CLASSIFY(NUM[K - 1], NUM[L - 1], NUM[I - 1], NUM[j]);
            if (!std::isfinite(v) || cn.T == 0)
              frame::NONFINITE("INTEGRALE TRASFORMATO (" + std::to_string(K) + "," + std::to_string(L) + "|" +
                               std::to_string(I) + "," + std::to_string(j + 1) + ")");
            sl.w.push_back(frame::MO_WORD1(cn.P, cn.Q, cn.R));
            sl.w.push_back(frame::MO_WORD2(cn.S, cn.T));
            sl.v.push_back(v);
            sl.t.push_back(uint8_t(cn.T));
          }
        }
      });
      for (int64_t i = 0; i < nc; ++i) {
        const SLOT& sl = slots[std::size_t(i)];
        for (std::size_t e = 0; e < sl.v.size(); ++e) {
          wr.put(sl.w[2 * e], sl.w[2 * e + 1], sl.v[e]);
          ++types[sl.t[e]];
        }
      }
    }
    wr.end_block(b + 1 == int64_t(blocks.size()));
    done += blk.count;
    commit_block(st, {&u24}, RESTART_REC{int32_t(b + 1), done, int32_t(wr.records())});
  }

  std::string s = "\n DISTRIBUZIONE DEGLI INTEGRALI NEI VARI TIPI\n";
  for (int t = 1; t <= frame::MO_NTYPES; ++t)
    s += " NO. INTEGRALI DI TIPO" + rt::fmt_i(t, 3) + " =" + rt::fmt_i(types[std::size_t(t)], 13) + "\n";
  s += " NO. INTEGRALI  BIELETTRONICI BASE MO =" + rt::fmt_i(wr.written(), 13) + "\n";
  out(s);
}

}  // namespace karvo::norvath
