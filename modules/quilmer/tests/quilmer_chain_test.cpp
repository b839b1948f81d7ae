// QUILMER at the end of the module chain: the tensors against psi4 and
// against a dense solution of the same equations, in point groups and in
// C1, the identities among the listed tensors, the first-order files as the
// analysis loader reads them, and the closed-shell atom.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/data/vespilo.h"
#include "modules/quilmer/tests/chain.h"
#include "modules/quilmer/tests/dense.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace quilmer_test {
namespace {

const double C2 = 18778.86241824411;

// Water and ammonia in bohr, as in tests/data/chf_psi4.py.
const std::string kWaterC2v = "O1 0 0 0.22\nPOPLE 6-31G\nH1 0 1.43 -0.88\nPOPLE 6-31G\n";
const std::string kWaterC1 = kWaterC2v + "H2 0 -1.43 -0.88\nPOPLE 6-31G\n";
// The group's vertical plane is xz.
const std::string kAmmoniaC3v = "N1 0 0 0.22\nPOPLE 6-31G\nH1 1.77 0 -0.52\nPOPLE 6-31G\n";
std::string ammonia_c1() {
  std::ostringstream s;
  s.precision(15);
  s << kAmmoniaC3v;
  for (int k = 1; k <= 2; ++k)
    s << "H" << k + 1 << " " << 1.77 * std::cos(2 * M_PI * k / 3) << " " << 1.77 * std::sin(2 * M_PI * k / 3)
      << " -0.52\nPOPLE 6-31G\n";
  return s.str();
}

struct Psi4Ref {
  double escf = 0.0;
  Tensor chi{}, pp{}, pl{};
  std::vector<Tensor> sigma;  // paramagnetic shielding of each centre, in input order
};

std::map<std::string, Psi4Ref> psi4_reference() {
  std::map<std::string, Psi4Ref> refs;
  std::ifstream in(KARVO_TEST_DATA "/chf_psi4.txt");
  std::string word, name;
  while (in >> word) {
    if (word == "molecule") {
      in >> name >> word >> refs[name].escf;
      continue;
    }
    if (word == "sigma") {
      std::size_t k = 0;
      in >> k;
      refs[name].sigma.resize(std::max(refs[name].sigma.size(), k));
      for (double& v : refs[name].sigma[k - 1]) in >> v;
      continue;
    }
    Tensor& t = word == "chi" ? refs[name].chi : word == "pp" ? refs[name].pp : refs[name].pl;
    for (double& v : t) in >> v;
  }
  return refs;
}

const char* const kChi = "SUSCETTIVITA' PARAMAGNETICA (P.P.M. - A.U.) -> ";
const char* const kSigma = "SCHERMO PARAMAGNETICO (P.P.M.) -> ";
const char* const kPL = "REGOLA DI SOMMA (H(P),R(L)) -> ";
const char* const kLP = "REGOLA DI SOMMA (H(L),R(P)) -> ";
const char* const kPP = "REGOLA DI SOMMA (H(P),R(P)) -> ";

// Every tensor the listing prints, by title and label.
std::vector<std::pair<std::string, std::string>> all_titles(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> t;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    t.push_back({line.substr(1, arrow + 3), line.substr(arrow + 4)});
  }
  return t;
}

