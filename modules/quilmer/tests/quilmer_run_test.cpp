// QUILMER's keywords, operator names, accelerations, restart, reuse of the
// first-order files and its stops, on the water molecule of the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include "modules/quilmer/tests/chain.h"
#include "modules/frame/opfile.h"
#include "runtime/unitfile.h"

namespace quilmer_test {
namespace {

const std::string kWater = "O1 0 0 0.22\nPOPLE 6-31G\nH1 0 1.43 -0.88\nPOPLE 6-31G\n";
const char* const kChi = "SUSCETTIVITA' PARAMAGNETICA (P.P.M. - A.U.) -> ";
const char* const kSigma = "SCHERMO PARAMAGNETICO (P.P.M.) -> ";
const char* const kPP = "REGOLA DI SOMMA (H(P),R(P)) -> ";

// One chain prepared for the suite; every test runs QUILMER in it.
class QuilmerRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<Dir>();
    Chain c;
    ready_ = prepare(*dir_, c, teskaro_deck("", "C2V", kWater), 5);
    if (ready_) {
      reference_ = dir_->run("QUILMER", quilmer_deck("CONVERGENZA 1.0E-9 ITMAX 200"));
      ready_ = reference_.status == 0;
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }
  void SetUp() override { ASSERT_TRUE(ready_) << reference_.out; }

  static RunResult quilmer(const std::string& keywords, const std::string& names = "", const std::string& args = "") {
    return dir_->run("QUILMER", quilmer_deck(keywords, names), args);
  }
  // The tensors of a run against those of the reference run.
  static void same_tensors(const RunResult& r, double rel) {
    ASSERT_EQ(r.status, 0) << r.out;
    expect_tensor_near(must_tensor(r.out, kChi), must_tensor(reference_.out, kChi), rel, "chi");
    expect_tensor_near(must_tensor(r.out, kSigma, "OP20O1"), must_tensor(reference_.out, kSigma, "OP20O1"), rel,
                       "sigma O1");
    expect_tensor_near(must_tensor(r.out, kPP), must_tensor(reference_.out, kPP), rel, "(P,P)");
  }

  // The directory as it is now, put back when the guard goes: a test that
  // spoils an input leaves the chain whole for the next.
  struct Keep {
    std::map<std::string, std::string> files = dir_->files();
    ~Keep() {
      for (const auto& [name, bytes] : dir_->files())
        if (!files.count(name)) dir_->remove(name);
      for (const auto& [name, bytes] : files) dir_->put(name, bytes);
    }
  };

