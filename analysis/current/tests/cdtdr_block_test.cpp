// CDTDR_BLOCK against CDTDR point by point: every built code, both routes,
// with and without derivatives, closed shell and unrestricted, on the vector
// and the portable path, in blocks of 1, 7, 64 and 128 points; the output
// a block writes (R2D records, code 14's lines) against a point loop's; and
// blocks on several threads against one thread.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/current/divergence.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/tests/cdt_fixture.h"
#include "analysis/data/gaublock.h"
#include "analysis/data/gauval.h"
#include "bench/benzene.h"
#include "runtime/cpu.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::current {
namespace {

using namespace testfix;
using data::kfix::Shell;

constexpr int kBlockSizes[] = {128, 64, 7, 1};
constexpr int kPoints = 128 + 64 + 7 + 1;

// ------------------------------------------------------------ molecules

// Benzene in 6-31G* (bench/benzene.h), atoms with their cell data.
void benzene() {
  bench::SEED = 12345u;
  bench::build_benzene(true);
  std::vector<Vec3> at;
  for (int A = 0; A < VESPILO.counts.NATOM; ++A)
    at.push_back({data::COORD(0, A), data::COORD(1, A), data::COORD(2, A)});
  set_atoms(at, 1);
}

// Water with s, p, d and f functions on oxygen, s and p on the hydrogens.
std::vector<Shell> water_shells() {
  const std::array<double, 3> O = {0.0, 0.0, 0.0}, H1 = {1.43, 0.0, 1.11}, H2 = {-1.43, 0.0, 1.11};
  return {{O, 0, {130.7, 23.8, 6.44}, {0.15, 0.53, 0.44}},
          {O, 0, {5.03, 1.17, 0.38}, {-0.1, 0.4, 0.7}},
          {O, 1, {5.03, 1.17, 0.38}, {0.16, 0.61, 0.39}},
          {O, 2, {1.2}, {1.0}},
          {O, 3, {0.9}, {1.0}},
          {H1, 0, {3.42, 0.62, 0.17}, {0.15, 0.53, 0.44}},
          {H1, 1, {0.75}, {1.0}},
          {H2, 0, {3.42, 0.62, 0.17}, {0.15, 0.53, 0.44}},
          {H2, 1, {0.75}, {1.0}}};
}
const std::vector<Vec3> kWaterAtoms = {{0.0, 0.0, 0.0}, {1.43, 0.0, 1.11}, {-1.43, 0.0, 1.11}};

void water() {
  data::kfix::load_basis(water_shells());
  const int nocc = 5;
  data::kfix::set_closed_shell(data::kfix::orthonormal_orbitals(nocc, 31), nocc, 2);
  set_atoms(kWaterAtoms, 1);
  const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * nocc * 3;
  set_first_order(random_vec(n1, 32), random_vec(n1, 33));
}

// The water basis with five alpha and four beta orbitals.
void water_unrestricted() {
  data::kfix::load_basis(water_shells());
  const int na = 5, nbeta = 4;
  const std::size_t n1 = std::size_t(VESPILO.counts.NBASIS) * (na + nbeta) * 3;
  unrestricted_sample(data::kfix::orthonormal_orbitals(na, 41), na,
                      data::kfix::orthonormal_orbitals(nbeta, 42), nbeta, random_vec(n1, 43),
                      random_vec(n1, 44));
  set_atoms(kWaterAtoms, 1);
}

struct Molecule {
  const char* name;
  void (*load)();
  double half;  // points in the cube of this half side about the origin
};
const Molecule kMolecules[] = {
    {"benzene 6-31G*", benzene, 5.0},
    {"water spdf", water, 2.5},
    {"water UHF", water_unrestricted, 2.5}};

// ---------------------------------------------------------------- codes

struct Code {
  int meth;
  bool ider;
};

// Codes of both routes and both kinds of data; CSGT, BS and BCP stop with
// derivatives (a case of its own below).
std::vector<Code> gauge_codes() {
  std::vector<Code> c;
  for (int m = -4; m <= 4; ++m)
    for (bool ider : {false, true})
      if (!(ider && m <= -2)) c.push_back({m, ider});
  return c;
}

// The MO-route families of closed-shell data.  DZ3 stops with derivatives
// wherever its Newton step is short, so it runs without.
std::vector<Code> mo_family_codes() {
  std::vector<Code> c;
  for (int m : {5, 6, 7, 8, 10, 100, 200, 1000, 12, 13, 110, 111, 112, 113, 114, 1100, 1101,
                1102, 1103, 1104})
    for (bool ider : {false, true}) c.push_back({m, ider});
  c.push_back({9, false});
  for (int m : {150, 152, 154, 1500, 1503, 14}) c.push_back({m, false});
  c.push_back({151, true});
  return c;
}

// Origins solved from the terms: the PZ pair divides by the 2 x 2
// determinant of JP, the projected codes by the norm of their condition,
// DZ3 inverts the density's Hessian.  Where these nearly vanish they
// magnify the last-bit differences of the basis values (the block's are not
// GAUVAL's to the bit) up to tenfold.
bool solved_origin(int meth) {
  return meth == 3 || meth == 4 || meth == 9 || (meth >= 110 && meth <= 114) ||
         (meth >= 1100 && meth <= 1104);
}

std::vector<Vec3> cloud(int n, double half, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-half, half);
  std::vector<Vec3> p(n);
  for (Vec3& r : p) r = {u(gen), u(gen), u(gen)};
  return p;
}

