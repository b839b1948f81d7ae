// The molecular-graph program: critical points of a scalar or vector field
// searched over a grid covering the molecule, drawn coloured by their
// eigenvalues, counted by rank and signature, and, on request, joined by the
// trajectories of the saddle-connection or molecular graph.
//
// Orbital numbers count from 1; the GS arrays are read with the base-1
// accessors of analysis/graph/gs_arrays.h.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "analysis/data/molist.h"

namespace karvo::praske {

inline constexpr int MO_LIST_CAPACITY = 1000;

struct PraskeSettings {
  double X_ini = 0, Y_ini = 0, Z_ini = 0;  // start corner (bohr)
  double X_fin = 0, Y_fin = 0, Z_fin = 0;  // end corner
  double X_step = 0.2, Y_step = 0.2, Z_step = 0.2;
  double EPS = 1e-8;
  int ITMAX = 50;
  int NPMAX = 9999;
  double DMIN = 0.1;
  std::string GRAPHIC_NAME = "MG";  // without ".3d"
  double CROSS = 0.12;
  double BALL = 0.07;
  int GRAPH_MODE = 0;  // 1 saddle-connection graph, 2 molecular graph
  double GRAPH_DIST = 0.01;
  int PRINT_LEVEL = 0;
  double MODEL_SCALE = 0.2;
  data::MoList MO;  // -q, -qf: NSEL > 0 only these MOs, < 0 all but these
  bool RO11 = false, FRZD = false, JEP = false, JB = false, LAPL = false, SRHO = false;
  std::array<double, 3> FIELD_VEC{0, 0, 0};
  int JCMP = 0;
  int METH = 2;
  std::array<double, 3> ORIGIN{0, 0, 0};
  int DIAG = 1;
  bool BACKTRACK = false;
  bool HALLEY = false;
  double EPSI_RANK = 1e-6;
  double EPSI_GAU = 1e-7;
};

// Fills s from the command line and the loaded atoms (the default box).
void PRASKE_OPT(int argc, char** argv, PraskeSettings& s);
// The usage text, then a stop with the code given (0 for -h).
[[noreturn]] void PRASKE_USAGE(const char* name, int code);

// Draws the points of the GS arrays on the graphic unit and prints the
// census.
void PRASKE_DRAW(const PraskeSettings& s);

int PRASKE_MAIN(int argc, char** argv);

}  // namespace karvo::praske
