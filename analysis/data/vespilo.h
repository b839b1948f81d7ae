// VESPILO: the one data module of the analysis programs.  The loader carica
// fills it from the unit files of the working directory; every density and
// current kernel reads the global instance VESPILO directly.
//
// Index base: every index in this module counts from 0.  The files count
// from 1; the readers convert at the file boundary (FIRST, LAST, TYPE and
// CENTRE are stored 0-based: primitive rows, rows of GTYPE_TABLE, atoms).
// An empty basis function keeps LAST < FIRST.
//
// Storage: arrays are flat std::vector<double> in column-major order; the
// inline accessors below give the (row, column) view, e.g. PRIM(k, c) is
// column c of primitive k and PRIMVAL(i, m) component m of basis function i.
// Packed symmetric matrices hold the lower triangle row by row: element
// (i, j), j <= i, at pk(i, j) = i(i+1)/2 + j.
//
// Names other Parts use for the same fields: OCC_MASK and MO_SELECT are SEL;
// ASA_RIJ is DIST, ASA_RATIO_BS is ASA_BS, ASA_RATIO_BCP is ASA_BCP;
// MO_IMAG_FIELD and VESPILO_STRONG_FIELD are B_STRONG and O_STRONG.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::data {

inline constexpr const char* VESPILO_VERSION =
    "#---------MODULE VESPILO: 18 OCT 2023 - 18:03----------";

// Rows of powers (lx, ly, lz) of the Cartesian type codes.
struct GType {
  int lx, ly, lz;
};
inline constexpr int N_GTYPE = 286;

constexpr std::array<GType, N_GTYPE> make_gtype_table() {
  std::array<GType, N_GTYPE> t{};
  constexpr GType fixed[35] = {
      {0, 0, 0},                                                        // s
      {1, 0, 0}, {0, 1, 0}, {0, 0, 1},                                  // p
      {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},  // d
      {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0}, {2, 0, 1},            // f
      {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1},
      {4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {3, 1, 0}, {3, 0, 1},            // g
      {1, 3, 0}, {0, 3, 1}, {1, 0, 3}, {0, 1, 3}, {2, 2, 0},
      {2, 0, 2}, {0, 2, 2}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}};
  int r = 0;
  for (const GType& g : fixed) t[r++] = g;
  for (int l = 5; l <= 10; ++l)
    for (int lx = 0; lx <= l; ++lx)
      for (int ly = 0; ly <= l - lx; ++ly) t[r++] = GType{lx, ly, l - lx - ly};
  return t;
}
// Row r (0-based) holds the powers of type code r + 1 of the files.
inline constexpr std::array<GType, N_GTYPE> GTYPE_TABLE = make_gtype_table();

struct VespiloCounts {
  int NATOM = 0, NBASIS = 0, NPRIM = 0;
  int NMOTOT = 0, NOCC = 0;
  int NOCCA = 0, NOCCB = 0;  // unrestricted only, counted by mounr
  bool RCS = false, UNR = false;
  int NBCP = 0;
  int IMAG_UNIT = 0;   // 38 when fort.38 was found, else -38
  int PIMAG_UNIT = 0;  // 39 when fort.39 was found, else -39
};

struct VespiloSwitches {
  bool USE_DM = false;   // density-matrix route (set before loading)
  bool VERBOSE = false;  // loader prints banner, summary, "are in" lines
  bool LOADED = false;
  bool L_ORIGIN_OFF = false;
  bool R_ORIGIN_OFF = false;
  bool BCP_SIZES = false;  // ASA_BCP and RM_BCP were filled by this load
};

struct VespiloParams {
  double THR_PZ = 1e-9;
  double THR_DJZ = 1e-9;
  double THR_DZ3 = 1e-9;
  double ACCA = 100.0;
  double GRCO = -0.0748;
  double GRLN_N = 5.0;
  double GRLN_Z = 4.0 / 3.0;
  double ETHR = -1e9;
  bool DUE_D = false;
  bool R_2_D = false;
};

// True when that first-order file was read by the last load.
struct VespiloAvail {
  bool R_PS = false, R_0T = false, R_MS = false;
  bool L_PT = false, L_0S = false, L_MT = false;
  bool P_PT = false, P_PTI = false, P_0S = false, P_MT = false;
};

