/*
 * Evaluates the current density tensor at one point and reduces it to scalars, a vorticity tensor
 * or vector, or a force density. Each public routine first goes through tensor_part, which leaves
 * the selected part in WORK.T; the vorticity routines ask for derivatives as well and take the
 * curl of that part. The helpers that compute invariants see only a plain 3 x 3 array, so the same
 * code serves T and V. WORK belongs to the thread and is refilled by each call, so nothing may
 * hold on to its contents across calls.
 */
#include "analysis/current/scalars.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/current/cdtdr.h"
#include "analysis/current/eig3ns.h"
#include "analysis/current/jbdr.h"
#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::VESPILO;

namespace {

struct ScalarWork {
  double TA[36], TB[36];
  double T[36];  // the part selected by JCMP
  double V[9];   // vorticity of the last VDR call
};
thread_local ScalarWork WORK;

inline double el(const double* M, int i, int j) { return M[i + 3 * j]; }

// Evaluates the tensor and keeps the part JCMP of its first nblk blocks.
void tensor_part(const char* who, double X, double Y, double Z, int JCMP, int METH, double* CO,
                 bool IDER) {
  ScalarWork& W = WORK;
  // The tensor is evaluated before JCMP is checked, so a stop inside CDTDR takes precedence over
  // the JCMP message.
  CDTDR(X, Y, Z, W.TA, W.TB, METH, CO, IDER);
  if (JCMP < JCMP_TOT || JCMP > JCMP_ASY) {
    std::printf("%s\n", (std::string("# sub. ") + who + ": JCMP non permesso" + rt::fmt_i(JCMP, 5)).c_str());
    rt::stop(1);
  }
  // Block 0 is the value and blocks 1 to 3 the x, y and z derivatives. Without IDER those three
  // blocks of W.T keep whatever an earlier call left, so they must not be read.
  const int nblk = IDER ? 4 : 1;
  for (int b = 0; b < nblk; ++b)
    for (int c = 0; c < 3; ++c)
      for (int j = 0; j < 3; ++j) {
        // t addresses the transposed element of the same block, which the symmetric and
        // antisymmetric parts need. With 3 at e and 1 at t in TA + TB, they give 2 and 1, which
        // add up to 3 again.
        const int e = tidx(j, c, b), t = tidx(c, j, b);
        double x;
        switch (JCMP) {
          case JCMP_ROT: x = W.TA[e]; break;
          case JCMP_TRA: x = W.TB[e]; break;
          case JCMP_SYM: x = 0.5 * ((W.TA[e] + W.TB[e]) + (W.TA[t] + W.TB[t])); break;
          case JCMP_ASY: x = 0.5 * ((W.TA[e] + W.TB[e]) - (W.TA[t] + W.TB[t])); break;
          default: x = W.TA[e] + W.TB[e]; break;
        }
        W.T[e] = x;
      }
}

// V(i, j) = sum over k, l of eps(i, k, l) d_k T(l, j), from WORK.T.
void vorticity(double* V) {
  const double* T = WORK.T;
  for (int j = 0; j < 3; ++j) {
    // The last index of tidx names the derivative block, so this row is d_y T(z, j) - d_z T(y, j);
    // the next two follow cyclically.
    V[0 + 3 * j] = T[tidx(2, j, 2)] - T[tidx(1, j, 3)];
    V[1 + 3 * j] = T[tidx(0, j, 3)] - T[tidx(2, j, 1)];
    V[2 + 3 * j] = T[tidx(1, j, 1)] - T[tidx(0, j, 2)];
  }
}

void vdr_as(const char* who, double X, double Y, double Z, double* V, int JCMP, int METH,
            double* CO) {
  tensor_part(who, X, Y, Z, JCMP, METH, CO, true);
  vorticity(V);
}

[[noreturn]] void bad_kvar(const char* who, int KVAR) {
  rt::lprint(std::string(who) + ": KVAR non valido", KVAR);
  rt::stop(1);
}

// Widened before the sign is dropped, since negating the smallest int would overflow in int.
long kabs(int KVAR) { return std::labs(long(KVAR)); }

double trace(const double* M) { return el(M, 0, 0) + el(M, 1, 1) + el(M, 2, 2); }

double determinant(const double* M) {
  return el(M, 0, 0) * (el(M, 1, 1) * el(M, 2, 2) - el(M, 1, 2) * el(M, 2, 1)) +
         el(M, 0, 1) * (el(M, 1, 2) * el(M, 2, 0) - el(M, 1, 0) * el(M, 2, 2)) +
         el(M, 0, 2) * (el(M, 1, 0) * el(M, 2, 1) - el(M, 1, 1) * el(M, 2, 0));
}

double mean_square(const double* M) {
  double s = 0.0;
  for (int k = 0; k < 9; ++k) s += M[k] * M[k];
  return s / 3.0;
}

// (1/3) sum of the squared diagonal differences.
double diag_spread(const double* M) {
  // Equals three times the variance of the diagonal: for 1, 2, 4 it is (1 + 4 + 9) / 3 = 14/3, and
  // the variance is 14/9.
  const double d12 = el(M, 0, 0) - el(M, 1, 1), d23 = el(M, 1, 1) - el(M, 2, 2),
               d31 = el(M, 2, 2) - el(M, 0, 0);
  return (d12 * d12 + d23 * d23 + d31 * d31) / 3.0;
}

// The sum under the root of ACID.
double acid_sum(const double* M) {
  const double s12 = el(M, 0, 1) + el(M, 1, 0), s13 = el(M, 0, 2) + el(M, 2, 0),
               s23 = el(M, 1, 2) + el(M, 2, 1);
  return diag_spread(M) + 0.5 * (s12 * s12 + s13 * s13 + s23 * s23);
}

double pseudo_variance(const double* M) {
  // The products M(i, j) M(j, i) make this acid_sum / 3 minus antisym_variance, so a dominant
  // antisymmetric part turns it negative; it is no true variance then.
  return (diag_spread(M) + 2.0 * (el(M, 0, 1) * el(M, 1, 0) + el(M, 0, 2) * el(M, 2, 0) +
                                  el(M, 1, 2) * el(M, 2, 1))) /
         3.0;
}

double antisym_variance(const double* M) {
  const double a12 = el(M, 0, 1) - el(M, 1, 0), a13 = el(M, 0, 2) - el(M, 2, 0),
               a23 = el(M, 1, 2) - el(M, 2, 1);
  return (a12 * a12 + a13 * a13 + a23 * a23) / 6.0;
}

// Codes 1, 5, 6 from the eigenvalues l_k = u_k + i w_k.
double eigen_moment(const double* M, long code) {
  double L1, L2, L3;
  double u[3], w[3];
  // A zero return means three real eigenvalues. Otherwise L1 is the real one and L2 +- i L3 the
  // conjugate pair, hence L2 twice in u and opposite signs in w.
  if (EIG3NS(M, L1, L2, L3) == 0) {
    u[0] = L1, u[1] = L2, u[2] = L3;
    w[0] = w[1] = w[2] = 0.0;
  } else {
    u[0] = L1, u[1] = L2, u[2] = L2;
    w[0] = 0.0, w[1] = L3, w[2] = -L3;
  }
  // The imaginary parts cancel within the pair, so the sum and the mean are real.
  const double sum = u[0] + u[1] + u[2];
  if (code == KVAR_VAR) {
    double s2 = 0.0;
    // Uses |l_k|^2, which keeps the variance non-negative up to rounding: eigenvalues 1, i, -i
    // give (3 - 1/3) / 3 = 8/9.
    for (int k = 0; k < 3; ++k) s2 += u[k] * u[k] + w[k] * w[k];
    return (s2 - sum * sum / 3.0) / 3.0;
  }
  const double m = sum / 3.0;
  double s = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double tu = u[k] - m, tw = w[k];
    // With t = l_k - m, M12 sums the real part of t |t|^2 and M30 that of t^3. The two agree when
    // all eigenvalues are real.
    s += code == KVAR_M12 ? tu * (tu * tu + tw * tw) : tu * tu * tu - 3.0 * tu * tw * tw;
  }
  return s / 3.0;
}

