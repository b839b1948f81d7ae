// BRENTAX: the electric coupled Hartree-Fock module program.
#include "modules/brentax/brentax.h"
#include "modules/frame/frame.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::brentax::BRENTAX_FRAME(), argc, argv, karvo::brentax::BRENTAX_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
