/*
 * Gives every atom a constant chosen by its bonding surroundings. BONDLIST derives neighbours from
 * interatomic distances and sorts each list by falling atomic number; the _row functions match the
 * neighbours' elements against fixed patterns to get a row number, and gxro_entry turns element
 * and row into the two tabulated values. setGxROconst runs this chain on the molecule in VESPILO,
 * fills GxRO_CON and prints one line per atom, while gxro_rows returns just the row numbers. The
 * classifiers test neighbours by position, so they depend on the sorted lists.
 */
#include "programs/weskar/gxro.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::weskar {

using data::VESPILO;

// One constant per atom, indexed from 0; each setGxROconst call that accepts its METH sizes it
// anew to NATOM.
std::vector<double> GxRO_CON;

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// A row is found by its pair (z, row), not by its place in the table. The numbers are the ones the
// _row functions return, so renumbering a row means changing both sides. Row 1 is the general
// entry of its element and the fallback when no pattern fits.
struct TableText {
  int z, row;
  const char* label;
  const char* alpha;
  const char* beta;
};

// The listed rows, as decimal text: each value is read as the double
// nearest to it.
const TableText kTable[] = {
    {1, 1, "H", "-0.369649680", "-0.060982769"},
    {1, 2, "H-CCHH primary", "-0.416157286", "-0.072088992"},
    {1, 3, "H-CCCH secondary", "-0.367274738", "-0.067760585"},
    {1, 4, "H-CCCC tertiary", "-0.394331727", "-0.078079156"},
    {1, 5, "H-CNHH meth-amine", "-0.369649680", "-0.060982769"},
    {1, 6, "H-CNCH prim-amine", "-0.370595238", "-0.060989094"},
    {1, 7, "H-CNCC seco-amine", "-0.328105057", "-0.060955645"},
    {1, 8, "H-COHH meth-oxyx", "-0.369649680", "-0.060982769"},
    {1, 9, "H-COCH prim-oxyx", "-0.353567509", "-0.053063001"},
    {1, 10, "H-COCC seco-oxyx", "-0.319895013", "-0.057783116"},
    {1, 11, "H-CSHH meth-tio", "-0.466090613", "-0.070804765"},
    {1, 12, "H-CSCH prim-tio", "-0.443710844", "-0.072146504"},
    {1, 13, "H-CSCC seco-tio", "-0.369649680", "-0.060982769"},
    {1, 14, "H-CCC aroma", "-0.327723473", "-0.063628860"},
    {1, 15, "H-CNC aroma", "-0.323139326", "-0.053327115"},
    {1, 16, "H-CNN aroma", "-0.308043912", "-0.048161902"},
    {1, 17, "H-N=CNN guanidine", "-0.390741325", "-0.059235082"},
    {1, 18, "H-N=C= imine", "-0.369649680", "-0.060982769"},
    {1, 19, "H-NCH amine1", "-0.408818073", "-0.060627204"},
    {1, 20, "H-NCC amine2", "-0.379096958", "-0.060224098"},
    {1, 21, "HH=N-CNN guanidine", "-0.411221056", "-0.054938314"},
    {1, 22, "HC=N-CNN guanidine", "-0.328148488", "-0.052706662"},
    {1, 23, "H-N-CC aroma", "-0.349789111", "-0.050550269"},
    {1, 24, "H-N-CO amide", "-0.352272388", "-0.050219161"},
    {1, 25, "H-O carboxyl", "-0.282310812", "-0.037193251"},
    {1, 26, "H-O phenyl", "-0.376234004", "-0.045847443"},
    {1, 27, "H-O alcoh1", "-0.423755310", "-0.048715119"},
    {1, 28, "H-O alcoh2", "-0.413499563", "-0.053530331"},
    {1, 29, "H-O alcoh3", "-0.369649680", "-0.060982769"},
    {1, 30, "H-S tio1", "-0.539450172", "-0.070385781"},
    {1, 31, "H-CHHH methane", "-0.4849864499", "-0.0509908395"},
    {6, 1, "C", "-0.006799643", "-0.067410214"},
    {6, 2, "O-(C=O)-H carboxyl", "-0.006799643", "-0.067410214"},
    {6, 3, "O-(C=O)-C carboxyl", "-0.006583671", "-0.065101162"},
    {6, 4, "N-(C=O)-H amide", "-0.006800000", "-0.067410214"},
    {6, 5, "N-(C=O)-C amide", "-0.006555008", "-0.064763950"},
    {6, 6, "H-(C=N)-H imine", "-0.006799643", "-0.067410214"},
    {6, 7, "C-(C=N)-H imine", "-0.006799643", "-0.067410214"},
    {6, 8, "C-(C=N)-C imine", "-0.006799643", "-0.067410214"},
    {6, 9, "N-(C=N)-Nguanidine", "-0.006673626", "-0.065814314"},
    {6, 10, "C-(C-C)-H aroma", "-0.006723359", "-0.066919029"},
    {6, 11, "C-(C-C)-C aroma", "-0.006669824", "-0.066593676"},
    {6, 12, "C-(C-C)-O aroma", "-0.006638461", "-0.065698160"},
    {6, 13, "N-(C-C)-H aroma", "-0.006850726", "-0.067928989"},
    {6, 14, "N-(C-C)-C aroma", "-0.006699333", "-0.066583243"},
    {6, 15, "N-(C-N)-H aroma", "-0.006752168", "-0.066912762"},
    {6, 16, "NC=C=HH prim-amine", "-0.006952291", "-0.068678223"},
    {6, 17, "NC=C=CH seco-amine", "-0.006872600", "-0.068103046"},
    {6, 18, "NC=C=CC tert-amine", "-0.006799643", "-0.067410214"},
    {6, 19, "CH=C=HH primary", "-0.007023824", "-0.069591144"},
    {6, 20, "CC=C=HH secondary", "-0.006943064", "-0.068978847"},
    {6, 21, "CC=C=CH tertiary", "-0.006791687", "-0.067405179"},
    {6, 22, "OC=C=HH prim-oxy", "-0.006907549", "-0.067955147"},
    {6, 23, "OC=C=CH seco-oxy", "-0.006823971", "-0.067507287"},
    {6, 24, "OC=C=CC tert-oxy", "-0.006799643", "-0.067410214"},
    {6, 25, "SH=C=HH meth-tio", "-0.007022306", "-0.068867865"},
    {6, 26, "SC=C=HH prim-tio", "-0.006897192", "-0.067922488"},
    {6, 27, "HH=C=HH methane", "-0.0072802116", "-0.0700336139"},
    {7, 1, "N", "-0.005451939", "-0.073659463"},
    {7, 2, "C-N-C aroma", "-0.004752700", "-0.064622842"},
    {7, 3, "NNC=N-H guanidine", "-0.005452696", "-0.073498962"},
    {7, 4, "=C=N-H imine", "-0.005451939", "-0.073659463"},
    {7, 5, "C-(N-H)-H amine1", "-0.005513613", "-0.074486497"},
    {7, 6, "C-(N-C)-H amine2", "-0.005415746", "-0.073492435"},
    {7, 7, "C-(N-C)-C amine3", "-0.005451939", "-0.073659463"},
    {7, 8, "OC-N(-H)-H amide1", "-0.005375068", "-0.072455056"},
    {7, 9, "NNC-N(-H)-H guanid", "-0.005532528", "-0.074285801"},
    {7, 10, "OC-N(-C)-H amide2", "-0.005451939", "-0.073659463"},
    {7, 11, "NNC-C(-C)-H guanid", "-0.005430044", "-0.073439000"},
    {7, 12, "C-(N-C)-H aroma", "-0.005250065", "-0.071072672"},
    {8, 1, "O", "-0.004147947", "-0.073165026"},
    {8, 2, "O=C(-)-O carboxyl", "-0.003931427", "-0.069331372"},
    {8, 3, "O=C(-)-N amide", "-0.003946791", "-0.069468897"},
    {8, 4, "O=C= carbonyl", "-0.004147947", "-0.073165026"},
    {8, 5, "OH-C=O carboxyl", "-0.004310542", "-0.076093182"},
    {8, 6, "OH-C(-C)-C phenyl", "-0.004574182", "-0.080538984"},
    {8, 7, "OH-CHHC alcohol1", "-0.004790300", "-0.083998610"},
    {8, 8, "OH-CHCC alcohol2", "-0.004668036", "-0.082270706"},
    {8, 9, "OH-CCCC alcohol3", "-0.004147947", "-0.073165026"},
    {16, 1, "S", "-0.001697414", "-0.111740479"},
    {16, 2, "C-S-H tio1", "-0.001717834", "-0.112955334"},
    {16, 3, "C-S-C tio2", "-0.001676995", "-0.110525624"},
};

