// BRENTAX's input stage: every message of the keyword and name lines with
// its exact lines and exit status 1, fort.22 as found after each; the
// inputs that are accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/brentax/tests/brentax_runs.h"

namespace brentax_test {
namespace {

struct Case {
  const char* what;
  std::string keywords, names;
  std::string expect;  // the lines after the banner's size lines, up to the fatal block
};

std::string many_names(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += (k % 8 == 0 && k > 0 ? "\n" : "") + std::string("OP05ORIGIN ");
  return s;
}

std::string line78(const std::string& s) { return " " + s + std::string(78 - s.size(), ' ') + "\n"; }

TEST(BrentaxInput, EveryMessageStopsWithItsLinesAndLeavesFort22AsFound) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  const std::string found = "A FORT.22 OF AN EARLIER RUN";
  const Case cases[] = {
      {"damping above 1", "DAMPINGFACT 1.5", "", "\n DAMPING FACTOR NON AMMISSIBILE:\n"},
      {"first extrapolation below 5", "EXTRA 2 4 9", "", "\n NO. ITERAZIONE PRIMA ESTRAPOLAZIONE < 5\n"},
      {"later extrapolation below 5", "EXTRA 2 9 4", "", "\n NO. ITERAZIONE ESTRAPOLAZIONE < 5\n"},
      {"missing extrapolation", "EXTRA 2 10", "", "\n MANCA CAMPO NUMERICO IN OPZIONI DI I/O:\n" + line78("EXTRA 2 10")},
      {"negative count", "EXTRA -1", "", "\n VALORI NEGATIVI NON PERMESSI:\n" + line78("EXTRA -1")},
      {"negative threshold", "CONVERGENZA -1", "", "\n VALORI NEGATIVI NON PERMESSI:\n" + line78("CONVERGENZA -1")},
      {"negative damping stop", "DAMPINGSTOP -1", "", "\n VALORI NEGATIVI NON PERMESSI:\n" + line78("DAMPINGSTOP -1")},
      {"missing number", "ITMAX", "", "\n MANCA CAMPO NUMERICO IN OPZIONI DI I/O:\n" + line78("ITMAX")},
      {"40 integral files", "BIFILES 40", "", "\n" + line78("BIFILES 40") + " .NOT. 0<BIFILES<40\n"},
      {"no integral file", "BIFILES 0", "", "\n" + line78("BIFILES 0") + " .NOT. 0<BIFILES<40\n"},
      {"propagator word missing", "DIIS PROPAGATORE", "",
       "\n MANCA CAMPO ALFANUME IN OPZIONI DI I/O:\n" + line78("DIIS PROPAGATORE")},
      {"misspelt keyword", "CONVERGENZ 1E-9", "",
       "\n PAROLA CHIAVE NON RICONOSCIUTA: CONVERGENZ\n" + line78("CONVERGENZ 1E-9")},
      {"eleven characters", "", "OP05ORIGIN1", "\n NOME PIU' LUNGO DI 8 CARATTERI:\n" + line78("OP05ORIGIN1")},
      {"8193 names", "", many_names(8193), "\n NO. NOMI OPERATORE > MAX. CONSENTITO 8193\n"},
      {"absent name", "", "OP05ORIGIN OP03XYZ",
       "\n NOME MOMENTO DI DIPOLO: OP05ORIGIN  O.K.       \n\n NOME  CAMPI  ELETTRICI: OP03XYZ     NON TROVATO\n"
       "\n ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3\n"},
      // The dipole must have three components: the second moment has seven.
      {"dipole of seven components", "", "OP08ORIGIN",
       "\n NOME MOMENTO DI DIPOLO: OP08ORIGIN  NON TROVATO\n\n ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3\n"},
  };
  for (const Case& c : cases) {
    d.put("fort.22", found);
    const ProgramRun r = d.run("BRENTAX", brentax_deck(c.keywords, c.names));
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, c.expect + kLatin)) << c.what << "\n" << r.out;
    EXPECT_EQ(d.read("fort.22"), found) << c.what;
    for (const char* s : {"fort.12", "fort.14", "fort.15", "fort.19", "fort.26", "fort.29"})
      EXPECT_FALSE(d.exists(s)) << c.what << " " << s;
  }
}

TEST(BrentaxInput, AcceptedInputs) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  struct Ok {
    std::string deck, expect;
  } cases[] = {
      // An empty extrapolation list prints its line without numbers.
      {brentax_deck("EXTRA 0"), "\n ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI\n"},
      // Another word after PROPAGATORE changes nothing.
      {brentax_deck("PROPAGATORE XYZ"), "\n PROPAGATORE HF PRECALCOLATO\n"},
      {brentax_deck("PROPAGATORE NO-PRECALCOLATO DAMPINGFACT 0 DAMPINGFACT 1 BIFILES 1"),
       "\n PROPAGATORE HF NON PRECALCOLATO\n"},
      // The end of the input closes the keyword and name lines.
      {"POL\nDIIS SODIIS 1E-2", "\n DIIS IN FUNZIONE PER ERRORE <  0.10E-01\n"},
  };
  for (const Ok& c : cases) {
    const ProgramRun r = d.run("BRENTAX", c.deck);
    EXPECT_EQ(r.status, 0) << c.deck << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, c.expect)) << c.deck << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, " CONCLUSIONE NORMALE DI BRENTAX\n")) << c.deck;
  }
  // Without a title line the reader says what is missing.
  const ProgramRun none = d.run("BRENTAX", "");
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(contains(none.out, "LINEA DEL TITOLO")) << none.out;
}

// LPOINT's requirement: equal to the area passes, one word more stops.
TEST(BrentaxInput, WorkAreaCheck) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  const ProgramRun small = d.run_program("BRENTAX", brentax_deck(""), "-memr 1 -memi 1");
  EXPECT_EQ(small.status, 1);
  EXPECT_TRUE(contains(small.out, "\n LPOINT REQUESTED")) << small.out;
  EXPECT_TRUE(contains(small.out, " REAL*8  AVAILABLE     1024\n" + kLatin)) << small.out;
  EXPECT_FALSE(d.exists("fort.22"));
}

}  // namespace
}  // namespace brentax_test

namespace brentax_test {
namespace {

// A missing input is named and nothing is made in its place.
TEST(BrentaxInput, MissingInputsAreNamed) {
  for (const char* missing : {"fort.3", "fort.4", "fort.11", "fort.20"}) {
    Dir d;
    ASSERT_TRUE(water_c2v(d));
    d.remove(missing);
    const auto before = d.files();
    const ProgramRun r = d.run("BRENTAX", brentax_deck(""));
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_TRUE(contains(r.out, std::string("\n FILE NON TROVATO: ") + missing + "\n" + kLatin)) << r.out;
    EXPECT_EQ(d.files(), before) << missing;
  }
}

}  // namespace
}  // namespace brentax_test
