// quavel's reader of a frequency output, then the scene, the status line and
// the EPS picture of what it read, with no display.  Input: the file.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "viewer/quavel/quavel.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("quavel_freq");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("freq.log", in.part(true));
  static std::FILE* sink = std::fopen("/dev/null", "w");
  quavel::Viewer v;
  v.out = sink;
  v.eps_name = "freq.log.ps";
  if (quavel::LOAD_FREQ(v, "freq.log") != 0) return 0;
  v.show_vectors = 1;
  for (int m = 1; m <= v.nmode && m <= 4; ++m) {
    v.mode = m;
    v.amp = 1;
    quavel::BUILD_SCENE(v);
    (void)quavel::draw_list(v);
    quavel::print_status(v);
    quavel::write_eps(v, sink);
  }
  return 0;
}
