/*
 * Allocates and frees the arrays of the global VESPILO for one load. AlmmCoBS frees a previous
 * load, sizes the mandatory arrays from the counts already stored there, and sets LOADED only when
 * each allocation succeeded. SCARICA empties mandatory and optional arrays alike and leaves
 * counts, parameters and availability flags as they are.
 */
#include "analysis/data/vespilo.h"

#include <algorithm>
#include <string>

#include "analysis/data/vespilo_detail.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::data {

using detail::alloc;
using detail::ext;
using detail::release;

namespace {

// (index, status) pairs, nine to a line.
void print_status(const char* title, const int* st, int n) {
  detail::put(title);
  std::string line;
  for (int k = 0; k < n; ++k) {
    line += rt::fmt_i(k + 1, 3) + rt::fmt_i(st[k], 3) + " -";
    // The second condition flushes a short last line: 20 entries print as 9, 9 and 2.
    if ((k + 1) % 9 == 0 || k + 1 == n) {
      detail::put(line);
      line.clear();
    }
  }
}

}  // namespace

void AlmmCoBS() {
  Vespilo& V = VESPILO;
  // Must come before the sizing below, because SCARICA also sets LDPV to 0.
  if (V.switches.LOADED) SCARICA();
  const VespiloCounts& n = V.counts;
  // ext turns a negative count into 0 and widens to size_t, so the products are not formed in int.
  const std::size_t na = ext(n.NATOM), na1 = na + 1, nb = ext(n.NBASIS), np = ext(n.NPRIM),
                    nm = ext(n.NMOTOT), nt = nb * (nb + 1) / 2;
  // PRIMVAL's column stride, so it must match the row count allocated for it.
  V.basis.LDPV = int(std::max(np, nb));

  int st[20];
  st[0] = alloc(V.atoms.SYMB, na, std::string(6, ' '));
  st[1] = alloc(V.atoms.COORD, 3 * na);
  st[2] = alloc(V.basis.PRIM, 5 * np);
  st[3] = alloc(V.basis.PRIMVAL, 20 * std::max(np, nb));
  st[4] = alloc(V.mos.C0, nb * nm);
  st[5] = alloc(V.atoms.DIST, na1 * na1);
  st[6] = alloc(V.atoms.ASA_DIST, na1);
  st[7] = alloc(V.atoms.ASA_CELL, na1);
  st[8] = alloc(V.atoms.ASA_BS, na1 * na1);
  st[9] = alloc(V.atoms.RM_BS, na1);
  st[10] = alloc(V.atoms.CHARGE, na);
  st[11] = alloc(V.basis.LX, np);
  st[12] = alloc(V.basis.LY, np);
  st[13] = alloc(V.basis.LZ, np);
  st[14] = alloc(V.basis.FIRST, nb);
  st[15] = alloc(V.basis.LAST, nb);
  // Two arrays share one status; the bitwise or runs both allocations even if the first fails.
  st[16] = alloc(V.basis.TYPE, nb) | alloc(V.basis.CENTRE, nb);
  st[17] = alloc(V.mos.SEL, nm);
  st[18] = alloc(V.dm0.D0, nt);
  st[19] = alloc(V.dm0.D0B, nt);
  int sum = 0;
  // Each status is 0 or 1, so failures cannot cancel in the sum.
  for (int s : st) sum += s;
  if (sum != 0) {
    print_status("# AlmmCoBS: error allocating nomi+real+int:", st, 20);
    rt::lprint("# AlmmCoBS: counts of fort.3 NATOM, NBASIS, NPRIM, NMOTOT:", n.NATOM, n.NBASIS,
               n.NPRIM, n.NMOTOT);
    // LOADED is still false here, but SCARICA does not look at it and also frees a partial
    // allocation.
    SCARICA();
    rt::stop(1);
  }
  V.switches.LOADED = true;
}

void SCARICA() {
  Vespilo& V = VESPILO;
  // Releasing a vector cannot fail, so the status table stays zero; the
  // reports stay where a failed release would be reported.
  int st[32] = {};
  release(V.atoms.SYMB);
  release(V.atoms.COORD);
  release(V.basis.PRIM);
  release(V.basis.PRIMVAL);
  V.basis.LDPV = 0;
  release(V.mos.C0);
  release(V.atoms.DIST);
  release(V.atoms.ASA_DIST);
  release(V.atoms.ASA_CELL);
  release(V.atoms.ASA_BS);
  release(V.atoms.RM_BS);
  release(V.atoms.CHARGE);
  release(V.basis.LX);
  release(V.basis.LY);
  release(V.basis.LZ);
  release(V.basis.FIRST);
  release(V.basis.LAST);
  release(V.basis.TYPE);
  release(V.basis.CENTRE);
  release(V.mos.SEL);
  release(V.dm0.D0);
  release(V.dm0.D0B);
  int sum = 0;
  // Entries 0 to 19 stand for the mandatory arrays, 20 to 31 for the optional ones.
  for (int k = 0; k < 20; ++k) sum += st[k];
  if (sum != 0) {
    print_status("# SCARICA: error deallocat. mandatory data:", st, 32);
    rt::stop(1);
  }

  release(V.atoms.BCP_NAME);
  release(V.atoms.BCP_XYZ);
  release(V.atoms.ASA_BCP);
  release(V.atoms.RM_BCP);
  VespiloDm1& d = V.dm1;
  // The list holds pointers because a list of vectors would copy them, and only the copies would
  // be released.
  for (std::vector<double>* a :
       {&d.DR_PS, &d.DR_PSB, &d.DR_0T, &d.DR_0TB, &d.DR_MS, &d.DR_MSB, &d.DL_PT, &d.DL_PTB,
        &d.DL_0S, &d.DL_0SB, &d.DL_MT, &d.DL_MTB, &d.DP_PT, &d.DP_PTB, &d.DP_0S, &d.DP_0SB,
        &d.DP_MT, &d.DP_MTB})
    release(*a);
  VespiloC1& c = V.c1;
  for (std::vector<double>* a : {&c.CR_PS, &c.CR_0T, &c.CR_MS, &c.CL_PT, &c.CL_0S, &c.CL_MT,
                                 &c.CP_PT, &c.CP_PTI, &c.CP_0S, &c.CP_MT})
    release(*a);
  release(V.mos.C0IMM);
  sum = 0;
  for (int k = 20; k < 32; ++k) sum += st[k];
  if (sum != 0) {
    print_status("# SCARICA: error deallocating optional data:", st, 32);
    rt::stop(1);
  }
  V.switches.LOADED = false;
}

}  // namespace karvo::data
