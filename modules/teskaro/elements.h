// Element data of a centre, the geometry listing, the normalisation of the
// contracted functions and the one-dimensional overlap polynomial.
#pragma once
#include <string_view>

#include "modules/teskaro/basis.h"
#include "modules/teskaro/centres.h"

namespace karvo::teskaro {

inline constexpr double PI_15 = 5.568327996831707;  // pi^1.5

// From the centre name: atomic weight, isotope mass, mass number and atomic
// number (1 for D, all 0 for a dummy X).  Unknown element: message, ARRESTO.
void ELEDAT(std::string_view name, double& aweight, double& imass, int& massnum, int& z);

// Bond lengths, angles and dihedral angles around the centres that carry a
// bond count.
void GEOLIST(const CentreTables& c);

// Rewrites column 5 of PRIM with the normalised coefficients: every function
// gets norm 1 and is then scaled by 1/sqrt(3), 1/sqrt(5) or 1/sqrt(15) for
// the mixed d and f components.
void NORMCON(BasisTables& b);

// The one-dimensional overlap polynomial of x^la and x^lb factors, PA and PB
// the distances from the product centre, g = 1/(alpha + beta); la 0..5,
// lb 0..3 (otherwise message, ARRESTO).
double OVLAP(int la, int lb, double pa, double pb, double g);

}  // namespace karvo::teskaro
