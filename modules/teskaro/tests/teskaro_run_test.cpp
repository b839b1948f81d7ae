// TESKARO run end to end in a fresh directory: listings, the molecule file,
// the basis libraries, the input errors and the ends of input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "runtime/format.h"
#include "teskaro_test_util.h"

using namespace teskaro_test;

namespace {

// One blank and 77 dashes make the 78 columns that pad78 also fills. The constant carries its own
// line end, so a literal that follows it in an expected listing starts directly on the next line.
const std::string kRule = " " + std::string(77, '-') + "\n";

// The run echoes the title blank-filled to 78 columns, so a short title has to be padded before it
// is compared. The resize would also cut a longer string at 78.
std::string pad78(const std::string& s) {
  std::string r = s;
  r.resize(78, ' ');
  return r;
}

// Title, options, an empty line, the group line, the molecule, its empty line.
std::string deck(const std::string& options, const std::string& group, const std::string& molecule) {
  // Empty options add no line at all, not an empty one: deck("", "C1", "") gives
  // "PROVA\n\nC1\n\n", where the first empty line closes the options and the last one closes the
  // molecule. A molecule that is not empty must end with its own line end, or the closing empty
  // line is lost.
  return "PROVA\n" + (options.empty() ? "" : options + "\n") + "\n" + group + "\n" + molecule + "\n";
}

// Lines that end with a number and " ANGSTROM".
int distance_lines(const std::string& out) {
  // The digit test keeps out the heading " COORDINATE IN ANGSTROM", where the character before the
  // match is an N. The p > 0 guard keeps out[p - 1] inside the string when the match is at its
  // very start.
  int n = 0;
  for (std::size_t p = out.find(" ANGSTROM\n"); p != std::string::npos; p = out.find(" ANGSTROM\n", p + 1))
    n += p > 0 && out[p - 1] >= '0' && out[p - 1] <= '9';
  return n;
}

// The number is read from the five columns after the label, and stoi skips the blanks that fill
// them. A listing without the label gives -1, which no expected count equals, so a run that
// stopped early shows up as a mismatch and not as an exception.
int basis_count(const std::string& out) {
  const std::string label = "NO. DI FUNZIONI DI BASE..........=";
  const std::size_t p = out.find(label);
  return p == std::string::npos ? -1 : std::stoi(out.substr(p + label.size(), 5));
}

// The exponent and coefficient columns of the listing lines of a centre's s
// functions.
std::string s_rows(const std::string& out, const std::string& centre) {
  // Columns count from 0: the centre name fills 28 to 33, the type 37 to 40, and the numbers start
  // at 41. The name must therefore be passed padded to six characters, as "H2    "; a bare "H2"
  // would match nothing. The primitive and function numbers are left out, so rows of two centres
  // can be compared. A centre without s rows gives an empty string.
  std::string rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 40 && line.compare(28, 6, centre) == 0 && line.compare(37, 4, "S   ") == 0)
      rows += line.substr(41) + ";";
  return rows;
}

// The Latin block has to be the very end of the output, so a line printed after it fails the test.
// The size is compared first because the subtraction is unsigned and would wrap on output shorter
// than the block.
bool stopped(const RunResult& r) {
  return r.status == 1 && r.out.size() >= kLatin.size() &&
         r.out.compare(r.out.size() - kLatin.size(), kLatin.size(), kLatin) == 0;
}

// ---------------------------------------------------------------------------