  static std::unique_ptr<Dir> dir_;
  static bool ready_;
  static RunResult reference_;
};
std::unique_ptr<Dir> QuilmerRun::dir_;
bool QuilmerRun::ready_ = false;
RunResult QuilmerRun::reference_;

bool stopped(const RunResult& r) {
  return r.status == 1 && r.out.size() >= kLatin.size() &&
         r.out.compare(r.out.size() - kLatin.size(), kLatin.size(), kLatin) == 0;
}

TEST_F(QuilmerRun, InputErrorsStopWithTheirMessages) {
  struct Case {
    const char* what;
    std::string keywords, names, message;
  };
  const std::string none = "";
  const Case cases[] = {
      {"damping above 1", "DAMPINGFACT 1.0000001", none, "\n DAMPING FACTOR NON AMMISSIBILE:\n"},
      {"negative criterion", "CONVERGENZA -1", none, "\n VALORI NEGATIVI NON PERMESSI:\n CONVERGENZA -1"},
      {"negative exchange", "HFEXCHANGE -0.5", none, "\n VALORI NEGATIVI NON PERMESSI:\n HFEXCHANGE -0.5"},
      {"value missing", "ITMAX", none, "\n MANCA CAMPO NUMERICO IN OPZIONI DI I/O:\n ITMAX"},
      {"propagator word missing", "PROPAGATORE", none, "\n MANCA CAMPO ALFANUME IN OPZIONI DI I/O:\n PROPAGATORE"},
      {"40 integral files", "BIFILES 40", none, ".NOT. 0<BIFILES<40"},
      {"first extrapolation before 5", "EXTRA 2 4 12", none, "\n NO. ITERAZIONE PRIMA ESTRAPOLAZIONE < 5\n"},
      {"extrapolation list past the line", "EXTRA 3 5 9", none, "\n MANCA CAMPO NUMERICO IN OPZIONI DI I/O:\n"},
      {"more extrapolations than the list holds", "EXTRA 54", none, "NO. ITERAZIONI DI ESTRAPOLAZIONE > 53"},
      {"names short of slot 6", none, "OP19ORIGIN OP21ORIGIN", "\n NOME MOMENTO LINEARE MANCANTE\n"},
      {"name of 11 characters", none, "OP19ORIGINX", "\n NOME PIU' LUNGO DI 8 CARATTERI:\n OP19ORIGINX"},
      {"unknown name", none, "OP19NOWHER OP21ORIGIN OP24ORIGIN OP25ORIGIN OP26ORIGIN OP27ORIGIN",
       "\n NOME  MOMENTO ANGOLARE: OP19NOWHER  NON TROVATO\n"},
      {"three-component operator in the RL slot", none,
       "OP19ORIGIN OP21ORIGIN OP24ORIGIN OP24ORIGIN OP26ORIGIN OP27ORIGIN",
       "\n NOME  RXL             : OP24ORIGIN  O.K.       \n\n NOME  G               : OP26ORIGIN  O.K. "
       "      \n\n NOME  RP              : OP27ORIGIN  O.K.       \n\n ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3\n"},
      {"label not on the operator file", none, "OP19ORIGIN OP21NOWHER OP24ORIGIN OP25ORIGIN OP26ORIGIN OP27ORIGIN",
       "\n NOME  MOMENTO  LINEARE: OP21NOWHER  NON TROVATO\n\n NOME  RXL             : OP24ORIGIN  O.K. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = quilmer(c.keywords, c.names);
    EXPECT_TRUE(stopped(r)) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
  }
}

// The settings block, from the five value lines to the propagator line; a
// single name stops the run right after it.
TEST_F(QuilmerRun, SettingsListTheSwitchesGivenInTheirOrder) {
  struct Case {
    const char* what;
    std::string keywords, settings;
  };
  const std::string head = "\n CRITERIO DI CONVERGENZA MATRICE DENSITA' 0.10E-04\n NUMERO MASSIMO DI ITERAZIONI  50\n"
                           " DAMPING FACTOR 1.00000\n STOP DAMPING QUANDO VARIAZIONE E(2) < 0.00E+00\n"
                           " FRAZIONE DI HF-EXCHANGE NEL FUNZIONALE 0.10E+01\n";
  const std::string tail = " NO. FILES INTEGRALI BIELETTRONICI =  1\n PROPAGATORE HF PRECALCOLATO\n";
  const Case cases[] = {
      {"empty keyword section", "", head + tail},
      {"empty extrapolation list", "EXTRA 0", head + " ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI\n" + tail},
      {"every switch and value",
       "NOGAUGE RESTART STAMPAD1 SICURA GA SOLOGAUGE COCHI COSIGMA CO(M_I,P) LEGGIC1\n"
       "STAMPAC1 EXTRA 11 5 6 7 8 9 10 11 12 13 14 15 BIFILES 1 ITMAX 7\n"
       "CONVERGENZA 1E-7 DAMPINGFACT 0.5 DAMPINGSTOP 1E-3 HFEXCHANGE 0.25\n"
       "PROPAGATORE NO-PRECALCOLATO",
       "\n CRITERIO DI CONVERGENZA MATRICE DENSITA' 0.10E-06\n NUMERO MASSIMO DI ITERAZIONI   7\n"
       " DAMPING FACTOR 0.50000\n STOP DAMPING QUANDO VARIAZIONE E(2) < 0.10E-02\n"
       " FRAZIONE DI HF-EXCHANGE NEL FUNZIONALE 0.25E+00\n SOLO SUSCETTIVITA' E SCHERMI\n RESTART\n"
       " STAMPA MATRICI DENSITA' PERTURBATE FINALI\n MATRICI MO,HF,DENSITA' IN SALVO AD OGNI ITERAZIONE\n"
       " APPROSSIMAZIONE GEOMETRICA\n"
       " ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI   5   6   7   8   9  10  11  12  13\n"
       " ESTRAPOLAZIONE MO OCCUPATI ALLE ITERAZIONI  14  15\n SOLO REGOLE DI SOMMA\n"
       " CONTRIBUTI ORBITALI SUSCETTIVITA' PARAMAGNETICA\n CONTRIBUTI ORBITALI SCHERMO PARAMAGNETICO\n"
       " CONTRIBUTI ORBITALI (H(L/R**3),R(P))\n LE MATRICI MO PERTURBATE VERRANNO LETTE DA FILE\n"
       " NO. FILES INTEGRALI BIELETTRONICI =  1\n STAMPA MATRICI COEFFICIENTI PERTURBATI FINALI\n"
       " PROPAGATORE HF NON PRECALCOLATO\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = quilmer(c.keywords, "OP19ORIGIN");
    EXPECT_TRUE(stopped(r)) << r.out;
    EXPECT_TRUE(contains(r.out, "\nRISPOSTA MAGNETICA" + std::string(60, ' ') + "\n" + c.settings + "\n\n GRUPPO"))
        << r.out;
  }
}

// Slots 4 and 6 take the nine-component RL and RP operators by name too.
TEST_F(QuilmerRun, NamedOperatorsServeEverySlot) {
  const RunResult r =
      quilmer("CONVERGENZA 1.0E-9 ITMAX 200", "OP19ORIGIN OP21ORIGIN OP24ORIGIN OP25ORIGIN OP26ORIGIN OP27ORIGIN OP20O1");
  same_tensors(r, 1e-7);
  EXPECT_TRUE(contains(r.out, "\n NOME  RL              : OP25ORIGIN  O.K.       \n"));
  EXPECT_TRUE(contains(r.out, "\n NOME  RP              : OP27ORIGIN  O.K.       \n"));
  EXPECT_TRUE(contains(r.out, "\n NOME  CAMPI  MAGNETICI: OP20O1      O.K.       \n"));
  EXPECT_FALSE(contains(r.out, "OP20H1"));
  EXPECT_FALSE(contains(r.out, "SIGMA-DIA"));
}

TEST_F(QuilmerRun, AccelerationsAndPropagatorsReachTheSameTensors) {
  struct Case {
    const char* keywords;
    const char* mark;  // a text the listing must show
  };
  const Case cases[] = {
      {"GA", "ITER.        E(2)           MU                E(2)GA     DF   DELTA"},
      {"EXTRA 2 6 14", " EXTRA\n"},
      {"GA EXTRA 1 8", " EXTRA\n"},
      {"DAMPINGFACT 0.7", "|      CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE      |"},
      {"DAMPINGFACT 0.7 DAMPINGSTOP 1.0E-4", " 0.70 "},
      {"PROPAGATORE NO-PRECALCOLATO", " PROPAGATORE HF NON PRECALCOLATO\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    const RunResult r = quilmer(std::string("CONVERGENZA 1.0E-9 ITMAX 200 ") + c.keywords);
    same_tensors(r, 2e-7);
    EXPECT_TRUE(contains(r.out, c.mark)) << r.out;
  }
}

// Sum of the tensors under every title that begins with `title`.
Tensor summed(const std::string& out, const std::string& title, const std::string& label, int& count) {
  Tensor sum{};
  count = 0;
  Tensor t{};
  for (std::size_t p = 0, at = 0; tensor(out, title, label, t, p, &at); ++count, p = at + 1)
    for (int e = 0; e < 9; ++e) sum[std::size_t(e)] += t[std::size_t(e)];
  return sum;
}

TEST_F(QuilmerRun, OrbitalContributionsAddUpToTheTensors) {
  const RunResult r = quilmer("CONVERGENZA 1.0E-9 ITMAX 200 COCHI COSIGMA CO(M_I,P)");
  same_tensors(r, 1e-7);
  struct Case {
    const char* part;
    const char* label;
    const char* whole;
  };
  const Case cases[] = {{"CONTRIBUTO SUSCETTIVITA' (PPM-AU) ", "OP19ORIGIN", kChi},
                        {"CONTRIBUTO SCHERMO PARAMAGN. (PPM) ", "OP20H1", kSigma},
                        {"CONTRIBUTO REGOLA (H(L/R**3),R(P)) ", "OP20O1", "REGOLA DI SOMMA (H(L/R**3),R(P)) -> "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    int count = 0;
    const Tensor sum = summed(r.out, c.part, c.label, count);
    EXPECT_EQ(count, 5);
    expect_tensor_near(sum, must_tensor(r.out, c.whole, c.label), 1e-6, c.part);
  }
  // Each letter of the column line stands over the middle of its E16.8 field.
  const std::string columns = "\n           X               Y               Z\n X  ";
  EXPECT_TRUE(contains(r.out, "\n\n CONTRIBUTO SUSCETTIVITA' (PPM-AU) OP19ORIGIN ORBITALE   1A1  -1" + columns)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n\n\n SUSCETTIVITA' PARAMAGNETICA (P.P.M. - A.U.) -> OP19ORIGIN" + columns)) << r.out;
}

TEST_F(QuilmerRun, UnconvergedSolutionPrintsTheBoxAndStops) {
  const RunResult r = quilmer("ITMAX 3");
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out,
                       "\n +----------------------------------------------------+\n"
                       " |           LA DENSITA' NON CONVERGE                 |\n"
                       " +----------------------------------------------------+\n" +
                           kLatin))
      << r.out;
  EXPECT_TRUE(contains(r.out, "\n   3 "));
  EXPECT_FALSE(contains(r.out, "\n   4 "));
}

// The records of a unit file, each as its bytes.
std::vector<std::string> records(const std::string& path) {
  karvo::rt::UnitFile u = karvo::rt::UnitFile::open(23, path, karvo::rt::OpenStatus::Old);
  std::vector<std::string> out;
  karvo::rt::RecordReader r;
  while (u.try_read(r)) {
    const std::size_t n = r.remaining();
    out.push_back(r.chars(int(n)));
  }
  return out;
}

void write_records(const std::string& path, const std::vector<std::string>& recs) {
  karvo::rt::UnitFile u = karvo::rt::UnitFile::open(23, path, karvo::rt::OpenStatus::Replace);
  for (const std::string& s : recs) {
    karvo::rt::RecordWriter w;
    w.chars(s, int(s.size()));
    u.write(w);
  }
}

// A file of two finished blocks restarts X and Y and starts Z afresh.
TEST_F(QuilmerRun, RestartTakesTheFinishedBlocks) {
  ASSERT_EQ(quilmer("CONVERGENZA 1.0E-9 ITMAX 200 SICURA").status, 0);
  const int block = 5 + 2 * 13 + 1;
  std::vector<std::string> l = records(dir_->file("fort.23"));
  ASSERT_EQ(int(l.size()), 3 * block + 1);
  l.erase(l.begin() + 2 * block, l.end() - 1);
  write_records(dir_->file("fort.23"), l);
  const RunResult r = quilmer("CONVERGENZA 1.0E-9 ITMAX 200 RESTART");
  same_tensors(r, 1e-7);
  EXPECT_TRUE(contains(r.out, " RESTART\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n COMPONENTE X RESTART\n COMPONENTE Y RESTART\n COMPONENTE Z GUESS INIZIALE DA PERTURBATORE\n"))
      << r.out;
  // A restarted component starts from its converged density.
  const std::size_t p = r.out.find("OP19ORIGIN(X)");
  ASSERT_NE(p, std::string::npos);
  EXPECT_TRUE(contains(r.out.substr(p, 400), "DENSITA' A CONVERGENZA"));
}

// Iteration lines of the CHF cycle of `component` ("OP19ORIGIN(X)"...).
int cycle_length(const std::string& out, const std::string& component) {
  std::size_t p = out.find("CALCOLO   C H F   " + component);
  if (p == std::string::npos) return 0;
  const std::size_t end = std::min(out.find("\n +---", p), out.find("CALCOLO   C H F", p + 1));
  int n = 0;
  for (p = out.find("\n ", p); p < end; p = out.find("\n ", p + 1))
    if (p + 4 < out.size() && std::isdigit(static_cast<unsigned char>(out[p + 4]))) ++n;
  return n;
}

// The iteration limit falls in the second component.  With SICURA the
// response file keeps the first component, the block in progress and
// "**ULTIMO**", and a RESTART from it ends with the tensors of the plain
// run; without it the finished component alone.  A limit in the first
// component without SICURA leaves nothing restartable, and every file as
// the run found it.
TEST_F(QuilmerRun, IterationLimitLeavesTheResponseFileRestartable) {
  const Keep keep;
  const std::string tight = "CONVERGENZA 1.0E-9 ";
  const RunResult full = quilmer(tight + "ITMAX 200");
  ASSERT_EQ(full.status, 0) << full.out;
  const int nx = cycle_length(full.out, "OP19ORIGIN(X)"), ny = cycle_length(full.out, "OP19ORIGIN(Y)");
  ASSERT_GT(nx, 1);
  ASSERT_GT(ny, nx) << full.out;
  const int block = 5 + 2 * 13 + 1;
  const std::vector<std::string> ref = records(dir_->file("fort.23"));
  ASSERT_EQ(int(ref.size()), 3 * block + 1);
  const std::vector<std::string> x_block(ref.begin(), ref.begin() + block),
      y_block(ref.begin() + block, ref.begin() + 2 * block);

  struct Case {
    const char* what;
    std::string keywords;
    int blocks;  // on fort.23 after the stop; -1: fort.23 as found
  };
  const Case cases[] = {
      {"SICURA, limit in Y", "SICURA ITMAX " + std::to_string(nx), 2},
      {"limit in Y", "ITMAX " + std::to_string(nx), 1},
      {"limit in X", "ITMAX " + std::to_string(nx - 1), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(quilmer(tight + "ITMAX 200").status, 0);
    const std::map<std::string, std::string> before = dir_->files();
    const RunResult r = quilmer(tight + c.keywords);
    EXPECT_TRUE(stopped(r)) << r.out;
    EXPECT_TRUE(contains(r.out, "LA DENSITA' NON CONVERGE")) << r.out;
    const std::map<std::string, std::string> after = dir_->files();
    std::vector<std::string> names_before, names_after;
    for (const auto& [name, bytes] : before) names_before.push_back(name);
    for (const auto& [name, bytes] : after) names_after.push_back(name);
    EXPECT_EQ(names_after, names_before);  // no temporary, no scratch file
    for (const auto& [name, bytes] : before)
      if (name != "fort.23" || c.blocks < 0) {
        EXPECT_EQ(after.at(name), bytes) << name;
      }
    if (c.blocks < 0) continue;
    const std::vector<std::string> l = records(dir_->file("fort.23"));
    ASSERT_EQ(int(l.size()), c.blocks * block + 1);
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + block), x_block);
    EXPECT_EQ(l.back(), "**ULTIMO**");
    if (c.blocks < 2) continue;
    EXPECT_EQ(l[std::size_t(block)].substr(0, 10), "**ANCORA**");
    EXPECT_NE(std::vector<std::string>(l.begin() + block, l.begin() + 2 * block), y_block);

    const RunResult again = quilmer(tight + "ITMAX 200 RESTART");
    same_tensors(again, 1e-7);
    EXPECT_TRUE(contains(again.out,
                         "\n COMPONENTE X RESTART\n COMPONENTE Y RESTART\n COMPONENTE Z GUESS INIZIALE DA PERTURBATORE\n"))
        << again.out;
    // Y goes on from the saved block: fewer iterations than from the guess.
    EXPECT_LT(cycle_length(again.out, "OP19ORIGIN(Y)"), ny) << again.out;
  }
}

// A RESTART whose fort.23 goes on from a looser run and whose fort.28 holds
// nothing but "**ULTIMO**" reaches its iteration limit in fort.28: fort.23
// keeps what this run finished, the same as a run without the limit leaves
// it, and fort.28 stays as it was.
TEST_F(QuilmerRun, IterationLimitInTheSecondFileKeepsTheFirst) {
  const Keep keep;
  ASSERT_EQ(quilmer("CONVERGENZA 1.0E-6 ITMAX 200").status, 0);
  write_records(dir_->file("fort.28"), {"**ULTIMO**"});
  const std::map<std::string, std::string> found = dir_->files();
  const std::string tight = "CONVERGENZA 1.0E-9 RESTART ";
  const RunResult whole = quilmer(tight + "ITMAX 200");
  ASSERT_EQ(whole.status, 0) << whole.out;
  const std::string finished = dir_->files().at("fort.23");
  EXPECT_NE(finished, found.at("fort.23"));
  int limit = 0;
  for (const char* c : {"OP19ORIGIN(X)", "OP19ORIGIN(Y)", "OP19ORIGIN(Z)"})
    limit = std::max(limit, cycle_length(whole.out, c));
  ASSERT_GT(cycle_length(whole.out, "OP21ORIGIN(X)"), limit) << whole.out;

  for (const auto& [name, bytes] : found) dir_->put(name, bytes);
  const RunResult r = quilmer(tight + "ITMAX " + std::to_string(limit));
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "LA DENSITA' NON CONVERGE")) << r.out;
  EXPECT_TRUE(contains(r.out, "CALCOLO   C H F   OP21ORIGIN(X)")) << r.out;
  std::map<std::string, std::string> expected = found;
  expected["fort.23"] = finished;
  EXPECT_EQ(dir_->files(), expected);
}

// Picks the record of a unit file to spoil, from its records.
using RecordChoice = std::function<std::size_t(const std::vector<std::string>&)>;

// The record `rows` after the label record of `label` on the operator file.
RecordChoice after_label(const char* label, std::size_t rows) {
  return [label, rows](const std::vector<std::string>& l) {
    for (std::size_t k = 0; k < l.size(); ++k)
      if (l[k].rfind(label, 0) == 0) return k + rows;
    ADD_FAILURE() << label << " not found";
    return l.size();
  };
}

// The 8 bytes at `offset` of the chosen record made NaN.
void put_nan(const std::string& path, const RecordChoice& choose, std::size_t offset) {
  std::vector<std::string> l = records(path);
  const std::size_t k = choose(l);
  ASSERT_LT(k, l.size());
  ASSERT_LE(offset + 8, l[k].size());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(l[k].data() + offset, &nan, 8);
  write_records(path, l);
}

// A NaN in one input: the run stops on the first value it would list or
// write that is not finite, naming it, and every file stays as it was.
TEST_F(QuilmerRun, NonFiniteValueStopsNamingIt) {
  const Keep keep;
  struct Case {
    const char* what;
    const char* file;
    RecordChoice record;
    std::size_t offset;  // of the 8 bytes made NaN
    std::string keywords, message;
  };
  auto first = [](const std::vector<std::string>&) { return std::size_t(0); };
  const Case cases[] = {
      // Coefficient 1 of the first orbital, after its energy and label.
      {"an orbital coefficient", "fort.11", first, 16, "",
       "MATRICE DENSITA' I-ORDINE DI OP19ORIGIN(X), ELEMENTO    1    1"},
      // Element (2, 1) of component X of the field operator of O1.
      {"a field operator", "fort.20", after_label("OP20O1", 2), 0, "",
       "SCHERMO PARAMAGNETICO (P.P.M.) -> OP20O1    , ELEMENTO XX"},
      // The first two-electron integral (its record: 4096 label pairs, then
      // the values): the first iteration's density change.
      {"a two-electron integral", "fort.4",
       [](const std::vector<std::string>& l) {
         std::size_t k = 0;
         while (k < l.size() && l[k].size() != 65536) ++k;
         return k;
       },
       32768, "", "DELTA DI OP19ORIGIN(X) ALL'ITERAZIONE   1"},
      // Coefficient 1 of occupied orbital 1 of component X: its header and
      // 2 x 13 rows come first.
      {"a first-order coefficient, reread", "fort.23", [](const std::vector<std::string>&) { return std::size_t(27); },
       0, "LEGGIC1", "MATRICE DENSITA' I-ORDINE DI OP19ORIGIN(X), ELEMENTO    1    1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(quilmer("CONVERGENZA 1.0E-7").status, 0);
    const std::map<std::string, std::string> good = dir_->files();
    put_nan(dir_->file(c.file), c.record, c.offset);
    const std::map<std::string, std::string> before = dir_->files();
    const RunResult r = quilmer(c.keywords);
    EXPECT_TRUE(stopped(r)) << r.out;
    EXPECT_TRUE(contains(r.out, "\n VALORE NON FINITO: " + c.message + "\n" + kLatin)) << r.out;
    EXPECT_FALSE(contains(r.out, "NaN")) << r.out;
    EXPECT_EQ(dir_->files(), before);
    for (const auto& [name, bytes] : good) dir_->put(name, bytes);
  }
}

// With SICURA every block is committed as it is saved: a stop after fort.23
// is finished (on a NaN of a property) leaves fort.23 as the last save made
// it, which is the finished file, and fort.28 as the run found it.
TEST_F(QuilmerRun, SicuraSavesOutliveALaterStop) {
  const Keep keep;
  ASSERT_EQ(quilmer("CONVERGENZA 1.0E-7 SICURA").status, 0);
  const std::string finished = dir_->files().at("fort.23");
  ASSERT_EQ(quilmer("CONVERGENZA 1.0E-4").status, 0);
  put_nan(dir_->file("fort.20"), after_label("OP20O1", 2), 0);
  const std::map<std::string, std::string> before = dir_->files();
  ASSERT_NE(before.at("fort.23"), finished);
  const RunResult r = quilmer("CONVERGENZA 1.0E-7 SICURA");
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "VALORE NON FINITO: SCHERMO PARAMAGNETICO")) << r.out;
  std::map<std::string, std::string> expected = before;
  expected["fort.23"] = finished;
  EXPECT_EQ(dir_->files(), expected);
}

