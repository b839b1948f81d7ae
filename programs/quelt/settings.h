// The settings of a J-map run: one record, filled once by OPZ_QUELT and read
// by the driver and the pair selection.  Lengths in bohr; orbital numbers
// count from 1.  Many words belong to the cross-section analysis: they are
// stored and echoed, and nothing else reads them.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace karvo::quelt {

struct QueltSettings {
  std::string GRAPHIC_NAME = "QLT";  // -o, without ".3d"
  double MODEL_SCALE = 0.2;          // -f
  std::array<double, 3> GAUGE_ORIGIN{0.0, 0.0, 0.0};  // -g
  std::array<double, 3> B_DIR{0.0, 0.0, 1.0};         // -B, unit vector
  int JCMP = 0;                      // -j
  int METH = 2;                      // -m
  double STEP = 0.1;                 // -p: the stagnation-graph search step
  double X_WIDTH = 5.0, X_SHIFT = 0.0;  // -x (echo only)
  double Y_WIDTH = 5.0, Y_SHIFT = 0.0;  // -y (echo only)
  double PAIR_DMIN = 0.0, PAIR_DMAX = 0.0;  // -d, -D (set from Angstrom by the parser)
  double LEVEL_TOL = 1e-6;           // -e
  double EMM = 0.001;                // -emm
  bool ALL_ITEMS = false;            // -b
  bool ATOM_PLANES = false;          // -a
  int ATOM_INDEX = 0;                // -a N: 0 every atom
  bool GREEN_CONTRIBUTIONS = false;  // -v
  std::string GCE_NAME = "xxx";      // -GCE; "xxx" none
  int VERBOSE_POINTS = 0;            // -V
  bool P_MARKS = false;              // -P
  double P_SCALE = 0.0;
  bool FRAME = false;                // -C
  double FRAME_WIDTH = 0.0;          // -C, -I
  bool WHOLE_PLANE = false;          // -I
  int LEVELS = 0;                    // -l
  int MO_COUNT = 0;                  // -q, -qf: > 0 only these, < 0 all but these
  std::vector<int> MO_LIST;
  bool CONTOUR_DRAW = true;          // -nocd

  bool GS_SEARCH = false;            // -GS
  double GS_BOX_FACTOR = 0.0;
  int GS_DRAW_BOX = 0;
  double GS_EDGE_WIDTH = 0.0;
  int GS_MAX_ITER = 50;              // -igs
  int GS_PRINT = 0;                  // -vgs
  int GS_MAX_POINTS = 1000;          // -pgs
  double GS_MIN_DIST = 0.1;          // -dgs
  double GS_CONV = 1e-6;             // -egs
  double GS_MARK_RADIUS = double(0.08f);  // -rgs: the default is a single-precision value
  double EPS_RANK = 1e-6;            // -EPS_RANK
  double EPS_GAU = 1e-7;             // -EPS_GAU
  int NUM_JAC_POINTS = 0;            // -nj2, -nj4

  bool CDT_VARIANCE = false, CDT_SCALAR = false, VT_VARIANCE = false, VT_SCALAR = false;
  int KVAR = 0;
  int FICS_MODE = 0;
  std::array<double, 5> FICS_PARAMS{};
  double CS0 = 12.0;
};

inline constexpr int MO_LIST_CAPACITY = 1000;

// Reads the command line into s (defaults first), prints the settings block.
// Stops on -h (exit 0), on errors (exit 1).  bohr: Angstrom per bohr.
void OPZ_QUELT(int argc, char** argv, double bohr, int capacity, QueltSettings& s);
// The usage text; stops with code.
[[noreturn]] void USO_QUELT(char** argv, int code = 0);

}  // namespace karvo::quelt
