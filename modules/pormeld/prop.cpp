// Property lines and the property driver: one request per point, looked up
// in the operator file, computed by the engine, kept when asked, listed with
// its expectation values.
#include <cstdio>
#include <set>
#include <string>

#include "modules/frame/finite.h"
#include "modules/frame/linea.h"
#include "modules/frame/opfile.h"
#include "modules/pormeld/driver.h"
#include "modules/pormeld/drivers.h"
#include "modules/pormeld/kernels.h"
#include "runtime/format.h"

namespace karvo::pormeld {

namespace {

namespace opf = frame::opfile;

using frame::out;

enum class Drv { MAT, RXG, GRAD, LAP, REL, RXL, RL, G, RP, PV };

// One row of the operator table. ncomp is only the count the driver starts from: the listing reads
// OPSTATE.NCOMP again after the driver, and labels follows the listed components, as in RXL with
// ncomp 7 and three labels. words counts blocks of NDIM words, NBASIS * NBASIS long when square is
// set and NBASIS (NBASIS + 1) / 2 otherwise.
struct OperatorDef {
  const char* keyword;
  const char* title;
  int ncomp;  // set before the driver
  const char* labels[10];
  Drv driver;
  KERNEL kernel;
  NUCR nucr;
  int words;    // OPMAT blocks requested
  bool square;  // computed square
  // Needs derivatives, the Laplacian, the relativistic terms or Boys orders
  // beyond those of f functions: not for a basis with g functions.
  bool no_g;
};

// Row k is operator number k + 1, and that number goes into the labels on the operator file and
// into the tests for 7 and 23 below, so rows must keep their places. Labels not listed are null
// pointers. LAPLACIAN and RELATIVITY name no kernel because their drivers take none.
const OperatorDef OPS[30] = {
    {"POTENZIALE", "POTENZIALE", 1, {"1/R"}, Drv::MAT, KPOT, NPOT, 1, false, true},
    {"SCHERMO-DIAMAGNETICO", "SCHERMO DIAMAGNETICO PPM", 6, {"XX", "YY", "ZZ", "XY", "XZ", "YZ"}, Drv::MAT,
     KSHIELD, NONUC, 6, false, true},
    {"CAMPO-ELETTRICO", "CAMPO ELETTRICO", 3, {"X", "Y", "Z"}, Drv::MAT, KFIELD, NFIELD, 3, false, true},
    {"GRADIENTE-DI-CAMPO-ELETTRICO", "GRADIENTE DI CAMPO ELETTRICO", 6, {"XX", "YY", "ZZ", "XY", "XZ", "YZ"},
     Drv::MAT, KEFG, NEFG, 6, false, true},
    {"MOMENTO-DI-DIPOLO", "MOMENTO DI DIPOLO", 3, {"X", "Y", "Z"}, Drv::MAT, KDIP, NDIP, 3, false, false},
    {"MOMENTO-DI-QUADRUPOLO", "MOMENTO DI QUADRUPOLO", 6, {"XX", "YY", "ZZ", "XY", "XZ", "YZ"}, Drv::MAT, KQUAD,
     NQUAD, 6, false, false},
    {"SUSCETTIVITA'-DIAMAGNETICA", "SUSCETTIVITA' DIAMAG. PPM AU", 6, {"XX", "YY", "ZZ", "XY", "XZ", "YZ"},
     Drv::MAT, KSUSC, NONUC, 6, false, false},
    {"SECONDO-MOMENTO", "SECONDO MOMENTO", 7, {"XX", "YY", "ZZ", "XY", "XZ", "YZ", "RR"}, Drv::MAT, KMOM2, NMOM2,
     7, false, false},
    {"MOMENTO-DI-OTTUPOLO", "MOMENTO DI OTTUPOLO", 10,
     {"XXX", "XYY", "XZZ", "XXY", "YYY", "YZZ", "XXZ", "YYZ", "ZZZ", "XYZ"}, Drv::MAT, KOCT, NOCT, 10, false,
     false},
    {"TERZO-MOMENTO", "TERZO MOMENTO", 10, {"XXX", "XYY", "XZZ", "XXY", "YYY", "YZZ", "XXZ", "YYZ", "ZZZ", "XYZ"},
     Drv::MAT, KMOM3, NMOM3, 10, false, false},
    {"TERZO-MOMENTO-COMBINATO", "TERZO MOMENTO COMBINATO", 3, {"XRR", "YRR", "ZRR"}, Drv::MAT, KMOM3C, NMOM3C, 3,
     false, false},
    {"MOMENTO-DI-ESADECAPOLO", "MOMENTO DI ESADECAPOLO", 10,
     {"XXXX", "YYYY", "ZZZZ", "XXRR", "YYRR", "ZZRR", "RRRR", "XYRR", "XZRR", "YZRR"}, Drv::MAT, KHEXA, NHEXA, 10,
     false, false},
    {"QUARTO-MOMENTO-PARI", "QUARTO MOMENTO PARI", 10,
     {"XXXX", "YYYY", "ZZZZ", "XXYY", "XXZZ", "YYZZ", "XXRR", "YYRR", "ZZRR", "RRRR"}, Drv::MAT, KMOM4E, NMOM4E,
     10, false, false},
    {"QUARTO-MOMENTO-DISPARI", "QUARTO MOMENTO DISPARI", 9,
     {"XYXX", "XYYY", "XYZZ", "XZXX", "XZYY", "XZZZ", "YZXX", "YZYY", "YZZZ"}, Drv::MAT, KMOM4O, NMOM4O, 9, false,
     false},
    {"MOMENTO-DI-64POLO", "MOMENTO DI 64POLO", 1, {"ZZZZZZ"}, Drv::MAT, K64POL, N64POL, 1, false, false},
    {"DENSITA'-DI-CARICA-LINEARE", "DENSITA' DI CARICA LINEARE", 3, {"X", "Y", "Z"}, Drv::MAT, KRHOL, NONUC, 3,
     false, false},
    {"DENSITA'-DI-CARICA-PLANARE", "DENSITA' DI CARICA PLANARE", 3, {"XY", "XZ", "YZ"}, Drv::MAT, KRHOS, NONUC, 3,
     false, false},
    {"DENSITA'-DI-CARICA-PUNTUALE", "DENSITA' DI CARICA PUNTUALE", 1, {"XYZ"}, Drv::MAT, KRHOP, NONUC, 1, false,
     false},
    {"MOMENTO-ANGOLARE", "MOMENTO ANGOLARE", 3, {"X", "Y", "Z"}, Drv::RXG, KDIP, NONUC, 6, false, true},
    {"CAMPO-MAGNETICO", "CAMPO MAGNETICO", 3, {"X", "Y", "Z"}, Drv::RXG, KFIELD, NONUC, 6, false, true},
    {"MOMENTO-LINEARE", "MOMENTO LINEARE", 1, {"X", "Y", "Z"}, Drv::GRAD, KOVL, NONUC, 4, false, true},
    {"LAPLACIAN", "LAPLACIAN", 1, {""}, Drv::LAP, nullptr, nullptr, 1, false, true},
    {"RELATIVITY", "RELATIVITY", 1, {"", "", ""}, Drv::REL, nullptr, nullptr, 3, false, true},
    {"RXL", "RXL (-I)", 7, {"X", "Y", "Z"}, Drv::RXL, KMOM2, NONUC, 10, true, true},
    {"RL", "RL (-I)", 7, {"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"}, Drv::RL, KMOM2, NONUC, 16, true,
     true},
    {"G", "G", 7, {"X", "Y", "Z"}, Drv::G, KMOM2, NONUC, 10, false, true},
    {"RP", "RP (-I)", 3, {"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"}, Drv::RP, KDIP, NONUC, 12, true,
     true},
    {"RM", "RM (-I)", 6, {"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"}, Drv::RL, KRM, NONUC, 15, true,
     true},
    {"PV", "PV", 1, {"X", "Y", "Z"}, Drv::PV, KRHOP, NONUC, 4, true, true},
    {"MOMENTO-DI-QUADRUPOLO-CON-TRACCIA", "MOM. QUADRUPOLO CON TRACCIA", 6, {"XX", "YY", "ZZ", "XY", "XZ", "YZ"},
     Drv::MAT, KQUADT, NQUADT, 6, false, false},
};

// Ten blanks, the width of a four-character operator prefix plus a six-character point name, mark
// a request whose integrals are not to be written.
const std::string BLANK_LABEL(10, ' ');

// Right-justifies a label in 8 columns. It must not be null or longer than 8, since the padding
// length is an unsigned difference; the longest in the table, ZZZZZZ, gets two blanks.
std::string label8(const char* s) { return rt::fmt_a(std::string(8 - std::string(s).size(), ' ') + s, 8); }

std::string op4(int op) { return opf::make_label(op, "").substr(0, 4); }

[[noreturn]] void line_error(const frame::LineReader& r, const std::string& msg) {
  out("\n " + msg + "\n " + r.LINE + "\n");
  frame::ARRESTO();
}

void heading(const OperatorDef& def, const Request& q) {
  for (double x : {q.X, q.Y, q.Z})
    frame::FINITE(x, [&] { return "COORDINATE DEL PUNTO " + q.POINTNAME; });
  const std::string dash(48, '-');
  std::string title(def.title);
  title.resize(29, ' ');
  out("\n\n\n " + dash + "\n  PROPRIETA' --> " + title + "\n " + dash + "\n");
  out("\n L'ORIGINE E' NEL PUNTO " + q.POINTNAME + " DI COORDINATE:\n X =" + rt::fmt_f(q.X, 15, 10) + " Y =" +
      rt::fmt_f(q.Y, 15, 10) + " Z =" + rt::fmt_f(q.Z, 15, 10) + "\n");
}

// "<title> <component>", naming a listed value that is not finite.
std::string quantity(const OperatorDef& def, int c) {
  std::string s = def.title;
  if (def.labels[c] && *def.labels[c]) s += std::string(" ") + def.labels[c];
  return s;
}

// Lists the first m columns of ORB for each occupied orbital, three to a line: m = 7 gives lines
// of 3, 3 and 1. The factor is applied to the printed value only, so the list can be repeated with
// another one.
void orbital_lines(const OperatorDef& def, int m, double scale) {
  const Orbitals& o = DATA.orbs;
  for (int n = 0; n < o.NOCC; ++n) {
    const std::string orbital = "CONTRIBUTO ORBITALE " + rt::fmt_i(DATA.OCC_NUM[std::size_t(n)], 3) +
                                rt::fmt_a(DATA.SPECIES[std::size_t(DATA.OCC_SPEC[std::size_t(n)])], 4) + "-" +
                                rt::fmt_i(DATA.OCC_COMP[std::size_t(n)], 1);
    std::string s = "\n " + orbital + "\n";
    for (int c = 0; c < m; ++c) {
      const double v = frame::FINITE(o.ORB(n, c) * scale, [&] { return quantity(def, c) + ", " + orbital; });
      s += " " + label8(def.labels[c]) + " " + rt::fmt_e(v, 16, 8);
      if (c % 3 == 2 || c == m - 1) s += "\n";
    }
    out(s);
  }
}

// Row r of NUC is printed column r, and component c is a printed line. Operator 23 uses the same
// three rows for its mass correction, Darwin term and total, so only the headings and the names in
// the messages change.
void value_lines(const OperatorDef& def, int op, int ncomp, double scale) {
  std::string s = "\n          ";
  s += op == 23 ? std::string("MASS CORRECTION ") + "   DARWIN TERM  " + "   TOTALE       \n"
                : std::string("   NUCLEARE     ") + "   ELETTRONICO  " + "   TOTALE       \n";
  static const char* const column[2][3] = {{"NUCLEARE", "ELETTRONICO", "TOTALE"},
                                           {"MASS CORRECTION", "DARWIN TERM", "TOTALE"}};
  for (int c = 0; c < ncomp; ++c) {
    s += " " + label8(def.labels[c]) + " ";
    for (int r = 0; r < 3; ++r)
      s += rt::fmt_e(frame::FINITE(DATA.nuc(r, c) * scale,
                                   [&] { return quantity(def, c) + ", " + column[op == 23][r]; }),
                     16, 8);
    s += "\n";
  }
  out(s);
}

// Computes operator op into OPMAT; NDIM may change (PV).
void compute(const OperatorDef& def, int64_t& NDIM) {
  const Engine e{DATA.basis, DATA.atoms, DATA.nuc, DATA.opmat};
  switch (def.driver) {
    case Drv::MAT: INTMAT(def.kernel, def.nucr, e, NDIM); break;
    case Drv::RXG: INTRXG(def.kernel, def.nucr, e, NDIM); break;
    case Drv::GRAD: INTGRAD(def.kernel, def.nucr, e, NDIM); break;
    case Drv::LAP: INTLAP(e, NDIM); break;
    case Drv::REL: INTREL(e, NDIM); break;
    case Drv::RXL: INTRXL(def.kernel, def.nucr, e, NDIM); break;
    case Drv::RL: INTRL(def.kernel, def.nucr, e, NDIM); break;
    // G works with three kernels, so they are named here and the one in its table row is not used;
    // only the nuclear routine comes from the table.
    case Drv::G: INTG(KMOM2, KDIP, KDIP, def.nucr, e, NDIM); break;
    case Drv::RP: INTRP(def.kernel, def.nucr, e, NDIM); break;
    case Drv::PV: INTPV(def.kernel, def.nucr, e, NDIM); break;
  }
}

}  // namespace

// Parses the keyword, then optionally CONTRORB, SALVA and either TUTTI or a point, in that order.
// OP comes back as 1..30 and req with one request, or one per centre for TUTTI. All outputs are
// reset first, so nothing carries over from the line before.
void PROPLINE(int& OP, std::vector<Request>& req, bool& CONTRORB) {
  frame::LineReader& r = frame::reader_b();
  req.assign(1, Request{BLANK_LABEL, std::string(opf::DEFAULT_POINT), 0.0, 0.0, 0.0});
  CONTRORB = false;

  OP = 0;
  for (int k = 0; k < 30; ++k)
    if (r.field(1) == OPS[k].keyword) OP = k + 1;
  if (OP == 0) line_error(r, "OPERATORE NON DISPONIBILE:");
  const int nf = r.NFIELDS;
  if (nf < 2) return;
  int next = 2;
  if (r.field(2) == "CONTRORB") {
    CONTRORB = true;
    next = 3;
  }
  if (next > nf) return;

  bool keep = false;
  if (r.field(next) == "SALVA") {
    req[0].LABEL = opf::make_label(OP);
    keep = true;
    if (++next > nf) return;
  }

  if (r.field(next) == "TUTTI") {
    req.clear();
    // Centre names have six characters, so prefix and name fill the ten of a label.
    for (int i = 0; i < DATA.NATOM; ++i) {
      const std::string& name = DATA.CENTRE_NAME[std::size_t(i)];
      req.push_back(Request{keep ? op4(OP) + name : BLANK_LABEL, name, DATA.atoms(i, 0), DATA.atoms(i, 1),
                            DATA.atoms(i, 2)});
    }
    return;
  }

  const std::string_view name = r.field(next);
  if (name.size() > opf::POINT_LEN) line_error(r, "NOME CENTRO PIU' LUNGO DI 6 CARATTERI:");
  Request& q = req[0];
  q.POINTNAME = std::string(name);
  // Centre names are kept at six characters, so the name is padded before the comparison below;
  // unpadded, H1 would not match.
  q.POINTNAME.resize(opf::POINT_LEN, ' ');
  q.LABEL = keep ? op4(OP) + q.POINTNAME : BLANK_LABEL;
  // A centre's own coordinates win, and fields after its name are not read. Of two centres with
  // the same name the first is taken.
  for (int i = 0; i < DATA.NATOM; ++i)
    if (DATA.CENTRE_NAME[std::size_t(i)] == q.POINTNAME) {
      q.X = DATA.atoms(i, 0);
      q.Y = DATA.atoms(i, 1);
      q.Z = DATA.atoms(i, 2);
      return;
    }
  // A new point: its three coordinates follow.
  const int have = nf - next;
  // Example: keyword, point name and one number give nf = 3 and next = 2, so have is 1 and the
  // message names Y and Z. Fields beyond the three coordinates are ignored.
  if (have < 3) {
    static const char* axis[3] = {" X", " Y", " Z"};
    std::string missing;
    for (int c = have; c < 3; ++c) missing += axis[c];
    line_error(r, "COORDINATE MANCANTI DEL PUNTO " + std::string(name) + ":" + missing);
  }
  double* xyz[3] = {&q.X, &q.Y, &q.Z};
  for (int c = 0; c < 3; ++c) {
    const int f = next + 1 + c;
    int iv;
    r.CALCRPN(r.FIELD_START[std::size_t(f)], r.FIELD_END[std::size_t(f)], *xyz[c], iv);
  }
}

void OPWRITE(frame::Frame& fr, std::span<const double> opmat, int64_t NDIM, int NC, const std::string& LABEL) {
  const int nb = DATA.NBASIS;
  // The form is taken from NDIM and not from the operator table, because a driver may change NDIM:
  // with 10 functions, 55 words mean packed and 100 mean square.
  const auto form = NDIM == int64_t(nb) * (nb + 1) / 2 ? opf::Form::Packed : opf::Form::Square;
  opf::write_entry(fr.unit(opf::UNIT), LABEL, NC, OPSTATE.ORIGIN, opmat.subspan(0, std::size_t(NC * NDIM)), nb,
                   form);
  out("\n INTEGRALI A.O. SCRITTI SU OUTPUT FILE:\n NOME DI RICONOSCIMENTO " + LABEL + ", NO. COMPONENTI " +
      rt::fmt_i(NC, 3) + "\n");
}

// Runs requests until LEGLIN returns 0 or less. Each goes through look-up, heading, memory check,
// integrals, the optional file entry, expectation values and listing. The integrals live in OPMAT
// only until the next request overwrites them.
void PORMELD_PROP(frame::Frame& fr) {
  frame::LineReader& r = frame::reader_b();
  rt::UnitFile& u20 = fr.unit(opf::UNIT);
  const Basis& bs = DATA.basis;
  std::vector<Request> req;
  req.reserve(std::size_t(DATA.NATOM) + 1);
  // The labels on the operator file: one scan at the first request, which
  // leaves the file behind its end record, and every entry written after
  // it, so that a look-up is no pass over the whole file.  The file stands
  // behind the end record throughout.
  std::set<std::string> on_file;
  bool scanned = false;
  for (;;) {
    if (r.LEGLIN() <= 0) return;
    int64_t NDIM = bs.NTRI();
    int op;
    bool controrb;
    PROPLINE(op, req, controrb);
    const OperatorDef& def = OPS[op - 1];
    for (const Request& q : req) {
      OPSTATE.OP = op;
      OPSTATE.ORIGIN = {q.X, q.Y, q.Z};
      if (!scanned) {
        for (const opf::Header& h : opf::scan(u20, DATA.NBASIS)) on_file.insert(h.label);
        scanned = true;
      }
      // A label already on the file skips the request whole, with no heading and no values, so a
      // restarted run or a repeated line does not compute it again. This loop never adds the blank
      // label to the set, so unsaved requests do not block one another.
      if (on_file.count(q.LABEL)) continue;

      heading(def, q);
      if (def.no_g && DATA.HAS_G) {
        out("\n OPERATORE " + std::string(def.keyword) + " NON PREVISTO CON FUNZIONI G NELLA BASE: NON CALCOLATO\n");
        continue;
      }
      // The component count and NDIM are set afresh for each request, since the driver may have
      // changed them during the one before.
      OPSTATE.NCOMP = def.ncomp;
      NDIM = def.square ? bs.NSQ() : bs.NTRI();
      // The blocks the driver works with are counted, not just the listed ones: RXL with 10
      // functions asks for 10 blocks of 100 words, 1000 in all.
      frame::MEMCHK("OPERA ", DATA.ROPMAT + def.words * NDIM, DATA.IEND);

      compute(def, NDIM);
      // G works about the coordinate origin; its entry records the point.
      OPSTATE.ORIGIN = {q.X, q.Y, q.Z};

      if (q.LABEL != BLANK_LABEL) {
        // Operator 23 starts with a component count of 1 but has three blocks to store.
        const int nc = op == 23 ? 3 : OPSTATE.NCOMP;
        // k / NDIM is the block index: with NDIM = 55, word 120 lies in block 2 and is reported as
        // component 3.
        frame::FINITE_ALL(DATA.opmat.subspan(0, std::size_t(nc * NDIM)), [&](std::size_t k) {
          return "INTEGRALI A.O. " + q.LABEL + ", COMPONENTE" + rt::fmt_i(int64_t(k / std::size_t(NDIM)) + 1, 3);
        });
        // Steps back over the end record so that the new entry takes its place. The end record
        // written after the entry restores the position the next request starts from; without this
        // step the entry would lie behind the end mark.
        u20.backspace(1);
        OPWRITE(fr, DATA.opmat, NDIM, nc, q.LABEL);
        opf::write_end_long(u20);
        on_file.insert(q.LABEL);
      }

      VALATT(DATA.orbs, DATA.nuc, DATA.opmat, NDIM, OPSTATE.NCOMP, DATA.NBASIS, op);
      const int m = op == 23 ? 3 : OPSTATE.NCOMP;
      if (controrb) orbital_lines(def, m, 1.0);
      value_lines(def, op, OPSTATE.NCOMP, 1.0);
      // The susceptibility is listed a second time in other units. The factor is applied while
      // printing, so ORB and NUC stay as they were.
      if (op == 7) {
        constexpr double AU = 0.01877886241824411;
        out("\n\n VALUES IN TRUE AU\n          (E**2*A(0)**2/M(E) = 7.89023E-29 J/T**2)\n");
        if (controrb) orbital_lines(def, m, AU);
        value_lines(def, op, OPSTATE.NCOMP, AU);
      }
    }
  }
}

// The order matters: PORMELD_DRV lays out the work areas, fills DATA and opens the operator file,
// all of which PORMELD_PROP relies on.
void PORMELD_RUN(frame::Frame& fr) {
  PORMELD_DRV(fr);
  PORMELD_PROP(fr);
}

}  // namespace karvo::pormeld
