// Eigenvalues of a general real 3 x 3 matrix by the cubic formula, for the
// moment scalars of the current density tensor.
#pragma once

namespace karvo::current {

// A: nine reals column by column.  Returns 0 with three real eigenvalues
// L1, L2, L3 (L2 >= L3), or 1 with L1 real and the pair L2 +- i L3
// (L3 > 0).  No failure: a degenerate or non-finite matrix gives whatever
// the arithmetic gives.
int EIG3NS(const double* A, double& L1, double& L2, double& L3);

}  // namespace karvo::current
