// DUNVEX's command line: one table of option words, tested in order against
// the word in hand within one pass (analysis/data/optscan.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/data/optscan.h"
#include "analysis/data/vespilo.h"
#include "programs/dunvex/dunvex.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::dunvex {

namespace {

using data::OptScan;
using data::VESPILO;

// The most words after the program name that are handed to the scan; DUNVEX_OPT cuts argc - 1 down
// to this.
constexpr int kMaxArgs = 50;

std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// Takes the two ends in either order: "-x 5 -5" reads lo = 5 and hi = -5, then swaps them to -5
// and 5. Equal ends are kept as they are.
void range(OptScan& c, const char* opt, double& lo, double& hi) {
  lo = c.real(opt);
  hi = c.real(opt);
  if (hi < lo) std::swap(lo, hi);
}

// The sign is dropped, so "-hz -0.5" gives 0.5. Zero is refused after fabs, which also catches
// "-0.0".
double step(OptScan& c, const char* opt) {
  const double h = std::fabs(c.real(opt));
  if (h == 0.0) c.fail(std::string("option ") + opt + ": the exploration step must not be 0");
  return h;
}

// Three values divided by their length.
void unit_vector(OptScan& c, const char* opt, std::array<double, 3>& v) {
  // All three values are read and checked before v is touched, so a refused vector leaves the old
  // one in place.
  double b[3];
  for (double& x : b) x = c.real(opt);
  // For 3 0 -4 the length is 5 and the result 0.6 0 -0.8. Writing the test as !(len > 0) refuses a
  // NaN length as well as zero, and isfinite refuses one that overflowed.
  const double len = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (!(len > 0.0) || !std::isfinite(len)) c.fail(std::string("option ") + opt + ": the vector must not be zero");
  for (int k = 0; k < 3; ++k) v[k] = b[k] / len;
}

// The handlers hold s by reference, so the table must not outlive the settings it was built for.
// Options that share a field overwrite each other in command-line order: "-stepB 0.3 -hz -0.5"
// ends with ZSTP = 0.5, and -ftp, -spin, -nj2 and -nj4 all write CURRENT_KIND. The handlers of
// -GRLN_N, -GRLN_Z, -A, -vvs and -2D write to the shared VESPILO data instead, which the reset of
// s in DUNVEX_OPT does not undo.
std::vector<data::OptEntry> option_table(char** argv, DunvexSettings& s) {
  // Wraps a handler without a result into one that reports the option as taken; -m does without it
  // because it can decline its word.
  auto on = [](auto f) { return [f](OptScan& sc) { f(sc); return true; }; };
  return {
      {"-EPS_RANK", on([&s](OptScan& c) { s.EPSI_RANK = std::fabs(c.real("-EPS_RANK")); })},
      {"-EPS_GAU", on([&s](OptScan& c) { s.EPSI_GAU = std::fabs(c.real("-EPS_GAU")); })},
      {"-x", on([&s](OptScan& c) { range(c, "-x", s.XMIN, s.XMAX); })},
      {"-y", on([&s](OptScan& c) { range(c, "-y", s.YMIN, s.YMAX); })},
      {"-z", on([&s](OptScan& c) { range(c, "-z", s.ZMIN, s.ZMAX); })},
      {"-hx", on([&s](OptScan& c) { s.XSTP = step(c, "-hx"); })},
      {"-hy", on([&s](OptScan& c) { s.YSTP = step(c, "-hy"); })},
      {"-hz", on([&s](OptScan& c) { s.ZSTP = step(c, "-hz"); })},
      {"-stepB", on([&s](OptScan& c) { s.ZSTP = step(c, "-stepB"); })},
      {"-eps", on([&s](OptScan& c) { s.EPSI = c.real("-eps"); })},
      {"-ftp", on([&s](OptScan&) { s.CURRENT_KIND = -1; })},
      {"-spin", on([&s](OptScan& c) {
         // Tested before the axis is read, so a restricted wave function stops here whatever
         // values follow. VESPILO must therefore be loaded before the options are parsed.
         if (!VESPILO.counts.UNR) {
           rt::lprint("spin CD not possible, not unrestricted wfx");
           rt::stop(1);
         }
         // The quantization axis is kept in BFIELD, the field that -B sets too, so the later of
         // the two options decides it.
         s.CURRENT_KIND = -2;
         unit_vector(c, "-spin", s.BFIELD);
       })},
      {"-nj2", on([&s](OptScan&) { s.CURRENT_KIND = 2; })},
      {"-nj4", on([&s](OptScan&) { s.CURRENT_KIND = 4; })},
      {"-itm", on([&s](OptScan& c) { s.ITMAX = c.integer("-itm"); })},
      {"-pgm", on([&s](OptScan& c) {
         // Zero or a negative count is refused here; the bound itself, 1, is accepted.
         s.SPMAX = c.integer("-pgm");
         if (s.SPMAX < 1) c.fail("option -pgm: the most points kept must be at least 1");
       })},
      {"-drd", on([&s](OptScan& c) { s.DMIN = c.real("-drd"); })},
      {"-lgs", on([&s](OptScan& c) { s.LGS_LIST = c.name("-lgs"); })},
      {"-sgs", on([&s](OptScan& c) { s.SGS_NAME = c.name("-sgs"); })},
      {"-crc", on([&s](OptScan& c) { s.CROSS = c.real("-crc"); })},
      {"-rgp", on([&s](OptScan& c) { s.BALL = c.real("-rgp"); })},
      {"-j", on([&s](OptScan& c) {
         // The word comes back blank-filled to five characters, hence the padded literals. A word
         // that matches none of them leaves JCMP as it was: "-j DIA -j SYM" still gives 2.
         const std::string w = c.word("-j", 5);
         if (w == "TOT  ") s.JCMP = 0;
         else if (w == "ROT  " || w == "PARA ") s.JCMP = 1;
         else if (w == "TRA  " || w == "DIA  ") s.JCMP = 2;
       })},
      {"-m", [&s](OptScan& c) {
         // METH is stored before the test, so after an unknown word it holds kUnknownMethod and
         // the false result tells the walk about it.
         s.METH = data::opt_method_of(c.word("-m", 5));
         return s.METH != data::kUnknownMethod;
       }},
      {"-GRLN_N", on([](OptScan& c) { VESPILO.params.GRLN_N = c.real("-GRLN_N"); })},
      {"-GRLN_Z", on([](OptScan& c) { VESPILO.params.GRLN_Z = c.real("-GRLN_Z"); })},
      {"-A", on([](OptScan& c) { VESPILO.params.GRCO = c.real("-A"); })},
      {"-vvs", on([](OptScan&) { VESPILO.switches.VERBOSE = true; })},
      {"-g", on([&s](OptScan& c) {
         for (double& v : s.GAUGE_ORIGIN) v = c.real("-g");
       })},
      {"-B", on([&s](OptScan& c) { unit_vector(c, "-B", s.BFIELD); })},
      {"-por", on([&s](OptScan& c) {
         // The option both switches the saddle-connection graph on and sets its distance; POR_DIST
         // alone has no effect on POR.
         s.POR = 1;
         s.POR_DIST = c.real("-por");
       })},
      {"-o", on([&s](OptScan& c) { s.GRAPHIC_NAME = c.name("-o"); })},
      {"-f", on([&s](OptScan& c) { s.FAT = c.real("-f"); })},
      {"-v", on([&s](OptScan& c) { s.PRINT_LEVEL = c.integer("-v"); })},
      {"-2D", on([](OptScan&) { VESPILO.params.DUE_D = true; })},
      {"-q", on([&s](OptScan& c) { s.MO = data::opt_mo_list(c, "-q", MO_LIST_CAPACITY, data::MO_LIST_TOO_MANY); })},
      {"-qf", on([&s](OptScan& c) {
         s.MO = data::read_mo_list_file(c.name("-qf"), MO_LIST_CAPACITY, "DUNVEX: ", data::MO_LIST_TOO_MANY);
       })},
      {"-h", on([argv](OptScan&) { DUNVEX_USAGE(argv[0], 0); })},
  };
}

// Must run after the walk, once -q or -qf has filled the list. NSEL = 0 means that no selection
// was made.
void mo_line(const DunvexSettings& s) {
  if (s.MO.NSEL == 0) {
    rt::fput("(A)", "| sum over MO_OCC = full");
    return;
  }
  std::string line = "| sum over MO_OCC =" + rt::fmt_i(s.MO.NSEL, 4);
  for (std::size_t k = 0; k < s.MO.MO_SEL.size(); ++k) {
    // A row holds 16 numbers. At k = 16 the full row is written and a new one begun with 19
    // blanks, the width of the heading up to its equals sign, so a 17th number stands alone on the
    // second row.
    if (k > 0 && k % 16 == 0) {
      rt::fput("(A)", line);
      line = std::string(19, ' ');
    }
    line += rt::fmt_i(s.MO.MO_SEL[k], 3);
  }
  // Writes the last row, which the loop leaves pending even when it is exactly full.
  rt::fput("(A)", line);
}

}  // namespace

