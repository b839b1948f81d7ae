/*
 * Evaluates an odd cubic that maps -1, 0, 1 to themselves.
 */
#include "analysis/current/stepbecke.h"

namespace karvo::current {

double StepBecke(double x) { return 1.5 * x - 0.5 * x * x * x; }

}  // namespace karvo::current
