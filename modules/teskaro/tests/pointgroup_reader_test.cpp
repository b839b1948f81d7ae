// The group-name reader and the set-up routines: what each name gives,
// what is printed, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/teskaro/pointgroup.h"
#include "modules/teskaro/tests/pointgroup_test_util.h"
#include "runtime/format.h"

namespace karvo::teskaro {
namespace {

using testing_pg::capture;
using testing_pg::Group;
using testing_pg::LATIN;

// Numbers generators from 1 in the order given, after one blank line; {"C3Z", "C2X"} becomes a
// blank line, " GENERATORE NO.1: C3Z" and " GENERATORE NO.2: C2X". The refusal cases reuse it for
// what a base routine prints before its doubling stops.
std::string gen_lines(const std::vector<std::string>& names) {
  std::string s = "\n";
  for (std::size_t j = 0; j < names.size(); ++j)
    s += " GENERATORE NO." + std::to_string(j + 1) + ": " + names[j] + "\n";
  return s;
}

// IRLAB counts from 1, so entry 0 is passed over and the result has NRI labels in the group's own
// order.
std::vector<std::string> labels(const POINT_GROUP& pg) {
  std::vector<std::string> v;
  for (int k = 1; k <= pg.NRI; ++k) v.push_back(pg.IRLAB[k]);
  return v;
}

// IRLAB holds labels four characters wide and blank-filled, so "A" has to become "A   " before the
// two lists compare equal. A label longer than four would be cut.
std::vector<std::string> padded(std::vector<std::string> v) {
  for (auto& s : v) s.resize(4, ' ');
  return v;
}

// Runs LEGGI alone (close is false), so what is checked is the state before TABIR works out the
// operations. The whole listing is compared, which means that any extra line printed fails the
// case.
TEST(LEGGI, NamesGiveTheirGeneratorsAndIrreps) {
  struct Case {
    const char* name;
    int nops;
    std::vector<std::string> gens;
    std::vector<std::string> irreps;
    // For x, y and z, the first axis that the group ties each one to: {1, 1, 3} has x and y mixed
    // and z apart, {1, 1, 1} has all three mixed. These are not irrep numbers, since C1 has one
    // irrep and still gives {1, 2, 3}.
    std::array<int, 3> ixyz;
  };
  const std::string dq = "\"";
  const std::vector<Case> cases = {
      {"C1", 1, {"IDENTITA'"}, {"A"}, {1, 2, 3}},
      {"CI", 2, {"INVERSIONE"}, {"AG", "AU"}, {1, 2, 3}},
      {"S2", 2, {"INVERSIONE"}, {"AG", "AU"}, {1, 2, 3}},
      {"CS", 2, {"SIGMA-XY"}, {"A'", "A" + dq}, {1, 2, 3}},
      {"C2", 2, {"C2Z"}, {"A", "B"}, {1, 2, 3}},
      {"C3", 3, {"C3Z"}, {"A", "E"}, {1, 1, 3}},
      {"C4", 4, {"C4Z"}, {"A", "B", "E"}, {1, 1, 3}},
      {"C5", 5, {"C5Z"}, {"A", "E1", "E2"}, {1, 1, 3}},
      {"C6", 6, {"C6Z"}, {"A", "B", "E1", "E2"}, {1, 1, 3}},
      {"C12", 12, {"C12Z"}, {"A", "B", "E1", "E2", "E3", "E4", "E5"}, {1, 1, 3}},
      {"D2", 4, {"C2Z", "C2X"}, {"A", "B1", "B2", "B3"}, {1, 2, 3}},
      {"D3", 6, {"C3Z", "C2X"}, {"A1", "A2", "E"}, {1, 1, 3}},
      {"C2V", 4, {"C2Z", "SIGMA-V"}, {"A1", "A2", "B1", "B2"}, {1, 2, 3}},
      {"C4V", 8, {"C4Z", "SIGMA-V"}, {"A1", "A2", "B1", "B2", "E"}, {1, 1, 3}},
      {"C2H", 4, {"C2Z", "SIGMA-XY"}, {"AG", "BG", "AU", "BU"}, {1, 2, 3}},
      {"C3H", 6, {"C3Z", "SIGMA-XY"}, {"A'", "E'", "A" + dq, "E" + dq}, {1, 1, 3}},
      {"C4H", 8, {"C4Z", "SIGMA-XY"}, {"AG", "BG", "EG", "AU", "BU", "EU"}, {1, 1, 3}},
      {"C10H", 20, {"C10Z", "SIGMA-XY"},
       {"AG", "BG", "E1G", "E2G", "E3G", "E4G", "AU", "BU", "E1U", "E2U", "E3U", "E4U"}, {1, 1, 3}},
      {"D2H", 8, {"C2Z", "C2X", "SIGMA-XY"}, {"AG", "B1G", "B2G", "B3G", "AU", "B1U", "B2U", "B3U"},
       {1, 2, 3}},
      {"D3H", 12, {"C3Z", "C2X", "SIGMA-XY"}, {"A1'", "A2'", "E'", "A1" + dq, "A2" + dq, "E" + dq},
       {1, 1, 3}},
      {"D6H", 24, {"C6Z", "C2X", "SIGMA-XY"},
       {"A1G", "A2G", "B1G", "B2G", "E1G", "E2G", "A1U", "A2U", "B1U", "B2U", "E1U", "E2U"}, {1, 1, 3}},
      {"D2D", 8, {"S4Z", "SIGMA_XZ"}, {"A1", "A2", "B1", "B2", "E"}, {1, 1, 3}},
      {"D3D", 12, {"C3Z", "C2X", "SIGMA-D"}, {"A1G", "A2G", "EG", "A1U", "A2U", "EU"}, {1, 1, 3}},
      {"D4D", 16, {"S8Z", "SIGMA_XZ"}, {"A1", "A2", "B1", "B2", "E1", "E2", "E3"}, {1, 1, 3}},
      {"S4", 4, {"S4Z"}, {"A", "B", "E"}, {1, 1, 3}},
      {"S6", 6, {"C3Z", "INVERSIONE"}, {"AG", "EG", "AU", "EU"}, {1, 1, 3}},
      {"S8", 8, {"S8Z"}, {"A", "B", "E1", "E2", "E3"}, {1, 1, 3}},
      {"S10", 10, {"C5Z", "INVERSIONE"}, {"AG", "E1G", "E2G", "AU", "E1U", "E2U"}, {1, 1, 3}},
      {"T", 12, {"C3XYZ", "C2X"}, {"A", "E", "T"}, {1, 1, 1}},
      {"TD", 24, {"C3XYZ", "S4Y**-1"}, {"A1", "A2", "E", "T1", "T2"}, {1, 1, 1}},
      {"TH", 24, {"C3XYZ", "C2X", "INVERSIONE"}, {"AG", "EG", "TG", "AU", "EU", "TU"}, {1, 1, 1}},
      {"O", 24, {"C3XYZ", "C4Y**-1"}, {"A1", "A2", "E", "T1", "T2"}, {1, 1, 1}},
      {"OH", 48, {"C3XYZ", "C4Y**-1", "INVERSIONE"},
       {"A1G", "A2G", "EG", "T1G", "T2G", "A1U", "A2U", "EU", "T1U", "T2U"}, {1, 1, 1}},
      {"I", 60, {"C3XYZ", "C5 PIANO XZ, ANGOLO C5-ASSE Z=31.717...GRADI"}, {"A", "T1", "T2", "G", "H"},
       {1, 1, 1}},
      {"IH", 120, {"C3XYZ", "C5 PIANO XZ, ANGOLO C5-ASSE Z=31.717...GRADI", "INVERSIONE"},
       {"AG", "T1G", "T2G", "GG", "HG", "AU", "T1U", "T2U", "GU", "HU"}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Group g(c.name, -1, false);
    SCOPED_TRACE(c.name);
    // Stops this test at the first name refused, because the group's fields mean nothing after a
    // stop; the listing shows the reason.
    ASSERT_EQ(g.run.code, 0) << g.run.out;
    EXPECT_EQ(g.run.out, gen_lines(c.gens));
    EXPECT_EQ(g.pg.NOPS, c.nops);
    EXPECT_EQ(g.pg.NGEN, int(c.gens.size()));
    EXPECT_EQ(labels(g.pg), padded(c.irreps));
    EXPECT_EQ(g.pg.IXYZ[1], c.ixyz[0]);
    EXPECT_EQ(g.pg.IXYZ[2], c.ixyz[1]);
    EXPECT_EQ(g.pg.IXYZ[3], c.ixyz[2]);
    // Matrices take nine words a slot. The operations fill slots 1 to NOPS, one slot is passed
    // over, and the generators begin at slot NOPS + 2. For C3 that is 1 + 9 * 4 = word 37, the
    // start of slot 5.
    EXPECT_EQ(g.pg.IGEN, 1 + 9 * (c.nops + 1));
    std::string name(c.name);
    name.resize(4, ' ');
    EXPECT_EQ(g.pg.GROUP_NAME, name);
  }
}

// Holds the accepted side of the size limits; RefusedNamesAndIndices has the sizes just past them.
// D30H reaches both at once, with 36 irreps and NRIT 120.
TEST(LEGGI, LargestIndicesAreAccepted) {
  struct Case {
    const char* name;
    // NRIT adds up the squares of the irrep dimensions, with an E pair counted as dimension 2 even
    // in the cyclic groups. C60 has A, B and E1 to E29: NRI = 31 and NRIT = 2 + 29 * 4 = 118,
    // which is more than its 60 operations. C30H doubles C30's 16 irreps and 58 words to 32 and
    // 116.
    int nops, nri, nrit;
  };
  for (const Case& c : std::vector<Case>{{"C60", 60, 31, 118},
                                         {"C60V", 120, 33, 120},
                                         {"D60", 120, 33, 120},
                                         {"C30H", 60, 32, 116},
                                         {"D30H", 120, 36, 120},
                                         {"D30D", 120, 33, 120},
                                         {"S60", 60, 31, 118},
                                         {"IH", 120, 10, 120}}) {
    Group g(c.name, -1, false);
    SCOPED_TRACE(c.name);
    ASSERT_EQ(g.run.code, 0) << g.run.out;
    EXPECT_EQ(g.pg.NOPS, c.nops);
    EXPECT_EQ(g.pg.NRI, c.nri);
    EXPECT_EQ(g.pg.NRIT, c.nrit);
  }
  // IH: generators in slots and columns 122 to 124 of 125.
  Group ih("IH", -1, false);
  // Slot 122 starts 121 * 9 = 1089 words after the first, as NOPS is 120 and one slot is passed
  // over.
  EXPECT_EQ(ih.pg.IGEN, 1 + 1089);
  for (int j = 1; j <= 3; ++j) EXPECT_NE(ih.pg.IRMAT(1, 121 + j), 0.0);
  EXPECT_EQ(ih.pg.IRMAT(1, 125), 0.0);
}

std::string free_line(const std::string& text) { return " " + text + "\n"; }

// The count is the size that was asked for, not the limit. D31 has two one-dimensional irreps and
// 15 pairs, so NRIT = 2 + 15 * 4 = 62, and D31H asks for 124.
std::string size_refusal(const std::string& routine, const std::string& reason, int count) {
  return rt::ld("SUBROUTINE " + routine + " **** " + reason, count) +
         free_line("AGGIORNARE E RICOMPILARE") + LATIN;
}

std::string refusal(const std::string& routine, const std::string& reason) {
  return free_line("SUBROUTINE " + routine + " **** " + reason) + LATIN;
}

// Every case must stop inside LEGGI with code 1 and exactly this listing. The texts also fix the
// order of the checks: C73 would need NRIT = 1 + 36 * 4 = 145, past that limit too, but it is
// refused for its 37 irreps.
TEST(LEGGI, RefusedNamesAndIndices) {
  // Follows the name in its four-character field, which is why the cases below write "Q   " with
  // its blanks.
  const std::string not_found = " INTROVABILE\n" + LATIN;
  struct Case {
    const char* name;
    std::string out;
  };
  const std::vector<Case> cases = {
      // Sizes past the limits; the doublings refuse after their base routine
      // has printed its generators.
      {"C61", size_refusal("GSCN", "SUPERATO MAXRIT", 121)},
      {"C73", size_refusal("GSCN", "TROPPE RAPP. IRR.", 37)},
      {"C999", size_refusal("GSCN", "TROPPE RAPP. IRR.", 500)},
      {"C61V", size_refusal("GSCNV", "SUPERATO MAXRIT", 122)},
      {"D61", size_refusal("GSDN", "SUPERATO MAXRIT", 122)},
      {"C31H", gen_lines({"C31Z"}) + size_refusal("GSCNH", "SUPERATO MAXRIT", 122)},
      {"C37H", gen_lines({"C37Z"}) + size_refusal("GSCNH", "SUPERATO MAXNRI", 38)},
      {"D31H", gen_lines({"C31Z", "C2X"}) + size_refusal("GSDNH", "SUPERATO MAXRIT", 124)},
      {"D31D", gen_lines({"C31Z", "C2X"}) + size_refusal("GSDND", "SUPERATO MAXRIT", 124)},
      {"D32D", size_refusal("GSDND", "SUPERATO MAXRIT", 128)},
      {"D34D", size_refusal("GSDND", "TROPPE RAPP. IRR.", 37)},
      {"S62", gen_lines({"C31Z"}) + size_refusal("GSSN", "SUPERATO MAXRIT", 122)},
      {"S64", size_refusal("GSSN", "SUPERATO MAXRIT", 126)},
      // Indices that no routine takes.
      {"C1V", refusal("GSCNV", "N=1 NON POSSIBILE")},
      {"D1", refusal("GSDN", "N=1 NON POSSIBILE")},
      {"C1H", refusal("GSCNH", "N=1 NON POSSIBILE")},
      {"D1H", refusal("GSDNH", "N=1 NON POSSIBILE")},
      {"D1D", refusal("GSDND", "N=1 NON POSSIBILE")},
      {"S1", refusal("GSSN", "N DISPARI NON POSSIBILE")},
      {"S3", refusal("GSSN", "N DISPARI NON POSSIBILE")},
      {"S15", refusal("GSSN", "N DISPARI NON POSSIBILE")},
      {"C0", free_line("LEGGI: GRUPPO C0   CON INDICE NON VALIDO") + LATIN},
      {"S0", free_line("LEGGI: GRUPPO S0   CON INDICE NON VALIDO") + LATIN},
      {"D-1", free_line("LEGGI: GRUPPO D-1  CON INDICE NON VALIDO") + LATIN},
      {"C0H", free_line("LEGGI: GRUPPO C0H  CON INDICE NON VALIDO") + LATIN},
      {"C9E9", free_line("LEGGI: GRUPPO C9E9 CON INDICE NON VALIDO") + LATIN},
      // Names that are no group.
      {"C2D", " LEGGI: GRUPPO C2D " + not_found},
      {"S4H", " LEGGI: GRUPPO S4H " + not_found},
      {"S4V", " LEGGI: GRUPPO S4V " + not_found},
      {"D3V", " LEGGI: GRUPPO D3V " + not_found},
      {"X5H", " LEGGI: GRUPPO X5H " + not_found},
      {"Q", " LEGGI: GRUPPO Q   " + not_found},
      {"C", " LEGGI: GRUPPO C   " + not_found},
      {"TX", " LEGGI: GRUPPO TX  " + not_found},
      {"OD", " LEGGI: GRUPPO OD  " + not_found},
      {"", free_line("LEGGI: MALFUNZIONAMENTO IN LUNGHEZZA NOME GRUPPO") + LATIN},
      // The calculator's own message, on the name copied into its line.
      {"CX", " LA LINEA:\n CX" + std::string(76, ' ') + "\n CARATTERE NON RICONOSCIUTO\n" + LATIN},
  };
  for (const Case& c : cases) {
    Group g(c.name, -1, false);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(g.run.code, 1);
    EXPECT_EQ(g.run.out, c.out);
  }
}

// The text between the family letter and a closing H, V or D is evaluated as a number, so the
// spelling of the index does not matter: "D+3H" is D3H with 12 operations.
TEST(LEGGI, IndexIsReadByTheCalculator) {
  // Any numeral of the calculator will do: "4." and "+5" are plain numbers.
  for (const auto& [name, nops, gen] : std::vector<std::tuple<std::string, int, std::string>>{
           {"C4.", 4, "C4Z"}, {"C+5", 5, "C5Z"}, {"D+3H", 12, "C3Z"}}) {
    Group g(name, -1, false);
    ASSERT_EQ(g.run.code, 0) << g.run.out;
    EXPECT_EQ(g.pg.NOPS, nops);
    // Compares the start of the listing alone, since D3H goes on to print two more generators.
    const std::string first = gen_lines({gen});
    EXPECT_EQ(g.run.out.substr(0, first.size()), first);
  }
}

// A base other than 1 must shift everything LEGGI and TABIR store, and the words before it belong
// to the caller. Filling the area with -7 makes a stray write visible.
TEST(LEGGI, OperationsStartAtOPBASE) {
  std::vector<double> work(200, -7.0);
  POINT_GROUP pg;
  auto r = capture([&] { LEGGI(work, pg, 5, "C1", -1); });
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(pg.IGEN, 5 + 18);
  // One past the generator's nine words: 5 + 18 + 9 = 32.
  EXPECT_EQ(pg.next_free(), 5 + 18 + 9);
  // The identity generator sits in slot 3 = words 23..31.
  for (int e = 0; e < 9; ++e) EXPECT_EQ(work[std::size_t(22 + e)], e % 4 == 0 ? 1.0 : 0.0);
  r = capture([&] { EXPECT_EQ(TABIR(pg), 1); });
  // Checked after TABIR, so it covers the writes of both routines.
  for (int w = 0; w < 4; ++w) EXPECT_EQ(work[std::size_t(w)], -7.0) << "word " << w + 1;
  EXPECT_EQ(pg.R(1, 1, 1), 1.0);
  EXPECT_EQ(pg.R(1, 2, 1), 0.0);
  EXPECT_EQ(pg.IRPROD(1, 1), 1);
}

// C1 from base 1 has its generator in words 19 to 27, and the size requested is the next free
// word, 1 + 18 + 9 = 28, against the 20 available.
TEST(LEGGI, WorkAreaTooSmallForTheGenerators) {
  std::vector<double> work(20, 0.0);
  POINT_GROUP pg;
  const auto saved = frame::MEM;
  // The limit comes from the frame's shared MEM, so it is set to the vector's true length here and
  // put back straight after the call; otherwise later tests in this process would run with 20
  // words.
  frame::MEM.MAXREA = 20;
  auto r = capture([&] { LEGGI(work, pg, 1, "C1", -1); });
  frame::MEM = saved;
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "\n LISTA1 REQUESTED       28 REAL*8  AVAILABLE       20\n" + LATIN);
}

// The 1 passed as prtchar turns the table on; the other tests pass -1 and get the generators
// alone.
TEST(LEGGI, CharacterTableOfTheGenerators) {
  Group g("OH", 1, false);
  ASSERT_EQ(g.run.code, 0);
  // The characters of O at C3 and C4, with +d or -d at the inversion.
  struct Row {
    const char* label;
    double c3, c4, i;
  };
  const std::vector<Row> rows = {{"A1G", 1, 1, 1},  {"A2G", 1, -1, 1}, {"EG", -1, 0, 2},
                                 {"T1G", 0, 1, 3},  {"T2G", 0, -1, 3}, {"A1U", 1, 1, -1},
                                 {"A2U", 1, -1, -1}, {"EU", -1, 0, -2}, {"T1U", 0, 1, -3},
                                 {"T2U", 0, -1, -3}};
  std::string want = gen_lines({"C3XYZ", "C4Y**-1", "INVERSIONE"});
  want += "\n TAVOLA DEI CARATTERI DEI GENERATORI\n";
  want += "      " + std::string("      1      ") + "      2      " + "      3      " + "\n";
  for (const Row& r : rows) {
    std::string lab(r.label);
    lab.resize(4, ' ');
    // A label field of six characters, then 13 per generator with 8 decimals, which lines up with
    // the header above.
    want += " " + lab + " " + rt::fmt_f(r.c3, 13, 8) + rt::fmt_f(r.c4, 13, 8) + rt::fmt_f(r.i, 13, 8) + "\n";
  }
  EXPECT_EQ(g.run.out, want);
  // Two rows spelled out in full, so that the layout is also tested without relying on fmt_f to
  // build the expected text.
  EXPECT_NE(g.run.out.find(" T1G     0.00000000   1.00000000   3.00000000\n"), std::string::npos);
  EXPECT_NE(g.run.out.find(" T1U     0.00000000   1.00000000  -3.00000000\n"), std::string::npos);
}

// The number sits at the left of a three-character field and is changed in place, while l returns
// its digit count. The cases cover carries that lengthen it (9 to 10, 99 to 100) and the overflow,
// where 999 turns into three asterisks with l = 3.
TEST(INCNUM, AddsOneLeftJustified) {
  struct Case {
    const char* in;
    const char* out;
    int l;
  };
  for (const Case& c : std::vector<Case>{{"0  ", "1  ", 1},
                                         {"8  ", "9  ", 1},
                                         {"9  ", "10 ", 2},
                                         {"10 ", "11 ", 2},
                                         {"19 ", "20 ", 2},
                                         {"89 ", "90 ", 2},
                                         {"99 ", "100", 3},
                                         {"100", "101", 3},
                                         {"109", "110", 3},
                                         {"199", "200", 3},
                                         {"998", "999", 3},
                                         {"999", "***", 3}}) {
    std::string s = c.in;
    int l = 0;
    INCNUM(s, l);
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(l, c.l) << c.in;
  }
}

// add_suffixes doubles a list of irreps: the first half gets s1 and the copy in the second half
// gets s2. It needs a blank after the label's last character, so a full "E10X" is refused, and so
// is a label that is all blanks.
TEST(SuffixProcedure, RefusesLabelsWithoutRoom) {
  struct Case {
    const char* label;
    char s1, s2;
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{{"E10X", 'G', 'U', "NON TROVO SPAZIO PER G/U"},
                                         {"E10X", '\'', '"', "NON TROVO SPAZIO PER '/\""},
                                         {"    ", 'G', 'U', "QUALCOSA VA MALE"}}) {
    POINT_GROUP pg;
    // NRI is the count after doubling, so one label is filled in and the call makes the second.
    pg.NRI = 2;
    pg.IRLAB[1] = c.label;
    pg.IRDIM[1] = 2;
    // The routine name serves for the message alone here, so a refusal names the caller that asked
    // for the suffixes.
    const auto r = capture([&] { add_suffixes(pg, "GSCNH", c.s1, c.s2); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, refusal("GSCNH", c.reason));
  }
  POINT_GROUP pg;
  pg.NRI = 2;
  pg.IRLAB[1] = "T1  ";
  pg.IRDIM[1] = 3;
  add_suffixes(pg, "GSOH", 'G', 'U');
  EXPECT_EQ(pg.IRLAB[1], "T1G ");
  EXPECT_EQ(pg.IRLAB[2], "T1U ");
  // The copy takes the dimension of its original as well as the label.
  EXPECT_EQ(pg.IRDIM[2], 3);
}

// Sets up two groups in the same POINT_GROUP and work area, the larger one first, so that anything
// LEGGI fails to clear shows up in the smaller one.
TEST(LEGGI, StartsFromAFreshGroup) {
  std::vector<double> work(4000, 0.0);
  POINT_GROUP pg;
  auto r = capture([&] {
    LEGGI(work, pg, 1, "D2H", -1);
    TABIR(pg);
    LEGGI(work, pg, 1, "C3", -1);
    TABIR(pg);
  });
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(pg.NRI, 2);
  // The product table stays zero for C3, whose E is a pair, so a non-zero entry here could only
  // come from D2H. The range 1 to 8 covers all of D2H's irreps.
  for (int a = 1; a <= 8; ++a)
    for (int b = 1; b <= 8; ++b) EXPECT_EQ(pg.IRPROD(a, b), 0);
  // Column 9 lies beyond what C3 uses: three operations, one column passed over and its generator
  // in column 5.
  EXPECT_EQ(pg.IRMAT(1, 9), 0.0) << "columns of the earlier group are left";
}

}  // namespace
}  // namespace karvo::teskaro
