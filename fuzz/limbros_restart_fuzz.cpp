// LIMBROS with RESTART: unit 29 and fort.30 as the restart reads them,
// beside the files of a run.  Input: fort.29, fort.30, the deck, fort.3,
// fort.11 and fort.24 as container parts (an empty part: no such file).
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/limbros/limbros.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("limbros_restart");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::put_file("fort.29", in.part(false), true);
  fuzz::put_file("fort.30", in.part(false), true);
  std::stringbuf deck(std::string(in.part(false)), std::ios::in);
  fuzz::put_file("fort.3", in.part(false), true);
  fuzz::put_file("fort.11", in.part(false), true);
  fuzz::put_file("fort.24", in.part(true), true);
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  // Small areas: clearing the default ones would take most of each input.
  char name[] = "LIMBROS", optr[] = "-memr", sizer[] = "96", opti[] = "-memi", sizei[] = "16";
  char* argv[] = {name, optr, sizer, opti, sizei, nullptr};
  try {
    frame::run(limbros::LIMBROS_FRAME(), 5, argv, limbros::LIMBROS_DRV);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
