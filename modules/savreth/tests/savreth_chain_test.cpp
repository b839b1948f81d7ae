// SAVRETH on the files of the module chain: the tensors at a point against
// the analysis library's CDTDR on the same files, the grids, the listing
// and what each run leaves in the directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/data/vespilo.h"
#include "modules/quilmer/tests/chain.h"
#include "modules/savreth/savreth.h"
#include "runtime/stop.h"
#include "testsupport/chain_decks.h"

namespace karvo::savreth {
namespace {

namespace fs = std::filesystem;
namespace data = karvo::data;
namespace cur = karvo::current;
using quilmer_test::contains;

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// SAVRETH's arrays of one directory, read by its own readers into a frame's
// work areas.
struct Loaded {
  frame::Frame fr{SAVRETH_FRAME(), 1};
  rt::UnitFile u3, u11, u23, u28;
  SSTATE st;
  Basis b;
  Orbitals o;
  Centres c;
  std::vector<double> rows;
  // rows: the orbital sums by the row path of the program's grids.
  explicit Loaded(const fs::path& dir, bool by_rows = false) {
    u3 = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
    u11 = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Old);
    u23 = rt::UnitFile::open(23, (dir / "fort.23").string(), rt::OpenStatus::Old);
    u28 = rt::UnitFile::open(28, (dir / "fort.28").string(), rt::OpenStatus::Old);
    st.u3 = &u3;
    st.u11 = &u11;
    st.u23 = &u23;
    st.u28 = &u28;
    READ_HEADER(u3, st.m, &st.sym);
    int status[4];
    frame::MEM.MAXREA = 4000000;
    frame::MEM.MAXINT = 400000;
    fr.allocate(frame::MEM.MAXREA, frame::MEM.MAXINT, status);
    SAVRETH_LAYOUT(st, fr);
    Wave& w = st.w;
    READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, st.m.NATOM,
               w.NBLOCKS, u3);
    READ_OCC_MOS(st);
    READ_FIRST_ORDER(w.CL, w.CP, u23, u28, w.NBASIS, w.NOCC);
    for (auto& v : w.MOSEL) v = 1;
    b = Basis{w.NPRIM, w.NBASIS, w.PRIM.data(), w.LX.data(), w.LY.data(), w.LZ.data(), w.FIRST.data(), w.LAST.data()};
    o = Orbitals{w.NOCC, w.C0.data(), w.CL.data(), w.CP.data(), w.MOSEL.data()};
    if (by_rows) {
      o.NSEL = ORBITAL_ROWS(o, w.NBASIS, rows);
      o.ROWS = rows.data();
    }
    c = Centres{st.m.NATOM, st.m.X.data(), st.m.Y.data(), st.m.Z.data()};
  }
};

void load_analysis(const fs::path& dir) {
  CurrentDir here(dir);
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::carica();
}

const fs::path kExamples = fs::path(KARVO_SOURCE_DIR) / "examples";

bool run_example(const quilmer_test::Dir& d, const std::string& name) {
  for (const char* p : {"teskaro", "dolvask", "pormeld", "quilmer"}) {
    std::string prog = p;
    std::transform(prog.begin(), prog.end(), prog.begin(), ::toupper);
    const auto r = d.run(prog, karvo::test::read_text(kExamples / name / (std::string(p) + ".in")));
    if (r.status != 0) {
      ADD_FAILURE() << prog << "\n" << r.out;
      return false;
    }
  }
  return true;
}

// Each chain is run once per test process, when a test first asks for it.
const quilmer_test::Dir& chain_of(const std::string& name) {
  static std::map<std::string, std::unique_ptr<quilmer_test::Dir>> made;
  auto& d = made[name];
  if (d) return *d;
  d = std::make_unique<quilmer_test::Dir>();
  quilmer_test::Chain c;
  if (name == "n2")
    EXPECT_TRUE(quilmer_test::chain(*d, c, quilmer_test::teskaro_deck("", "D2H", "N1 0 0 1.035\nPOPLE 6-31G*\n"), 7));
  else if (name == "h2")
    EXPECT_TRUE(quilmer_test::chain(*d, c, quilmer_test::teskaro_deck("", "D2H", "H1 0 0 0.7\nPOPLE STO-3G\n"), 1));
  else
    EXPECT_TRUE(run_example(*d, name));
  return *d;
}

class SavrethChain : public ::testing::Test {
 protected:
  static const quilmer_test::Dir& water() { return chain_of("water"); }
  static const quilmer_test::Dir& benzene() { return chain_of("benzene"); }
};

// Points within 3 bohr of the nuclei.
std::vector<std::array<double, 3>> near_points(const Centres& c, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::array<double, 3>> p;
  while (int(p.size()) < n) {
    const int a = int(gen() % unsigned(c.N));
    double d[3];
    do {
      for (double& x : d) x = 3.0 * u(gen);
    } while (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 9.0);
    p.push_back({c.X[a] + d[0], c.Y[a] + d[1], c.Z[a] + d[2]});
  }
  return p;
}