// Does not return: code is the exit status, 0 when help was asked for and 1 after unknown words. A
// null name is printed as an empty one.
void DUNVEX_USAGE(const char* name, int code) {
  static const char* lines[] = {
      "-o STRING graphic file name, do not add .3d",
      "-f FAT molecular model scale factor",
      "-ftp strong B current density",
      "-spin QA spin current density for Quantization Axis",
      "-g GX GY GZ gauge origin (a.u.)",
      "-B BX BY BZ magnetic field components",
      "-j TOT | ROT/PARA | TRA/DIA",
      "-m CO|DZx|PZx|GRRO|GPRO|GRLN|CSGT|BS|BCP",
      "-A GRRO/GPRO variable",
      "-GRLN_N GRLN_N variable",
      "-GRLN_Z GRLN_Z variable",
      "-q +-N O1 O2 ... ON: +add,-del MOs from the sum",
      "-qf file reads +-N O1 O2 ...ON from file",
      "-vvs attiva stampe vespilo",
      "-h this help",
      "-2D set J parallel to B to zero (pseudo-SG)",
      "-x XMIN XMAX  window size along x (au)",
      "-y YMIN YMAX  window size along y (au)",
      "-z ZMIN ZMAX  window size along z (au)",
      "-hx XSTP  exploration step for x  (au)",
      "-hy YSTP  exploration step for y  (au",
      "-hz ZSTP  exploration step for z  (au)",
      "-stepB VAL updates ZSTP along B direction",
      "-eps EPSI Newton-Raphson minimum criterion",
      "-EPS_RANK EPSI_RANK",
      "-EPS_GAU  EPSI_GAU",
      "-nj2 Jacobian of the current numerical 2-pnt formula",
      "-nj4 Jacobian of the current numerical 4-pnt formula",
      "-itm ITMAX Newton-Raphson max iterations",
      "-pgm SPMAX Stagnation Graphic max points",
      "-drd DMIN minimum distance among singulatities",
      "-sgs STRING stagnation graph saving file (XX=nosave)",
      "-lgs S1-S2-...Sn: stag-graph reading files (XX=noread)",
      "-crc S size saddle crosses (S<0 dots)",
      "-rgp R dots-radius for centers (and saddles)",
      "-por D saddle connection graph d=SP-trajectory dist.",
      "-v set verbose printing to 0(min), 1(SG-point), 2(max)",
  };
  rt::lprint("usage: ", std::string(data::opt_rtrim(name ? name : "")), " [parameters]");
  for (const char* l : lines) rt::lprint(pad(l, 54));
  rt::stop(code);
}

// The order matters: the defaults are restored, the box is taken from the loaded atoms, and then
// the options overwrite what they name. With the box set after the walk, -x, -y and -z would be
// lost.
void DUNVEX_OPT(int argc, char** argv, DunvexSettings& s) {
  s = DunvexSettings{};
  data::opt_atom_box({&s.XMIN, &s.YMIN, &s.ZMIN}, {&s.XMAX, &s.YMAX, &s.ZMAX});
  const int n = std::min(argc - 1, kMaxArgs);
  OptScan scan(n, argv, "DUNVEX: ");
  // The walk counts unknown words instead of stopping at the first, so "-foo -bar" reports both
  // before the usage text is printed once.
  const int errors = data::opt_walk(option_table(argv, s), scan, "unkown parameter: ");
  if (errors > 0) DUNVEX_USAGE(argv[0], 1);
  mo_line(s);
}

}  // namespace karvo::dunvex
