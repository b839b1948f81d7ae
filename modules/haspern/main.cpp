// HASPERN: the sum-over-pairs current density module program.
#include "modules/frame/frame.h"
#include "modules/haspern/haspern.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::haspern::HASPERN_FRAME(), argc, argv, karvo::haspern::HASPERN_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
