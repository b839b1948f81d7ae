// LIMBROS: singlet or triplet excitations of a closed-shell molecule, one
// irreducible representation at a time, from the orbital energies of
// fort.11 and the integrals over the active orbitals of fort.24 (NORVATH),
// by STA, UCHF, TDA or RPA; the roots and their two amplitude vectors go to
// fort.30 for VINDRAL.
//
// The option reader (options.cpp) reads the deck, fort.3 (counts, product
// table, orbital-selection record) and fort.11, and checks fort.24 whole
// before any output unit is opened; the driver (driver.cpp) builds A and B
// of each representation and solves them (solver.cpp).
//
// Indexing: orbitals, representations, active numbers and excitations
// count from 1 as on the files; arrays are 0-based and take index - 1.
// Matrices are column-major, element (i, j) (from 0) of an n x n matrix at
// i + j n.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/mofile.h"
#include "modules/frame/molsym.h"

namespace karvo::limbros {

inline constexpr const char* NAME_ = "LIMBROS";
inline constexpr const char* VERSION = "01 APR 2020 - 17:47";
inline constexpr int MAXGEL = 12345;

enum class Method { STA, UCHF, TDA, RPA };

struct SETTINGS {
  bool TRIPLET = false;   // TRIPLETTO
  bool STAMPAB = false;
  int NPRINT = 0;         // STAMPAET / STAMPAET+ST count
  bool AMPS = false;      // STAMPAET+ST
  double SOGLIA = 1e9;    // SOGLIAECCI
  std::vector<int> GELATO;
  bool RESTART = false;
  bool STA = false, UCHF = false, TDA = false, RPA = true;
  Method METHOD = Method::RPA;
};

struct COUNTS {
  std::string GROUP;
  int NIRREP = 0, NBASIS = 0, NMO = 0, NOCC = 0;
  std::vector<std::string> IRLAB;  // 4 characters each
  std::vector<int32_t> IRPROD;     // NIRREP x NIRREP, (a, b) at (a - 1) + NIRREP (b - 1)
  int prod(int a, int b) const { return IRPROD[std::size_t(a - 1) + std::size_t(NIRREP) * std::size_t(b - 1)]; }
};

// The active orbitals: occupied numbers 1..NOA, virtual numbers 1..NVA.
struct ORBITALS {
  int NOA = 0, NVA = 0;
  int64_t NPAIR = 0;              // NOA x NVA
  std::vector<double> EPS_O, EPS_V;  // energies by active number
  std::vector<int> IRR_O, IRR_V;     // representations by active number
  std::vector<char> FROZEN_O, FROZEN_V;  // set aside by GELATO
};

struct STATE {
  SETTINGS SET;
  COUNTS CNT;
  ORBITALS ORB;
  int R = 1;  // the first representation of this run
  rt::UnitFile *u3 = nullptr, *u11 = nullptr, *u24 = nullptr, *u29 = nullptr, *u30 = nullptr;
};

// One representation's excitations: the pairs of the block in excitation
// order and the map from pairs to excitation numbers.
struct BLOCK {
  int s = 0;
  int DIM = 0;      // excitations
  int ALLOWED = 0;  // symmetry-allowed pairs
  std::vector<int32_t> MAP;       // (i - 1) NVA + (a - 1) -> excitation number, 0 outside
  std::vector<int32_t> PI, PA;    // occupied and virtual number of excitation m at m - 1
};

const frame::MODULE_FRAME& LIMBROS_FRAME();
void LIMBROS_DRV(frame::Frame& fr);

// Steps 1 to 5 of the option reader: the title, the keyword lines, the
// echo and the method.
void LIMBROS_DECK(SETTINGS& o);
// Steps 1 to 8 of the option reader; opens units 29 and 30.
void LIMBROS_OPZ(frame::Frame& fr, STATE& st);

// The pairs of representation s.
BLOCK EXCITATION_MAP(const STATE& st, int s);

// A and B (dim x dim, full) from the orbital energies and fort.24; returns
// the integrals used, `read` the integrals read.
int64_t BUILD_AB(const STATE& st, const BLOCK& b, double* A, double* B, int64_t& read);

// The roots of one block, sorted: W (dim) the energies, XP and XM (dim x
// dim, root n in column n) the vectors A_n = (X + Y)_n and B_n = (X - Y)_n.
// A and B are destroyed; WORK holds 2 dim^2 + 4 dim reals.  Prints the two
// diagonalisation errors; a negative eigenvalue stops the run.
struct ROOTS {
  double *W, *XP, *XM;
};
ROOTS SOLVE(double* A, double* B, double* WORK, int dim);

}  // namespace karvo::limbros
