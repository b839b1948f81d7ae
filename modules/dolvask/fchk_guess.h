// DOLVASK's guess from a Gaussian fchk file (GUESSG) and its conversion to
// the MO file (GAUMOS): the fchk Cartesian functions are matched one to one
// onto DOLVASK's basis functions of fort.3 (same type under the axes string,
// centre, exponents and input coefficients), and the fchk orbitals are
// rewritten in DOLVASK's function order, signs and normalisation.
//
// Functions, primitives and orbitals count from 0 here; the messages print
// them from 1.  Matrices are column-major with leading dimension N.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modules/dolvask/fchk.h"
#include "runtime/unitfile.h"

namespace karvo::dolvask {

// DOLVASK's basis as fort.3 holds it.
struct SUITE_BASIS {
  int NPRIM = 0, NBASIS = 0;
  // Per primitive: centre x, y, z, exponent, and the contraction
  // coefficient of the basis input before its normalisation.
  std::vector<std::array<double, 5>> P;
  // Per function: Cartesian type code (1 s, 2-4 x y z, 5-10 xx yy zz xy xz
  // yz, 11-20 xxx yyy zzz xxy xxz xyy yyz xzz yzz xyz) and its primitive
  // rows FIRST..LAST.
  std::vector<int32_t> TYPE, FIRST, LAST;
};

// Rewinds fort.3 and reads the nprim primitive and nbasis basis-function
// records that stand behind the header and the atom records.  Primitive
// rows out of 1..nprim stop the run.
SUITE_BASIS RDBASE(rt::UnitFile& f3, int nprim, int nbasis);

// Signed axes of an axes string: for DOLVASK's x, y, z the fchk axis 1, 2
// or 3 that it is, negative when reversed.  Refuses ("PERMUTAZIONE ...
// NON PERMESSA") a string that is not a permutation of X, Y, Z.
std::array<int, 3> AXES_SIGNS(const std::string& axes);
// DOLVASK's type code of each of the 20 fchk Cartesian positions under the
// axes.
std::array<int, 20> ORDTAB(const std::array<int, 3>& s);

// The correspondence: fchk function f is DOLVASK function B[f], its
// coefficients multiplied by FACTOR[f] (the sign under the axes times the
// normalisation factor of the type).
struct FCHK_MAP {
  std::vector<int32_t> B;
  std::vector<int8_t> SIGN;
  std::vector<double> FACTOR;
  std::vector<int32_t> NTYPE;  // DOLVASK type code of each fchk function
  std::vector<int32_t> NCNTR;  // its atom, from 1
};

// The half of the guess that needs no orbitals: expands the fchk shells
// into Cartesian functions in DOLVASK's axes, finds each one's function in
// DOLVASK's basis and checks that no function is taken twice.  Stops with
// "CORRISPONDENZA NON TROVATA PER CONTRATTA GAUSSIAN" or "IMPOSSIBILE
// DETERMINARE GUESS INIZIALE".  The counts must agree (FCHK_COUNTS).
FCHK_MAP MATCH_BASIS(const FCHK_DATA& d, const SUITE_BASIS& b, const std::string& axes, FCHKMEM_MARKS& marks);

// The guess orbitals over DOLVASK's basis: column m of C (N x N) is the m-th
// fchk orbital for m < nmo, the orbitals stored in the file; the columns
// from nmo on are zero.
void GUESS_COEF(const FCHK_DATA& d, const FCHK_MAP& map, int nmo, double* C, int N);

// Matching and conversion together.
void MAPFCHK(const FCHK_DATA& d, const SUITE_BASIS& b, const std::string& axes, int nmo, double* C,
             FCHKMEM_MARKS& marks);

// The fchk basis against DOLVASK's: primitives once every Cartesian
// function carries its own, and functions.  Stops with the four
// "NUMERO ..." lines and "IL GUESS INIZIALE NON PUO' ESSERE DETERMINATO".
void FCHK_COUNTS(const FCHK_DATA& d, int nprim, int nbasis);

// GAUMOS's MO file on unit u (fort.11), rewound first: nmo orbital records
// (E, "OCCUPATO" for the first NELEC/2, else "VIRTUALE", the NBF
// coefficients of C), then the NBF rows of the density of the occupied
// orbitals, D(j, 0..j), then the NBF rows of the Fock matrix F = S C e C^T S,
// F(0..j, j).  S: the overlap of DOLVASK's basis, read in its upper
// triangle, S(i, j) = S[i + lds * j] for i <= j.  Stops, before anything is
// written, on an NELEC outside 0..2 NBF and on a value that is not finite.
void WRMOGA(rt::UnitFile& u, const double* E, const double* C, int NBF, int nmo, int NELEC, const double* S,
            int lds);

// What the fchk guess needs from DOLVASK.
struct FCHK_GUESS {
  std::string FCHKNAME;  // the file name as typed, whole
  std::string AXES;      // the axes string of the keyword line
  int NPRIM = 0, NBASIS = 0;
  int NMO = 0;  // orbitals kept by the orthonormalisation
  bool GAUMOS = false;
  rt::UnitFile* MOL = nullptr;  // fort.3
  // fort.11, GAUMOS only: opened when the guess has passed its checks.
  std::function<rt::UnitFile&()> MO;
  const double* S = nullptr;    // overlap, upper triangle, GAUMOS only
  int LDS = 0;
  // Marks of the free parts of the work areas: the first word after LPOINT's
  // regions, and the areas' sizes.
  FCHKMEM_MARKS MARKS;
};

// The whole guess: DOLVASK's basis from fort.3, the fchk file, the count
// check, the matching, C (NBASIS x NBASIS) and, with GAUMOS, fort.11.
// Returns only on success.
void RDFCHK(const FCHK_GUESS& g, double* C);

// The starting density of GUESSG and GAUMOS from the module state: the
// guess orbitals into COEF and DENS from the first NOCC of them.  With
// GUESSG that density is made totally symmetric (its occupied space
// averaged over the group and diagonalised by blocks, COEF and the
// occupations then as after DIAGBLK), and a value of those orbitals that
// is not finite stops the run.  With GAUMOS also fort.11 (from open_mo,
// called once the checkpoint has passed its checks), the Fock rows made
// with the overlap read again from the integral file.
void GUESFK(const std::function<rt::UnitFile&()>& open_mo);

}  // namespace karvo::dolvask
