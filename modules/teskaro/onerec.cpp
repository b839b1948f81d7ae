// ONEREC: the one-electron records of one operator.  The pairs and their
// codes are those of the frame's label walk: each representative is
// computed once, and the pairs it maps onto repeat its value (code 1) or
// its negative (code 2), so that a reader needs nothing but the values on
// file.
#include <cstdio>
#include <string>

#include "modules/teskaro/intdrv.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::teskaro {

namespace {

using frame::out;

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
// with i the larger function number (on every thread, each into its own
// slot), codes 1 and 2 then repeat the last value, in order.
template <class Kernel>
void integrand(frame::ONE_RECORD& r, double& last, Kernel&& kernel) {
  rt::parallel_for(
      r.NUM,
      [&](int64_t k) {
        const int32_t lab = r.LAB[std::size_t(k)];
        if ((lab & 3) == 0) r.VAL[std::size_t(k)] = kernel(frame::LABEL_HI(lab), frame::LABEL_LO(lab));
      },
      16);
  for (int k = 0; k < r.NUM; ++k) {
    const int code = r.LAB[std::size_t(k)] & 3;
    if (code == 0)
      last = r.VAL[std::size_t(k)];
    else
      r.VAL[std::size_t(k)] = code == 1 ? last : -last;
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
  };

  const frame::BFMAP_TABLE map{m.BFMAP.p, m.BFMAP.ld, m.NBASIS, m.NOPS};
  const OneCounts cnt = frame::ONE_LABEL_WALK(map, rec, finish);
  out("\n NUMERO INTEGRALI UNICI=" + rt::fmt_i(cnt.unique, 10) + "\n NUMERO INTEGRALI <> 0 =" +
      rt::fmt_i(cnt.total, 10) + "\n");
  return cnt;
}

}  // namespace karvo::teskaro
