// QUILMER: the magnetic coupled Hartree-Fock module program.
#include "modules/frame/frame.h"
#include "modules/quilmer/quilmer.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::quilmer::QUILMER_FRAME(), argc, argv, karvo::quilmer::QUILMER_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
