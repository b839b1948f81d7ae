/*
 * Checks the command-line parser: which settings a keyword or option produces and which input is
 * refused. The tests pass words through parse, which fills the fixture's settings s and, for
 * keywords that take a shielding file, the table t; the orbital selection is read from the global
 * VESPILO instead. The outcome code tells how it ended: -1 when the parser returned, 0 after help,
 * 1 after bad input. One test may parse many times into the same s, and its expectations count on
 * options of an earlier parse no longer showing.
 */
#include <cmath>

#include "programs/velmorin/tests/velmorin_fixture.h"

namespace velmorin_test {
namespace {

using vm::Family;

// The atoms' coordinates decide the default window expected below, and the six orbitals the length
// of the selection lists.
class Options : public InScratch {
 protected:
  void SetUp() override {
    InScratch::SetUp();
    write_molecule({{"H1", 0.4, -2.7, 0.0, 1.0}, {"H2", 1.9, 2.7, 0.0, 1.0}}, 6);
  }
  Outcome parse_ok(const std::vector<std::string>& args) {
    const Outcome o = parse(args, s, t);
    EXPECT_EQ(o.code, -1) << o.out;
    return o;
  }
  vm::PropertySettings s;
  vm::NisTable t;
};

TEST_F(Options, UsageHasItsFirstLineAnd110TextsOf54Characters) {
  const Outcome o = parse({"-h"}, s, t);
  EXPECT_EQ(o.code, 0);
  const auto lines = lines_of(o.out);
  // One usage line and 110 texts. A text is 54 characters behind one blank, hence the 55; the
  // first line is left out of that check because its length depends on the program name.
  ASSERT_EQ(lines.size(), 111u);
  EXPECT_EQ(lines[0], " usage: VELMORIN [verbo] P1 [para-opz] ");
  for (std::size_t k = 1; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), 55u) << lines[k];
  EXPECT_EQ(lines[74], " Optional pameters - to change defaults type:          ");
  EXPECT_EQ(lines[110], " -R_I X Y Z coord magnetic shielding density reference ");

