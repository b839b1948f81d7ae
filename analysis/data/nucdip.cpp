/*
 * Evaluates at one point the total density times the summed dipole potentials of the nuclei, and
 * contracts the result with the caller's axis. The two public functions differ only in the density
 * callback and the name they hand to one shared routine. That routine first fills the potentials
 * of the nuclei into ATOM_WORK, then forms each nucleus's tensor there and adds it to T. Q is
 * scaled only after T is complete, because the contraction needs the scaled axis.
 */
#include "analysis/data/nucdip.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/data/atomwork.h"
#include "analysis/data/axis.h"
#include "analysis/data/density.h"
#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

// Value and, with IDER, gradient of the total density into rho[0..3].
using TotalDensity = void (*)(double X, double Y, double Z, double* rho, bool IDER);

void closed_density(double X, double Y, double Z, double* rho, bool IDER) {
  RODR(X, Y, Z, rho, IDER ? 1 : 0);
}

void open_density(double X, double Y, double Z, double* rho, bool IDER) {
  // URODRX also fills a spin density, which is dropped here; four reals suffice because at most
  // first derivatives are requested.
  double spin[4];
  URODRX(X, Y, Z, rho, spin, IDER ? 1 : 0);
}

// n x e_l for n = (1, 1, 1), row l.
constexpr double N_CROSS_E[3][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}};

// v_A and, with IDER, its derivatives into vec[3 b + j], b = 0 value and
// b = l + 1 the derivative along axis l.
void dipole_potential(int A, double X, double Y, double Z, bool IDER, double* vec) {
  const int nblk = IDER ? 4 : 1;
  double mu, spin;
  int massnum;
  Nuc_g_fact(VESPILO.atoms.SYMB[A], mu, spin, massnum);
  const double s[3] = {X - COORD(0, A), Y - COORD(1, A), Z - COORD(2, A)};
  const double q = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  const double q3 = q * q * q, q5 = q3 * q * q;
  ATOM_WORK.r3[A] = q3;
  ATOM_WORK.r5[A] = q5;
  // Testing q5 instead of q also catches distances so small that the fifth power underflows to
  // zero, so neither division below has a zero divisor.
  if (q5 == 0.0) {  // at the nucleus itself
    for (int k = 0; k < 3 * nblk; ++k) vec[k] = 0.0;
    return;
  }
  // This is n x s: s = (1, 2, 4) gives (2, -3, 1).
  const double ns[3] = {s[2] - s[1], s[0] - s[2], s[1] - s[0]};
  for (int j = 0; j < 3; ++j) vec[j] = mu * ns[j] / q3;
  // Product rule: the first term differentiates n x s, the second |s|^-3, whose derivative along l
  // is -3 s_l / |s|^5.
  if (IDER)
    for (int l = 0; l < 3; ++l)
      for (int j = 0; j < 3; ++j)
        vec[3 * (l + 1) + j] = mu * (N_CROSS_E[l][j] / q3 - 3.0 * s[l] * ns[j] / q5);
}

void nuclear_dipole_current(const char* name, TotalDensity density, double X, double Y, double Z,
                            double* T, double* J, double* Q, bool IDER) {
  AtomWork& w = ATOM_WORK;
  // Must precede the first write to w.vec and w.tens; on failure the status codes are printed for
  // diagnosis.
  if (!atom_work_ready()) {
    std::string line = std::string("# ") + name + ": ERROR ALLOCATING";
    for (int st : w.stat) line += rt::fmt_i(st, 5);
    std::printf("%s\n", line.c_str());
    rt::stop(1);
  }
  const int nblk = IDER ? 4 : 1;
  const int natom = VESPILO.counts.NATOM;
  for (int k = 0; k < 9 * nblk; ++k) T[k] = 0.0;
  // The stride stays 12 per nucleus even without IDER, when just the first 3 entries are filled;
  // the loop below reads with the same stride.
  for (int A = 0; A < natom; ++A) dipole_potential(A, X, Y, Z, IDER, w.vec.data() + 12 * A);

  double rho[4];
  density(X, Y, Z, rho, IDER);

  for (int A = 0; A < natom; ++A) {
    const double* v = w.vec.data() + 12 * A;
    double* W = w.tens.data() + 36 * A;
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j) {
        W[j + 3 * c] = rho[0] * v[j];
        if (IDER)
          for (int l = 0; l < 3; ++l)
            W[9 * (l + 1) + j + 3 * c] = rho[1 + l] * v[j] + rho[0] * v[3 * (l + 1) + j];
      }
    for (int k = 0; k < 9 * nblk; ++k) T[k] += W[k];
  }

  // Q is changed in place, so passing the returned Q in again scales it again: length 2 becomes
  // 1/4, then 16. A zero Q has no direction and stops the program.
  if (!scale_axis(Q)) {
    rt::lprint(std::string(name) + ": QMOD = 0");
    rt::stop(1);
  }
  apply_tensor(T, Q, J, nblk);
}

}  // namespace

void JNLDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  nuclear_dipole_current("JNLDR", closed_density, X, Y, Z, T, J, Q, IDER);
}

void UJNLDR(double X, double Y, double Z, double* T, double* J, double* Q, bool IDER) {
  nuclear_dipole_current("UJNLDR", open_density, X, Y, Z, T, J, Q, IDER);
}

}  // namespace karvo::data
