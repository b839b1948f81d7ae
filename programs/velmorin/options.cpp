// The command line of the property-on-grid program: the property keyword
// P1 (after an optional "verbo"), its title, the first load, the options,
// the settings block and the orbital selection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data/elements.h"
#include "analysis/data/molist.h"
#include "analysis/data/vespilo.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::velmorin {

namespace {

using data::VESPILO;

// Writes the bytes as they are and adds the newline. The text is not used as a printf format, so
// the percent sign in the -% settings line needs no escaping.
void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Removes trailing blanks and tabs only. An argument made up of nothing else becomes empty, which
// the later empty() tests rely on.
std::string rtrim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Fills with blanks up to w characters and leaves a longer string uncut, so callers that need a
// fixed width shorten it first with substr.
std::string pad(std::string s, std::size_t w) {
  if (s.size() < w) s.resize(w, ' ');
  return s;
}

// Prints the message and ends the program with status 1. Since it does not return, callers use the
// parsed value right after their check without an else branch.
[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

// The first word of an argument (a list-directed item ends at a blank,
// comma or slash).
std::string first_word(std::string_view s) {
  // Leading blanks are skipped, but a leading comma or slash ends the word at once and gives an
  // empty result. One argument yields one value at most: from "1.5,2" only "1.5" is kept and the
  // rest is dropped.
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != ',' && s[e] != '/') ++e;
  return std::string(s.substr(b, e - b));
}

// Moves i past a run of decimal digits and reports whether there was at least one. On return i
// stands on the first character that is not a digit, and the number parsers continue from there.
bool digits(std::string_view s, std::size_t& i) {
  const std::size_t b = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > b;
}

// [sign] mantissa [E|D exponent], as a free-form read takes a real.
bool parse_real(std::string_view t, double& v) {
  // The token is checked by hand and rebuilt in text, so strtod sees only signs, digits, a point
  // and an E. Words such as "nan" or "inf" and hexadecimal forms are therefore rejected here,
  // although strtod itself would take them.
  std::size_t i = 0;
  std::string text;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
  const std::size_t m = i;
  const bool whole = digits(t, i);
  bool frac = false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    frac = digits(t, i);
  }
  // One side of the point may be empty, so "5." and ".5" pass, while "." or a bare sign fails. v
  // is left unassigned on this path.
  if (!whole && !frac) return false;
  text.append(t.substr(m, i - m));
  if (i < t.size()) {
    const char c = t[i];
    // The exponent letter may be missing if a sign follows the mantissa: "1.5D-3" and "1.5-3" both
    // become "1.5E-3". Anything else after the mantissa rejects the token.
    if (std::string_view("EeDd").find(c) != std::string_view::npos) ++i;
    else if (c != '+' && c != '-') return false;
    // strtod does not know the D exponent, so each accepted form is rewritten with E.
    text += 'E';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
    const std::size_t e = i;
    // The exponent needs at least one digit and must reach the end of the token, so "1E" and
    // "1E5x" are both refused.
    if (!digits(t, i) || i != t.size()) return false;
    text.append(t.substr(e));
  }
  v = std::strtod(text.c_str(), nullptr);
  // An exponent too large for a double, as in "1E999", comes back from strtod as infinity and is
  // refused here. v has already been overwritten then, so callers must look at the result first.
  return std::isfinite(v);
}

// Accepts an optional sign and digits up to the end of the token. "3.0" is refused rather than
// truncated, and v is written only on success.
bool parse_int(std::string_view t, int& v) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (!digits(t, i) || i != t.size()) return false;
  // A digit string too long for long long is clamped by strtoll to its largest or smallest value.
  // That value is outside the 32-bit range too, so the next test also catches it.
  const long long x = std::strtoll(std::string(t).c_str(), nullptr, 10);
  if (x < INT32_MIN || x > INT32_MAX) return false;
  v = int(x);
  return true;
}

// A cursor over the arguments 1 to n. The option loop places pos on an option word, and each read
// moves it forward by one, so after a handler pos rests on the last value used. The vector is held
// by reference and must outlive the Scan.
class Scan {
 public:
  Scan(const std::vector<std::string>& a, int n) : a_(a), n_(n) {}
  int pos = 0;
  const std::string& current() const { return a_[pos]; }
  // Moves to the next argument and returns it whole, or stops the program when there is none: with
  // n = 3 and pos = 3 the test is 4 > 3. It does not ask whether the argument looks like an
  // option, because negative numbers start with a dash as well.
  const std::string& value(const char* opt) {
    if (pos + 1 > n_) fail(std::string("VELMORIN: option ") + opt + ": values missing at the end of the line");
    return a_[++pos];
  }
  // Takes one argument and converts its first word. An empty word has no digits, so parse_real
  // refuses it and the message shows the argument as it was typed.
  double real(const char* opt) {
    const std::string& a = value(opt);
    double v;
    if (!parse_real(first_word(a), v)) fail(std::string("VELMORIN: option ") + opt + ": not a number: " + a);
    return v;
  }
  int integer(const char* opt) {
    const std::string& a = value(opt);
    int v;
    if (!parse_int(first_word(a), v)) fail(std::string("VELMORIN: option ") + opt + ": not an integer: " + a);
    return v;
  }
  // The elements of a braced list are evaluated from left to right, so the three reads take x, y
  // and z in command-line order. Function call arguments would not give that guarantee.
  std::array<double, 3> vec(const char* opt) { return {real(opt), real(opt), real(opt)}; }
  // Keeps only the text before a blank, comma or slash, and stops if nothing is left. Handlers
  // that need the whole argument, such as -qf and -svcb, call value() instead.
  std::string word(const char* opt) {
    const std::string w = first_word(value(opt));
    if (w.empty()) fail(std::string("VELMORIN: option ") + opt + ": no word given");
    return w;
  }

 private:
  const std::vector<std::string>& a_;
  int n_;
};

// Must stay different from each code in the table of method_of(), which run from -4 to 1000,
// because the -m handler tells an unknown word by this value.
constexpr int kUnknownMethod = -999;