// LEGGIC1 takes the coefficients of existing files and rewrites them with
// headers of the label alone.
TEST_F(QuilmerRun, ExistingFilesAreReusedWithLeggic1) {
  ASSERT_EQ(quilmer("CONVERGENZA 1.0E-9 ITMAX 200").status, 0);
  const RunResult r = quilmer("LEGGIC1");
  same_tensors(r, 1e-7);
  EXPECT_FALSE(contains(r.out, "CALCOLO   C H F"));
  for (const char* f : {"fort.23", "fort.28"}) {
    const std::vector<std::string> l = records(dir_->file(f));
    ASSERT_EQ(l.size(), 3u * (5 + 2 * 13 + 1) + 1) << f;
    EXPECT_EQ(l[0], "**ANCORA**") << f;
    EXPECT_EQ(l.back(), "**ULTIMO**") << f;
  }
}

TEST_F(QuilmerRun, GaugeSwitchesChooseTheResponsesAndTheFilesKept) {
  const RunResult solo = quilmer("CONVERGENZA 1.0E-7 SOLOGAUGE");
  ASSERT_EQ(solo.status, 0) << solo.out;
  EXPECT_FALSE(contains(solo.out, "SUSCETTIVITA' PARAMAGNETICA"));
  EXPECT_FALSE(contains(solo.out, "REGOLA DI SOMMA (H(L),R(P))"));
  EXPECT_TRUE(contains(solo.out, "REGOLA DI SOMMA (H(P),R(P))"));
  EXPECT_FALSE(dir_->exists("fort.23"));
  EXPECT_TRUE(dir_->exists("fort.28"));

  const RunResult no = quilmer("CONVERGENZA 1.0E-7 NOGAUGE");
  ASSERT_EQ(no.status, 0) << no.out;
  EXPECT_TRUE(contains(no.out, "SUSCETTIVITA' PARAMAGNETICA"));
  EXPECT_FALSE(contains(no.out, "REGOLA DI SOMMA"));
  EXPECT_FALSE(contains(no.out, "OP21ORIGIN(X)"));
  EXPECT_TRUE(dir_->exists("fort.23"));
  EXPECT_FALSE(dir_->exists("fort.28"));
  for (const char* scratch : {"fort.27", "fort.31"}) EXPECT_FALSE(dir_->exists(scratch));
}

