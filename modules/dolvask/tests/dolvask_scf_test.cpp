// Whole runs of DOLVASK on molecules whose integrals the tests compute
// themselves: energies against published values, the files it leaves, and
// the accelerations, guesses and stops against the plain cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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

// The first nrec records of a unit file, as stored.
std::vector<std::string> head_records(const Dir& d, const std::string& name, int nrec) {
  rt::UnitFile f = rt::UnitFile::open(3, (d.path() / name).string(), rt::OpenStatus::Old);
  std::vector<std::string> v;
  rt::RecordReader r;
  while (int(v.size()) < nrec && f.try_read(r)) v.push_back(r.chars(r.remaining()));
  return v;
}

// What a stop that saves on purpose leaves: fort.11 replaced, fort.3 as it
// was with the orbital-count record behind it, every other file as found
// and nothing else (no temporary, no scratch file).
void expect_saved(const std::map<std::string, std::string>& before, const Dir& d, const std::vector<int>& orthrec) {
  const std::map<std::string, std::string> after = d.files();
  std::vector<std::string> names_before, names_after;
  for (const auto& [name, bytes] : before) names_before.push_back(name);
  for (const auto& [name, bytes] : after) names_after.push_back(name);
  std::vector<std::string> expected = names_before;
  if (!before.count("fort.11")) {
    expected.push_back("fort.11");
    std::sort(expected.begin(), expected.end());
  }
  ASSERT_EQ(names_after, expected);
  for (const auto& [name, bytes] : before) {
    if (name == "fort.11") continue;
    if (name == "fort.3") {
      EXPECT_EQ(after.at(name).substr(0, bytes.size()), bytes);
      EXPECT_EQ(after.at(name).size(), bytes.size() + 8 + 4 * orthrec.size());
      continue;
    }
    EXPECT_EQ(after.at(name), bytes) << name;
  }
  EXPECT_EQ(last_record_i4(d), orthrec);
}

