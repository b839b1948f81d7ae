// One-electron integrals over contracted Cartesian Gaussians: overlap,
// kinetic energy and nuclear attraction of one function pair <i|op|j>, i the
// bra and j the ket.  Each is a full double sum over the primitives of i and
// j; a primitive pair with mu R^2 > 500 contributes nothing.  The records of
// the integral file are made elsewhere from these values.
#pragma once

#include "modules/teskaro/primtable.h"

namespace karvo::teskaro {

// The centres that attract: coordinates (bohr) and charges of n centres,
// counted from 1 like the centre table.  Charge 0 contributes nothing.
struct Nuclei {
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  const double* charge = nullptr;
  int n = 0;
};

double OVERLAP_IJ(const PrimTable& prim, const BasisFn& i, const BasisFn& j);
double KINETIC_IJ(const PrimTable& prim, const BasisFn& i, const BasisFn& j);
double POTENTIAL_IJ(const PrimTable& prim, const BasisFn& i, const BasisFn& j, const Nuclei& nuc);

// Coefficients A[0 .. la+lb] of the one-dimensional factor of the
// nuclear-attraction integral (Taketa, Huzinaga, O-ohata) for the powers la,
// lb (0..3 each), pa = P - A, pb = P - B, pc = P - C and g = 1/p.
void COEFTHO(int la, int lb, double pa, double pb, double pc, double g, double* A);

}  // namespace karvo::teskaro
