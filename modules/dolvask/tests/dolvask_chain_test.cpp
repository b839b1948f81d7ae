// DOLVASK on the files of TESKARO: energies of molecules with d functions
// and with symmetry against psi4 (tests/data/psi4_refs.txt, made by
// psi4_refs.py with the same geometries), the same molecule in C1 and in
// its group, and the files it leaves read by the analysis loader.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "analysis/data/density.h"
#include "analysis/data/vespilo.h"
#include "modules/dolvask/tests/dolvask_test_util.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace dolvask_test {
namespace {

std::map<std::string, double> psi4_refs() {
  std::map<std::string, double> refs;
  std::ifstream in(KARVO_TEST_DATA "/psi4_refs.txt");
  std::string name, basis;
  double e;
  while (in >> name >> basis >> e) refs[name] = e;
  return refs;
}

// A TESKARO deck: title, options, the group, the centres with their basis.
std::string deck(const std::string& group, const std::string& centres, const std::string& options = "") {
  return "PROVA\n" + options + "\n" + group + "\n" + centres + "\n";
}

// TESKARO, then DOLVASK at a tight convergence; the total energy.
double chain(Dir& d, const std::string& teskaro_deck, int nocc, std::string* listing = nullptr,
             const std::string& options = "") {
  const RunResult t = d.run_program("TESKARO", teskaro_deck);
  EXPECT_EQ(t.status, 0) << t.out;
  const RunResult r =
      d.run("TITOLO\nCONVERGENZA 1E-9 EOSCISTOP 1000 ITMAX 200 DIIS " + options + "\n\n" + std::to_string(nocc) + "\n");
  EXPECT_EQ(r.status, 0) << r.out;
  if (listing) *listing = r.out;
  return total_energy(r.out);
}

const std::string kSto = "POPLE STO-3G\n";

struct ChainCase {
  const char* name;
  const char* ref;
  std::string group, centres;
  int nocc;
};

std::string nh3_c1() {
  const double c = std::cos(2 * M_PI / 3), s = std::sin(2 * M_PI / 3);
  auto h = [](const char* n, double x, double y) {
    return std::string(n) + " " + rt::fmt_f(x, 22, 16) + " " + rt::fmt_f(y, 22, 16) + " -0.52\nPOPLE 6-31G\n";
  };
  return "N1 0 0 0.2\nPOPLE 6-31G*\n" + h("H1", 1.77, 0.0) + h("H2", 1.77 * c, 1.77 * s) + h("H3", 1.77 * c, -1.77 * s);
}

TEST(DolvaskChain, EnergiesAgainstPsi4) {
  const std::map<std::string, double> refs = psi4_refs();
  ASSERT_EQ(refs.size(), 6u) << "psi4_refs.txt";
  const std::string h2o_c2v = "O1 0 0 -0.143225816552\n{O}H1 0 1.638036840407 1.136548822547\n{H}";
  auto basis = [](std::string s, const std::string& o, const std::string& h) {
    s.replace(s.find("{O}"), 3, o);
    s.replace(s.find("{H}"), 3, h);
    return s;
  };
  const double a = 1.183771681898;
  auto hs = [&](const char* n, int sx, int sy) {
    return std::string(n) + " " + rt::fmt_f(sx * a, 16, 12) + " " + rt::fmt_f(sy * a, 16, 12) + " " +
           rt::fmt_f(sx * sy * a, 16, 12) + "\n" + kSto;
  };
  const ChainCase cases[] = {
      {"H2 STO-3G D2h", "h2_sto3g", "D2H", "H1 0 0 0.7\n" + kSto, 1},
      {"H2O STO-3G C1", "h2o_sto3g", "C1",
       "O1 0 -0.143225816552 0\n" + kSto + "H1 1.638036840407 1.136548822547 0\n" + kSto +
           "H2 -1.638036840407 1.136548822547 0\n" + kSto,
       5},
      {"H2O STO-3G C2v", "h2o_sto3g", "C2V", basis(h2o_c2v, kSto, kSto), 5},
      {"CH4 STO-3G Td", "ch4_sto3g", "TD", "C1 0 0 0\n" + kSto + hs("H1", 1, 1), 5},
      {"CH4 STO-3G C1", "ch4_sto3g", "C1",
       "C1 0 0 0\n" + kSto + hs("H1", 1, 1) + hs("H2", -1, -1) + hs("H3", -1, 1) + hs("H4", 1, -1), 5},
      {"H2O 6-31G* C2v", "h2o_631gs", "C2V", basis(h2o_c2v, "POPLE 6-31G*\n", "POPLE 6-31G\n"), 5},
      {"N2 6-31G* D2h", "n2_631gs", "D2H", "N1 0 0 1.035\nPOPLE 6-31G*\n", 7},
      {"NH3 6-31G* C3v", "nh3_631gs", "C3V", "N1 0 0 0.2\nPOPLE 6-31G*\nH1 1.77 0 -0.52\nPOPLE 6-31G\n", 5},
      {"NH3 6-31G* C1", "nh3_631gs", "C1", nh3_c1(), 5},
  };
  std::map<std::string, std::vector<double>> by_molecule;
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    const double e = chain(d, deck(c.group, c.centres), c.nocc);
    EXPECT_NEAR(e, refs.at(c.ref), 1e-7);
    by_molecule[c.ref].push_back(e);
  }
  // The integrals dealt out over three files by TESKARO.
  {
    Dir d;
    const std::string nh3 = "N1 0 0 0.2\nPOPLE 6-31G*\nH1 1.77 0 -0.52\nPOPLE 6-31G\n";
    by_molecule["nh3_631gs"].push_back(chain(d, deck("C3V", nh3, "BIFILES 3\n"), 5, nullptr, "BIFILES 3"));
    EXPECT_TRUE(d.exists("fort.63") && !d.exists("fort.4"));
  }
  // C1 and the point group: one energy, far closer than the reference.
  for (const auto& [name, e] : by_molecule)
    for (double x : e) EXPECT_NEAR(x, e.front(), 1e-9) << name;
}

