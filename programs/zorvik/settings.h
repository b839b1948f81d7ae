// The settings of a bond current strength run: one record, filled once by
// OPZ_ZORVIK and read by the main program, the pair selection, the plane
// stages and the J-map program.  Lengths in bohr unless the name says
// Angstrom; orbital numbers count from 1.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace karvo::zorvik {

struct ZorvikSettings {
  // Stagnation-graph search around each bond (-GS and its companions).
  bool GS = false;         // -GS
  double GS_FACTOR = 0.0;  // -GS F: exploration cube factor (CUBOMED)
  int GS_DRAW = 0;         // -GS K: non-zero draws the cube
  double GS_THICK = 0.0;   // -GS T: line thickness of the cube
  int NPTSF = 0;           // -nj2/-nj4: numerical Jacobian points, 0 analytical
  double EPS_RANK = 1e-6;  // -EPS_RANK
  double EPS_GAU = 1e-7;   // -EPS_GAU
  int IGS = 50;            // -igs: Newton-Raphson iterations
  int VGS = 0;             // -vgs: print level
  int PGS = 1000;          // -pgs: most stagnation points
  double DGS = 0.1;        // -dgs: least distance between points
  double EGS = 1e-6;       // -egs: convergence threshold
  double RGS = double(0.08f);  // -rgs: marker size, a single-precision value

  std::string GRAPHIC_NAME = "ZOV";  // -o, without ".3d"
  double STEP = 0.05;                // -p
  double X_SIZE = 10.0, X_SHIFT = 0.0;  // -x
  double Y_SIZE = 10.0, Y_SHIFT = 0.0;  // -y
  double DMIN = 0.0, DMAX = 0.0;     // -d, -D (set from Angstrom by the parser)
  double LEVEL = 0.001;              // -e: contour level of the domains
  double EMM = 0.001;                // -emm: extremum search criterion
  double MODEL_SCALE = 0.2;          // -f
  std::array<double, 3> ORIGIN{0.0, 0.0, 0.0};  // -g
  std::array<double, 3> B{0.0, 0.0, 1.0};       // -B, unit vector
  int JCMP = 0;                      // -j
  int METH = 2;                      // -m

  bool ATOM_PLANES = false;  // -a
  int ATOM = 0;              // -a n: 0 every centre
  bool NO_QUESTIONS = false; // -b
  bool GREEN = false;        // -v
  std::string GCE_NAME = "xxx";  // -GCE; "xxx" none
  std::string CA_NAME = "yyy";   // -CA; "yyy" none
  int VERBOSE = 0;           // -V
  bool JBALL = false;        // -P
  double JBALL_SCALE = 0.0;
  bool FRAME = false;        // -C
  double FRAME_THICK = 0.0;  // shared by -C, -I and -nocd
  int LEVELS = 0;            // -l: progressive contour levels (999: relief)
  bool FRAME_INTEGRATION = false;  // -I
  double CS0 = 12.0;         // -CS0: reference strength, nA/T
  int DOMAIN = 1;            // 1 default, 0 -nocd, -1 -conto

  // Tensor properties: four family switches and the one scalar code.
  bool CDT_VAR = false, CDT_SCAL = false, VT_VAR = false, VT_SCAL = false;
  int KVAR = 0;
  int FICS_MODE = 0;                 // -FICS1 1, -FICS2 2, -FICSN -1, -FICSE -2
  std::array<double, 5> FICS{};      // X, Y, Z, NP, IP

  // MO_SEL_LIST: N > 0 only these occupied orbitals, N < 0 all but these.
  int NSEL = 0;
  std::vector<int> MO_SEL;  // |NSEL| orbital numbers
};

inline constexpr int MO_SEL_CAPACITY = 1000;

// Reads the command line into s (defaults first), prints the settings block.
// Stops on -h (exit 0), on errors (exit 1).  bohr: Angstrom per bohr.
void OPZ_ZORVIK(int argc, char** argv, double bohr, int capacity, ZorvikSettings& s);
// What the domain route takes that can tell equivalent bonds apart (none
// with -I).
void DOMAIN_ROUTE_NOTES(const ZorvikSettings& s);
// The usage text; stops with code.
[[noreturn]] void USO_ZORVIK(char** argv, int code = 0);

}  // namespace karvo::zorvik
