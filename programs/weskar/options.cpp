// WESKAR's command line: the 29 option words tested in order against the
// argument in hand; an option that takes values moves on to its last value,
// and the words after it in the same pass are tested against that value.
#include "programs/weskar/options.h"
#include "programs/weskar/gxro.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

#include "analysis/data/elements.h"
#include "analysis/data/optscan.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/spg.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

namespace {

using data::VESPILO;

// Marks a -bck or -j word that fits none of the choices. It lies outside their codes 0, 1 and 2,
// so the handlers can compare against it after the mapping.
constexpr int kUnset = -999;

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Widens but does not cut: a string of w characters or more comes back whole, so long file names
// stay complete in the messages.
std::string pad(std::string s, std::size_t w) {
  if (s.size() < w) s.resize(w, ' ');
  return s;
}

// Strips blanks alone, not tabs. A string of blanks becomes empty, which Scan::name() uses to
// detect a missing name.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Does not return, which lets the Scan readers leave v unset until the parse has succeeded.
[[noreturn]] void fail(const std::string& what) {
  rt::lprint("WESKAR_OPT: " + what);
  rt::stop(1);
}

// Cursor over argv[1] to argv[n]. Reading a value moves pos onto that value, not past it; the loop
// in WESKAR_OPT makes the last step. For "-leb 35 -i rho" pos goes from 1 to 2 in the handler and
// to 3 in the loop.
class Scan {
 public:
  Scan(int n, char** argv) : argv_(argv), n_(n) {}
  int pos = 1;
  std::string current() const { return argv_[pos]; }
  bool has_next() const { return pos + 1 <= n_; }
  std::string peek() const { return argv_[pos + 1]; }

  std::string value(const char* opt) {
    // WESKAR_OPT passes n = argc - 1, so argv[n + 1] is the null pointer that ends argv; the bound
    // is tested before a string is built from it.
    if (pos + 1 > n_) fail(std::string("missing value of option ") + opt);
    return argv_[++pos];
  }
  double real(const char* opt) {
    const std::string a = value(opt);
    double v;
    if (!data::opt_parse_real(data::opt_first_item(a), v)) fail(std::string("option ") + opt + ": not a number: " + a);
    return v;
  }
  int integer(const char* opt) {
    const std::string a = value(opt);
    int v;
    if (!data::opt_parse_int(data::opt_first_item(a), v))
      fail(std::string("option ") + opt + ": not an integer: " + a);
    return v;
  }
  // Keeps just the first item of the argument, as suits a keyword. name() below keeps inner blanks
  // as well, since they can belong to a file name.
  std::string word(const char* opt) {
    const std::string a = value(opt);
    std::string w(data::opt_first_item(a));
    if (w.empty()) fail(std::string("missing value of option ") + opt);
    return w;
  }
  std::string name(const char* opt) {
    std::string a = rtrim(value(opt));
    if (a.empty()) fail(std::string("missing value of option ") + opt);
    return a;
  }

