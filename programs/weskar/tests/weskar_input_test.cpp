// The command line: values, the option words' quirk, the settings block;
// bad input that stops with its message and leaves the directory as it was;
// an unrestricted wavefunction.
#include <cmath>
#include <string>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "programs/weskar/drivers.h"
#include "programs/weskar/options.h"
#include "programs/weskar/tests/weskar_fixture.h"
#include "testsupport/capture_stop.h"

namespace weskar_test {
namespace {

#define NEED(files) \
  if (!(files).ok()) GTEST_FAIL() << (files).log()

namespace w = karvo::weskar;
using karvo::data::VESPILO;

TEST(WeskarInput, ValuesAndSettingsBlock) {
  const ChainFiles& files = ChainFiles::water();
  NEED(files);
  Weskar run(files);
  auto r = run("-v 2 -i rho -leb 11 -chb 4");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, " print.................-v= final results"));
  r = run("-v 1 -i dipole -o 1 2 3 -bck BS -leb 11 -chb 4 -q 3 1 2 3");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* l : {" print.................-v= nuclear contributions", " atomic size adjust..-bck= Bragg-Slater radii",
                        " Int electronic dipole moment...= \\mu_a", " selected MOs...........-q=   3   1   2   3",
                        " R origin coordinates..-o=    1.000000000    2.000000000    3.000000000",
                        " Lebedev order.......-leb=  11", " Chebyshev #n-point..-chb=   4"})
    EXPECT_TRUE(has_line(r.out, l)) << l << "\n" << r.out;

  // A value that equals a later option word acts as that word too: -s takes
  // "-p", and -p then reads its own value.
  r = run("-s -p yzx -leb 11 -chb 4");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has_line(r.out, " get_sympntgrp: group name -p   not found")) << r.out;

  // -A without a number, then -m read as an option: GRRO's constants are
  // set after the block, each atom its element's own.
  r = run("-A -m GRRO");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, " Set alphas for..........= GRRO")) << r.out;
  EXPECT_EQ(count_prefix(r.out, "H1    H                  Z= 1"), 1) << r.out;
  EXPECT_EQ(r.out.find("unknown parameter"), std::string::npos);
  // Without first-order data the tensor kernel stops with its data code.
  r = run("-i NMR -m PZ1D -j DIA -g 1 2 3");
  EXPECT_EQ(r.status, 23);
  for (const char* l : {" Int electron cur-den...= \\chi \\sigma", " CTOCD method..........-m= PZ1D",
                        " CDT component.........-j= DIA||TRA",
                        " R origin coordinates..-o=    0.000000000    0.000000000    0.000000000",
                        "-----------Integration of CDT and Related Properties-----------"})
    EXPECT_TRUE(has_line(r.out, l)) << l << "\n" << r.out;
  r = run("-i NMR -m CO -g 1 2 3");
  EXPECT_TRUE(has_line(r.out, " J CO coordinates......-g=    1.0000    2.0000    3.0000")) << r.out;
  r = run("-i NMR -m NUM");
  EXPECT_EQ(r.out.find("CTOCD method"), std::string::npos) << r.out;
  // So do the NIMS and NIES drivers, once the point list is read, and no
  // tensor file is left.
  run.dir().put("pts", "0 0 0\n");
  for (const char* a : {"-NIMS pts", "-NIES pts"}) {
    r = run(a);
    EXPECT_NE(r.status, 0) << a;
    EXPECT_TRUE(has_line(r.out, " Nucleus Independent points are        1")) << a << "\n" << r.out;
    EXPECT_FALSE(run.dir().exists("pts.nims") || run.dir().exists("pts.nies")) << a;
  }
}

