// BRENTAX's input: title, keyword lines, settings, integral files, counts,
// layout, operator names and their lookup in the operator file, symmetry
// section and MO file.
#include <algorithm>
#include <string>

#include "modules/brentax/brentax.h"
#include "modules/brentax/chfio.h"
#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/frame/onelabels.h"
#include "modules/frame/opfile.h"
#include "runtime/format.h"

namespace karvo::brentax {

namespace {

namespace op = frame::opfile;

using frame::out;
frame::LineReader& rd() { return frame::reader_b(); }

// This helper and message below are marked noreturn, so code after a call to either runs only when
// the check has passed.
[[noreturn]] void with_line(const std::string& msg) { OPZ_WITH_LINE(msg); }
[[noreturn]] void message(const std::string& msg) { OPZ_MESSAGE(msg); }

// The callback returns true for a keyword it has taken and false for a word that is not one of its
// own, which leaves that word to the shared reader.
void read_keywords(OPTIONS& o) {
  READ_CHF_KEYWORDS(o, EXTRA_RULE{}, [&](std::string_view f, const KeywordValue& next) {
    if (f == "IPER") o.IPER = 1;
    else if (f == "COALPHA") o.COALPHA = 1;
    else if (f == "COGAMMA") o.COGAMMA = 1;
    else if (f == "DIIS") o.DIIS = 1;
    else if (f == "SODIIS") o.SODIIS = next.value();
    else return false;
    return true;
  });
}

void print_settings(const OPTIONS& o) {
  std::string s = CHF_SETTINGS_HEAD(o);
  if (o.IPER) s += " IPERPOLARIZZABILITA'\n";
  if (o.RESTART) s += " RESTART\n";
  if (o.STAMPAC1) s += " STAMPA COEFFICIENTI PERTURBATI AL PRIMO ORDINE\n";
  if (o.STAMPAD1) s += " STAMPA MATRICI DENSITA' PERTURBATE FINALI\n";
  if (o.GA) s += " APPROSSIMAZIONE GEOMETRICA\n";
  if (o.EXTRA) {
    s += EXTRA_LINES(o.EXTRA_IT);
  }
  if (o.COALPHA) s += " CONTRIBUTI ORBITALI POLARIZZABILITA'\n";
  if (o.COGAMMA) s += " CONTRIBUTI ORBITALI SCHERMO ELETTRICO\n";
  s += o.PROPAGATORE == 0 ? " PROPAGATORE HF PRECALCOLATO\n" : " PROPAGATORE HF NON PRECALCOLATO\n";
  if (o.DIIS) s += " DIIS IN FUNZIONE PER ERRORE < " + rt::fmt_e(o.SODIIS, 9, 2) + "\n";
  s += " NO. FILES INTEGRALI BIELETTRONICI =" + rt::fmt_i(o.BIFILES, 3) + "\n";
  out(s);
}

void print_counts(const MOLCOUNTS& m) { out(CHF_COUNTS(m, false)); }

const std::string NOT_FOUND = "NON TROVATO";
const std::string OK = "O.K.       ";

// Operator-name lines into NAME.
void read_names(BSTATE& b) {
  // Names may be spread over several lines and are appended in input order. The order has meaning:
  // the first name lands in slot 0, which look_up and summary treat as the dipole moment.
  frame::LineReader& r = rd();
  for (;;) {
    if (r.LEGLIN() <= 0) return;
    for (int k = 1; k <= r.NFIELDS; ++k) {
      const std::string_view f = r.field(k);
      if (f.size() > op::LABEL_LEN) with_line("NOME PIU' LUNGO DI 8 CARATTERI:");
      if (int(b.NAME.size()) >= MAXNAMES)
        message("NO. NOMI OPERATORE > MAX. CONSENTITO" + rt::fmt_i(int(b.NAME.size()) + 1, 5));
      b.NAME.push_back(op::pad_label(f));
    }
  }
}

// With no names in the input, the list is built from the operator file: slot 0 for the dipole,
// then the other known operators in file order. With names given, only their status is looked up.
void look_up(BSTATE& b) {
  const std::vector<op::Header> entries = op::scan(*b.u20, b.N());
  // The tables hold 3 components of the dipole and up to 10 of the others.
  auto fits = [](int slot, int nc) { return slot == 0 ? nc == 3 : nc >= 1 && nc <= MAXCOMP; };
  if (b.NAME.empty()) {
    b.NAME.assign(1, "OP05ORIGIN");
    b.STAT.assign(1, NOT_FOUND);
    for (const op::Header& h : entries) {
      // A dipole entry with a component count other than 3 leaves slot 0 as not found, and summary
      // then stops the run.
      if (h.label == "OP05ORIGIN" && fits(0, h.ncomp)) b.STAT[0] = OK;
      // OP03 and OP04 match on their first four characters, so entries with different endings are
      // all taken, while OP06 and OP09 must carry the full ORIGIN label.
      const bool other = h.label == "OP06ORIGIN" || h.label == "OP09ORIGIN" || h.label.compare(0, 4, "OP03") == 0 ||
                         h.label.compare(0, 4, "OP04") == 0;
      if (!other) continue;
      if (int(b.NAME.size()) >= MAXNAMES)
        message("NO. NOMI OPERATORE > MAX. CONSENTITO" + rt::fmt_i(int(b.NAME.size()) + 1, 5));
      b.NAME.push_back(h.label);
      // Slot 1 stands here for any slot after the dipole, because fits only tells slot 0 from the
      // rest.
      b.STAT.push_back(fits(1, h.ncomp) ? OK : NOT_FOUND);
    }
  } else {
    // The scan does not stop at a match, so a name given twice is marked in both of its slots,
    // each by its own component rule.
    b.STAT.assign(b.NAME.size(), NOT_FOUND);
    for (const op::Header& h : entries)
      for (std::size_t s = 0; s < b.NAME.size(); ++s)
        if (h.label == b.NAME[s] && fits(int(s), h.ncomp)) b.STAT[s] = OK;
  }
  // The dipole is not counted: three names give NOPER = 2, and loops over the names run from 0 to
  // NOPER inclusive.
  b.NOPER = int(b.NAME.size()) - 1;
}

void summary(const BSTATE& b) {
  out("\n NOME MOMENTO DI DIPOLO: " + b.NAME[0] + "  " + b.STAT[0] + "\n");
  if (b.NOPER > 0) {
    std::string s = "\n NOME  CAMPI  ELETTRICI: ";
    for (int t = 1; t <= b.NOPER; ++t) {
      // The 25 blanks equal the width of the heading, so later names stand under the first one.
      if (t > 1) s += std::string(25, ' ');
      s += b.NAME[std::size_t(t)] + "  " + b.STAT[std::size_t(t)] + "\n";
    }
    out(s);
  }
  // The check comes after the printing so that the listing shows the status of the whole list
  // before the first missing name ends the run.
  for (const std::string& st : b.STAT)
    if (st == NOT_FOUND) message("ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3");
}

}  // namespace

void BRENTAX_OPZ(frame::Frame& fr, BSTATE& b) {
  frame::LineReader& r = rd();
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n " + r.LINE + "\n");

  // Options start from their defaults, so a repeated call keeps nothing from the previous input.
  b.opt = OPTIONS{};
  OPTIONS& o = b.opt;
  read_keywords(o);
  print_settings(o);

  b.ints = frame::INTEGRAL_FILE::open(fr, o.BIFILES, 0, true);
  b.INT_NAMES.clear();
  for (int k = 0; k < o.BIFILES; ++k) b.INT_NAMES.push_back(fr.unit(frame::INT_UNIT(o.BIFILES, k)).name());

  // The integral file was opened before the basis size was known; LEGMOL supplies the counts, and
  // NBASIS is handed on here before CHECK_ONE_BLOCKS uses the file.
  LEGMOL(*b.u3, b.cnt);
  b.ints.set_nbasis(b.cnt.NBASIS);
  print_counts(b.cnt);
  LPOINT(b, fr.real());

  read_names(b);
  look_up(b);
  summary(b);

  // fort.22: read first on RESTART, otherwise an output of this run.
  b.u22 = &fr.open_unit(frame::UnitSpec{22, o.RESTART != 0, frame::AtEnd::Keep, false});

  LEGSIME(*b.u3, b.molsym, b.sym);
  // The integral file must come from the run that wrote this fort.3.
  frame::CHECK_ONE_BLOCKS(b.ints, b.molsym, *b.u3);
  LEGMOS(*b.u3, *b.u11, *b.u26, b.cnt, b.C0, b.EPS, b.V8, b.NSUB, o.PROPAGATORE, b.occ);
  b.IDX.assign(std::size_t(b.N()), 0);
  SETIDX(b.IDX, b.N());
}

}  // namespace karvo::brentax
