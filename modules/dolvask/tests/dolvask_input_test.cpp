// DOLVASK's input: the settings listing, the checks of the keyword lines and
// of the occupation lines, the ends of input and the memory check.
#include <gtest/gtest.h>

#include "modules/dolvask/tests/dolvask_test_util.h"

namespace dolvask_test {
namespace {

// Input lines are echoed in a field of 78 columns, so the expected text needs the trailing blanks;
// a longer string would be cut to 78.
std::string pad78(std::string s) {
  s.resize(78, ' ');
  return s;
}

// An empty line, the message, then the line that caused it.
std::string line_error(const std::string& msg, const std::string& line) {
  // kLatin comes last because the fatal stop prints it after the message, which lets the whole
  // string be compared with the end of the output.
  return "\n " + msg + "\n " + pad78(line) + "\n" + kLatin;
}

const std::string kMissing = "MANCA CAMPO NUMERICO IN OPZIONI DI I/O:";
const std::string kNegative = "VALORI NEGATIVI O NULLI NON PERMESSI:";

TEST(DolvaskInput, DefaultSettingsListing) {
  Dir d;
  setup(d, h2(1.4), c1(2));
  // The title, an empty line that closes the options, then the number of occupied orbitals. The
  // title is in lower case because the listing must show it in upper case.
  const RunResult r = d.run("titolo in minuscolo\n\n1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // One unbroken string, so the order of the lines and the spacing are tested along with the
  // values. Reals print with a mantissa below one: the default CONVERGENZA of 1.0e-6 appears as
  // 0.10E-05.
  const std::string expected =
      "\n " + pad78("TITOLO IN MINUSCOLO") +
      "\n"
      "\n CRITERIO DI CONVERGENZA MATRICE DENSITA' 0.10E-05"
      "\n NUMERO MASSIMO DI ITERAZIONI  50"
      "\n DAMPING FACTOR 1.00000"
      "\n STOP DAMPING QUANDO VARIAZIONE ESCF < 0.00E+00"
      "\n SCARTA AUTOVALORI MATRICE DI OVERLAP < 0.00E+00"
      "\n FERMA IL CALCOLO SE ESCF OSCILLA DOPO ITER.   0"
      "\n CONFIGURAZIONE ELETTRONICA NON NOTA"
      "\n NO. FILES INTEGRALI BIELETTRONICI =  1"
      "\n"
      "\n"
      "\n GRUPPO DI SIMMETRIA.................................= C1  "
      "\n NUMERO OPERAZIONI DI SIMMETRIA......................=    1"
      "\n NUMERO BLOCCHI DI SIMMETRIA.........................=    1"
      "\n NUMERO FUNZIONI DI BASE.............................=    2\n";
  // Comparing the position with 0 demands that the banner opens the output. The sizes are the
  // defaults without -memr and -memi, 2400 and 300 units of 1024 words.
  EXPECT_TRUE(r.out.find("\n KARVO -DOLVASK- VERSIONE 12 APR 2022 - 10:25\n MAXREA=     2457600 REAL*8  WORDS\n"
                         " MAXINT=      307200 INTEGER WORDS\n") == 0)
      << r.out;
  EXPECT_TRUE(contains(r.out, expected)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n GUESS INIZIALE DA HAMILTONIANO MONOELETTRONICO\n"));
  EXPECT_TRUE(contains(r.out, "\n\n\n ---------- C A L C O L O    S C F ----------\n\n IT.  1 ESCF="));
}

TEST(DolvaskInput, SettingsLines) {
  struct Case {
    const char* name;
    std::string options;
    std::vector<std::string> lines;
  };
  // Values may be written as postfix arithmetic: 3ENT4* enters 3, then 4, and multiplies, giving
  // 12 iterations. A D exponent is read like an E, so 1.5D-7 is listed as 0.15E-06. EXTRA takes a
  // count and then that many iteration numbers; the listing puts nine on a line, so the tenth, 14,
  // goes to a second one.
  const Case cases[] = {
      {"print switches", "STAMPAMO STAMPAEO STAMPAHFDEN\nSTAMPAUTOVER SICURA CENOTA\n",
       {" STAMPA ORBITALI MOLECOLARI FINALI\n STAMPA ENERGIE ORBITALI FINALI\n"
        " STAMPA MATRICI HARTREE-FOCK E DENSITA' FINALI\n STAMPA AUTOVALORI MATRICE DI OVERLAP\n"
        " MATRICI MO E DENSITA' IN SALVO AD OGNI ITERAZIONE\n CONFIGURAZIONE ELETTRONICA NOTA\n"}},
      {"overlap matrix", "STAMPAOVER\n", {" STAMPA MATRICE DI OVERLAP\n"}},
      {"values", "CONVERGENZA 1.5D-7 ITMAX 3ENT4* DAMPINGFACT .25 DAMPINGSTOP 1E-3 EOSCISTOP 7\n",
       {" CRITERIO DI CONVERGENZA MATRICE DENSITA' 0.15E-06\n NUMERO MASSIMO DI ITERAZIONI  12\n"
        " DAMPING FACTOR 0.25000\n STOP DAMPING QUANDO VARIAZIONE ESCF < 0.10E-02\n"
        " SCARTA AUTOVALORI MATRICE DI OVERLAP < 0.00E+00\n FERMA IL CALCOLO SE ESCF OSCILLA DOPO ITER.   7\n"}},
      {"keywords in lower case", "diis sodiis 1e-3\n", {" DIIS IN FUNZIONE PER ERRORE <  0.10E-02\n"}},
      {"extrapolation list over two lines", "EXTRA 10 5 6 7 8 9 10 11 12 13 14\n",
       {" ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI   5   6   7   8   9  10  11  12  13\n"
        " ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI  14\n"}},
      {"last value wins", "ITMAX 5\nITMAX 6\n", {" NUMERO MASSIMO DI ITERAZIONI   6\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    setup(d, h2(1.4), c1(2));
    const RunResult r = d.run("TITOLO\n" + c.options + "\n1\n");
    // Only the listing is examined, not the exit status, so a case may use settings such as ITMAX
    // 5 without depending on how its SCF ends.
    for (const std::string& l : c.lines) EXPECT_TRUE(contains(r.out, l)) << l << r.out;
  }
}

TEST(DolvaskInput, BadKeywordLinesStop) {
  struct Case {
    const char* name;
    std::string input;  // after the title
    std::string tail;   // the output ends with it
  };
  // An input that starts with an empty line has no options and tests the occupation line instead.
  // Values must stand on the keyword's own line: EXTRA 3 5 9 promises three numbers and gives two,
  // and ITMAX followed by 5 on the next line has none. The echoed line is in upper case, hence
  // MOL.FCHK. The BIFILES cases don't use line_error because there the line is echoed before the
  // message.
  const Case cases[] = {
      {"damping above 1", "DAMPINGFACT 1.5\n\n1\n", line_error("DAMPING FACTOR NON AMMISSIBILE:", "DAMPINGFACT 1.5")},
      {"damping below 0", "DAMPINGFACT -0.1\n\n1\n",
       line_error("DAMPING FACTOR NON AMMISSIBILE:", "DAMPINGFACT -0.1")},
      {"negative convergence", "CONVERGENZA -1E-6\n\n1\n", line_error(kNegative, "CONVERGENZA -1E-6")},
      {"negative damping stop", "DAMPINGSTOP -1\n\n1\n", line_error(kNegative, "DAMPINGSTOP -1")},
      {"negative SODILI", "SODILI -1E-5\n\n1\n", line_error(kNegative, "SODILI -1E-5")},
      {"extrapolation count 0", "EXTRA 0\n\n1\n", line_error(kNegative, "EXTRA 0")},
      {"first extrapolation before 5", "EXTRA 2 4 9\n\n1\n", "\n NO. ITERAZIONE PRIMA ESTRAPOLAZIONE < 5\n" + kLatin},
      {"later extrapolation before 5", "EXTRA 2 5 3\n\n1\n", "\n NO. ITERAZIONE ESTRAPOLAZIONE < 5\n" + kLatin},
      {"extrapolation list past the line", "EXTRA 3 5 9\n\n1\n", line_error(kMissing, "EXTRA 3 5 9")},
      {"value on the next line", "ITMAX\n5\n\n1\n", line_error(kMissing, "ITMAX")},
      {"file name without axes", "GUESSG Mol.fchk\n\n1\n", line_error(kMissing, "GUESSG MOL.FCHK")},
      {"BIFILES 40", "BIFILES 40\n\n1\n", "\n " + pad78("BIFILES 40") + "\n .NOT. 0<BIFILES<40\n" + kLatin},
      {"BIFILES 0", "BIFILES 0\n\n1\n", "\n " + pad78("BIFILES 0") + "\n .NOT. 0<BIFILES<40\n" + kLatin},
      {"bad number", "ITMAX 1..2\n\n1\n", "\n LA LINEA:\n " + pad78("ITMAX 1..2") + "\n CARATTERE VIETATO\n" + kLatin},
      {"three fields on the occupation line", "\n5 6 7\n", line_error("RDOCC: NO. CAMPI <> 1 AND 2 LINEA:", "5 6 7")},
      {"more occupied than orbitals", "\n3\n", "\n BLOCCO     -0 TROPPI MO OCCUPATI\n" + kLatin},
      {"negative occupation", "\n-1\n", "\n RDOCC: NO. DI ORBITALI OCCUPATI NEGATIVO\n" + kLatin},
      {"negative smaller basis", "GUESS1 -2\n\n1\n", line_error(kNegative, "GUESS1 -2")},
      // Both functions dropped: no orbital left for the occupied one.
      {"orbitals dropped below the occupation", "SODILI 10\n\n1\n",
       "\n ORBITALI NON SUFFICIENTI PER OCCUPAZIONE\n" + kLatin},
      {"options closed by the end of input", "DIIS",
       "\n FINE INATTESA DELL'INPUT: NUMERO DI ORBITALI OCCUPATI\n" + kLatin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    setup(d, h2(1.4), c1(2));
    const RunResult r = d.run("TITOLO\n" + c.input);
    EXPECT_EQ(r.status, 1);
    // Matching the end rather than any place also proves that nothing is printed after the stop.
    EXPECT_TRUE(ends_with(r.out, c.tail)) << "expected tail:\n" << c.tail << "\noutput:\n" << r.out;
    EXPECT_FALSE(d.exists("fort.11")) << "fort.11 is made only after the input was read";
  }
}

TEST(DolvaskInput, AcceptedEdgeValues) {
  struct Case {
    const char* name;
    std::string input;
  };
  // These are the limits that BadKeywordLinesStop approaches from the other side: 0 and 1 are both
  // valid damping factors, and a convergence of 0 is not negative. In the last but one case the
  // input breaks off right after the occupation, which must still be read as 1.
  const Case cases[] = {
      {"damping 0 still converges: the undamped continuation takes over", "DAMPINGFACT 0\n\n1\n"},
      {"damping 1", "DAMPINGFACT 1\n\n1\n"},
      {"convergence 0 with an iteration limit", "CONVERGENZA 0 ITMAX 2\n\n1\n"},
      {"second occupation field ignored", "\n1 OCCUPATI\n"},
      {"input ends without a final newline", "\n1"},
      {"BIFILES 1 given", "BIFILES 1\n\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    setup(d, h2(1.4), c1(2));
    const RunResult r = d.run("TITOLO\n" + c.input);
    // True when the input starts with this text. A threshold of 0 is not reached within the two
    // iterations allowed, so this case has to end at the iteration limit; the branch hangs on the
    // wording of the input, which must change together with it.
    if (c.input.rfind("CONVERGENZA 0", 0) == 0) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.out, "RAGGIUNTO IL NO. LIMITE DI ITERAZIONI")) << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
      // The settings may alter the path to convergence but not its result, so the remaining cases
      // share one energy, that of H2 at 1.4 bohr.
      EXPECT_NEAR(total_energy(r.out), -1.116714, 1e-6);
    }
  }
}

// A value that spells a keyword is a value, not the keyword.
TEST(DolvaskInput, ValuesAreNotKeywords) {
  Dir d;
  setup(d, h2(1.4), c1(2));
  // No file RESTART: the checkpoint guess stops, but RESTART was not set.
  const RunResult r = d.run("TITOLO\nGUESSG RESTART XYZ\n\n1\n");
  EXPECT_EQ(r.status, 1);
  // These two lines enclose the settings listing. A missing first line gives npos and fails the
  // assertion below, so substr is never called with a start past the end.
  const std::size_t a = r.out.find(" CRITERIO DI CONVERGENZA"), b = r.out.find(" NO. FILES INTEGRALI");
  ASSERT_LT(a, b) << r.out;
  // The search stays inside the listing because the word is also the file name given to GUESSG and
  // may rightly appear elsewhere in the output.
  EXPECT_FALSE(contains(r.out.substr(a, b - a), " RESTART\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "RESTART: LEGGE"));
  // An integer value followed by a keyword on the same line.
  Dir e;
  setup(e, h2(1.4), c1(2));
  // ITMAX must take the 7 and leave DIIS to be read as a keyword. The listed limit 0.10E+10 is the
  // default SODIIS of 1.0e9, since no value was given.
  const RunResult s = e.run("TITOLO\nITMAX 7 DIIS\n\n1\n");
  EXPECT_TRUE(contains(s.out, " NUMERO MASSIMO DI ITERAZIONI   7\n"));
  EXPECT_TRUE(contains(s.out, " DIIS IN FUNZIONE PER ERRORE <  0.10E+10\n"));
}

TEST(DolvaskInput, OccupationsByBlock) {
  struct Case {
    const char* name;
    std::string lines;
    std::string tail;
  };
  // With CENOTA each symmetry block has its own occupation line, here four, of which A1 is the
  // first and B2 the last. A count is checked as soon as it is read: the first case gives a single
  // line and still stops for too many orbitals in A1, not for the end of input.
  const Case cases[] = {
      {"too many in a block", "5\n", "\n BLOCCO A1  -1 TROPPI MO OCCUPATI\n" + kLatin},
      {"too many in the last block", "3\n0\n1\n2\n", "\n BLOCCO B2  -1 TROPPI MO OCCUPATI\n" + kLatin},
      {"a line missing", "3\n0\n1\n", "\n FINE INATTESA DELL'INPUT: OCCUPAZIONE DEL BLOCCO B2  -1\n" + kLatin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    setup(d, h2o(), c2v_water());
    const RunResult r = d.run("TITOLO\nCENOTA\n\n" + c.lines);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, c.tail)) << r.out;
  }
}

TEST(DolvaskInput, FilesThatMustExist) {
  struct Case {
    const char* name;
    std::string options;
    std::string remove, named;
  };
  // Cases with nothing to remove name a file that setup does not write, so the option alone makes
  // the run look for it. BIFILES 2 replaces fort.4 by numbered pieces from fort.61 on, which is
  // why the fort.4 that is present does not help.
  const Case cases[] = {
      {"molecule file", "", "fort.3", "fort.3"},
      {"integral file", "", "fort.4", "fort.4"},
      {"integral pieces", "BIFILES 2", "", "fort.61"},
      {"previous run for RESTART", "RESTART", "", "fort.11"},
      {"smaller basis", "GUESS1 2", "", "fort.13"},
      {"operator file of a field", "FZ 0.01", "", "fort.20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    setup(d, h2(1.4), c1(2));
    // Must follow setup, which writes the file that is taken away here.
    if (!c.remove.empty()) fs::remove(d.path() / c.remove);
    const RunResult r = d.run("TITOLO\n" + c.options + "\n\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, c.named)) << r.out;
    EXPECT_FALSE(d.exists(c.named)) << "an input is never created";
  }
}

TEST(DolvaskInput, WorkAreasTooSmall) {
  // 3 N^2 + 7 N + 1 and N + 1 + NSUBBLK + N NOPS for a chain of N = 512
  // hydrogen atoms in C1: both areas of the smallest size fall short.  The
  // check comes before the integrals are read.
  Dir d;
  Molecule big;
  for (int a = 0; a < 512; ++a) {
    big.atoms.push_back({"H" + std::to_string(a + 1), 0.0, 0.0, 1.4 * a, 1.0});
    big.fns.push_back(make_fn(a, big.atoms.back(), {0, 0, 0}, kH_exp, kH_c));
  }
  write_fort3(d.path(), big, c1(512));
  // The integral file has to exist or the run would stop over its absence, as in
  // FilesThatMustExist. Empty is enough, because the memory check is reached first.
  std::ofstream(d.path() / "fort.4");
  // One unit of either switch is 1024 words, and the switches are accepted in both cases of
  // letters. The real request is 3 * 262144 + 3584 + 1 = 790017, the integer one 512 + 1 + 1 + 512
  // = 1026. Both shortages are reported before the stop, so the integer area must also fall short,
  // if only by two words.
  const RunResult r = d.run("TITOLO\n\n256\n", "-memr 1 -MEMI 1");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.out, "\n LPOINT REQUESTED   790017 REAL*8  AVAILABLE     1024\n"
                               "\n LPOINT REQUESTED     1026 INTEGER AVAILABLE     1024\n" +
                                   kLatin))
      << r.out;
  // The extrapolation needs 5 NOCC columns from the start of COEF: a chain of
  // 24 hydrogen atoms with 12 occupied orbitals fits the regions (1897
  // words) but not the columns (2761).  The check comes before the
  // integrals are read.
  Dir x;
  Molecule chain;
  for (int a = 0; a < 24; ++a) {
    chain.atoms.push_back({"H" + std::to_string(a + 1), 0.0, 0.0, 1.4 * a, 1.0});
    chain.fns.push_back(make_fn(a, chain.atoms.back(), {0, 0, 0}, kH_exp, kH_c));
  }
  write_fort3(x.path(), chain, c1(24));
  std::ofstream(x.path() / "fort.4");
  // Two units give 2048 words, between the two requests. COEF starts at 2 * 576 + 7 * 24 = 1320;
  // the 5 * 12 = 60 columns of 24 words add 1440, and the closing 1 makes 2761. LPOINT therefore
  // passes and the later check, labelled DATAIN, has to stop the run.
  const RunResult s = x.run("TITOLO\nEXTRA 1 5\n\n12\n", "-memr 2");
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(ends_with(s.out, "\n DATAIN REQUESTED     2761 REAL*8  AVAILABLE     2048\n" + kLatin)) << s.out;
  EXPECT_FALSE(x.exists("fort.11")) << "no MO file from a run that stopped before its SCF";
  // Just enough integer words.
  Dir e;
  // The counterpart of the failures above: the smallest areas must suffice for a small molecule.
  // Seven functions ask for 3 * 49 + 7 * 7 + 1 = 197 real words plus the combination coefficients.
  // C2v is used so that the symmetry tables take their share of the integer area too.
  setup(e, h2o(), c2v_water());
  EXPECT_EQ(e.run("TITOLO\n\n5\n", "-memr 1 -memi 1").status, 0);
}

}  // namespace
}  // namespace dolvask_test
