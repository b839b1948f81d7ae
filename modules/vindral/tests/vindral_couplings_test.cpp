// VINDRAL on a triplet fort.30: the selection lines and their messages, the
// couplings of a model molecule against sums formed here, and the chain
// (TESKARO, DOLVASK at CONVERGENZA 1E-9, PORMELD with the per-atom
// operators, NORVATH EPSINT 0, LIMBROS TRIPLETTO RPA) for HF and water
// against nwchem's isotropic Fermi-contact and spin-dipolar terms stored in
// data/reference/spinspin.txt.
#include <limits>

#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

const double kPi = 4.0 * std::atan(1.0);
// The literal is 8/3, so kW is 8 pi / 3 = 8.37758. It enters once for each contact operator in a
// product: squared in kFcFactor, to the first power in the cross term, and not at all in the
// spin-dipolar factor.
const double kW = 2.6666666666666665 * kPi;
// Evaluated from left to right this is 6.036e-39 / 9.573e-61 = 6.305e21, times -3.850e-21, or
// about -24.275. The g factors of the two nuclei are multiplied in where it is used.
const double kFcFactor = (kW * 9.2740154e-21) * (kW * 9.2740154e-21) / 9.573448214377546e-61 * (-3.850008240736098e-21);

// The model with the four per-atom operators of the couplings and a
// triplet fort.30.
Model coupling_model(std::vector<karvo::brentax::testing::Atom> atoms) {
  // The orbitals and excitations of the general model are kept; its operators are dropped so that
  // the operator file holds just the ones the couplings need, four labels for each atom.
  Model m = make_model(7);
  m.atoms = std::move(atoms);
  m.ops.clear();
  Lcg g(11);
  for (const auto& a : m.atoms)
    for (const auto& [pre, nc, sym] : std::vector<std::tuple<std::string, int, bool>>{
             {"OP18", 1, true}, {"OP04", 6, true}, {"OP29", 3, false}, {"OP20", 3, false}}) {
      // The label is the prefix and the atom name filled with blanks to ten characters, such as
      // "OP04H1    ". The same sym flag goes to the operator and to random_matrix below, so the
      // declared symmetry agrees with the stored matrices.
      Operator o{atom_label(pre, a.name), {}, sym};
      for (int c = 0; c < nc; ++c) o.comp.push_back(random_matrix(g, m.nb, sym));
      m.ops.push_back(o);
    }
  return m;
}

struct ModelRun {
  ProgramRun p;
  std::map<std::string, std::string> files;
};

// Runs VINDRAL on m in a directory of its own. TRIPLETTO is put in front as the title, so `lines`
// starts at the first selection line and has to bring its own closing empty line when the test
// wants one.
ModelRun run_model(const Model& m, const std::string& lines) {
  Dir d;
  write_model(m, d.path());
  write_fort30(d.file("fort.30"), m.rpa, 1);
  ModelRun r{d.vindral("TRIPLETTO\n" + lines), {}};
  r.files = d.files();
  return r;
}

// The value on the first line with a number after the title, or the AV
// line's value.
double after(const std::string& out, const std::string& title, bool av) {
  const std::size_t p = out.find(title);
  // NaN fails both EXPECT_NEAR and EXPECT_EQ, so a missing title cannot pass for a coupling of
  // zero.
  if (p == std::string::npos) return std::nan("");
  std::istringstream in(out.substr(p));
  std::string line;
  // Drops the rest of the title line, so that the search starts on the line below it.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string first;
    row >> first;
    // With av set, just an AV line is accepted. Otherwise the first SCA. line, or the first line
    // whose leading word starts with a digit or a minus sign, gives the value, whichever comes
    // earlier. The scan is not bounded by the next title, so title and av must suit the kind of
    // block being read.
    if (av) {
      if (first == "AV") {
        double v;
        row >> v;
        return v;
      }
    } else if (first == "SCA.") {
      double v;
      row >> v;
      return v;
    } else if (!first.empty() && (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-')) {
      return std::stod(first);
    }
  }
  return std::nan("");
}

// The echo of an input line is filled with blanks to 78 columns: "JSD H1-H1" has 9 characters and
// gets 69 blanks. s must not be longer than 78, because the subtraction is unsigned and would
// wrap.
std::string padded78(const std::string& s) { return s + std::string(78 - s.size(), ' '); }

