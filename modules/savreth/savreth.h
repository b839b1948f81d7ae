// SAVRETH: the magnetically induced current density from the occupied
// orbitals and their first-order orbitals (fort.3, fort.11, fort.23,
// fort.28): keyword input, wavefunction input, the current at a point with
// its origin variants, the orbital analysis, and the current and density
// grids (fort.50, fort.51) with the grid and symmetry record (fort.52).
//
// Index base: every array counts from 0.  File values keep their meaning
// (TYPE codes 1..20, FIRST and LAST are converted to 0-based rows at the
// file boundary; orbital numbers on the selection lines count from 1).
// Matrices are column-major: PRIM(i, c) at i + NPRIM c, C0(k, n) at
// k + NBASIS n, CL(k, n, c) at k + NBASIS (n + NOCC c), a 3x3 tensor
// T(a, b) at a + 3 b (a the current component, b the field component).
//
// The wavefunction arrays live in the frame's two work areas in the order
// of the layout below; the per-thread work vectors of CURRENT_AT_POINT
// (PointWork) live outside them, so that the layout and its messages do not
// depend on the thread count.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/molsym.h"
#include "programs/qoft/integrators.h"
#include "runtime/protect.h"
#include "runtime/unitfile.h"

namespace karvo::savreth {

inline constexpr const char* NAME_ = "SAVRETH";
inline constexpr const char* VERSION = "01 APR 2020 - 16:01";
inline constexpr int MAXCENT = 8192;  // centre table, one slot kept for CM or GG
inline constexpr int MAXOPS = 120;    // operation table of fort.51 and fort.52
inline constexpr int MAXROT = 10;

// ---------------------------------------------------------------------------
// Keyword input

struct Settings {
  std::array<double, 3> GORIG{0.0, 0.0, 0.0};
  bool DOPPIA = false, DUMPFLAG = false, CONAFLAG = false, DZFLAG = false, PZFLAG = false;
  double PZVAL = 0.0, PZTHR2 = 0.0;
  std::array<double, 3> ANGLE{0.0, 0.0, 0.0};
  std::vector<int> ROTLIST;  // axis codes 1 x, 2 y, 3 z
  std::array<double, 9> ROT{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double DMIN = 2.0, DMAX = 3.0, SCORE = 0.5, SSIGMA = 0.0005, SPI = 0.00001;
  double DIRADA = 0.0;
  int IOPS = 0;
  int IRET = 0;
  int KIND = 0, IA = 0, IB = 0;  // integrand kind, component indices 1..4, 1..5
  std::string CNAME;             // component name, as long as its pattern
  std::string CENTRE;            // SIGMA runs: the 6-character centre name
  int ICENT = -1;                // SIGMA runs: its slot in the centre table
  double EPS = 0.0;
  int MINPTS = 0, MAXPTS = 0;
  int GRIDKIND = 0;  // 1 JP, 2 JD, 3 J
  std::array<double, 3> B{0.0, 0.0, 0.0};
  std::array<double, 3> MIN{0.0, 0.0, 0.0}, MAX{0.0, 0.0, 0.0}, STEP{1.0, 1.0, 1.0};
  std::array<int64_t, 3> NPTS{0, 0, 0};  // grid points per axis (grid runs)
};

// The molecule as the header pass reads it.
struct Molecule {
  std::string GROUP;
  int NSYMOP = 0, NATOM = 0, NBASIS = 0, NPRIM = 0;
  int NSPECIES = 0, NMOTOT = 0, NOCC = 0, NBLOCKS = 0;
  std::vector<std::string> SYMB;  // NATOM (+1 for CM or GG), 6 characters
  std::vector<double> X, Y, Z;    // same size
  int NCENT = 0;                  // centres in the table: NATOM, or NATOM + 1
  std::vector<std::string> SPECLAB;  // NSPECIES, 4 characters
  std::vector<int> NCOMPSPEC;        // NSPECIES
  std::vector<int> NMOBLK;           // NBLOCKS, from the orbital-count record
};

// Word positions of the layout (0-based starts) and the needs.
struct Layout {
  int64_t PRIM = 0, C0 = 0, EOCC = 0, CL = 0, CP = 0, WORK = 0, NEEDR = 0;
  int64_t LX = 0, LY = 0, LZ = 0, FIRST = 0, LAST = 0, TYPE = 0, NMOBLK = 0, MOIDX = 0, MOSPEC = 0,
          MOCOMP = 0, MOSEL = 0, NEEDI = 0;
};

// The arrays of the layout as spans into the work areas.
struct Wave {
  int NPRIM = 0, NBASIS = 0, NOCC = 0, NBLOCKS = 0;
  std::span<double> PRIM, C0, EOCC, CL, CP, FREE;
  std::span<int32_t> LX, LY, LZ, FIRST, LAST, TYPE, NMOBLK, MOIDX, MOSPEC, MOCOMP, MOSEL;
};

struct SSTATE {
  Settings s;
  Molecule m;
  Layout lay;
  Wave w;
  frame::MOLSYM sym;
  rt::UnitFile* u3 = nullptr;
  rt::UnitFile* u11 = nullptr;
  rt::UnitFile* u23 = nullptr;
  rt::UnitFile* u28 = nullptr;
  std::vector<double> ROWS;  // ORBITAL_ROWS of the selection, outside the work areas
  int NSEL = 0;
};

// The deck as the keyword readers see it (the frame's first line reader):
// the line echoed, a message and the stop, both, the value of field k.
namespace deck {
void echo();
[[noreturn]] void message(const std::string& msg);
[[noreturn]] void with_line(const std::string& msg);
double value_of(int k);
}  // namespace deck

// How HASPERN's option lines differ: no stagnation-graph options (DIRADA,
// IOPS), and the CTOCD-PZ threshold listed list-directed.
struct OptionDialect {
  bool STAGNATION = true;
  bool PZ_LIST_DIRECTED = false;
};
// The title line, the option lines up to an empty line, their checks and
// their listing; s.ROT from the rotations.
void READ_OPTIONS(Settings& s, const OptionDialect& d);
// The three limit lines and their listing; grid: each with its step.
void READ_LIMITS(Settings& s, bool grid);
// The input of Part one of the driver: title, options, run line, limit
// lines; the centre table is read from unit 3 on the way.
void SAVRETH_INPUT(SSTATE& st);
// ROT from the angles (degrees, x, y, z) and the axis list, each axis of
// the list applied after those before it: ROT = R(last) ... R(first).
std::array<double, 9> GRID_ROTATION(const std::array<double, 3>& angle, const std::vector<int>& list);
void GRID_ROTATION(Settings& s);  // s.ROT from s.ANGLE and s.ROTLIST
// Axis points of a box side: x_i = min + i step, i < the count; the count
// is int((max + 1e-12 - min + step) / step), none when not positive.
int64_t AXIS_COUNT(double lo, double hi, double step);

// ---------------------------------------------------------------------------
// Wavefunction input

// Header record, centre records, symmetry section, orbital-count record.
void READ_HEADER(rt::UnitFile& u3, Molecule& m, frame::MOLSYM* sym);
void SAVRETH_LAYOUT(SSTATE& st, frame::Frame& fr);
void READ_BASIS(std::span<double> PRIM, std::span<int32_t> FIRST, std::span<int32_t> LAST,
                std::span<int32_t> TYPE, std::span<int32_t> LX, std::span<int32_t> LY,
                std::span<int32_t> LZ, std::span<int32_t> NMOBLK, int NPRIM, int NBASIS, int NATOM,
                int NBLOCKS, rt::UnitFile& unit);
void READ_OCC_MOS(SSTATE& st);
// Where READ_MOS puts the orbitals: the n-th occupied one in column n of
// CO and slot n of E, MOIDX (number in its block), MOSPEC, MOCOMP (species
// and component of the block); with VIRTUALS the m-th virtual one in column
// m of CV and slot NOCC + m, otherwise the virtual ones are skipped.
struct MoTarget {
  std::span<double> CO, CV, E;
  std::span<int32_t> MOIDX, MOSPEC, MOCOMP;
  int NOCC = 0, NVIRT = 0;
  bool VIRTUALS = false;
};
// The MO file (fort.11), block by block in file order; NMOBLK the orbitals
// of each block.  Stops unless it holds NOCC occupied orbitals (and with
// VIRTUALS at most NVIRT virtual ones).
void READ_MOS(rt::UnitFile& u, const Molecule& m, std::span<const int32_t> NMOBLK, int NBASIS, const MoTarget& t);
// "file: what" on the listing, then the stop.
[[noreturn]] void BAD_FILE(const rt::UnitFile& u, const std::string& what);
// The next record, which must be bytes long (record number rec of the file).
rt::RecordReader EXACT_RECORD(rt::UnitFile& u, int64_t rec, std::size_t bytes);
void READ_FIRST_ORDER(std::span<double> CL, std::span<double> CP, rt::UnitFile& unitl,
                      rt::UnitFile& unitp, int NBASIS, int NOCC);

// ---------------------------------------------------------------------------
// Current density at a point

struct Basis {
  int NPRIM = 0, NBASIS = 0;
  const double* PRIM = nullptr;
  const int32_t *LX = nullptr, *LY = nullptr, *LZ = nullptr, *FIRST = nullptr, *LAST = nullptr;
};

struct Orbitals {
  int NOCC = 0;
  const double *C0 = nullptr, *CL = nullptr, *CP = nullptr;
  const int32_t* MOSEL = nullptr;
  // Optional (ORBITAL_ROWS): the coefficients of the selected orbitals by
  // basis function, row k holding for each selected orbital in order its
  // C0, CL x, y, z and CP x, y, z coefficients of function k.  The sums
  // are then vector loops over the row; the values are the same to the bit.
  const double* ROWS = nullptr;
  int NSEL = 0;
};
// Fills rows for o (whose ROWS and NSEL the caller then sets).
int ORBITAL_ROWS(const Orbitals& o, int nbasis, std::vector<double>& rows);

struct Centres {
  int N = 0;
  const double *X = nullptr, *Y = nullptr, *Z = nullptr;
};

struct OriginFlags {
  bool DZ = false, PZ = false, DUMP = false, CONA = false;
  double PZTHR2 = 0.0;
};

// Work vectors of one thread: grown on the first call, never shrunk.
struct PointWork {
  std::vector<double> V, DVDX, DVDY, DVDZ;
  std::vector<int32_t> LIVE;  // basis functions with a primitive in reach
  int NLIVE = 0;
  std::vector<double> ACC;    // sums of the row path: 4 x 7 NSEL
  void size_acc(int nsel);
  void size_for(int nprim, int nbasis);
};

struct PointResult {
  std::array<double, 9> TP{}, TD{}, DTP{}, DTD{}, TL{}, TPP{};
  std::array<double, 3> ORIGX{}, ORIGY{}, ORIGZ{};
  double RHOH = 0.0;
};

// Values and derivatives of the basis functions at (X, Y, Z): entries
// 0..NBASIS-1 of the four vectors, LIVE the functions that are not zero.
void BASIS_AT_POINT(const Basis& b, double X, double Y, double Z, PointWork& w);
// RHOH alone, from the basis values of BASIS_AT_POINT.
double RHOH_AT_POINT(const Basis& b, const Orbitals& o, double X, double Y, double Z, PointWork& w);
// false when CONA finds no centre in reach (the caller stops).
bool CURRENT_AT_POINT(const Basis& b, const Orbitals& o, const Centres& c, const OriginFlags& f,
                      const std::array<double, 3>& GORIG, double X, double Y, double Z, PointWork& w,
                      PointResult& r, int64_t& PZCOUNT);
// The origins of the three field components; P = TPP and L = TL as 3x3
// tensors (column-major).  false when CONA finds no centre in reach.
bool CONA(std::array<double, 3>& ORIGX, std::array<double, 3>& ORIGY, std::array<double, 3>& ORIGZ,
          const std::array<double, 3>& GORIG, double X, double Y, double Z, const OriginFlags& f,
          const std::array<double, 9>& P, const std::array<double, 9>& L, const Centres& c,
          int64_t& PZCOUNT);
// "CONA NON APPLICABILE PER PUNTO" with the point, then ARRESTO.
[[noreturn]] void CONA_STOP(double X, double Y, double Z);

// ---------------------------------------------------------------------------
// Orbital analysis

// The file-name line, then ANALISIMO or ANALISIMO_FORT3.
void ORBITAL_SELECTION(SSTATE& st);

// The file-name line from standard input: the listing's layout, 0 for a
// log file that opens (name set), 1 with no single name, 2 for a name that
// does not open.
int SELECTION_NAME(std::string& name);
// The labels of the last "Orbital symmetries:" block of a log (n of them,
// the first nocc occupied); stops when the file ends first.
std::vector<std::string> LOG_LABELS(const std::string& name, int nocc, int n);

// The core, sigma or pi class of each listed orbital from the mean square
// of the orbital at the centres and at the bond midpoints (those between
// DMIN and DMAX), its listing line in the layout of SELECTION_NAME, and the
// counts of the classes.
class OrbitalClasses {
 public:
  OrbitalClasses(const Settings& s, const Molecule& m, int layout, const std::vector<std::string>& labels);
  // Orbital n (0-based): phi2 the square of the orbital at a point; idx,
  // spec and comp its place in the symmetry blocks (layout 1).
  void list(int n, const std::function<double(double, double, double)>& phi2, double energy, int idx, int spec,
            int comp);
  // The counts and the thresholds; wide: the distances as F10.5.
  void summary(bool wide);

