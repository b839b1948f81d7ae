// The sum-over-states tensor evaluator and the property report: transition
// moments, the dipole family, their Cauchy moments, the strength table, the
// element masses, the nuclear g factors and the specific rotation.
#include <algorithm>
#include <cmath>

#include "modules/frame/finite.h"
#include "modules/vindral/vindral.h"
#include "runtime/format.h"

namespace karvo::vindral {

namespace {

using frame::out;

// Each label is four characters wide, blanks included, because labels and lab cut by position.
// Dropping one blank would shift every later label.
const std::string LABELS = "X   Y   Z   XX  YY  ZZ  XY  XZ  YZ  XXX XYY XZZ YXX YYY YZZ ZXX ZYY ZZZ XYZ ";

// x^n by repeated squaring, as an integer power.
double ipow(double x, int n) {
  // A negative power is the reciprocal of the positive one, so x must then be nonzero. For n = 5,
  // binary 101, the loop multiplies in x and x^4; n = 0 returns 1.
  if (n < 0) return 1.0 / ipow(x, -n);
  double r = 1.0, b = x;
  while (n) {
    if (n & 1) r *= b;
    b *= b;
    n >>= 1;
  }
  return r;
}

std::string lab(const std::string& l, int i) { return l.substr(std::size_t(4 * i), 4); }

std::string trimmed(const std::string& s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

std::string labels(int first, int count) { return LABELS.substr(std::size_t(4 * (first - 1)), std::size_t(4 * count)); }

// Works in two stages. First WORK receives, per tensor element and state, twice the product of the
// two moments times W^S. Then each term is divided by its frequency denominator, summed and scaled
// by FACT into TEN. WORK needs NR * NC * NEXC doubles and keeps the undivided products afterwards,
// which TABECC relies on. A false return means resonance, and TEN then still has its earlier
// contents.
bool MOMENT_SUM(const SUMCALL& c) {
  const int ne = c.NEXC, NR = c.NR, NC = c.NC;
  const std::size_t sne = std::size_t(ne);
  std::string s = "\n " + std::string(78, '-') + "\n " + c.TITLE;
  if (c.WFREQ) s += " FREQ=" + rt::fmt_e(c.omega, 12, 6);
  s += "\n";
  // The title selects the arithmetic: CAUCHY at columns 11 to 16, counted from 0, switches to
  // Cauchy moments, whose order is read from columns 25 to 27. Rewording those titles would change
  // the results, not just the print.
  const bool cauchy = c.TITLE.size() >= 28 && c.TITLE.compare(11, 6, "CAUCHY") == 0;
  int p = 0;
  if (cauchy) {
    const std::string f = c.TITLE.substr(25, 3);
    const std::size_t b = f.find_first_not_of(' ');
    const int n = b == std::string::npos ? 0 : std::stoi(f.substr(b));
    // The Cauchy moment of order n is the coefficient of omega^(2n) in 1 / (W^2 - omega^2), which
    // is 1 / W^(2n+2). The factor W^S is folded into the same power, which is why the product
    // stage leaves it out. For n = 2 and S = 1 the product is divided by W^5.
    p = 2 * n - c.S + 2;
  }
  // The sign of omega is a mode: 0.1 gives t = 0.01, while -0.1 gives t = -0.01 and the
  // denominator W^2 + 0.01, as for an imaginary frequency.
  const double t = c.omega > 0 ? c.omega * c.omega : -c.omega * c.omega;
  // For a title starting with JSD the product stage is skipped, so the caller must have filled
  // WORK beforehand in the same element-by-state layout.
  const bool jsd = c.TITLE.compare(0, 3, "JSD") == 0;
  if (!jsd)
    for (int r = 0; r < NR; ++r)
      for (int col = 0; col < NC; ++col) {
        const std::size_t pp = std::size_t(r * NC + col);
        const double* a = c.A.data() + std::size_t(r) * sne;
        const double* b = c.B.data() + std::size_t(col) * sne;
        double* w = c.WORK.data() + pp * sne;
        for (std::size_t k = 0; k < sne; ++k) w[k] = cauchy ? 2.0 * a[k] * b[k] : 2.0 * a[k] * b[k] * ipow(c.W[k], c.S);
      }
  // A state whose squared energy lies within 1e-12 of t would make the denominator vanish, so the
  // whole tensor is dropped. Cauchy denominators contain no frequency and need no test. The
  // products are already in WORK here, so they stay usable after a false return.
  if (!cauchy)
    for (std::size_t k = 0; k < sne; ++k)
      if (std::fabs(c.W[k] * c.W[k] - t) <= 1e-12) {
        out(s + " FREQUENZA RISONANTE CON L'ECCITAZIONE" + rt::fmt_i(int64_t(k) + 1, 5) + " : TENSORE NON CALCOLATO\n");
        return false;
      }
  const bool listing = c.TSW == 1 && !jsd;
  if (listing)
    s += " 0 J  " + std::string(6, ' ') + "LX(0,J)" + std::string(13, ' ') + "EJ-E0" + std::string(9, ' ') +
         " CONTRIBUTION  " + std::string(9, ' ') + "TOTAL\n";
  for (int pp = 0; pp < NR * NC; ++pp) {
    const double* w = c.WORK.data() + std::size_t(pp) * sne;
    double sum = 0.0;
    for (std::size_t k = 0; k < sne; ++k) {
      const double term = cauchy ? w[k] / ipow(c.W[k], p) : w[k] / (c.W[k] * c.W[k] - t);
      sum += term;
      // Only the first tensor element is listed. Terms of magnitude 1e-14 or less are not printed
      // but are already part of the running total.
      if (pp == 0 && listing && (c.TLIM == 0 || c.TLIM >= 1) && std::fabs(c.FACT * term) > 1e-14)
        s += " " + rt::fmt_i(int64_t(k) + 1, 4) + rt::fmt_d(c.A[k], 18, 8) + rt::fmt_d(c.W[k], 18, 8) +
             rt::fmt_d(c.FACT * term, 18, 8) + rt::fmt_d(c.FACT * sum, 18, 8) + "\n";
    }
    // The callback names the element: with NC = 3, pp = 5 is row 1, column 2, which reads (Y,Z)
    // with vector labels.
    c.TEN[std::size_t(pp)] = frame::FINITE(c.FACT * sum, [&] {
      return trimmed(c.TITLE) + " (" + trimmed(lab(c.RLAB, pp / NC)) + "," + trimmed(lab(c.CLAB, pp % NC)) + ")";
    });
  }
  auto row6 = [&](int from, int to) {
    s += "     ";
    for (int j = from; j < to; ++j) s += "   " + lab(c.CLAB, j) + "     ";
    s += "\n";
    for (int r = 0; r < NR; ++r) {
      s += " " + lab(c.RLAB, r);
      for (int j = from; j < to; ++j) s += rt::fmt_e(c.TEN[std::size_t(r * NC + j)], 12, 5);
      s += "\n";
    }
  };
  if (NC == 1) {
    s += "\n";
    for (int r = 0; r < NR; ++r) s += "     " + rt::fmt_e(c.TEN[std::size_t(r)], 15, 7) + "\n";
  } else if (NC == 3) {
    s += "     ";
    for (int j = 0; j < 3; ++j) s += "    " + lab(c.CLAB, j) + "       ";
    s += "\n";
    for (int r = 0; r < NR; ++r) {
      s += " " + lab(c.RLAB, r);
      for (int j = 0; j < 3; ++j) s += rt::fmt_e(c.TEN[std::size_t(r * 3 + j)], 15, 7);
      s += "\n";
    }
  } else if (NC == 6) {
    row6(0, 6);
  } else if (NC == 10) {
    row6(0, 6);
    row6(6, 10);
  }
  if (c.AVER) {
    double av = 0.0;
    // The stride is NR, so AVER makes sense for square tensors; a 3 x 3 tensor reads elements 0, 4
    // and 8.
    for (int i = 0; i < NR; ++i) av += c.TEN[std::size_t(i * NR + i)];
    av /= NR;
    s += " AV  " + (NC <= 3 ? rt::fmt_e(av, 15, 7) : rt::fmt_e(av, 12, 5)) + "\n";
  }
  out(s);
  return true;
}

// Turns the products left by the preceding MOMENT_SUM call into one strength per state: G times
// the sum of the xx, yy and zz blocks, which start at 0, 4 and 8 times NEXC in a 3 x 3 table. With
// W = 0.5, S = 1 and both moments (1, 0, 0), xx holds 1, and G = 1/3 yields 0.3333.
void TABECC(STATE& st, std::span<double> work, const std::string& title, double G, bool rotatory) {
  const int ne = st.EXC.NEXC;
  const std::size_t sne = std::size_t(ne);
  const std::span<const double> W = st.E();
  std::vector<double> sk(sne);
  for (std::size_t k = 0; k < sne; ++k)
    sk[k] = frame::FINITE(G * (work[k] + work[4 * sne + k] + work[8 * sne + k]),
                          [&] { return "FORZA DELL'ECCITAZIONE " + std::to_string(k + 1) + " DI " + trimmed(title); });
  // OSCROT caps the printed table and 0 suppresses it; the records on unit 30 are written either
  // way, with all states.
  const int n = st.OPT.OSCROT;
  if (n != 0) {
    std::string s;
    static const char* const HEAD[2][3] = {
        {"           excit.    excit.    excit.  oscillator", "  tran     energy    energy    energy  strengths",
         "           au        eV        nm      au"},
        {"          excit.    excit.    excit.  rotatory", "  tran    energy    energy    energy  strengths",
         "          au        eV        nm     10-40ergesucm/G"}};
    for (const char* h : HEAD[rotatory ? 1 : 0]) s += " " + std::string(h) + "\n";
    for (int k = 0; k < std::min(ne, n); ++k) {
      // Hartree to eV, from which the wavelength follows: W = 0.5 gives 13.6057 eV and 91.13 nm.
      const double e = 27.21138386 * W[std::size_t(k)];
      s += rt::fmt_i(k + 1, 6) + "  " + rt::fmt_f(W[std::size_t(k)], 10, 6) + rt::fmt_f(e, 10, 4) +
           rt::fmt_f(1239.8418754199977 / e, 8, 2) +
           rt::fmt_f(rotatory ? 471.4435556719555 * sk[std::size_t(k)] : sk[std::size_t(k)], 12, 6) + "\n";
    }
    out(s);
  }
  rt::UnitFile& u = st.fr->unit(30);
  // Only the first call positions the file; later ones rely on it still standing behind the
  // previous strengths. Setting the flag again between calls would overwrite the records just
  // written.
  if (st.tabecc_first) {
    // Right after the last excitation record: earlier strength records go.
    u.rewind();
    for (int64_t r = 0; r < st.EXC.records_before_tail; ++r) u.skip(1);
    st.tabecc_first = false;
  }
  rt::RecordWriter w;
  u.write(w.chars(title, 60));
  // The strengths also replace the first NEXC values of work, so the xx products are gone after
  // this call.
  for (std::size_t k = 0; k < sne; ++k) work[k] = sk[k];
  w.clear();
  u.write(w.r8(std::span<const double>(sk)));
}

double MASSATOM(const std::string& name) {
  static const char* const SYM[93] = {
      "H ", "HE", "LI", "BE", "B ", "C ", "N ", "O ", "F ", "NE", "NA", "MG", "AL", "SI", "P ", "S ", "CL", "AR", "K ",
      "CA", "SC", "TI", "V ", "CR", "MN", "FE", "CO", "NI", "CU", "ZN", "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR",
      "Y ", "ZR", "NB", "MO", "TC", "RU", "RH", "PD", "AG", "CD", "IN", "SN", "SB", "TE", "I ", "XE", "CS", "BA", "LA",
      "CE", "PR", "ND", "PM", "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", "W ", "RE", "OS",
      "IR", "PT", "AU", "HG", "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH", "PA", "U ", "D "};
  // Runs parallel to SYM, entry for entry, with deuterium appended after uranium.
  static const double WT[93] = {
      1.00797, 4.0026,  6.941,   9.0122,  10.811,  12.01115, 14.0067, 15.9994, 18.9984, 20.183,  22.9898, 24.312,
      26.98153, 28.086, 30.9738, 32.064,  35.453,  39.948,   39.0983, 40.08,   44.95592, 47.9,   50.942,  51.996,
      54.938,  55.847,  58.9332, 58.71,   63.54,   65.37,    69.72,   72.59,   74.9216, 78.96,   79.909,  83.8,
      85.47,   87.62,   88.905,  91.22,   92.906,  95.94,    98.9062, 101.07,  102.905, 106.4,   107.87,  112.4,
      114.82,  118.69,  121.75,  127.6,   126.9044, 131.3,   132.905, 137.34,  138.91,  140.12,  140.907, 144.24,
      145.0,   150.35,  151.96,  157.25,  158.924, 162.5,    164.93,  167.26,  168.934, 173.04,  174.97,  178.49,
      180.948, 183.85,  186.2,   190.2,   192.2,   195.09,   196.967, 200.59,  204.37,  207.2,   208.98,  209.0,
      210.0,   222.0,   223.0,   226.0254, 227.0278, 232.0381, 231.0359, 238.0289, 2.014};
  std::string n = name;
  n.resize(std::max<std::size_t>(n.size(), 4), ' ');
  std::string sym(2, ' ');
  sym[0] = n[0];
  // A second character that is not a capital letter counts as blank, so H12 is read as hydrogen,
  // while CL1 is chlorine and CA is calcium.
  if (n[1] >= 'A' && n[1] <= 'Z') sym[1] = n[1];
  for (int i = 0; i < 93; ++i)
    if (sym == SYM[i]) return WT[i];
  if (sym == "X ") return 0.0;
  out(rt::ld("ATOMO NON DISPONIBILE: " + sym + ", ESTRATTO DA " + n.substr(0, 4)));
  frame::ARRESTO();
}

double RMUSUI(const std::string& name) {
  static const char* const SYM[19] = {"H   ", "HE  ", "LI  ", "BE  ", "B   ", "C   ", "N   ", "O   ", "F   ", "NE  ",
                                      "NA  ", "MG  ", "AL  ", "SI  ", "P   ", "S   ", "CL  ", "AR  "};
  static const double G[19] = {5.5856912,           -4.255248, 2.170949333333333, -0.7852666666666667,
                               1.7924246666666666,  1.404822,  0.4037607,         -0.75752,
                               5.257734,            -0.4411973333333334, 1.4783466666666667, -0.342184,
                               1.4566016,           -1.11058,  2.2632,            0.429214,
                               0.5479157333333333,  0.0};
  // The symbol ends at the first digit or after four characters, so CL12 becomes CL. Other letters
  // are kept, and a name such as CLA finds no match.
  std::string sym;
  for (char ch : name) {
    if (sym.size() == 4 || (ch >= '0' && ch <= '9')) break;
    sym += ch;
  }
  sym.resize(4, ' ');
  double g = 0.0;
  // The bound is 18 because SYM has 18 initialisers; its nineteenth pointer is null and must not
  // be compared.
  for (int i = 0; i < 18; ++i)
    if (sym == SYM[i]) g = G[i];
  // Zero marks a missing value, so AR, whose table entry is 0.0, is reported like an unknown
  // symbol. In the JSOP term the returned 0 becomes a zero prefactor, and the run goes on.
  if (std::fabs(g) < 1e-15) {
    out("\n" + rt::ld(" RMUSUI: OCHO!! NUCLEO NON TROVATO -->", sym));
    return 0.0;
  }
  return g;
}

void ROTSPEC(const std::array<double, 9>& ten, double omega, double mass, int kind) {
  const double pi = 4.0 * std::atan(1.0);
  const double trace = ten[0] + ten[4] + ten[8];
  // Kind 2 divides by a further 7.297353. That is the ratio of the two prefactor scales in the
  // KAPPA section, 3.648676539822409 against 0.5, so both kinds arrive at beta in the same unit.
  // Passing the wrong kind would be off by that ratio.
  const double beta = frame::FINITE(kind == 1 ? -trace / 3.0 : -0.04567866316666667 * trace, [] { return std::string("BETA"); });
  out(rt::ld("BETA (IN AU-SI) = ", beta));
  // Converts hartree to wavenumbers. The rotation goes with nu squared, so a static frequency
  // gives 0 and the sign of omega makes no difference here.
  const double nu = 219474.62923185402 * omega;
  const double alpha = frame::FINITE(beta * (pi * pi * 1.7343753696e28) * 7.841599489687915e-34 * nu * nu / mass,
                                     [] { return std::string("ROTAZIONE SPECIFICA"); });
  out(rt::ld("ROTAZIONE SPECIFICA IN GRADI DM^-1 (GR/CC)^-1 =", alpha));
}

// Prints the requested properties in a fixed order. Each section picks two moment slots, an
// exponent S and a prefactor, and hands them to the call lambda, which leaves the arithmetic to
// MOMENT_SUM. The sections share ten and SCRATCH, so whatever is wanted from one tensor has to be
// taken before the next call.
void STAMPROP(STATE& st) {
  const OPTIONS& o = st.OPT;
  const MOLECULE& m = st.MOL;
  const int ne = st.EXC.NEXC;
  const std::size_t sne = std::size_t(ne);

  // Reset because the loop accumulates. ROTSPEC divides by this total, so it must be complete
  // before the KAPPA section.
  st.MASS = 0.0;
  for (int a = 0; a < m.NATOM; ++a) st.MASS += MASSATOM(m.NAME[std::size_t(a)]);

  if (o.OSCROT != 0) {
    static const char* const TIT[3] = {"Ground to excited state Transition ELECTRIC dipole moments (Au)",
                                       "Ground to excited state Transition VELOCITY dipole moments (Au)",
                                       "Ground to excited state Transition MAGNETIC dipole moments (Au)"};
    const int slots[3] = {R, P, L};
    for (int t = 0; t < 3; ++t) {
      const std::span<const double> v = st.SLOT[std::size_t(slots[t])];
      if (v.empty()) continue;
      std::string s = "\n " + std::string(TIT[t]) + "\n    Tran        X          Y          Z\n";
      for (int k = 0; k < std::min(ne, o.OSCROT); ++k) {
        s += rt::fmt_i(k + 1, 6) + "  ";
        for (int c = 0; c < 3; ++c) s += rt::fmt_f(v[std::size_t(c) * sne + std::size_t(k)], 11, 4);
        s += "\n";
      }
      out(s);
    }
  }

  auto ent = [&](int slot, int e) {
    const std::size_t n = std::size_t(slot_components(slot)) * sne;
    return std::span<const double>(st.SLOT[std::size_t(slot)]).subspan(std::size_t(e) * n, n);
  };
  auto slot = [&](int s) { return std::span<const double>(st.SLOT[std::size_t(s)]); };
  auto Z = [&](int atom) { return m.CHARGE[std::size_t(atom - 1)]; };
  std::array<double, 100> ten{};
  bool summed = true;  // the last tensor was formed (no resonance)
  auto call = [&](int q, std::span<const double> A, std::span<const double> B, int S, double fact, double w,
                  const std::string& title, bool aver, bool wfreq, bool terms = true, int NC = 3) {
    SUMCALL c;
    c.A = A;
    c.B = B;
    c.W = st.E();
    c.omega = w;
    c.S = S;
    c.FACT = fact;
    c.NEXC = ne;
    c.TEN = ten;
    c.WORK = st.SCRATCH;
    // Only the column count is set here; the row count stays at SUMCALL's default, to be matched
    // by the X, Y, Z row labels.
    c.NC = NC;
    c.RLAB = labels(1, 3);
    c.CLAB = NC == 6 ? labels(4, 6) : labels(1, 3);
    c.TITLE = title60(title);
    c.AVER = aver;
    c.WFREQ = wfreq;
    c.TLIM = terms ? o.TERMS_N[std::size_t(q)] : 0;
    c.TSW = terms ? o.TERMS_SW[std::size_t(q)] : 0;
    summed = MOMENT_SUM(c);
    return c.TITLE;
  };
  const std::vector<int>& LA = o.LISTA;
  const std::vector<int>& LB = o.LISTB;
  const int na = o.SW[EI] > 0 ? int(LA.size()) : 0;
  const int nb = o.SW[MI] > 0 ? int(LB.size()) : 0;
  auto req = [&](int q, int f) -> const REQUEST& { return o.REQ[std::size_t(q)][std::size_t(f)]; };

  // F(IJ)
  if (req(KW_FIJ, 0).on)
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < na; ++j) {
        const int ai = LA[std::size_t(i)], aj = LA[std::size_t(j)];
        call(KW_FIJ, ent(EI, i), ent(EI, j), 1, -Z(ai) * Z(aj), 0.0,
             "COSTANTI DI FORZA: TERMINE DI RILASS. AU  -  E(" + name4(m, ai) + "),E(" + name4(m, aj) + ")", true, false);
      }
  // M(IJ)
  if (req(KW_MIJ, 0).on)
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < nb; ++j)
        for (double w : req(KW_MIJ, 0).FREQ)
          call(KW_MIJ, ent(EI, i), ent(MI, j), 0, 7.297353079644818, w,
               "ACCOPPIAMENTO NUCLEARE ELETTROMAG. PPT AU -  E(" + name4(m, LA[std::size_t(i)]) + "),M(" +
                   name4(m, LB[std::size_t(j)]) + ")",
               false, true);
  // JSOP
  if (req(KW_JSOP, 0).on && nb >= 2)
    for (int i = 1; i < nb; ++i)
      for (int j = 0; j < i; ++j) {
        // Each pair of different atoms is taken once, with j below i: three atoms give (1,0),
        // (2,0) and (2,1).
        const std::string ni = m.NAME[std::size_t(LB[std::size_t(i)] - 1)], nj = m.NAME[std::size_t(LB[std::size_t(j)] - 1)];
        call(KW_JSOP, ent(MI, i), ent(MI, j), 1, -1.3835309646466076 * RMUSUI(ni) * RMUSUI(nj), 0.0,
             "JSOP: TERMINE SPIN-ORBITA PARAMAGNETICO HZ - M(" + ni.substr(0, 4) + "),M(" + nj.substr(0, 4) + ")", true, false);
      }