// Covalent radii in Angstrom by atomic number, single precision.
const float kBondRadii[120] = {
    0.00f, 0.31f, 0.28f, 1.28f, 0.96f, 0.83f, 0.68f, 0.68f, 0.68f, 0.64f, 1.50f, 1.66f, 1.41f, 1.21f,
    1.20f, 1.05f, 1.02f, 0.99f, 1.51f, 2.03f, 1.76f, 1.70f, 1.60f, 1.53f, 1.39f, 1.61f, 1.52f, 1.26f,
    1.24f, 1.32f, 1.22f, 1.22f, 1.17f, 1.21f, 1.22f, 1.21f, 1.50f, 2.20f, 1.95f, 1.90f, 1.75f, 1.64f,
    1.54f, 1.47f, 1.46f, 1.45f, 1.39f, 1.45f, 1.44f, 1.42f, 1.39f, 1.39f, 1.47f, 1.40f, 1.50f, 2.44f,
    2.15f, 2.07f, 2.04f, 2.03f, 2.01f, 1.99f, 1.98f, 1.98f, 1.96f, 1.94f, 1.92f, 1.92f, 1.89f, 1.90f,
    1.87f, 1.87f, 1.75f, 1.70f, 1.62f, 1.51f, 1.44f, 1.41f, 1.36f, 1.50f, 1.32f, 1.45f, 1.46f, 1.48f,
    1.40f, 1.21f, 1.50f, 2.60f, 2.21f, 2.15f, 2.06f, 2.00f, 1.96f, 1.90f, 1.87f, 1.80f, 1.69f, 1.54f,
    1.83f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f,
    1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 1.50f, 0.20f};