 private:
  char** argv_;
  int n_;
};

// The -i words and the switches they set.
bool select_property(const std::string& w, WeskarSettings& s) {
  // Case matters: pL and lP, or rP and pR, are different tensors. The switches add up over
  // repeated -i options, and kappa and alpha set their five and four members together. NMRS does
  // not switch NMR on. A false return tells the scan that the word was not accepted.
  if (w == "rho") s.DO_RHO = true;
  else if (w == "dipole") s.DO_DIPOLE = true;
  else if (w == "esp") s.DO_ESP = true;
  else if (w == "efd") s.DO_EFD = true;
  else if (w == "quadrupole") s.DO_QUADRU = true;
  else if (w == "NMR") s.DO_NMR = true;
  else if (w == "NMRS") s.DO_NMRS = true;
  else if (w == "kappa") s.DO_RL = s.DO_PL = s.DO_LR = s.DO_LP = s.DO_KPRM = true;
  else if (w == "rL") s.DO_RL = true;
  else if (w == "pL") s.DO_PL = true;
  else if (w == "lR") s.DO_LR = true;
  else if (w == "lP") s.DO_LP = true;
  else if (w == "kprm") s.DO_KPRM = true;
  else if (w == "alpha") s.DO_RR = s.DO_PR = s.DO_RP = s.DO_PP = true;
  else if (w == "rR") s.DO_RR = true;
  else if (w == "pR") s.DO_PR = true;
  else if (w == "rP") s.DO_RP = true;
  else if (w == "pP") s.DO_PP = true;
  else if (w == "FP") s.DO_FP = true;
  else if (w == "AM") s.DO_AM = true;
  else return false;
  return true;
}

// Opens the file just to test it, so a wrong name stops the run with code 11 during the scan,
// before carica() loads the data.
void need_file(const std::string& name) {
  std::ifstream in(name);
  if (!in) {
    rt::lprint("file does not exist: " + pad(name, 50));
    rt::stop(11);
  }
}

using Handler = std::function<bool(Scan&)>;
// One option word with its handler. act reads its values through the Scan and returns false to
// refuse them, in which case the entry does not count as a match.
struct Option {
  const char* word;
  Handler act;
};

// The handlers hold references into s, so s must outlive the table. The order of the entries is
// part of the behaviour, because WESKAR_OPT walks them from top to bottom in each pass. on() wraps
// an action without a result so that it counts as a match; flag() does the same for setting one
// switch.
std::vector<Option> option_table(const std::string& prog, WeskarSettings& s) {
  auto on = [](auto f) { return [f](Scan& sc) { f(sc); return true; }; };
  auto flag = [on](bool& b) { return on([&b](Scan&) { b = true; }); };
  return {
      {"-vvs", on([](Scan&) { VESPILO.switches.VERBOSE = true; })},
      {"-edpp", flag(s.EDPP)},
      {"-edpn", flag(s.EDPN)},
      {"-kp", flag(s.KP)},
      {"-kn", flag(s.KN)},
      {"-nmrp", flag(s.NMRP)},
      {"-nmrn", flag(s.NMRN)},
      {"-soglia", on([&s](Scan& c) { s.SOGLIA = c.real("-soglia"); })},
      {"-DM", on([](Scan&) { VESPILO.switches.USE_DM = true; })},
      {"-leb", on([&s](Scan& c) { s.LEB_ORDER = c.integer("-leb"); })},
      {"-chb", on([&s](Scan& c) { s.NCHB = c.integer("-chb"); })},
      {"-bck", [&s](Scan& c) {
         // Another word leaves kUnset in BCKtype and makes the handler return false.
         const std::string w = c.word("-bck");
         s.BCKtype = w == "none" ? 0 : w == "BS" ? 1 : w == "BCP" ? 2 : kUnset;
         return s.BCKtype != kUnset;
       }},
      {"-i", [&s](Scan& c) { return select_property(c.word("-i"), s); }},
      {"-NIMS", on([&s](Scan& c) {
         // Storing a name replaces the "****" that nims() tests, so giving the option is what
         // switches the calculation on.
         s.NIMS_POINTS = c.name("-NIMS");
         need_file(s.NIMS_POINTS);
       })},
      {"-NIES", on([&s](Scan& c) {
         s.NIES_POINTS = c.name("-NIES");
         need_file(s.NIES_POINTS);
       })},
      {"-m", [&s](Scan& c) {
         s.METH = data::opt_method_of(c.word("-m"), true);
         return s.METH != data::kUnknownMethod;
       }},
      {"-g", on([&s](Scan& c) {
         // Three separate arguments, one read per component: "-g 0 0 1.5" moves pos by three and
         // sets the third component to 1.5.
         for (double& g : s.CO_ORIGIN) g = c.real("-g");
       })},
      {"-j", [&s](Scan& c) {
         // Several words share a code because the two parts have different names in different
         // settings: settings_block() prints 1 as PARA||ROT, or as Zeeman for NMRS, and 2 as
         // DIA||TRA or Spin-Orbit-Coupling.
         const std::string w = c.word("-j");
         if (w == "TOT") s.JCMP = 0;
         else if (w == "ROT" || w == "PARA" || w == "ZEE") s.JCMP = 1;
         else if (w == "TRA" || w == "DIA" || w == "SOC") s.JCMP = 2;
         else s.JCMP = kUnset;
         return s.JCMP != kUnset;
       }},
      {"-A", on([&s](Scan& c) {
         // A_MODE stays 0 without -A, is 1 for a bare -A and 2 when a number follows. The sign is
         // flipped on storing: "-A 0.5" gives GRCO = -0.5.
         s.A_MODE = 1;
         // The value is optional, so the next argument is looked at without moving pos; one that
         // starts with a minus is left for the next pass. has_next() must come first, because
         // peek() on the last argument would build a string from the null pointer ending argv.
         if (c.has_next() && c.peek().rfind('-', 0) != 0) {
           VESPILO.params.GRCO = -c.real("-A");
           s.A_MODE = 2;
         }
       })},
      {"-GRLN_N", on([](Scan& c) { VESPILO.params.GRLN_N = c.real("-GRLN_N"); })},
      {"-GRLN_Z", on([](Scan& c) { VESPILO.params.GRLN_Z = c.real("-GRLN_Z"); })},
      {"-temp", on([&s](Scan& c) { s.TEMP = c.real("-temp"); })},
      {"-q", on([&s](Scan& c) {
         // The sign of the count chooses the meaning and its size the number of orbitals to read:
         // "-q -2 7 8" stores NSEL = -2 and MO_SEL = {7, 8}, which takes orbitals 7 and 8 out of
         // the sum. The count is checked against the capacity before the list is sized from it.
         const int n = c.integer("-q");
         data::check_mo_list_count(n, MOLIST_CAPACITY);
         data::MoList l;
         l.MO_SEL.resize(std::size_t(std::abs(n)));
         for (int& k : l.MO_SEL) k = c.integer("-q");
         l.NSEL = n;
         s.MOLIST = std::move(l);
       })},
      {"-qf", on([&s](Scan& c) {
         // Fills the same MOLIST as -q and replaces it whole, so the later of the two options on
         // the command line wins.
         s.MOLIST = data::read_mo_list_file(c.name("-qf"), MOLIST_CAPACITY, "WESKAR_OPT: ");
       })},
      {"-o", on([&s](Scan& c) {
         for (double& o : s.R_ORIGIN) o = c.real("-o");
       })},
      {"-s", on([&s](Scan& c) { s.SPG_NAME = c.name("-s"); })},
      {"-p", on([&s](Scan& c) {
         // A bad permutation stops at once through fail(), unlike unknown words, which are
         // collected until the scan ends.
         s.PERM = c.name("-p");
         if (!valid_permutation(s.PERM))
           fail("option -p: " + s.PERM + " is not one of xyz, xzy, yzx, yxz, zxy, zyx");
       })},
      {"-v", on([&s](Scan& c) {
         const int v = c.integer("-v");
         // Integers other than 1 count as 0, so IPRINT holds just 0 or 1.
         s.IPRINT = v == 1 ? 1 : 0;
       })},
      {"-h", on([prog](Scan&) { WESKAR_USAGE(prog, 0); })},
  };
}

std::string i4(int v) { return rt::fmt_i(v, 4); }
std::string e10(double v) { return rt::fmt_e(v, 10, 3); }
std::string f13_5(double v) { return rt::fmt_f(v, 13, 5); }
std::string origin15(const std::array<double, 3>& o) {
  return rt::fmt_f(o[0], 15, 9) + rt::fmt_f(o[1], 15, 9) + rt::fmt_f(o[2], 15, 9);
}

// Prints the count and then the orbital numbers, twelve to a line in fields of four; further lines
// start with 24 blanks. Fourteen orbitals give twelve on the first line and two on the second. The
// test k > 0 keeps the first number on the label's line.
void orbital_lines(const std::string& label, int count, const std::vector<int>& list) {
  std::string line = label + i4(count);
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k > 0 && k % 12 == 0) {
      put(line);
      line = std::string(24, ' ');
    }
    line += i4(list[k]);
  }
  put(line);
}

