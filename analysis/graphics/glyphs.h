// Arrow glyphs on the graphic file: the open head of a streamline arrow and
// the filled arrow of a vector at a point.
#pragma once

namespace karvo::graphics {

// Head of the arrow from the base (x2, y2, z2) to the tip (x1, y1, z1),
// opened in the y-z (PLANE 1), x-z (2) or x-y (3) plane with the half-width
// TRT_PARAMS.B: tip, two side points, tip, code 7, value THICK.  Any other
// plane, or a tip on the base in the chosen plane, draws nothing.
void PUNTA3D(double x1, double y1, double z1, double x2, double y2, double z2, int PLANE,
             double THICK);

// Seven vertices (values 7..1) of the arrow of V centred on (x, y, z), of
// length |V| FATT (sqrt(|V| FATT) when LUNA is not 0), coloured by V against
// the field direction B: 21 within FRAC of a right angle, else 15 along B,
// 17 against.  VMAX keeps the largest |V| seen; a modulus outside RANGE, or a
// zero vector, sets FLAG -1 and draws nothing.
void FRECCIA3D(double x, double y, double z, const double* V, const double* B, double FATT,
               const double* RANGE, double FRAC, double& VMAX, int LUNA, float& FLAG);

}  // namespace karvo::graphics
