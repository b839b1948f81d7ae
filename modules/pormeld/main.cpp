// PORMELD: the property-integrals module of the module chain.
#include "modules/frame/frame.h"
#include "modules/pormeld/driver.h"
#include "runtime/stop.h"

namespace {

int body(int argc, char** argv) {
  namespace fr = karvo::frame;
  static const fr::MODULE_FRAME desc{"PORMELD",
                                     "11 GEN 2021 - 12:48",
                                     5300,
                                     20,
                                     fr::RealSplit::One,
                                     {},
                                     12,
                                     // fort.20 is opened by REAFIL, once RESTART says
                                     // whether it is an input
                                     {{3, true, fr::AtEnd::Keep, false},
                                      {11, true, fr::AtEnd::Keep, false}}};
  return fr::run(desc, argc, argv, karvo::pormeld::PORMELD_RUN);
}

}  // namespace

int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
