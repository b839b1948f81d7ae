// The triplet road: which atom pairs get which coupling term (the selection
// lines), the nuclear spin-spin couplings in hertz (contact, spin-dipolar and
// their cross term) and the parity-violation/spin-orbit term, all as sums
// over the triplet excitations of fort.30.
#include <algorithm>
#include <cmath>
#include <functional>

#include "modules/frame/finite.h"
#include "modules/frame/keyword_lines.h"
#include "modules/frame/opfile.h"
#include "modules/vindral/vindral.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::vindral {

namespace {

using frame::out;

frame::LineReader& rd() { return frame::reader_b(); }

// Callers depend on this not returning: the name search in COUPLING_PAIR has no value to give
// after it.
[[noreturn]] void with_line(const std::string& reason) {
  out("\n NELLA LINEA:\n " + rd().LINE + "\n " + reason + "\n");
  frame::ARRESTO();
}

// Also cuts: a string longer than n loses its tail.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Leading characters of a name up to the first digit, at most 4, padded.
std::string symbol4(const std::string& name) {
  std::string s;
  for (char ch : name.substr(0, std::min<std::size_t>(4, name.size()))) {
    if (ch >= '0' && ch <= '9') break;
    s += ch;
  }
  return pad(s, 4);
}

// The position is the kind number used by ok, sel, TERMS_N, TERMS_SW and the sums below, so the
// order must not change.
const char* const KIND[4] = {"JFC", "JSD", "JSDFC", "EPVSO"};

int kind_of(std::string_view f) {
  for (int k = 0; k < 4; ++k)
    if (f == KIND[k]) return k;
  return -1;
}

}  // namespace

// Needs a > b >= 1. (2,1), (3,1), (3,2), (4,1) give 0, 1, 2, 3; with a == b the index would
// collide, as (2,2) also gives 1.
std::size_t COUPLINGS::pair(int a, int b) { return std::size_t((a - 1) * (a - 2) / 2 + b - 1); }
// Keeps the direction of the pair and admits a == b. With three atoms (1,2) is 1 and (2,1) is 3.
std::size_t COUPLINGS::ordered(int a, int b) const { return std::size_t((a - 1) * NATOM + b - 1); }

// first and last are columns counted from 1, both included. The split is at the first dash, and a1
// and a2 come back as atom numbers from 1 in the order typed, which matters for EPVSO. Any
// malformed or unknown name stops the run.
void COUPLING_PAIR(int first, int last, int& a1, int& a2, const MOLECULE& m) {
  const std::string f = rd().LINE.substr(std::size_t(first - 1), std::size_t(last - first + 1));
  const std::size_t dash = f.find('-');
  if (dash == std::string::npos) with_line("MANCA - DI SEPARAZIONE");
  if (dash == 0 || dash + 1 == f.size()) with_line("MANCA UN ATOMO");
  const std::string n1 = f.substr(0, dash), n2 = f.substr(dash + 1);
  if (n1.size() > 4 || n2.size() > 4) with_line("LUN. NOME ATOMO > 4");
  auto find = [&](const std::string& n) {
    // The names in MOLECULE are compared whole, so the typed name is padded to their six
    // characters first.
    const std::string p = pad(n, 6);
    for (int k = 0; k < m.NATOM; ++k)
      if (m.NAME[std::size_t(k)] == p) return k + 1;
    with_line("ATOMO SCONOSCIUTO");
  };
  a1 = find(n1);
  a2 = find(n2);
}

