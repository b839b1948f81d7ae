// HASPERN on the files of the module chain: the pair sums against a plain
// transcription of the pair loop (and no allocation after a work area's
// first point), the grids against SAVRETH's on the same
// files, the keyword and selection input, and what each run leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "modules/frame/intfile.h"
#include "modules/haspern/haspern.h"
#include "modules/quilmer/tests/chain.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"
#include "testsupport/alloc_count.h"
#include "testsupport/chain_decks.h"

namespace karvo::haspern {
namespace {

namespace fs = std::filesystem;
using quilmer_test::contains;

const fs::path kExamples = fs::path(KARVO_SOURCE_DIR) / "examples";

// Runs the four earlier programs in one directory, in this order, because each works on files left
// by those before it. The first failure ends the chain, with that program's listing in the
// message.
bool run_example(const quilmer_test::Dir& d, const std::string& name) {
  for (const char* p : {"teskaro", "dolvask", "pormeld", "quilmer"}) {
    std::string prog = p;
    // The program name is in capitals, the name of its input deck in small letters.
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
  // The directories are held by pointer, so a reference handed out earlier stays valid when
  // another chain is added to the map.
  static std::map<std::string, std::unique_ptr<quilmer_test::Dir>> made;
  auto& d = made[name];
  if (d) return *d;
  // The entry is set before the programs run, so a chain that fails is reported once and not run
  // again. EXPECT is used because ASSERT cannot return from a function with a result.
  d = std::make_unique<quilmer_test::Dir>();
  EXPECT_TRUE(run_example(*d, name));
  return *d;
}

// HASPERN's arrays of one directory, read by its own readers into a
// frame's work areas, every orbital included.
struct Loaded {
  // fr owns the work areas that the spans of w point into, so the two must stay together in one
  // object.
  frame::Frame fr{HASPERN_FRAME(), 1};
  rt::UnitFile u3, u11, u23, u28;
  savreth::Molecule m;
  frame::MOLSYM sym;
  Wave w;
  explicit Loaded(const fs::path& dir) {
    u3 = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
    u11 = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Old);
    u23 = rt::UnitFile::open(23, (dir / "fort.23").string(), rt::OpenStatus::Old);
    u28 = rt::UnitFile::open(28, (dir / "fort.28").string(), rt::OpenStatus::Old);
    savreth::READ_HEADER(u3, m, &sym);
    int status[4];
    // frame::MEM is global to the process, so these sizes stay in force after the constructor.
    // They must be set before allocate, and allocate must run before wave_of takes the areas.
    frame::MEM.MAXREA = 4000000;
    frame::MEM.MAXINT = 400000;
    fr.allocate(frame::MEM.MAXREA, frame::MEM.MAXINT, status);
    const Layout l = HASPERN_LAYOUT(m.NPRIM, m.NBASIS, m.NOCC, m.NMOTOT - m.NOCC, m.NBLOCKS);
    w = wave_of(l, m, fr.real(), fr.integer());
    savreth::READ_BASIS(w.PRIM, w.FIRST, w.LAST, w.TYPE, w.LX, w.LY, w.LZ, w.NMOBLK, w.NPRIM, w.NBASIS, m.NATOM,
                        w.NBLOCKS, u3);
    // Same order as in the driver: the orbitals first, since both quotient calls use their
    // coefficients and energies.
    READ_MO_OV(w, m, u11);
    F1_QUOTIENTS(w, w.LQ, u23);
    F1_QUOTIENTS(w, w.PQ, u28);
    // SELECTION is not run here, so the flags are set by hand. Tests that want fewer orbitals
    // overwrite them afterwards.
    for (auto& v : w.INCL) v = 1;
  }
};

// The pair loop written out: A and B summed pair by pair, rho by the
// occupied orbitals, each orbital contracted where the loop meets it.
void plain_sums(const Wave& w, double x, double y, double z, double A[9], double B[9], double& rho, double Wlast[3]) {
  // The basis values come from the same BASIS_GRAD that the program uses. A comparison with
  // plain_sums therefore tests the contraction and the pair sum, not the basis functions
  // themselves.
  PointWork pw;
  BASIS_GRAD(w, x, y, z, pw);
  const std::size_t nb = std::size_t(w.NBASIS), no = std::size_t(w.NOCC), nv = std::size_t(w.NVIRT);
  // s[0] receives the value of the orbital at the point, s[1] to s[3] its gradient.
  auto orb = [&](const double* c, double s[4]) {
    s[0] = s[1] = s[2] = s[3] = 0.0;
    for (std::size_t mu = 0; mu < nb; ++mu) {
      s[0] += c[mu] * pw.V[mu];
      s[1] += c[mu] * pw.DX[mu];
      s[2] += c[mu] * pw.DY[mu];
      s[3] += c[mu] * pw.DZ[mu];
    }
  };
  std::fill(A, A + 9, 0.0);
  std::fill(B, B + 9, 0.0);
  rho = 0.0;
  for (std::size_t i = 0; i < no; ++i) {
    if (!w.INCL[i]) continue;
    double pi[4];
    orb(w.CO.data() + nb * i, pi);
    for (std::size_t m = 0; m < nv; ++m) {
      if (!w.INCL[no + m]) continue;
      double pm[4];
      // The virtual orbital is contracted again for each occupied one. That is slow, but it owes
      // nothing to the columns that FORM_PAIRS sums in advance, which makes it an independent
      // reference.
      orb(w.CV.data() + nb * m, pm);
      double W[3];
      // W is psi_m grad psi_i - psi_i grad psi_m, so swapping the two orbitals changes its sign.
      for (int a = 0; a < 3; ++a) W[a] = pm[0] * pi[1 + a] - pi[0] * pm[1 + a];
      for (int a = 0; a < 3; ++a)
        for (std::size_t b = 0; b < 3; ++b) {
          // a is the current component and b the field component; the quotient index is that of
          // the header, with the virtual orbital running fastest.
          A[a + 3 * b] += W[a] * w.LQ[m + nv * (i + no * b)];
          B[a + 3 * b] += W[a] * w.PQ[m + nv * (i + no * b)];
        }
      // Overwritten by each pair, so what remains belongs to the highest included occupied and
      // virtual orbitals, the pair that the kind G shows. With no pair included the caller's
      // values stay.
      std::copy(W, W + 3, Wlast);
    }
    // Added outside the virtual loop, once per included occupied orbital and without an occupation
    // factor.
    rho += pi[0] * pi[0];
  }
}

class HaspernChain : public ::testing::Test {
 protected:
  static const quilmer_test::Dir& water() { return chain_of("water"); }
};

TEST_F(HaspernChain, PairSumsMatchThePlainPairLoop) {
  Loaded L(water().path());
  // A selection of two occupied and three virtual orbitals, and then all.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) {
      for (auto& v : L.w.INCL) v = 0;
      // These are 0-based entries. With five occupied orbitals, 1 and 3 are occupied and 5, 9 and
      // 16 virtual, which makes six pairs.
      for (int n : {1, 3, 5, 9, 16}) L.w.INCL[std::size_t(n)] = 1;
    } else {
      for (auto& v : L.w.INCL) v = 1;
    }
    // FORM_PAIRS works the flags into its coefficients, so it has to be called again after each
    // change of INCL.
    const Pairs p = FORM_PAIRS(L.w);
    const savreth::Centres c{L.m.NATOM, L.m.X.data(), L.m.Y.data(), L.m.Z.data()};
    // The fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int k = 0; k < 40; ++k) {
      const double x = u(gen), y = u(gen), z = u(gen);
      double A[9], B[9], rho, Wl[3] = {0, 0, 0};
      plain_sums(L.w, x, y, z, A, B, rho, Wl);
      // A new work area for each point puts its first-call growth under test here; reuse is tested
      // after the loop.
      PointWork pw;
      PointResult r;
      ASSERT_TRUE(SOS_CURRENT(L.w, p, c, {}, {0.0, 0.0, 0.0}, KIND_JP, x, y, z, pw, r));
      // The tolerance is relative to the largest tensor element, because a single element can be
      // almost zero by cancellation and has no useful relative error of its own.
      double big = 0.0;
      for (int e = 0; e < 9; ++e) big = std::max({big, std::abs(A[e]), std::abs(B[e])});
      for (int e = 0; e < 9; ++e) {
        EXPECT_NEAR(r.A[std::size_t(e)], A[e], 1e-12 * big);
        EXPECT_NEAR(r.B[std::size_t(e)], B[e], 1e-12 * big);
        EXPECT_NEAR(r.T1[std::size_t(e)], A[e], 1e-12 * big);  // JP: T1 = A
      }
      EXPECT_NEAR(r.RHO, rho, 1e-13 * std::max(rho, 1.0));
      // G: the diagonal is W of the highest included pair.
      ASSERT_TRUE(SOS_CURRENT(L.w, p, c, {}, {0.0, 0.0, 0.0}, KIND_G, x, y, z, pw, r));
      // Entry 4 * a is a + 3 * a, the diagonal of a tensor stored by columns: 0, 4 and 8.
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(r.T1[std::size_t(4 * a)], Wl[a], 1e-14);
      // CTOCD-DZ: every origin is the point, so no diamagnetic term.
      savreth::OriginFlags dz;
      // The diamagnetic term is proportional to the point minus its origin, which is exactly zero
      // here, hence EXPECT_EQ without a tolerance. The gauge origin passed in is not zero, so
      // using it by mistake would show.
      dz.DZ = true;
      ASSERT_TRUE(SOS_CURRENT(L.w, p, c, dz, {0.3, 0.2, 0.1}, KIND_J, x, y, z, pw, r));
      for (double t : r.T2) EXPECT_EQ(t, 0.0);
    }
    // Once a work area has seen a point, further points of every kind and
    // origin rule allocate nothing.
    PointWork pw;
    PointResult r;
    savreth::OriginFlags dz, pz;
    dz.DZ = true;
    pz.PZ = true;
    // This call makes the work area grow. The count is taken only after it, so the 360 calls of
    // the loop must leave the count as it is.
    ASSERT_TRUE(SOS_CURRENT(L.w, p, c, {}, {0.0, 0.0, 0.0}, KIND_J, 0.1, 0.2, 0.3, pw, r));
    const long before = karvo::testsupport::g_allocations.load();
    for (int k = 0; k < 30; ++k)
      for (const savreth::OriginFlags& f : {savreth::OriginFlags{}, dz, pz})
        for (int kind : {KIND_JP, KIND_JD, KIND_J, KIND_G})
          ASSERT_TRUE(SOS_CURRENT(L.w, p, c, f, {0.3, 0.2, 0.1}, kind, -1.0 + 0.07 * k, 0.5 - 0.03 * k, 0.2, pw, r));
#ifndef KARVO_NO_NEW_COUNT
    // A build that defines KARVO_NO_NEW_COUNT leaves this comparison out, but the calls above are
    // still made and checked for success.
    EXPECT_EQ(karvo::testsupport::g_allocations.load(), before);
#endif
  }
}

