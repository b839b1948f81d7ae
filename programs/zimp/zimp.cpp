// ZIMP's run: the banner, the load, the cycle of state block, command and
// evaluation, and the end with its timing line.
#include "programs/zimp/zimp.h"

#include <cstdio>
#include <string>

#include "analysis/data/freeinp.h"
#include "analysis/data/vespilo.h"
#include "runtime/clock.h"
#include "runtime/format.h"

namespace karvo::zimp {

int ZIMP_MAIN(std::istream& in) {
  const double cpu0 = rt::cpu_seconds();
  const double wall0 = rt::wall_seconds();
  std::fputs("Program ZIMP - Jun 07, 2022 - 17:51\n", stdout);
  ZimpSettings s;
  auto& p = data::VESPILO.params;
  p.GRCO = -0.0748;
  p.GRLN_N = 5.0;
  p.GRLN_Z = 4.0 / 3.0;
  p.R_2_D = false;
  data::carica();

  for (;;) {
    state_block(s);
    int ieof = 0;
    const int nf = data::freeinp().RDLINE(in, ieof, 1);
    if (ieof != 0) break;  // the end of the commands ends the run as E does
    const Command c = ZIMP_COMMAND(s, nf);
    if (c.action == Action::End) break;
    switch (c.action) {
      case Action::Printout: printout(s); break;
      case Action::Grid: grid_file(s, c.file); break;
      case Action::AACID:
      case Action::OJSCAL:
      case Action::AAVT:
      case Action::OVSCAL: scalar_map(s, c.action, c.KVAR); break;
      case Action::JB: current_map(s); break;
      case Action::Help: help(); break;
      default: break;
    }
  }

  data::SCARICA();
  const std::string t = " cpu time =" + rt::fmt_f(rt::cpu_seconds() - cpu0, 12, 2) + " sec, elapsed time =" +
                        rt::fmt_f(rt::wall_seconds() - wall0, 12, 2) + " sec\n";
  std::fputs(t.c_str(), stdout);
  return 0;
}

}  // namespace karvo::zimp
