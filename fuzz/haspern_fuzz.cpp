// HASPERN's readers: the deck (title, options, grid line, limit lines, the
// file-name line and the selection lines), the log file as the selection
// reads it, and fort.3, fort.11, fort.23 and fort.28 as the header pass,
// READ_BASIS, READ_MO_OV and F1_QUOTIENTS read them.  The grid itself is
// not computed.  Input: the deck, the log ("run.log"), then the four unit
// files, as container parts.
#include "fuzz/current_fuzz.h"
#include "modules/frame/frame.h"
#include "modules/haspern/haspern.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("haspern");
  return 0;
}

namespace {

void readers(frame::Frame& fr) {
  haspern::Settings s;
  haspern::HASPERN_INPUT(s);
  savreth::Molecule m;
  frame::MOLSYM sym;
  rt::UnitFile& u3 = fr.unit(3);
  savreth::READ_HEADER(u3, m, &sym);
  const haspern::Layout l = haspern::HASPERN_LAYOUT(m.NPRIM, m.NBASIS, m.NOCC, m.NMOTOT - m.NOCC, m.NBLOCKS);
  haspern::HASPERN_LAYOUT(l);
  haspern::Wave w = haspern::wave_of(l, m, fr.real(), fr.integer());
  savreth::READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, m.NATOM,
                      w.NBLOCKS, u3);
  haspern::READ_MO_OV(w, m, fr.unit(11));
  haspern::F1_QUOTIENTS(w, w.LQ, fr.unit(23));
  haspern::F1_QUOTIENTS(w, w.PQ, fr.unit(28));
  haspern::SELECTION(s, m, w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_current_module(data, size, "HASPERN", haspern::HASPERN_FRAME(), readers);
}
