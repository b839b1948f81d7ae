// QOFT's integrators over a box: the adaptive cubature ADADET (degree 7/5
// rule pair, a heap of subregions, grid mode once the work array is full).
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

}  // namespace karvo::qoft