  // ALPHA and its Cauchy moments share the pair table.
  struct PAIR {
    // One row per way of writing ALPHA. f selects both the request and the Cauchy marks, and a and
    // b are slot numbers. Where atoms is 1 or 2, prefactor and label depend on the atoms, so
    // alpha_pair builds them and the row's own fact and label go unread.
    int f, a, b, S;
    double fact;
    int atoms;  // 0: none, 1: entries i of list A (A = E(I)), 2: ordered pairs
    std::string label;
  };
  const std::vector<PAIR> ALPHA_PAIRS = {
      {1, R, R, 1, 1, 0, "R,R"},   {2, P, R, 0, -1, 0, "P,R"},  {3, P, P, -1, 1, 0, "P,P"},
      {4, EI, R, -1, 0, 1, ""},    {5, F, R, -1, 1, 0, "F,R"},  {6, EI, P, -2, 0, 1, ""},
      {7, F, P, -2, -1, 0, "F,P"}, {8, EI, EI, -3, 0, 2, ""},  {9, F, F, -3, 1, 0, "F,F"}};
  auto alpha_pair = [&](const PAIR& p, bool cauchy_mode) {
    const REQUEST& rq = req(KW_ALPHA, p.f);
    const auto& marks = o.CAUCHY[0][std::size_t(p.f)];
    auto run = [&](std::span<const double> A, std::span<const double> B, double fact, const std::string& label) {
      const std::string pfx = "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  ";
      if (!cauchy_mode) {
        bool first = true;
        for (double w : rq.FREQ) {
          const std::string title = call(KW_ALPHA, A, B, p.S, fact, w, pfx + label, true, true);
          // The products in SCRATCH contain no frequency, so one set of strengths per pair is
          // enough, taken right after the first call and before SCRATCH is refilled. Dividing by 3
          // turns the sum of the diagonal blocks into their average. Per-atom contributions are
          // not recorded.
          if (first && p.atoms == 0) TABECC(st, st.SCRATCH, title, fact / 3.0, false);
          first = false;
        }
      } else {
        // Mark n - 1 stands for order n. The three-column format matters because MOMENT_SUM parses
        // the order back out of the title.
        for (int n = 1; n <= 100; ++n)
          if (marks[std::size_t(n - 1)])
            call(KW_ALPHA, A, B, p.S, fact, 0.0,
                 "MOMENTO DI CAUCHY NUMERO " + rt::fmt_i(n, 3) + " (ALPHA) AU  -  " + label, true, false, false);
      }
    };
    if (p.atoms == 0) {
      run(slot(p.a), slot(p.b), p.fact, p.label);
    } else if (p.atoms == 1) {
      for (int i = 0; i < na; ++i) {
        const int ai = LA[std::size_t(i)];
        // F is minus the charge-weighted sum of E, so E,R takes -Z where F,R has +1, and E,P takes
        // +Z where F,P has -1. With other signs the atoms would not add up to the F form.
        run(ent(EI, i), slot(p.b), p.f == 4 ? -Z(ai) : Z(ai), "E(" + name4(m, ai) + ")," + (p.b == R ? "R" : "P"));
      }
    } else {
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < na; ++j) {
          const int ai = LA[std::size_t(i)], aj = LA[std::size_t(j)];
          run(ent(EI, i), ent(EI, j), Z(ai) * Z(aj), "E(" + name4(m, ai) + "),E(" + name4(m, aj) + ")");
        }
    }
  };
  for (const PAIR& p : ALPHA_PAIRS)
    if (req(KW_ALPHA, p.f).on) alpha_pair(p, false);

