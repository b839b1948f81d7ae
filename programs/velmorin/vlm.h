// The isosurface built from the contour curves of one plot: the curves of
// the three section families are read back from the "curve" scratch unit,
// the crossings of curves of different families are found and the surface
// is drawn as points, a mesh or triangles.
//
// Index base: families, curves, segments and records count from 1 as in
// the stored records (CNS); C++ containers hold entry k at slot k - 1.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace karvo::rt {
class UnitFile;
}

namespace karvo::velmorin {

struct Curve {
  std::vector<double> CP;  // (3, NP)
  int NP = 0;
  bool CHIUSA = false;
  bool ATTIVA = true;
};

struct CurveStore {
  std::array<std::vector<Curve>, 3> fam;
};

// Crossing records; CNS = family, curve, segment, link.
struct CrossRecords {
  std::vector<std::array<double, 3>> PNT;
  std::vector<std::array<int, 4>> CNS;
  int T() const { return int(PNT.size()); }
};

// 0 when the segments P1P2 and Q1Q2 meet (X their meeting point), else 1.
int CRV_NEAR(const double* P1, const double* P2, const double* Q1, const double* Q2, double* X, double f,
             double d, int n);

// Steps 1-5: reads the three families from the unit (rewound first) and
// closes the curves.  A file that ends early stops with the runtime's I/O
// line.
void read_curves(rt::UnitFile& unit, CurveStore& cs);

// The crossing search.  plain: the double loop over every pair of segments
// with a linear search of the stored records; otherwise buckets of segment
// midpoints and of records, the candidate search on every core.  Both give
// the same records.
void find_crossings(const CurveStore& cs, double d, int n, bool plain, CrossRecords& r);

// Successor and predecessor along the runs of equal curve numbers (1-based).
int run_successor(const CrossRecords& r, int t);
int run_predecessor(const CrossRecords& r, int t);

// The whole surface on the graphic unit, from graphics::CURVE_SCRATCH.
void VLM_1(double d, int n, int type, double thickness, double step, int colour);
// The same on an explicit unit, choosing the search.
void VLM_1_on(rt::UnitFile& unit, double d, int n, int type, double thickness, double step, int colour,
              bool plain);

}  // namespace karvo::velmorin