double largest(const std::array<double, 9>& a) {
  double m = 0.0;
  for (double v : a) m = std::max(m, std::abs(v));
  return m;
}

void expect_close(const std::array<double, 9>& a, const double* b, double scale, const std::string& what) {
  for (int e = 0; e < 9; ++e)
    EXPECT_NEAR(a[std::size_t(e)], b[e], 1e-10 * scale + 1e-300) << what << " element " << e;
}

// Every origin variant against the gauge method of the analysis library
// with the same origin formulas, on water and on benzene.
TEST_F(SavrethChain, TensorsAgreeWithTheAnalysisLibrary) {
  for (const quilmer_test::Dir* d : {&water(), &benzene()}) {
    SCOPED_TRACE(d->path().string());
    Loaded L(d->path(), d == &benzene());
    load_analysis(d->path());
    ASSERT_EQ(data::VESPILO.counts.NOCC, L.st.w.NOCC);
    ASSERT_FALSE(data::VESPILO.switches.L_ORIGIN_OFF);
    PointWork w;
    PointResult r;
    int64_t pz = 0;
    const auto pts = near_points(L.c, 40, 7);
    struct Case {
      const char* name;
      OriginFlags f;
      int meth;
      bool apart;  // TP and TD against TA and TB; else the sums
    };
    const Case cases[] = {
        {"none", {}, cur::METH_CO, true},
        {"CONA", {false, false, false, true, 0.0}, cur::METH_NN, false},
        {"CTOCD-DZ", {true, false, false, false, 0.0}, cur::METH_DZ1, false},
        {"CTOCD-DZ DUMP", {true, false, true, false, 0.0}, cur::METH_DZ2, false},
        {"CTOCD-PZ", {false, true, false, false, 0.0}, cur::METH_PZ1, false},
        {"CTOCD-PZ DUMP", {false, true, true, false, 0.0}, cur::METH_PZ2, false},
    };
    const std::array<std::array<double, 3>, 2> origins = {{{0.0, 0.0, 0.0}, {1.0, -2.0, 0.5}}};
    int pz_points = 0;
    for (const Case& k : cases)
      for (const auto& g : origins) {
        if (!k.apart && g[0] != 0.0) continue;
        for (const auto& p : pts) {
          ASSERT_TRUE(CURRENT_AT_POINT(L.b, L.o, L.c, k.f, g, p[0], p[1], p[2], w, r, pz));
          double TA[36], TB[36], CO[3] = {g[0], g[1], g[2]};
          cur::CDTDR(p[0], p[1], p[2], TA, TB, k.meth, CO, false);
          if (k.f.PZ) {
            const double big = largest(r.TPP);
            auto P = [&](int a, int b) { return r.TPP[std::size_t(a + 3 * b)]; };
            const double d1 = P(1, 1) * P(2, 2) - P(1, 2) * P(2, 1), d2 = P(2, 2) * P(0, 0) - P(2, 0) * P(0, 2),
                         d3 = P(0, 0) * P(1, 1) - P(0, 1) * P(1, 0);
            const double dmin = std::min({std::abs(d1), std::abs(d2), std::abs(d3)});
            // The library keeps the common origin below its own threshold.
            if (dmin < 1e-3 * big * big || dmin <= data::VESPILO.params.THR_PZ) continue;
            ++pz_points;
          }
          if (k.apart) {
            expect_close(r.TP, TA, largest(r.TP) + largest(r.TD), std::string(k.name) + " TP");
            expect_close(r.TD, TB, largest(r.TP) + largest(r.TD), std::string(k.name) + " TD");
          } else {
            std::array<double, 9> t;
            double s[9];
            for (int e = 0; e < 9; ++e) {
              t[std::size_t(e)] = r.TP[std::size_t(e)] + r.TD[std::size_t(e)];
              s[e] = TA[e] + TB[e];
            }
            expect_close(t, s, largest(t), k.name);
          }
          if (k.f.DZ && !k.f.DUMP) {
            for (double v : r.TD) EXPECT_EQ(v, 0.0);
          }
        }
      }
    EXPECT_GT(pz_points, 20);
    data::SCARICA();
  }
}

std::string deck(const std::string& options, const std::string& run, const std::string& limits,
                 const std::string& after = "\n\n") {
  return "PROVA\n" + options + "\n\n" + run + "\n" + limits + after;
}

const std::string kBox = "-2 2 0.5\n-2 2 0.5\n-2 2 0.5\n";