// The limit falls on iteration 2: fort.11 is the complete file of that
// iteration, fort.3 has the record a RESTART needs, and the RESTART goes on
// where the limited run stopped.
TEST(DolvaskScf, IterationLimitWritesTheWholeMoFileAndStops) {
  Dir plain;
  const Integrals I = setup(plain, h2o(), c2v_water());
  const RunResult p = plain.run("TITOLO\n" + kTight + "\n5\n");
  ASSERT_EQ(p.status, 0) << p.out;
  const std::vector<double> path = iteration_energies(p.out);
  ASSERT_GT(path.size(), 3u);

  Dir d;
  setup(d, h2o(), c2v_water());
  d.put("fort.11", "MO DI UN ALTRO RUN");
  const std::map<std::string, std::string> before = d.files();
  const RunResult r = d.run("TITOLO\nITMAX 2\n\n5\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "\n +-----------------------------------------------------+\n"
                              " |       RAGGIUNTO IL NO. LIMITE DI ITERAZIONI         |\n"
                              " +-----------------------------------------------------+\n" +
                                  kLatin))
      << r.out;
  EXPECT_EQ(iterations(r.out), 2);
  expect_saved(before, d, {7, 5, 4, 4, 0, 2, 1});

  const MoFile f = read_fort11(d, 7, 7);
  EXPECT_EQ(f.records, 21);
  ASSERT_EQ(f.fock.size(), 7u);
  // The density rows are those of the orbitals, which solve the Roothaan
  // equations of the Fock rows.
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j <= i; ++j) {
      double dij = 0.0;
      for (const MoFile::Mo& mo : f.mos)
        if (mo.label == "OCCUPATO") dij += mo.c[std::size_t(i)] * mo.c[std::size_t(j)];
      EXPECT_NEAR(f.dens[std::size_t(i)][std::size_t(j)], dij, 1e-12) << i << " " << j;
    }
  EXPECT_LT(roothaan_residual(f, I), 1e-10);

  // The first iteration of the RESTART is the third of the plain run.
  const RunResult again = d.run("TITOLO\n" + kTight + "RESTART\n\n5\n");
  ASSERT_EQ(again.status, 0) << again.out;
  const std::vector<double> restarted = iteration_energies(again.out);
  ASSERT_FALSE(restarted.empty());
  EXPECT_NEAR(restarted[0], path[2], 1e-10);
  EXPECT_NEAR(total_energy(again.out), total_energy(p.out), 1e-9);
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
  {
    SCOPED_TRACE("without save");
    OneFunction f;
    const std::map<std::string, std::string> before = f.d.files();
    const RunResult r = f.d.run("TITOLO\nCONVERGENZA 0\n\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " IT.  1 ESCF=       21.0000000000 : DF= 1.00 DELTA=0.000E+00      \n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n +-----------------------------------------------------+\n"
                                " |                ENERGIA OSCILLANTE                   |\n"
                                " +-----------------------------------------------------+\n" +
                                    kLatin))
        << r.out;
    // Nothing was saved: the directory is as the run found it.
    EXPECT_EQ(f.d.files(), before);
  }
  {
    SCOPED_TRACE("SICURA");
    OneFunction f;
    const std::map<std::string, std::string> before = f.d.files();
    const RunResult r = f.d.run("TITOLO\nCONVERGENZA 0\nSICURA\n\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "ENERGIA OSCILLANTE")) << r.out;
    expect_saved(before, f.d, {1, 1, 1, 1});
    EXPECT_EQ(read_fort11(f.d, 1, 1).records, 2);
  }
  // Allowed to rise, the same cycle runs into its iteration limit instead.
  OneFunction f;
  const RunResult r = f.d.run("TITOLO\nCONVERGENZA 0 EOSCISTOP 5 ITMAX 3\n\n1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(iterations(r.out), 3);
  EXPECT_TRUE(contains(r.out, "RAGGIUNTO IL NO. LIMITE DI ITERAZIONI"));
}

// Two orthonormal functions, h = diag(-5, -4.9), (11|11) = (22|22) = 2,
// (11|22) = 0.5 and no exchange: the pair that fills one function pushes it
// above the other, so the cycle flips between them, with electronic
// energies -8 (the first filled) and -7.8 (the second).  From the guess in
// the first function the energy rises at iterations 2, 4, ...
struct FlipFlop {
  Dir d;
  FlipFlop() {
    const Molecule m = h2(1.4);
    const Group g = c1(2);
    Integrals I;
    I.n = 2;
    I.S = {1.0, 0.0, 0.0, 1.0};
    I.T = {1.0, 0.0, 0.0, 1.1};
    I.V = {-6.0, 0.0, 0.0, -6.0};
    I.ERI.assign(16, 0.0);
    I.ERI[0] = I.ERI[15] = 2.0;  // (11|11), (22|22)
    I.ERI[3] = I.ERI[12] = 0.5;  // (11|22), (22|11)
    write_fort3(d.path(), m, g);
    write_integrals(d.path(), I, g);
  }
};

// A rise after several saves: fort.11 keeps the save of the iteration that
// rose, the last one, and fort.3 its orbital-count record.
TEST(DolvaskScf, RisingEnergyAfterSeveralSavesKeepsTheLast) {
  FlipFlop f;
  f.d.put("fort.11", "MO DI UN ALTRO RUN");
  const std::map<std::string, std::string> before = f.d.files();
  const RunResult r = f.d.run("TITOLO\nSICURA EOSCISTOP 3\n\n1\n");
  EXPECT_EQ(r.status, 1);
  const double enuc = 1.0 / 1.4;
  const std::vector<double> e = iteration_energies(r.out);
  ASSERT_EQ(e.size(), 4u) << r.out;
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(e[k], (k % 2 ? -7.8 : -8.0) + enuc, 1e-10) << k;
  EXPECT_TRUE(contains(r.out, "ENERGIA OSCILLANTE")) << r.out;
  expect_saved(before, f.d, {2, 1, 1, 2});
  const MoFile m = read_fort11(f.d, 2, 2);
  EXPECT_EQ(m.records, 4);
  // The fourth iteration's Fock matrix fills the first function again.
  EXPECT_NEAR(m.dens[0][0], 1.0, 1e-12);
  EXPECT_NEAR(m.dens[1][1], 0.0, 1e-12);

  // The same records as the first part of the whole file that an
  // iteration limit at 4 writes, and not those of the third iteration.
  for (int limit : {4, 3}) {
    FlipFlop g;
    const RunResult l = g.d.run("TITOLO\nSICURA EOSCISTOP 99 ITMAX " + std::to_string(limit) + "\n\n1\n");
    EXPECT_EQ(l.status, 1);
    ASSERT_EQ(read_fort11(g.d, 2, 2).records, 6);
    if (limit == 4) EXPECT_EQ(head_records(g.d, "fort.11", 4), head_records(f.d, "fort.11", 4));
    else EXPECT_NE(head_records(g.d, "fort.11", 4), head_records(f.d, "fort.11", 4));
  }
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
