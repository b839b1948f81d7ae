// SAVRETH's readers: the deck (title, options, run line, limit lines, the
// file-name line and the selection lines), the log file as the orbital
// analysis reads it, and fort.3, fort.11, fort.23 and fort.28 as the header
// pass, READ_BASIS, READ_OCC_MOS and READ_FIRST_ORDER read them.  The grid
// itself is not computed.  Input: the deck, the log ("run.log"), then the
// four unit files, as container parts.
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "modules/savreth/savreth.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("savreth");
  return 0;
}

namespace {

void readers(frame::Frame& fr) {
  savreth::SSTATE st;
  st.u3 = &fr.unit(3);
  st.u11 = &fr.unit(11);
  st.u23 = &fr.unit(23);
  st.u28 = &fr.unit(28);
  savreth::SAVRETH_INPUT(st);
  if (st.s.IRET < 19 || st.s.IRET > 20) return;
  savreth::SAVRETH_LAYOUT(st, fr);
  savreth::Wave& w = st.w;
  savreth::READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, st.m.NATOM,
                      w.NBLOCKS, *st.u3);
  savreth::READ_OCC_MOS(st);
  savreth::READ_FIRST_ORDER(w.CL, w.CP, *st.u23, *st.u28, w.NBASIS, w.NOCC);
  savreth::ORBITAL_SELECTION(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::stringbuf deck(std::string(in.part(false)), std::ios::in);
  fuzz::put_file("run.log", in.part(false));
  fuzz::put_file("fort.3", in.part(false));
  fuzz::put_file("fort.11", in.part(false));
  fuzz::put_file("fort.23", in.part(false));
  fuzz::put_file("fort.28", in.part(true));
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  char name[] = "SAVRETH", optr[] = "-memr", sizer[] = "64", opti[] = "-memi", sizei[] = "8";
  char* argv[] = {name, optr, sizer, opti, sizei, nullptr};
  try {
    frame::run(savreth::SAVRETH_FRAME(), 5, argv, readers);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}
