// ONEREC: the one-electron records of one operator.  Each pair of functions
// that no operation maps onto a smaller pair is a representative: it is
// computed once, and the pairs it maps onto are labelled after it with the
// code 1 (same value) or 2 (opposite sign), so that a reader needs nothing
// but the values on file.
#include <cstdio>
#include <string>

#include "modules/teskaro/intdrv.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

constexpr int RECLEN = frame::INT_RECLEN;
constexpr int MAXIMAGES = 120;  // the largest group order

// The batch of one operator, a record read back in a restart, and the value
// of the last code-0 label, which codes 1 and 2 refer to across batches.
struct OneBatch {
  frame::ONE_RECORD rec;
  frame::ONE_RECORD old;
  double last_rep = 0.0;
};

OneBatch& module_batch() {
  static OneBatch b;
  return b;
}

// The integrand frame of INTSOV, INTKIN and INTPOT: code 0 computes <i|op|j>
// with i the larger function number, codes 1 and 2 repeat the last value.
template <class Kernel>
void integrand(frame::ONE_RECORD& r, double& last, Kernel&& kernel) {
  for (int k = 0; k < r.NUM; ++k) {
    const int32_t lab = r.LAB[std::size_t(k)];
    const int code = lab & 3;
    double v;
    if (code == 0) {
      v = kernel(frame::LABEL_HI(lab), frame::LABEL_LO(lab));
      last = v;
    } else {
      v = code == 1 ? last : -last;
    }
    r.VAL[std::size_t(k)] = v;
  }
}

void INTSOV(const IntBasis& b, frame::ONE_RECORD& r, double& last) {
  integrand(r, last, [&](int i, int j) { return OVERLAP_IJ(b.prim, b.fn(i), b.fn(j)); });
}

void INTKIN(const IntBasis& b, frame::ONE_RECORD& r, double& last) {
  integrand(r, last, [&](int i, int j) { return KINETIC_IJ(b.prim, b.fn(i), b.fn(j)); });
}

void INTPOT(const IntBasis& b, const Nuclei& nuc, frame::ONE_RECORD& r, double& last) {
  integrand(r, last, [&](int i, int j) { return POTENTIAL_IJ(b.prim, b.fn(i), b.fn(j), nuc); });
}

}  // namespace

OneCounts ONEREC(const SymMaps& m, const IntBasis& b, const Nuclei& nuc, OneOp op,
                 frame::INTEGRAL_FILE& f, bool restart) {
  OneBatch& bt = module_batch();
  frame::ONE_RECORD& rec = bt.rec;
  rec.NUM = 0;

  // A finished batch is written, or in a restart compared with the record
  // the earlier run wrote in its place.
  auto finish = [&](int last) {
    rec.LAST = last;
    if (restart) {
      const bool was_last = f.read_one(bt.old);
      bool same = bt.old.NUM == rec.NUM && was_last == (last != 0);
      for (int k = 0; same && k < rec.NUM; ++k) same = bt.old.LAB[std::size_t(k)] == rec.LAB[std::size_t(k)];
      if (!same) {
        out("\n RESTART: I RECORD MONOELETTRONICI DI " + f.head().name() +
            " NON CORRISPONDONO A QUESTO CALCOLO\n");
        frame::ARRESTO();
      }
    } else {
      switch (op) {
        case OneOp::Overlap: INTSOV(b, rec, bt.last_rep); break;
        case OneOp::Kinetic: INTKIN(b, rec, bt.last_rep); break;
        case OneOp::Potential: INTPOT(b, nuc, rec, bt.last_rep); break;
      }
      f.write_one(rec);
    }
    rec.NUM = 0;
  };

  OneCounts cnt;
  int64_t imgpair[MAXIMAGES];
  int32_t imglab[MAXIMAGES];
  const int n = m.NBASIS;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      const int64_t g = int64_t(i) * (i - 1) / 2 + j;
      int len = 1;
      imgpair[0] = g;
      imglab[0] = frame::INT_LABEL(i, j, 0);
      bool keep = true;
      for (int s = 1; s <= m.NOPS && keep; ++s) {
        const int G = m.BFMAP(i, s), H = m.BFMAP(j, s);
        if (G == 0 || H == 0) continue;
        const int64_t gh = int64_t(G) * H;
        const int aG = G < 0 ? -G : G, aH = H < 0 ? -H : H;
        const int J = aG > aH ? aG : aH, I = aG > aH ? aH : aG;
        const int64_t K = int64_t(J) * (J - 1) / 2 + I;
        if (K < g || (K == g && gh == -int64_t(i) * j)) {
          keep = false;
        } else if (K > g) {
          bool known = false;
          for (int t = 1; t < len && !known; ++t) known = imgpair[t] == K;
          if (!known) {
            imgpair[len] = K;
            imglab[len++] = frame::INT_LABEL(J, I, gh > 0 ? 1 : 2);
          }
        }
      }
      if (!keep) continue;
      ++cnt.unique;
      cnt.total += len;
      for (int t = 0; t < len; ++t) {
        if (rec.NUM == RECLEN) finish(0);
        rec.LAB[std::size_t(rec.NUM++)] = imglab[t];
      }
    }
  }
  finish(1);
  out("\n NUMERO INTEGRALI UNICI=" + rt::fmt_i(cnt.unique, 10) + "\n NUMERO INTEGRALI <> 0 =" +
      rt::fmt_i(cnt.total, 10) + "\n");
  return cnt;
}

}  // namespace karvo::teskaro
