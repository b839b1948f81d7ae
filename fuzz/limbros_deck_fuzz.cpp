// LIMBROS's deck: the title and the keyword lines, their checks, the echo
// and the method.  Input: standard input.
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/limbros/limbros.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("limbros_deck");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::stringbuf deck(std::string(in.part(true)), std::ios::in);
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  try {
    limbros::SETTINGS o;
    limbros::LIMBROS_DECK(o);
    const int on = int(o.STA) + int(o.UCHF) + int(o.TDA) + int(o.RPA);
    if (on != 1 || o.NPRINT < 0 || !(o.SOGLIA > 0.0) || o.GELATO.size() > size_t(limbros::MAXGEL)) __builtin_trap();
    for (int g : o.GELATO)
      if (g < 1) __builtin_trap();
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
