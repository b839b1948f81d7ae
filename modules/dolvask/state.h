// DOLVASK's module state: the settings of the keyword driver, the counts of
// the molecule file, the iteration state of the SCF cycle, the units and the
// regions of the two work areas that LPOINT lays out.
//
// Indices count from 0 throughout the module: orbital k, basis function i,
// sub-block t.  What the files hold is converted where it is read (function
// numbers of labels and image codes count from 1 on the files, and the image
// codes keep their file values in IMAGE: +-m is function m - 1 here).
//
// Storage shared by the routines (N = NBASIS, column-major):
//   XMAT(m, k)   row m = orthonormal (or symmetry-adapted) function m
//   COEF(i, k)   column k = orbital k; also the work matrix G, W, ...
//   DF_ARRAY     DENS(j, i), j >= i, the lower triangle of columns 0..N-1,
//                and FOCK(i, j), i <= j, the upper triangle taken from the
//                second column on; the two never overlap.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/intfile.h"
#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"

namespace karvo::dolvask {

// ---------------------------------------------------------------------------
// Views of the shared storage

struct SQ {  // N x N, column-major
  double* a = nullptr;
  int n = 0;
  double& operator()(int i, int j) const { return a[std::size_t(i) + std::size_t(n) * std::size_t(j)]; }
  double* col(int j) const { return a + std::size_t(n) * std::size_t(j); }
};

struct DFA {  // DF_ARRAY, N x (N + 1)
  double* a = nullptr;
  int n = 0;
  double& DENS(int j, int i) const { return a[std::size_t(j) + std::size_t(n) * std::size_t(i)]; }
  double& FOCK(int i, int j) const { return a[std::size_t(i) + std::size_t(n) * std::size_t(j + 1)]; }
  // The symmetric elements {x, y}.
  double D(int x, int y) const { return x >= y ? DENS(x, y) : DENS(y, x); }
  double F(int x, int y) const { return x <= y ? FOCK(x, y) : FOCK(y, x); }
  // FOCK as an N x N block whose upper triangle it is.
  SQ fock() const { return SQ{a + n, n}; }
};

// ---------------------------------------------------------------------------
// Settings of the keyword driver

struct SETTINGS {
  int STAMPAMO = 0, STAMPAEO = 0, STAMPAHFDEN = 0;
  int OVERLAP_PRINT = 0;  // 1 STAMPAUTOVER, 2 STAMPAOVER
  int EOSCISTOP = 0;
  int RESTART = 0;
  double SODILI = 0.0;
  double DAMPINGFACT = 1.0;
  double DAMPINGSTOP = 0.0;
  double CONVERGENZA = 1.0e-6;
  int ITMAX = 50;
  int SICURA = 0;
  int EXTRA = 0;
  std::vector<int> EXTRA_LIST;  // iteration numbers, counted from 1
  int CENOTA = 0;
  int FIELD = 0;                  // one of FX, FY, FZ given
  std::array<double, 3> F{};      // FX, FY, FZ
  int GRADIENT = 0;               // one of FXX .. FYZ given
  std::array<double, 6> FG{};     // FXX, FYY, FZZ, FXY, FXZ, FYZ
  int DIIS = 0;
  double SODIIS = 1.0e9;
  int GUESS = 0;                  // 0 one-electron, m > 0 smaller basis, < 0 fchk
  std::string FCHKNAME = std::string(50, ' ');
  std::string AXES = std::string(6, ' ');
  int GAUMOS = 0;
  int BIFILES = 1;
};

// ---------------------------------------------------------------------------
// Counts of the molecule file and of the orbitals

struct COUNTS {
  std::string GROUP = "    ";
  int NOPS = 0, NATOM = 0, NBASIS = 0, NPRIM = 0;
  double ENUC = 0.0;
  int NCOMB = 0, NFSET = 0, NSHAPE = 0, LFUNC = 0, LCOEF = 0;
  int NBLK = 0;
  std::vector<std::string> BLKLAB;  // 4 characters each
  std::vector<int> BLKCMP;          // sub-blocks of each block
  int NSUBBLK = 0;
  int NMO = 0, NOCC = 0;
};

inline constexpr int MAXBLK = 39;
// Terms of one combination image: a Cartesian g shell has 15 components.
inline constexpr int MAXCOMBTERMS = 16;

// ---------------------------------------------------------------------------
// Iteration state of the SCF cycle

struct ITERATION {
  int ITER = 0;
  double EEL = 0.0, EOLD = 0.0, DEEL = 0.0;  // DEEL = |EOLD - EEL|
  double E1 = 0.0, E2 = 0.0, E3 = 0.0;
  double DELTA = 0.0;
  int EXTRA_FLAG = 1;
};

// DIIS: the B matrix rows of the stored vectors and the bordered system,
// at most 49 vectors and the border.
inline constexpr int MAXDIIS = 50;
struct DIIS_STATE {
  bool ON = false;
  int NDIIS = 0;
  double EDIIS = 0.0;
  std::array<double, MAXDIIS * (MAXDIIS + 1) / 2> B{};  // B(b, j), j <= b, packed by rows
  std::array<double, MAXDIIS * MAXDIIS> A{};
  std::array<double, MAXDIIS> RHS{}, X{};
  double& Bel(int b, int j) { return B[std::size_t(b) * (b + 1) / 2 + std::size_t(j)]; }  // j <= b
};

// ---------------------------------------------------------------------------
// Regions of the work areas (LPOINT)

struct REGIONS {
  // offsets, from 0, in the real area ...
  std::size_t XMAT = 0, DF = 0, EORB = 0, W1 = 0, W2 = 0, W3 = 0, W4 = 0, OCC = 0, COMB_COEF = 0, COEF = 0;
  // ... and in the integer area
  std::size_t ORDER = 0, NSUB = 0, IMAGE = 0, COMB_FUNC = 0, COMB_COUNT = 0, COMB_PAIR = 0, COMB_FSTART = 0,
              COMB_CSTART = 0;
  int64_t NEEDR = 0, NEEDI = 0;  // first word (from 1) after the last region
};

struct ARRAYS {
  double *XMAT = nullptr, *DF = nullptr, *EORB = nullptr, *W1 = nullptr, *W2 = nullptr, *W3 = nullptr,
         *W4 = nullptr, *OCC = nullptr, *COMB_COEF = nullptr, *COEF = nullptr;
  std::size_t COEF_WORDS = 0;  // from COEF to the end of the real area
  int32_t *ORDER = nullptr, *NSUB = nullptr, *IMAGE = nullptr, *COMB_FUNC = nullptr, *COMB_COUNT = nullptr,
          *COMB_PAIR = nullptr, *COMB_FSTART = nullptr, *COMB_CSTART = nullptr;
};

// The symmetry tables of the Fock symmetrisation, as views of the regions.
struct SYMTAB {
  int N = 0, NOPS = 0;
  const int32_t* IMAGE = nullptr;  // (N, NOPS): +-m one function, 8192 + e combination e
  const int32_t* COMB_FUNC = nullptr;
  const double* COMB_COEF = nullptr;
  const int32_t* COMB_COUNT = nullptr;
  const int32_t* COMB_PAIR = nullptr;  // (2, NCOMB): shape, function set
  const int32_t* COMB_FSTART = nullptr;
  const int32_t* COMB_CSTART = nullptr;
};

// ---------------------------------------------------------------------------

struct UNITS {
  int MOL = 3, INT = 4, MO = 11, DIIS = 12, SMALL = 13, FOCKF = 14, OPER = 20, EXTRA = 32;
};

struct DOLVASK_STATE {
  UNITS U;
  SETTINGS SET;
  COUNTS CNT;
  ITERATION IT;
  DIIS_STATE DS;
  REGIONS L;
  ARRAYS R;
  frame::MOLSYM SYM;
  frame::INTEGRAL_FILE INTS;
  // The files of its pieces, in unit order, for the reads by ranges of the
  // Fock build.
  std::vector<std::string> INT_NAMES;
  // The frame's units; null until opened.
  rt::UnitFile *F3 = nullptr, *F11 = nullptr, *F12 = nullptr, *F13 = nullptr, *F14 = nullptr, *F20 = nullptr,
               *F32 = nullptr;
  // The two record buffers of the integral reader, made once.
  std::unique_ptr<frame::ONE_RECORD> ONE = std::make_unique<frame::ONE_RECORD>();
  std::unique_ptr<frame::TWO_RECORD> TWO = std::make_unique<frame::TWO_RECORD>();
};

extern DOLVASK_STATE ST;
// A fresh state (defaults, nothing open), as at the start of a run.
void RESET_STATE();

// Views of the regions of ST.
inline DFA df_array() { return DFA{ST.R.DF, ST.CNT.NBASIS}; }
inline SQ coef() { return SQ{ST.R.COEF, ST.CNT.NBASIS}; }
inline SQ xmat() { return SQ{ST.R.XMAT, ST.CNT.NBASIS}; }
SYMTAB symtab();

// Lays out the regions of both work areas from the counts of ST.CNT, sets
// both requests and checks them (" LPOINT REQUESTED ..." and ARRESTO).
void LPOINT(frame::Frame& fr);

// Prints text as it stands on standard output.
using frame::out;

// The text, then the fatal stop.
[[noreturn]] inline void stop_with(const std::string& text) {
  out(text);
  frame::ARRESTO();
}

}  // namespace karvo::dolvask