// Works in four stages: find which operators the file holds for each atom, select every term those
// operators allow, let the input lines narrow or extend that selection, and print what is left.
// The later sums rely on this, since they load moments for selected pairs without checking that
// the operators exist.
void COUPLING_INPUT(STATE& st, COUPLINGS& c) {
  const MOLECULE& m = st.MOL;
  const int na = m.NATOM;
  c.NATOM = na;
  c.FC.assign(std::size_t(na), false);
  c.SD = c.PV = c.PSO = c.FC;
  namespace op = frame::opfile;
  rt::UnitFile& u = st.fr->unit(op::UNIT);
  for (const op::Header& h : op::scan(u, m.NBASIS)) {
    const std::string pre = h.label.substr(0, 4);
    // The first four characters of the label choose the flag vector and the point names the atom.
    // Operators with other labels are passed over.
    std::vector<bool>* v = pre == "OP18" ? &c.FC : pre == "OP04" ? &c.SD : pre == "OP29" ? &c.PV : pre == "OP20" ? &c.PSO : nullptr;
    if (!v) continue;
    for (int k = 0; k < na; ++k)
      if (h.point() == m.NAME[std::size_t(k)]) (*v)[std::size_t(k)] = true;
  }
  const std::size_t np = std::size_t(na) * std::size_t(na - 1) / 2;
  c.JFC.assign(np, 0);
  c.JSD = c.JSDFC = c.JFC;
  c.EPVSO.assign(std::size_t(na) * std::size_t(na), 0);
  // The cross term needs both operators on both atoms, because it adds contact of one atom times
  // dipolar of the other in both directions. EPVSO is directional: OP29 on a and OP20 on b.
  auto ok = [&](int k, int a, int b) {
    const std::size_t i = std::size_t(a - 1), j = std::size_t(b - 1);
    switch (k) {
      case 0: return c.FC[i] && c.FC[j];
      case 1: return c.SD[i] && c.SD[j];
      case 2: return c.FC[i] && c.FC[j] && c.SD[i] && c.SD[j];
      default: return bool(c.PV[i] && c.PSO[j]);
    }
  };
  // Returns a reference, so it serves for reading and writing. The three spin-spin kinds accept
  // the atoms in either order, as the swap restores a > b for pair(); EPVSO must keep the order
  // given.
  auto sel = [&](int k, int a, int b) -> int32_t& {
    if (k == 3) return c.EPVSO[c.ordered(a, b)];
    if (a < b) std::swap(a, b);
    std::vector<int32_t>& v = k == 0 ? c.JFC : k == 1 ? c.JSD : c.JSDFC;
    return v[COUPLINGS::pair(a, b)];
  };
  for (int a = 2; a <= na; ++a)
    for (int b = 1; b < a; ++b)
      for (int k = 0; k < 3; ++k) sel(k, a, b) = ok(k, a, b);
  // This default includes a == b, which an input line cannot request because equal atoms are
  // refused there.
  for (int a = 1; a <= na; ++a)
    for (int b = 1; b <= na; ++b) sel(3, a, b) = ok(3, a, b);

  out("\n");
  frame::LineReader& r = rd();
  bool first = true;
  for (;;) {
    if (r.LEGLIN() <= 0) break;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    for (int f = 1; f <= nf;) {
      const std::string_view w = r.field(f);
      if (w == "TERMS") {
        first = false;
        if (f + 1 > nf) frame::NOT_A_KEYWORD(r, f);
        double v;
        int iv;
        r.CALCRPN(r.FIELD_START[std::size_t(f + 1)], r.FIELD_END[std::size_t(f + 1)], v, iv);
        // The kind after the count is optional; without a known one the count is read and not
        // stored.
        if (f + 2 <= nf) {
          const int k = kind_of(r.field(f + 2));
          if (k >= 0) {
            c.TERMS_N[std::size_t(k)] = iv;
            c.TERMS_SW[std::size_t(k)] = 1;
          }
        }
        // Steps over the count but not the kind name, which becomes the next field. In "TERMS 10
        // JFC C1-H2" the 10 goes to JFC, and the same word then opens the pair entry.
        f += 2;
        continue;
      }
      const int k = kind_of(w);
      if (k < 0) frame::NOT_A_KEYWORD(r, f);
      // An explicit pair replaces the defaults of all four kinds, not just its own. This happens
      // once, so later pairs accumulate; a preceding TERMS entry has already cleared the flag and
      // leaves the defaults in place.
      if (first) {
        std::fill(c.JFC.begin(), c.JFC.end(), 0);
        std::fill(c.JSD.begin(), c.JSD.end(), 0);
        std::fill(c.JSDFC.begin(), c.JSDFC.end(), 0);
        std::fill(c.EPVSO.begin(), c.EPVSO.end(), 0);
      }
      first = false;
      if (f + 1 > nf) with_line("MANCA COPPIA DI ATOMI");
      int a1 = 0, a2 = 0;
      COUPLING_PAIR(r.FIELD_START[std::size_t(f + 1)], r.FIELD_END[std::size_t(f + 1)], a1, a2, m);
      if (a1 == a2) with_line("STESSO ATOMO");
      // A pair whose operators are missing gets a message and the reading goes on, unlike the
      // malformed entries above, which stop the run.
      if (ok(k, a1, a2))
        sel(k, a1, a2) = 1;
      else
        out(" " + pad(KIND[k], 5) + " (" + m.NAME[std::size_t(a1 - 1)] + "-" + m.NAME[std::size_t(a2 - 1)] +
            ") NON CALCOLABILE\n");
      f += 2;
    }
  }
  std::string s;
  auto line = [&](int k, int a, int b) {
    s += " " + pad(KIND[k], 5) + " (" + m.NAME[std::size_t(a - 1)] + "-" + m.NAME[std::size_t(b - 1)] + ")\n";
  };
  for (int a = 2; a <= na; ++a)
    for (int b = 1; b < a; ++b)
      for (int k = 0; k < 3; ++k)
        if (sel(k, a, b)) line(k, a, b);
  for (int a = 1; a <= na; ++a)
    for (int b = 1; b <= na; ++b)
      if (sel(3, a, b)) line(3, a, b);
  out(s);
}

