// PORMELD's reading of its inputs inside the module frame: the counts behind
// the symmetry section (PORMELD_DRV), the layout (LPOINT) and REAFIL, which
// reads the molecule file and the occupied orbitals of fort.11.  Input:
// fort.3 and fort.11 as container parts.
#include <iostream>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/pormeld/driver.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("reafil");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("fort.3", in.part(false));
  fuzz::put_file("fort.11", in.part(true));
  std::stringbuf deck("FUZZ\n\n", std::ios::in);
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  static const frame::MODULE_FRAME desc{"PORMELD",
                                        "11 GEN 2021 - 12:48",
                                        5300,
                                        20,
                                        frame::RealSplit::One,
                                        {},
                                        12,
                                        {{3, true, frame::AtEnd::Keep, false},
                                         {11, true, frame::AtEnd::Keep, false}}};
  // A real area of 256K words instead of the default 5300K: clearing the
  // default area took most of the time of each input.
  char name[] = "PORMELD", opt[] = "-memr", words[] = "256";
  char* argv[] = {name, opt, words, nullptr};
  try {
    frame::run(desc, 3, argv, pormeld::PORMELD_DRV);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