TEST(VindralCouplings, EveryInputMessageStopsWithItsLine) {
  const Model m = coupling_model({{"H1", 0.1, -0.2, 0.7, 1.0}, {"LI2", -0.3, 0.2, -0.6, 3.0}});
  // Some cases differ from a valid line by one detail. HHHHH and LI222 have five characters, one
  // over the limit; H is the beginning of H1 and is still unknown, so names are matched whole; and
  // after TERMS 5 the pair is still required.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"JFC", "MANCA COPPIA DI ATOMI"},
      {"TERMS 5 JFC", "MANCA COPPIA DI ATOMI"},
      {"JSD H1-H1", "STESSO ATOMO"},
      {"JFC HHHHH-LI2", "LUN. NOME ATOMO > 4"},
      {"JFC H1-LI222", "LUN. NOME ATOMO > 4"},
      {"JSDFC H1LI2", "MANCA - DI SEPARAZIONE"},
      {"JFC -LI2", "MANCA UN ATOMO"},
      {"EPVSO H1-", "MANCA UN ATOMO"},
      {"JFC H1-C3", "ATOMO SCONOSCIUTO"},
      {"JFC H-LI2", "ATOMO SCONOSCIUTO"},
  };
  for (const auto& [line, msg] : cases) {
    const ModelRun r = run_model(m, line + "\n\n");
    EXPECT_EQ(r.p.status, 1) << line << "\n" << r.p.out;
    // The echoed line and its message have to be adjacent. The echo is the whole input line, with
    // the TERMS count included where there is one.
    EXPECT_TRUE(contains(r.p.out, "\n NELLA LINEA:\n " + padded78(line) + "\n " + msg + "\n")) << line << "\n" << r.p.out;
    // CONTATTO belongs to the title of the JFC block, so its absence shows that the run stopped
    // before printing a contact term.
    EXPECT_FALSE(contains(r.p.out, "CONTATTO")) << line;
  }
  // A word that is no keyword stops, also after a TERMS count.
  for (const std::string line : {"JFX H1-LI2", "TERMS 5 JFX H1-LI2"}) {
    const ModelRun r = run_model(m, line + "\n\n");
    EXPECT_EQ(r.p.status, 1) << line << "\n" << r.p.out;
    EXPECT_TRUE(contains(r.p.out, "JFX")) << r.p.out;
    EXPECT_FALSE(contains(r.p.out, "CONTATTO")) << line;
  }
}

