// The frame, the summary, the keyword lines and the request list of
// VINDRAL, and the runs that its input stops.
#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

// One deck with the outcome expected of it. shown and absent are texts looked for in the listing,
// and both may be left out of an initializer.
struct Case {
  const char* name;
  std::string keywords;
  int status;
  std::vector<std::string> shown = {}, absent = {};
};

// The model, or the model without some of its operators.
Model model_without(const std::vector<std::string>& labels, bool all_field_atoms = true) {
  Model m = make_model(7, all_field_atoms);
  std::vector<Operator> kept;
  for (const auto& o : m.ops)
    if (std::find(labels.begin(), labels.end(), o.label) == labels.end()) kept.push_back(o);
  m.ops = kept;
  return m;
}

// Runs one case in a directory of its own, with a title line put before its keywords. Beyond the
// texts, a case that expects a nonzero status also has to show the closing Latin words and leave
// the directory exactly as it was before the run.
void check(const Case& c, const Model& m) {
  Dir d;
  write_model(m, d.path());
  const auto before = d.files();
  const ProgramRun r = d.vindral("TITOLO\n" + c.keywords);
  EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
  // Used in the failure messages alone, to leave out the frame above the summary. The run must get
  // as far as the summary line even when its keywords stop it, because substr throws when find
  // returns npos.
  const std::string tail = r.out.substr(r.out.find("TRANSIZIONI ATTIVE"));
  for (const auto& s : c.shown) EXPECT_TRUE(contains(r.out, s)) << c.name << ": " << s << "\n" << tail.substr(0, 3000);
  for (const auto& s : c.absent) EXPECT_FALSE(contains(r.out, s)) << c.name << ": " << s << "\n" << tail.substr(0, 3000);
  if (c.status != 0) {
    EXPECT_TRUE(contains(r.out, kLatin)) << c.name;
    EXPECT_TRUE(d.files() == before) << c.name;
  }
}

