/*
 * Evaluates the unrestricted current tensors at one point by running the two shared stages in a
 * fixed order: start_terms supplies the basis values and clears the per-thread CDT_TERMS, an add
 * call accumulates into it, and apply_gauge reads the sums to fill TA and TB.
 */
#include "analysis/current/kernels_unr.h"

#include "analysis/current/kernels_rcs.h"
#include "analysis/data/vespilo.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

void UCTOCDMO(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
              bool IDER) {
  detail::bcp_refusal(METH);
  detail::start_terms(X, Y, Z, IDER);
  detail::add_mo_terms(IDER, 0.5);
  detail::apply_gauge(X, Y, Z, TA, TB, METH, CO, IDER);
}

void UCTOCDDM(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
              bool IDER) {
  const Vespilo& V = VESPILO;
  const std::size_t nt = data::ntri();
  using detail::held;
  detail::bcp_refusal(METH);
  detail::start_terms(X, Y, Z, IDER);
  // An array shorter than needed arrives as null and so counts as zero instead of stopping the
  // run.
  detail::add_dm_terms(IDER, 0.5, held(V.dm0.D0, nt), held(V.dm0.D0B, nt),
                       held(V.dm1.DL_PT, 3 * nt), held(V.dm1.DL_PTB, 3 * nt),
                       held(V.dm1.DP_PT, 3 * nt), held(V.dm1.DP_PTB, 3 * nt));
  detail::apply_gauge(X, Y, Z, TA, TB, METH, CO, IDER);
}

void CTOCD_U(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER) {
  if (VESPILO.switches.USE_DM)
    UCTOCDDM(X, Y, Z, TA, TB, METH, CO, IDER);
  else
    UCTOCDMO(X, Y, Z, TA, TB, METH, CO, IDER);
}

}  // namespace karvo::current
