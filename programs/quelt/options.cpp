// The command line of the J-map program.  The scan and its walk are the
// bond current strength program's; this table is its own: that program's
// words less -CA and -conto, -nj2 and -nj4 passing over one argument, its
// defaults, its settings block and usage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/data/molist.h"
#include "analysis/data/optscan.h"
#include "analysis/data/vespilo.h"
#include "programs/quelt/settings.h"
#include "programs/zorvik/optscan.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::quelt {

namespace {

using data::OptScan;
using zorvik::ScanOption;

// Upper limit on the arguments scanned; words beyond it are not looked at.
constexpr int kMaxArgs = 100;
// Opens the messages of fail and is also handed to the scanner and to the orbital list reader.
const char* const kPrefix = "OPZ_QUELT: ";

// Writes the text exactly as given plus a newline, which is why the literals passed here carry
// their own leading blank.
void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Fills up to width w but never cuts, so a longer file name simply widens its line.
std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Ends the run with code 1; option handlers can call it in mid-check without a return after it.
[[noreturn]] void fail(const std::string& what) {
  rt::lprint(kPrefix + what);
  rt::stop(1);
}

// Builds the table of words and handlers. The handlers hold s by reference and write to it only
// when the walk calls them, so s must outlive the table. A handler that reads several values takes
// them from the scan one after another, so the order of its statements is the order on the command
// line.
std::vector<ScanOption> option_table(char** argv, double bohr, int capacity, QueltSettings& s) {
  using data::VESPILO;
  // Wraps a handler that returns nothing into one that reports success; only -m needs to report a
  // refusal itself.
  auto on = [](auto f) { return [f](OptScan& sc) { f(sc); return true; }; };
  std::vector<ScanOption> t = {
      {"-vvs", on([](OptScan&) { VESPILO.switches.VERBOSE = true; })},
      {"-nj2", on([&s](OptScan& c) {
         c.value("-nj2");
         s.NUM_JAC_POINTS = 2;
       })},
      {"-nj4", on([&s](OptScan& c) {
         c.value("-nj4");
         s.NUM_JAC_POINTS = 4;
       })},
      {"-EPS_RANK", on([&s](OptScan& c) { s.EPS_RANK = std::fabs(c.real("-EPS_RANK")); })},
      {"-EPS_GAU", on([&s](OptScan& c) { s.EPS_GAU = std::fabs(c.real("-EPS_GAU")); })},
      {"-GS", on([&s](OptScan& c) {
         s.GS_SEARCH = true;
         // Three values follow the word: box factor, draw switch, edge width. Swapping these lines
         // would change which value goes where.
         s.GS_BOX_FACTOR = std::fabs(c.real("-GS"));
         s.GS_DRAW_BOX = c.integer("-GS");
         s.GS_EDGE_WIDTH = std::fabs(c.real("-GS"));
       })},
      {"-igs", on([&s](OptScan& c) { s.GS_MAX_ITER = std::abs(c.integer("-igs")); })},
      {"-vgs", on([&s](OptScan& c) { s.GS_PRINT = std::abs(c.integer("-vgs")); })},
      {"-pgs", on([&s](OptScan& c) {
         s.GS_MAX_POINTS = std::abs(c.integer("-pgs"));
         // The sign has already been dropped, so zero is the one value left to refuse here.
         if (s.GS_MAX_POINTS == 0) fail("option -pgs: the number of stagnation points must not be 0");
       })},
      {"-dgs", on([&s](OptScan& c) { s.GS_MIN_DIST = std::fabs(c.real("-dgs")); })},
      {"-egs", on([&s](OptScan& c) { s.GS_CONV = std::fabs(c.real("-egs")); })},
      {"-rgs", on([&s](OptScan& c) { s.GS_MARK_RADIUS = std::fabs(c.real("-rgs")); })},
      {"-o", on([&s](OptScan& c) { s.GRAPHIC_NAME = c.name("-o"); })},
      {"-p", on([&s](OptScan& c) {
         s.STEP = std::fabs(c.real("-p"));
         if (s.STEP == 0.0) fail("option -p: the search step must not be 0");
       })},
      {"-x", on([&s](OptScan& c) {
         // The width loses its sign, while the shift keeps it and can move either way.
         s.X_WIDTH = std::fabs(c.real("-x"));
         s.X_SHIFT = c.real("-x");
       })},
      {"-y", on([&s](OptScan& c) {
         s.Y_WIDTH = std::fabs(c.real("-y"));
         s.Y_SHIFT = c.real("-y");
       })},
      {"-d", on([&s, bohr](OptScan& c) { s.PAIR_DMIN = std::fabs(c.real("-d")) / bohr; })},
      {"-D", on([&s, bohr](OptScan& c) { s.PAIR_DMAX = std::fabs(c.real("-D")) / bohr; })},
      {"-e", on([&s](OptScan& c) { s.LEVEL_TOL = std::fabs(c.real("-e")); })},
      {"-emm", on([&s](OptScan& c) { s.EMM = std::fabs(c.real("-emm")); })},
      {"-f", on([&s](OptScan& c) { s.MODEL_SCALE = std::fabs(c.real("-f")); })},
      {"-g", on([&s](OptScan& c) {
         for (double& g : s.GAUGE_ORIGIN) g = c.real("-g");
       })},
      {"-B", on([&s](OptScan& c) {
         double b[3];
         for (double& x : b) x = c.real("-B");
         const double len = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
         // Written as a negated comparison so that a NaN length is refused too; isfinite catches
         // components whose squares overflow.
         if (!(len > 0.0) || !std::isfinite(len)) fail("option -B: the field vector must not be zero");
         // Only the direction is kept: 0 3 4 has length 5 and is stored as 0, 0.6, 0.8.
         for (int k = 0; k < 3; ++k) s.B_DIR[k] = b[k] / len;
       })},
      {"-j", on([&s](OptScan& c) {
         // The word is compared at a width of five, so the blanks inside the literals are part of
         // the match. ROT and PARA share one code, as do TRA and DIA.
         const std::string w = c.word("-j", 5);
         if (w == "TOT  ") s.JCMP = 0;
         else if (w == "ROT  " || w == "PARA ") s.JCMP = 1;
         else if (w == "TRA  " || w == "DIA  ") s.JCMP = 2;
         else if (w == "SYM  ") s.JCMP = 3;
         else if (w == "ASY  ") s.JCMP = 4;
       })},
      {"-m", [&s](OptScan& c) {
         const int m = data::opt_method_of(c.word("-m", 5));
         // Returning false tells the walk that the word was not accepted, and METH keeps its
         // earlier value.
         if (m == data::kUnknownMethod) return false;
         s.METH = m;
         return true;
       }},
      {"-GRLN_N", on([](OptScan& c) { VESPILO.params.GRLN_N = c.real("-GRLN_N"); })},
      {"-GRLN_Z", on([](OptScan& c) { VESPILO.params.GRLN_Z = c.real("-GRLN_Z"); })},
      {"-A", on([](OptScan& c) { VESPILO.params.GRCO = c.real("-A"); })},
      {"-a", on([&s](OptScan& c) {
         s.ATOM_PLANES = true;
         s.ATOM_INDEX = c.integer("-a");
       })},
      {"-b", on([&s](OptScan&) { s.ALL_ITEMS = true; })},
      {"-v", on([&s](OptScan&) { s.GREEN_CONTRIBUTIONS = true; })},
      {"-GCE", on([&s](OptScan& c) { s.GCE_NAME = c.name("-GCE"); })},
      {"-V", on([&s](OptScan& c) { s.VERBOSE_POINTS = c.integer("-V"); })},
      {"-P", on([&s](OptScan& c) {
         s.P_MARKS = true;
         s.P_SCALE = std::fabs(c.real("-P"));
       })},
      {"-C", on([&s](OptScan& c) {
         s.FRAME = true;
         s.FRAME_WIDTH = std::fabs(c.real("-C"));
       })},
      {"-l", on([&s](OptScan& c) {
         const int n = c.integer("-l");
         // Below 1 gives 0 and a single level is raised to 2; otherwise the number stands: -3
         // becomes 0, 1 becomes 2, 7 stays 7.
         s.LEVELS = n < 1 ? 0 : n == 1 ? 2 : n;
       })},
      {"-q", on([&s, capacity](OptScan& c) {
         data::MoList list = data::opt_mo_list(c, "-q", capacity);
         // The sign carries meaning in settings_block: positive sums only the listed orbitals,
         // negative leaves them out, zero takes the complete sum.
         s.MO_COUNT = list.NSEL;
         s.MO_LIST = std::move(list.MO_SEL);
       })},
      {"-qf", on([&s, capacity](OptScan& c) {
         data::MoList list = data::read_mo_list_file(c.name("-qf"), capacity, kPrefix);
         s.MO_COUNT = list.NSEL;
         s.MO_LIST = std::move(list.MO_SEL);
       })},
      {"-I", on([&s](OptScan& c) {
         s.WHOLE_PLANE = true;
         // Shares FRAME_WIDTH with -C, so the later of the two words decides it; here the sign is
         // kept.
         s.FRAME_WIDTH = c.real("-I");
       })},
      {"-CS0", on([&s](OptScan& c) { s.CS0 = c.real("-CS0"); })},
      {"-nocd", on([&s](OptScan&) { s.CONTOUR_DRAW = false; })},
  };
  // Adds one entry per word, each raising the same switch sw and storing its own code in KVAR.
  // Words and codes are paired by position, so kvar needs at least as many elements as words. KVAR
  // is shared by the four families, and the last such word read decides its value.
  auto family = [&t, &s, on](std::initializer_list<const char*> words, bool QueltSettings::*sw,
                             std::initializer_list<int> kvar) {
    auto k = kvar.begin();
    for (const char* w : words) {
      const int code = *k++;
      t.push_back({w, on([&s, sw, code](OptScan&) {
                     s.*sw = true;
                     s.KVAR = code;
                   })});
    }
  };
  // Matching words carry opposite signs: -VART stores 1 and -SIGT stores -1, -VARTS stores 3 and
  // -SIGTS stores -3.
  family({"-ACID", "-VART", "-SIGT", "-PVART", "-VARTS", "-SIGTS", "-VARTA", "-SIGTA", "-M12T", "-M30T"},
         &QueltSettings::CDT_VARIANCE, {0, 1, -1, 2, 3, -3, 4, -4, 5, 6});
  family({"-TRT", "-DETT", "-T^2"}, &QueltSettings::CDT_SCALAR, {1, 2, 3});
  family({"-AVT", "-VARV", "-SIGV", "-PVARV", "-VARVS", "-SIGVS", "-VARVA", "-SIGVA", "-M12V", "-M30V"},
         &QueltSettings::VT_VARIANCE, {0, 1, -1, 2, 3, -3, 4, -4, 5, 6});
  family({"-TRV", "-DETV", "-V^2"}, &QueltSettings::VT_SCALAR, {1, 2, 3});
  // Adds a word that sets the mode and reads nvalues reals into the first slots of FICS_PARAMS;
  // later slots keep what they held. The lambda stores w as a bare pointer, which holds because
  // the callers pass string literals.
  auto fics = [&t, &s, on](const char* w, int mode, int nvalues) {
    t.push_back({w, on([&s, w, mode, nvalues](OptScan& c) {
                   s.FICS_MODE = mode;
                   for (int k = 0; k < nvalues; ++k) s.FICS_PARAMS[k] = c.real(w);
                 })});
  };
  fics("-FICS1", 1, 3);
  fics("-FICS2", 2, 3);
  fics("-FICSN", -1, 5);
  fics("-FICSE", -2, 5);
  // Help that was asked for ends with code 0, whereas rejected options reach the same text with
  // code 1.
  t.push_back({"-h", on([argv](OptScan&) { USO_QUELT(argv, 0); })});
  return t;
}

std::string f10(double v) { return rt::fmt_f(v, 10, 4); }
std::string e10(double v) { return rt::fmt_e(v, 10, 4); }
std::string f10x3(const std::array<double, 3>& v) { return f10(v[0]) + f10(v[1]) + f10(v[2]); }

// Prints the settings after the walk has finished, so it shows the final values and not
// intermediate ones.
void settings_block(const QueltSettings& s) {
  using data::VESPILO;
  const std::string dashes(54, '-');
  rt::lprint(dashes);
  put(" graphic file name    -o=" + pad(s.GRAPHIC_NAME, 50));
  put(" momo scale factor    -f=" + f10(s.MODEL_SCALE));
  put(" magnetic field compo -B=" + f10x3(s.B_DIR));
  switch (s.JCMP) {
    case 0: rt::lprint("current density      -j=TOTAL"); break;
    case 1: rt::lprint("current density      -j=ROT/PARA"); break;
    case 2: rt::lprint("current density      -j=TRA/DIA"); break;
    default:
      rt::lprint("current density      -j=unknown");
      rt::stop(1);
  }
  const std::string m = " method               -m=";
  static const char* ctocd[] = {"DZ1", "DZ2", "PZ1", "PZ2", "DJZ1", "DJZ2", "DJZ01", "DJZ02", "DZ3"};
  if (s.METH == 0) {
    put(m + "CO");
    put(" coord common origin  -g=" + f10x3(s.GAUGE_ORIGIN));
  } else if (s.METH >= 1 && s.METH <= 9) {
    // METH 1 to 9 index the table shifted by one, so 9 picks the last entry, DZ3; a new name has
    // to keep this order.
    put(m + "CTOCD-" + ctocd[s.METH - 1]);
  } else if (s.METH == 10) {
    // Methods 10 and 100 both show GRCO, the value set by -A, while 1000 shows its own pair of
    // parameters.
    put(m + "CTOCD-GRRO" + f10(VESPILO.params.GRCO));
  } else if (s.METH == 100) {
    put(m + "CTOCD-GPRO" + f10(VESPILO.params.GRCO));
  } else if (s.METH == 1000) {
    put(" method                -m=CTOCD-GRLN" + f10(VESPILO.params.GRLN_N) + f10(VESPILO.params.GRLN_Z));
  } else if (s.METH == -1) {
    put(m + "CTOCD-NN");
  } else if (s.METH == -2) {
    put(m + "CTOCD-CSGT");
  } else if (s.METH == -3) {
    put(m + "CTOCD-BS");
  } else if (s.METH == -4) {
    put(m + "CTOCD-BCP");
  }
  if (s.ATOM_PLANES) rt::lprint("piani di integrazione atomici");
  if (s.GREEN_CONTRIBUTIONS) rt::lprint("opzione contributi verdi attiva");
  put(" gri_cor_ex fil name-GCE=" + pad(s.GCE_NAME, 50));
  // The sign selects the heading, and the count is negated for deletions so that orbital_lines
  // gets a positive number.
  if (s.MO_COUNT > 0)
    zorvik::orbital_lines(" MOs in the sum         =", s.MO_COUNT, s.MO_LIST);
  else if (s.MO_COUNT < 0)
    zorvik::orbital_lines(" MOs deleted from sum   =", -s.MO_COUNT, s.MO_LIST);
  else
    rt::lprint("sum over MO_OCC complete");
  // The search options are stored even without -GS, but they are listed only when it switched the
  // search on.
  if (s.GS_SEARCH) {
    put(" max num. iter NewRap -igs=" + rt::fmt_i(s.GS_MAX_ITER, 5));
    put(" stamp Newton Raphson -vgs=" + rt::fmt_i(s.GS_PRINT, 5));
    put(" max num. punti stagn -pgs=" + rt::fmt_i(s.GS_MAX_POINTS, 5));
    put(" dist min tra punstag -dgs=" + e10(s.GS_MIN_DIST));
    put(" convergenza New-Raph -egs=" + e10(s.GS_CONV));
    put(" raggio punti stagina -rgs=" + f10(s.GS_MARK_RADIUS));
  }
  if (s.WHOLE_PLANE) put(" integra tutto il piano cross section");
  if (s.FICS_MODE != 0) {
    std::string l = " FICS" + rt::fmt_i(s.FICS_MODE, 4);
    // The first three parameters get nine decimals and the last two get one. All five are printed,
    // also for the modes that read only three.
    for (int k = 0; k < 3; ++k) l += rt::fmt_f(s.FICS_PARAMS[k], 13, 9);
    for (int k = 3; k < 5; ++k) l += rt::fmt_f(s.FICS_PARAMS[k], 5, 1);
    put(l);
  }
  // Filled by position, so two switches exchanged here would still compile.
  const zorvik::TensorFamilies families{s.CDT_VARIANCE, s.CDT_SCALAR, s.VT_VARIANCE, s.VT_SCALAR, s.KVAR};
  zorvik::check_families(families);
  // A null pointer means there is no property line to print.
  if (const char* p = zorvik::property_line(families)) put(p);
  rt::lprint(dashes);
}

}  // namespace

