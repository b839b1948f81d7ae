// The fchk reader on psi4's files and on edited copies of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/dolvask/fchk.h"
#include "modules/dolvask/tests/fchk_fixture.h"
#include "runtime/format.h"

namespace karvo::dolvask {
namespace {

using fchk_test::fixture;
using fchk_test::LATIN;
using fchk_test::replace_line;
using fchk_test::run;
using fchk_test::Outcome;
using fchk_test::Text;

const std::string NO_SP = " P(S=P) Contraction coefficients -- RAGGIUNTO EOF\n";
const std::string ESCF_631 = " SCF Energy       -76.0063913775\n";
const std::string NO_ESCF = " SCF Energy -- RAGGIUNTO EOF\n";

// The section of key (its line and the value lines under it) taken out of
// text: {section, the rest}.
std::pair<std::string, std::string> cut_section(const std::string& text, const std::string& key) {
  const std::size_t a = text.find("\n" + key) + 1;
  std::size_t e = text.find('\n', a) + 1;
  while (e < text.size() && (text[e] == ' ' || text[e] == '-')) e = text.find('\n', e) + 1;
  return {text.substr(a, e - a), text.substr(0, a) + text.substr(e)};
}

// Reads text written to a file of the working directory.
Outcome read_text(const std::string& text, int nmo, int nbasis, FCHK_DATA* d = nullptr,
              FCHKMEM_MARKS marks = FCHKMEM_MARKS{}) {
  fchk_test::spit("edited.fchk", text);
  return run([&] {
    FCHK_DATA r = READ_FCHK("edited.fchk", nmo, nbasis, marks);
    if (d) *d = r;
  });
}

void expect_same(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_DOUBLE_EQ(a[i], b[i]) << what << " " << i;
}

void expect_same(const std::vector<int32_t>& a, const std::vector<int>& b, const char* what) {
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), b) << what;
}

class FchkReader : public ::testing::Test {
 protected:
  data::fixtures::TempDir dir_;
};

// Every value the guess takes, against a plain parse of the same file.
// The ammonia file is psi4's own, without the SCF Energy key: its "Total
// Energy" is not printed in its place.
TEST_F(FchkReader, ReadsPsi4Files) {
  struct Case {
    const char* file;
    std::string listing;
  };
  const Case cases[] = {
      {"h2o_631gs.fchk", NO_SP + ESCF_631 + "\n"},
      {"h2o_631gs_sp.fchk", ESCF_631 + "\n"},
      {"h2o_spdf.fchk", NO_SP + " SCF Energy       -76.0082279987\n\n"},
      {"nh3_631gss.fchk", NO_SP + NO_ESCF + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Text t = fixture(c.file);
    const int nbf = int(t.value("Number of basis functions"));
    FCHK_DATA d;
    const Outcome r = read_text(t.text, nbf, nbf, &d);
    ASSERT_EQ(r.code, -1) << r.out;
    EXPECT_EQ(r.out, c.listing);
    EXPECT_EQ(d.NATOM, int(t.value("Number of atoms")));
    EXPECT_EQ(d.NELEC, 10);
    EXPECT_EQ(d.NBF, nbf);
    EXPECT_EQ(d.NSHELL, int(t.value("Number of contracted shells")));
    EXPECT_EQ(d.LMAX, int(t.value("Highest angular momentum")));
    EXPECT_EQ(d.NPRIMSHELL, int(t.value("Number of primitive shells")));
    EXPECT_EQ(d.PURE_D, 1);
    EXPECT_EQ(d.PURE_F, 1);
    expect_same(d.ATNUM, t.ints("Atomic numbers"), "atomic numbers");
    expect_same(d.SHTYPE, t.ints("Shell types"), "shell types");
    expect_same(d.SHNPRIM, t.ints("Number of primitives per shell"), "primitives per shell");
    expect_same(d.SHATOM, t.ints("Shell to atom map"), "shell to atom");
    expect_same(d.EXPO, t.values("Primitive exponents"), "exponents");
    expect_same(d.COEF, t.values("Contraction coefficients"), "coefficients");
    EXPECT_EQ(d.HAS_SP, c.listing.find("P(S=P)") == std::string::npos);
    if (d.HAS_SP) expect_same(d.COEFSP, t.values("P(S=P) Contraction coefficients"), "sp coefficients");
    expect_same(d.SHXYZ, t.values("Coordinates of each shell"), "shell centres");
    EXPECT_EQ(d.HAS_ESCF, c.listing.find(NO_ESCF) == std::string::npos);
    if (d.HAS_ESCF) {
      EXPECT_NEAR(d.ESCF, t.value("SCF Energy"), 1e-12);
    }
    expect_same(d.EORB, t.values("Alpha Orbital Energies"), "orbital energies");
    expect_same(d.CG, t.values("Alpha MO coefficients"), "MO coefficients");
  }
}

// Sections in another order read the same; the electrons must follow the
// atoms, which are searched in the same pass.
TEST_F(FchkReader, SectionOrder) {
  const Text t = fixture("h2o_631gs.fchk");
  FCHK_DATA ref, moved;
  ASSERT_EQ(read_text(t.text, 19, 19, &ref).code, -1);

  auto [mo, rest] = cut_section(t.text, "Alpha MO coefficients");
  auto [ex, rest2] = cut_section(rest, "Primitive exponents");
  const std::size_t after_title = rest2.find('\n', rest2.find('\n') + 1) + 1;
  const std::string reordered = rest2.substr(0, after_title) + mo + rest2.substr(after_title) + ex;
  const Outcome r = read_text(reordered, 19, 19, &moved);
  ASSERT_EQ(r.code, -1) << r.out;
  EXPECT_EQ(moved.CG, ref.CG);
  EXPECT_EQ(moved.EXPO, ref.EXPO);
  EXPECT_EQ(moved.NELEC, 10);

  // "Number of atoms" moved behind "Number of electrons".
  auto [atoms, rest3] = cut_section(t.text, "Number of atoms");
  const std::string swapped = rest3.substr(0, rest3.find("\nNumber of alpha electrons") + 1) + atoms +
                              rest3.substr(rest3.find("\nNumber of alpha electrons") + 1);
  EXPECT_EQ(read_text(swapped, 19, 19).out, " Number of electrons -- RAGGIUNTO EOF\n" + std::string(LATIN));
}

// A key line is its words with single blanks, in their case, and the
// number of fields of its line.
TEST_F(FchkReader, KeyLineMustMatchExactly) {
  const Text t = fixture("h2o_631gs.fchk");
  const std::string missing = " Number of basis functions -- RAGGIUNTO EOF\n" + std::string(LATIN);
  for (const char* line : {"Number of basis functions extra             I               19",
                           "Number of  basis functions                 I               19",
                           "Number of Basis functions                  I               19",
                           "Number of basis functions                  I               19  I"}) {
    SCOPED_TRACE(line);
    const Outcome r = read_text(replace_line(t.text, "Number of basis functions ", line), 19, 19);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, missing);
  }
  // Blanks between the key and its type are free.
  FCHK_DATA d;
  const Outcome r = read_text(replace_line(t.text, "Number of basis functions ", "Number of basis functions I 19"), 19, 19, &d);
  EXPECT_EQ(r.code, -1) << r.out;
  EXPECT_EQ(d.NBF, 19);
}

