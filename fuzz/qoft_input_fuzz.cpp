// QOFT's keyword input (the option lines, the INTEGRA line, the region lines
// and the orbital list) on a small loaded molecule; the molecule's files
// have the loader's own target.  Input: the deck.
#include <sstream>
#include <string>

#include "analysis/data/vespilo.h"
#include "fuzz/fuzz_support.h"
#include "programs/qoft/qoft.h"
#include "programs/qoft/tests/small_molecule.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("qoft_input");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  static const bool written = [] {
    qoft_test::write_small_molecule(21);
    return true;
  }();
  (void)written;
  std::istringstream deck{std::string(in.part(true))};
  try {
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
    data::carica();
    qoft::QoftSettings s;
    int ndim = 0;
    qoft::QOFT_INPUT(s, ndim, deck);
  } catch (const rt::Stop&) {
  }
  return 0;
}