TEST(WeskarInput, ParserSettings) {
  karvo::data::fixtures::TempDir dir;
  const karvo::data::fixtures::Molecule m = karvo::data::fixtures::sample_closed_shell();
  karvo::data::fixtures::write_fort3(m);
  karvo::data::fixtures::write_fort11(m);
  auto parse = [](std::vector<std::string> args, w::WeskarSettings& s) {
    args.insert(args.begin(), "WESKAR");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return karvo::test::capture_stop([&] { w::WESKAR_OPT(int(args.size()), argv.data(), s); });
  };
  w::WeskarSettings s;
  auto r = parse({"-A", "0.2", "-temp", "300", "-GRLN_N", "6", "-i", "kappa", "-kp", "-soglia", "1e-3"}, s);
  EXPECT_EQ(r.code, -1) << r.out;
  EXPECT_EQ(s.A_MODE, 2);
  EXPECT_DOUBLE_EQ(VESPILO.params.GRCO, -0.2);
  EXPECT_DOUBLE_EQ(s.TEMP, 300.0);
  EXPECT_DOUBLE_EQ(VESPILO.params.GRLN_N, 6.0);
  EXPECT_TRUE(s.DO_RL && s.DO_PL && s.DO_LR && s.DO_LP && s.DO_KPRM);
  EXPECT_TRUE(has_line(r.out, " Contribution to kappa >  0.100E-02")) << r.out;
  r = parse({"-A", "-m", "GRRO"}, s);
  EXPECT_EQ(s.A_MODE, 1);
  EXPECT_EQ(s.METH, 10);
  EXPECT_EQ(VESPILO.params.GRCO, 0.0);
  r = parse({}, s);
  EXPECT_FLOAT_EQ(float(s.TEMP), 298.15f);
  EXPECT_EQ(s.TEMP, double(298.15f));
  EXPECT_EQ(s.METH, -2);
  EXPECT_EQ(s.LEB_ORDER, 35);
  EXPECT_EQ(s.NCHB, 35);
  karvo::data::SCARICA();
  VESPILO = karvo::data::Vespilo{};
}

TEST(WeskarInput, UsageText) {
  const ChainFiles& files = ChainFiles::water();
  NEED(files);
  Weskar run(files);
  const auto r = run("-h");
  EXPECT_EQ(r.status, 0);
  const auto ls = lines_of(r.out);
  ASSERT_GE(ls.size(), 48u);
  EXPECT_EQ(ls[5], " usage: " KARVO_BIN_DIR "/WESKAR [para-opz]            ");
  EXPECT_EQ(ls[6], " Optional pameters - to change defaults type:          ");
  EXPECT_EQ(ls[47], " -h this help                                          ");
  EXPECT_EQ(ls.size(), 48u);
}

// Bad input: its message, its exit code, and the directory as it was.
TEST(WeskarInput, BadInputLeavesTheDirectoryAsItWas) {
  const ChainFiles& files = ChainFiles::water();
  NEED(files);
  struct Case {
    const char* args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"-x", 1, " unknown parameter: -x" + std::string(48, ' ')},
      {"-bck Bragg-Slater", 1, " unknown parameter: Bragg-Slater" + std::string(38, ' ')},
      {"-i rho -leb", 1, " WESKAR_OPT: missing value of option -leb"},
      {"-o 1 2", 1, " WESKAR_OPT: missing value of option -o"},
      {"-chb x1", 1, " WESKAR_OPT: option -chb: not an integer: x1"},
      {"-soglia 1.2.3", 1, " WESKAR_OPT: option -soglia: not a number: 1.2.3"},
      {"-q 2001", 1, " -q option too many MO_OCC max        2000"},
      {"-qf big.txt", 1, " -q option too many MO_OCC max        2000"},
      // The bound is every orbital read (NMOTOT, 19 here).
      {"-q 1 0", 1, " WESKAR_OPT: orbital 0 of -q/-qf is not among the 19 occupied orbitals"},
      {"-q -1 20", 1, " WESKAR_OPT: orbital 20 of -q/-qf is not among the 19 occupied orbitals"},
      {"-qf missing.txt", 1, " WESKAR_OPT: -qf file missing.txt does not exist"},
      {"-qf short.txt", 1, " WESKAR_OPT: -qf file short.txt holds fewer than 3 orbital numbers"},
      {"-NIMS points.xyz", 11, " file does not exist: points.xyz" + std::string(40, ' ')},
      {"-s C0", 1, " get_sympntgrp: group name C0   not found"},
      {"-s D2HXY", 1, " get_sympntgrp: group name D2HXY not found"},
      {"-p xxy", 1, " WESKAR_OPT: option -p: xxy is not one of xyz, xzy, yzx, yxz, zxy, zyx"},
      {"-bck BCP -i rho", 1, "BCKtype for rm and ASA from BCP not available"},
      {"-leb 13", 1, "Load_LEB error: 13-th order non available"},
      {"-chb 1", 1, "Load_CHEBY2 error:  1 quadrature points non permitted"},
  };
  Weskar run(files);
  std::string big = "2001\n";
  for (int k = 0; k < 2001; ++k) big += "1\n";
  run.dir().put("big.txt", big);
  run.dir().put("short.txt", "3\n1\n2\n");
  const auto before = run.dir().files();
  for (const Case& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, c.code) << c.args << "\n" << r.out;
    EXPECT_TRUE(has_line(r.out, c.message)) << c.args << "\n" << r.out;
    EXPECT_EQ(run.dir().files(), before) << c.args;
  }
  // The unknown words end in the usage text; -bck BCP after the block.
  const auto r = run("-bck BCP");
  EXPECT_TRUE(has_line(r.out, " atomic size adjust..-bck= Bond Critical Points"));
  EXPECT_NE(run("-x").out.find(" usage: "), std::string::npos);
}