// Returns null for a code without a name; settings_block() then leaves out the method line and the
// details that follow it.
const char* method_name(int m) {
  switch (m) {
    case -4: return "BCP";
    case -3: return "BS";
    case -2: return "CSGT";
    case -1: return "NN";
    case 0: return "CO";
    case 1: return "DZ1";
    case 2: return "DZ2";
    case 3: return "PZ1";
    case 4: return "PZ2";
    case 5: return "DJZ1";
    case 6: return "DJZ2";
    case 7: return "DJZ01";
    case 8: return "DJZ02";
    case 9: return "DZ3";
    case 10: return "GRRO";
    case 100: return "GPRO";
    case 200: return "PZ1D";
    case 1000: return "GRLN";
    default: return nullptr;
  }
}

// Needs the atoms that carica() loads. Adds up the mass PESATO gives for each atom's symbol, cut
// to its first two characters; the other three results are received but not used.
double molecular_weight() {
  double w = 0.0;
  for (const std::string& sym : VESPILO.atoms.SYMB) {
    std::string name = sym.substr(0, 2);
    double amass = 0.0, imass = 0.0;
    int massnum = 0, z = 0;
    data::PESATO(name, amass, imass, massnum, z);
    w += amass;
  }
  return w;
}

}  // namespace

// Reads the loaded counts as well as s, since the wording depends on the wave function: for -i rho
// a restricted one prints electron density, an unrestricted one spin density. WESKAR_OPT calls it
// once FREQ and MOLWT are filled in.
void settings_block(const WeskarSettings& s) {
  const bool rcs = VESPILO.counts.RCS, unr = VESPILO.counts.UNR;
  if (rcs) rt::lprint("Restricted CS wfx");
  if (unr) rt::lprint("Unrestricted wfx");
  put(VESPILO.switches.USE_DM ? " Trace with Density Matrix " : " Sum of Molecular Orbitals ");
  // The six partial-integration switches share the one cutoff SOGLIA; they differ in the quantity
  // and in the side of the cutoff that counts.
  if (s.EDPP) put(" Contribution to alpha > " + e10(s.SOGLIA));
  if (s.EDPN) put(" Contribution to alpha < " + e10(s.SOGLIA));
  if (s.KP) put(" Contribution to kappa > " + e10(s.SOGLIA));
  if (s.KN) put(" Contribution to kappa < " + e10(s.SOGLIA));
  if (s.NMRP) put(" Contribution to CDT/OR > " + e10(s.SOGLIA));
  if (s.NMRN) put(" Contribution to CDT/OR < " + e10(s.SOGLIA));
  if (s.LEB_ORDER != 0) put(" Lebedev order.......-leb=" + i4(s.LEB_ORDER));
  if (s.NCHB != 0) put(" Chebyshev #n-point..-chb=" + i4(s.NCHB));
  if (s.BCKtype == 0) put(" atomic size adjust..-bck= none");
  else if (s.BCKtype == 1) put(" atomic size adjust..-bck= Bragg-Slater radii");
  else if (s.BCKtype == 2) put(" atomic size adjust..-bck= Bond Critical Points");
  if (s.DO_RHO && rcs) put(" Int electron density...= e_num");
  if (s.DO_DIPOLE) put(" Int electronic dipole moment...= \\mu_a");
  if (s.DO_ESP) put(" Int electrostatic potential density ");
  if (s.DO_EFD) put(" Int electric field density ");
  if (s.DO_QUADRU) put(" Int electronic quadrupole moment...= \\mu_ab");
  if (s.DO_RHO && unr) put(" Int spin density.......= Na-Nb");
  if (s.DO_NMR && rcs) put(" Int electron cur-den...= \\chi \\sigma");
  if (s.DO_NMR && unr) put(" Int spin cur-den.......= HCC");
  if (s.DO_NMRS && unr) put(" Int spin CDTs Temperature =" + rt::fmt_f(s.TEMP, 10, 2) + " K");
  if (s.DO_RR) put(" Integrate a^(r,R).......= \\alpha^(r,R)");
  if (s.DO_PR) {
    put(" Integrate a^(p,R).......= \\alpha^(p,R)");
    put("OXI=" + rt::fmt_f(s.R_ORIGIN[0], 13, 7) + rt::fmt_f(s.R_ORIGIN[1], 13, 7) +
        rt::fmt_f(s.R_ORIGIN[2], 13, 7));
  }
  if (s.DO_RP) put(" Integrate a^(r,P).......= \\alpha^(r,P)");
  if (s.DO_PP) put(" Integrate a^(p,P).......= \\alpha^(p,P)");
  if (s.DO_RL) put(" Integrate k^(r,L).......= \\kappa^(r,L)");
  if (s.DO_PL) put(" Integrate k^(p,L).......= \\kappa^(p,L)");
  if (s.DO_LR) put(" Integrate k^(l,R).......= \\kappa^(l,R)");
  if (s.DO_LP) put(" Integrate k^(l,P).......= \\kappa^(l,P)");
  if (s.DO_KPRM) put(" Integrate k^\\prime......= \\kappa^\\prime");
  if (s.DO_FP) put(" Integrate fp............= f^\\prime");
  if (s.DO_AM) put(" Integrate a.............= a");
  if (s.nims()) put(" Calculate NIMS..........= " + rtrim(s.NIMS_POINTS));
  if (s.nies()) put(" Calculate NIES..........= " + rtrim(s.NIES_POINTS));
  put(s.IPRINT == 1 ? " print.................-v= nuclear contributions" : " print.................-v= final results");
  // The sign of NSEL tells selected from deselected orbitals, and the count is printed without it.
  // Zero stands for the full set.
  const data::MoList& l = s.MOLIST;
  if (l.NSEL > 0) orbital_lines(" selected MOs...........-q=", l.NSEL, l.MO_SEL);
  else if (l.NSEL < 0) orbital_lines(" deselected MOs........-q=", -l.NSEL, l.MO_SEL);
  else put(" full MOs list.........-q=" + i4(0));
  if (s.DO_AM || s.DO_NMR || s.nims()) {
    // NIMS tensors refer to the points of the list, so the -o origin is not shown here for them.
    if (!s.nims()) put(" R origin coordinates..-o=" + origin15(s.R_ORIGIN));
    if (const char* m = method_name(s.METH)) {
      std::string line = std::string(" CTOCD method..........-m= ") + m;
      if (s.METH == 1000)
        line += rt::fmt_f(VESPILO.params.GRLN_N, 13, 7) + rt::fmt_f(VESPILO.params.GRLN_Z, 13, 7);
      put(line);
      if (s.METH == 0)
        put(" J CO coordinates......-g=" + rt::fmt_f(s.CO_ORIGIN[0], 10, 4) + rt::fmt_f(s.CO_ORIGIN[1], 10, 4) +
            rt::fmt_f(s.CO_ORIGIN[2], 10, 4));
    }
    if (s.JCMP == 0) put(" CDT component.........-j= TOTAL");
    else if (s.JCMP == 1) put(" CDT component.........-j= PARA||ROT");
    else if (s.JCMP == 2) put(" CDT component.........-j= DIA||TRA");
  }
  if (s.DO_NMRS) {
    if (s.JCMP == 0) put(" CDT component.........-j= TOTAL");
    else if (s.JCMP == 1) put(" CDT component.........-j= Zeeman");
    else if (s.JCMP == 2) put(" CDT component.........-j= Spin-Orbit-Coupling");
  }
  if (s.DO_RL || s.DO_DIPOLE || s.DO_QUADRU || s.DO_ESP || s.DO_EFD)
    put(" R origin coordinates..-o=" + origin15(s.R_ORIGIN));
  put(" Molecular weight........=" + f13_5(s.MOLWT));
  put(" Radiation frequency.....=" + f13_5(s.FREQ));
}

