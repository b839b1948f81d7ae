/*
 * Feeds argument lists to the option parser of ZORVIK and checks what comes back: an exit code,
 * the printed text and the filled settings. The fixture holds one settings object that a parse
 * fills, while a few options write to the global VESPILO instead. Code -1 means the parse returned
 * and the run may go on, 0 that help was asked for, 1 that the arguments were refused. Printed
 * text is compared down to blanks and widths, partly against stored tables, so a change of wording
 * or column in the program has to be matched here. Value tests cover signs, units, rounding to
 * single precision and the limits on counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/zorvik/settings.h"
#include "programs/zorvik/tests/zorvik_fixture.h"
#include "runtime/format.h"

namespace {

using namespace zorvik_test;
using karvo::data::VESPILO;
using karvo::zorvik::ZorvikSettings;

// Fills with blanks on the right up to width w and leaves a longer string uncut, which is how the
// parser prints names: at least 50 columns, more if the name needs them.
std::string pad(std::string s, std::size_t w) {
  if (s.size() < w) s.resize(w, ' ');
  return s;
}

// Usage text in printed order, without the leading blank and trailing padding that usage_text
// adds. The comparison is exact, so spelling and double blanks count. The size is fixed at 28: an
// extra entry does not compile, but a removed one leaves an empty string that would come out as a
// blank line.
const std::string kUsageLines[28] = {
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

// Builds the complete help output: an empty line, the heading with its trailing blanks, then the
// table with one blank in front and padding to 54 columns.
std::string usage_text() {
  std::string u = "\n usage: ZORVIK [ parameters ]        \n";
  for (const std::string& l : kUsageLines) u += " " + pad(l, 54) + "\n";
  return u;
}

// Fixture in which opz parses into s, so the checks after a call read the settings of that call.
// Loops over many argument lists need a parse to start from defaults: -ACID followed in a later
// call by -TRT would otherwise be refused as a clash.
class Options : public InScratch {
 protected:
  Outcome opz(const std::vector<std::string>& args) { return parse(args, s); }
  ZorvikSettings s;
};

// The block as gfortran writes it with the same descriptors (the table and
// the program that wrote it are in tests/data).
TEST_F(Options, SettingsBlockMatchesGfortran) {
  // No arguments at all is a valid call: the defaults are printed as a block and the parse
  // returns.
  Outcome r = opz({});
  EXPECT_EQ(r.code, -1);
  // This compares the whole block at once. The single lines checked next add no coverage but name
  // the setting that differs when the table does not match.
  EXPECT_EQ(r.out, text_of(KARVO_TEST_DATA "/zorvik_block_1.txt"));
  for (const char* l : {" cross-section step au -p=    0.0500", " x-size/shift cross au -x=   10.0000    0.0000",
                        " min interato dist Ang -d=    0.9000", " contour level au      -e=0.1000E-02",
                        " magnetic field compo  -B=    0.0000    0.0000    1.0000",
                        " current density       -j=TOTAL", " method                -m=CTOCD-DZ2",
                        " sum over MO_OCC complete", " domain contours + mm points yes",
                        " reference current strength = 12.000 nA/T"})
    EXPECT_TRUE(has_line(r.out, l)) << l;
  EXPECT_TRUE(has_line(r.out, " file name gri_cor_ex  -GCE=" + pad("xxx", 50)));
  EXPECT_EQ(lines_of(r.out).front(), " " + std::string(54, '-'));
  EXPECT_EQ(lines_of(r.out).back(), " " + std::string(54, '-'));

  // Negative numbers such as -3 after -x and -2.5 after -I stand where a value is expected, so
  // they must be read as values and not reported as unknown options.
  r = opz({"-p", "0.1", "-x", "12.5", "-3", "-y", "8", "0.75", "-d", "1.0", "-D", "2", "-e", "0.002", "-emm",
           "3e-5", "-f", "0.35", "-B", "1", "1", "1", "-m", "CO", "-g", "0.5", "-0.25", "1", "-P", "0.6", "-C",
           "1.5", "-l", "999", "-q", "-3", "4", "7", "9", "-GS", "1.5", "1", "2", "-I", "-2.5", "-FICSN", "0.1",
           "0.2", "0.3", "21", "2", "-CS0", "-7.25", "-nocd"});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.out, text_of(KARVO_TEST_DATA "/zorvik_block_2.txt"));
}

TEST_F(Options, Defaults) {
  ASSERT_EQ(opz({}).code, -1);
  EXPECT_EQ(s.GRAPHIC_NAME, "ZOV");
  // Distances are given and printed in angstrom but stored in bohr, hence the division by kBohr
  // for both limits.
  EXPECT_DOUBLE_EQ(s.DMIN, 0.9 / kBohr);
  EXPECT_DOUBLE_EQ(s.DMAX, 1.6 / kBohr);
  EXPECT_EQ(s.METH, 2);
  EXPECT_EQ(s.JCMP, 0);
  // The default is a single precision constant widened to double. 0.08f and 0.08 differ after
  // about eight digits, so comparing with plain 0.08 would fail.
  EXPECT_EQ(s.RGS, double(0.08f));
  EXPECT_EQ(s.DOMAIN, 1);
  EXPECT_EQ(s.NSEL, 0);
  EXPECT_FALSE(s.GS || s.ATOM_PLANES || s.NO_QUESTIONS || s.CDT_VAR || s.VT_SCAL);
  EXPECT_EQ(s.GCE_NAME, "xxx");
  EXPECT_EQ(s.CA_NAME, "yyy");
}

TEST_F(Options, UsageAndUnknownParameters) {
  Outcome r = opz({"-h"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, usage_text());

  r = opz({"-m", "XYZ"});
  EXPECT_EQ(r.code, 1);
  // A bad method word is reported like an unknown option: the word itself is named, not -m.
  EXPECT_EQ(r.out, " parametro sconosciuto: " + pad("XYZ", 50) + "\n" + usage_text());

  // Every unknown argument is reported, then the usage once; a name longer
  // than 50 is shown whole.
  const std::string longer(63, 'w');
  // The known -b before and after the bad words must not show up in the report, and it does not
  // end the scan either.
  r = opz({"-b", "bogus", longer, "-b"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " parametro sconosciuto: " + pad("bogus", 50) + "\n parametro sconosciuto: " + longer + "\n" +
                       usage_text());
}

TEST_F(Options, EveryOptionWordIsKnown) {
  // The -qf entry in the table below opens this file, so it has to exist first: a count of 1, then
  // orbital 1.
  put_file("mo.txt", "1\n1\n");
  const std::vector<std::vector<std::string>> words = {
      {"-vvs"}, {"-nj2"}, {"-nj4"}, {"-EPS_RANK", "1e-5"}, {"-EPS_GAU", "1e-8"}, {"-GS", "1", "0", "1"},
      {"-igs", "5"}, {"-vgs", "1"}, {"-pgs", "10"}, {"-dgs", "0.2"}, {"-egs", "1e-7"}, {"-rgs", "0.1"},
      {"-o", "a"}, {"-p", "0.1"}, {"-x", "1", "0"}, {"-y", "1", "0"}, {"-d", "1"}, {"-D", "2"},
      {"-e", "0.01"}, {"-emm", "0.01"}, {"-f", "0.3"}, {"-g", "0", "0", "0"}, {"-B", "0", "1", "0"},
      {"-j", "TOT"}, {"-m", "DZ1"}, {"-GRLN_N", "4"}, {"-GRLN_Z", "1"}, {"-A", "0.1"}, {"-a", "0"}, {"-b"},
      {"-v"}, {"-GCE", "g"}, {"-CA", "c"}, {"-V", "1"}, {"-P", "1"}, {"-C", "1"}, {"-l", "2"},
      {"-q", "1", "1"}, {"-qf", "mo.txt"}, {"-I", "1"}, {"-CS0", "10"}, {"-nocd"}, {"-conto"},
      {"-ACID"}, {"-VART"}, {"-SIGT"}, {"-PVART"}, {"-VARTS"}, {"-SIGTS"}, {"-VARTA"}, {"-SIGTA"},
      {"-M12T"}, {"-M30T"}, {"-TRT"}, {"-DETT"}, {"-T^2"}, {"-AVT"}, {"-VARV"}, {"-SIGV"}, {"-PVARV"},
      {"-VARVS"}, {"-SIGVS"}, {"-VARVA"}, {"-SIGVA"}, {"-M12V"}, {"-M30V"}, {"-TRV"}, {"-DETV"},
      {"-V^2"}, {"-FICS1", "1", "2", "3"}, {"-FICS2", "1", "2", "3"}, {"-FICSN", "1", "2", "3", "21", "1"},
      {"-FICSE", "1", "2", "3", "33", "2"}};
  // Guards the table against drift: 73 words here plus -h, which is left out because it ends with
  // code 0 and would fail the -1 check in the loop.
  EXPECT_EQ(words.size() + 1, 74u);  // and -h
  for (const auto& w : words) {
    const Outcome r = opz(w);
    EXPECT_EQ(r.code, -1) << w[0] << "\n" << r.out;
    EXPECT_EQ(r.out.find("sconosciuto"), std::string::npos) << w[0];
    // VESPILO is global and outlives a parse, so it is put back to defaults by hand; otherwise
    // what one word sets there, such as the verbose switch of -vvs, would be present for the next.
    VESPILO = karvo::data::Vespilo{};
  }
  // Case matters and words are compared whole.
  for (const char* w : {"-H", "-acid", "-qq", "-"}) EXPECT_EQ(opz({w}).code, 1) << w;
}

TEST_F(Options, ValuesTakenByTheOptions) {
  // Many values are given with a minus sign to show which options drop it. -dgs -0.3 is stored as
  // 0.3 and the size in -x -4 -1.5 as 4, while the shift beside it stays -1.5 and -CS0 stays -3.
  ASSERT_EQ(opz({"-GS", "-1.5", "1", "-2", "-igs", "-7", "-pgs", "20", "-dgs", "-0.3", "-egs", "2e-5", "-rgs",
                 "0.3", "-EPS_RANK", "-1e-4", "-EPS_GAU", "3e-9", "-nj4", "-x", "-4", "-1.5", "-y", "6", "2",
                 "-f", "-0.5", "-g", "1", "2", "3", "-a", "3", "-b", "-v", "-V", "2", "-P", "-0.7", "-C", "-2",
                 "-vvs", "-A", "0.25", "-GRLN_N", "6", "-GRLN_Z", "2.5", "-conto", "-CS0", "-3"})
                .code,
            -1);
  EXPECT_TRUE(s.GS);
  EXPECT_EQ(s.GS_FACTOR, 1.5);
  EXPECT_EQ(s.GS_DRAW, 1);
  EXPECT_EQ(s.GS_THICK, 2.0);
  EXPECT_EQ(s.IGS, 7);
  EXPECT_EQ(s.PGS, 20);
  EXPECT_EQ(s.DGS, 0.3);
  EXPECT_EQ(s.EGS, 2e-5);
  // Like its default, this radius passes through single precision, so 0.3 arrives as 0.3f. DGS,
  // checked above with the same number, keeps full double precision.
  EXPECT_EQ(s.RGS, double(0.3f));
  EXPECT_EQ(s.EPS_RANK, 1e-4);
  EXPECT_EQ(s.EPS_GAU, 3e-9);
  EXPECT_EQ(s.NPTSF, 4);
  EXPECT_EQ(s.X_SIZE, 4.0);
  EXPECT_EQ(s.X_SHIFT, -1.5);
  EXPECT_EQ(s.Y_SIZE, 6.0);
  EXPECT_EQ(s.Y_SHIFT, 2.0);
  EXPECT_EQ(s.MODEL_SCALE, 0.5);
  EXPECT_EQ(s.ORIGIN, (std::array<double, 3>{1, 2, 3}));
  EXPECT_TRUE(s.ATOM_PLANES);
  EXPECT_EQ(s.ATOM, 3);
  EXPECT_TRUE(s.NO_QUESTIONS);
  EXPECT_TRUE(s.GREEN);
  EXPECT_EQ(s.VERBOSE, 2);
  EXPECT_TRUE(s.JBALL);
  EXPECT_EQ(s.JBALL_SCALE, 0.7);
  EXPECT_TRUE(s.FRAME);
  EXPECT_EQ(s.FRAME_THICK, 2.0);
  EXPECT_TRUE(VESPILO.switches.VERBOSE);
  EXPECT_EQ(VESPILO.params.GRCO, 0.25);
  EXPECT_EQ(VESPILO.params.GRLN_N, 6.0);
  EXPECT_EQ(VESPILO.params.GRLN_Z, 2.5);
  // DOMAIN has three states in these tests: 1 by default, -1 after -conto and 0 after -nocd.
  EXPECT_EQ(s.DOMAIN, -1);
  EXPECT_EQ(s.CS0, -3.0);

  // -I keeps the sign of its thickness; -nocd clears it.
  ASSERT_EQ(opz({"-I", "-2.5"}).code, -1);
  EXPECT_TRUE(s.FRAME_INTEGRATION);
  EXPECT_EQ(s.FRAME_THICK, -2.5);
  // -C 3 alone would leave a thickness of 3. The -nocd after it sets both the thickness and DOMAIN
  // to 0.
  ASSERT_EQ(opz({"-C", "3", "-nocd"}).code, -1);
  EXPECT_EQ(s.FRAME_THICK, 0.0);
  EXPECT_EQ(s.DOMAIN, 0);
}

TEST_F(Options, LaterTestsOfAPassSeeTheLastValue) {
  // One word can serve twice. -o takes -p as its file name, and the test for -p, which comes later
  // in the same pass, then matches that word and reads 0.1 as the step. Both results are required,
  // so the order of the option tests is part of the behaviour.
  Outcome r = opz({"-o", "-p", "0.1"});
  ASSERT_EQ(r.code, -1);
  EXPECT_EQ(s.GRAPHIC_NAME, "-p");
  EXPECT_EQ(s.STEP, 0.1);
  EXPECT_TRUE(has_line(r.out, " graphic file name     -o=" + pad("-p", 50)));
  // -nj2 takes no value, so here -p is reached in the ordinary way.
  ASSERT_EQ(opz({"-nj2", "-p", "0.2"}).code, -1);
  EXPECT_EQ(s.NPTSF, 2);
  EXPECT_EQ(s.STEP, 0.2);
  // A value that is an option word earlier in the table is not seen again.
  ASSERT_EQ(opz({"-p", "0.3", "-o", "-vvs"}).code, -1);
  EXPECT_EQ(s.GRAPHIC_NAME, "-vvs");
  EXPECT_FALSE(VESPILO.switches.VERBOSE);
}

TEST_F(Options, NamesAreTheWholeArgument) {
  // This makes 64 characters, more than the 50 columns of the printed field. The other names hold
  // slashes, a comma and a blank, which would end a Fortran list-directed read; they must arrive
  // whole.
  const std::string longer = "out/" + std::string(60, 'b');
  Outcome r = opz({"-o", longer, "-GCE", "../grid.txt", "-CA", "a,b/c d"});
  ASSERT_EQ(r.code, -1);
  EXPECT_EQ(s.GRAPHIC_NAME, longer);
  EXPECT_EQ(s.GCE_NAME, "../grid.txt");
  EXPECT_EQ(s.CA_NAME, "a,b/c d");
  EXPECT_TRUE(has_line(r.out, " graphic file name     -o=" + longer));
  EXPECT_TRUE(has_line(r.out, " file name gri_cor_ex  -GCE=" + pad("../grid.txt", 50)));
  EXPECT_TRUE(has_line(r.out, " file name cntr_addit  -CA=" + pad("a,b/c d", 50)));
}

TEST_F(Options, MethodWords) {
  // Word given, METH code expected and the text printed after -m=. The GRRO, GPRO and GRLN lines
  // also print their variables, shown here with the default values.
  struct Case {
    const char* word;
    int meth;
    const char* line;
  } cases[] = {
      {"NN", -1, "CTOCD-NN"},          {"CSGT", -2, "CTOCD-CSGT"},       {"BS", -3, "CTOCD-BS"},
      {"BCP", -4, "CTOCD-BCP"},        {"CO", 0, "CO"},                  {"COX", 0, "CO"},
      {"DZ1", 1, "CTOCD-DZ1"},         {"DZ2", 2, "CTOCD-DZ2"},          {"PZ1", 3, "CTOCD-PZ1"},
      {"PZ2", 4, "CTOCD-PZ2"},         {"DJZ1", 5, "CTOCD-DJZ1"},        {"DJZ2", 6, "CTOCD-DJZ2"},
      {"DJZ01", 7, "CTOCD-DJZ01"},     {"DJZ02", 8, "CTOCD-DJZ02"},      {"DZ3", 9, "CTOCD-DZ3"},
      {"GRRO", 10, "CTOCD-GRRO   -0.0748"}, {"GPRO", 100, "CTOCD-GPRO   -0.0748"},
      {"GRLN", 1000, "CTOCD-GRLN    5.0000    1.3333"},
      // The word is cut to 5 characters; only the leading ones count.
      {"DJZ012", 7, "CTOCD-DJZ01"},    {"DZ1XYZ", 1, "CTOCD-DZ1"},       {"BSX", -3, "CTOCD-BS"},
      {"NN,DZ1", -1, "CTOCD-NN"},
  };
  for (const Case& c : cases) {
    const Outcome r = opz({"-m", c.word});
    ASSERT_EQ(r.code, -1) << c.word << r.out;
    EXPECT_EQ(s.METH, c.meth) << c.word;
    EXPECT_TRUE(has_line(r.out, std::string(" method                -m=") + c.line)) << c.word << "\n" << r.out;
    // Compares two truth values: the gauge origin line has to appear when the code is 0, so for CO
    // and COX, and has to be absent for the other methods.
    EXPECT_EQ(has_line(r.out, " coord common origin   -g=    0.0000    0.0000    0.0000"), c.meth == 0) << c.word;
  }
  // -A stands before -m here, and its value still replaces the default -0.0748 in the method line.
  const Outcome r = opz({"-A", "0.5", "-m", "GPRO"});
  EXPECT_TRUE(has_line(r.out, " method                -m=CTOCD-GPRO    0.5000"));
  // The domain route names its node rule, and DZ3's domains are said to
  // follow the nodes; -I integrates the plane and says neither.
  const std::string nodes = " linee dei domini per i nodi in basso a sinistra delle maglie attraversate";
  const std::string dz3 = " DZ3: origine divergente dove l'hessiana di rho e' singolare;";
  // Parses first, to fill s, and then captures what DOMAIN_ROUTE_NOTES prints for those settings.
  // The settings block from the parse is not in the returned text.
  auto notes = [this](const std::vector<std::string>& args) {
    EXPECT_EQ(opz(args).code, -1);
    return karvo::test::capture_stop([&] { karvo::zorvik::DOMAIN_ROUTE_NOTES(s); }).out;
  };
  const struct {
    std::vector<std::string> args;
    bool nodes, dz3;
  } routes[] = {{{"-m", "DZ3"}, true, true}, {{"-m", "DZ3", "-I", "0.5"}, false, false},
                {{"-m", "DZ2"}, true, false}, {{"-m", "CO", "-I", "0.5"}, false, false}};
  for (const auto& c : routes) {
    const std::string out = notes(c.args);
    EXPECT_EQ(has_line(out, nodes), c.nodes) << c.args[1] << out;
    EXPECT_EQ(has_line(out, dz3), c.dz3) << c.args[1] << out;
  }
  // Beginnings of known words are refused: DJZ0 does not stand for DJZ01, nor GRR for GRRO. Extra
  // characters after a complete word are accepted, as DZ1XYZ above shows.
  for (const char* w : {"XYZ", "DJZ0", "D", "CSG", "GRR"}) {
    const Outcome u = opz({"-m", w});
    EXPECT_EQ(u.code, 1) << w;
    EXPECT_EQ(lines_of(u.out).front(), " parametro sconosciuto: " + pad(w, 50)) << w;
  }
}

TEST_F(Options, CurrentComponentWords) {
  struct Case {
    std::vector<std::string> args;
    int jcmp;
    const char* line;
  } cases[] = {
      {{"-j", "TOT"}, 0, "TOTAL"},      {{"-j", "ROT"}, 1, "ROT/PARA"},  {{"-j", "PARA"}, 1, "ROT/PARA"},
      {{"-j", "TRA"}, 2, "TRA/DIA"},    {{"-j", "DIA"}, 2, "TRA/DIA"},
      // A word not in the list leaves the part as it was.
      {{"-j", "DIA", "-j", "TOTAL"}, 2, "TRA/DIA"}, {{"-j", "rot"}, 0, "TOTAL"},
  };
  for (const Case& c : cases) {
    const Outcome r = opz(c.args);
    ASSERT_EQ(r.code, -1);
    EXPECT_EQ(s.JCMP, c.jcmp) << c.args.back();
    EXPECT_TRUE(has_line(r.out, std::string(" current density       -j=") + c.line)) << c.args.back();
  }
  // These two are not ignored like other words outside the list. The block is begun and stops at
  // the current density line, so that line is the last one printed and the method line never
  // follows.
  for (const char* w : {"SYM", "ASY"}) {
    const Outcome r = opz({"-j", w});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines_of(r.out).back(), " current density       -j=unknown");
    EXPECT_FALSE(has_line(r.out, " method                -m=CTOCD-DZ2"));
  }
}

TEST_F(Options, NumbersAndTheirConversions) {
  Outcome r = opz({"-d", "1.0", "-D", "-2.5"});
  ASSERT_EQ(r.code, -1);
  EXPECT_NEAR(s.DMIN, 1.889726, 1e-6);
  // One angstrom is about 1.889726 bohr. The near check above fixes the size of the constant, and
  // this one the exact division.
  EXPECT_EQ(s.DMIN, 1.0 / kBohr);
  EXPECT_EQ(s.DMAX, 2.5 / kBohr);
  // The block converts back, so the user sees the angstrom value typed in, without its sign in the
  // case of -D.
  EXPECT_TRUE(has_line(r.out, " min interato dist Ang -d=    1.0000"));
  EXPECT_TRUE(has_line(r.out, " max interato dist Ang -D=    2.5000"));

  r = opz({"-B", "0", "0", "2"});
  // The field is stored as a unit vector: (0,0,2) becomes (0,0,1), and (3,-4,0) of length 5
  // becomes (0.6,-0.8,0). Signs are kept.
  EXPECT_EQ(s.B, (std::array<double, 3>{0, 0, 1}));
  EXPECT_TRUE(has_line(r.out, " magnetic field compo  -B=    0.0000    0.0000    1.0000"));
  r = opz({"-B", "3", "-4", "0"});
  EXPECT_EQ(s.B, (std::array<double, 3>{0.6, -0.8, 0}));

  // Pairs of value given and value stored: 1 is raised to 2, zero and negative values become 0,
  // and 5 and 999 pass unchanged.
  for (auto [in, stored] : std::vector<std::pair<const char*, int>>{{"1", 2}, {"-3", 0}, {"0", 0}, {"5", 5}, {"999", 999}}) {
    r = opz({"-l", in});
    EXPECT_EQ(s.LEVELS, stored) << in;
    EXPECT_TRUE(has_line(r.out, " progress contour level-l=" + karvo::rt::fmt_i(stored, 5))) << in;
  }
  // Free-form numbers: exponents, a bare signed exponent, a value ended by a comma.
  ASSERT_EQ(opz({"-p", "5D-2", "-e", "1.5+3", "-f", "0.25,9", "-emm", ".5e-1"}).code, -1);
  // 5D-2 is a Fortran double exponent, giving 0.05. In 1.5+3 the exponent letter is missing and
  // the value is 1.5 times 1000, and 0.25,9 ends at the comma.
  EXPECT_EQ(s.STEP, 0.05);
  EXPECT_EQ(s.LEVEL, 1500.0);
  EXPECT_EQ(s.MODEL_SCALE, 0.25);
  EXPECT_EQ(s.EMM, 0.05);
}

TEST_F(Options, GsLines) {
  const Outcome r = opz({"-GS", "1.5", "1", "2"});
  ASSERT_EQ(r.code, -1);
  const std::vector<std::string> want = {
      " max num. iter NewRap -igs=   50", " stamp Newton Raphson -vgs=    0", " max num. punti stagn -pgs= 1000",
      " dist min tra punstag -dgs=0.1000E+00", " convergenza New-Raph -egs=0.1000E-05",
      " raggio punti stagina -rgs=    0.0800"};
  const std::vector<std::string> got = lines_of(r.out);
  // The orbital line is used as an anchor because the six GS lines must follow it directly and in
  // this order, not merely be present.
  auto at = std::find(got.begin(), got.end(), " sum over MO_OCC complete");
  ASSERT_NE(at, got.end());
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 7), want);
  // Without -GS these lines are left out of the block.
  EXPECT_FALSE(has_line(opz({}).out, want[0]));
}

TEST_F(Options, OrbitalLists) {
  Outcome r = opz({"-q", "-2", "4", "7"});
  ASSERT_EQ(r.code, -1);
  // The first number carries two facts: its size is how many orbitals follow, and a minus sign
  // means they are deleted from the sum instead of forming it.
  EXPECT_EQ(s.NSEL, -2);
  EXPECT_EQ(s.MO_SEL, (std::vector<int>{4, 7}));
  EXPECT_TRUE(has_line(r.out, " MOs deleted from sum    =    2   4   7"));

  std::vector<std::string> args = {"-q", "23"};
  std::string l1 = " MOs in the sum          =   23", l2(32, ' '), l3(32, ' ');
  // Expected layout for the 23 orbitals 3, 6, ... 69: eleven to a line in fields of 4, so 11, 11
  // and 1. The first line starts with the heading, the others with 32 blanks.
  for (int k = 1; k <= 23; ++k) {
    args.push_back(std::to_string(k * 3));
    (k <= 11 ? l1 : k <= 22 ? l2 : l3) += karvo::rt::fmt_i(k * 3, 4);
  }
  r = opz(args);
  ASSERT_EQ(r.code, -1);
  const std::vector<std::string> got = lines_of(r.out);
  auto at = std::find(got.begin(), got.end(), l1);
  ASSERT_NE(at, got.end()) << r.out;
  EXPECT_EQ(*(at + 1), l2);
  EXPECT_EQ(*(at + 2), l3);
  EXPECT_EQ(*(at + 3), " domain contours + mm points yes");

  // No orbital numbers follow, yet the message is about the limit, so the count is checked before
  // the list is read. The limit applies to the size of the count, hence -1001 is refused too.
  r = opz({"-q", "1001"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, " -q option too many MO_OCC max        1000\n");
  r = opz({"-q", "-1001"});
  EXPECT_EQ(r.code, 1);
}

TEST_F(Options, OrbitalListFile) {
  // One number is read from a line and the rest of that line is dropped: 5 8 gives 5, and 7,1
  // gives 7. In the second file the count is 2, so the 99 is not reached.
  put_file("plus.txt", "3\n2\n5 8\n7,1\n");
  put_file("minus.txt", " -2 comment\n4\n6\n99\n");
  ASSERT_EQ(opz({"-qf", "plus.txt"}).code, -1);
  EXPECT_EQ(s.NSEL, 3);
  EXPECT_EQ(s.MO_SEL, (std::vector<int>{2, 5, 7}));
  ASSERT_EQ(opz({"-qf", "minus.txt"}).code, -1);
  EXPECT_EQ(s.NSEL, -2);
  EXPECT_EQ(s.MO_SEL, (std::vector<int>{4, 6}));

  // Exactly 1000 orbitals are allowed. The file with count 1001 is built by putting that line
  // before this text, which then supplies 1001 more lines, so it fails on the limit and not for
  // lack of entries.
  std::string big = "1000\n";
  for (int k = 1; k <= 1000; ++k) big += std::to_string(k) + "\n";
  put_file("big.txt", big);
  ASSERT_EQ(opz({"-qf", "big.txt"}).code, -1);
  EXPECT_EQ(s.MO_SEL.size(), 1000u);
  EXPECT_EQ(s.MO_SEL.back(), 1000);
  put_file("huge.txt", "1001\n" + big);
  EXPECT_EQ(opz({"-qf", "huge.txt"}).out, " -q option too many MO_OCC max        1000\n");

  // A missing file is named and not created; a short one stops.
  Outcome r = opz({"-qf", "none.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("none.txt"), std::string::npos);
  // Opening for reading must not leave an empty file behind under the mistyped name.
  EXPECT_FALSE(fs::exists("none.txt"));
  // The count promises three orbitals and two lines follow.
  put_file("short.txt", "3\n1\n2\n");
  r = opz({"-qf", "short.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("short.txt"), std::string::npos);
  put_file("empty.txt", "");
  EXPECT_EQ(opz({"-qf", "empty.txt"}).code, 1);
}

TEST_F(Options, TensorProperties) {
  struct Case {
    const char* word;
    const char* line;
  } cases[] = {
      {"-ACID", " Property ACID"},    {"-VART", " Property var(t)"},     {"-SIGT", " Property sigma(t)"},
      {"-PVART", " Property tau(T)"}, {"-VARTS", " Property var(Ts)"},   {"-SIGTS", " Property sigma(Ts)"},
      {"-VARTA", " Property var(Ta)"}, {"-SIGTA", " Property sigma(Ta)"}, {"-M12T", " Property M12T"},
      {"-M30T", " Property M30T"},    {"-TRT", " Property TrT"},         {"-DETT", " Property DetT"},
      {"-T^2", " Property <T^2>"},    {"-AVT", " Property AVT"},         {"-VARV", " Property var(v)"},
      {"-SIGV", " Property sigma(v)"}, {"-PVARV", " Property tau(V)"},    {"-VARVS", " Property var(Vs)"},
      {"-SIGVS", " Property sigma(Vs)"}, {"-VARVA", " Property var(Va)"}, {"-SIGVA", " Property sigma(Va)"},
      {"-M12V", " Property M12V"},    {"-M30V", " Property M30V"},       {"-TRV", " Property TrV"},
      {"-DETV", " Property DetV"},    {"-V^2", " Property <V^2>"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> l = lines_of(opz({c.word}).out);
    ASSERT_GE(l.size(), 4u);
    // The property is the fourth line from the end of the block, so its place is checked as well
    // as its text. The size check before it keeps the index from wrapping below zero.
    EXPECT_EQ(l[l.size() - 4], c.line) << c.word;
  }
  // Within a family KVAR is overwritten and the switch stays on.
  Outcome r = opz({"-VART", "-SIGT"});
  ASSERT_EQ(r.code, -1);
  EXPECT_TRUE(s.CDT_VAR);
  // -1 is the value left by -SIGT, the later word; both options write the same KVAR.
  EXPECT_EQ(s.KVAR, -1);
  EXPECT_TRUE(has_line(r.out, " Property sigma(t)"));

  struct Clash {
    const char *a, *b, *line;
  } clashes[] = {
      {"-ACID", "-SIGV", " VARianze del CDT e VARianze del VT"}, {"-ACID", "-TRT", " VARianze del CDT e scalari del CDT"},
      {"-M30T", "-V^2", " VARianze del CDT e scalari del VT"},   {"-AVT", "-DETT", " VARianze del VT e scalari del CDT"},
      {"-TRV", "-SIGVA", " VARianze del VT e scalari del VT"},   {"-T^2", "-DETV", " scalari del CDT e scalari del VT"},
  };
  // The four families, variances and scalars of CDT and of VT, make six pairs, and each pair has a
  // row here. The reason and the closing sentence must be the last two lines printed.
  for (const Clash& c : clashes) {
    r = opz({c.a, c.b});
    EXPECT_EQ(r.code, 1) << c.a << c.b;
    const std::vector<std::string> l = lines_of(r.out);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], c.line) << c.a << c.b;
    EXPECT_EQ(l.back(), " non possono stare assieme");
  }
  // The first check that applies is the one reported.
  r = opz({"-ACID", "-AVT", "-TRT"});
  EXPECT_EQ(lines_of(r.out)[lines_of(r.out).size() - 2], " VARianze del CDT e VARianze del VT");
}

TEST_F(Options, FicsLine) {
  // Both options write the same line of five values. -FICSE fills all five, then -FICS2 replaces
  // the mode and the first three, so 33 and 3 remain from the earlier option.
  Outcome r = opz({"-FICSE", "1", "-2", "0.5", "33", "3", "-FICS2", "0.25", "0", "-1"});
  ASSERT_EQ(r.code, -1);
  EXPECT_EQ(s.FICS_MODE, 2);
  EXPECT_EQ(s.FICS, (std::array<double, 5>{0.25, 0, -1, 33, 3}));
  EXPECT_TRUE(has_line(r.out, " FICS   2  0.250000000  0.000000000 -1.000000000 33.0  3.0"));
}

TEST_F(Options, ArgumentsPastTheHundredthStop) {
  // Exactly 100 arguments pass; the one added next makes 101, and the message states that number.
  std::vector<std::string> args(100, "-b");
  EXPECT_EQ(opz(args).code, -1);
  args.push_back("-b");
  const Outcome r = opz(args);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("OPZ_ZORVIK: more than 100 arguments (101)"), std::string::npos) << r.out;
  // An option's value there stops as well, rather than being lost.
  args.assign(99, "-b");
  // -p is argument 100 and its value 0.2 is argument 101, so the limit falls between an option and
  // its value.
  args.insert(args.end(), {"-p", "0.2"});
  EXPECT_EQ(opz(args).code, 1);
}

TEST_F(Options, BadValuesStop) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"-p"}, "-p"},
      {{"-p", "abc"}, "-p"},
      {{"-B", "1", "2"}, "-B"},
      {{"-q", "3", "1", "2"}, "-q"},
      {{"-q", "2", "1", "x"}, "-q"},
      {{"-a", "1.5"}, "-a"},
      {{"-l", "2e0"}, "-l"},
      {{"-o"}, "-o"},
      {{"-x", "1"}, "-x"},
      {{"-GS", "1", "1"}, "-GS"},
      {{"-m"}, "-m"},
      // Values that a later stage would divide by.
      {{"-B", "0", "0", "0"}, "-B"},
      {{"-p", "0"}, "-p"},
      {{"-p", "-0.0"}, "-p"},
      {{"-CS0", "0"}, "-CS0"},
      {{"-pgs", "0"}, "-pgs"},
  };
  // The message has to name the option at fault. The settings block is framed by dashes, so
  // finding none shows that the stop came before any of it was printed.
  for (const Case& c : cases) {
    const Outcome r = opz(c.args);
    EXPECT_EQ(r.code, 1) << c.args[0];
    EXPECT_NE(r.out.find(c.named), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("---"), std::string::npos) << c.args[0];
  }
}

}  // namespace
