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
#include <tuple>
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

// Changes the working directory of the whole process for one scope and puts the old one back on
// exit, a thrown stop included. Nothing else may rely on relative paths while one is alive.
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
  // The members depend on each other: st points at the four units of this object, and b, o and c
  // point into arrays set up through st, fr and rows. A Loaded must therefore stay where it was
  // built and outlive every use of its views.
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
    // The order matters: the header gives st.m, the layout then sets up the arrays of st.w, and
    // only after that can the readers fill them.
    READ_HEADER(u3, st.m, &st.sym);
    int status[4];
    // Set by hand, as no command line is parsed here. frame::MEM is global, so every Loaded of the
    // process sets the same sizes.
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

// The analysis library keeps its data in the global VESPILO and is loaded from the current
// directory, hence the directory guard. Unloading and resetting first lets a test go from water to
// benzene without leftovers.
void load_analysis(const fs::path& dir) {
  CurrentDir here(dir);
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  data::carica();
}

const fs::path kExamples = fs::path(KARVO_SOURCE_DIR) / "examples";

// The listings of the chains' programs, by chain and program.
std::map<std::string, std::map<std::string, std::string>>& listings() {
  // Filled while a chain is built. A test must therefore ask for its chain before it reads an
  // entry; operator[] would otherwise hand back an empty listing without complaint.
  static std::map<std::string, std::map<std::string, std::string>> l;
  return l;
}

// Runs the four programs in this order in one directory, where each works on the files left by
// those before it. The first nonzero exit ends the chain and is reported with its listing.
bool run_example(const quilmer_test::Dir& d, const std::string& name) {
  for (const char* p : {"teskaro", "dolvask", "pormeld", "quilmer"}) {
    std::string prog = p;
    std::transform(prog.begin(), prog.end(), prog.begin(), ::toupper);
    const auto r = d.run(prog, karvo::test::read_text(kExamples / name / (std::string(p) + ".in")));
    listings()[name][prog] = r.out;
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
  // The entry is filled before the chain runs. A chain that fails is thus not run again: later
  // tests get its incomplete directory, and the first failure is the one to read.
  d = std::make_unique<quilmer_test::Dir>();
  quilmer_test::Chain c;
  if (name == "n2")
    EXPECT_TRUE(quilmer_test::chain(*d, c, quilmer_test::teskaro_deck("", "D2H", "N1 0 0 1.035\nPOPLE 6-31G*\n"), 7));
  else if (name == "h2")
    EXPECT_TRUE(quilmer_test::chain(*d, c, quilmer_test::teskaro_deck("", "D2H", "H1 0 0 0.7\nPOPLE STO-3G\n"), 1));
  else if (name == "he") {
    // 14 even-tempered s functions, 0.04 2.4^k.
    std::ostringstream he;
    // Six digits, the stream's default, would round the exponents, which run from 0.04 up to about
    // 3506 for k = 13.
    he.precision(12);
    he << "HE1 0 0 0\n";
    for (int k = 0; k < 14; ++k) he << "S 1\n" << 0.04 * std::pow(2.4, k) << "\n";
    // The last character of the standard PORMELD deck is cut off so that the shielding line can go
    // in before the deck's end.
    EXPECT_TRUE(quilmer_test::prepare(*d, c, quilmer_test::teskaro_deck("", "D2H", he.str()), 1,
                                      quilmer_test::kPormeldDeck.substr(0, quilmer_test::kPormeldDeck.size() - 1) +
                                          "SCHERMO-DIAMAGNETICO TUTTI\n\n"));
    c.quilmer = d->run("QUILMER", quilmer_test::quilmer_deck("CONVERGENZA 1.0E-9 ITMAX 200"));
    EXPECT_EQ(c.quilmer.status, 0) << c.quilmer.out;
    listings()[name]["PORMELD"] = c.pormeld.out;
  }
  else
    EXPECT_TRUE(run_example(*d, name));
  return *d;
}

// The chains are built on demand, so a filtered run of one test pays only for the chain it uses.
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
    // Draws from the cube of half side 3 and rejects what lies outside the sphere, which keeps the
    // points uniform in the ball; about half the draws, pi/6, are accepted.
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

// Differences are judged against scale, not against the element itself, since an element that
// vanishes by symmetry carries rounding noise of the large ones. The 1e-300 keeps the tolerance
// above 0 when the whole tensor is 0.
void expect_close(const std::array<double, 9>& a, const double* b, double scale, const std::string& what) {
  for (int e = 0; e < 9; ++e)
    EXPECT_NEAR(a[std::size_t(e)], b[e], 1e-10 * scale + 1e-300) << what << " element " << e;
}

// Every origin variant against the gauge method of the analysis library
// with the same origin formulas, on water and on benzene.
TEST_F(SavrethChain, TensorsAgreeWithTheAnalysisLibrary) {
  for (const quilmer_test::Dir* d : {&water(), &benzene()}) {
    SCOPED_TRACE(d->path().string());
    // Water takes the plain orbital sums and benzene the row path, so both routes of
    // CURRENT_AT_POINT are compared with the library.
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
        // The second origin is tried for the common-origin case alone; g[0] tells the two origins
        // apart.
        if (!k.apart && g[0] != 0.0) continue;
        for (const auto& p : pts) {
          ASSERT_TRUE(CURRENT_AT_POINT(L.b, L.o, L.c, k.f, g, p[0], p[1], p[2], w, r, pz));
          double TA[36], TB[36], CO[3] = {g[0], g[1], g[2]};
          cur::CDTDR(p[0], p[1], p[2], TA, TB, k.meth, CO, false);
          if (k.f.PZ) {
            // The three diagonal 2 x 2 minors of TPP measure how well determined the PZ origin is.
            // Where the smallest is under 1e-3 of the squared largest element, cancellation eats
            // digits that the 1e-10 tolerance counts on, so the point is skipped.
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
            // TP and TD are compared one by one, each on the scale of both, because either may
            // nearly vanish at a point while the other is large.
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
          // With CTOCD-DZ the diamagnetic part is exactly 0, not merely small.
          if (k.f.DZ && !k.f.DUMP) {
            for (double v : r.TD) EXPECT_EQ(v, 0.0);
          }
        }
      }
    // Guards the skip above: of at most 80 PZ points per molecule more than 20 must really have
    // been compared, or the two PZ cases would pass while testing little.
    EXPECT_GT(pz_points, 20);
    data::SCARICA();
  }
}

// A blank line closes the options. after begins with the line for the log file's name, blank for
// none, followed by selection lines up to a blank one: "\n3 5\n7\n\n" selects orbitals 3, 5 and 7
// with no log.
std::string deck(const std::string& options, const std::string& run, const std::string& limits,
                 const std::string& after = "\n\n") {
  return "PROVA\n" + options + "\n\n" + run + "\n" + limits + after;
}

// Nine points per axis, 4 / 0.5 + 1, hence the 729 points counted in the tests below.
const std::string kBox = "-2 2 0.5\n-2 2 0.5\n-2 2 0.5\n";

// A fresh copy of a chain's four input files.
struct RunDir : quilmer_test::Dir {
  // The copy lets a test patch inputs and leave outputs without touching the chain's own
  // directory, which other tests share.
  explicit RunDir(const quilmer_test::Dir& from) {
    for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"})
      fs::copy_file(from.path() / f, path() / f);
  }
  karvo::test::ProgramRun savreth(const std::string& input, int threads = 2) const {
    return run_program("SAVRETH", input, "", karvo::test::threads(threads));
  }
};

std::string read_file(const fs::path& p) { return karvo::test::read_text(p); }

// All four output files are planted first. A run must replace those of its own kind and remove the
// others, so a reader never finds results of different runs side by side.
TEST_F(SavrethChain, RunsLeaveTheirFilesByRunCode) {
  RunDir d(water());
  for (const char* f : {"fort.50", "fort.51", "fort.52", "fort.53"}) d.put(f, "old");
  auto r = d.savreth(deck("", "GRIGLIA JP 0 0 1", kBox));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MAXREA=      102400 REAL*8  WORDS\n MAXINT=        5120 INTEGER WORDS\n"));
  EXPECT_TRUE(contains(r.out, " CORRENTE   CALCOLATA       729 VOLTE\n"));
  EXPECT_TRUE(d.exists("fort.50"));
  for (const char* f : {"fort.51", "fort.52", "fort.53"}) EXPECT_FALSE(d.exists(f)) << f;

  // The fort.50 of the run above is now the stale file and must go.
  r = d.savreth(deck("CTOCD-PZ 0.1", "GRIGLIA D 0 0 1", kBox));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " CTOCD-PZ IMPOSSIBILE         0 VOLTE"));
  EXPECT_FALSE(d.exists("fort.50"));
  EXPECT_TRUE(d.exists("fort.51"));
  ASSERT_TRUE(d.exists("fort.52"));
  EXPECT_FALSE(d.exists("fort.53"));
  // fort.51: the header record and 729 records of 4 bytes.
  const std::string f51 = read_file(d.path() / "fort.51");
  // Records are framed by their 4-byte length at both ends. For water head is 140 + 90 + 288 =
  // 518, and a grid value of 4 bytes takes 12 on disk, so fort.51 has 518 + 8 + 8748 = 9274 bytes.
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
  // Offset of the first operation: 4 + 12 + 48 + 4 + 90 + 4 = 162, with the leading length counted
  // in. The operations follow as nops blocks of nine doubles, stored by columns.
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
  // a^T a = 1 shows each operation orthogonal; closure is tested by looking for each of the 16
  // products among the four matrices themselves.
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
  // DOPPIA writes 8-byte values, so a record takes 16 bytes instead of 12.
  EXPECT_EQ(d.size("fort.51"), std::size_t(head + 8 + 729 * 16));
}

