// Seeders of the streamline start list from the points in GS_ARRAYS: the
// molecular graph (TRIVOSK, after the critical-point search) and the
// saddle-connection graph (PORTRAIT_SG, after the stagnation-point search).
// Each clears TRT_START_LIST, fills it and runs one streamline routine over
// the box, which traces each line along or against its field by the sign of
// its MPT.  Index base 1 as in gs_arrays.h.
#pragma once

namespace karvo::graph {

// GRAPH_MODE 1: every eigen-direction (saddle connections); otherwise the
// positive-eigenvalue ones only.  TRJ_KIND 0 density gradient (MG3D), 1
// force density (MGFZDR), 2 J^dE/dt (CUR3DEP).
void TRIVOSK(int JCMP, int METH, double* CO, const double* VEC, double DIST, double* LOW, double* UP,
             int GRAPH_MODE, int TRJ_KIND);

// The two point numbers of the last answer of two fields; 0 at start.
inline int PORTRAIT_S1 = 0, PORTRAIT_S2 = 0;

// NPTSF -2, -3: spin currents (CUR3DSP kinds 1, 2); -1: the strong-field
// current (CUR3DSB, method 0); otherwise J^B (CUR3DB).
void PORTRAIT_SG(double DIST, const double* B, int JCMP, int METH, double* CO, double* LOW, double* UP,
                 double EPS_RANK, int NPTSF);

}  // namespace karvo::graph
