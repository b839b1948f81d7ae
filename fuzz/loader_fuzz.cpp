// The analysis loader (carica): the molecule file, the MO file and, when
// present, the first-order files, by the MO or the density-matrix route.
// Input: a flag byte (bit 0: density matrices, bit 1: verbose), then
// fort.3, fort.11, fort.23 and fort.28 as container parts (an empty part for
// the last two: no such file).
#include "analysis/data/vespilo.h"
#include "fuzz/fuzz_support.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("loader");
  return 0;
}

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
  } catch (const rt::Stop&) {
  }
  data::SCARICA();
  return 0;
}
