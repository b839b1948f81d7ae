// SAVRETH's frame and driver: input, molecule summary, layout, wavefunction,
// orbital selection, fort.52, then the grid the run line asks for.
#include <filesystem>
#include <memory>

#include "modules/savreth/savreth.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::savreth {

namespace {

using frame::out;

// Prints the counts from the molecule header, so it must come after SAVRETH_INPUT.
void summary(const Molecule& m) {
  auto line = [](const char* label, int v) { out(std::string(label) + rt::fmt_i(v, 5) + "\n"); };
  line(" NO. DI ATOMI......................", m.NATOM);
  line(" NO. DI GAUSSIANE PRIMITIVE........", m.NPRIM);
  line(" NO. DI FUNZIONI DI BASE...........", m.NBASIS);
  line(" NO. ORBITALI MOLECOLARI...........", m.NMOTOT);
  line(" NO. ORBITALI OCCUPATI.............", m.NOCC);
  out(" GRUPPO DI SIMMETRIA PUNTUALE......  " + rt::fmt_a(m.GROUP, 4) + "\n");
  line(" ORDINE DEL GRUPPO DI SIMMETRIA....", m.NSYMOP);
  line(" NO. BLOCCHI DI SIMMETRIA..........", m.NBLOCKS);
  out("\n");
}

}  // namespace

// The description is built once, on the first call, and the returned reference stays valid for the
// rest of the program.
const frame::MODULE_FRAME& SAVRETH_FRAME() {
  using frame::AtEnd;
  // fort.50 to fort.53 are opened by the driver once its input is checked.
  static const frame::MODULE_FRAME desc{NAME_,
                                        VERSION,
                                        100,
                                        5,
                                        frame::RealSplit::One,
                                        {},
                                        12,
                                        {{3, true, AtEnd::Keep, false},
                                         {11, true, AtEnd::Keep, false},
                                         {23, true, AtEnd::Keep, false},
                                         {28, true, AtEnd::Keep, false}}};
  return desc;
}

void SAVRETH_DRV(frame::Frame& fr) {
  auto st = std::make_unique<SSTATE>();
  st->u3 = &fr.unit(3);
  st->u11 = &fr.unit(11);
  st->u23 = &fr.unit(23);
  st->u28 = &fr.unit(28);
  // Runs before the output units are opened, because the run code it sets decides which of them
  // are kept.
  SAVRETH_INPUT(*st);
  const Settings& s = st->s;
  using frame::AtEnd;
  rt::ProtectedPath p50;
  rt::ProtectedPath p53;
  // The writer gets a temporary path, and commit() follows only after it has returned, so a run
  // that stops midway does not reach the commit.
  if (s.IRET == 19) p50 = rt::ProtectedPath("fort.50");
  if (s.IRET == 21) p53 = rt::ProtectedPath("fort.53");
  // Kept only when the density grid is the result; in other runs the unit is opened too but
  // deleted at the end.
  rt::UnitFile& u51 = fr.open_unit({51, false, s.IRET == 20 ? AtEnd::Keep : AtEnd::Delete, false});
  rt::UnitFile& u52 = fr.open_unit({52, false, s.PZFLAG ? AtEnd::Keep : AtEnd::Delete, false});
  // The graph run is left out because there fort.53 is written through p53 instead.
  if (s.IRET != 21) fr.open_unit({53, false, AtEnd::Delete, false});

  summary(st->m);
  SAVRETH_LAYOUT(*st, fr);
  Wave& w = st->w;
  READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, st->m.NATOM, w.NBLOCKS,
             *st->u3);
  READ_OCC_MOS(*st);
  READ_FIRST_ORDER(w.CL, w.CP, *st->u23, *st->u28, w.NBASIS, w.NOCC);
  ORBITAL_SELECTION(*st);
  // Must follow ORBITAL_SELECTION, since the rows are packed by MOSEL and have to be rebuilt if it
  // changes.
  st->NSEL = ORBITAL_ROWS(Orbitals{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()}, w.NBASIS, st->ROWS);
  if (s.PZFLAG) INIT52(*st, *st->u3, u52);
  // Codes 1 to 18 are integrals, 19 the current grid, 20 the density grid and 21 the stagnation
  // graph. The read of the run line lets no other code through.
  if (s.IRET <= 18) {
    // A nonzero result marks the exit status but does not stop the run here.
    if (INTEGRA(*st, st->w.FREE) != 0) fr.set_exit_status(1);
  } else if (s.IRET == 21) {
    STAGNATION_GRAPH(*st, st->w.FREE, p53.temp_path());
    p53.commit();
  } else if (s.IRET == 19) {
    JDR(*st, p50.temp_path());
    p50.commit();
  } else {
    DENSITY_GRID(*st, u51);
    std::error_code ec;
    // The error_code form does not throw if the removal fails, and the result is ignored.
    std::filesystem::remove("fort.50", ec);
  }
}

}  // namespace karvo::savreth
