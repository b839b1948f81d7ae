// The deck and its checks, the memory layout, restarts (from a state made
// by hand and after SIGKILL), and bad input: a clear message, exit 1, and
// every file of the directory as the run found it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

#include "modules/limbros/tests/limbros_test_util.h"

namespace {

using namespace limbros_test;

// One run of the program: all texts in says must appear in its output, in no particular order.
struct DeckCase {
  std::string input;  // the whole standard input
  int status;
  std::vector<std::string> says;
};

// Runs the program once for each deck in the table. Refused decks must show their message and
// leave the directory as it was; accepted ones must show the echo or the closing line.
TEST(LimbrosDeck, KeywordChecksAndEcho) {
  // 375 lines of 34 fields, each a count of 33 and 33 times orbital 1, make 12375 entries. Repeats
  // are not merged, so one orbital is enough to pass the limit.
  std::string many;  // 12346 frozen orbitals
  for (int k = 0; k < 375; ++k) {
    many += "GELATO 33";
    for (int m = 0; m < 33; ++m) many += " 1";
    many += "\n";
  }
  // Joined to a message, this demands that the fatal text follows directly. It stands as a
  // separate string where other text may come between.
  const std::string M = kLatin;
  // Refused decks come first, accepted ones last. In "GELATO 1 5 X1" the count of 1 takes only the
  // 5, so X1 fails as a keyword and not as an orbital number.
  const DeckCase cases[] = {
      {deck("STAMPAET 0"), 1, {"\n VALORI NEGATIVI O NULLI NON PERMESSI:\n STAMPAET 0\n" + M}},
      {deck("SOGLIAECCI 0"), 1, {"\n VALORI NEGATIVI O NULLI NON PERMESSI:\n SOGLIAECCI 0\n" + M}},
      {deck("STAMPAET+ST -2"), 1, {"\n VALORI NEGATIVI O NULLI NON PERMESSI:\n STAMPAET+ST -2\n" + M}},
      {deck("TDA STAMPAET"), 1, {"\n MANCA CAMPO NUMERICO IN OPZIONE DI I/O:\n TDA STAMPAET\n" + M}},
      {deck("TRIPLETO TDA"), 1, {"\n PAROLA CHIAVE NON RICONOSCIUTA: TRIPLETO\n TRIPLETO TDA ", M}},
      {deck("GELATO 1 5 X1"), 1, {"\n PAROLA CHIAVE NON RICONOSCIUTA: X1\n GELATO 1 5 X1 "}},
      {deck("GELATO 3 5 6"), 1, {"\n mancano valori interi in:\n GELATO 3 5 6\n" + M}},
      {deck("GELATO"), 1, {"\n a GELATO deve seguire un intero\n GELATO\n" + M}},
      {deck("GELATO 0"), 1, {"\n valore <=0 non permesso:           0\n" + M}},
      {deck("GELATO 2 5 -1"), 1, {"\n valore <=0 non permesso:          -1\n" + M}},
      {"ACQUA\n" + many + "\n", 1, {"\n troppi gelati!\n"}},
      {deck("TDA STA"), 1, {"\n SOLO UNA OPZIONE STA,UCHF,TDA,RPA PUO' ESSERE ATTIVA\n" + M}},
      {deck("UCHF RPA"), 1, {"\n SOLO UNA OPZIONE STA,UCHF,TDA,RPA PUO' ESSERE ATTIVA\n" + M}},
      {"", 1, {" FINE INATTESA DELL'INPUT: ", M}},
      {deck("TDA"), 0, {" METODO TDA: TAMM DANCOFF APPROXIMATION\n", " CONCLUSIONE NORMALE DI LIMBROS\n"}},
      {deck("STA STAMPAET 1"), 0, {" METODO STA: SINGLE TRANSITION APPROXIMATION\n", " ENERGIA DI ECCITAZIONE NO.   1"}},
      {"ACQUA\nTRIPLETTO STAMPAB\nSTAMPAET+ST 2 SOGLIAECCI 1.5 GELATO 1 3\n\n", 0,
       {"\n ACQUA\n\n TRIPLETTO\n STAMPA MATRICI A,B\n STAMPA     2 ENERGIE+AMPIEZZE DI TRANSIZIONE\n"
        " SOGLIA ECCITAZIONI 0.15E+01\n numero orbitali congelati=    1:\n   3\n"
        " METODO RPA: RANDOM PHASE APPROXIMATION\n\n"
        " GRUPPO DI SIMMETRIA.....................C2V \n"
        " NO. RAPPRESENTAZIONI IRRIDUCIBILI.......    4\n"
        " NO. FUNZIONI DI BASE....................   19\n"
        " NO. ORBITALI MOLECOLARI.................   19\n"
        " NO. ORBITALI MOLECOLARI OCCUPATI........    5\n\n\n"
        " *************************BLOCCOA1  *************************\n",
        "\n\n MATRICE A\n\n                5, 11\n   5, 11 ", " AMP.  S", " AMP.  T"}},
  };
  const Chain& c = chain("water");
  for (const DeckCase& k : cases) {
    SCOPED_TRACE(k.input.substr(0, 60));
    // A new directory for each case, filled from the shared chain, so what one run writes cannot
    // reach the next.
    ScratchDir d("limbros");
    copy_into(c, d);
    // Taken after the copy, so that only changes made by the run itself are compared.
    const auto before = d.files();
    const ProgramRun r = d.run_program("LIMBROS", k.input);
    EXPECT_EQ(r.status, k.status) << r.out;
    for (const std::string& s : k.says) EXPECT_TRUE(contains(r.out, s)) << s << "\n----\n" << r.out;
    // Files are compared for failing runs alone, because a run that ends normally writes its
    // results.
    if (k.status != 0) {
      EXPECT_EQ(changed(before, d.files()), "");
      EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE"));
    }
  }
  // "troppi gelati!" ends without the fatal block.
  ScratchDir d("limbros");
  copy_into(c, d);
  EXPECT_FALSE(contains(d.run_program("LIMBROS", "ACQUA\n" + many + "\n").out, "MISER"));
}

// The group is tested before the selection record is looked for, so a chain without that record is
// enough here.
TEST(LimbrosDeck, NonAbelianGroupStopsAfterTheCounts) {
  const Chain& c = chain("h3", "");
  ScratchDir d("limbros");
  copy_into(c, d);
  // The frame requires fort.24 to exist, but the run stops at the group before reading it, so an
  // empty file will do.
  d.put("fort.24", "");
  const ProgramRun r = limbros(d, "");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.out, " GRUPPO DI SIMMETRIA.....................C3V \n")) << r.out;
  // One string spans the last count line and the error, which fixes their order: counts first,
  // then the refusal.
  EXPECT_TRUE(contains(r.out, " NO. ORBITALI MOLECOLARI OCCUPATI........    1\n\n ERRORE: GRUPPO NON ABELIANO\n" + kLatin)) << r.out;
}

