// The point groups: operation counts, labels and generator lines, the
// representations multiplying as the operations do, the refusals, and the
// symmetry-unique atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "programs/weskar/groupops.h"
#include "programs/weskar/spg.h"
#include "testsupport/capture_stop.h"

namespace {

namespace w = karvo::weskar;
using karvo::data::VESPILO;
using w::SPG;

// Resetting SPG first keeps the operations and labels of the previous group out of the next one. A
// refusal inside get_sympntgrp comes back as a code and the captured text instead of ending the
// test program; the tests below read code -1 as no stop and 1 as a refusal.
karvo::test::StopOutcome build(const std::string& name) {
  SPG = w::Spg{};
  SPG.NAME = name;
  return karvo::test::capture_stop([] { w::get_sympntgrp(); });
}

// The stored labels are padded with blanks, which are cut here so that the table can hold plain
// names. For a label of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0, and the
// label becomes empty.
std::string labels() {
  std::string s;
  for (const std::string& l : SPG.IRLAB) s += (s.empty() ? "" : ",") + l.substr(0, l.find_last_not_of(' ') + 1);
  return s;
}

struct GroupCase {
  const char* name;
  int nop;
  const char* labels;  // empty: not checked
  const char* lines;   // generator lines, empty: not checked
};

// Both table-driven tests walk these entries, so a new group is checked for its order and its
// multiplication even with the two text fields left empty. Labels count representations and not
// operations: C3 has three operations but the two labels A and E, since its complex pair is kept
// as one real block.
const GroupCase kGroups[] = {
    {"C1", 1, "A", " GENERATOR  NO.1: IDENTITY\n"},
    {"CS", 2, "A',A\"", ""},
    {"CI", 2, "AG,AU", ""},
    {"C2", 2, "A,B", ""},
    {"C3", 3, "A,E", ""},
    {"C2V", 4, "A1,A2,B1,B2", " GENERATOR  NO.1: C2Z\n GENERATOR  NO.2: SIGMA-V\n"},
    {"C3V", 6, "A1,A2,E", ""},
    {"D2", 4, "A,B1,B2,B3", ""},
    {"D3", 6, "A1,A2,E", ""},
    {"C2H", 4, "AG,BG,AU,BU", ""},
    {"C3H", 6, "A',E',A\",E\"", ""},
    {"C4H", 8, "AG,BG,EG,AU,BU,EU", ""},
    {"D2H", 8, "AG,B1G,B2G,B3G,AU,B1U,B2U,B3U",
     " GENERATOR  NO.1: C2Z\n GENERATOR  NO.2: C2X\n GENERATOR  NO.3: SIGMA-XY\n"},
    {"D6H", 24, "A1G,A2G,B1G,B2G,E1G,E2G,A1U,A2U,B1U,B2U,E1U,E2U", ""},
    {"C10", 10, "A,B,E1,E2,E3,E4", " GENERATOR  NO.1: C10Z\n"},
    {"S4", 4, "A,B,E", " GENERATOR  NO.1: S4Z\n"},
    {"S6", 6, "AG,EG,AU,EU", " GENERATOR  NO.1: C3Z\n GENERATOR  NO.2: INVERSION\n"},
    {"S8", 8, "A,B,E1,E2,E3", ""},
    {"D2D", 8, "A1,A2,B1,B2,E", ""},
    {"D3D", 12, "A1G,A2G,EG,A1U,A2U,EU", " GENERATOR  NO.1: C3Z\n GENERATOR  NO.2: C2X\n GENERATOR  NO.3: SIGMA-D\n"},
    {"D4D", 16, "A1,A2,B1,B2,E1,E2,E3", " GENERATOR  NO.1: S8Z\n GENERATOR  NO.2: C2X\n"},
    {"D5H", 20, "A1',A2',E1',E2',A1\",A2\",E1\",E2\"", ""},
    {"T", 12, "A,E,T", " GENERATOR  NO.1: C3XYZ\n GENERATOR  NO.2: C2X\n"},
    {"TH", 24, "AG,EG,TG,AU,EU,TU", ""},
    {"TD", 24, "A1,A2,E,T1,T2", " GENERATOR  NO.1: C3XYZ\n GENERATOR  NO.2: S4Y**-1\n"},
    {"O", 24, "A1,A2,E,T1,T2", ""},
    {"OH", 48, "A1G,A2G,EG,T1G,T2G,A1U,A2U,EU,T1U,T2U", ""},
    {"I", 60, "A,T1,T2,G,H", ""},
    {"IH", 120, "AG,T1G,T2G,GG,HG,AU,T1U,T2U,GU,HU",
     " GENERATOR  NO.1: C3XYZ\n GENERATOR  NO.2: C5 ON XZ PLANE, ANGLE(C5,Z)=31.717...DEG\n"
     " GENERATOR  NO.3: INVERSION\n"},
};

// Where operation a times operation b lands among the operations.
int product_of(int a, int b) {
  // The product is found by comparing matrices and not by a stored multiplication table, which
  // makes it an independent reference for the representations.
  double m[9];
  w::MULMAT(SPG.op(a), SPG.op(b), m, 3);
  // Operations are numbered from 1, which leaves 0 free to say that no operation matches. The 1e-9
  // margin absorbs the rounding in entries that come from sines, cosines and square roots.
  for (int k = 1; k <= SPG.NOP; ++k) {
    bool same = true;
    for (int e = 0; e < 9 && same; ++e) same = std::fabs(m[e] - SPG.op(k)[e]) < 1e-9;
    if (same) return k;
  }
  return 0;
}

TEST(WeskarGroups, OrdersLabelsAndGeneratorLines) {
  for (const GroupCase& g : kGroups) {
    const auto r = build(g.name);
    // An assertion, because SPG is not worth comparing once the generator has stopped.
    ASSERT_EQ(r.code, -1) << g.name << "\n" << r.out;
    EXPECT_EQ(SPG.NOP, g.nop) << g.name;
    if (*g.labels) {
      EXPECT_EQ(labels(), g.labels) << g.name;
    }
    // The echoed group name is padded to four characters, so C1 is printed with two blanks after
    // it.
    std::string name4 = g.name;
    name4.resize(4, ' ');
    // The whole output is compared, so an extra line or a generator line out of order fails as
    // well.
    if (*g.lines) {
      EXPECT_EQ(r.out, " symmetry point group..-s= " + name4 + "\n" + g.lines) << g.name;
    }
  }
}

TEST(WeskarGroups, RepresentationsMultiplyAsTheOperations) {
  for (const GroupCase& g : kGroups) {
    build(g.name);
    std::vector<double> prod(std::size_t(SPG.NREP));
    // Both orders of a pair are tried, since a and b need not commute. For IH this makes 120 x 120
    // = 14400 products.
    for (int a = 1; a <= SPG.NOP; ++a)
      for (int b = 1; b <= SPG.NOP; ++b) {
        const int c = product_of(a, b);
        // This proves that the operations are closed under multiplication, and it must hold before
        // rep(c) is read, because 0 numbers no operation.
        ASSERT_GT(c, 0) << g.name;
        // The blocks of the two representations are multiplied one irreducible representation at a
        // time, with their sizes taken from IRDIM. The result must be the stored representation of
        // the operation c found through the 3 x 3 matrices.
        w::MULBLK(SPG.rep(a), SPG.rep(b), prod.data(), SPG.IRDIM.data(), SPG.NREP, SPG.NIRR);
        for (int e = 0; e < SPG.NREP; ++e)
          ASSERT_NEAR(prod[e], SPG.rep(c)[e], 1e-12) << g.name << " " << a << " x " << b;
      }
  }
}

TEST(WeskarGroups, NamesThatNameNoGroup) {
  struct Bad {
    const char* name;
    const char* line;
  };
  // The cases cover a letter without its order, lower case, a suffix the family does not have, an
  // order that is not a number or is zero, a name longer than four characters, and orders that a
  // family refuses with its own message.
  const Bad bad[] = {
      {"C", " get_sympntgrp: group name C    not found\n"},
      {"ch", " get_sympntgrp: group name ch   not found\n"},
      {"S4V", " get_sympntgrp: group name S4V  not found\n"},
      {"CX", " get_sympntgrp: group name CX   not found\n"},
      {"C0", " get_sympntgrp: group name C0   not found\n"},
      {"D2HXY", " get_sympntgrp: group name D2HXY not found\n"},
      {"C1V", " GSCNV **** N=1 NON POSSIBILE\n"},
      {"D1", " GSDN **** N=1 NON POSSIBILE\n"},
      {"C1H", " GSCNH **** N=1 NON POSSIBILE\n"},
      {"S3", " GSSN **** N DISPARI NON POSSIBILE\n"},
      {"    ", " get_sympntgrp: empty group name\n"},
  };
  for (const Bad& b : bad) {
    const auto r = build(b.name);
    EXPECT_EQ(r.code, 1) << b.name;
    // Drops the first output line and leaves the refusal to compare. With no newline in the text,
    // npos + 1 is 0 and all of it is kept.
    const std::string out = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(out, b.line) << b.name;
  }
}

TEST(WeskarGroups, LabelCounterAndOrderDigits) {
  struct Step {
    const char* before;
    const char* after;
    int len;
  };
  // The counter is left-justified text in three places and L returns the digits in use. The carry
  // lengthens the number, as from 9 to 10, and past 999 the field fills with asterisks while L
  // stays 3.
  for (const Step& s : {Step{"0  ", "1  ", 1}, Step{"9  ", "10 ", 2}, Step{"99 ", "100", 3}, Step{"999", "***", 3}}) {
    std::string t = s.before;
    int L = 0;
    w::INT2DIG(t, L);
    EXPECT_EQ(t, s.after);
    EXPECT_EQ(L, s.len);
  }
  EXPECT_EQ(w::SPG_ORDER("12", 2), 12.0);
  // A second character that is not a digit counts as zero but still shifts the first one: 5 x 10 +
  // 0 = 50. The letter O in the next case gives 10 in the same way.
  EXPECT_EQ(w::SPG_ORDER("5X", 2), 50.0);
  EXPECT_EQ(w::SPG_ORDER("1O", 2), 10.0);
}

// Water in the yz plane, C2 along z, as the examples put it (bohr).
void water(bool axis_x, double shift = 0.0) {
  // Starts from an empty VESPILO, so coordinates of an earlier call cannot remain in front of the
  // ones appended below.
  VESPILO = karvo::data::Vespilo{};
  VESPILO.counts.NATOM = 3;
  // The shift moves the second hydrogen alone, which breaks the mirror image of the first by
  // exactly that distance.
  const double at[3][3] = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309 + shift, -0.8867}};
  for (const auto& a : at) {
    // Cyclic exchange: the old z is stored as x, the old x as y and the old y as z.
    if (axis_x) VESPILO.atoms.COORD.insert(VESPILO.atoms.COORD.end(), {a[2], a[0], a[1]});
    else VESPILO.atoms.COORD.insert(VESPILO.atoms.COORD.end(), {a[0], a[1], a[2]});
  }
}

