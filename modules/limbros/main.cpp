// LIMBROS: singlet and triplet excitations from fort.11 and fort.24.
#include "modules/frame/frame.h"
#include "modules/limbros/limbros.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  return karvo::frame::run(karvo::limbros::LIMBROS_FRAME(), argc, argv, karvo::limbros::LIMBROS_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