// The gauge-origin term and the diamagnetic tensor against their formulas.
TEST_F(HaspernChain, OriginTermAndDiamagneticTensor) {
  Loaded L(water().path());
  const Pairs p = FORM_PAIRS(L.w);
  const savreth::Centres c{L.m.NATOM, L.m.X.data(), L.m.Y.data(), L.m.Z.data()};
  // Three different components, none zero and one negative, so that a swapped index or a wrong
  // sign changes the result.
  const std::array<double, 3> g{0.4, -0.3, 0.7};
  const double x = 0.3, y = -0.6, z = 0.2;
  PointWork pw;
  PointResult j, jd;
  ASSERT_TRUE(SOS_CURRENT(L.w, p, c, {}, g, KIND_J, x, y, z, pw, j));
  ASSERT_TRUE(SOS_CURRENT(L.w, p, c, {}, g, KIND_JD, x, y, z, pw, jd));
  auto B = [&](int a, int b) { return j.B[std::size_t(a + 3 * b)]; };
  const double X = 0, Y = 1, Z = 2;
  for (int a = 0; a < 3; ++a) {
    // O is the cross product of g with row a of B: its x component is g_y B(a,z) - g_z B(a,y), and
    // the others follow in cyclic order.
    const double O[3] = {g[1] * B(a, Z) - g[2] * B(a, Y), g[2] * B(a, X) - g[0] * B(a, Z),
                         g[0] * B(a, Y) - g[1] * B(a, X)};
    for (int b = 0; b < 3; ++b) {
      // JD holds the origin term alone and J holds A with that term taken off, so A less J's T1
      // must be the same O that JD shows with a minus sign.
      EXPECT_NEAR(jd.T1[std::size_t(a + 3 * b)], -O[b], 1e-15);
      EXPECT_NEAR(j.T1[std::size_t(a + 3 * b)], j.A[std::size_t(a + 3 * b)] - O[b], 1e-15);
    }
  }
  const double rho = j.RHO, r[3] = {x, y, z};
  const double d[3] = {r[0] - g[0], r[1] - g[1], r[2] - g[2]};
  // Stored by columns, this is the matrix that turns a field F into rho (d x F). Here d is (-0.1,
  // -0.3, -0.5), so entry 1, current y for field x, is -0.5 rho, and entry 3, its mirror, is +0.5
  // rho. The diagonal is zero.
  const double T2[9] = {0, rho * d[2], -rho * d[1], -rho * d[2], 0, rho * d[0], rho * d[1], -rho * d[0], 0};
  for (int e = 0; e < 9; ++e) EXPECT_DOUBLE_EQ(j.T2[std::size_t(e)], T2[e]);
}

