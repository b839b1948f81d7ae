// Becke's step polynomial, the smoothing map of the fuzzy atomic cells.
#pragma once

namespace karvo::current {

// p(x) = 1.5 x - 0.5 x^3; three applications make the cell step.
double StepBecke(double x);

}  // namespace karvo::current
