// The keyword input: the operators fort.20 offers, the defaults, the
// keyword lines and the request list.
#include <algorithm>
#include <cmath>

#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/frame/opfile.h"
#include "modules/vindral/vindral.h"
#include "runtime/format.h"

namespace karvo::vindral {

namespace {

using frame::out;
// The same reader the driver used for the title, so keyword input continues on the line after it.
frame::LineReader& rd() { return frame::reader_b(); }

// The family of a keyword decides which formalism numbers it accepts, in in_family, and how its
// operator slots are found, in row_slots. NONE marks keywords handled without a formalism range.
enum Family { NONE, DIPOLE, ROTATION, MAGNETIC, VIRIAL, SINGLE, ANGULAR };

// A true freq means that the remaining fields of the line are frequencies, so such a keyword is
// the last one on its line.
struct KEYDEF {
  std::string name;
  Family family;
  int fixed;               // fixed slot of the single and angular families
  std::vector<int> slots;  // keywords without formalism
  bool freq;
};

// The position in the table is the keyword number used with the KW_ constants, so an entry cannot
// be moved or inserted without changing them. Entry 0 is a placeholder, which leaves 0 free to
// mean not found.
const std::vector<KEYDEF>& keys() {
  static const std::vector<KEYDEF> k = {
      {"", NONE, 0, {}, false},
      {"RS-S(-3)", DIPOLE, 0, {}, false},   {"RS-S(-2)", DIPOLE, 0, {}, false},
      {"RS-S(-1)", DIPOLE, 0, {}, false},   {"RS-S(0)", DIPOLE, 0, {}, false},
      {"RS-S(1)", DIPOLE, 0, {}, false},    {"RS-S(2)", DIPOLE, 0, {}, false},
      {"RS-(P,L)", ROTATION, 0, {}, false}, {"RS-(M(I),P)", SINGLE, MI, {}, false},
      {"RS-NU(I)", SINGLE, TETA, {}, false}, {"RS-VIRIALE", VIRIAL, 0, {}, true},
      {"F(IJ)", NONE, 0, {EI}, false},      {"M(IJ)", NONE, 0, {EI, MI}, true},
      {"JSOP", NONE, 0, {MI}, false},       {"ALPHA", DIPOLE, 0, {}, true},
      {"GAMMA(I)", SINGLE, EI, {}, true},   {"CHI-P", MAGNETIC, 0, {}, true},
      {"SIGMA-P(I)", ANGULAR, MI, {}, true}, {"KAPPA", ROTATION, 0, {}, true},
      {"XI(I)", ANGULAR, EI, {}, true},     {"LAMBDA(I)", SINGLE, MI, {}, true},
      {"A", SINGLE, TETA, {}, true},        {"NU(I)", NONE, 0, {EI, TETA}, true},
      {"D", ANGULAR, TETA, {}, true},       {"TAU(I)", NONE, 0, {MI, TETA}, true},
      {"C", NONE, 0, {TETA}, true},         {"G3(I)", SINGLE, EFG, {}, true},
      {"H3(I)", ANGULAR, EFG, {}, true},    {"G4(I)", NONE, 0, {TETA, EFG}, true},
      {"E", NONE, 0, {R, OCT}, true},       {"H", NONE, 0, {TETA, OCT}, true},
      {"R", NONE, 0, {OCT}, true},          {"W4", NONE, 0, {R}, true},
      {"OSCROT", NONE, 0, {}, false},       {"GETC1", NONE, 0, {}, false},
      {"BIFILES", NONE, 0, {}, false},      {"TERMS", NONE, 0, {}, false},
      {"CAUCHYALPHA", DIPOLE, 0, {}, false}, {"CAUCHYGAMMA", SINGLE, EI, {}, false},
  };
  return k;
}

// The index is the formalism number: 1 to 9, 10 to 19 and 28 to 32 name pairs, 20 to 27 a single
// operator. in_family, row_slots and defaults all rely on these positions.
const std::string FNAME[33] = {"",         "R,R",  "P,R",    "P,P",  "E(I),R", "F,R",  "E(I),P",
                               "F,P",      "E(I),E(I)", "F,F", "R,L", "P,L",    "E(I),L", "F,L",
                               "R,K(I)",   "R,K",  "P,K(I)", "P,K",  "E(I),K(I)", "F,K", "R",
                               "P",        "E(I)", "F",      "L",    "K(I)",   "K",    "TETA",
                               "L,L",      "K(I),L", "K,L",  "K(I),K(I)", "K,K"};

// Number 0, the answer of PAIR_INDEX for an unknown name, lies outside all ranges, so callers need
// no separate test for it.
bool in_family(Family fam, int f) {
  switch (fam) {
    case DIPOLE: return f >= 1 && f <= 9;
    case ROTATION: return f >= 10 && f <= 19;
    case MAGNETIC: return f >= 28 && f <= 32;
    case VIRIAL: return f >= 20 && f <= 27;
    case SINGLE: return f >= 20 && f <= 23;
    case ANGULAR: return f >= 24 && f <= 26;
    default: return false;
  }
}

// The slots of a formalism's row: the first two decide whether it is
// computable.
std::vector<int> row_slots(Family fam, int fixed, int f) {
  // Slots after the second are helpers that must be switched on as well: formalism 5, F,R, gives
  // F, R and EI. Rows 20 to 27 are empty because those numbers are resolved through NAMED.
  static const std::vector<int> FIXED_ROWS[33] = {
      {},
      {R, R}, {P, R}, {P, P}, {EI, R}, {F, R, EI}, {EI, P}, {F, P, EI}, {EI, EI}, {F, F, EI},
      {L, R}, {L, P}, {L, EI}, {L, F, EI}, {KI, R, EI}, {K, R, KI, EI}, {KI, P, EI}, {K, P, KI, EI},
      {KI, EI}, {K, F, KI, EI},
      {}, {}, {}, {}, {}, {}, {}, {},
      {L, L}, {KI, L, EI}, {K, L, KI, EI}, {KI, KI, EI}, {K, K, KI, EI}};
  static const int NAMED[33] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, R, P, EI, F, L, KI, K, TETA, 0, 0, 0, 0, 0};
  if (fam == DIPOLE || fam == ROTATION || fam == MAGNETIC) return FIXED_ROWS[f];
  const int x = NAMED[f];
  // The first slot is T for the virial keyword and the fixed slot otherwise: RS-VIRIALE with
  // formalism 26 gives T, K, KI, EI.
  std::vector<int> v{fam == VIRIAL ? int(T) : fixed, x};
  if (x == F) v.push_back(EI);
  if (x == KI) v.push_back(EI);
  if (x == K) {
    v.push_back(KI);
    v.push_back(EI);
  }
  return v;
}

// Gives exactly n characters, cutting a longer text and filling a shorter one with blanks.
std::string pad(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  return t;
}

// The keyword as the NON CALCOLABILE and request lines print it (11 wide).
std::string key11(int q) {
  const std::string& n = keys()[std::size_t(q)].name;
  if (q >= KW_RS_SM3 && q <= KW_RS_S2) return "RS-" + pad(n.substr(3), 5) + "   ";
  return pad(n, 11);
}

// Shows the current input line together with the reason before stopping, so the user can see which
// line was refused.
[[noreturn]] void with_line(const std::string& reason) {
  out("\n NELLA LINEA:\n " + rd().LINE + "\n " + reason + "\n");
  frame::ARRESTO();
}

// Expects a row of at least two slots. Helper slots are not tested.
bool computable(const OPTIONS& o, const std::vector<int>& row) {
  return o.AV[std::size_t(row[0])] > 0 && o.AV[std::size_t(row[1])] > 0;
}

// The switch takes over the availability, which for EI, MI, KI and EFG is a number of centres:
// three centres in the list make the switch 3, not 1. A helper that is not available stays at 0.
void switch_on(OPTIONS& o, const std::vector<int>& row) {
  for (int s : row) o.SW[std::size_t(s)] = o.AV[std::size_t(s)];
}

// JSOP needs its operator on at least two centres. The other keywords need all their slots, and
// one without slots is computable at once.
bool keyword_computable(const OPTIONS& o, int q) {
  const KEYDEF& d = keys()[std::size_t(q)];
  if (q == KW_JSOP) return o.AV[MI] >= 2;
  for (int s : d.slots)
    if (o.AV[std::size_t(s)] <= 0) return false;
  return true;
}

// Sorts upwards and then drops values within 1e-10 of the last one kept: 0.1, 0, 0.1 becomes 0,
// 0.1. The sort has to come first, since each value is compared with just one neighbour.
void sort_merge(std::vector<double>& v) {
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    std::size_t m = i;
    for (std::size_t j = i + 1; j < v.size(); ++j)
      if (v[j] < v[m]) m = j;
    std::swap(v[i], v[m]);
  }
  std::vector<double> kept;
  for (double x : v)
    if (kept.empty() || std::fabs(x - kept.back()) > 1e-10) kept.push_back(x);
  v = std::move(kept);
}

