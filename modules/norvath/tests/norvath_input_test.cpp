// Bad input: a clear message, exit 1, and every file of the directory as
// the run found it.
#include <fstream>
#include <functional>
#include <limits>

#include "modules/norvath/tests/norvath_test_util.h"

namespace {

using namespace norvath_test;

// Overwrites eight bytes in place. The offset counts from the start of the file, record marker
// included: the coefficient case passes 4 + 8 + 8 + 8 * 3 = 44, past the marker, the orbital
// energy, the eight characters of occupation and three coefficients, and so hits coefficient 4 of
// orbital 1.
void put_nan(const fs::path& file, std::uintmax_t offset) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Opening with both in and out keeps the old content; out alone would empty the file first.
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  f.write(reinterpret_cast<const char*>(&nan), sizeof nan);
}

// A restart record and one scratch record, written as NORVATH writes them.
void put_restart(const fs::path& dir, int32_t block, int64_t count, int32_t records) {
  rt::UnitFile u = rt::UnitFile::open(26, (dir / "fort.26").string(), rt::OpenStatus::Replace);
  rt::RecordWriter w;
  // 4 + 8 + 4 = 16 bytes of payload with the block number first, the layout that restart_block in
  // norvath_test.cpp reads back.
  w.i4(block).i8(count).i4(records);
  u.write(w);
  u.close();
}

// A molecule file of NBASIS functions in C1 with records of the right
// count and nothing in them, up to the orbital-count record.
void put_big_fort3(const fs::path& dir, int nbasis) {
  rt::UnitFile u = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Replace);
  rt::RecordWriter w;
  // One writer serves all these records, so it is cleared before each fill; otherwise a record
  // would also carry the bytes of those before it.
  auto rec = [&](auto&& fill) {
    w.clear();
    fill();
    u.write(w);
  };
  rec([&] { w.chars("C1", 4).i4(1).i4(1).i4(nbasis).i4(1).r8(0.0); });
  // The number of empty records grows with nbasis: for 1024 this loop writes 2056 of them and the
  // later one 1027.
  for (int k = 0; k < 1 + 1 + nbasis + 6 + nbasis; ++k) u.write_empty();
  rec([&] { w.i4(0).i4(0).i4(0).i4(0); });
  rec([&] { w.i4(1).chars("A", 4); });
  for (int k = 0; k < 1 + 1 + nbasis + 1; ++k) u.write_empty();
  rec([&] { w.i4(nbasis).i4(1).i4(1).i4(nbasis); });
  u.close();
}

// One row of the table: make spoils a copy of the water directory, input goes to the program, and
// every string in says has to occur in its output. The field what names the row when a check
// fails.
struct Mistake {
  const char* what;
  std::string input;
  std::function<void(const ScratchDir&)> make;
  std::vector<std::string> says;
};

// A title and two empty lines: no keyword and no GELATO, so in the rows that use it the failure
// has to come from the files.
const std::string kDeck = "ACQUA\n\n\n";

