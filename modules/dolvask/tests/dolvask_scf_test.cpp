// Whole runs of DOLVASK on molecules whose integrals the tests compute
// themselves: energies against published values, the files it leaves, and
// the accelerations, guesses and stops against the plain cycle.
#include <gtest/gtest.h>

#include "modules/dolvask/tests/dolvask_test_util.h"

namespace dolvask_test {
namespace {

const std::string kTight = "CONVERGENZA 1E-9 EOSCISTOP 1000 ITMAX 200\n";

// Sum over i, j of DENS(i, j) S(i, j): the number of occupied orbitals for
// the half density of fort.11.
double trace_ds(const MoFile& f, const Integrals& I) {
  double t = 0.0;
  for (int i = 0; i < I.n; ++i)
    for (int j = 0; j <= i; ++j) t += (i == j ? 1.0 : 2.0) * f.dens[std::size_t(i)][std::size_t(j)] * I.s(i, j);
  return t;
}

double lower(const std::vector<std::vector<double>>& rows, int i, int j) {
  return i >= j ? rows[std::size_t(i)][std::size_t(j)] : rows[std::size_t(j)][std::size_t(i)];
}

// The largest |F c - e S c| over the orbitals of fort.11: the Fock rows, the
// orbitals and their energies solve the Roothaan equations.
double roothaan_residual(const MoFile& f, const Integrals& I) {
  double big = 0.0;
  for (const MoFile::Mo& mo : f.mos)
    for (int i = 0; i < I.n; ++i) {
      double r = 0.0;
      for (int j = 0; j < I.n; ++j) r += (lower(f.fock, i, j) - mo.e * I.s(i, j)) * mo.c[std::size_t(j)];
      big = std::fmax(big, std::fabs(r));
    }
  return big;
}

int iterations(const std::string& out) { return int(iteration_energies(out).size()); }

// ---------------------------------------------------------------------------

struct EnergyCase {
  const char* name;
  Molecule m;
  Group g;
  std::string occupation;
  int nocc;
  double ref, tol;
  std::vector<int> orthrec;
};

TEST(DolvaskScf, ReferenceEnergiesAndTheFilesLeft) {
  const Molecule water = h2o();
  const EnergyCase cases[] = {
      // psi4 gives -1.116714325063 (tests/data/psi4_refs.txt)
      {"H2 C1", h2(1.4), c1(2), "1\n", 1, -1.116714, 1e-6, {2, 1, 1, 2}},
      {"H2O C1", water, c1(7), "5\n", 5, -74.942079928192, 1e-8, {7, 5, 1, 7}},
      {"H2O C2v", water, c2v_water(), "5\n", 5, -74.942079928192, 1e-8, {7, 5, 4, 4, 0, 2, 1}},
  };
  for (const EnergyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    const Integrals I = setup(d, c.m, c.g);
    const RunResult r = d.run("TITOLO\n" + kTight + "\n" + c.occupation);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NEAR(total_energy(r.out), c.ref, c.tol) << r.out;
    EXPECT_TRUE(contains(r.out, " CONCLUSIONE NORMALE DI DOLVASK"));

    const int n = c.m.n();
    const MoFile f = read_fort11(d, n, n);
    // The kinetic energy of the table is Tr(P T) of the density left on
    // fort.11; the minimal basis keeps H2's virial ratio at -1.93.
    const double T = table_value(r.out, "ENERGIA CINETICA......................");
    double t = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) t += 2.0 * lower(f.dens, i, j) * I.T[std::size_t(i) + std::size_t(n) * j];
    EXPECT_NEAR(T, t, 1e-8);
    const double virial = table_value(r.out, "VIRIALE...............................");
    EXPECT_NEAR(virial, (total_energy(r.out) - T) / T, 1e-8);
    EXPECT_NEAR(virial, -2.0, 0.08);
    EXPECT_EQ(f.records, 3 * n);  // orbitals, density rows, Fock rows
    int occupied = 0;
    for (const auto& mo : f.mos) occupied += mo.label == "OCCUPATO";
    EXPECT_EQ(occupied, c.nocc);
    EXPECT_NEAR(trace_ds(f, I), c.nocc, 1e-10);
    EXPECT_LT(roothaan_residual(f, I), 1e-6);
    EXPECT_EQ(last_record_i4(d), c.orthrec);
    EXPECT_FALSE(d.exists("fort.12") || d.exists("fort.14") || d.exists("fort.32"));
  }
}

// C1 and the point group give one energy; symmetry changes only the way there.
TEST(DolvaskScf, PointGroupAndC1Agree) {
  double e[2];
  int k = 0;
  for (const Group& g : {c1(7), c2v_water()}) {
    Dir d;
    setup(d, h2o(), g);
    const RunResult r = d.run("TITOLO\n" + kTight + "\n5\n");
    ASSERT_EQ(r.status, 0) << r.out;
    e[k++] = total_energy(r.out);
  }
  EXPECT_NEAR(e[0], e[1], 1e-9);
}

// DIIS, extrapolation and damping change the path, never the end point.
TEST(DolvaskScf, AccelerationsReproduceThePlainCycle) {
  struct Case {
    const char* name;
    std::string options;
    std::string must_show;
  };
  const Case cases[] = {
      {"DIIS", "DIIS\n", " EDIIS="},
      {"DIIS below a threshold", "DIIS SODIIS 1E-2\n", " EDIIS="},
      {"EXTRA", "EXTRA 3 5 10 15\n", "EXTRA\n"},
      {"damping", "DAMPINGFACT 0.5 DAMPINGSTOP 1E-6\n", " : DF= 0.50 "},
  };
  Dir plain;
  setup(plain, h2o(), c2v_water());
  const RunResult p = plain.run("TITOLO\n" + kTight + "\n5\n");
  ASSERT_EQ(p.status, 0) << p.out;
  const double ref = total_energy(p.out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    setup(d, h2o(), c2v_water());
    const RunResult r = d.run("TITOLO\n" + kTight + c.options + "\n5\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NEAR(total_energy(r.out), ref, 1e-9);
    EXPECT_TRUE(contains(r.out, c.must_show)) << r.out;
  }
  // DIIS from the first iteration needs fewer iterations than the plain cycle.
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult r = d.run("TITOLO\n" + kTight + "DIIS\n\n5\n");
  EXPECT_LT(iterations(r.out), iterations(p.out));
}

// Heavy damping keeps DIIS going until its subspace is full: the 50th
// vector restarts it at 1.
TEST(DolvaskScf, DiisSubspaceRestartsAtItsLimit) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult r = d.run("TITOLO\nDIIS DAMPINGFACT 0.02 ITMAX 52 EOSCISTOP 1000 CONVERGENZA 1E-12\n\n5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, " N 49\n LIMITE ITERAZIONI DIIS           50  RAGGIUNTO\n RICOMINCIO DA 1\n IT. 50 ESCF="))
      << r.out;
  EXPECT_TRUE(contains(r.out, " : DF= 0.02 DELTA="));
  const std::size_t p = r.out.find("RICOMINCIO DA 1");
  EXPECT_TRUE(contains(r.out.substr(p, r.out.find('\n', r.out.find("IT. 50", p)) - p), " N  1")) << r.out;
}

// A damped cycle that converges goes on undamped before it ends.
TEST(DolvaskScf, DampedConvergenceContinuesUndamped) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult r = d.run("TITOLO\nDAMPINGFACT 0.7 CONVERGENZA 1E-5 EOSCISTOP 1000\n\n5\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string cont =
      " |              DENSITA' A CONVERGENZA                 |\n"
      " +-----------------------------------------------------+\n"
      " |        CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE     |\n"
      " +-----------------------------------------------------+\n\n";
  const std::size_t p = r.out.find(cont);
  ASSERT_NE(p, std::string::npos) << r.out;
  EXPECT_TRUE(contains(r.out.substr(p), " : DF= 1.00 ")) << r.out;
}

TEST(DolvaskScf, IterationLimitWritesTheWholeMoFileAndStops) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult r = d.run("TITOLO\nITMAX 1\n\n5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "\n +-----------------------------------------------------+\n"
                              " |       RAGGIUNTO IL NO. LIMITE DI ITERAZIONI         |\n"
                              " +-----------------------------------------------------+\n" +
                                  kLatin))
      << r.out;
  EXPECT_EQ(iterations(r.out), 1);
  const MoFile f = read_fort11(d, 7, 7);
  EXPECT_EQ(f.records, 21);
  EXPECT_EQ(f.fock.size(), 7u);
  EXPECT_FALSE(d.exists("fort.14"));
}

