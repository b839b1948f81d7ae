// Arrow plots of the analysis programs: a parameter block edited by key
// lines, the points of a box grid or of an external point file, one filled
// arrow per point, a summary, and optional reference and direction arrows.
// B, G, RI and RF are the caller's storage and keep the user's edits.
#pragma once
#include <string>

namespace karvo::graphics {

// Largest external point set (and movie point table).
inline constexpr int ARROW_MAX_POINTS = 200000;

// KIND 1 J^B (JBDR), 2 J^dE/dt (JEDR), 3 nuclear-dipole current (JNLDR).
void FRE3D(double* B, int JTERM, int METH, double* G, double* RI, double* RF, int KIND);

// The J^B arrow plot, then NFRM frames into "FRAMES.txt" on unit
// 2 GRAPHIC_UNIT in which the drawn points move with the flow.
void FRE3DMOV(double* B, int JTERM, int METH, double* G, double* RI, double* RF);

// The external current grid: NP points P (3 per point) with their vectors J.
// The centres and the capacities are passed along but not used.
void FRE3D_GCE(double* B, double* RI, double* RF, const std::string* NAMES, const double* CENTRES,
               int MAXC, const double* P, const double* J, int MAXP, int NCENTRES, int NP);
// The vorticity contracted with the field direction (VDOTB).
void VOR3D(double* B, int JTERM, int METH, double* G, double* RI, double* RF);
// The isotropic force density (FDENDR).
void FORCE3D(int JTERM, int METH, double* G, double* RI, double* RF);
// The gradient of the electron density.
void GRARO3D(double* RI, double* RF);
// The current in the strong field of the loaded wavefunction (JDRB).
void FRE3DSB(int JTERM, int METH, double* RI, double* RF);
// Spin currents for a quantization axis Q: KIND 1 UJSDRDM, 2 UJSPCDR,
// 3 UJNLDR.
void FRE3DSP(double* RI, double* RF, int KIND);

}  // namespace karvo::graphics