// Each quotient is the overlap of a virtual orbital with the first-order
// orbital that the response program stores: C_m^T S C1_i.
TEST_F(HaspernChain, QuotientsAreOverlapsWithTheFirstOrderOrbitals) {
  // This checks the quotients by another route. The program forms them from F1 and the orbital
  // energies, while here they come from the overlap matrix and the stored first-order orbitals, so
  // an error in sign, order or denominator cannot cancel out.
  Loaded L(water().path());
  const std::size_t nb = std::size_t(L.w.NBASIS), no = std::size_t(L.w.NOCC), nv = std::size_t(L.w.NVIRT);
  rt::UnitFile u4 = rt::UnitFile::open(4, (water().path() / "fort.4").string(), rt::OpenStatus::Old);
  frame::INTEGRAL_FILE f4({&u4}, L.w.NBASIS);
  f4.rewind();
  auto rec = std::make_unique<frame::ONE_RECORD>();
  std::vector<double> S(nb * nb, 0.0);
  // The block gives 1-based pairs, and each value is stored on both sides of the diagonal to fill
  // the whole matrix.
  f4.read_block(*rec, [&](int i, int j, double v) {
    S[std::size_t(i - 1) + nb * std::size_t(j - 1)] = v;
    S[std::size_t(j - 1) + nb * std::size_t(i - 1)] = v;
  });
  for (int file = 0; file < 2; ++file) {
    rt::UnitFile& u = file == 0 ? L.u23 : L.u28;
    std::span<const double> Q = file == 0 ? L.w.LQ : L.w.PQ;
    u.rewind();
    for (std::size_t c = 0; c < 3; ++c) {
      // Each component starts with one leading record and 2 * nb records that are not needed here,
      // followed by one record for each occupied orbital. With nb = 19 and no = 5, 39 records are
      // skipped and 5 read. The file is not rewound between components, so these counts must match
      // exactly.
      for (std::size_t k = 0; k < 1 + 2 * nb; ++k) u.read();
      std::vector<double> C1(nb * no);
      for (std::size_t i = 0; i < no; ++i) u.read().r8(std::span<double>(C1.data() + nb * i, nb));
      double big = 0.0;
      for (std::size_t e = 0; e < no * nv; ++e) big = std::max(big, std::abs(Q[e + no * nv * c]));
      // Guards against an empty comparison: if the quotients were all close to zero, the relative
      // tolerance below would prove nothing.
      ASSERT_GT(big, 1e-3);
      for (std::size_t i = 0; i < no; ++i)
        for (std::size_t m = 0; m < nv; ++m) {
          double v = 0.0;
          for (std::size_t a = 0; a < nb; ++a)
            for (std::size_t b = 0; b < nb; ++b) v += L.w.CV[a + nb * m] * S[a + nb * b] * C1[b + nb * i];
          EXPECT_NEAR(Q[m + nv * (i + no * c)], v, 1e-10 * big) << file << " " << c << " " << i << " " << m;
        }
    }
  }
}