// Turns the word after -m into a method code by comparing its leading characters, with case
// significant. "CO" and "COMMON" both give 0, and "PZ2" gives 4. The codes 1 to 9 also index the
// name list in settings_block(), so both must change together.
int method_of(const std::string& word) {
  struct Pat {
    std::size_t n;  // leading characters compared; 5: the whole word
    const char* text;
    int meth;
  };
  static const Pat pats[] = {{2, "NN", -1},   {4, "CSGT", -2},  {2, "BS", -3},    {3, "BCP", -4},
                             {2, "CO", 0},    {3, "DZ1", 1},    {3, "DZ2", 2},    {3, "PZ1", 3},
                             {3, "PZ2", 4},   {4, "DJZ1", 5},   {4, "DJZ2", 6},   {5, "DJZ01", 7},
                             {5, "DJZ02", 8}, {3, "DZ3", 9},    {4, "GRRO", 10},  {4, "GPRO", 100},
                             {4, "GRLN", 1000}};
  // Cutting and padding to five characters lets substr(0, p.n) take its full length even when the
  // user types a single letter.
  const std::string w = pad(word.substr(0, 5), 5);
  int meth = kUnknownMethod;
  for (const Pat& p : pats)
    if (pad(p.text, p.n) == w.substr(0, p.n)) meth = p.meth;
  return meth;
}

// Scales to length 1 for -BU and -EU: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
std::array<double, 3> unit(const std::array<double, 3>& v, const char* opt) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated comparison so that a NaN length fails as well. The second test catches
  // components so large that their squares overflow to infinity.
  if (!(len > 0.0) || !std::isfinite(len))
    fail(std::string("VELMORIN: option ") + opt + ": the vector must not be zero");
  return {v[0] / len, v[1] / len, v[2] / len};
}

// R = Rz(g) Ry(b) Rx(a), x first; an angle of at most 0.001 degrees is no
// rotation, so one angle gives its single-axis matrix exactly.
std::array<double, 9> rotation(double a, double b, double g) {
  // Degrees to radians, rounded to seven significant digits. A turn of 90 degrees therefore leaves
  // a cosine of about 2E-7 instead of zero, and a more exact factor would change the resulting
  // matrices slightly.
  const double f = 0.01745329;
  // Matrices are stored by columns, element (i, j) at i + 3 * j, so row 0 of column 1 is at index
  // 3. The literals passed to apply() below list their columns in the same way.
  auto mul = [](const std::array<double, 9>& L, const std::array<double, 9>& R) {
    std::array<double, 9> P{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int k = 0; k < 3; ++k) s += L[i + 3 * k] * R[k + 3 * j];
        P[i + 3 * j] = s;
      }
    return P;
  };
  std::array<double, 9> R{1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool any = false;
  auto apply = [&](const std::array<double, 9>& M) {
    // The new matrix is multiplied on the left, which makes the x rotation act first and the z
    // rotation last. The first matrix is copied instead of being multiplied by the identity, which
    // keeps its elements exact.
    R = any ? mul(M, R) : M;
    any = true;
  };
  if (std::fabs(a) > 0.001) {
    const double c = std::cos(a * f), s = std::sin(a * f);
    // The second column (0, c, s) is the image of the y axis, so a positive angle turns y towards
    // z. The other two matrices follow the same right-handed sense: about y, z turns towards x,
    // and about z, x turns towards y.
    apply({1, 0, 0, 0, c, s, 0, -s, c});
  }
  if (std::fabs(b) > 0.001) {
    const double c = std::cos(b * f), s = std::sin(b * f);
    apply({c, 0, -s, 0, 1, 0, s, 0, c});
  }
  if (std::fabs(g) > 0.001) {
    const double c = std::cos(g * f), s = std::sin(g * f);
    apply({c, s, 0, -s, c, 0, 0, 0, 1});
  }
  return R;
}

// ------------------------------------------------------------ keywords

struct Keyword {
  bool known = false;
  // Set when argument 2 belongs to the keyword as a file name. VELMORIN_OPT then starts reading
  // options at argument 3 instead of 2.
  bool takes_file = false;
  std::string title;
};

// The position plus one is the component code that cmpab_code() returns: 1 to 9 run through the
// tensor row by row, "_av" is 10 and "_tr" is 11. The MSD branch of recognise() computes row and
// column from this order, so it must not be rearranged.
const char* kSuffix[11] = {"_xx", "_xy", "_xz", "_yx", "_yy", "_yz", "_zx", "_zy", "_zz", "_av", "_tr"};

