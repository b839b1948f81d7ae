#include "modules/teskaro/driver.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/teskaro/centres.h"
#include "modules/teskaro/intdrv.h"
#include "runtime/format.h"

namespace karvo::teskaro {

TESKARO_SETTINGS SETTINGS;
TESKARO_STATE STATE;

namespace {

using frame::out;

frame::LineReader& rd() { return frame::reader_a(); }

[[noreturn]] void with_line(const std::string& msg) {
  out("\n " + msg + "\n " + rd().LINE + "\n");
  frame::ARRESTO();
}

// The option lines, up to the first line without fields (or the end of the
// input, which closes them as well).
void read_options(TESKARO_SETTINGS& s) {
  frame::LineReader& r = rd();
  int ieof = 0;
  r.LEGLIN(0, ieof, 1);
  while (ieof == 0 && r.NFIELDS > 0) {
    for (int k = 1; k <= r.NFIELDS; ++k) {
      const std::string_view f = r.field(k);
      double v = 0.0;
      int iv = 0;
      // The value field is taken by its keyword and not compared again.
      auto value = [&] {
        if (k == r.NFIELDS) with_line("MANCA CAMPO NUMERICO IN OPZIONI DI I/O:");
        r.CALCRPN(r.FIELD_START[k + 1], r.FIELD_END[k + 1], v, iv);
        ++k;
      };
      if (f == "NOBSSORT") {
        s.ISORT = 0;
      } else if (f == "ANGSTR") {
        s.ANGSTR = -1;
      } else if (f == "BIFILES") {
        value();
        s.BIFILES = iv;
        if (iv <= 0 || iv >= 40) {
          out("\n");
          rt::lprint(r.LINE);
          rt::lprint(".NOT. 0<BIFILES<40");
          frame::ARRESTO();
        }
      } else if (f == "CARATTERI") {
        s.CARATTERI = 1;
      } else if (f == "STAMPASAO") {
        s.STAMPASAO = 1;
      } else if (f == "MAXREC") {
        value();
        s.MAXREC = iv;
      } else if (f == "RESTART") {
        value();
        s.RESTART = iv;
      } else if (f == "NOINT") {
        s.NOINT = 1;
      } else if (f == "CUTOFF") {
        value();
        if (v < 0.0) with_line("CUTOFF DEVE ESSERE POSITIVO:");
        s.CUTOFF = v;
      } else if (f == "EPSINP") {
        value();
        if (v < 0.0) with_line("EPSINP DEVE ESSERE POSITIVO:");
        s.EPSINP = v;
      } else if (f == "SCALE") {
        value();
        s.SCALE = v;
      } else {
        frame::NOT_A_KEYWORD(r, k);
      }
    }
    r.LEGLIN(0, ieof, 1);
  }
  if (s.MAXREC < 0) s.MAXREC = 2000000000;
  if (s.RESTART <= 0) s.RESTART = 0;
  if (s.CUTOFF == 0.0) s.CUTOFF = 1e-16;
  if (s.SCALE == 0.0) s.SCALE = 1e5;
  s.CUTCON = s.CUTOFF * s.SCALE;
  if (s.RESTART > s.MAXREC) with_line("INCONSISTENZE DI RESTART:");
  s.RECLEN = 4096;
}

void print_settings(const TESKARO_SETTINGS& s) {
  out("\n RECORD INIZIALE INTEGRALI BIELETTRONICI =" + rt::fmt_i(s.RESTART, 11) + "\n");
  out(" RECORD FINALE   INTEGRALI BIELETTRONICI =" + rt::fmt_i(s.MAXREC, 11) + "\n");
  out(" CUTOFF INTEGRALI BIELETTRONICI SU PRIMITIVE " + rt::fmt_e(s.CUTOFF, 8, 2) + "\n");
  out(" CUTOFF INTEGRALI BIELETTRONICI SU CONTRATTE " + rt::fmt_e(s.CUTCON, 8, 2) + "\n");
  if (s.CARATTERI > 0) out(" STAMPA TAVOLA DEI CARATTERI DEI GENERATORI\n");
  if (s.STAMPASAO > 0) out(" STAMPA ORBITALI DI SIMMETRIA\n");
  if (s.NOINT > 0) out(" NON CALCOLA NESSUN INTEGRALE\n");
  out(" NO. FILES INTEGRALI BIELETTRONICI =" + rt::fmt_i(s.BIFILES, 3) + "\n");
  if (s.ANGSTR != 0) out(" COORDINATE IN ANGSTROM\n");
  if (s.ISORT == 0) out(" NON ORDINA IL SET DI BASE\n");
  out(" CRITERIO RICONOSCIMENTO CENTI ATOMICI UNICI =" + rt::fmt_e(s.EPSINP, 8, 2) + "\n");
}

std::string group_line() {
  frame::LineReader& r = rd();
  r.LEGLIN("LINEA DEL GRUPPO DI SIMMETRIA");
  if (r.NFIELDS != 1) {
    out("\n NOME GRUPPO DI SIMMETRIA\n " + r.LINE + "\n NO. CAMPI <> 1\n");
    frame::ARRESTO();
  }
  if (r.field(1).size() > 4) with_line("LUNGHEZZA NOME GRUPPO DI SIMMETRIA > 4:");
  std::string name(r.field(1));
  name.resize(4, ' ');
  return name;
}

// The INTEGRAL_FILE pieces: fort.4, or fort.61 to fort.(60 + BIFILES).  A
// restart reads what an earlier run wrote, so the pieces must exist; it only
// goes on after their records, so they are extended in place rather than
// copied (a failed restart cuts them back).
void open_integral_files(frame::Frame& fr, TESKARO_SETTINGS& s) {
  const bool old = s.RESTART > 0 && s.NOINT <= 0;
  const frame::UnitSpec piece{.must_exist = old, .extend_in_place = old};
  if (s.BIFILES == 1) {
    frame::UnitSpec u = piece;
    u.unit = 4;
    fr.open_unit(u);
    s.INTUNIT = 4;
    return;
  }
  for (int k = 1; k <= s.BIFILES; ++k) {
    frame::UnitSpec u = piece;
    u.unit = 60 + k;
    fr.open_unit(u);
  }
  s.INTUNIT = 61;
}

// Where stage LISTA2 lays the image tables: BFMAP from the former ICEN on,
// NOPS columns of NBASIS, then ATMAP.  FORM fills them, INTDRV reads them.
constexpr int64_t BFMAP_AT = 14 * int64_t(MAXBAS) + 1;
int64_t atmap_offset(int64_t nb, int64_t nops) { return BFMAP_AT + nops * nb; }

}  // namespace

void TESKARO_MOLECULE(frame::Frame& fr) {
  frame::LineReader& r = rd();
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n " + r.LINE + "\n");

  TESKARO_SETTINGS& s = SETTINGS;
  s = TESKARO_SETTINGS{};
  read_options(s);
  print_settings(s);

  const std::string name = group_line();
  std::span<double> rarea = fr.real();
  std::span<int32_t> iarea = fr.integer();
  TESKARO_STATE& st = STATE;
  st = TESKARO_STATE{};
  POINT_GROUP& pg = st.pg;
  setup_point_group(rarea, pg, 1, name, s.CARATTERI);

  // Stage LISTA1: the operation matrices, then XC, YC, ZC, PRIM, CHARGE;
  // MULT, BFREC, the six basis arrays and NBOND.
  const int64_t R1 = pg.next_free();
  const int64_t prim_at = R1 + 3 * int64_t(MAXCEN);
  frame::MEMCHK("LISTA1", R1 + 4 * int64_t(MAXCEN) + 5 * int64_t(MAXPRIM),
                20 * int64_t(MAXBAS) + MAXCEN + 1);
  auto rw = [&](int64_t word) { return rarea.data() + (word - 1); };
  auto iw = [&](int64_t word) { return iarea.data() + (word - 1); };
  CentreTables cen;
  cen.XC = {rw(R1)};
  cen.YC = {rw(R1 + MAXCEN)};
  cen.ZC = {rw(R1 + 2 * int64_t(MAXCEN))};
  cen.CHARGE = {rw(prim_at + 5 * int64_t(MAXPRIM))};
  cen.NBOND = {iw(20 * int64_t(MAXBAS) + 1)};
  BasisTables bas;
  bas.PRIM = {rw(prim_at), MAXPRIM};
  bas.ICEN = {iw(14 * int64_t(MAXBAS) + 1)};
  bas.ITYP = {iw(15 * int64_t(MAXBAS) + 1)};
  bas.IFIRST = {iw(16 * int64_t(MAXBAS) + 1)};
  bas.ILAST = {iw(17 * int64_t(MAXBAS) + 1)};
  bas.NPRIMF = {iw(18 * int64_t(MAXBAS) + 1)};
  bas.ISHELL = {iw(19 * int64_t(MAXBAS) + 1)};
  CenbasIn in;
  in.group_name = pg.GROUP_NAME;
  in.NOPS = pg.NOPS;
  in.OPMAT = pg.opmat(1);
  in.EPSINP = s.EPSINP;
  in.angstrom = s.ANGSTR != 0;
  in.sort = s.ISORT != 0;
  in.noint = s.NOINT > 0;
  CenbasOut cb;
  cb.MULT = {iw(1)};
  cb.BFREC = {iw(MAXBAS + 1), 13};
  // The molecule file is opened only now, with the title, the options and
  // the group read: a mistyped option line never empties an earlier fort.3.
  rt::UnitFile& mol = fr.open_unit({3, false, frame::AtEnd::Keep, false});
  CENBAS(in, cen, bas, cb, mol);
  st.NATOM = cen.NATOM;
  st.NBASIS = bas.NBASIS;
  st.NPRIM = bas.NPRIM;
  st.NCOMPACT = cb.NCOMPACT;

  // Stage LISTA2: the symmetry-orbital matrix where PRIM was, then 50
  // NBASIS words of scratch; from the former ICEN on BFMAP, ATMAP (as long
  // as NATOM or NBASIS, whichever is larger) and three arrays of NBASIS.
  const int64_t nb = bas.NBASIS, nops = pg.NOPS;
  const int64_t bfmap_at = BFMAP_AT;
  const int64_t atmap_at = atmap_offset(nb, nops);
  const int64_t arrays_at = atmap_at + nops * std::max<int64_t>(cen.NATOM, nb);
  frame::MEMCHK("LISTA2", prim_at + nb * nb + 50 * nb, arrays_at + 3 * nb);
  FormArgs fa;
  fa.pg = &pg;
  fa.cen = &cen;
  fa.NBASIS = bas.NBASIS;
  fa.NCOMPACT = cb.NCOMPACT;
  fa.MULT = cb.MULT;
  fa.BFREC = cb.BFREC;
  fa.BFMAP = {iw(bfmap_at), std::max<int64_t>(nb, 1)};
  fa.ATMAP = {iw(atmap_at), std::max<int64_t>(cen.NATOM, 1)};
  fa.SAOMAT = {rw(prim_at), std::max<int64_t>(nb, 1)};
  fa.W = rw(prim_at + nb * nb);
  fa.ICLASS = {iw(arrays_at)};
  fa.SAOPART = {iw(arrays_at + nb)};
  fa.ISCR = {iw(arrays_at + 2 * nb)};
  fa.iarea = iarea;
  fa.rarea = rarea;
  fa.stampasao = s.STAMPASAO > 0;
  FORM(fa, mol, st.form);

  open_integral_files(fr, s);
}

void TESKARO_DRV(frame::Frame& fr) {
  TESKARO_MOLECULE(fr);
  if (SETTINGS.NOINT > 0) return;
  TESKARO_STATE& st = STATE;
  const int64_t nb = st.NBASIS, nops = st.pg.NOPS;
  // The image tables where LISTA2 laid them out.
  const int64_t bfmap_at = BFMAP_AT;
  const int64_t atmap_at = atmap_offset(nb, nops);
  IntdrvArgs ia;
  ia.NBASIS = st.NBASIS;
  ia.NOPS = st.pg.NOPS;
  ia.NATOM = st.NATOM;
  ia.NPRIM = st.NPRIM;
  ia.bfmap_at = bfmap_at;
  ia.repmap_at = atmap_at;
  // The five basis tables right after the two image tables; what lay there
  // (FORM's scratch, the combination tables) is read before they are filled.
  ia.basis_at = atmap_at + nops * nb;
  ia.comb = &st.form.comb;
  INTDRV(fr, ia);
}

}  // namespace karvo::teskaro
