// LOADSUM: loads the unit files of the current directory with the verbose
// summary, as an analysis program does after its options, and frees them.
//   LOADSUM [-DM] [-q] [-twice]
//   -DM     density-matrix route
//   -q      no summary
//   -twice  load a second time before freeing
#include <cstdio>
#include <cstring>

#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  using namespace karvo::data;
  bool twice = false;
  VESPILO.switches.VERBOSE = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-DM") == 0) {
      VESPILO.switches.USE_DM = true;
    } else if (std::strcmp(argv[i], "-q") == 0) {
      VESPILO.switches.VERBOSE = false;
    } else if (std::strcmp(argv[i], "-twice") == 0) {
      twice = true;
    } else {
      std::printf("LOADSUM: unknown parameter: %s\n", argv[i]);
      return 1;
    }
  }
  carica();
  if (twice) carica();
  SCARICA();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