// Matches the keyword in two ways: by fixed columns of p12 for names with a component suffix, and
// by the whole of p1 for the plain words at the end. The blocks run one after another without an
// early return. If none matches, k.known stays false and the caller prints the usage text.
void recognise(const std::string& p1, const std::string& p12, const std::string& arg2, PropertySettings& s,
               Keyword& k) {
  // Columns count from 1. p12 is padded to 12 characters, which is just enough for the longest
  // form read here, nine letters of "ANAPOL_JE" plus a suffix of three, so substr stays within the
  // string.
  auto at = [&p12](int first, int len) { return p12.substr(std::size_t(first - 1), std::size_t(len)); };
  // Records a match in one step. It overwrites SUBCODE each time, so a branch that wants to keep
  // the old value has to pass it in again.
  auto set = [&](Family f, int sub, bool sign, std::string title) {
    s.family = f;
    s.SUBCODE = sub;
    s.SIGNED_FIELD = sign;
    k.known = true;
    k.title = std::move(title);
  };
  // Only the name and title are filled in here. The family stays at the default it has in
  // PropertySettings.
  if (at(1, 8) == "EXTERNAL") {
    s.EXT_GRID_NAME = arg2;
    k.known = true;
    k.takes_file = true;
    k.title = "From external file";
  }
  if (at(1, 2) == "JB") {
    s.family = Family::F_JB_TRT;
    k.known = true;
    if (at(3, 3) == "MOD") {
      s.SUBCODE = 4000;
      k.title = "JB Vector Module";
    } else if (const int c = cmpab_code(at(3, 3)); c > 0) {
      // The offset separates these components from TRT, DETT and IIT, which share the family with
      // codes 1 to 3. "JB_xy" has component code 2 and gives 4002 with the title "JB xy".
      // settings_block() tests for 4000 and above to decide whether to print the field.
      s.SUBCODE = 4000 + c;
      k.title = "JB " + at(4, 2);
    }
  }
  struct Prefix {
    const char* word;
    Family f;
    const char* head;
    const char* tail;
  };
  // No entry here is the beginning of another, so at most one can match. The title is head,
  // component letters and tail: "a_rR_zz" gives "a r,R zz at R_I", while "a_pR_xy" gives "a p,R
  // xy".
  static const Prefix prefixes[] = {
      {"a_rR", Family::F_arR, "a r,R ", " at R_I"},     {"a_pR", Family::F_apR, "a p,R ", ""},
      {"a_rP", Family::F_arP, "a r,P ", " at R_I"},     {"a_pP", Family::F_apP, "a p,P ", ""},
      {"k_rL", Family::F_krL, "k r,L ", " at R_I"},     {"k_pL", Family::F_kpL, "k p,L ", ""},
      {"k_lR", Family::F_klR, "k l,R ", " at R_I"},     {"k_lP", Family::F_klP, "k l,P ", " at R_I"},
      {"ANAPOL_JE", Family::F_ANAJE, "ANAPOLE JE ", " at R_I"},
      {"ANAPOL_JB", Family::F_ANAJB, "ANAPOLE JB ", " at R_I"},
      {"ENSD", Family::F_ENSD, "Nu.Ele.S.Den.", " at R_I"},
  };
  for (const char* nis : {"NIES", "NIMS"}) {
    if (at(1, 4) != nis) continue;
    // The file is taken only with a valid suffix. Without one the keyword stays unknown and the
    // usage text appears instead of an attempt to load a file.
    if (const int c = cmpab_code(at(5, 3)); c > 0) {
      set(std::string(nis) == "NIES" ? Family::F_NIES : Family::F_NIMS, c, true,
          std::string(nis) + " " + rt::fmt_i(c, 2) + " " + arg2);
      s.NIS_FILE = arg2;
      k.takes_file = true;
    }
  }
  // The letter after the underscore selects the direction: "RHOE_y" matches at c = 2 and stores
  // SUBCODE 2.
  if (at(1, 4) == "RHOE")
    for (int c = 1; c <= 3; ++c)
      if (at(5, 2) == std::string("_") + "xyz"[c - 1])
        set(Family::F_RHOE, c, true, std::string("electric RHO-I-ord corr ") + "xyz"[c - 1]);
  // Same scheme with the suffix one column further on, because the keyword has five letters.
  if (at(1, 5) == "RHOBP")
    for (int c = 1; c <= 3; ++c)
      if (at(6, 2) == std::string("_") + "xyz"[c - 1])
        set(Family::F_RHOBP, c, true, std::string("magnetic RHO-I-ord corr ") + "xyz"[c - 1]);
  for (const Prefix& p : prefixes) {
    const int n = int(std::string_view(p.word).size());
    if (at(1, n) != p.word) continue;
    // Adding 1 to the suffix pointer skips its underscore, so "_xy" enters the title as "xy".
    if (const int c = cmpab_code(at(n + 1, 3)); c > 0)
      set(p.f, c, true, std::string(p.head) + (kSuffix[c - 1] + 1) + p.tail);
  }
  if (at(1, 3) == "MSD") {
    if (const int c = cmpab_code(at(4, 3)); c > 0) {
      // The component goes into MSD_A and MSD_B and not into SUBCODE, so the present SUBCODE is
      // saved and handed back to set().
      const int sub = s.SUBCODE;
      if (c == 10) s.MSD_A = s.MSD_B = 0;
      else if (c == 11) s.MSD_A = s.MSD_B = -1;
      else {
        // Splits a code from 1 to 9 into row and column: "_yz" is 6, so the row is 5 / 3 + 1 = 2
        // and the column is 5 % 3 + 1 = 3. The average and the trace have no such pair and use 0,
        // 0 and -1, -1 above.
        s.MSD_A = (c - 1) / 3 + 1;
        s.MSD_B = (c - 1) % 3 + 1;
      }
      set(Family::F_MSD, sub, true, "Mag-Shi-Den at R_I" + rt::fmt_i(s.MSD_A, 2) + rt::fmt_i(s.MSD_B, 2));
    }
  }
  struct Word {
    const char* word;
    Family f;
    int sub;
    bool sign;
    const char* title;
    int npts;
  };
  // Compared as whole words with case significant, so "VARt" and "VARTS" are separate entries.
  // Entries of one family differ by sub, where a standard deviation has the negative code of its
  // variance: 3 for VARTS and -3 for SIGTS. A nonzero npts marks a numerical formula.
  static const Word words[] = {
      {"RHO", Family::F_RHO, 0, false, "Electron density", 0},
      {"SRHO", Family::F_SRHO, 0, false, "Spin Electron density", 0},
      {"NCI", Family::F_NCI, 0, false, "Non Covalent Interaction Index", 0},
      {"GRADRHO", Family::F_GRADRHO, 0, false, "|grad Electron density|", 0},
      {"LAPLRHO", Family::F_LAPLRHO, 0, true, "Electron density Laplacian", 0},
      {"RHOB", Family::F_RHOB, 0, false, "Electron density strong B", 0},
      {"SRHOB", Family::F_SRHOB, 0, false, "Spin Electron density strong B", 0},
      {"GRADRHOB", Family::F_GRADRHOB, 0, false, "|grad Electron density strong B|", 0},
      {"LAPLRHOB", Family::F_LAPLRHOB, 0, true, "Electron density Laplacian strong B", 0},
      {"GRADRHON2", Family::F_GRADRHON, 0, false, "|grad Electron density| num ", 2},
      {"GRADRHON4", Family::F_GRADRHON, 0, false, "|grad Electron density| num ", 4},
      {"RHO11", Family::F_RHO11, 0, false, "magnetic RHO-II-order corr", 0},
      {"GRADRHO11", Family::F_GRADRHO11, 0, false, "|grad  RHO11|", 0},
      {"LAPLRHO11", Family::F_LAPLRHO11, 0, true, "RHO11 Laplacian", 0},
      {"GRADRHO11N2", Family::F_GRADRHO11N, 0, false, "|grad  RHO11| num ", 2},
      {"GRADRHO11N4", Family::F_GRADRHO11N, 0, false, "|grad  RHO11| num ", 4},
      {"ACID", Family::F_ACID, 0, false, "ACID (see Dravik)", 0},
      {"VARt", Family::F_ACID, 1, false, "variance Var(t)=sigma^2(t)", 0},
      {"SIGt", Family::F_ACID, -1, false, "standard deviation sigma(t)", 0},
      {"PVART", Family::F_ACID, 2, true, "pseudo-variance: pVar(T)=tau(T)", 0},
      {"VARTS", Family::F_ACID, 3, false, "variance symmetric part Var(Ts)", 0},
      {"SIGTS", Family::F_ACID, -3, false, "std-dev symmetric part sigma(Ts)", 0},
      {"VARTA", Family::F_ACID, 4, false, "variance anti-symm part Var(Ta)", 0},
      {"SIGTA", Family::F_ACID, -4, false, "std-dev anti-symm part sigma(Ta)", 0},
      {"M12T", Family::F_ACID, 5, true, "Third momemnt alpha_12(T)", 0},
      {"M30T", Family::F_ACID, 6, true, "Third momemnt alpha_30(T)", 0},
      {"TRT", Family::F_JB_TRT, 1, true, "Trace(T)", 0},
      {"DETT", Family::F_JB_TRT, 2, true, "Determinant(T)", 0},
      {"IIT", Family::F_JB_TRT, 3, false, "<T^2>", 0},
      {"SORPden", Family::F_ORD, 0, true, "SORP Density", 0},
      {"ORden", Family::F_ORD, 0, true, "OR Density", 0},
      {"AVT", Family::F_AVT, 0, false, "AVT by Trevani Moscolini", 0},
      {"VARv", Family::F_AVT, 1, false, "variance Var(v)=sigma^2(v)", 0},
      {"SIGv", Family::F_AVT, -1, false, "standard deviation sigma(v)", 0},
      {"PVARV", Family::F_AVT, 2, true, "pseudo-variance: pVar(V)=tau(V)", 0},
      {"VARVS", Family::F_AVT, 3, false, "variance symmetric part Var(Vs)", 0},
      {"SIGVS", Family::F_AVT, -3, false, "std-dev symmetric part sigma(Vs)", 0},
      {"VARVA", Family::F_AVT, 4, false, "variance anti-symm part Var(Va)", 0},
      {"SIGVA", Family::F_AVT, -4, false, "std-dev anti-symm part sigma(Va)", 0},
      {"M12V", Family::F_AVT, 5, true, "Third momemnt alpha_12(V)", 0},
      {"M30V", Family::F_AVT, 6, true, "Third momemnt alpha_30(V)", 0},
      {"TVCD", Family::F_TVCD, 1, true, "TVCD by Quintal-Vasko", 0},
      {"DETV", Family::F_TVCD, 2, true, "Determinant(V)", 0},
      {"IIV", Family::F_TVCD, 3, false, "<V^2>", 0},
      {"MO", Family::F_MO, 0, true, "Molecular orbital", 0},
      {"DENFOR", Family::F_DENFOR, 0, true, "Force density isotropa segnata", 0},
      {"DIV_JB", Family::F_DIVJB, 0, true, "divergence of the IC", 0},
      {"CONTEQ", Family::F_CONTEQ, 0, true, "CONTinuity EQuation div.JEP+dROE/dt", 0},
      {"DVSOCC", Family::F_DVSOCC, 0, true, "Div of Spin-orbit-coupling current", 0},
      {"DVNC", Family::F_DVNC, 0, true, "Div of Nuclear-Larmor current", 0},
      {"DIV_JN2", Family::F_DIVJN, 0, true, "div IC num ", 2},
      {"DIV_JN4", Family::F_DIVJN, 0, true, "div IC num ", 4},
  };
  for (const Word& w : words) {
    if (p1 != w.word) continue;
    std::string title = w.title;
    // For the numerical variants the point count goes both into NPTS and into the title.
    // "GRADRHON2" and "GRADRHON4" share family and sub, so NPTS is what tells them apart for the
    // calculation.
    if (w.npts != 0) {
      s.NPTS = w.npts;
      title += rt::fmt_i(w.npts, 3);
    }
    set(w.f, w.sub, w.sign, title);
    // SORPden and ORden have the same family, sub and sign. Apart from the title, this unit is the
    // only setting made here that distinguishes them.
    if (p1 == "SORPden") s.SCALAR_UNIT = "cgs";
  }
}

