// QUILMER's input: title, keyword lines, settings, integral files, counts,
// layout, operator names and their lookup in the operator file, symmetry
// section and MO file.
#include <algorithm>
#include <cstdio>
#include <string>

#include "modules/brentax/chfio.h"
#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/frame/onelabels.h"
#include "modules/frame/opfile.h"
#include "modules/quilmer/quilmer.h"
#include "runtime/format.h"

namespace karvo::quilmer {

namespace {

namespace op = frame::opfile;

using frame::out;
frame::LineReader& rd() { return frame::reader_b(); }

[[noreturn]] void with_line(const std::string& msg) { brentax::OPZ_WITH_LINE(msg); }
[[noreturn]] void message(const std::string& msg) { brentax::OPZ_MESSAGE(msg); }

// The callback sees a keyword and answers false when it is none of QUILMER's own. HFEXCHANGE alone
// takes a value, through next.
void read_keywords(OPTIONS& o) {
  brentax::READ_CHF_KEYWORDS(o, brentax::EXTRA_RULE{MAXEXTRA, false},
                             [&](std::string_view f, const brentax::KeywordValue& next) {
                               if (f == "NOGAUGE") o.NOGAUGE = 1;
                               else if (f == "SICURA") o.SICURA = 1;
                               else if (f == "COCHI") o.COCHI = 1;
                               else if (f == "COSIGMA") o.COSIGMA = 1;
                               else if (f == "CO(M_I,P)") o.COMIP = 1;
                               else if (f == "LEGGIC1") o.LEGGIC1 = 1;
                               else if (f == "SOLOGAUGE") o.SOLOGAUGE = 1;
                               else if (f == "HFEXCHANGE") o.HFEXCHANGE = next.nonneg();
                               else return false;
                               return true;
                             });
}

void print_settings(const OPTIONS& o) {
  std::string s = brentax::CHF_SETTINGS_HEAD(o);
  s += " FRAZIONE DI HF-EXCHANGE NEL FUNZIONALE" + rt::fmt_e(o.HFEXCHANGE, 9, 2) + "\n";
  if (o.NOGAUGE) s += " SOLO SUSCETTIVITA' E SCHERMI\n";
  if (o.RESTART) s += " RESTART\n";
  if (o.STAMPAD1) s += " STAMPA MATRICI DENSITA' PERTURBATE FINALI\n";
  if (o.SICURA) s += " MATRICI MO,HF,DENSITA' IN SALVO AD OGNI ITERAZIONE\n";
  if (o.GA) s += " APPROSSIMAZIONE GEOMETRICA\n";
  if (o.EXTRA) {
    s += brentax::EXTRA_LINES(o.EXTRA_IT);
  }
  if (o.SOLOGAUGE) s += " SOLO REGOLE DI SOMMA\n";
  if (o.COCHI) s += " CONTRIBUTI ORBITALI SUSCETTIVITA' PARAMAGNETICA\n";
  if (o.COSIGMA) s += " CONTRIBUTI ORBITALI SCHERMO PARAMAGNETICO\n";
  if (o.COMIP) s += " CONTRIBUTI ORBITALI (H(L/R**3),R(P))\n";
  if (o.LEGGIC1) s += " LE MATRICI MO PERTURBATE VERRANNO LETTE DA FILE\n";
  s += " NO. FILES INTEGRALI BIELETTRONICI =" + rt::fmt_i(o.BIFILES, 3) + "\n";
  if (o.STAMPAC1) s += " STAMPA MATRICI COEFFICIENTI PERTURBATI FINALI\n";
  out(s);
}

void print_counts(const brentax::MOLCOUNTS& m) { out(brentax::CHF_COUNTS(m, true)); }

const char* const DEFAULT_LABEL[6] = {"OP19ORIGIN", "OP21ORIGIN", "OP24ORIGIN",
                                      "OP25ORIGIN", "OP26ORIGIN", "OP27ORIGIN"};
const char* const SLOT_TITLE[6] = {"NOME  MOMENTO ANGOLARE: ", "NOME  MOMENTO  LINEARE: ",
                                   "NOME  RXL             : ", "NOME  RL              : ",
                                   "NOME  G               : ", "NOME  RP              : "};
// These strings are also the status codes compared with == further on, so the padding of OK
// counts. All have 11 characters to keep the listing in columns.
const std::string NOT_FOUND = "NON TROVATO";
const std::string OK = "O.K.       ";
const std::string BAD_COUNT = "NO.COMP.<>3";

// Operator-name lines: the number of the last slot filled (0 without names).
int read_names(const OPTIONS& o, SLOTS& sl) {
  frame::LineReader& r = rd();
  int last = 0;
  for (;;) {
    // Names may spread over several lines; the slot count carries on from line to line until
    // LEGLIN returns zero or less.
    if (r.LEGLIN() <= 0) return last;
    for (int k = 1; k <= r.NFIELDS; ++k) {
      const std::string_view f = r.field(k);
      if (f.size() > op::LABEL_LEN) with_line("NOME PIU' LUNGO DI 8 CARATTERI:");
      // A switched-off operator gives up its slot, and the names after it move on by one. With
      // NOGAUGE, names A and B go to slots 1 and 3; with SOLOGAUGE, A goes to 2.
      int slot = last + 1;
      if (slot == 1 && o.SOLOGAUGE) ++slot;
      if (slot == 2 && o.NOGAUGE) ++slot;
      if (slot > MAXSLOT) message("NO. NOMI OPERATORE > MAX. CONSENTITO" + rt::fmt_i(slot, 5));
      // Growing to the slot number also fills a skipped slot, with a blank name and NOT_FOUND.
      if (int(sl.NAME.size()) < slot) {
        sl.NAME.resize(std::size_t(slot), std::string(10, ' '));
        sl.STAT.resize(std::size_t(slot), NOT_FOUND);
      }
      sl.NAME[std::size_t(slot - 1)] = op::pad_label(f);
      last = slot;
    }
  }
}

// Components an operator of the slot must have.
int expected_components(int slot) { return (slot == 4 || slot == 6) ? 9 : 3; }

// Fills slot names and statuses from the operator file in one of two ways. With last = 0 the
// default labels take slots 1 to 6 and the OP20 and OP28 entries of the file are gathered behind
// them; otherwise the names given in the input are looked up.
void look_up(QSTATE& q, int last) {
  const OPTIONS& o = q.opt;
  SLOTS& sl = q.slots;
  const std::vector<op::Header> entries = op::scan(*q.u20, q.N());
  if (last == 0) {
    sl.NAME.assign(6, std::string());
    sl.STAT.assign(6, NOT_FOUND);
    for (int s = 0; s < 6; ++s) sl.NAME[std::size_t(s)] = DEFAULT_LABEL[s];
    std::vector<std::string> campi, rm;
    for (const op::Header& h : entries) {
      for (int s = 0; s < 6; ++s)
        if (h.label == DEFAULT_LABEL[s]) sl.STAT[std::size_t(s)] = OK;
      if (h.label.compare(0, 4, "OP20") == 0) {
        // Field labels may take slots 7 to 506, that is 500 of them, before RM_GATHER is reached.
        if (int(campi.size()) >= MAXCAMPI)
          message("PIU' DI " + std::to_string(MAXCAMPI) + " OPERATORI OP20 NEL FILE DEGLI OPERATORI");
        campi.push_back(h.label);
      }
      if (h.label.compare(0, 4, "OP28") == 0) {
        // The limit counts RM labels from slot 507 however few fields there are: 506 + 7692 =
        // 8198, so a further label stops the run and is reported as slot 8199.
        if (RM_GATHER - 1 + int(rm.size()) >= MAXSLOT)
          message("NO. NOMI OPERATORE > MAX. CONSENTITO" + rt::fmt_i(RM_GATHER + int(rm.size()), 5));
        rm.push_back(h.label);
      }
    }
    sl.NCAMPI = int(campi.size());
    sl.NRM = int(rm.size());
    // The lists are closed up here, fields first: 3 fields and 2 RM labels take slots 7 to 9 and
    // 10 to 11. check_and_print relies on this order.
    for (const auto& c : campi) sl.NAME.push_back(c);
    for (const auto& c : rm) sl.NAME.push_back(c);
    // Only the gathered entries get OK from the resize, having come from the file itself; the
    // first six keep the status found above.
    sl.STAT.resize(sl.NAME.size(), OK);
    return;
  }
  if (last == 1 && o.NOGAUGE) last = 2;
  // Among given names, those past slot 6 all count as fields: last = 9 gives NCAMPI = 3 and no RM
  // list.
  sl.NCAMPI = last - 6;
  sl.NRM = 0;
  if (sl.NCAMPI < 0) message("NOME MOMENTO LINEARE MANCANTE");
  sl.NAME.resize(std::size_t(last), std::string(10, ' '));
  sl.STAT.assign(std::size_t(last), NOT_FOUND);
  // A name given in two slots is matched in both, each against its own component count. If a label
  // occurs twice in the file, the later entry sets the status.
  for (const op::Header& h : entries)
    for (int s = 1; s <= last; ++s)
      if (h.label == sl.NAME[std::size_t(s - 1)])
        sl.STAT[std::size_t(s - 1)] = h.ncomp == expected_components(s) ? OK : BAD_COUNT;
}

// Decides on errors first but stops only after the whole listing is printed, so the user sees the
// status of each name.
void check_and_print(QSTATE& q) {
  const OPTIONS& o = q.opt;
  SLOTS& sl = q.slots;
  bool error = false;
  for (int s = 1; s <= int(sl.NAME.size()); ++s) {
    if ((s == 1 && o.SOLOGAUGE) || (s == 2 && o.NOGAUGE)) continue;
    const std::string& st = sl.STAT[std::size_t(s - 1)];
    // Slots 3 to 6 are optional, so a missing operator is forgiven; one with the wrong number of
    // components is still an error.
    if (s >= 3 && s <= 6 && st == NOT_FOUND) continue;
    if (st == NOT_FOUND || st == BAD_COUNT) error = true;
  }
  auto line = [&](int s, const char* title) {
    out("\n " + std::string(title) + sl.NAME[std::size_t(s - 1)] + "  " + sl.STAT[std::size_t(s - 1)] + "\n");
  };
  if (!o.SOLOGAUGE) line(1, SLOT_TITLE[0]);
  if (!o.NOGAUGE) line(2, SLOT_TITLE[1]);
  // Changes the slots as well as printing them: an optional operator without OK has its name
  // replaced by NOSLOT, and the lookup name is lost.
  for (int s = 3; s <= 6 && s <= int(sl.NAME.size()); ++s) {
    if (sl.STAT[std::size_t(s - 1)] == OK) line(s, SLOT_TITLE[s - 1]);
    else sl.NAME[std::size_t(s - 1)] = NOSLOT;
  }
  auto block = [&](int first, int count, const char* title) {
    if (count <= 0) return;
    std::string s = "\n " + std::string(title);
    for (int t = 0; t < count; ++t) {
      // 25 blanks match the leading space and the 24 characters of the title, so later names line
      // up under the first.
      if (t > 0) s += std::string(25, ' ');
      s += sl.NAME[std::size_t(first + t - 1)] + "  " + sl.STAT[std::size_t(first + t - 1)] + "\n";
    }
    out(s);
  };
  block(7, sl.NCAMPI, "NOME  CAMPI  MAGNETICI: ");
  block(7 + sl.NCAMPI, sl.NRM, "NOME  RM              : ");
  if (error) message("ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3");
}

}  // namespace

// Reads the whole input in an order set by dependencies: options before the integral files, counts
// before the layout and the operator scan, the symmetry record before LEGSIM.
void QUILMER_OPZ(frame::Frame& fr, QSTATE& q) {
  frame::LineReader& r = rd();
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n" + r.LINE + "\n");

  q.opt = OPTIONS{};
  OPTIONS& o = q.opt;
  read_keywords(o);
  print_settings(o);

  q.ints = frame::INTEGRAL_FILE::open(fr, o.BIFILES, 0, true);
  out(o.PROPAGATORE == 0 ? " PROPAGATORE HF PRECALCOLATO\n" : " PROPAGATORE HF NON PRECALCOLATO\n");

  brentax::LEGMOL(*q.u3, q.cnt);
  // The files are opened before the basis size is known, so it is handed over once LEGMOL has read
  // it.
  q.ints.set_nbasis(q.cnt.NBASIS);
  print_counts(q.cnt);
  // The symmetry record, read once here for LEGSIM too.  The integral file
  // must come from the run that wrote this fort.3: its one-electron labels
  // are those of fort.3's basis and images.
  brentax::LEGSIME(*q.u3, q.molsym, q.sym);
  frame::CHECK_ONE_BLOCKS(q.ints, q.molsym, *q.u3);

  // Must follow the options and counts that size the regions, and precede LEGMOS, which is given
  // the C0, EPS and V8 spans set here.
  LPOINT(q, fr.real());

  const int last = read_names(o, q.slots);
  look_up(q, last);
  check_and_print(q);

  LEGSIM(q);
  brentax::LEGMOS(*q.u3, *q.u11, *q.u27, q.cnt, q.C0, q.EPS, q.V8, q.NSUB, o.PROPAGATORE, q.occ);
  // IDX is a vector of its own, not a region of the real area, and needs its N elements before
  // SETIDX receives it. Packed element (i, j) is at IDX[i] + j, so row 3 starts at 3 * 4 / 2 = 6.
  q.IDX.assign(std::size_t(q.N()), 0);
  brentax::SETIDX(q.IDX, q.N());
}

}  // namespace karvo::quilmer