// Codes 1 to 3 mean something else here than in anisotropy, so a KVAR is only meaningful together
// with its routine. Only the trace is divided by trace_scale.
double trace_det_meansq(const char* who, const double* M, int KVAR, double trace_scale) {
  switch (kabs(KVAR)) {
    case KVAR_TRACE: return trace(M) / trace_scale;
    case KVAR_DET: return determinant(M);
    case KVAR_MEANSQ: return mean_square(M);
    default: bad_kvar(who, KVAR);
  }
}

double anisotropy(const char* who, const double* M, int KVAR, bool root) {
  const long k = kabs(KVAR);
  switch (k) {
    case KVAR_ACID: return root ? std::sqrt(acid_sum(M)) : acid_sum(M);
    case KVAR_TAU: return pseudo_variance(M);
    case KVAR_VAR_SYM: return acid_sum(M) / 3.0;
    case KVAR_VAR_ASY: return antisym_variance(M);
    case KVAR_VAR:
    case KVAR_M12:
    case KVAR_M30: return eigen_moment(M, k);
    default: bad_kvar(who, KVAR);
  }
}

}  // namespace

double OJSCAL(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR) {
  tensor_part("OJSCAL", X, Y, Z, JCMP, METH, CO, false);
  return trace_det_meansq("OJSCAL", WORK.T, KVAR, 1.0);
}