TEST(LimbrosDeck, MemoryOfTheThreeAreas) {
  // -memr 3: 1024 words an area; water's A1 block (27 pairs) needs 729 in
  // the first two and 2 729 + 4 27 + 2 70 in the third.
  const Chain& c = chain("water");
  // Extra program arguments and the report they must produce. The sum for the third area is 1458 +
  // 108 + 140 = 1706 words.
  struct Case {
    const char* args;
    std::string says;
  } cases[] = {
      {"-memr 3",
       "\n COMMON REALI2:\n RICHIESTE       1706 PAROLE DI MEMORIA REALI,\n DISPONIBILI     1024 PAROLE DI MEMORIA REALI.\n" + kLatin},
      {"-memr 1",
       "\n RICHIESTE        729 PAROLE DI MEMORIA REALI,\n DISPONIBILI        0 PAROLE DI MEMORIA REALI.\n\n COMMON REALI1:\n"
       " RICHIESTE        729 PAROLE DI MEMORIA REALI,\n DISPONIBILI        0 PAROLE DI MEMORIA REALI.\n\n COMMON REALI2:\n"},
  };
  for (const Case& k : cases) {
    ScratchDir d("limbros");
    copy_into(c, d);
    const auto before = d.files();
    const ProgramRun r = limbros(d, "RPA", k.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, k.says)) << k.args << "\n" << r.out;
    EXPECT_EQ(changed(before, d.files()), "");
  }
  // Each area gets a third of the argument in whole units of 1024 words: 3 gives 1024, 1 gives 0,
  // and 6 gives 2048, which is enough for the 1706 needed.
  ScratchDir d("limbros");
  copy_into(c, d);
  EXPECT_EQ(limbros(d, "RPA", "-memr 6").status, 0);
}