// The float is widened as it is, so 0.31f enters as about 0.310000012, and the bond limits carry
// that single-precision rounding. A number outside the table gets radius 0.
double BOND_RADII(int z) { return z >= 0 && z < 120 ? double(kBondRadii[z]) : 0.0; }

// The classification, on one molecule.  Atoms and slots index from 1
// here, as NEIGH holds them; slot 0 is no atom, whose element matches
// nothing.
struct Molecule {
  // These are references: the vectors must outlive the Molecule, and neigh must hold GXRO_MAXN
  // entries per atom.
  const std::vector<double>& coord;
  const std::vector<int>& z;
  const std::vector<int>& neigh;
  const std::vector<std::string>& symb;

  // The value -1 for slot 0 equals no element, so a pattern test on an absent neighbour simply
  // fails.
  int Z(int a) const { return a >= 1 ? z[a - 1] : -1; }
  int nb(int a) const { return a >= 1 ? NBONDS(a - 1, neigh, GXRO_MAXN) : 0; }
  // k-th neighbour (1..4) of atom a.
  int B(int a, int k) const { return a >= 1 ? neigh[std::size_t(a - 1) * GXRO_MAXN + (k - 1)] : 0; }
  // Slot 0 passes through B as 0 and ends in Z as -1, so neighbours of neighbours can be asked for
  // without testing each link.
  int ZB(int a, int k) const { return Z(B(a, k)); }
  const double* R(int a) const { return coord.data() + 3 * std::size_t(a - 1); }
  // Degrees by which the angle between the planes pqr and pqs falls short of 180. For a flat
  // centre p with neighbours q, r, s the planes open to 180 and the result is 0; for an ideal
  // tetrahedral centre they meet at 120 and it is 60. Where DIHEDRAL finds no plane its -1 gives
  // 181, again not planar.
  double t(int p, int q, int r, int s) const {
    if (p < 1 || q < 1 || r < 1 || s < 1) return 180.0;  // no plane: counts as not planar
    return std::fabs(180.0 - DIHEDRAL(R(p), R(q), R(r), R(s)));
  }
  // An absent neighbour makes this false, so a true result also shows that atom a has at least n
  // neighbours.
  bool first_n_all(int a, int n, int e) const {
    for (int k = 1; k <= n; ++k)
      if (ZB(a, k) != e) return false;
    return true;
  }
  std::string sym(int a) const { return symb[a - 1]; }
};