// ------------------------------------------------------------ settings block

bool has_method_line(Family f) {
  using F = Family;
  // Decides whether settings_block() prints the method, and with it the component, field and
  // reference lines nested under that test. A new family that uses -m has to be added here to have
  // its method shown.
  switch (f) {
    case F::F_ACID: case F::F_JB_TRT: case F::F_DENFOR: case F::F_DIVJB: case F::F_DIVJN:
    case F::F_RHO11: case F::F_GRADRHO11: case F::F_LAPLRHO11: case F::F_GRADRHO11N:
    case F::F_AVT: case F::F_TVCD: case F::F_MSD: case F::F_ANAJB:
      return true;
    default:
      return false;
  }
}

std::string f10(double v) { return rt::fmt_f(v, 10, 4); }
std::string v3(const std::array<double, 3>& v) { return f10(v[0]) + f10(v[1]) + f10(v[2]); }

// Prints the count and then the orbital numbers, eleven to a line. A list of 25 gives lines of 11,
// 11 and 3.
void orbital_lines(const char* label, int count, const std::vector<int>& list) {
  std::string line = label + rt::fmt_i(count, 5);
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The test on k > 0 keeps the label line from being sent out before it holds any number.
    if (k > 0 && k % 11 == 0) {
      put(line);
      line = std::string(32, ' ');
    }
    line += rt::fmt_i(list[k], 4);
  }
  put(line);
}

