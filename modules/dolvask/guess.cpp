// Starting densities: the previous run's orbitals and density (RESTART), the
// one-electron Hamiltonian, or the occupied orbitals of a smaller basis.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "modules/dolvask/dolvask.h"
#include "runtime/format.h"
#include "runtime/listin.h"

namespace karvo::dolvask {

namespace {

// DENS(i, j) = sum_k OCC(k) C(i, k) C(j, k); returns the largest |DENS|.
double occupied_density() {
  // Fills only the lower triangle (j <= i) of DENS and leaves the FOCK elements kept in the same
  // array alone; COEF, OCC and NMO have to be set beforehand.
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO;
  const DFA df = df_array();
  const SQ C = coef();
  const double* OCC = ST.R.OCC;
  double big = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double d = 0.0;
      for (int k = 0; k < nmo; ++k)
        if (OCC[k] != 0.0) d += OCC[k] * C(i, k) * C(j, k);
      df.DENS(i, j) = d;
      big = std::fmax(big, std::fabs(d));
    }
  return big;
}

}  // namespace

// Reads back the layout WRITE_MOFILE puts on the same unit: NMOPREV orbital records, then one
// density row per basis function. NMOPREV must be the orbital count of the run that wrote them, or
// density rows would be taken for orbitals, or the reverse.
void RDRST(int NMOPREV) {
  const int n = ST.CNT.NBASIS;
  const SQ C = coef();
  const DFA df = df_array();
  rt::UnitFile& u = *ST.F11;
  u.rewind();
  for (int i = 0; i < NMOPREV; ++i) {
    rt::RecordReader r = u.read();
    ST.R.EORB[i] = r.r8();
    // Steps over the occupation label so that the next read starts at the coefficients.
    r.chars(8);
    r.r8(std::span<double>(C.col(i), std::size_t(n)));
  }
  for (int i = 0; i < n; ++i) {
    rt::RecordReader r = u.read();
    for (int j = 0; j <= i; ++j) df.DENS(i, j) = r.r8();
  }
}

void GUESH1() {
  const int n = ST.CNT.NBASIS;
  const DFA df = df_array();
  // ADD1E accumulates, so old contents must go first. The n(n+1) words hold DENS and FOCK
  // together: for n = 3, two triangles of 6.
  for (std::size_t k = 0; k < std::size_t(n) * std::size_t(n + 1); ++k) df.a[k] = 0.0;
  // Kinetic energy and nuclear attraction, the blocks after the overlap.
  ADD1E(df);
  ADD1E(df);
  DIAGBLK();
  ST.IT.DELTA = occupied_density();
}

void GUESBP(int m) {
  const int n = ST.CNT.NBASIS, nmo = ST.CNT.NMO;
  if (m > n) stop_with("\n GUESBP: BASE PIU' PICCOLA DI" + rt::fmt_i(m, 8) + " FUNZIONI, PIU' DI NBASIS\n");
  std::vector<int32_t> fnmap(static_cast<std::size_t>(m));
  rt::ListReader list(std::cin);
  for (int k = 0; k < m; ++k) {
    if (!list.read_int(fnmap[std::size_t(k)], "the function map of GUESS1"))
      stop_with("\n GUESBP: MAPPA DELLE FUNZIONI INCOMPLETA:" + rt::fmt_i(k, 6) + " VALORI SU" + rt::fmt_i(m, 6) +
                "\n");
    const int f = fnmap[std::size_t(k)];
    if (f < 1 || f > n) stop_with("\n GUESBP: FUNZIONE FUORI INTERVALLO NELLA MAPPA:" + rt::fmt_i(f, 8) + "\n");
  }

  const SQ C = coef();
  for (int j = 0; j < nmo; ++j) {
    ST.R.EORB[j] = 0.0;
    for (int i = 0; i < n; ++i) C(i, j) = 0.0;
  }
  rt::UnitFile& u = *ST.F13;
  u.rewind();
  int r = 0;
  for (int j = 0; j < nmo; ++j) {
    if (!(ST.R.OCC[j] > 0.0)) continue;
    // Pairs the occupied orbitals of both bases in order, passing over virtual records. With
    // records occupied, virtual, occupied and targets 1 and 4 occupied here, the lines printed are
    // 1 --> 1 and 3 --> 4, since r counts skipped records too.
    for (;;) {
      rt::RecordReader rec = u.read();
      ++r;
      const double e = rec.r8();
      if (rec.chars(8) == "VIRTUALE") continue;
      ST.R.EORB[j] = e;
      for (int k = 0; k < m; ++k) C(fnmap[std::size_t(k)] - 1, j) = rec.r8();
      break;
    }
    rt::lprint(r, "-->", j + 1);
  }
  occupied_density();
}

}  // namespace karvo::dolvask
