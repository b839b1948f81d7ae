// PRASKE's command line: one table of option words, tested in order against
// the word in hand within one pass (analysis/data/optscan.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/optscan.h"
#include "analysis/data/vespilo.h"
#include "programs/praske/praske.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::praske {

namespace {

using data::OptScan;
using data::VESPILO;

// Upper limit on the words after the program name that PRASKE_OPT hands to the scanner.
constexpr int kMaxArgs = 50;

// Fills with blanks on the right up to w characters; a longer string comes back whole, not cut.
std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// Reads the third number of -x, -y or -z. Only an exact 0 is refused; a negative step is passed
// on.
double step(OptScan& c, const char* opt) {
  const double h = c.real(opt);
  if (h == 0.0) c.fail(std::string("option ") + opt + ": the exploration step must not be 0");
  return h;
}

// Each entry pairs an option word with an action that reads that option's arguments from the
// scanner and stores them. The actions hold s by reference, so the table must not outlive the
// settings.
std::vector<data::OptEntry> option_table(char** argv, PraskeSettings& s) {
  // Turns an action without a result into one that returns true, meaning the option was accepted.
  auto on = [](auto f) { return [f](OptScan& sc) { f(sc); return true; }; };
  // Builds the action for a switch that selects another field. It also sets DIAG to 2, so order
  // matters: "-FRZD -sym" ends with DIAG 1, "-sym -FRZD" with DIAG 2.
  auto field = [&s, on](bool PraskeSettings::*flag) {
    return on([&s, flag](OptScan&) {
      s.*flag = true;
      s.DIAG = 2;
    });
  };
  return {
      {"-EPS_RANK", on([&s](OptScan& c) { s.EPSI_RANK = std::fabs(c.real("-EPS_RANK")); })},
      {"-EPS_GAU", on([&s](OptScan& c) { s.EPSI_GAU = std::fabs(c.real("-EPS_GAU")); })},
      {"-x", on([&s](OptScan& c) {
         // Separate statements keep the reads in command-line order: start, end, step. "-x -2 2
         // 0.4" gives X_ini -2, X_fin 2 and X_step 0.4, replacing the default box on this axis
         // only.
         s.X_ini = c.real("-x");
         s.X_fin = c.real("-x");
         s.X_step = step(c, "-x");
       })},
      {"-y", on([&s](OptScan& c) {
         s.Y_ini = c.real("-y");
         s.Y_fin = c.real("-y");
         s.Y_step = step(c, "-y");
       })},
      {"-z", on([&s](OptScan& c) {
         s.Z_ini = c.real("-z");
         s.Z_fin = c.real("-z");
         s.Z_step = step(c, "-z");
       })},
      {"-eps", on([&s](OptScan& c) { s.EPS = c.real("-eps"); })},
      {"-itm", on([&s](OptScan& c) { s.ITMAX = c.integer("-itm"); })},
      {"-pgm", on([&s](OptScan& c) {
         // Stored before the check; 1 is the smallest value accepted, so both 0 and negative
         // counts are refused.
         s.NPMAX = c.integer("-pgm");
         if (s.NPMAX < 1) c.fail("option -pgm: the most points kept must be at least 1");
       })},
      {"-drd", on([&s](OptScan& c) { s.DMIN = c.real("-drd"); })},
      {"-crc", on([&s](OptScan& c) { s.CROSS = c.real("-crc"); })},
      {"-rgp", on([&s](OptScan& c) { s.BALL = c.real("-rgp"); })},
      {"-SCG", on([&s](OptScan& c) {
         // Shares GRAPH_MODE and GRAPH_DIST with -MG, so when both are given the later one decides
         // the graph and the distance.
         s.GRAPH_MODE = 1;
         s.GRAPH_DIST = c.real("-SCG");
       })},
      {"-MG", on([&s](OptScan& c) {
         s.GRAPH_MODE = 2;
         s.GRAPH_DIST = c.real("-MG");
       })},
      {"-o", on([&s](OptScan& c) { s.GRAPHIC_NAME = c.name("-o"); })},
      {"-smm", on([&s](OptScan& c) { s.MODEL_SCALE = c.real("-smm"); })},
      {"-v", on([&s](OptScan& c) {
         const std::string w = c.item("-v");
         // Any other word is consumed and leaves PRINT_LEVEL as it was.
         if (w == "autoval") s.PRINT_LEVEL = 1;
         else if (w == "verbose") s.PRINT_LEVEL = 2;
       })},
      {"-q", on([&s](OptScan& c) { s.MO = data::opt_mo_list(c, "-q", MO_LIST_CAPACITY, "opzione -q troppi orb_mol_occ max"); })},
      {"-qf", on([&s](OptScan& c) {
         // Fills the same list as -q; the two do not add up, and the later one replaces the
         // earlier.
         s.MO = data::read_mo_list_file(c.name("-qf"), MO_LIST_CAPACITY, "PRASKE: ", "opzione -qf troppi orb_mol_occ max");
       })},
      {"-B", on([&s](OptScan& c) {
         // Writes the same vector as -E, so a run has one external field: with both options, the
         // three numbers given last remain.
         for (double& v : s.FIELD_VEC) v = c.real("-B");
       })},
      {"-E", on([&s](OptScan& c) {
         for (double& v : s.FIELD_VEC) v = c.real("-E");
       })},
      {"-m", [&s](OptScan& c) {
         // The one action not wrapped in on, because it can return false. The default method is
         // overwritten first, so after an unknown name METH holds kUnknownMethod and not the
         // earlier choice.
         s.METH = data::kUnknownMethod;
         s.METH = data::opt_method_of(c.word("-m", 5));
         return s.METH != data::kUnknownMethod;
       }},
      {"-O", on([&s](OptScan& c) {
         for (double& v : s.ORIGIN) v = c.real("-O");
       })},
      {"-GRLN_N", on([](OptScan& c) { VESPILO.params.GRLN_N = c.real("-GRLN_N"); })},
      {"-GRLN_Z", on([](OptScan& c) { VESPILO.params.GRLN_Z = c.real("-GRLN_Z"); })},
      {"-A", on([](OptScan& c) { VESPILO.params.GRCO = c.real("-A"); })},
      {"-vvs", on([](OptScan&) { VESPILO.switches.VERBOSE = true; })},
      {"-DM", on([](OptScan&) { VESPILO.switches.USE_DM = true; })},
      {"-RO11", on([&s](OptScan&) { s.RO11 = true; })},
      {"-SRHO", field(&PraskeSettings::SRHO)},
      {"-FRZD", field(&PraskeSettings::FRZD)},
      {"-JEP", field(&PraskeSettings::JEP)},
      {"-JB", field(&PraskeSettings::JB)},
      {"-j", on([&s](OptScan& c) {
         // The word is compared at a fixed width of five, hence the trailing blanks in the
         // literals: "-j DIA" is matched as "DIA  " and sets JCMP to 2. An unlisted word leaves
         // JCMP unchanged.
         const std::string w = c.word("-j", 5);
         if (w == "TOT  ") s.JCMP = 0;
         else if (w == "ROT  " || w == "PARA ") s.JCMP = 1;
         else if (w == "TRA  " || w == "DIA  ") s.JCMP = 2;
         else if (w == "SYM  ") s.JCMP = 3;
         else if (w == "ASY  ") s.JCMP = 4;
       })},
      {"-LAPL", field(&PraskeSettings::LAPL)},
      {"-sym", on([&s](OptScan&) { s.DIAG = 1; })},
      {"-asym", on([&s](OptScan&) { s.DIAG = 2; })},
      {"-bckt", on([&s](OptScan&) { s.BACKTRACK = true; })},
      {"-Halley", on([&s](OptScan&) { s.HALLEY = true; })},
      {"-h", on([argv](OptScan&) { PRASKE_USAGE(argv[0], 0); })},
  };
}

}  // namespace

