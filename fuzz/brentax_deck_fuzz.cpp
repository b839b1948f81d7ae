// BRENTAX's input stage inside the module frame: the title and keyword
// lines, the counts of fort.3, the layout, the operator names and their
// lookup in fort.20, the symmetry section, the check of the integral file
// and the orbitals of fort.11 (BRENTAX_OPZ).  Input: fort.3, fort.4,
// fort.11 and fort.20 as container parts, then the deck.
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/brentax/brentax.h"
#include "modules/frame/frame.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("brentax_deck");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  for (const char* f : {"fort.3", "fort.4", "fort.11", "fort.20"}) fuzz::put_file(f, in.part(false));
  const std::string_view deck = in.part(true);
  std::stringbuf buf(std::string(deck), std::ios::in);
  std::streambuf* old = std::cin.rdbuf(&buf);
  std::cin.clear();
  // A real area of 256K words instead of the default: clearing the default
  // area would take most of the time of each input.
  char name[] = "BRENTAX", opt[] = "-memr", words[] = "256";
  char* argv[] = {name, opt, words, nullptr};
  // The program's frame with the units of the input stage alone: the
  // scratch units of the iterations would only cost time here.
  static const frame::MODULE_FRAME desc{brentax::NAME_, brentax::VERSION, 5500, 300, frame::RealSplit::One, {}, 12,
                                        {{3, true, frame::AtEnd::Keep, false},
                                         {11, true, frame::AtEnd::Keep, false},
                                         {20, true, frame::AtEnd::Keep, false},
                                         {26, false, frame::AtEnd::Delete, true}}};
  try {
    frame::run(desc, 3, argv, [](frame::Frame& fr) {
      brentax::BSTATE& b = brentax::STATE();
      b = brentax::BSTATE{};
      for (auto [u, p] : {std::pair{3, &b.u3}, {11, &b.u11}, {20, &b.u20}, {26, &b.u26}}) *p = &fr.unit(u);
      brentax::BRENTAX_OPZ(fr, b);
    });
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
