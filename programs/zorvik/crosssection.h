// The cross-section plane of one pair or atom plane: laid across the bond,
// filled with the quantity to integrate, then cut into contour domains whose
// fluxes are the bond current strengths.
//
// Index base: grid nodes (i, j) count from 1, node (i, j) at offset
// (i - 1) + NX (j - 1) of each block; extrema count from 1 as the listing
// names them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "programs/zorvik/contours.h"
#include "programs/zorvik/settings.h"

namespace karvo::zorvik {

struct ZorvikRun;
struct PlaneTask;
struct PairList;

inline constexpr int64_t PLANE_REALS = 8000000;
inline constexpr int64_t PLANE_INTEGERS = 2000000;
// Atomic unit of current strength per unit field, in A/T: e^2 / m_e.
inline constexpr double CS_AU_TO_SI = 2.8179403246707878e-08;

// The work areas of the plane stages, allocated once for a run.
struct PlaneWork {
  std::vector<double> R = std::vector<double>(PLANE_REALS);
  std::vector<int> I = std::vector<int>(PLANE_INTEGERS);
  std::unique_ptr<ContourSet> level = std::make_unique<ContourSet>();
  std::unique_ptr<ContourSet> setx = std::make_unique<ContourSet>();
  std::unique_ptr<ContourSet> sety = std::make_unique<ContourSet>();
};

// One plane as the value stage leaves it for the domain stage.
struct PlaneGrid {
  int NX = 0, NY = 0;
  double H = 0.0;                  // step
  double XMIN = 0.0, YMIN = 0.0;   // first node, plane frame
  double Z0 = 0.0;                 // plane height, plane frame
  double M1[9] = {}, M2[9] = {};   // ROTZDIR of the normal: ROT2(M1, M2) into the plane frame
  double c[3] = {}, n[3] = {};     // plane point and normal, molecular frame
  double cp[3] = {};               // plane point, plane frame
  double FMAX = -1000000.0, FMIN = 1000000.0;  // over the interior nodes
  double* F = nullptr;   // values to integrate
  double* G1 = nullptr;  // derivatives along x and y (domain stage)
  double* G2 = nullptr;
  double* Q = nullptr;   // J . J of the current used at the node
  int* MARK = nullptr;   // contour tracer's visited marks
  // Points the work areas at the blocks of an NX x NY grid.
  void attach(PlaneWork& w);
};

// Set by the options fuzz target: each plane ends, as if skipped, once its
// grid has been sized and checked.
extern bool PLANE_SIZING_ONLY;

// The plane stage: orientation, grid and frame, the value table and the
// summary lines.  Returns false when a question skipped the plane.
bool cross_section(ZorvikRun& run, const PlaneTask& task, PlaneWork& w, PlaneGrid& g);

// The value of one node P (molecular frame) by the first route that applies;
// J receives the current used (zero on the scalar routes), dist2 the squared
// distance to the external point taken (-GCE).
double node_value(const ZorvikRun& run, const PlaneGrid& g, const double* P, double* J, double& dist2);

// The FICS value at P of the tensor T (current, field) at T[j + 3 c] for the
// FICS point Fp (X, Y, Z, NP, IP), plane point c and normal n, for the modes
// 1, 2, -1 and -2.
double fics_value(int mode, const double* T, const double* P, const double* Fp, const double* c, const double* n);

// The domain stage on a filled grid: the whole-plane or the domain route and
// the result lines.  PMID (3, NPAIR) are the pair midpoints, IPAIR the
// current pair (0 or past NPAIR for an atom plane).  Returns the
// contributions written, in their order.
std::vector<double> domain_stage(const ZorvikSettings& s, PlaneGrid& g, PlaneWork& w, const double* PMID, int IPAIR,
                  int NPAIR);

// The result lines: contribution lines, the total and the reference line;
// returns the total (a.u.).  NUM are the numbers printed.
double result_lines(const ZorvikSettings& s, const PlaneGrid& g, const double* CONTRIB, const int* NUM,
                    int NCON, const char* label);

// The levels projected: from g fmax down by the factor q while above e,
// then from g fmin while below -e; at most 1000 in all.
int projection_levels(double g, double q, double fmax, double fmin, double e, double* lev);

// Point-in-line test of (X, Y) against line L of a contour set, its nodes at
// (X0 + ix H, Y0 + iy H).
bool inside_line(const ContourSet& cs, int L, double X0, double Y0, double H, double X, double Y);

}  // namespace karvo::zorvik
