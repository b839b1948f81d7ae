/*
 * Turns the input deck, the counts on fort.3 and the orbitals on fort.11 into the STATE that both
 * half-transformations work from, then runs those passes. Deck lines are consumed in sequence:
 * title, keywords up to an empty line, then frozen orbitals, so the calls in NORVATH_OPZ cannot be
 * reordered freely. The fort.3 counts come first because array sizes, the memory layout and the
 * later range checks depend on them. Bad input stops the run through ARRESTO instead of returning
 * an error. The driver resets the restart record between the passes, since both use the same one.
 */
#include <algorithm>
#include <cmath>

#include "modules/frame/keyword_lines.h"
#include "modules/frame/finite.h"
#include "modules/frame/linea.h"
#include "modules/frame/mofile.h"
#include "modules/frame/onelabels.h"
#include "modules/norvath/norvath.h"
#include "runtime/format.h"

namespace karvo::norvath {

namespace {

using frame::out;
frame::LineReader& rd() { return frame::reader_b(); }

// Strips trailing blanks only; a string of nothing but blanks gives an empty string instead of
// passing npos on to substr.
std::string trimmed(const std::string& s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

[[noreturn]] void with_line(const std::string& msg) {
  out("\n " + msg + "\n " + trimmed(rd().LINE) + "\n");
  frame::ARRESTO();
}

[[noreturn]] void bad_file(const rt::UnitFile& u, const std::string& what) {
  frame::ARRESTO(what + " (FILE " + u.name() + ")");
}

// Steps 3 to 5: the counts of fort.3, the summary, the group check.
void read_counts(STATE& st) {
  COUNTS& c = st.CNT;
  rt::UnitFile& u = *st.u3;
  frame::MOLHEAD h;
  frame::READ_MOLHEAD(u, h);
  c.GROUP = h.GROUP_NAME;
  c.NOPS = h.NOPS;
  c.NATOM = h.NATOM;
  c.NBASIS = h.NBASIS;
  c.NPRIM = h.NPRIM;
  if (c.NATOM < 1 || c.NBASIS < 1 || c.NPRIM < 1 || c.NOPS < 1 || c.NOPS > frame::ONE_MAXIMAGES)
    bad_file(u, "CONTEGGI DELL'INTESTAZIONE NON VALIDI");
  // Counts the records consumed so far, starting with the header. With 3 atoms, 10 primitives and
  // 7 basis functions the first skip is 3+10+7+6+7 = 33, so nrec is 34; the two records read next
  // make it 36. With 4 representations the second skip is 1+4+7+1 = 13, and the orbital-count
  // record is number 50. NORVATH_OPZ later skips that many records to find where the selection
  // record goes, so each read or skip here must be counted.
  int64_t nrec = 1;
  const int64_t skip = int64_t(c.NATOM) + c.NPRIM + c.NBASIS + 6 + c.NBASIS;
  for (int64_t k = 0; k < skip; ++k) u.skip(1);
  nrec += skip;
  rt::RecordReader r = u.read();
  ++nrec;
  if (r.size() < 16) bad_file(u, "RECORD DELLE COMBINAZIONI TROPPO CORTO");
  if (r.i4() != 0) {
    out("\n ERRORI IN COPIA:\n COMBINAZIONI LINEARI NON PREVISTE PER GRUPPI ABELIANI.\n");
    frame::ARRESTO();
  }
  r = u.read();
  ++nrec;
  c.NIRREP = r.i4();
  // Must come before skip2, which uses this value as a number of records to pass over.
  if (c.NIRREP < 1 || c.NIRREP > 36) bad_file(u, "NO. DI RAPPRESENTAZIONI IRRIDUCIBILI NON VALIDO");
  const int64_t skip2 = 1 + int64_t(c.NIRREP) + c.NBASIS + 1;
  for (int64_t k = 0; k < skip2; ++k) u.skip(1);
  nrec += skip2;
  r = u.read();
  ++nrec;
  if (r.size() < 12) bad_file(u, "RECORD DEL NUMERO DI ORBITALI TROPPO CORTO");
  c.NMO = r.i4();
  c.NOCC = r.i4();
  c.NSYMREC = r.i4();
  c.records_before = nrec;

  std::string s = "\n";
  s += " GRUPPO DI SIMMETRIA..............................." + c.GROUP + "\n";
  s += " N.OPERAZIONI DI SIMMETRIA........................." + rt::fmt_i(c.NOPS, 5) + "\n";
  s += " N.ORBITALI ATOMICI DI BASE........................" + rt::fmt_i(c.NBASIS, 5) + "\n";
  s += " N.ORBITALI MOLECOLARI............................." + rt::fmt_i(c.NMO, 5) + "\n";
  s += " N.ORBITALI MOLECOLARI OCCUPATI...................." + rt::fmt_i(c.NOCC, 5) + "\n";
  out(s);

  static const char* const ABELIAN[] = {"C1", "CS", "CH", "CI", "S2", "C2", "D2", "C2V", "C2H", "D2H"};
  const std::string g = trimmed(c.GROUP);
  if (std::find(std::begin(ABELIAN), std::end(ABELIAN), g) == std::end(ABELIAN)) {
    out("\n ERRORE: GRUPPO NON ABELIANO\n");
    frame::ARRESTO();
  }

  // These bounds come before the resize: a negative NSYMREC converted to size_t would ask for an
  // enormous array. NOCC may be 0 or equal to NMO.
  if (c.NMO < 1 || c.NMO > c.NBASIS || c.NOCC < 0 || c.NOCC > c.NMO || c.NSYMREC < 1)
    bad_file(u, "CONTEGGI DEGLI ORBITALI NON VALIDI");
  if (r.remaining() < 4 * std::size_t(c.NSYMREC)) bad_file(u, "RECORD DEL NUMERO DI ORBITALI PIU' CORTO DEI SUOI BLOCCHI");
  c.BLOCKS.resize(std::size_t(c.NSYMREC));
  r.i4(std::span<int32_t>(c.BLOCKS));
  // Non-negative blocks that add up to exactly NMO are what lets number_active step through BLOCKS
  // without running past its end.
  int64_t sum = 0;
  for (int32_t b : c.BLOCKS) {
    if (b < 0) bad_file(u, "BLOCCO DI ORBITALI NEGATIVO");
    sum += b;
  }
  if (sum != c.NMO) bad_file(u, "SOMMA DEI BLOCCHI DIVERSA DAL NUMERO DI ORBITALI");
  // The 10-bit fields of the scratch words and of fort.24.
  if (c.NBASIS > frame::MO_MAXNUM)
    frame::ARRESTO("NBASIS " + std::to_string(c.NBASIS) + " OLTRE IL LIMITE DI 1023 DEGLI INDICI IMPACCATI");
}

// Step 6.
void check_layout(STATE& st) {
  const int64_t n = st.CNT.NBASIS, m = st.CNT.NMO, ni = st.CNT.NIRREP;
  // Both needs are one more than the words used. With 10 basis functions and 8 orbitals this is
  // 100+160+1 = 261: words 1 to 260 are fixed, and the passes put their integrals from 0-based
  // offset 260 onward.
  st.NEEDR_FIX = n * n + 2 * n * m + 1;
  st.NEEDI_FIX = 4 * m + ni * ni + n + st.CNT.NSYMREC + 1;
  const bool r = frame::PAROLE_LINES(st.NEEDR_FIX, frame::MEM.MAXREA, true);
  const bool i = frame::PAROLE_LINES(st.NEEDI_FIX, frame::MEM.MAXINT, false);
  if (r || i) frame::ARRESTO();
}

// Step 7.
void read_keywords(SETTINGS& o) {
  frame::LineReader& r = rd();
  // The position in this table is the case number in the switch below, and entries from index 4 on
  // take a number. A new keyword without a value must therefore go before EPSINT, with the cases
  // and the limit of 4 moved along.
  static const char* const KEYS[] = {"PARTICLE-HOLE", "PRIMA", "SECONDA", "RESTART", "EPSINT", "BIFILES", "BIFILESEMI"};
  for (;;) {
    if (r.LEGLIN() <= 0) return;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    for (int k = 1; k <= nf; ++k) {
      const std::string_view f = r.field(k);
      int key = -1;
      for (int t = 0; t < int(std::size(KEYS)); ++t)
        if (f == KEYS[t]) key = t;
      double v = 0.0;
      int iv = 0;
      if (key >= 4) {
        // The value has to stand on the same line as its keyword. In "EPSINT 1E-8 PRIMA" field 1
        // matches, k moves to 2 for the number, and the loop goes on with PRIMA at field 3.
        if (k == nf) with_line("MANCA CAMPO NUMERICO IN OPZIONE DI I/O:");
        ++k;
        r.CALCRPN(r.FIELD_START[k], r.FIELD_END[k], v, iv);
      }
      switch (key) {
        case 0: o.PARTICLE_HOLE = true; break;
        case 1: o.PRIMA = true; break;
        case 2: o.SECONDA = true; break;
        case 3: o.RESTART = true; break;
        case 4: o.EPSINT = v; break;
        case 5: o.BIFILES = iv; break;
        case 6: o.BIFILESEMI = iv; break;
        default: frame::NOT_A_KEYWORD(r, k);
      }
    }
  }
}

// Step 13: the frozen-orbital lines, marks by orbital (1 frozen).
std::vector<int32_t> read_frozen(const COUNTS& c) {
  // An empty line or the end of input here means no frozen orbitals, and the marks are returned
  // all zero.
  std::vector<int32_t> mark(std::size_t(c.NMO), 0);
  frame::LineReader& r = rd();
  if (r.LEGLIN() <= 0) return mark;
  if (r.field(1) != "GELATO") with_line("THE KEYWORD GELATO WAS EXPECTED HERE INSTEAD OF");
  out(" FROZEN ORBITALS\n ---------------\n");
  // Field 1 of the first line is the keyword; continuation lines hold numbers from field 1 on.
  // "GELATO 1 2" followed by "5" marks entries 0, 1 and 4. An orbital given twice is just marked
  // again, so it is counted once later.
  int first = 2;
  for (;;) {
    for (int k = first; k <= r.NFIELDS; ++k) {
      double v = 0.0;
      int iv = 0;
      r.CALCRPN(r.FIELD_START[k], r.FIELD_END[k], v, iv);
      if (iv < 1 || iv > c.NMO)
        frame::ARRESTO("ORBITALE GELATO " + std::to_string(iv) + " FUORI DA 1.." + std::to_string(c.NMO));
      mark[std::size_t(iv - 1)] = 1;
    }
    if (r.LEGLIN() <= 0) break;
    first = 1;
  }
  return mark;
}

// Orbitals of fort.11: energy, label, coefficients (checked).
struct MO {
  std::vector<bool> occ;
  std::vector<double> coef;  // orbital j at j * NBASIS
};

// Reads one record per orbital in file order. Each must be exactly 16 + 8n bytes: the energy, an
// 8-character label and n coefficients, so 96 bytes for n = 10.
MO read_orbitals(STATE& st) {
  const int n = st.CNT.NBASIS, nmo = st.CNT.NMO;
  rt::UnitFile& u = *st.u11;
  u.rewind();
  MO mo;
  mo.occ.resize(std::size_t(nmo));
  mo.coef.resize(std::size_t(n) * std::size_t(nmo));
  for (int j = 0; j < nmo; ++j) {
    rt::RecordReader r;
    if (!u.try_read(r))
      bad_file(u, "IL FILE DEGLI ORBITALI FINISCE DOPO " + std::to_string(j) + " ORBITALI DI " + std::to_string(nmo));
    if (r.size() != 16 + 8 * std::size_t(n))
      bad_file(u, "L'ORBITALE " + std::to_string(j + 1) + " NON HA " + std::to_string(n) + " COEFFICIENTI");
    // The energy is not kept, but it must be read to bring the reader to the label.
    r.r8();
    // Any label other than this exact one makes the orbital virtual.
    mo.occ[std::size_t(j)] = r.chars(8) == "OCCUPATO";
    double* c = mo.coef.data() + std::size_t(j) * std::size_t(n);
    r.r8(std::span<double>(c, std::size_t(n)));
    for (int p = 0; p < n; ++p)
      frame::FINITE(c[p], [&] {
        return "COEFFICIENTE " + std::to_string(p + 1) + " DELL'ORBITALE " + std::to_string(j + 1) + " (" + u.name() + ")";
      });
  }
  return mo;
}

// Step 14's numbering, in the passes' internal order.
void number_active(STATE& st, const MO& mo, const frame::SELECTION& sel) {
  const int n = st.CNT.NBASIS;
  ACTIVE& a = st.ACT;
  std::vector<int> num;
  frame::ACTIVE_NUMBERS(sel, mo.occ, num);
  a.NA = sel.NACT;
  a.NOA = sel.NACTOCC;
  a.NVA = a.NA - a.NOA;
  a.C.assign(std::size_t(n) * std::size_t(a.NA), 0.0);
  a.NUMBER.assign(std::size_t(a.NA), 0);
  a.IRREP.assign(std::size_t(a.NA), 0);
  // Follows the symmetry block of orbital j: left is what remains of the current block, and empty
  // blocks are stepped over. Frozen orbitals use up their place too, so the count is taken before
  // they are skipped.
  int block = 0, left = st.CNT.BLOCKS.empty() ? 0 : st.CNT.BLOCKS[0];
  for (int j = 0; j < st.CNT.NMO; ++j) {
    while (left == 0) left = st.CNT.BLOCKS[std::size_t(++block)];
    --left;
    const int v = num[std::size_t(j)];
    if (v == 0) continue;
    // Positive numbers are active occupied orbitals, negative ones active virtual, 0 frozen. With
    // NOA = 3, v = 2 gives index 1, v = -1 gives 3 and v = -2 gives 4, so the virtual orbitals
    // follow the occupied ones.
    const int k = v > 0 ? v - 1 : a.NOA - v - 1;  // internal index, from 0
    a.NUMBER[std::size_t(k)] = v;
    a.IRREP[std::size_t(k)] = block + 1;
    // Transposes from orbital by orbital to one row per basis function, the layout from which the
    // passes add whole rows of C.
    for (int p = 0; p < n; ++p)
      a.C[std::size_t(p) * std::size_t(a.NA) + std::size_t(k)] = mo.coef[std::size_t(j) * std::size_t(n) + std::size_t(p)];
  }
}

// The symmetry section, for the integral file's check and the product table.
void read_symmetry(STATE& st) {
  rt::UnitFile& u = *st.u3;
  frame::MOLHEAD h;
  frame::SEEK_MOLSYM(u, h);
  frame::READ_MOLSYM(u, h.NOPS, h.NBASIS, st.SYM);
  const frame::MOLSYM& s = st.SYM;
  // number_active uses the block number as the representation number, which holds only if there is
  // one block per representation.
  if (s.NRI != st.CNT.NIRREP || st.CNT.NSYMREC != s.NRI)
    bad_file(u, "I BLOCCHI DEGLI ORBITALI NON SONO LE RAPPRESENTAZIONI");
  // The second pass uses these products directly as indices into its lists of orbitals by
  // representation, so an entry out of range would read outside them.
  for (int a = 1; a <= s.NRI; ++a)
    for (int b = 1; b <= s.NRI; ++b)
      if (s.IRPROD(a, b) < 1 || s.IRPROD(a, b) > s.NRI) bad_file(u, "TABELLA DEI PRODOTTI DELLE RAPPRESENTAZIONI NON VALIDA");
}

}  // namespace

// The record holds the blocks finished, the integrals in them and the records written: 4+8+4 = 16
// bytes, the length a restart insists on. The passes call this after committing their output, so
// the record does not run ahead of the data it describes.
void WRITE_RESTART(STATE& st, const RESTART_REC& r) {
  rt::UnitFile& u = *st.u26;
  u.rewind();
  rt::RecordWriter w;
  w.i4(r.block).i8(r.count).i4(r.records);
  u.write(w);
  u.commit();
  u.rewind();
  st.RST = r;
}

void NORVATH_OPZ(frame::Frame& fr, STATE& st) {
  frame::LineReader& r = rd();
  // 1, 2
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n " + trimmed(r.LINE) + "\n");
  st.SET = SETTINGS{};
  SETTINGS& o = st.SET;
  // 3 - 6
  read_counts(st);
  check_layout(st);
  // 7, 8
  read_keywords(o);
  std::string s = "\n";
  s += o.PARTICLE_HOLE ? " TRASFORMAZIONE PARTICLE-HOLE\n" : " TRASFORMAZIONE COMPLETA\n";
  s += " CUTOFF INTEGRALI BIELETTRONICI" + rt::fmt_e(o.EPSINT, 10, 2) + "\n";
  if (o.PRIMA) s += " SOLO PRIMA SEMITRASFORMAZIONE\n";
  if (o.SECONDA) s += " SOLO SECONDA SEMITRASFORMAZIONE\n";
  out(s);
  // The finiteness test is needed beside the sign test, because a NaN compares false with 0.0 and
  // would get through.
  if (!std::isfinite(o.EPSINT) || o.EPSINT < 0.0) with_line("EPSINT NEGATIVO O NON FINITO:");
  // The symmetry section and the orbitals are read before any output unit
  // is opened: a bad input leaves every file as it was.
  read_symmetry(st);
  // 9
  if (o.RESTART) {
    out(" RESTART\n");
    st.u26 = &fr.open_unit(frame::UnitSpec{26, true, frame::AtEnd::Delete, false});
    rt::UnitFile& u = *st.u26;
    u.rewind();
    rt::RecordReader rr;
    if (!u.try_read(rr) || rr.size() != 16) bad_file(u, "RECORD DI RESTART NON VALIDO");
    st.RST.block = rr.i4();
    st.RST.count = rr.i8();
    st.RST.records = rr.i4();
    if (st.RST.block < 0 || st.RST.count < 0 || st.RST.records < 0) bad_file(u, "RECORD DI RESTART NON VALIDO");
    u.rewind();
  } else {
    st.u26 = &fr.open_unit(frame::UnitSpec{26, false, frame::AtEnd::Delete, false});
    st.u26->rewind();
    rt::RecordWriter w;
    w.i4(0).i8(0).i4(0);
    st.u26->write(w);
    st.u26->rewind();
    st.RST = RESTART_REC{};
  }
  // 10, 11
  out(" N.FILES INTEGRALI BIELETTRONICI BASE AO..........." + rt::fmt_i(o.BIFILES, 3) + "\n");
  out(" N.FILES INTEGRALI BIELETTRONICI SEMITRASFORMATI..." + rt::fmt_i(o.BIFILESEMI, 3) + "\n");
  // The sum limit keeps the scratch unit numbers to two digits: with at most 39 files together,
  // the last one is 61+39-1 = 99.
  if (o.BIFILES < 1 || o.BIFILESEMI < 1 || o.BIFILES + o.BIFILESEMI >= 40) {
    out(" " + trimmed(r.LINE) + "\n");
    out(" BIFILES<=0||BIFILESEMI<=0||BIFILES+BIFILESEMI>=40\n");
    frame::ARRESTO();
  }
  // 12: the integral file must be fort.3's.
  st.INTS = frame::INTEGRAL_FILE::open(fr, o.BIFILES, st.CNT.NBASIS, true);
  frame::CHECK_ONE_BLOCKS(st.INTS, st.SYM, *st.u3);
  // 13
  const std::vector<int32_t> mark = read_frozen(st.CNT);
  const MO mo = read_orbitals(st);
  frame::SELECTION sel;
  // Starts with all orbitals active and takes the frozen ones away. With 10 orbitals, 4 of them
  // occupied, freezing 1 and 10 leaves NACT = 8 and, if only orbital 1 is occupied, NACTOCC = 3.
  sel.NACT = st.CNT.NMO;
  sel.NACTOCC = 0;
  for (bool b : mo.occ) sel.NACTOCC += b;
  sel.MARK = mark;
  for (int j = 0; j < st.CNT.NMO; ++j) {
    if (!mark[std::size_t(j)]) continue;
    --sel.NACT;
    if (mo.occ[std::size_t(j)]) --sel.NACTOCC;
    out(std::string(10, ' ') + (mo.occ[std::size_t(j)] ? "FROZEN OCCUPIED ORBITAL" : "FROZEN VIRTUAL  ORBITAL") +
        rt::fmt_i(j + 1, 4) + "\n");
  }
  if (sel.NACT < 1) frame::ARRESTO("NESSUN ORBITALE ATTIVO");
  // 14
  number_active(st, mo, sel);
  rt::UnitFile& u3 = *st.u3;
  u3.rewind();
  // Leaves fort.3 just behind the orbital-count record, where the selection is written.
  for (int64_t k = 0; k < st.CNT.records_before; ++k) u3.skip(1);
  frame::WRITE_SELECTION(u3, sel);

  // The scratch files and fort.24.
  const bool first_runs = !o.SECONDA;
  // Earlier scratch records are needed when only the second pass runs, or when the first pass
  // resumes after having written some. A restart with 0 records has nothing to take over.
  const bool need_semi = (o.SECONDA && !o.PRIMA) || (o.RESTART && first_runs && st.RST.records > 0);
  for (int k = 0; k < o.BIFILESEMI; ++k) {
    const int unit = o.BIFILESEMI == 1 ? 25 : 61 + o.BIFILES + k;
    st.SEMI.push_back(&fr.open_unit(frame::UnitSpec{unit, need_semi, frame::AtEnd::Delete, false}));
  }
  // Earlier contents of fort.24 matter only when the second pass itself resumes, the same
  // condition under which SECSEM skips records already written.
  st.u24 = &fr.open_unit(frame::UnitSpec{24, o.RESTART && o.SECONDA && !o.PRIMA, frame::AtEnd::Keep, false});
}

const frame::MODULE_FRAME& NORVATH_FRAME() {
  using frame::AtEnd;
  static const frame::MODULE_FRAME desc{
      NAME_, VERSION, 102400, 102400, frame::RealSplit::One, {}, 13,
      {{3, true, AtEnd::Keep, false}, {11, true, AtEnd::Keep, false}}};
  return desc;
}

void NORVATH_DRV(frame::Frame& fr) {
  STATE st;
  st.u3 = &fr.unit(3);
  st.u11 = &fr.unit(11);
  NORVATH_OPZ(fr, st);
  if (!st.SET.SECONDA) {
    PRISEM(fr, st);
    // The record now describes blocks of the first pass, which mean nothing to the second.
    // Clearing both the flag and the record makes SECSEM start from its first block.
    st.SET.RESTART = false;
    WRITE_RESTART(st, RESTART_REC{});
  }
  if (!st.SET.PRIMA) SECSEM(fr, st);
  frame::INTEGRAL_FILE::report_passes();
}

}  // namespace karvo::norvath
