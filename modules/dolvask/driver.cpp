// DOLVASK_DRV: the title and option lines, the settings listing, the
// integral units, the molecule file, the occupations, the orthonormal
// functions and the starting density.
#include <algorithm>
#include <string>
#include <string_view>

#include "modules/dolvask/dolvask.h"
#include "modules/dolvask/fchk.h"
#include "modules/dolvask/fchk_guess.h"
#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/frame/onelabels.h"
#include "runtime/format.h"

namespace karvo::dolvask {

namespace {

frame::LineReader& rd() { return frame::reader_c(); }

// An empty line, the message, then the line that caused it.
[[noreturn]] void line_error(const char* msg) { stop_with("\n " + std::string(msg) + "\n " + rd().LINE + "\n"); }

constexpr const char* kMissing = "MANCA CAMPO NUMERICO IN OPZIONI DI I/O:";
constexpr const char* kNegative = "VALORI NEGATIVI O NULLI NON PERMESSI:";

std::string fit(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(s.size(), n)));
  t.resize(n, ' ');
  return t;
}

// The option lines up to the empty line that closes them (or the end of
// input).  A keyword's value fields are taken by it and not compared with
// the keywords again.
// Returns true when GUESSG or GAUMOS was given.
bool read_options() {
  SETTINGS& s = ST.SET;
  bool fchk = false;
  for (;;) {
    int ieof = 0;
    const int nf = rd().LEGLIN(0, ieof, 1);
    if (nf <= 0) break;
    for (int j = 1; j <= nf; ++j) {
      const std::string_view f = rd().field(j);
      // Fields j+1 .. j+k must exist.
      auto need = [&](int k) {
        if (j + k > nf) line_error(kMissing);
      };
      auto value = [&](int k, int& iv) {
        double v;
        rd().CALCRPN(rd().FIELD_FIRST(j + k), rd().FIELD_LAST(j + k), v, iv);
        return v;
      };
      auto real1 = [&]() {
        need(1);
        int iv;
        const double v = value(1, iv);
        j += 1;
        return v;
      };
      auto int1 = [&]() {
        need(1);
        int iv;
        value(1, iv);
        j += 1;
        return iv;
      };

      if (f == "STAMPAMO") s.STAMPAMO = 1;
      else if (f == "STAMPAEO") s.STAMPAEO = 1;
      else if (f == "STAMPAHFDEN") s.STAMPAHFDEN = 1;
      else if (f == "STAMPAUTOVER") s.OVERLAP_PRINT = 1;
      else if (f == "STAMPAOVER") s.OVERLAP_PRINT = 2;
      else if (f == "EOSCISTOP") s.EOSCISTOP = int1();
      else if (f == "RESTART") s.RESTART = 1;
      else if (f == "SODILI") {
        s.SODILI = real1();
        if (s.SODILI < 0.0) line_error(kNegative);
      } else if (f == "DAMPINGFACT") {
        s.DAMPINGFACT = real1();
        if (s.DAMPINGFACT < 0.0 || s.DAMPINGFACT > 1.0) line_error("DAMPING FACTOR NON AMMISSIBILE:");
      } else if (f == "DAMPINGSTOP") {
        s.DAMPINGSTOP = real1();
        if (s.DAMPINGSTOP < 0.0) line_error(kNegative);
      } else if (f == "CONVERGENZA") {
        s.CONVERGENZA = real1();
        if (s.CONVERGENZA < 0.0) line_error(kNegative);
      } else if (f == "ITMAX") s.ITMAX = int1();
      else if (f == "SICURA") s.SICURA = 1;
      else if (f == "EXTRA") {
        s.EXTRA = 1;
        const int n = int1();
        if (n < 1) line_error(kNegative);
        s.EXTRA_LIST.clear();
        for (int k = 1; k <= n; ++k) {
          need(k);
          int iv;
          value(k, iv);
          s.EXTRA_LIST.push_back(iv);
        }
        j += n;
        // Each extrapolation needs five iterates on the history file.
        for (std::size_t k = 0; k < s.EXTRA_LIST.size(); ++k)
          if (s.EXTRA_LIST[k] < 5)
            stop_with(k == 0 ? "\n NO. ITERAZIONE PRIMA ESTRAPOLAZIONE < 5\n"
                             : "\n NO. ITERAZIONE ESTRAPOLAZIONE < 5\n");
      } else if (f == "CENOTA") s.CENOTA = 1;
      else if (f == "FX" || f == "FY" || f == "FZ") {
        s.FIELD = 1;
        s.F[std::size_t(f[1] - 'X')] = real1();
      } else if (f == "FXX" || f == "FYY" || f == "FZZ" || f == "FXY" || f == "FXZ" || f == "FYZ") {
        static constexpr std::string_view kGrad[6] = {"FXX", "FYY", "FZZ", "FXY", "FXZ", "FYZ"};
        s.GRADIENT = 1;
        const std::size_t c = std::size_t(std::find(kGrad, kGrad + 6, f) - kGrad);
        s.FG[c] = real1();
      } else if (f == "DIIS") s.DIIS = 1;
      else if (f == "SODIIS") s.SODIIS = real1();
      else if (f == "GUESS1") {
        s.GUESS = int1();
        if (s.GUESS < 0) line_error(kNegative);
      } else if (f == "GUESSG" || f == "GAUMOS") {
        need(2);
        const std::string_view name = rd().orig_field(j + 1);
        s.FCHKNAME = std::string(name);  // whole: a file name is never cut
        s.GUESS = -int(name.size());
        s.AXES = fit(rd().field(j + 2), 6);
        if (f == "GAUMOS") s.GAUMOS = 1;
        fchk = true;
        j += 2;
      } else if (f == "BIFILES") {
        s.BIFILES = int1();
        if (!(0 < s.BIFILES && s.BIFILES < 40)) {
          rt::lprint(rd().LINE);
          rt::lprint(".NOT. 0<BIFILES<40");
          frame::ARRESTO();
        }
      } else {
        frame::NOT_A_KEYWORD(rd(), j);
      }
    }
  }
  return fchk;
}