// Ends the run with the given code: 0 from -h, 1 after unknown words. As it does not return, -h
// takes effect in the middle of the scan, and the arguments after it are not looked at.
void WESKAR_USAGE(const std::string& name, int code) {
  static const char* lines[] = {
      "Optional pameters - to change defaults type:",
      "-leb #ord : Lebedev order for spherical quadrature",
      "            available: 11,17,23,35,59,131",
      "-chb #num : points for Gauss-Chebyshev IIkind quad.",
      "-bck none||Bragg-Slater||BCP : atomic size adjustment",
      "-i rho : int electron/spin density",
      "-i dipole : int dipole moment density",
      "-i esp : int electrostatic potential density at -o",
      "-i efd : int electric field density at -o",
      "-i quadrupole : int electronic quadrupole moment",
      "-i NMR : int electron/spin current density",
      "-i NMRS: int spin current density with temperature",
      "-nmrp  : int only positive values of CDT/xi/sigma",
      "-nmrn  : int only negative values of CDT/xi/sigma",
      "-i alpha|rR|pR|rP|pP : integrate EDP density",
      "-edpp : int only positive values of EDP density",
      "-edpn : int only negative values of EDP density",
      "-i kappa|rL|pL|lR|lP|kprm : integrate MEMDP density",
      "-kp int only positive values of MEMDP density",
      "-kn int only negative values of MEMDP density",
      "-soglia define the cutoff for partial integration",
      "-i FP|AM",
      "-NIMS FILE : reads coordinates from FILE and computes",
      "             NIMS tensors at those points",
      "-NIES FILE : reads coordinates from FILE and computes",
      "             NIES tensors at those points",
      "-m CO|DZx|PZx|GRRO|GPRO|CSGT|BS|BCP|NUM (def CSGT)",
      "-g #GX #GY #GZ : J common origin in a.u. (def 0,0,0)",
      "-j TOT | ROT/PARA | TRA/DIA | ZEE | SOC |",
      "-temp Temperature in Kelvin",
      "-A #a : set GRRO/GPRO const, same for all nucs (DZ1)",
      "-GRLN_N GRLN_N variable",
      "-GRLN_Z GRLN_Z variable",
      "-q +-N O1 O2 ... ON : +add,-del MOs from the sum",
      "-qf FILE : reads +-N O1 O2 ...ON from FILE",
      "-o R origin",
      "-s SPG : symmetry point group in Schoenflies notation",
      "-p ABG : one of 6 possible pemutations xyz,yxz...zyx",
      "-v =0 print only totals; =1 nuclear contributions",
      "-vvs : verbose printing loading data",
      "-DM : using density matrices (default MOs)",
      "-h this help",
  };
  rt::lprint("usage: " + rtrim(name) + " [para-opz]            ");
  for (const char* l : lines) rt::lprint(pad(l, 54));
  rt::stop(code);
}