TEST(QuilmerReference, AgreesWithPsi4InThePointGroupAndInC1) {
  const auto refs = psi4_reference();
  ASSERT_EQ(refs.size(), 2u);
  struct Case {
    const char* molecule;
    const char* group;
    std::string centres;
    int nocc;
  };
  const Case cases[] = {{"water", "C2V", kWaterC2v, 5},
                        {"water", "C1", kWaterC1, 5},
                        {"ammonia", "C3V", kAmmoniaC3v, 5},
                        {"ammonia", "C1", ammonia_c1(), 5}};
  const std::map<std::string, std::vector<std::string>> fields = {{"water", {"OP20O1", "OP20H1", "OP20H2"}},
                                                                  {"ammonia", {"OP20N1", "OP20H1", "OP20H2", "OP20H3"}}};
  std::map<std::string, std::string> listing;  // molecule -> point-group listing
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.molecule) + " " + c.group);
    Dir d;
    Chain ch;
    ASSERT_TRUE(chain(d, ch, teskaro_deck("", c.group, c.centres), c.nocc));
    const Psi4Ref& ref = refs.at(c.molecule);
    EXPECT_NEAR(ch.escf, ref.escf, 1e-7);
    const std::string& out = ch.quilmer.out;
    expect_tensor_near(must_tensor(out, kChi), ref.chi, 1e-6, "chi");
    expect_tensor_near(must_tensor(out, kPP), ref.pp, 1e-6, "(P,P)");
    // psi4's angular-momentum matrices carry the opposite sign to ours.
    Tensor pl = must_tensor(out, kPL);
    for (double& v : pl) v = -v;
    expect_tensor_near(pl, ref.pl, 1e-6, "(P,L)");
    // The shieldings against psi4's grid quadrature of (r_k x grad)/r_k^3.
    const std::vector<std::string>& centre = fields.at(c.molecule);
    ASSERT_EQ(ref.sigma.size(), centre.size());
    for (std::size_t k = 0; k < centre.size(); ++k)
      expect_tensor_near(must_tensor(out, kSigma, centre[k]), ref.sigma[k], 1e-6, "sigma " + centre[k]);

    if (std::string(c.group) != "C1") {
      listing[c.molecule] = out;
      continue;
    }
    // Every tensor of the point-group run, the fields at the centres that
    // both inputs name included, equals the C1 one.
    const std::string& sym = listing.at(c.molecule);
    int compared = 0;
    for (const auto& [title, label] : all_titles(sym)) {
      Tensor a{}, b{};
      if (!tensor(sym, title, label, a)) continue;
      ASSERT_TRUE(tensor(out, title, label, b)) << title << label;
      expect_tensor_near(a, b, 2e-6, title + label);
      ++compared;
    }
    EXPECT_GE(compared, 14);
  }
}

