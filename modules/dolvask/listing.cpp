// Energies and what the SCF cycle prints: E = Tr(P h) / 2 + Tr(P F) / 2
// with P = 2 DENS, the iteration lines, the final table with the virial
// ratio, the orbital energies, the final matrices and the orbitals.
#include <string>

#include "modules/dolvask/dolvask.h"
#include "runtime/format.h"

namespace karvo::dolvask {

// Trace of P M for symmetric matrices of which DENS holds the lower and M the upper triangle. P =
// 2 DENS gives the diagonal its factor 2, and each off-diagonal pair, met once, counts twice more.
// For n = 2 with DENS diagonal 1, off-diagonal 0.5, M diagonal -1, off-diagonal 0.2: 2(-2) +
// 4(0.1) = -3.6.
double TRDF(const SQ& M, const DFA& df, int n) {
  double diag = 0.0, off = 0.0;
  for (int i = 0; i < n; ++i) {
    diag += df.DENS(i, i) * M(i, i);
    for (int j = i + 1; j < n; ++j) off += df.DENS(j, i) * M(i, j);
  }
  return 2.0 * diag + 4.0 * off;
}

namespace {

std::string fit(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, n);
  t.resize(n, ' ');
  return t;
}

// Calls f(s, block label, sub-block number from 1, first orbital, size) for
// every sub-block in block order.
template <class F>
void for_subblocks(F&& f) {
  const COUNTS& c = ST.CNT;
  // Orbitals of a sub-block are contiguous, so the running sum of NSUB gives each start: sizes 3,
  // 0, 2 start at 0, 3, 3. Empty sub-blocks are still passed to f, which has to skip them itself.
  int s = 0, first = 0;
  for (int b = 0; b < c.NBLK; ++b)
    for (int k = 1; k <= c.BLKCMP[std::size_t(b)]; ++k, ++s) {
      const int size = ST.R.NSUB[s];
      f(s, c.BLKLAB[std::size_t(b)], k, first, size);
      first += size;
    }
}

}  // namespace

void STAMIT(bool final_table, double DF) {
  const ITERATION& it = ST.IT;
  const double total = it.EEL + ST.CNT.ENUC;
  if (!final_table) {
    if (ST.SET.DIIS)
      rt::fput("(1X,'IT.',I3,' ESCF=',F19.10,' : DF=',F5.2,' DELTA=',E9.3,' EDIIS=',E8.2,' N ',I2)", it.ITER, total,
               DF, it.DELTA, ST.DS.EDIIS, ST.DS.NDIIS);
    else
      rt::fput("(1X,'IT.',I3,' ESCF=',F20.10,' : DF=',F5.2,' DELTA=',E9.3,1X,A)", it.ITER, total, DF, it.DELTA,
               it.EXTRA_FLAG == 2 ? "EXTRA" : "     ");
    return;
  }

  // CALCSCF takes E1 after the first one-electron block and E2 after all one-electron terms, so
  // differences separate the parts. With E1 = 3, E2 = -5, EEL = -3 and ENUC = 0: V1 = -8, V2 = 2,
  // VE = VT = -6, and the ratio is -2.
  const double V1 = it.E2 - it.E1, V2 = it.EEL - it.E2, VE = it.EEL - it.E1, VT = VE + ST.CNT.ENUC;
  // Without an occupied orbital there is no kinetic energy to divide by.
  const double virial = it.E1 != 0.0 ? VT / it.E1 : 0.0;
  auto row = [](const char* label, double v) { return " " + std::string(label) + rt::fmt_f(v, 20, 10) + "\n"; };
  const std::string dots = " ..................\n";
  std::string t = "\n\n ENERGIE PARZIALI FINALI\n -----------------------\n\n";
  t += row("ENERGIA CINETICA......................", it.E1);
  t += row("ENERGIA POTENZIALE MONOELETTRONICA....", V1);
  t += row("ENERGIA MONOELETTRONICA...............", it.E2);
  t += row("ENERGIA POTENZIALE BIELETTRONICA......", V2);
  t += row("ENERGIA POT. ELET. TOTALE.............", VE);
  t += row("ENERGIA POTENZIALE NUCLEARE...........", ST.CNT.ENUC);
  t += row("ENERGIA POTENZIALE TOTALE.............", VT);
  t += "\n" + row("VIRIALE...............................", virial);
  t += "\n" + row("ENERGIA ELETTRONICA TOTALE............", it.EEL);
  t += "\n" + dots + row(". ENERGIA TOTALE .....................", total) + dots;
  out(t);

  if (!ST.SET.STAMPAEO) return;
  out("\n\n ENERGIE ORBITALI\n\n");
  for_subblocks([&](int s, const std::string& label, int k, int first, int size) {
    // Only the printing is skipped; s has still advanced, so later blocks keep their numbers.
    if (size == 0) return;
    int occ = 0;
    rt::Items e;
    for (int i = first; i < first + size; ++i) {
      if (ST.R.OCC[i] > 0.0) ++occ;
      e << ST.R.EORB[i];
    }
    rt::fput("(/,1X,'BLOCCO N.',I4,' TIPO ',A,'-',I1,' NO. OCCUPATI',I5)", s + 1, label, k, occ);
    rt::fprint("(5(1X,F15.8))", e);
  });
}

// Prints a symmetric matrix as lower-triangle rows. Mode 1 reads the elements from the lower
// triangle, where DENS lies; other modes read the upper one, where FOCK lies. The wrong mode would
// show the other matrix's elements, as both share one array. Rows longer than six values continue
// on indented lines.
void STAMAT(const std::string& title, const SQ& M, int n, int iter, int mode) {
  rt::fput("(//,1X,A,2X,'ITERAZIONE',I3,/,1X,'RIGA',6(I8,4X))", fit(title, 32), iter, 1, 2, 3, 4, 5, 6);
  rt::Items row;
  for (int i = 0; i < n; ++i) {
    row.clear();
    row << i + 1;
    for (int k = 0; k <= i; ++k) row << (mode == 1 ? M(i, k) : M(k, i));
    rt::fprint("(/,1X,I3,1X,6F12.6,/,(5X,6F12.6))", row);
  }
}

void STAMO() {
  const int n = ST.CNT.NBASIS;
  const SQ C = coef();
  rt::fput("(//,1X,'ENERGIA TOTALE =',F20.10,' A.U.',/,1X,'COEFFICIENTI ED ENERGIE ORBITALI')",
           ST.IT.EEL + ST.CNT.ENUC);
  rt::Items col;
  for_subblocks([&](int s, const std::string& label, int k, int first, int size) {
    if (size == 0) return;
    rt::fput("(/,1X,'BLOCCO N.',I3,' TIPO ',A,'-',I1)", s + 1, label, k);
    for (int o = first; o < first + size; ++o) {
      // The first number counts through all orbitals, the second restarts at 1 in each sub-block.
      rt::fput("(/,1X,'ORBITALE',I4,' =',I3,A,'-',I1,' ENERGIA=',F15.7,1X,A,/)", o + 1, o - first + 1, label, k,
               ST.R.EORB[o], ST.R.OCC[o] != 0.0 ? "OCCUPATO" : "VIRTUALE");
      col.clear();
      col << std::span<const double>(C.col(o), std::size_t(n));
      rt::fprint("(1X,6F13.7)", col);
    }
  });
}

}  // namespace karvo::dolvask