// Compares as multisets: the arguments are copies and can be sorted freely. {H, C, C} equals {C,
// C, H}, but lists of different length never match.
bool zmatch(std::vector<int> a, std::vector<int> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

constexpr int H = 1, C = 6, N = 7, O = 8, S = 16;

// Sorts a hydrogen by the atom A it is bound to and by A's own neighbours. A wrong number of bonds
// is reported but does not stop the choice; the first neighbour, which is the heaviest, is then
// used.
int hydrogen_row(const Molecule& m, int s) {
  if (m.nb(s) != 1) rt::lprint(m.sym(s), m.nb(s), " bonds ??");
  const int A = m.B(s, 1);
  if (A == 0) return 1;
  const int nA = m.nb(A);
  // The elements around A include the hydrogen being classified, which is why every pattern for A
  // = C below contains an H. In ethane the list is {C, H, H, H}, row 2.
  auto za = [&](int n) {
    std::vector<int> v;
    for (int k = 1; k <= n; ++k) v.push_back(m.ZB(A, k));
    return v;
  };
  switch (m.Z(A)) {
    case C: {
      if (nA == 4) {
        const std::vector<int> e = za(4);
        const struct {
          std::vector<int> set;
          int row;
        } rules[] = {{{H, H, H, H}, 31}, {{C, H, H, H}, 2}, {{C, C, H, H}, 3}, {{C, C, C, H}, 4},
                     {{N, H, H, H}, 5},  {{N, C, H, H}, 6}, {{N, C, C, H}, 7}, {{O, H, H, H}, 8},
                     {{O, C, H, H}, 9},  {{O, C, C, H}, 10}, {{S, H, H, H}, 11}, {{S, C, H, H}, 12},
                     {{S, C, C, H}, 13}};
        // No two patterns are equal as multisets, so their order does not matter. Surroundings
        // outside the list, such as a halogen on the carbon, end in row 1.
        for (const auto& r : rules)
          if (zmatch(e, r.set)) return r.row;
        return 1;
      }
      if (nA == 3) {
        const std::vector<int> e = za(3);
        if (zmatch(e, {H, C, C})) return 14;
        if (zmatch(e, {H, C, N})) return 15;
        if (zmatch(e, {H, N, N})) return 16;
        return 1;
      }
      rt::lprint(m.sym(A), nA, " bonds ??");
      return 1;
    }
    case N: {
      int Y = 1;
      // With two neighbours the carbon sorts ahead of the hydrogen and is found at position 1.
      // Three nitrogens as its neighbours give 17, any other carbon 18.
      if (nA == 2 && m.ZB(A, 1) == C) Y = m.nb(m.B(A, 1)) == 3 && m.first_n_all(m.B(A, 1), 3, N) ? 17 : 18;
      if (nA != 3) return Y;
      const int B1 = m.B(A, 1), B2 = m.B(A, 2), B3 = m.B(A, 3);
      const std::vector<int> e = za(3);
      // More than 9 degrees from flat means a pyramidal nitrogen, which is told apart by its count
      // of hydrogens alone; only a flat one goes on to the tests on the carbon's surroundings.
      if (m.t(A, B1, B2, B3) > 9.0) {
        if (zmatch(e, {C, C, H})) return 20;
        if (zmatch(e, {C, H, H})) return 19;
        return Y;
      }
      if (zmatch(e, {C, H, H}) && m.ZB(B1, 1) == N && m.ZB(B1, 2) == N) Y = 21;
      // In {C, C, H} the two carbons are B1 and B2, since the hydrogen sorts last.
      if (zmatch(e, {C, C, H})) Y = m.first_n_all(B1, 3, N) || m.first_n_all(B2, 3, N) ? 22 : 23;
      // Oxygen as first neighbour of B1 or B2 overrides whatever Y holds. In an amide the carbon's
      // list is O, N, C, so its first entry is O and the row is 24.
      return m.ZB(B1, 1) == O || m.ZB(B2, 1) == O ? 24 : Y;
    }
    case O: {
      if (nA != 2) return 1;
      // C1 is the heavier neighbour of the oxygen. In water it is a hydrogen with a single
      // neighbour, so neither branch below applies and the row is 1.
      const int C1 = m.B(A, 1);
      const int n1 = m.nb(C1);
      std::vector<int> e;
      for (int k = 1; k <= n1 && k <= GXRO_MAXN; ++k) e.push_back(m.ZB(C1, k));
      if (n1 == 3) {
        if (zmatch(e, {C, C, O})) return 26;
        if (zmatch(e, {C, O, O})) return 25;
        return 1;
      }
      if (n1 == 4) {
        // The list contains the oxygen itself. Methanol gives {O, H, H, H}, which is not among the
        // patterns and falls to row 1, while ethanol gives {O, C, H, H}, row 27.
        if (zmatch(e, {O, C, H, H})) return 27;
        if (zmatch(e, {O, C, C, H})) return 28;
        if (zmatch(e, {O, C, C, C})) return 29;
      }
      return 1;
    }
    case S:
      return 30;
    default:
      // Hydrogen on any other element: its atomic number is printed and row 1 is used.
      rt::lprint(m.Z(A));
      return 1;
  }
}

// Sorts a carbon by the number of its neighbours, then by shape, then by their elements. The shape
// test comes first, so a distorted centre is reported and gets row 1 even if its neighbours would
// match a pattern.
int carbon_row(const Molecule& m, int s) {
  const int n = m.nb(s);
  std::vector<int> e;
  for (int k = 1; k <= std::min(n, GXRO_MAXN); ++k) e.push_back(m.ZB(s, k));
  if (n == 2) {
    put(m.sym(s) + " 2 bonds ??");
    return 1;
  }
  if (n == 3) {
    // The carbon itself is the first point here, so a flat centre gives about 0 and a pyramidal
    // one a clearly larger value.
    const double t = m.t(s, m.B(s, 1), m.B(s, 2), m.B(s, 3));
    if (t > 10.0) {
      rt::lprint(m.sym(s), " 3 bonds not planar", t);
      return 1;
    }
    const struct {
      std::vector<int> set;
      int row;
    } rules[] = {{{O, O, H}, 2},  {{O, O, C}, 3},  {{O, N, H}, 4},  {{O, N, C}, 5},
                 {{N, H, H}, 6},  {{N, N, N}, 9},  {{C, C, H}, 10}, {{C, C, C}, 11},
                 {{O, C, C}, 12}, {{N, C, H}, 13}, {{N, C, C}, 14}, {{N, N, H}, 15}};
    for (const auto& r : rules)
      if (zmatch(e, r.set)) return r.row;
    return 1;
  }
  if (n == 4) {
    // Measured among the four neighbours without the carbon: in a regular tetrahedron the two
    // planes through one edge meet at 70.5 degrees, so t is about 109.5, far above the limit of 9.
    const double t = m.t(m.B(s, 1), m.B(s, 2), m.B(s, 3), m.B(s, 4));
    if (t < 9.0) {
      rt::lprint(m.sym(s), " 4 bonds planar", t);
      return 1;
    }
    const struct {
      std::vector<int> set;
      int row;
    } rules[] = {{{H, H, H, H}, 27}, {{N, C, H, H}, 16}, {{N, C, C, H}, 17}, {{N, C, C, C}, 18},
                 {{C, H, H, H}, 19}, {{C, C, H, H}, 20}, {{C, C, C, H}, 21}, {{O, C, H, H}, 22},
                 {{O, C, C, H}, 23}, {{O, C, C, C}, 24}, {{S, H, H, H}, 25}, {{S, C, H, H}, 26}};
    for (const auto& r : rules)
      if (zmatch(e, r.set)) return r.row;
    return 1;
  }
  // Reached for any other count, such as a lone carbon or one with a single neighbour.
  rt::lprint(m.sym(s), n, " bonds ??");
  return 1;
}

// B1's first neighbour has 3 neighbours and B1's first three are all N.
bool guanidine_like(const Molecule& m, int b) { return m.nb(m.B(b, 1)) == 3 && m.first_n_all(b, 3, N); }

// Sorts a nitrogen by its neighbours' elements and, with three of them, by whether it is flat.
// Carbons sort ahead of hydrogens, so in every mixed pattern B1 is a carbon.
int nitrogen_row(const Molecule& m, int s) {
  const int n = m.nb(s);
  const int B1 = m.B(s, 1), B2 = m.B(s, 2), B3 = m.B(s, 3);
  if (n == 2) {
    // zmatch ignores order, but the call to guanidine_like in the next test does not: it needs the
    // carbon in B1.
    if (zmatch({m.Z(B1), m.Z(B2)}, {C, C})) return 2;
    if (zmatch({m.Z(B1), m.Z(B2)}, {C, H})) return guanidine_like(m, B1) ? 3 : 4;
    return 1;
  }
  if (n != 3) return 1;
  const std::vector<int> e = {m.Z(B1), m.Z(B2), m.Z(B3)};
  // For a pyramidal nitrogen the number of hydrogens alone decides: none gives 7, one gives 6, two
  // give 5.
  if (m.t(s, B1, B2, B3) > 9.0) {
    if (zmatch(e, {C, C, C})) return 7;
    if (zmatch(e, {C, C, H})) return 6;
    if (zmatch(e, {C, H, H})) return 5;
    return 1;
  }
  if (zmatch(e, {C, H, H})) {
    if (m.ZB(B1, 1) == O) return 8;
    if (guanidine_like(m, B1)) return 9;
    // A flat NH2 on a carbon with neither oxygen first nor three nitrogens, for example a ring
    // carbon with the list N, C, C. The slot numbers of the atom and its neighbours are printed
    // and row 1 is used.
    rt::lprint(s, B1, B2, B3);
    return 1;
  }
  if (zmatch(e, {C, C, H})) {
    // Oxygen is tested before the guanidine pattern, so when one carbon carries an oxygen and the
    // other three nitrogens the row is 10.
    if (m.ZB(B1, 1) == O || m.ZB(B2, 1) == O) return 10;
    if (guanidine_like(m, B1) || guanidine_like(m, B2)) return 11;
    return 12;
  }
  return 1;
}

// Sorts an oxygen by the one carbon it is bound to, reading that carbon's neighbours by position.
int oxygen_row(const Molecule& m, int s) {
  const int n = m.nb(s);
  const int B1 = m.B(s, 1), B2 = m.B(s, 2);
  if (n == 1) {
    if (m.Z(B1) == C && m.nb(B1) == 3) {
      // The carbon's list starts with its heaviest neighbours: O, O, C as in acetic acid gives 2,
      // O, N, C as in acetamide gives 3, and O, C, C as in acetone gives 4.
      if (m.ZB(B1, 1) == O && m.ZB(B1, 2) == O) return 2;
      if (m.ZB(B1, 1) == O && m.ZB(B1, 2) == N) return 3;
      return 4;
    }
    return 1;
  }
  // From here on the oxygen has exactly one carbon and one hydrogen; ethers and water have already
  // left with row 1.
  if (n != 2 || !zmatch({m.Z(B1), m.Z(B2)}, {C, H})) return 1;
  const int c = m.Z(B1) == C ? B1 : B2;
  if (m.nb(c) == 3) {
    if (m.ZB(c, 1) == O && m.ZB(c, 2) == O) return 5;
    // Position 1 is taken to be the oxygen itself, so positions 2 and 3 are the carbon's other
    // neighbours.
    if (m.ZB(c, 2) == C && m.ZB(c, 3) == C) return 6;
    return 1;
  }
  // Position 1 is again left out as the oxygen. Ethanol leaves {C, H, H}, row 7. If the carbon has
  // fewer than four neighbours, a -1 in the list keeps every pattern from matching.
  const std::vector<int> e = {m.ZB(c, 2), m.ZB(c, 3), m.ZB(c, 4)};
  if (zmatch(e, {C, C, C})) return 9;
  if (zmatch(e, {C, C, H})) return 8;
  if (zmatch(e, {C, H, H})) return 7;
  return 1;
}

// Looks at the first two neighbours only. With a single neighbour the second element is -1 and the
// row is 1, as it is for {H, H}.
int sulfur_row(const Molecule& m, int s) {
  const std::vector<int> e = {m.ZB(s, 1), m.ZB(s, 2)};
  if (zmatch(e, {H, C})) return 2;
  if (zmatch(e, {C, C})) return 3;
  return 1;
}

}  // namespace