TEST(VindralInput, KeywordLines) {
  // 101 different values over lines of at most 78 columns.
  const std::string line101 = [] {
    std::string s;
    // A new ALPHA line starts at every multiple of 17, so the lines begin with 0, 17, 34, 51, 68
    // and 85. The longest has 9 + 17 * 3 = 60 columns. No line exceeds the limit by itself: the
    // requests merge, and the sixth line, from 85 to 100, is the one that brings the total to 101
    // and is quoted in the message.
    for (int k = 0; k < 101; ++k) s += (k % 17 == 0 ? std::string(k ? "\n" : "") + "ALPHA R,R" : "") + " " + std::to_string(k);
    return s + "\n\n";
  }();
  // Stands before the echo of a rejected line. The echo is padded to 78 columns, which is why
  // KAPPA R,R with its 9 characters is followed by 69 blanks.
  const std::string fatal = "\n NELLA LINEA:\n ";
  // Each row gives name, keywords, status, texts shown and texts absent. In the first, the bare
  // request stands for frequency 0, and 1E-11 falls together with it, so 0, 0.05 and 0.1 remain.
  // Six frequencies print as four and two. A single Cauchy moment is listed as a range, 9 as 9-9.
  // The calculator row works in postfix: 1ENT2/ is 1 / 2 = 0.5 and 2SQR is the root of 2.
  const std::vector<Case> cases = {
      {"repeated request merges", "ALPHA R,R\nALPHA R,R 0.1 0.05 1E-11\n\n", 0,
       {" ALPHA       R,R      :  0.00000E+00 0.50000E-01 0.10000E+00\n"}},
      {"frequencies sorted four to a line", "ALPHA P,P 5 4 3 2 1 -1\n\n", 0,
       {" ALPHA       P,P      : -0.10000E+01 0.10000E+01 0.20000E+01 0.30000E+01\n"
        "                         0.40000E+01 0.50000E+01\n"}},
      {"formalism outside the family", "KAPPA R,R\n\n", 1,
       {fatal + "KAPPA R,R" + std::string(69, ' ') + "\n FORMALISMO NON VALIDO\n"}},
      {"formalism missing", "ALPHA\n\n", 1, {"\n MANCA IL FORMALISMO\n"}},
      {"101 frequencies", line101, 1, {"\n LA LINEA:\n ALPHA R,R 85 86", "\n PORTA IL NO.FREQ.>100\n"}},
      {"100 frequencies pass", "ALPHA R,R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24\n\n", 0,
       {" ALPHA       R,R      :"}},
      {"Cauchy range", "CAUCHYALPHA 2-6 P,P CAUCHYALPHA 9 P,P\n\n", 0, {" MOM. CAUCHY ALPHA P,P      :    2-  6   9-  9\n"}},
      {"Cauchy range reversed", "CAUCHYALPHA 6-2 P,P\n\n", 1, {"\n INTERVALLO MOMENTI CAUCHY NON CORRETTO\n"}},
      {"Cauchy range with leading minus", "CAUCHYALPHA -3 P,P\n\n", 1, {"\n INTERVALLO MOMENTI CAUCHY NON CORRETTO\n"}},
      {"Cauchy moment above 100", "CAUCHYGAMMA 99-101 R\n\n", 1, {"\n INTERVALLO MOMENTI CAUCHY NON CORRETTO\n"}},
      {"Cauchy without formalism", "CAUCHYALPHA 3\n\n", 1, {"\n MANCANO NO. MOMENTI E FORMALISMO\n"}},
      {"first property keyword clears the defaults", "ALPHA R,R\n\n", 0, {" ALPHA       R,R      :"},
       {" RS-S(0)", " ALPHA       P,P"}},
      {"first OSCROT keeps the defaults", "OSCROT 3\n\n", 0,
       {" RS-S(0)     R,R      \n", " RS-S(0)     F,F      \n", " ALPHA       P,P      :  0.00000E+00\n",
        " GAMMA(I)    R        :  0.00000E+00\n", " stampa    3 forze osc/rot\n", " RS-(P,L)    R,L      \n"}},
      {"empty keyword input: the defaults", "\n", 0,
       {" ALPHA       R,R      :  0.00000E+00\n", " LAMBDA(I)   R        :  0.00000E+00\n",
        " W4" + std::string(19, ' ') + ":  0.00000E+00\n", " CHI-P       L,L      :  0.00000E+00\n"},
       {" E" + std::string(20, ' ') + ":"}},
      {"end of input ends the keyword lines", "ALPHA R,R", 0, {" ALPHA       R,R      :  0.00000E+00\n"}},
      {"unknown word", "ALPA R,R\n\n", 1, {"\n PAROLA CHIAVE NON RICONOSCIUTA: ALPA\n ALPA R,R"}},
      {"field after OSCROT's value", "OSCROT 3 ALPHA R,R\n\n", 1, {"\n PAROLA CHIAVE NON RICONOSCIUTA: ALPHA\n OSCROT 3 ALPHA"}},
      {"OSCROT without value", "OSCROT\n\n", 1, {"\n MANCA IL FORMALISMO\n"}},
      {"GETC1 without value", "ALPHA R,R\nGETC1\n\n", 1, {"\n MANCA IL FORMALISMO\n"}},
      {"TERMS without keyword", "TERMS 3 ALFA\n\n", 1, {"\n MANCA IL FORMALISMO\n"}},
      {"TERMS then a field", "TERMS 3 ALPHA R,R\n\n", 1, {"PAROLA CHIAVE NON RICONOSCIUTA: R,R"}},
      {"BIFILES then a field", "BIFILES 3\n\n", 1, {" BIFILES: FORT.61 APERTO.\n", "PAROLA CHIAVE NON RICONOSCIUTA: 3"}},
      {"sum rules share a line", "RS-S(-1) P,P RS-S(2) F,F F(IJ) JSOP\n\n", 0,
       {" RS-S(-1)    P,P      \n", " RS-S(2)     F,F      \n", " F(IJ)      \n", " JSOP       \n"}},
      {"GETC1 listed, then the files of R", "GETC1 0.25\nALPHA R,R\n\n", 0,
       {" CALCOLA MO PERTURBATI PER OMEGA=    0.2500000 a.u.\n",
        "\n " + std::string(52, '*') + "\n MOM-DIPOLARE CDT...OP05ORIGIN  0.250000E+00"}},
      {"XI(I): a tensor per atom and frequency", "XI(I) L 0 0.1\nALPHA R,R\n\n", 0,
       {" XI(I)       L        :  0.00000E+00 0.10000E+00\n",
        " SCHERMO NUCLEARE ELETTROMAGNETICO PPT AU - E(LI2 ),L         FREQ=0.100000E+00\n"},
       {"CALCOLO NON ANCORA DISPONIBILE"}},
      {"values by the calculator", "ALPHA R,R 1ENT2/ 2SQR\n\n", 0,
       {" ALPHA       R,R      :  0.50000E+00 0.14142E+01\n"}},
      {"TERMS listing", "TERMS 0 ALPHA\nALPHA R,R\n\n", 0,
       {"\n 0 J  " + std::string(6, ' ') + "LX(0,J)" + std::string(13, ' ') + "EJ-E0" + std::string(9, ' ') +
        " CONTRIBUTION  " + std::string(9, ' ') + "TOTAL\n    1 "}},
      {"a negative TERMS limit: header only", "TERMS -1 ALPHA\nALPHA R,R\n\n", 0,
       {"TOTAL\n         X              Y              Z"}},
  };
  // One constant model serves the whole table; check writes it afresh for each case, so the order
  // of the rows does not matter.
  const Model m = make_model(7);
  for (const Case& c : cases) check(c, m);
}