// Reports the values as they stand after all options have been handled, so limits and absolute
// values are already applied. Most come from s, but the method parameters, the strong field and
// the two switches are read from VESPILO.
void settings_block(const PropertySettings& s) {
  using F = Family;
  const std::string dashes(54, '-');
  rt::lprint(dashes);
  put(" valore isosuper  au -v=" + f10(s.VAL));
  put(" passo di griglia au -p=" + f10(s.DELTA));
  put(" tipo di superficie  -s=" + rt::fmt_i(s.TYPE, 5));
  put(" xini,xfin au        -x=" + f10(s.XMIN) + f10(s.XMAX));
  put(" yini,yfin au        -y=" + f10(s.YMIN) + f10(s.YMAX));
  put(" zini,zfin au        -z=" + f10(s.ZMIN) + f10(s.ZMAX));
  put(" scala mod molec     -f=" + f10(s.FAT));
  put(" nome file grafico   -o= " + rtrim(s.STRING));
  put(" colore superfice    -c=" + rt::fmt_i(s.COLOR, 5));
  put(" thickness cur-livel -t=" + f10(s.THICKNESS));
  put(" scalatura cur-livel -l=" + rt::fmt_i(s.SCALING, 5));
  put(" val minimo cur-liv  -e=" + rt::fmt_e(s.EPSI, 10, 3));
  put(" % mm prima cur-liv  -%=" + f10(s.PERC));
  put(" DivergentColorMap -DCM=" + rt::fmt_e(s.DCM_MIN, 10, 3) + rt::fmt_e(s.DCM_MAX, 10, 3));
  const F f = s.family;
  if (has_method_line(f)) {
    const std::string m = " metodo calcolo      -m= ";
    // Indexed by METH - 1: DJZ1 has code 5 in method_of() and is element 4 here.
    static const char* ctocd[] = {"DZ1", "DZ2", "PZ1", "PZ2", "DJZ1", "DJZ2", "DJZ01", "DJZ02", "DZ3"};
    if (s.METH == 0) {
      put(m + "CO");
      put(" coord common origin -g=" + v3(s.CO));
    } else if (s.METH >= 1 && s.METH <= 9) {
      put(m + "CTOCD-" + ctocd[s.METH - 1]);
    } else if (s.METH == 10) {
      put(m + "CTOCD-GRRO" + f10(VESPILO.params.GRCO));
    } else if (s.METH == 100) {
      put(m + "CTOCD-GPRO" + f10(VESPILO.params.GRCO));
    } else if (s.METH == 1000) {
      put(m + "CTOCD-GRLN" + f10(VESPILO.params.GRLN_N) + f10(VESPILO.params.GRLN_Z));
    }
    if (f != F::F_RHO11 && f != F::F_GRADRHO11 && f != F::F_GRADRHO11N) {
      if (s.JCMP == 0) put(" componenti CDT      -j= totale");
      else if (s.JCMP == 1) put(" componenti CDT      -j= rot|para");
      else if (s.JCMP == 2) put(" componenti CDT      -j= tra|dia");
    }
    // The last condition picks out the JB keywords by their SUBCODE, since their family alone
    // would also include TRT, DETT and IIT.
    if (f == F::F_RHO11 || f == F::F_GRADRHO11 || f == F::F_GRADRHO11N || f == F::F_DIVJB ||
        f == F::F_DIVJN || s.SUBCODE >= 4000)
      put(" Campo magnetico   -B=" + v3(s.B));
    if (f == F::F_MSD) put(" mag-shield-refer  -R_I=" + v3(s.RI));
  }
  // These densities show the field held in VESPILO.mos, not the one set with -B or -BU, which is
  // s.B.
  if (f == F::F_RHOB || f == F::F_SRHOB || f == F::F_GRADRHOB || f == F::F_LAPLRHOB)
    put(" Campo magnetico   -B=" + v3(VESPILO.mos.B_STRONG));
  if (f == F::F_CONTEQ) put(" Ampiezza camp-elet  -E=" + v3(s.E));
  if (f == F::F_DVSOCC || f == F::F_DVNC) put(" Campo magnetico   -B=" + v3(s.B));
  if (f == F::F_arR) put(" alpha R,R origin  -R_I=" + v3(s.RI));
  if (f == F::F_ANAJE) put(" anapole J_E origin-R_I=" + v3(s.RI));
  if (f == F::F_ANAJB) put(" anapole J_B origin-R_I=" + v3(s.RI));
  if (f == F::F_ENSD) put(" N. Ele. S. D. origin-R_I=" + v3(s.RI));
  // The sign of NSEL carries the meaning: 3 means that the sum runs over the three listed
  // orbitals, -3 that those three are left out, and 0 that no selection was made. The count is
  // printed without its sign.
  if (s.NSEL > 0) orbital_lines(" MOs in the sum          =", s.NSEL, s.MO_SEL);
  else if (s.NSEL < 0) orbital_lines(" MOs deleted from sum    =", -s.NSEL, s.MO_SEL);
  else rt::lprint("sum over MO_OCC complete");
  if (VESPILO.switches.VERBOSE) rt::lprint("verbose vespilo printing");
  put(VESPILO.switches.USE_DM ? " Trace with Density Matrix " : " Sum of Molecular Orbitals ");
  rt::lprint(dashes);
}

}  // namespace

// Needs the exact three characters including the underscore. The result is 1 to 11, or 0 for no
// match, so callers test for a value above 0 before they subtract 1 to index kSuffix.
int cmpab_code(const std::string& suffix3) {
  for (int c = 0; c < 11; ++c)
    if (suffix3 == kSuffix[c]) return c + 1;
  return 0;
}