// One function with S = 1, T = 10, V = 0, (11|11) = 1: the electronic
// energy 2 T + (11|11) = 21 is positive, so the first iteration already
// "rises" from 0.
struct OneFunction {
  Dir d;
  OneFunction() {
    Molecule m = h2(1.4);
    m.atoms.resize(1);
    m.fns.resize(1);
    const Group g = c1(1);
    Integrals I;
    I.n = 1;
    I.S = {1.0};
    I.T = {10.0};
    I.V = {0.0};
    I.ERI = {1.0};
    write_fort3(d.path(), m, g);
    write_integrals(d.path(), I, g);
  }
};

TEST(DolvaskScf, RisingEnergyStopsAndSicuraKeepsTheLastSave) {
  struct Case {
    const char* name;
    std::string options;
    int records;  // of fort.11
  };
  const Case cases[] = {{"without save", "", 0}, {"SICURA", "SICURA\n", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFunction f;
    const RunResult r = f.d.run("TITOLO\nCONVERGENZA 0\n" + c.options + "\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " IT.  1 ESCF=       21.0000000000 : DF= 1.00 DELTA=0.000E+00      \n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n +-----------------------------------------------------+\n"
                                " |                ENERGIA OSCILLANTE                   |\n"
                                " +-----------------------------------------------------+\n" +
                                    kLatin))
        << r.out;
    EXPECT_EQ(read_fort11(f.d, 1, 1).records, c.records);
  }
  // Allowed to rise, the same cycle runs into its iteration limit instead.
  OneFunction f;
  const RunResult r = f.d.run("TITOLO\nCONVERGENZA 0 EOSCISTOP 5 ITMAX 3\n\n1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(iterations(r.out), 3);
  EXPECT_TRUE(contains(r.out, "RAGGIUNTO IL NO. LIMITE DI ITERAZIONI"));
}

TEST(DolvaskScf, RestartStartsFromTheConvergedOrbitals) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult first = d.run("TITOLO\n" + kTight + "\n5\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const int records = count_records(d, "fort.3");
  const RunResult again = d.run("TITOLO\n" + kTight + "RESTART\n\n5\n");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(contains(again.out, " RESTART: LEGGE           7  MOS DAL RUN PRECEDENTE\n")) << again.out;
  EXPECT_LE(iterations(again.out), 2);
  EXPECT_NEAR(total_energy(again.out), total_energy(first.out), 1e-9);
  // The new orbital-count record replaced the old one.
  EXPECT_EQ(count_records(d, "fort.3"), records);
  EXPECT_EQ(last_record_i4(d), (std::vector<int>{7, 5, 4, 4, 0, 2, 1}));
}

TEST(DolvaskScf, RestartWithoutAnEarlierRunStops) {
  Dir d;
  setup(d, h2o(), c2v_water());
  d.run("TITOLO\n\n5\n");
  // A fort.11 but a molecule file without the record of an earlier run.
  setup(d, h2o(), c2v_water());
  const RunResult r = d.run("TITOLO\nRESTART\n\n5\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "unit 3, file fort.3: read past end of file")) << r.out;
}

// The occupations by block, with and without the orbitals of a first run
// taken over function by function.
TEST(DolvaskScf, KnownConfigurationAndSmallerBasisGuess) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult ref = d.run("TITOLO\n" + kTight + "\n5\n");
  ASSERT_EQ(ref.status, 0) << ref.out;

  const RunResult known = d.run("TITOLO\n" + kTight + "CENOTA\n\n3\n0\n1 OCC\n1\n");
  ASSERT_EQ(known.status, 0) << known.out;
  EXPECT_TRUE(contains(known.out, " CONFIGURAZIONE ELETTRONICA NOTA\n"));
  EXPECT_TRUE(contains(known.out, " BLOCCO N.  1 TIPO A1  -1:   4 ORB.SIMM.,   4 ORB.MO.,   3 ORB.OCC.\n")) << known.out;
  EXPECT_TRUE(contains(known.out, " BLOCCO N.  2 TIPO A2  -1:   0 ORB.SIMM.,   0 ORB.MO.,   0 ORB.OCC.\n"));
  EXPECT_NEAR(total_energy(known.out), total_energy(ref.out), 1e-9);

  // fort.13 of the same basis: the map is the identity, the virtual
  // records in between are skipped and counted.
  d.copy("fort.11", "fort.13");
  const RunResult small = d.run("TITOLO\n" + kTight + "CENOTA GUESS1 7\n\n3\n0\n1\n1\n1 2 3\n4 5 6 7\n");
  ASSERT_EQ(small.status, 0) << small.out;
  EXPECT_TRUE(contains(small.out, " GUESS INIZIALE DA BASE DI DIMENSIONI    7\n"));
  EXPECT_TRUE(contains(small.out, " GUESS INIZIALE DA BASE PIU' PICCOLA\n"));
  // The occupied orbitals are records 1, 2, 3 (A1), 5 (B1) and 7 (B2).
  for (const char* pair : {"           1 -->           1\n", "           5 -->           5\n",
                           "           7 -->           7\n"})
    EXPECT_TRUE(contains(small.out, pair)) << pair << small.out;
  EXPECT_LE(iterations(small.out), 2);
  EXPECT_NEAR(total_energy(small.out), total_energy(ref.out), 1e-9);

  // A function map that ends early, names a function outside the basis or
  // is longer than the basis stops the run.
  struct Bad {
    const char* name;
    int m;
    std::string map, message;
  };
  const Bad bad[] = {
      {"map ends early", 7, "1 2 3\n", "\n GUESBP: MAPPA DELLE FUNZIONI INCOMPLETA:     3 VALORI SU     7\n"},
      {"function outside the basis", 7, "1 2 3 4\n5 6 8\n", "\n GUESBP: FUNZIONE FUORI INTERVALLO NELLA MAPPA:       8\n"},
      {"map longer than the basis", 8, "1 2 3 4 5 6 7 7\n",
       "\n GUESBP: BASE PIU' PICCOLA DI       8 FUNZIONI, PIU' DI NBASIS\n"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const RunResult r =
        d.run("TITOLO\n" + kTight + "CENOTA GUESS1 " + std::to_string(b.m) + "\n\n3\n0\n1\n1\n" + b.map);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, b.message + kLatin)) << r.out;
  }
}

