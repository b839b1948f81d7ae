#include "analysis/data/spincur.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/data/atomwork.h"
#include "analysis/data/axis.h"
#include "analysis/data/density.h"
#include "analysis/data/elements.h"
#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

[[noreturn]] void qmod_stop(const char* name) {
  rt::lprint(std::string(name) + ": QMOD = 0");
  rt::stop(1);
}

// T_b(i, j) = -eps_ijk s_b,k for each block vector s_b (3 reals per block).
void zeeman_tensor(const double* s, double* T, int nblk) {
  for (int b = 0; b < nblk; ++b) {
    const double* v = s + 3 * b;
    double* t = T + 9 * b;
    t[0] = 0.0;   t[3] = -v[2]; t[6] = v[1];
    t[1] = v[2];  t[4] = 0.0;   t[7] = -v[0];
    t[2] = -v[1]; t[5] = v[0];  t[8] = 0.0;
  }
}

// Common end of the Zeeman term: tensor, axis, current.
void zeeman_finish(const char* name, const double* s, double* T, double* J, double* Q,
                   bool IDER) {
  const int nblk = IDER ? 4 : 1;
  zeeman_tensor(s, T, nblk);
  if (!scale_axis(Q)) qmod_stop(name);
  apply_tensor(T, Q, J, nblk);
}

// Zeeman term from the density matrices: s_b from the spin density's
// gradient and Hessian.
void zeeman_dm(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  double rho[10], spin[10];
  URODRDM(X, Y, Z, rho, spin, IDER ? 2 : 1);
  double s[12];
  for (int i = 0; i < 3; ++i) s[i] = spin[1 + i];
  if (IDER)
    for (int m = 0; m < 3; ++m)
      for (int i = 0; i < 3; ++i) s[3 * (m + 1) + i] = spin[D2[m][i]];
  zeeman_finish("UJSDRDM", s, T, J, Q, IDER);
}

// acc_b += grad (phi^2) and, with IDER, its derivatives, over the selected
// columns [from, to).
void add_spin_gradient(int from, int to, bool IDER, double* acc) {
  const Vespilo& V = VESPILO;
  const std::size_t nb = V.counts.NBASIS;
  const int nc = IDER ? 10 : 4;
  for (int k = from; k < to; ++k) {
    if (V.mos.SEL[k] == 0) continue;
    double phi[10];
    orbital_at(V.mos.C0.data() + nb * k, nc, phi);
    for (int i = 0; i < 3; ++i) acc[i] += 2.0 * phi[0] * phi[1 + i];
    if (IDER)
      for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 3; ++i)
          acc[3 * (m + 1) + i] += 2.0 * (phi[1 + m] * phi[1 + i] + phi[0] * phi[D2[m][i]]);
  }
}

}  // namespace

void UJSDRMO(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  const Vespilo& V = VESPILO;
  if (!V.counts.UNR) {
    std::printf("***ERROR: not unrestricted data\n");
    rt::stop(1);
  }
  GAUVAL(X, Y, Z, IDER ? 10 : 4);
  double alpha[12] = {}, beta[12] = {};
  const int na = V.counts.NOCCA;
  add_spin_gradient(0, na, IDER, alpha);
  add_spin_gradient(na, na + V.counts.NOCCB, IDER, beta);
  double s[12];
  for (int k = 0, n = IDER ? 12 : 3; k < n; ++k) s[k] = alpha[k] - beta[k];
  zeeman_finish("UJSDRMO", s, T, J, Q, IDER);
}

void UJSDRDM(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  if (VESPILO.switches.USE_DM)
    zeeman_dm(X, Y, Z, T, J, Q, IDER);
  else
    UJSDRMO(X, Y, Z, T, J, Q, IDER);
}

void UJSDRQ(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  zeeman_dm(X, Y, Z, T, J, Q, IDER);
}

void UJSPCDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  const Vespilo& V = VESPILO;
  AtomWork& w = ATOM_WORK;
  if (!atom_work_ready()) {
    std::string line = "# UJSPCDR: ERROR ALLOCATING";
    for (int st : w.stat) line += rt::fmt_i(st, 5);
    std::printf("%s\n", line.c_str());
    rt::stop(1);
  }
  const int nblk = IDER ? 4 : 1;
  const int natom = V.counts.NATOM;
  for (int k = 0; k < 9 * nblk; ++k) T[k] = 0.0;

  // E_A and, with IDER, dE_A,i/dr_m at E[3 (m + 1) + i].
  for (int A = 0; A < natom; ++A) {
    double* E = w.vec.data() + 12 * A;
    const double d[3] = {X - COORD(0, A), Y - COORD(1, A), Z - COORD(2, A)};
    const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double r = std::sqrt(r2);
    const double r3 = r2 * r, r5 = r3 * r2;
    w.r3[A] = r3;
    w.r5[A] = r5;
    const double ZA = V.atoms.CHARGE[A];
    if (r5 == 0.0) {  // at the nucleus itself
      for (int k = 0; k < 3 * nblk; ++k) E[k] = 0.0;
      continue;
    }
    for (int i = 0; i < 3; ++i) E[i] = ZA * d[i] / r3;
    if (IDER)
      for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 3; ++i)
          E[3 * (m + 1) + i] = ZA * ((i == m ? r2 : 0.0) - 3.0 * d[i] * d[m]) / r5;
  }

  double rho[4], spin[4];
  URODRX(X, Y, Z, rho, spin, IDER ? 1 : 0);

  // M_A,b(i, j) = eps_ijk e_k / 2 with e = S E_A (block 1) or
  // d_m S E_A + S dE_A/dr_m (block m + 1).
  for (int A = 0; A < natom; ++A) {
    const double* E = w.vec.data() + 12 * A;
    double* M = w.tens.data() + 36 * A;
    for (int b = 0; b < nblk; ++b) {
      double e[3];
      for (int k = 0; k < 3; ++k)
        e[k] = b == 0 ? spin[0] * E[k] : spin[b] * E[k] + spin[0] * E[3 * b + k];
      double* m = M + 9 * b;
      m[0] = 0.0;          m[3] = 0.5 * e[2];   m[6] = -0.5 * e[1];
      m[1] = -0.5 * e[2];  m[4] = 0.0;          m[7] = 0.5 * e[0];
      m[2] = 0.5 * e[1];   m[5] = -0.5 * e[0];  m[8] = 0.0;
    }
    for (int k = 0; k < 9 * nblk; ++k) T[k] += M[k];
  }

  if (!scale_axis(Q)) qmod_stop("UJSPCDR");
  apply_tensor(T, Q, J, nblk);
}

void UJSDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  const int nblk = IDER ? 4 : 1;
  const double c2 = PHYS_CONST.c_au * PHYS_CONST.c_au;
  double tz[36], jz[12], ts[36], js[12];
  // Both terms use q = Q / |Q|^3: the spin-orbit term gets the axis as the
  // caller gave it, and the caller's Q keeps the Zeeman term's replacement.
  double axis[3] = {Q[0], Q[1], Q[2]};
  UJSDRDM(X, Y, Z, tz, jz, Q, IDER);
  UJSPCDR(X, Y, Z, ts, js, axis, IDER);
  for (int k = 0; k < 9 * nblk; ++k) T[k] = tz[k] + ts[k] / c2;
  for (int k = 0; k < 3 * nblk; ++k) J[k] = jz[k] + js[k] / c2;
}

}  // namespace karvo::data