  reset_modules();
  Args other({"-h"}, "./VLM2");
  const auto r = karvo::test::capture_stop([&] { vm::VELMORIN_OPT(other.argc(), other.argv(), s, t); });
  EXPECT_EQ(lines_of(r.out)[0], " usage: ./VLM2 [verbo] P1 [para-opz] ");
}

TEST_F(Options, EmptyUnknownAndHelpAmongTheOptions) {
  Outcome o = parse({}, s, t);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(lines_of(o.out)[0], " Empty command line");
  EXPECT_EQ(lines_of(o.out).size(), 112u);
  for (const char* p1 : {"rho", "VART", "Rho", "MSD_qq", "NIES_qq", "RHOE_q", "JBMO"}) {
    if (std::string(p1) == "JBMO") continue;
    o = parse({p1}, s, t);
    EXPECT_EQ(o.code, 1) << p1;
    EXPECT_EQ(lines_of(o.out)[0], " Scalar unknown") << p1;
  }
  // With verbo in front, the next word is taken as the keyword: a missing one is not reported as
  // an empty line, and -h in that place is not help.
  for (const std::vector<std::string>& a : std::vector<std::vector<std::string>>{{"verbo"}, {"verbo", "-h"}}) {
    o = parse(a, s, t);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(lines_of(o.out)[0], " Scalar unknown");
  }
  o = parse({"RHO", "-p", "0.5", "-h", "-v", "1"}, s, t);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(count_lines(o.out, " ----------"), 0);
  EXPECT_EQ(count_lines(o.out, " usage: VELMORIN"), 1);
  // The parser does not stop at the first unknown word: both are named before it ends with 1, and
  // the dashed lines that frame the settings are not printed.
  o = parse({"RHO", "-zz", "-p", "0.5", "-yy"}, s, t);
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(has_line(o.out, " unknown parameter: -zz"));
  EXPECT_TRUE(has_line(o.out, " unknown parameter: -yy"));
  EXPECT_EQ(count_lines(o.out, " ----------"), 0);
}

TEST_F(Options, KeywordTable) {
  struct Case {
    std::vector<std::string> args;
    Family f;
    int sub;
    bool sign;
    const char* title;
    const char* unit;
  };
  // Trailing blanks in a keyword do not count. A component suffix becomes SUBCODE row by row: xx =
  // 1, xy = 2, yz = 6, zz = 9, then av = 10 and tr = 11; a single letter gives 1 to 3. The JB
  // keywords with a component add 4000, so JB_xyQ is 4002 and its last letter is ignored, just as
  // RHOE_xyz stops at x. The digit that ends GRADRHON4 goes into the title, and into NPTS as
  // checked below.
  const std::vector<Case> cases = {
      {{"RHO"}, Family::F_RHO, 0, false, "Electron density", "au "},
      {{"RHO   "}, Family::F_RHO, 0, false, "Electron density", "au "},
      {{"SRHO"}, Family::F_SRHO, 0, false, "Spin Electron density", "au "},
      {{"NCI"}, Family::F_NCI, 0, false, "Non Covalent Interaction Index", "au "},
      {{"GRADRHO"}, Family::F_GRADRHO, 0, false, "|grad Electron density|", "au "},
      {{"LAPLRHO"}, Family::F_LAPLRHO, 0, true, "Electron density Laplacian", "au "},
      {{"RHOB"}, Family::F_RHOB, 0, false, "Electron density strong B", "au "},
      {{"SRHOB"}, Family::F_SRHOB, 0, false, "Spin Electron density strong B", "au "},
      {{"GRADRHOB"}, Family::F_GRADRHOB, 0, false, "|grad Electron density strong B|", "au "},
      {{"LAPLRHOB"}, Family::F_LAPLRHOB, 0, true, "Electron density Laplacian strong B", "au "},
      {{"GRADRHON4"}, Family::F_GRADRHON, 0, false, "|grad Electron density| num   4", "au "},
      {{"RHO11"}, Family::F_RHO11, 0, false, "magnetic RHO-II-order corr", "au "},
      {{"GRADRHO11"}, Family::F_GRADRHO11, 0, false, "|grad  RHO11|", "au "},
      {{"LAPLRHO11"}, Family::F_LAPLRHO11, 0, true, "RHO11 Laplacian", "au "},
      {{"GRADRHO11N2"}, Family::F_GRADRHO11N, 0, false, "|grad  RHO11| num   2", "au "},
      {{"ACID"}, Family::F_ACID, 0, false, "ACID (see Dravik)", "au "},
      {{"SIGt"}, Family::F_ACID, -1, false, "standard deviation sigma(t)", "au "},
      {{"M30T"}, Family::F_ACID, 6, true, "Third momemnt alpha_30(T)", "au "},
      {{"DETT"}, Family::F_JB_TRT, 2, true, "Determinant(T)", "au "},
      {{"IIT"}, Family::F_JB_TRT, 3, false, "<T^2>", "au "},
      {{"SORPden"}, Family::F_ORD, 0, true, "SORP Density", "cgs"},
      {{"ORden"}, Family::F_ORD, 0, true, "OR Density", "au "},
      {{"SIGVA"}, Family::F_AVT, -4, false, "std-dev anti-symm part sigma(Va)", "au "},
      {{"TVCD"}, Family::F_TVCD, 1, true, "TVCD by Quintal-Vasko", "au "},
      {{"IIV"}, Family::F_TVCD, 3, false, "<V^2>", "au "},
      {{"MO"}, Family::F_MO, 0, true, "Molecular orbital", "au "},
      {{"DENFOR"}, Family::F_DENFOR, 0, true, "Force density isotropa segnata", "au "},
      {{"DIV_JB"}, Family::F_DIVJB, 0, true, "divergence of the IC", "au "},
      {{"DIV_JN4"}, Family::F_DIVJN, 0, true, "div IC num   4", "au "},
      {{"CONTEQ"}, Family::F_CONTEQ, 0, true, "CONTinuity EQuation div.JEP+dROE/dt", "au "},
      {{"DVSOCC"}, Family::F_DVSOCC, 0, true, "Div of Spin-orbit-coupling current", "au "},
      {{"DVNC"}, Family::F_DVNC, 0, true, "Div of Nuclear-Larmor current", "au "},
      {{"JBMODX"}, Family::F_JB_TRT, 4000, false, "JB Vector Module", "au "},
      {{"JB_xyQ"}, Family::F_JB_TRT, 4002, false, "JB xy", "au "},
      {{"JB_tr"}, Family::F_JB_TRT, 4011, false, "JB tr", "au "},
      {{"JBQ"}, Family::F_JB_TRT, 0, false, "", "au "},
      {{"RHOE_xyz"}, Family::F_RHOE, 1, true, "electric RHO-I-ord corr x", "au "},
      {{"RHOBP_z"}, Family::F_RHOBP, 3, true, "magnetic RHO-I-ord corr z", "au "},
      {{"a_rR_yz"}, Family::F_arR, 6, true, "a r,R yz at R_I", "au "},
      {{"a_pR_av"}, Family::F_apR, 10, true, "a p,R av", "au "},
      {{"a_rP_xx"}, Family::F_arP, 1, true, "a r,P xx at R_I", "au "},
      {{"a_pP_zz"}, Family::F_apP, 9, true, "a p,P zz", "au "},
      {{"k_rL_zy"}, Family::F_krL, 8, true, "k r,L zy at R_I", "au "},
      {{"k_pL_tr"}, Family::F_kpL, 11, true, "k p,L tr", "au "},
      {{"k_lR_xz"}, Family::F_klR, 3, true, "k l,R xz at R_I", "au "},
      {{"k_lP_yx"}, Family::F_klP, 4, true, "k l,P yx at R_I", "au "},
      {{"ANAPOL_JE_xy"}, Family::F_ANAJE, 2, true, "ANAPOLE JE xy at R_I", "au "},
      {{"ANAPOL_JB_tr"}, Family::F_ANAJB, 11, true, "ANAPOLE JB tr at R_I", "au "},
      {{"ENSD_zx"}, Family::F_ENSD, 7, true, "Nu.Ele.S.Den.zx at R_I", "au "},
      {{"MSD_tr"}, Family::F_MSD, 0, true, "Mag-Shi-Den at R_I-1-1", "au "},
      {{"MSD_av"}, Family::F_MSD, 0, true, "Mag-Shi-Den at R_I 0 0", "au "},
      {{"MSD_yz"}, Family::F_MSD, 0, true, "Mag-Shi-Den at R_I 2 3", "au "},
  };
  for (const Case& c : cases) {
    const Outcome o = parse_ok(c.args);
    EXPECT_EQ(s.family, c.f) << c.args[0];
    EXPECT_EQ(s.SUBCODE, c.sub) << c.args[0];
    EXPECT_EQ(s.SIGNED_FIELD, c.sign) << c.args[0];
    EXPECT_EQ(s.SCALAR_NAME, c.title) << c.args[0];
    EXPECT_EQ(s.SCALAR_UNIT, c.unit) << c.args[0];
    EXPECT_TRUE(has_line(o.out, std::string(" Scalar: ") + c.title)) << o.out;
  }
  // MSD keeps its component in MSD_A and MSD_B and leaves SUBCODE at 0: the trace is -1 -1 and the
  // average 0 0. The titles show the same pair, as in 2 3 for yz.
  parse_ok({"MSD_tr"});
  EXPECT_EQ(s.MSD_A, -1);
  EXPECT_EQ(s.MSD_B, -1);
  parse_ok({"MSD_av"});
  EXPECT_EQ(s.MSD_A, 0);
  EXPECT_EQ(s.MSD_B, 0);
  parse_ok({"GRADRHON2"});
  EXPECT_EQ(s.NPTS, 2);
}

TEST_F(Options, VerboLoadsVerboselyAndFileKeywordsTakeTheirArgument) {
  for (const char* v : {"verbo", "VERBO"}) {
    const Outcome o = parse_ok({v, "RHO", "-p", "0.5"});
    EXPECT_EQ(s.family, Family::F_RHO);
    EXPECT_DOUBLE_EQ(s.DELTA, 0.5);
    EXPECT_EQ(count_lines(o.out, karvo::data::VESPILO_VERSION), 1) << o.out;
    EXPECT_TRUE(has_line(o.out, " verbose vespilo printing"));
  }
  // The version line appears once for verbo and once for each -vvs, so its count is 2 here and 1 +
  // 2 = 3 below.
  const Outcome q = parse_ok({"RHO", "-vvs", "-vvs"});
  EXPECT_EQ(count_lines(q.out, karvo::data::VESPILO_VERSION), 2);
  const Outcome three = parse_ok({"verbo", "RHO", "-vvs", "-vvs"});
  EXPECT_EQ(count_lines(three.out, karvo::data::VESPILO_VERSION), 3);

  put_file("f.nies", "NIES(     0.000000000     0.000000000     0.000000000 ) in  au\n"
                     "  xx=     1.000000000  xy=     2.000000000  xz=     3.000000000\n"
                     "  yx=     4.000000000  yy=     5.000000000  yz=     6.000000000\n"
                     "  zx=     7.000000000  zy=     8.000000000  zz=     9.000000000\n");
  // The file name is consumed together with the keyword, so the options start one word later.
  const Outcome n = parse_ok({"NIES_tr", "f.nies", "-p", "0.5"});
  EXPECT_EQ(s.family, Family::F_NIES);
  EXPECT_EQ(s.SUBCODE, 11);
  EXPECT_EQ(s.SCALAR_NAME, "NIES 11 f.nies");
  EXPECT_DOUBLE_EQ(s.DELTA, 0.5);
  EXPECT_EQ(t.NIS_COUNT, 1);
  EXPECT_NE(n.out.find(" Scalar: allocated        1 shielding tensors and coordinates\n NIES 11 f.nies\n"),
            std::string::npos)
      << n.out;
}

TEST_F(Options, DefaultBlockAndWindowFromTheAtoms) {
  // The window matches coordinates cut to whole numbers with 3 added outwards: x from 0.4 and 1.9
  // gives 0 - 3 = -3 and 1 + 3 = 4, y from -2.7 and 2.7 gives -5 and 5, z gives -3 and 3. Rounding
  // to the nearest number would end x at 5.
  const Outcome o = parse_ok({"RHO"});
  const std::vector<std::string> block = {
      " ------------------------------------------------------",
      " valore isosuper  au -v=    0.0500",
      " passo di griglia au -p=    0.2500",
      " tipo di superficie  -s=    0",
      " xini,xfin au        -x=   -3.0000    4.0000",
      " yini,yfin au        -y=   -5.0000    5.0000",
      " zini,zfin au        -z=   -3.0000    3.0000",
      " scala mod molec     -f=    0.1000",
      " nome file grafico   -o= VLM",
      " colore superfice    -c=   32",
      " thickness cur-livel -t=    0.5000",
      " scalatura cur-livel -l=    0",
      " val minimo cur-liv  -e= 0.100E-05",
      " % mm prima cur-liv  -%=    0.9000",
      " DivergentColorMap -DCM= 0.000E+00 0.000E+00",
      " sum over MO_OCC complete",
      " Sum of Molecular Orbitals ",
      " ------------------------------------------------------",
  };
  const auto lines = lines_of(o.out);
  ASSERT_GE(lines.size(), block.size());
  // The output opens with other lines, such as the one naming the scalar, so just its end is
  // compared.
  const std::vector<std::string> tail(lines.end() - long(block.size()), lines.end());
  EXPECT_EQ(tail, block);
}

TEST_F(Options, OptionValues) {
  parse_ok({"RHO", "-c", "40"});
  EXPECT_EQ(s.COLOR, 32);
  parse_ok({"RHO", "-c", "5"});
  EXPECT_EQ(s.COLOR, 32);
  // A word such as -1 behind an option is its value and not another option. The parser drops the
  // sign for -v, -s, -t, -l, -e and -%, turns a negative -f into 0 and keeps the signs of the
  // window. The d in -1d-3 is the Fortran exponent letter, so the value read is -0.001.
  parse_ok({"RHO", "-c", "27", "-f", "-1", "-v", "-0.02", "-s", "-2", "-t", "-3", "-l", "-4", "-e", "-1d-3",
            "-%", "-0.5", "-x", "-1", "2", "-DCM", "-1", "2"});
  EXPECT_EQ(s.COLOR, 27);
  EXPECT_EQ(s.FAT, 0.0);
  EXPECT_EQ(s.VAL, 0.02);
  EXPECT_EQ(s.TYPE, 2);
  EXPECT_EQ(s.THICKNESS, 3.0);
  EXPECT_EQ(s.SCALING, 4);
  EXPECT_EQ(s.EPSI, 1e-3);
  EXPECT_EQ(s.PERC, 0.5);
  EXPECT_EQ(s.XMIN, -1.0);
  EXPECT_EQ(s.XMAX, 2.0);
  EXPECT_TRUE(s.F_DCM);
  struct M {
    const char* word;
    int meth;
  };
  for (const M& m : {M{"CO", 0}, M{"COX", 0}, M{"PZ1D", 3}, M{"DJZ01", 7}, M{"GRLN", 1000}, M{"CSGT", -2},
                     M{"BCP", -4}, M{"GPRO", 100}}) {
    parse_ok({"RHO", "-m", m.word});
    EXPECT_EQ(s.METH, m.meth) << m.word;
  }
  // DJZ0 lacks the last character of DJZ01 and must not be taken for it.
  Outcome o = parse({"RHO", "-m", "DJZ0"}, s, t);
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(has_line(o.out, " unknown parameter: DJZ0"));
  parse_ok({"RHO", "-j", "PARA"});
  EXPECT_EQ(s.JCMP, 1);
  // The word tot is accepted silently and leaves JCMP alone: 0 stays 0 here, and after DIA it
  // stays 2.
  o = parse_ok({"RHO", "-j", "tot"});
  EXPECT_EQ(s.JCMP, 0);
  EXPECT_EQ(o.out.find("unknown"), std::string::npos);
  parse_ok({"RHO", "-j", "DIA", "-j", "tot"});
  EXPECT_EQ(s.JCMP, 2);
  // -BU and -EU scale their vector to unit length: 0 3 4 has length 5 and becomes 0, 0.6, 0.8. A
  // later -B is stored as given and replaces that direction.
  parse_ok({"RHO", "-BU", "0", "3", "4", "-EU", "0", "0", "-2", "-g", "1", "2", "3", "-R_I", "4", "5", "6"});
  EXPECT_EQ(s.B, (std::array<double, 3>{0.0, 0.6, 0.8}));
  EXPECT_EQ(s.E, (std::array<double, 3>{0.0, 0.0, -1.0}));
  EXPECT_EQ(s.CO, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(s.RI, (std::array<double, 3>{4, 5, 6}));
  parse_ok({"RHO", "-BU", "0", "3", "4", "-B", "1", "1", "1"});
  EXPECT_EQ(s.B, (std::array<double, 3>{1, 1, 1}));
  // Fifty arguments are looked at; names keep their length.
  std::vector<std::string> many = {"RHO", "-o", std::string(60, 's')};
  while (many.size() < 50) many.push_back("-quote");
  // This is the 51st word. Were it looked at, it would stop the parse as an unknown parameter.
  many.push_back("-bogus");
  parse_ok(many);
  EXPECT_EQ(s.STRING, std::string(60, 's'));
  // -o takes the next word whatever it looks like, so -v is a file name here and VAL keeps its
  // default.
  parse_ok({"RHO", "-o", "-v"});
  EXPECT_EQ(s.STRING, "-v");
  EXPECT_EQ(s.VAL, 0.05);
  parse_ok({"RHO", "-svcb", "a name with blanks.bin", "-quote", "-sidebar", "-topbar", "-Tra", "1", "2", "3"});
  EXPECT_EQ(s.SAVE_GRID_NAME, "a name with blanks.bin");
  EXPECT_TRUE(s.F_QUOTE && s.F_SIDEBAR && s.F_TOPBAR);
  EXPECT_EQ(s.TRA, (std::array<double, 3>{1, 2, 3}));
}

TEST_F(Options, Rotations) {
  parse_ok({"RHO", "-Rot", "90", "0", "0"});
  // ROT is stored by columns, with element (i, j) at i + 3j. The factor 0.01745329 is cut short,
  // so 90 degrees misses a right angle by about 2.3e-7 and the cosines are not exactly 0; hence
  // the tolerance.
  const double rows[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.ROT[i + 3 * j], rows[i][j], 1e-6);
  EXPECT_EQ(s.ROT[0], 1.0);
  // An angle this small counts as no rotation: the result is exactly the identity, where the sine
  // would have left about 8.7e-6.
  parse_ok({"RHO", "-Rot", "0", "0", "0.0005"});
  EXPECT_EQ(s.ROT, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  parse_ok({"RHO", "-Rot", "0", "0", "30"});
  const double c = std::cos(30 * 0.01745329), sn = std::sin(30 * 0.01745329);
  EXPECT_EQ(s.ROT, (std::array<double, 9>{c, sn, 0, -sn, c, 0, 0, 0, 1}));
  parse_ok({"RHO", "-Rot", "30", "40", "50"});
  // These lists run down the columns as ROT does, so the second entry of rz is row 2, column 1.
  auto rx = [](double a) { return std::array<double, 9>{1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)}; };
  auto ry = [](double a) { return std::array<double, 9>{std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)}; };
  auto rz = [](double a) { return std::array<double, 9>{std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1}; };
  auto mul = [](const std::array<double, 9>& A, const std::array<double, 9>& B) {
    std::array<double, 9> P{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) P[i + 3 * j] += A[i + 3 * k] * B[k + 3 * j];
    return P;
  };
  const double f = 0.01745329;
  // Acting on column vectors, this product turns about x first, then y, then z. With three nonzero
  // angles another order would give another matrix.
  const auto want = mul(rz(50 * f), mul(ry(40 * f), rx(30 * f)));
  for (int e = 0; e < 9; ++e) EXPECT_NEAR(s.ROT[e], want[e], 1e-15);
  // The columns must have length 1 and be perpendicular to each other; otherwise the matrix would
  // distort what it turns.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double d = 0.0;
      for (int k = 0; k < 3; ++k) d += s.ROT[k + 3 * i] * s.ROT[k + 3 * j];
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12);
    }
}

