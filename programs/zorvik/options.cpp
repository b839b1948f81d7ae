// The command line of the bond current strength program: every option word
// in one table, tested in order against the argument in hand; an option
// that takes values moves on to its last value, and the tests after it in
// the same pass are made against that value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data/molist.h"
#include "analysis/data/optscan.h"
#include "analysis/data/vespilo.h"
#include "programs/zorvik/optscan.h"
#include "programs/zorvik/settings.h"
#include "runtime/dirlock.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

// The program name is not counted: argc = 101 passes, argc = 102 stops the run.
constexpr int kMaxArgs = 100;
using data::kUnknownMethod;
using data::opt_rtrim;

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Pads with blanks up to w; a longer string comes back whole, so a long file name widens its line
// instead of being cut.
std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// Ends the run with exit code 1. Being noreturn, it lets the option handlers carry on below a
// failed check as if the value were good.
[[noreturn]] void fail(const std::string& what) {
  rt::lprint("OPZ_ZORVIK: " + what);
  rt::stop(1);
}

// The shared scan with this program's messages.
struct Scan : data::OptScan {
  Scan(int n, char** argv) : OptScan(n, argv, "OPZ_ZORVIK: ") {}
  // The name of a file to be read: a directory is refused here.
  std::string file(const char* opt) {
    std::string a = name(opt);
    if (rt::is_directory(a)) fail(std::string("option ") + opt + ": " + a + " is a directory, not a file");
    return a;
  }
};

// The sign of NSEL carries the meaning: above 0 the orbitals in MO_SEL are summed, below 0 they
// are left out of the sum, as the settings listing shows.
void read_mo_list_file(const std::string& name, int capacity, ZorvikSettings& s) {
  data::MoList list = data::read_mo_list_file(name, capacity, "OPZ_ZORVIK: ");
  s.NSEL = list.NSEL;
  s.MO_SEL = std::move(list.MO_SEL);
}

using Option = ScanOption;