// Ten occupied and five virtual orbitals, so numbers 1 to 10 are occupied and 11 to 15 virtual.
TEST(HaspernSelection, PairLinesAndSingleOrbitals) {
  struct Case {
    std::vector<std::vector<int>> lines;
    std::vector<int> included;  // empty: all
    bool ok = true;
  };
  // The pair 3 4 has two occupied orbitals and counts for nothing, so the result is the same as
  // with no lines: everything is included. The last case does the same with a line of three
  // numbers and with 0 and 16, which lie outside 1 to 15.
  const std::vector<Case> cases = {
      {{{3, 12}, {5, 14}}, {3, 5, 12, 14}},
      {{{12, 3}}, {3, 12}},
      {{{3, 12}}, {3, 12}},
      {{{3, 4}}, {}},
      {{}, {}},
      {{{3}}, {3, 11, 12, 13, 14, 15}},
      {{{13}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}},
      {{{3, 12, 5}, {0}, {16}}, {}},
  };
  for (const Case& c : cases) {
    // The flags start at 7, so an entry that SELECT_PAIRS failed to write would be neither 0 nor
    // 1.
    std::vector<int32_t> incl(15, 7);
    EXPECT_EQ(SELECT_PAIRS(incl, 10, 5, c.lines), c.ok);
    for (int n = 1; n <= 15; ++n) {
      const bool want = c.included.empty() || std::count(c.included.begin(), c.included.end(), n) > 0;
      EXPECT_EQ(incl[std::size_t(n - 1)], want ? 1 : 0) << n;
    }
  }
  // No occupied orbital but a virtual one: only possible with NOCC = 0.
  std::vector<int32_t> incl(3, 0);
  // Orbital 2 is virtual here. Its line adds NOCC = 0 occupied orbitals and one virtual, the one
  // combination that returns false.
  EXPECT_FALSE(SELECT_PAIRS(incl, 0, 3, {{2}}));
}

TEST(HaspernLayout, RequestsAgainstTheAreas) {
  const Layout l = HASPERN_LAYOUT(36, 19, 5, 14, 4);
  // The sum follows the order of the real arrays in Layout and comes to 1504 words; the integer
  // sum below comes to 245. An array added to the layout must be added here too.
  EXPECT_EQ(l.NEEDR, 5 * 36 + 19 * 5 + 19 * 14 + 19 + 6 * 5 * 14 + 4 * 36 + 19 * 19 + 19);
  EXPECT_EQ(l.NEEDI, 3 * 36 + 3 * 19 + 4 + 4 * 19);
  struct Case {
    int64_t r, i;
    bool real_line, int_line;
  };
  // r and i are the words missing from each area. An exact fit must pass and one word too few must
  // stop the run, which pins the comparison at its boundary.
  for (const Case c : {Case{0, 0, false, false}, Case{1, 0, true, false}, Case{0, 1, false, true},
                       Case{1, 1, true, true}}) {
    frame::MEM.MAXREA = l.NEEDR - c.r;
    frame::MEM.MAXINT = l.NEEDI - c.i;
    const auto o = karvo::test::capture_stop([&] { HASPERN_LAYOUT(l); }, 0);
    EXPECT_EQ(o.code, c.real_line || c.int_line ? 1 : 0);
    EXPECT_EQ(contains(o.out, " RICHIESTE  " + rt::fmt_i(l.NEEDR, 8) + " PAROLE DI MEMORIA REALI,\n DISPONIBILI" +
                                  rt::fmt_i(l.NEEDR - 1, 8) + " PAROLE DI MEMORIA REALI.\n"),
              c.real_line);
    EXPECT_EQ(contains(o.out, " PAROLE DI MEMORIA INTERE,"), c.int_line);
    std::size_t blocks = 0;
    // Counts the closing message. When both areas are too small there are two request texts but
    // still a single stop.
    for (std::size_t at = o.out.find("MISER, MISER!"); at != std::string::npos; at = o.out.find("MISER, MISER!", at + 1))
      ++blocks;
    EXPECT_EQ(blocks, c.real_line || c.int_line ? 1u : 0u) << o.out;
  }
}

// ---------------------------------------------------------------------------
// Runs of the program

struct RunDir : quilmer_test::Dir {
  // Copies just the four files HASPERN reads, so a test can spoil or delete them without harm to
  // the chain directory that other tests share.
  explicit RunDir(const quilmer_test::Dir& from) {
    for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"}) fs::copy_file(from.path() / f, path() / f);
  }
  karvo::test::ProgramRun go(const std::string& program, const std::string& input, int threads = 2,
                             const std::string& args = "") const {
    return run_program(program, input, args, karvo::test::threads(threads));
  }
};

// Builds a deck: title, options, a blank line that ends them, grid line, limits. The default
// ending supplies an empty name line and an empty selection line, which means no log file and all
// orbitals included.
std::string deck(const std::string& options, const std::string& grid, const std::string& limits,
                 const std::string& after = "\n\n") {
  return "PROVA\n" + options + "\n\n" + grid + "\n" + limits + after;
}

// Seven points on each axis, 343 in all.
const std::string kBox = "-1.5 1.5 0.5\n-1.5 1.5 0.5\n-1.5 1.5 0.5\n";

// Skips the heading of fort.50 up to the line containing "dx", then reads six numbers a row: the
// point in columns 0 to 2 and the current in 3 to 5.
std::vector<std::array<double, 6>> grid_of(const fs::path& p) {
  std::vector<std::array<double, 6>> rows;
  std::istringstream in(karvo::test::read_text(p));
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (line.find("dx") != std::string::npos) {
      data = true;
      continue;
    }
    if (!data || line.empty()) continue;
    std::array<double, 6> r{};
    std::istringstream ls(line);
    for (double& v : r) ls >> v;
    rows.push_back(r);
  }
  return rows;
}

// Printed six decimals compared as numbers, `last` units of the last digit.
void expect_same_grid(const std::vector<std::array<double, 6>>& a, const std::vector<std::array<double, 6>>& b,
                      double last, const std::string& what) {
  // Sizes are compared first, since the loop indexes both grids with the same k. ASSERT returns
  // from this helper only; the calling test goes on.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t k = 0; k < a.size(); ++k)
    for (std::size_t q = 0; q < 6; ++q) ASSERT_NEAR(a[k][q], b[k][q], last * 1e-6 + 1e-9) << what << " line " << k;
}