// Fields first..NFIELDS of the line are the frequencies.
void FREQ_LIST(int first, std::vector<double>& list) {
  frame::LineReader& r = rd();
  // At least one is counted because a keyword without values adds frequency 0: fields 3 to 5 give
  // 3, and no field after the keyword gives 1.
  const int nnew = std::max(r.NFIELDS - first + 1, 1);
  // The list grows over several lines naming the same keyword. The limit applies before equal
  // values are merged, so repeated frequencies count here.
  if (int(list.size()) + nnew > MAXFREQ) {
    out("\n LA LINEA:\n " + r.LINE + "\n PORTA IL NO.FREQ.>100\n");
    frame::ARRESTO();
  }
  if (first > r.NFIELDS) {
    list.push_back(0.0);
  } else {
    for (int k = first; k <= r.NFIELDS; ++k) {
      double v;
      int iv;
      r.CALCRPN(r.FIELD_START[std::size_t(k)], r.FIELD_END[std::size_t(k)], v, iv);
      list.push_back(v);
    }
  }
  sort_merge(list);
}

// A request made by the defaults or a keyword: false when not computable.
bool request(OPTIONS& o, int q, int f) {
  // Formalism 0 stands for a keyword without one. On failure neither switches nor requests are
  // changed; on success the operators are switched on and the request is marked, so the two stay
  // in step.
  const KEYDEF& d = keys()[std::size_t(q)];
  if (f == 0) {
    if (!keyword_computable(o, q)) return false;
    for (int s : d.slots) o.SW[std::size_t(s)] = o.AV[std::size_t(s)];
  } else {
    const std::vector<int> row = row_slots(d.family, d.fixed, f);
    if (!computable(o, row)) return false;
    switch_on(o, row);
  }
  o.REQ[std::size_t(q)][std::size_t(f)].on = true;
  return true;
}

