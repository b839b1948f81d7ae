// The two-electron part of the three first-order Fock matrices: skeleton
// matrices from the symmetry-unique integrals, G(D)ij = sum Dkl [2 (ij|kl)
// - (ik|jl)], the three field components in one pass over the records,
// then the completion over the operations, which mixes the components as
// a vector.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "modules/brentax/brentax.h"
#include "runtime/parallel.h"

namespace karvo::brentax {

namespace {

constexpr int64_t kMaxParts = 120;                        // divides among 1..6, 8, 10, 12, 15 threads
constexpr std::size_t kPartWords = std::size_t(32) << 20;  // 256 MB of partial matrices at most
// Below these sizes a loop runs on the calling thread: the hand-out to the
// cores costs more than the work (the results are the same either way).
constexpr int64_t kParallelRecords = 2;
constexpr double kParallelWork = 2e5;

void loop(bool parallel, int64_t n, const std::function<void(int64_t)>& body) {
  if (parallel) rt::parallel_for(n, body);
  else rt::serial_for(n, body);
}

// The work lists of one record: packed positions and weights, formed once
// and shared by the three components.
struct Lists {
  int32_t IJ[frame::INT_RECLEN], KL[frame::INT_RECLEN], IK[frame::INT_RECLEN], IL[frame::INT_RECLEN],
      JK[frame::INT_RECLEN], JL[frame::INT_RECLEN];
  double W[frame::INT_RECLEN];
};

// Kept from one iteration to the next, outside the work areas: the three
// densities interleaved (element e of component q at 3 e + q), the partial
// skeleton matrices of the ranges in the same form, and per thread a read
// buffer and the work lists.
struct Work {
  frame::INTEGRAL_RANGES ranges;
  std::vector<double> D3, part;
  std::vector<unsigned char> buf;
  std::vector<Lists> lists;
};
Work& work() {
  static Work w;
  return w;
}

inline int32_t pos(int a, int b) { return a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }

// The skeleton contributions of one record's integrals, labels and values
// given by l1(m), l2(m), v(m).
template <class L1, class L2, class V>
void record(int count, L1&& l1, L2&& l2, V&& v, Lists& t, const double* D, double* S) {
  for (int m = 0; m < count; ++m) {
    const int32_t a = l1(m), c = l2(m);
    const int i = frame::LABEL_HI(a) - 1, j = frame::LABEL_LO(a) - 1, k = frame::LABEL_HI(c) - 1,
              l = frame::LABEL_LO(c) - 1;
    const int32_t ij = i * (i + 1) / 2 + j, kl = k * (k + 1) / 2 + l;
    double w = v(m);
    if (i == j) w *= 0.5;
    if (k == l) w *= 0.5;
    if (ij == kl) w *= 0.5;
    t.IJ[m] = ij;
    t.KL[m] = kl;
    t.IK[m] = i * (i + 1) / 2 + k;  // i >= k
    t.IL[m] = i * (i + 1) / 2 + l;  // i >= l
    t.JK[m] = pos(j, k);
    t.JL[m] = pos(j, l);
    t.W[m] = w;
  }
  // Coulomb, runs of one ij: its density read once, its sum added once.
  for (int m = 0; m < count;) {
    const int32_t ij = t.IJ[m];
    const double* dij = D + 3 * std::size_t(ij);
    const double d0 = dij[0], d1 = dij[1], d2 = dij[2];
    double s0 = 0.0, s1 = 0.0, s2 = 0.0;
    for (; m < count && t.IJ[m] == ij; ++m) {
      const double c = 4.0 * t.W[m];
      const std::size_t kl = 3 * std::size_t(t.KL[m]);
      s0 += c * D[kl];
      s1 += c * D[kl + 1];
      s2 += c * D[kl + 2];
      S[kl] += c * d0;
      S[kl + 1] += c * d1;
      S[kl + 2] += c * d2;
    }
    double* sij = S + 3 * std::size_t(ij);
    sij[0] += s0;
    sij[1] += s1;
    sij[2] += s2;
  }
  // Exchange.
  for (int m = 0; m < count; ++m) {
    const double w = t.W[m];
    const std::size_t ik = 3 * std::size_t(t.IK[m]), il = 3 * std::size_t(t.IL[m]), jk = 3 * std::size_t(t.JK[m]),
                      jl = 3 * std::size_t(t.JL[m]);
    for (int q = 0; q < 3; ++q) {
      const double dik = D[ik + q], djl = D[jl + q], dil = D[il + q], djk = D[jk + q];
      S[ik + q] -= w * djl;
      S[jl + q] -= w * dik;
      S[il + q] -= w * djk;
      S[jk + q] -= w * dil;
    }
  }
}

}  // namespace

void GFORMP(BSTATE& b, std::span<const double> D, std::span<double> S) {
  const int n = b.N();
  const std::size_t ntt = std::size_t(b.lay.NTT), M = std::size_t(b.lay.M);
  Work& w = work();
  if (w.D3.size() < 3 * ntt) w.D3.resize(3 * ntt);
  for (std::size_t e = 0; e < ntt; ++e)
    for (int q = 0; q < 3; ++q) w.D3[3 * e + std::size_t(q)] = D[std::size_t(q) * ntt + e];
  const std::size_t words = 3 * ntt;
  if (w.lists.size() < std::size_t(rt::thread_count())) w.lists.resize(std::size_t(rt::thread_count()));

  frame::INTEGRAL_RANGES& pc = w.ranges;
  int64_t parts = 1;
  bool done = false;
  if (n > 0 && pc.open(b.INT_NAMES, n)) {
    const int64_t nrec = pc.records();
    parts = std::min({kMaxParts, nrec, std::max<int64_t>(1, int64_t(kPartWords / words))});
    if (w.part.size() < std::size_t(parts) * words) w.part.resize(std::size_t(parts) * words);
    const std::size_t per_thread = frame::INTEGRAL_RANGES::BUFFER;
    if (w.buf.size() < std::size_t(rt::thread_count()) * per_thread)
      w.buf.resize(std::size_t(rt::thread_count()) * per_thread);
    std::atomic<bool> bad{false};
    loop(nrec >= kParallelRecords, parts, [&](int64_t a) {
      double* s = w.part.data() + std::size_t(a) * words;
      std::fill(s, s + words, 0.0);
      const int th = rt::thread_index();
      Lists& t = w.lists[std::size_t(th)];
      pc.read(a * nrec / parts, (a + 1) * nrec / parts, w.buf.data() + std::size_t(th) * per_thread, bad,
              [&](const frame::INTEGRAL_RANGES::RECORD& r) {
                record(
                    r.COUNT, [&](int m) { return r.l1(m); }, [&](int m) { return r.l2(m); },
                    [&](int m) { return r.v(m); }, t, w.D3.data(), s);
              });
    });
    done = !bad;
  }
  if (!done) {
    // Not the plain file: the reader takes it record by record, with its
    // own message for whatever is wrong with it.
    parts = 1;
    if (w.part.size() < words) w.part.resize(words);
    std::fill(w.part.begin(), w.part.begin() + std::ptrdiff_t(words), 0.0);
    frame::INTEGRAL_FILE& f = b.ints;
    f.rewind();
    for (int blk = 0; blk < 3; ++blk) f.skip_block();
    f.begin_two();
    frame::TWO_RECORD& rec = *b.two;
    Lists& t = w.lists[0];
    do {
      f.read_two(rec);
      record(
          rec.COUNT, [&](int m) { return rec.LAB[2 * std::size_t(m)]; },
          [&](int m) { return rec.LAB[2 * std::size_t(m) + 1]; }, [&](int m) { return rec.VAL[std::size_t(m)]; }, t,
          w.D3.data(), w.part.data());
    } while (!rec.END);
  }
  // The ranges added in their order, the diagonal doubled.
  loop(double(parts) * double(words) >= kParallelWork, n, [&](int64_t row) {
    const std::size_t i = std::size_t(row), first = i * (i + 1) / 2;
    for (std::size_t e = first; e <= first + i; ++e)
      for (int q = 0; q < 3; ++q) {
        double s = S[std::size_t(q) * M + e];
        for (int64_t a = 0; a < parts; ++a) s += w.part[std::size_t(a) * words + 3 * e + std::size_t(q)];
        if (e == first + i) s *= 2.0;
        S[std::size_t(q) * M + e] = s;
      }
  });
}

namespace {

void build_terms(BSTATE& b) {
  const int n = b.N(), nops = b.cnt.NSYMOP;
  b.TOFF.assign(std::size_t(nops) * std::size_t(n + 1), 0);
  b.TF.clear();
  b.TC.clear();
  for (int g = 0; g < nops; ++g)
    for (int f = 0; f <= n; ++f) {
      b.TOFF[std::size_t(g) * std::size_t(n + 1) + std::size_t(f)] = int32_t(b.TF.size());
      if (f == n) break;
      b.sym.terms(b.sym.img(f, g), false, [&](int fn, double c) {
        b.TF.push_back(fn);
        b.TC.push_back(c);
      });
    }
}

}  // namespace

void SIMMGE(const BSTATE& b, std::span<double> G, std::span<const double> S) {
  const int n = b.N(), nops = b.cnt.NSYMOP;
  const std::size_t M = std::size_t(b.lay.M);
  loop(double(nops) * double(b.lay.NTT) * 9.0 >= kParallelWork, n, [&](int64_t row) {
    const int mu = int(row);
    for (int g = 1; g < nops; ++g) {
      const int mat = b.sym.OPLIST[std::size_t(g)] - 1;
      const double* R = b.ROT.data() + 9 * std::size_t(mat);
      // The columns of each row of R that take part.
      int ncol[3] = {0, 0, 0}, col[3][3];
      double el[3][3];
      for (int r = 0; r < 3; ++r)
        for (int m = 0; m < 3; ++m) {
          const double v = R[r + 3 * m];
          if (std::fabs(v) > 1e-10) {
            col[r][ncol[r]] = m;
            el[r][ncol[r]++] = v;
          }
        }
      const int32_t* toff = b.TOFF.data() + std::size_t(g) * std::size_t(n + 1);
      for (int nu = 0; nu <= mu; ++nu) {
        double T[3] = {0.0, 0.0, 0.0};
        for (int32_t ta = toff[mu]; ta < toff[mu + 1]; ++ta)
          for (int32_t tb = toff[nu]; tb < toff[nu + 1]; ++tb) {
            const double c = b.TC[std::size_t(ta)] * b.TC[std::size_t(tb)];
            const std::size_t p = std::size_t(pos(b.TF[std::size_t(ta)], b.TF[std::size_t(tb)]));
            T[0] += c * S[p];
            T[1] += c * S[M + p];
            T[2] += c * S[2 * M + p];
          }
        const std::size_t at = std::size_t(mu) * std::size_t(mu + 1) / 2 + std::size_t(nu);
        for (int r = 0; r < 3; ++r) {
          double add = 0.0;
          for (int t = 0; t < ncol[r]; ++t) add += el[r][t] * T[col[r][t]];
          G[std::size_t(r) * M + at] += add;
        }
      }
    }
  });
}

void GFORM1(BSTATE& b) {
  const std::size_t ntt = std::size_t(b.lay.NTT), M = std::size_t(b.lay.M);
  for (int q = 0; q < 3; ++q) {
    std::span<double> s = b.slot(b.WG, q);
    std::fill(s.begin(), s.end(), 0.0);
  }
  GFORMP(b, b.DEN1, b.WG);
  for (int q = 0; q < 3; ++q)
    std::copy_n(b.WG.begin() + std::ptrdiff_t(std::size_t(q) * M), ntt, b.WF.begin() + std::ptrdiff_t(std::size_t(q) * M));
  if (b.cnt.NSYMOP > 1) {
    if (b.TOFF.empty()) build_terms(b);
    SIMMGE(b, b.WF, b.WG);
  }
}

}  // namespace karvo::brentax