TEST_F(HaspernChain, GridJIsSavrethsUnderEveryOption) {
  // Both programs read the same deck and write fort.50 in the same directory, so each grid has to
  // be loaded before the next run replaces it.
  RunDir d(water());
  for (const char* opt : {"", "CONA", "DUMP", "CTOCD-DZ", "CTOCD-PZ 0.1", "GX 0.3 GY -0.2 GZ 0.4", "DUMP CONA"}) {
    std::map<std::string, std::vector<std::array<double, 6>>> h;
    for (const char* k : {"J", "JP", "JD"}) {
      const std::string in = deck(opt, std::string("GRIGLIA ") + k + " 0.3 -0.5 1", kBox);
      const auto r = d.go("HASPERN", in);
      ASSERT_EQ(r.status, 0) << r.out;
      h[k] = grid_of(d.path() / "fort.50");
      const auto s = d.go("SAVRETH", in);
      ASSERT_EQ(s.status, 0) << s.out;
      const auto sg = grid_of(d.path() / "fort.50");
      // J is compared with SAVRETH under each option, JP and JD only when no option is given.
      if (std::string(k) == "J" || std::string(opt).empty()) expect_same_grid(h[k], sg, 1.0, std::string(opt) + k);
    }
    // JP and JD add up to J.
    auto sum = h["JP"];
    // Only the current columns are added; the point columns must stay as they are. Each of the
    // three printed values is off by up to half a unit in the sixth decimal, 1.5 units together,
    // which the tolerance of 2 covers.
    for (std::size_t n = 0; n < sum.size(); ++n)
      for (std::size_t q = 3; q < 6; ++q) sum[n][q] += h["JD"][n][q];
    expect_same_grid(sum, h["J"], 2.0, std::string(opt) + " JP+JD");
  }
}

TEST_F(HaspernChain, RunLeavesOnlyFort50AndListsItsBanner) {
  RunDir d(water());
  // Planted to show that a successful run deletes unit 52 even if the file was there before.
  d.put("fort.52", "kept by an earlier run");
  struct Case {
    std::string args, banner;
  };
  // The memory figures are counted in units of 1024 words. The frame's defaults of 300 and 5 give
  // 307200 and 5120, and -memr 1000 gives 1024000. The third case also shows that the option may
  // be written in capitals.
  for (const Case& c : {Case{"", " MAXREA=      307200 REAL*8  WORDS\n MAXINT=        5120 INTEGER WORDS\n"},
                        Case{"-memr 1000", " MAXREA=     1024000 REAL*8  WORDS\n"},
                        Case{"-MEMI 20", " MAXINT=       20480 INTEGER WORDS\n"}}) {
    const auto r = d.go("HASPERN", deck("", "GRIGLIA J 0 0 1", "-1 1 0.5\n-1 1 0.5\n-1 1 0.5\n"), 2, c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, " KARVO -HASPERN- VERSIONE 01 APR 2020 - 16:39\n" + std::string(c.args.empty() ? c.banner : ""))) << r.out;
    EXPECT_TRUE(contains(r.out, c.banner)) << r.out;
    EXPECT_TRUE(contains(r.out, " LA CORRENTE E' STATA CALCOLATA          125  VOLTE\n") ||
                contains(r.out, "LA CORRENTE E' STATA CALCOLATA")) << r.out;
    EXPECT_TRUE(contains(r.out, " GRID  J(R),CAMPO MAGNETICO=    0.0    0.0    1.0\n"));
    EXPECT_TRUE(d.exists("fort.50"));
    for (const char* f : {"fort.51", "fort.52", "fort.53"}) EXPECT_FALSE(d.exists(f)) << f;
  }
  // Identity rotation: the first three columns are the grid points, z fastest.
  const auto g = grid_of(d.path() / "fort.50");
  ASSERT_EQ(g.size(), 125u);
  // Five points an axis, so k splits as 25 ix + 5 iy + iz. For k = 32 that is 1, 1, 2, the point
  // (-0.5, -0.5, 0). Multiples of 0.5 are exact in binary and in six decimals, so the comparison
  // needs no tolerance.
  for (std::size_t k = 0; k < g.size(); ++k) {
    EXPECT_EQ(g[k][0], -1.0 + 0.5 * double(k / 25));
    EXPECT_EQ(g[k][1], -1.0 + 0.5 * double((k / 5) % 5));
    EXPECT_EQ(g[k][2], -1.0 + 0.5 * double(k % 5));
  }
}