// A fresh copy of a chain's four input files.
struct RunDir : quilmer_test::Dir {
  explicit RunDir(const quilmer_test::Dir& from) {
    for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"})
      fs::copy_file(from.path() / f, path() / f);
  }
  karvo::test::ProgramRun savreth(const std::string& input, int threads = 2) const {
    return run_program("SAVRETH", input, "", karvo::test::threads(threads));
  }
};

std::string read_file(const fs::path& p) { return karvo::test::read_text(p); }

TEST_F(SavrethChain, RunsLeaveTheirFilesByRunCode) {
  RunDir d(water());
  for (const char* f : {"fort.50", "fort.51", "fort.52", "fort.53"}) d.put(f, "old");
  auto r = d.savreth(deck("", "GRIGLIA JP 0 0 1", kBox));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MAXREA=      102400 REAL*8  WORDS\n MAXINT=        5120 INTEGER WORDS\n"));
  EXPECT_TRUE(contains(r.out, " CORRENTE   CALCOLATA       729 VOLTE\n"));
  EXPECT_TRUE(d.exists("fort.50"));
  for (const char* f : {"fort.51", "fort.52", "fort.53"}) EXPECT_FALSE(d.exists(f)) << f;

  r = d.savreth(deck("CTOCD-PZ 0.1", "GRIGLIA D 0 0 1", kBox));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " CTOCD-PZ IMPOSSIBILE         0 VOLTE"));
  EXPECT_FALSE(d.exists("fort.50"));
  EXPECT_TRUE(d.exists("fort.51"));
  ASSERT_TRUE(d.exists("fort.52"));
  EXPECT_FALSE(d.exists("fort.53"));
  // fort.51: the header record and 729 records of 4 bytes.
  const std::string f51 = read_file(d.path() / "fort.51");
  int32_t head = 0;
  std::memcpy(&head, f51.data(), 4);
  const int natom = 3, nops = 4;
  EXPECT_EQ(head, 140 + 30 * natom + 72 * nops);
  EXPECT_EQ(f51.size(), std::size_t(head + 8 + 729 * 12));
  // fort.52: one record of the same layout, its operations orthogonal and
  // closed under products.
  const std::string f52 = read_file(d.path() / "fort.52");
  ASSERT_EQ(f52.size(), std::size_t(head + 8));
  EXPECT_EQ(f52.substr(0, std::size_t(head + 8)), f51.substr(0, std::size_t(head + 8)));
  int32_t n[3];
  std::memcpy(n, f52.data() + 4, 12);
  EXPECT_EQ(n[0], 9);
  const std::size_t ops_at = 4 + 12 + 48 + 4 + 30 * natom + 4;
  std::vector<std::array<double, 9>> R(nops);
  for (int g = 0; g < nops; ++g) std::memcpy(R[std::size_t(g)].data(), f52.data() + ops_at + 72 * g, 72);
  auto mul = [](const std::array<double, 9>& a, const std::array<double, 9>& b) {
    std::array<double, 9> c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) c[std::size_t(i + 3 * j)] += a[std::size_t(i + 3 * k)] * b[std::size_t(k + 3 * j)];
    return c;
  };
  for (const auto& a : R) {
    std::array<double, 9> at{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) at[std::size_t(i + 3 * j)] = a[std::size_t(j + 3 * i)];
    const auto one = mul(at, a);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(one[std::size_t(i + 3 * j)], i == j ? 1.0 : 0.0, 1e-12);
    for (const auto& b : R) {
      const auto ab = mul(a, b);
      bool found = false;
      for (const auto& c : R) {
        double dmax = 0.0;
        for (int e = 0; e < 9; ++e) dmax = std::max(dmax, std::abs(ab[std::size_t(e)] - c[std::size_t(e)]));
        found = found || dmax < 1e-12;
      }
      EXPECT_TRUE(found);
    }
  }

  // The same run again without CTOCD-PZ removes the earlier fort.52.
  r = d.savreth(deck("DOPPIA", "GRIGLIA D 0 0 1", kBox));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(d.exists("fort.52"));
  EXPECT_EQ(d.size("fort.51"), std::size_t(head + 8 + 729 * 16));
}