GxroRow gxro_entry(int z, int row) {
  GxroRow r;
  // This label stays when the table has no such pair, and the two numbers then keep the defaults
  // of GxroRow. setGxROconst relies on this for elements that are not tabulated.
  r.label = "0";
  for (const TableText& t : kTable)
    if (t.z == z && t.row == row) {
      r.label = t.label;
      // strtod follows the C locale in force, so the decimal point must be a full stop there.
      r.alpha = std::strtod(t.alpha, nullptr);
      r.beta = std::strtod(t.beta, nullptr);
    }
  // The longest labels have 18 characters; padding the rest to that width keeps the listing in
  // columns.
  r.label.resize(18, ' ');
  return r;
}

// The atom index i counts from 0 here, unlike the slots stored in NEIGH, where 0 marks a free
// entry.
int NBONDS(int i, const std::vector<int>& NEIGH, int maxn) {
  int n = 0;
  for (int k = 0; k < maxn; ++k)
    if (NEIGH[std::size_t(i) * maxn + k] != 0) ++n;
  return n;
}

// Angle in degrees, 0 to 180 without sign, between the planes PQR and PQS, which share the line
// PQ. With P at the origin, Q = (1,0,0), R = (0,1,0) and S = (0,-1,0) the normals are (0,0,1) and
// (0,0,-1), and the result is 180.
double DIHEDRAL(const double* P, const double* Q, const double* R, const double* S) {
  double u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = Q[k] - P[k];
    v[k] = R[k] - P[k];
    w[k] = S[k] - P[k];
  }
  const double a[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double b[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // A normal this short means three points on a line or coinciding, so there is no plane; -1 lies
  // outside the range of real angles and marks the case.
  if (na < 1e-6 || nb < 1e-6) return -1.0;
  double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb);
  // Rounding can push the cosine slightly past 1 in size, where acos would return NaN.
  c = std::clamp(c, -1.0, 1.0);
  return std::acos(c) * 180.0 / data::PHYS_CONST.pi;
}

