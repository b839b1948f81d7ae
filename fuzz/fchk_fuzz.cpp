// DOLVASK's checkpoint (fchk) reader with the memory marks of DOLVASK's
// default work areas.  Input: NBASIS and NMO (2 bytes each, little-endian),
// then the fchk file.
#include "fuzz/fuzz_support.h"
#include "modules/dolvask/fchk.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("fchk");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int nbasis = int(in.u16()), nmo = int(in.u16());
  fuzz::put_file("in.fchk", in.part(true));
  try {
    dolvask::FCHKMEM_MARKS marks{1, 2400 * 1024, 1, 300 * 1024};
    dolvask::READ_FCHK("in.fchk", nmo, nbasis, marks);
  } catch (const rt::Stop&) {
  }
  return 0;
}