// Default operators missing from the operator file: slots 3 to 6 are
// optional, slot 1 only with SOLOGAUGE.
TEST_F(QuilmerRun, MissingDefaultOperatorsAreSkippedOrStop) {
  struct Case {
    const char* dropped;
    const char* keywords;
    int status;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"OP19ORIGIN", "SOLOGAUGE", 0, {"\n NOME  MOMENTO  LINEARE: OP21ORIGIN  O.K.       \n"}, {"MOMENTO ANGOLARE"}},
      {"OP21ORIGIN",
       "SOLOGAUGE",
       1,
       {"\n NOME  MOMENTO  LINEARE: OP21ORIGIN  NON TROVATO\n", "\n ERRORE: NOME NON TROVATO O NO. COMPONENTI <> 3\n"},
       {"MOMENTO ANGOLARE", "GUESS INIZIALE"}},
      {"OP24ORIGIN", "", 0, {"\n NOME  RL              : OP25ORIGIN  O.K.       \n", "CHI-DIA (H(RL),R(P))"},
       {"NOME  RXL", "CHI-DIA (H(RXL),R(P))"}},
  };
  const std::string f20 = dir_->file("fort.20");
  const std::vector<std::string> all = records(f20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < all.size();) {
      const std::string label = all[i].substr(0, 10);
      if (label == "**ULTIMO**") {
        kept.push_back(all[i]);
        break;
      }
      int32_t ncomp = 0;
      std::memcpy(&ncomp, all[i].data() + 10, 4);
      const std::size_t n = 1 + std::size_t(ncomp) * 13;
      if (label != c.dropped) kept.insert(kept.end(), all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(i + n));
      i += n;
    }
    ASSERT_LT(kept.size(), all.size());
    write_records(f20, kept);
    const RunResult r = quilmer(std::string("CONVERGENZA 1.0E-7 ") + c.keywords);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& s : c.present) EXPECT_TRUE(contains(r.out, s)) << s << "\n" << r.out;
    for (const std::string& s : c.absent) EXPECT_FALSE(contains(r.out, s)) << s;
  }
  write_records(f20, all);
}