 private:
  bool dummy(int a) const;
  const Settings& s_;
  const Molecule& m_;
  int layout_;
  std::vector<std::string> labels_;
  std::vector<std::array<double, 3>> mids_;
  int count_[3] = {0, 0, 0};
};

// ---------------------------------------------------------------------------
// Grids and the symmetry record

// INIT52: the record of fort.52 from the box, the centres and the
// operations of unit 3 (checked against 120).
void INIT52(SSTATE& st, rt::UnitFile& u3, rt::UnitFile& u52);
void JDR(SSTATE& st, const std::string& path50);
// The record of fort.52 (and the header of fort.51): the box, the centres,
// the operations and the rotation.
void GRID_RECORD(rt::RecordWriter& w, const Settings& s, const Molecule& m, const frame::MOLSYM& sym);
// Stops when the molecule has more operations than the grid files hold.
void CHECK_GRID_OPS(int nsymop);

// The text file of a current grid (fort.50): opened with the centres at its
// head; write adds a line per point of the box, in loop order, and closes
// it.  The points are shared out among the threads in chunks of a fixed
// size, so the file does not depend on the thread count.
class CurrentGridFile {
 public:
  // The current at P (a point of the box turned into the molecule's frame),
  // before the box's rotation is undone; false when CONA finds no centre.
  // Called from several threads at once.
  using Current = std::function<bool(const double P[3], double J[3])>;
  CurrentGridFile(const Molecule& m, const std::string& path);
  ~CurrentGridFile();
  CurrentGridFile(const CurrentGridFile&) = delete;
  CurrentGridFile& operator=(const CurrentGridFile&) = delete;
  void write(const Settings& s, int64_t grain, const Current& current);

