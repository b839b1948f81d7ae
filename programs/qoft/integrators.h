// QOFT's integrators over a box: the adaptive cubature ADADET (degree 7/5
// rule pair, a heap of subregions, grid mode once the work array is full)
// and the adaptive Monte Carlo MCINTEG with its generator RANF.
// SAVRETH links them too.  They print nothing and never stop the program.
//
// The block form hands out every point of one step (one rule application,
// a halving's two, a grid-mode region's 2^k) in chunks before any value is
// used, so a caller may evaluate a chunk on every core; the sums are then
// taken in the rule's order and the result does not depend on how the
// values were computed.
#pragma once
#include <functional>

namespace karvo::qoft {

// One point: X holds NDIM coordinates.
using Integrand = std::function<double(int NDIM, const double* X)>;
// NPTS points, point p at X[p NDIM ...]; F[p] receives its value.
using BlockIntegrand = std::function<void(int NDIM, int NPTS, const double* X, double* F)>;

// Integrand calls of one rule application: 2^n + 2n^2 + 2n + 1.
int RULCLS(int NDIM);

// IFAIL: 0 reached EPS after at least MINPTS calls; 1 bad arguments (MINPTS
// set to 0, nothing computed); 2 the next step would pass MAXPTS; 3 a
// grid-mode region can be divided no further.  MINPTS returns the calls.
void ADADET(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const BlockIntegrand& FUNCTN,
            double EPS, double& RELERR, int LENWRK, double* WRKSTR, double& FINEST, int& IFAIL);
void ADADET(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const Integrand& FUNCTN,
            double EPS, double& RELERR, int LENWRK, double* WRKSTR, double& FINEST, int& IFAIL);

// The process-wide uniform generator: the next number in [0, 1), and the
// refill of its batch of 63 (INIT rebuilds the lanes from the seed).
double RANF();
void RANBATCH(bool INIT);

// Adaptive stratified Monte Carlo: W1..W7 vectors of NDIM reals, G the grid
// area of NW reals (kept between calls).  MINPTS < 0 continues the previous
// integration.  IFAIL 0: RELERR < EPS with more than MINPTS calls; 2: the
// calls left cannot pay for the next cycle; 1: NDIM < 1, or the smallest
// work array with MAXPTS < 4.  MINPTS returns the calls of this call.
void MCINTEG(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const Integrand& FUNCTN, double EPS,
             double& RELERR, double* W1, double* W2, double* W3, double* W4, double* W5, double* W6, double* W7,
             int NW, double* G, double& FINEST, int& IFAIL);
// The same over one work array of LENWRK >= 10 NDIM reals.
void MCINTEG_WRK(int NDIM, const double* A, const double* B, int& MINPTS, int MAXPTS, const Integrand& FUNCTN,
                 double EPS, double& RELERR, int LENWRK, double* WRKSTR, double& FINEST, int& IFAIL);

}  // namespace karvo::qoft
