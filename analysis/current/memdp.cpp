/*
 * Builds first-order density tensors at one point. The kernels written out here check that the
 * stored data are present, have GAUVAL evaluate the basis, contract, and shape the result into the
 * caller's tensor. Those with a gradient operator contract through gradient_form, which borrows
 * the current kernels' per-thread CDT_TERMS and leaves its result in TAL for scaled_form or l_form
 * to read straight after. Those with a position factor pass a plain density in WORK.RHO to
 * s_times, or hand over to the TENS routines. The wrappers without a route suffix choose by
 * USE_DM, and ORDDR combines two traces into one number.
 */
#include "analysis/current/memdp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/data/gauval.h"
#include "analysis/data/orbital.h"
#include "analysis/data/rho1.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

namespace {

struct MemdpWork {
  double K[36];
  // Entries 0..2 hold rho[c]; with derivatives, d rho[c] / d r_l follows at 3 * (l + 1) + c, so
  // the y derivative of component z is entry 3 * 2 + 2 = 8.
  double RHO[12];
};
thread_local MemdpWork WORK;

[[noreturn]] void fail(const char* a, const char* b = nullptr, int code = 1) {
  std::printf("%s\n", a);
  if (b) std::printf("%s\n", b);
  rt::stop(code);
}

void need_rcs(const char* msg) {
  if (!VESPILO.counts.RCS) fail(msg);
}

// Three packed triangles, one per field component, are required; an empty or short array gives
// null, which the checks below turn into a stop.
const double* dm(const std::vector<double>& D) { return detail::held(D, 3 * data::ntri()); }
const double* mo(const std::vector<double>& C) {
  const Vespilo& V = VESPILO;
  return detail::held(C, std::size_t(V.counts.NBASIS) * std::size_t(V.counts.NOCC) * 3);
}

void no_derivatives(bool IDER, const char* pair, int code) {
  if (!IDER) return;
  rt::lprint("geometrical derivatives not yet available for");
  rt::lprint(std::string("this density: MEMDP ") + pair + " formalism");
  rt::stop(code);
}

// The gradient form G(j, c) = sum D_c(mu, nu) chi_nu d_j chi_mu (density
// matrix, antisymmetric) or sum_i phi_i^c d_j phi_i - phi_i d_j phi_i^c
// (coefficients) into CDT_TERMS.TAL, on the basis values at hand.
void gradient_form(bool IDER, const double* D, const double* C) {
  detail::CdtTerms& T = detail::CDT_TERMS;
  // The add calls accumulate, so whatever an earlier kernel left in CDT_TERMS on this thread must
  // go first. Without IDER the derivative blocks of TAL keep their old content, and nothing here
  // reads them then.
  for (int e = 0, n = IDER ? 36 : 9; e < n; ++e) T.TAL[e] = T.JP[e] = 0.0;
  for (double& x : T.RHO) x = 0.0;
  for (double& x : T.RHO2) x = 0.0;
  // Exactly one of D and C is expected to be non-null. It is passed in the angular momentum place
  // whichever perturbation it belongs to, because that place feeds TAL; the null partner counts as
  // zero in JP.
  if (D)
    detail::add_dm_terms(IDER, 1.0, nullptr, nullptr, D, nullptr, nullptr, nullptr);
  else
    detail::add_mo_terms_of(IDER, 1.0, C, nullptr);
}

void scaled_form(double f, double* K, bool IDER) {
  for (int e = 0, n = IDER ? 36 : 9; e < n; ++e) K[e] = f * detail::CDT_TERMS.TAL[e];
}

// K(j, c) = -(s x G(., c))_j, the l operator about R.
void l_form(double X, double Y, double Z, const double* R, double* K) {
  const double s[3] = {X - R[0], Y - R[1], Z - R[2]};
  const double* G = detail::CDT_TERMS.TAL;
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give the cross product: j = 0 takes p = 1 and q = 2, so K(x, c) = -(s_y
      // G(z, c) - s_z G(y, c)).
      const int p = (j + 1) % 3, q = (j + 2) % 3;
      K[j + 3 * c] = -(s[p] * G[q + 3 * c] - s[q] * G[p + 3 * c]);
    }
}

// rho[c] = f sum_i phi_i phi_i^c over the selected occupied orbitals.
void orbital_density(const double* C1, double f, bool IDER, double* rho) {
  const Vespilo& V = VESPILO;
  // One component is the value alone, four add the gradient; GAUVAL must already have supplied as
  // many at this point.
  const int nc = IDER ? 4 : 1;
  const std::size_t nb = V.counts.NBASIS;
  for (int k = 0, n = IDER ? 12 : 3; k < n; ++k) rho[k] = 0.0;
  for (int i = 0; i < V.counts.NOCC; ++i) {
    // An orbital past the end of SEL counts as not selected, so an empty SEL gives zero density.
    if (std::size_t(i) >= V.mos.SEL.size() || V.mos.SEL[i] == 0) continue;
    double phi[4], phic[4];
    data::orbital_at(V.mos.C0.data() + nb * i, nc, phi);
    for (int c = 0; c < 3; ++c) {
      data::orbital_at(C1 + data::c1_at(0, i, c), nc, phic);
      rho[c] += f * phi[0] * phic[0];
      if (IDER)
        for (int l = 0; l < 3; ++l)
          rho[3 * (l + 1) + c] += f * (phi[1 + l] * phic[0] + phi[0] * phic[1 + l]);
    }
  }
}

// K(j, c) = s_j rho[c], derivative blocks by the product rule.
void s_times(double X, double Y, double Z, const double* R, const double* rho, bool IDER,
             double* K) {
  const double s[3] = {X - R[0], Y - R[1], Z - R[2]};
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) {
      K[j + 3 * c] = s[j] * rho[c];
      // d s_j / d r_l is 1 for j = l and 0 otherwise, which adds the bare rho[c] on the diagonal:
      // K[9] = rho[3] * s[0] + rho[0].
      if (IDER)
        for (int l = 0; l < 3; ++l)
          K[9 * (l + 1) + j + 3 * c] = rho[3 * (l + 1) + c] * s[j] + (j == l ? rho[c] : 0.0);
    }
}

