// TESKARO's point group: the group named on the input line, its generators,
// real irreducible representations, all operations and, for the small
// abelian groups, the product table of the irreps.
//
// Indexing: TESKARO counts from 1 throughout, as its work-area layout does.
// Operation slots, irreps, rows and columns of IRMAT, entries of IRPROD and
// axes are numbered from 1; arrays indexed by such a number (IRDIM, IRLAB,
// IXYZ) leave entry 0 unused; work-area word n is work[n - 1].
//
// Use:
//
//   POINT_GROUP pg;
//   setup_point_group(real_area, pg, /*OPBASE=*/1, "D3H ", prtchar);
//   // = LEGGI (name, generators, irreps; prints the generator lines and,
//   //   with PRTCHAR > 0, their characters), TABIR (every operation and its
//   //   representation matrices, IRPROD) and the check that TABIR found
//   //   NOPS operations (" TROVATE ..." and ARRESTO otherwise).
//
// What the later stages read (nothing of it changes after TABIR):
//
//   pg.NOPS                 order of the group; operations g = 1..NOPS in
//                           the order of discovery, g = 1 the identity,
//                           g = 2 the first generator
//   pg.opmat(g)             R_g, 9 words column by column, in the real work
//                           area at OPBASE + 9 (g - 1); pg.R(g, i, j) = r_ij.
//                           R_g acts on column vectors (x, y, z).
//   pg.IGEN                 word of generator 1; the next free real word is
//                           pg.next_free() = IGEN + 9 NGEN
//   pg.NRI, pg.IRDIM[k], pg.IRLAB[k]
//                           irreps k = 1..NRI, dimension 1..5, 4-character
//                           label (the double prime stored as '"'); in groups
//                           with i or sigma_h as a direct factor the first
//                           NRI / 2 are the g (primed) ones
//   pg.NRIT                 rows of IRMAT in use (sum of IRDIM^2)
//   pg.IRMAT(row, g)        representation matrices: irrep k's d x d matrix
//                           of operation g lies column by column from row
//                           pg.IROFF(k) + 1; pg.rep(k, p, q, g) is element
//                           (p, q); pg.character(k, g) the trace
//   pg.IXYZ[a]              first axis of the class of axis a (a = 1..3):
//                           (1,2,3), (1,1,3) or (1,1,1)
//   pg.IRPROD(a, b)         product irrep of a and b for the groups that have
//                           the table (has_product_table), 0 for all others
//   pg.GROUP_NAME           the 4-character name as typed
//
// A real two-dimensional irrep E of Cn, Cnh, Sn (n >= 3 or 4), T and Th
// stands for a pair of complex-conjugate irreps (plane rotations).
//
// Every refusal prints its message and ends through frame::ARRESTO.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karvo::teskaro {

inline constexpr int MAXNRI = 36;       // irreps
inline constexpr int MAXRIT = 120;      // rows of IRMAT
inline constexpr int IRMAT_COLS = 125;  // operation slots + scratch + generators

struct POINT_GROUP {
  std::string GROUP_NAME = "    ";
  int NGEN = 0;
  int NOPS = 0;
  int OPBASE = 1;
  int IGEN = 0;
  int NRI = 0;
  int NRIT = 0;
  std::array<int32_t, MAXNRI + 1> IRDIM{};
  std::array<std::string, MAXNRI + 1> IRLAB{};
  std::array<int32_t, 4> IXYZ{};
  // 120 x 125, column by column: element (row, col) at (row-1) + 120 (col-1).
  std::vector<double> irmat = std::vector<double>(std::size_t(MAXRIT) * IRMAT_COLS, 0.0);
  // 8 x 8, column by column.
  std::array<int32_t, 64> irprod{};
  // The real work area that holds the operation matrices (from OPBASE).
  std::span<double> work{};

  double& IRMAT(int row, int col) { return irmat[std::size_t(row - 1) + std::size_t(MAXRIT) * (col - 1)]; }
  double IRMAT(int row, int col) const { return irmat[std::size_t(row - 1) + std::size_t(MAXRIT) * (col - 1)]; }
  double* irmat_column(int col) { return &irmat[std::size_t(MAXRIT) * (col - 1)]; }
  const double* irmat_column(int col) const { return &irmat[std::size_t(MAXRIT) * (col - 1)]; }
  int32_t IRPROD(int a, int b) const { return irprod[std::size_t(a - 1) + 8 * std::size_t(b - 1)]; }
  int32_t& IRPROD(int a, int b) { return irprod[std::size_t(a - 1) + 8 * std::size_t(b - 1)]; }

