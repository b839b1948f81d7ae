/*
 * Runs the whole program in process: reads the options, prepares the weights of the atoms and the
 * quadrature tables, calls the requested integration drivers and prints the timing line. The
 * settings are copied into argument structures shared by related drivers, while the molecule, the
 * group, the atom weights and the quadrature live in global state that the drivers use. That state
 * therefore has to be complete before the first driver and is released after the last one. The
 * files with tensors at points are committed after this release, at the normal end of the run.
 */
#include "programs/weskar/weskar.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <sys/time.h>

#include "analysis/data/vespilo.h"
#include "programs/weskar/drivers.h"
#include "programs/weskar/nims.h"
#include "programs/weskar/options.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"
#include "programs/weskar/tensors.h"
#include "programs/weskar/spin.h"
#include "programs/weskar/responses.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

namespace {

using data::VESPILO;

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Seconds since local midnight, single precision as the timing line takes it.
float seconds_of_day() {
  // Near the end of the day a float still resolves about 0.008 s, enough for the two decimals
  // printed.
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm lt{};
  const std::time_t t = tv.tv_sec;
  localtime_r(&t, &lt);
  return float(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + tv.tv_usec * 1e-6);
}

}  // namespace

int WESKAR_MAIN(int argc, char** argv) {
  // Both clocks are read before anything else, so that reading the options and the input counts in
  // the times.
  const float cpu0 = float(rt::cpu_seconds());
  const float wall0 = seconds_of_day();
  rt::lprint("*******************************************");
  rt::lprint("*               W E S K A R               *");
  rt::lprint("* Becke multicenter numerical integration *");
  rt::lprint("*******************************************");
  rt::lprint("      Version:  Dec 12, 2023 - 12:16       ");

  WeskarSettings s;
  WESKAR_OPT(argc, argv, s);
  // Type 2 takes radii and size adjustments from bond critical points, so the run stops here,
  // before any integration, if these were not loaded.
  if (s.BCKtype == 2 && !VESPILO.switches.BCP_SIZES) {
    put("BCKtype for rm and ASA from BCP not available");
    rt::stop(1);
  }

  const int na = VESPILO.counts.NATOM;
  if (!s.nims() && !s.nies()) {
    SPG.NAME = s.SPG_NAME;
    get_sympntgrp();
    // Weights start at 1 for all atoms, with one entry beyond them. UNIQ_ATOMS comes after
    // get_sympntgrp because it needs the operations of the group.
    AUNIQ.assign(std::size_t(na) + 1, 1);
    UNIQ_ATOMS(s.PERM);
  } else {
    // No group is built: every atom counts once, as with C1.
    AUNIQ.assign(std::size_t(na) + 1, 1);
  }

  Load_LEB(s.LEB_ORDER, false);
  // The count goes in through QUADRATURE, so it has to be set before the table is built.
  QUADRATURE.NCHB = s.NCHB;
  Load_CHEBY2(false);

  if (s.DO_RHO) INT_RHO(s.BCKtype);
  if (s.DO_DIPOLE) INT_DIPOLE(s.BCKtype, s.R_ORIGIN);
  if (s.DO_ESP) INT_ESP(s.BCKtype, s.R_ORIGIN);
  if (s.DO_EFD) INT_EFD(s.BCKtype, s.R_ORIGIN);
  if (s.DO_QUADRU) INT_QUADRU(s.BCKtype, s.R_ORIGIN);
  if (s.DO_NMR) {
    CdtArgs a;
    a.BCKtype = s.BCKtype;
    a.JCMP = s.JCMP;
    a.METH = s.METH;
    a.CO_ORIGIN = s.CO_ORIGIN;
    a.R_ORIGIN = s.R_ORIGIN;
    a.IPRINT = s.IPRINT;
    a.FREQ = s.FREQ;
    a.MOLWT = s.MOLWT;
    a.SOGLIA = s.SOGLIA;
    a.NMRP = s.NMRP;
    a.NMRN = s.NMRN;
    // Method -5 has a driver of its own; all other methods share INT_CDT.
    if (s.METH == -5) INT_CDTNUM(a);
    else INT_CDT(a);
  }
  // The spin drivers need separate alpha and beta orbitals, so for other wavefunctions the
  // requests are passed over without a message.
  const bool unr = !VESPILO.counts.RCS && VESPILO.counts.UNR;
  SpinArgs sp;
  sp.BCKtype = s.BCKtype;
  sp.JCMP = s.JCMP;
  sp.IPRINT = s.IPRINT;
  sp.TEMP = s.TEMP;
  sp.SOGLIA = s.SOGLIA;
  sp.NMRP = s.NMRP;
  sp.NMRN = s.NMRN;
  if (s.DO_NMRS && unr) INT_SPINCDT(sp);
  if (s.DO_NMR && unr) {
    INT_ASD(sp);
    INT_SPINJ(sp);
  }
  ResponseArgs r;
  r.BCKtype = s.BCKtype;
  r.R_ORIGIN = s.R_ORIGIN;
  r.IPRINT = s.IPRINT;
  r.METH = s.METH;
  r.FREQ = s.FREQ;
  r.MOLWT = s.MOLWT;
  r.SOGLIA = s.SOGLIA;
  r.EDPP = s.EDPP;
  r.EDPN = s.EDPN;
  r.KP = s.KP;
  r.KN = s.KN;
  // The place in the list fixes the kind passed on, counted from 1: DO_RP at index 2 calls
  // INT_ALPHA with 3. Reordering the flags would change the property computed.
  const bool alpha[4] = {s.DO_RR, s.DO_PR, s.DO_RP, s.DO_PP};
  for (int k = 0; k < 4; ++k)
    if (alpha[k]) INT_ALPHA(r, k + 1);
  const bool kappa[4] = {s.DO_RL, s.DO_PL, s.DO_LR, s.DO_LP};
  for (int k = 0; k < 4; ++k)
    if (kappa[k]) INT_KAPPA(r, k + 1);
  if (s.DO_KPRM) INT_KPRIME(r);
  // The tensor files take their names only at the normal end of the run.
  NisFile nims, nies;
  if (s.nims()) NIMS_DRV(s.BCKtype, s.JCMP, s.METH, s.CO_ORIGIN, s.IPRINT, s.NIMS_POINTS, nims);
  if (s.DO_FP) INT_ANAPOL(r, 1);
  if (s.DO_AM) INT_ANAPOL(r, 2);
  if (s.nies()) NIES_DRV(s.BCKtype, s.IPRINT, s.NIES_POINTS, nies);

  Unld_QUA();
  DeAl_sympntgrp();
  data::SCARICA();
  nims.commit();
  nies.commit();

  const float cpu = float(rt::cpu_seconds()) - cpu0;
  float wall = seconds_of_day() - wall0;
  // The clock restarts at midnight: from 86390 s to 20 s gives -86370, and adding 86400 yields the
  // true 30 s. This holds for runs shorter than a day.
  if (wall < 0.0f) wall += 86400.0f;
  put(" cpu time =" + rt::fmt_f(cpu, 12, 2) + " sec, elapsed time =" + rt::fmt_f(wall, 12, 2) + " sec");
  return 0;
}

}  // namespace karvo::weskar
