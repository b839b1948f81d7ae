// The molecule file's header and symmetry section as the module programs
// read them (READ_MOLHEAD, SEEK_MOLSYM, READ_MOLSYM, SKIP_MOLSYM), then every
// image the tables give, which the reader's checks must keep inside them.
// Input: fort.3.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "modules/frame/molsym.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("molsym");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("fort.3", in.part(true));
  try {
    rt::UnitFile u = rt::UnitFile::open(3, rt::OpenStatus::Old);
    frame::MOLHEAD h;
    frame::SEEK_MOLSYM(u, h);
    frame::MOLSYM s;
    frame::READ_MOLSYM(u, h.NOPS, h.NBASIS, s);
    double sum = 0.0;
    for (int g = 1; g <= s.NOPS; ++g)
      for (int f = 1; f <= s.NBASIS; ++f)
        s.image(f, g, [&](int m, double c) {
          if (m < 1 || m > s.NBASIS) __builtin_trap();
          sum += c;
        });
    for (int32_t b : s.BLOCKSIZE) sum += b;
    if (std::isnan(sum)) sum = 0.0;
    frame::SEEK_MOLSYM(u, h);
    frame::SKIP_MOLSYM(u, h.NBASIS);
  } catch (const rt::Stop&) {
  }
  return 0;
}