// CTOCD-DZ does not depend on the gauge origin; the common origin does.
TEST_F(SavrethChain, DzGridIsTheSameForEveryGaugeOrigin) {
  RunDir d(water());
  std::string files[3];
  const char* opts[3] = {"CTOCD-DZ", "CTOCD-DZ GX 1 GY -2 GZ 0.5", "GX 1 GY -2 GZ 0.5"};
  for (int k = 0; k < 3; ++k) {
    // A field with all three components nonzero brings every column of the tensors into the
    // current.
    const auto r = d.savreth(deck(opts[k], "GRIGLIA J 0.3 -0.2 1", kBox));
    ASSERT_EQ(r.status, 0) << r.out;
    files[k] = read_file(d.path() / "fort.50");
  }
  // Equality is byte for byte, so the origin may not even enter the rounding. The third run is the
  // control: it shows that the GX GY GZ options do change a common-origin grid.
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
  // 14 / 0.2 + 1 = 71 points on x and y, 15.4 / 0.2 + 1 = 78 on z.
  EXPECT_EQ(n[0], 71);
  EXPECT_EQ(n[1], 71);
  EXPECT_EQ(n[2], 78);
  // Values start after the whole header record, its length plus two 4-byte markers; each then sits
  // 4 bytes into its own 16-byte record.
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
  // The grid sum times the cell volume 0.008 is a rectangle rule, very accurate here because the
  // density has died out at the box faces. The factor 2 counts both electrons of the orbital.
  EXPECT_NEAR(2.0 * sum * 0.2 * 0.2 * 0.2, 2.0, 1e-6);
}