// ---------------------------------------------------------- evaluations

struct Points {
  std::vector<double> X, Y, Z;
  explicit Points(const std::vector<Vec3>& r) {
    for (const Vec3& p : r) {
      X.push_back(p[0]);
      Y.push_back(p[1]);
      Z.push_back(p[2]);
    }
  }
  int size() const { return int(X.size()); }
};

struct Result {
  std::vector<double> TA, TB;
  explicit Result(int n) : TA(std::size_t(n) * 36, 0.0), TB(std::size_t(n) * 36, 0.0) {}
};

Result point_loop(const Points& P, int meth, bool ider) {
  Result r(P.size());
  double co[3] = {0.1, -0.2, 0.3};
  CDT_SHIFT = {0.0, 0.0, 0.0};
  for (int p = 0; p < P.size(); ++p)
    CDTDR(P.X[p], P.Y[p], P.Z[p], r.TA.data() + 36 * p, r.TB.data() + 36 * p, meth, co, ider);
  return r;
}

// Consecutive blocks of the given sizes.
Result block_loop(const Points& P, int meth, bool ider, const std::vector<int>& sizes) {
  Result r(P.size());
  double co[3] = {0.1, -0.2, 0.3};
  CDT_SHIFT = {0.0, 0.0, 0.0};
  int p = 0;
  for (std::size_t k = 0; p < P.size(); ++k) {
    const int n = std::min(sizes[k % sizes.size()], P.size() - p);
    CDTDR_BLOCK(P.X.data() + p, P.Y.data() + p, P.Z.data() + p, n, r.TA.data() + 36 * p,
                r.TB.data() + 36 * p, meth, co, ider);
    p += n;
  }
  return r;
}

// |got - want| <= tol (|want| + m) element by element, m the largest
// magnitude of want's 3 x 3 block (value or one derivative) at the point.
// Returns the first failure's description, empty when all agree.
std::string compare(const std::vector<double>& got, const std::vector<double>& want, int np,
                    bool ider, double tol) {
  for (int p = 0; p < np; ++p)
    for (int b = 0; b < (ider ? 4 : 1); ++b) {
      const double* g = got.data() + 36 * p + 9 * b;
      const double* w = want.data() + 36 * p + 9 * b;
      double m = 0.0;
      for (int e = 0; e < 9; ++e) m = std::max(m, std::fabs(w[e]));
      for (int e = 0; e < 9; ++e)
        if (!(std::fabs(g[e] - w[e]) <= tol * (std::fabs(w[e]) + m)))
          return "point " + std::to_string(p) + " block " + std::to_string(b) + " element " +
                 std::to_string(e) + ": " + rt::fmt_es(g[e], 24, 16) + " vs " +
                 rt::fmt_es(w[e], 24, 16) + " m " + rt::fmt_es(m, 10, 3);
    }
  return {};
}