// ---------------------------------------------------------------------------
// Restarts.

// Byte offset of the record after the first n records of a unit file.
std::size_t after_records(const std::string& bytes, int n) {
  // A record is its data between two 4-byte length marks, so it takes 8 bytes more than its
  // length: a record of one integer fills 12. The file must hold at least n records, as the end of
  // bytes is not tested.
  std::size_t at = 0;
  for (int k = 0; k < n; ++k) {
    int32_t len = 0;
    std::memcpy(&len, bytes.data() + at, 4);
    at += 8 + std::size_t(len);
  }
  return at;
}

void put_29(const ScratchDir& d, int32_t s) {
  // Replace discards an existing fort.29, leaving a single record with the representation to
  // restart from.
  rt::UnitFile u = rt::UnitFile::open(29, d.file("fort.29"), rt::OpenStatus::Replace);
  rt::RecordWriter w;
  w.i4(s);
  u.write(w);
  u.close();
}

// Records of fort.30 up to and with representation `upto` (from 1).
int records_through(const std::string& file, int upto) {
  rt::UnitFile u = rt::UnitFile::open(30, file, rt::OpenStatus::Old);
  // Passes over the multiplicity record, which is why n starts at 1; with upto = 0 that is the
  // whole answer.
  u.read();
  int n = 1;
  for (int s = 0; s < upto; ++s) {
    // Each representation is a count record followed by that many excitation records. Counts of 2
    // and 0 with upto = 2 give 1 + 3 + 1 = 5.
    const int c = u.read().i4();
    u.skip(c);
    n += 1 + c;
  }
  return n;
}

// An uninterrupted run supplies the reference file. Cutting it after representation 2 and naming 3
// in fort.29 imitates an interrupted run, and the restart must rebuild the same bytes.
TEST(LimbrosRestart, HandMadeStateGivesTheUninterruptedFile) {
  const Chain& c = chain("water");
  ScratchDir whole("limbros");
  copy_into(c, whole);
  ASSERT_EQ(limbros(whole, "RPA STAMPAET 2").status, 0);
  // A normal end removes the restart record, so a finished run leaves nothing to resume.
  EXPECT_FALSE(whole.exists("fort.29"));
  const std::string expect = karvo::test::read_text(whole.path() / "fort.30");
  ScratchDir d("limbros");
  copy_into(c, d);
  d.put("fort.30", expect.substr(0, after_records(expect, records_through(whole.file("fort.30"), 2))));
  put_29(d, 3);
  const ProgramRun r = limbros(d, "RPA STAMPAET 2 RESTART");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "\n RESTART AT REPRESENTATION B1  \n")) << r.out;
  // A2 is representation 2, already in the shortened file, and must not be computed again.
  EXPECT_FALSE(contains(r.out, "BLOCCOA2"));
  EXPECT_EQ(karvo::test::read_text(d.path() / "fort.30"), expect);
  EXPECT_FALSE(d.exists("fort.29"));
}

// The representation that fort.29 names (-1 when it is not one whole record).
int named(const std::string& path) {
  // Twelve bytes are a length mark, the number and the closing mark. A missing or shorter file
  // gives -1, so a record caught half written is not taken for a valid one.
  std::ifstream in(path, std::ios::binary);
  char b[12];
  if (!in.read(b, 12)) return -1;
  int32_t mark, s;
  std::memcpy(&mark, b, 4);
  std::memcpy(&s, b + 4, 4);
  return mark == 4 ? s : -1;
}