// Builds the handlers that write the options into s. They hold s by reference, so s must outlive
// the table, and OPZ_ZORVIK has to reset it before the walk, not after. The bohr factor turns the
// distances of -d and -D from Angstrom into atomic units as they are read.
std::vector<Option> option_table(char** argv, double bohr, int capacity, ZorvikSettings& s) {
  using data::VESPILO;
  // Wraps a handler without a result into one that reports success. The cast assumes that the
  // scanner walking the table is a Scan, as OPZ_ZORVIK provides; a plain OptScan here would be
  // undefined behaviour.
  auto on = [](auto f) { return [f](data::OptScan& sc) { f(static_cast<Scan&>(sc)); return true; }; };
  std::vector<Option> t = {
      {"-vvs", on([](Scan&) { VESPILO.switches.VERBOSE = true; })},
      {"-nj2", on([&s](Scan&) { s.NPTSF = 2; })},
      {"-nj4", on([&s](Scan&) { s.NPTSF = 4; })},
      {"-EPS_RANK", on([&s](Scan& c) { s.EPS_RANK = std::fabs(c.real("-EPS_RANK")); })},
      {"-EPS_GAU", on([&s](Scan& c) { s.EPS_GAU = std::fabs(c.real("-EPS_GAU")); })},
      {"-GS", on([&s](Scan& c) {
         // The three values are taken from the command line one after another, so the order of
         // these statements is the order the user types: factor, drawing switch, thickness.
         s.GS = true;
         s.GS_FACTOR = std::fabs(c.real("-GS"));
         s.GS_DRAW = c.integer("-GS");
         s.GS_THICK = std::fabs(c.real("-GS"));
       })},
      {"-igs", on([&s](Scan& c) { s.IGS = std::abs(c.integer("-igs")); })},
      {"-vgs", on([&s](Scan& c) { s.VGS = std::abs(c.integer("-vgs")); })},
      {"-pgs", on([&s](Scan& c) {
         // The sign is dropped before the test, so -5 is taken as 5 and only 0 is refused.
         s.PGS = std::abs(c.integer("-pgs"));
         if (s.PGS == 0) fail("option -pgs: the number of stagnation points must not be 0");
       })},
      {"-dgs", on([&s](Scan& c) { s.DGS = std::fabs(c.real("-dgs")); })},
      {"-egs", on([&s](Scan& c) { s.EGS = std::fabs(c.real("-egs")); })},
      {"-rgs", on([&s](Scan& c) { s.RGS = double(float(std::fabs(c.real("-rgs")))); })},
      {"-o", on([&s](Scan& c) { s.GRAPHIC_NAME = c.name("-o"); })},
      {"-p", on([&s](Scan& c) {
         s.STEP = std::fabs(c.real("-p"));
         if (s.STEP == 0.0) fail("option -p: the grid step must not be 0");
       })},
      {"-x", on([&s](Scan& c) {
         // The size loses its sign, while the shift keeps it and can move the section either way.
         s.X_SIZE = std::fabs(c.real("-x"));
         s.X_SHIFT = c.real("-x");
       })},
      {"-y", on([&s](Scan& c) {
         s.Y_SIZE = std::fabs(c.real("-y"));
         s.Y_SHIFT = c.real("-y");
       })},
      {"-d", on([&s, bohr](Scan& c) { s.DMIN = std::fabs(c.real("-d")) / bohr; })},
      {"-D", on([&s, bohr](Scan& c) { s.DMAX = std::fabs(c.real("-D")) / bohr; })},
      {"-e", on([&s](Scan& c) { s.LEVEL = std::fabs(c.real("-e")); })},
      {"-emm", on([&s](Scan& c) { s.EMM = std::fabs(c.real("-emm")); })},
      {"-f", on([&s](Scan& c) { s.MODEL_SCALE = std::fabs(c.real("-f")); })},
      {"-g", on([&s](Scan& c) {
         for (double& g : s.ORIGIN) g = c.real("-g");
       })},
      {"-B", on([&s](Scan& c) {
         // Read into a local first, so that s.B receives nothing but a unit vector: 3 0 4 becomes
         // 0.6 0 0.8. The test is written to catch a zero length, a NaN and a length that
         // overflows.
         double b[3];
         for (double& x : b) x = c.real("-B");
         const double len = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
         if (!(len > 0.0) || !std::isfinite(len)) fail("option -B: the field vector must not be zero");
         for (int k = 0; k < 3; ++k) s.B[k] = b[k] / len;
       })},
      {"-j", on([&s](Scan& c) {
         // The word comes blank-filled to five characters, so the literals carry their trailing
         // blanks; without them no comparison would match. A word that is not in the list leaves
         // JCMP as it was.
         const std::string w = c.word("-j", 5);
         if (w == "TOT  ") s.JCMP = 0;
         else if (w == "ROT  " || w == "PARA ") s.JCMP = 1;
         else if (w == "TRA  " || w == "DIA  ") s.JCMP = 2;
         else if (w == "SYM  ") s.JCMP = 3;
         else if (w == "ASY  ") s.JCMP = 4;
       })},
      {"-m", [&s](data::OptScan& c) {
         // This handler is kept out of the on wrapper because it can refuse its value: false
         // reports an unknown method to the walk, without stopping here.
         s.METH = data::opt_method_of(c.word("-m", 5));
         return s.METH != kUnknownMethod;
       }},
      {"-GRLN_N", on([](Scan& c) { VESPILO.params.GRLN_N = c.real("-GRLN_N"); })},
      {"-GRLN_Z", on([](Scan& c) { VESPILO.params.GRLN_Z = c.real("-GRLN_Z"); })},
      {"-A", on([](Scan& c) { VESPILO.params.GRCO = c.real("-A"); })},
      {"-a", on([&s](Scan& c) {
         s.ATOM_PLANES = true;
         s.ATOM = c.integer("-a");
       })},
      {"-b", on([&s](Scan&) { s.NO_QUESTIONS = true; })},
      {"-v", on([&s](Scan&) { s.GREEN = true; })},
      {"-GCE", on([&s](Scan& c) { s.GCE_NAME = c.file("-GCE"); })},
      {"-CA", on([&s](Scan& c) { s.CA_NAME = c.file("-CA"); })},
      {"-V", on([&s](Scan& c) { s.VERBOSE = c.integer("-V"); })},
      {"-P", on([&s](Scan& c) {
         s.JBALL = true;
         s.JBALL_SCALE = std::fabs(c.real("-P"));
       })},
      {"-C", on([&s](Scan& c) {
         s.FRAME = true;
         s.FRAME_THICK = std::fabs(c.real("-C"));
       })},
      {"-l", on([&s](Scan& c) {
         // 1 is raised to 2 because project takes sqrt(l) as the ratio between levels, and a ratio
         // of 1 would repeat the first level up to the cap. 0 and negative numbers switch the
         // projection off.
         const int n = c.integer("-l");
         s.LEVELS = n < 1 ? 0 : n == 1 ? 2 : n;
       })},
      {"-q", on([&s, capacity](Scan& c) {
         // The same two fields are set by -qf, so when both are given the later one replaces the
         // earlier list.
         data::MoList list = data::opt_mo_list(c, "-q", capacity);
         s.NSEL = list.NSEL;
         s.MO_SEL = std::move(list.MO_SEL);
       })},
      {"-qf", on([&s, capacity](Scan& c) { read_mo_list_file(c.name("-qf"), capacity, s); })},
      {"-I", on([&s](Scan& c) {
         // FRAME_THICK is shared with -C, which drops the sign while this keeps it; the later of
         // the two on the command line sets the thickness.
         s.FRAME_INTEGRATION = true;
         s.FRAME_THICK = c.real("-I");
       })},
      {"-CS0", on([&s](Scan& c) {
         // result_lines divides by CS0, so 0 is refused here. A negative value is accepted and
         // turns the sign of the ratio.
         s.CS0 = c.real("-CS0");
         if (s.CS0 == 0.0) fail("option -CS0: the reference current strength must not be 0");
       })},
      {"-nocd", on([&s](Scan&) {
         // Clears the frame thickness as well as the domain drawing. A -C or -I that comes later
         // on the command line sets the thickness again.
         s.DOMAIN = 0;
         s.FRAME_THICK = 0.0;
       })},
      {"-conto", on([&s](Scan&) { s.DOMAIN = -1; })},
  };
  // Adds one option per word, paired by position with its code in kvar, so the two lists must have
  // the same length. The switch is given as a member pointer, which lets one helper serve four
  // families. All of them write the same KVAR, so the last option given decides its value.
  auto family = [&t, &s, on](std::initializer_list<const char*> words, bool ZorvikSettings::*sw,
                         std::initializer_list<int> kvar) {
    auto k = kvar.begin();
    for (const char* w : words) {
      // Copied for the handler, which runs long after k has moved on and the list is gone.
      const int code = *k++;
      t.push_back({w, on([&s, sw, code](Scan&) {
                     s.*sw = true;
                     s.KVAR = code;
                   })});
    }
  };
  // By position -ACID stores 0, -VART 1, -SIGT -1 and -M30T 6; a word inserted here needs its code
  // inserted at the same place.
  family({"-ACID", "-VART", "-SIGT", "-PVART", "-VARTS", "-SIGTS", "-VARTA", "-SIGTA", "-M12T", "-M30T"},
         &ZorvikSettings::CDT_VAR, {0, 1, -1, 2, 3, -3, 4, -4, 5, 6});
  family({"-TRT", "-DETT", "-T^2"}, &ZorvikSettings::CDT_SCAL, {1, 2, 3});
  family({"-AVT", "-VARV", "-SIGV", "-PVARV", "-VARVS", "-SIGVS", "-VARVA", "-SIGVA", "-M12V", "-M30V"},
         &ZorvikSettings::VT_VAR, {0, 1, -1, 2, 3, -3, 4, -4, 5, 6});
  family({"-TRV", "-DETV", "-V^2"}, &ZorvikSettings::VT_SCAL, {1, 2, 3});
  // Adds an option that stores its mode and then reads nvalues numbers into the front of FICS.
  // With three values, places 4 and 5 keep what they held before.
  auto fics = [&t, &s, on](const char* w, int mode, int nvalues) {
    t.push_back({w, on([&s, w, mode, nvalues](Scan& c) {
                   s.FICS_MODE = mode;
                   for (int k = 0; k < nvalues; ++k) s.FICS[k] = c.real(w);
                 })});
  };
  fics("-FICS1", 1, 3);
  fics("-FICS2", 2, 3);
  fics("-FICSN", -1, 5);
  fics("-FICSE", -2, 5);
  // Takes effect when the walk reaches it: the options before it have been handled by then, and
  // the run ends with code 0.
  t.push_back({"-h", on([argv](Scan&) { USO_ZORVIK(argv, 0); })});
  return t;
}

