/*
 * Evaluates the current density tensor at one point by turning a method code and the loaded data
 * into a single kernel call. CDTDR gets the kernel from cdtdr_kernel, which checks the shell type,
 * then the first-order data, then the code, and stops the program on a refusal. The kernel leaves
 * its gauge origins in GAUGE_SHIFT, and with R_2_D set they are recorded right after the call.
 * CTOCD_R goes straight to the closed-shell kernels.
 */
#include "analysis/current/cdtdr.h"

#include <cstdio>
#include <string>

#include "analysis/current/kernels_rcs.h"
#include "analysis/current/kernels_unr.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;

namespace {

[[noreturn]] void fail(const char* msg, int code) {
  std::printf("%s\n", msg);
  rt::stop(code);
}

[[noreturn]] void refuse(int METH, const char* why) {
  std::printf("%s\n", ("**ERROR: CTOCD method" + rt::fmt_i(METH, 6) + why).c_str());
  rt::stop(1);
}

// Kernel families of the MO route, by code.
enum class Family { Unknown, Gauge, Djz, Dz3, X2, DivN, X1, NumD };

// A code outside the ranges is Unknown and ends in a refusal: 114 gives X1, while 115 and METH_NUM
// (-5) match nothing.
Family family(int METH) {
  if (METH >= -4 && METH <= 4) return Family::Gauge;
  if (METH >= 5 && METH <= 8) return Family::Djz;
  switch (METH) {
    case METH_DZ3:
    case METH_GRRO:
    case METH_GPRO:
    case METH_PZ1D:
    case METH_GRLN: return Family::Dz3;
    case 12:
    case 13: return Family::X2;
    case 14: return Family::DivN;
    default: break;
  }
  if ((METH >= 110 && METH <= 114) || (METH >= 1100 && METH <= 1104)) return Family::X1;
  if ((METH >= 150 && METH <= 154) || (METH >= 1500 && METH <= 1504)) return Family::NumD;
  return Family::Unknown;
}

// Three packed triangles, one per field direction, must be present. The empty test still matters
// when ntri() is 0, because the size test alone would then pass.
bool loaded_dm1(const std::vector<double>& d) {
  return !d.empty() && d.size() >= 3 * data::ntri();
}

// Step 2 of the checks: the first-order data of the route.
void check_first_order(int METH) {
  const Vespilo& V = VESPILO;
  const bool rcs = V.counts.RCS;
  if (V.switches.USE_DM) {
    // Closed-shell data need the first array; unrestricted data pass with either of the two spin
    // arrays.
    const bool L = loaded_dm1(V.dm1.DL_PT) || (!rcs && loaded_dm1(V.dm1.DL_PTB));
    if (!L)
      fail(rcs ? "***ERROR: I-order angular density matrices  DL_PT not available"
               : "***ERROR: I-order angular density matrices  DL_PT alfa and beta not available",
           23);
    const bool P = loaded_dm1(V.dm1.DP_PT) || (!rcs && loaded_dm1(V.dm1.DP_PTB));
    // METH_CO is the one code let through without the linear momentum data.
    if (METH != METH_CO && !P)
      fail(rcs ? "***ERROR: I-order linear  density matrices  DP_PT not available"
               : "***ERROR: I-order linear  density matrices  DP_PT alfa and beta not available",
           28);
  } else {
    if (!V.avail.L_PT) fail("***ERROR: I-order angular momentum coefficients are not available", 23);
    if (METH != METH_CO && !V.avail.P_PT)
      fail("***ERROR: I-order linear  momentum coefficients are not available", 28);
  }
}

void write_r2d(double X, double Y, double Z) {
  thread_local rt::RecordWriter rec;  // keeps its capacity from point to point
  if (!R2D_UNIT.is_open()) {
    std::printf(" I/O error: unit 77, file R2D.bin: not open for the R2D records\n");
    rt::stop(1);
  }
  // The 12 reals keep the order of the direct record below, since write_block_output cuts r2d into
  // groups of 12.
  if (CdtBlockOutput* out = loop_output()) {  // written once the points before are out
    out->r2d.insert(out->r2d.end(), {X, Y, Z});
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) out->r2d.push_back(GAUGE_SHIFT(c, 0, a));
    return;
  }
  rec.clear();
  rec.r8(X).r8(Y).r8(Z);
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) rec.r8(GAUGE_SHIFT(c, 0, a));
  R2D_UNIT.write(rec);
}

}  // namespace

namespace detail {

CdtKernel cdtdr_kernel(int METH) {
  const Vespilo& V = VESPILO;
  if (!V.counts.RCS && !V.counts.UNR) fail("***ERROR: no restricted or unrestricted data", 1);
  check_first_order(METH);

  const Family f = family(METH);
  if (V.switches.USE_DM) {
    // The density-matrix route has kernels for -4..4 only, so METH 5 is refused here although the
    // MO route accepts it.
    if (f != Family::Gauge) refuse(METH, " non available");
    return V.counts.RCS ? CTOCDDM : UCTOCDDM;
  }
  if (f == Family::Unknown) refuse(METH, " non available");
  if (f == Family::Gauge) return V.counts.RCS ? CTOCDMO : UCTOCDMO;
  if (!V.counts.RCS) {
    rt::lprint("Not available yet");
    rt::stop(999);
  }
  switch (f) {
    case Family::Djz: return CDTDJZ;
    case Family::Dz3: return CDTDZ3;
    case Family::X2: return CDTX2;
    case Family::DivN: return CDTDIVN;
    case Family::X1: return CDTX1;
    // Only NumD can arrive here, as Unknown and Gauge were dealt with above.
    default: return CDTNUMD;
  }
}

}  // namespace detail

void CDTDR(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO, bool IDER) {
  detail::cdtdr_kernel(METH)(X, Y, Z, TA, TB, METH, CO, IDER);
  // Must follow the kernel call, which sets the origins that the record holds.
  if (VESPILO.params.R_2_D) write_r2d(X, Y, Z);
}

void CTOCD_R(double X, double Y, double Z, double* TA, double* TB, int METH, double* CO,
             bool IDER) {
  if (VESPILO.switches.USE_DM)
    CTOCDDM(X, Y, Z, TA, TB, METH, CO, IDER);
  else
    CTOCDMO(X, Y, Z, TA, TB, METH, CO, IDER);
}

}  // namespace karvo::current
