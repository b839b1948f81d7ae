// VINDRAL after the whole chain on the water example: TESKARO, DOLVASK
// (CONVERGENZA 1E-9), PORMELD (the example's deck and the dipole), NORVATH
// (EPSINT 0) and LIMBROS's full RPA spectrum (no threshold, nothing
// frozen), in C2v and in C1.  Its polarizability is checked against
// BRENTAX's response on the same wavefunction and against nwchem's HF
// frequency-dependent polarizability stored in data/reference/alpha_0.1.
#include "modules/brentax/tests/brentax_runs.h"
#include "modules/limbros/tests/limbros_test_util.h"
#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

namespace lt = limbros_test;

const std::string kAlpha = "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  R,R";

// The example's PORMELD deck with the dipole saved, before its closing
// empty line.
std::string pormeld_deck() {
  std::string d = karvo::test::read_text(lt::examples() / "water/pormeld.in");
  EXPECT_GE(d.size(), 2u);
  EXPECT_EQ(d.substr(d.size() - 2), "\n\n");
  d.pop_back();
  return d + "MOMENTO-DI-DIPOLO SALVA\n\n";
}

struct ChainRun {
  Table alpha0, alpha1, s2, brentax;
  int states = 0;  // excitations of fort.30, over every representation
};

// mol: "water" (the C2v example deck) or "water_c1" (LIMBROS's C1 deck of
// the same geometry).
ChainRun chain(const std::string& mol, int nirrep) {
  ChainRun r;
  Dir d;
  const std::vector<std::pair<std::string, std::string>> steps{
      {"TESKARO", lt::teskaro_deck(mol)},
      {"DOLVASK", karvo::test::read_text(lt::examples() / "water/dolvask.in")},
      {"PORMELD", pormeld_deck()},
      {"NORVATH", lt::norvath_deck("EPSINT 0")},
      {"LIMBROS", lt::deck("RPA")},
  };
  for (const auto& [prog, in] : steps) {
    const ProgramRun p = d.run_program(prog, in);
    EXPECT_EQ(p.status, 0) << mol << " " << prog << "\n" << p.out;
    if (p.status != 0) return r;
  }
  EXPECT_TRUE(contains(karvo::test::read_text(lt::examples() / "water/dolvask.in"), "CONVERGENZA 1.0E-9 "));
  const lt::Excitations e = lt::read_fort30(d.file("fort.30"), nirrep, 70);
  for (const auto& rep : e.rep) r.states += int(rep.size());

  const ProgramRun v = d.vindral("ACQUA\nALPHA R,R 0 0.1\nRS-S(-2) R,R\n\n");
  EXPECT_EQ(v.status, 0) << mol << "\n" << v.out;
  r.alpha0 = tensor(v.out, kAlpha, 0);
  r.alpha1 = tensor(v.out, kAlpha, 1);
  r.s2 = tensor(v.out, "REGOLA DI SOMMA  :  S(-2)  -  R,R");
  EXPECT_TRUE(contains(v.out, kAlpha + "              FREQ=0.000000E+00")) << v.out;
  EXPECT_TRUE(contains(v.out, kAlpha + "              FREQ=0.100000E+00")) << v.out;

  const ProgramRun b = d.run_program("BRENTAX", brentax_test::brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200"));
  EXPECT_EQ(b.status, 0) << mol << "\n" << b.out;
  r.brentax = brentax_test::alpha(b.out);
  EXPECT_EQ(r.brentax.size(), 4u) << b.out;
  if (!r.brentax.empty()) r.brentax.pop_back();  // the average
  return r;
}

// nwchem's tensor: the X, Y and Z rows of alpha.txt.
Table nwchem_alpha() {
  std::ifstream in(fs::path(KARVO_TEST_DATA) / "reference/alpha_0.1/alpha.txt");
  Table t;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string label;
    double x, y, z;
    row >> label >> x >> y >> z;
    EXPECT_EQ(label, std::string(1, char('X' + t.size()))) << line;
    t.push_back({x, y, z});
  }
  EXPECT_TRUE(contains(karvo::test::read_text(fs::path(KARVO_TEST_DATA) / "reference/alpha_0.1/water_alpha.out"),
                       "Frequency  =       0.1000000 / au"));
  return t;
}

TEST(VindralLimbrosChain, PolarizabilityAgreesWithTheResponseRoutesInBothGroups) {
  const ChainRun c2v = chain("water", 4), c1 = chain("water_c1", 1);
  const Table nw = nwchem_alpha();
  ASSERT_EQ(nw.size(), 3u);
  for (const auto& [name, r] : {std::pair<std::string, const ChainRun*>{"C2v", &c2v}, {"C1", &c1}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r->states, 70);  // 5 occupied x 14 virtual: the whole spectrum
    expect_near(r->alpha0, r->brentax, 1e-6, name + ": ALPHA R,R at 0 against BRENTAX");
    EXPECT_EQ(r->s2, r->alpha0) << name << ": S(-2) R,R against ALPHA R,R at 0";
    expect_near(r->alpha1, nw, 1e-5, name + ": ALPHA R,R at 0.1 against nwchem");
    // the tensor is not a copy of the static one
    EXPECT_GT(largest(r->alpha1) - largest(r->alpha0), 0.1);
  }
  expect_near(c1.alpha0, c2v.alpha0, 1e-7, "C1 against C2v at 0");
  expect_near(c1.alpha1, c2v.alpha1, 1e-7, "C1 against C2v at 0.1");
}

}  // namespace
}  // namespace vindral_test