// Checks of each kernel, first the kind of data, then the data, then IDER.
const double* check_klp_dm(bool IDER) {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* D = dm(VESPILO.dm1.DP_MT);
  // The flag and the array are tested together, so a set flag with an array that is too short
  // still stops here rather than letting the contraction read past its end.
  if (!VESPILO.avail.P_MT || !D) fail("KlPDRDM: D^(P-1)T not available");
  no_derivatives(IDER, "(L,P)", 7);
  return D;
}
const double* check_klp_mo(bool IDER) {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* C = mo(VESPILO.c1.CP_MT);
  if (!VESPILO.avail.P_MT || !C)
    fail("***ERROR: I-order linear momentum coefficients", "          C^(P)-1 are not available");
  no_derivatives(IDER, "(L,P)", 8);
  return C;
}
const double* check_kpl_dm() {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* D = dm(VESPILO.dm1.DL_MT);
  if (!VESPILO.avail.L_MT || !D) fail("KpLDRDM: D^(L)-1 not available");
  return D;
}
const double* check_kpl_mo() {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* C = mo(VESPILO.c1.CL_MT);
  if (!VESPILO.avail.L_MT || !C)
    fail("***ERROR: I-order angular momentum coefficients", "          C^(L)-1 are not available");
  return C;
}

}  // namespace

// ---------------------------------------------------------------- k_lP

void KlPDRDM(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  const double* D = check_klp_dm(IDER);
  // Four components, value and gradient, are enough because IDER has been refused by now and G
  // holds first derivatives only. gradient_form works on these values, so this call has to come
  // first.
  data::GAUVAL(X, Y, Z, 4);
  gradient_form(false, D, nullptr);
  l_form(X, Y, Z, R, K);
}

void KlPDRMO(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  const double* C = check_klp_mo(IDER);
  data::GAUVAL(X, Y, Z, 4);
  gradient_form(false, nullptr, C);
  l_form(X, Y, Z, R, K);
}

void KlPDR(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  if (VESPILO.switches.USE_DM)
    KlPDRDM(X, Y, Z, K, R, IDER);
  else
    KlPDRMO(X, Y, Z, K, R, IDER);
}

