// DOLVASK: the closed-shell SCF module of the module chain.
#include "modules/dolvask/dolvask.h"
#include "modules/frame/frame.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  namespace fr = karvo::frame;
  namespace dv = karvo::dolvask;
  // fort.3 is read and gets the orbital-count record; the driver opens the
  // integral units, fort.11, the scratch units and the inputs its settings
  // call for.
  static const fr::MODULE_FRAME desc{
      dv::DOLVASK_NAME, dv::DOLVASK_VERSION, 2400, 300, fr::RealSplit::One, {}, 12,
      {{3, true, fr::AtEnd::Keep, false}}};
  return fr::run(desc, argc, argv, dv::DOLVASK_RUN);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
