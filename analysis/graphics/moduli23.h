// Contour lines of a scalar sampled on a plane section grid, drawn into the
// graphic file and recorded point by point for the property-on-grid
// program's isosurface builder.
#pragma once

namespace karvo::rt {
class UnitFile;
}

namespace karvo::graphics {

// The "curve" scratch file on unit 8, opened by the caller before MODULI23
// and read back by it; each point is one record (x, y, z as doubles, the
// kind as a 32-bit integer).  PUNTO23 stops (exit 1) when it is not set.
inline rt::UnitFile* CURVE_SCRATCH = nullptr;

// Point (u + U0, v + V0, W0) of the section, turned into the molecular
// frame by ROTVEC: KIND 3 a pen-up line (code 0, value 0), KIND 2 a line of
// CODE and VALUE, anything else no line; then its record on CURVE_SCRATCH.
void PUNTO23(double u, double v, int KIND, double U0, double V0, double W0, int CODE,
             double VALUE);

// Contour lines of VALUES (N1 x N2, first index fastest; node (i, j) at
// (U0 + i STEP, V0 + j STEP) for i, j from 1) at LEVELS(1..NLEV), traced
// cell by cell through the bilinear model sampled on an ns x ns sub-grid,
// ns = int(STEP/RES) and at least 2; every STRIDE-th sample is written.
// COLOUR is the code of positive levels; negative ones take its partner.
void MODULI23(const double* VALUES, int N1, int N2, const double* LEVELS, int NLEV, double STEP,
              double U0, double V0, double W0, int COLOUR, double VALUE, double RES, int STRIDE);

}  // namespace karvo::graphics