TEST(NorvathInput, MistakesChangeNoFile) {
  const Chain& water = chain("water");
  const Chain& c1 = chain("c1");
  const Chain& d2h = chain("d2h");
  auto none = [](const ScratchDir&) {};
  const std::vector<Mistake> cases{
      {"EPSINT alone", "ACQUA\nEPSINT\n\n", none, {"MANCA CAMPO NUMERICO IN OPZIONE DI I/O:\n EPSINT\n"}},
      {"misspelt EPSINT", "ACQUA\nPRIMA\nEPSINTT 1E-8\n\n", none, {"PAROLA CHIAVE NON RICONOSCIUTA: EPSINTT\n EPSINTT 1E-8"}},
      {"BIFILES 20 BIFILESEMI 20", "ACQUA\nBIFILES 20 BIFILESEMI 20\n\n", none,
       {"SEMITRASFORMATI... 20\n \n BIFILES<=0||BIFILESEMI<=0||BIFILES+BIFILESEMI>=40\n"}},
      {"BIFILES 0", "ACQUA\nBIFILES 0\n\n", none, {"\n \n BIFILES<=0||BIFILESEMI<=0||BIFILES+BIFILESEMI>=40\n"}},
      {"no GELATO", "ACQUA\n\n1 2\n\n", none, {"THE KEYWORD GELATO WAS EXPECTED HERE INSTEAD OF\n 1 2\n"}},
      {"GELATO 0", "ACQUA\n\nGELATO 0\n\n", none, {"ORBITALE GELATO 0"}},
      {"GELATO above NMO", "ACQUA\n\nGELATO 3\n20\n\n", none, {"ORBITALE GELATO 20"}},
      {"no title", "", none, {"FINE INATTESA DELL'INPUT: "}},
      {"no fort.3", kDeck, [](const ScratchDir& d) { d.remove("fort.3"); }, {"fort.3"}},
      {"no fort.11", kDeck, [](const ScratchDir& d) { d.remove("fort.11"); }, {"fort.11"}},
      {"no fort.4", kDeck, [](const ScratchDir& d) { d.remove("fort.4"); }, {"fort.4"}},
      {"integral file of another run", kDeck,
       [&](const ScratchDir& d) { fs::copy_file(c1.dir->path() / "fort.4", d.path() / "fort.4", fs::copy_options::overwrite_existing); },
       {"fort.4"}},
      {"fort.11 of another basis", kDeck,
       [&](const ScratchDir& d) { fs::copy_file(d2h.dir->path() / "fort.11", d.path() / "fort.11", fs::copy_options::overwrite_existing); },
       {"fort.11", "COEFFICIENTI"}},
      {"NaN coefficient", kDeck, [](const ScratchDir& d) { put_nan(d.path() / "fort.11", 4 + 8 + 8 + 8 * 3); },
       {"VALORE NON FINITO: COEFFICIENTE 4 DELL'ORBITALE 1 (fort.11)"}},
      // The first value of the last two-electron record (full records of
      // 8192 labels and 4096 values).
      {"NaN AO integral", kDeck,
       [](const ScratchDir& d) { put_nan(d.path() / "fort.4", d.size("fort.4") - 65544 + 4 + 32768); },
       {"VALORE NON FINITO: INTEGRALE BIELETTRONICO AO ("}},
      {"RESTART without fort.26", "ACQUA\nRESTART\n\n", none, {"fort.26"}},
      {"RESTART with scratch records missing", "ACQUA\nRESTART\n\n",
       [](const ScratchDir& d) {
         // The restart record announces three scratch records, while fort.25 below gets one.
         put_restart(d.path(), 1, 8730, 3);
         rt::UnitFile u = rt::UnitFile::open(25, d.file("fort.25"), rt::OpenStatus::Replace);
         rt::RecordWriter w;
         w.i4(0).i4(0);
         u.write(w);
         u.close();
       },
       {"fort.25"}},
      {"RESTART of another run", "ACQUA\nRESTART\n\n", [](const ScratchDir& d) { put_restart(d.path(), 1, 8000, 0); },
       {"ALTRO -memr, O ALTRO FILE DI INTEGRALI"}},
      {"NBASIS above 1023", kDeck, [](const ScratchDir& d) { put_big_fort3(d.path(), 1024); },
       {"NBASIS 1024 OLTRE IL LIMITE DI 1023"}},
      {"SECONDA without scratch files", "ACQUA\nSECONDA\n\n", none, {"fort.25"}},
  };
  for (const Mistake& m : cases) {
    ScratchDir d("norvath");
    copy_into(water, d);
    m.make(d);
    // Taken after make, so the damage done on purpose belongs to the starting state and the
    // comparison shows the program's own doing.
    const auto before = d.files();
    const ProgramRun r = d.run_program("NORVATH", m.input);
    EXPECT_EQ(r.status, 1) << m.what << "\n" << r.out;
    for (const std::string& s : m.says) EXPECT_TRUE(contains(r.out, s)) << m.what << ": " << s << "\n" << r.out;
    EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE")) << m.what;
    // changed() names files that vanished, appeared or differ, leaving out those that begin with
    // .karvo., so an empty string means the refused run left the rest as it was.
    EXPECT_EQ(changed(before, d.files()), "") << m.what;
  }
}

// c3v is refused for its linear combinations; h3, whose decks are written out in chain() itself,
// must also list its group and its one occupied orbital beside the refusal. kLatin is joined to
// each message, so it has to follow at once.
TEST(NorvathInput, GroupsWithCombinationsOrNotAbelian) {
  {
    ScratchDir d("norvath");
    copy_into(chain("c3v"), d);
    const auto before = d.files();
    const ProgramRun r = d.run_program("NORVATH", kDeck);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " ERRORI IN COPIA:\n COMBINAZIONI LINEARI NON PREVISTE PER GRUPPI ABELIANI.\n" + kLatin))
        << r.out;
    EXPECT_EQ(changed(before, d.files()), "");
  }
  {
    ScratchDir d("norvath");
    copy_into(chain("h3"), d);
    const auto before = d.files();
    const ProgramRun r = d.run_program("NORVATH", kDeck);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " GRUPPO DI SIMMETRIA...............................C3V \n")) << r.out;
    EXPECT_TRUE(contains(r.out, " N.ORBITALI MOLECOLARI OCCUPATI....................    1\n"));
    EXPECT_TRUE(contains(r.out, "\n ERRORE: GRUPPO NON ABELIANO\n" + kLatin)) << r.out;
    EXPECT_EQ(changed(before, d.files()), "");
  }
}

}  // namespace