void print_settings() {
  const SETTINGS& s = ST.SET;
  std::string t = "\n";
  t += " CRITERIO DI CONVERGENZA MATRICE DENSITA'" + rt::fmt_e(s.CONVERGENZA, 9, 2) + "\n";
  t += " NUMERO MASSIMO DI ITERAZIONI" + rt::fmt_i(s.ITMAX, 4) + "\n";
  t += " DAMPING FACTOR" + rt::fmt_f(s.DAMPINGFACT, 8, 5) + "\n";
  t += " STOP DAMPING QUANDO VARIAZIONE ESCF <" + rt::fmt_e(s.DAMPINGSTOP, 9, 2) + "\n";
  t += " SCARTA AUTOVALORI MATRICE DI OVERLAP <" + rt::fmt_e(s.SODILI, 9, 2) + "\n";
  t += " FERMA IL CALCOLO SE ESCF OSCILLA DOPO ITER." + rt::fmt_i(s.EOSCISTOP, 4) + "\n";
  if (s.STAMPAMO) t += " STAMPA ORBITALI MOLECOLARI FINALI\n";
  if (s.STAMPAEO) t += " STAMPA ENERGIE ORBITALI FINALI\n";
  if (s.STAMPAHFDEN) t += " STAMPA MATRICI HARTREE-FOCK E DENSITA' FINALI\n";
  if (s.OVERLAP_PRINT == 1) t += " STAMPA AUTOVALORI MATRICE DI OVERLAP\n";
  if (s.OVERLAP_PRINT == 2) t += " STAMPA MATRICE DI OVERLAP\n";
  if (s.RESTART) t += " RESTART\n";
  if (s.SICURA) t += " MATRICI MO E DENSITA' IN SALVO AD OGNI ITERAZIONE\n";
  if (s.EXTRA)
    for (std::size_t k = 0; k < s.EXTRA_LIST.size(); k += 9) {
      t += " ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI";
      for (std::size_t m = k; m < std::min(k + 9, s.EXTRA_LIST.size()); ++m) t += rt::fmt_i(s.EXTRA_LIST[m], 4);
      t += "\n";
    }
  t += s.CENOTA ? " CONFIGURAZIONE ELETTRONICA NOTA\n" : " CONFIGURAZIONE ELETTRONICA NON NOTA\n";
  if (s.FIELD)
    t += " CAMPO ELETTRICO  X=" + rt::fmt_e(s.F[0], 8, 2) + " Y=" + rt::fmt_e(s.F[1], 8, 2) + " Z=" +
         rt::fmt_e(s.F[2], 8, 2) + "\n";
  if (s.GRADIENT) {
    static constexpr const char* kLab[6] = {"XX=", "YY=", "ZZ=", "XY=", "XZ=", "YZ="};
    t += " GRAD C.E. ";
    for (int c = 0; c < 6; ++c) t += kLab[c] + rt::fmt_e(s.FG[std::size_t(c)], 8, 2);
    t += "\n";
  }
  if (s.DIIS) t += " DIIS IN FUNZIONE PER ERRORE < " + rt::fmt_e(s.SODIIS, 9, 2) + "\n";
  if (s.GUESS > 0) t += " GUESS INIZIALE DA BASE DI DIMENSIONI" + rt::fmt_i(s.GUESS, 5) + "\n";
  if (s.GAUMOS) t += " SALVA MOs GAUSSIAN SU OUTPUT FILE AND FINE\n";
  t += " NO. FILES INTEGRALI BIELETTRONICI =" + rt::fmt_i(s.BIFILES, 3) + "\n";
  out(t);
}

rt::UnitFile* open_unit(frame::Frame& fr, int unit, bool input, bool scratch) {
  return &fr.open_unit(frame::UnitSpec{unit, input, frame::AtEnd::Keep, scratch});
}

}  // namespace