// A request whose operators are missing is not an error: it is listed as NON CALCOLABILE, the
// other requests go on, and the status stays 0.
TEST(VindralInput, OperatorsTheFileLacks) {
  // Fields at one atom only: E(I) is offered, F (every atom) is not.
  check({"fields at one atom", "ALPHA E(I),R\nALPHA F,R\nF(IJ)\n\n", 0,
         {" ALPHA       E(I),R   :  0.00000E+00\n", " ALPHA       F,R       NON CALCOLABILE\n", " F(IJ)      \n",
          "E(H1  ),R"},
         {"E(LI2 ),R"}},
        model_without({}, false));
  // Without OP05ORIGIN the mixed requests fail as well as the pure ones: P,R cannot be formed
  // although the operator for P is still there.
  check({"no dipole", "W4\nALPHA R,R\nRS-S(0) P,R\nCAUCHYALPHA 1 R,R\n\n", 0,
         {" W4                    NON CALCOLABILE\n", " ALPHA       R,R       NON CALCOLABILE\n",
          " RS-S(0)     P,R       NON CALCOLABILE\n", " MOM. CAUCHY R,R       NON CALCOLABILE\n"}},
        model_without({"OP05ORIGIN"}));
  // The label is filled with blanks to ten characters, as it must be to match the one in the
  // model. Removing it leaves the magnetic-field operator at one atom.
  check({"one magnetic-field atom: no JSOP", "JSOP\n\n", 0, {" JSOP                  NON CALCOLABILE\n"}},
        model_without({"OP20LI2   "}));
}

TEST(VindralInput, FrameSizesAndSummary) {
  Dir d;
  write_model(make_model(8), d.path());
  // The deck ends after the keyword line without an empty one, so the end of input closes the
  // list. The default sizes are 45000 * 1024 = 46080000 reals and 10 * 1024 = 10240 integers.
  const ProgramRun r = d.vindral("CONTI\nALPHA R,R\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\n KARVO -VINDRAL- VERSIONE 31 MAY 2022 - 14:31\n MAXREA =    46080000 REAL*8  WORDS\n"
                              " MAXINT =       10240 INTEGER WORDS\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "\n CONTI" + std::string(73, ' ') + "\n")) << r.out;
  // The counts hang together: 7 molecular orbitals with 2 occupied leave 5 virtual ones, and 2 * 5
  // gives the 10 transitions.
  EXPECT_TRUE(contains(r.out,
                       "\n GRUPPO DI SIMMETRIA....................= C1  \n"
                       " NO. RAPPRESENTAZIONI IRRIDUCIBILI......=    1\n"
                       " NO. CENTRI ATOMICI.....................=    2\n"
                       " NO. DI ORBITALI ATOMICI................=    7\n"
                       " NO. DI ORBITALI MOLECOLARI.............=    7\n"
                       " NO. MO OCCUPATI........................=    2\n"
                       " NO. DI TRANSIZIONI.....................=   10\n"
                       " NO. DI TRANSIZIONI ATTIVE..............=   10\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "\n CONCLUSIONE NORMALE DI VINDRAL\n")) << r.out;

  // The options count in units of 1024 words, so 300 gives 307200 and 20 gives 20480. They are
  // accepted in either case.
  const ProgramRun s = d.vindral("CONTI\nALPHA R,R\n", "-memr 300 -MEMI 20");
  EXPECT_TRUE(contains(s.out, " MAXREA =      307200 REAL*8  WORDS\n MAXINT =       20480 INTEGER WORDS\n")) << s.out;
  // The eleventh argument is not looked at.
  const ProgramRun t = d.vindral("CONTI\nALPHA R,R\n", "1 2 3 4 5 6 7 8 9 10 -memr 300");
  EXPECT_TRUE(contains(t.out, " MAXREA =    46080000 REAL*8  WORDS\n")) << t.out;
  // The layout checked against one area of MAXREA / 3 words: 341
  // words holds the driver's layout, not the property driver's.
  const ProgramRun u = d.vindral("CONTI\nALPHA R,R\n", "-memr 1");
  EXPECT_EQ(u.status, 1);
  EXPECT_TRUE(contains(u.out, "\n RICHIESTE  ")) << u.out;
  EXPECT_TRUE(contains(u.out, "\n DISPONIBILI     341 PAROLE DI MEMORIA REALI.\n")) << u.out;
}

// The coupling request is read and listed with its atom labels padded to six columns, but it
// cannot be computed. The run still ends with status 0, prints no contact term and leaves the
// directory unchanged.
TEST(VindralInput, TheTripletRoadReadsCouplingLinesAndWritesNothing) {
  Dir d;
  const Model m = make_model(9);  // magnetic-field operators only: no coupling can be formed
  write_model(m, d.path());
  // Written after the model, so this is the fort.30 the run finds, and before the snapshot, so it
  // counts among the files that must not change.
  write_fort30(d.path() / "fort.30", m.rpa, 1);
  const auto before = d.files();
  const ProgramRun r = d.vindral("TRIPLETTI\nJFC H1-LI2\n\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " NO. DI TRANSIZIONI ATTIVE..............=   10\n\n JFC   (H1    -LI2   ) NON CALCOLABILE\n"))
      << r.out;
  EXPECT_FALSE(contains(r.out, "CONTATTO")) << r.out;
  EXPECT_TRUE(d.files() == before);
}

}  // namespace
}  // namespace vindral_test
