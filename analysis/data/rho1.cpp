/*
 * Computes first-order densities with three components at a point, optionally with their
 * gradients, and the tensors formed from them. Each public density checks its data, lets GAUVAL
 * evaluate the basis functions, clears RHO and then sums over either density-matrix pairs or
 * selected orbitals. Both sums read the basis values left by the last GAUVAL call, so that call
 * must come first, for the same point and with enough components. PROJCOND stands apart and moves
 * a vector onto a linear condition.
 */
#include "analysis/data/rho1.h"

#include <cstdio>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

void say(const char* line) { std::printf("%s\n", line); }

int ncomp_of(bool IDER) { return IDER ? 4 : 1; }

// RHO holds the three values first, then three reals for each derivative axis, hence 12 with IDER.
void clear(double* RHO, bool IDER) {
  for (int k = 0, n = IDER ? 12 : 3; k < n; ++k) RHO[k] = 0.0;
}

// The flag alone is not enough: the size test keeps the later reads of three coefficient blocks
// inside the vector. The factors are widened before multiplying, so the product cannot overflow
// int.
bool c1_loaded(bool avail, const std::vector<double>& C) {
  const Vespilo& V = VESPILO;
  return avail && C.size() >= std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NOCC) * 3;
}

// RHO[c] += w phi_i phi_i^c over the selected occupied orbitals i, phi_i^c
// with the coefficients C1(:, i, c); derivatives by the product rule.
void mo_first_order(const std::vector<double>& C1, double w, double* RHO, bool IDER) {
  const Vespilo& V = VESPILO;
  const int nc = ncomp_of(IDER);
  const std::size_t nb = V.counts.NBASIS;
  for (int i = 0; i < V.counts.NOCC; ++i) {
    // Deselected orbitals are skipped before their values are summed, so they add nothing to the
    // value or the gradient.
    if (V.mos.SEL[i] == 0) continue;
    double phi[4], phic[4];
    orbital_at(V.mos.C0.data() + nb * i, nc, phi);
    for (int c = 0; c < 3; ++c) {
      orbital_at(C1.data() + c1_at(0, i, c), nc, phic);
      RHO[c] += w * phi[0] * phic[0];
      if (IDER)
        for (int l = 0; l < 3; ++l)
          RHO[3 * (l + 1) + c] += w * (phi[1 + l] * phic[0] + phi[0] * phic[1 + l]);
    }
  }
}

using Density = void (*)(double, double, double, double*, bool);

void tensor(Density density, double X, double Y, double Z, double* K, const double* R, bool IDER) {
  const double s[3] = {X - R[0], Y - R[1], Z - R[2]};
  double rho[12];
  density(X, Y, Z, rho, IDER);
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      // Column c is the offset from R times component c of the density. In the derivative below,
      // s_j itself varies only along axis j, which adds rho[c] when j == l.
      K[j + 3 * c] = s[j] * rho[c];
      if (IDER)
        for (int l = 0; l < 3; ++l)
          K[9 * (l + 1) + j + 3 * c] = rho[3 * (l + 1) + c] * s[j] + (j == l ? rho[c] : 0.0);
    }
}

}  // namespace

// The sum over ordered pairs of D(mu, nu) chi_mu chi_nu is
// 2 sum over mu of chi_mu q_mu, q_mu = sum_{nu<mu} D chi_nu + D(mu, mu) chi_mu / 2.
void pair_density(const double* D, double f, bool IDER, double* RHO) {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS, nc = ncomp_of(IDER);
  const std::size_t ld = V.basis.LDPV;
  const double* pv = primval_data();
  for (int c = 0; c < 3; ++c) {
    // D holds three packed triangles one after the other, each ntri() long.
    const double* Dc = D + c * ntri();
    double sum[4] = {};
    for (int mu = 0; mu < nb; ++mu) {
      const double* row = Dc + pk(mu, 0);
      double q[4] = {}, chi[4];
      for (int k = 0; k < nc; ++k) {
        const double* col = pv + ld * k;
        double s = 0.0;
        for (int nu = 0; nu < mu; ++nu) s += row[nu] * col[nu];
        chi[k] = col[mu];
        // Half the diagonal is taken because the final factor 2 doubles it again. For two
        // functions the sum is D00 chi0^2 + 2 D10 chi0 chi1 + D11 chi1^2.
        q[k] = s + 0.5 * row[mu] * chi[k];
      }
      sum[0] += chi[0] * q[0];
      // Product rule on chi q, where q[l] already holds the derivative of the inner sum.
      for (int l = 1; l < nc; ++l) sum[l] += chi[l] * q[0] + chi[0] * q[l];
    }
    // Assigns its result, whereas mo_first_order adds to what RHO holds.
    RHO[c] = 2.0 * f * sum[0];
    if (IDER)
      for (int l = 0; l < 3; ++l) RHO[3 * (l + 1) + c] = 2.0 * f * sum[1 + l];
  }
}