  // GAMMA(I) and its Cauchy moments.
  auto gamma_entry = [&](int i, bool cauchy_mode) {
    const int ai = LA[std::size_t(i)];
    const std::span<const double> Ei = ent(EI, i);
    auto run = [&](int f, std::span<const double> B, int S, double fact, const std::string& end) {
      if (!cauchy_mode) {
        // The on flag governs the frequency run alone; the Cauchy branch goes by its marks.
        if (!req(KW_GAMMA, f).on) return;
        for (double w : req(KW_GAMMA, f).FREQ)
          call(KW_GAMMA, Ei, B, S, fact, w, "SCHERMO NUCLEARE DI DIPOLO ELETTRICO   -   E(" + name4(m, ai) + end, true, true);
      } else {
        const auto& marks = o.CAUCHY[1][std::size_t(f)];
        for (int n = 1; n <= 100; ++n)
          if (marks[std::size_t(n - 1)])
            call(KW_GAMMA, Ei, B, S, fact, 0.0,
                 "MOMENTO DI CAUCHY NUMERO " + rt::fmt_i(n, 3) + " (GAMMA)   -   E(" + name4(m, ai) + end, true, false, false);
      }
    };
    run(20, slot(R), 1, -1, "),R");
    run(21, slot(P), 0, 1, "),P");
    for (int j = 0; j < na; ++j) run(22, ent(EI, j), -1, Z(LA[std::size_t(j)]), "),E(" + name4(m, LA[std::size_t(j)]) + ")");
    run(23, slot(F), -1, -1, "),F");
  };
  for (int i = 0; i < na; ++i) gamma_entry(i, false);