class BlockPath : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    data::set_block_path(GetParam() ? data::BlockPath::Best : data::BlockPath::Portable);
    CDT_SHIFT = {0.0, 0.0, 0.0};
  }
  void TearDown() override {
    data::set_block_path(data::BlockPath::Best);
    CDT_SHIFT = {0.0, 0.0, 0.0};
    VESPILO.params.R_2_D = false;
    if (R2D_UNIT.is_open()) R2D_UNIT.close();
  }
};

INSTANTIATE_TEST_SUITE_P(CdtdrBlock, BlockPath, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "Portable"; });

TEST_P(BlockPath, EveryCodeMatchesThePointKernel) {
  if (GetParam() && !rt::has_avx2_fma()) GTEST_SKIP() << "no AVX2/FMA on this CPU";
  const std::vector<int> sizes(std::begin(kBlockSizes), std::end(kBlockSizes));
  for (const Molecule& mol : kMolecules) {
    mol.load();
    const Points P(cloud(kPoints, mol.half, 7));
    for (bool dm : {false, true}) {
      VESPILO.switches.USE_DM = dm;
      std::vector<Code> codes = gauge_codes();
      if (!dm && VESPILO.counts.RCS)
        for (const Code& c : mo_family_codes()) codes.push_back(c);
      for (const Code& c : codes) {
        const std::string what = std::string(mol.name) + (dm ? ", DM" : ", MO") + ", METH " +
                                 std::to_string(c.meth) + (c.ider ? ", IDER" : "");
        if (c.meth == 14) ::testing::internal::CaptureStdout();
        const Result want = point_loop(P, c.meth, c.ider);
        const Result got = block_loop(P, c.meth, c.ider, sizes);
        if (c.meth == 14) ::testing::internal::GetCapturedStdout();
        const double tol = solved_origin(c.meth) ? 1e-12 : 1e-13;
        const std::string a = compare(got.TA, want.TA, P.size(), c.ider, tol);
        EXPECT_EQ(a, "") << what << ", TA";
        const std::string b = compare(got.TB, want.TB, P.size(), c.ider, tol);
        EXPECT_EQ(b, "") << what << ", TB";
      }
    }
  }
}

// ------------------------------------------------------------- output

