/*
 * Sums |psi|^2 and its derivatives at a point over complex occupied orbitals, for closed-shell and
 * for unrestricted data. Both entry points check the kind of data, the imaginary coefficients and
 * DERIV before they write anything, then call GAUVAL, whose basis values orbital_at combines with
 * the coefficients in VESPILO. The orbital sums therefore have to follow GAUVAL at the same point.
 */
#include "analysis/data/strongfield.h"

#include <cstdio>

#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

[[noreturn]] void fail(const char* msg, int code) {
  std::printf("%s\n", msg);
  rt::stop(code);
}

// The size check ensures that column m of C0IMM can be read for any m below NMOTOT.
bool imaginary_loaded() {
  const Vespilo& V = VESPILO;
  return V.counts.IMAG_UNIT > 0 &&
         V.mos.C0IMM.size() >= std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NMOTOT);
}

// acc[k] += w (component k of R^2 + I^2) over the selected columns [from, to).
void add_complex_squares(int from, int to, int ncomp, double w, double* acc) {
  const Vespilo& V = VESPILO;
  const std::size_t nb = V.counts.NBASIS;
  for (int m = from; m < to; ++m) {
    if (V.mos.SEL[m] == 0) continue;
    double R[20], I[20];
    orbital_at(V.mos.C0.data() + nb * m, ncomp, R);
    orbital_at(V.mos.C0IMM.data() + nb * m, ncomp, I);
    // The cross terms of |R + iI|^2 cancel, so the two parts add as separate squares.
    add_product(R, R, w, acc, ncomp);
    add_product(I, I, w, acc, ncomp);
  }
}

}  // namespace

double RODRB(double X, double Y, double Z, double* RHO, int DERIV) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data", 1);
  if (!imaginary_loaded()) fail("***ERROR: IMAGINARY PART OF MOS IS NOT AVAILABLE", 1);
  if (DERIV < 0 || DERIV > 3) fail("# RODRB: DERIVATIVE NOT ALLOWED", 1);
  const int nc = NCOMP_OF_DERIV[DERIV];
  GAUVAL(X, Y, Z, nc);
  for (int k = 0; k < nc; ++k) RHO[k] = 0.0;
  // Weight 2 counts both spins of a doubly occupied orbital.
  add_complex_squares(0, V.counts.NOCC, nc, 2.0, RHO);
  return RHO[0];
}

void URODRB(double X, double Y, double Z, double* RHO, double* SPIN, int DERIV) {
  const Vespilo& V = VESPILO;
  if (!V.counts.UNR) fail("***ERROR: not unrestricted open shell data", 1);
  if (!imaginary_loaded()) fail("***ERROR: IMAGINARY PART OF MOS IS NOT AVAILABLE", 1);
  if (DERIV < 0 || DERIV > 3) fail("# URODRB: DERIVATIVE NOT ALLOWED", 1);
  const int nc = NCOMP_OF_DERIV[DERIV];
  GAUVAL(X, Y, Z, nc);
  double alpha[20] = {}, beta[20] = {};
  // Beta columns follow the alpha ones: with NOCCA 5 and NOCCB 4, alpha takes columns 0 to 4 and
  // beta 5 to 8.
  const int na = V.counts.NOCCA;
  add_complex_squares(0, na, nc, 1.0, alpha);
  add_complex_squares(na, na + V.counts.NOCCB, nc, 1.0, beta);
  for (int k = 0; k < nc; ++k) {
    RHO[k] = alpha[k] + beta[k];
    SPIN[k] = alpha[k] - beta[k];
  }
}

}  // namespace karvo::data
