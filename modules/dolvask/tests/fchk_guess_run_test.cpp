// The checkpoint guess end to end: TESKARO's integrals for the psi4
// molecule and basis, DOLVASK from the one-electron guess and from the psi4
// orbitals, in the psi4 axes and in permuted or reversed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/dolvask/tests/fchk_runs.h"
#include "runtime/format.h"

namespace karvo::dolvask {
namespace {

using namespace fchk_test;

// Tight enough that the energy is converged to 1e-10; DIIS keeps the plain
// cycle's slow tail out of the comparison.
const std::string SCF_OPTIONS = "CONVERGENZA 1E-9\nDIIS\nITMAX 100\n";

std::string deck(const std::string& options) { return "ACQUA\n" + options + "\n5\n"; }

// The checkpoint keeps 9 significant digits; the guess re-orthonormalises
// its occupied orbitals in our overlap, so the first iteration's energy is
// the converged one to the criterion, not some 1e-8 below it.  Rises at the
// rounding level after that are no oscillation: EOSCISTOP lets the run go on
// past the criterion of the one-electron run, to show the second iteration.
std::string guess_deck(const std::string& key, const std::string& file, const std::string& axes) {
  return deck("CONVERGENZA 1E-10\nDIIS\nEOSCISTOP 99\n" + key + " " + file + " " + axes + "\n");
}

std::vector<double> iteration_deltas(const std::string& out) {
  std::vector<double> d;
  for (std::size_t p = out.find(" IT."); p != std::string::npos; p = out.find(" IT.", p + 1))
    d.push_back(std::stod(out.substr(out.find("DELTA=", p) + 6, 9)));
  return d;
}

TEST(FchkGuessRun, ConvergesAtOnceInAnyAllowedAxes) {
  struct Case {
    const char* file;
    const char* axes;
    std::array<int, 3> s;
    bool sp;  // the file has SP shells
  };
  const Case cases[] = {
      {"h2o_631gs.fchk", "XYZ", {1, 2, 3}, false},     {"h2o_631gs.fchk", "X-YZ", {1, -2, 3}, false},
      {"h2o_631gs.fchk", "-X-Y-Z", {-1, -2, -3}, false}, {"h2o_631gs.fchk", "ZXY", {3, 1, 2}, false},
      {"h2o_631gs_sp.fchk", "XYZ", {1, 2, 3}, true},   {"h2o_631gs_sp.fchk", "-YXZ", {-2, 1, 3}, true},
      {"h2o_spdf.fchk", "XYZ", {1, 2, 3}, false},      {"h2o_spdf.fchk", "X-YZ", {1, -2, 3}, false},
      {"h2o_spdf.fchk", "-X-Y-Z", {-1, -2, -3}, false}, {"h2o_spdf.fchk", "Y-ZX", {2, -3, 1}, false},
  };
  std::string last_file;
  double e_core = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.axes);
    const Text t = fixture(c.file);
    RunDir d;
    integrals(d, t, c.s);
    if (HasFatalFailure()) return;
    if (last_file != c.file) {
      // The energy does not depend on the axes: one run from the
      // one-electron guess per molecule.
      const Result core = d.run("DOLVASK", deck(SCF_OPTIONS + "EOSCISTOP 100\n"));
      ASSERT_EQ(core.status, 0) << core.out;
      e_core = total_energy(core.out);
      // TESKARO's integrals against psi4's energy.
      EXPECT_NEAR(e_core, t.value("SCF Energy"), 1e-7);
      last_file = c.file;
    }
    d.put(c.file, t.text);
    const Result r = d.run("DOLVASK", guess_deck("GUESSG", c.file, c.axes));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string axes6 = c.axes;
    axes6.resize(6, ' ');
    EXPECT_NE(r.out.find(" GUESS INIZIALE DA CALCOLO GAUSSIAN, FCHK = " + std::string(c.file) + "   " + axes6 + "\n" +
                         (c.sp ? "" : " P(S=P) Contraction coefficients -- RAGGIUNTO EOF\n") + " SCF Energy " +
                         fmt("%20.10f", t.value("SCF Energy")) + "\n\n"),
              std::string::npos)
        << r.out;
    // Converged by the one-electron run's criterion in at most two
    // iterations, at its energy.
    const std::vector<double> e = iteration_energies(r.out), delta = iteration_deltas(r.out);
    ASSERT_GE(e.size(), 2u) << r.out;
    EXPECT_NEAR(e[0], e_core, 1e-9) << r.out;
    EXPECT_NEAR(e[1], e_core, 1e-9) << r.out;
    EXPECT_LT(std::min(delta[0], delta[1]), 1e-9) << r.out;
    EXPECT_NEAR(total_energy(r.out), e_core, 1e-9) << r.out;
  }
}

