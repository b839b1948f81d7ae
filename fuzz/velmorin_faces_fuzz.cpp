// The bond-list reading of VELMORIN's face toolkit and the ring search on
// what it read.  Input: the bond file's bytes.
#include <sstream>

#include "analysis/graphics/textunit.h"
#include "fuzz/fuzz_support.h"
#include "programs/velmorin/faces.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("velmorin_faces");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("bonds", in.part(true));
  try {
    std::istringstream answer("y\n");
    velmorin::faces::BOND_FACES("bonds", "faces", answer);
  } catch (const rt::Stop&) {
    graphics::discard_text_units();
  }
  return 0;
}
