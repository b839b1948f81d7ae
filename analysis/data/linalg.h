// Dense linear algebra for small real matrices.
//
// Matrices are column-major: element (i, j), counted from 0, of a matrix of
// leading dimension L is at i + j L.  Status values (IERR) are 0 on success;
// a nonzero status that names a column counts it from 1, so 0 stays free for
// success.  Nothing here allocates: the n x n routines work in the arrays
// and the workspace the caller gives them.
#pragma once
#include <cstddef>

namespace karvo::data {

inline constexpr const char* ALGLIN_VERSION = "MODULE ALGLIN: 19 SEP 2023 - 14:27";

// Roots of the characteristic polynomial of the 3x3 matrix A in closed form:
// E1 a real root (the largest one when all three are real), then E2 >= E3
// (result 0) or E2 + i E3 and its conjugate (result 1).  With WANTV the
// eigenvectors go to the columns of V (only E1's for a complex pair) and
// IERR is 1 when a vector failed every attempt, else 0.
int EIGSYM3(const double* A, double& E1, double& E2, double& E3, bool WANTV, double* V, int& IERR);

// Solves A X = B (N x N, leading dimension N) by elimination with partial
// pivoting; A and B are destroyed.  A pivot below 2.22e-16 in column i gives
// IERR = i (from 1) and X = 0.
void GAUSEL(double* A, double* X, double* B, int N, int& IERR);

// Sorts the diagonal of A (leading dimension L) into descending order and the
// columns of V (rows 0..N-1) with it.
void EIGSORT(double* A, double* V, int N, int L);

enum class Triangle { Lower, Upper };

// Off-diagonal elements below this times the norm estimate count as zero: the
// analysis library's factor, and the SCF module's.
inline constexpr double SVDCORE_EPS = 2.22e-16;
inline constexpr double SVDCORE_EPS_SCF = 1e-14;

// Eigen-decomposition of the symmetric N x N matrix A (leading dimension L),
// read from the triangle TRI only: Householder tridiagonalisation, then
// implicit QR sweeps with Wilkinson shifts.  On return D and the diagonal of
// A hold the eigenvalues, unsorted, and V (leading dimension L) has been
// multiplied from the right by the eigenvectors, so a V preset to the
// identity holds the eigenvector of A(k, k) in column k.  The rest of A and
// the work vectors E and W (N each) are overwritten.  No convergence after
// 30 N sweeps (NaN input, say) stops with exit code 1.
void SVDCORE(double* A, double* V, double* D, double* E, double* W, int N, int L,
             Triangle tri = Triangle::Lower, double eps = SVDCORE_EPS);

// SVDCORE with the products on V (the reflections, then the rotations of the
// sweeps) put off and done by blocks of V's rows on every core: every
// element takes SVDCORE's operations in SVDCORE's order, so the results are
// its bits for any thread count.  WK: NWK words, at least N^2 + 2 N + 2 (a
// copy of V's rows, then the rotations until they are applied; 64 N words
// more hold at least 32 sweeps).
void SVDCORE_THREADED(double* A, double* V, double* D, double* E, double* W, double* WK, std::size_t NWK, int N,
                      int L, Triangle tri = Triangle::Lower, double eps = SVDCORE_EPS);

// Inverse by Gauss-Jordan elimination with partial pivoting; A is destroyed.
// A pivot of modulus below THR in column i returns IERR = i (from 1) at once,
// with AINV incomplete.
void MATINV(double* A, double* AINV, int N, int& IERR, double THR);

// Minimum-norm right pseudo-inverse X = A^T (A A^T)^-1 of the N x M matrix A
// (N <= M, full row rank); X is M x N.  W and V are N x N workspace.  When
// A A^T has a pivot below THR, IERR is MATINV's status and X is untouched.
void PSEUDOINV(const double* A, double* X, double* W, double* V, int N, int M, int& IERR,
               double THR);

// Singular value decomposition of the N x M matrix A (leading dimension N)
// from the eigenpairs of A^T A, sorted in descending order.  V (M x M) gets
// every right vector; the singular values above the rank threshold
// (2.22e-16 M times the largest eigenvalue of A^T A), at most KMAX of them,
// go to S with their reciprocals in SINV, their left vectors A V / sigma to
// the columns of U (N x KMAX); RANK is their number.  P (M x M) and WK
// (3 M) are workspace.  IERR 1 when more than KMAX singular values pass
// (the first KMAX are kept), 2 when none does; both print a line.
void SVD(const double* A, int N, int M, double* U, double* S, double* SINV, double* V, int KMAX,
         int& RANK, double* P, double* WK, int& IERR);

// A (N x M) = 0.
void MATZERO(double* A, int N, int M);
// A (N x N) = identity.
void MATIDENT(double* A, int N);
// The upper triangle of the leading M x M block of S (N x N, symmetric, read
// from its upper triangle) becomes that of U^T S U, U N x M, M <= N.  T (N)
// and R (N x M) are workspace.
void SIMTRANS(const double* U, double* S, double* T, double* R, int N, int M);
// B := A B column by column, B having NB rows on entry and L rows on return
// (leading dimension L for both; A is L x NB).  W (NB) is workspace.
void MATLMUL(const double* A, double* B, double* W, int L, int NB, int N);
// P (M x M) = A^T A, A N x M.  W (N) is workspace.
void MATATA(const double* A, double* P, int N, int M, double* W);
// P (N x N) = A A^T, A N x M.
void MATAAT(const double* A, double* P, int N, int M);
// C (M x N) = A^T B, A N x M, B N x N.
void MATATB(const double* A, const double* B, double* C, int N, int M);
// Conjugate gradients for the symmetric positive definite A (N x N) from
// X = 0: at most N steps, stopping once the residual norm is below TOL.
// ITER is the step at which it stopped (0 when B already meets TOL, N + 1
// when no step did), RESID the last residual norm.  R, P, Q (N) workspace.
void CGSOLVE(int N, const double* A, double* X, const double* B, double* R, double* P, double* Q,
             int& ITER, double& RESID, double TOL);

}  // namespace karvo::data