TEST(TeskaroListing, SmallestMoleculeLinesAndRecords) {
  Dir d;
  // Two s functions on one centre: the S 3 shell takes primitives 1 to 3 and the S 1 shell
  // primitive 4, hence the counts 2 and 4 below. The third and fourth primitive lines give an
  // exponent only, and the listing then shows the coefficient 1.0.
  const RunResult r = d.run("PROVA C1\nNOINT\n\nC1\nC1 0 0 0\nS 3\n3.0 0.5\n1.0 0.3\n0.3\nS 1\n0.8\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // NOINT is the only option given, so the record range, both cutoffs, the file count and the
  // centre criterion shown here are the defaults. OptionValues relies on the same defaults for
  // what it does not set.
  const std::string expected =
      "\n " + pad78("PROVA C1") +
      "\n"
      "\n RECORD INIZIALE INTEGRALI BIELETTRONICI =          0"
      "\n RECORD FINALE   INTEGRALI BIELETTRONICI = 2000000000"
      "\n CUTOFF INTEGRALI BIELETTRONICI SU PRIMITIVE 0.10E-15"
      "\n CUTOFF INTEGRALI BIELETTRONICI SU CONTRATTE 0.10E-10"
      "\n NON CALCOLA NESSUN INTEGRALE"
      "\n NO. FILES INTEGRALI BIELETTRONICI =  1"
      "\n CRITERIO RICONOSCIMENTO CENTI ATOMICI UNICI =0.10E-04\n";
  EXPECT_TRUE(contains(r.out, expected)) << r.out;
  EXPECT_TRUE(contains(r.out, " CENTRO C1     IN INPUT     UNICO RINOMINATO C1    \n"));
  const std::string listing =
      "\n GRUPPO DI SIMMETRIA..............= C1  "
      "\n NO. OPERAZIONI DI SIMMETRIA......=    1"
      "\n NO. DI CENTRI ATOMICI............=    1"
      "\n NO. DI FUNZIONI DI BASE..........=    2"
      "\n NO. DI GAUSSIANE PRIMITIVE.......=    4\n"
      "\n\n NOME         X              Y              Z         CARICA   MASSA   ISOTOPO\n" +
      kRule + " C1        0.000000000000000   0.000000000000000   0.000000000000000   6.0    12.000000    12\n" +
      kRule +
      "\n ENERGIA DI REPULSIONE NUCLEARE =        0.0000000000 A.U.\n"
      "\n\n   PRIMITIVA  CONTRATTA   CENTRO    TIPO         ESPONENTE      COEFFICIENTE\n" +
      kRule +
      "        1          1        C1       S           3.0000000000   0.5000000000\n"
      "        2          1        C1       S           1.0000000000   0.3000000000\n"
      "        3          1        C1       S           0.3000000000   1.0000000000\n" +
      kRule + "        4          2        C1       S           0.8000000000   1.0000000000\n" + kRule +
      "\n\n DIMENSIONE BLOCCHI DI SIMMETRIA\n\n BLOCCO N.  1 TIPO A   -1 N. ORBITALI   2\n";
  EXPECT_TRUE(contains(r.out, listing)) << r.out;
  // The time differs from run to run, so it is stepped over: the searched text is 10 characters
  // long and the value takes the next 11, which makes 21. What follows is compared up to the end
  // of the output, so nothing may come after the normal ending.
  const std::size_t t = r.out.rfind("\n TEMPO = ");
  ASSERT_NE(t, std::string::npos);
  EXPECT_EQ(r.out.substr(t + 21), " SECONDI. BIT BIT... BYTE!\n CONCLUSIONE NORMALE DI TESKARO\n");

  Fort3 m;
  m.load(d.file("fort.3"));
  EXPECT_EQ(m.head.GROUP_NAME, "C1  ");
  EXPECT_FALSE(m.head.long_form);
  EXPECT_EQ(m.head.NOPS, 1);
  EXPECT_EQ(m.head.NBASIS, 2);
  EXPECT_EQ(m.head.NPRIM, 4);
  // A single centre has no pair to repel, so the energy is exactly zero and needs no tolerance.
  EXPECT_EQ(m.head.ENUC, 0.0);
  EXPECT_EQ(m.centres[0].name, "C1    ");
  EXPECT_EQ(m.centres[0].charge, 6.0);
  // One primitive of coefficient 1: the primitive's own normalisation.
  EXPECT_NEAR(m.prims[3].c, std::pow(2 * 0.8 / M_PI, 0.75), 1e-14);
  // The file keeps the coefficient as it was typed next to the normalised one, so c_input can be
  // compared exactly while c needs a tolerance.
  EXPECT_EQ(m.prims[3].c_input, 1.0);
  EXPECT_EQ(m.prims[0].c_input, 0.5);
  // The primitive ranges stored in the file count from 1 and include both ends, while the vectors
  // here count from 0. The first function covers 1 to 3, and the second begins at 4, which is
  // prims[3].
  EXPECT_EQ(m.funcs[0].first, 1);
  EXPECT_EQ(m.funcs[0].last, 3);
  EXPECT_EQ(m.funcs[1].first, 4);
  EXPECT_EQ(m.funcs[1].nprim, 1);
  const auto& s = m.sym;
  EXPECT_EQ(s.INVOP, std::vector<int32_t>({1}));
  EXPECT_EQ(s.DETSGN, std::vector<int32_t>({1}));
  // The function is the first index and the operation the second. C1 has the identity alone, so
  // each of the two functions is its own image and no entry is 0, the code that stands for a
  // combination of functions.
  EXPECT_EQ(s.BFMAP(1, 1), 1);
  EXPECT_EQ(s.BFMAP(2, 1), 2);
  // None of these counts can be below zero, so a sum of 0 shows that the combination tables are
  // all empty.
  EXPECT_EQ(s.NCOMB + s.NCOMB_GEN + s.NLISTS + s.NCOEF, 0);
  EXPECT_EQ(s.NRI, 1);
  EXPECT_EQ(s.IRLAB[0], "A   ");
  EXPECT_EQ(s.IRDIM, std::vector<int32_t>({1}));
  EXPECT_EQ(s.IRPROD(1, 1), 1);
  // With no symmetry to mix them, the symmetry orbitals are the basis functions themselves: ones
  // on the diagonal, zeros off it, and a single block holding both.
  EXPECT_EQ(s.SAO(1, 1), 1.0);
  EXPECT_EQ(s.SAO(1, 2), 0.0);
  EXPECT_EQ(s.SAO(2, 2), 1.0);
  EXPECT_EQ(s.NBLOCK, 1);
  EXPECT_EQ(s.BLOCKSIZE, std::vector<int32_t>({2}));
}

// Water in C2v: the nuclear repulsion energy, the two O-H distances and the
// angle against the geometry recomputed here.
TEST(TeskaroListing, WaterGeometryAndRepulsion) {
  Dir d;
  // Only one hydrogen is given; C2V supplies the other at y = -0.7572. The fifth field on the
  // oxygen line is the bond count, and 2 asks for both O-H distances and so for the angle between
  // them.
  const RunResult r = d.run(deck("ANGSTR NOINT", "C2V",
                                 "O1 0 0 0.1173 2\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " ENERGIA DI REPULSIONE NUCLEARE =        9.1895344242 A.U.\n"));
  // The input is in angstrom and the energy in atomic units, so lengths are divided by a0 first.
  // That gives dy of about 1.4309 and dz of about 1.1083 bohr, so roh is about 1.8099 and rhh
  // about 2.8618. The energy is then 16/1.8099 + 1/2.8618, about 9.1895, as in the fixed string
  // above.
  const double a0 = 0.529177249;
  const double dy = 0.7572 / a0, dz = (0.1173 + 0.4692) / a0;
  const double roh = std::hypot(dy, dz), rhh = 2 * dy;
  const double e = 2 * 8.0 / roh + 1.0 / rhh;
  EXPECT_TRUE(contains(r.out, karvo::rt::fmt_f(e, 20, 10) + " A.U.")) << e;
  const std::string dist = karvo::rt::fmt_f(roh * a0, 13, 9) + " ANGSTROM\n";
  EXPECT_TRUE(contains(r.out, " O1     H1     " + dist));
  EXPECT_TRUE(contains(r.out, " O1     H2     " + dist));
  EXPECT_EQ(distance_lines(r.out), 2);
  // The z axis halves the H-O-H angle, so atan2(dy, dz) gives one half, about 52.24 degrees, and
  // twice that is about 104.48. The listing puts the apex O1 between the two end centres.
  const double angle = 2 * std::atan2(dy, dz) * 180 / M_PI;
  EXPECT_TRUE(contains(r.out, " H2     O1     H1     " + karvo::rt::fmt_f(angle, 11, 7) + " GRADI\n")) << r.out;
  EXPECT_EQ(count_of(r.out, " GRADI\n"), 1);
  // Oxygen has 9 functions from 6-31G and 6 from the d shell of the star, and each hydrogen has 2:
  // 15 + 4 = 19. The block sizes below, 10 + 1 + 3 + 5, add up to the same 19.
  EXPECT_EQ(basis_count(r.out), 19);
  EXPECT_TRUE(contains(r.out, " COORDINATE IN ANGSTROM\n"));
  for (const char* block : {" BLOCCO N.  1 TIPO A1  -1 N. ORBITALI  10\n", " BLOCCO N.  2 TIPO A2  -1 N. ORBITALI   1\n",
                            " BLOCCO N.  3 TIPO B1  -1 N. ORBITALI   3\n", " BLOCCO N.  4 TIPO B2  -1 N. ORBITALI   5\n"})
    EXPECT_TRUE(contains(r.out, block)) << block;
  Fort3 m;
  m.load(d.file("fort.3"));
  // The listing rounds to ten decimals. The file holds the energy as a real number, so it can be
  // held to the tighter bound.
  EXPECT_NEAR(m.head.ENUC, e, 1e-12);

  // A bond count of 1 lists the shorter distance only.
  Dir d1;
  const RunResult r1 = d1.run(deck("ANGSTR NOINT", "C2V",
                                   "O1 0 0 0.1173 1\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\n"));
  EXPECT_EQ(distance_lines(r1.out), 1);
  // An angle needs two listed neighbours, and a bond count of 1 leaves only one.
  EXPECT_EQ(count_of(r1.out, " GRADI\n"), 0);
}

TEST(TeskaroListing, DihedralsSkipCollinearNeighbours) {
  Dir d;
  // X1 sits at the origin with three neighbours: H1 on +x, H2 on -x and H3 on +y. H1, X1 and H2
  // lie on one line, so a dihedral that takes those three in a row has no plane to measure from.
  const RunResult r = d.run(deck("NOINT", "C1",
                                 "X1 0 0 0 3\nS 1\n1.0\nH1 1 0 0\nS 1\n1.0\nH2 -1.1 0 0\nS 1\n1.0\n"
                                 "H3 0 1.2 0\nS 1\n1.0\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  // Three angles; of the dihedrals only H2-X1-H3-H1 has two planes.
  EXPECT_EQ(count_of(r.out, " GRADI\n"), 4);
  // Seen along X1-H3, H2 and H1 point in opposite directions, which makes the dihedral 180
  // degrees.
  EXPECT_TRUE(contains(r.out, " H2     X1     H3     H1     180.0000000 GRADI\n")) << r.out;
  // A dummy centre has charge 0: only the three hydrogens repel.
  const double e = 1 / 2.1 + 1 / std::hypot(1.0, 1.2) + 1 / std::hypot(1.1, 1.2);
  // The hydrogen pairs are 2.1, hypot(1.0, 1.2) and hypot(1.1, 1.2) bohr apart, which gives about
  // 0.476 + 0.640 + 0.614 = 1.731.
  EXPECT_TRUE(contains(r.out, karvo::rt::fmt_f(e, 20, 10) + " A.U."));
}

TEST(TeskaroListing, ImagesAndRenaming) {
  Dir d;
  // Under C2V the first centre is in a general position and has four images, which take the names
  // H5 to H8. The H6 given on the second line finds its name used and becomes H9. It lies on the
  // axis and has no further image.
  const RunResult r = d.run(deck("NOINT", "C2V",
                                 "H5 1.0 1.2 0.5\nS 1\n0.5\nH6 0 0 3\nS 1\n0.5\nC2 0 0 -2\nS 1\n1\nC1 0 1 0\nS 1\n1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* n : {"H5", "H6", "H7", "H8"}) EXPECT_TRUE(contains(r.out, std::string("\n ") + n + "     ")) << n;
  EXPECT_TRUE(contains(r.out, " CENTRO H6     IN INPUT     UNICO RINOMINATO H9    \n"));
  // Image names are not compared with the names given: C1's image is C2
  // a second time.
  EXPECT_EQ(count_of(r.out, "\n C2     "), 2);
  Fort3 m;
  m.load(d.file("fort.3"));
  // Four centres come from H5, one from H6, one from C2 on the axis, and two from C1, which lies
  // on one mirror plane but off the other: 4 + 1 + 1 + 2 = 8. The renamed H6 thus comes fifth, at
  // index 4.
  EXPECT_EQ(m.head.NATOM, 8);
  EXPECT_EQ(m.centres[1].name, "H6    ");
  EXPECT_EQ(m.centres[4].name, "H9    ");
}

TEST(TeskaroListing, ReferenceCentreCopiesTheBasis) {
  Dir d;
  // The six fields of the H2 line are the name, the centre whose basis is copied, three
  // coordinates and the bond count. H1 has one s and one p shell, 4 functions, so the two centres
  // together have 8.
  const RunResult r = d.run(deck("NOINT", "C1", "H1 0 0 0\nS 2\n1.0 0.5\n0.2 0.5\nP 1\n0.7\nH2 H1 0 0 1.4 1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(basis_count(r.out), 8);
  EXPECT_EQ(distance_lines(r.out), 1);
  Fort3 m;
  m.load(d.file("fort.3"));
  // The copy sits on its own centre with the source's exponents.
  EXPECT_EQ(m.funcs[1].centre, 2);
  EXPECT_EQ(m.prims[m.funcs[1].first - 1].z, 1.4);
  EXPECT_EQ(m.prims[m.funcs[1].first - 1].a, 1.0);
}

// Options: values as numbers or expressions, lower case, defaults resolved.
TEST(TeskaroListing, OptionValues) {
  Dir d;
  // The options run over two lines and mix cases. RESTART -2 is listed as record 0. CUTOFF changes
  // the primitive threshold and leaves the contracted one at its default. The expression 1ENT3/
  // comes out as 0.33E+00, one third to two digits.
  const RunResult r =
      d.run(deck("noint cutoff 1E-12 SCALE 10 epsinp 1ENT3/\nRESTART -2 MAXREC 7 CARATTERI STAMPASAO", "C1", "H1 0 0 0\nS 1\n1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " RECORD INIZIALE INTEGRALI BIELETTRONICI =          0\n"));
  EXPECT_TRUE(contains(r.out, " RECORD FINALE   INTEGRALI BIELETTRONICI =          7\n"));
  EXPECT_TRUE(contains(r.out, " CUTOFF INTEGRALI BIELETTRONICI SU PRIMITIVE 0.10E-11\n"));
  EXPECT_TRUE(contains(r.out, " CUTOFF INTEGRALI BIELETTRONICI SU CONTRATTE 0.10E-10\n"));
  EXPECT_TRUE(contains(r.out, " STAMPA TAVOLA DEI CARATTERI DEI GENERATORI\n STAMPA ORBITALI DI SIMMETRIA\n"));
  EXPECT_TRUE(contains(r.out, " CRITERIO RICONOSCIMENTO CENTI ATOMICI UNICI =0.33E+00\n"));
  EXPECT_TRUE(contains(r.out, " ---------- ORBITALI DI SIMMETRIA ----------\n"));
  // With a single s function in C1, the only symmetry orbital is that function with coefficient 1.
  EXPECT_TRUE(contains(r.out, "\n   1A   -1    1  1.000000\n"));
}

TEST(TeskaroListing, IntegralFilePieces) {
  Dir d;
  // Four pieces go to fort.61 up to fort.64. The check on fort.65 pins the upper end, and the one
  // on fort.4 shows that the single file used without BIFILES is not made as well.
  const RunResult r = d.run(deck("BIFILES 4 NOINT", "C1", "H1 0 0 0\nS 1\n1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " NO. FILES INTEGRALI BIELETTRONICI =  4\n"));
  for (const char* f : {"fort.61", "fort.62", "fort.63", "fort.64"}) EXPECT_TRUE(d.exists(f)) << f;
  EXPECT_FALSE(d.exists("fort.65"));
  EXPECT_FALSE(d.exists("fort.4"));
}

// Without NOINT the integral stage follows the symmetry section and the run
// ends normally; with NOINT the integral file is opened but stays empty.
TEST(TeskaroListing, WithoutNointTheIntegralsFollowTheMoleculeFile) {
  const std::string mol = "O1 0 0 0\nS 1\n1\nH1 0 1.4 -0.9\nS 1\n0.5\n";
  Dir d;
  const RunResult r = d.run(deck("", "C2V", mol));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t blocks = r.out.find(" DIMENSIONE BLOCCHI DI SIMMETRIA\n");
  const std::size_t one = r.out.find("\n INTEGRALI MONOELETTRONICI DI OVERLAP\n");
  const std::size_t two = r.out.find("\n INTEGRALI BIELETTRONICI\n");
  ASSERT_NE(blocks, std::string::npos);
  // The explicit npos test is needed for the last heading only: npos is the largest size_t, so one
  // < two would hold if the second heading were missing. A missing first heading already fails one
  // < two.
  EXPECT_TRUE(blocks < one && one < two && two != std::string::npos) << r.out;
  EXPECT_TRUE(contains(r.out, " RECORDS. CALCOLO --> COMPLETO\n"));
  EXPECT_TRUE(contains(r.out, "CONCLUSIONE NORMALE DI TESKARO"));
  Fort3 m;
  m.load(d.file("fort.3"));
  EXPECT_EQ(m.head.NBASIS, 3);
  EXPECT_GT(fs::file_size(d.file("fort.4")), 0u);

  Dir n;
  const RunResult rn = n.run(deck("NOINT", "C2V", mol));
  // The second run uses the same molecule, so the empty integral file can only come from NOINT.
  ASSERT_EQ(rn.status, 0) << rn.out;
  EXPECT_FALSE(contains(rn.out, "INTEGRALI MONOELETTRONICI"));
  EXPECT_EQ(fs::file_size(n.file("fort.4")), 0u);
}

// ---------------------------------------------------------------------------
// Basis libraries and shell handling: the function count of one centre.

struct BasisCase {
  // The centre line is built from the name in centre, and lines holds the basis lines under it,
  // each with its line end. The expected nbasis is for that one centre.
  const char* what;
  const char* centre;
  const char* lines;
  int nbasis;
};

// A p shell counts 3 functions, a d shell 6 and an f shell 10, so SADLEJ carbon has 5 + 3*3 + 2*6
// = 26. POLARIZZA adds a p shell to an s shell, and an s and a d shell to a p shell: STO-3G carbon
// goes from 5 to 5 + 2*3 + 1 + 6 = 18. The last two rows differ in one point: a lone primitive's
// coefficient is normalised away, so the repeat is dropped, while a contraction with another
// coefficient is a new function.
const BasisCase kBasis[] = {
    {"STO-3G carbon: s, then s and p on shared exponents", "C1", "POPLE STO-3G\n", 5},
    {"repeated line adds nothing", "C1", "POPLE STO-3G\nPOPLE STO-3G\n", 5},
    {"6-31G carbon", "C1", "POPLE 6-31G\n", 9},
    {"6-31G* carbon adds a d shell", "C1", "POPLE 6-31G*\n", 15},
    {"6-31G* hydrogen adds a p shell", "H1", "POPLE 6-31G*\n", 5},
    {"star alone: the polarisation shell only", "H1", "POPLE *\n", 3},
    {"4-31G oxygen", "O1", "POPLE 4-31G\n", 9},
    {"SADLEJ carbon: 5 s, 3 p, 2 d", "C1", "SADLEJ\n", 26},
    {"SADLEJ hydrogen: 3 s, 2 p", "H1", "SADLEJ\n", 9},
    {"SADLEJ chlorine: 7 s, 5 p, 2 d", "CL1", "SADLEJ\n", 34},
    {"POLARIZZA on STO-3G carbon", "C1", "POPLE STO-3G POLARIZZA\n", 18},
    {"explicit p with POLARIZZA: s and d added", "C1", "P 1 POLARIZZA\n0.5\n", 10},
    {"explicit d with POLARIZZA: nothing added", "C1", "D 2 POLARIZZA\n0.5 0.5\n0.2 0.5\n", 6},
    {"explicit f", "C1", "F 1\n0.5\n", 10},
    {"same s primitive twice", "C1", "S 1\n0.5 1\nS 1\n0.5 0.7\n", 1},
    {"contracted shells differing in a coefficient", "C1", "S 2\n0.5 1\n0.1 1\nS 2\n0.5 1\n0.1 0.9\n", 2},
};

// The fixture holds nothing; it only ties the parameter type to the suite, and each case makes its
// own directory.
class Libraries : public ::testing::TestWithParam<BasisCase> {};

TEST_P(Libraries, FunctionCount) {
  const BasisCase& c = GetParam();
  Dir d;
  // C1 makes no images of the centre, so the listed total is the count of this centre alone.
  const RunResult r = d.run(deck("NOINT", "C1", std::string(c.centre) + " 0 0 0\n" + c.lines));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(basis_count(r.out), c.nbasis) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Teskaro, Libraries, ::testing::ValuesIn(kBasis));

TEST(TeskaroLibraries, RowsAsPublished) {
  Dir d;
  // The hydrogens are 3 bohr apart, so they stay separate centres, each with its own library
  // basis. NOBSSORT keeps H1's functions first, and the row numbers checked below depend on that.
  const RunResult r = d.run(deck("NOINT NOBSSORT", "C1", "H1 0 0 0\nSADLEJ\nH2 0 0 3\nPOPLE 4-31G\nH3 0 0 6\nPOPLE 6-31G\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  // SADLEJ hydrogen: the s rows begin with (33.865014, 0.006068) and end
  // with (0.0324, 1.0).
  EXPECT_TRUE(contains(r.out, "        1          1        H1       S          33.8650140000   0.0060680000\n"));
  EXPECT_TRUE(contains(r.out, "        6          3        H1       S           0.0324000000   1.0000000000\n"));
  // Hydrogen's 4-31G takes the rows of its 6-31G.
  EXPECT_EQ(s_rows(r.out, "H2    "), s_rows(r.out, "H3    "));
  // s_rows returns an empty string when it finds no rows, so the equality above would also hold
  // for two empty results. This check rules that out.
  EXPECT_NE(s_rows(r.out, "H2    "), "");
}

// ---------------------------------------------------------------------------
// Stops: the message, then the Latin block and exit status 1.

struct StopCase {
  // The message is matched as a part of the output, so it may stop before the blanks that pad an
  // echoed input line. A leading line end ties it to the start of a line.
  const char* what;
  std::string input;
  const char* message;
};

// A complete, valid molecule, so in the cases about options or the group line nothing else can
// cause the stop. It must stay above the tables that use it, since objects in one source file are
// initialised in the order of their definitions.
const std::string kH = "H1 0 0 0\nS 1\n1\n";

// Some cases sit right at a rule. "H2 H1 0 1" has an allowed field count, but its second field
// names a centre, which leaves two coordinates. For FBVAND 9/5, the s part 4+1+1+1+1+1 makes 9,
// but 3+1 is not 5; one more +1 passes the sum and reaches the next stop. Under CS, H1 and H5 are
// 1.2E-5 apart, beyond the default 1E-5, so both are accepted; the mirror image of H5 is then
// 0.4E-5 from H1 and coincides with it.
const StopCase kStops[] = {
    {"BIFILES 40", deck("BIFILES 40", "C1", kH), " .NOT. 0<BIFILES<40\n"},
    {"BIFILES 0", deck("BIFILES 0", "C1", kH), " .NOT. 0<BIFILES<40\n"},
    {"BIFILES without value", deck("NOINT BIFILES", "C1", kH), "\n MANCA CAMPO NUMERICO IN OPZIONI DI I/O:\n NOINT BIFILES"},
    {"RESTART after MAXREC", deck("RESTART 5 MAXREC 3", "C1", kH), "\n INCONSISTENZE DI RESTART:\n"},
    {"negative CUTOFF", deck("CUTOFF -1", "C1", kH), "\n CUTOFF DEVE ESSERE POSITIVO:\n CUTOFF -1"},
    {"negative EPSINP", deck("EPSINP -1", "C1", kH), "\n EPSINP DEVE ESSERE POSITIVO:\n EPSINP -1"},
    {"two fields on the group line", deck("NOINT", "C2V X", kH), "\n NOME GRUPPO DI SIMMETRIA\n C2V X"},
    {"group name of five characters", deck("NOINT", "C2VXX", kH), "\n LUNGHEZZA NOME GRUPPO DI SIMMETRIA > 4:\n C2VXX"},
    {"centre line of three fields", deck("NOINT", "C1", "H1 0 0\n"), "\n NO. CAMPI  <>  4.AND.5.AND.6 IN:\n H1 0 0"},
    {"name of seven characters", deck("NOINT", "C1", "HHHHHH1 0 0 0\n"), "\n LUNGHEZZA NOME CENTRO > 8 IN:\n"},
    {"negative bond count", deck("NOINT", "C1", "H1 0 0 0 -1\n"), "\n CENTRO H1     NO. LEGAMI  -1 < 0\n"},
    {"bond count above the other centres", deck("NOINT", "C1", "H1 0 0 0 1\nS 1\n1\n"), "\n CENTRO H1     NO. LEGAMI   1 > NO. ATOMI\n"},
    {"same place, other charge", deck("NOINT", "C1", kH + "C1 0 0 0\n"), "\n COORDINATE UGUALI PER CARICA DIVERSA \n C1 0 0 0"},
    {"name without number", deck("NOINT", "C1", "H 0 0 0\nS 1\n1\n"), "\n CENTRO H     : MANCA LA PARTE NUMERICA\n"},
    {"unknown element", deck("NOINT", "C1", "Q1 0 0 0\n"), " ATOMO NON DISPONIBILE: Q , ESTRATTO DA Q1"},
    {"basis after a reference centre", deck("NOINT", "C1", kH + "H2 H1 0 0 1\nS 1\n1\n"),
     "\n LETTURA FUNZIONI NON POSSIBILE, CENTRO:\n H2    \n"},
    {"reference leaves no z", deck("NOINT", "C1", kH + "H2 H1 0 1\n"), "\n MANCA LA COORDINATA Z IN:\n H2 H1 0 1"},
    {"POPLE of four fields", deck("NOINT", "C1", "H1 0 0 0\nPOPLE 6-31G POLARIZZA X\n"), "\n NO. CAMPI <> 2 O 3 PER BASE POPLE\n"},
    {"SADLEJ with a field", deck("NOINT", "C1", "H1 0 0 0\nSADLEJ X\n"), "\n NO. CAMPI <> 1 PER BASE SADLEJ\n"},
    {"FBVAND of two fields", deck("NOINT", "C1", "H1 0 0 0\nFBVAND 3/0\n"), "\n NO. CAMPI <> 3 O 4 PER BASE FBVAND\n"},
    {"extra field not POLARIZZA", deck("NOINT", "C1", "H1 0 0 0\nPOPLE 6-31G POLARE\n"), "\n LINEA DI INPUT NON CORRETTA\n"},
    {"two-letter shell type", deck("NOINT", "C1", "H1 0 0 0\nSP 1\n1\n"), "\n LUNGHEZZA TIPO FUNZIONE > 1:\n SP 1"},
    {"g shell", deck("NOINT", "C1", "H1 0 0 0\nG 1\n1\n"), "\n TIPO DI FUNZIONE NON VALIDO:\n G 1"},
    {"primitive line of three fields", deck("NOINT", "C1", "H1 0 0 0\nS 1\n1 2 3\n"), "\n NO. CAMPI  <>  1.AND.2 IN:\n 1 2 3"},
    {"6-31G helium", deck("NOINT", "C1", "HE1 0 0 0\nPOPLE 6-31G\n"), "\n HE1   \n POPLE 6-31G" },
    {"6-31G** takes one star only", deck("NOINT", "C1", "C1 0 0 0\nPOPLE 6-31G**\n"), "\n PRIMITIVE NON DISPONIBILI\n"},
    {"POPLE for sodium", deck("NOINT", "C1", "NA1 0 0 0\nPOPLE STO-3G\n"), "\n PRIMITIVE NON DISPONIBILI\n"},
    {"unknown POPLE name", deck("NOINT", "C1", "C1 0 0 0\nPOPLE 3-21G\n"), "\n PRIMITIVE NON DISPONIBILI\n"},
    {"no polarisation row for helium", deck("NOINT", "C1", "HE1 0 0 0\nPOPLE *\n"),
     "\n HE1   \n FUNZIONI DI POLARIZZAZIONE STANDARDNON DISPONIBILI\n"},
    {"SADLEJ without a key", deck("NOINT", "C1", "HE1 0 0 0\nSADLEJ\n"), "\n PRIMITIVE NON DISPONIBILI\n"},
    {"SADLEJ boron is not included", deck("NOINT", "C1", "B1 0 0 0\nSADLEJ\n"), "I DATI NUMERICI DI B NON SONO INCLUSI"},
    {"FBVAND set name without slash", deck("NOINT", "C1", "H1 0 0 0\nFBVAND 30 2/\n"), "\n DESCRIZIONE BASE FBVAND ERRATA\n"},
    {"FBVAND key not in the table", deck("NOINT", "C1", "H1 0 0 0\nFBVAND 4/0 2+2/\n"), "\n PRIMITIVE NON DISPONIBILI\n"},
    {"FBVAND sizes not adding up", deck("NOINT", "C1", "H1 0 0 0\nFBVAND 3/0 2+2/\n"), "\n CONTRAZIONE ERRATA\n"},
    {"FBVAND misplaced =", deck("NOINT", "C1", "H1 0 0 0\nFBVAND 5/0 =+2/\n"), "\n CONTRAZIONE ERRATA\n"},
    {"FBVAND p part short", deck("NOINT", "C1", "C1 0 0 0\nFBVAND 9/5 4+1+1+1+1+1/3+1\n"), "\n CONTRAZIONE ERRATA\n"},
    {"FBVAND numbers are not included", deck("NOINT", "C1", "C1 0 0 0\nFBVAND 9/5 4+1+1+1+1+1/3+1+1\n"),
     "\n LIBRERIA FBVAND: I DATI NUMERICI DI QUESTA BASE NON SONO INCLUSI\n"},
    {"FBVAND = for the rest", deck("NOINT", "C1", "H1 0 0 0\nFBVAND 5/0 2+=/\n"), "I DATI NUMERICI DI QUESTA BASE NON SONO INCLUSI"},
    {"zero exponent", deck("NOINT", "C1", "H1 0 0 0\nS 1\n0\n"), "\n ESPONENTE NON POSITIVO IN:\n 0"},
    {"negative exponent", deck("NOINT", "C1", "H1 0 0 0\nS 2\n1\n-0.5 1\n"), "\n ESPONENTE NON POSITIVO IN:\n -0.5 1"},
    {"shell of no primitives", deck("NOINT", "C1", "H1 0 0 0\nS 0\n"), "\n NO. PRIMITIVE NON POSITIVO IN:\n S 0"},
    {"unsorted basis with integrals", deck("NOBSSORT", "C2V", "O1 0 0 0\nS 1\n1\n"), "NOBSSORT AMMESSO SOLO CON NOINT"},
    {"unsorted mixed basis in C1", deck("NOBSSORT", "C1", "O1 0 0 0\nS 1\n1\nP 1\n1\n"), "NOBSSORT AMMESSO SOLO CON NOINT"},
    {"image on a centre of another line", deck("NOINT", "CS", "H1 0 0 0.4E-5\nS 1\n1\nH5 0 0 -0.8E-5\nS 1\n1\n"),
     "\n L'IMMAGINE DEL CENTRO H5     PER L'OPERAZIONE   2 COINCIDE CON IL CENTRO H1    \n"},
    {"unknown group", deck("NOINT", "Q", kH), "LEGGI: GRUPPO Q    INTROVABILE"},
    {"empty input", "", " FINE INATTESA DELL'INPUT: LINEA DEL TITOLO\n"},
    {"options not closed", "PROVA\nNOINT\n", " FINE INATTESA DELL'INPUT: LINEA DEL GRUPPO DI SIMMETRIA\n"},
    {"primitive lines missing", "PROVA\nNOINT\n\nC1\nH1 0 0 0\nS 2\n1.0\n", " FINE INATTESA DELL'INPUT: RIGHE DELLE PRIMITIVE"},
};

// A molecule without centres, and values that no basis can hold: refused
// before anything is written.
const StopCase kRefused[] = {
    {"deck ends after the group line", "PROVA\n\nC2V\n", " FINE INATTESA DELL'INPUT: RIGHE DEI CENTRI\n"},
    {"empty line after the group line", deck("", "C1", ""), "\n NESSUNA RIGA DI CENTRO DOPO IL GRUPPO DI SIMMETRIA\n"},
    {"exponent whose self-overlap overflows", deck("", "C1", "H1 0 0 0\nS 1\n1E-300\n"),
     "\n VALORE NON FINITO: NORMALIZZAZIONE DELLA FUNZIONE DI BASE     1, ESPONENTE 1.0000E-300\n"},
    {"exponent whose self-overlap underflows", deck("", "C1", "H1 0 0 0\nS 1\n1\nP 1\n1E300\n"),
     "\n VALORE NON FINITO: NORMALIZZAZIONE DELLA FUNZIONE DI BASE     2, ESPONENTE 1.0000E+300\n"},
    {"coefficients that cancel", deck("", "C1", "H1 0 0 0\nS 2\n0.5 1\n0.5 -1\n"),
     "\n VALORE NON FINITO: NORMALIZZAZIONE DELLA FUNZIONE DI BASE     1, ESPONENTE 5.0000E-001\n"},
    {"infinite exponent", deck("", "C1", "H1 0 0 0\nS 1\n1E400\n"), "\n ESPONENTE NON FINITO IN:\n 1E400 "},
    {"infinite coefficient", deck("", "C1", "H1 0 0 0\nS 1\n1 -1E400\n"), "\n COEFFICIENTE NON FINITO IN:\n 1 -1E400 "},
    {"infinite coordinate", deck("", "C1", "H1 0 1E400 0\nS 1\n1\n"), "\n COORDINATA NON FINITA IN:\n H1 0 1E400 0 "},
    // Exact comparison lets the rounding of the operations make distinct
    // images of a centre on the mirror planes.
    {"images apart by rounding", deck("EPSINP 0", "C2V", "C1 0 8 1\nPOPLE STO-3G\n"),
     "\n CENTRI COINCIDENTI: C2 E C3, DISTANZA"},
    {"input centres closer than the symmetry stage resolves", deck("EPSINP 1E-7", "C1", kH + "H2 0 0 1E-6\nS 1\n1\n"),
     "\n CENTRI COINCIDENTI: H1 E H2, DISTANZA  0.10E-05 BOHR\n"},
};

// More than 50 primitives to polarise; more centres than the table holds
// (69 general positions of Ih, 120 images each).
std::string long_shell() {
  // The shell header states 51, and 51 exponent lines from 0.1 to 5.1 follow, so the input itself
  // is complete and one primitive more than the limit is what causes the stop.
  std::string s = "H1 0 0 0\nS 51 POLARIZZA\n";
  for (int i = 1; i <= 51; ++i) s += std::to_string(0.1 * i) + "\n";
  return s;
}
std::string many_centres() {
  // 69 centres with 120 images each make 8280, above the 8192 that the table holds; 68 would make
  // 8160 and fit. The coordinates grow with i, so no line repeats an earlier centre and is dropped
  // as a duplicate.
  std::string s;
  for (int i = 1; i <= 69; ++i)
    s += "X" + std::to_string(i) + " " + std::to_string(0.3 + 0.011 * i) + " " + std::to_string(0.7 + 0.013 * i) +
         " " + std::to_string(1.1 + 0.017 * i) + "\n";
  return s;
}
// The second case announces 30000 primitives but supplies one line. The expected message is the
// one about the table limit, so the count has to be checked before the missing lines are noticed.
const StopCase kLimits[] = {
    {"polarising 51 primitives", deck("NOINT", "C1", long_shell()),
     "\n POLAR: NON POSSO POLARIZZARE CONTRATTECON PIU' DI 50 PRIMITIVE\n"},
    {"too many primitive rows", deck("NOINT", "C1", "H1 0 0 0\nS 30000\n1\n"), "\n TROPPE GAUSSIANE PRIMITIVE MASSIMO24576\n"},
    {"too many centres", deck("NOINT", "IH", many_centres()), "\n TROPPI CENTRI ATOMICI MASSIMO 8192\n"},
};

// One fixture serves the three tables of stops, so a new case needs only a new row in the table it
// belongs to.
class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, MessageThenLatinBlock) {
  const StopCase& c = GetParam();
  Dir d;
  const RunResult r = d.run(c.input);
  // These checks do not end the test when they fail, so one run reports a wrong ending, a wrong
  // message and a normal conclusion together, each with the name of the case.
  EXPECT_TRUE(stopped(r)) << c.what << "\n" << r.out;
  EXPECT_TRUE(contains(r.out, c.message)) << c.what << "\n" << r.out;
  EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE")) << c.what;
}

// Stops before the first centre line leave an earlier molecule file as it
// was, and make none where there was none.
TEST(TeskaroInput, StopBeforeTheCentresLeavesTheMoleculeFileAlone) {
  // In order: no title, the end of input before the group line, and a bad group line followed by a
  // good molecule. Each stops before a centre has been read.
  const char* inputs[] = {"", "PROVA\nNOINT\n", "PROVA\nNOINT\n\nC2V X\nH1 0 0 0\nS 1\n1\n"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    // The empty directory shows whether a file is created, the other one whether an existing file
    // is touched. One directory could not show both.
    Dir fresh, d;
    EXPECT_TRUE(stopped(fresh.run(input)));
    EXPECT_FALSE(fresh.exists("fort.3"));
    d.put("fort.3", "an earlier molecule\n");
    const RunResult r = d.run(input);
    EXPECT_TRUE(stopped(r)) << r.out;
    // A file that was opened for replacement would be cut to nothing or hold binary records, and
    // its first line would then differ from the text put there.
    std::ifstream in(d.file("fort.3"));
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "an earlier molecule");
  }
}

// The refusals leave a directory as they found it: no molecule or integral
// file where there was none, earlier ones unchanged.
TEST(TeskaroInput, RefusedMoleculeLeavesTheFilesAlone) {
  for (const StopCase& c : kRefused) {
    SCOPED_TRACE(c.what);
    Dir fresh, d;
    EXPECT_TRUE(stopped(fresh.run(c.input)));
    // The check covers the whole directory and not just fort.3, because these inputs have no NOINT
    // and an integral file could be opened too.
    EXPECT_TRUE(fresh.files().empty());
    d.put("fort.3", "an earlier molecule\n");
    d.put("fort.4", "earlier integrals\n");
    // The snapshot is taken after both earlier files are in place and before the run, so a file
    // that is added, removed or changed by the run makes the two maps differ.
    const auto before = d.files();
    EXPECT_TRUE(stopped(d.run(c.input)));
    EXPECT_EQ(d.files(), before);
  }
}

// All three tables feed the same suite, so each instantiation needs a prefix of its own to keep
// the test names distinct.
INSTANTIATE_TEST_SUITE_P(Teskaro, Stops, ::testing::ValuesIn(kStops));
INSTANTIATE_TEST_SUITE_P(Refused, Stops, ::testing::ValuesIn(kRefused));
INSTANTIATE_TEST_SUITE_P(Limits, Stops, ::testing::ValuesIn(kLimits));

// ---------------------------------------------------------------------------
// Ends of the input and the fixes to the input rules.

TEST(TeskaroInput, MoleculeClosedByTheEndOfInput) {
  Dir d;
  // The input ends in the middle of its last line, with neither a line end nor the closing empty
  // line. The final 0.5 must still be read as the primitive of H1: one function on oxygen and one
  // on each of two hydrogens make 3.
  const RunResult r = d.run("PROVA\nNOINT\n\nC2V\nO1 0 0 0\nS 1\n1\nH1 0 1.4 -0.9\nS 1\n0.5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(basis_count(r.out), 3);
}

// A small EPSINP keeps centres that the symmetry stage still tells apart.
TEST(TeskaroInput, CloseCentresBeyondTheSymmetryToleranceRun) {
  Dir d;
  // The two hydrogens differ by 2E-5 bohr in z. Each has two images under C2V, so four centres are
  // expected. The refused case with the same EPSINP has its centres only 1E-6 apart.
  const RunResult r = d.run(deck("EPSINP 1E-7", "C2V", "H1 0 1.4 -0.9\nS 1\n1\nH3 0 1.4 -0.89998\nS 1\n1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "NO. DI CENTRI ATOMICI............=    4")) << r.out;
  EXPECT_FALSE(contains(r.out, "COINCIDENTI"));
}

TEST(TeskaroInput, DroppedDuplicateTakesItsBasisLines) {
  Dir d;
  // H3 is placed where the mirror puts the image of H1, so it is not a new centre. Its explicit,
  // library and polarised shells must still be read and thrown away, or O1 would not be recognised
  // as the next centre. What remains is one s function on each of three centres.
  const RunResult r = d.run(deck("NOINT", "C2V",
                                 "H1 0 1.4 -0.9\nS 2\n1.0 0.5\n0.2 0.5\n"
                                 "H3 0 -1.4 -0.9\nS 1\n0.3\nPOPLE 6-31G\nP 2 POLARIZZA\n0.7\n0.2\n"
                                 "O1 0 0 0\nS 1\n1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " CENTRO H3     IN INPUT NON UNICO\n"));
  EXPECT_EQ(basis_count(r.out), 3);
  EXPECT_TRUE(contains(r.out, "NO. DI CENTRI ATOMICI............=    3"));
}

TEST(TeskaroInput, UnsortedBasisKeepsTheInputOrder) {
  Dir d;
  // The p shell is given before the s shell. Sorting would put the s function first, so type 2 at
  // index 0 and type 1 at index 3 show that the input order was kept.
  const RunResult r = d.run(deck("NOINT NOBSSORT", "C2V", "O1 0 0 0\nP 1\n0.8\nS 1\n1\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " NON ORDINA IL SET DI BASE\n"));
  Fort3 m;
  m.load(d.file("fort.3"));
  ASSERT_EQ(m.head.NBASIS, 4);
  EXPECT_EQ(m.funcs[0].type, 2);
  EXPECT_EQ(m.funcs[3].type, 1);
  // One type code in C1 needs no sorting: refused only when integrals would
  // follow a basis that sorting would change.
  Dir d1;
  const RunResult r1 = d1.run(deck("NOBSSORT", "C1", "H1 0 0 0\nS 1\n1\nS 1\n0.3\n"));
  EXPECT_EQ(r1.status, 0) << r1.out;
  EXPECT_FALSE(contains(r1.out, "NOBSSORT AMMESSO"));
  EXPECT_TRUE(contains(r1.out, " RECORDS. CALCOLO --> COMPLETO\n")) << r1.out;
}

// ---------------------------------------------------------------------------
// Memory stages.

TEST(TeskaroMemory, StagesStopWhenTheAreasAreShort) {
  Dir d;
  // The sizes are given in units of 1024 words, so 100 makes the 102400 words shown as available.
  // Both areas are too short, and both shortages are expected in the output before the stop.
  const RunResult r = d.run(deck("NOINT", "C1", kH), "-memr 100 -memi 100");
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n LISTA1 REQUESTED   155676 REAL*8  AVAILABLE   102400\n"
                              "\n LISTA1 REQUESTED   172033 INTEGER AVAILABLE   102400\n")) << r.out;

  // The combination tables of SIMULA need more integer words than the
  // earlier stages: a size between the two stops there.
  const std::string ico = deck("NOINT", "IH", "C1 0 0 0\nD 1\n0.7\nF 1\n0.6\nH1 1 0 1.618033988749895\nS 1\n0.5\nP 1\n0.8\nD 1\n1.0\n");
  // A run with the default areas comes first, because the expected request depends on counts that
  // are known only from its molecule file.
  Dir full;
  ASSERT_EQ(full.run(ico).status, 0);
  Fort3 m;
  m.load(full.file("fort.3"));
  const int64_t nb = m.head.NBASIS, nops = m.head.NOPS;
  // This repeats the stage's own sum of integer words from the counts just loaded. If its tables
  // change, this sum has to change with them. The counts are widened to 64 bits before they are
  // multiplied.
  const int64_t E = 14 * 8192 + 1 + nops * nb + nops * std::max<int64_t>(nb, m.head.NATOM) + 3 * nb +
                    3 * int64_t(m.sym.NCOMB) + 3 * int64_t(m.sym.NCOMB_GEN) + 1024;
  // The division rounds down, which gives the largest whole unit of 1024 words not above the
  // request, so the area is short by E % 1024 words.
  const int64_t k = E / 1024;
  // The right side is 172033, the integer request of LISTA1 seen above. The chosen area must cover
  // it, or the run would stop at that earlier stage and never reach SIMULA.
  ASSERT_GE(k * 1024, 20 * 8192 + 8192 + 1) << "the case no longer separates the stages";
  Dir d2;
  const RunResult r2 = d2.run(ico, "-memi " + std::to_string(k));
  EXPECT_TRUE(stopped(r2)) << r2.out;
  // The message ends with three fields of nine columns: the words needed, the words available and
  // their difference, which is negative when the area is short.
  EXPECT_TRUE(contains(r2.out, "\n SIMULA: LACK OF INTEGER MEMORY" + karvo::rt::fmt_i(E, 9) +
                                   karvo::rt::fmt_i(k * 1024, 9) + karvo::rt::fmt_i(k * 1024 - E, 9) + "\n"))
      << r2.out;
}

}  // namespace