// A checkpoint as psi4 writes it has no "SCF Energy": the search's line
// stays in the listing, the file's "Total Energy" is not printed in its
// place, and the guess goes on to the converged energy of our own SCF.
TEST(FchkGuessRun, Psi4CheckpointAsWritten) {
  const std::string file = "nh3_631gss.fchk";
  const Text t = fixture(file);
  ASSERT_EQ(t.text.find("\nSCF Energy"), std::string::npos);
  // DIIS rises at the rounding level near convergence are no oscillation.
  const std::string options = SCF_OPTIONS + "EOSCISTOP 100\n";
  struct Case {
    const char* axes;
    std::array<int, 3> s;
  };
  for (const Case& c : {Case{"XYZ", {1, 2, 3}}, Case{"-ZX-Y", {-3, 1, -2}}}) {
    SCOPED_TRACE(c.axes);
    RunDir d;
    integrals(d, t, c.s);
    if (HasFatalFailure()) return;
    const Result core = d.run("DOLVASK", deck(options));
    ASSERT_EQ(core.status, 0) << core.out;
    const double e_core = total_energy(core.out);
    EXPECT_NEAR(e_core, t.value("Total Energy"), 1e-7);

    d.put(file, t.text);
    const Result r = d.run("DOLVASK", deck(options + "GUESSG " + file + " " + c.axes + "\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string axes6 = c.axes;
    axes6.resize(6, ' ');
    EXPECT_NE(r.out.find(" GUESS INIZIALE DA CALCOLO GAUSSIAN, FCHK = " + file + "   " + axes6 +
                         "\n P(S=P) Contraction coefficients -- RAGGIUNTO EOF\n SCF Energy -- RAGGIUNTO EOF\n\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find(" SCF Energy  "), std::string::npos) << r.out;
    // Converged by the own run's criterion in at most two iterations.
    const std::vector<double> e = iteration_energies(r.out);
    ASSERT_GE(e.size(), 1u) << r.out;
    EXPECT_LE(e.size(), 2u) << r.out;
    EXPECT_NEAR(total_energy(r.out), e_core, 1e-9) << r.out;
  }
}

// psi4 runs ammonia in Cs, and its 9-digit orbitals are of C3v symmetry
// only that far; DOLVASK's Fock build in C3v takes the density for totally
// symmetric.  The guess is made so: no iteration lies below the converged
// energy, and the first is that energy, with the occupations by the aufbau
// rule or by block.
TEST(FchkGuessRun, CheckpointOfALowerSymmetryInTheFullGroup) {
  const std::string file = "nh3_c3v_631gss.fchk";
  const Text t = fixture(file);
  const std::vector<double> xyz = t.values("Current cartesian coordinates");
  ASSERT_EQ(xyz.size(), 12u);
  RunDir d;
  const Result tes = d.run("TESKARO", "AMMONIA\n\nC3V\nN1 0 0 0\nPOPLE 6-31G*\nH1 " + fmt("%.15f", xyz[3]) + " 0 " +
                                          fmt("%.15f", xyz[5]) + "\nPOPLE 6-31G*\n\n");
  ASSERT_EQ(tes.status, 0) << tes.out;
  ASSERT_NE(tes.out.find(" NO. DI CENTRI ATOMICI............=    4\n"), std::string::npos) << tes.out;
  const Result core = d.run("DOLVASK", deck(SCF_OPTIONS + "EOSCISTOP 100\n"));
  ASSERT_EQ(core.status, 0) << core.out;
  const double e_core = total_energy(core.out);
  EXPECT_NEAR(e_core, t.value("Total Energy"), 1e-9);

  d.put(file, t.text);
  for (const char* occupations : {"5\n", "3\n0\n1\n1\n"}) {
    SCOPED_TRACE(occupations);
    const std::string cenota = std::string(occupations) == "5\n" ? "" : "CENOTA\n";
    const Result r = d.run("DOLVASK", "AMMONIA\nCONVERGENZA 1E-9\nDIIS\n" + cenota + "GUESSG " + file + " XYZ\n\n" +
                                          occupations);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<double> e = iteration_energies(r.out);
    ASSERT_GE(e.size(), 1u) << r.out;
    EXPECT_LE(e.size(), 2u) << r.out;
    for (double x : e) EXPECT_GE(x, e_core - 1e-10) << r.out;
    EXPECT_NEAR(e[0], e_core, 1e-9) << r.out;
    EXPECT_NEAR(total_energy(r.out), e_core, 1e-9) << r.out;
  }
}

// A file name is the file's, whole: one that spells a keyword is no
// keyword, and one longer than 50 characters is not cut.
TEST(FchkGuessRun, FileNamesAreKeptWhole) {
  const Text t = fixture("h2o_631gs.fchk");
  RunDir d;
  integrals(d, t, {1, 2, 3});
  if (HasFatalFailure()) return;
  for (const char* n : {"RESTART", "checkpoint_of_water_in_the_basis_6-31Gstar_cartesian.fchk"}) {
    const std::string name = n;
    SCOPED_TRACE(name);
    d.put(name, t.text);
    const Result r = d.run("DOLVASK", guess_deck("GUESSG", name, "XYZ"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" GUESS INIZIALE DA CALCOLO GAUSSIAN, FCHK = " + name + "   XYZ   \n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("RESTART: LEGGE"), std::string::npos);
    EXPECT_NEAR(total_energy(r.out), t.value("SCF Energy"), 1e-7);
  }
}

TEST(FchkGuessRun, Stops) {
  const Text t = fixture("h2o_631gs.fchk"), f = fixture("h2o_spdf.fchk");
  const std::string no_sp = " P(S=P) Contraction coefficients -- RAGGIUNTO EOF\n";
  const std::string escf = " SCF Energy       -76.0063913775\n\n";
  // The first s shell of the first hydrogen, and the same with one
  // primitive less or with its first exponent 2e-6 larger.
  const std::string deck = teskaro_deck(t, {1, 2, 3});
  const std::string h_s =
      "S 3\n1.8731137000e+01 3.3494599500e-02\n2.8253937000e+00 2.3472694700e-01\n6.4012170000e-01 8.1375731800e-01\n";
  ASSERT_NE(deck.find(h_s), std::string::npos);
  auto changed = [&](const std::string& by) {
    std::string e = deck;
    e.replace(e.find(h_s), h_s.size(), by);
    return e;
  };
  const std::string fewer = changed("S 2\n1.8731137000e+01 3.3494599500e-02\n2.8253937000e+00 2.3472694700e-01\n");
  const std::string moved = changed(
      "S 3\n1.8731139000e+01 3.3494599500e-02\n2.8253937000e+00 2.3472694700e-01\n6.4012170000e-01 8.1375731800e-01\n");
  // fchk function 16 is that shell: 15 functions on the oxygen before it.
  const std::vector<double> xyz = t.values("Current cartesian coordinates");
  std::string unmatched = rt::ld("CORRISPONDENZA NON TROVATA PER CONTRATTA GAUSSIAN", 16);
  const double prims[3][2] = {{18.731137, 3.34945995e-02}, {2.8253937, 2.34726947e-01}, {0.6401217, 8.13757318e-01}};
  for (const auto& p : prims) unmatched += rt::ff("(3X,5E15.8)", xyz[3], xyz[4], xyz[5], p[0], p[1]);

  struct Case {
    const char* what;
    std::string teskaro;  // empty: the psi4 basis
    std::string fchk;
    std::string axes;
    std::string tail;
  };
  const Case cases[] = {
      {"missing file", "", "", "XYZ", " ERRORE APERTURA FILE\n nofile.fchk\n"},
      {"pure d", "", replace_line(t.text, "Pure/Cartesian d", "Pure/Cartesian d shells I 0"), "XYZ",
       " CAMBIA OPZIONE GAUSSIAN 5D IN 6D\n"},
      {"pure f", "", replace_line(f.text, "Pure/Cartesian f", "Pure/Cartesian f shells I 0"), "XYZ",
       " CAMBIA OPZIONE GAUSSIAN 7F IN 10F\n"},
      {"other basis", "", f.text, "XYZ", no_sp + " SCF Energy       -76.0082279987\nNumber of Alpha Orbital Energies   35 <>    19\n"},
      {"fewer primitives", fewer, t.text, "XYZ",
       no_sp + escf +
           "NUMERO PRIMITIVE GAUSSIAN     36\nNUMERO PRIMITIVE KARVO        35\n"
           "NUMERO CONTRATTE GAUSSIAN     19\nNUMERO CONTRATTE KARVO        19\n"
           " IL GUESS INIZIALE NON PUO' ESSERE DETERMINATO\n"},
      {"another exponent", moved, t.text, "XYZ", no_sp + escf + unmatched},
      {"no permutation", "", t.text, "XY", no_sp + escf + " PERMUTAZIONE XY     NON PERMESSA\n"},
      {"a letter twice", "", t.text, "XXZ", no_sp + escf + " PERMUTAZIONE XXZ    NON PERMESSA\n"},
  };
  for (const Case& c : cases)
    for (const char* keyword : {"GUESSG", "GAUMOS"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + keyword);
      RunDir d;
      const Result ti = d.run("TESKARO", c.teskaro.empty() ? deck : c.teskaro);
      ASSERT_EQ(ti.status, 0) << ti.out;
      const std::string name = c.fchk.empty() ? "nofile.fchk" : "water.fchk";
      if (!c.fchk.empty()) d.put(name, c.fchk);
      const Result r = d.run("DOLVASK", guess_deck(keyword, name, c.axes));
      EXPECT_EQ(r.status, 1);
      const std::string end = c.tail + LATIN;
      ASSERT_GE(r.out.size(), end.size()) << r.out;
      EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end) << r.out;
      EXPECT_EQ(r.out.find("C A L C O L O"), std::string::npos);
      // A checkpoint that fails its checks leaves no MO file behind.
      EXPECT_FALSE(d.exists("fort.11"));
    }
}

// The guess takes its arrays from the free part of the real work area.
TEST(FchkGuessRun, RealAreaTooSmall) {
  const Text t = fixture("h2o_spdf.fchk");
  RunDir d;
  integrals(d, t, {1, 2, 3});
  if (HasFatalFailure()) return;
  d.put("water.fchk", t.text);
  const std::string in = guess_deck("GUESSG", "water.fchk", "XYZ");
  // 5K words hold the SCF's regions of 35 functions but not the guess's.
  const Result small = d.run("DOLVASK", in, "-memr 5");
  EXPECT_EQ(small.status, 1);
  const std::size_t gulp = small.out.find(" Gulp! Memoria esaurita");
  ASSERT_NE(gulp, std::string::npos) << small.out;
  EXPECT_EQ(small.out.substr(small.out.find('\n', gulp) + 1), LATIN);
  const Result enough = d.run("DOLVASK", in, "-memr 6");
  EXPECT_EQ(enough.status, 0) << enough.out;
}

}  // namespace
}  // namespace karvo::dolvask
