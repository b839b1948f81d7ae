// HASPERN's frame and driver: input, molecule summary, layout, basis,
// orbitals and quotients, selection, then the grid.
#include <memory>

#include "modules/haspern/haspern.h"
#include "runtime/format.h"
#include "runtime/protect.h"

namespace karvo::haspern {

namespace {

using frame::out;

// Each line goes through one local helper, except the group name, which is text and needs its own
// format. The virtual count is derived as NMOTOT - NOCC, the same difference the driver passes to
// HASPERN_LAYOUT.
void summary(const savreth::Molecule& m) {
  auto line = [](const char* label, int v) { out(std::string(label) + rt::fmt_i(v, 5) + "\n"); };
  line(" NO. DI ATOMI.......................", m.NATOM);
  line(" NO. DI GAUSSIANE PRIMITIVE.........", m.NPRIM);
  line(" NO. DI FUNZIONI DI BASE............", m.NBASIS);
  line(" NO. ORBITALI MOLECOLARI OCCUPATI...", m.NOCC);
  line(" NO. ORBITALI MOLECOLARI VIRTUALI...", m.NMOTOT - m.NOCC);
  out(" GRUPPO DI SIMMETRIA PUNTUALE.......  " + rt::fmt_a(m.GROUP, 4) + "\n");
  line(" ORDINE DEL GRUPPO DI SIMMETRIA.....", m.NSYMOP);
  line(" NO. BLOCCHI DI SIMMETRIA...........", m.NBLOCKS);
  out("\n");
}

// The spans in w point into the frame's work areas, so State does not own that memory and w must
// not outlive them.
struct State {
  Settings s;
  savreth::Molecule m;
  frame::MOLSYM sym;
  Layout lay;
  Wave w;
};

}  // namespace

const frame::MODULE_FRAME& HASPERN_FRAME() {
  using frame::AtEnd;
  // fort.50 to fort.53 are opened by the driver once its input is checked.
  static const frame::MODULE_FRAME desc{NAME_,
                                        VERSION,
                                        300,
                                        5,
                                        frame::RealSplit::One,
                                        {},
                                        12,
                                        {{3, true, AtEnd::Keep, false},
                                         {11, true, AtEnd::Keep, false},
                                         {23, true, AtEnd::Keep, false},
                                         {28, true, AtEnd::Keep, false}}};
  // The descriptor is a function-local static, so the returned reference stays valid after the
  // call.
  return desc;
}

void HASPERN_DRV(frame::Frame& fr) {
  auto st = std::make_unique<State>();
  // The whole deck is read before an output unit is opened, so a bad keyword stops the run with
  // the files of an earlier run untouched.
  HASPERN_INPUT(st->s);

  using frame::AtEnd;
  // The grid is written to a temporary path and takes the name fort.50 only at commit().
  rt::ProtectedPath p50("fort.50");
  fr.open_unit({51, false, AtEnd::Delete, true});
  rt::UnitFile& u52 = fr.open_unit({52, false, AtEnd::Delete, true});
  fr.open_unit({53, false, AtEnd::Delete, true});

  rt::UnitFile& u3 = fr.unit(3);
  u3.rewind();
  // READ_HEADER leaves unit 3 where READ_BASIS goes on below, so nothing may rewind or read it in
  // between.
  savreth::READ_HEADER(u3, st->m, &st->sym);
  savreth::Molecule& m = st->m;
  summary(m);
  st->lay = HASPERN_LAYOUT(m.NPRIM, m.NBASIS, m.NOCC, m.NMOTOT - m.NOCC, m.NBLOCKS);
  // This overload only checks the sizes. It must come before wave_of lays spans over the areas.
  HASPERN_LAYOUT(st->lay);
  st->w = wave_of(st->lay, m, fr.real(), fr.integer());
  Wave& w = st->w;
  savreth::READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, m.NATOM,
                      w.NBLOCKS, u3);
  READ_MO_OV(w, m, fr.unit(11));
  // The quotients need the coefficients and energies that READ_MO_OV has just stored.
  F1_QUOTIENTS(w, w.LQ, fr.unit(23));
  F1_QUOTIENTS(w, w.PQ, fr.unit(28));
  // SELECTION sets INCL, which JDR reads for its listing and its pairs.
  SELECTION(st->s, m, w);
  JDR(st->s, m, st->sym, w, p50.temp_path(), u52);
  p50.commit();
}

}  // namespace karvo::haspern
