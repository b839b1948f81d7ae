// WESKAR's reader of a tabulated current density tensor grid (CRCJNUM) and
// the interpolation on what it accepted.  Input: the file's bytes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "programs/weskar/tensors.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("weskar_grid");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("g.cdt", in.part(true));
  try {
    weskar::CRCJNUM("g.cdt");
    const weskar::CdtGrid& g = weskar::CDT_GRID;
    const std::size_t n = std::size_t(g.NX) * g.NY * g.NZ;
    if (g.NX < 2 || g.NY < 2 || g.NZ < 2 || !(g.STEP > 0.0)) std::abort();
    for (const auto& t : g.T)
      if (t.size() != n) std::abort();
    // The box's corners, its centre and points just outside.
    const double lo[3] = {g.X0, g.Y0, g.Z0};
    double T[9];
    for (int c = 0; c < 27; ++c) {
      double p[3];
      for (int k = 0; k < 3; ++k) {
        const int m = (c / (k == 0 ? 1 : k == 1 ? 3 : 9)) % 3;
        const int nk = k == 0 ? g.NX : k == 1 ? g.NY : g.NZ;
        p[k] = lo[k] + (m == 0 ? -0.5 : m == 1 ? 0.5 * (nk - 1) : (nk - 1)) * g.STEP;
      }
      weskar::ITPJNUM(p[0], p[1], p[2], T);
    }
    weskar::SCRJNUM();
  } catch (const rt::Stop&) {
  }
  return 0;
}