TEST(VindralCouplings, SelectionDefaultsClearingAndTerms) {
  const Model m = coupling_model({{"H1", 0.1, -0.2, 0.7, 1.0}, {"LI2", -0.3, 0.2, -0.6, 3.0}});
  // The default selection for two atoms. JFC, JSD and JSDFC take the pair of different atoms once,
  // the later atom first; EPVSO takes the ordered pairs with equal atoms included, 2 x 2 = 4. That
  // makes 3 + 4 = 7 lines.
  const std::string all = " JFC   (LI2   -H1    )\n JSD   (LI2   -H1    )\n JSDFC (LI2   -H1    )\n"
                          " EPVSO (H1    -H1    )\n EPVSO (H1    -LI2   )\n EPVSO (LI2   -H1    )\n"
                          " EPVSO (LI2   -LI2   )\n";
  {  // an empty first line, and the end of the input without one
    for (const std::string in : {"\n", ""}) {
      const ModelRun r = run_model(m, in);
      EXPECT_EQ(r.p.status, 0) << r.p.out;
      EXPECT_TRUE(contains(r.p.out, all)) << r.p.out;
      EXPECT_TRUE(contains(r.p.out, "ACC. PARITY-VIOLATON/SPIN-ORBITA (   TOTALE    )  AU        \n")) << r.p.out;
      EXPECT_TRUE(contains(r.p.out, "JSDFC : TERMINE INCROCIATO SD-FC ( LI2  - H1   )  HZ        \n")) << r.p.out;
    }
  }
  {  // TERMS first keeps the defaults and lists the JFC terms
    const ModelRun r = run_model(m, "TERMS 5 JFC LI2-H1\n\n");
    EXPECT_EQ(r.p.status, 0) << r.p.out;
    EXPECT_TRUE(contains(r.p.out, all)) << r.p.out;
    const std::size_t p = r.p.out.find("JFC   :  CONTATTO");
    ASSERT_NE(p, std::string::npos);
    // The first " 0 J  " of the whole listing must stand at the start of the line right under the
    // JFC title. This checks both that the table of terms is there and that nothing earlier
    // printed one.
    EXPECT_EQ(r.p.out.find(" 0 J  "), r.p.out.find("\n", p) + 1) << r.p.out;
  }
  {  // a keyword first clears them: the named pairs only, no total
    // JFC H1-LI2 is listed as LI2-H1 because the order does not matter for that coupling. For
    // EPVSO the two orders are different couplings, so the pair stays as it was typed.
    const ModelRun r = run_model(m, "JFC H1-LI2\nEPVSO LI2-H1\n\n");
    EXPECT_EQ(r.p.status, 0) << r.p.out;
    EXPECT_TRUE(contains(r.p.out, "\n JFC   (LI2   -H1    )\n EPVSO (LI2   -H1    )\n")) << r.p.out;
    EXPECT_FALSE(contains(r.p.out, "JSD   :")) << r.p.out;
    EXPECT_FALSE(contains(r.p.out, "TOTALE")) << r.p.out;
    EXPECT_TRUE(contains(r.p.out, "ACC. PARITY-VIOLATON/SPIN-ORBITA ( LI2  - H1   )  AU")) << r.p.out;
  }
  {  // a missing operator is reported and the run goes on
    Model n = m;
    // JSD needs OP04 of both atoms and so cannot be formed for this pair, while JFC uses OP18 and
    // must still be printed after it. The label is compared with its four trailing blanks.
    n.ops.erase(std::remove_if(n.ops.begin(), n.ops.end(), [](const Operator& o) { return o.label == "OP04H1    "; }),
                n.ops.end());
    const ModelRun r = run_model(n, "JSD LI2-H1\nJFC LI2-H1\n\n");
    EXPECT_EQ(r.p.status, 0) << r.p.out;
    EXPECT_TRUE(contains(r.p.out, "\n JSD   (LI2   -H1    ) NON CALCOLABILE\n")) << r.p.out;
    EXPECT_TRUE(contains(r.p.out, "JFC   :  CONTATTO")) << r.p.out;
  }
}

