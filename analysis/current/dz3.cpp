// Gauge origins built from the electron density at the point (METH 9, 10,
// 100, 200, 1000) and the per-direction rescaling of codes 12 and 13.
//
// rho_e is the MO-route density of the selected orbitals, 2 RHO, taken with
// its gradient and Hessian from the stage-1 terms, so that one GAUVAL call
// serves the tensor and the density.  Where rho_e <= 0 (or, for codes 12
// and 13, the shift t vanishes) the origin is the point itself with the
// identity as its derivative rows; derivative rows are always the exact
// derivatives of the origin the kernel returns.
#include <cmath>

#include "analysis/current/cdtdr.h"
#include "analysis/current/djz.h"
#include "analysis/current/dz3.h"
#include "analysis/current/kernel_lines.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/data/linalg.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::VESPILO;

namespace {

using Density = DensityAtPoint;
using Origin = GaugeOrigin;

Density density_of_terms(bool hessian) {
  const detail::CdtTerms& T = detail::CDT_TERMS;
  Density e{};
  e.rho = 2.0 * T.RHO[0];
  for (int k = 0; k < 3; ++k) e.g[k] = 2.0 * T.RHO[1 + k];
  if (hessian) {
    constexpr int at[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) e.H[k][l] = 2.0 * T.RHO2[at[k][l]];
  }
  return e;
}

Origin at_point(const double* r) {
  Origin g{};
  for (int k = 0; k < 3; ++k) {
    g.o[k] = r[k];
    g.d[k][k] = 1.0;
  }
  return g;
}

double norm(const double* t) { return std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]); }

// o = r - f g (f a scalar field), derivatives from d_l f.
Origin shifted(const double* r, double f, const double* df, const Density& e) {
  Origin g = at_point(r);
  for (int k = 0; k < 3; ++k) {
    g.o[k] = r[k] - f * e.g[k];
    for (int l = 0; l < 3; ++l) g.d[l][k] -= f * e.H[k][l] + df[l] * e.g[k];
  }
  return g;
}

}  // namespace

GaugeOrigin density_origin(int METH, const double* r, const DensityAtPoint& e, const double* CO,
                           bool IDER) {
  const data::VespiloParams& P = VESPILO.params;
  const double alpha = P.GRCO;
  Origin g = at_point(r);
  switch (METH) {
    case METH_DZ3: {
      double H[9], Hinv[9];
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) H[k + 3 * l] = e.H[k][l];
      int ierr = 0;
      data::MATINV(H, Hinv, 3, ierr, P.THR_DZ3);
      if (ierr != 0) {
        detail::say(rt::ld("ERRORE INVERTENDO"));
        g = Origin{};
        for (int k = 0; k < 3; ++k) g.o[k] = CO[k];
        break;
      }
      double t[3];
      for (int k = 0; k < 3; ++k) t[k] = Hinv[k] * e.g[0] + Hinv[k + 3] * e.g[1] + Hinv[k + 6] * e.g[2];
      if (!(norm(t) < 100.0)) break;
      if (IDER) {
        detail::say(rt::ld("DZ3 DERIV IN PROGRESS"));  // a collecting block keeps it in order
        rt::stop(1);
      }
      for (int k = 0; k < 3; ++k) g.o[k] = r[k] - t[k];
      break;
    }
    case METH_GRRO: {
      if (!(e.rho > 0.0)) break;
      const double t[3] = {alpha * e.g[0] / e.rho, alpha * e.g[1] / e.rho, alpha * e.g[2] / e.rho};
      if (!(norm(t) < 100.0)) break;
      // f = alpha / rho_e, d f = -alpha g / rho_e^2
      const double f = alpha / e.rho;
      const double df[3] = {-f * e.g[0] / e.rho, -f * e.g[1] / e.rho, -f * e.g[2] / e.rho};
      g = shifted(r, f, df, e);
      break;
    }
    case METH_GPRO: {
      if (!(e.rho > 0.0)) break;
      const double f = alpha * std::pow(e.rho, -1.6666666666666667);
      const double t[3] = {f * e.g[0], f * e.g[1], f * e.g[2]};
      if (!(norm(t) < 9.0e9)) break;
      const double q = -1.6666666666666667 * f / e.rho;  // d f / d rho_e
      const double df[3] = {q * e.g[0], q * e.g[1], q * e.g[2]};
      g = shifted(r, f, df, e);
      break;
    }
    case METH_PZ1D: {
      const double t[3] = {alpha * e.g[0], alpha * e.g[1], alpha * e.g[2]};
      if (!(norm(t) < 500.0)) break;
      const double df[3] = {0.0, 0.0, 0.0};
      g = shifted(r, -alpha, df, e);
      break;
    }
    case METH_GRLN: {
      if (!(e.rho > 0.0)) break;
      const double Zs = P.GRLN_Z, N = P.GRLN_N, pi = 3.141592653589793;
      const double s = std::log(pi * e.rho / (Zs * Zs * Zs * N)) / (4.0 * Zs * Zs);
      // f = s / rho_e, d f = g / (4 Z^2 rho_e^2) - s g / rho_e^2
      const double f = s / e.rho;
      const double q = (1.0 / (4.0 * Zs * Zs) - s) / (e.rho * e.rho);
      const double df[3] = {q * e.g[0], q * e.g[1], q * e.g[2]};
      g = shifted(r, f, df, e);
      break;
    }
    default: break;
  }
  // Underflowing tails (rho_e or rho_e^2 rounding to 0) leave no finite origin.
  for (int k = 0; k < 3; ++k) {
    bool ok = std::isfinite(g.o[k]);
    for (int l = 0; l < 3; ++l) ok = ok && std::isfinite(g.d[l][k]);
    if (!ok) return at_point(r);
  }
  return g;
}