// Reached with code 0 from the -h action, in the middle of the option walk, and with code 1 from
// PRASKE_OPT once the walk has counted errors. It does not return.
void PRASKE_USAGE(const char* name, int code) {
  static const char* lines[] = {
      "-x X_ini X_fin X_step",
      "-y Y_ini Y_fin Y_step",
      "-z Z_ini Z_fin Z_step",
      "-eps #r criterio converg Newton-Raphson",
      "-EPS_RANK EPSI_RANK",
      "-EPS_GAU  EPSI_GAU",
      "-itm #i num max iterazioni Newton-Raphson",
      "-pgm #i max num punti in GS",
      "-drd #r distanza min tra punti singolari",
      "-crc #r dimensione croce per saddle",
      "-rgp #r raggio palle per centri",
      "-SCG #r distanza sella-traj x Saddle Connection Graph",
      "-MG #r distanza sella-traj x Mol. Graph RO/FRZD/JEP",
      "-o #s file grafico (aggiunge .3d), def=GS",
      "-smm #r scala modello molecolare (=1 raggi coov)",
      "-v #s tipo stampe #s: autoval, verbose",
      "-q +-N O1 O2 ... ON: +considera, -toglie dalla somma",
      "-qf #file legge +-N O1 O2 ...ON da file",
      "-B #r #r #r external magnetic field components",
      "-E #r #r #r external electric field components",
      "-j TOT | ROT/PARA | TRA/DIA | SYM | ASY",
      "-m #s CTOCD method: NN|CSGT|...|DZ1|...|GRLN|",
      "-O #r #r #r origin for CO and R",
      "-A #r GRCO variabile globale di VESPILO",
      "-GRLN_N #r variable",
      "-GRLN_Z #r variable",
      "-vvs attiva stampe vespilo",
      "-DM using density matrices (default MOs)",
      "-RO11 B METH O second-order correction 11-term to RHO",
      "-FRZD METH O force density",
      "-SRHO Spin Density Q(r)",
      "-JB J^B current density vector for B",
      "-JEP J^dE/dt current density vector for E",
      "-LAPL LAPLACIAN OF RHO",
      "-sym  metodo diagonalizzazione G-H per mat simmetriche",
      "-asym metodo diagonalizzazione per mat non-simmetriche",
      "-bckt attiva il back tracing",
      "-Halley attiva il metodo di Halley",
      "-h questo help",
  };
  // A null name is printed as an empty one.
  rt::lprint("uso: ", std::string(data::opt_rtrim(name ? name : "")), " [parametri opz]");
  // Lines are padded to 54 columns except the -bckt one, which is printed at its own length. The
  // string_view makes this a comparison of text; comparing the pointers would not be reliable.
  for (const char* l : lines) rt::lprint(std::string_view(l) == "-bckt attiva il back tracing" ? l : pad(l, 54));
  rt::stop(code);
}

void PRASKE_OPT(int argc, char** argv, PraskeSettings& s) {
  // Starts from the defaults, so nothing set in s before the call survives.
  s = PraskeSettings{};
  // Must come after the reset, which would clear the box, and before the walk, so that -x, -y and
  // -z can override it. The atoms have to be loaded by then.
  data::opt_atom_box({&s.X_ini, &s.Y_ini, &s.Z_ini}, {&s.X_fin, &s.Y_fin, &s.Z_fin});
  // Words beyond the fiftieth are not scanned; arguments of options count towards the limit as
  // well.
  const int n = std::min(argc - 1, kMaxArgs);
  OptScan scan(n, argv, "PRASKE: ");
  const int errors = data::opt_walk(option_table(argv, s), scan, "parametro sconosciuto: ");
  // Tested once the walk is over, so a single usage text follows however many errors were counted.
  if (errors > 0) PRASKE_USAGE(argv[0], 1);
}

}  // namespace karvo::praske