// JFC, the JSD average and the PV-SO trace against the model's own sums.
TEST(VindralCouplings, ModelTermsAreTheSumsOverStatesWithTheirFactors) {
  // Q2 carries a charge of 3 but a symbol outside the tables, so one run covers both the pairs
  // with known nuclei and the fallback.
  const Model m = coupling_model({{"H1", 0.1, -0.2, 0.7, 1.0}, {"Q2", -0.3, 0.2, -0.6, 3.0}, {"C3", 0.4, 0.1, 0.2, 6.0}});
  const ModelRun r = run_model(m, "\n");
  ASSERT_EQ(r.p.status, 0) << r.p.out;
  // Q has no g factor: its pairs print the message and zero.
  EXPECT_TRUE(contains(r.p.out, " RMUSUI: OCHO!! NUCLEO NON TROVATO -->")) << r.p.out;
  // Exact equality is meant: the missing g factor must give a true zero, and a missing block would
  // give NaN and fail here.
  EXPECT_EQ(after(r.p.out, "JFC   :  CONTATTO  DI  FERMI     ( Q2   - H1   )", false), 0.0);
  // The moments are indexed as [component][excitation], with the excitations in the order of
  // m.rpa.w; the sums below rely on both.
  const auto mom = [&](const std::string& pre, const std::string& n) { return moments(m, *m.op(atom_label(pre, n))); };
  const std::vector<double>& w = m.rpa.w;
  // These g factors have to agree with those in the program to better than the relative tolerance
  // of 1e-6, since they scale the expected values directly.
  const double gh = 5.5856912, gc = 1.404822;
  {
    // Each contact operator has a single component, so the sum over states is a 1 x 1 table and
    // t[0][0] is the whole coupling.
    const auto t = sos(mom("OP18", "C3"), mom("OP18", "H1"), w, 1, kFcFactor * gh * gc, 0.0);
    const double got = after(r.p.out, "JFC   :  CONTATTO  DI  FERMI     ( C3   - H1   )", false);
    EXPECT_NEAR(got, t[0][0], 1e-6 * std::fabs(t[0][0])) << r.p.out;
  }
  {
    // Maps a row and column to one of six stored components, so a symmetric tensor can be used as
    // a full 3 x 3 one: IX[0][2] and IX[2][0] are both 4, the XZ component.
    static const int IX[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
    const auto a = mom("OP04", "C3"), b = mom("OP04", "H1");
    // components XX, YY, ZZ, XY, XZ, YZ of the field gradient
    const double f = -0.3458827411616519 * gh * gc;
    Table t(3, std::vector<double>(3, 0.0));
    // For each state the two gradient tensors are multiplied as matrices, with k summed over, and
    // the product is weighted by 2 f / w. The result need not be symmetric in i and j for one
    // state, so all nine elements are formed.
    for (std::size_t n = 0; n < w.size(); ++n)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int k = 0; k < 3; ++k)
            t[std::size_t(i)][std::size_t(j)] += f * 2.0 * a[std::size_t(IX[i][k])][n] * b[std::size_t(IX[k][j])][n] / w[n];
    const std::string title = "JSD   :  TERMINE SPIN-DIPOLARE   ( C3   - H1   )";
    expect_near(tensor(r.p.out, title), t, 1e-6, "JSD C3-H1");
    const double want = (t[0][0] + t[1][1] + t[2][2]) / 3.0;
    // AV is the trace divided by 3. It is read from its own line, so this checks the printed
    // average separately from the tensor above.
    EXPECT_NEAR(after(r.p.out, title, true), want, 1e-6 * std::fabs(want)) << r.p.out;
    // the cross term: FC of one atom times the gradient of the other
    const auto fa = mom("OP18", "C3"), fb = mom("OP18", "H1");
    // The cross factor has kW once because one of the two operators is a contact one. Without g
    // factors it is about -2.8977, which is the geometric mean of the contact and dipolar factors:
    // sqrt(24.275 x 0.34588) = 2.8977, with their common sign.
    const double fx = kW * 8.600736163943714e-41 / 9.573448214377546e-61 * (-3.850008240736098e-21) * gh * gc;
    Table x(3, std::vector<double>(3, 0.0));
    // The contact moment is a scalar, so there is no sum over k and element (i, j) takes its
    // gradient component directly. Both assignments, contact on b with gradient on a and the
    // reverse, have to be added.
    for (std::size_t n = 0; n < w.size(); ++n)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          x[std::size_t(i)][std::size_t(j)] +=
              fx * 2.0 * (fb[0][n] * a[std::size_t(IX[i][j])][n] + fa[0][n] * b[std::size_t(IX[i][j])][n]) / w[n];
    expect_near(tensor(r.p.out, "JSDFC : TERMINE INCROCIATO SD-FC ( C3   - H1   )"), x, 1e-6, "JSDFC C3-H1");
  }
  // PV on a, SO on b, weighted by the weak charge of a: N - 0.0724 Z, N = 0
  // for hydrogen and for a symbol outside the table, 6 for carbon.
  for (const auto& [a, b, qw, zb] : std::vector<std::tuple<std::string, std::string, double, double>>{
           {"H1", "C3", -0.0724, 6.0}, {"Q2", "H1", -0.0724 * 3.0, 1.0}, {"C3", "Q2", 6.0 - 0.0724 * 6.0, 3.0}}) {
    // The pair is ordered: a supplies OP29 and the weak charge, b supplies OP20 and the nuclear
    // charge zb. For C3 with Q2 the weight is (6 - 0.4344) x 3 = 16.6968. No g factor enters, so
    // the Q2 pairs are not zero here.
    const auto t = sos(mom("OP29", a), mom("OP20", b), w, 1, qw * 5.732e-17 * zb / 150230.89934595287, 0.0);
    // The expected value is the plain trace, not a third of it as in the JSD average.
    const double want = t[0][0] + t[1][1] + t[2][2];
    const std::string title = "ACC. PARITY-VIOLATON/SPIN-ORBITA ( " + a + std::string(4 - a.size(), ' ') + " - " + b +
                              std::string(4 - b.size(), ' ') + " )  AU";
    EXPECT_NEAR(after(r.p.out, title, false), want, 1e-6 * std::fabs(want)) << title << "\n" << r.p.out;
  }
}