// The symbol must match a table entry exactly after padding, so "CL1" finds CL and not C. For "C1"
// with z = 6 the result is 6 - 0.0724*6 = 5.5656. A symbol outside the table keeps n = 0, so "H1"
// with z = 1 gives -0.0724.
double WEAK_CHARGE(const std::string& name, double z) {
  struct E {
    const char* s;
    int n;
  };
  static const E TABLE[] = {
      {"HE", 2},  {"LI", 4},  {"BE", 5},  {"B", 6},   {"C", 6},   {"N", 7},   {"O", 8},   {"F", 10},  {"NE", 10},
      {"NA", 12}, {"MG", 12}, {"AL", 14}, {"SI", 14}, {"P", 16},  {"S", 16},  {"CL", 18}, {"AR", 22}, {"K", 20},
      {"CA", 20}, {"SC", 24}, {"TI", 26}, {"V", 28},  {"CR", 28}, {"MN", 30}, {"FE", 30}, {"NI", 30}, {"CO", 32},
      {"CU", 34}, {"ZN", 34}, {"GA", 38}, {"GE", 42}, {"AS", 42}, {"BR", 44}, {"SE", 46}, {"KR", 48}, {"RB", 48},
      {"SR", 50}, {"Y", 50},  {"ZR", 50}, {"NB", 52}, {"MO", 56}, {"TC", 55}, {"RU", 58}, {"RH", 58}, {"PD", 60},
      {"AG", 60}, {"CD", 66}, {"IN", 66}, {"SN", 70}, {"SB", 70}, {"I", 74},  {"TE", 78}, {"XE", 78}};
  const std::string sym = symbol4(name);
  double n = 0.0;
  for (const E& e : TABLE)
    if (pad(e.s, 4) == sym) n = e.n;
  return n - 0.07240000000000002 * z;
}

namespace {

// Lays out `lens` slots from the end of the driver's area and checks the
// request; the spans in order.
std::vector<std::span<double>> layout(STATE& st, const std::vector<int64_t>& lens, int64_t ints) {
  // Every call starts again at END_DRV, so a new layout reuses the memory of the previous one and
  // the earlier spans must no longer be needed.
  int64_t at = st.END_DRV;
  std::vector<int64_t> off;
  for (int64_t l : lens) {
    off.push_back(at);
    at += l;
  }
  // Both requests are evaluated before the stop, so a shortage of one kind does not hide the
  // other. The spans are cut only afterwards, since subspan does not check bounds.
  const bool r = frame::PAROLE_LINES(at + 1, int64_t(st.area.size()), true);
  const bool i = frame::PAROLE_LINES(ints, frame::MEM.MAXINT, false);
  if (r || i) frame::ARRESTO();
  std::vector<std::span<double>> s;
  for (std::size_t k = 0; k < lens.size(); ++k) s.push_back(st.area.subspan(std::size_t(off[k]), std::size_t(lens[k])));
  return s;
}

std::string title(const std::string& head, const MOLECULE& m, int a, int b, const char* unit) {
  return head + " ( " + name4(m, a) + " - " + name4(m, b) + " )  " + unit + "        ";
}

}  // namespace