// ------------------------------------------------------------ settings block

void block_line(const std::string& label, const std::string& fields) { put(label + fields); }

std::string f10(double v) { return rt::fmt_f(v, 10, 4); }
std::string e10(double v) { return rt::fmt_e(v, 10, 4); }

// Prints the settings as they will be used, and also serves as the last check: a current component
// it cannot name stops the run, and check_families is called from here. Dropping the call to save
// output would drop these checks too.
void settings_block(const ZorvikSettings& s, double bohr) {
  using data::VESPILO;
  const std::string dashes(54, '-');
  rt::lprint(dashes);
  block_line(" graphic file name     -o=", pad(s.GRAPHIC_NAME, 50));
  block_line(" cross-section step au -p=", f10(s.STEP));
  block_line(" x-size/shift cross au -x=", f10(s.X_SIZE) + f10(s.X_SHIFT));
  block_line(" y-size/shift cross au -y=", f10(s.Y_SIZE) + f10(s.Y_SHIFT));
  // Held in atomic units and turned back for the listing, so the default 0.9 / bohr shows as 0.9.
  block_line(" min interato dist Ang -d=", f10(s.DMIN * bohr));
  block_line(" max interato dist Ang -D=", f10(s.DMAX * bohr));
  block_line(" contour level au      -e=", e10(s.LEVEL));
  block_line(" max/min search crit -emm=", e10(s.EMM));
  block_line(" molecular model scale -f=", f10(s.MODEL_SCALE));
  block_line(" magnetic field compo  -B=", f10(s.B[0]) + f10(s.B[1]) + f10(s.B[2]));
  // Values other than 0, 1 and 2 are listed as unknown and end the run with exit code 1.
  switch (s.JCMP) {
    case 0: rt::lprint("current density       -j=TOTAL"); break;
    case 1: rt::lprint("current density       -j=ROT/PARA"); break;
    case 2: rt::lprint("current density       -j=TRA/DIA"); break;
    default:
      rt::lprint("current density       -j=unknown");
      rt::stop(1);
  }
  const std::string m = " method                -m=";
  // Indexed by METH - 1, so the order must follow the method codes: METH = 1 prints DZ1 and METH =
  // 9 prints DZ3. The branch below that reads it admits 1 to 9.
  static const char* ctocd[] = {"DZ1", "DZ2", "PZ1", "PZ2", "DJZ1", "DJZ2", "DJZ01", "DJZ02", "DZ3"};
  if (s.METH == 0) {
    put(m + "CO");
    block_line(" coord common origin   -g=", f10(s.ORIGIN[0]) + f10(s.ORIGIN[1]) + f10(s.ORIGIN[2]));
  } else if (s.METH >= 1 && s.METH <= 9) {
    put(m + "CTOCD-" + ctocd[s.METH - 1]);
  } else if (s.METH == 10) {
    put(m + "CTOCD-GRRO" + f10(VESPILO.params.GRCO));
  } else if (s.METH == 100) {
    put(m + "CTOCD-GPRO" + f10(VESPILO.params.GRCO));
  } else if (s.METH == 1000) {
    put(m + "CTOCD-GRLN" + f10(VESPILO.params.GRLN_N) + f10(VESPILO.params.GRLN_Z));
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
  if (s.GREEN) rt::lprint("opzione contributi verdi attiva");
  block_line(" file name gri_cor_ex  -GCE=", pad(s.GCE_NAME, 50));
  block_line(" file name cntr_addit  -CA=", pad(s.CA_NAME, 50));
  block_line(" J ball option         -P=", f10(s.JBALL_SCALE));
  block_line(" frame option          -C=", f10(s.FRAME_THICK));
  block_line(" progress contour level-l=", rt::fmt_i(s.LEVELS, 5));
  if (s.NSEL > 0)
    orbital_lines(" MOs in the sum          =", s.NSEL, s.MO_SEL);
  else if (s.NSEL < 0)
    orbital_lines(" MOs deleted from sum    =", -s.NSEL, s.MO_SEL);
  else
    rt::lprint("sum over MO_OCC complete");
  // The search parameters are listed when -GS is given; without it they are stored but not shown.
  if (s.GS) {
    block_line(" max num. iter NewRap -igs=", rt::fmt_i(s.IGS, 5));
    block_line(" stamp Newton Raphson -vgs=", rt::fmt_i(s.VGS, 5));
    block_line(" max num. punti stagn -pgs=", rt::fmt_i(s.PGS, 5));
    block_line(" dist min tra punstag -dgs=", e10(s.DGS));
    block_line(" convergenza New-Raph -egs=", e10(s.EGS));
    block_line(" raggio punti stagina -rgs=", f10(s.RGS));
  }
  if (s.FRAME_INTEGRATION) put(" frame integration option active");
  // All five values are listed whatever the mode, the first three with nine decimals and the last
  // two with one.
  if (s.FICS_MODE != 0) {
    std::string l = " FICS" + rt::fmt_i(s.FICS_MODE, 4);
    for (int k = 0; k < 3; ++k) l += rt::fmt_f(s.FICS[k], 13, 9);
    for (int k = 3; k < 5; ++k) l += rt::fmt_f(s.FICS[k], 5, 1);
    put(l);
  }
  // The four switches and the shared KVAR are checked together before property_line is asked for a
  // description; a null answer means that there is no line to print.
  const TensorFamilies families{s.CDT_VAR, s.CDT_SCAL, s.VT_VAR, s.VT_SCAL, s.KVAR};
  check_families(families);
  if (const char* p = property_line(families)) put(p);
  put(s.DOMAIN != 0 ? " domain contours + mm points yes" : " domain contours + mm points no");
  put(" reference current strength =" + rt::fmt_f(s.CS0, 7, 3) + " nA/T");
  rt::lprint(dashes);
}

}  // namespace

