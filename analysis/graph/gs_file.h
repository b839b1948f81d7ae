// Allocation of the stagnation-graph arrays and the stagnation-graph file:
// one record with the point count N, then three records per point (x, y, z,
// W1, W2, W3; the eigenvector matrix; class and eigenvector status).
// Index base 1, as in gs_arrays.h.
#pragma once
#include <string>

namespace karvo::graph {

// Fresh arrays for max(N, 0) points (freed first when allocated); NGS is
// left as it is.
void Alloca_GS(int N);
void DeAlloca_GS();

// Writes points 1..NGS to the file NAME.
void Write_GS(const std::string& NAME);

// Reads the dash-separated files of LIST (at most 10), keeping in file order
// each point inside the field-frame box LOW..UP, no closer than DMIN to a
// point already kept, and where the current (JBDR, components of magnitude
// <= EPS_GAU zeroed) has modulus <= CONV.  HZ is not used.
void Read_GS(const std::string& LIST, double EPS_RANK, const double* LOW, const double* UP,
             double HZ, const double* B, int JCMP, int METH, const double* CO, double CONV,
             double DMIN, int PRINT, double EPS_GAU);

}  // namespace karvo::graph
