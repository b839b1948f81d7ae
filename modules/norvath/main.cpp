// NORVATH: the two-electron integrals over the active molecular orbitals.
#include "modules/frame/frame.h"
#include "modules/norvath/norvath.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::norvath::NORVATH_FRAME(), argc, argv, karvo::norvath::NORVATH_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