// Without names every "OP20" label is gathered, 500 at most.
TEST_F(QuilmerRun, MoreFieldLabelsThanTheListHoldsStop) {
  namespace op = karvo::frame::opfile;
  const std::string f20 = dir_->file("fort.20"), saved = dir_->file("fort.20.saved");
  fs::copy_file(f20, saved, fs::copy_options::overwrite_existing);
  for (int extra : {497, 498}) {  // with the file's three: 500, then 501
    SCOPED_TRACE(extra);
    {
      fs::copy_file(saved, f20, fs::copy_options::overwrite_existing);
      karvo::rt::UnitFile u = karvo::rt::UnitFile::open(20, f20, karvo::rt::OpenStatus::Old);
      op::scan(u, 13);
      u.backspace(1);
      const std::vector<double> zero(3 * 91, 0.0);
      for (int k = 1; k <= extra; ++k) {
        std::string point = std::to_string(k);
        point.insert(0, 6 - point.size(), 'P');
        op::write_entry(u, op::make_label(20, point), 3, {0.0, 0.0, 0.0}, zero, 13, op::Form::Packed);
      }
      op::write_end_long(u);
    }
    const RunResult r = quilmer("NOGAUGE ITMAX 1");
    if (extra == 497) {
      EXPECT_TRUE(contains(r.out, "\n                         OP20PPP497  O.K.       \n")) << r.out;
      EXPECT_FALSE(contains(r.out, "OP20 NEL FILE"));
    } else {
      EXPECT_TRUE(stopped(r)) << r.out;
      EXPECT_TRUE(contains(r.out, "\n PIU' DI 500 OPERATORI OP20 NEL FILE DEGLI OPERATORI\n")) << r.out;
    }
  }
  fs::copy_file(saved, f20, fs::copy_options::overwrite_existing);
  fs::remove(saved);
}