// Functions whose overlap eigenvalue is not above SODILI are dropped: fewer
// orbitals, still orthonormal, and a higher energy.
TEST(DolvaskScf, SodiliDropsFunctions) {
  Dir full, cut;
  setup(full, h2o(), c1(7));
  const Integrals I = setup(cut, h2o(), c1(7));
  const RunResult a = full.run("TITOLO\n" + kTight + "\n5\n");
  const RunResult b = cut.run("TITOLO\n" + kTight + "SODILI 0.45\n\n5\n");
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_TRUE(contains(b.out, " BLOCCO N.  1 TIPO A   -1:   7 ORB.SIMM.,   6 ORB.MO.\n")) << b.out;
  EXPECT_TRUE(contains(b.out, " NO. TOTALE DI ORBITALI MOLECOLARI......=   6\n"));
  EXPECT_EQ(last_record_i4(cut), (std::vector<int>{6, 5, 1, 6}));
  const MoFile f = read_fort11(cut, 6, 7);
  EXPECT_EQ(f.records, 6 + 14);
  for (int k = 0; k < 6; ++k)
    for (int l = 0; l < 6; ++l) {
      double s = 0.0;
      for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) s += f.mos[std::size_t(k)].c[std::size_t(i)] * I.s(i, j) * f.mos[std::size_t(l)].c[std::size_t(j)];
      EXPECT_NEAR(s, k == l ? 1.0 : 0.0, 1e-10) << k << " " << l;
    }
  EXPECT_NEAR(trace_ds(f, I), 5.0, 1e-10);
  EXPECT_GT(total_energy(b.out), total_energy(a.out) + 1e-6);
}