TEST_F(SavrethChain, OrbitalAnalysis) {
  // The 1s orbitals of N2 are core; the selection lines choose orbitals.
  RunDir d(chain_of("n2"));
  // Selection numbers may be spread over several lines; the blank line ends them. Orbital 1 must
  // then be missing from the analysis.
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
  // The first block's (XX) labels must lose to the last block's. Occupied labels run over onto the
  // next line, so orbital 7 gets the (SGG) that ends the second one, and the Virtual line adds
  // none.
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
  // status is the exit code expected; lines must all appear in the listing, in no given order.
  struct Case {
    std::string options, run, limits;
    int status;
    std::vector<std::string> lines;
    bool shortfall = false;  // an integration short of its accuracy: a normal end, status 1
  };
  // In the case RX 30 RX 40 the printed cosine is cos 80 = 0.1736482, not cos 70: Settings holds
  // one angle per axis, so the later 40 replaces 30 and both entries of the rotation list apply
  // it.
  const Case cases[] = {
      {"", "INTEGRA CHI_XA ADADET 1E-3 100 1000", "-1 1\n-1 1\n-1 1 5\n", 1,
       {" INTEGRA CHI_XA METODO ADADET, EPS,MIN,MAX= 0.10E-02      100     1000\n",
        " LIMITI INTEGRAZIONE Z   -1.0    1.0\n", " ERRORE INTEGRAZIONE NUMERICA=           2\n"},
       true},
      {"", "INTEGRA CHI_AV ADADET 1E-3 100 1000", "-1 1\n-1 1\n-1 1\n", 1, {" INTEGRA CHI_AV METODO ADADET"}, true},
      {"", "INTEGRA SIGMA_ZZ(H1) ADAMC 1E-3 100 1000", "-1 1\n-1 1\n-1 1\n", 1,
       {" NUOVA ORIGINE CORRENTE=    0.0000000    1.43090",
        " INTEGRA SIGMA_ZZ(H1    ) METODO ADAMC, EPS,MIN,MAX=", " METODO ADATTIVO MONTECARLO\n"},
       true},
      {"RX 30 RX 40", "GRIGLIA J 0 0 1", kBox, 0,
       {"     1.0000000    0.0000000    0.0000000\n     0.0000000    0.1736482   -0.9848078\n"}},
      {"CTOCD-PZ -0.01", "GRIGLIA J 0 0 1", kBox, 0,
       {" VALORE NUMERICO OPZIONE CTOCD-PZ <= 0, NO!\n", " CTOCD-PZ: CORRENTE PARA=0 SE |D(R)|<  -0.0\n"}},
      {"' UNA NOTA  QUI\nGX 1.0 GY 2.0 DUMP", "GRIGLIA J 0 0 1", kBox, 0,
       {" UNA NOTA  QUI\n", " COORDINATE ORIGINE GAUGE    1.0000000    2.0000000    0.0000000\n",
        " DUMP: ORIGINE CORRENTE VERSO NUCLEO VICINO\n"}},
      {"GX 1 PIPPO", "GRIGLIA J 0 0 1", kBox, 1, {" ----->PIPPO OPZIONE NON VALIDA\n"}},
      {"", "GRAFO STAGNAZIONE 0 0 1", kBox, 0, {" Grafo di Stagnazione metodo Newton-Raphosn\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " / " + c.run);
    // Taken anew for each case, because the cases share one directory and the successful ones
    // write to it.
    const auto before = d.files();
    const auto r = d.savreth(deck(c.options, c.run, c.limits));
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& l : c.lines) EXPECT_TRUE(contains(r.out, l)) << l << "\n" << r.out;
    if (c.status != 0) {
      // Exit 1 has two meanings here. A shortfall has printed its results and the normal closing
      // line, while refused input has neither and must leave every file as it was.
      EXPECT_EQ(contains(r.out, "CONCLUSIONE NORMALE"), c.shortfall);
      if (!c.shortfall) {
        EXPECT_TRUE(d.files() == before);
      }
    }
  }
}

// Rotation matrices built from the keyword list.
TEST(GridRotation, LaterAxesApplyLast) {
  // Axes are numbered 1 to 3 and ANGLE is indexed by axis, not by position in the list, so {1, 3}
  // reads its angles from the first and third entry.
  auto rot = [](std::vector<int> list, std::array<double, 3> ang) {
    Settings s;
    s.ROTLIST = list;
    s.ANGLE = ang;
    GRID_ROTATION(s);
    return s.ROT;
  };
  // Rz(90) Rx(90) sends x to y, y to z, z to x.
  const auto zx = rot({1, 3}, {90, 0, 90});
  // Stored by columns, column j being the image of axis j: x goes to y, y to z, z to x. In the
  // other order, below, x goes to z, y to -x and z to -y.
  const std::array<double, 9> want_zx = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  const auto xz = rot({3, 1}, {90, 0, 90});
  const std::array<double, 9> want_xz = {0, 0, 1, -1, 0, 0, 0, -1, 0};
  for (int e = 0; e < 9; ++e) {
    EXPECT_NEAR(zx[std::size_t(e)], want_zx[std::size_t(e)], 1e-15) << e;
    EXPECT_NEAR(xz[std::size_t(e)], want_xz[std::size_t(e)], 1e-15) << e;
  }
  // With no axis listed the angles are ignored and the matrix is exactly the identity.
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
      // The elapsed time is the one part of a listing that may differ between two runs.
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
    // x runs 0, 1000, ... 40000. The nodes up to 31000 are within reach and 32000 is the first
    // that is not, though another thread may meet a later one sooner.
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
  // Walks the framing: each record takes its length plus 8 bytes, and 4 more skip the leading
  // length of record k. k = 0 gives 4. The file must hold at least k + 1 records, as no bound is
  // checked.
  std::size_t p = 0;
  for (int i = 0; i < k; ++i) {
    int32_t n = 0;
    std::memcpy(&n, f.data() + p, 4);
    p += std::size_t(n) + 8;
  }
  return p + 4;
}

// Overwrites n bytes in place, leaving size and record lengths unchanged, so the program's readers
// get past the framing and meet the bad value itself.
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
      // 1 + 3 + 36 records come before the first basis function, whose type is the second integer
      // of its record.
      patch(d / "fort.3", payload_at(f, 1 + 3 + 36) + 4, &type, 4);
    };
  };
  // The orbital-count record of water: NMOTOT 19, NOCC 5, 4 blocks.
  auto set_nocc = [](int32_t nocc) {
    return [nocc](const fs::path& d) {
      const std::string f = read_file(d / "fort.3");
      // The record's own length, 28, is part of the search key, which makes a chance match
      // elsewhere in the file unlikely. NOCC then lies 8 bytes on, after the length and NMOTOT.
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
      // This record is the second basis function. Its range lies 8 bytes into the payload, and
      // function 2 may start no earlier than primitive 2.
      patch(d / "fort.3", payload_at(f, 1 + 3 + 36 + 1) + 8, range, 8);
    };
  };
  // make spoils the directory before the run, or is null when the input text is at fault. block
  // tells whether the closing MISER lines are expected; the reading errors marked false end
  // without them.
  struct Case {
    const char* what;
    std::string input;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> said;
    bool block = true;
    std::string args = "";
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Some cases hold two mistakes, and the message expected then also fixes which test comes first:
  // EPS 0 with the unknown name PIPPO must complain of EPS.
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
      {"NaN in a first-order orbital under INTEGRA", deck("", "INTEGRA CHI_ZZ ADADET 1E-3 1 1000", kBox),
       [&](const fs::path& d) {
         // The 39 records skipped are one record and two blocks of 19, so the patch lands in the
         // third block; 8 bytes further is the second coefficient of the first orbital there.
         const std::string f = read_file(d / "fort.23");
         patch(d / "fort.23", payload_at(f, 1 + 2 * 19) + 8, &nan, 8);
       },
       {" VALORE NON FINITO: COEFFICIENTE DEL PRIMO ORDINE 2 DELL'ORBITALE 1, COMPONENTE X IN fort.23\n"}},
      {"NaN in a first-order orbital under GRAFO", deck("", "GRAFO STAGNAZIONE 0 0 1", kBox),
       [&](const fs::path& d) {
         const std::string f = read_file(d / "fort.23");
         patch(d / "fort.23", payload_at(f, 1 + 2 * 19) + 8, &nan, 8);
       },
       {" VALORE NON FINITO: COEFFICIENTE DEL PRIMO ORDINE 2 DELL'ORBITALE 1, COMPONENTE X IN fort.23\n"}},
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
         // Water would fit into the 1024 words of -memr 1, as the test of the full store shows, so
         // the larger molecule is copied over its files.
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
    // A new copy for each case, so one patch never shows through in the next.
    RunDir d(water());
    for (const char* f : {"fort.50", "fort.52", "fort.53"}) d.put(f, std::string("earlier ") + f);
    if (c.make) c.make(d.path());
    // Taken after make, so the spoiled input itself does not count as a change.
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
      // Writes by hand a small fort.3 that the header reader accepts, with one centre and nops
      // copies of the identity. The fields and records must follow the order READ_HEADER reads,
      // and w must be cleared between records since it goes on collecting.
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
      // One record per row of the matrices: 3 * nops zeros, then row a of the identity once for
      // each operation.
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
    // The last operation begins at 102 + 72 * 119 = 8670; reading it shows that the full count was
    // written, not only reserved.
    std::memcpy(r, f.data() + 4 + 12 + 48 + 4 + 30 + 4 + 72 * 119, 72);
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_EQ(r[4], 1.0);
  }
}

}  // namespace
}  // namespace karvo::savreth

