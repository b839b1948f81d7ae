// fort.22 as BRENTAX's RESTART reads it: the three density blocks behind
// their headers, the first-order Fock rows and the coefficients skipped.
// Input: NBASIS (1 byte: 1 + value mod 32), NOCC (1 byte: value mod
// (NBASIS + 1)), then fort.22.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "modules/brentax/brentax.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("brentax_fort22");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int n = 1 + int(in.u8() % 32);
  const int nocc = int(in.u8() % unsigned(n + 1));
  fuzz::put_file("fort.22", in.part(true));
  // One state for every input: only the counts, the layout and IDX matter
  // here, and a fresh state's record buffers cost more than the read.
  static brentax::BSTATE b;
  b.cnt.NBASIS = n;
  b.cnt.NOCC = nocc;
  b.cnt.NMOTOT = n;
  b.cnt.NSYMOP = 1;
  brentax::SET_LAYOUT(b);
  b.IDX.assign(std::size_t(n), 0);
  brentax::SETIDX(b.IDX, n);
  static std::vector<double> den;
  den.assign(std::size_t(3 * b.lay.NTT), 0.0);
  try {
    rt::UnitFile u = rt::UnitFile::open(22, rt::OpenStatus::Old);
    b.u22 = &u;
    brentax::READ_DENSITIES(b, den, b.lay.NTT);
  } catch (const rt::Stop&) {
  }
  b.u22 = nullptr;
  return 0;
}
