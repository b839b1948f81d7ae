// SAVRETH's keyword input: title, option lines, run line, limit lines.
#include <cmath>
#include <limits>
#include <string>

#include "modules/frame/linea.h"
#include "modules/savreth/savreth.h"
#include "runtime/format.h"

namespace karvo::savreth {

namespace {

using frame::out;
using namespace deck;
// The one reader shared by all the input code. Its fields belong to the last line read, so use
// them or copy them before the next LEGLIN.
frame::LineReader& rd() { return frame::reader_a(); }

// The same evaluation as deck::value_of, but it returns the integer result.
int ivalue_of(int k) {
  double v = 0.0;
  int iv = 0;
  rd().CALCRPN(rd().FIELD_START[k], rd().FIELD_END[k], v, iv);
  return iv;
}

// Cuts or fills with blanks to exactly n characters, so CM becomes CM and four blanks at width 6,
// the form the centre names are compared in.
std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// Options accumulate over any number of lines until an empty line or the end of the input. Each
// keyword that takes numbers moves k past them, so that they are not read as keywords.
void read_options(Settings& s, const OptionDialect& d) {
  frame::LineReader& r = rd();
  for (;;) {
    int ieof = 0;
    if (r.LEGLIN(0, ieof, 1) <= 0) return;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    // A lone apostrophe as the first field marks a remark, which is printed and not parsed. Field
    // positions count from 1, hence a - 1: fields from column 3 to 9 give substr(2, 7).
    if (r.field(1) == "'") {
      if (nf >= 2) {
        const int a = r.FIELD_START[2], b = r.FIELD_END[nf];
        out(" " + r.LINE.substr(std::size_t(a - 1), std::size_t(b - a + 1)) + "\n");
      } else {
        out(" \n");
      }
      continue;
    }
    for (int k = 1; k <= nf; ++k) {
      const std::string_view f = r.field(k);
      // Tests that n more fields follow keyword k, and must run before value_of, which takes the
      // field positions without checking k.
      auto need = [&](int n, const char* msg) {
        if (k + n > nf) with_line(msg);
      };
      if (f == "DOPPIA") {
        s.DOPPIA = true;
      } else if (f == "GX" || f == "GY" || f == "GZ") {
        need(1, "MANCA CAMPO NUMERICO");
        // The second letter gives the index: X is 0, Y is 1, Z is 2.
        s.GORIG[std::size_t(f[1] - 'X')] = value_of(++k);
      } else if (f == "DUMP") {
        s.DUMPFLAG = true;
      } else if (f == "CONA") {
        s.CONAFLAG = true;
      } else if (f == "CTOCD-DZ") {
        s.DZFLAG = true;
      } else if (f == "CTOCD-PZ") {
        s.PZFLAG = true;
        need(1, "L'OPZIONE CTOCD-PZ PREVEDE UN VALORE");
        const double v = value_of(++k);
        if (v <= 0.0) {
          echo();
          out(" VALORE NUMERICO OPZIONE CTOCD-PZ <= 0, NO!\n");
        }
        s.PZVAL = v;
        // The square is stored next to the value itself.
        s.PZTHR2 = v * v;
      } else if (f == "RX" || f == "RY" || f == "RZ") {
        need(1, "MANCA CAMPO NUMERICO");
        const int axis = f[1] - 'X' + 1;
        const double v = value_of(++k);
        // Checked before the push, so ROTLIST never holds more than MAXROT entries. Its order is
        // the order in which GRID_ROTATION applies the turns.
        if (int(s.ROTLIST.size()) + 1 > MAXROT) message("TROPPE ROTAZIONI MAX 10");
        s.ANGLE[std::size_t(axis - 1)] = v;
        s.ROTLIST.push_back(axis);
      } else if (f == "ANALISIMO") {
        need(5, "MANCANO CAMPI NUMERICI");
        // The five numbers are read relative to k, and k moves once at the end; DMIN is the first
        // and SPI the fifth.
        s.DMIN = value_of(k + 1);
        s.DMAX = value_of(k + 2);
        s.SCORE = value_of(k + 3);
        s.SSIGMA = value_of(k + 4);
        s.SPI = value_of(k + 5);
        k += 5;
      } else if (d.STAGNATION && f == "DIRADA") {
        // DIRADA and IOPS are keywords in the stagnation dialect only; in another dialect they
        // fall through to the invalid option stop.
        need(1, "MANCA CAMPO NUMERICO");
        s.DIRADA = value_of(++k);
      } else if (d.STAGNATION && f == "IOPS") {
        need(1, "MANCA CAMPO NUMERICO");
        s.IOPS = ivalue_of(++k);
      } else {
        // A word that is no keyword would run with a default the user did
        // not mean: its warning line, then the stop.
        out(" ----->" + std::string(f) + " OPZIONE NON VALIDA\n");
        frame::ARRESTO();
      }
    }
  }
}

// Runs after GRID_ROTATION, since it prints the finished matrix.
void print_settings(const Settings& s, const OptionDialect& d) {
  out("\n -----------------OPZIONI I/O--------------------------\n");
  out(" COORDINATE ORIGINE GAUGE" + rt::fmt_f(s.GORIG[0], 13, 7) + rt::fmt_f(s.GORIG[1], 13, 7) +
      rt::fmt_f(s.GORIG[2], 13, 7) + "\n");
  if (s.CONAFLAG) out(" CONA: CURRENT ORIGIN ON NEAREST ATOM\n");
  if (s.DZFLAG) out(" CTOCD-DZ: AZZERA CORRENTE DIAMAGNETICA\n");
  if (s.PZFLAG) {
    if (d.PZ_LIST_DIRECTED) out(rt::ld("CTOCD-PZ: CORRENTE PARA=0 SE |D(R)|<", s.PZVAL));
    else out(" CTOCD-PZ: CORRENTE PARA=0 SE |D(R)|<" + rt::fmt_f(s.PZVAL, 6, 1) + "\n");
  }
  if (s.DUMPFLAG) out(" DUMP: ORIGINE CORRENTE VERSO NUCLEO VICINO\n");
  out(" MATRICE DI ROTAZIONE PUNTI DI GRIGLIA:\n");
  // ROT is stored by columns, so row i is entries i, i + 3 and i + 6.
  for (int i = 0; i < 3; ++i)
    out(" " + rt::fmt_f(s.ROT[std::size_t(i)], 13, 7) + rt::fmt_f(s.ROT[std::size_t(i + 3)], 13, 7) +
        rt::fmt_f(s.ROT[std::size_t(i + 6)], 13, 7) + "\n");
  if (d.STAGNATION) {
    out(" ELIMINA PUNTI DA G.S. SE PIU' VICINI DI" + rt::fmt_f(s.DIRADA, 13, 7) + "\n");
    if (s.IOPS != 0) out(" STAMPA AUTOVALORI NABLA J\n");
  }
  if (s.DOPPIA) out(" GRIGLIE IN DOPPIA PRECISIONE\n");
  out("\n");
}

// The nine component names of one index pair, by kind.
std::string component_name(int kind, char a, char b) {
  // Indexed by kind - 1, so the order is part of the meaning of KIND: component_name(4, 'A', 'V')
  // gives SIGMA^D_AV. The run codes are computed from the same numbers.
  static const char* const PREFIX[9] = {"CHI^D_", "CHI^P_", "CHI_", "SIGMA^D_", "SIGMA^P_",
                                        "SIGMA_", "<D>_",   "DPP_", "J_"};
  return std::string(PREFIX[kind - 1]) + a + b;
}

bool name_matches(int kind, const std::string& name, std::string_view field) {
  // Kinds 4 to 6 carry a centre in parentheses after the name, so only the start is compared:
  // SIGMA_XX(C1) matches SIGMA_XX. The other kinds must match in full.
  if (kind >= 4 && kind <= 6) return field.size() >= name.size() && field.substr(0, name.size()) == name;
  return field == name;
}

// Turns the run line into IRET, the code on which the driver branches, and fills in the settings
// of that run. A word it does not know leaves IRET outside 1 to 21 and ends in the common stop at
// the bottom.
void read_run_line(SSTATE& st) {
  Settings& s = st.s;
  frame::LineReader& r = rd();
  // Skips empty lines until one with fields arrives.
  while (r.LEGLIN("RIGA INTEGRA, GRIGLIA O GRAFO STAGNAZIONE") <= 0) {
  }
  const int nf = r.NFIELDS;
  const std::string_view f1 = r.field(1);
  s.IRET = 0;
  if (f1 == "INTEGRA") {
    if (nf != 6) with_line("QUALCOSA MANCA O E' IN PIU'");
    const std::string_view name = r.field(2);
    static const char LETTERS[] = "XYZAV";
    // The break leaves only the innermost loop; the tests on KIND end the outer two. The search
    // therefore needs KIND to be 0 on entry.
    for (int a = 1; a <= 4 && s.KIND == 0; ++a)
      for (int b = 1; b <= 5 && s.KIND == 0; ++b)
        for (int kind = 1; kind <= 9; ++kind) {
          const std::string n = component_name(kind, LETTERS[a - 1], LETTERS[b - 1]);
          if (name_matches(kind, n, name)) {
            s.KIND = kind;
            s.IA = a;
            s.IB = b;
            s.CNAME = n;
            break;
          }
        }
    if (s.KIND != 0) {
      // Letter 4 is A and letter 5 is V, so a name whose first letter is A must be the average AV.
      if (s.IA == 4 && s.IB != 5) with_line("COMPONENTE IMPOSSIBILE");
      // The tensors of kinds 7 to 9 have no average.
      if (s.KIND >= 7 && (s.IA > 3 || s.IB > 3)) with_line("COMPONENTE IMPOSSIBILE");
    }
    const std::string_view method = r.field(3);
    // Two codes per kind, odd for ADADET and even for ADAMC: CHI_ is kind 3 and gives 5 or 6,
    // SIGMA_ is kind 6 and gives 11 or 12. An unknown method leaves 0.
    if (method == "ADADET") s.IRET = 2 * s.KIND - 1;
    else if (method == "ADAMC") s.IRET = 2 * s.KIND;
    s.EPS = value_of(4);
    s.MINPTS = ivalue_of(5);
    s.MAXPTS = ivalue_of(6);
    // Written as a negation so that a NaN is refused too.
    if (!(s.EPS > 0.0)) with_line("PRECISIONE INTEGRAZIONE <=0");
    if (s.MINPTS < 1) with_line("MINPTS <=0");
    if (s.MAXPTS < 1) with_line("MAXPTS <=0");
    if (s.MAXPTS < s.MINPTS) {
      out(rt::ld("MAXPTS<MINPTS OVVERO ", s.MAXPTS, "<", s.MINPTS));
      frame::ARRESTO();
    }
    // The method alone may have set a code, so an unknown component resets it and the run ends in
    // the stop below.
    if (s.KIND == 0) s.IRET = 0;
  } else if (f1 == "GRIGLIA") {
    if (nf != 5) with_line("QUALCOSA MANCA O E' IN PIU'");
    const std::string_view kind = r.field(2);
    // These GRIDKIND values are the ones JDR tests when it picks a tensor. The density grid needs
    // none, though its line must still have five fields.
    if (kind == "JP") s.IRET = 19, s.GRIDKIND = 1;
    else if (kind == "JD") s.IRET = 19, s.GRIDKIND = 2;
    else if (kind == "J") s.IRET = 19, s.GRIDKIND = 3;
    else if (kind == "D") s.IRET = 20;
    for (int c = 0; c < 3; ++c) s.B[std::size_t(c)] = value_of(3 + c);
  } else if (f1 == "GRAFO") {
    if (nf != 5) with_line("QUALCOSA MANCA O E' IN PIU'");
    if (r.field(2) != "STAGNAZIONE") with_line("CAPISCO SOLO -GRAFO STAGNAZIONE-");
    s.IRET = 21;
    for (int c = 0; c < 3; ++c) s.B[std::size_t(c)] = value_of(3 + c);
  }
  if (s.IRET < 1 || s.IRET > 21) {
    echo();
    out(" INTEGRA|GRIGLIA|GRAFO STAGNAZIONE MANCANTI\n");
    message("OR COSA|METODO SCONOSCIUTI");
  }
}

// The SIGMA centre: CM, GG or a centre of the molecule file.
void sigma_centre(SSTATE& st, std::string_view field) {
  Settings& s = st.s;
  Molecule& m = st.m;
  // The length of the name with its opening parenthesis: SIGMA_XX( has 9 characters, SIGMA^D_XX(
  // has 11.
  const std::size_t head = s.KIND == 6 ? 9 : 11;
  // A field too short to hold a name in parentheses names no centre.
  if (field.size() < head + 1) with_line("NUCLEO DA SCHERMARE SCONOSCIUTO");
  // Takes what lies between the parentheses, dropping the last character. SIGMA_XX(C1) has 12
  // characters, so 12 - 1 - 9 = 2 are taken from position 9, giving C1 padded to 6.
  s.CENTRE = pad(field.substr(head, field.size() - 1 - head), 6);
  const std::size_t extra = std::size_t(m.NATOM);
  if (s.CENTRE == "CM    " || s.CENTRE == "GG    ") {
    const bool cm = s.CENTRE[0] == 'C';
    // CM and GG become an extra centre just past the atoms, so the atom arrays need room for one
    // more entry. NATOM is unchanged, and loops over the atoms do not see it.
    m.SYMB[extra] = s.CENTRE;
    m.X[extra] = cm ? 0.0 : s.GORIG[0];
    m.Y[extra] = cm ? 0.0 : s.GORIG[1];
    m.Z[extra] = cm ? 0.0 : s.GORIG[2];
    m.NCENT = m.NATOM + 1;
    s.ICENT = m.NATOM;
  } else {
    s.ICENT = -1;
    // There is no early exit, so if two atoms share a name the last one is used.
    for (int a = 0; a < m.NATOM; ++a)
      if (m.SYMB[std::size_t(a)] == s.CENTRE) s.ICENT = a;
    if (s.ICENT < 0) with_line("NUCLEO DA SCHERMARE SCONOSCIUTO");
  }
  const std::size_t c = std::size_t(s.ICENT);
  // The centre replaces the origin from the options. GG has copied that origin above, so for GG
  // this changes nothing.
  s.GORIG = {m.X[c], m.Y[c], m.Z[c]};
  out(" NUOVA ORIGINE CORRENTE=" + rt::fmt_f(s.GORIG[0], 13, 7) + rt::fmt_f(s.GORIG[1], 13, 7) +
      rt::fmt_f(s.GORIG[2], 13, 7) + "\n");
}

void echo_run(const Settings& s) {
  const int c = s.IRET;
  if (c <= 18) {
    std::string line = " INTEGRA " + s.CNAME;
    // Codes 7 to 12 are the two methods for kinds 4 to 6, the ones with a centre.
    if (c >= 7 && c <= 12) line += "(" + s.CENTRE + ")";
    line += c % 2 == 1 ? " METODO ADADET, EPS,MIN,MAX=" : " METODO ADAMC, EPS,MIN,MAX=";
    out(line + rt::fmt_e(s.EPS, 9, 2) + rt::fmt_i(s.MINPTS, 9) + rt::fmt_i(s.MAXPTS, 9) + "\n");
  } else if (c == 19 || c == 21) {
    static const char* const HEAD[3] = {" GRIGLIA J^P(R),CAMPO MAGNETICO=", " GRIGLIA J^D(R),CAMPO MAGNETICO=",
                                        " GRIGLIA J(R),CAMPO MAGNETICO="};
    out(std::string(c == 21 ? " GRAFO STAGNAZIONE,CAMPO MAG.=" : HEAD[s.GRIDKIND - 1]) + rt::fmt_f(s.B[0], 7, 1) +
        rt::fmt_f(s.B[1], 7, 1) + rt::fmt_f(s.B[2], 7, 1) + "\n");
  } else {
    out(" GRIGLIA RO\n");
  }
  out("\n");
}

}  // namespace

namespace deck {

void echo() { out(" " + rd().LINE + "\n"); }

void message(const std::string& msg) {
  out(" " + msg + "\n");
  frame::ARRESTO();
}

void with_line(const std::string& msg) {
  echo();
  message(msg);
}

// Field k counts from 1 and is evaluated as an expression by the reader, not just converted as a
// number.
double value_of(int k) {
  double v = 0.0;
  int iv = 0;
  rd().CALCRPN(rd().FIELD_START[k], rd().FIELD_END[k], v, iv);
  return v;
}

}  // namespace deck

// Reads one line per axis, in the order X, Y, Z. An integral uses the first two fields and accepts
// a third without reading it; a grid needs the step as the third. Nothing is printed until all
// three lines have passed.
void READ_LIMITS(Settings& s, bool grid) {
  frame::LineReader& r = rd();
  static const char* const NEED[3] = {"RIGA DEI LIMITI X", "RIGA DEI LIMITI Y", "RIGA DEI LIMITI Z"};
  for (int a = 0; a < 3; ++a) {
    const std::string axis(1, char('X' + a));
    r.LEGLIN(NEED[a]);
    const int nf = r.NFIELDS;
    if (nf != 2 && nf != 3) with_line(" NO. DI CAMPI IMPREVISTO");
    const double lo = value_of(1), hi = value_of(2);
    if (!std::isfinite(lo) || !std::isfinite(hi)) with_line("LIMITE NON FINITO SULL'ASSE " + axis);
    if (lo > hi) with_line(" MIN > MAX NON PERMESSO");
    s.MIN[std::size_t(a)] = lo;
    s.MAX[std::size_t(a)] = hi;
    if (!grid) continue;
    if (nf != 3) with_line("MANCA IL TERZO CAMPO");
    const double step = value_of(3);
    // A NaN would pass the test for <= 0, so it is caught first. Plus infinity passes that test as
    // well and is caught after it, while minus infinity gets the message about a step <= 0.
    if (std::isnan(step)) with_line("PASSO NON FINITO SULL'ASSE " + axis);
    if (step <= 0.0) with_line("PASSO DI GRIGLIA <= 0 NON PERMESSO");
    if (!std::isfinite(step)) with_line("PASSO NON FINITO SULL'ASSE " + axis);
    // The count is formed as a double and tested before AXIS_COUNT converts it, because converting
    // a value beyond the integer range is undefined. The negated test also refuses a NaN.
    const double count = std::floor((hi + 1e-12 - lo + step) / step);
    if (!(count <= double(std::numeric_limits<int32_t>::max())))
      with_line("TROPPI PUNTI DI GRIGLIA SULL'ASSE " + axis + " (MASSIMO 2147483647)");
    s.STEP[std::size_t(a)] = step;
    s.NPTS[std::size_t(a)] = AXIS_COUNT(lo, hi, step);
  }
  // The total is counted in 64 bits.
  if (grid && double(s.NPTS[0]) * double(s.NPTS[1]) * double(s.NPTS[2]) > 9.0e18)
    message("TROPPI PUNTI DI GRIGLIA IN TUTTO (MASSIMO 9E18)");
  for (int a = 0; a < 3; ++a) {
    const std::size_t i = std::size_t(a);
    const std::string axis(1, char('X' + a));
    if (grid)
      out(" LIMITI,PASSO DI GRIGLIA " + axis + rt::fmt_f(s.MIN[i], 13, 7) + rt::fmt_f(s.MAX[i], 13, 7) +
          rt::fmt_f(s.STEP[i], 13, 7) + "\n");
    else
      out(" LIMITI INTEGRAZIONE " + axis + rt::fmt_f(s.MIN[i], 7, 1) + rt::fmt_f(s.MAX[i], 7, 1) + "\n");
  }
  out("\n");
}

int64_t AXIS_COUNT(double lo, double hi, double step) {
  const double q = (hi + 1e-12 - lo + step) / step;
  if (!(q >= 1.0)) return 0;
  return int64_t(q);
}

void GRID_ROTATION(Settings& s) { s.ROT = GRID_ROTATION(s.ANGLE, s.ROTLIST); }

// Builds one matrix from turns in degrees about axes 1, 2 and 3; an empty list gives the identity.
// Any number other than 1 or 2 is treated as axis 3.
std::array<double, 9> GRID_ROTATION(const std::array<double, 3>& angle, const std::vector<int>& list) {
  const double deg = 4.0 * std::atan(1.0) / 180.0;
  std::array<double, 9> rot{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int w : list) {
    const double t = angle[std::size_t(w - 1)] * deg, c = std::cos(t), sn = std::sin(t);
    std::array<double, 9> R{};  // column-major
    auto at = [&](int i, int j) -> double& { return R[std::size_t(i + 3 * j)]; };
    if (w == 1) {
      at(0, 0) = 1;
      at(1, 1) = c, at(1, 2) = -sn;
      at(2, 1) = sn, at(2, 2) = c;
    } else if (w == 2) {
      at(0, 0) = c, at(0, 2) = sn;
      at(1, 1) = 1;
      at(2, 0) = -sn, at(2, 2) = c;
    } else {
      // Positive angles turn counterclockwise: 90 degrees about z takes (1, 0, 0) to (0, 1, 0).
      at(0, 0) = c, at(0, 1) = -sn;
      at(1, 0) = sn, at(1, 1) = c;
      at(2, 2) = 1;
    }
    std::array<double, 9> p{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double v = 0.0;
        // The new turn multiplies from the left, so the list acts from first to last: {3, 1} gives
        // Rx * Rz. The product goes into p because every column of rot is still needed while it is
        // formed.
        for (int k = 0; k < 3; ++k) v += R[std::size_t(i + 3 * k)] * rot[std::size_t(k + 3 * j)];
        p[std::size_t(i + 3 * j)] = v;
      }
    rot = p;
  }
  return rot;
}

// The first line is the title and is printed, not parsed. If the input ends there, a blank title
// is printed and the options keep the values they came in with.
void READ_OPTIONS(Settings& s, const OptionDialect& d) {
  frame::LineReader& r = rd();
  int ieof = 0;
  r.LEGLIN(0, ieof, 1);
  out("\n " + (ieof ? std::string(frame::LINEA_COMMON::COLUMNS, ' ') : r.LINE) + "\n");
  if (!ieof) read_options(s, d);
  // Each of these three options chooses the origin by itself, so any two together are refused.
  // DUMP is not tested, as it shifts whatever origin has been chosen.
  if (s.DZFLAG && s.CONAFLAG) message("OPZIONI CTOCD-DZ E CONA INCOMPATIBILI");
  if (s.CONAFLAG && s.PZFLAG) message("OPZIONI CONA E CTOCD-PZ INCOMPATIBILI");
  if (s.DZFLAG && s.PZFLAG) message("OPZIONI CTOCD-DZ E CTOCD-PZ INCOMPATIBILI");
  // Runs once all the options are read, because the matrix needs the complete list of turns.
  GRID_ROTATION(s);
  print_settings(s, d);
}

void SAVRETH_INPUT(SSTATE& st) {
  Settings& s = st.s;
  frame::LineReader& r = rd();
  READ_OPTIONS(s, {});

  read_run_line(st);
  // Copied into a string of its own, so it does not depend on the reader's line once the header
  // has been read.
  const std::string field2(r.field(2));
  READ_HEADER(*st.u3, st.m, &st.sym);
  // Needs the atoms from READ_HEADER to look up the name, and must come before echo_run, which
  // prints CENTRE.
  if (s.IRET >= 7 && s.IRET <= 12) sigma_centre(st, field2);
  echo_run(s);
  // Codes from 19 up run on a grid and need a step; the integrals need just the box.
  READ_LIMITS(s, s.IRET >= 19);
}

}  // namespace karvo::savreth
