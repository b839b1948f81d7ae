// ZIMP's command reader (the line split, the field counts, RPNVAL, the Q
// indices, the reloads of VERBO and DENSI) and its state block, on a small
// loaded molecule; the box evaluations are the kernels' and are left out
// except for their point counts.  Input: the command lines.
#include <sstream>
#include <string>

#include "analysis/data/freeinp.h"
#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "fuzz/fuzz_support.h"
#include "programs/zimp/zimp.h"
#include "runtime/stop.h"

using namespace karvo;

namespace {

// Three centres with one s function each and more on the first, five
// occupied orbitals.
void write_molecule() {
  namespace fx = data::fixtures;
  fx::Molecule m;
  m.centres = {{"O1", 0.0, 0.0, 0.2}, {"H2", 0.0, 1.4, -0.9}, {"H3", 0.0, -1.4, -0.9}};
  m.centres[0].charge = 8.0;
  m.centres[1].charge = m.centres[2].charge = 1.0;
  const int nb = 5;
  for (int k = 0; k < nb; ++k) {
    const fx::Centre& c = m.centres[std::size_t(k < 3 ? k : 0)];
    m.prims.push_back({c.x, c.y, c.z, 0.5 + 0.25 * k, 1.0});
    m.basis.push_back({k < 3 ? k + 1 : 1, 1, k + 1, k + 1});
  }
  m.nmotot = m.nocc = 5;
  for (int k = 1; k <= 5; ++k) {
    fx::Mo mo{double(-k), "OCCUPATO", {}};
    for (int mu = 1; mu <= nb; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.0);
    m.mos.push_back(mo);
  }
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0);
  fx::write_fort3(m);
  fx::write_fort11(m);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("zimp_commands");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  static const bool written = [] {
    write_molecule();
    return true;
  }();
  (void)written;
  std::istringstream lines{std::string(in.part(true))};
  try {
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
    data::carica();
    zimp::ZimpSettings s;
    for (int cycle = 0; cycle < 1000; ++cycle) {
      zimp::state_block(s);
      int ieof = 0;
      const int nf = data::freeinp().RDLINE(lines, ieof, 1);
      if (ieof != 0) break;
      const zimp::Command c = zimp::ZIMP_COMMAND(s, nf);
      if (c.action == zimp::Action::End) break;
      if (c.action == zimp::Action::Help) zimp::help();
      for (int a = 0; a < 3; ++a)
        for (bool rounded : {true, false}) (void)zimp::axis_count(s.MIN[a], s.MAX[a], s.STEP, rounded);
    }
  } catch (const rt::Stop&) {
  }
  return 0;
}