 private:
  void close_before_stop();
  std::FILE* f_ = nullptr;
  std::string buf_;
};
void DENSITY_GRID(SSTATE& st, rt::UnitFile& u51);

// ---------------------------------------------------------------------------
// Integration over the box

struct IntegrandSpec {
  int KIND = 0, IA = 0, IB = 0;            // kind 1..9, components 1..4, 1..5
  std::array<double, 3> GORIG{}, RN{};     // gauge origin; SIGMA: the centre
};
IntegrandSpec integrand_of(const SSTATE& st);
// The density at P from the tensors of CURRENT_AT_POINT there.
double CHI_INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]);
double SIGMA_INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]);
double TENSOR_INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]);
double INTEGRAND(const IntegrandSpec& sp, const PointResult& r, const double P[3]);
// Run codes 1 to 18 over the work array (the free rest of the layout):
// returns 1 when the accuracy asked was not reached (the results printed).
int INTEGRA(SSTATE& st, std::span<double> work);
// QOFT's MCINTEG over seven slices of NDIM reals and the rest; ACC returns
// the relative error reached; the integrator's status is dropped.
void ADAMC(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, qoft::Integrand& FUNCTN,
           double EPS, double& ACC, int LENWRK, double* WRK, double& FINEST);

// ---------------------------------------------------------------------------
// Stagnation graph

// One display-list line of fort.53 (codes 0 to 32; other codes give "").
std::string GRAPH_PRIMITIVE(double X, double Y, double Z, int CODE, double VALUE);
// Eigenvalues of a 3x3 matrix (column-major): 0 with three real ones, 1
// with L1 real and the pair L2 +- i L3.
int EIGEN3(const double* A, double& L1, double& L2, double& L3);
// Run code 21: the point store is the free rest of the layout (a third per
// coordinate); the display list goes to path53.
// Returns the number of points kept (x, y, z at store[k], store[k + SGMAX],
// store[k + 2 SGMAX], SGMAX a third of the store's length).
int64_t STAGNATION_GRAPH(SSTATE& st, std::span<double> store, const std::string& path53);
// The drawing code of a stagnation point from the Jacobian there: 10
// SELLA, 8 PARMA, 9 DIAMA.
int STAGNATION_CLASS(const double* JAC, const std::array<double, 3>& B);

// ---------------------------------------------------------------------------
// Program

const frame::MODULE_FRAME& SAVRETH_FRAME();
void SAVRETH_DRV(frame::Frame& fr);

}  // namespace karvo::savreth
