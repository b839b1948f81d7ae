// Unrestricted current density tensor kernels of the gauge methods -4..4.
// They differ from the closed-shell ones only in the first stage: every
// spin orbital (MO route) enters with weight 1/2, and every matrix element
// (density-matrix route) is the spin average of its alpha and beta
// elements.  Equal alpha and beta data thus give the closed-shell tensor.
// Layouts as in cdtdr.h; index base 0.
#pragma once

namespace karvo::current {

// MO route: columns 0..NOCC-1 of C0, CL_PT and CP_PT, alpha then beta.
void UCTOCDMO(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
              bool IDER);
// Density-matrix route: D0/D0B, DL_PT/DL_PTB, DP_PT/DP_PTB.
void UCTOCDDM(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
              bool IDER);
// UCTOCDDM or UCTOCDMO by the density-matrix switch; no check of any kind.
void CTOCD_U(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER);

}  // namespace karvo::current
