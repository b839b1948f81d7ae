/*
 * Evaluates point properties of closed-shell data: the tensor and current induced by an electric
 * field, anapole densities, nuclear shielding densities, orbital amplitudes and a Thomas-Fermi
 * model density. The electric tensor comes from ApRDR, which picks the density matrix or the
 * orbital route by USE_DM, and JEDR and ANAJEDR contract it. The magnetic tensor comes from CDTDR
 * as the two parts TA and TB, used by ANAJBDR and MSDDR. Intermediate tensors sit in the thread's
 * WORK, so what it holds lasts only until the next of these calls on that thread.
 */
#include "analysis/current/efield.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/data/elements.h"
#include "analysis/data/gauval.h"
#include "analysis/data/rho1.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

namespace {

void say(const char* line) { std::printf("%s\n", line); }

struct EfieldWork {
  double T[36], TA[36], TB[36];
  double RHO[12];
};
thread_local EfieldWork WORK;

// -(f/6) (|s|^2 1 - s s^T) T, the anapole densities.
void anapole(const double* s, const double* T, double f, double* A) {
  const double ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      // Row j is written while T is still needed for the later rows, so A must not overlap T. The
      // factor removes the part of T along s: for s = (1, 0, 0) row 0 becomes zero and the other
      // rows are -f/6 times those of T.
      double x = 0.0;
      for (int k = 0; k < 3; ++k) x += ((j == k ? ss : 0.0) - s[j] * s[k]) * T[k + 3 * c];
      A[j + 3 * c] = -f / 6.0 * x;
    }
}

}  // namespace

void ApRDRDM(double X, double Y, double Z, double* T, bool IDER) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) {
    say("ApRDRDM: not restricted closed shell data");
    rt::stop(1);
  }
  // Both the availability flag and the array itself are tested below, and either one missing ends
  // the run.
  const double* D = detail::held(V.dm1.DR_0T, 3 * data::ntri());
  if (!V.avail.R_0T || !D) {
    say("ApRDRDM: I-order dipole momentum density matrix");
    say("         D^(R)0 are not available");
    rt::stop(1);
  }
  detail::start_terms(X, Y, Z, IDER);
  detail::add_dm_terms(IDER, 1.0, nullptr, nullptr, D, nullptr, nullptr, nullptr);
  // Only the TAL terms are used, as the perturbed matrix was the only one supplied. T needs room
  // for 36 values with IDER and 9 without.
  for (int e = 0, n = IDER ? 36 : 9; e < n; ++e) T[e] = -2.0 * detail::CDT_TERMS.TAL[e];
}

void ApRDRMO(double X, double Y, double Z, double* T, bool IDER) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) {
    say("ApRDRMO: not restricted closed shell data");
    rt::stop(1);
  }
  // The counts are widened before they are multiplied, so the product is not formed in int.
  const double* C =
      detail::held(V.c1.CR_0T, std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NOCC) * 3);
  if (!V.avail.R_0T || !C) {
    say("ApRDRMO: I-order dipole  momentum coefficients");
    say("         C^(R)0 are not available");
    rt::stop(1);
  }
  detail::start_terms(X, Y, Z, IDER);
  detail::add_mo_terms_of(IDER, 1.0, C, nullptr);
  for (int e = 0, n = IDER ? 36 : 9; e < n; ++e) T[e] = -2.0 * detail::CDT_TERMS.TAL[e];
}

void ApRDR(double X, double Y, double Z, double* T, bool IDER) {
  if (VESPILO.switches.USE_DM)
    ApRDRDM(X, Y, Z, T, IDER);
  else
    ApRDRMO(X, Y, Z, T, IDER);
}

void JEDR(double X, double Y, double Z, double* J, const double* E, bool IDER) {
  // T is contracted with E over the field index, block by block. J receives 3 values, or 12 with
  // IDER, where the derivative vectors follow the current.
  double* T = WORK.T;
  ApRDR(X, Y, Z, T, IDER);
  for (int b = 0, nblk = IDER ? 4 : 1; b < nblk; ++b)
    for (int j = 0; j < 3; ++j)
      J[3 * b + j] = T[tidx(j, 0, b)] * E[0] + T[tidx(j, 1, b)] * E[1] + T[tidx(j, 2, b)] * E[2];
}

