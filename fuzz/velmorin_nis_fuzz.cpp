// VELMORIN's readers of a NIS_FILE (load_NIMS / load_NIES) and the nearest
// point lookup over what they read, against a plain scan.  Input: a byte
// choosing the reader, a byte for the grid step (1..256 sixteenths), then
// the file's bytes.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("velmorin_nis");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const bool nies = in.u8() & 1;
  const double delta = (in.u8() + 1) / 16.0;
  fuzz::put_file("f.nis", in.part(true));
  try {
    velmorin::NisTable t;
    if (nies) velmorin::load_NIES("f.nis", t);
    else velmorin::load_NIMS("f.nis", t);
    velmorin::prepare_near_nis(t, delta);
    for (int p = 0; p < t.NIS_COUNT && p < 64; ++p) {
      const double* x = &t.NIS_XYZ[3 * std::size_t(p)];
      for (double s : {0.0, 0.5 * delta, 2.0 * delta, 3.0 * delta}) {
        const double q[3] = {x[0] + s, x[1] - s, x[2]};
        const int code = 1 + p % 11;
        const double a = velmorin::NEAR_NIS(t, q, code, delta), b = velmorin::NEAR_NIS_SCAN(t, q, code, delta);
        if (!(a == b) && !(a != a && b != b)) std::abort();
      }
    }
  } catch (const rt::Stop&) {
  }
  return 0;
}