namespace detail {

bool dz3_needs_hessian(int METH, bool IDER) { return IDER || METH == METH_DZ3; }

void dz3_finish(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
                bool IDER) {
  const double r[3] = {X, Y, Z};
  const bool hessian = dz3_needs_hessian(METH, IDER);
  const GaugeOrigin g = density_origin(METH, r, density_of_terms(hessian), CO, IDER);
  for (int c = 0; c < 3; ++c) detail::set_shift_row(c, g.o, IDER ? g.d : nullptr);
  detail::assemble_from_shift(X, Y, Z, TA, TB, IDER);
}

void x2_finish(double X, double Y, double Z, double* TA, double* TB, bool IDER) {
  const double r[3] = {X, Y, Z};
  const Density e = density_of_terms(IDER);

  // First pass: the GRRO origin with alpha = 1, t = g / rho_e.
  double t[3] = {}, dt[3][3] = {};  // dt[l][k] = d t_k / d r_l
  if (e.rho > 0.0)
    for (int k = 0; k < 3; ++k) {
      t[k] = e.g[k] / e.rho;
      for (int l = 0; l < 3; ++l) dt[l][k] = e.H[k][l] / e.rho - e.g[k] * e.g[l] / (e.rho * e.rho);
    }
  const double tn = norm(t);
  bool finite = std::isfinite(tn);
  for (int l = 0; l < 3; ++l)
    for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(dt[l][k]);
  Origin o0 = at_point(r);
  if (!(tn > 0.0) || !finite) {  // no direction to rescale along
    for (int c = 0; c < 3; ++c) detail::set_shift_row(c, o0.o, IDER ? o0.d : nullptr);
    detail::assemble_from_shift(X, Y, Z, TA, TB, IDER);
    return;
  }
  if (tn < 100.0)
    for (int k = 0; k < 3; ++k) {
      o0.o[k] = r[k] - t[k];
      for (int l = 0; l < 3; ++l) o0.d[l][k] -= dt[l][k];
    }
  for (int c = 0; c < 3; ++c) detail::set_shift_row(c, o0.o, IDER ? o0.d : nullptr);
  detail::assemble_from_shift(X, Y, Z, TA, TB, IDER);  // TA0, TB0

  // Second pass.  U(j, c) = (u x e_j)_c = eps_cmj u_m, u = t / |t|.
  double u[3], du[3][3] = {};  // du[l][m] = d u_m / d r_l
  for (int m = 0; m < 3; ++m) u[m] = t[m] / tn;
  if (IDER)
    for (int l = 0; l < 3; ++l) {
      const double ud = u[0] * dt[l][0] + u[1] * dt[l][1] + u[2] * dt[l][2];
      for (int m = 0; m < 3; ++m) du[l][m] = (dt[l][m] - u[m] * ud) / tn;
    }
  auto eps = [](int i, int j, int k) { return double((i - j) * (j - k) * (k - i)) / 2.0; };
  Origin oj[3];
  for (int j = 0; j < 3; ++j) {
    double U[3], dU[3][3] = {};  // U[c], dU[l][c]
    for (int c = 0; c < 3; ++c) {
      U[c] = 0.0;
      for (int m = 0; m < 3; ++m) {
        U[c] += eps(c, m, j) * u[m];
        for (int l = 0; l < 3; ++l) dU[l][c] += eps(c, m, j) * du[l][m];
      }
    }
    double sA = 0.0, sB = 0.0;
    for (int c = 0; c < 3; ++c) {
      sA += TA[tidx(j, c, 0)] * U[c];
      sB += TB[tidx(j, c, 0)] * U[c];
    }
    double f = 1.0, df[3] = {0.0, 0.0, 0.0};
    if (std::fabs(sB) < 1e-9) {
      detail::say(rt::ld("ocho"));
    } else {
      f = (sA + sB) / sB;
      if (IDER)
        for (int l = 0; l < 3; ++l) {
          double dsA = 0.0, dsB = 0.0;
          for (int c = 0; c < 3; ++c) {
            dsA += TA[tidx(j, c, 1 + l)] * U[c] + TA[tidx(j, c, 0)] * dU[l][c];
            dsB += TB[tidx(j, c, 1 + l)] * U[c] + TB[tidx(j, c, 0)] * dU[l][c];
          }
          df[l] = (dsA * sB - sA * dsB) / (sB * sB);
        }
    }
    oj[j] = at_point(r);
    if (f * tn < 100.0)
      for (int k = 0; k < 3; ++k) {
        oj[j].o[k] = r[k] - f * t[k];
        for (int l = 0; l < 3; ++l) oj[j].d[l][k] -= df[l] * t[k] + f * dt[l][k];
      }
  }
  for (int j = 0; j < 3; ++j) detail::set_shift_row(j, oj[j].o, IDER ? oj[j].d : nullptr);
  detail::assemble_from_shift(X, Y, Z, TA, TB, IDER);
}

}  // namespace detail

void CDTDZ3(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
            bool IDER) {
  const bool hessian = detail::dz3_needs_hessian(METH, IDER);
  detail::start_terms(X, Y, Z, hessian);
  detail::add_mo_terms(hessian, 1.0);
  detail::dz3_finish(X, Y, Z, TA, TB, METH, CO, IDER);
}

void CDTX2(double X, double Y, double Z, double* TA, double* TB, int /*METH*/, double* /*CO*/,
           bool IDER) {
  detail::start_terms(X, Y, Z, IDER);
  detail::add_mo_terms(IDER, 1.0);
  detail::x2_finish(X, Y, Z, TA, TB, IDER);
}

}  // namespace karvo::current