// Components generated from their representative: by a permutation of the
// axes (Td: x -> y -> z) and by a rotation about z (D6h against D2h, where
// every component is solved).  Tensors at the origin and the fields at the
// centres that both inputs place alike.
TEST(QuilmerSymmetry, GeneratedComponentsEqualSolvedOnes) {
  const std::string ch4 = "C1 0 0 0\nPOPLE 6-31G\nH1 1.19 1.19 1.19\nPOPLE 6-31G\n";
  const std::string ch4_c1 = ch4 +
                             "H2 -1.19 -1.19 1.19\nPOPLE 6-31G\nH3 1.19 -1.19 -1.19\nPOPLE 6-31G\n"
                             "H4 -1.19 1.19 -1.19\nPOPLE 6-31G\n";
  const double cx = 2.629553713107572, hx = 4.670457780772809;
  std::ostringstream bz6, bz2;
  bz6.precision(15);
  bz2.precision(15);
  bz6 << "C1 " << cx << " 0 0\nPOPLE STO-3G\nH1 " << hx << " 0 0\nPOPLE STO-3G\n";
  bz2 << "C1 " << cx << " 0 0\nPOPLE STO-3G\nC2 " << cx / 2 << " " << cx * std::sqrt(0.75) << " 0\nPOPLE STO-3G\n"
      << "H1 " << hx << " 0 0\nPOPLE STO-3G\nH2 " << hx / 2 << " " << hx * std::sqrt(0.75) << " 0\nPOPLE STO-3G\n";
  struct Case {
    const char* name;
    std::string group, centres, reference_group, reference;
    int nocc;
    std::vector<std::string> fields;  // field labels compared
  };
  const Case cases[] = {{"methane", "TD", ch4, "C1", ch4_c1, 5, {"OP20C1", "OP20H1", "OP20H2", "OP20H3", "OP20H4"}},
                        {"benzene", "D6H", bz6.str(), "D2H", bz2.str(), 21, {"OP20C1", "OP20H1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d, r;
    Chain a, b;
    ASSERT_TRUE(chain(d, a, teskaro_deck("", c.group, c.centres), c.nocc));
    ASSERT_TRUE(chain(r, b, teskaro_deck("", c.reference_group, c.reference), c.nocc));
    EXPECT_NEAR(a.escf, b.escf, 1e-8);
    EXPECT_FALSE(contains(a.quilmer.out, "OP19ORIGIN(Y)"));
    EXPECT_TRUE(contains(b.quilmer.out, "OP19ORIGIN(Y)"));
    int compared = 0;
    for (const auto& [title, label] : all_titles(a.quilmer.out)) {
      const std::string l = label.substr(0, label.find_last_not_of(' ') + 1);
      if (l.compare(0, 4, "OP20") == 0 || l.compare(0, 4, "OP28") == 0)
        if (std::find(c.fields.begin(), c.fields.end(), l.substr(0, 4) == "OP28" ? "OP20" + l.substr(4) : l) ==
            c.fields.end())
          continue;
      Tensor x{}, y{};
      if (!tensor(a.quilmer.out, title, label, x)) continue;
      ASSERT_TRUE(tensor(b.quilmer.out, title, label, y)) << title << label;
      expect_tensor_near(x, y, 2e-6, title + label);
      ++compared;
    }
    EXPECT_GE(compared, 13);
  }
}

// Two-electron records dealt out over three files are read in rotation.
TEST(QuilmerSymmetry, IntegralFilesSplitOverUnitsGiveTheSameTensors) {
  const std::string water = "O1 0 0 0.22\nPOPLE 6-31G*\nH1 0 1.43 -0.88\nPOPLE 6-31G*\nH2 0 -1.43 -0.88\nPOPLE 6-31G*\n";
  Dir one, three;
  Chain a, b;
  ASSERT_TRUE(chain(one, a, teskaro_deck("", "C1", water), 5));
  ASSERT_TRUE(chain(three, b, teskaro_deck("BIFILES 3", "C1", water), 5, "CONVERGENZA 1.0E-9 ITMAX 200 BIFILES 3",
                    "BIFILES 3"));
  for (const char* f : {"fort.61", "fort.62", "fort.63"}) EXPECT_TRUE(three.exists(f)) << f;
  const std::size_t w = a.teskaro.out.find(" SCRITTI IN ");
  ASSERT_NE(w, std::string::npos);
  EXPECT_GE(std::stoi(a.teskaro.out.substr(w + 12, 10)), 4) << "records enough for a full rotation";
  EXPECT_TRUE(contains(b.quilmer.out, " NO. FILES INTEGRALI BIELETTRONICI =  3\n"));
  int compared = 0;
  for (const auto& [title, label] : all_titles(a.quilmer.out)) {
    Tensor x{}, y{};
    if (!tensor(a.quilmer.out, title, label, x)) continue;
    ASSERT_TRUE(tensor(b.quilmer.out, title, label, y)) << title << label;
    expect_tensor_near(x, y, 1e-7, title + label);
    ++compared;
  }
  EXPECT_GE(compared, 14);
}

// The dense solution over the tests' own integrals, the basis and orbitals
// taken from the files of the run.
TEST(QuilmerReference, AgreesWithADenseSolutionOverIndependentIntegrals) {
  struct Case {
    const char* name;
    const char* group;
    std::string centres;
  };
  const Case cases[] = {{"water C1", "C1", kWaterC1}, {"ammonia C3v", "C3V", kAmmoniaC3v}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir d;
    Chain ch;
    ASSERT_TRUE(chain(d, ch, teskaro_deck("", c.group, c.centres), 5));
    const Dense dn = load_dense(d.path().string());
    const md::Vec3 origin{0, 0, 0};
    std::vector<std::vector<double>> L, P, P1L, P1P, P1L0;
    for (int j = 0; j < 3; ++j) {
      L.push_back(angular(dn, j, origin));
      P.push_back(linear(dn, j));
    }
    for (int j = 0; j < 3; ++j) {
      P1L.push_back(response(dn, L[std::size_t(j)], 1.0));
      P1P.push_back(response(dn, P[std::size_t(j)], 1.0));
      P1L0.push_back(response(dn, L[std::size_t(j)], 0.0));
    }
    auto make = [&](const std::vector<std::vector<double>>& O, const std::vector<std::vector<double>>& D, double f) {
      Tensor t;
      for (int u = 0; u < 3; ++u)
        for (int j = 0; j < 3; ++j) t[std::size_t(3 * u + j)] = f * contract(O[std::size_t(u)], D[std::size_t(j)]);
      return t;
    };
    const std::string& out = ch.quilmer.out;
    expect_tensor_near(must_tensor(out, kChi), make(L, P1L, 1e6 / (-2 * C2)), 1e-6, "chi");
    expect_tensor_near(must_tensor(out, kPL), make(P, P1L, -2.0), 1e-6, "(P,L)");
    expect_tensor_near(must_tensor(out, kLP), make(L, P1P, -2.0), 1e-6, "(L,P)");
    expect_tensor_near(must_tensor(out, kPP), make(P, P1P, -2.0), 1e-6, "(P,P)");
    int fields = 0;
    for (const Nucleus& nu : dn.nuclei) {
      std::vector<std::vector<double>> B;
      for (int u = 0; u < 3; ++u) B.push_back(field(dn, u, nu.at));
      std::string label = "OP20" + nu.name;
      Tensor t{};
      ASSERT_TRUE(tensor(out, kSigma, label, t)) << label;
      expect_tensor_near(t, make(B, P1L, 1e6 / (-C2)), 1e-6, "sigma " + nu.name);
      ++fields;
    }
    EXPECT_EQ(fields, int(dn.nuclei.size()));

    // Without exchange: the uncoupled solution, already at the first
    // iteration, which meets the criterion at once.
    const RunResult r = d.run("QUILMER", quilmer_deck("CONVERGENZA 1.0E-9 HFEXCHANGE 0"));
    ASSERT_EQ(r.status, 0) << r.out;
    const Tensor unc = make(L, P1L0, 1e6 / (-2 * C2));
    expect_tensor_near(must_tensor(r.out, kChi), unc, 1e-6, "uncoupled chi");
    const std::size_t p = r.out.find("OP19ORIGIN(X)");
    ASSERT_NE(p, std::string::npos);
    std::istringstream it(r.out.substr(r.out.find("DELTA\n", p) + 6));
    int iteration = 0;
    double e2 = 0.0;
    it >> iteration >> e2;
    EXPECT_EQ(iteration, 1);
    EXPECT_NEAR(e2, contract(L[0], P1L0[0]), 1e-8);
    EXPECT_TRUE(contains(r.out.substr(p, 600), "DENSITA' A CONVERGENZA"));
    EXPECT_FALSE(contains(r.out.substr(p, 600), "\n   2 "));
  }
}

TEST(QuilmerIdentities, DiamagneticTermsAndSumRulesAgreeAmongThemselves) {
  Dir d;
  Chain ch;
  ASSERT_TRUE(chain(d, ch, teskaro_deck("", "C2V", kWaterC2v), 5));
  const std::string& out = ch.quilmer.out;
  const Tensor rxl = must_tensor(out, "CHI-DIA (H(RXL),R(P)) (P.P.M. - A.U.) -> ");
  const Tensor rl = must_tensor(out, "CHI-DIA (H(RL),R(P)) (P.P.M. - A.U.) -> ");
  const Tensor g = must_tensor(out, "CHI-DIA (H(G),R(P)) (P.P.M. - A.U.) -> ");
  EXPECT_NEAR(average(rxl), average(rl), 1e-6 * std::abs(average(rxl)));
  EXPECT_LT(average(rxl), -1.0);  // diamagnetic
  // At the origin (0, 0, 0) G is the RXL operator.
  expect_tensor_near(g, rxl, 1e-7, "G against RXL");
  const Tensor lp = must_tensor(out, kLP), pl = must_tensor(out, kPL);
  Tensor plt;
  for (int u = 0; u < 3; ++u)
    for (int j = 0; j < 3; ++j) plt[std::size_t(3 * u + j)] = pl[std::size_t(3 * j + u)];
  expect_tensor_near(lp, plt, 1e-6, "(L,P) against the transpose of (P,L)");
}

// Moving the molecule by -d moves the gauge origin to d: L becomes L - d x P,
// so the paramagnetic tensors of the moved molecule follow from the sum
// rules of the first run (the responses are linear in the operator).  This
// ties the factors and signs of the susceptibility and shielding tables to
// those of the sum rules.
TEST(QuilmerIdentities, MovingTheOriginShiftsTheParamagneticTermsByTheSumRules) {
  const double d[3] = {0.0, 1.43, -0.88};  // H1: the new origin
  const std::string moved =
      "O1 0 -1.43 1.10\nPOPLE 6-31G\nH1 0 0 0\nPOPLE 6-31G\nH2 0 -2.86 0\nPOPLE 6-31G\n";
  Dir da, db;
  Chain a, b;
  ASSERT_TRUE(chain(da, a, teskaro_deck("", "C1", kWaterC1), 5));
  ASSERT_TRUE(chain(db, b, teskaro_deck("", "C1", moved), 5));
  auto eps = [](int i, int j, int k) { return double((i - j) * (j - k) * (k - i) / 2); };
  const Tensor lp = must_tensor(a.quilmer.out, kLP), pl = must_tensor(a.quilmer.out, kPL),
               pp = must_tensor(a.quilmer.out, kPP), chi = must_tensor(a.quilmer.out, kChi);
  expect_tensor_near(must_tensor(b.quilmer.out, kPP), pp, 1e-7, "(P,P) does not depend on the origin");
  Tensor chi_moved{};
  for (int u = 0; u < 3; ++u)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int c = 0; c < 3; ++c)
        for (int m = 0; m < 3; ++m) {
          s += 0.5 * d[c] * (eps(j, c, m) * lp[std::size_t(3 * u + m)] + eps(u, c, m) * pl[std::size_t(3 * m + j)]);
          for (int c2 = 0; c2 < 3; ++c2)
            for (int n = 0; n < 3; ++n)
              s -= 0.5 * eps(u, c, n) * eps(j, c2, m) * d[c] * d[c2] * pp[std::size_t(3 * n + m)];
        }
      chi_moved[std::size_t(3 * u + j)] = chi[std::size_t(3 * u + j)] - 1e6 / (2.0 * C2) * s;
    }
  expect_tensor_near(must_tensor(b.quilmer.out, kChi), chi_moved, 1e-7, "chi about H1");
  for (const char* field : {"OP20O1", "OP20H1", "OP20H2"}) {
    SCOPED_TRACE(field);
    const Tensor sigma = must_tensor(a.quilmer.out, kSigma, field);
    const Tensor rule = must_tensor(a.quilmer.out, "REGOLA DI SOMMA (H(L/R**3),R(P)) -> ", field);
    Tensor sigma_moved{};
    for (int u = 0; u < 3; ++u)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int c = 0; c < 3; ++c)
          for (int m = 0; m < 3; ++m) s += eps(j, c, m) * d[c] * rule[std::size_t(3 * u + m)];
        sigma_moved[std::size_t(3 * u + j)] = sigma[std::size_t(3 * u + j)] - 1e6 / (2.0 * C2) * s;
      }
    expect_tensor_near(must_tensor(b.quilmer.out, kSigma, field), sigma_moved, 1e-7, "sigma about H1");
  }

  // The same gauge origin through a named angular momentum about H1: the
  // tensors of the moved molecule, and the operator's origin in the headers
  // of fort.23.
  ASSERT_EQ(da.run("PORMELD", kPormeldDeck.substr(0, kPormeldDeck.size() - 1) +
                                  "MOMENTO-ANGOLARE SALVA GAUGE1 0 1.43 -0.88\n\n")
                .status,
            0);
  const RunResult c = da.run("QUILMER", quilmer_deck("CONVERGENZA 1.0E-9 ITMAX 200 NOGAUGE",
                                                     "OP19GAUGE1 OP24ORIGIN OP25ORIGIN OP26ORIGIN OP27ORIGIN OP20H1"));
  ASSERT_EQ(c.status, 0) << c.out;
  expect_tensor_near(must_tensor(c.out, kChi, "OP19GAUGE1"), must_tensor(b.quilmer.out, kChi), 1e-7, "chi");
  expect_tensor_near(must_tensor(c.out, kSigma, "OP20H1"), must_tensor(b.quilmer.out, kSigma, "OP20H1"), 1e-7,
                     "sigma");
  rt::UnitFile u = rt::UnitFile::open(23, da.file("fort.23"), rt::OpenStatus::Old);
  for (int comp = 0; comp < 3; ++comp) {
    rt::RecordReader r = u.read();
    EXPECT_EQ(r.chars(10), "**ANCORA**");
    EXPECT_EQ(r.r8(), 0.0);
    for (double x : d) EXPECT_NEAR(r.r8(), x, 1e-12) << comp;
    u.skip(2 * 13 + 5);
  }
}