void ANAJBDR(double X, double Y, double Z, int METH, const double* R, double* A) {
  EfieldWork& W = WORK;
  // CDTDR takes a non-const origin, so it gets a copy. R thus serves twice, as the origin handed
  // to the kernel and as the centre of the anapole moment.
  double co[3] = {R[0], R[1], R[2]};
  CDTDR(X, Y, Z, W.TA, W.TB, METH, co, false);
  for (int e = 0; e < 9; ++e) W.T[e] = W.TA[e] + W.TB[e];
  const double s[3] = {X - R[0], Y - R[1], Z - R[2]};
  anapole(s, W.T, 1.0, A);
}

void ANAJEDR(double X, double Y, double Z, const double* R, double* A) {
  ApRDR(X, Y, Z, WORK.T, false);
  const double s[3] = {X - R[0], Y - R[1], Z - R[2]};
  // Same contraction as in ANAJBDR, but scaled by the field frequency FREQ.
  anapole(s, WORK.T, VESPILO.origins.FREQ, A);
}

void ROEDR(double X, double Y, double Z, double* RHO, bool IDER) {
  if (VESPILO.switches.USE_DM)
    data::ROEDRDM(X, Y, Z, RHO, IDER);
  else
    data::ROEDRMO(X, Y, Z, RHO, IDER);
}

void AeRDR(double X, double Y, double Z, double* A, const double* RI, bool IDER) {
  if (IDER) {
    rt::lprint(" AeRDR ERROR: DERIVATIVES NOT IMPLEMENTED ");
    rt::stop(1);
  }
  const double s[3] = {X - RI[0], Y - RI[1], Z - RI[2]};
  const double d = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  ROEDR(X, Y, Z, WORK.RHO, false);
  // On the nucleus s / |s|^3 has no value; the density there is left out.
  const double d3 = d * d * d;
  // Testing the cube and not d also covers distances so small that d * d * d underflows to zero.
  // For s = (2, 0, 0) f is 1/8 and row 0 becomes RHO[c] / 4, the inverse square law.
  const double f = d3 > 0.0 ? 1.0 / d3 : 0.0;
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) A[j + 3 * c] = WORK.RHO[c] * s[j] * f;
}

double MODR(double X, double Y, double Z) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) {
    say("***ERROR: not restricted closed shell data");
    rt::stop(1);
  }
  // GAUVAL must run first, since chi below points at the basis values it leaves for this point.
  data::GAUVAL(X, Y, Z, 1);
  const std::size_t nb = V.counts.NBASIS;
  const double* chi = data::primval_data();  // column 0: the values
  // Amplitudes are added, not squares, so the result is signed and selected orbitals can cancel
  // each other.
  double sum = 0.0;
  for (int k = 0; k < V.counts.NMOTOT; ++k) {
    // Orbitals beyond the end of SEL count as not selected.
    if (std::size_t(k) >= V.mos.SEL.size() || V.mos.SEL[k] == 0) continue;
    const double* c = V.mos.C0.data() + nb * k;
    for (std::size_t mu = 0; mu < nb; ++mu) sum += c[mu] * chi[mu];
  }
  return sum;
}

