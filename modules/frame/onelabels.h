// The one-electron label walk: which pairs of basis functions the
// one-electron blocks of the integral file hold, in which order and with
// which symmetry code.  The integrals module writes its records by it, and
// the readers hold the records of an integral file against the walk of the
// molecule file they are given, so that files of two different runs are
// not taken together.
//
// Each pair i >= j that no operation maps onto a smaller pair is a
// representative (code 0); the distinct pairs it maps onto follow it with
// code 1 (same value) or 2 (opposite sign).  A pair that an operation maps
// onto minus itself is zero by symmetry and is left out.  Images that are
// combinations (0 in the table) are passed over.
//
// Everything counts from 1, as the labels on file.
#pragma once
#include <cstdint>

#include "modules/frame/intfile.h"
#include "modules/frame/molsym.h"

namespace karvo::frame {

// BFMAP(f, g), the signed image of function f under operation g (0: a
// combination), stored column by column: f fastest, ld words a column.
struct BFMAP_TABLE {
  const int32_t* p = nullptr;
  int64_t ld = 0;
  int NBASIS = 0, NOPS = 1;
  int32_t operator()(int f, int g) const { return p[(f - 1) + (g - 1) * ld]; }
};

// The image table of a symmetry section as read from the molecule file.
inline BFMAP_TABLE BFMAP_OF(const MOLSYM& s) {
  return BFMAP_TABLE{s.BFMAP_.data(), s.NBASIS > 0 ? s.NBASIS : 1, s.NBASIS, s.NOPS};
}

struct ONE_COUNTS {
  int64_t unique = 0, total = 0;
};

inline constexpr int ONE_MAXIMAGES = 120;  // the largest group order

// The labels of one operator, batch by batch in rec: flush(0) is called
// with a full record (NUM = 4096) before a further label goes in, and
// flush(1) once at the end with the rest (NUM may be 0).  rec.NUM is reset
// after every flush; flush may fill rec.VAL.
template <class Flush>
ONE_COUNTS ONE_LABEL_WALK(const BFMAP_TABLE& m, ONE_RECORD& rec, Flush&& flush) {
  ONE_COUNTS cnt;
  int64_t imgpair[ONE_MAXIMAGES];
  int32_t imglab[ONE_MAXIMAGES];
  rec.NUM = 0;
  const int n = m.NBASIS;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      const int64_t g = int64_t(i) * (i - 1) / 2 + j;
      int len = 1;
      imgpair[0] = g;
      imglab[0] = INT_LABEL(i, j, 0);
      bool keep = true;
      for (int s = 1; s <= m.NOPS && keep; ++s) {
        const int G = m(i, s), H = m(j, s);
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
          if (!known && len < ONE_MAXIMAGES) {
            imgpair[len] = K;
            imglab[len++] = INT_LABEL(J, I, gh > 0 ? 1 : 2);
          }
        }
      }
      if (!keep) continue;
      ++cnt.unique;
      cnt.total += len;
      for (int t = 0; t < len; ++t) {
        if (rec.NUM == INT_RECLEN) {
          flush(0);
          rec.NUM = 0;
        }
        rec.LAB[std::size_t(rec.NUM++)] = imglab[t];
      }
    }
  }
  flush(1);
  rec.NUM = 0;
  return cnt;
}

// Holds the overlap, kinetic-energy and nuclear-attraction blocks at the
// head of f against the walk of the symmetry section s of the molecule file
// mol.  A record that is not the one the walk makes, or a file that ends
// before it, stops the run with a message naming both files (ARRESTO).
// Reads f from its start and leaves it rewound.
void CHECK_ONE_BLOCKS(INTEGRAL_FILE& f, const MOLSYM& s, const rt::UnitFile& mol);

}  // namespace karvo::frame