void ROEDRDM(double X, double Y, double Z, double* RHO, bool IDER) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) {
    say("ROEDRDM: not restricted closed shell data");
    rt::stop(1);
  }
  const std::vector<double>& D = V.dm1.DR_PS;
  // Both the flag and the length are tested, because pair_density indexes D without any check of
  // its own.
  if (!V.avail.R_PS || D.size() < 3 * ntri()) {
    say("ROEDRDM: I-order dipole momentum density matrix");
    say("         D^(R)+1 not available");
    rt::stop(1);
  }
  const int nc = ncomp_of(IDER);
  // Asks for four components with IDER, since the gradient is built from the first derivatives of
  // the basis functions.
  GAUVAL(X, Y, Z, nc);
  clear(RHO, IDER);
  pair_density(D.data(), 2.0, IDER, RHO);
}

void ROEDRMO(double X, double Y, double Z, double* RHO, bool IDER) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) {
    say("ROEDRMO: not restricted closed shell data");
    rt::stop(1);
  }
  if (!c1_loaded(V.avail.R_PS, V.c1.CR_PS)) {
    say("ROEDRMO: I-order dipole momentum coefficients");
    say("         C^(R)+1 are not available");
    rt::stop(1);
  }
  GAUVAL(X, Y, Z, ncomp_of(IDER));
  // Needed because mo_first_order accumulates into RHO; without it the caller's old contents would
  // enter the sum.
  clear(RHO, IDER);
  mo_first_order(V.c1.CR_PS, 4.0, RHO, IDER);
}

void JL0DRMO(double X, double Y, double Z, double* RHO, bool IDER) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS) {
    say("***ERROR: not restricted closed shell data");
    rt::stop(1);
  }
  if (!c1_loaded(V.avail.L_0S, V.c1.CL_0S)) {
    say("***ERROR: I-order angular momentum coefficients");
    say("          C^(L)0 are not available");
    rt::stop(1);
  }
  GAUVAL(X, Y, Z, ncomp_of(IDER));
  clear(RHO, IDER);
  mo_first_order(V.c1.CL_0S, 2.0, RHO, IDER);
}

// The density's own checks still apply here, so missing coefficients stop the program before K is
// written.
void TENS_JL0(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  tensor(JL0DRMO, X, Y, Z, K, R, IDER);
}
void TENS_RODM(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  tensor(ROEDRDM, X, Y, Z, K, R, IDER);
}
void TENS_ROMO(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  tensor(ROEDRMO, X, Y, Z, K, R, IDER);
}

// Shifts Y along G by the smallest step that makes the sum of G[k] Y[k] plus G[8] zero. With two
// components, G = (3, 4), G[8] = 5 and Y = (0, 0): gy = 5, gg = 25, lambda = 0.2, and Y becomes
// (-0.6, -0.8), for which the sum is -5 + 5 = 0.
void PROJCOND(const double* G, double* Y, int METH) {
  // From 1100 on just the first two components take part, but the constant term is still read from
  // G[8].
  const int n = METH >= 1100 ? 2 : 8;
  double gy = G[8], gg = 0.0;
  for (int k = 0; k < n; ++k) {
    gy += G[k] * Y[k];
    gg += G[k] * G[k];
  }
  if (gg == 0.0) return;  // no direction to move along: Y stays as it is
  const double lambda = gy / gg;
  for (int k = 0; k < n; ++k) Y[k] -= lambda * G[k];
}

}  // namespace karvo::data
