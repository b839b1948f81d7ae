// The Boys function F_m(T) = integral over t from 0 to 1 of t^(2m) e^(-T t^2)
// of the Coulomb-type kernels: FMCH for one order, BOYS_TABLE for all
// orders from 0 up by downward recursion.
#pragma once

namespace karvo::pormeld {

// F_M(T) into fm and e^-T into expt (0 when T > 180).  Power series for
// T <= 10, asymptotic series above; a series that does not settle prints
// "FMCH NON CONVERGE. M=..." and stops through ARRESTO.
void FMCH(int M, double T, double& expt, double& fm);

// FB[0 .. M] = F_0(T) .. F_M(T): one FMCH call at the top order, the rest
// by F_m = (e^-T + 2T F_(m+1)) / (2m + 1); returns e^-T.
double BOYS_TABLE(int M, double T, double* FB);

}  // namespace karvo::pormeld