double OVSCAL(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR) {
  vdr_as("OVSCAL", X, Y, Z, WORK.V, JCMP, METH, CO);
  return trace_det_meansq("OVSCAL", WORK.V, KVAR, data::PHYS_CONST.c_au);
}

double AACID(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR) {
  tensor_part("AACID", X, Y, Z, JCMP, METH, CO, false);
  return anisotropy("AACID", WORK.T, KVAR, true);
}

double AAVT(double X, double Y, double Z, int JCMP, int METH, double* CO, int KVAR) {
  vdr_as("AAVT", X, Y, Z, WORK.V, JCMP, METH, CO);
  return anisotropy("AAVT", WORK.V, KVAR, false);
}

void VDR(double X, double Y, double Z, double* V, int JCMP, int METH, double* CO) {
  vdr_as("VDR", X, Y, Z, V, JCMP, METH, CO);
}

void VDOTB(double X, double Y, double Z, double* W, const double* B, int JCMP, int METH,
           double* CO) {
  double* V = WORK.V;
  vdr_as("VDOTB", X, Y, Z, V, JCMP, METH, CO);
  // W must not overlap B, which is read again for later components and in the projection below.
  for (int i = 0; i < 3; ++i) W[i] = V[i] * B[0] + V[i + 3] * B[1] + V[i + 6] * B[2];
  if (data::due_d()) {
    // Removes the whole parallel component only if B has unit length; the factor B appears twice
    // and is not normalised.
    const double along = B[0] * W[0] + B[1] * W[1] + B[2] * W[2];
    for (int i = 0; i < 3; ++i) W[i] -= B[i] * along;
  }
}

double FDENDR(double X, double Y, double Z, double* F, int JCMP, int METH, double* CO,
              bool IDER) {
  tensor_part("FDENDR", X, Y, Z, JCMP, METH, CO, IDER);
  const double* T = WORK.T;
  const int nblk = IDER ? 4 : 1;
  for (int b = 0; b < nblk; ++b) {
    double* Fb = F + 3 * b;
    // The symmetric part cancels in these differences, so JCMP_SYM yields zero and JCMP_ASY the
    // same force as the full tensor.
    Fb[0] = (T[tidx(1, 2, b)] - T[tidx(2, 1, b)]) / 12.0;
    Fb[1] = (T[tidx(2, 0, b)] - T[tidx(0, 2, b)]) / 12.0;
    Fb[2] = (T[tidx(0, 1, b)] - T[tidx(1, 0, b)]) / 12.0;
  }
  // F[3], F[7] and F[11] are dFx/dx, dFy/dy and dFz/dz. Without IDER F holds three reals only and
  // must not be read this far.
  return IDER ? F[3] + F[7] + F[11] : 0.0;
}

}  // namespace karvo::current
