// Region integrators shared by QOFT and SAVRETH: the process-wide random
// generator, the adaptive deterministic cubature ADADET and the adaptive
// Monte Carlo integrator MCINTEG / MCINTEG_WRK.  SAVRETH links them from
// here (library karvo_qoft_integrators); there is no second copy.
//
// Arrays are indexed from 0 in C++; the work-array layouts keep the
// positions of the routines' own descriptions, counted from 1 in the
// comments below.  Nothing here prints or stops the program: every outcome
// goes back through IFAIL.
#pragma once
#include <cstdint>
#include <functional>

namespace karvo::qoft {

// The integrand.  value() is the per-point form FUNCTN(NDIM, X).  block()
// takes npts points at once (point p at x[p * ndim .. p * ndim + ndim - 1])
// and writes f[p]; the integrators call only block(), handing over every
// point of one step (one rule application, a halving, a grid-mode region,
// a chunk of consecutive Monte Carlo cells) before any value is used, and
// take their sums in the fixed order of the points, so an integrand that
// evaluates a block on many threads gives results independent of the
// thread count.  The default block() calls value() point by point.
class Integrand {
 public:
  virtual ~Integrand() = default;
  virtual double value(int ndim, const double* x) = 0;
  virtual void block(int ndim, int npts, const double* x, double* f) {
    for (int p = 0; p < npts; ++p) f[p] = value(ndim, x + static_cast<std::int64_t>(p) * ndim);
  }
};

// An Integrand from a per-point callable.
class FunctionIntegrand final : public Integrand {
 public:
  explicit FunctionIntegrand(std::function<double(int, const double*)> f) : f_(std::move(f)) {}
  double value(int ndim, const double* x) override { return f_(ndim, x); }

 private:
  std::function<double(int, const double*)> f_;
};

// ---- random generator ---------------------------------------------------
// u_n = min(1 - eps, (x0 a^n mod 2^60) / 2^60), n = 1, 2, ..., with a = 13^13
// and the fixed seed x0; one state for the whole process, never reseeded.
double RANF();
// Refill the batch of 63: init true rebuilds the lanes from the seed.
// Called only by RANF.
void RANBATCH(bool init);

// ---- adaptive deterministic cubature (2 to 15 dimensions) ------------------
// IFAIL: 0 RELERR <= EPS after at least MINPTS calls; 1 bad arguments
// (MINPTS set to 0, FINEST and RELERR untouched); 2 the next subdivision
// would exceed MAXPTS; 3 a grid-mode region's division code overflowed.
// On codes 0, 2, 3 MINPTS holds the number of integrand calls.
// WRKSTR: heap of record positions, then records of 2n+3 values
// (error, value, division code, centre and half-width per axis).
void ADADET(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS,
            Integrand& FUNCTN, double EPS, double& RELERR, int LENWRK, double* WRKSTR,
            double& FINEST, int& IFAIL);

// ---- adaptive Monte Carlo ------------------------------------------------
// Entry with the integrator interface: sets RELERR = 1, lays WRKSTR out as
// seven vectors of NDIM values then the grid area of LENWRK - 7 NDIM values,
// and calls MCINTEG.  LENWRK must be at least 10 NDIM.  MINPTS < 0 continues
// the previous integration from the grid kept in WRKSTR (FINEST and RELERR
// passed in as the previous call left them).
// IFAIL: 0 RELERR < EPS with more than MINPTS calls, or a box of zero
// volume; 1 bad arguments (NDIM < 1, LENWRK < 10 NDIM, or the smallest work
// array with MAXPTS < 4; nothing else set, MINPTS = 0); 2 the calls left
// cannot pay for another cycle.  On return MINPTS holds the calls made.
void MCINTEG_WRK(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS,
                 Integrand& FUNCTN, double EPS, double& RELERR, int LENWRK, double* WRKSTR,
                 double& FINEST, int& IFAIL);

// The integrator itself, on the seven vectors and the grid area GRID of NW
// values (widths, value sums, variance sums; LIM at NW-1 and WSUM at NW).
void MCINTEG(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS,
             Integrand& FUNCTN, double EPS, double& RELERR, double* NCELLS, double* IDX,
             double* LOWER, double* OFFSET, double* SIDE, double* WIDTH, double* X, int NW,
             double* GRID, double& FINEST, int& IFAIL);

}  // namespace karvo::qoft
