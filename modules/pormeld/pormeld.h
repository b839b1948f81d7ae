// PORMELD: one-electron property integrals over the contracted Cartesian
// Gaussian basis of the molecule file, their expectation values over the
// occupied orbitals, and the operator file.
//
// Indexing: from 0 throughout the module.  Basis functions, primitives,
// atoms, occupied orbitals, operator components and axes (x, y, z) count
// from 0; a Cartesian monomial is its number in the monomial order less one,
// so the file's type code t (1..35) is monomial t - 1 and is converted when
// fort.3 is read.  Printed numbers and the operator number OP (1..30) keep
// their listed values.
//
// Work areas, laid out once by LPOINT, as column-major arrays:
//   PRIM (NPRIM, 39): columns 0..2 centre, 3 exponent, 4 + m the contraction
//     coefficient when the primitive's function is monomial m (one non-zero
//     coefficient column per row);
//   PRIMD (NPRIM, 35): the differentiated coefficients of a derivative pass;
//   CMO (NOCC, NBASIS), ORB (NOCC, 10), NUC (3, 10), ATOMS (NATOM, 4);
//   OPMAT: component blocks of NDIM words, packed (element (i, j), j <= i,
//     at i(i+1)/2 + j) or square (i NBASIS + j).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karvo::pormeld {

// ---------------------------------------------------------------------------
// Constant tables of the kernels

inline constexpr double PI = 3.141592653589793;
inline constexpr std::array<double, 10> FACT{1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};
inline constexpr std::array<double, 10> RFACT{1.0,         1.0,          0.5,          1.0 / 6.0,
                                              1.0 / 24.0,  1.0 / 120.0,  1.0 / 720.0,  1.0 / 5040.0,
                                              1.0 / 40320.0, 1.0 / 362880.0};
// (2n - 1)!!, with (-1)!! = 1.
inline constexpr std::array<double, 10> DFACT{1, 1, 3, 15, 105, 945, 10395, 135135, 2027025, 34459425};

// Gaussian factors e^-X with X above this are 0.
inline constexpr double EXPCUT = 180.0;
// Coefficients of magnitude up to this count as zero.
inline constexpr double COEFCUT = 1e-10;

// ---------------------------------------------------------------------------
// Views of the work areas

struct Atoms {
  int NATOM = 0;
  std::span<double> a;  // (NATOM, 4)
  double& operator()(int i, int c) const { return a[std::size_t(c) * NATOM + i]; }
};

struct Basis {
  int NBASIS = 0, NPRIM = 0;
  std::span<int32_t> IFIRST, ILAST, ITYPE;  // per function; ITYPE the monomial
  std::span<int32_t> LX, LY, LZ;            // per primitive
  std::span<double> prim;                   // (NPRIM, 39)
  std::span<double> primd;                  // (NPRIM, 35)
  double& PRIM(int k, int c) const { return prim[std::size_t(c) * NPRIM + k]; }
  double& PRIMD(int k, int t) const { return primd[std::size_t(t) * NPRIM + k]; }
  int64_t NTRI() const { return int64_t(NBASIS) * (NBASIS + 1) / 2; }
  int64_t NSQ() const { return int64_t(NBASIS) * NBASIS; }
};

struct Nuc {
  std::span<double> a;  // (3, 10)
  double& operator()(int r, int c) const { return a[std::size_t(c) * 3 + r]; }
};

struct Orbitals {
  int NOCC = 0;
  std::span<double> cmo;  // (NOCC, NBASIS)
  std::span<double> orb;  // (NOCC, 10)
  double& CMO(int n, int j) const { return cmo[std::size_t(j) * NOCC + n]; }
  double& ORB(int n, int c) const { return orb[std::size_t(c) * NOCC + n]; }
};

// ---------------------------------------------------------------------------
// Shared operator state, set by the property driver before an engine driver.

struct OperatorState {
  int OP = 0;      // 1..30
  int NCOMP = 0;   // at most 10
  std::array<double, 3> ORIGIN{0.0, 0.0, 0.0};
  int PASS = 0;    // derivative pass 1..6
};
extern OperatorState OPSTATE;

// Kernel: the integral of the Gaussian monomial x_P^lx y_P^ly z_P^lz
// e^(-gamma |r - P|^2) times each component of the operator, into
// KOUT[0 .. ncomp - 1] (KOUT has room for 10); PC = P - ORIGIN.
using KERNEL = void (*)(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
// Nuclear routine: NUC(0, c) for c < OPSTATE.NCOMP.
using NUCR = void (*)(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);

// ---------------------------------------------------------------------------
// Run data of REAFIL

struct PormeldData {
  int NATOM = 0, NBASIS = 0, NPRIM = 0, NOCC = 0;
  bool RESTART = false;
  std::string GROUP;                      // 4 characters
  std::vector<std::string> CENTRE_NAME;   // 6 characters each
  std::vector<std::string> SPECIES;       // 4 characters each
  std::vector<int32_t> SPECIES_DIM;
  // Occupied orbital n: number within its component (listed, from 1), its
  // species (index) and component (listed, from 1).
  std::vector<int32_t> OCC_NUM, OCC_SPEC, OCC_COMP;
  bool HAS_G = false;                     // a basis function of degree 4
  // Work-area pointers: word numbers from 1, as MEMCHK compares them.
  int64_t ROPMAT = 0, IEND = 0;
  Atoms atoms;
  Basis basis;
  Orbitals orbs;
  Nuc nuc;
  std::span<double> opmat;
};
extern PormeldData DATA;

inline constexpr int MAXOCC = 4096;

}  // namespace karvo::pormeld