// Prints the help and ends the run, so callers get no control back: -h passes code 0, a command
// line with errors passes 1.
void USO_ZORVIK(char** argv, int code) {
  static const char* lines[] = {
      "-vvs verbose printing loading data",
      "-o STRING graphic file name (default = ZOV[.3d])",
      "-p DELTA grid step (a.u.)",
      "-x DIM OFFSET horizontal cross-section size (a.u.)",
      "-y DIM OFFSET  vertical  cross-section size (a.u.)",
      "-d DISTMIN minimum interatomic distance   (Ang)",
      "-D DISTMAX maximum interatomic distance   (Ang)",
      "-e VALORE contour level of integration domain (a.u.)",
      "-emm VALORE min/max search criterion",
      "-f FAT molecular model scale",
      "-g GX GY GZ gauge origin (a.u.)",
      "-B BX BY BZ magnetic field components",
      "-j TOT | ROT/PARA | TRA/DIA",
      "-m CO|DZx|PZx|GRRO|GPRO|GRLN|CSGT|BS|BCP",
      "-A GRRO/GPRO variable",
      "-GRLN_N GRLN_N variable",
      "-GRLN_Z GRLN_Z variable",
      "-GCE FILE with the external grid od current density",
      "-CA FILE with additional centers: SYM X Y Z/per line",
      "-P FAT plot J as balls proportional to FAT",
      "-C SPS plot line frame thickness proportional to SP S",
      "-l 1,2,3,... progressive contour levels, if 999->3D",
      "-q +-N O1 O2 ... ON: +add,-del MOs from the sum",
      "-qf file reads +-N O1 O2 ...ON from file",
      "-I SPS frame integration border line thickness=SPS",
      "-CS0 rif reference current strength nA/T",
      "-nocd dont plot points and domain contours",
      "-h this help",
  };
  put("");
  // argv[0] can be null when the program is started without a name, so an empty string takes its
  // place.
  rt::lprint("usage: ", std::string(opt_rtrim(argv[0] ? argv[0] : "")), " [ parameters ]        ");
  for (const char* l : lines) rt::lprint(pad(l, 54));
  rt::stop(code);
}

