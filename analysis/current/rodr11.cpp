/*
 * Computes a closed-shell density at a point from the stored first-order orbitals: every selected
 * occupied orbital k contributes 2 V_k^2, with V_k = B . (L_k + d x P_k) and d either a fixed
 * point or the evaluation point itself. RODR11 checks its inputs, has GAUVAL evaluate the basis,
 * and differentiates this square analytically up to second order. RODR11N reaches the gradient
 * another way, by central differences over repeated RODR11 values.
 */
#include "analysis/current/rodr11.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

namespace {

[[noreturn]] void fail(const std::string& msg, int code) {
  std::printf("%s\n", msg.c_str());
  rt::stop(code);
}

bool held(const std::vector<double>& a) {
  const std::size_t n = std::size_t(VESPILO.counts.NBASIS) * VESPILO.counts.NOCC * 3;
  return a.size() >= n;
}

// Six orbital functions of occupied orbital k with nc components:
// L[c] from CL_PT, P[c] from CP_PT, in one pass over the basis.
void first_order_orbitals(int k, int nc, double (*L)[10], double (*P)[10]) {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS;
  const std::size_t ld = V.basis.LDPV;
  const double* pv = data::primval_data();
  const double* cl[3];
  const double* cp[3];
  for (int c = 0; c < 3; ++c) {
    cl[c] = V.c1.CL_PT.data() + data::c1_at(0, k, c);
    cp[c] = V.c1.CP_PT.data() + data::c1_at(0, k, c);
    for (int m = 0; m < nc; ++m) L[c][m] = P[c][m] = 0.0;
  }
  for (int mu = 0; mu < nb; ++mu)
    for (int m = 0; m < nc; ++m) {
      // Basis values are stored by component, LDPV apart, so component m of function mu is at mu +
      // ld * m; GAUVAL must have filled at least nc components for this point.
      const double chi = pv[mu + ld * m];
      for (int c = 0; c < 3; ++c) {
        L[c][m] += cl[c][mu] * chi;
        P[c][m] += cp[c][mu] * chi;
      }
    }
}

// B . (u x w)
inline double triple(const double* B, const double* u, const double* w) {
  return B[0] * (u[1] * w[2] - u[2] * w[1]) + B[1] * (u[2] * w[0] - u[0] * w[2]) +
         B[2] * (u[0] * w[1] - u[1] * w[0]);
}

}  // namespace

double RODR11(double X, double Y, double Z, double* RHO11, const double* B, int METH,
              const double* CO, int DERIV) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) fail("***ERROR: not restricted closed shell data", 1);
  if (DERIV < 0 || DERIV > 2) fail("# sub. RODR11: DERIV=" + rt::fmt_i(DERIV, 5) + " not allowed", 1);
  if (METH < 0 || METH > 1) fail("# sub. RODR11 METH=:" + rt::fmt_i(METH, 5) + " not available", 1);
  if (!V.avail.L_PT || !held(V.c1.CL_PT))
    fail("***ERROR: I-order angular momentum coefficients are not available", 23);
  if (!V.avail.P_PT || !held(V.c1.CP_PT))
    fail("***ERROR: I-order linear  momentum coefficients are not available", 28);

  // RHO11 must have room for nc entries; 1 ends the work after the value, 4 after the gradient.
  const int nc = data::NCOMP_OF_DERIV[DERIV];
  data::GAUVAL(X, Y, Z, nc);
  for (int m = 0; m < nc; ++m) RHO11[m] = 0.0;

  // d and its derivatives dd[a] = d d / d r_a (constant, second ones 0).
  double d[3], dd[3][3] = {};
  // CO is read only for METH 0. For METH 1 d moves with the point, so its derivative is the unit
  // matrix and adds terms below.
  if (METH == 0) {
    for (int a = 0; a < 3; ++a) d[a] = CO[a];
  } else {
    d[0] = X, d[1] = Y, d[2] = Z;
    for (int a = 0; a < 3; ++a) dd[a][a] = 1.0;
  }

  const int no = V.counts.NOCC;
  const std::vector<int>& sel = V.mos.SEL;
  double L[3][10], P[3][10];
  for (int k = 0; k < no; ++k) {
    if (std::size_t(k) >= sel.size() || sel[k] == 0) continue;
    first_order_orbitals(k, nc, L, P);
    // Component m of each field as a 3-vector over c.
    auto vec = [](const double (*F)[10], int m, double* out) {
      for (int c = 0; c < 3; ++c) out[c] = F[c][m];
    };
    double l[3], p[3];
    vec(L, 0, l);
    vec(P, 0, p);
    const double Vk = B[0] * l[0] + B[1] * l[1] + B[2] * l[2] + triple(B, d, p);
    RHO11[0] += 2.0 * Vk * Vk;
    if (nc == 1) continue;

    double dV[3], dP[3][3];
    for (int a = 0; a < 3; ++a) {
      double dl[3];
      vec(L, 1 + a, dl);
      vec(P, 1 + a, dP[a]);
      dV[a] = B[0] * dl[0] + B[1] * dl[1] + B[2] * dl[2] + triple(B, dd[a], p) +
              triple(B, d, dP[a]);
      RHO11[1 + a] += 4.0 * Vk * dV[a];
    }
    if (nc == 4) continue;

    for (int a = 0; a < 3; ++a)
      for (int b = a; b < 3; ++b) {
        const int ab = data::D2[a][b];
        double d2l[3], d2p[3];
        vec(L, ab, d2l);
        vec(P, ab, d2p);
        // The product rule on d x p gives two mixed terms, which coincide for a = b and so count
        // twice there; no term with second derivatives of d appears because they are zero.
        const double d2V = B[0] * d2l[0] + B[1] * d2l[1] + B[2] * d2l[2] +
                           triple(B, dd[a], dP[b]) + triple(B, dd[b], dP[a]) +
                           triple(B, d, d2p);
        // Second derivative of 2 V^2: with Vk = 3, both slopes 1 and d2V = 0.5 the term is 4 * (1
        // + 1.5) = 10.
        RHO11[ab] += 4.0 * (dV[a] * dV[b] + Vk * d2V);
      }
  }
  return RHO11[0];
}

double RODR11N(double X, double Y, double Z, double* OUT, const double* B, int METH,
               const double* CO, int NPTS) {
  double w[1];
  // rho11 at r + s e_axis
  auto at = [&](int axis, double s) {
    double r[3] = {X, Y, Z};
    r[axis] += s;
    return RODR11(r[0], r[1], r[2], w, B, METH, CO, 0);
  };
  RODR11(X, Y, Z, OUT, B, METH, CO, 0);
  // The value and RODR11's own checks come first, so OUT[0] is already set when another NPTS stops
  // the run.
  if (NPTS != 2 && NPTS != 4) fail("RODR11N error: number of points not available", 2);
  for (int a = 0; a < 3; ++a) {
    if (NPTS == 2) {
      const double h = 5e-7;
      const double m = at(a, -h), p = at(a, h);
      OUT[1 + a] = (p - m) / 1e-6;
    } else {
      const double h = 1e-6;
      const double m = at(a, -h), p = at(a, h), m2 = at(a, -2.0 * h), p2 = at(a, 2.0 * h);
      // Five-point formula with divisor 12 h = 1.2e-5. For a slope of 1, p - m = 2e-6 and m2 - p2
      // = -4e-6, so (1.6e-5 - 4e-6) / 1.2e-5 = 1.
      OUT[1 + a] = (8.0 * (p - m) + m2 - p2) / 1.2e-5;
    }
  }
  return OUT[0];
}

}  // namespace karvo::current