// Works in a fixed order: reset, scan, load, print, select. The handlers write to VESPILO as well
// as to s, so the whole line is scanned before carica() runs; -vvs, for one, governs the printing
// during the load.
void WESKAR_OPT(int argc, char** argv, WeskarSettings& s) {
  s = WeskarSettings{};
  // GRCO lives in VESPILO, so resetting s does not reach it.
  VESPILO.params.GRCO = 0.0;
  // With argc 0 or a null argv[0] the usage line shows an empty program name.
  const std::string prog = argc > 0 && argv[0] ? argv[0] : "";
  // Index of the last argument. Without arguments n is 0, the loop is skipped and the defaults
  // hold.
  const int n = argc - 1;
  const std::vector<Option> table = option_table(prog, s);
  Scan scan(n, argv);
  // Unknown words are counted rather than fatal, so one run can list several of them before the
  // usage text.
  int errors = 0;
  while (scan.pos <= n) {
    bool matched = false;
    for (const Option& o : table)
      if (scan.pos <= n && scan.current() == o.word && o.act(scan)) matched = true;
    if (!matched) {
      // When a handler has refused its value, pos already stands on that value: for "-bck foo" the
      // message names foo, not -bck.
      rt::lprint("unknown parameter: " + pad(scan.current(), 50));
      ++errors;
    }
    ++scan.pos;
  }
  if (errors > 0) WESKAR_USAGE(prog, 1);

  data::carica();
  s.FREQ = VESPILO.origins.FREQ;
  s.MOLWT = molecular_weight();
  settings_block(s);
  // Has to follow carica(), since it works with the loaded number of orbitals.
  data::apply_orbital_selection(s.MOLIST, VESPILO.counts.NMOTOT, VESPILO.mos.SEL, "WESKAR_OPT: ");
  // A_MODE tells setGxROconst how -A was given: 0 absent, 1 bare, 2 with a value, which waits in
  // GRCO.
  if (s.METH == 10 || s.METH == 100) {
    put(s.METH == 10 ? " Set alphas for..........= GRRO" : " Set betas for...........= GPRO");
    setGxROconst(s.A_MODE, s.METH);
  }
}

}  // namespace karvo::weskar
