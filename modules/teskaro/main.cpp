// TESKARO: the integrals module, first program of the module chain.
#include "modules/frame/frame.h"
#include "modules/teskaro/driver.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  namespace fr = karvo::frame;
  static const fr::MODULE_FRAME desc{
      "TESKARO", "05 DIC 2022 - 11:13", 3500, 800, fr::RealSplit::One, {}, 12, {}};
  return fr::run(desc, argc, argv, karvo::teskaro::TESKARO_DRV);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
