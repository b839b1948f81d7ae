/*
 * Turns the input deck and the unit files into the STATE of a run, and stops with a message at the
 * first thing it cannot accept. The deck comes first because its frozen orbitals and method steer
 * the later steps. fort.3 then gives the counts, representations and active selection, fort.11 the
 * orbital energies, and fort.24 is checked against the active sizes just found. The restart and
 * result units are opened last. On a restart the results already on file are read past, so that R
 * is the representation to go on from.
 */
#include <algorithm>
#include <cmath>

#include "modules/frame/finite.h"
#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/limbros/limbros.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::limbros {

namespace {

using frame::out;
// Deck reading and error messages share this one reader, so an error can print the line being read
// without having it passed along.
frame::LineReader& rd() { return frame::reader_b(); }

// Strips trailing blanks only; a string of nothing but blanks becomes empty. Group names need this
// before a comparison, as "C2V " is not equal to "C2V".
std::string trimmed(const std::string& s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Prints the reader's current LINE under the message, so it must be called before another LEGLIN
// replaces the offending line.
[[noreturn]] void with_line(const std::string& msg) {
  out("\n " + msg + "\n " + trimmed(rd().LINE) + "\n");
  frame::ARRESTO();
}

[[noreturn]] void with_value(const std::string& msg, int v) {
  out("\n " + msg + rt::fmt_i(v, 12) + "\n");
  frame::ARRESTO();
}

[[noreturn]] void bad_file(const rt::UnitFile& u, const std::string& what) {
  frame::ARRESTO(what + " (FILE " + u.name() + ")");
}

// Step 3.
void read_keywords(SETTINGS& o) {
  frame::LineReader& r = rd();
  static const char* const KEYS[] = {"SINGOLETTO", "TRIPLETTO", "STAMPAB", "STAMPAET", "STAMPAET+ST", "SOGLIAECCI",
                                     "GELATO",     "RESTART",   "STA",     "UCHF",     "TDA",         "RPA"};
  double v = 0.0;
  int iv = 0;
  // Evaluates field k into both v and iv. The cases below take the real or the integer form, and
  // pass ++k so that the field loop does not look the number up as a keyword afterwards.
  auto value = [&](int k) { r.CALCRPN(r.FIELD_START[k], r.FIELD_END[k], v, iv); };
  for (;;) {
    if (r.LEGLIN() <= 0) return;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    for (int k = 1; k <= nf; ++k) {
      const std::string_view f = r.field(k);
      int key = -1;
      for (int t = 0; t < int(std::size(KEYS)); ++t)
        if (f == KEYS[t]) key = t;
      switch (key) {
        case 0: o.TRIPLET = false; break;
        case 1: o.TRIPLET = true; break;
        case 2: o.STAMPAB = true; break;
        case 3:
        case 4:
        case 5:
          // Fields count from 1, so k == nf means that nothing follows the keyword. In "TDA
          // STAMPAET" nf is 2 and k is 2, and the run stops before a field past the end is
          // evaluated.
          if (k == nf) with_line("MANCA CAMPO NUMERICO IN OPZIONE DI I/O:");
          value(++k);
          if (key == 5) {
            // Written as a negated comparison so that a NaN is refused along with zero and
            // negative values.
            if (!(v > 0.0)) with_line("VALORI NEGATIVI O NULLI NON PERMESSI:");
            o.SOGLIA = v;
          } else {
            if (iv < 1) with_line("VALORI NEGATIVI O NULLI NON PERMESSI:");
            o.NPRINT = iv;
            if (key == 4) o.AMPS = true;
          }
          break;
        case 6: {
          if (k == nf) with_line("a GELATO deve seguire un intero");
          value(++k);
          const int n = iv;
          if (n < 1) with_value("valore <=0 non permesso:", n);
          // k now stands on the count, so nf - k is the number of fields left. "GELATO 3 5 6" has
          // nf = 4 and k = 2, which leaves 2 values where 3 are wanted. A field after the n values
          // is read as the next keyword.
          if (nf - k < n) with_line("mancano valori interi in:");
          for (int m = 0; m < n; ++m) {
            value(++k);
            if (iv < 1) with_value("valore <=0 non permesso:", iv);
            // Tested before the append, so the list can hold MAXGEL entries and the next one stops
            // the run. The list grows over repeated GELATO keywords, and a repeated orbital number
            // counts again. This exit goes through rt::stop and prints no fatal block.
            if (int(o.GELATO.size()) == MAXGEL) {
              out("\n troppi gelati!\n");
              rt::stop(1);
            }
            o.GELATO.push_back(iv);
          }
          break;
        }
        case 7: o.RESTART = true; break;
        // STA, UCHF and TDA each switch RPA off, because RPA is the method of a deck that names
        // none. Without this a single method keyword would leave two flags on and fail the count
        // in method().
        case 8: o.STA = true; o.RPA = false; break;
        case 9: o.UCHF = true; o.RPA = false; break;
        case 10: o.TDA = true; o.RPA = false; break;
        case 11: o.RPA = true; break;
        default: frame::NOT_A_KEYWORD(r, k);
      }
    }
  }
}

// Step 4.
void echo(const SETTINGS& o) {
  std::string s = o.TRIPLET ? "\n TRIPLETTO\n" : "\n SINGOLETTO\n";
  if (o.STAMPAB) s += " STAMPA MATRICI A,B\n";
  if (o.NPRINT > 0)
    s += " STAMPA" + rt::fmt_i(o.NPRINT, 6) + (o.AMPS ? " ENERGIE+AMPIEZZE DI TRANSIZIONE\n" : " ENERGIE DI TRANSIZIONE\n");
  s += " SOGLIA ECCITAZIONI " + rt::fmt_e(o.SOGLIA, 8, 2) + "\n";
  s += " numero orbitali congelati=" + rt::fmt_i(int64_t(o.GELATO.size()), 5) + ":\n";
  // Orbital numbers go 24 to a line, each three columns wide; an empty list prints the count line
  // alone.
  for (std::size_t k = 0; k < o.GELATO.size(); k += 24) {
    s += " ";
    for (std::size_t m = k; m < std::min(o.GELATO.size(), k + 24); ++m) s += rt::fmt_i(o.GELATO[m], 3);
    s += "\n";
  }
  out(s);
}

// Step 5.
void method(SETTINGS& o) {
  // Exactly one flag may be on. "TDA STA" gives 2, and so does "UCHF RPA", where the second
  // keyword turns RPA back on after UCHF had cleared it.
  const int on = int(o.STA) + int(o.UCHF) + int(o.TDA) + int(o.RPA);
  if (on != 1) {
    out("\n SOLO UNA OPZIONE STA,UCHF,TDA,RPA PUO' ESSERE ATTIVA\n");
    frame::ARRESTO();
  }
  if (o.STA) {
    o.METHOD = Method::STA;
    out(" METODO STA: SINGLE TRANSITION APPROXIMATION\n");
  } else if (o.UCHF) {
    o.METHOD = Method::UCHF;
    out(" METODO UCHF\n");
  } else if (o.TDA) {
    o.METHOD = Method::TDA;
    out(" METODO TDA: TAMM DANCOFF APPROXIMATION\n");
  } else {
    o.METHOD = Method::RPA;
    out(" METODO RPA: RANDOM PHASE APPROXIMATION\n");
  }
}

// Steps 6 and 7: the counts, the product table, the orbital-count and
// orbital-selection records of fort.3; the orbitals of fort.11.
void read_molecule(STATE& st) {
  COUNTS& c = st.CNT;
  rt::UnitFile& u = *st.u3;
  frame::MOLHEAD h;
  // fort.3 is read in sequence: symmetry data, the orbital-count record, then the selection
  // record. The reads below must keep that order.
  frame::SEEK_MOLSYM(u, h);
  frame::MOLSYM sym;
  frame::READ_MOLSYM(u, h.NOPS, h.NBASIS, sym);
  rt::RecordReader r;
  // The record must hold at least the three 4-byte integers NMO, NOCC and the number of blocks;
  // the block sizes after them are checked once NIRREP and nblocks can be compared.
  if (!u.try_read(r) || r.size() < 12) bad_file(u, "MANCA IL RECORD DEL NUMERO DI ORBITALI");
  c.GROUP = h.GROUP_NAME;
  c.NIRREP = sym.NRI;
  c.NBASIS = h.NBASIS;
  c.NMO = r.i4();
  c.NOCC = r.i4();
  const int nblocks = r.i4();

  std::string s = "\n";
  s += " GRUPPO DI SIMMETRIA....................." + c.GROUP + "\n";
  s += " NO. RAPPRESENTAZIONI IRRIDUCIBILI......." + rt::fmt_i(c.NIRREP, 5) + "\n";
  s += " NO. FUNZIONI DI BASE...................." + rt::fmt_i(c.NBASIS, 5) + "\n";
  s += " NO. ORBITALI MOLECOLARI................." + rt::fmt_i(c.NMO, 5) + "\n";
  s += " NO. ORBITALI MOLECOLARI OCCUPATI........" + rt::fmt_i(c.NOCC, 5) + "\n";
  // Printed before the checks below, so that a run stopped for its group or its counts still shows
  // what was read.
  out(s);
  static const char* const ABELIAN[] = {"C1", "CS", "CH", "CI", "S2", "C2", "D2", "C2V", "C2H", "D2H"};
  if (std::find(std::begin(ABELIAN), std::end(ABELIAN), trimmed(c.GROUP)) == std::end(ABELIAN)) {
    out("\n ERRORE: GRUPPO NON ABELIANO\n");
    frame::ARRESTO();
  }
  if (sym.NCOMB != 0) {
    out("\n ERRORI IN COPIA: COMBINAZIONI LINEARI NON PREVISTE\n");
    frame::ARRESTO();
  }

  if (c.NMO < 1 || c.NMO > c.NBASIS || c.NOCC < 0 || c.NOCC > c.NMO) bad_file(u, "CONTEGGI DEGLI ORBITALI NON VALIDI");
  // One block size is needed for each representation, and the remaining length is tested before
  // the sizes are read from the record.
  if (nblocks != c.NIRREP || r.remaining() < 4 * std::size_t(c.NIRREP))
    bad_file(u, "I BLOCCHI DEGLI ORBITALI NON SONO LE RAPPRESENTAZIONI");
  std::vector<int32_t> blocks(std::size_t(c.NIRREP));
  r.i4(std::span<int32_t>(blocks));
  // Summed in 64 bits, so that large 32-bit block sizes cannot wrap round to a total that happens
  // to equal NMO.
  int64_t sum = 0;
  for (int32_t b : blocks) {
    if (b < 0) bad_file(u, "BLOCCO DI ORBITALI NEGATIVO");
    sum += b;
  }
  // The walk over blocks further down relies on this equality: it guarantees a block for each of
  // the NMO orbitals and so keeps the block index in range.
  if (sum != c.NMO) bad_file(u, "SOMMA DEI BLOCCHI DIVERSA DAL NUMERO DI ORBITALI");
  c.IRLAB = sym.IRLAB;
  c.IRPROD = sym.IRPROD_;
  for (int32_t p : c.IRPROD)
    if (p < 1 || p > c.NIRREP) bad_file(u, "TABELLA DEI PRODOTTI DELLE RAPPRESENTAZIONI NON VALIDA");

  frame::SELECTION sel;
  if (frame::READ_SELECTION(u, c.NMO, c.NOCC, sel) != frame::SelectionState::Present)
    bad_file(u, "MANCA IL RECORD DI SELEZIONE DEGLI ORBITALI SCRITTO DA NORVATH");

  // The upper limit can be tested only now that NMO is known; the deck reader has already refused
  // numbers below 1. Together they keep the index g - 1 into gel valid.
  for (int g : st.SET.GELATO)
    if (g > c.NMO) frame::ARRESTO("ORBITALE GELATO " + std::to_string(g) + " OLTRE IL NUMERO DI ORBITALI " + std::to_string(c.NMO));

  // The integer area: representations and active numbers of the orbitals,
  // the product table and the excitation map.
  const int64_t npair = int64_t(sel.NACTOCC) * (sel.NACT - sel.NACTOCC);
  // For water, with 19 orbitals, 4 representations and 5 x 14 = 70 active pairs, this is 38 + 16 +
  // 70 + 1 = 125 integers. The products are formed in 64 bits.
  const int64_t needi = 2 * int64_t(c.NMO) + int64_t(c.NIRREP) * c.NIRREP + npair + 1;
  if (frame::PAROLE_LINES(needi, frame::MEM.MAXINT, false, 9)) frame::ARRESTO();

  // fort.11: energy, label and NBASIS coefficients of every orbital.
  rt::UnitFile& u11 = *st.u11;
  u11.rewind();
  std::vector<double> eps(std::size_t(c.NMO));
  std::vector<bool> occ(std::size_t(c.NMO));
  for (int j = 0; j < c.NMO; ++j) {
    rt::RecordReader m;
    if (!u11.try_read(m))
      bad_file(u11, "IL FILE DEGLI ORBITALI FINISCE DOPO " + std::to_string(j) + " ORBITALI DI " + std::to_string(c.NMO));
    // An energy and an 8-character label take 16 bytes and each coefficient 8, so an orbital over
    // 19 basis functions needs 168. The exact length exposes a fort.11 made with another basis.
    if (m.size() != 16 + 8 * std::size_t(c.NBASIS))
      bad_file(u11, "L'ORBITALE " + std::to_string(j + 1) + " NON HA " + std::to_string(c.NBASIS) + " COEFFICIENTI");
    eps[std::size_t(j)] = frame::FINITE(m.r8(), [&] { return "ENERGIA DELL'ORBITALE " + std::to_string(j + 1) + " (" + u11.name() + ")"; });
    occ[std::size_t(j)] = m.chars(8) == "OCCUPATO";
  }
  // num gives each orbital a signed active number: v > 0 is active occupied v, v < 0 is active
  // virtual -v, and 0 fills no entry below.
  std::vector<int> num;
  if (!frame::ACTIVE_NUMBERS(sel, occ, num))
    frame::ARRESTO("GLI ORBITALI OCCUPATI DI " + u11.name() + " NON CORRISPONDONO AL RECORD DI SELEZIONE DI " + u.name());

  ORBITALS& o = st.ORB;
  o.NOA = sel.NACTOCC;
  o.NVA = sel.NACT - sel.NACTOCC;
  o.NPAIR = npair;
  o.EPS_O.assign(std::size_t(o.NOA), 0.0);
  o.EPS_V.assign(std::size_t(o.NVA), 0.0);
  o.IRR_O.assign(std::size_t(o.NOA), 0);
  o.IRR_V.assign(std::size_t(o.NVA), 0);
  o.FROZEN_O.assign(std::size_t(o.NOA), 0);
  o.FROZEN_V.assign(std::size_t(o.NVA), 0);
  // A frozen orbital keeps its place in the active arrays and is only flagged, so the numbering
  // used by fort.24 does not shift. Listing an orbital twice sets the same flag again.
  std::vector<char> gel(std::size_t(c.NMO), 0);
  for (int g : st.SET.GELATO) gel[std::size_t(g - 1)] = 1;
  // Orbitals lie in fort.11 block after block, so counting down the block sizes gives their
  // representation. Empty blocks are skipped: with sizes 2, 0, 3 the third orbital moves block
  // from 0 to 2 and gets representation 3.
  int block = 0, left = blocks[0];
  for (int j = 0; j < c.NMO; ++j) {
    while (left == 0) left = blocks[std::size_t(++block)];
    --left;
    const int v = num[std::size_t(j)];
    if (v > 0) {
      o.EPS_O[std::size_t(v - 1)] = eps[std::size_t(j)];
      o.IRR_O[std::size_t(v - 1)] = block + 1;
      o.FROZEN_O[std::size_t(v - 1)] = gel[std::size_t(j)];
    } else if (v < 0) {
      o.EPS_V[std::size_t(-v - 1)] = eps[std::size_t(j)];
      o.IRR_V[std::size_t(-v - 1)] = block + 1;
      o.FROZEN_V[std::size_t(-v - 1)] = gel[std::size_t(j)];
    }
  }
}

// fort.24 read once through the checking reader before any output unit is
// opened: a file of other orbitals, cut, or with a bad entry stops the run
// while every file is as it was.
void check_integrals(STATE& st) {
  frame::MO_READER rd24(*st.u24, st.ORB.NOA, st.ORB.NVA);
  frame::MO_RECORD rec;
  rd24.for_each(rec, [](int, int, int, int, int, double) {});
}

// Step 8 and the positioning of unit 30.
void open_outputs(frame::Frame& fr, STATE& st) {
  const SETTINGS& o = st.SET;
  const int nirr = st.CNT.NIRREP;
  st.R = 1;
  if (o.RESTART) {
    st.u29 = &fr.open_unit(frame::UnitSpec{29, true, frame::AtEnd::Delete, false});
    rt::UnitFile& u = *st.u29;
    u.rewind();
    rt::RecordReader r;
    // The restart state is one record holding a single 4-byte representation number, counted from
    // 1.
    if (!u.try_read(r) || r.size() != 4) bad_file(u, "RECORD DI RESTART NON VALIDO");
    const int32_t s = r.i4();
    if (s < 1 || s > nirr)
      bad_file(u, "LA RAPPRESENTAZIONE " + std::to_string(s) + " DEL RECORD DI RESTART NON E' FRA 1 E " + std::to_string(nirr));
    st.R = s;
    u.rewind();
    out("\n RESTART AT REPRESENTATION " + st.CNT.IRLAB[std::size_t(s - 1)] + "\n");
  } else {
    st.u29 = &fr.open_unit(frame::UnitSpec{29, false, frame::AtEnd::Delete, false});
  }
  // fort.30 has to exist only when representations before R should be in it; a restart at 1 has
  // nothing to keep and is treated like a fresh run.
  st.u30 = &fr.open_unit(frame::UnitSpec{30, o.RESTART && st.R > 1, frame::AtEnd::Keep, false});
  rt::UnitFile& u30 = *st.u30;
  u30.rewind();
  if (st.R == 1) return;
  // The representations before R as an uninterrupted run wrote them.
  auto short_file = [&](const std::string& what) {
    bad_file(u30, "IL FILE DELLE ECCITAZIONI NON CONTIENE LE RAPPRESENTAZIONI PRIMA DI " +
                      st.CNT.IRLAB[std::size_t(st.R - 1)] + ": " + what);
  };
  rt::RecordReader r;
  if (!u30.try_read(r) || r.size() != 4) short_file("MANCA IL RECORD DELLA MOLTEPLICITA'");
  // The first record is 1 for triplet and 0 for singlet, so results of the other multiplicity are
  // not continued.
  if (r.i4() != (o.TRIPLET ? 1 : 0)) short_file("MOLTEPLICITA' DIVERSA");
  // Records are sized by all active pairs, not by those of one representation: with 70 pairs each
  // is 8 + 16 x 70 = 1128 bytes.
  const std::size_t len = 8 + 16 * std::size_t(st.ORB.NPAIR);
  // Reading these records also positions the unit: after the loop it stands just behind
  // representation R - 1, where the new results belong.
  for (int s = 1; s < st.R; ++s) {
    if (!u30.try_read(r) || r.size() != 4) short_file("MANCA IL NUMERO DI ECCITAZIONI DI " + st.CNT.IRLAB[std::size_t(s - 1)]);
    const int32_t n = r.i4();
    if (n < 0 || int64_t(n) > st.ORB.NPAIR) short_file("NUMERO DI ECCITAZIONI NON VALIDO");
    for (int32_t k = 0; k < n; ++k)
      if (!u30.try_read(r) || r.size() != len) short_file("ECCITAZIONE " + std::to_string(k + 1) + " DI " + st.CNT.IRLAB[std::size_t(s - 1)]);
  }
}

}  // namespace

void LIMBROS_DECK(SETTINGS& o) {
  frame::LineReader& r = rd();
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n " + trimmed(r.LINE) + "\n");
  // Clears settings left from an earlier deck, since the flags and the GELATO list are otherwise
  // only added to.
  o = SETTINGS{};
  read_keywords(o);
  // Comes before method(), so the options are on the output even when the choice of method stops
  // the run.
  echo(o);
  method(o);
}

void LIMBROS_OPZ(frame::Frame& fr, STATE& st) {
  LIMBROS_DECK(st.SET);
  read_molecule(st);
  // UCHF uses orbital energy differences alone and BUILD_AB returns before reading integrals, so
  // the contents of fort.24 are not checked for it. The unit must still exist, as the frame lists
  // it.
  if (st.SET.METHOD != Method::UCHF) check_integrals(st);
  open_outputs(fr, st);
}

const frame::MODULE_FRAME& LIMBROS_FRAME() {
  using frame::AtEnd;
  using frame::SizeOf;
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Units 29 and 30 are absent from the list because whether they must already exist depends on
  // RESTART.
  static const frame::MODULE_FRAME desc{
      NAME_,
      VERSION,
      3 * 8200,
      25,
      frame::RealSplit::KThirds,
      {{" MAXREA =", SizeOf::RealArea0},
       {" MAXREA1=", SizeOf::RealArea1},
       {" MAXREA2=", SizeOf::RealArea2},
       {" MAXINT =", SizeOf::MaxInt}},
      12,
      {{3, true, AtEnd::Keep, false}, {11, true, AtEnd::Keep, false}, {24, true, AtEnd::Keep, false}}};
  return desc;
}

}  // namespace karvo::limbros