TEST(DolvaskScf, IntegralsOnSeveralFiles) {
  IntFileOptions three;
  three.bifiles = 3;
  Dir one, d;
  setup(one, h2o(), c2v_water());
  setup(d, h2o(), c2v_water(), three);
  const RunResult a = one.run("TITOLO\n" + kTight + "\n5\n");
  const RunResult b = d.run("TITOLO\n" + kTight + "BIFILES 3\n\n5\n");
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_TRUE(contains(b.out, " NO. FILES INTEGRALI BIELETTRONICI =  3\n"));
  EXPECT_NEAR(total_energy(b.out), total_energy(a.out), 1e-12);
  for (const char* f : {"fort.61", "fort.62", "fort.63"}) EXPECT_TRUE(d.exists(f)) << f;
  EXPECT_FALSE(d.exists("fort.4"));
}

TEST(DolvaskScf, FinalListings) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult r = d.run("TITOLO\nSTAMPAEO STAMPAMO STAMPAHFDEN\n" + kTight + "\n5\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // The empty A2 block is left out; the next keeps its number 3.
  EXPECT_TRUE(contains(r.out, "\n\n ENERGIE ORBITALI\n\n\n BLOCCO N.   1 TIPO A1  -1 NO. OCCUPATI    3\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n BLOCCO N.   3 TIPO B1  -1 NO. OCCUPATI    1\n"));
  EXPECT_FALSE(contains(r.out, "BLOCCO N.   2 TIPO A2"));
  EXPECT_TRUE(contains(r.out, " MATRICE DI HARTREE-FOCK FINALE    ITERAZIONE"));
  EXPECT_TRUE(contains(r.out, " MATRICE DENSITA' FINALE           ITERAZIONE"));
  EXPECT_TRUE(contains(r.out, "\n RIGA       1           2           3           4           5           6\n"));
  EXPECT_TRUE(contains(r.out, "\n COEFFICIENTI ED ENERGIE ORBITALI\n"));
  EXPECT_TRUE(contains(r.out, "\n BLOCCO N.  4 TIPO B2  -1\n\n ORBITALE   7 =  1B2  -1 ENERGIA="));
  // Row 7 of a lower triangle: six values, then the seventh on a line of its own.
  const std::size_t p = r.out.find("MATRICE DENSITA' FINALE");
  const std::size_t row7 = r.out.find("\n   7 ", p);
  ASSERT_NE(row7, std::string::npos);
  const std::size_t eol = r.out.find('\n', row7 + 1);
  EXPECT_EQ(eol - row7 - 1, 5u + 6 * 12);
  EXPECT_EQ(r.out.compare(eol + 1, 5, "     "), 0);
}

}  // namespace
}  // namespace dolvask_test
