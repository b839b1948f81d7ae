// The small molecule of QOFT's input tests and of its fuzz target, written
// as fort.3 and fort.11 in the current directory.
#pragma once
#include <algorithm>

#include "analysis/data/tests/fixtures.h"

namespace qoft_test {

namespace fx = karvo::data::fixtures;

// Centres C1 (origin), CL and H3, one s function each and more on C1 until
// there are nocc; occupied orbital k has energy k - nocc - 1.
inline void write_small_molecule(int nocc) {
  fx::Molecule m;
  m.centres = {{"C1", 0.0, 0.0, 0.0, 6.0}, {"CL", 0.0, 0.0, 3.0, 17.0}, {"H3", 2.0, 0.0, -1.0, 1.0}};
  const int nb = std::max(3, nocc);
  for (int k = 0; k < nb; ++k) {
    const fx::Centre& c = m.centres[std::size_t(k < 3 ? k : 0)];
    m.prims.push_back({c.x, c.y, c.z, 0.5 + 0.25 * k, 1.0});
    m.basis.push_back({k < 3 ? k + 1 : 1, 1, k + 1, k + 1});
  }
  m.nmotot = m.nocc = nocc;
  for (int k = 1; k <= nocc; ++k) {
    fx::Mo mo{double(k - nocc - 1), "OCCUPATO", {}};
    for (int mu = 1; mu <= nb; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.0);
    m.mos.push_back(mo);
  }
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0);
  fx::write_fort3(m);
  fx::write_fort11(m);
}

}  // namespace qoft_test