TEST(VindralCouplings, TheCouplingLayoutIsCheckedAgainstTheFirstArea) {
  // 341 words hold the driver's layout (128 words here) but not the
  // coupling slots (230 more).
  const Model m = coupling_model({{"H1", 0.1, -0.2, 0.7, 1.0}, {"LI2", -0.3, 0.2, -0.6, 3.0}});
  Dir d;
  write_model(m, d.path());
  write_fort30(d.file("fort.30"), m.rpa, 1);
  const ProgramRun r = d.vindral("TRIPLETTO\n\n", "-memr 1");
  EXPECT_EQ(r.status, 1) << r.out;
  // The selection is listed before the memory check, so it must appear even though the run then
  // stops without a coupling.
  EXPECT_TRUE(contains(r.out, " JFC   (LI2   -H1    )\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n RICHIESTE  ")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n DISPONIBILI     341 PAROLE DI MEMORIA REALI.\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "CONTATTO")) << r.out;
}

TEST(VindralCouplings, ANonFiniteCouplingStops) {
  Model m = coupling_model({{"H1", 0.1, -0.2, 0.7, 1.0}, {"LI2", -0.3, 0.2, -0.6, 3.0}});
  for (Operator& o : m.ops)
    if (o.label == "OP18H1    ") o.comp[0][0] = std::numeric_limits<double>::infinity();
  // JFC is requested alone so that the infinite contact element is met there, and the message has
  // to name that coupling.
  const ModelRun r = run_model(m, "JFC LI2-H1\n\n");
  EXPECT_EQ(r.p.status, 1) << r.p.out;
  EXPECT_TRUE(contains(r.p.out, " VALORE NON FINITO: JFC")) << r.p.out;
}

TEST(VindralCouplings, OneAtomPrintsTheSummaryAndCloses) {
  const Model m = coupling_model({{"H1", 0.1, -0.2, 0.7, 1.0}});
  // With two atoms a pair of equal names is an error. With one atom there is no pair to form, and
  // the same kind of line must neither raise a message nor keep the run from closing normally.
  const ModelRun r = run_model(m, "JFC H1-H1\n\n");
  EXPECT_EQ(r.p.status, 0) << r.p.out;
  EXPECT_TRUE(contains(r.p.out, "NO. CENTRI ATOMICI")) << r.p.out;
  EXPECT_TRUE(contains(r.p.out, "CONCLUSIONE NORMALE DI VINDRAL")) << r.p.out;
  EXPECT_FALSE(contains(r.p.out, "NELLA LINEA")) << r.p.out;
  EXPECT_FALSE(contains(r.p.out, "CONTATTO")) << r.p.out;
}

// ---------------------------------------------------------------------------
// The chain.

const std::string kPormeld =
    "PROPRIETA\n\nDENSITA'-DI-CARICA-PUNTUALE SALVA TUTTI\nGRADIENTE-DI-CAMPO-ELETTRICO SALVA TUTTI\n"
    "PV SALVA TUTTI\nCAMPO-MAGNETICO SALVA TUTTI\n\n";

// Returns the whole file with its bytes unchanged. A file that cannot be opened gives an empty
// string rather than an error.
std::string text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Deck {
  std::string teskaro, dolvask;
};

Deck hf() {
  const fs::path d = fs::path(KARVO_TEST_DATA) / "reference" / "decks";
  return {text(d / "hf_c1.teskaro.in"), text(d / "hf_c1.dolvask.in")};
}
// nwchem's water geometry in bohr, 6-31G* on O and 6-31G on H.
Deck water() {
  return {"ACQUA\n\nC1\nO1 0 0 0.221664858460\nPOPLE 6-31G*\nH1 0 1.430900518552 -0.886659433841\nPOPLE 6-31G\n"
          "H2 0 -1.430900518552 -0.886659433841\nPOPLE 6-31G\n",
          "SCF\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n5\n"};
}