struct VespiloAtoms {
  std::vector<std::string> SYMB;  // NATOM symbols, 6 characters each
  std::vector<double> COORD;      // (3, NATOM)
  std::vector<double> CHARGE;     // NATOM
  std::vector<double> DIST;       // (NATOM+1, NATOM+1)
  std::vector<double> ASA_BS;     // (NATOM+1, NATOM+1)
  std::vector<double> RM_BS;      // NATOM+1
  std::vector<double> ASA_BCP;    // (NATOM+1, NATOM+1), only with a BCP section
  std::vector<double> RM_BCP;     // NATOM+1, only with a BCP section
  std::vector<std::string> BCP_NAME;  // NBCP names, 6 characters each
  std::vector<double> BCP_XYZ;        // (3, NBCP)
  // Scratch of the atomic-cell weights: distances of the point from the
  // atoms and the cell products, NATOM+1 each.
  std::vector<double> ASA_DIST, ASA_CELL;
};

struct VespiloBasis {
  std::vector<double> PRIM;     // (NPRIM, 5): x, y, z, exponent, coefficient
  std::vector<double> PRIMVAL;  // (LDPV, 20), the main thread's: see PRIMVAL()
  int LDPV = 0;                 // rows of PRIMVAL: max(NPRIM, NBASIS)
  std::vector<int> LX, LY, LZ;  // NPRIM
  std::vector<int> TYPE;        // NBASIS, row of GTYPE_TABLE
  std::vector<int> FIRST, LAST; // NBASIS, primitive rows of the contraction
  std::vector<int> CENTRE;      // NBASIS, centre (atom) of the function
};

struct VespiloMos {
  std::vector<double> C0;     // (NBASIS, NMOTOT)
  std::vector<double> C0IMM;  // (NBASIS, NMOTOT), only with fort.38
  std::vector<int> SEL;       // NMOTOT: 1 the MO enters the sums, 0 not
  std::array<double, 3> B_STRONG{}, O_STRONG{};
};

// Packed triangles of NBASIS(NBASIS+1)/2; closed shell: one spin, D0B empty
// of meaning (allocated, zero).
struct VespiloDm0 {
  std::vector<double> D0, D0B;
};

// Three packed triangles each (component c at c * NTRI), allocated only for
// the files present; the B arrays hold beta (allocated, zero when closed
// shell).
struct VespiloDm1 {
  std::vector<double> DR_PS, DR_PSB, DR_0T, DR_0TB, DR_MS, DR_MSB;
  std::vector<double> DL_PT, DL_PTB, DL_0S, DL_0SB, DL_MT, DL_MTB;
  std::vector<double> DP_PT, DP_PTB, DP_0S, DP_0SB, DP_MT, DP_MTB;
};

// (NBASIS, NOCC, 3) each, allocated only for the files present.
struct VespiloC1 {
  std::vector<double> CR_PS, CR_0T, CR_MS;
  std::vector<double> CL_PT, CL_0S, CL_MT;
  std::vector<double> CP_PT, CP_PTI, CP_0S, CP_MT;
};

struct VespiloOrigins {
  std::array<double, 3> ORIG_R{}, ORIG_L{}, ORIG_P{};
  double FREQ = 0.0;
};

struct Vespilo {
  VespiloCounts counts;
  VespiloSwitches switches;
  VespiloParams params;
  VespiloAvail avail;
  VespiloAtoms atoms;
  VespiloBasis basis;
  VespiloMos mos;
  VespiloDm0 dm0;
  VespiloDm1 dm1;
  VespiloC1 c1;
  VespiloOrigins origins;
};

inline Vespilo VESPILO;

// DUE_D as the kernels read it: a search that switches it per walk sets it
// for the walk's thread alone (DueDWalk); otherwise VESPILO's.
namespace detail {
inline thread_local signed char DUE_D_WALK = -1;
}  // namespace detail
inline bool due_d() { return detail::DUE_D_WALK >= 0 ? detail::DUE_D_WALK != 0 : VESPILO.params.DUE_D; }
class DueDWalk {
 public:
  explicit DueDWalk(bool on) : saved_(detail::DUE_D_WALK) { detail::DUE_D_WALK = on ? 1 : 0; }
  ~DueDWalk() { detail::DUE_D_WALK = saved_; }
  void set(bool on) { detail::DUE_D_WALK = on ? 1 : 0; }
  DueDWalk(const DueDWalk&) = delete;
  DueDWalk& operator=(const DueDWalk&) = delete;

