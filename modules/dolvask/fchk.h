// Reader of a Gaussian formatted checkpoint file (fchk): the basis, the SCF
// energy, the orbital energies and the alpha MO coefficients that DOLVASK's
// fchk guess (GUESSG, GAUMOS) starts from.
//
// A key line is found by its words (case and single blanks kept) and by its
// number of fields; the file is searched from its first line for every key,
// so the order of its sections does not matter.  Arrays are stored as the
// file holds them; shells, primitives, functions and orbitals count from 0,
// only the shell-to-atom map keeps the file's atom numbers (from 1).
//
// Every failure prints its message on standard output and ends the run
// through ARRESTO (exit 1); a value that cannot be read as a number is an
// I/O error naming the file.
#pragma once
#include <cstdint>
#include <istream>
#include <limits>
#include <string>
#include <vector>

namespace karvo::dolvask {

// Scratch marks of the fchk guess.  The arrays live in the free part of the
// two work areas, behind what LPOINT has laid out: each block moves its
// area's mark (a word position counted from 1) forward, and a mark beyond
// the area's size stops the run.  The arrays themselves are vectors; the
// marks keep DOLVASK's memory limits.  The defaults never run out.
struct FCHKMEM_MARKS {
  int64_t REAL_TOP = 1;
  int64_t REAL_LIMIT = std::numeric_limits<int64_t>::max();
  int64_t INT_TOP = 1;
  int64_t INT_LIMIT = std::numeric_limits<int64_t>::max();
};

// Takes a block of n words: returns its first position and advances top by
// n.  A top beyond limit prints "Gulp! Memoria esaurita" with n, the new
// top and limit, then the ARRESTO block.
int64_t FCHKMEM(int64_t n, int64_t& top, int64_t limit);

// One key of the table: its words, the number of fields its line must have,
// the fields that spell it and the field that holds its value (from 1).
struct FCHK_KEY {
  const char* KEY;
  int NF, IFIRST, ILAST, KVAL;
};

// Searches in forward from its current line for the key line of key and
// evaluates its value field (upper-cased first, so that an exponent written
// "e" reads as "E").  At end of file prints KEY " -- RAGGIUNTO EOF", leaves
// value and ivalue unchanged and returns false.
bool FCHKKEY(std::istream& in, const FCHK_KEY& key, double& value, int& ivalue);

// n values, k per read statement, each statement from a new line.  The file
// ending inside the section prints KEY " -- RAGGIUNTO EOF" and stops.
void RDFCHR(std::istream& in, const std::string& name, const FCHK_KEY& key, double* a, int n, int k);
void RDFCHI(std::istream& in, const std::string& name, const FCHK_KEY& key, int32_t* ia, int n, int k);

// What the guess takes from the file.
struct FCHK_DATA {
  int NATOM = 0;
  int NELEC = 0;
  int NBF = 0;     // basis functions
  int NSHELL = 0;  // contracted shells
  int LMAX = 0;
  int NPRIMSHELL = 0;
  int PURE_D = 0, PURE_F = 0;  // 0 spherical (refused), otherwise Cartesian
  std::vector<int32_t> ATNUM;
  std::vector<int32_t> SHTYPE;   // 0 S, 1 P, -1 SP, 2 Cartesian D, 3 Cartesian F
  std::vector<int32_t> SHNPRIM;  // primitives of each shell
  std::vector<int32_t> SHATOM;   // atom of each shell, from 1
  std::vector<double> EXPO, COEF;
  bool HAS_SP = false;           // the P(S=P) section was found
  std::vector<double> COEFSP;    // empty without it
  std::vector<double> SHXYZ;     // x, y, z of each shell
  bool HAS_ESCF = false;         // the SCF Energy key was found
  double ESCF = 0.0;             // 0 without it
  std::vector<double> EORB;      // alpha orbital energies
  std::vector<double> CG;        // NBF coefficients per orbital, orbital after orbital
};

// Reads every key of the fchk file name (its full name) with the checks made
// as the keys come in: spherical d or f functions, the orbital-energy count
// against nmo, the coefficient count against nbasis * nmo; prints the
// " SCF Energy" line.  A required key that is missing stops after its
// " -- RAGGIUNTO EOF" line; the SCF energy, only printed, is not required.
// Then the sections are checked against each other (shells, primitives,
// coordinates, SP coefficients) before anything is indexed by them, and an
// empty line ends the reader's listing.
FCHK_DATA READ_FCHK(const std::string& name, int nmo, int nbasis, FCHKMEM_MARKS& marks);

// Stops with "ERRORE APERTURA FILE" and the name when the file cannot be
// opened for reading: the driver checks it before any output file is made.
void FCHK_OPENS(const std::string& name);

// Number of Cartesian functions of a shell type (0 for a type the guess does
// not know).
int shell_functions(int type);

}  // namespace karvo::dolvask