// LIMBROS in d, held with SIGSTOP and killed once fort.29 names
// representation 3 or later; false when the run ended first.
bool kill_at_rep3(const ScratchDir& d, const std::string& input) {
  d.put("stdin.txt", input);
  // The child becomes the program while the parent watches fort.29 from outside. A failed fork
  // counts as an attempt without a kill.
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The directory is changed first because the two redirected files are named relative to it.
    // Failures leave through _exit, so the child does not run the exit handlers inherited from the
    // test process.
    if (::chdir(d.path().c_str()) != 0 || !std::freopen("stdin.txt", "r", stdin) ||
        !std::freopen("stdout.txt", "w", stdout))
      ::_exit(127);
    const std::string exe = std::string(KARVO_BIN_DIR) + "/LIMBROS";
    ::setenv("OMP_NUM_THREADS", "1", 1);
    ::execl(exe.c_str(), "LIMBROS", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string f29 = d.file("fort.29");
  int st = 0;
  // Polls without pausing. The non-blocking wait is what ends the loop when the program finishes
  // first; the child is then already reaped and nothing is left to kill.
  while (named(f29) < 3)
    if (::waitpid(pid, &st, WNOHANG) == pid) return false;
  ::kill(pid, SIGSTOP);
  ::waitpid(pid, &st, WUNTRACED);
  // Read again while the process is stopped: between the last poll and the stop it may have
  // finished and removed fort.29, in which case the attempt does not count. The child is killed
  // and reaped either way.
  const bool still = named(f29) >= 3;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &st, 0);
  return still;
}

// Kills a real run partway and restarts it, which tests the order of the program's own writes as
// well as its reading of them.
TEST(LimbrosRestart, KilledRunResumesToTheSameFile) {
  const Chain& c = chain("n2");
  const std::string keys = "RPA STAMPAET+ST 30 STAMPAB";
  ScratchDir whole("limbros");
  copy_into(c, whole);
  ASSERT_EQ(limbros(whole, keys).status, 0);
  const std::string expect = karvo::test::read_text(whole.path() / "fort.30");
  bool killed = false;
  // A fast run may end before it is caught, so the kill is tried up to 40 times, each in a new
  // directory, and the loop ends at the first success.
  for (int attempt = 0; attempt < 40 && !killed; ++attempt) {
    ScratchDir d("limbros");
    copy_into(c, d);
    if (!kill_at_rep3(d, deck(keys))) continue;
    killed = true;
    // fort.30 holds what came before the representation fort.29 names.
    const int s = named(d.file("fort.29"));
    // The number is read from the file because the run may have gone beyond 3. With s = 4, for
    // example, fort.30 must hold exactly representations 1 to 3, no less and nothing of the
    // fourth.
    const std::string part = karvo::test::read_text(d.path() / "fort.30");
    EXPECT_EQ(part, expect.substr(0, after_records(expect, records_through(whole.file("fort.30"), s - 1))));
    const ProgramRun r = limbros(d, keys + " RESTART");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, " RESTART AT REPRESENTATION ")) << r.out;
    EXPECT_EQ(karvo::test::read_text(d.path() / "fort.30"), expect);
    EXPECT_FALSE(d.exists("fort.29"));
  }
  EXPECT_TRUE(killed) << "the run always ended before representation 3";
}

// ---------------------------------------------------------------------------
// Bad input.

void put_nan(const fs::path& file, std::uintmax_t offset) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Opening for both input and output keeps the contents, so eight bytes are overwritten in place
  // and the record lengths stay valid. Offset 4 in fort.11 lies just behind the first length mark,
  // on the energy of orbital 1.
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  f.write(reinterpret_cast<const char*>(&nan), sizeof nan);
}

// One way to spoil a good directory. An empty make leaves the files alone, for mistakes that lie
// in the keywords or in args.
struct Mistake {
  const char* what;
  std::string keys;
  std::function<void(const ScratchDir&)> make;
  std::string says;
  const char* args = "";
};