 private:
  signed char saved_;
};

// ---- accessors (0-based) ----
inline std::size_t pk(int i, int j) {  // packed index, either order
  return i >= j ? std::size_t(i) * (i + 1) / 2 + j : std::size_t(j) * (j + 1) / 2 + i;
}
inline std::size_t ntri() {
  const std::size_t n = VESPILO.counts.NBASIS > 0 ? VESPILO.counts.NBASIS : 0;
  return n * (n + 1) / 2;
}
inline double& PRIM(int k, int c) {
  return VESPILO.basis.PRIM[k + std::size_t(VESPILO.counts.NPRIM) * c];
}
// The calling thread's basis values (gauval.h): the module's PRIMVAL on the
// main thread, an array of the same shape owned by each other thread.
double* primval_data();
// True on the thread that runs main, the one whose work areas are the module's.
bool main_thread();
inline double& PRIMVAL(int i, int m) {
  return primval_data()[i + std::size_t(VESPILO.basis.LDPV) * m];
}
inline double& COORD(int c, int i) { return VESPILO.atoms.COORD[c + 3 * std::size_t(i)]; }
inline double& BCP_XYZ(int c, int k) { return VESPILO.atoms.BCP_XYZ[c + 3 * std::size_t(k)]; }
inline std::size_t atom_pair(int i, int j) {
  return i + std::size_t(VESPILO.counts.NATOM + 1) * j;
}
inline double& DIST(int i, int j) { return VESPILO.atoms.DIST[atom_pair(i, j)]; }
inline double& ASA_BS(int i, int j) { return VESPILO.atoms.ASA_BS[atom_pair(i, j)]; }
inline double& ASA_BCP(int i, int j) { return VESPILO.atoms.ASA_BCP[atom_pair(i, j)]; }
inline double& C0(int mu, int m) {
  return VESPILO.mos.C0[mu + std::size_t(VESPILO.counts.NBASIS) * m];
}
inline double& C0IMM(int mu, int m) {
  return VESPILO.mos.C0IMM[mu + std::size_t(VESPILO.counts.NBASIS) * m];
}
// Element (mu, k, c) of a first-order coefficient array.
inline std::size_t c1_at(int mu, int k, int c) {
  const std::size_t nb = VESPILO.counts.NBASIS, no = VESPILO.counts.NOCC;
  return mu + nb * (k + no * c);
}
// Element (i, j) of component c of a first-order density matrix.
inline std::size_t dm1_at(int i, int j, int c) { return c * ntri() + pk(i, j); }

// ---- the unit files of one load ----
// Indexed by unit number; a unit is present (+N) when its file is open,
// absent (-N) when not.
struct LoadUnits {
  static constexpr int kMaxUnit = 40;
  rt::UnitFile u[kMaxUnit];
  bool open(int n) const { return u[n].is_open(); }
  int sign(int n) const { return open(n) ? n : -n; }
};

// ---- routines ----
void AlmmCoBS();  // allocates the arrays of one load (frees the previous)
void SCARICA();   // frees every array; LOADED = false
void BASE(rt::UnitFile& unit3);
void moscf(LoadUnits& units);
void mounr(LoadUnits& units);
void READ_DM0(rt::UnitFile& unit11);
void DMCHF(LoadUnits& units, double& FREQ, std::array<double, 3>& ORIG_R,
           std::array<double, 3>& ORIG_L, std::array<double, 3>& ORIG_P);
void MOCHF(LoadUnits& units, double& FREQ, std::array<double, 3>& ORIG_R,
           std::array<double, 3>& ORIG_L, std::array<double, 3>& ORIG_P);
void READ_DM1(rt::UnitFile& unit, std::vector<double>& D, std::vector<double>& DB, int NBASIS,
              int NOCC, int NCOMP, double& FREQ, std::array<double, 3>& ORIG, bool& AVAIL,
              double& FMIN, double& FMAX);
void READ_MO1(rt::UnitFile& unit, std::vector<double>& C, int NBASIS, int NOCC, int NCOMP,
              double& FREQ, std::array<double, 3>& ORIG, bool& AVAIL, double& FMIN,
              double& FMAX);
void carica();

}  // namespace karvo::data