  const int nki = o.SW[KI] > 0 ? int(LA.size()) : 0;
  // These constants are tied together: C4 is TWOC squared and C2 half of it, PPM4 and PPM2 are 1e6
  // / C4 and 1e6 / C2, and C500 is 1000 / TWOC. The per-atom forms use the divisors and the summed
  // forms the quotients, so they must change together.
  const double C4 = 75115.44967297644, C2 = 37557.72483648822, TWOC = 274.071979;
  const double PPM4 = 13.31284049225043, PPM2 = 26.62568098450086, C500 = 3.648676539822409;
  auto nmA = [&](int i) { return name4(m, LA[std::size_t(i)]); };
  auto ZA = [&](int i) { return Z(LA[std::size_t(i)]); };

  // CHI-P
  {
    auto run = [&](int f, std::span<const double> A, std::span<const double> B, int S, double fact,
                   const std::string& label) {
      const std::string pfx =
          f == 28 ? "SUSCETTIVITA' PARAMAGNETICA  TRUE AU  - " : "SUSCETTIVITA' PARAMAGNETICA  PPM AU  -  ";
      for (double w : req(KW_CHIP, f).FREQ) call(KW_CHIP, A, B, S, fact, w, pfx + label, true, true);
    };
    if (req(KW_CHIP, 28).on) run(28, slot(L), slot(L), 1, 0.25, "L,L");
    if (req(KW_CHIP, 29).on)
      for (int i = 0; i < nki; ++i) run(29, ent(KI, i), slot(L), 0, ZA(i) * 1e6 / C4, "K(" + nmA(i) + "),L");
    if (req(KW_CHIP, 30).on) run(30, slot(K), slot(L), 0, -PPM4, "K,L");
    if (req(KW_CHIP, 31).on)
      for (int i = 0; i < nki; ++i)
        for (int j = 0; j < nki; ++j)
          run(31, ent(KI, i), ent(KI, j), -1, ZA(i) * ZA(j) * 1e6 / C4, "K(" + nmA(i) + "),K(" + nmA(j) + ")");
    if (req(KW_CHIP, 32).on) run(32, slot(K), slot(K), -1, PPM4, "K,K");
  }