// Ends the program through rt::stop with the given status: 0 when help was asked for, 1 after an
// error. VELMORIN_OPT depends on this, since its code after each call assumes a usable command
// line.
void VELMORIN_USAGE(const std::string& program, int code) {
  // The size must equal the number of strings. With fewer strings the remaining elements would be
  // null pointers that the loop below passes to lprint, and with more the code does not compile.
  static const char* texts[110] = {
      "verbo makes a verbose output                          ",
      "P1 is mandatory and must be one of the following:     ",
      " EXTERNAL FLNMPRL : load binary grid from file FLNMPRL",
      " JBMOD : module of the CD vector induced by B         ",
      " JB_ab : JB tensor component ab=xx,..,av,tr           ",
      " NIMS_ab FILE : NIMS cmp ab=xx,..,av,tr at pnt in FILE",
      " NIES_ab FILE : NIES cmp ab=xx,..,av,tr at pnt in FILE",
      " RHO : electron density                               ",
      " SRHO : spin electron density                         ",
      " NCI : Non Covalent Interaction Index                 ",
      " GRADRHO : module(grad RHO)                           ",
      " LAPLRHO : Laplacian of RHO                           ",
      " RHOB : electron density for strong B                 ",
      " SRHO : spin electron density for strong B            ",
      " GRADRHOB : module(grad RHOB) for strong B            ",
      " LAPLRHOB : Laplacian of RHOB for strong B            ",
      " GRADRHON2 : module(grad RHO) numerical 2pnt formula  ",
      " GRADRHON4 : module(grad RHO) numerical 4pnt formula  ",
      " RHOE_i  : 1st-ord-cor to RHO due to ele-fld i=1,2,3  ",
      " RHOBP_i : 1st-ord-cor to RHO due to dB/dt   i=1,2,3  ",
      " RHO11   : 2nd-ord-cor to RHO due to mag-field        ",
      " GRADRHO11 : module(grad RHO11)                       ",
      " LAPLRHO11 : Laplacian of RHO11                       ",
      " GRADRHO11N2 : mod(GRAD RHO11) numerical 2pnt formula ",
      " GRADRHO11N4 : mod(GRAD RHO11) numerical 4pnt formula ",
      " ACID  : Current Density Tensor (T) anisotropy Dravik ",
      " VARt  : variance Var(t)=sigma^2(t),  t=eigenvalues(T)",
      " SIGt  : std deviation sigma(t)                       ",
      " PVART : pseudo-variance: pVar(T)=tau(T)              ",
      " VARTS : variance of the symmetric part Var(TS)       ",
      " SIGTS : std deviation symmetric part sigma(TS)       ",
      " VARTA : variance of the anti-symmetric part Var(TA)  ",
      " SIGTA : std deviation anti-symmetric part sigma(TA)  ",
      " M12T  : Third moment alpha_12 of CDT                 ",
      " M30T  : Third moment alpha_30 of CDT                 ",
      " TRT   : trace(T)                                     ",
      " DETT  : CDT determinant                              ",
      " IIT   : isotropic invariant of CDT: <T^2>            ",
      " SORPden : Specific Optica Rotatory Power density     ",
      " ORden   : Optical Rotatory density                   ",
      " AVT   : anisotropy of Vorticity Tensor (V) Tre.Mos.  ",
      " VARv  : variance Var(v)=sigma^2(v),  v=eigenvalues(V)",
      " SIGv  : std deviation sigma(v)                       ",
      " PVARV : pseudo-variance: pVar(V)=tau(V)              ",
      " VARVS : variance of the symmetric part Var(VS)       ",
      " SIGVS : std deviation symmetric part sigma(VS)       ",
      " VARVA : variance of the anti-symmetric part Var(VA)  ",
      " SIGVA : std deviation anti-symmetric part sigma(VA)  ",
      " M12V  : Third moment alpha_12 of VT                  ",
      " M30V  : Third moment alpha_30 of VT                  ",
      " TVCD  : trace of vorticity tensor (Quintal-Vasko)    ",
      " DETV  : Vorticity Tensor determinant                 ",
      " IIV   : Vorticity Tensor isotropic invariant <V^2>   ",
      " MO    : molecular orbital value                      ",
      " DENFOR  : signed isotropic force density             ",
      " DIV_JB  : Div of current density induced by static B ",
      " DVSOCC  : Div of Spin-orbit-coupling current         ",
      " DVNC    : Div of Nuclear-Larmor      current         ",
      " CONTEQ  : CONTinuity EQuation div.JEP+dROE/dt        ",
      " DIV_JN2 : IC divergence numerical by 2-pnts formula  ",
      " DIV_JN4 : IC divergence numerical by 4-pnts formula  ",
      " a_rR_ab : ele-pol density     r,R comp ab=xx,..,av,tr",
      " a_pR_ab : ele-pol density mix p,R comp ab=xx,..,av,tr",
      " a_rP_ab : ele-pol density mix r,P comp ab=xx,..,av,tr",
      " a_pP_ab : ele-pol density     p,P comp ab=xx,..,av,tr",
      " k_rL_ab : MEMDP density r,L component ab=xx,..,av,tr ",
      " k_pL_ab : MEMDP density p,L component ab=xx,..,av,tr ",
      " k_lR_ab : MEMDP density l,R component ab=xx,..,av,tr ",
      " k_lP_ab : MEMDP density l,P component ab=xx,..,av,tr ",
      " ANAPOL_JE_ab : f pr. anapole pola. density by J_E_dot",
      " ANAPOL_JB_ab : a anapole magnetiz. density by J_E_dot",
      " ENSD_ab : ele shielding den cmp ab=xx,..,av,tr at R_I",
      " MSD_ab  : mag shielding den cmp ab=xx,..,av,tr at R_I",
      "Optional pameters - to change defaults type:          ",
      "-o STRING    : graphic file name with no extention    ",
      "-f FAT       : molecular model scale                  ",
      "-g GX GY GZ  : gauge origin (a.u.)                    ",
      "-B  BX BY BZ : static magnetic field components       ",
      "-BU BX BY BZ : static mag-field comps made unitary    ",
      "-E  EX EY EZ : ele-field amplitude components         ",
      "-EU EX EY EZ : ele-field amplitude comps made unitary ",
      "-j TOT | ROT/PARA | TRA/DIA                           ",
      "-m CO|DZx|PZx|GRRO,GPRO|CSGT|BS|BCP ...               ",
      "-A CONST : GRRO/GPRO variable=CONST                   ",
      "-GRLN_N CONST : GRLN_N variable=CONST                 ",
      "-GRLN_Z CONST : GRLN_Z variable=CONST                 ",
      "-q +-N O1 O2 ... ON : +add,-del MOs from the sum      ",
      "-qf FILE : reads +-N O1 O2 ...ON from FILE            ",
      "-vvs : verbose printing loading data                  ",
      "-DM : using density matrices (default MOs)            ",
      "-svcb FLNMPRL : save cube to a file called FLNMPRL    ",
      "-h this help                                          ",
      "-v VAL iso-surface value                              ",
      "-p DELTA grid step (a.u.)                             ",
      "-s TYPE surface type:0-curliv;1-cloud;2-cloud;3-curliv",
      "-x XMIN XMAX  window size along x (au)                ",
      "-y YMIN YMAX  window size along y (au)                ",
      "-z ZMIN ZMAX  window size along z (au)                ",
      "-c COLOR of the surface (26-32)                       ",
      "-t THICKNESS of contour levels                        ",
      "-l SCALING of contour levels (if 0 no contours)       ",
      "-e EPSI minimum contour level value                   ",
      "-% PERC max/min percentage for the first contour      ",
      "-DCM MIN MAX Diverging Color Map (0 0 for cube_minmax)",
      "-Rot a,b,g grid rotational angles about x,y,z DCM only",
      "-Tra a,b,g grid translation steps along x,y,z DCM only",
      "-quote mark the grid DCM only                         ",
      "-sidebar add a sidebar DCM only                       ",
      "-topbar add a topbar DCM only                         ",
      "-R_I X Y Z coord magnetic shielding density reference ",
  };
  rt::lprint("usage: ", rtrim(program), " [verbo] P1 [para-opz] ");
  for (const char* t : texts) rt::lprint(t);
  rt::stop(code);
}

