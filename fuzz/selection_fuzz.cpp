// The orbital-selection record's reader and the active numbering made from
// it.  Input: NMO and NOCC (2 bytes each, little-endian), the occupied
// flags (one byte an orbital, low bit), then the record's file.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "modules/frame/mofile.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("selection");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int nmo = int(in.u16() % 2048), nocc = int(in.u16() % 2048);
  std::vector<bool> occ(static_cast<std::size_t>(nmo));
  for (int k = 0; k < nmo; ++k) occ[std::size_t(k)] = in.u8() & 1;
  fuzz::put_file("fort.3", in.part(true));
  try {
    rt::UnitFile u = rt::UnitFile::open(3, rt::OpenStatus::Old);
    frame::SELECTION s;
    if (frame::READ_SELECTION(u, nmo, nocc, s) == frame::SelectionState::Present) {
      std::vector<int> num;
      if (frame::ACTIVE_NUMBERS(s, occ, num)) {
        int no = 0, nv = 0;
        for (int v : num) {
          if (v > 0 && v != ++no) __builtin_trap();
          if (v < 0 && v != -(++nv)) __builtin_trap();
        }
        if (no != s.NACTOCC || no + nv != s.NACT) __builtin_trap();
      }
    }
  } catch (const rt::Stop&) {
  }
  return 0;
}