// Fills ATNUM from the first two characters of each name and NEIGH with maxn slots per atom, both
// sized afresh. It works in three steps: atomic numbers, bonds by distance, then sorting, which
// needs the atomic numbers.
void BONDLIST(int natom, const std::vector<std::string>& symb, const std::vector<double>& coord,
              std::vector<int>& ATNUM, std::vector<int>& NEIGH, int maxn) {
  ATNUM.assign(std::size_t(natom), 0);
  NEIGH.assign(std::size_t(natom) * maxn, 0);
  for (int i = 0; i < natom; ++i) {
    std::string name = symb[i].substr(0, 2);
    double am = 0.0, im = 0.0;
    int mn = 0, z = 0;
    data::PESATO(name, am, im, mn, z);
    ATNUM[i] = z;
  }
  // Enters b in the first free place of a's row, as b + 1 because 0 means free. Entries therefore
  // stay packed at the front, which the sorting below counts on. A full row ends the run instead
  // of dropping a bond.
  auto add = [&](int a, int b) {
    for (int k = 0; k < maxn; ++k)
      if (NEIGH[std::size_t(a) * maxn + k] == 0) {
        NEIGH[std::size_t(a) * maxn + k] = b + 1;
        return;
      }
    rt::lprint("too many bonds for atom", a + 1);
    rt::stop(1);
  };
  for (int i = 0; i < natom; ++i)
    for (int j = i + 1; j < natom; ++j) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double d = coord[3 * std::size_t(i) + k] - coord[3 * std::size_t(j) + k];
        d2 += d * d;
      }
      const double d = std::sqrt(d2);
      const double s = BOND_RADII(ATNUM[i]) + BOND_RADII(ATNUM[j]);
      // The radii are in Angstrom and the distance is in bohr, hence the division. For C and H the
      // sum is 0.68 + 0.31 = 0.99, so the pair is bonded between 0.7425 and 1.2375 Angstrom, about
      // 1.403 to 2.339 bohr.
      if (0.75 * s / 0.529177210903 <= d && d <= 1.25 * s / 0.529177210903) {
        // Each bond is entered on both atoms; the classifiers walk from an atom to its neighbour's
        // neighbours and need both directions.
        add(i, j);
        add(j, i);
      }
    }
  auto zof = [&](int slot) { return slot == 0 ? -1 : ATNUM[slot - 1]; };
  for (int i = 0; i < natom; ++i) {
    int* row = NEIGH.data() + std::size_t(i) * maxn;
    // Selection sort by falling atomic number. It does not keep the order of equal elements: H1,
    // H2, C becomes C, H2, H1. The classifiers rely only on the order between different elements.
    for (int k = 0; k < maxn - 1; ++k) {
      if (row[k] == 0) break;
      int best = k;
      for (int l = k + 1; l < maxn; ++l)
        if (row[l] != 0 && zof(row[l]) > zof(row[best])) best = l;
      std::swap(row[k], row[best]);
    }
  }
}

