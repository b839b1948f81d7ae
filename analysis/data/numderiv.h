// Closed-shell density with derivatives by finite differences of its value
// alone (RODR with DERIV 0, so USE_DM and SEL apply as for the analytic
// density).  Component order of gauval.h, index base 0.
#pragma once

namespace karvo::data {

// RHO[0] the density; RHO[1..3] the gradient; DERIV >= 2 adds RHO[4..9],
// DERIV 3 adds RHO[10..19].  DERIV <= 0 acts as 1; components above DERIV
// are left as they were.  Returns RHO[0].
double JBDRNUM(double X, double Y, double Z, double* RHO, int DERIV);

}  // namespace karvo::data
