// The stagnation graph of the induced current in a cube about a bond, as
// the bond current strength and the J-map programs search and draw it.
#pragma once
#include <functional>

namespace karvo::zorvik {

struct GsRoute {
  double FACTOR = 0.0;  // CUBOMED's factor
  int DRAW = 0;         // non-zero draws the cube
  double THICK = 0.0;   // its edges' width is 0.1 THICK
  int PGS = 1000, IGS = 50, VGS = 0, NPTSF = 0;
  double EPS_RANK = 1e-6, EPS_GAU = 1e-7, EGS = 1e-6, DGS = 0.1, RGS = 0.0;
  double STEP = 0.1;     // the search step along x, y and z
  double B[3] = {0.0, 0.0, 1.0};
  double ORIGIN[3] = {0.0, 0.0, 0.0};
  int JCMP = 0, METH = 2;
};

// The cube about the bond A-B is built and searched in the field frame,
// where Fai_GS reads its box, and drawn in the molecular frame.  After the
// cube is drawn, skip() is asked and true ends the route (false returned).
// Otherwise the points found are drawn, the census printed and t is the
// fraction of the bond FRAZLEG gives (0.5 for two equal positions).
bool stagnation_route(const GsRoute& r, const double* A, const double* B, const std::function<bool()>& skip,
                      double& t);

}  // namespace karvo::zorvik