// Builds the requests that hold when the input names no property. Those that cannot be computed
// are dropped without a message, unlike keywords typed by the user. The availability must have
// been set by operator_scan.
void defaults(OPTIONS& o) {
  CLEAR_REQUESTS(o);
  auto req0 = [&](int q, int f) {
    // Keywords that take frequencies start with the static one, 0.
    if (request(o, q, f) && keys()[std::size_t(q)].freq) o.REQ[std::size_t(q)][std::size_t(f)].FREQ = {0.0};
  };
  for (int f : {1, 2, 3, 5, 7, 9}) {
    req0(KW_ALPHA, f);
    req0(KW_RS_S0, f);
  }
  for (int f : {10, 11, 13, 15, 17, 19}) {
    req0(KW_KAPPA, f);
    req0(KW_RS_PL, f);
  }
  for (int f : {20, 21, 23}) {
    req0(KW_LAMBDA, f);
    req0(KW_RS_MIP, f);
    req0(KW_RS_NUI, f);
    req0(KW_GAMMA, f);
    req0(KW_A, f);
    req0(KW_G3, f);
  }
  for (int f : {28, 30, 32}) req0(KW_CHIP, f);
  for (int f : {24, 26}) {
    req0(KW_SIGMAP, f);
    req0(KW_XI, f);
    req0(KW_D, f);
    req0(KW_H3, f);
  }
  for (int q : {KW_NUI, KW_TAUI, KW_C, KW_G4, KW_E, KW_H, KW_R, KW_W4}) req0(q, 0);
}