// Ammonia in C1 (15 functions, 5 occupied): the layout takes 810 real words
// (EPS 15, P1 120, WA WB WC 3 x 120, C0 225, C1 75, V8 15) and fits a
// 1024-word area; the sum rules need an NBASIS^2 matrix more.
TEST(QuilmerMemory, SumRulesNeedASquareMatrixBeyondTheLayout) {
  Dir d;
  Chain ch;
  ASSERT_TRUE(prepare(d, ch, teskaro_deck("", "C1", ammonia_c1()), 5));
  const RunResult r = d.run("QUILMER", quilmer_deck("CONVERGENZA 1.0E-7"), "-memr 1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "SUSCETTIVITA' PARAMAGNETICA")) << r.out;
  EXPECT_TRUE(contains(r.out, "OP21ORIGIN(Z)")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n\n SUSCET REQUESTED     1036 REAL*8  AVAILABLE     1024\n" + kLatin)) << r.out;
  EXPECT_FALSE(contains(r.out, "REGOLA DI SOMMA (H(P),R(P))"));
  // Without the linear momentum there is no such check.
  const RunResult no = d.run("QUILMER", quilmer_deck("CONVERGENZA 1.0E-7 NOGAUGE"), "-memr 1");
  EXPECT_EQ(no.status, 0) << no.out;
}

// The velocity-form sum rule grows toward the electron count with the basis.
TEST(QuilmerIdentities, ThomasReicheKuhnSumRuleGrowsWithTheBasis) {
  double previous = 0.0;
  for (const char* basis : {"STO-3G", "6-31G", "6-31G*"}) {
    SCOPED_TRACE(basis);
    const std::string b = basis;
    const std::string centres = "O1 0 0 0.22\nPOPLE " + b + "\nH1 0 1.43 -0.88\nPOPLE " + b + "\n";
    Dir d;
    Chain ch;
    ASSERT_TRUE(chain(d, ch, teskaro_deck("", "C2V", centres), 5, "CONVERGENZA 1.0E-7 ITMAX 200"));
    const double trk = average(must_tensor(ch.quilmer.out, kPP));
    EXPECT_GT(trk, previous);
    EXPECT_LT(trk, 10.0);
    previous = trk;
  }
}

TEST(QuilmerAtom, ClosedShellAtomAtTheOriginHasNoParamagnetism) {
  Dir d;
  Chain ch;
  // The fluoride ion: filled p shells with virtual p functions beside them.
  ASSERT_TRUE(chain(d, ch, teskaro_deck("", "D2H", "F1 0 0 0\nPOPLE 6-31G\n"), 5));
  const std::string& out = ch.quilmer.out;
  for (const Tensor& t : {must_tensor(out, kChi), must_tensor(out, kSigma, "OP20F1")})
    for (double v : t) EXPECT_NEAR(v, 0.0, 1e-9);
  // The field is felt through the linear momentum all the same.
  EXPECT_GT(average(must_tensor(out, kPP)), 1.0);
}

// Records of the first-order files, read back with the runtime.
std::vector<std::string> heads(const std::string& path, int& records) {
  rt::UnitFile u = rt::UnitFile::open(23, path, rt::OpenStatus::Old);
  std::vector<std::string> h;
  records = 0;
  rt::RecordReader r;
  while (u.try_read(r)) {
    ++records;
    if (r.remaining() >= 10) {
      const std::string s = r.chars(10);
      if (s == "**ANCORA**" || s == "**ULTIMO**") h.push_back(s);
    }
  }
  return h;
}

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(QuilmerFiles, FirstOrderFilesLoadAndCarryTheCurrentDensity) {
  namespace data = karvo::data;
  Dir d;
  Chain ch;
  ASSERT_TRUE(chain(d, ch, teskaro_deck("", "C2V", kWaterC2v), 5));
  const int n = 13, nocc = 5;
  for (const char* f : {"fort.23", "fort.28"}) {
    int records = 0;
    const auto h = heads(d.file(f), records);
    EXPECT_EQ(records, 3 * (nocc + 2 * n + 1) + 1) << f;
    EXPECT_EQ(h, (std::vector<std::string>{"**ANCORA**", "**ANCORA**", "**ANCORA**", "**ULTIMO**"})) << f;
  }
  EXPECT_FALSE(d.exists("fort.27"));
  EXPECT_FALSE(d.exists("fort.31"));

  CurrentDir here(d.path());
  const double points[][3] = {{0.3, 0.2, 0.5}, {0.0, 1.0, -0.5}, {-0.7, 0.4, 0.1}};
  std::vector<std::array<double, 18>> routes[2];
  for (int dm = 0; dm < 2; ++dm) {
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
    data::VESPILO.switches.VERBOSE = true;
    data::VESPILO.switches.USE_DM = dm == 1;
    ::testing::internal::CaptureStdout();
    int code = -1;
    try {
      data::carica();
    } catch (const karvo::rt::Stop& s) {
      code = s.code();
    }
    const std::string listing = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, -1) << listing;
    EXPECT_TRUE(data::VESPILO.avail.L_PT);
    EXPECT_TRUE(data::VESPILO.avail.P_PT);
    EXPECT_TRUE(contains(listing, dm ? "# I-ord dens mat D^(L+1)T are in" : "# I-ord coefficients C^(L+1)T are in"))
        << listing;
    EXPECT_TRUE(contains(listing, dm ? "# I-ord dens mat D^(P+1)T are in" : "# I-ord coefficients C^(P+1)T are in"))
        << listing;
    for (const auto& p : points) {
      std::array<double, 18> t{};
      double co[3] = {0.0, 0.0, 0.0};
      karvo::current::CDTDR(p[0], p[1], p[2], t.data(), t.data() + 9, karvo::current::METH_CSGT, co, false);
      routes[dm].push_back(t);
    }
  }
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  // The coefficient and the density records describe the same response.
  for (std::size_t k = 0; k < routes[0].size(); ++k) {
    double scale = 0.0;
    for (double v : routes[0][k]) scale = std::max(scale, std::abs(v));
    EXPECT_GT(scale, 1e-3);
    for (int e = 0; e < 18; ++e) EXPECT_NEAR(routes[0][k][std::size_t(e)], routes[1][k][std::size_t(e)], 1e-9 * scale);
  }
}

}  // namespace
}  // namespace quilmer_test