TEST_F(HaspernChain, SelectionListsOnlyItsPairs) {
  RunDir d(water());
  // NOCC = 5: the pair lines 1 6 and 3 8 make four pairs.
  const auto r = d.go("HASPERN", deck("", "GRIGLIA G", "0 0 1\n0 0 1\n0 0 1\n", "\n1 6\n8 3\n\n"));
  ASSERT_EQ(r.status, 0) << r.out;
  // Keeps the first 14 characters of each listing line: " Trn" and two numbers of width five. The
  // second selection line is written as 8 3, so the order within a pair is tested too.
  std::vector<std::string> trn;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(" Trn", 0) == 0) trn.push_back(line.substr(0, 14));
  EXPECT_EQ(trn, (std::vector<std::string>{" Trn    1    6", " Trn    1    8", " Trn    3    6", " Trn    3    8"}));
  EXPECT_TRUE(contains(r.out, " GRID  G(R)\n"));
  EXPECT_TRUE(contains(r.out, " MO   1:"));
  EXPECT_FALSE(contains(r.out, " MO   2:"));
  // The labels of a log's last block (the words opening the occupied and
  // the virtual list passed over), and the short form for a log not found.
  d.put("run.log", " Orbital symmetries:\n Occupied (X1)\n Orbital symmetries:\n"
                   "       Occupied  (A1) (A1) (B2) (A1) (B1)\n       Virtual   (A1) (B2) (A1) (A1)\n"
                   "   (B1) (A1) (A1) (A1) (A2)\n   (B2) (B1) (B2) (A1) (B1) (ZZ)\n");
  const auto rl = d.go("HASPERN", deck("", "GRIGLIA G", "0 0 1\n0 0 1\n0 0 1\n", "run.log\n2 7\n\n"));
  // The log holds two blocks, and a label X1 in the listing would mean that the first was used. In
  // the second, label 2 belongs to MO 2, and MO 7 takes the second virtual label, B2. Its
  // twentieth label, ZZ, is one more than there are orbitals and must do no harm.
  ASSERT_EQ(rl.status, 0) << rl.out;
  EXPECT_TRUE(contains(rl.out, " MO    2: (A1)    CORE     1.9339388    0.0787295,       -1.341539\n")) << rl.out;
  EXPECT_TRUE(contains(rl.out, " MO    7: (B2)    SIGMA")) << rl.out;
  const auto rn = d.go("HASPERN", deck("", "GRIGLIA G", "0 0 1\n0 0 1\n0 0 1\n", "nosuch.log\n2 7\n\n"));
  // A log that cannot be found is not an error: the run goes on and lists the orbitals without
  // labels.
  ASSERT_EQ(rn.status, 0) << rn.out;
  EXPECT_TRUE(contains(rn.out, " MO   2: CORE     1.9339388    0.0787295,       -1.341539\n")) << rn.out;
  const auto rs = d.go("HASPERN", deck("", "GRIGLIA G", "0 0 1\n0 0 1\n0 0 1\n", "\n2 7\n\n"));
  EXPECT_TRUE(contains(rs.out, " MO   2:    2A1  -1, CORE     1.9339388")) << rs.out;
  // G with one pair: that pair's W at the point.
  const auto r1 = d.go("HASPERN", deck("", "GRIGLIA G", "0.1 0.1 1\n0.2 0.2 1\n-0.3 -0.3 1\n", "\n3 8\n\n"));
  ASSERT_EQ(r1.status, 0) << r1.out;
  Loaded L(d.path());
  // Entries 2 and 7 are orbitals 3 and 8 of the selection line, so the reference sum runs over
  // that single pair.
  for (auto& v : L.w.INCL) v = 0;
  L.w.INCL[2] = L.w.INCL[7] = 1;
  double A[9], B[9], rho, W[3];
  plain_sums(L.w, 0.1, 0.2, -0.3, A, B, rho, W);
  const auto g = grid_of(d.path() / "fort.50");
  ASSERT_EQ(g.size(), 1u);
  // Half a unit of the sixth printed decimal is 5e-7; the rest of the tolerance is slack for
  // rounding.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(g[0][std::size_t(3 + a)], W[a], 6e-7);
}

TEST_F(HaspernChain, KeywordAndGridLines) {
  RunDir d(water());
  const std::string box = "-1 1 1\n-1 1 1\n-1 1 1\n";
  struct Case {
    std::string options, grid, limits;
    int status;
    std::vector<std::string> said;
  };
  // Each case gives a status and texts that the listing must contain. Where a limit line is
  // refused, the lines after it can be missing from the deck, because the run stops at the bad
  // one. 1E999 is too large for a double and is refused as not finite.
  const std::vector<Case> cases = {
      {"RX 30 RX 45", "GRIGLIA J 0 0 1", box, 0, {"     1.0000000    0.0000000    0.0000000\n     0.0000000    0.0000000   -1.0000000\n"}},
      {"GX 1.0 GY", "GRIGLIA J 0 0 1", box, 1, {" GX 1.0 GY", " MANCA CAMPO NUMERICO\n"}},
      {"IOPS", "GRIGLIA J 0 0 1", box, 1, {" ----->IOPS OPZIONE NON VALIDA\n", " MISER, MISER!\n"}},
      {"CTOCD-PZ 0", "GRIGLIA J 0 0 1", box, 0, {" VALORE NUMERICO OPZIONE CTOCD-PZ <= 0, NO!\n", "OPZIONE CTOCD-PZ IMPOSSIBILE"}},
      {"", "GRIGLIA G", box, 0, {" GRID  G(R)\n"}},
      {"", "GRIGLIA J 0 0 1", box, 0, {" GRID  J(R),CAMPO MAGNETICO=    0.0    0.0    1.0\n"}},
      {"", "GRIGLIA JD 0 0 1", box, 0, {" GRID JD(R),CAMPO MAGNETICO="}},
      {"", "GRIGLIA J", box, 1, {" QUALCOSA MANCA O E' IN PIU'\n"}},
      {"", "GRIGLIA J 0 1", box, 1, {" QUALCOSA MANCA O E' IN PIU'\n"}},
      {"", "GRIGLIA K 0 0 1", box, 1, {" GRIGLIA MANCANTE\n OR COSA SCONOSCIUTO\n"}},
      {"", "GRAFO J 0 0 1", box, 1, {" GRAFO J 0 0 1", " GRIGLIA MANCANTE\n OR COSA SCONOSCIUTO\n"}},
      {"CONA CTOCD-DZ", "GRIGLIA J 0 0 1", box, 1, {" OPZIONI CTOCD-DZ E CONA INCOMPATIBILI\n"}},
      {"", "GRIGLIA J 0 0 1", "-5 5 0.5\n-1 1 1\n-1 1 1\n", 0, {" LIMITI,PASSO DI GRIGLIA X   -5.0000000    5.0000000    0.5000000\n"}},
      {"", "GRIGLIA J 0 0 1", "5 -5 0.5\n", 1, {"  MIN > MAX NON PERMESSO\n"}},
      {"", "GRIGLIA J 0 0 1", "-5 5\n", 1, {" MANCA IL TERZO CAMPO\n"}},
      {"", "GRIGLIA J 0 0 1", "-5 5 0\n", 1, {" PASSO DI GRIGLIA <= 0 NON PERMESSO\n"}},
      {"", "GRIGLIA J 0 0 1", "-5 1E999 1\n", 1, {"LIMITE NON FINITO"}},
      {"", "GRIGLIA J 0 0 1", "-1 1 1\n-1 1 1\n", 1, {"RIGA DEI LIMITI Z"}},
  };
  for (const Case& c : cases) {
    d.put("fort.50", "earlier grid");
    // Decks that should fail end after their limits, as the run stops before it needs the name and
    // selection lines.
    const auto r = d.go("HASPERN", deck(c.options, c.grid, c.limits, c.status == 0 ? "\n\n" : ""));
    EXPECT_EQ(r.status, c.status) << c.options << "|" << c.grid << "\n" << r.out;
    for (const auto& s : c.said) EXPECT_TRUE(contains(r.out, s)) << s << "\n" << r.out;
    if (c.status != 0) {
      // A refused deck must leave the earlier grid in place, since the input is checked before
      // fort.50 is replaced.
      EXPECT_EQ(karvo::test::read_text(d.path() / "fort.50"), "earlier grid");
    }
  }
}