// Turns the labels of fort.20 into availabilities and lists of centres; the requests consult
// nothing else to decide what is computable.
void operator_scan(STATE& st) {
  OPTIONS& o = st.OPT;
  const MOLECULE& m = st.MOL;
  rt::UnitFile& u = st.fr->unit(frame::opfile::UNIT);
  const std::vector<frame::opfile::Header> hs = frame::opfile::scan(u, m.NBASIS);
  o.AV.fill(0);
  o.LISTA.clear();
  o.LISTB.clear();
  o.LISTC.clear();
  // Finds the first atom whose name equals the point of the operator and stores its number,
  // counted from 1. A centre already listed is not added again, and a point that matches no atom
  // is ignored.
  auto add = [&](std::vector<int>& list, std::string_view point) {
    for (int a = 1; a <= m.NATOM; ++a)
      if (m.NAME[std::size_t(a - 1)] == point) {
        if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
        return;
      }
  };
  for (const auto& h : hs) {
    const std::string& l = h.label;
    if (l == "OP05ORIGIN") o.AV[R] = 1;
    else if (l == "OP21ORIGIN") o.AV[P] = 1;
    else if (l == "OP19ORIGIN") o.AV[L] = 1;
    else if (l == "OP06ORIGIN") o.AV[TETA] = 1;
    else if (l == "OP09ORIGIN") o.AV[OCT] = 1;
    else if (l.compare(0, 4, "OP03") == 0) add(o.LISTA, h.point());
    else if (l.compare(0, 4, "OP20") == 0) add(o.LISTB, h.point());
    else if (l.compare(0, 4, "OP04") == 0) add(o.LISTC, h.point());
  }
  o.AV[EI] = int(o.LISTA.size());
  o.AV[MI] = int(o.LISTB.size());
  o.AV[EFG] = int(o.LISTC.size());
  // KI depends on the same operators as EI, so it takes over that count.
  o.AV[KI] = o.AV[EI];
  // F and K are sums over all nuclei, so one missing centre makes them unavailable: 3 centres out
  // of 4 give 0.
  o.AV[F] = o.AV[K] = o.AV[EI] == m.NATOM ? 1 : 0;
  // T comes from the integral file and not from fort.20, so it counts as available without a
  // search.
  o.AV[T] = 1;
}

void print_freqs(std::string& s, const std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    // After four values the line is continued under the first one: blank, keyword of 11, blank,
    // formalism of 9 and the colon with its blank make 24 columns.
    if (i > 0 && i % 4 == 0) s += "\n" + std::string(24, ' ');
    s += rt::fmt_e(v[i], 12, 5);
  }
  s += "\n";
}

void request_list(const OPTIONS& o) {
  std::string s;
  for (int q = KW_RS_SM3; q <= KW_RS_NUI; ++q)
    for (int f = 1; f <= 32; ++f)
      if (o.REQ[std::size_t(q)][std::size_t(f)].on) s += " " + key11(q) + " " + pad(FNAME[f], 9) + "\n";
  for (int q = KW_RS_VIR; q <= KW_W4; ++q) {
    const bool noform = keys()[std::size_t(q)].family == NONE;
    // Keywords without formalism pass once with f = 0, the others run through 1 to 32.
    for (int f = noform ? 0 : 1; f <= (noform ? 0 : 32); ++f) {
      const REQUEST& rq = o.REQ[std::size_t(q)][std::size_t(f)];
      if (!rq.on) continue;
      s += " " + key11(q);
      if (q == KW_FIJ || q == KW_JSOP) {
        s += "\n";
        continue;
      }
      s += (noform ? std::string(10, ' ') : " " + pad(FNAME[f], 9)) + ": ";
      print_freqs(s, rq.FREQ);
    }
  }
  for (int c = 0; c < 2; ++c)
    for (int f = 1; f <= 32; ++f) {
      const auto& marks = o.CAUCHY[std::size_t(c)][std::size_t(f)];
      if (std::none_of(marks.begin(), marks.end(), [](bool b) { return b; })) continue;
      s += std::string(" MOM. CAUCHY ") + (c == 0 ? "ALPHA" : "GAMMA") + " " + pad(FNAME[f], 9) + ": ";
      // Joins neighbouring marks into ranges: marks at 0, 1, 2 and 5 print as 1-3 and 6-6.
      for (int n = 0; n < 100;) {
        if (!marks[std::size_t(n)]) {
          ++n;
          continue;
        }
        int e = n;
        while (e + 1 < 100 && marks[std::size_t(e + 1)]) ++e;
        s += " " + rt::fmt_i(n + 1, 3) + "-" + rt::fmt_i(e + 1, 3);
        n = e + 1;
      }
      s += "\n";
    }
  if (o.OSCROT != 0) s += " stampa" + rt::fmt_i(o.OSCROT, 5) + " forze osc/rot\n";
  if (o.GETC1) s += " CALCOLA MO PERTURBATI PER OMEGA=" + rt::fmt_f(o.GETC1_FREQ, 13, 7) + " a.u.\n";
  out(s);
}