double MSDDR(double X, double Y, double Z, const double* RI, int a, int b, int JCMP, int METH,
             const double* CO) {
  EfieldWork& W = WORK;
  double co[3] = {CO[0], CO[1], CO[2]};
  CDTDR(X, Y, Z, W.TA, W.TB, METH, co, false);
  if (JCMP < JCMP_TOT || JCMP > JCMP_ASY) {
    std::printf("%s\n", ("# sub. MSDDR: JCMP non permesso" + rt::fmt_i(JCMP, 5)).c_str());
    rt::stop(1);
  }
  double T[3][3];  // T[j][c]
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      // t addresses the transposed element, needed for the symmetric and antisymmetric parts.
      const int e = tidx(j, c, 0), t = tidx(c, j, 0);
      switch (JCMP) {
        case JCMP_ROT: T[j][c] = W.TA[e]; break;
        case JCMP_TRA: T[j][c] = W.TB[e]; break;
        case JCMP_SYM: T[j][c] = 0.5 * ((W.TA[e] + W.TB[e]) + (W.TA[t] + W.TB[t])); break;
        case JCMP_ASY: T[j][c] = 0.5 * ((W.TA[e] + W.TB[e]) - (W.TA[t] + W.TB[t])); break;
        default: T[j][c] = W.TA[e] + W.TB[e]; break;
      }
    }
  const double s[3] = {X - RI[0], Y - RI[1], Z - RI[2]};
  const double d = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  // The small constant keeps the quotient finite on the nucleus, where s = 0 makes u, and with it
  // the result, zero.
  const double den = d * d * d + 1e-9;
  const double u[3] = {s[0] / den, s[1] / den, s[2] / den};
  // a and b count from 1 here. The element is -(u x T_b)_a, with T_b the column of T for field
  // direction b; a = 1, b = 3 gives -(u[1] * T[2][2] - u[2] * T[1][2]).
  if (a >= 1 && a <= 3 && b >= 1 && b <= 3) {
    const int i = a - 1, p = (i + 1) % 3, q = (i + 2) % 3, c = b - 1;
    return -(u[p] * T[q][c] - u[q] * T[p][c]);
  }
  // Sum of the three diagonal elements of the form above. It holds only differences of transposed
  // elements, so it vanishes for JCMP_SYM.
  const double trace =
      -(u[0] * (T[1][2] - T[2][1]) + u[1] * (T[2][0] - T[0][2]) + u[2] * (T[0][1] - T[1][0]));
  // The pair (0, 0) asks for the average and (-1, -1) for the full trace; other pairs outside 1 to
  // 3 give 0.
  if (a == 0 && b == 0) return trace / 3.0;
  if (a == -1 && b == -1) return trace;
  return 0.0;
}

double TFJDR(double X, double Y, double Z) {
  const Vespilo& V = VESPILO;
  const double pi = data::PHYS_CONST.pi;
  double rho = 0.0;
  for (int A = 0; A < V.counts.NATOM; ++A) {
    const double dx = X - data::COORD(0, A), dy = Y - data::COORD(1, A),
                 dz = Z - data::COORD(2, A);
    const double ZA = V.atoms.CHARGE[A];
    // The offset avoids a division by zero in pot when the point lies on a nucleus.
    const double s = std::sqrt(dx * dx + dy * dy + dz * dz) + 1e-10;
    const double x = 1.12950781018 * std::pow(ZA, 0.333333333333) * s, sx = std::sqrt(x);
    const double w = 1.0 + 0.7280642371 * sx - 0.5430794693 * x * std::exp(-0.3612163121 * sx);
    const double phi = std::exp(-1.4561284742 * sx) * w * w;
    // Nuclear potential screened by phi. Each atom adds (2 pot)^1.5 / (3 pi^2) from its own
    // potential, so the atomic densities are summed, not the potentials; pot = 2 contributes 8 /
    // (3 pi^2), about 0.27.
    const double pot = ZA * phi / s;
    rho += std::pow(2.0 * pot, 1.5) / (3.0 * pi * pi);
  }
  return rho;
}

void TFJDRD(double X, double Y, double Z, double* J, const double* B, bool IDER) {
  if (IDER) {
    rt::lprint("TF current density derivatives: work in progress");
    return;
  }
  // The current is f (r x B), with r measured from the coordinate origin, so it changes if the
  // molecule is translated. At r = (1, 0, 0) with B = (0, 0, 1) it is (0, -f, 0).
  const double f = TFJDR(X, Y, Z) / data::PHYS_CONST.c_au;
  J[0] = f * (Y * B[2] - Z * B[1]);
  J[1] = f * (Z * B[0] - X * B[2]);
  J[2] = f * (X * B[1] - Y * B[0]);
}

}  // namespace karvo::current
