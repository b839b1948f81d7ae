// TESKARO's deck reader: title, options, point group, centres and basis and
// the symmetry stage, up to the molecule file (what a NOINT run does), inside
// the module frame.  Input: the deck.
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/teskaro/driver.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("teskaro");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::stringbuf deck(std::string(in.part(true)), std::ios::in);
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  static const frame::MODULE_FRAME desc{
      "TESKARO", "05 DIC 2022 - 11:13", 3500, 800, frame::RealSplit::One, {}, 12, {}};
  // Smaller areas than the defaults (3500K and 800K words), ample for the
  // symmetry stage of a deck that fits in an input; clearing the default
  // areas took most of the time of each input.
  char name[] = "TESKARO", optr[] = "-memr", sizer[] = "256", opti[] = "-memi", sizei[] = "800";
  char* argv[] = {name, optr, sizer, opti, sizei, nullptr};
  try {
    frame::run(desc, 5, argv, teskaro::TESKARO_MOLECULE);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