// The search begins at 1, so the empty name of entry 0 cannot match an empty field. The comparison
// is exact.
int keyword_of(std::string_view field) {
  for (int q = 1; q <= NKEYWORD; ++q)
    if (keys()[std::size_t(q)].name == field) return q;
  return 0;
}

// No field may follow the values of OSCROT, GETC1, TERMS and BIFILES.
void nothing_after(int k) {
  // A field at position k or beyond is reported as an unknown keyword, which ends such lines
  // strictly.
  if (k <= rd().NFIELDS) frame::NOT_A_KEYWORD(rd(), k);
}

// Evaluates the field as an expression and returns its integer result.
int value_of(int k) {
  frame::LineReader& r = rd();
  double v;
  int iv;
  r.CALCRPN(r.FIELD_START[std::size_t(k)], r.FIELD_END[std::size_t(k)], v, iv);
  return iv;
}

// Reads two fields after the keyword, the moments and the formalism. The moments are a single
// number or a range such as 2-5.
void cauchy(OPTIONS& o, int q, int k) {
  frame::LineReader& r = rd();
  if (k + 2 > r.NFIELDS) with_line("MANCANO NO. MOMENTI E FORMALISMO");
  const int a = r.FIELD_START[std::size_t(k + 1)], b = r.FIELD_END[std::size_t(k + 1)];
  const std::string_view fld = r.field(k + 1);
  const std::size_t dash = fld.find('-');
  int k1, k2;
  double v;
  if (dash == std::string_view::npos) {
    r.CALCRPN(a, b, v, k1);
    k2 = k1;
  } else {
    if (dash == 0 || dash + 1 == fld.size()) with_line("INTERVALLO MOMENTI CAUCHY NON CORRETTO");
    // Field bounds are inclusive, so the lower part ends one character before the dash and the
    // upper one starts one after it. The first dash always splits the field, so a minus sign
    // cannot be part of a bound.
    r.CALCRPN(a, a + int(dash) - 1, v, k1);
    r.CALCRPN(a + int(dash) + 1, b, v, k2);
  }
  // Moments run from 1 to 100 and are stored at n - 1, so this check also protects the array of
  // marks.
  if (k2 < k1 || k2 > 100 || k1 < 1) with_line("INTERVALLO MOMENTI CAUCHY NON CORRETTO");
  const KEYDEF& d = keys()[std::size_t(q)];
  const int f = PAIR_INDEX(r.field(k + 2));
  if (!in_family(d.family, f)) with_line("FORMALISMO NON VALIDO");
  const std::vector<int> row = row_slots(d.family, d.fixed, f);
  // Missing operators give a message, not a stop; the caller goes on with the next keyword.
  if (!computable(o, row)) {
    out(" MOM. CAUCHY " + pad(FNAME[f], 9) + " NON CALCOLABILE\n");
    return;
  }
  switch_on(o, row);
  const int c = q == KW_CAUCHYA ? 0 : 1;
  for (int n = k1; n <= k2; ++n) o.CAUCHY[std::size_t(c)][std::size_t(f)][std::size_t(n - 1)] = true;
}

}  // namespace

const std::string& keyword_name(int q) { return keys()[std::size_t(q)].name; }
const std::string& formalism_name(int f) { return FNAME[f]; }

int PAIR_INDEX(std::string_view field) {
  for (int f = 1; f <= 32; ++f)
    if (FNAME[f] == field) return f;
  return 0;
}

