// HASPERN's keyword input: title, option lines, grid line, limit lines.
#include <cmath>
#include <limits>
#include <string>

#include "modules/frame/linea.h"
#include "modules/haspern/haspern.h"
#include "runtime/format.h"

namespace karvo::haspern {

namespace {

using frame::out;
frame::LineReader& rd() { return frame::reader_a(); }

void echo() { out(" " + rd().LINE + "\n"); }

[[noreturn]] void message(const std::string& msg) {
  out(" " + msg + "\n");
  frame::ARRESTO();
}

[[noreturn]] void with_line(const std::string& msg) {
  echo();
  message(msg);
}

double value_of(int k) {
  double v = 0.0;
  int iv = 0;
  rd().CALCRPN(rd().FIELD_START[k], rd().FIELD_END[k], v, iv);
  return v;
}

void read_options(Settings& s) {
  frame::LineReader& r = rd();
  for (;;) {
    int ieof = 0;
    if (r.LEGLIN(0, ieof, 1) <= 0) return;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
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
      auto need = [&](int n, const char* msg) {
        if (k + n > nf) with_line(msg);
      };
      if (f == "DOPPIA") {
        s.DOPPIA = true;
      } else if (f == "GX" || f == "GY" || f == "GZ") {
        need(1, "MANCA CAMPO NUMERICO");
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
        s.PZTHR2 = v * v;
      } else if (f == "RX" || f == "RY" || f == "RZ") {
        need(1, "MANCA CAMPO NUMERICO");
        const int axis = f[1] - 'X' + 1;
        const double v = value_of(++k);
        if (int(s.ROTLIST.size()) + 1 > savreth::MAXROT) message("TROPPE ROTAZIONI MAX 10");
        s.ANGLE[std::size_t(axis - 1)] = v;
        s.ROTLIST.push_back(axis);
      } else if (f == "ANALISIMO") {
        need(5, "MANCANO CAMPI NUMERICI");
        s.DMIN = value_of(k + 1);
        s.DMAX = value_of(k + 2);
        s.SCORE = value_of(k + 3);
        s.SSIGMA = value_of(k + 4);
        s.SPI = value_of(k + 5);
        k += 5;
      } else {
        // A word that is no keyword would run with a default the user did
        // not mean: its warning line, then the stop.
        out(" ----->" + std::string(f) + " OPZIONE NON VALIDA\n");
        frame::ARRESTO();
      }
    }
  }
}

void print_settings(const Settings& s) {
  out("\n -----------------OPZIONI I/O--------------------------\n");
  out(" COORDINATE ORIGINE GAUGE" + rt::fmt_f(s.GORIG[0], 13, 7) + rt::fmt_f(s.GORIG[1], 13, 7) +
      rt::fmt_f(s.GORIG[2], 13, 7) + "\n");
  if (s.CONAFLAG) out(" CONA: CURRENT ORIGIN ON NEAREST ATOM\n");
  if (s.DZFLAG) out(" CTOCD-DZ: AZZERA CORRENTE DIAMAGNETICA\n");
  if (s.PZFLAG) out(rt::ld("CTOCD-PZ: CORRENTE PARA=0 SE |D(R)|<", s.PZVAL));
  if (s.DUMPFLAG) out(" DUMP: ORIGINE CORRENTE VERSO NUCLEO VICINO\n");
  out(" MATRICE DI ROTAZIONE PUNTI DI GRIGLIA:\n");
  for (int i = 0; i < 3; ++i)
    out(" " + rt::fmt_f(s.ROT[std::size_t(i)], 13, 7) + rt::fmt_f(s.ROT[std::size_t(i + 3)], 13, 7) +
        rt::fmt_f(s.ROT[std::size_t(i + 6)], 13, 7) + "\n");
  if (s.DOPPIA) out(" GRIGLIE IN DOPPIA PRECISIONE\n");
  out("\n");
}

void read_grid_line(Settings& s) {
  frame::LineReader& r = rd();
  while (r.LEGLIN("RIGA GRIGLIA") <= 0) {
  }
  const int nf = r.NFIELDS;
  if (r.field(1) != "GRIGLIA") {
    echo();
    out(" GRIGLIA MANCANTE\n");
    message("OR COSA SCONOSCIUTO");
  }
  if (nf != 2 && nf != 5) with_line("QUALCOSA MANCA O E' IN PIU'");
  const std::string_view kind = r.field(2);
  if (kind == "J") s.GRIDKIND = KIND_J;
  else if (kind == "JD") s.GRIDKIND = KIND_JD;
  else if (kind == "JP") s.GRIDKIND = KIND_JP;
  else if (kind == "G") s.GRIDKIND = KIND_G;
  else {
    echo();
    out(" GRIGLIA MANCANTE\n");
    message("OR COSA SCONOSCIUTO");
  }
  if (s.GRIDKIND == KIND_G) {
    out(rt::ld("GRID  G(R)"));
  } else {
    // The field components are not optional for a current.
    if (nf != 5) with_line("QUALCOSA MANCA O E' IN PIU'");
    for (int c = 0; c < 3; ++c) {
      s.B[std::size_t(c)] = value_of(3 + c);
      if (!std::isfinite(s.B[std::size_t(c)])) with_line("CAMPO MAGNETICO NON FINITO");
    }
    static const char* const HEAD[3] = {" GRID JP(R),CAMPO MAGNETICO=", " GRID JD(R),CAMPO MAGNETICO=",
                                        " GRID  J(R),CAMPO MAGNETICO="};
    out(std::string(HEAD[s.GRIDKIND - 1]) + rt::fmt_f(s.B[0], 7, 1) + rt::fmt_f(s.B[1], 7, 1) +
        rt::fmt_f(s.B[2], 7, 1) + "\n");
  }
  out("\n");
}

void read_limits(Settings& s) {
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
    if (nf != 3) with_line("MANCA IL TERZO CAMPO");
    const double step = value_of(3);
    if (std::isnan(step)) with_line("PASSO NON FINITO SULL'ASSE " + axis);
    if (step <= 0.0) with_line("PASSO DI GRIGLIA <= 0 NON PERMESSO");
    if (!std::isfinite(step)) with_line("PASSO NON FINITO SULL'ASSE " + axis);
    const double count = std::floor((hi + 1e-12 - lo + step) / step);
    if (!(count <= double(std::numeric_limits<int32_t>::max())))
      with_line("TROPPI PUNTI DI GRIGLIA SULL'ASSE " + axis + " (MASSIMO 2147483647)");
    const std::size_t i = std::size_t(a);
    s.MIN[i] = lo;
    s.MAX[i] = hi;
    s.STEP[i] = step;
    s.NPTS[i] = savreth::AXIS_COUNT(lo, hi, step);
  }
  if (double(s.NPTS[0]) * double(s.NPTS[1]) * double(s.NPTS[2]) > 9.0e18)
    message("TROPPI PUNTI DI GRIGLIA IN TUTTO (MASSIMO 9E18)");
  for (int a = 0; a < 3; ++a) {
    const std::size_t i = std::size_t(a);
    out(" LIMITI,PASSO DI GRIGLIA " + std::string(1, char('X' + a)) + rt::fmt_f(s.MIN[i], 13, 7) +
        rt::fmt_f(s.MAX[i], 13, 7) + rt::fmt_f(s.STEP[i], 13, 7) + "\n");
  }
  out("\n");
}

}  // namespace

void HASPERN_INPUT(Settings& s) {
  frame::LineReader& r = rd();
  int ieof = 0;
  r.LEGLIN(0, ieof, 1);
  out("\n " + (ieof ? std::string(frame::LINEA_COMMON::COLUMNS, ' ') : r.LINE) + "\n");
  if (!ieof) read_options(s);
  if (s.DZFLAG && s.CONAFLAG) message("OPZIONI CTOCD-DZ E CONA INCOMPATIBILI");
  if (s.CONAFLAG && s.PZFLAG) message("OPZIONI CONA E CTOCD-PZ INCOMPATIBILI");
  if (s.DZFLAG && s.PZFLAG) message("OPZIONI CTOCD-DZ E CTOCD-PZ INCOMPATIBILI");
  savreth::GRID_ROTATION(s);
  print_settings(s);
  read_grid_line(s);
  read_limits(s);
}

}  // namespace karvo::haspern