// A file of this process alone: the test binaries of several build trees
// may run at once.
std::string scratch_file(const std::string& name) {
  return ::testing::TempDir() + "cdtdr_block_" + std::to_string(getpid()) + "_" + name;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class BlockOutput : public ::testing::Test {
 protected:
  void SetUp() override { water(); }
  void TearDown() override {
    VESPILO.params.R_2_D = false;
    if (R2D_UNIT.is_open()) R2D_UNIT.close();
    CDT_SHIFT = {0.0, 0.0, 0.0};
  }
  // What a run leaves in R2D.bin and on standard output.
  template <class F>
  std::pair<std::string, std::string> written(const std::string& name, F&& run) {
    const std::string path = scratch_file(name);
    R2D_UNIT = rt::UnitFile::open(R2D_UNIT_NUMBER, path, rt::OpenStatus::Replace);
    VESPILO.params.R_2_D = true;
    ::testing::internal::CaptureStdout();
    run();
    std::string out = ::testing::internal::GetCapturedStdout();
    VESPILO.params.R_2_D = false;
    R2D_UNIT.close();
    return {slurp(path), out};
  }
};

// The 12 reals of every framed R2D record of a file.
std::vector<std::vector<double>> records(const std::string& bytes) {
  std::vector<std::vector<double>> r;
  for (std::size_t at = 0; at + 104 <= bytes.size(); at += 104) {
    std::vector<double> v(12);
    std::memcpy(v.data(), bytes.data() + at + 4, 96);
    r.push_back(v);
  }
  return r;
}

// The records and lines of blocks of 64 and 6 points are those of a point
// loop: byte for byte where the origin does not come from the block sums
// (CO, DZ1, NN, CSGT, and the point-by-point codes 14 and 150), else the
// same points in the same order with origins within the tensors' tolerance.
TEST_F(BlockOutput, RecordsAndLinesComeInPointOrder) {
  const Points P(cloud(70, 2.5, 9));
  const std::vector<int> sizes = {64, 6};
  for (int meth : {0, 1, -1, -2, 3, 7, 12, 110, 14, 150}) {
    for (bool dm : {false, true}) {
      if (dm && (meth < -4 || meth > 4)) continue;
      VESPILO.switches.USE_DM = dm;
      const auto want = written("point.bin", [&] { point_loop(P, meth, false); });
      const auto got = written("block.bin", [&] { block_loop(P, meth, false, sizes); });
      const std::string what = "METH " + std::to_string(meth) + (dm ? " DM" : " MO");
      ASSERT_EQ(want.first.size(), std::size_t(P.size()) * (96 + 8)) << what;
      EXPECT_EQ(got.second, want.second) << what;
      if (meth <= 1 || meth == 14 || meth == 150) {
        EXPECT_TRUE(got.first == want.first) << what << ": R2D records differ";
      } else {
        ASSERT_EQ(got.first.size(), want.first.size()) << what;
        EXPECT_EQ(got.first.substr(0, 4), want.first.substr(0, 4)) << what << ": framing";
        const auto a = records(got.first), b = records(want.first);
        for (std::size_t k = 0; k < b.size(); ++k) {
          double m = 0.0;
          for (int e = 3; e < 12; ++e) m = std::max(m, std::fabs(b[k][e]));
          for (int e = 0; e < 3; ++e) EXPECT_EQ(a[k][e], b[k][e]) << what << " record " << k;
          for (int e = 3; e < 12; ++e)
            EXPECT_NEAR(a[k][e], b[k][e], 1e-12 * (std::fabs(b[k][e]) + m))
                << what << " record " << k;
        }
      }
      if (meth == 14) {
        // divJN three times, AM= three times, N= and K=
        EXPECT_EQ(std::count(got.second.begin(), got.second.end(), '\n'), 8 * 70);
      }
    }
  }
}

// The checks come before the block, with CDTDR's messages and codes.
TEST_F(BlockOutput, RefusesAsThePointKernelDoes) {
  const Points P(cloud(3, 2.5, 1));
  double TA[108], TB[108], co[3] = {};
  struct Refusal {
    const char* what;
    void (*prepare)();
    int meth;
    bool ider;
  };
  const Refusal cases[] = {
      {"unknown code", [] {}, 11, false},
      {"no P data", [] { VESPILO.avail.P_PT = false; }, 1, false},
      {"DM route, MO-only code", [] { VESPILO.switches.USE_DM = true; }, 5, false},
      {"CSGT with derivatives", [] {}, -2, true},
      {"no BCP", [] { VESPILO.counts.NBCP = 0; }, -4, false},
      {"unrestricted, MO-only code", water_unrestricted, 7, false},
  };
  for (const Refusal& c : cases) {
    water();
    c.prepare();
    const auto want = capture_stop([&] {
      CDTDR(P.X[0], P.Y[0], P.Z[0], TA, TB, c.meth, co, c.ider);
    });
    const auto got = capture_stop([&] {
      CDTDR_BLOCK(P.X.data(), P.Y.data(), P.Z.data(), 3, TA, TB, c.meth, co, c.ider);
    });
    EXPECT_NE(want.code, -1) << c.what;
    EXPECT_EQ(got.code, want.code) << c.what;
    EXPECT_EQ(got.out, want.out) << c.what;
  }
}

// ------------------------------------------------------------ threads

// Blocks of points on 8 threads against one thread: by rt::parallel_for,
// each block's output collected in its own slot and written afterwards in
// block order, and by the programs' point_blocks with CDTDR_BLOCK as the
// body; tensors to the bit, R2D records and lines byte for byte.
TEST(CdtdrBlockThreads, BlocksOnThreadsMatchOneThread) {
  water();
  const Points P(cloud(600, 2.5, 5));
  constexpr int kB = 64;
  const int nblk = (P.size() + kB - 1) / kB;
  struct Case {
    int meth;
    bool ider, dm;
  };
  const Case cases[] = {{0, false, false}, {1, true, false}, {3, true, true},  {0, true, true},
                        {-3, false, true}, {6, true, false}, {1000, true, false},
                        {13, false, false}, {112, true, false}, {14, false, false}};
  enum class How { Parallel, PointBlocks };
  for (const Case& c : cases) {
    const std::string what = "METH " + std::to_string(c.meth) + (c.dm ? " DM" : " MO");
    VESPILO.switches.USE_DM = c.dm;
    auto block = [&](Result& r, int p, int n, CdtBlockOutput* out) {
      double co[3] = {0.1, -0.2, 0.3};
      if (out)
        CDTDR_BLOCK_COLLECT(P.X.data() + p, P.Y.data() + p, P.Z.data() + p, n,
                            r.TA.data() + 36 * p, r.TB.data() + 36 * p, c.meth, co, c.ider, *out);
      else
        CDTDR_BLOCK(P.X.data() + p, P.Y.data() + p, P.Z.data() + p, n, r.TA.data() + 36 * p,
                    r.TB.data() + 36 * p, c.meth, co, c.ider);
    };
    auto run = [&](How how, int threads, Result& r, std::string& r2d, std::string& text) {
      const std::string path = scratch_file("threads_r2d.bin");
      R2D_UNIT = rt::UnitFile::open(R2D_UNIT_NUMBER, path, rt::OpenStatus::Replace);
      VESPILO.params.R_2_D = true;
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      ::testing::internal::CaptureStdout();
      if (how == How::Parallel) {
        std::vector<CdtBlockOutput> out(nblk);
        rt::parallel_for(nblk, [&](std::int64_t b) {
          block(r, int(b) * kB, std::min(kB, P.size() - int(b) * kB), &out[b]);
        });
        for (const CdtBlockOutput& o : out) write_block_output(o);
      } else {
        point_blocks(P.size(),
                     [&](std::int64_t first, int n) { block(r, int(first), n, nullptr); });
      }
      text = ::testing::internal::GetCapturedStdout();
      omp_set_num_threads(before);
      VESPILO.params.R_2_D = false;
      R2D_UNIT.close();
      r2d = slurp(path);
    };
    for (How how : {How::Parallel, How::PointBlocks}) {
      const std::string by = what + (how == How::Parallel ? ", parallel_for" : ", point_blocks");
      Result one(P.size()), many(P.size());
      std::string r2d1, r2d8, text1, text8;
      run(how, 1, one, r2d1, text1);
      run(how, 8, many, r2d8, text8);
      const std::size_t bytes = one.TA.size() * sizeof(double);
      EXPECT_EQ(std::memcmp(one.TA.data(), many.TA.data(), bytes), 0) << by;
      EXPECT_EQ(std::memcmp(one.TB.data(), many.TB.data(), bytes), 0) << by;
      EXPECT_EQ(r2d1.size(), std::size_t(P.size()) * 104) << by;
      EXPECT_TRUE(r2d1 == r2d8) << by << ": R2D records differ";
      EXPECT_EQ(text1, text8) << by;
      if (c.meth == 14) {
        EXPECT_EQ(std::count(text1.begin(), text1.end(), '\n'), 8 * P.size()) << by;
      }
    }
  }
  VESPILO.switches.USE_DM = false;
}

// A stop inside the threaded blocks: every block after the first point
// stops at its first point (DZ3 with derivatives, a short Newton step), so
// on eight threads several blocks reach the stop; the listing is the serial
// loop's, the stop's line once.
TEST(CdtdrBlockThreads, AStopInTheBlocksPrintsAsTheSerialLoop) {
  water();
  const Points P(cloud(600, 2.5, 9));
  const double thr = VESPILO.params.THR_DZ3;
  VESPILO.params.THR_DZ3 = 1e-9;
  auto run = [&](int threads, Order order) {
    Result r(P.size());
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    const auto s = capture_stop([&] {
      point_blocks(
          P.size(),
          [&](std::int64_t first, int n) {
            double co[3] = {0.1, -0.2, 0.3};
            const int p = int(first);
            CDTDR_BLOCK(P.X.data() + p, P.Y.data() + p, P.Z.data() + p, n, r.TA.data() + 36 * p,
                        r.TB.data() + 36 * p, p == 0 ? METH_CO : METH_DZ3, co, true);
          },
          order);
    });
    omp_set_num_threads(before);
    return s;
  };
  const auto serial = run(1, Order::Serial), threaded = run(8, Order::Any);
  VESPILO.params.THR_DZ3 = thr;
  EXPECT_EQ(serial.code, 1);
  EXPECT_EQ(serial.out, " DZ3 DERIV IN PROGRESS\n");
  EXPECT_EQ(threaded.code, serial.code);
  EXPECT_EQ(threaded.out, serial.out);
}

}  // namespace
}  // namespace karvo::current
