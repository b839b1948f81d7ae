// Gauge origins from the electron density rho_e at the point, its gradient
// g and Hessian H (METH 9, 10, 100, 200, 1000), as CDTDZ3 (cdtdr.h) uses
// them: alpha = GRCO, Z = GRLN_Z, N = GRLN_N of VESPILO.params.
//   DZ3   r - H^-1 g               (r where |H^-1 g| >= 100; CO where H is singular)
//   GRRO  r - alpha g / rho_e      (r where the shift is >= 100)
//   GPRO  r - alpha rho_e^(-5/3) g (r where the shift is >= 9.0e9)
//   PZ1D  r + alpha g              (r where the shift is >= 500)
//   GRLN  r - s g / rho_e, s = ln(pi rho_e / (Z^3 N)) / (4 Z^2)
// Where rho_e <= 0 the origin is r.  The derivative rows are the exact
// derivatives of the origin returned (the identity where it is r).
//
// Index base 0.
#pragma once

namespace karvo::current {

struct DensityAtPoint {
  double rho, g[3], H[3][3];
};
struct GaugeOrigin {
  double o[3];
  double d[3][3];  // d[l][k] = d o_k / d r_l
};

// The Hessian is read for DZ3 and when IDER is set.  DZ3 prints "ERRORE
// INVERTENDO" for a singular H and stops (exit 1) with IDER where the
// Newton step is shorter than 100.
GaugeOrigin density_origin(int METH, const double* r, const DensityAtPoint& e, const double* CO,
                           bool IDER);

namespace detail {
// CDTDZ3 and CDTX2 after their stage-1 terms (detail::CDT_TERMS, with the
// derivative blocks when dz3_needs_hessian, for CDTX2 when IDER).
bool dz3_needs_hessian(int METH, bool IDER);
void dz3_finish(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
                bool IDER);
void x2_finish(double X, double Y, double Z, double* TA, double* TB, bool IDER);
}  // namespace detail

}  // namespace karvo::current
