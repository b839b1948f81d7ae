// The primitive pair: the product of a bra and a ket primitive is one
// Gaussian at the product centre P times a polynomial of degree <= 8 about
// P; GPAIR hands every monomial of it to the operator's kernel.  In the
// derivative operators (OP 19..29) the ket is the raised or lowered
// primitive of the current pass (PRIMD), times its factor.
#pragma once
#include <array>

#include "modules/pormeld/pormeld.h"

namespace karvo::pormeld {

// OUT[c], c < ncomp: <g_k | O | g_l> with the contraction coefficients, for
// bra primitive k and ket primitive l.  Reads OPSTATE.OP and OPSTATE.PASS.
void GPAIR(KERNEL kernel, int k, int l, const Basis& basis, double* OUT,
           const std::array<double, 3>& origin, int ncomp);

// C (35 coefficients of one primitive's monomial about its centre Q) as a
// polynomial about P (relies on one non-zero entry).
void SHIFTP(double* C, const double* Q, const double* P);
// D (165) = CA (35) times CB (35).
void POLMUL(const double* CA, const double* CB, double* D);

}  // namespace karvo::pormeld
