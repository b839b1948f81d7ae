// What DOLVASK takes from the molecule file, the occupation lines and the
// overlap block of the integral file.
#include <cmath>
#include <string>

#include "modules/dolvask/dolvask.h"
#include "modules/frame/linea.h"
#include "runtime/format.h"

namespace karvo::dolvask {

namespace {

// " BLOCCO <label>-<c> TROPPI MO OCCUPATI", after an empty line.
[[noreturn]] void too_many(const std::string& label, int c) {
  stop_with("\n BLOCCO " + label + "-" + rt::fmt_i(c, 1) + " TROPPI MO OCCUPATI\n");
}

// One occupation line: 1 or 2 fields, the first evaluated.
int occupation_line(const char* needed) {
  frame::LineReader& rd = frame::reader_c();
  const int nf = rd.LEGLIN(needed);
  if (nf < 1 || nf > 2) stop_with("\n RDOCC: NO. CAMPI <> 1 AND 2 LINEA:\n " + rd.LINE + "\n");
  double v;
  int iv;
  // Only the integer result is used. A second field passes the count check but is not evaluated.
  rd.CALCRPN(rd.FIELD_FIRST(1), rd.FIELD_LAST(1), v, iv);
  return iv;
}

}  // namespace

void RDHEAD() {
  frame::MOLHEAD h;
  frame::SEEK_MOLSYM(*ST.F3, h);
  COUNTS& c = ST.CNT;
  c.GROUP = h.GROUP_NAME;
  c.NOPS = h.NOPS;
  c.NATOM = h.NATOM;
  c.NBASIS = h.NBASIS;
  c.NPRIM = h.NPRIM;
  c.ENUC = h.ENUC;
  // Image codes above 8192 mark combinations: no more functions than that.
  if (c.NBASIS > frame::INT_MAXFN)
    stop_with("\n RDHEAD: NBASIS =" + rt::fmt_i(c.NBASIS, 8) + " OLTRE IL MASSIMO DI" +
              rt::fmt_i(frame::INT_MAXFN, 6) + " FUNZIONI\n");
  // The header has to come first, since NOPS and NBASIS are arguments of this read.
  frame::READ_MOLSYM(*ST.F3, c.NOPS, c.NBASIS, ST.SYM);
  const frame::MOLSYM& s = ST.SYM;
  c.NCOMB = s.NCOMB;
  c.NFSET = s.NLISTS;
  c.NSHAPE = s.NCOEF;
  c.LFUNC = c.LCOEF = 0;
  // These totals are the lengths of the flat COMB_FUNC and COMB_COEF lists that RDSYMM fills;
  // without combinations both stay 0.
  if (c.NCOMB != 0) {
    for (const auto& l : s.LISTS) c.LFUNC += int(l.size());
    for (const auto& k : s.COEFS) c.LCOEF += int(k.size());
  }
  c.NBLK = s.NRI;
  if (c.NBLK > MAXBLK)
    stop_with("\n RDHEAD: NO. BLOCCHI DI SIMMETRIA" + rt::fmt_i(c.NBLK, 5) + " OLTRE IL MASSIMO DI" +
              rt::fmt_i(MAXBLK, 3) + "\n");
  c.BLKLAB = s.IRLAB;
  c.BLKCMP.assign(s.IRDIM.begin(), s.IRDIM.end());
  c.NSUBBLK = s.NBLOCK;
}

void RDSYMM() {
  const frame::MOLSYM& s = ST.SYM;
  const COUNTS& c = ST.CNT;
  const int n = c.NBASIS;
  ARRAYS& R = ST.R;
  // Combination images numbered as they are met, operation by operation.
  for (int g = 0; g < c.NOPS; ++g)
    for (int j = 0; j < n; ++j) {
      const int32_t v = s.BFMAP(j + 1, g + 1);
      // A nonzero image is kept as it is; a zero one becomes the combination number shifted past
      // the function limit, so combination 3 is stored as INT_MAXFN + 3. The NBASIS check in
      // RDHEAD keeps the two ranges apart.
      R.IMAGE[std::size_t(j) + std::size_t(n) * g] = v != 0 ? v : frame::INT_MAXFN + s.COMBNO(j + 1, g + 1);
    }
  if (c.NCOMB == 0) return;
  for (int e = 0; e < c.NCOMB; ++e) {
    R.COMB_PAIR[2 * std::size_t(e)] = s.PAIRS(1, e + 1);
    R.COMB_PAIR[2 * std::size_t(e) + 1] = s.PAIRS(2, e + 1);
  }
  int at = 0;
  for (int q = 0; q < c.NFSET; ++q) {
    // Lists are laid end to end, each start being the sum of the lengths before it: lengths 2, 3,
    // 1 start at 0, 2, 5.
    R.COMB_FSTART[q] = at;
    for (int32_t f : s.LISTS[std::size_t(q)]) R.COMB_FUNC[at++] = f;
  }
  // Coefficients go to an array of their own, so the offset starts again at 0.
  at = 0;
  for (int p = 0; p < c.NSHAPE; ++p) {
    const auto& set = s.COEFS[std::size_t(p)];
    if (set.size() > std::size_t(MAXCOMBTERMS))
      stop_with("\n RDSYMM: COMBINAZIONE DI" + rt::fmt_i(int(set.size()), 6) + " TERMINI, MASSIMO" +
                rt::fmt_i(MAXCOMBTERMS, 3) + "\n");
    R.COMB_COUNT[p] = int32_t(set.size());
    R.COMB_CSTART[p] = at;
    for (double v : set) R.COMB_COEF[at++] = v;
  }
}

void RDXMAT() {
  // Rows of X are the symmetry-adapted functions and columns the basis functions, the orientation
  // JORTHN needs for X S X^T. JORTHN later overwrites X, so this has to run before it.
  const int n = ST.CNT.NBASIS;
  const SQ X = xmat();
  for (int m = 0; m < n; ++m)
    for (int k = 0; k < n; ++k) X(m, k) = ST.SYM.SAO(m + 1, k + 1);
}

void RDOCC() {
  COUNTS& c = ST.CNT;
  double* OCC = ST.R.OCC;
  for (int k = 0; k < c.NMO; ++k) OCC[k] = 0.0;
  // Full sub-block sizes for now; SELORB lowers them by the functions it drops and moves the
  // occupations to match.
  for (int t = 0; t < c.NSUBBLK; ++t) ST.R.NSUB[t] = ST.SYM.BLOCKSIZE[std::size_t(t)];

  // With CENOTA = 0 a single total is read and OCC stays zero here. Otherwise one line is read for
  // every sub-block, empty ones included, in block order.
  if (ST.SET.CENOTA == 0) {
    c.NOCC = occupation_line("NUMERO DI ORBITALI OCCUPATI");
    if (c.NOCC > c.NMO) too_many("    ", 0);
    if (c.NOCC < 0) stop_with("\n RDOCC: NO. DI ORBITALI OCCUPATI NEGATIVO\n");
    return;
  }
  c.NOCC = 0;
  int u = 0, t = 0;
  for (int b = 0; b < c.NBLK; ++b)
    for (int k = 1; k <= c.BLKCMP[std::size_t(b)]; ++k, ++t) {
      const std::string needed = "OCCUPAZIONE DEL BLOCCO " + c.BLKLAB[std::size_t(b)] + "-" + std::to_string(k);
      const int w = occupation_line(needed.c_str());
      const int size = ST.R.NSUB[t];
      if (w > size) too_many(c.BLKLAB[std::size_t(b)], k);
      // Occupied orbitals come first in their sub-block: sizes 4 and 3 with occupations 2 and 1
      // give OCC = 1 1 0 0 1 0 0 and NOCC = 3. A negative count fills nothing and leaves NOCC
      // unchanged.
      for (int i = 0; i < w; ++i) OCC[u + i] = 1.0;
      if (w > 0) c.NOCC += w;
      u += size;
    }
}

void RDOVLP() {
  const int n = ST.CNT.NBASIS;
  const DFA df = df_array();
  // The overlap is summed into the FOCK triangle, where JORTHN picks it up, so that triangle must
  // start from zero. The indices delivered by read_block count from 1.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) df.FOCK(i, j) = 0.0;
  ST.INTS.rewind();
  ST.INTS.read_block(*ST.ONE, [&](int i, int j, double v) { df.FOCK(i - 1, j - 1) += v; });
}

}  // namespace karvo::dolvask