TEST_F(FchkReader, Stops) {
  const Text w = fixture("h2o_631gs.fchk"), f = fixture("h2o_spdf.fchk"), sp = fixture("h2o_631gs_sp.fchk");
  const std::string head = NO_SP + ESCF_631;  // what the 6-31G* file prints before its counts
  auto without = [](const std::string& text, const std::string& key) { return cut_section(text, key).second; };
  const std::string mo = w.text.substr(0, w.text.find("\nAlpha MO coefficients"));
  std::string garbled = w.text;
  garbled.replace(garbled.find("  8.25234950e+02"), 16, "  8.25234950x+02");
  struct Case {
    const char* what;
    std::string text;
    int nmo, nbasis;
    std::string out;
  };
  const Case cases[] = {
      {"pure d", replace_line(w.text, "Pure/Cartesian d", "Pure/Cartesian d shells                    I                0"),
       19, 19, " CAMBIA OPZIONE GAUSSIAN 5D IN 6D\n"},
      {"pure d with f", replace_line(f.text, "Pure/Cartesian d", "Pure/Cartesian d shells I 0"), 35, 35,
       " CAMBIA OPZIONE GAUSSIAN 5D IN 6D\n"},
      {"pure f", replace_line(f.text, "Pure/Cartesian f", "Pure/Cartesian f shells I 0"), 35, 35,
       " CAMBIA OPZIONE GAUSSIAN 7F IN 10F\n"},
      {"no shell types", replace_line(w.text, "Shell types", ""), 19, 19, " Shell types -- RAGGIUNTO EOF\n"},
      {"orbital energies", w.text, 18, 19, head + "Number of Alpha Orbital Energies   19 <>    18\n"},
      {"MO coefficients", w.text, 19, 20, head + "Number of Alfa MO coefficients      361 <>       380\n"},
      {"exponents", replace_line(w.text, "Primitive exponents", "Primitive exponents R N= 22"), 19, 19,
       head + "Primitive exponents       22 <>        23\n"},
      {"coefficients", replace_line(w.text, "Contraction coefficients", "Contraction coefficients R N= 22"), 19, 19,
       head + "Contraction coefficients       22 <>        23\n"},
      {"centres", replace_line(w.text, "Coordinates of each shell", "Coordinates of each shell R N= 27"), 19, 19,
       head + "Coordinates of each shell       27 <>        30\n"},
      {"shells", replace_line(w.text, "Number of contracted shells", "Number of contracted shells I 11"), 19, 19,
       head + "Shell types       10 <>        11\n"},
      {"primitives of a shell",
       replace_line(w.text, "           3           1           3           1", "  3 0 3 1"), 19, 19,
       head + "Number of primitives per shell        0 SHELL        8\n"},
      {"SP without its p coefficients", without(sp.text, "P(S=P) Contraction coefficients"), 19, 19,
       NO_SP + ESCF_631 + "P(S=P) Contraction coefficients        0 <>        19\n"},
      {"end inside a section", mo + "\nAlpha MO coefficients                      R   N=         361\n  1.0 2.0\n", 19, 19,
       head + " Alpha MO coefficients -- RAGGIUNTO EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = read_text(c.text, c.nmo, c.nbasis);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, c.out + LATIN);
  }

  // Every key the guess uses stops the run when its line is missing.
  for (const char* key : {"Number of atoms", "Number of electrons", "Number of basis functions", "Atomic numbers",
                          "Number of contracted shells", "Highest angular momentum", "Number of primitive shells",
                          "Pure/Cartesian d shells", "Pure/Cartesian f shells", "Shell types",
                          "Number of primitives per shell", "Shell to atom map", "Primitive exponents",
                          "Contraction coefficients", "Coordinates of each shell", "Alpha Orbital Energies",
                          "Alpha MO coefficients"}) {
    SCOPED_TRACE(key);
    const Outcome r = read_text(replace_line(w.text, std::string(key) + " ", ""), 19, 19);
    EXPECT_EQ(r.code, 1);
    const std::string end = " " + std::string(key) + " -- RAGGIUNTO EOF\n" + LATIN;
    ASSERT_GE(r.out.size(), end.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
  }

  // A value that is no number: an I/O error naming the file.
  const Outcome g = read_text(garbled, 19, 19);
  EXPECT_EQ(g.code, 1);
  EXPECT_NE(g.out.find("edited.fchk"), std::string::npos) << g.out;

  const Outcome none = run([] {
    FCHKMEM_MARKS m;
    READ_FCHK("no_such.fchk", 19, 19, m);
  });
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, " ERRORE APERTURA FILE\n no_such.fchk\n" + std::string(LATIN));
}

// What the checks let through.
TEST_F(FchkReader, Passes) {
  const Text w = fixture("h2o_631gs.fchk");
  // Pure d functions are refused only where d functions can exist.
  const std::string lmax1 = replace_line(replace_line(w.text, "Highest angular", "Highest angular momentum I 1"),
                                         "Pure/Cartesian d", "Pure/Cartesian d shells I 0");
  FCHK_DATA d;
  Outcome r = read_text(lmax1, 19, 19, &d);
  EXPECT_EQ(r.code, -1) << r.out;
  EXPECT_EQ(d.PURE_D, 0);
  // More MO coefficients than DOLVASK needs.
  r = read_text(w.text, 19, 18);
  EXPECT_EQ(r.code, -1) << r.out;
  // No SCF energy: its search line stays, the rest is read as with it.
  FCHK_DATA full, no_escf;
  ASSERT_EQ(read_text(w.text, 19, 19, &full).code, -1);
  r = read_text(replace_line(w.text, "SCF Energy", ""), 19, 19, &no_escf);
  EXPECT_EQ(r.code, -1) << r.out;
  EXPECT_EQ(r.out, NO_SP + NO_ESCF + "\n");
  EXPECT_FALSE(no_escf.HAS_ESCF);
  EXPECT_EQ(no_escf.EORB, full.EORB);
  EXPECT_EQ(no_escf.CG, full.CG);
}

// The scratch blocks of the reader, in the order taken: a block that ends
// exactly at the area's size passes, one word more stops.
TEST_F(FchkReader, ScratchMarks) {
  const Text w = fixture("h2o_631gs.fchk");
  // Reals: exponents 23, coefficients 23, 1 for the missing SP section,
  // centres 30, orbital energies 19, MO coefficients 361.
  const int64_t reals = 23 + 23 + 1 + 30 + 19 + 361;
  // Integers: atomic numbers 3, shell types, primitives, atoms 10 each.
  const int64_t ints = 3 + 10 + 10 + 10;
  FCHKMEM_MARKS m{100, 100 + reals, 50, 50 + ints};
  Outcome r = read_text(w.text, 19, 19, nullptr, m);
  EXPECT_EQ(r.code, -1) << r.out;

  m.REAL_LIMIT -= 1;
  r = read_text(w.text, 19, 19, nullptr, m);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, NO_SP + ESCF_631 + rt::ld("Gulp! Memoria esaurita", 361, 100 + reals, 100 + reals - 1) + LATIN);

  m = FCHKMEM_MARKS{100, 100 + reals, 50, 50 + ints - 1};
  r = read_text(w.text, 19, 19, nullptr, m);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, rt::ld("Gulp! Memoria esaurita", 10, 50 + ints, 50 + ints - 1) + LATIN);
}

}  // namespace
}  // namespace karvo::dolvask