void DOMAIN_ROUTE_NOTES(const ZorvikSettings& s) {
  // The frame integration sums the whole plane and draws no domain lines, so the notes about them
  // do not apply.
  if (s.FRAME_INTEGRATION) return;
  // The rule that names a crossed cell by its lower-left node moves a
  // domain's line by a column in a mirrored frame: equivalent bonds can
  // differ in the last digits, so the listing names it.
  put(" linee dei domini per i nodi in basso a sinistra delle maglie attraversate");
  // The Newton step runs away where the density's Hessian is singular, so
  // DZ3's domains follow where the nodes fall.
  if (s.METH == 9) {
    put(" DZ3: origine divergente dove l'hessiana di rho e' singolare;");
    put(" i domini dipendono dai nodi della griglia (-I integra il piano)");
  }
}

// Starts from default settings, so nothing in s survives from an earlier call; options that write
// into VESPILO change shared state that is not reset here. The distance limits default to 0.9 and
// 1.6 Angstrom, converted because s holds atomic units, and are set before the walk so that -d and
// -D can replace them.
void OPZ_ZORVIK(int argc, char** argv, double bohr, int capacity, ZorvikSettings& s) {
  s = ZorvikSettings{};
  s.DMIN = 0.9 / bohr;
  s.DMAX = 1.6 / bohr;
  // Arguments past the last one read would be dropped without a word.
  if (argc - 1 > kMaxArgs)
    fail("more than " + std::to_string(kMaxArgs) + " arguments (" + std::to_string(argc - 1) + "): the arguments past the " +
         std::to_string(kMaxArgs) + "th would be ignored");
  const int n = argc - 1;
  const std::vector<Option> table = option_table(argv, bohr, capacity, s);
  Scan scan(n, argv);
  const int errors = walk_options(table, scan);
  // The walk goes through the command line before the error count is looked at; the settings are
  // listed only when it is 0, since USO_ZORVIK does not return.
  if (errors > 0) USO_ZORVIK(argv, 1);
  settings_block(s, bohr);
}

}  // namespace karvo::zorvik
