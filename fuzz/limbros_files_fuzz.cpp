// LIMBROS whole, inside the module frame, on a run's files: fort.3 with its
// symmetry section, orbital-count and orbital-selection records, fort.11
// and fort.24, as the option reader, the driver and the matrix build take
// them.  Input: the deck, fort.3, fort.11 and fort.24 as container parts.
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/limbros/limbros.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("limbros_files");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::stringbuf deck(std::string(in.part(false)), std::ios::in);
  fuzz::put_file("fort.3", in.part(false), true);
  fuzz::put_file("fort.11", in.part(false), true);
  fuzz::put_file("fort.24", in.part(true), true);
  unlink("fort.29");
  unlink("fort.30");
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