namespace karvo::savreth {
namespace {

// The number after a result label of an INTEGRA listing.
double result_of(const std::string& out, const std::string& label) {
  // A missing label gives a failure and NaN. NaN then fails any EXPECT_NEAR that uses it, where
  // stod on a wrong slice could throw and end the test.
  const std::size_t p = out.find(label);
  EXPECT_NE(p, std::string::npos) << label << "\n" << out;
  if (p == std::string::npos) return std::nan("");
  return std::stod(out.substr(p + label.size(), 40));
}

// Column TOTALE of a PORMELD property block's row (XX, YY, ZZ ...).
double pormeld_total(const std::string& out, const std::string& title, const std::string& row) {
  // The title selects the block, and the row is searched only after it because the same row names
  // may occur in several blocks.
  std::size_t p = out.find(title);
  EXPECT_NE(p, std::string::npos) << title;
  p = out.find("\n       " + row + " ", p);
  // Ten characters skip the line break, seven blanks and the two letters of the row; TOTALE is the
  // third number.
  std::istringstream in(out.substr(p + 10, 60));
  double nuc = 0, ele = 0, tot = 0;
  in >> nuc >> ele >> tot;
  return tot;
}

// Water's box: 8 bohr beyond the atoms.
const std::string kWaterBox =
    "-8 8\n-9.430900518551961 9.430900518551961\n-8.886659433841231 8.221664858460308\n";

std::string integra(const std::string& options, const std::string& what, const std::string& method, double eps,
                    int minpts, int maxpts, const std::string& box) {
  std::ostringstream run;
  run << "INTEGRA " << what << " " << method << " " << eps << " " << minpts << " " << maxpts;
  return deck(options, run.str(), box);
}

// Water's magnetizability against QUILMER's paramagnetic tensor and
// PORMELD's diamagnetic one; under CTOCD-DZ the total against QUILMER's
// paramagnetic plus its diamagnetic tensor of the H(RL) route.
TEST_F(SavrethChain, WaterMagnetizabilityAgreesWithTheResponseModules) {
  RunDir d(water());
  const std::string& q = listings()["water"]["QUILMER"];
  const std::string& pm = listings()["water"]["PORMELD"];
  const auto para = quilmer_test::must_tensor(q, "SUSCETTIVITA' PARAMAGNETICA (P.P.M. - A.U.) -> ");
  const auto dia = quilmer_test::must_tensor(q, "CHI-DIA (H(RL),R(P)) (P.P.M. - A.U.) -> ");
  // Diagonal elements of a tensor by columns are 0, 4 and 8. The first two cases test each part
  // with the common origin; under CTOCD-DZ only the total can be compared, since there the
  // diamagnetic part is 0 at each point.
  struct Case {
    const char* options;
    const char* what;
    double expected;
  } cases[] = {
      {"", "CHI^P_ZZ", para[8]},
      {"", "CHI^D_ZZ", pormeld_total(pm, "SUSCETTIVITA' DIAMAG. PPM AU", "ZZ")},
      {"CTOCD-DZ", "CHI_ZZ", para[8] + dia[8]},
      {"CTOCD-DZ", "CHI_XX", para[0] + dia[0]},
      {"CTOCD-DZ", "CHI_YY", para[4] + dia[4]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.what);
    const auto r = d.savreth(integra(c.options, c.what, "ADADET", 1e-4, 1, 3000000, kWaterBox), 4);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\n METODO ADATTIVO DETERMINISTICO\n"));
    const double v = result_of(r.out, std::string(" MIGLIOR STIMA PER ") + c.what + ".........");
    // The bound of 1e-4 is relative and equals the accuracy asked of the cubature.
    EXPECT_NEAR(v, c.expected, 1e-4 * std::abs(c.expected));
    EXPECT_LE(result_of(r.out, " ERRORE STIMATO......................."), 1e-4);
    EXPECT_FALSE(contains(r.out, "ERRORE INTEGRAZIONE"));
  }
}

// Helium's diamagnetic shielding against PORMELD's at the nucleus, over a
// box whose cut planes miss the nucleus; the paramagnetic part vanishes.
TEST_F(SavrethChain, HeliumShieldingAgreesWithPormeld) {
  RunDir d(chain_of("he"));
  const double expected = pormeld_total(listings()["he"]["PORMELD"], "SCHERMO DIAMAGNETICO PPM", "ZZ");
  // A sanity check of the reference itself: a wrong row or column picked from PORMELD's listing
  // would show here.
  EXPECT_NEAR(expected, 59.90, 0.01);
  const std::string box = "-8 8.5\n-8 8.5\n-8 8.5\n";
  auto r = d.savreth(integra("", "SIGMA^D_ZZ(HE1)", "ADADET", 1e-4, 1, 3000000, box), 4);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(result_of(r.out, " MIGLIOR STIMA PER SIGMA^D_ZZ(HE1   )..."), expected, 1e-3 * expected);
  // The centre's coordinates come first, on a line of their own.
  EXPECT_TRUE(contains(r.out, "\n   0.0000000000000000        0.0000000000000000        0.0000000000000000     \n"
                              " MIGLIOR STIMA PER SIGMA^D_ZZ(HE1   )..."))
      << r.out;
  r = d.savreth(integra("", "SIGMA^P_ZZ(HE1)", "ADADET", 1e-4, 1, 3000000, box), 2);
  ASSERT_EQ(r.status, 0) << r.out;
  // Compared for equality: a spherical atom of s functions has no paramagnetic response, so not
  // even rounding noise may appear.
  EXPECT_EQ(result_of(r.out, " MIGLIOR STIMA PER SIGMA^P_ZZ(HE1   )..."), 0.0);
  // A box centred on the nucleus puts the first sample on it: the result
  // stays finite.
  r = d.savreth(integra("", "SIGMA_ZZ(HE1)", "ADADET", 1e-3, 1, 20000, "-8 8\n-8 8\n-8 8\n"), 2);
  EXPECT_TRUE(std::isfinite(result_of(r.out, " MIGLIOR STIMA PER SIGMA_ZZ(HE1   )..."))) << r.out;
}

// The integrator's limits, its warning, and an integration stopped by
// MAXPTS: the results printed, the closing lines, exit 1.
TEST_F(SavrethChain, IntegrationLimitsAndShortfall) {
  RunDir d(water());
  const std::string box = "-2 2\n-2 2\n-2 2\n";
  // One application of the rule takes 33 points in three dimensions, so a budget of 32 is refused.
  // The Monte Carlo minimum is 4 * (3 + 1) = 16, refused at 15.
  auto r = d.savreth(integra("", "CHI_ZZ", "ADADET", 1e-4, 1, 32, box));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, " METODO ADATTIVO DETERMINISTICO\n MAXPTS<ALPHA OVVERO           32 <          33\n\n"
                              " MISER, MISER!"))
      << r.out;
  r = d.savreth(integra("", "CHI_ZZ", "ADAMC", 1e-4, 1, 15, box));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, " METODO ADATTIVO MONTECARLO\n MAXPTS<4*(NDIM+1) OVVERO           15 <          16\n"))
      << r.out;
  // 33 calls: one rule application, then the budget is spent.
  r = d.savreth(integra("", "CHI_ZZ", "ADADET", 1e-12, 1, 33, box));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.out, " ERRORE INTEGRAZIONE NUMERICA=           2\n COMUNQUE I RISULTATI SONO:\n"
                              " MIGLIOR STIMA PER CHI_ZZ........."))
      << r.out;
  EXPECT_TRUE(contains(r.out, " NO. PUNTI EFFETTIVAMENTE CALCOLATI...          33\n\n TEMPO ="));
  EXPECT_TRUE(contains(r.out, " CONCLUSIONE NORMALE DI SAVRETH\n"));
  EXPECT_FALSE(contains(r.out, "MISER"));
  EXPECT_FALSE(contains(r.out, "I VALORI DI"));
  // A work area below the efficiency bound warns and goes on.
  r = d.savreth(integra("CTOCD-PZ 0.1", "CHI_ZZ", "ADADET", 1e-12, 1, 2000000, box), 2);
  // 101406 is what water's layout leaves of the default 102400 words, 994 being taken.
  EXPECT_TRUE(contains(r.out, "\n I VALORI DI:\n DIMENSIONE AREA DI LAVORO...      101406\n"
                              " E NO. MASSIMO DI PUNTI......     2000000\n NON PERMETTONO LA MASSIMA EFFICIENZA\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, " CTOCD-PZ IMPOSSIBILE IN..............           0  PUNTI\n")) << r.out;
}

// The dispatch step with a work area too small for one region.
TEST_F(SavrethChain, WorkAreaTooSmall) {
  Loaded l(water().path());
  l.st.s.IA = 3;
  l.st.s.IB = 3;
  l.st.s.EPS = 1e-3;
  l.st.s.MINPTS = 1;
  l.st.s.MAXPTS = 1000;
  std::vector<double> work(100);
  // Each pair is one word short of the least area: 10 words for IRET 5 and 30 for IRET 6.
  for (const auto& [iret, len, said] :
       {std::tuple{5, 9, " AREA DI LAVORO INSUFFICIENTE           9 <          10\n"},
        std::tuple{6, 29, " AREA DI LAVORO INSUFFICIENTE          29 <          30\n"}}) {
    l.st.s.IRET = iret;
    ::testing::internal::CaptureStdout();
    int code = 0;
    try {
      INTEGRA(l.st, std::span<double>(work.data(), std::size_t(len)));
    } catch (const rt::Stop& s) {
      code = s.code();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(contains(out, said)) << out;
  }
}

// Each integrand against the tensors of the same point, the CHI one on the
// origin, the averages, and the SIGMA one on its centre.
TEST(Integrands, ComponentsAndAverages) {
  PointResult r;
  // All elements differ within each tensor, so a swapped index or a wrong tensor changes the
  // result.
  for (int e = 0; e < 9; ++e) {
    r.TP[std::size_t(e)] = 0.1 * (e + 1);
    r.TD[std::size_t(e)] = -0.03 * (e * e + 1);
    r.DTD[std::size_t(e)] = 7.0 + e;
    r.DTP[std::size_t(e)] = -3.0 - e;
  }
  auto T = [&](int kind, int a, int b) {
    const std::size_t e = std::size_t(a + 3 * b);
    return kind == 1 ? r.TD[e] : kind == 2 ? r.TP[e] : r.TP[e] + r.TD[e];
  };
  IntegrandSpec sp;
  sp.GORIG = {0.5, -1.0, 2.0};
  sp.RN = {0.5, -1.0, 2.0};
  // P minus either origin is d = (1, 1.5, -3), with length 3.5, so d3 = 42.875.
  const double P[3] = {1.5, 0.5, -1.0};
  const double d[3] = {1.0, 1.5, -3.0};
  const double d3 = std::pow(1.0 + 2.25 + 9.0, 1.5);
  // IA up to 4 and IB up to 5 step past the axes on purpose: any index above 3 asks for the
  // average of the three diagonal components.
  for (int kind = 1; kind <= 3; ++kind)
    for (int a = 1; a <= 4; ++a)
      for (int b = 1; b <= 5; ++b) {
        sp.KIND = kind;
        sp.IA = a;
        sp.IB = b;
        double want;
        // i and j are the two axes after al in cyclic order, which gives the cross product its
        // signs: al = 0 yields d[1] T(2, be) - d[2] T(1, be).
        auto rxj = [&](int al, int be) {  // (d x J^(be))_al
          const int i = (al + 1) % 3, j = (al + 2) % 3;
          return d[i] * T(kind, j, be) - d[j] * T(kind, i, be);
        };
        if (a <= 3 && b <= 3) want = rxj(a - 1, b - 1);
        else want = (rxj(0, 0) + rxj(1, 1) + rxj(2, 2)) / 3.0;
        EXPECT_NEAR(CHI_INTEGRAND(sp, r, P), want, 1e-14) << kind << a << b;
        // Kinds 4 to 6 are the SIGMA forms of 1 to 3: the same product over |d|^3. INTEGRAND must
        // pick the same function by KIND.
        sp.KIND = kind + 3;
        EXPECT_NEAR(SIGMA_INTEGRAND(sp, r, P), want / d3, 1e-15) << kind << a << b;
        EXPECT_EQ(INTEGRAND(sp, r, P), SIGMA_INTEGRAND(sp, r, P));
      }
  sp.KIND = 1;
  sp.IA = sp.IB = 1;
  const double O[3] = {0.5, -1.0, 2.0};
  // On the origin d is 0. For SIGMA that would be 0 / 0, and the integrand must return 0 there,
  // not NaN.
  EXPECT_EQ(CHI_INTEGRAND(sp, r, O), 0.0);
  sp.KIND = 6;
  EXPECT_EQ(SIGMA_INTEGRAND(sp, r, O), 0.0);
  for (int kind = 7; kind <= 9; ++kind) {
    sp.KIND = kind;
    sp.IA = 2;
    sp.IB = 3;
    const std::size_t e = 1 + 3 * 2;
    // For IA 2 and IB 3, e = 7. Kinds 7, 8 and 9 take the element straight from DTD, DTP and TP +
    // TD.
    EXPECT_EQ(TENSOR_INTEGRAND(sp, r, P), kind == 7 ? r.DTD[e] : kind == 8 ? r.DTP[e] : r.TP[e] + r.TD[e]);
  }
}

}  // namespace
}  // namespace karvo::savreth

