// Closed-shell current density tensor kernels of the gauge methods -4..4
// (BCP, BS, CSGT, NN, CO, DZ1, DZ2, PZ1, PZ2), and the two stages that the
// unrestricted kernels share with them.
//
// Stage 1 forms at the point, with derivative blocks on request,
//   RHO   = sum over the orbitals of phi^2 (once, no occupation factor),
//   TA_L  = the current's response to the angular momentum perturbation,
//   JP    = its response to the linear momentum perturbation,
// from MO coefficients or from density matrices.  Stage 2 picks a gauge
// origin g_c per field direction and assembles TA and TB from these three,
// r and g_c; it also fills GAUGE_SHIFT.
//
// Absent first-order arrays count as zero (JP is never demanded for CO).
// Layouts as in cdtdr.h; index base 0.
#pragma once
#include <cstddef>
#include <vector>

namespace karvo::current {

void CTOCDMO(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER);
void CTOCDDM(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER);

namespace detail {

// The three stage-1 quantities: RHO(b), TA_L and JP in the tensor layout.
// The MO route also gives the gradient of RHO with one block and RHO2, its
// second derivatives (xx, yy, zz, xy, xz, yz), with four.
struct CdtTerms {
  double RHO[4];
  double RHO2[6];
  double TAL[36];
  double JP[36];
};
inline thread_local CdtTerms CDT_TERMS;

// The array when it holds at least n values, else null (counts as zero).
inline const double* held(const std::vector<double>& a, std::size_t n) {
  return !a.empty() && a.size() >= n ? a.data() : nullptr;
}

// Stops for a BCP request without bond critical points.
void bcp_refusal(int METH);

// GAUVAL for 1 block (4 components) or 4 blocks (10) and clears CDT_TERMS.
void start_terms(double X, double Y, double Z, bool IDER);

// Adds w times each orbital's terms over the selected columns 0..NOCC-1.
void add_mo_terms(bool IDER, double w);
// The same with other first-order coefficients in the places of CL_PT and
// CP_PT, (NBASIS, NOCC, 3) each; null counts as zero.
void add_mo_terms_of(bool IDER, double w, const double* CL, const double* CP);

// Adds the pair sums over all basis functions of D0, DL and DP; a second
// set of matrices (beta), when given, is averaged in as w (a + b).  Null
// matrices count as zero.  DL and DP are three packed triangles each.
void add_dm_terms(bool IDER, double w, const double* D0, const double* D0B, const double* DL,
                  const double* DLB, const double* DP, const double* DPB);

// Stage 2: gauge origin, TA, TB and GAUGE_SHIFT from CDT_TERMS.
void apply_gauge(double X, double Y, double Z, double* TA, double* TB, int METH,
                 const double* CO, bool IDER);

}  // namespace detail
}  // namespace karvo::current
