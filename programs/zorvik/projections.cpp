/*
 * Draws plane points, closed contour lines and relief meshes by turning each point with ROT2T and
 * passing the result to PRIM3D, where code 0 starts a new polyline. The caller supplies the
 * matrices and the work arrays, which are overwritten and end up holding the last point handled.
 * Two small vector routines complete the set.
 */
#include "programs/zorvik/projections.h"

#include <cmath>
#include <cstddef>

#include "analysis/graphics/prim3d.h"
#include "programs/zorvik/planegeom.h"

namespace karvo::zorvik {

using graphics::PRIM3D;

void PUNTO3D(double X, double Y, int MODE, const double* M1, const double* M2, double* P, double* Q,
             double* S, double DX, double DY, int CODE, double VAL) {
  P[0] = DX + X;
  P[1] = DY + Y;
  // P[2] is read here although it is not set, so the caller must have put the plane's height in
  // it.
  ROT2T(M1, M2, P, Q, S);
  if (MODE == 3)
    PRIM3D(S[0], S[1], S[2], 0, 0.0);
  else if (MODE == 2)
    PRIM3D(S[0], S[1], S[2], CODE, VAL);
}

void CURVA3D(const int* NPT, int LINE, double* P, double X0, double Y0, const int* IX, const int* IY,
             int MAXPNT, double H, const double* M1, const double* M2, double* Q, double* S,
             const int* CODES, double VAL) {
  const int n = NPT[LINE - 1];
  if (n <= 0) return;
  // The cast comes first so that the offset is multiplied in size_t and not in int.
  const std::size_t col = std::size_t(MAXPNT) * (LINE - 1);
  auto node = [&](int p) {
    P[0] = X0 + IX[col + p - 1] * H;
    P[1] = Y0 + IY[col + p - 1] * H;
    ROT2T(M1, M2, P, Q, S);
  };
  // Starting at the last node makes the first drawn segment, from n to 1, the one that closes the
  // line.
  node(n);
  PRIM3D(S[0], S[1], S[2], 0, 0.0);
  for (int p = 1; p <= n; ++p) {
    node(p);
    PRIM3D(S[0], S[1], S[2], CODES[col + p - 1], VAL);
  }
}

void GRAFICO3D(const double* F, int NX, int NY, double H, const double* M1, const double* M2,
               double* Q, double* S, double X0, double Y0, int CODE) {
  double r[3];
  auto relief = [&](int i, int j) {
    r[0] = X0 + i * H;
    r[1] = Y0 + j * H;
    r[2] = 10.0 * F[(i - 1) + std::size_t(NX) * (j - 1)];
    ROT2T(M1, M2, r, Q, S);
  };
  for (int i = 1; i <= NX; ++i)
    for (int j = 1; j <= NY; ++j) {
      relief(i, j);
      // The first node of each row only moves the pen; drawing to it would join it to the end of
      // the previous row. A 3 by 4 grid gives 3 lines of 4 nodes, then 4 lines of 3.
      if (j == 1)
        PRIM3D(S[0], S[1], S[2], 0, 0.0);
      else
        PRIM3D(S[0], S[1], S[2], CODE, 0.8);
    }
  for (int j = 1; j <= NY; ++j)
    for (int i = 1; i <= NX; ++i) {
      relief(i, j);
      if (i == 1)
        PRIM3D(S[0], S[1], S[2], 0, 0.0);
      else
        PRIM3D(S[0], S[1], S[2], CODE, 0.8);
    }
}

void PSCAL(const double* A, const double* B, double& SP, int N) {
  SP = 0.0;
  for (int k = 0; k < N; ++k) SP += A[k] * B[k];
}

void NORMA(double* V, int N) {
  if (N <= 0) return;
  double s = 0.0;
  for (int k = 0; k < N; ++k) s += V[k] * V[k];
  // Returning here avoids dividing by zero, which would fill V with NaN.
  if (s == 0.0) return;
  const double r = std::sqrt(s);
  for (int k = 0; k < N; ++k) V[k] /= r;
}

}  // namespace karvo::zorvik