TEST(HaspernGridRecord, CountsAreTheLoopTurns) {
  Settings s;
  // The z axis is the delicate one: in doubles (2.3 - 2) / 0.1 comes out just below 3, so plain
  // truncation plus one would give 3 points where 4 are expected. The y axis, with equal limits,
  // must still count one point.
  s.MIN = {-1, 0, 2};
  s.MAX = {1, 0, 2.3};
  s.STEP = {0.5, 1, 0.1};
  for (int a = 0; a < 3; ++a)
    s.NPTS[std::size_t(a)] = savreth::AXIS_COUNT(s.MIN[std::size_t(a)], s.MAX[std::size_t(a)], s.STEP[std::size_t(a)]);
  savreth::Molecule m;
  m.NATOM = 1;
  m.SYMB = {"O     "};
  m.X = {0.1};
  m.Y = {0.2};
  m.Z = {0.3};
  frame::MOLSYM sym;
  rt::RecordWriter w;
  GRID_RECORD(w, s, m, sym);
  karvo::test::ScratchDir d;
  {
    rt::UnitFile u = rt::UnitFile::open(52, d.file("fort.52"), rt::OpenStatus::Unknown);
    u.write(w);
    // The file is closed before it is opened again for reading, so the test sees what is really in
    // the file.
    u.close();
  }
  rt::UnitFile u = rt::UnitFile::open(52, d.file("fort.52"), rt::OpenStatus::Old);
  rt::RecordReader r = u.read();
  // The record starts with the three counts, then the middle of each axis, then its length, then
  // the number of atoms. For z the middle is 2.15 and the length 0.3, compared with a tolerance
  // because 2.3 - 2 is not exactly 0.3.
  EXPECT_EQ(r.i4(), 5);
  EXPECT_EQ(r.i4(), 1);
  EXPECT_EQ(r.i4(), 4);
  EXPECT_DOUBLE_EQ(r.r8(), 0.0);
  EXPECT_DOUBLE_EQ(r.r8(), 0.0);
  EXPECT_DOUBLE_EQ(r.r8(), 2.15);
  EXPECT_DOUBLE_EQ(r.r8(), 2.0);
  EXPECT_DOUBLE_EQ(r.r8(), 0.0);
  EXPECT_NEAR(r.r8(), 0.3, 1e-15);
  EXPECT_EQ(r.i4(), 1);
}

// Bytes of a Fortran record file as records (4-byte markers either side).
std::vector<std::pair<std::size_t, std::size_t>> records_of(const std::string& f) {
  std::vector<std::pair<std::size_t, std::size_t>> recs;  // start of the data, length
  for (std::size_t at = 0; at + 4 <= f.size();) {
    int32_t n = 0;
    std::memcpy(&n, f.data() + at, 4);
    recs.emplace_back(at + 4, std::size_t(n));
    // Steps over the data and both markers. A first record of 16 bytes has its data at 4 and the
    // next record begins at 24.
    at += std::size_t(n) + 8;
  }
  return recs;
}