// The chain's files, made once per molecule and copied into `into`.
bool chain_into(const std::string& name, const Deck& deck, const Dir& into) {
  // The cache lives as long as the test process and is looked up by name alone, so one name must
  // stand for one deck in every test that uses it.
  static std::map<std::string, std::unique_ptr<Dir>> made;
  // A new name starts with a null pointer, which is replaced after the last program has succeeded.
  // A chain that failed is therefore run again by the next caller instead of leaving half a set of
  // files.
  auto& dir = made[name];
  if (!dir) {
    // The trailing blank ends the number, so a longer exponent would not match. EXPECT is used
    // because ASSERT cannot return from a function with a bool result.
    EXPECT_TRUE(contains(deck.dolvask, "CONVERGENZA 1.0E-9 "));
    auto d = std::make_unique<Dir>();
    for (const auto& [prog, input] : std::vector<std::pair<std::string, std::string>>{
             {"TESKARO", deck.teskaro}, {"DOLVASK", deck.dolvask}, {"PORMELD", kPormeld},
             {"NORVATH", "NORVATH\nEPSINT 0\n\n"}, {"LIMBROS", "LIMBROS\nTRIPLETTO RPA\n\n"}}) {
      // The programs share one directory and run in the listed order, each finding the files left
      // by those before it.
      const ProgramRun r = d->run_program(prog, input);
      if (r.status != 0) {
        ADD_FAILURE() << name << " " << prog << "\n" << r.out;
        return false;
      }
    }
    dir = std::move(d);
  }
  // The test gets copies, so a VINDRAL run that writes to its files leaves the cached set as the
  // chain made it.
  for (const auto& e : fs::directory_iterator(dir->path())) {
    const std::string f = e.path().filename().string();
    if (f.rfind("fort.", 0) == 0) fs::copy_file(e.path(), into.path() / f, fs::copy_options::overwrite_existing);
  }
  return true;
}

struct Ref {
  double fc, sd;
};
// nwchem's isotropic FC and SD by molecule and unordered pair.
std::map<std::string, Ref> nwchem() {
  // Blank lines, lines starting with # and the NUCLEI heading are skipped. The two names are put
  // in string order for the key, so H1 and F1 of HF are found under "HF F1-H1" whichever comes
  // first. An unreadable file gives an empty map, which the caller's size check catches.
  std::ifstream in(fs::path(KARVO_TEST_DATA) / "reference/spinspin.txt");
  std::map<std::string, Ref> m;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("NUCLEI", 0) == 0) continue;
    std::istringstream row(line);
    std::string mol, a, b;
    Ref r{};
    row >> mol >> a >> b >> r.fc >> r.sd;
    m[mol + " " + std::min(a, b) + "-" + std::max(a, b)] = r;
  }
  return m;
}

TEST(VindralCouplingsChain, ContactAndSpinDipolarTermsAreNwchemsForHfAndWater) {
  const auto ref = nwchem();
  ASSERT_EQ(ref.size(), 4u);
  struct Pair {
    std::string mol, a, b;  // a the higher-numbered atom
  };
  for (const auto& [mol, deck, pairs] : std::vector<std::tuple<std::string, Deck, std::vector<Pair>>>{
           {"HF", hf(), {{"HF", "H1", "F1"}}},
           {"H2O", water(), {{"H2O", "H1", "O1"}, {"H2O", "H2", "O1"}, {"H2O", "H2", "H1"}}}}) {
    Dir d;
    ASSERT_TRUE(chain_into(mol, deck, d));
    const ProgramRun r = d.vindral(mol + "\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const Pair& p : pairs) {
      const Ref& want = ref.at(mol + " " + std::min(p.a, p.b) + "-" + std::max(p.a, p.b));
      // Names are filled to four characters as in the listing, giving "( H1   - O1   )". A name
      // longer than four would make the unsigned blank count wrap.
      const std::string ab = "( " + p.a + std::string(4 - p.a.size(), ' ') + " - " + p.b + std::string(4 - p.b.size(), ' ') + " )";
      const double fc = after(r.out, "JFC   :  CONTATTO  DI  FERMI     " + ab, false);
      const double sd = after(r.out, "JSD   :  TERMINE SPIN-DIPOLARE   " + ab, true);
      SCOPED_TRACE(mol + " " + ab);
      // g_e = 2 here, 2.0023 in nwchem: (2 / 2.0023)^2 = 0.99770.
      EXPECT_NEAR(fc / want.fc, 1.0, 5e-3) << fc << " " << want.fc;
      // The isotropic part is the AV line, a third of the trace. The different g_e accounts for
      // about 2.3e-3 of the 5e-3 allowed, here as for the contact term.
      EXPECT_NEAR(sd / want.sd, 1.0, 5e-3) << sd << " " << want.sd;
    }
    // the cross term is traceless
    const Table x = tensor(r.out, "JSDFC : TERMINE INCROCIATO SD-FC");
    ASSERT_EQ(x.size(), 3u);
    // The limit scales with the largest element. As the comparison is strict, a tensor of zeros
    // fails too.
    EXPECT_LT(std::fabs(x[0][0] + x[1][1] + x[2][2]), 1e-6 * largest(x)) << r.out;
  }
}

