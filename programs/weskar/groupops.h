// Group closure and block products of WESKAR's point-group module.  The
// integrals module (TESKARO) links the same routines for its own closure.
//
// Storage follows the Fortran layout of both programs: a matrix is stored
// column by column; an operation slot is 9 consecutive words; a
// representation vector is the concatenation of one square block per
// irreducible representation, each block column by column.  Slot and column
// numbers in the argument lists count from 1 (GENPOS is a 1-based word
// position), pointers point at element 1.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karvo::weskar {

// C = A B for N x N matrices; N < 1 leaves C unchanged.  C must not overlap
// A or B.
void MULMAT(const double* A, const double* B, double* C, int N);

// C = A B block by block: a block of dimension d = 2..5 is a d x d matrix
// product; any other d is one element, C(e) = A(e) B(e).  NREP (the total
// length) is not used by the product.  C must not overlap A or B.
void MULBLK(const double* A, const double* B, double* C, const int32_t* DIMS, int NREP, int NBLK);

// Where the closure finds and leaves its tables.  Slots 1..nop hold the
// operations found, slot nop + 1 the candidate; the generators lie elsewhere
// (after the scratch slot in both programs) and are only read.
struct GroupTables {
  double* ops = nullptr;              // slot 1 of the operation matrices
  const double* gens = nullptr;       // generator 1 (generators 9 words apart)
  double* reps = nullptr;             // representation column 1
  const double* gen_reps = nullptr;   // generator 1's representation column
  std::ptrdiff_t rep_ld = 0;          // words from one representation column to the next
  const int32_t* irdim = nullptr;     // block dimensions, nirr of them
  int nirr = 0;
  int nrep = 0;                       // rows of a representation column in use
  int ngen = 0;
  int nop = 0;                        // order of the group
};

// Multiplies the generators out: slot 1 the identity, then passes over
// every operation found so far (left) times every generator (right) until a
// pass adds nothing; a candidate is new when no earlier slot agrees with it
// in all nine entries within 1e-6.  Representation columns follow the
// operations block by block.  Returns the number of operations found; if a
// new one turns up when nop are already stored, it stays in the scratch slot
// and the closure ends at once with nop + 1, so that the caller's count check
// refuses the group.
int close_group(const GroupTables& t);

// Direct product in a group whose representations are all one-dimensional
// (row a of reps holds the characters of representation a, nirr operations):
// the first c with |chi_a(g) chi_b(g) - chi_c(g)| <= tol for every g, or 0
// when none.  On 0, *miss (when given) receives the product and the table
// value of the last comparison that failed.
struct ProductMiss {
  double product = 0.0;
  double value = 0.0;
};
int product_irrep(const double* reps, std::ptrdiff_t ld, int nirr, int a, int b, double tol,
                  ProductMiss* miss = nullptr);

// The groups for which SPG_CLOSE tabulates the representation products.
inline constexpr std::array<std::string_view, 10> ABELIAN_NAMES = {
    "C1  ", "CS  ", "CH  ", "CI  ", "S2  ", "C2  ", "D2  ", "C2V ", "C2H ", "D2H "};

// WESKAR's closure.  GENPOS: word of OPS (from 1) where generator 1 starts,
// 9 NOP + 10; generator g's representation is column NOP + 1 + g of REPS
// (NREP words a column).  Fills columns 1..COUNT of OPS and REPS; for a
// NAME of ABELIAN_NAMES also MULT (8 x 8, column by column), failing with
// " ERRORI IN TABIR" and the two numbers (2F20.15), exit 1.
void SPG_CLOSE(int NGEN, int& COUNT, int GENPOS, double* OPS, double* REPS, int NOP, int NIRR,
               int NREP, std::string_view NAME, const int32_t* IRDIM, int32_t* MULT);

}  // namespace karvo::weskar
