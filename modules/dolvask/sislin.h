// SISLIN: a small dense system A x = b by Gauss elimination with partial
// pivoting and back substitution, for the DIIS steps of the SCF and
// response modules and the Newton steps of SAVRETH.  A (n x n, leading
// dimension n, column-major) and b are overwritten; x is written only on
// success.  A pivot whose magnitude is below the limit (after the row
// exchange) stops the elimination: IERR is that column, counted from 1;
// otherwise IERR = 0 (also for n <= 0).
#pragma once

namespace karvo::dolvask {

inline constexpr double SISLIN_PIVOT_DIIS = 1e-19;    // DOLVASK, BRENTAX
inline constexpr double SISLIN_PIVOT_SAVRETH = 1e-13;

void SISLIN(double* A, double* x, double* b, int n, int& IERR, double pivot_limit);

}  // namespace karvo::dolvask
