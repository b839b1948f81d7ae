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

[[noreturn]] void with_line(const std::string& msg) {
  out("\n " + msg + "\n " + rd().LINE + "\n");
  frame::ARRESTO();
}

[[noreturn]] void message(const std::string& msg) {
  out("\n " + msg + "\n");
  frame::ARRESTO();
}

void read_keywords(OPTIONS& o) {
  frame::LineReader& r = rd();
  static const char* const KEYS[] = {"IPER",        "RESTART", "STAMPAC1",    "STAMPAD1",    "GA",     "COALPHA",
                                     "COGAMMA",     "DIIS",    "EXTRA",       "CONVERGENZA", "ITMAX",  "DAMPINGFACT",
                                     "DAMPINGSTOP", "SODIIS",  "BIFILES",     "PROPAGATORE"};
  for (;;) {
    if (r.LEGLIN() <= 0) return;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    for (int k = 1; k <= nf; ++k) {
      const std::string_view f = r.field(k);
      double v = 0.0;
      int iv = 0;
      int used = 0;  // value fields taken after the keyword
      auto value = [&](int at) {
        if (at > nf) with_line("MANCA CAMPO NUMERICO IN OPZIONI DI I/O:");
        r.CALCRPN(r.FIELD_START[at], r.FIELD_END[at], v, iv);
        used = std::max(used, at - k);
      };
      auto nonneg = [&](double& dst) {
        value(k + 1);
        if (v < 0.0) with_line("VALORI NEGATIVI NON PERMESSI:");
        dst = v;
      };
      int key = -1;
      for (int t = 0; t < int(std::size(KEYS)); ++t)
        if (f == KEYS[t]) key = t;
      switch (key) {
        case 0: o.IPER = 1; break;
        case 1: o.RESTART = 1; break;
        case 2: o.STAMPAC1 = 1; break;
        case 3: o.STAMPAD1 = 1; break;
        case 4: o.GA = 1; break;
        case 5: o.COALPHA = 1; break;
        case 6: o.COGAMMA = 1; break;
        case 7: o.DIIS = 1; break;
        case 8: {
          value(k + 1);
          const int n = iv;
          if (n < 0) with_line("VALORI NEGATIVI NON PERMESSI:");
          o.EXTRA = 1;
          o.EXTRA_IT.clear();
          for (int t = 1; t <= n; ++t) {
            value(k + 1 + t);
            o.EXTRA_IT.push_back(iv);
          }
          // Each extrapolation takes five iterates from the history.
          for (std::size_t t = 0; t < o.EXTRA_IT.size(); ++t)
            if (o.EXTRA_IT[t] < 5)
              message(t == 0 ? "NO. ITERAZIONE PRIMA ESTRAPOLAZIONE < 5" : "NO. ITERAZIONE ESTRAPOLAZIONE < 5");
          break;
        }
        case 9: nonneg(o.CONVERGENZA); break;
        case 10: value(k + 1); o.ITMAX = iv; break;
        case 11:
          value(k + 1);
          if (v < 0.0 || v > 1.0) message("DAMPING FACTOR NON AMMISSIBILE:");
          o.DAMPINGFACT = v;
          break;
        case 12: nonneg(o.DAMPINGSTOP); break;
        case 13: value(k + 1); o.SODIIS = v; break;
        case 14:
          value(k + 1);
          if (iv <= 0 || iv >= 40) {
            out("\n");
            rt::lprint(r.LINE);
            rt::lprint(".NOT. 0<BIFILES<40");
            frame::ARRESTO();
          }
          o.BIFILES = iv;
          break;
        case 15: {
          if (k == nf) with_line("MANCA CAMPO ALFANUME IN OPZIONI DI I/O:");
          const std::string_view w = r.field(k + 1);
          if (w == "PRECALCOLATO") o.PROPAGATORE = 0;
          else if (w == "NO-PRECALCOLATO") o.PROPAGATORE = 1;
          used = 1;
          break;
        }
        default:
          // A misspelt keyword would otherwise run with its default.
          frame::NOT_A_KEYWORD(r, k);
      }
      k += used;
    }
  }
}