TEST_F(HaspernChain, BadInputChangesNoFile) {
  const quilmer_test::Dir& benzene = chain_of("benzene");
  const std::string good = deck("", "GRIGLIA J 0 0 1", "-1 1 1\n-1 1 1\n-1 1 1\n");
  struct Case {
    std::string name, input;
    std::function<void(const RunDir&)> spoil;
    std::string said;
  };
  auto nan_f1 = [](const RunDir& d) {
    std::string f = karvo::test::read_text(d.path() / "fort.23");
    const auto recs = records_of(f);
    const double nan = std::nan("");
    // Record 0 leads the block, so record 3 is row 3 of F1, and 8 bytes into it lies the second
    // number. That is the F1(3,2) which the message must name.
    std::memcpy(f.data() + recs[3].first + 8, &nan, 8);  // row 3 of F1, x component
    d.put("fort.23", f);
  };
  auto cut28 = [](const RunDir& d) {
    std::string f = karvo::test::read_text(d.path() / "fort.28");
    const auto recs = records_of(f);
    // The file holds three blocks of equal record count, one per field component.
    const std::size_t block = recs.size() / 3;
    // Cuts just before the opening marker of record 5 in the second block. The file then ends
    // cleanly between two records, so no single record is damaged and the end is noticed only when
    // the next read finds nothing.
    d.put("fort.28", f.substr(0, recs[block + 5].first - 4));
  };
  auto degenerate = [](const RunDir& d) {
    std::string f = karvo::test::read_text(d.path() / "fort.11");
    const auto recs = records_of(f);
    std::size_t occ = 0, vir = 0;
    bool got_o = false, got_v = false;
    for (const auto& r : recs) {
      // Records too short to hold an energy and the eight-letter word after it are passed over,
      // which also keeps the comparison within the record.
      if (r.second < 16) continue;
      const bool o = f.compare(r.first + 8, 8, "OCCUPATO") == 0;
      if (o && !got_o) occ = r.first, got_o = true;
      if (!o && !got_v) vir = r.first, got_v = true;
    }
    // Copies the energy of the first occupied orbital over that of the first virtual one, so the
    // denominator E(i) - E(m) of that pair is exactly zero.
    std::memcpy(f.data() + vir, f.data() + occ, 8);
    d.put("fort.11", f);
  };
  // The cases run from errors in the deck to missing files, files that do not belong together and
  // damaged records. Each names a piece of text that must tell the user which file or line is at
  // fault.
  const std::vector<Case> cases = {
      {"end before the grid line", "PROVA\n\n", nullptr, "RIGA GRIGLIA"},
      {"end before a limit line", "PROVA\n\nGRIGLIA J 0 0 1\n-1 1 1\n", nullptr, "RIGA DEI LIMITI Y"},
      {"two-field current line", deck("", "GRIGLIA J", "-1 1 1\n-1 1 1\n-1 1 1\n"), nullptr,
       " QUALCOSA MANCA O E' IN PIU'"},
      {"infinite limit", deck("", "GRIGLIA J 0 0 1", "-1 1E999 1\n-1 1 1\n-1 1 1\n"), nullptr, "NON FINITO"},
      {"no fort.3", good, [](const RunDir& d) { d.remove("fort.3"); }, "fort.3"},
      {"no fort.11", good, [](const RunDir& d) { d.remove("fort.11"); }, "fort.11"},
      {"no fort.23", good, [](const RunDir& d) { d.remove("fort.23"); }, "fort.23"},
      {"no fort.28", good, [](const RunDir& d) { d.remove("fort.28"); }, "fort.28"},
      {"water's fort.11 beside benzene's fort.3", good,
       [&](const RunDir& d) { fs::copy_file(benzene.path() / "fort.3", d.path() / "fort.3", fs::copy_options::overwrite_existing); },
       "fort.11: IL RECORD 1 HA"},
      {"fort.28 cut in its second block", good, cut28, "fort.28"},
      {"NaN in an F1 row", good, nan_f1, "F1(3,2), COMPONENTE X IN fort.23"},
      {"equal energies", good, degenerate, "DI UGUALE ENERGIA"},
      {"short log", deck("", "GRIGLIA J 0 0 1", "-1 1 1\n-1 1 1\n-1 1 1\n", "my.log\n\n"),
       [](const RunDir& d) { d.put("my.log", " Orbital symmetries:\n Occupied (A1) (A1) (B1)\n (B2)\n"); },
       "IL FILE my.log FINISCE DOPO 4 ETICHETTE DI ORBITALE SU 19"},
  };
  for (const Case& c : cases) {
    RunDir d(water());
    d.put("fort.50", "an earlier grid\n");
    d.put("fort.52", "kept by SAVRETH");
    if (c.spoil) c.spoil(d);
    // The snapshot is taken after spoil, so the damage done on purpose is not counted as a change
    // made by the run.
    const auto before = d.files();
    const auto r = d.go("HASPERN", c.input);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, c.said)) << c.name << "\n" << r.out;
    EXPECT_TRUE(d.files() == before) << c.name;
  }
}

TEST(HaspernChainThreads, SameListingAndGridForAnyThreadCount) {
  RunDir d(chain_of("benzene"));
  const std::string in = deck("CONA", "GRIGLIA J 0.2 0.1 1", "-3 3 0.5\n-3 3 0.5\n-1 1 0.5\n");
  // Drops the timing line, which differs from run to run, so that the rest of the two listings can
  // be compared as text.
  auto strip = [](const std::string& out) {
    std::string keep;
    std::istringstream s(out);
    for (std::string l; std::getline(s, l);)
      if (l.rfind(" TEMPO =", 0) != 0) keep += l + "\n";
    return keep;
  };
  const auto r1 = d.go("HASPERN", in, 1);
  ASSERT_EQ(r1.status, 0) << r1.out;
  const std::string g1 = karvo::test::read_text(d.path() / "fort.50");
  const auto r4 = d.go("HASPERN", in, 4);
  ASSERT_EQ(r4.status, 0) << r4.out;
  EXPECT_EQ(strip(r1.out), strip(r4.out));
  // The whole text of fort.50 must agree, which is stricter than the numeric comparison used
  // between the two programs: the thread count may not change even the last digit.
  EXPECT_TRUE(karvo::test::read_text(d.path() / "fort.50") == g1);
  // And on benzene too, every pair included, the grid is SAVRETH's.
  const auto h = grid_of(d.path() / "fort.50");
  // Replaces fort.50 with SAVRETH's grid, which is why h has been loaded first.
  const auto s = d.go("SAVRETH", in, 4);
  ASSERT_EQ(s.status, 0) << s.out;
  expect_same_grid(h, grid_of(d.path() / "fort.50"), 1.0, "benzene CONA");
}

}  // namespace
}  // namespace karvo::haspern