// The moments of atom a are loaded once per outer step into fca and sda and kept while b runs; fcb
// and sdb are reloaded for each selected b. prod is shared by st.BLOCKS, the products built here
// and the WORK of each sum, so nothing in it survives from one term to the next.
void SPIN_SPIN_HZ(STATE& st, const COUPLINGS& c, std::span<double> fca, std::span<double> fcb,
                  std::span<double> sda, std::span<double> sdb, std::span<double> prod) {
  const MOLECULE& m = st.MOL;
  const int ne = st.EXC.NEXC, na = m.NATOM;
  const std::size_t sne = std::size_t(ne);
  const std::span<const double> W = st.E();
  const double w = 2.6666666666666665 * (4.0 * std::atan(1.0));
  std::array<double, 3> orig{};
  std::array<double, 9> ten{};
  st.BLOCKS = prod;
  auto load = [&](const char* pre, int atom, int ncomp, std::span<double> into) {
    OPER_MOMENTS(st, std::string(pre) + m.NAME[std::size_t(atom - 1)], ncomp, true, into, orig);
  };
  // Maps a row and column to the six stored components of a symmetric tensor: 0 to 2 are the
  // diagonal, 3 is XY, 4 is XZ and 5 is YZ.
  static const int IX[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
  for (int a = 2; a <= na; ++a) {
    // Tells whether any partner b needs the moments of a, so that unused ones are not loaded. The
    // cross term counts for both flags, as it uses both operators.
    bool fc = false, sd = false;
    for (int b = 1; b < a; ++b) {
      const std::size_t p = COUPLINGS::pair(a, b);
      fc = fc || c.JFC[p] || c.JSDFC[p];
      sd = sd || c.JSD[p] || c.JSDFC[p];
    }
    if (fc) load("OP18", a, 1, fca);
    if (sd) load("OP04", a, 6, sda);
    for (int b = 1; b < a; ++b) {
      const std::size_t p = COUPLINGS::pair(a, b);
      if (!c.JFC[p] && !c.JSD[p] && !c.JSDFC[p]) continue;
      if (c.JFC[p] || c.JSDFC[p]) load("OP18", b, 1, fcb);
      if (c.JSD[p] || c.JSDFC[p]) load("OP04", b, 6, sdb);
      const double gab = RMUSUI(m.NAME[std::size_t(a - 1)]) * RMUSUI(m.NAME[std::size_t(b - 1)]);
      // The fields set before the JFC test are common to the three kinds; the tensor terms copy
      // them from s even when JFC is not selected.
      SUMCALL s;
      s.W = W;
      s.NEXC = ne;
      s.TEN = ten;
      s.WORK = prod;
      s.S = 1;
      if (c.JFC[p]) {
        s.A = fca;
        s.B = fcb;
        s.NR = s.NC = 1;
        s.FACT = (w * 9.2740154e-21) * (w * 9.2740154e-21) / 9.573448214377546e-61 * (-3.850008240736098e-21) * gab;
        s.RLAB = s.CLAB = "    X   Y   Z    ";
        s.TITLE = title("JFC   :  CONTATTO  DI  FERMI    ", m, a, b, "HZ");
        s.AVER = false;
        s.TLIM = c.TERMS_N[0];
        s.TSW = c.TERMS_SW[0];
        MOMENT_SUM(s);
      }
      // Fills prod with nine blocks of ne values, element (mm,q) in block 3*mm+q. Each excitation
      // writes its own position in every block, so the iterations can run in parallel.
      auto tensor = [&](int kind, const char* head, double fact, bool cross) {
        items(ne, 60.0, [&](int64_t n) {
          const std::size_t k = std::size_t(n);
          const double f2 = 2.0 * W[k];
          for (int mm = 0; mm < 3; ++mm)
            for (int q = 0; q < 3; ++q) {
              double v;
              if (cross) {
                // Adding contact of b times dipolar of a to contact of a times dipolar of b keeps
                // the term symmetric in the two atoms.
                v = fcb[k] * sda[std::size_t(IX[mm][q]) * sne + k] + fca[k] * sdb[std::size_t(IX[mm][q]) * sne + k];
              } else {
                v = 0.0;
                // A 3x3 matrix product of the two tensors. For (X,Y) it adds sda blocks 0, 3, 4
                // times sdb blocks 3, 1, 5.
                for (int r = 0; r < 3; ++r)
                  v += sda[std::size_t(IX[mm][r]) * sne + k] * sdb[std::size_t(IX[r][q]) * sne + k];
              }
              prod[std::size_t(mm * 3 + q) * sne + k] = f2 * v;
            }
        });
        SUMCALL t = s;
        t.A = sda;
        t.B = sdb;
        t.NR = t.NC = 3;
        t.FACT = fact;
        t.RLAB = t.CLAB = "X   Y   Z    ";
        t.TITLE = title(head, m, a, b, "HZ");
        t.AVER = kind == 1;
        t.TLIM = c.TERMS_N[std::size_t(kind)];
        t.TSW = c.TERMS_SW[std::size_t(kind)];
        MOMENT_SUM(t);
      };
      if (c.JSD[p]) tensor(1, "JSD   :  TERMINE SPIN-DIPOLARE  ", -0.3458827411616519 * gab, false);
      if (c.JSDFC[p])
        tensor(2, "JSDFC : TERMINE INCROCIATO SD-FC",
               w * 8.600736163943714e-41 / 9.573448214377546e-61 * (-3.850008240736098e-21) * gab, true);
    }
  }
}

// Runs over ordered pairs, a == b included, with pv kept for atom a while pso is reloaded for each
// b. The tensors are also added into a total, printed only when no pair was left out.
void PVSO_TERMS(STATE& st, const COUPLINGS& c, std::span<double> pv, std::span<double> pso, std::span<double> prod) {
  const MOLECULE& m = st.MOL;
  const int ne = st.EXC.NEXC, na = m.NATOM;
  std::array<double, 3> orig{};
  std::array<double, 9> ten{}, tot{};
  bool all = true;
  st.BLOCKS = prod;
  const std::string lab = "X   Y   Z    ";
  auto sca = [](double t) { return " SCA." + rt::fmt_e(t, 15, 7) + "\n"; };
  const std::string head = "ACC. PARITY-VIOLATON/SPIN-ORBITA";
  for (int a = 1; a <= na; ++a) {
    bool any = false;
    for (int b = 1; b <= na; ++b) any = any || c.EPVSO[c.ordered(a, b)];
    if (!any) {
      // An atom with no selected pair skips the inner loop, so the missing pairs have to be
      // recorded here as well.
      all = false;
      continue;
    }
    OPER_MOMENTS(st, "OP29" + m.NAME[std::size_t(a - 1)], 3, false, pv, orig);
    for (int b = 1; b <= na; ++b) {
      if (!c.EPVSO[c.ordered(a, b)]) {
        all = false;
        continue;
      }
      OPER_MOMENTS(st, "OP20" + m.NAME[std::size_t(b - 1)], 3, false, pso, orig);
      SUMCALL s;
      s.A = pv;
      s.B = pso;
      s.W = st.E();
      s.NEXC = ne;
      s.TEN = ten;
      s.WORK = prod;
      s.S = 1;
      // The two atoms enter differently: a through WEAK_CHARGE, b through its nuclear charge.
      // Swapping them changes the factor, which is why the selection is ordered.
      s.FACT = WEAK_CHARGE(m.NAME[std::size_t(a - 1)], m.CHARGE[std::size_t(a - 1)]) * 5.732e-17 *
               m.CHARGE[std::size_t(b - 1)] / 150230.89934595287;
      s.NR = s.NC = 3;
      s.RLAB = s.CLAB = lab;
      s.TITLE = title(head, m, a, b, "AU");
      s.TLIM = c.TERMS_N[3];
      s.TSW = c.TERMS_SW[3];
      MOMENT_SUM(s);
      // ten is read after MOMENT_SUM as the result for this pair; elements 0, 4 and 8 are the
      // diagonal of the 3x3 tensor stored by rows.
      out(sca(ten[0] + ten[4] + ten[8]));
      for (int k = 0; k < 9; ++k) tot[std::size_t(k)] += ten[std::size_t(k)];
    }
  }
  if (!all) return;
  std::string s = "\n " + std::string(78, '-') + "\n " + head + " ( " + "  TOTALE   " + " )  AU        \n     ";
  // Labels are cut from lab in steps of four characters, so its spacing must stay at four.
  for (int j = 0; j < 3; ++j) s += "    " + lab.substr(std::size_t(4 * j), 4) + "       ";
  s += "\n";
  for (int r = 0; r < 3; ++r) {
    s += " " + lab.substr(std::size_t(4 * r), 4);
    for (int j = 0; j < 3; ++j)
      s += rt::fmt_e(frame::FINITE(tot[std::size_t(3 * r + j)], [] { return std::string("PVSO TOTALE"); }), 15, 7);
    s += "\n";
  }
  out(s + sca(tot[0] + tot[4] + tot[8]));
}

void COUPLING_TERMS(STATE& st, const COUPLINGS& c) {
  const MOLECULE& m = st.MOL;
  const int64_t ne = st.EXC.NEXC, np = m.NPAIR;
  // One buffer covers two uses, 6 values per orbital pair or 9 per excitation, whichever is
  // larger. With np = 10 and ne = 4 it takes 60 rather than 36.
  const int64_t prod = std::max(6 * np, 9 * ne);
  const int64_t ints = 2 * int64_t(m.NMO) + 1 + 3 * int64_t(c.JFC.size()) + int64_t(c.EPVSO.size());
  {
    // The inner scope ends these spans before the second layout claims the same memory. The memory
    // check runs even for a single atom, where no pair sums follow.
    const auto s = layout(st, {ne, ne, 6 * ne, 6 * ne, prod}, ints);
    if (m.NATOM >= 2) SPIN_SPIN_HZ(st, c, s[0], s[1], s[2], s[3], s[4]);
  }
  const auto s = layout(st, {3 * ne, 3 * ne, prod}, ints);
  if (m.NATOM >= 2) PVSO_TERMS(st, c, s[0], s[1], s[2]);
}

}  // namespace karvo::vindral