void DOLVASK_DRV(frame::Frame& fr) {
  SETTINGS& s = ST.SET;
  COUNTS& c = ST.CNT;

  int ieof = 0;
  rd().LEGLIN(0, ieof, 1);
  out("\n " + (ieof ? std::string(frame::LINEA_COMMON::COLUMNS, ' ') : rd().LINE) + "\n");

  s = SETTINGS{};
  const bool fchk = read_options();
  print_settings();
  if (fchk && s.GUESS < 0 && !s.RESTART) FCHK_OPENS(s.FCHKNAME);

  // The inputs that the settings call for must be there before any output
  // is made.
  if (s.RESTART) ST.F11 = open_unit(fr, ST.U.MO, true, false);
  if (s.GUESS > 0 && !s.RESTART) ST.F13 = open_unit(fr, ST.U.SMALL, true, false);
  if (s.FIELD || s.GRADIENT) ST.F20 = open_unit(fr, ST.U.OPER, true, false);

  ST.INTS = frame::INTEGRAL_FILE::open(fr, s.BIFILES, 0, true);
  ST.U.INT = frame::INT_UNIT(s.BIFILES, 0);
  ST.INT_NAMES.clear();
  for (int k = 0; k < s.BIFILES; ++k) ST.INT_NAMES.push_back(fr.unit(frame::INT_UNIT(s.BIFILES, k)).name());

  ST.F3 = &fr.unit(ST.U.MOL);
  RDHEAD();
  ST.INTS.set_nbasis(c.NBASIS);
  c.NMO = c.NBASIS;
  out("\n\n GRUPPO DI SIMMETRIA.................................= " + c.GROUP + "\n" +
      " NUMERO OPERAZIONI DI SIMMETRIA......................=" + rt::fmt_i(c.NOPS, 5) + "\n" +
      " NUMERO BLOCCHI DI SIMMETRIA.........................=" + rt::fmt_i(c.NSUBBLK, 5) + "\n" +
      " NUMERO FUNZIONI DI BASE.............................=" + rt::fmt_i(c.NBASIS, 5) + "\n");

  LPOINT(fr);
  RDSYMM();
  RDXMAT();
  RDOCC();

  if (s.EXTRA) {
    // Five blocks of NOCC columns from the start of COEF.
    frame::MEM.NEEDR = int64_t(ST.L.COEF) + 1 + 5 * int64_t(c.NBASIS) * c.NOCC;
    frame::MEM.NEEDI = ST.L.NEEDI;
    frame::MEMCHK("DATAIN");
  }
  // The integral file must come from the run that wrote this fort.3: its
  // one-electron labels are those of fort.3's basis and images.  Before
  // anything is written.
  frame::CHECK_ONE_BLOCKS(ST.INTS, ST.SYM, *ST.F3);
  // Before JORTHN rewrites XMAT and adds its record to fort.3; a run that
  // needs no SCF has no use for the field.
  if (!s.GAUMOS) FIELDSYM();

  RDOVLP();

  int nmoprev = 0;
  if (s.RESTART) {
    nmoprev = ST.F3->read().i4();
    ST.F3->backspace();
    out("\n");
    rt::lprint("RESTART: LEGGE", nmoprev, " MOS DAL RUN PRECEDENTE");
    if (nmoprev < 0 || nmoprev > c.NBASIS)
      stop_with("\n RESTART: NO. DI ORBITALI DEL RUN PRECEDENTE FUORI INTERVALLO\n");
  }

  JORTHN();

  ST.IT = ITERATION{};

  // The output units are made once the inputs have passed their checks: a
  // stop on the memory, the orthonormalisation, the checkpoint or the
  // function map leaves no empty fort.11.
  auto open_outputs = [&] {
    if (!ST.F11) ST.F11 = open_unit(fr, ST.U.MO, false, false);
    ST.F12 = open_unit(fr, ST.U.DIIS, false, true);
    ST.F14 = open_unit(fr, ST.U.FOCKF, false, true);
    ST.F32 = open_unit(fr, ST.U.EXTRA, false, true);
  };
  if (s.RESTART) {
    RDRST(nmoprev);
  } else if (s.GUESS == 0) {
    out("\n GUESS INIZIALE DA HAMILTONIANO MONOELETTRONICO\n");
    GUESH1();
  } else if (s.GUESS < 0) {
    out("\n GUESS INIZIALE DA CALCOLO GAUSSIAN, FCHK = " + s.FCHKNAME + "   " + s.AXES + "\n");
    GUESFK([&]() -> rt::UnitFile& {
      open_outputs();
      return *ST.F11;
    });
  } else {
    out("\n GUESS INIZIALE DA BASE PIU' PICCOLA\n");
    GUESBP(s.GUESS);
  }
  if (!ST.F12) open_outputs();
}

void DOLVASK_RUN(frame::Frame& fr) {
  RESET_STATE();
  DOLVASK_DRV(fr);
  if (!ST.SET.GAUMOS) CALCSCF();
}

}  // namespace karvo::dolvask
