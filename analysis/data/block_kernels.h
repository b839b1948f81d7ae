// The vector kernels behind the block entry points, built twice: once for
// AVX2/FMA (block_avx2.cpp) and once portable (block_portable.cpp), from the
// one body in block_kernels.inc.  Their arguments are plain pointers and
// plain structs, so the AVX2 unit instantiates no library code that the
// portable units could end up calling.
#pragma once

namespace karvo::data::blockk {

// Primitives of one centre and exponent share exp(-a r^2) and the
// one-dimensional factor tables; they are computed once per block into a
// slot of the fill's work area.  Slot layout (rows of LD points): row 0
// exp(-a r^2), zero beyond the cut-off; then per axis c and power l <= lmax[c]
// the four rows P0..P3 of u^l exp(-a u^2) without the exponential, starting
// at row axis[c] + 4 l.
struct Group {
  double x, y, z, a;
  int lmax[3];
  int axis[3];
};

// One primitive of a basis function: its row of PRIM, its exponent, its
// group's slot and the first rows of its x, y and z factors in that slot.
struct Term {
  int prim;
  int slot;
  int tab[3];
  double a;
};

// Group g is computed into slot s before the basis function that needs it;
// its factor tables only when a function summed primitive by primitive
// uses it (tables != 0), else exp(-a r^2) alone.
struct Prep {
  int group;
  int slot;
  int tables;
};

// A function whose primitives share one centre and one set of powers
// (every function the molecule files give) is A(r) R(r^2), A the monomial
// and R the contraction of the exponentials: its primitives are summed
// radially first and the derivatives follow by the product rule.  Any other
// function is summed primitive by primitive, as GAUVAL does.
inline constexpr int kMaxRadialTerms = 64;  // longer contractions go primitive by primitive

struct Func {
  double x, y, z;  // the common centre
  int l[3];        // the common powers
  int radial;      // 1: A(r) R(r^2); 0: primitive by primitive
};

// Terms of function mu: [tstart[mu], tstart[mu+1]); groups to compute before
// it: [pstart[mu], pstart[mu+1]).  The plan starts from empty slots.
struct Plan {
  int nbasis;
  int nslot;      // slots of the work area
  int slot_rows;  // rows per slot
  const Group* groups;
  const Term* terms;
  const int* tstart;
  const Func* funcs;
  const Prep* prep;
  const int* pstart;
};

struct FillArgs {
  const Plan* plan;
  const double* coef;          // PRIM column 4
  const double *X, *Y, *Z;     // LD points; those past np repeat a real one
  int np, LD, ord;             // ord: highest derivative order, 0..3
  double* v;                   // ncomp * nbasis rows of LD
  double* work;                // nslot * slot_rows rows of LD
  unsigned char* dead;         // nslot flags: every point beyond the cut-off
};

// Basis values of a block (layout of gaublock.h); columns past np are zero.
void fill_avx2(const FillArgs& a);
void fill_portable(const FillArgs& a);

// C[m * ldc + p] = sum_{j < K} A[j * lda + m] B[j * ldb + p] for m < M and
// p < n, n a multiple of 8: the points are the vector dimension.
void gemm_avx2(int M, int K, int n, const double* A, int lda, const double* B, int ldb, double* C,
               int ldc);
void gemm_portable(int M, int K, int n, const double* A, int lda, const double* B, int ldb,
                   double* C, int ldc);

// acc[p] += w sum_{i < rows} x[i * ld + p] y[i * ld + p] for p < n, n a
// multiple of 8.
void dots_avx2(int rows, int n, int ld, const double* x, const double* y, double w, double* acc);
void dots_portable(int rows, int n, int ld, const double* x, const double* y, double w,
                   double* acc);

}  // namespace karvo::data::blockk