namespace karvo::savreth {
namespace {

// EIGEN3 on matrices of known spectra, S diag S^-1 with a random S, real
// triples and complex pairs; a diagonal matrix gives its entries.
TEST(Eigen3, KnownSpectra) {
  std::mt19937 gen(11);
  std::normal_distribution<double> g(0.0, 1.0);
  auto inverse = [](const double* S, double* Si) {
    auto M = [&](int i, int j) { return S[i + 3 * j]; };
    const double det = M(0, 0) * (M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1)) -
                       M(0, 1) * (M(1, 0) * M(2, 2) - M(1, 2) * M(2, 0)) +
                       M(0, 2) * (M(1, 0) * M(2, 1) - M(1, 1) * M(2, 0));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Cyclic index pairs give the cofactors with their signs built in. The roles of i and j
        // are exchanged, since the inverse is the transposed cofactor matrix over det.
        const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
        Si[i + 3 * j] = (M(a, c) * M(b, d) - M(a, d) * M(b, c)) / det;
      }
  };
  int pairs = 0;
  for (int t = 0; t < 400; ++t) {
    double S[9], Si[9], D[9] = {}, A[9] = {};
    for (double& v : S) v = g(gen);
    inverse(S, Si);
    const bool complex_pair = t % 2 == 1;
    double l[3] = {g(gen), g(gen), g(gen)};
    if (complex_pair) {
      // The block (l1, -w; w, l1) has the eigenvalues l1 +- i w, here with w = D[5]. The added
      // 0.01 keeps the pair off the real axis, where EIGEN3 could answer 0.
      D[0] = l[0];
      D[4] = D[8] = l[1];
      D[5] = std::abs(l[2]) + 0.01;
      D[7] = -D[5];
    } else {
      std::sort(l, l + 3);
      // Roots closer than 0.01 are left out: near a double root a tiny error in the coefficients
      // moves the roots far more, or turns them into a complex pair.
      if (l[1] - l[0] < 1e-2 || l[2] - l[1] < 1e-2) continue;
      D[0] = l[0];
      D[4] = l[1];
      D[8] = l[2];
    }
    double T[9] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) T[i + 3 * j] += S[i + 3 * k] * D[k + 3 * j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) A[i + 3 * j] += T[i + 3 * k] * Si[k + 3 * j];
    double L1, L2, L3;
    const int kind = EIGEN3(A, L1, L2, L3);
    const double scale = std::max({std::abs(l[0]), std::abs(l[1]), std::abs(l[2]), D[5]});
    if (complex_pair) {
      ASSERT_EQ(kind, 1) << t;
      ++pairs;
      // L1 is the only real root here, so it can be matched directly. 1e-7 leaves room for a badly
      // conditioned S, far above the bisection's 1e-10.
      EXPECT_NEAR(L1, l[0], 1e-7 * scale);
      EXPECT_NEAR(L2, l[1], 1e-7 * scale);
      EXPECT_NEAR(std::abs(L3), D[5], 1e-7 * scale);
    } else {
      ASSERT_EQ(kind, 0) << t;
      double got[3] = {L1, L2, L3};
      // EIGEN3 returns its roots in no fixed order, so they are sorted before the comparison.
      std::sort(got, got + 3);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], l[i], 1e-7 * scale) << t;
    }
  }
  EXPECT_EQ(pairs, 200);
  const double diag[9] = {2.0, 0, 0, 0, -0.5, 0, 0, 0, 1.25};
  double L1, L2, L3;
  ASSERT_EQ(EIGEN3(diag, L1, L2, L3), 0);
  double got[3] = {L1, L2, L3};
  std::sort(got, got + 3);
  EXPECT_NEAR(got[0], -0.5, 1e-9);
  EXPECT_NEAR(got[1], 1.25, 1e-9);
  EXPECT_NEAR(got[2], 2.0, 1e-9);
  // A root on an end of the bracket (the determinant 0) is kept.
  const double singular[9] = {0.0, 0, 0, 0, 1.0, 0, 0, 0, 3.0};
  // The coefficients are -4, 3 and 0, so the bracket is 0..5 with p(0) = 0 at its lower end, and
  // the upper end closes on it.
  ASSERT_EQ(EIGEN3(singular, L1, L2, L3), 0);
  EXPECT_NEAR(std::min({std::abs(L1), std::abs(L2), std::abs(L3)}), 0.0, 1e-9);
}