// ---------------------------------------------------------------------------
// The analysis loader on the files left by the chain

class LoadedHere {
 public:
  explicit LoadedHere(const Dir& d, bool use_dm) : old_(fs::current_path()) {
    fs::current_path(d.path());
    namespace data = karvo::data;
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
    data::VESPILO.switches.USE_DM = use_dm;
    try {
      data::carica();
      loaded_ = true;
    } catch (const karvo::rt::Stop&) {
    }
  }
  ~LoadedHere() {
    karvo::data::SCARICA();
    karvo::data::VESPILO = karvo::data::Vespilo{};
    fs::current_path(old_);
  }
  bool loaded() const { return loaded_; }

 private:
  fs::path old_;
  bool loaded_ = false;
};

// H2 in STO-3G: no exponent so steep that a 0.2 bohr grid misses it, so the
// trapezoidal sum is exact to far below the test's tolerance.
TEST(DolvaskChain, AnalysisLoaderReadsTheFilesOnBothRoutes) {
  Dir d;
  chain(d, deck("D2H", "H1 0 0 0.7\n" + kSto), 1);
  for (bool dm : {false, true}) {
    SCOPED_TRACE(dm ? "density matrix" : "orbitals");
    ::testing::internal::CaptureStdout();
    LoadedHere l(d, dm);
    const std::string said = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(l.loaded()) << said;
    const auto& n = karvo::data::VESPILO.counts;
    EXPECT_EQ(n.NMOTOT, 2);
    EXPECT_EQ(n.NOCC, 1);
    const double h = 0.2;
    double sum = 0.0, r[1];
    for (double x = -7.0; x <= 7.0 + 1e-9; x += h)
      for (double y = -7.0; y <= 7.0 + 1e-9; y += h)
        for (double z = -7.7; z <= 7.7 + 1e-9; z += h)
          sum += dm ? karvo::data::RODRDM(x, y, z, r, 0) : karvo::data::RODRMO(x, y, z, r, 0);
    EXPECT_NEAR(sum * h * h * h, 2.0, 1e-6);
  }
}

// Degenerate sub-blocks, combinations of functions and d functions: both
// routes give one density.
TEST(DolvaskChain, LoaderRoutesAgreeForAmmonia) {
  Dir d;
  chain(d, deck("C3V", "N1 0 0 0.2\nPOPLE 6-31G*\nH1 1.77 0 -0.52\nPOPLE 6-31G\n"), 5);
  const double pts[][3] = {{0.1, 0.2, 0.3}, {1.5, -0.4, -0.5}, {-0.8, 1.2, 0.9}, {0.0, 0.0, 0.2}};
  double mo[4], dmv[4];
  {
    ::testing::internal::CaptureStdout();
    LoadedHere l(d, false);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(l.loaded());
    EXPECT_EQ(karvo::data::VESPILO.counts.NMOTOT, 21);
    EXPECT_EQ(karvo::data::VESPILO.counts.NOCC, 5);
    double r[1];
    for (int k = 0; k < 4; ++k) mo[k] = karvo::data::RODRMO(pts[k][0], pts[k][1], pts[k][2], r, 0);
  }
  {
    ::testing::internal::CaptureStdout();
    LoadedHere l(d, true);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(l.loaded());
    double r[1];
    for (int k = 0; k < 4; ++k) dmv[k] = karvo::data::RODRDM(pts[k][0], pts[k][1], pts[k][2], r, 0);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_GT(mo[k], 0.0);
    EXPECT_NEAR(dmv[k], mo[k], 1e-9 * mo[k]) << k;
  }
}

}  // namespace
}  // namespace dolvask_test