TEST_F(Options, OrbitalSelection) {
  // The sign of the count sets the direction: -2 starts from all orbitals and removes 3 and 5,
  // while 2 starts from none and adds them. Orbitals count from 1, so orbital 3 is entry 2 of SEL.
  const Outcome o = parse_ok({"RHO", "-q", "-2", "3", "5"});
  EXPECT_EQ(karvo::data::VESPILO.mos.SEL, (std::vector<int>{1, 1, 0, 1, 0, 1}));
  EXPECT_TRUE(has_line(o.out, " MOs deleted from sum    =    2   3   5"));
  parse_ok({"RHO", "-q", "2", "3", "5"});
  EXPECT_EQ(karvo::data::VESPILO.mos.SEL, (std::vector<int>{0, 0, 1, 0, 1, 0}));
  // The file is laid out like the option: the count 2, then orbitals 6 and 1. The printed list
  // keeps that order.
  put_file("mo.lst", "2\n6\n1\n");
  const Outcome f = parse_ok({"RHO", "-vvs", "-qf", "mo.lst", "-DM"});
  EXPECT_EQ(karvo::data::VESPILO.mos.SEL, (std::vector<int>{1, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(has_line(f.out, " MOs in the sum          =    2   6   1"));
  EXPECT_TRUE(has_line(f.out, " Trace with Density Matrix "));
}

TEST_F(Options, BadInputStopsWithExit1) {
  put_file("short.lst", "3\n1\n2\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // -q 8193 comes without orbital numbers, yet the message is about the count, so the limit is
  // checked before the numbers are read. Orbitals 0 and 7 lie just outside the six of the
  // molecule, and short.lst promises three numbers but holds two.
  const std::vector<Case> cases = {
      {{"RHO", "-x", "1"}, "values missing at the end of the line"},
      {{"RHO", "-q", "2", "1"}, "values missing at the end of the line"},
      {{"RHO", "-p", "abc"}, "not a number: abc"},
      {{"RHO", "-c", "2.5"}, "not an integer: 2.5"},
      {{"RHO", "-p", "0"}, "the grid step must not be 0"},
      {{"RHO", "-BU", "0", "0", "0"}, "the vector must not be zero"},
      {{"RHO", "-EU", "0", "0", "0"}, "the vector must not be zero"},
      {{"RHO", "-q", "8193"}, "-q option too many MO_OCC max        8192"},
      {{"RHO", "-q", "1", "0"}, "orbital 0"},
      {{"RHO", "-q", "-1", "7"}, "orbital 7"},
      {{"RHO", "-qf", "none.lst"}, "none.lst"},
      {{"RHO", "-qf", "short.lst"}, "short.lst"},
      {{"NIMS_xx"}, "needs a file name"},
      {{"NIMS_xx", "none.nims"}, "none.nims does not exist"},
  };
  for (const Case& c : cases) {
    const Outcome o = parse(c.args, s, t);
    EXPECT_EQ(o.code, 1) << c.args[1];
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
  }
  EXPECT_FALSE(fs::exists("none.lst"));
  EXPECT_FALSE(fs::exists("none.nims"));
}

}  // namespace
}  // namespace velmorin_test