// A vortex about z with an axial eigenvalue: J circulating against B is
// diamagnetic, the same J with B reversed paramagnetic; a saddle is SELLA.
TEST(StagnationClass, VortexAndSaddle) {
  // J = (y, -x, 0.3 z): clockwise seen from +z.
  const double vortex[9] = {0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.3};
  // By columns, element 1 is dJy/dx = -1 and element 3 is dJx/dy = 1, so curl J along z is -1 - 1
  // = -2. Its product with B is -2 for +z and +2 for -z.
  EXPECT_EQ(STAGNATION_CLASS(vortex, {0.0, 0.0, 1.0}), 9);
  EXPECT_EQ(STAGNATION_CLASS(vortex, {0.0, 0.0, -1.0}), 8);
  const double saddle[9] = {1.0, 0.0, 0.0, 0.0, -2.0, 0.0, 0.0, 0.0, 1.0};
  EXPECT_EQ(STAGNATION_CLASS(saddle, {0.0, 0.0, 1.0}), 10);
  // Coordinates of 13 characters leave no blank between 0.150000E+01 and -0.200000E+01, so a
  // reader must cut by column.
  EXPECT_EQ(GRAPH_PRIMITIVE(0.0, 1.5, -2.0, 25, 0.15), "  0.000000E+00 0.150000E+01-0.200000E+01 O 0.1500000E+00\n");
  EXPECT_EQ(GRAPH_PRIMITIVE(0.0, 0.0, 0.0, -32, 1.0).substr(40, 3), " 7 ");
  EXPECT_EQ(GRAPH_PRIMITIVE(0.0, 0.0, 0.0, 33, 1.0), "");
}

const std::string kWaterGraphBox = "-3 3 0.5\n-3 3 0.5\n-3 3 0.5\n";

// Water's graph: every kept point is a zero of the analysis library's
// current, the group maps kept points onto kept points, and fort.53 holds
// the molecule.
TEST_F(SavrethChain, WaterStagnationGraph) {
  Loaded L(water().path());
  Settings& s = L.st.s;
  s.MIN = {-3, -3, -3};
  s.MAX = {3, 3, 3};
  s.STEP = {0.5, 0.5, 0.5};
  s.B = {0, 0, 1};
  s.DIRADA = 0.05;
  quilmer_test::Dir out;
  // Room for 10000 points. SG below must stay a third of this length, as it finds the y and z
  // blocks.
  std::vector<double> store(30000);
  ::testing::internal::CaptureStdout();
  const int64_t kept = STAGNATION_GRAPH(L.st, store, out.file("fort.53"));
  const std::string listing = ::testing::internal::GetCapturedStdout();
  ASSERT_GT(kept, 3) << listing;
  EXPECT_TRUE(contains(listing, " PUNTI DI STAGNAZIONE SU UNTOTALE DI         2197  PUNTI DI PARTENZA\n")) << listing;
  const int64_t SG = 10000;
  load_analysis(water().path());
  for (int64_t k = 0; k < kept; ++k) {
    // No rotation is set, so the stored grid-frame coordinates are also those of the molecule.
    const double P[3] = {store[std::size_t(k)], store[std::size_t(k + SG)], store[std::size_t(k + 2 * SG)]};
    double TA[9], TB[9], CO[3] = {0, 0, 0};
    cur::CDTDR(P[0], P[1], P[2], TA, TB, cur::METH_CO, CO, false);
    // B lies along z, so J is the third column of the tensor, elements 6 to 8.
    const double J[3] = {TA[6] + TB[6], TA[7] + TB[7], TA[8] + TB[8]};
    EXPECT_LE(std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]), 1e-6 + 1e-10) << k;
    // The images under the water group's three operations besides the identity; z is unchanged by
    // all.
    for (const auto& [sx, sy] : {std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
      double best = 1e300;
      for (int64_t q = 0; q < kept; ++q) {
        const double dx = store[std::size_t(q)] - sx * P[0], dy = store[std::size_t(q + SG)] - sy * P[1],
                     dz = store[std::size_t(q + 2 * SG)] - P[2];
        best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
      }
      // 0.05 is DIRADA: the image of a kept point may have been merged into another point no
      // farther than that.
      EXPECT_LE(best, 0.05) << k << " " << sx << sy;
    }
  }
  data::SCARICA();
  // Newton started on a kept point's stored coordinates converges in its
  // first pass: a box of that one point, its trace.
  for (int64_t k = 0; k < std::min<int64_t>(kept, 4); ++k) {
    Loaded one(water().path());
    Settings& s1 = one.st.s;
    // With MIN equal to MAX each axis has one node, so the only start is the stored point itself.
    s1.MIN = s1.MAX = {store[std::size_t(k)], store[std::size_t(k + SG)], store[std::size_t(k + 2 * SG)]};
    s1.STEP = {1, 1, 1};
    s1.B = {0, 0, 1};
    // IOPS 2 turns the trace on; a second pass would print its number as "  2 ".
    s1.IOPS = 2;
    std::vector<double> st1(30);
    ::testing::internal::CaptureStdout();
    const int64_t n1 = STAGNATION_GRAPH(one.st, st1, out.file("one.53"));
    const std::string l1 = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(n1, 1) << l1;
    EXPECT_EQ(l1.find("  2 "), std::string::npos) << l1;
  }
  const std::string f53 = read_file(out.path() / "fort.53");
  std::istringstream in(f53);
  std::string line;
  int o = 0, h = 0, moves = 0, lines = 0, stag = 0;
  std::vector<std::array<double, 3>> stick;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.size(), 1u + 39 + 3 + 13) << line;
    const std::string code = line.substr(40, 3);
    const double v = std::stod(line.substr(43));
    std::array<double, 3> p{std::stod(line.substr(1, 13)), std::stod(line.substr(14, 13)), std::stod(line.substr(27, 13))};
    if (code == " O ") {
      ++o;
      EXPECT_EQ(v, 0.15);
    }
    if (code == " H ") {
      ++h;
      EXPECT_EQ(v, 0.1);
    }
    if (code == " x ") {
      ++moves;
      stick.push_back(p);
    }
    if (code == " g ") {
      ++lines;
      stick.push_back(p);
      EXPECT_EQ(v, 1.5);
    }
    // h, i and l are the codes 8, 9 and 10 of the three classes; each kept point writes one.
    if (code == " i " || code == " h " || code == " l ") ++stag;
  }
  EXPECT_EQ(o, 1);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(stag, kept);
  // The O-H distance of 1.81 is below the window of 2 to 3, so only the pair of hydrogens, 2.862
  // apart, gets a stick.
  ASSERT_EQ(moves, 1);
  ASSERT_EQ(lines, 1);
  // The H-H stick, from ball surface to ball surface.
  EXPECT_NEAR(stick[0][1], 1.430900518551961 - 0.1, 1e-6);
  EXPECT_NEAR(stick[1][1], -1.430900518551961 + 0.1, 1e-6);
}

