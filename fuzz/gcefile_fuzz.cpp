// The -GCE external current grid reader of the bond current strength and
// J-map programs.  Input: a byte whose lowest bit upper-cases the fields (the
// first program's reading) or not (the second's), then the file's bytes.
#include "fuzz/fuzz_support.h"
#include "programs/zorvik/centres.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("gcefile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enter();
  fuzz::Input in(data, size);
  const bool upcase = (in.u8() & 1) != 0;
  fuzz::put_file("grid.gce", in.part(true));
  try {
    zorvik::GceGrid grid;
    zorvik::read_gce_file("grid.gce", grid, upcase, "FUZZ");
  } catch (const rt::Stop&) {
  }
  return 0;
}
