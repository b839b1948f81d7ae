// Unit-file input of the response modules (BRENTAX, and QUILMER through the
// same code): the counts of the molecule file, its symmetry tables in the
// layout the response modules index, the MO file in orbital-fastest order
// with the occupied orbitals first, the first-order propagator on a scratch
// unit, and two services on packed symmetric matrices.
//
// Index base: arrays count from 0.  A packed matrix holds element (i, j),
// j <= i, at IDX[i] + j with IDX[i] = i(i+1)/2 (the numbers i'(i'-1)/2 of
// the file's row i' = i + 1).  C0 holds orbital k over basis function m at
// C0[m * NMOTOT + k].  Values that are numbers on the files (image codes,
// list and record numbers, OCCNUM, OCCSPE, OCCROW) keep their 1-based
// meaning.
//
// The symmetry section is read through the one reader of the module chain
// (modules/frame/molsym.h); these routines only lay its content out.
// Every count read is checked; a bad one prints " <ROUTINE>: ..." and ends
// through ARRESTO.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"

namespace karvo::brentax {

// Entries of the occupied-orbital tables.
inline constexpr int MAXOCC = 4096;
// Image codes above this stand for combination code - COMB_BASE.
inline constexpr int32_t COMB_BASE = 8192;

// Counts of the molecule file as LEGMOL finds them.
struct MOLCOUNTS {
  std::string GRP = "    ";  // point-group name, 4 characters
  int32_t NSYMOP = 0, NBASIS = 0, NOCC = 0, NMOTOT = 0;
  int32_t K1 = 0, K2 = 0, K3 = 0, K4 = 0;  // combinations, density-type pairs, lists, coefficient records
  int64_t KI = 0, KR = 0;                  // entries of all lists, of all coefficient records
  int32_t NBLK = 0;
  std::vector<std::string> BLKLAB;  // NBLK labels, 4 characters
  std::vector<int32_t> BLKCMP;      // NBLK sub-block counts
};

// The occupied orbitals in C0 order: number within the sub-block, block and
// sub-block within the block (all 1-based).
struct OCCTABLES {
  std::array<int32_t, MAXOCC> OCCNUM{}, OCCSPE{}, OCCROW{};
};

// Symmetry regions of the response modules.
struct SYMTABLES {
  int NSYMOP = 0, NBASIS = 0;
  int32_t K1 = 0, K2 = 0, K3 = 0, K4 = 0;
  // IMG[j + NBASIS * s]: code of the image of function j under column s; the
  // combination images are renumbered COMB_BASE + 1, + 2, ... column by
  // column, function by function.
  std::vector<int32_t> IMG;
  // (2, K1) and (2, K2), column m at [2m], [2m + 1]: (coefficient record,
  // function list) of combination m + 1.
  std::vector<int32_t> PAIRO, PAIRD;
  std::vector<int32_t> CCNT, COFF;  // K4: terms and SYMR offset of each coefficient record
  std::vector<int32_t> FOFF;        // K3: SYMI offset of each function list
  std::vector<int32_t> SYMI;        // KI function numbers (1-based)
  std::vector<double> SYMR;         // KR coefficients
  std::vector<int32_t> OPLIST;      // NSYMOP: the operation's matrix number
  // Combinations of column 1, numbered before those of column 2: the
  // density-type pairs of column 2 start after them.
  int32_t GEN_OFFSET = 0;

  int32_t img(int j, int s) const { return IMG[std::size_t(j) + std::size_t(NBASIS) * std::size_t(s)]; }

  // Terms (function from 0, coefficient) of an image code; `density` takes
  // a combination of column 2 through PAIRD instead of PAIRO.
  template <class F>
  void terms(int32_t code, bool density, F&& term) const {
    if (code > COMB_BASE) {
      const std::vector<int32_t>& pairs = density ? PAIRD : PAIRO;
      const std::size_t m = std::size_t(code - COMB_BASE - 1 - (density ? GEN_OFFSET : 0));
      const int32_t rec = pairs[2 * m], list = pairs[2 * m + 1];
      const int32_t n = CCNT[std::size_t(rec - 1)];
      const int32_t c0 = COFF[std::size_t(rec - 1)], f0 = FOFF[std::size_t(list - 1)];
      for (int32_t t = 0; t < n; ++t) term(int(SYMI[std::size_t(f0 + t)] - 1), SYMR[std::size_t(c0 + t)]);
    } else if (code > 0) {
      term(int(code - 1), 1.0);
    } else if (code < 0) {
      term(int(-code - 1), -1.0);
    }
  }
};

// Reads fort.3 from its start: header, symmetry section (for its counts)
// and the MO-count record behind it.  Stops when the counts cannot serve
// the response modules (NOCC above MAXOCC, NMOTOT above NBASIS, ...).
void LEGMOL(rt::UnitFile& u3, MOLCOUNTS& m);

// Reads the symmetry section of fort.3 (rewound first) into `sym` and lays
// it out in `t`; the unit is left behind the section, where LEGMOS goes on.
void LEGSIME(rt::UnitFile& u3, frame::MOLSYM& sym, SYMTABLES& t);

// Continues on fort.3 behind the symmetry section: reads the MO-count
// record (its sub-block counts into W), then NMOTOT orbital records of
// fort.11, occupied ones to rows 0 .. NOCC-1 of C0 and the others after
// them, in file order, with their energies in EPS; fills the occupied
// tables.  The propagator unit is rewound and, when PROPAGATORE is 0,
// receives for each occupied orbital i its N row records of
// K_i(mu, nu) = sum over virtual a of C0(a, mu) C0(a, nu) / (EPS(i) - EPS(a)).
// V is a work vector of NBASIS words.
void LEGMOS(rt::UnitFile& u3, rt::UnitFile& u11, rt::UnitFile& prop, const MOLCOUNTS& m,
            std::span<double> C0, std::span<double> EPS, std::span<double> V,
            std::vector<int32_t>& W, int PROPAGATORE, OCCTABLES& occ);

// IDX[i] = i(i+1)/2, i = 0 .. N-1.
void SETIDX(std::span<int32_t> IDX, int N);

// Sum over all N^2 pairs of X(mu, nu) Y(mu, nu) for packed X and Y (an
// off-diagonal pair counts twice), summed in the order mu, nu = 0 .. N-1:
// the trace of XY for symmetric matrices, the same number for two
// antisymmetric ones.
double TRPRO(std::span<const double> X, std::span<const double> Y, int N);

// Prints the packed matrix row by row: an empty line, then " i" (I4) and
// six values a line (F12.6), further values on lines of six blanks and six
// values.
void STAMTR(std::span<const double> X, int N, std::span<const int32_t> IDX);

// The settings lines of EXTRA, which both response modules print: nine
// iterations a line, each headed by the text (an empty list prints the text
// alone).
std::string EXTRA_LINES(const std::vector<int>& iterations);

}  // namespace karvo::brentax
