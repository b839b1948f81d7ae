/*
 * Keeps the module's single state object and divides the frame's real and integer areas into its
 * arrays. LPOINT needs the counts in ST.CNT first; symtab and the inline views then hand out
 * pointers into those areas, which they do not own. RESET_STATE sets the pointers back to null, so
 * LPOINT must run again before a view is used.
 */
#include "modules/dolvask/state.h"

#include <cstdio>

namespace karvo::dolvask {

DOLVASK_STATE ST;

void RESET_STATE() { ST = DOLVASK_STATE{}; }

SYMTAB symtab() {
  const ARRAYS& r = ST.R;
  return SYMTAB{ST.CNT.NBASIS, ST.CNT.NOPS, r.IMAGE,      r.COMB_FUNC,  r.COMB_COEF,
                r.COMB_COUNT,  r.COMB_PAIR, r.COMB_FSTART, r.COMB_CSTART};
}

void LPOINT(frame::Frame& fr) {
  const COUNTS& c = ST.CNT;
  const int64_t n = c.NBASIS, n2 = n * n;
  REGIONS& L = ST.L;

  L.XMAT = 0;
  L.DF = std::size_t(n2);
  // DF takes N(N + 1) words rather than N * N, because FOCK starts one column in.
  L.EORB = std::size_t(2 * n2 + n);
  L.W1 = L.EORB + std::size_t(n);
  L.W2 = L.W1 + std::size_t(n);
  L.W3 = L.W2 + std::size_t(n);
  L.W4 = L.W3 + std::size_t(n);
  L.OCC = L.W4 + std::size_t(n);
  L.COMB_COEF = L.OCC + std::size_t(n);
  L.COEF = L.COMB_COEF + std::size_t(c.LCOEF);
  L.NEEDR = 3 * n2 + 7 * n + c.LCOEF + 1;

  L.ORDER = 0;
  L.NSUB = std::size_t(n);
  L.IMAGE = L.NSUB + std::size_t(c.NSUBBLK);
  L.COMB_FUNC = L.IMAGE + std::size_t(n * c.NOPS);
  L.COMB_COUNT = L.COMB_FUNC + std::size_t(c.LFUNC);
  L.COMB_PAIR = L.COMB_COUNT + std::size_t(c.NSHAPE);
  L.COMB_FSTART = L.COMB_PAIR + 2 * std::size_t(c.NCOMB);
  L.COMB_CSTART = L.COMB_FSTART + std::size_t(c.NFSET);
  // NSHAPE counts twice, for COMB_COUNT and for COMB_CSTART, the last region.
  L.NEEDI = n + 1 + c.NSUBBLK + n * c.NOPS + c.LFUNC + 2 * int64_t(c.NSHAPE) + 2 * int64_t(c.NCOMB) + c.NFSET;

  // Has to come before the pointers are set: in an area shorter than COEF's offset the unsigned
  // subtraction for COEF_WORDS would wrap.
  frame::MEMCHK("LPOINT", L.NEEDR, L.NEEDI);

  double* A = fr.real(0).data();
  int32_t* IA = fr.integer().data();
  ARRAYS& R = ST.R;
  R.XMAT = A + L.XMAT;
  R.DF = A + L.DF;
  R.EORB = A + L.EORB;
  R.W1 = A + L.W1;
  R.W2 = A + L.W2;
  R.W3 = A + L.W3;
  R.W4 = A + L.W4;
  R.OCC = A + L.OCC;
  R.COMB_COEF = A + L.COMB_COEF;
  R.COEF = A + L.COEF;
  R.COEF_WORDS = fr.real(0).size() - L.COEF;
  R.ORDER = IA + L.ORDER;
  R.NSUB = IA + L.NSUB;
  R.IMAGE = IA + L.IMAGE;
  R.COMB_FUNC = IA + L.COMB_FUNC;
  R.COMB_COUNT = IA + L.COMB_COUNT;
  R.COMB_PAIR = IA + L.COMB_PAIR;
  R.COMB_FSTART = IA + L.COMB_FSTART;
  R.COMB_CSTART = IA + L.COMB_CSTART;
}

}  // namespace karvo::dolvask