// Prints the option summary and ends the run with the given code.
void USO_QUELT(char** argv, int code) {
  static const char* lines[] = {
      "-vvs verbose printing loading data",
      "-o STRING graphic file name (default = QLT[.3d])",
      "-f FAT molecular model scale factor",
      "-g GX GY GZ gauge origin (a.u.)",
      "-B BX BY BZ magnetic field components",
      "-j TOT | ROT/PARA | TRA/DIA",
      "-m CO|DZx|PZx|GRRO|GPRO|GRLN|CSGT|BS|BCP",
      "-A GRRO/GPRO variable",
      "-GRLN_N GRLN_N variable",
      "-GRLN_Z GRLN_Z variable",
      "-GCE STRING external grid file name",
      "-q +-N O1 O2 ... ON: +add,-del MOs from the sum",
      "-qf file reads +-N O1 O2 ...ON from file",
      "-h this help",
  };
  // A null argv[0] is replaced by an empty name before the string is built.
  rt::lprint("usage: ", rtrim(argv[0] ? argv[0] : ""), " [ parameters ]        ");
  for (const char* l : lines) rt::lprint(pad(l, 54));
  rt::stop(code);
}

// Fills s from the command line in a fixed order: defaults first, then the walk, then the printed
// block. The pair limits need bohr and so are set here, before the walk, where -d and -D can still
// override them.
void OPZ_QUELT(int argc, char** argv, double bohr, int capacity, QueltSettings& s) {
  s = QueltSettings{};
  s.PAIR_DMIN = 0.5 / bohr;
  s.PAIR_DMAX = 2.0 / bohr;
  // argv[0] is not counted: an argc of 151 means 150 arguments, of which 100 are scanned.
  const int n = std::min(argc - 1, kMaxArgs);
  const std::vector<ScanOption> table = option_table(argv, bohr, capacity, s);
  OptScan scan(n, argv, kPrefix);
  // A positive result leads to the usage text and ends the run with code 1, so the settings are
  // not printed.
  if (zorvik::walk_options(table, scan) > 0) USO_QUELT(argv, 1);
  settings_block(s);
}

}  // namespace karvo::quelt
