// Becke's fuzzy atomic cells.  WeightBecke and WeightBeckeGL take the
// cells from the data module at every call, as the NIMS and NIES drivers
// use them; BeckeCells holds the same cells prepared once for a driver's
// point loop (distances between centres and the pair adjustments), so that
// the loop reads nothing that changes and works in its own scratch.
//
// Cells count from 1 in WeightBecke/WeightBeckeGL (IA, as their callers pass it)
// and from 0 in BeckeCells; cell NATOM + 1 (index NATOM) is the extra
// centre.
#pragma once
#include <vector>

namespace karvo::weskar {

// The size adjustment a(i, j) of a pair of ratio chi: 0 for BCKtype 0,
// u / (u^2 - 1) with u = (chi - 1) / (chi + 1) otherwise, clamped to
// [-0.5, 0.5] for BCKtype 1 only.
double becke_adjustment(double chi, int BCKtype);

double WeightBecke(int IA, double X, double Y, double Z, int BCKtype);
// Writes row and column NATOM + 1 of the inter-centre distances.
double WeightBeckeGL(int IA, double X, double Y, double Z, int BCKtype, double XG, double YG,
                     double ZG);

struct BeckeCells {
  int M = 0;                 // cells
  int BCKtype = 0;
  std::vector<double> xyz;   // (3, M)
  std::vector<double> R;     // (M, M) distances between the centres
  std::vector<double> a;     // (M, M) adjustments, empty for BCKtype 0
  // Doubles of scratch that weight() needs.
  int work_size() const { return M * M + M; }
  // The weight of cell ia (from 0) at (x, y, z); same numbers as the
  // functions above.
  double weight(int ia, double x, double y, double z, double* work) const;
};

// The atoms' cells, and with G also the extra centre's (G given, the
// distance row NATOM + 1 of the data module is set as WeightBeckeGL sets
// it).  Checks BCKtype with the message of the function that matches.
BeckeCells becke_cells(int BCKtype, const double* G = nullptr);

}  // namespace karvo::weskar
