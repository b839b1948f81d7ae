// SAVRETH: the induced current density module program.
#include "modules/frame/frame.h"
#include "modules/savreth/savreth.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::savreth::SAVRETH_FRAME(), argc, argv, karvo::savreth::SAVRETH_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