TEST(VindralCouplingsThreads, ListingIsTheSameForOneAndFourThreads) {
  std::string out[2];
  std::map<std::string, std::string> files[2];
  for (int k = 0; k < 2; ++k) {
    Dir d;
    ASSERT_TRUE(chain_into("H2O", water(), d));
    // The third argument is shell text placed before the command; it sets the thread count for
    // this run alone. TERMS comes first on the line, so the default couplings are kept along with
    // the JSD request.
    const ProgramRun r = d.vindral("ACQUA\nTERMS 3 JSD O1-H1\n\n", "", "export OMP_NUM_THREADS=" + std::to_string(k == 0 ? 1 : 4) + "; ");
    ASSERT_EQ(r.status, 0) << r.out;
    out[k] = without_time(r.out);
    files[k] = d.files();
  }
  // The total is printed for the default selection, so this shows that the compared listings hold
  // the full set of couplings.
  EXPECT_TRUE(contains(out[0], "TOTALE"));
  EXPECT_EQ(out[0], out[1]);
  EXPECT_TRUE(files[0] == files[1]);
}

// The product loop on the threads: the work threshold at zero.
TEST(VindralCouplingsThreads, ThreadedRoadGivesTheSameListingAsOneThread) {
  std::string out[2];
  std::map<std::string, std::string> files[2];
  for (int k = 0; k < 2; ++k) {
    Dir d;
    ASSERT_TRUE(chain_into("H2O", water(), d));
    // Both runs set the threshold to zero, so the thread count is the one difference between them.
    // Water is small, and the threshold keeps its size from deciding which road is taken.
    const ProgramRun r = d.vindral("ACQUA\nTERMS 3 JSD O1-H1\n\n", "",
                                   "export KARVO_VINDRAL_PARALLEL_WORK=0 OMP_NUM_THREADS=" + std::to_string(k == 0 ? 1 : 4) + "; ");
    ASSERT_EQ(r.status, 0) << r.out;
    out[k] = without_time(r.out);
    files[k] = d.files();
  }
  EXPECT_TRUE(contains(out[0], "TOTALE"));
  EXPECT_EQ(out[0], out[1]);
  EXPECT_TRUE(files[0] == files[1]);
}

}  // namespace
}  // namespace vindral_test

namespace vindral_test {
namespace {

// The " SCA." traces of a listing, in order (the pairs, then the total).
std::vector<double> traces(const std::string& out) {
  // The five characters of " SCA." are cut off and std::stod skips the blanks before the number.
  std::vector<double> v;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(" SCA.", 0) == 0) v.push_back(std::stod(line.substr(5)));
  return v;
}

TEST(VindralCouplingsChain, ParityViolationTraceOfH2O2ChangesSignInTheMirror) {
  const fs::path d = fs::path(KARVO_TEST_DATA) / "reference" / "decks";
  std::vector<double> t[2];
  for (int k = 0; k < 2; ++k) {
    const std::string name = k == 0 ? "h2o2_c1" : "h2o2_mirror_c1";
    Dir dir;
    // The two mirror images have separate names and so separate cached chains.
    ASSERT_TRUE(chain_into(name, {text(d / (name + ".teskaro.in")), text(d / (name + ".dolvask.in"))}, dir));
    const ProgramRun r = dir.vindral("H2O2\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(contains(r.out, "(   TOTALE    )")) << r.out;
    t[k] = traces(r.out);
  }
  ASSERT_EQ(t[0].size(), 17u);  // 16 ordered pairs and the total
  ASSERT_EQ(t[1].size(), t[0].size());
  // Zero traces are skipped in the loop below, so without this check a listing of zeros would
  // pass.
  EXPECT_GT(std::fabs(t[0].back()), 0.0);
  for (std::size_t k = 0; k < t[0].size(); ++k) {
    if (t[0][k] == 0.0) continue;
    // The trace is a pseudoscalar: reflection keeps its size and reverses its sign, for each
    // ordered pair and for the total. The ratio is compared, so the tolerance is relative for
    // small pairs as well.
    EXPECT_NEAR(t[1][k] / t[0][k], -1.0, 1e-6) << k << " " << t[0][k] << " " << t[1][k];
  }
}

}  // namespace
}  // namespace vindral_test
