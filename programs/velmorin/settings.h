// The settings of a property-on-grid run: one record, written only by the
// parser (VELMORIN_OPT) and read by the driver, the grid files and the menu;
// and the table of NIMS/NIES points.  Lengths in bohr.
//
// Index base: orbital numbers, SUBCODE and the CMPAB codes count from 1 as
// the user types them; arrays hold entry k at slot k - 1.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace karvo::velmorin {

inline constexpr int MAX_ARGS = 50;
inline constexpr int MO_LIST_LIMIT = 8192;
inline constexpr int GRID_TITLE_WIDTH = 79;  // SCALAR_NAME in BINARY_GRID_FILE

// The property family chosen by P1: at most one is set, none for EXTERNAL.
enum class Family {
  NONE, F_NIES, F_NIMS, F_NCI, F_RHO, F_SRHO, F_GRADRHO, F_LAPLRHO, F_GRADRHON, F_RHOE, F_RHOBP,
  F_RHO11, F_GRADRHO11, F_LAPLRHO11, F_GRADRHO11N, F_RHOB, F_SRHOB, F_GRADRHOB, F_LAPLRHOB,
  F_ACID, F_ORD, F_JB_TRT, F_AVT, F_TVCD, F_MO, F_DENFOR, F_DIVJB, F_DIVJN, F_CONTEQ, F_DVSOCC,
  F_DVNC, F_arR, F_apR, F_arP, F_apP, F_krL, F_kpL, F_klR, F_klP, F_ANAJE, F_ANAJB, F_ENSD, F_MSD,
};

struct PropertySettings {
  Family family = Family::NONE;
  int SUBCODE = 0;
  int MSD_A = -1, MSD_B = -1;
  int NPTS = 0;
  bool SIGNED_FIELD = false;
  std::string SCALAR_NAME;          // full length; the grid file holds 79 characters
  std::string SCALAR_UNIT = "au ";
  std::string EXT_GRID_NAME;        // empty: no EXTERNAL file
  std::string NIS_FILE;             // FILE of NIMS_ab / NIES_ab
  double MOLWT = 0.0;
  double FREQ = 0.0;

  // Options.
  double VAL = 0.05;      // -v
  double DELTA = 0.25;    // -p
  int TYPE = 0;           // -s
  double XMIN = 0, XMAX = 0, YMIN = 0, YMAX = 0, ZMIN = 0, ZMAX = 0;  // -x -y -z
  double FAT = 0.1;       // -f
  std::string STRING = "VLM";  // -o
  int COLOR = 32;         // -c
  double THICKNESS = 0.5; // -t
  int SCALING = 0;        // -l
  double EPSI = 1e-6;     // -e
  double PERC = 0.9;      // -%
  double DCM_MIN = 0.0, DCM_MAX = 0.0;  // -DCM
  bool F_DCM = false;
  std::array<double, 9> ROT{1, 0, 0, 0, 1, 0, 0, 0, 1};  // -Rot, column by column
  std::array<double, 3> TRA{};  // -Tra
  bool F_QUOTE = false, F_SIDEBAR = false, F_TOPBAR = false;
  std::array<double, 3> CO{};   // -g
  std::array<double, 3> B{};    // -B, -BU
  std::array<double, 3> E{};    // -E, -EU
  std::array<double, 3> RI{};   // -R_I
  int JCMP = 0;
  int METH = 2;
  std::string SAVE_GRID_NAME;   // -svcb; empty: no save
  // -q/-qf: N > 0 only these occupied orbitals, N < 0 all but these.
  int NSEL = 0;
  std::vector<int> MO_SEL;
};

// NIS_TABLE: the points of a NIMS or NIES file and eleven values each
// (1..9 the rows, 10 the average, 11 the trace; slot CMPAB - 1).
struct NisTable {
  int NIS_COUNT = 0;
  std::vector<double> NIS_XYZ;  // (3, NIS_COUNT)
  std::vector<double> NIS_VAL;  // (11, NIS_COUNT)
  // Bucket grid of NEAR_NIS, made for one step by prepare_near_nis.
  double cell = 0.0;
  std::array<double, 3> lo{};
  std::array<std::int64_t, 3> ncell{};
  std::vector<std::int64_t> start;  // CSR over cells
  std::vector<int> members;         // point indices, ascending within a cell
  bool linear = true;
};

}  // namespace karvo::velmorin