// Clears switches, requests and Cauchy marks. Availabilities, centre lists and the settings of
// OSCROT, GETC1, TERMS and BIFILES are kept.
void CLEAR_REQUESTS(OPTIONS& o) {
  o.SW.fill(0);
  for (auto& row : o.REQ)
    for (auto& r : row) r = REQUEST{};
  for (auto& c : o.CAUCHY)
    for (auto& f : c) f.fill(false);
}

// Scans the operators, sets the defaults and then reads keyword lines until an empty one. The scan
// must come first because each request is tested against the availabilities it sets.
void VINDRAL_OPZ(STATE& st) {
  OPTIONS& o = st.OPT;
  operator_scan(st);
  defaults(o);
  out("\n");
  frame::LineReader& r = rd();
  bool first = true;
  for (;;) {
    if (r.LEGLIN() <= 0) break;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    for (int k = 1; k <= nf;) {
      const int q = keyword_of(r.field(k));
      if (q == 0) frame::NOT_A_KEYWORD(r, k);
      const bool property = q < KW_OSCROT || q > KW_TERMS;
      // The defaults give way only if the very first keyword is a property. After a leading
      // OSCROT, GETC1, BIFILES or TERMS they stay, and later properties are added to them.
      if (first && property) CLEAR_REQUESTS(o);
      first = false;
      const KEYDEF& d = keys()[std::size_t(q)];
      if (q == KW_OSCROT || q == KW_GETC1 || q == KW_TERMS) {
        if (k + 1 > nf) with_line("MANCA IL FORMALISMO");
        if (q == KW_OSCROT) {
          o.OSCROT = value_of(k + 1);
        } else if (q == KW_GETC1) {
          double v;
          int iv;
          r.CALCRPN(r.FIELD_START[std::size_t(k + 1)], r.FIELD_END[std::size_t(k + 1)], v, iv);
          o.GETC1 = true;
          o.GETC1_FREQ = v;
        } else {
          const int n = value_of(k + 1);
          // TERMS takes a number and then the name of a printable keyword; a missing or unknown
          // name yields 0 and is refused below.
          const int p = k + 2 <= nf ? keyword_of(r.field(k + 2)) : 0;
          if (p < 1 || p > NPRINTABLE) with_line("MANCA IL FORMALISMO");
          o.TERMS_N[std::size_t(p)] = n;
          o.TERMS_SW[std::size_t(p)] = 1;
          nothing_after(k + 3);
          break;
        }
        nothing_after(k + 2);
        break;
      }
      if (q == KW_BIFILES) {
        // Only the unit number changes here; the file itself is opened when the kinetic integrals
        // are first needed.
        o.INTUNIT = 61;
        out(" BIFILES: FORT." + rt::fmt_i(61, 2) + " APERTO.\n");
        nothing_after(k + 1);
        break;
      }
      if (q == KW_CAUCHYA || q == KW_CAUCHYG) {
        cauchy(o, q, k);
        // Keyword, moments and formalism are used up, and another keyword may follow on the same
        // line.
        k += 3;
        continue;
      }
      if (d.family == NONE) {
        // The line is still processed after this message, so its frequency fields are not mistaken
        // for keywords. The request stays off, and request_list passes over the stored values.
        if (!request(o, q, 0)) out(" " + pad(d.name, 22) + "NON CALCOLABILE\n");
        if (d.freq) {
          FREQ_LIST(k + 1, o.REQ[std::size_t(q)][0].FREQ);
          break;
        }
        ++k;
        continue;
      }
      if (k + 1 > nf) with_line("MANCA IL FORMALISMO");
      const int f = PAIR_INDEX(r.field(k + 1));
      if (!in_family(d.family, f)) with_line("FORMALISMO NON VALIDO");
      if (!request(o, q, f)) out(" " + key11(q) + " " + pad(FNAME[f], 9) + " NON CALCOLABILE\n");
      if (d.freq) {
        // Frequencies start behind the keyword and its formalism and take the rest of the line,
        // hence the break.
        FREQ_LIST(k + 2, o.REQ[std::size_t(q)][std::size_t(f)].FREQ);
        break;
      }
      k += 2;
    }
  }
  request_list(o);
}

}  // namespace karvo::vindral