namespace quilmer_test {
namespace {

// The bundled example through its script: the three tables, and the totals
// as the sums of their parts.
TEST(QuilmerExamples, WaterChainScriptPrintsEnergyMagnetizabilityAndShieldings) {
  Dir d;
  const std::string cmd = "KARVO_BIN='" KARVO_BIN_DIR "' TMPDIR='" + d.path().string() + "' bash '" KARVO_TEST_DATA
                          "/../../../../examples/run-chain.sh' water > '" + d.file("out.txt") + "' 2>&1";
  const int st = std::system(cmd.c_str());
  std::ifstream in(d.file("out.txt"));
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string out = ss.str();
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
  EXPECT_TRUE(contains(out, "\nSCF energy ")) << out;
  auto row = [&](const std::string& what) {
    std::array<double, 5> v{};
    const std::size_t p = out.find("  " + what + " ");
    EXPECT_NE(p, std::string::npos) << what;
    if (p == std::string::npos) return v;
    std::istringstream r(out.substr(p + 2 + what.size()));
    for (double& x : v) r >> x;
    return v;
  };
  const auto para = row("paramagnetic"), dia = row("diamagnetic"), total = row("total, common origin");
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(total[std::size_t(k)], para[std::size_t(k)] + dia[std::size_t(k)], 2e-4);
  EXPECT_LT(total[3], 0.0);  // water is diamagnetic
  for (const char* centre : {"\n  O1 ", "\n  H1 ", "\n  H2 "}) EXPECT_TRUE(contains(out, centre)) << out;
  // Nothing is left behind in the temporary directory.
  int left = 0;
  for (const auto& e : fs::directory_iterator(d.path())) left += e.path().filename() != "out.txt";
  EXPECT_EQ(left, 0);
}

}  // namespace
}  // namespace quilmer_test
