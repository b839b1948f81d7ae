// NORVATH whole, inside the module frame: the deck (title, keyword and
// frozen-orbital lines), fort.3's counts, fort.11 as it reads it, and with
// RESTART or SECONDA unit 26 and the semi-transformed file.  Input: the
// deck, fort.3, fort.11, fort.4, fort.26 and fort.25 as container parts
// (an empty part: no such file).
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/norvath/norvath.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("norvath");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::stringbuf deck(std::string(in.part(false)), std::ios::in);
  fuzz::put_file("fort.3", in.part(false), true);
  fuzz::put_file("fort.11", in.part(false), true);
  fuzz::put_file("fort.4", in.part(false), true);
  fuzz::put_file("fort.26", in.part(false), true);
  fuzz::put_file("fort.25", in.part(true), true);
  unlink("fort.24");
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  // Small areas: clearing the default ones would take most of each input.
  char name[] = "NORVATH", optr[] = "-memr", sizer[] = "64", opti[] = "-memi", sizei[] = "64";
  char* argv[] = {name, optr, sizer, opti, sizei, nullptr};
  try {
    frame::run(norvath::NORVATH_FRAME(), 5, argv, norvath::NORVATH_DRV);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
