// The transformed integral file's reader: records up to the one with
// LAST = 1, every entry decoded and checked against the active counts.
// Input: the active occupied and virtual counts (2 bytes each,
// little-endian), then fort.24.
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/mofile.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("mofile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int no = int(in.u16() % 1100), nv = int(in.u16() % 1100);
  fuzz::put_file("fort.24", in.part(true));
  static frame::MO_RECORD rec;
  try {
    rt::UnitFile u = rt::UnitFile::open(24, rt::OpenStatus::Old);
    frame::MO_READER rd(u, no, nv);
    double sum = 0.0;
    rd.for_each(rec, [&](int P, int Q, int R, int S, int T, double v) {
      const char* k = frame::MO_KINDS(T);
      const int idx[4] = {P, Q, R, S};
      for (int i = 0; i < 4; ++i)
        if (idx[i] < 1 || idx[i] > (k[i] == 'V' ? nv : no)) __builtin_trap();
      sum += v;
    });
    (void)sum;
  } catch (const rt::Stop&) {
  }
  return 0;
}
