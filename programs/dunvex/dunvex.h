// The stagnation-graph program: the stagnation points of an induced current
// density searched in a box around the molecule (or read back from saved
// graphs), saved on request, drawn and counted by rank and signature, with
// the saddle-connection graph and one marked point on request.
//
// Orbital numbers count from 1; the GS arrays are read with the base-1
// accessors of analysis/graph/gs_arrays.h.
#pragma once
#include <array>
#include <istream>
#include <string>
#include <vector>

#include "analysis/data/molist.h"

namespace karvo::dunvex {

inline constexpr int MO_LIST_CAPACITY = 1000;

struct DunvexSettings {
  double XMIN = 0, YMIN = 0, ZMIN = 0;  // bohr
  double XMAX = 0, YMAX = 0, ZMAX = 0;
  double XSTP = 0.2, YSTP = 0.2, ZSTP = 0.2;
  double EPSI = 1e-8;
  int ITMAX = 15;
  int SPMAX = 9999;
  double DMIN = 0.1;
  std::string LGS_LIST = "XX";  // "XX": no file is read
  std::string SGS_NAME = "XX";  // "XX": no file is written
  double CROSS = 0.1;
  double BALL = 0.05;
  int JCMP = 0;
  int METH = 2;
  std::array<double, 3> GAUGE_ORIGIN{0, 0, 0};
  std::array<double, 3> BFIELD{0, 0, 1};
  int POR = 0;
  double POR_DIST = 0.01;
  std::string GRAPHIC_NAME = "SG";  // without ".3d"
  int PRINT_LEVEL = 1;
  double FAT = 0.2;
  int CURRENT_KIND = 0;
  double EPSI_RANK = 1e-6;
  double EPSI_GAU = 1e-7;
  data::MoList MO;  // -q, -qf: NSEL > 0 only these MOs, < 0 all but these
};

// Fills s from the command line and the loaded atoms (the default box), and
// prints the line on the sum over MOs.
void DUNVEX_OPT(int argc, char** argv, DunvexSettings& s);
[[noreturn]] void DUNVEX_USAGE(const char* name, int code);

// Draws the points of the GS arrays on the graphic unit and prints the
// census.
void DUNVEX_PLOT(double CROSS, double BALL, double EPSI_RANK);

// The closing query on in: at most one marked point.
void point_query(std::istream& in);

int DUNVEX_MAIN(int argc, char** argv);

}  // namespace karvo::dunvex