// Returns one row number per atom, counted from 1, and leaves ATNUM and NEIGH filled for the
// caller. GxRO_CON is not touched, but the classifiers still print their warnings.
std::vector<int> gxro_rows(const std::vector<std::string>& symb, const std::vector<double>& coord,
                           std::vector<int>& ATNUM, std::vector<int>& NEIGH) {
  const int natom = int(symb.size());
  BONDLIST(natom, symb, coord, ATNUM, NEIGH, GXRO_MAXN);
  std::vector<std::string> s6(symb);
  for (std::string& s : s6) s.resize(6, ' ');
  const Molecule m{coord, ATNUM, NEIGH, s6};
  std::vector<int> rows(std::size_t(natom), 1);
  for (int a = 1; a <= natom; ++a) {
    switch (m.Z(a)) {
      case H: rows[a - 1] = hydrogen_row(m, a); break;
      case C: rows[a - 1] = carbon_row(m, a); break;
      case N: rows[a - 1] = nitrogen_row(m, a); break;
      case O: rows[a - 1] = oxygen_row(m, a); break;
      case S: rows[a - 1] = sulfur_row(m, a); break;
      // Other elements also get row 1, although the table has no entry for them.
      default: rows[a - 1] = 1;
    }
  }
  return rows;
}

// METH 10 takes alpha and 100 takes beta; any other value stops the run before GxRO_CON is
// changed. A_MODE 0 uses the row found for each atom, 1 the general row of its element, and 2 the
// one value GRCO for all atoms. The classification and its warnings run in every mode.
void setGxROconst(int A_MODE, int METH) {
  if (METH != 10 && METH != 100) {
    rt::lprint("setGxROconst: method<>10||100", METH);
    rt::stop(1);
  }
  const int natom = VESPILO.counts.NATOM;
  // The zeros also matter for an unknown A_MODE, which only prints a message per atom and leaves
  // the constant at 0.
  GxRO_CON.assign(std::size_t(natom), 0.0);
  std::vector<int> ATNUM, NEIGH;
  std::vector<std::string> symb(VESPILO.atoms.SYMB.begin(), VESPILO.atoms.SYMB.begin() + natom);
  std::vector<double> coord(VESPILO.atoms.COORD.begin(), VESPILO.atoms.COORD.begin() + 3 * std::size_t(natom));
  // Rows are chosen atom by atom with their warnings before each listing
  // line, so the classification runs per atom here.
  BONDLIST(natom, symb, coord, ATNUM, NEIGH, GXRO_MAXN);
  std::vector<std::string> s6(symb);
  for (std::string& s : s6) s.resize(6, ' ');
  const Molecule m{coord, ATNUM, NEIGH, s6};
  for (int a = 1; a <= natom; ++a) {
    int W = 1;
    switch (m.Z(a)) {
      case H: W = hydrogen_row(m, a); break;
      case C: W = carbon_row(m, a); break;
      case N: W = nitrogen_row(m, a); break;
      case O: W = oxygen_row(m, a); break;
      case S: W = sulfur_row(m, a); break;
      default: W = 1;
    }
    const int z = ATNUM[a - 1];
    if (A_MODE == 0) {
      const GxroRow r = gxro_entry(z, W);
      GxRO_CON[a - 1] = METH == 10 ? r.alpha : r.beta;
    } else if (A_MODE == 1) {
      // W is reset so that the listing below names the row really used, not the one the
      // classification found.
      W = 1;
      const GxroRow r = gxro_entry(z, 1);
      GxRO_CON[a - 1] = METH == 10 ? r.alpha : r.beta;
    } else if (A_MODE == 2) {
      // Only the constant is replaced here; the listing still shows the label and row that were
      // found for the atom.
      GxRO_CON[a - 1] = VESPILO.params.GRCO;
    } else {
      rt::lprint("unapertutti unknown", A_MODE);
    }
    const GxroRow r = gxro_entry(z, W);
    std::string l = s6[a - 1] + r.label + " Z=" + rt::fmt_i(z, 2) + " B=";
    for (int k = 1; k <= GXRO_MAXN; ++k) l += rt::fmt_i(m.B(a, k), 4);
    l += " r=" + rt::fmt_i(z, 2) + " c=" + rt::fmt_i(W, 2) + rt::fmt_es(GxRO_CON[a - 1], 14, 5);
    // Marks atoms with a one-character label, such as the general row "H" or the "0" of an
    // untabulated element. After its first character such a label holds only blanks, so the search
    // returns npos, which exceeds 10; in "H-CCHH primary" it returns 1.
    l += r.label.find_first_not_of(' ', 1) >= 10 ? " <<" : "   ";
    put(l);
  }
}

}  // namespace karvo::weskar
