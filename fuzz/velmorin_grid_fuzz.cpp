// VELMORIN's EXTERNAL reader of a BINARY_GRID_FILE.  Input: the file's bytes.
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("velmorin_grid");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("g.grid", in.part(true));
  try {
    velmorin::Grid g;
    std::string title;
    velmorin::read_grid_file("g.grid", g, title);
    // What was accepted is what the driver loops over.
    if (g.points() != std::int64_t(g.SCALAR_GRID.size()) || !(g.DELTA > 0.0) || title.size() != 79) std::abort();
  } catch (const rt::Stop&) {
  }
  return 0;
}
