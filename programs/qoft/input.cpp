// QOFT's keyword input: option lines, the INTEGRA line, the region lines
// and the orbital list.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "analysis/data/freeinp.h"
#include "analysis/data/vespilo.h"
#include "programs/qoft/qoft.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::qoft {
namespace {

using data::VESPILO;

// One shared reader: each RDLINE replaces its line and fields, so views taken from field or text
// are used before the next read.
data::FreeInp& rd() { return data::freeinp(); }

std::string rtrim(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

// The reader's whole upper-cased line, without its padding.
std::string whole_line() { return rtrim(rd().FREEINP_LINE); }

// Returns the number of fields. Field numbers start at 1 throughout, as in FSTART and FEND.
int read_line(std::istream& in, int& ieof) {
  ieof = 0;
  return rd().RDLINE(in, ieof, 1);
}

// The reader delivers a real and an integer reading of the same field; the two helpers below each
// keep one of them.
void number(int k, double& v, int& iv) { rd().RPNVAL(rd().FSTART[k], rd().FEND[k], v, iv); }
double real_field(int k) {
  double v;
  int iv;
  number(k, v, iv);
  return v;
}
int int_field(int k) {
  double v;
  int iv;
  number(k, v, iv);
  return iv;
}

// Echoes the input line before the message, so the user sees which line lacks a field.
[[noreturn]] void missing(const char* what) {
  rt::lprint(whole_line());
  std::printf("%s\n", what);
  rt::stop(1);
}

const char* const kHelp[28] = {
    "Le opzioni disponibili sono:", "COSTANTIN integration_constant", "CTOCD-NN/CTOCD--1", "CSGT/CTOCD--2",
    "CSGT-BS/CTOCD--3", "CSGT-BCP/CTOCD--4", "CTOCD-CO/CTOCD-0", "CTOCD-DZ1/CTOCD-1", "CTOCD-DZ2/CTOCD-2",
    "CTOCD-PZ1/CTOCD-3", "CTOCD-PZ2/CTOCD-4", "CTOCD-DJZ1/CTOCD-5", "CTOCD-DJZ2/CTOCD-6", "CTOCD-DJZ01/CTOCD-7",
    "CTOCD-DJZ02/CTOCD-8", "CTOCD-DZ3/CTOCD-9", "CTOCD-GRRO/CTOCD-10", "CTOCD-GPRO/CTOCD-100",
    "CTOCD-GRLN/CTOCD-1000", "GX coord_x per calcolo J metodo CO", "GY coord_y per calcolo J metodo CO",
    "GZ coord_z per calcolo J metodo CO", "R_IX coord_x del punto_I/origine per SIGMA_I/XI",
    "R_IY coord_y del punto_I/origine per SIGMA_I/XI", "R_IZ coord-z del punto_I/origine per SIGMA_I/XI",
    "R_I CO: R_I nel CO", "R_I NOME: R_I nel nucleo NOME in stile karvo",
    "TOGLIE_MO_OCC_SE_E_MINORE_DI cutoff MO da somme"};

// Two spellings of one method, a name and a numbered form; options accepts either and stores code
// in METH.
struct MethWord {
  const char* a;
  const char* b;
  int code;
};
const MethWord kMeth[] = {
    {"CTOCD-NN", "CTOCD--1", -1},     {"CSGT", "CTOCD--2", -2},          {"CSGT-BS", "CTOCD--3", -3},
    {"CSGT-BCP", "CTOCD--4", -4},     {"CTOCD-CO", "CTOCD-0", 0},        {"CTOCD-DZ1", "CTOCD-1", 1},
    {"CTOCD-DZ2", "CTOCD-2", 2},      {"CTOCD-PZ1", "CTOCD-3", 3},       {"CTOCD-PZ2", "CTOCD-4", 4},
    {"CTOCD-DJZ1", "CTOCD-5", 5},     {"CTOCD-DJZ2", "CTOCD-6", 6},      {"CTOCD-DJZ01", "CTOCD-7", 7},
    {"CTOCD-DJZ02", "CTOCD-8", 8},    {"CTOCD-DZ3", "CTOCD-9", 9},       {"CTOCD-GRRO", "CTOCD-10", 10},
    {"CTOCD-GPRO", "CTOCD-100", 100}, {"CTOCD-GRLN", "CTOCD-1000", 1000},
};

struct QuantWord {
  const char* word;
  int quant, kscal;
};
// The rows are tried by prefix and the last match wins, so a longer word must stand below the
// words it begins with. VARTS matches both VART and VARTS, and the later row sets kscal to 3.
const QuantWord kQuant[] = {
    {"COST", -99, -999}, {"RHO", -1, -999},   {"J", 1, -999},      {"XI", 2, -999},      {"SIGMA", 3, -999},
    {"KAPPAPL", 4, -999}, {"ALPHAPR", 5, -999}, {"ALPHARR", 6, -999}, {"RHOE", 7, -999},  {"ACID", 0, 0},
    {"VART", 0, 1},      {"SIGT", 0, -1},     {"PVART", 0, 2},     {"VARTS", 0, 3},      {"SIGTS", 0, -3},
    {"VARTA", 0, 4},     {"SIGTA", 0, -4},    {"M12T", 0, 5},      {"M30T", 0, 6},       {"TRT", 0, 11},
    {"DETT", 0, 12},     {"<T^2>", 0, 13},    {"AVT", -2, 0},      {"VARV", -2, 1},      {"SIGV", -2, -1},
    {"PVARV", -2, 2},    {"VARVS", -2, 3},    {"SIGVS", -2, -3},   {"VARVA", -2, 4},     {"SIGVA", -2, -4},
    {"M12V", -2, 5},     {"M30V", -2, 6},     {"TRV", -2, 11},     {"DETV", -2, 12},     {"<V^2>", -2, 13},
};

// An orbital number of Q or of the list, checked against the occupied ones.
int orbital(int k) {
  const int m = int_field(k);
  if (m < 1 || m > VESPILO.counts.NOCC) {
    rt::lprint(whole_line());
    rt::lprint("orbital", m, "outside 1 to the occupied count", VESPILO.counts.NOCC);
    rt::stop(1);
  }
  return m;
}

void clear_selection() {
  for (int m = 0; m < VESPILO.counts.NOCC; ++m) VESPILO.mos.SEL[std::size_t(m)] = 0;
}

// Sets the point RI and its label from CO or from an atom name. Names are compared on six
// characters, filled with blanks, and a name that matches nothing ends the program.
void set_ri(QoftSettings& s, std::string_view raw) {
  std::string name(raw.substr(0, 6));
  name.resize(6, ' ');
  bool found = false;
  if (rtrim(raw) == "CO") {
    // Copies GORIG as it stands now, so GX, GY or GZ given later in the input no longer move RI.
    for (int a = 0; a < 3; ++a) s.RI[a] = s.GORIG[a];
    s.RINAME = "CO      ";
    found = true;
  }
  std::string lower = name;
  // The line arrives in upper case, so an atom stored as Cl1 is typed CL1 and found only through
  // this second spelling.
  if (lower.size() > 1 && lower[1] >= 'A' && lower[1] <= 'Z') lower[1] = char(lower[1] - 'A' + 'a');
  for (const std::string& cand : {name, lower}) {
    // The search runs on after a hit, so when several atoms carry the same name the last one sets
    // RI.
    for (int c = 0; c < VESPILO.counts.NATOM; ++c) {
      std::string sym = VESPILO.atoms.SYMB[std::size_t(c)];
      sym.resize(6, ' ');
      if (sym != cand) continue;
      for (int a = 0; a < 3; ++a) s.RI[a] = data::COORD(a, c);
      s.RINAME = sym + "  ";
      found = true;
    }
  }
  if (!found) {
    rt::lprint("opzione R_I ", std::string(raw), " boh!");
    rt::stop(1);
  }
}

// Reads option lines until one has no fields, which also happens at the end of the input. That
// empty line is used up here, so integra starts on the line after it.
void options(QoftSettings& s, std::istream& in) {
  data::FreeInp& r = rd();
  int ieof = 0;
  int nf = read_line(in, ieof);
  while (nf > 0) {
    // A line that opens with a lone quote is a remark: the rest is echoed and not searched for
    // keywords.
    if (r.field(1) == "'") {
      rt::lprint(nf >= 2 ? std::string(r.text(r.FSTART[2], r.FEND[nf])) : std::string());
      nf = read_line(in, ieof);
      continue;
    }
    // The loop header does not advance k; each branch moves it past its own fields, so a new
    // keyword must do the same or the loop never ends.
    for (int k = 1; k <= nf;) {
      const std::string kw(r.field(k));
      // Reads the field after the keyword and steps over both. It must be called exactly once per
      // keyword, since it changes k.
      auto num = [&]() {
        if (k == nf) missing("MANCA CAMPO NUMERICO");
        const double v = real_field(k + 1);
        k += 2;
        return v;
      };
      bool meth = false;
      for (const MethWord& m : kMeth)
        if (kw == m.a || kw == m.b) {
          s.METH = m.code;
          meth = true;
        }
      if (kw == "COSTANTIN") {
        s.COSTANTIN = num();
      } else if (kw == "R_IX" || kw == "R_IY" || kw == "R_IZ") {
        const int a = kw[3] - 'X';
        s.RI[a] = num();
        // Only the letter of this axis is replaced in the label, so after all three keywords it
        // begins with XYZ.
        s.RINAME[std::size_t(a)] = kw[3];
      } else if (kw == "R_I" || kw == "G_I") {
        if (k == nf) missing("MANCA CAMPO NOME");
        const std::string_view name = r.field(k + 1);
        if (kw == "R_I") {
          set_ri(s, name);
        } else if (name == "R_I") {
          // The reverse of R_I CO: the point RI becomes the origin GORIG, with the value it has at
          // this place in the input.
          for (int a = 0; a < 3; ++a) s.GORIG[a] = s.RI[a];
        }
        k += 2;
      } else if (kw == "GX" || kw == "GY" || kw == "GZ") {
        s.GORIG[kw[1] - 'X'] = num();
      } else if (meth) {
        k += 1;
      } else if (kw == "GRCO") {
        VESPILO.params.GRCO = num();
      } else if (kw == "GRLN_N") {
        VESPILO.params.GRLN_N = num();
      } else if (kw == "GRLN_Z") {
        VESPILO.params.GRLN_Z = num();
      } else if (kw == "TOGLIE_MO_OCC_SE_E_MINORE_DI") {
        const double thr = num();
        // The data is unloaded and loaded again with the new threshold. The copy puts the three GR
        // values back afterwards, so settings given earlier in the input survive whatever carica
        // does to the parameters.
        const data::VespiloParams keep = VESPILO.params;
        VESPILO.params.ETHR = thr;
        data::SCARICA();
        data::carica();
        VESPILO.params.GRCO = keep.GRCO;
        VESPILO.params.GRLN_N = keep.GRLN_N;
        VESPILO.params.GRLN_Z = keep.GRLN_Z;
      } else if (kw == "Q") {
        if (k == nf) missing("manca campo numerico");
        const int n = int_field(k + 1);
        const int cnt = std::abs(n);
        if (k + 1 + cnt > nf) missing("manca campo numerico");
        // A positive count selects just the listed orbitals, so the old selection goes first. A
        // negative one takes the listed orbitals out of the current selection: Q -2 3 5 drops 3
        // and 5 and keeps the rest. A count of 0 changes nothing.
        if (n > 0) clear_selection();
        for (int j = 0; j < cnt; ++j) {
          const int m = orbital(k + 2 + j);
          VESPILO.mos.SEL[std::size_t(m - 1)] = n > 0 ? 1 : 0;
        }
        k += 2 + cnt;
      } else {
        rt::lprint("ocho:", kw, " opzione non nota");
        for (const char* h : kHelp) {
          std::string t(h);
          t.resize(50, ' ');
          rt::lprint(t);
        }
        rt::stop(1);
      }
    }
    nf = read_line(in, ieof);
  }
}

// Expects INTEGRA, the quantity, the integrator, EPS, MINPTS and MAXPTS, then up to two component
// numbers. Anything that does not fit ends the program.
void integra(QoftSettings& s, std::istream& in) {
  data::FreeInp& r = rd();
  int ieof = 0;
  const int nf = read_line(in, ieof);
  if (ieof != 0) {
    std::printf("QOFT: end of input before the INTEGRA line\n");
    rt::stop(1);
  }
  if (nf < 6 || nf > 8) {
    std::printf("no. campi <> 6 7 e 8\n");
    rt::stop(1);
  }
  if (r.field(1) != "INTEGRA") rt::stop(1);
  const std::string q(r.field(2));
  bool matched = false;
  for (const QuantWord& w : kQuant) {
    const std::string_view word(w.word);
    bool hit;
    // RHOE has to match as a whole word, which the added blank enforces. RHOE_P therefore falls
    // back to the RHO row, whose prefix it does match.
    if (word == "RHOE")
      hit = (q + " ").compare(0, 5, "RHOE ") == 0;
    else
      hit = q.compare(0, word.size(), word) == 0;
    if (hit) {
      s.QUANT = w.quant;
      s.KSCAL = w.kscal;
      matched = true;
    }
  }
  if (s.QUANT == 7 && nf != 7) {
    std::printf("For RHOE one component is mandatory\n");
    rt::stop(1);
  }
  if (!matched) {
    std::printf("%s boh!\n", std::string(r.text(r.FSTART[1], r.FEND[2])).c_str());
    rt::stop(1);
  }
  // The ending chooses one part of the current: SIGMA_P sets JPART to 1 and SIGMA_D to 2. The
  // prefix match above lets such words through.
  if (q.size() >= 2) {
    const std::string tail = q.substr(q.size() - 2);
    if (tail == "_P") s.JPART = 1;
    if (tail == "_D") s.JPART = 2;
  }
  const std::string_view integ = r.field(3);
  if (integ == "ADADET") {
    s.IMETH = 1;
  } else if (integ == "ADAMC") {
    s.IMETH = 2;
  } else {
    std::printf("%s boh!\n", std::string(r.text(r.FSTART[1], r.FEND[5])).c_str());
    rt::stop(1);
  }
  s.EPS = real_field(4);
  s.MINPTS = int_field(5);
  s.MAXPTS = int_field(6);
  if (nf == 7) {
    s.ICOMP1 = int_field(7);
    // With a single number there is no neutral choice, so a value outside 1 to 3 becomes 3. With
    // two numbers below, such a value becomes 0 instead, and the pair 0 0 asks for the trace or
    // the mean.
    if (s.ICOMP1 < 1 || s.ICOMP1 > 3) s.ICOMP1 = 3;
    s.ICOMP2 = s.ICOMP1;
  } else if (nf == 8) {
    s.ICOMP1 = int_field(7);
    s.ICOMP2 = int_field(8);
    if (s.ICOMP1 < 0 || s.ICOMP1 > 3) s.ICOMP1 = 0;
    if (s.ICOMP2 < 0 || s.ICOMP2 > 3) s.ICOMP2 = 0;
  }
  // A tensor element needs both indices: (i, 0) names none.
  const bool tensor_element = s.QUANT == 1 || s.QUANT == 4 || s.QUANT == 5 || s.QUANT == 6;
  if (tensor_element && s.ICOMP1 >= 1 && s.ICOMP2 == 0) {
    rt::lprint(whole_line());
    rt::lprint("QOFT: components", s.ICOMP1, s.ICOMP2, "name no element of the tensor");
    rt::stop(1);
  }
}

// Reads the limits of x, y and z, in that order. An axis of no width is held at its value, and the
// others are packed in LOW and HIGH: with y held, entry 1 is z and NDIM is 2.
void region(QoftSettings& s, int& NDIM, std::istream& in) {
  static const char* const kAxis[3] = {"x", "y", "z"};
  NDIM = 0;
  for (int axis = 1; axis <= 3; ++axis) {
    int ieof = 0;
    const int nf = read_line(in, ieof);
    if (ieof != 0) {
      std::printf("QOFT: end of input before the region line of %s\n", kAxis[axis - 1]);
      rt::stop(1);
    }
    if (nf != 2) {
      rt::lprint(whole_line());
      std::printf(" NO. DI CAMPI <> 2\n");
      rt::stop(1);
    }
    const double lo = real_field(1), hi = real_field(2);
    // Limits that differ by no more than 1e-9 count as equal in either order, so a tiny reversal
    // holds the axis instead of stopping.
    if (lo - hi > 1e-9) {
      rt::lprint(whole_line());
      std::printf(" MIN > MAX NON PERMESSO\n");
      rt::stop(1);
    }
    if (std::fabs(lo - hi) > 1e-9) {
      ++NDIM;
      s.LOW[NDIM - 1] = lo;
      s.HIGH[NDIM - 1] = hi;
    } else {
      s.FIXAX = axis;
      s.FIXVAL = lo;
    }
  }
}

}  // namespace

// Prints the selected orbitals as runs: 1, 2, 3 and 5 come out as 1-3 5. More than 1000 runs end
// the program after the line built so far is printed.
void print_selection() {
  std::string line = "Contributing MOs: ";
  const int n = VESPILO.counts.NOCC;
  int blocks = 0;
  for (int m = 1; m <= n;) {
    if (VESPILO.mos.SEL[std::size_t(m - 1)] == 0) {
      ++m;
      continue;
    }
    if (++blocks > 1000) {
      std::printf("%s\n", line.c_str());
      rt::lprint("SQUAMO: too many MO blocks");
      rt::lprint("SQUAMO: actual max value is", 1000);
      rt::lprint("SQUAMO: change and make");
      rt::stop(1);
    }
    // last counts from 1 while SEL counts from 0, so SEL[last] is the orbital after last.
    int last = m;
    while (last < n && VESPILO.mos.SEL[std::size_t(last)] != 0) ++last;
    line += std::to_string(m);
    if (last > m) line += "-" + std::to_string(last);
    line += " ";
    m = last + 1;
  }
  std::printf("%s\n", line.c_str());
}

// If the first line is empty or missing, the selection made by Q stays. Otherwise the list
// replaces it and may go on over several lines until an empty one.
void SQUAMO(std::istream& in) {
  int ieof = 0;
  int nf = read_line(in, ieof);
  if (nf > 0) {
    clear_selection();
    while (nf > 0) {
      for (int k = 1; k <= nf; ++k) VESPILO.mos.SEL[std::size_t(orbital(k) - 1)] = 1;
      nf = read_line(in, ieof);
    }
  }
  print_selection();
}

void QOFT_INPUT(QoftSettings& s, int& NDIM, std::istream& in) {
  // Starts from the defaults, so nothing carries over from an earlier call. The four readers share
  // one stream and must run in this order, since each goes on where the one before it stopped.
  s = QoftSettings{};
  options(s, in);
  integra(s, in);
  region(s, NDIM, in);
  SQUAMO(in);
}

}  // namespace karvo::qoft