TEST(WeskarGroups, UniqueAtoms) {
  build("C2V");
  water(false);
  w::UNIQ_ATOMS("xyz");
  // The first hydrogen stands for both and the second gets 0, so the atom weights 1 + 2 + 0 still
  // add up to three atoms. The last entry lies beyond the atoms and stays 1.
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 2, 0, 1}));
  water(true);  // the C2 axis along x: the permutation brings it onto z
  // Taking y, z, x of the stored (z, x, y) gives back the original (x, y, z).
  w::UNIQ_ATOMS("yzx");
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 2, 0, 1}));
  // Read without the permutation, the group's axis is z while the molecule's is x. No C2V
  // operation then takes one atom onto another, and each keeps weight 1.
  w::UNIQ_ATOMS("xyz");
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 1, 1, 1}));
  // The mirror image of the first hydrogen misses the second by 0.0009 here and by 0.0011 below.
  // The two results fix the matching tolerance between these distances.
  water(false, 0.0009);
  w::UNIQ_ATOMS("xyz");
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 2, 0, 1}));
  water(false, 0.0011);
  w::UNIQ_ATOMS("xyz");
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 1, 1, 1}));
  build("C1");
  water(false);
  w::UNIQ_ATOMS("xyz");
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 1, 1, 1}));
  // COORD still holds three atoms. The result must have NATOM + 1 = 2 entries, so the length
  // follows the count and not the coordinates.
  VESPILO.counts.NATOM = 1;
  w::UNIQ_ATOMS("zxy");
  EXPECT_EQ(w::AUNIQ, (std::vector<int>{1, 1}));
}

}  // namespace