void print_settings(const OPTIONS& o) {
  std::string s = "\n";
  s += " CRITERIO DI CONVERGENZA MATRICE DENSITA'" + rt::fmt_e(o.CONVERGENZA, 9, 2) + "\n";
  s += " NUMERO MASSIMO DI ITERAZIONI" + rt::fmt_i(o.ITMAX, 4) + "\n";
  s += " DAMPING FACTOR" + rt::fmt_f(o.DAMPINGFACT, 8, 5) + "\n";
  s += " STOP DAMPING QUANDO VARIAZIONE E(2) <" + rt::fmt_e(o.DAMPINGSTOP, 9, 2) + "\n";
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

void print_counts(const MOLCOUNTS& m) {
  std::string s = "\n\n";
  s += " GRUPPO DI SIMMETRIA................................= " + m.GRP + "\n";
  s += " NUMERO OPERAZIONI DI SIMMETRIA.....................=" + rt::fmt_i(m.NSYMOP, 5) + "\n";
  s += " NUMERO FUNZIONI DI BASE............................=" + rt::fmt_i(m.NBASIS, 5) + "\n";
  s += " NUMERO ORBITALI MOLECOLARI OCCUPATI................=" + rt::fmt_i(m.NOCC, 5) + "\n";
  out(s);
}

const std::string NOT_FOUND = "NON TROVATO";
const std::string OK = "O.K.       ";

// Operator-name lines into NAME.
void read_names(BSTATE& b) {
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

void look_up(BSTATE& b) {
  const std::vector<op::Header> entries = op::scan(*b.u20, b.N());
  // The tables hold 3 components of the dipole and up to 10 of the others.
  auto fits = [](int slot, int nc) { return slot == 0 ? nc == 3 : nc >= 1 && nc <= MAXCOMP; };
  if (b.NAME.empty()) {
    b.NAME.assign(1, "OP05ORIGIN");
    b.STAT.assign(1, NOT_FOUND);
    for (const op::Header& h : entries) {
      if (h.label == "OP05ORIGIN" && fits(0, h.ncomp)) b.STAT[0] = OK;
      const bool other = h.label == "OP06ORIGIN" || h.label == "OP09ORIGIN" || h.label.compare(0, 4, "OP03") == 0 ||
                         h.label.compare(0, 4, "OP04") == 0;
      if (!other) continue;
      if (int(b.NAME.size()) >= MAXNAMES)
        message("NO. NOMI OPERATORE > MAX. CONSENTITO" + rt::fmt_i(int(b.NAME.size()) + 1, 5));
      b.NAME.push_back(h.label);
      b.STAT.push_back(fits(1, h.ncomp) ? OK : NOT_FOUND);
    }
  } else {
    b.STAT.assign(b.NAME.size(), NOT_FOUND);
    for (const op::Header& h : entries)
      for (std::size_t s = 0; s < b.NAME.size(); ++s)
        if (h.label == b.NAME[s] && fits(int(s), h.ncomp)) b.STAT[s] = OK;
  }
  b.NOPER = int(b.NAME.size()) - 1;
}

void summary(const BSTATE& b) {
  out("\n NOME MOMENTO DI DIPOLO: " + b.NAME[0] + "  " + b.STAT[0] + "\n");
  if (b.NOPER > 0) {
    std::string s = "\n NOME  CAMPI  ELETTRICI: ";
    for (int t = 1; t <= b.NOPER; ++t) {
      if (t > 1) s += std::string(25, ' ');
      s += b.NAME[std::size_t(t)] + "  " + b.STAT[std::size_t(t)] + "\n";
    }
    out(s);
  }
  for (const std::string& st : b.STAT)
    if (st == NOT_FOUND) message("ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3");
}

}  // namespace

void BRENTAX_OPZ(frame::Frame& fr, BSTATE& b) {
  frame::LineReader& r = rd();
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n " + r.LINE + "\n");

  b.opt = OPTIONS{};
  OPTIONS& o = b.opt;
  read_keywords(o);
  print_settings(o);

  b.ints = frame::INTEGRAL_FILE::open(fr, o.BIFILES, 0, true);
  b.INT_NAMES.clear();
  for (int k = 0; k < o.BIFILES; ++k) b.INT_NAMES.push_back(fr.unit(frame::INT_UNIT(o.BIFILES, k)).name());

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