  // Rows of IRMAT taken by irreps 1..k-1.
  int IROFF(int k) const;
  double rep(int k, int p, int q, int g) const;
  double character(int k, int g) const;

  // Operation slot g: 9 words of the work area, column by column.
  double* opmat(int g) { return work.data() + (OPBASE - 1) + 9 * std::ptrdiff_t(g - 1); }
  const double* opmat(int g) const { return work.data() + (OPBASE - 1) + 9 * std::ptrdiff_t(g - 1); }
  double R(int g, int i, int j) const { return opmat(g)[(i - 1) + 3 * (j - 1)]; }
  int next_free() const { return IGEN + 9 * NGEN; }
};

// ---------------------------------------------------------------------------
// Group-name reader

// Recognises GROUP_NAME (4 characters, blank-padded, upper case), resets pg
// and lets the set-up routine of the group describe it; sets IGEN =
// OPBASE + 9 (NOPS + 1) and, when PRTCHAR > 0, prints the characters of the
// generators.  The index of an axial group is evaluated by module line
// reader A's calculator in its line buffer.
void LEGGI(std::span<double> work, POINT_GROUP& pg, int OPBASE, std::string_view GROUP_NAME,
           int PRTCHAR);

// ---------------------------------------------------------------------------
// Set-up routines: counts, irreps, IXYZ, the generators (slots and IRMAT
// columns NOPS + 1 + j), one printed line per generator.  pg.work and
// pg.OPBASE must be set.  n is the group index (ignored by the fixed groups).

void GSC1(int n, POINT_GROUP& pg);
void GSCN(int n, POINT_GROUP& pg);
void GSCNV(int n, POINT_GROUP& pg);
void GSDN(int n, POINT_GROUP& pg);
void GSCNH(int n, POINT_GROUP& pg);
void GSDNH(int n, POINT_GROUP& pg);
void GSDND(int n, POINT_GROUP& pg);
void GSSN(int n, POINT_GROUP& pg);
void GST(int n, POINT_GROUP& pg);
void GSTD(int n, POINT_GROUP& pg);
void GSTH(int n, POINT_GROUP& pg);
void GSOH(int n, POINT_GROUP& pg);
void GSIH(int n, POINT_GROUP& pg);

// Adds 1 to the left-justified 3-character decimal S ("9  " -> "10 ",
// "999" -> "***"); L = digits written.
void INCNUM(std::string& S, int& L);

// The suffixes of a doubling: with NRI already doubled, irrep k and
// k + NRI/2 get S1 and S2 after the last non-blank of IRLAB(k).  Refusals
// name `routine`.
void add_suffixes(POINT_GROUP& pg, std::string_view routine, char S1, char S2);

// ---------------------------------------------------------------------------
// Closure

// Every operation of the group and its representation matrices (slots and
// columns 1..NOPS, slot NOPS + 1 scratch), then PRODIR for the groups that
// have a product table.  Returns the number of operations found (NOPS + 1
// when the generators produce more than NOPS).
int TABIR(POINT_GROUP& pg);

// IRPROD(a, b) for a, b = 1..NRI from the characters; " ERRORI IN TABIR"
// when a product matches no irrep.
void PRODIR(POINT_GROUP& pg);

// "C1  ", "CS  ", "CI  ", "S2  ", "C2  ", "D2  ", "C2V ", "C2H ", "D2H ".
bool has_product_table(std::string_view name);

// The driver's check after TABIR: an empty line, " TROVATE" nfound (I5)
// " OPERAZIONI DI SIMMETRIA" and ARRESTO when nfound differs from NOPS.
void check_operation_count(int nfound, const POINT_GROUP& pg);

// LEGGI, TABIR and the count check.
void setup_point_group(std::span<double> work, POINT_GROUP& pg, int OPBASE,
                       std::string_view GROUP_NAME, int PRTCHAR);

}  // namespace karvo::teskaro
