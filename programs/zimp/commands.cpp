// ZIMP's dialogue: the state block, the help and the command line.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data/freeinp.h"
#include "analysis/data/vespilo.h"
#include "programs/zimp/zimp.h"
#include "runtime/format.h"

namespace karvo::zimp {
namespace {

using data::VESPILO;

data::FreeInp& rd() { return data::freeinp(); }

void out(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// RPNVAL evaluates the text of field k and hands back a real and an integer reading; this keeps
// the real one, int_field the other. Field 1 is the command word, so arguments start at k = 2.
double real_field(int k) {
  double v;
  int iv;
  rd().RPNVAL(rd().FSTART[k], rd().FEND[k], v, iv);
  return v;
}
int int_field(int k) {
  double v;
  int iv;
  rd().RPNVAL(rd().FSTART[k], rd().FEND[k], v, iv);
  return iv;
}
// Reads fields k, k+1 and k+2 without checking that they exist; the callers test NF == 4 before
// passing k = 2.
void three(int k, double* v) {
  for (int a = 0; a < 3; ++a) v[a] = real_field(k + a);
}

std::string f13(double v) { return rt::fmt_f(v, 13, 7); }
std::string f13x3(const double* v) { return f13(v[0]) + f13(v[1]) + f13(v[2]); }

// The dialogue goes on after a bad value: the line says what was refused.
void refuse(const std::string& why) { rt::lprint(why); }

// Called after a switch has been flipped, so that carica runs with the new value; SCARICA has to
// come first to drop what was loaded under the old one.
void reload() {
  data::SCARICA();
  data::carica();
}

// Q n i1 .. ik: every index is checked before a flag changes.
void select(int NF) {
  const int n = int_field(2);
  // Widened before the sign change, because -INT_MIN overflows an int. For n = -2147483648, k
  // becomes 2147483648 and the count test below refuses it.
  const long long k = n < 0 ? -static_cast<long long>(n) : n;  // INT_MIN too
  if (n == 0) return;
  // NF also counts the word Q and n, which leaves NF - 2 indices: "Q 3 1 2" has NF = 4 and is
  // refused, 2 being less than 3. Surplus fields are ignored. Passing this test also bounds k by
  // the line's length, which keeps the allocation small and the cast to int exact.
  if (NF - 2 < k) {
    refuse("Q: " + std::to_string(k) + " orbital numbers announced, " + std::to_string(NF - 2) +
           " given; the selection is unchanged");
    return;
  }
  const int nocc = VESPILO.counts.NOCC;
  std::vector<int> idx(static_cast<std::size_t>(k));
  for (int j = 0; j < int(k); ++j) {
    idx[std::size_t(j)] = int_field(3 + j);
    if (idx[std::size_t(j)] < 1 || idx[std::size_t(j)] > nocc) {
      refuse("Q: orbital " + std::to_string(idx[std::size_t(j)]) + " is not among the " + std::to_string(nocc) +
             " occupied orbitals; the selection is unchanged");
      return;
    }
  }
  std::vector<int>& sel = VESPILO.mos.SEL;
  // A positive n replaces the selection, a negative one takes orbitals out of it: "Q 2 1 3" leaves
  // just 1 and 3 set, and "Q -1 3" after it leaves 1. Repeated indices do no harm, since a flag is
  // set and not counted.
  if (n > 0)
    for (int m = 0; m < nocc; ++m) sel[std::size_t(m)] = 0;
  for (int m : idx) sel[std::size_t(m - 1)] = n > 0 ? 1 : 0;
}

// The size must match the number of lines: a missing one would leave a null pointer that help()
// turns into a string.
const char* const kHelp[20] = {
    "F                   -> esce dal calcolo",
    "Q +-n n1 n1 ......  -> mette toglie MOs",
    "CTOCD -4/-3..0/1/2..-> metodo di calcolo",
    "CO O_x O_y O_z      -> common origin coordinates",
    "B B_x B_y B_z       -> mag-field components",
    "MIN XMIN YMIN ZMIN  -> vertice basso parallelepipedo",
    "MAX XMAX YMAX ZMAX  -> vertice alto parallelepipedo",
    "STEP                -> passo di esplorazione",
    "H                   -> delta per calcolo derivate",
    "DERIV               -> vero/falso calcolo derivate",
    "R2D                 -> vero/falso scrive file R2D",
    "ACCA                -> valori xacca, yacca, zacca",
    "GR file             -> scrive griglia di CDT su file",
    "AACID  KVAR         -> varianza KVAR del CDT",
    "OJSCAL KVAR         -> scalari  KVAR del CDT",
    "AAVT KVAR           -> varianza KVAR di vorticity-CDT",
    "OVSCAL KVAR         -> scalari  KVAR di vorticity-CDT",
    "JB                  -> J^B=CDT * B",
    "linea vuota         -> esegue il calcolo",
    "?                   -> visualizza questo help",
};

}  // namespace

void help() {
  for (const char* l : kHelp) out(std::string(" ") + l + "\n");
}

// Shows values from both stores that the commands write to, the caller's settings and the shared
// VESPILO, gathered in one string and written at once.
void state_block(const ZimpSettings& s) {
  const auto& p = VESPILO.params;
  const auto& sw = VESPILO.switches;
  std::string b(50, '*');
  b += "\nQ =";
  const int nocc = VESPILO.counts.NOCC;
  for (int m = 0; m < nocc; ++m) {
    // The first row holds 25 flags and later rows 15, so breaks fall before m = 25, 40, 55 and so
    // on.
    if (m >= 25 && (m - 25) % 15 == 0) b += "\n   ";
    b += rt::fmt_i(VESPILO.mos.SEL[std::size_t(m)], 3);
  }
  b += "\nCTOCD = " + rt::fmt_i(s.METH, 5) + "\n";
  b += "GRCO  = " + f13(p.GRCO) + "\n";
  b += "GRLN_N= " + f13(p.GRLN_N) + "\n";
  b += "GRLN_Z= " + f13(p.GRLN_Z) + "\n";
  b += "JTERM = " + rt::fmt_i(s.JCMP, 5) + "\n";
  b += "CO    = " + f13x3(s.CO) + "\n";
  b += "B     = " + f13x3(s.B) + "\n";
  b += "MIN   = " + f13x3(s.MIN) + "\n";
  b += "MAX   = " + f13x3(s.MAX) + "\n";
  b += "STEP  = " + f13(s.STEP) + "\n";
  b += "H     = " + f13(s.H) + "\n";
  b += "DERIV =" + rt::fmt_l(s.DERIV, 6) + "\n";
  b += "R2D   =" + rt::fmt_l(p.R_2_D, 6) + "\n";
  b += "ALFA  = " + f13(s.ALFA) + "\n";
  b += "VERBO =" + rt::fmt_l(sw.VERBOSE, 6) + "\n";
  b += "DENSI =" + rt::fmt_l(sw.USE_DM, 6) + "\n";
  b += "GR XXXX compute the grid and write it on XXXX file\n";
  b += "E to exit\n";
  out(b);
}

// NF is the number of fields on the line; an empty line asks for the printout. Commands that
// change a setting leave c.action at its default, as do refused ones, so the caller gets an
// evaluation to run just when an action was set here.
Command ZIMP_COMMAND(ZimpSettings& s, int NF) {
  Command c;
  if (NF <= 0) {
    c.action = Action::Printout;
    return c;
  }
  auto& p = VESPILO.params;
  const std::string w(rd().field(1));
  // Each setting tests its own word and field count; a word matches only
  // itself, so at most one of them applies.
  if (w == "E") {
    c.action = Action::End;
    return c;
  }
  if (w == "Q" && NF >= 3) select(NF);
  if (w == "CTOCD" && NF == 2) s.METH = int_field(2);
  if (w == "GRCO" && NF == 2) p.GRCO = real_field(2);
  if (w == "GRLN_N" && NF == 2) p.GRLN_N = real_field(2);
  if (w == "GRLN_Z" && NF == 2) p.GRLN_Z = real_field(2);
  if (w == "JTERM" && NF == 2) s.JCMP = int_field(2);
  if (w == "CO" && NF == 4) three(2, s.CO);
  // B is stored as a unit vector: "B 0 3 4" has length 5 and gives 0, 0.6, 0.8. The fields go
  // through a local v so that a refusal leaves s.B intact.
  if (w == "B" && NF == 4) {
    double v[3];
    three(2, v);
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0 && std::isfinite(len)) {
      for (int a = 0; a < 3; ++a) s.B[a] = v[a] / len;
    } else {
      refuse("B: the field direction has no finite length; B is unchanged");
    }
  }
  if (w == "MIN" && NF == 4) three(2, s.MIN);
  if (w == "MAX" && NF == 4) three(2, s.MAX);
  if (w == "STEP" && NF == 2) {
    const double v = real_field(2);
    // Written as v > 0.0 so that NaN, for which the comparison is false, is refused along with
    // zero and negative steps.
    if (v > 0.0)
      s.STEP = v;
    else
      refuse("STEP: the step must be greater than 0; STEP is unchanged");
  }
  if (w == "H" && NF == 2) {
    const double v = real_field(2);
    // A negative H is accepted; zero is not.
    if (v != 0.0 && std::isfinite(v))
      s.H = v;
    else
      refuse("H: the derivative step must be finite and not 0; H is unchanged");
  }
  if (w == "DERIV" && NF == 1) s.DERIV = !s.DERIV;
  if (w == "R2D" && NF == 1) p.R_2_D = !p.R_2_D;
  if (w == "ACCA" && NF == 4) {
    three(2, s.ACCA);
    // The kernels hold one limit for the three field directions.
    p.ACCA = s.ACCA[0];
  }
  if (w == "ALFA" && NF == 2) s.ALFA = real_field(2);
  if (w == "VERBO" && NF == 1) {
    VESPILO.switches.VERBOSE = !VESPILO.switches.VERBOSE;
    reload();
  }
  if (w == "DENSI" && NF == 1) {
    VESPILO.switches.USE_DM = !VESPILO.switches.USE_DM;
    reload();
  }

  if (w == "GR") {
    if (NF >= 2) {
      c.action = Action::Grid;
      c.file = std::string(rd().field(2));
    } else {
      refuse("GR: the file name is missing; no grid is written");
    }
    return c;
  }
  struct Scalar {
    const char* word;
    Action action;
  };
  static const Scalar scalars[] = {
      {"AACID", Action::AACID}, {"OJSCAL", Action::OJSCAL}, {"AAVT", Action::AAVT}, {"OVSCAL", Action::OVSCAL}};
  // KVAR is passed on without a range test: "AACID 99" sets the action here, and the evaluation
  // itself stops on the invalid value.
  for (const Scalar& sc : scalars) {
    if (w != sc.word) continue;
    if (NF >= 2) {
      c.action = sc.action;
      c.KVAR = int_field(2);
    } else {
      refuse(w + ": the KVAR field is missing; no map is computed");
    }
    return c;
  }
  if (w == "JB") c.action = Action::JB;
  if (w == "?") c.action = Action::Help;
  return c;
}

}  // namespace karvo::zimp