// Reversing B gives the same points and classes; the listing with its
// trace and fort.53 do not depend on the thread count.
TEST_F(SavrethThreads, StagnationGraphOnOneAndFourThreads) {
  RunDir d(water());
  std::string listing[2], file[2];
  for (int t = 0; t < 2; ++t) {
    const auto r = d.savreth(deck("DIRADA 0.05 IOPS 2", "GRAFO STAGNAZIONE 0 0 1", kWaterGraphBox), t == 0 ? 1 : 4);
    ASSERT_EQ(r.status, 0) << r.out;
    listing[t] = karvo::test::without_time(r.out);
    file[t] = read_file(d.path() / "fort.53");
  }
  EXPECT_EQ(listing[0], listing[1]);
  EXPECT_EQ(file[0], file[1]);
  // The trace: a start on the box's corner, its first pass.
  EXPECT_TRUE(contains(listing[0], "\n  3.0000  3.0000  3.0000  1  3.0000  3.0000  3.0000 0.")) << listing[0];
  // With B reversed J changes sign everywhere, so its zeros stay; curl J and B both change sign,
  // so their product and the class stay as well. The file must be equal byte for byte.
  const auto r = d.savreth(deck("DIRADA 0.05", "GRAFO STAGNAZIONE 0 0 -1", kWaterGraphBox), 4);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(d.path() / "fort.53"), file[0]);
  // INTEGRA's listing too.
  for (int t = 0; t < 2; ++t) {
    const auto q = d.savreth(integra("", "CHI_ZZ", "ADADET", 1e-3, 1, 200000, "-5 5\n-5 5\n-5 5\n"), t == 0 ? 1 : 4);
    ASSERT_EQ(q.status, 0) << q.out;
    listing[t] = karvo::test::without_time(q.out);
  }
  EXPECT_EQ(listing[0], listing[1]);
}

// A current that is not finite stops the graph and the integration at the
// first point in order, naming it.
TEST_F(SavrethChain, NonFiniteCurrentStops) {
  for (bool graph : {true, false}) {
    Loaded L(water().path());
    // Coefficient 4 of the first orbital's z component (water: 19 functions, 5 orbitals).
    L.st.w.CL[3 + 19 * 5 * 2] = std::numeric_limits<double>::quiet_NaN();
    Settings& s = L.st.s;
    s.MIN = {-1, -1, -1};
    s.MAX = {1, 1, 1};
    s.STEP = {1, 1, 1};
    s.B = {0, 0, 1};
    s.IRET = 5;  // CHI_ZZ by the cubature
    s.IA = s.IB = 3;
    s.EPS = 1e-3;
    s.MINPTS = 1;
    s.MAXPTS = 1000;
    s.CNAME = "CHI_ZZ";
    quilmer_test::Dir out;
    std::vector<double> store(3000);
    ::testing::internal::CaptureStdout();
    int code = 0;
    try {
      if (graph) STAGNATION_GRAPH(L.st, store, out.file("fort.53"));
      else INTEGRA(L.st, store);
    } catch (const rt::Stop& e) {
      code = e.code();
    }
    const std::string listing = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1) << listing;
    // The graph meets the NaN at its first node, the corner (-1, -1, -1); the cubature at its
    // first sample, the centre of the box.
    EXPECT_TRUE(contains(listing, graph ? " VALORE NON FINITO: CORRENTE O SUO JACOBIANO NEL PUNTO -1.000000 -1.000000 -1.000000\n"
                                        : " VALORE NON FINITO: INTEGRANDO CHI_ZZ NEL PUNTO    0.0000000    0.0000000    0.0000000\n"))
        << listing;
    EXPECT_FALSE(contains(listing, "TROVATI"));
  }
}

// A store too small for the points found stops; fort.53 stays as it was.
TEST_F(SavrethChain, StagnationStoreFull) {
  RunDir d(water());
  d.put("fort.53", "earlier fort.53");
  const auto before = d.files();
  // -memr 1 leaves water room for 10 points; the box has 21.
  const auto r = d.run_program("SAVRETH", deck("DIRADA 0", "GRAFO STAGNAZIONE 0 0 1", kWaterGraphBox), "-memr 1",
                               karvo::test::threads(2));
  EXPECT_EQ(r.status, 1) << r.out;
  // 1024 words less the 994 of water's layout leave 30, three for each of 10 points.
  EXPECT_TRUE(contains(r.out, " TROPPI PUNTI NON RIESCO A MEMORIZZARLI.          10\n\n MISER, MISER!")) << r.out;
  EXPECT_TRUE(d.files() == before);
}

}  // namespace
}  // namespace karvo::savreth

