// Pair drivers of the integral engine: they walk the basis pairs (packed
// triangle or square, row by row), sum GPAIR over the primitive pairs of
// every element and leave one OPMAT block of NDIM words per component.  The
// nuclear part goes to NUC(0, .).  The derivative drivers combine the six
// passes of d/dx, d/dy, d/dz on the ket: pass s yields W(s) per kernel
// component, and d_x = W(1) - W(2), d_y = W(3) - W(4), d_z = W(5) - W(6).
#pragma once
#include <cstdint>
#include <span>

#include "modules/pormeld/pormeld.h"

namespace karvo::pormeld {

struct Engine {
  const Basis& basis;
  const Atoms& atoms;
  const Nuc& nuc;
  std::span<double> opmat;
};

// Plain driver: OPSTATE.NCOMP kernel components.
void INTMAT(KERNEL kernel, NUCR nucr, const Engine& e, int64_t NDIM);

// PRIMD for OPSTATE.PASS; a basis function of degree 4 cannot be
// differentiated: the first one of a call prints the message, and all keep
// zero coefficients.
void DERCOEF(const Basis& basis);

// Derivative drivers; each sets the final OPSTATE.NCOMP.
void INTGRAD(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM);  // <i|K grad|j>, packed
void INTRXG(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM);   // u x grad, packed
void INTRXL(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM);   // u x (u x grad), square
void INTRL(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM);    // u_a (u x grad)_b, square
void INTRP(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM);    // u_a d/db, square
// Computed square, returned packed antisymmetric (NDIM set to NTRI):
// T(i, j) = R(j, i) - R(i, j).
void INTPV(KERNEL kernel, NUCR nucr, const Engine& e, int64_t& NDIM);
// u x (u x grad) - (O x r) x grad + r, packed.  Works with ORIGIN moved to
// (0, 0, 0) and OP moved to 5 in its phases; restores neither (the property
// driver does).
void INTG(KERNEL k1, KERNEL k2, KERNEL k3, NUCR nucr, const Engine& e, int64_t& NDIM);

// Laplacian and relativistic corrections (no kernel), packed.
void INTLAP(const Engine& e, int64_t NDIM);
// Blocks: mass-velocity, Darwin, their sum; OPSTATE.NCOMP stays 1.
void INTREL(const Engine& e, int64_t NDIM);
// One-dimensional overlap factors of Gaussians: V[n], n = 0..s, the
// integral of (x-Ax)^a (x-Bx)^lb e^(-p t^2) over sqrt(pi/p), t = x - Px, for
// a = la - s + 2n (0 when a < 0).
void OVL1D(int la, int lb, double PA, double PB, double rp, double* V, int s);

// Expectation values: ORB(n, c) twice the orbital's value, NUC(1, c) the
// electronic sum, NUC(2, c) the total.
void VALATT(const Orbitals& orbs, const Nuc& nuc, std::span<const double> opmat, int64_t NDIM, int NCOMP,
            int NBASIS, int OP);

}  // namespace karvo::pormeld
