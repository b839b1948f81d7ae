// VINDRAL's readers inside its frame: the title and keyword lines, fort.3
// (header, centres, the symmetry section passed over, the orbital counts and
// the selection record), fort.11, the operator scan and the operators of
// fort.20, the counts, records and tail of fort.30, then the whole singlet
// road on what was read, with the R switch raised to 2 so that the
// hyperpolarizability step reads fort.22's first blocks (the part given, or
// what GETC1 wrote).  Input: fort.3, fort.11, fort.20, fort.30 and fort.22
// as container parts, then the deck.
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/vindral/vindral.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("vindral");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  for (const char* f : {"fort.3", "fort.11", "fort.20", "fort.30", "fort.22"}) fuzz::put_file(f, in.part(false));
  vindral::OPTIONS_HOOK = [](vindral::OPTIONS& o) {
    if (o.SW[vindral::R] > 0) o.SW[vindral::R] = 2;
  };
  const std::string_view deck = in.part(true);
  std::stringbuf buf(std::string(deck), std::ios::in);
  std::streambuf* old = std::cin.rdbuf(&buf);
  std::cin.clear();
  // Three areas of 64K words: clearing the default areas would take most of
  // the time of each input.
  char name[] = "VINDRAL", opt[] = "-memr", words[] = "192";
  char* argv[] = {name, opt, words, nullptr};
  try {
    frame::run(vindral::VINDRAL_FRAME(), 3, argv, vindral::VINDRAL_DRV);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