  // SIGMA-P(I)
  for (int i = 0; i < nb; ++i) {
    const std::span<const double> Mi = ent(MI, i);
    const std::string head = "SCHERMO NUCLEARE PARAMAGNETICO  PPM    -   M(" + name4(m, LB[std::size_t(i)]);
    auto run = [&](int f, std::span<const double> B, int S, double fact, const std::string& end) {
      for (double w : req(KW_SIGMAP, f).FREQ) call(KW_SIGMAP, Mi, B, S, fact, w, head + end, true, true);
    };
    if (req(KW_SIGMAP, 24).on) run(24, slot(L), 1, PPM2, "),L");
    if (req(KW_SIGMAP, 25).on)
      for (int j = 0; j < na; ++j) run(25, ent(KI, j), 0, ZA(j) * 1e6 / C2, "),K(" + nmA(j) + ")");
    // The minus sign undoes the one built into K, which keeps this form equal to the K(j)
    // contributions added over the atoms.
    if (req(KW_SIGMAP, 26).on) run(26, slot(K), 0, -PPM2, "),K");
  }

  // KAPPA, each tensor with its optical rotation.
  {
    auto run = [&](int f, std::span<const double> A, std::span<const double> B, int S, double fact,
                   const std::string& label, int kind, bool strengths) {
      bool first = true;
      for (double w : req(KW_KAPPA, f).FREQ) {
        const std::string title =
            call(KW_KAPPA, A, B, S, fact, w, "TENSORE DI ATTIVITA' OTTICA HAT_KAPPA  AU  - " + label, true, true);
        // After a resonance ten still holds an earlier tensor, and a rotation computed from it
        // would belong to another property or frequency.
        if (summed) {
          std::array<double, 9> t9{};
          std::copy_n(ten.begin(), 9, t9.begin());
          ROTSPEC(t9, w, st.MASS, kind);
        }
        // Runs even after a resonance, since the products were formed before that test and do not
        // depend on w.
        if (first && strengths) TABECC(st, st.SCRATCH, title, -fact * CLIGHT / 2000.0, true);
        first = false;
      }
    };
    auto on = [&](int f) { return req(KW_KAPPA, f).on; };
    // The last two arguments follow the operators: kind 1 goes with the plain 0.5 prefactor and
    // kind 2 with the 1000 / TWOC scale, while strengths are requested for the molecular forms and
    // not for single-atom contributions.
    if (on(10)) run(10, slot(R), slot(L), 0, 0.5, "R,L", 1, true);
    if (on(11)) run(11, slot(P), slot(L), -1, -0.5, "P,L", 1, true);
    if (on(12))
      for (int i = 0; i < na; ++i) run(12, ent(EI, i), slot(L), -2, -ZA(i) * 1000.0 / TWOC, "E(" + nmA(i) + "),L", 2, false);
    if (on(13)) run(13, slot(F), slot(L), -2, C500, "F,L", 2, true);
    if (on(14))
      for (int i = 0; i < nki; ++i) run(14, slot(R), ent(KI, i), -1, ZA(i) * 1000.0 / TWOC, "R,K(" + nmA(i) + ")", 2, false);
    if (on(15)) run(15, slot(R), slot(K), -1, -C500, "R,K", 2, true);
    if (on(16))
      for (int i = 0; i < nki; ++i) run(16, slot(P), ent(KI, i), -2, -ZA(i) * 1000.0 / TWOC, "P,K(" + nmA(i) + ")", 2, false);
    if (on(17)) run(17, slot(P), slot(K), -2, C500, "P,K", 2, true);
    if (on(18))
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < na; ++j)
          run(18, ent(EI, i), ent(KI, j), -3, -ZA(i) * ZA(j) * 1000.0 / TWOC, "E(" + nmA(i) + "),K(" + nmA(j) + ")", 2,
              false);
    if (on(19)) run(19, slot(F), slot(K), -3, -C500, "F,K", 2, true);
  }

  STAMPROP_XI_LAMBDA(st);

  // The marks alone decide here, so a pair without an ALPHA request can still print its Cauchy
  // moments.
  for (const PAIR& p : ALPHA_PAIRS) {
    const auto& marks = o.CAUCHY[0][std::size_t(p.f)];
    if (std::any_of(marks.begin(), marks.end(), [](bool b) { return b; })) alpha_pair(p, true);
  }
  for (int i = 0; i < na; ++i) gamma_entry(i, true);

  // A, dipole-quadrupole polarizability.
  {
    const std::span<const double> TQ = slot(TETA);
    auto run = [&](int f, std::span<const double> A, int S, double fact, const std::string& end) {
      // TETA supplies six columns, hence NC = 6 and no average, whose index needs a square tensor.
      for (double w : req(KW_A, f).FREQ)
        call(KW_A, A, TQ, S, fact, w, "POLARIZZABILITA' ELETTRICA MISTA DIP-QUAD  AU" + end, false, true, true, 6);
    };
    if (req(KW_A, 20).on) run(20, slot(R), 1, 1, "  -  R");
    if (req(KW_A, 21).on) run(21, slot(P), 0, -1, "  -  P");
    if (req(KW_A, 22).on)
      for (int i = 0; i < na; ++i) run(22, ent(EI, i), -1, -ZA(i), "  -  E(" + nmA(i) + ")");
    if (req(KW_A, 23).on) run(23, slot(F), -1, 1, "  -  F");
  }

  STAMPROP_HIGHER(st);
}

}  // namespace karvo::vindral