// Each case starts from a working water directory, spoils one thing, and expects exit status 1, a
// message naming the cause, and files identical to those before the run.
TEST(LimbrosInput, MistakesChangeNoFile) {
  const Chain& water = chain("water");
  // These chains supply mismatched files: scf has a fort.3 without the selection record, gel one
  // with fewer active orbitals, and h2 a fort.11 over another basis.
  const Chain& scf = chain("water", "");
  const Chain& gel = chain("water", norvath_deck("EPSINT 0", "GELATO 1"));
  const Chain& h2 = chain("h2");
  auto from = [](const Chain& c, const char* name) {
    // The chain is captured by reference and the name as a pointer, so both must outlive the table
    // of cases. Overwriting is needed because the water file is already in place.
    return [&c, name](const ScratchDir& d) { fs::copy_file(c.dir->path() / name, d.path() / name, fs::copy_options::overwrite_existing); };
  };
  auto remove = [](const char* name) { return [name](const ScratchDir& d) { d.remove(name); }; };
  auto cut24 = [](std::uintmax_t keep) {
    return [keep](const ScratchDir& d) { fs::resize_file(d.path() / "fort.24", keep); };
  };
  // This is 65552 bytes with both marks. Cutting 100 bytes later breaks the second record, while
  // cutting exactly here leaves whole records and a file that merely ends too soon.
  const std::uintmax_t first = 4 + 8 + 4096 * 16 + 4;  // the first record of water's fort.24
  // Also serves the triplet case: the file comes from a singlet run, so its first record is
  // refused before the missing representation is noticed.
  auto short30 = [](const ScratchDir& d) {
    // Representation 1 only: a restart at 3 finds 2 missing.
    ScratchDir w("limbros");
    copy_into(chain("water"), w);
    ASSERT_EQ(limbros(w, "RPA").status, 0);
    const std::string f = karvo::test::read_text(w.path() / "fort.30");
    d.put("fort.30", f.substr(0, after_records(f, records_through(w.file("fort.30"), 1))));
    put_29(d, 3);
  };
  const Mistake cases[] = {
      {"no fort.3", "RPA", remove("fort.3"), "FILE NON TROVATO: fort.3"},
      {"no fort.11", "RPA", remove("fort.11"), "FILE NON TROVATO: fort.11"},
      {"no fort.24", "UCHF", remove("fort.24"), "FILE NON TROVATO: fort.24"},
      {"fort.3 without the selection record", "RPA", from(scf, "fort.3"), "MANCA IL RECORD DI SELEZIONE DEGLI ORBITALI SCRITTO DA NORVATH (FILE fort.3)"},
      {"fort.24 of other active orbitals", "RPA", from(gel, "fort.3"), "FUORI DAI NUMERI ATTIVI (TIPO"},
      {"fort.24 cut inside a record", "TDA", cut24(first + 100), "unit 24"},
      {"fort.24 cut before its last record", "TDA", cut24(first), "unit 24"},
      {"fort.11 of another basis", "RPA", from(h2, "fort.11"), "NON HA 19 COEFFICIENTI"},
      {"NaN orbital energy", "RPA", [](const ScratchDir& d) { put_nan(d.path() / "fort.11", 4); },
       "VALORE NON FINITO: ENERGIA DELL'ORBITALE 1 (fort.11)"},
      {"RESTART without fort.29", "RPA RESTART", nullptr, "FILE NON TROVATO: fort.29"},
      {"RESTART at 3 with one representation in fort.30", "RPA RESTART", short30,
       "NON CONTIENE LE RAPPRESENTAZIONI PRIMA DI B1  : MANCA IL NUMERO DI ECCITAZIONI DI A2"},
      {"RESTART at 3 of a triplet fort.30", "RPA RESTART TRIPLETTO", short30, "MOLTEPLICITA' DIVERSA"},
      {"RESTART at representation 9", "RPA RESTART", [](const ScratchDir& d) { put_29(d, 9); }, "NON E' FRA 1 E 4"},
      {"RESTART at 2 without fort.30", "RPA RESTART", [](const ScratchDir& d) { put_29(d, 2); d.remove("fort.30"); },
       "FILE NON TROVATO: fort.30"},
      {"GELATO above NMO", "RPA GELATO 2 3 99", nullptr, "ORBITALE GELATO 99 OLTRE IL NUMERO DI ORBITALI 19"},
      {"misspelt keyword", "RPA TRIPLETO", nullptr, "PAROLA CHIAVE NON RICONOSCIUTA: TRIPLETO"},
      {"too little memory", "RPA", nullptr, "COMMON REALI2:", "-memr 3"},
  };
  for (const Mistake& k : cases) {
    SCOPED_TRACE(k.what);
    ScratchDir d("limbros");
    copy_into(water, d);
    // Stands for results of an earlier run, which a refused run must not touch. It is written
    // before make, so that a case can still replace or remove it.
    d.put("fort.30", "what was there");
    if (k.make) k.make(d);
    // Taken after make, so the deliberate damage belongs to the starting state and only what the
    // program does is compared.
    const auto before = d.files();
    const ProgramRun r = limbros(d, k.keys, k.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, k.says)) << r.out;
    EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE"));
    EXPECT_EQ(changed(before, d.files()), "");
  }
}

}  // namespace