// The final first-order densities and coefficients printed are those of
// the files (the listing keeps six decimals).
TEST_F(QuilmerRun, PrintedFirstOrderMatricesAreThoseOfTheFiles) {
  const RunResult r = quilmer("CONVERGENZA 1.0E-9 ITMAX 200 STAMPAD1 STAMPAC1");
  same_tensors(r, 1e-7);
  int densities = 0, coefficients = 0;
  for (std::size_t p = r.out.find("MATRICE DENSITA' I-ORDINE COMP."); p != std::string::npos;
       p = r.out.find("MATRICE DENSITA' I-ORDINE COMP.", p + 1))
    ++densities;
  for (std::size_t p = r.out.find("COEFFICIENTI PERT-I-ORDINE, COMPONENTE"); p != std::string::npos;
       p = r.out.find("COEFFICIENTI PERT-I-ORDINE, COMPONENTE", p + 1))
    ++coefficients;
  EXPECT_EQ(densities, 6);
  EXPECT_EQ(coefficients, 6);
  // Row 13 of the density of component 3 of the linear momentum (the last
  // printed) against its record on fort.28.
  const std::size_t p = r.out.rfind("MATRICE DENSITA' I-ORDINE COMP.   3");
  ASSERT_NE(p, std::string::npos);
  const std::size_t row = r.out.find("\n   13 ", p);
  ASSERT_NE(row, std::string::npos);
  std::istringstream in(r.out.substr(row + 7));
  std::vector<double> printed(13);
  for (double& v : printed) in >> v;
  karvo::rt::UnitFile u = karvo::rt::UnitFile::open(28, dir_->file("fort.28"), karvo::rt::OpenStatus::Old);
  u.skip(2 * (1 + 2 * 13 + 5) + 1 + 13 + 12);
  karvo::rt::RecordReader rec = u.read();
  for (int j = 0; j < 13; ++j) EXPECT_NEAR(printed[std::size_t(j)], rec.r8(), 5e-7) << j;
}

// Water in 6-31G*, 19 functions, needs more than the smallest real area
// (1024 words); the stop leaves the directory as it was.
TEST_F(QuilmerRun, WorkAreaTooSmallStopsAtTheLayout) {
  Dir d;
  Chain c;
  ASSERT_TRUE(prepare(d, c, teskaro_deck("", "C2V", "O1 0 0 0.22\nPOPLE 6-31G*\nH1 0 1.43 -0.88\nPOPLE 6-31G*\n"), 5));
  const std::map<std::string, std::string> before = d.files();
  const RunResult r = d.run("QUILMER", quilmer_deck(""), "-memr 1");
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n LPOINT  REQUESTED")) << r.out;
  EXPECT_TRUE(contains(r.out, " REAL*8  AVAILABLE     1024\n")) << r.out;
  EXPECT_EQ(d.files(), before);
}

}  // namespace
}  // namespace quilmer_test