namespace karvo::savreth {
namespace {

// The cubature and the Monte Carlo integrator agree on water's CHI_ZZ
// within three of their stated errors.
TEST_F(SavrethChain, AdamcAgreesWithAdadet) {
  RunDir d(water());
  const std::string box = "-6 6\n-7 7\n-6 6\n";
  const auto r1 = d.savreth(integra("", "CHI_ZZ", "ADADET", 1e-4, 1, 2000000, box), 4);
  ASSERT_EQ(r1.status, 0) << r1.out;
  // Monte Carlo error falls only with the square root of the number of points, so it is asked for
  // 2e-2 and not 1e-4.
  const auto r2 = d.savreth(integra("", "CHI_ZZ", "ADAMC", 2e-2, 1000, 400000, box), 4);
  ASSERT_EQ(r2.status, 0) << r2.out;
  EXPECT_TRUE(contains(r2.out, "\n METODO ADATTIVO MONTECARLO\n"));
  EXPECT_FALSE(contains(r2.out, "ERRORE INTEGRAZIONE"));
  const double v1 = result_of(r1.out, " MIGLIOR STIMA PER CHI_ZZ.........");
  const double v2 = result_of(r2.out, " MIGLIOR STIMA PER CHI_ZZ.........");
  const double e1 = result_of(r1.out, " ERRORE STIMATO.......................") * std::abs(v1);
  const double e2 = result_of(r2.out, " ERRORE STIMATO.......................") * std::abs(v2);
  EXPECT_LT(e2, 2e-2 * std::abs(v2));
  EXPECT_NEAR(v1, v2, 3.0 * (e1 + e2));
  // Stopped by MAXPTS: no IFAIL lines, the relative error reached, exit 1.
  const auto r3 = d.savreth(integra("", "CHI_ZZ", "ADAMC", 1e-6, 100, 2000, box), 2);
  EXPECT_EQ(r3.status, 1) << r3.out;
  EXPECT_FALSE(contains(r3.out, "ERRORE INTEGRAZIONE"));
  EXPECT_TRUE(contains(r3.out, " CONCLUSIONE NORMALE DI SAVRETH\n"));
  // The estimate must show the accuracy missed, since without a warning line the exit code and
  // this number are the only signs.
  EXPECT_GT(result_of(r3.out, " ERRORE STIMATO......................."), 1e-6);
}

}  // namespace
}  // namespace karvo::savreth

namespace karvo::savreth {
namespace {

// The J_YZ integrand is element (y, z) of the analysis library's tensor,
// and the printed J_YZ is 7.297353079644818 times the integral of that
// element by the same cubature over water's half box x >= 0; the family
// factors of <D>, DPP and SIGMA against the same cubature of their own
// integrands.
TEST_F(SavrethChain, FamilyFactorsAndTheCurrentIntegral) {
  Loaded L(water().path(), true);
  load_analysis(water().path());
  PointWork w;
  PointResult r;
  IntegrandSpec sp;
  // Kind 9 with IA 2 and IB 3 is element 1 + 3 * 2 = 7, the index used on TA and TB.
  sp.KIND = 9;
  sp.IA = 2;
  sp.IB = 3;
  for (const auto& p : near_points(L.c, 30, 5)) {
    int64_t pz = 0;
    ASSERT_TRUE(CURRENT_AT_POINT(L.b, L.o, L.c, OriginFlags{}, sp.GORIG, p[0], p[1], p[2], w, r, pz));
    double TA[9], TB[9], CO[3] = {0, 0, 0};
    cur::CDTDR(p[0], p[1], p[2], TA, TB, cur::METH_CO, CO, false);
    double big = 0.0;
    for (int e = 0; e < 9; ++e) big = std::max(big, std::abs(TA[e] + TB[e]));
    EXPECT_NEAR(TENSOR_INTEGRAND(sp, r, p.data()), TA[7] + TB[7], 1e-10 * big);
  }
  // SAVRETH's work area under the default -memr 100.
  const int lenwrk = int(102400 - L.st.lay.NEEDR);
  // The same box is spelled twice, here for the direct call and as text in half for the program;
  // the two must be kept equal.
  const double A[3] = {0.0, -9.430900518551961, -8.886659433841231};
  const double B[3] = {8.0, 9.430900518551961, 8.221664858460308};
  int calls = 1, ifail = -1;
  double relerr = 0.0, value = 0.0;
  std::vector<double> work(std::size_t(lenwrk), 0.0);
  qoft::FunctionIntegrand element([&](int, const double* x) {
    double TA[9], TB[9], CO[3] = {0, 0, 0};
    cur::CDTDR(x[0], x[1], x[2], TA, TB, cur::METH_CO, CO, false);
    return TA[7] + TB[7];
  });
  qoft::ADADET(3, A, B, calls, 1000000, element, 1e-4, relerr, lenwrk, work.data(), value, ifail);
  data::SCARICA();
  EXPECT_EQ(ifail, 0);
  RunDir d(water());
  const std::string half = "0 8\n-9.430900518551961 9.430900518551961\n-8.886659433841231 8.221664858460308\n";
  const auto run = d.savreth(integra("", "J_YZ", "ADADET", 1e-4, 1, 1000000, half), 4);
  ASSERT_EQ(run.status, 0) << run.out;
  const double jyz = result_of(run.out, " MIGLIOR STIMA PER J_YZ.........") / 7.297353079644818;
  const double err = result_of(run.out, " ERRORE STIMATO.......................") * std::abs(jyz);
  // Two separate estimates of one integral may differ by the sum of their errors.
  EXPECT_NEAR(jyz, value, err + relerr * std::abs(value));

  // Factors: the same cubature of SAVRETH's own integrand, to the last digits
  // of the listing.
  struct Case {
    const char* name;
    int kind, a, b;
    double mult;
  } cases[] = {{"<D>_XY", 7, 1, 2, 2.0}, {"DPP_ZX", 8, 3, 1, 2.0}, {"SIGMA^P_ZZ(H1)", 5, 3, 3, -53.25136196900172}};
  const std::string box = "-1 2\n-1 2.5\n-1.5 1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntegrandSpec s;
    s.KIND = c.kind;
    s.IA = c.a;
    s.IB = c.b;
    // Only SIGMA needs a centre, here H1 at index 1 counted from 0, and the gauge origin moves
    // there with it.
    if (c.kind == 5) s.GORIG = s.RN = {L.c.X[1], L.c.Y[1], L.c.Z[1]};
    qoft::FunctionIntegrand own([&](int, const double* x) {
      int64_t pz = 0;
      EXPECT_TRUE(CURRENT_AT_POINT(L.b, L.o, L.c, OriginFlags{}, s.GORIG, x[0], x[1], x[2], w, r, pz));
      return INTEGRAND(s, r, x);
    });
    const double lo[3] = {-1, -1, -1.5}, hi[3] = {2, 2.5, 1};
    calls = 1;
    qoft::ADADET(3, lo, hi, calls, 3000, own, 1e-3, relerr, lenwrk, work.data(), value, ifail);
    const auto q = d.savreth(integra("", c.name, "ADADET", 1e-3, 1, 3000, box), 2);
    // Both cubatures have the same budget of 3000, so they must fall short, or not, together.
    EXPECT_EQ(q.status, ifail == 0 ? 0 : 1) << q.out;
    std::string label = std::string(" MIGLIOR STIMA PER ") + c.name;
    if (c.kind == 5) label = " MIGLIOR STIMA PER SIGMA^P_ZZ(H1    )...";
    else label += ".........";
    // Same integrand, same rule, same budget: only the last printed digits may differ, hence 1e-14
    // where the test above allowed the full estimated error.
    EXPECT_NEAR(result_of(q.out, label), c.mult * value, 1e-14 * std::abs(c.mult * value) + 1e-300);
  }
}

}  // namespace
}  // namespace karvo::savreth