// ---------------------------------------------------------------- k_lR

void KlRDRDM(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* D = dm(VESPILO.dm1.DR_0T);
  if (!VESPILO.avail.R_0T || !D) fail("KlRDRDM: D^(R0)T not available");
  no_derivatives(IDER, "(L,R)", 7);
  data::GAUVAL(X, Y, Z, 4);
  gradient_form(false, D, nullptr);
  l_form(X, Y, Z, R, K);
}

void KlRDRMO(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* C = mo(VESPILO.c1.CR_0T);
  if (!VESPILO.avail.R_0T || !C)
    fail("***ERROR: I-order angular momentum coefficients", "          C^(R)0 are not available");
  no_derivatives(IDER, "(L,R)", 7);
  data::GAUVAL(X, Y, Z, 4);
  gradient_form(false, nullptr, C);
  l_form(X, Y, Z, R, K);
}

void KlRDR(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  if (VESPILO.switches.USE_DM)
    KlRDRDM(X, Y, Z, K, R, IDER);
  else
    KlRDRMO(X, Y, Z, K, R, IDER);
}

// ---------------------------------------------------------------- k_pL

void KpLDRDM(double X, double Y, double Z, double* K, bool IDER) {
  const double* D = check_kpl_dm();
  // Differentiating G once more brings in second derivatives of the basis functions, hence 10
  // components with IDER instead of 4.
  data::GAUVAL(X, Y, Z, IDER ? 10 : 4);
  gradient_form(IDER, D, nullptr);
  scaled_form(-1.0, K, IDER);
}

void KpLDRMO(double X, double Y, double Z, double* K, bool IDER) {
  const double* C = check_kpl_mo();
  data::GAUVAL(X, Y, Z, IDER ? 10 : 4);
  gradient_form(IDER, nullptr, C);
  scaled_form(-1.0, K, IDER);
}

void KpLDR(double X, double Y, double Z, double* K, bool IDER) {
  if (VESPILO.switches.USE_DM)
    KpLDRDM(X, Y, Z, K, IDER);
  else
    KpLDRMO(X, Y, Z, K, IDER);
}

// ---------------------------------------------------------------- k_rL

void KrLDRDM(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  const double* D = dm(VESPILO.dm1.DL_0S);
  if (!VESPILO.avail.L_0S || !D) fail("KrLDRDM: D^(L)0 not available");
  // No gradient operator acts here, so the value alone serves, and the gradient is needed only for
  // the derivative blocks.
  data::GAUVAL(X, Y, Z, IDER ? 4 : 1);
  // D already holds both C0 C^T and C C0^T, so the full pair sum equals 2 sum_i phi_i phi_i^c and
  // the weight stays 1.
  data::pair_density(D, 1.0, IDER, WORK.RHO);
  s_times(X, Y, Z, R, WORK.RHO, IDER, K);
}

void KrLDR(double X, double Y, double Z, double* K, const double* R, bool IDER) {
  if (VESPILO.switches.USE_DM) {
    KrLDRDM(X, Y, Z, K, R, IDER);
    return;
  }
  data::TENS_JL0(X, Y, Z, K, R, IDER);
}

// ---------------------------------------------------------------- a_pP

void ApPDRDM(double X, double Y, double Z, double* A, bool IDER) {
  need_rcs("ApPDRDM: not restricted closed shell data");
  const double* D = dm(VESPILO.dm1.DP_MT);
  if (!VESPILO.avail.P_MT || !D)
    fail("ApPDRDM: I-order linear  momentum coefficients", "         D^(P)-1 are not available");
  data::GAUVAL(X, Y, Z, IDER ? 10 : 4);
  gradient_form(IDER, D, nullptr);
  // The contraction is that of k_pL, with the factor +2 in place of -1 and the linear momentum
  // data.
  scaled_form(2.0, A, IDER);
}

void ApPDRMO(double X, double Y, double Z, double* A, bool IDER) {
  need_rcs("ApPDRMO: not restricted closed shell data");
  const double* C = mo(VESPILO.c1.CP_MT);
  if (!VESPILO.avail.P_MT || !C)
    fail("ApPDRMO: I-order linear  momentum coefficients", "         C^(P)-1 are not available");
  data::GAUVAL(X, Y, Z, IDER ? 10 : 4);
  gradient_form(IDER, nullptr, C);
  scaled_form(2.0, A, IDER);
}