// Fills s in an order that matters: defaults, keyword, tabulated points, loaded data, window
// computed from the atoms, then the options, which may replace any of these values. The settings
// are printed and the orbital selection applied only once the whole line has been read.
void VELMORIN_OPT(int argc, char** argv, PropertySettings& s, NisTable& nis) {
  const std::string program = argc > 0 && argv[0] ? argv[0] : "";
  // Arguments beyond MAX_ARGS are ignored without a message. An argc of 0 gives n = -1, which the
  // test for n <= 0 below covers.
  int n = std::min(argc - 1, MAX_ARGS);
  // Indexed from 1 like argv, with element 0 unused. The spare elements stay empty, so a[2] can be
  // read even when the keyword is the only argument.
  std::vector<std::string> a(std::size_t(MAX_ARGS + 2));
  for (int k = 1; k <= n; ++k) a[k] = rtrim(argv[k]);
  if (n <= 0) {
    rt::lprint("Empty command line");
    VELMORIN_USAGE(program, 1);
  }
  if (a[1] == "-h") VELMORIN_USAGE(program, 0);
  if (a[1] == "verbo" || a[1] == "VERBO") {
    VESPILO.switches.VERBOSE = true;
    // Shifts the line left so that the keyword is again argument 1: "verbo RHO -v 0.05" becomes
    // "RHO -v 0.05" and n drops from 4 to 3.
    for (int k = 1; k < n; ++k) a[k] = a[k + 1];
    // The shift leaves a second copy of the last argument at position n. For "verbo NIMS_xx" that
    // copy would be in a[2] and be taken for the file name.
    a[n] = "";
    --n;
  }
  // Must come before recognise(), which writes into s. Whatever the caller had stored there is
  // lost.
  s = PropertySettings{};
  const std::string p12 = pad(a[1].substr(0, 12), 12);
  Keyword key;
  recognise(a[1], p12, a[2], s, key);
  if (!key.known) {
    rt::lprint("Scalar unknown");
    VELMORIN_USAGE(program, 1);
  }
  const int first_option = key.takes_file ? 3 : 2;
  // With "NIMS_xx" alone n is 1 and a[2] is empty, so the program stops here, before the load
  // below is tried with an empty name.
  if (key.takes_file && a[2].empty() && n < 2)
    fail("VELMORIN: " + a[1] + " needs a file name");

  // Written without a newline; the put() of the title further down ends the line.
  std::fputs(" Scalar:", stdout);
  s.SCALAR_NAME = key.title;
  if (s.family == Family::F_NIES) load_NIES(s.NIS_FILE, nis);
  if (s.family == Family::F_NIMS) load_NIMS(s.NIS_FILE, nis);
  put(" " + rtrim(s.SCALAR_NAME));

  // Has to precede the code below, which takes the atoms, their coordinates and the frequency from
  // VESPILO.
  data::carica();
  s.MOLWT = 0.0;
  for (int i = 0; i < VESPILO.counts.NATOM; ++i) {
    // A copy is passed, so the stored symbol stays as it is whatever PESATO does with its
    // argument. Of the results only am is used, added up into the molecular weight.
    std::string sym = VESPILO.atoms.SYMB[i];
    double am, im;
    int mn, z = 0;
    data::PESATO(sym, am, im, mn, z);
    s.MOLWT += am;
  }
  s.FREQ = VESPILO.origins.FREQ;
  put(" Molecular weight.....=" + rt::fmt_f(s.MOLWT, 13, 7));
  put(" Radiation frequency..=" + rt::fmt_f(s.FREQ, 13, 7));

  // Window: truncated atom extremes widened by 3 bohr.
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  // trunc() rounds towards zero, so the margin is not exactly 3. Atoms from -2.7 to 4.9 give a
  // window from -5 to 7, which leaves 2.3 on one side and 2.1 on the other. Without atoms the
  // window is -3 to 3.
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < VESPILO.counts.NATOM; ++i) {
      const double x = data::COORD(c, i);
      // The first atom sets both extremes. Starting from the initial zeros would stretch the
      // window to the origin for a molecule that lies entirely on one side of it.
      if (i == 0 || x < lo[c]) lo[c] = x;
      if (i == 0 || x > hi[c]) hi[c] = x;
    }
    lo[c] = std::trunc(lo[c]) - 3.0;
    hi[c] = std::trunc(hi[c]) + 3.0;
  }
  s.XMIN = lo[0], s.XMAX = hi[0], s.YMIN = lo[1], s.YMAX = hi[1], s.ZMIN = lo[2], s.ZMAX = hi[2];

  using Handler = std::function<void(Scan&)>;
  // One option word and its action. The action is called with the cursor on the word itself and
  // must read exactly the values that belong to it, because the loop takes the next argument as a
  // new option.
  struct Option {
    const char* word;
    Handler act;
  };
  // Unknown words are counted instead of stopping at once, so one run reports them all before the
  // usage text.
  int errors = 0;
  // The handlers capture s, errors and program by reference, so the table must not outlive this
  // call. They run in command-line order, and a repeated option replaces the earlier value. The
  // -vvs and -DM entries set their switch first and then call data::carica() again.
  const std::vector<Option> table = {
      {"-vvs", [](Scan&) { VESPILO.switches.VERBOSE = true; data::carica(); }},
      {"-DM", [](Scan&) { VESPILO.switches.USE_DM = true; data::carica(); }},
      {"-o", [&s](Scan& c) { s.STRING = c.word("-o"); }},
      {"-f", [&s](Scan& c) { s.FAT = std::max(0.0, c.real("-f")); }},
      {"-g", [&s](Scan& c) { s.CO = c.vec("-g"); }},
      {"-B", [&s](Scan& c) { s.B = c.vec("-B"); }},
      {"-BU", [&s](Scan& c) { s.B = unit(c.vec("-BU"), "-BU"); }},
      {"-E", [&s](Scan& c) { s.E = c.vec("-E"); }},
      {"-EU", [&s](Scan& c) { s.E = unit(c.vec("-EU"), "-EU"); }},
      {"-j", [&s](Scan& c) {
         // Compared as five columns, so the trailing blanks in the literals demand the whole word:
         // "ROT" matches, "ROTA" does not. A word outside the list leaves JCMP unchanged.
         const std::string w = pad(c.word("-j").substr(0, 5), 5);
         if (w == "TOT  ") s.JCMP = 0;
         else if (w == "ROT  " || w == "PARA ") s.JCMP = 1;
         else if (w == "TRA  " || w == "DIA  ") s.JCMP = 2;
       }},
      {"-m", [&s, &errors](Scan& c) {
         const std::string w = c.word("-m");
         const int m = method_of(w);
         // METH keeps its earlier value, but the error count makes the program end with the usage
         // text after the scan.
         if (m == kUnknownMethod) {
           rt::lprint("unknown parameter: ", w);
           ++errors;
         } else {
           s.METH = m;
         }
       }},
      {"-GRLN_N", [](Scan& c) { VESPILO.params.GRLN_N = c.real("-GRLN_N"); }},
      {"-GRLN_Z", [](Scan& c) { VESPILO.params.GRLN_Z = c.real("-GRLN_Z"); }},
      {"-A", [](Scan& c) { VESPILO.params.GRCO = c.real("-A"); }},
      {"-q", [&s](Scan& c) {
         // The first integer is a signed count and is followed by that many orbital numbers. "-q
         // -2 5 6" stores NSEL = -2 and the list 5, 6, which removes these two from the sum.
         const int q = c.integer("-q");
         // Comes before the allocation, because the number typed by the user becomes the size of
         // the vector in the next step.
         data::check_mo_list_count(q, MO_LIST_LIMIT);
         std::vector<int> list(std::size_t(std::abs(q)));
         for (int& k : list) k = c.integer("-q");
         s.NSEL = q;
         s.MO_SEL = std::move(list);
       }},
      {"-qf", [&s](Scan& c) {
         // Read with value() so that a path with slashes arrives complete; word() would cut it at
         // the first one.
         const std::string name = c.value("-qf");
         data::MoList list = data::read_mo_list_file(name, MO_LIST_LIMIT, "VELMORIN: ");
         s.NSEL = list.NSEL;
         s.MO_SEL = std::move(list.MO_SEL);
       }},
      {"-h", [&program](Scan&) { VELMORIN_USAGE(program, 0); }},
      {"-v", [&s](Scan& c) { s.VAL = std::fabs(c.real("-v")); }},
      {"-p", [&s](Scan& c) {
         s.DELTA = std::fabs(c.real("-p"));
         // The sign has already been dropped, so only a step of zero is left to refuse.
         if (s.DELTA == 0.0) fail("VELMORIN: option -p: the grid step must not be 0");
       }},
      {"-s", [&s](Scan& c) { s.TYPE = std::abs(c.integer("-s")); }},
      {"-x", [&s](Scan& c) { s.XMIN = c.real("-x"); s.XMAX = c.real("-x"); }},
      {"-y", [&s](Scan& c) { s.YMIN = c.real("-y"); s.YMAX = c.real("-y"); }},
      {"-z", [&s](Scan& c) { s.ZMIN = c.real("-z"); s.ZMAX = c.real("-z"); }},
      {"-c", [&s](Scan& c) {
         const int v = c.integer("-c");
         // A colour outside 26 to 32 is replaced by 32 without a message: 25 and 33 both become
         // 32.
         s.COLOR = (v < 26 || v > 32) ? 32 : v;
       }},
      {"-t", [&s](Scan& c) { s.THICKNESS = std::fabs(c.real("-t")); }},
      {"-l", [&s](Scan& c) { s.SCALING = std::abs(c.integer("-l")); }},
      {"-e", [&s](Scan& c) { s.EPSI = std::fabs(c.real("-e")); }},
      {"-%", [&s](Scan& c) { s.PERC = std::fabs(c.real("-%")); }},
      {"-DCM", [&s](Scan& c) {
         // Two separate statements fix the reading order, minimum first. Giving this option also
         // turns the map on through F_DCM.
         s.DCM_MIN = c.real("-DCM");
         s.DCM_MAX = c.real("-DCM");
         s.F_DCM = true;
       }},
      {"-Rot", [&s](Scan& c) {
         // Three separate arguments are read as angles in degrees about x, y and z, and only the
         // finished matrix is stored.
         const std::array<double, 3> g = c.vec("-Rot");
         s.ROT = rotation(g[0], g[1], g[2]);
       }},
      {"-Tra", [&s](Scan& c) { s.TRA = c.vec("-Tra"); }},
      {"-quote", [&s](Scan&) { s.F_QUOTE = true; }},
      {"-sidebar", [&s](Scan&) { s.F_SIDEBAR = true; }},
      {"-topbar", [&s](Scan&) { s.F_TOPBAR = true; }},
      {"-R_I", [&s](Scan& c) { s.RI = c.vec("-R_I"); }},
      {"-svcb", [&s](Scan& c) {
         s.SAVE_GRID_NAME = c.value("-svcb");
         // Trailing blanks were removed when the arguments were copied, so a quoted blank name is
         // caught here as well.
         if (s.SAVE_GRID_NAME.empty()) fail("VELMORIN: option -svcb: no file name given");
       }},
  };
  if (n >= 2 && first_option <= n) {
    Scan scan(a, n);
    // The increment steps from the last value read to the next option. For "RHO -x -4 4 -p 0.2"
    // pos starts at 2, the handler leaves it at 4, the loop goes on at 5 with -p, and the scan
    // ends at 7.
    for (scan.pos = first_option; scan.pos <= n; ++scan.pos) {
      // Words are compared whole, so -B and -BU or -v and -vvs cannot be confused, whatever their
      // order in the table.
      const Option* hit = nullptr;
      for (const Option& o : table)
        if (scan.current() == o.word) hit = &o;
      if (hit) {
        hit->act(scan);
      } else {
        // Only the unknown word itself is skipped. Its values are then looked up as options too,
        // so "-foo 3" counts as two errors.
        rt::lprint("unknown parameter: ", scan.current());
        ++errors;
      }
    }
  }
  // Stops before the settings are printed, so a line with unknown words produces no settings
  // block.
  if (errors > 0) VELMORIN_USAGE(program, 1);
  settings_block(s);
  // Comes after the scan because -q or -qf may stand anywhere on the line, and because -vvs and
  // -DM reload the data during it. NOCC is therefore the value left by the last load.
  data::apply_orbital_selection(data::MoList{s.NSEL, s.MO_SEL}, VESPILO.counts.NOCC, VESPILO.mos.SEL,
                                "VELMORIN: ");
}

}  // namespace karvo::velmorin
