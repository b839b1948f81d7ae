// The analysis loader (carica): the molecule file, the MO file and, when
// present, the first-order files, by the MO or the density-matrix route.
// Input: a flag byte (bit 0: density matrices, bit 1: verbose), then
// fort.3, fort.11, fort.23 and fort.28 as container parts (an empty part for
// the last two: no such file).  What loads is then evaluated: the density
// and a current tensor at the centres and beside them, so that a range or a
// value that the loader lets through shows in the kernels.
#include <cmath>

#include "analysis/current/cdtdr.h"
#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "fuzz/fuzz_support.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("loader");
  return 0;
}

namespace {

void evaluate() {
  const data::Vespilo& V = data::VESPILO;
  const int natom = std::min(V.counts.NATOM, 3);
  double CO[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < natom; ++a) {
    for (const double shift : {0.0, 0.37}) {
      const double x = data::COORD(0, a) + shift, y = data::COORD(1, a) - shift, z = data::COORD(2, a) + 0.5 * shift;
      double rho[10];
      data::RODR(x, y, z, rho, 1);
      double TA[36], TB[36];  // stops when the first-order data it needs are missing
      current::CDTDR(x, y, z, TA, TB, current::METH_CO, CO, false);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const unsigned flags = in.u8();
  fuzz::put_file("fort.3", in.part(false));
  fuzz::put_file("fort.11", in.part(false));
  fuzz::put_file("fort.23", in.part(false), true);
  fuzz::put_file("fort.28", in.part(true), true);
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::VESPILO.switches.USE_DM = (flags & 1) != 0;
  data::VESPILO.switches.VERBOSE = (flags & 2) != 0;
  try {
    data::carica();
    evaluate();
  } catch (const rt::Stop&) {
  }
  data::SCARICA();
  return 0;
}