void ApPDR(double X, double Y, double Z, double* A, bool IDER) {
  if (VESPILO.switches.USE_DM)
    ApPDRDM(X, Y, Z, A, IDER);
  else
    ApPDRMO(X, Y, Z, A, IDER);
}

// ---------------------------------------------------------------- a_rP

void ArPDRDM(double X, double Y, double Z, double* A, const double* R, bool IDER) {
  need_rcs("ArPDRDM: not restricted closed shell data");
  const double* D = dm(VESPILO.dm1.DP_0S);
  if (!VESPILO.avail.P_0S || !D)
    fail("ArPDRDM: I-order linear  momentum coefficients", "         D^(P)0 are not available");
  if (IDER) {
    const long n = long(VESPILO.counts.NBASIS) * VESPILO.counts.NBASIS;
    for (long k = 0; k < n; ++k) rt::lprint("ArPDRDM: derivatives in progress");
  }
  data::GAUVAL(X, Y, Z, 1);
  // The symmetric matrix supplies a factor 2 of its own, so -2 here matches the -4 that ArPDRMO
  // passes for its single orbital product.
  data::pair_density(D, -2.0, false, WORK.RHO);
  s_times(X, Y, Z, R, WORK.RHO, false, A);
  if (IDER)
    for (int e = 9; e < 36; ++e) A[e] = 0.0;
}

void ArPDRMO(double X, double Y, double Z, double* A, const double* R, bool IDER) {
  need_rcs("***ERROR: not restricted closed shell data");
  const double* C = mo(VESPILO.c1.CP_0S);
  if (!VESPILO.avail.P_0S || !C)
    fail("***ERROR: I-order linear  momentum coefficients", "          C^(P)0 are not available");
  data::GAUVAL(X, Y, Z, IDER ? 4 : 1);
  orbital_density(C, -4.0, IDER, WORK.RHO);
  s_times(X, Y, Z, R, WORK.RHO, IDER, A);
}

void ArPDR(double X, double Y, double Z, double* A, const double* R, bool IDER) {
  if (VESPILO.switches.USE_DM)
    ArPDRDM(X, Y, Z, A, R, IDER);
  else
    ArPDRMO(X, Y, Z, A, R, IDER);
}

// ---------------------------------------------------------------- a_rR

void ArRDR(double X, double Y, double Z, double* A, const double* R, bool IDER) {
  if (VESPILO.switches.USE_DM)
    data::TENS_RODM(X, Y, Z, A, R, IDER);
  else
    data::TENS_ROMO(X, Y, Z, A, R, IDER);
}

// ---------------------------------------------------------------- ORDDR

double ORDDR(double X, double Y, double Z) {
  const bool dmr = VESPILO.switches.USE_DM;
  // Both data sets are checked before any evaluation, and IDER goes in as false because only plain
  // values are used. One GAUVAL call then serves both contractions, which are taken at the same
  // point.
  const double* pL = dmr ? check_kpl_dm() : check_kpl_mo();
  const double* lP = dmr ? check_klp_dm(false) : check_klp_mo(false);
  data::GAUVAL(X, Y, Z, 4);
  gradient_form(false, dmr ? pL : nullptr, dmr ? nullptr : pL);
  const double* G = detail::CDT_TERMS.TAL;
  // The diagonal entries j = c sit at 0, 4 and 8. This trace has to be taken now: G points into
  // CDT_TERMS.TAL, which the next gradient_form overwrites. The minus is the factor -1 that KpLDR
  // applies.
  const double tr_pl = -(G[0] + G[4] + G[8]);
  gradient_form(false, dmr ? lP : nullptr, dmr ? nullptr : lP);
  l_form(X, Y, Z, VESPILO.origins.ORIG_L.data(), WORK.K);
  const double tr_lp = WORK.K[0] + WORK.K[4] + WORK.K[8];
  return 0.5 * VESPILO.origins.FREQ * (tr_pl + tr_lp);
}

}  // namespace karvo::current
