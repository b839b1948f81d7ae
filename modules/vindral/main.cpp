// VINDRAL: second-order properties by sums over the excited states.
#include "modules/frame/frame.h"
#include "modules/vindral/vindral.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::vindral::VINDRAL_FRAME(), argc, argv, karvo::vindral::VINDRAL_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