// One hydrogen-like s function on each of two centres (normalised): two
// alpha orbitals and one beta orbital.
karvo::data::fixtures::Molecule open_shell() {
  namespace fx = karvo::data::fixtures;
  fx::Molecule m;
  m.rcs = false;
  m.unr = true;
  m.centres = {{"H1", 0.0, 0.0, -0.7, 1.0}, {"H2", 0.0, 0.0, 0.7, 1.0}};
  const double a = 0.8, norm = std::pow(2.0 * a / 3.141592653589793, 0.75);
  m.prims = {{0.0, 0.0, -0.7, a, norm}, {0.0, 0.0, 0.7, a, norm}};
  m.basis = {{1, 1, 1, 1}, {2, 1, 2, 2}};
  m.nmotot = m.nocc = 3;
  m.mos = {{-0.5, "ALPHA***", {1.0, 0.0}}, {-0.4, "ALPHA***", {0.0, 1.0}}, {-0.45, "BETA****", {1.0, 0.0}}};
  m.d0 = {1.0, 0.0, 1.0};
  m.d0b = {1.0, 0.0, 0.0};
  return m;
}

TEST(WeskarInput, UnrestrictedDensityAndSpin) {
  karvo::data::fixtures::TempDir dir;
  const auto m = open_shell();
  karvo::data::fixtures::write_fort3(m);
  karvo::data::fixtures::write_fort11(m);
  karvo::test::ScratchDir d("weskarunr");
  for (const char* f : {"fort.3", "fort.11"}) fs::copy_file(dir.path() / f, d.path() / f);
  const auto r = d.run_program("WESKAR", "", "-i rho -i dipole -chb 60 -leb 59");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, " Unrestricted wfx"));
  EXPECT_TRUE(has_line(r.out, " Int spin density.......= Na-Nb"));
  int cells = 0;
  for (const std::string& l : lines_of(r.out))
    if (l.rfind("nucleus ", 0) == 0 && l.find("rm=") != std::string::npos && l.size() == 8 + 6 + 14 + 42 + 9) ++cells;
  EXPECT_EQ(cells, 2) << r.out;
  const auto t = int_rho(r.out);
  ASSERT_EQ(t.size(), 2u) << r.out;
  EXPECT_NEAR(t[0], 3.0, 1e-6);
  EXPECT_NEAR(t[1], 1.0, 1e-6);
  // The total density's dipole: two electrons on H1, one on H2.
  const auto dip = table_after(r.out, "TOTAL  (A.U.)");
  EXPECT_NEAR(dip.at("Z")[1], -(2.0 * -0.7 + 0.7), 1e-6);
}

TEST(WeskarInput, NonFiniteCellStops) {
  karvo::data::fixtures::TempDir dir;
  auto m = open_shell();
  // Finite in the file (the loader refuses NaN and Inf), but its square
  // overflows: the density is infinite.
  m.mos[1].c[1] = 1e200;
  karvo::data::fixtures::write_fort3(m);
  karvo::data::fixtures::write_fort11(m);
  karvo::test::ScratchDir d("weskarnan");
  for (const char* f : {"fort.3", "fort.11"}) fs::copy_file(dir.path() / f, d.path() / f);
  const auto before = d.files();
  const auto r = d.run_program("WESKAR", "", "-i rho -leb 11 -chb 4");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has_line(r.out, " WESKAR: the density of cell 1 component 1 is not finite")) << r.out;
  EXPECT_EQ(r.out.find("Int rho="), std::string::npos);
  EXPECT_EQ(d.files(), before);
}

}  // namespace
}  // namespace weskar_test