// CTOCD-DZ does not depend on the gauge origin; the common origin does.
TEST_F(SavrethChain, DzGridIsTheSameForEveryGaugeOrigin) {
  RunDir d(water());
  std::string files[3];
  const char* opts[3] = {"CTOCD-DZ", "CTOCD-DZ GX 1 GY -2 GZ 0.5", "GX 1 GY -2 GZ 0.5"};
  for (int k = 0; k < 3; ++k) {
    const auto r = d.savreth(deck(opts[k], "GRIGLIA J 0.3 -0.2 1", kBox));
    ASSERT_EQ(r.status, 0) << r.out;
    files[k] = read_file(d.path() / "fort.50");
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_NE(files[0], files[2]);
}

// The orbital density of H2 integrates to one electron per orbital.
TEST_F(SavrethChain, DensityGridIntegratesToTheElectronCount) {
  RunDir d(chain_of("h2"));
  // H at z = +-0.7; 7 bohr beyond the atoms.
  const auto r = d.savreth(deck("DOPPIA", "GRIGLIA D 0 0 1", "-7 7 0.2\n-7 7 0.2\n-7.7 7.7 0.2\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string f = read_file(d.path() / "fort.51");
  int32_t len = 0, n[3];
  std::memcpy(&len, f.data(), 4);
  std::memcpy(n, f.data() + 4, 12);
  EXPECT_EQ(n[0], 71);
  EXPECT_EQ(n[1], 71);
  EXPECT_EQ(n[2], 78);
  const std::size_t first = std::size_t(len) + 8;
  const std::size_t count = (f.size() - first) / 16;
  EXPECT_EQ(count, std::size_t(n[0]) * n[1] * n[2]);
  EXPECT_EQ(f.size(), first + 16 * count);
  double sum = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    double v;
    std::memcpy(&v, f.data() + first + 16 * k + 4, 8);
    sum += v;
  }
  EXPECT_NEAR(2.0 * sum * 0.2 * 0.2 * 0.2, 2.0, 1e-6);
}

TEST_F(SavrethChain, OrbitalAnalysis) {
  // The 1s orbitals of N2 are core; the selection lines choose orbitals.
  RunDir d(chain_of("n2"));
  auto r = d.savreth(deck("", "GRIGLIA D 0 0 1", kBox, "\n3 5\n7\n\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MO   3: ")) << r.out;
  EXPECT_TRUE(contains(r.out, " MO   5: "));
  EXPECT_TRUE(contains(r.out, " MO   7: "));
  EXPECT_FALSE(contains(r.out, " MO   1: "));
  r = d.savreth(deck("", "GRIGLIA D 0 0 1", kBox, "\n\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* mo : {" MO   1: ", " MO   2: "}) {
    const std::size_t p = r.out.find(mo);
    ASSERT_NE(p, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(p + 21, 5), "CORE ") << r.out.substr(p, 80);
  }
  EXPECT_TRUE(contains(r.out, " MO   7: "));
  // A log: the labels of its last block.
  d.put("run.log",
        " Orbital symmetries:\n       Occupied  (XX) (XX) (XX) (XX)\n (XX) (XX) (XX)\n"
        " other lines\n Orbital symmetries:\n       Occupied  (SGG) (SGU) (SGG) (SGU)\n (PIU) (PIU) (SGG)\n"
        "       Virtual   (PIG)\n");
  r = d.savreth(deck("", "GRIGLIA D 0 0 1", kBox, "run.log\n\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MO    1: (SGG)   CORE ")) << r.out;
  EXPECT_TRUE(contains(r.out, " MO    7: (SGG)   "));
  EXPECT_TRUE(contains(r.out, " DMIN......=   2.00000"));
  // Two words, or a missing file: the short layouts.
  r = d.savreth(deck("", "GRIGLIA D 0 0 1", kBox, "run.log more\n\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MO   1:    1")) << r.out;
  EXPECT_TRUE(contains(r.out, "-1, CORE ")) << r.out;
  r = d.savreth(deck("", "GRIGLIA D 0 0 1", kBox, "none.log\n\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MO   1: CORE ")) << r.out;
  EXPECT_TRUE(contains(r.out, " DMIN....=    2.000"));
  // Water's oxygen 1s too.
  RunDir w(water());
  r = w.savreth(deck("", "GRIGLIA D 0 0 1", kBox));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MO   1:    1A1  -1, CORE ")) << r.out;
}

TEST_F(SavrethChain, KeywordInput) {
  RunDir d(water());
  struct Case {
    std::string options, run, limits;
    int status;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", "INTEGRA CHI_XA ADADET 1E-3 100 1000", "-1 1\n-1 1\n-1 1 5\n", 1,
       {" INTEGRA CHI_XA METODO ADADET, EPS,MIN,MAX= 0.10E-02      100     1000\n",
        " LIMITI INTEGRAZIONE Z   -1.0    1.0\n", "INTEGRA: CALCOLO NON ANCORA DISPONIBILE"}},
      {"", "INTEGRA CHI_AV ADADET 1E-3 100 1000", "-1 1\n-1 1\n-1 1\n", 1, {" INTEGRA CHI_AV METODO ADADET"}},
      {"", "INTEGRA SIGMA_ZZ(H1) ADAMC 1E-3 100 1000", "-1 1\n-1 1\n-1 1\n", 1,
       {" NUOVA ORIGINE CORRENTE=    0.0000000    1.43090",
        " INTEGRA SIGMA_ZZ(H1    ) METODO ADAMC, EPS,MIN,MAX="}},
      {"RX 30 RX 40", "GRIGLIA J 0 0 1", kBox, 0,
       {"     1.0000000    0.0000000    0.0000000\n     0.0000000    0.1736482   -0.9848078\n"}},
      {"CTOCD-PZ -0.01", "GRIGLIA J 0 0 1", kBox, 0,
       {" VALORE NUMERICO OPZIONE CTOCD-PZ <= 0, NO!\n", " CTOCD-PZ: CORRENTE PARA=0 SE |D(R)|<  -0.0\n"}},
      {"' UNA NOTA  QUI\nGX 1.0 GY 2.0 DUMP", "GRIGLIA J 0 0 1", kBox, 0,
       {" UNA NOTA  QUI\n", " COORDINATE ORIGINE GAUGE    1.0000000    2.0000000    0.0000000\n",
        " DUMP: ORIGINE CORRENTE VERSO NUCLEO VICINO\n"}},
      {"GX 1 PIPPO", "GRIGLIA J 0 0 1", kBox, 1, {" ----->PIPPO OPZIONE NON VALIDA\n"}},
      {"", "GRAFO STAGNAZIONE 0 0 1", kBox, 1, {"GRAFO STAGNAZIONE: CALCOLO NON ANCORA DISPONIBILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " / " + c.run);
    const auto before = d.files();
    const auto r = d.savreth(deck(c.options, c.run, c.limits));
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& l : c.lines) EXPECT_TRUE(contains(r.out, l)) << l << "\n" << r.out;
    if (c.status != 0) {
      EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE"));
      EXPECT_TRUE(d.files() == before);
    }
  }
}

// Rotation matrices built from the keyword list.
TEST(GridRotation, LaterAxesApplyLast) {
  auto rot = [](std::vector<int> list, std::array<double, 3> ang) {
    Settings s;
    s.ROTLIST = list;
    s.ANGLE = ang;
    GRID_ROTATION(s);
    return s.ROT;
  };
  // Rz(90) Rx(90) sends x to y, y to z, z to x.
  const auto zx = rot({1, 3}, {90, 0, 90});
  const std::array<double, 9> want_zx = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  const auto xz = rot({3, 1}, {90, 0, 90});
  const std::array<double, 9> want_xz = {0, 0, 1, -1, 0, 0, 0, -1, 0};
  for (int e = 0; e < 9; ++e) {
    EXPECT_NEAR(zx[std::size_t(e)], want_zx[std::size_t(e)], 1e-15) << e;
    EXPECT_NEAR(xz[std::size_t(e)], want_xz[std::size_t(e)], 1e-15) << e;
  }
  const auto none = rot({}, {10, 20, 30});
  EXPECT_EQ(none, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

// Threads: the listing and the files do not depend on the thread count.
class SavrethThreads : public SavrethChain {};

TEST_F(SavrethThreads, ListingAndFilesAreTheSameOnOneAndFourThreads) {
  RunDir d(benzene());
  const std::string box = "-6 6 0.4\n-6 6 0.4\n-2 2 0.5\n";
  for (const std::string& run : {std::string("CONA\n\nGRIGLIA J 0 0 1"), std::string("\nGRIGLIA D 0 0 1")}) {
    std::string listing[2], file[2];
    for (int t = 0; t < 2; ++t) {
      const auto r = d.run_program("SAVRETH", "PROVA\n" + run + "\n" + box + "\n\n", "",
                                   karvo::test::threads(t == 0 ? 1 : 4));
      ASSERT_EQ(r.status, 0) << r.out;
      listing[t] = karvo::test::without_time(r.out);
      file[t] = read_file(d.path() / (run.find("GRIGLIA J") != std::string::npos ? "fort.50" : "fort.51"));
    }
    EXPECT_EQ(listing[0], listing[1]);
    EXPECT_EQ(file[0], file[1]);
  }
  // A CONA grid reaching beyond every centre stops at its first point out
  // of reach, with one message whatever the thread count.
  const std::string before = read_file(d.path() / "fort.50");
  std::string stop[2];
  for (int t = 0; t < 2; ++t) {
    const auto r = d.run_program("SAVRETH", "PROVA\nCONA\n\nGRIGLIA J 0 0 1\n0 40000 1000\n0 0 1\n0 0 1\n\n\n", "",
                                 karvo::test::threads(t == 0 ? 1 : 4));
    EXPECT_EQ(r.status, 1) << r.out;
    stop[t] = karvo::test::without_time(r.out);
    std::size_t n = 0;
    for (std::size_t p = stop[t].find("CONA NON APPLICABILE"); p != std::string::npos;
         p = stop[t].find("CONA NON APPLICABILE", p + 1))
      ++n;
    EXPECT_EQ(n, 1u) << stop[t];
    EXPECT_TRUE(contains(stop[t], "CONA NON APPLICABILE PER PUNTO   32000.0")) << stop[t];
    EXPECT_EQ(read_file(d.path() / "fort.50"), before);
  }
  EXPECT_EQ(stop[0], stop[1]);
}

}  // namespace
}  // namespace karvo::savreth

namespace karvo::savreth {
namespace {

// Byte offset of the payload of record k (from 0) of a unit file.
std::size_t payload_at(const std::string& f, int k) {
  std::size_t p = 0;
  for (int i = 0; i < k; ++i) {
    int32_t n = 0;
    std::memcpy(&n, f.data() + p, 4);
    p += std::size_t(n) + 8;
  }
  return p + 4;
}

void patch(const fs::path& file, std::size_t at, const void* bytes, std::size_t n) {
  std::string f = read_file(file);
  std::memcpy(f.data() + at, bytes, n);
  std::ofstream(file, std::ios::binary) << f;
}

// Each mistake: exit 1, its message, and every file of the directory as
// the run found it, earlier output files included; no temporary left.
TEST_F(SavrethChain, BadInputChangesNothing) {
  const std::string grid = deck("", "GRIGLIA J 0 0 1", kBox);
  auto set_type = [](int32_t type) {
    return [type](const fs::path& d) {
      // Water: header, 3 centres, 36 primitives, then the basis functions.
      const std::string f = read_file(d / "fort.3");
      patch(d / "fort.3", payload_at(f, 1 + 3 + 36) + 4, &type, 4);
    };
  };
  // The orbital-count record of water: NMOTOT 19, NOCC 5, 4 blocks.
  auto set_nocc = [](int32_t nocc) {
    return [nocc](const fs::path& d) {
      const std::string f = read_file(d / "fort.3");
      const int32_t head[4] = {28, 19, 5, 4};
      const std::size_t at = f.find(std::string(reinterpret_cast<const char*>(head), 16));
      ASSERT_NE(at, std::string::npos);
      patch(d / "fort.3", at + 8, &nocc, 4);
    };
  };
  auto set_range = [](int32_t first, int32_t last) {
    return [first, last](const fs::path& d) {
      const std::string f = read_file(d / "fort.3");
      const int32_t range[2] = {first, last};
      patch(d / "fort.3", payload_at(f, 1 + 3 + 36 + 1) + 8, range, 8);
    };
  };
  struct Case {
    const char* what;
    std::string input;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> said;
    bool block = true;
    std::string args = "";
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"CHI_AX", deck("", "INTEGRA CHI_AX ADADET 1E-3 10 100", kBox), nullptr,
       {" INTEGRA CHI_AX ADADET 1E-3 10 100", " COMPONENTE IMPOSSIBILE\n"}},
      {"J_AV", deck("", "INTEGRA J_XV ADAMC 1E-3 10 100", kBox), nullptr, {" COMPONENTE IMPOSSIBILE\n"}},
      {"MAXPTS below MINPTS", deck("", "INTEGRA CHI_XX ADADET 1E-3 10 5", kBox), nullptr,
       {" MAXPTS<MINPTS OVVERO            5 <          10\n"}},
      {"CONA and CTOCD-DZ", deck("CONA CTOCD-DZ", "GRIGLIA J 0 0 1", kBox), nullptr,
       {" OPZIONI CTOCD-DZ E CONA INCOMPATIBILI\n"}},
      {"CONA and CTOCD-PZ", deck("CONA CTOCD-PZ 1", "GRIGLIA J 0 0 1", kBox), nullptr,
       {" OPZIONI CONA E CTOCD-PZ INCOMPATIBILI\n"}},
      {"bad EPS, no such name", deck("", "INTEGRA PIPPO ADADET 0 10 100", kBox), nullptr,
       {" PRECISIONE INTEGRAZIONE <=0\n"}},
      {"unknown name", deck("", "INTEGRA PIPPO ADADET 1 10 100", kBox), nullptr,
       {" INTEGRA|GRIGLIA|GRAFO STAGNAZIONE MANCANTI\n OR COSA|METODO SCONOSCIUTI\n"}},
      {"SIGMA without a centre", deck("", "INTEGRA SIGMA_ZZ ADADET 1 10 100", kBox), nullptr,
       {" NUCLEO DA SCHERMARE SCONOSCIUTO\n"}},
      {"SIGMA of no centre", deck("", "INTEGRA SIGMA_ZZ(C9) ADADET 1 10 100", kBox), nullptr,
       {" NUCLEO DA SCHERMARE SCONOSCIUTO\n"}},
      {"GX last", deck("GX", "GRIGLIA J 0 0 1", kBox), nullptr, {" GX", " MANCA CAMPO NUMERICO\n"}},
      {"eleven rotations", deck("RX 1 RX 1 RX 1 RX 1 RX 1 RX 1 RX 1 RX 1 RX 1 RX 1 RY 1", "GRIGLIA J 0 0 1", kBox),
       nullptr, {" TROPPE ROTAZIONI MAX 10\n"}},
      {"unknown word", deck("DUMPP", "GRIGLIA J 0 0 1", kBox), nullptr, {" ----->DUMPP OPZIONE NON VALIDA\n"}},
      {"no run line", "PROVA\nDUMP\n", nullptr, {" FINE INATTESA DELL'INPUT: RIGA INTEGRA, GRIGLIA O GRAFO STAGNAZIONE"}},
      {"no second limit line", "PROVA\n\nGRIGLIA J 0 0 1\n-1 1 0.5\n", nullptr,
       {" FINE INATTESA DELL'INPUT: RIGA DEI LIMITI Y"}},
      {"grid without a step", deck("", "GRIGLIA J 0 0 1", "-1 1\n-1 1 1\n-1 1 1\n"), nullptr,
       {" MANCA IL TERZO CAMPO\n"}},
      {"step 0", deck("", "GRIGLIA J 0 0 1", "-1 1 0\n-1 1 1\n-1 1 1\n"), nullptr,
       {" PASSO DI GRIGLIA <= 0 NON PERMESSO\n"}},
      {"min above max", deck("", "GRIGLIA J 0 0 1", "1 -1 1\n-1 1 1\n-1 1 1\n"), nullptr,
       {" MIN > MAX NON PERMESSO\n"}},
      {"a limit of 1E999", deck("", "GRIGLIA J 0 0 1", "-1 1E999 1\n-1 1 1\n-1 1 1\n"), nullptr,
       {" LIMITE NON FINITO SULL'ASSE X\n"}},
      {"too many points on y", deck("", "GRIGLIA J 0 0 1", "-1 1 1\n0 1 1E-10\n-1 1 1\n"), nullptr,
       {" TROPPI PUNTI DI GRIGLIA SULL'ASSE Y"}},
      {"no fort.23", grid, [](const fs::path& d) { fs::remove(d / "fort.23"); }, {" FILE NON TROVATO: fort.23\n"}},
      {"no fort.3", grid, [](const fs::path& d) { fs::remove(d / "fort.3"); }, {" FILE NON TROVATO: fort.3\n"}},
      {"water's fort.11 beside benzene's fort.3", grid,
       [](const fs::path& d) { fs::copy_file(chain_of("benzene").path() / "fort.3", d / "fort.3",
                                              fs::copy_options::overwrite_existing); },
       {" fort.11: IL RECORD 1 HA 168 BYTE INVECE DI"}},
      {"fort.23 cut inside its third block", grid,
       [](const fs::path& d) { fs::resize_file(d / "fort.23", fs::file_size(d / "fort.23") * 9 / 10); },
       {" I/O error: unit 23, file fort.23: file ends inside a record\n"}, false},
      {"NaN in an occupied orbital", grid,
       [&](const fs::path& d) { patch(d / "fort.11", 4 + 8 + 8 + 8 * 3, &nan, 8); },
       {" VALORE NON FINITO: COEFFICIENTE 4 DELL'ORBITALE OCCUPATO 1 IN fort.11\n"}},
      {"NOCC above NMOTOT", grid, set_nocc(20), {" fort.3: NOCC = 20 FUORI DA 0..19\n"}},
      {"fewer OCCUPATO than NOCC", grid, set_nocc(6), {" fort.11: 5 ORBITALI OCCUPATI INVECE DI 6 (NOCC DI fort.3)\n"}},
      {"more OCCUPATO than NOCC", grid, set_nocc(4), {" fort.11: PIU' DI 4 ORBITALI OCCUPATI (NOCC DI fort.3)\n"}},
      {"a function summing an earlier primitive", grid, set_range(1, 2),
       {" fort.3: LA FUNZIONE DI BASE 2 SOMMA LE PRIMITIVE 1.."}},
      {"a primitive beyond NPRIM", grid, set_range(36, 37), {" fort.3: LA FUNZIONE DI BASE 2 SOMMA LE PRIMITIVE 36..37 (AMMESSE 2..36)\n"}},
      {"type 21", grid, set_type(21), {" max TYPE est f, ossia NTYPE=20\n letto NTYPE=          21\n"}, false},
      {"type 0", grid, set_type(0), {" letto NTYPE=           0\n"}, false},
      {"selection 0", deck("", "GRIGLIA J 0 0 1", kBox, "\n1 0\n\n"), nullptr, {" ORBITALE 0 FUORI DA 1..5\n"}},
      {"selection NOCC + 1", deck("", "GRIGLIA J 0 0 1", kBox, "\n6\n\n"), nullptr, {" ORBITALE 6 FUORI DA 1..5\n"}},
      {"total beyond 64 bits", deck("", "GRIGLIA J 0 0 1", "0 1 1E-9\n0 1 1E-9\n0 1 1E-9\n"), nullptr,
       {" TROPPI PUNTI DI GRIGLIA IN TUTTO"}},
      {"-memr 1 for benzene", grid,
       [](const fs::path& d) {
         for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"})
           fs::copy_file(chain_of("benzene").path() / f, d / f, fs::copy_options::overwrite_existing);
       },
       {" PAROLE DI MEMORIA REALI,\n DISPONIBILI    1024 PAROLE DI MEMORIA REALI.\n"}, true, "-memr 1"},
      {"short log", deck("", "GRIGLIA J 0 0 1", kBox, "run.log\n\n"),
       [](const fs::path& d) { std::ofstream(d / "run.log") << " Orbital symmetries:\n  Occupied (A1) (A1)\n"; },
       {" IL FILE run.log FINISCE DOPO 2 ETICHETTE DI ORBITALE SU 5\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDir d(water());
    for (const char* f : {"fort.50", "fort.52"}) d.put(f, std::string("earlier ") + f);
    if (c.make) c.make(d.path());
    const auto before = d.files();
    const auto r = d.run_program("SAVRETH", c.input, c.args, karvo::test::threads(2));
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& s : c.said) EXPECT_TRUE(contains(r.out, s)) << s << "\n" << r.out;
    EXPECT_EQ(contains(r.out, " MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n"), c.block) << r.out;
    EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE"));
    EXPECT_TRUE(d.files() == before);
  }
}

// The record of fort.52 takes at most 120 operations.
TEST(Init52, GroupOrderLimit) {
  for (int nops : {120, 121}) {
    SCOPED_TRACE(nops);
    quilmer_test::Dir d;
    {
      rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Unknown);
      rt::RecordWriter w;
      u.write(w.chars("C1", 4).i4(nops).i4(1).i4(0).i4(0).r8(0.0));
      w.clear();
      u.write(w.chars("H1", 6).r8(0.0).r8(0.0).r8(0.0).r8(1.0));
      w.clear();
      u.write(w.i4(1).i4(2).i4(3).i4(0).r8(1.0).r8(0.0).i4(0).i4(0).i4(0).i4(0).i4(0).i4(0));
      w.clear();
      for (int g = 0; g < nops; ++g) w.i4(1);
      u.write(w);
      for (int a = 0; a < 3; ++a) {
        w.clear();
        for (int k = 0; k < 3 * nops; ++k) w.r8(0.0);
        for (int g = 0; g < nops; ++g)
          for (int j = 0; j < 3; ++j) w.r8(a == j ? 1.0 : 0.0);
        u.write(w);
      }
      w.clear();
      for (int g = 0; g < nops; ++g) w.i4(1);
      u.write(w);
      w.clear();
      u.write(w.i4(0).i4(0).i4(0).i4(0));
      w.clear();
      u.write(w.i4(1).chars("A   ", 4));
      w.clear();
      u.write(w.i4(1));
      w.clear();
      u.write(w.i4(1));
      w.clear();
      u.write(w.i4(1).i4(0));
      w.clear();
      u.write(w.i4(0).i4(0).i4(1).i4(0));
      u.close();
    }
    rt::UnitFile u3 = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
    rt::UnitFile u52 = rt::UnitFile::open(52, d.file("fort.52"), rt::OpenStatus::Unknown);
    SSTATE st;
    READ_HEADER(u3, st.m, &st.sym);
    st.s.MIN = {0, 0, 0};
    st.s.MAX = {1, 1, 1};
    st.s.STEP = {0.1, 0.1, 0.1};
    testing::internal::CaptureStdout();
    int code = 0;
    try {
      INIT52(st, u3, u52);
    } catch (const rt::Stop& s) {
      code = s.code();
    }
    const std::string said = testing::internal::GetCapturedStdout();
    if (nops == 121) {
      EXPECT_EQ(code, 1);
      EXPECT_TRUE(contains(said, " INIT52: TROPPE OPERAZIONI DI SIMMETRIA          121         120\n")) << said;
      u52.abort();
      continue;
    }
    ASSERT_EQ(code, 0) << said;
    u52.close();
    const std::string f = read_file(d.path() / "fort.52");
    ASSERT_EQ(f.size(), std::size_t(140 + 30 + 72 * 120 + 8));
    int32_t n[3];
    std::memcpy(n, f.data() + 4, 12);
    EXPECT_EQ(n[0], 11);
    EXPECT_EQ(n[2], 11);
    double r[9];
    std::memcpy(r, f.data() + 4 + 12 + 48 + 4 + 30 + 4 + 72 * 119, 72);
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_EQ(r[4], 1.0);
  }
}

}  // namespace
}  // namespace karvo::savreth
