// SAVRETH's readers: the deck (title, options, run line, limit lines, the
// file-name line and the selection lines), the log file as the orbital
// analysis reads it, and fort.3, fort.11, fort.23 and fort.28 as the header
// pass, READ_BASIS, READ_OCC_MOS and READ_FIRST_ORDER read them.  The grid
// itself is not computed.  Input: the deck, the log ("run.log"), then the
// four unit files, as container parts.  INTEGRA and the stagnation graph
// run too when the deck keeps them small (a hundred integrand calls, a
// few Newton starts), so fuzzed coefficients reach their integrand and
// Newton passes.
#include "fuzz/current_fuzz.h"
#include "modules/frame/frame.h"
#include "modules/savreth/savreth.h"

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
  const savreth::Settings& s = st.s;
  const bool integra = s.IRET >= 1 && s.IRET <= 18 && s.MAXPTS <= 100;
  const bool graph = s.IRET == 21 && double(s.NPTS[0]) * s.NPTS[1] * s.NPTS[2] <= 8.0;
  if ((s.IRET < 19 || s.IRET > 20) && !integra && !graph) return;
  savreth::SAVRETH_LAYOUT(st, fr);
  savreth::Wave& w = st.w;
  savreth::READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, st.m.NATOM,
                      w.NBLOCKS, *st.u3);
  savreth::READ_OCC_MOS(st);
  savreth::READ_FIRST_ORDER(w.CL, w.CP, *st.u23, *st.u28, w.NBASIS, w.NOCC);
  savreth::ORBITAL_SELECTION(st);
  if (!integra && !graph) return;
  st.NSEL = savreth::ORBITAL_ROWS(savreth::Orbitals{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()},
                                  w.NBASIS, st.ROWS);
  if (integra) savreth::INTEGRA(st, w.FREE);
  else savreth::STAGNATION_GRAPH(st, w.FREE, "fort.53");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::run_current_module(data, size, "SAVRETH", savreth::SAVRETH_FRAME(), readers);
}
