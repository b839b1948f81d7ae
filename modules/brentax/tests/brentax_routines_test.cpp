// BRENTAX's routines on small fixtures: the skeleton two-electron part
// against the dense formula (by ranges and by the sequential reader), the
// extrapolation, and the hyperpolarizability of no occupied orbital.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "modules/brentax/brentax.h"
#include "modules/brentax/tests/brentax_runs.h"
#include "modules/frame/intfile.h"

namespace brentax_test {
namespace {

namespace fs = std::filesystem;
namespace bx = karvo::brentax;
namespace rt = karvo::rt;
namespace frame = karvo::frame;

// Moves the whole process into a directory for the object's lifetime, because the tests open units
// by number and find them as fort.N in the current directory. Declare it after the Dir it enters:
// destruction runs in reverse, so the old directory is restored before the scratch one is given
// up.
class InDir {
 public:
  explicit InDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~InDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// State of an n-function C1 run with the layout of LPOINT.
void layout(bx::BSTATE& b, int n, int nocc, std::vector<double>& area) {
  // The counts come first because SET_LAYOUT works out the offsets and NEEDR from them.
  b.cnt.NBASIS = n;
  b.cnt.NOCC = nocc;
  b.cnt.NMOTOT = n;
  b.cnt.NSYMOP = 1;
  bx::SET_LAYOUT(b);
  // Sized before the spans are taken, since a reallocation would leave them dangling. For the same
  // reason the caller must keep area alive and unresized while b is in use.
  area.assign(std::size_t(b.lay.NEEDR), 0.0);
  // Layout offsets count from 1, hence the - 1. The three components follow each other, NTT apart
  // in DEN1 and M apart in WG.
  b.DEN1 = std::span<double>(area).subspan(std::size_t(b.lay.DEN1 - 1), std::size_t(3 * b.lay.NTT));
  b.WG = std::span<double>(area).subspan(std::size_t(b.lay.WG - 1), std::size_t(3 * b.lay.M));
  b.IDX.assign(std::size_t(n), 0);
  bx::SETIDX(b.IDX, n);
}

TEST(BrentaxRoutines, SkeletonTwoElectronPartIsTheDenseFormula) {
  // 14 functions give 14*15/2 = 105 pairs, and 105*106/2 = 5565 pairs of pairs.
  const int n = 14;  // 5565 integrals: two records
  // Integrals with the 8-fold symmetry of real orbitals, stored once each.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> eri(std::size_t(n * n * n * n));
  auto at = [&](int p, int q, int r, int s) -> double& { return eri[std::size_t(((p * n + q) * n + r) * n + s)]; };
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q)
      for (int r = 0; r <= p; ++r)
        for (int s = 0; s <= r; ++s) {
          // Keeps one order of each pair of pairs. For example p,q,r,s = 2,0,2,1 is skipped
          // because 2,1,2,0 has already set it.
          if (r == p && s > q) continue;
          const double v = u(gen);
          // When indices coincide, some of the eight places are the same and just receive v again.
          for (auto [a, b, c, d] : {std::array<int, 4>{p, q, r, s}, {q, p, r, s}, {p, q, s, r}, {q, p, s, r},
                                    {r, s, p, q}, {s, r, p, q}, {r, s, q, p}, {s, r, q, p}})
            at(a, b, c, d) = v;
        }
  Dir d;
  InDir here(d.path());
  {
    rt::UnitFile f4 = rt::UnitFile::open(4, rt::OpenStatus::Replace);
    frame::INTEGRAL_FILE f({&f4}, n);
    frame::ONE_RECORD one;
    // The one-electron blocks come before the two-electron part; they stay empty because this test
    // compares no one-electron values.
    for (int blk = 0; blk < 3; ++blk) f.write_block(nullptr, nullptr, 0, one);
    f.begin_two();
    frame::TWO_WRITER w(f);
    for (int p = 1; p <= n; ++p)
        for (int q = 1; q <= p; ++q)
          for (int r = 1; r <= p; ++r)
            for (int s = 1; s <= r; ++s) {
              if (r == p && s > q) continue;
              // Labels number the functions from 1, the dense array from 0.
              w.put(frame::INT_LABEL(p, q), frame::INT_LABEL(r, s), at(p - 1, q - 1, r - 1, s - 1));
            }
    w.end();
    f4.close(rt::CloseStatus::Keep);
  }
  {
    frame::INTEGRAL_RANGES r;  // the file the ranges read
    ASSERT_TRUE(r.open({"fort.4"}, n));
    // Two records make both readers cross a record boundary.
    EXPECT_EQ(r.records(), 2);
  }
  bx::BSTATE b;
  std::vector<double> area;
  layout(b, n, 2, area);
  const std::size_t ntt = std::size_t(b.lay.NTT), M = std::size_t(b.lay.M);
  for (double& x : b.DEN1) x = u(gen);
  // Reads the packed lower triangle as a symmetric matrix: i = 1, j = 3 swaps to 3*4/2 + 1 = 7.
  auto D = [&](int q, int i, int j) {
    return b.DEN1[std::size_t(q) * ntt + (i >= j ? std::size_t(i * (i + 1) / 2 + j) : std::size_t(j * (j + 1) / 2 + i))];
  };
  rt::UnitFile f4 = rt::UnitFile::open(4, rt::OpenStatus::Old);
  b.ints = frame::INTEGRAL_FILE({&f4}, n);
  // A list of file names selects the reading by ranges, an empty one the sequential reader on
  // b.ints.
  for (const bool ranges : {true, false}) {
    b.INT_NAMES = ranges ? std::vector<std::string>{"fort.4"} : std::vector<std::string>{};
    // Cleared so that the second pass cannot succeed on the first one's result.
    std::fill(b.WG.begin(), b.WG.end(), 0.0);
    bx::GFORMP(b, b.DEN1, b.WG);
    for (int q = 0; q < 3; ++q)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
          double g = 0.0;
          // The sum runs over the full square, so an off-diagonal density element, stored once,
          // counts for both k,l and l,k.
          for (int k = 0; k < n; ++k)
            for (int l = 0; l < n; ++l) g += D(q, k, l) * (2.0 * at(i, j, k, l) - at(i, k, j, l));
          EXPECT_NEAR(b.WG[std::size_t(q) * M + std::size_t(i * (i + 1) / 2 + j)], g, 1e-12)
              << (ranges ? "ranges " : "sequential ") << q << " " << i << " " << j;
        }
  }
}

TEST(BrentaxRoutines, ExtrapolationOfAGeometricSequenceIsItsLimit) {
  Dir d;
  InDir here(d.path());
  bx::BSTATE b;
  std::vector<double> area;
  const int n = 2, nocc = 1;
  layout(b, n, nocc, area);
  b.opt.EXTRA = 1;
  b.opt.EXTRA_IT = {5};
  rt::UnitFile u29 = rt::UnitFile::open(29, rt::OpenStatus::Scratch);
  b.u29 = &u29;
  // Element 0 goes as 1 + a 0.5^k + 0.3 0.25^k to its limit 1, which the
  // fourth epsilon gives exactly; element 1 is 0 in the oldest iterate and
  // stays 0.
  std::vector<double> c1(2);
  // ESTRAE is not told the component, so the calls must keep this order: all three components of
  // one iteration before the next.
  for (int it = 1; it <= 5; ++it)
    for (int comp = 0; comp < 3; ++comp) {
      // Two decaying terms need 2*2 + 1 = 5 iterates. For component 0 the fifth is still about
      // 1.0313, far outside the tolerance of 1e-10, so only an extrapolated value passes. Element
      // 1 goes in as 1.5 at that point and must come out as 0.
      c1 = {1.0 + (comp + 1) * std::pow(0.5, it) + 0.3 * std::pow(0.25, it), it == 1 ? 0.0 : 0.3 * it};
      bx::ESTRAE(b, c1, it);
      EXPECT_EQ(b.XMARK, it == 5 ? 2 : 1);
      if (it == 5) {
        EXPECT_NEAR(c1[0], 1.0, 1e-10) << comp;
        EXPECT_EQ(c1[1], 0.0) << comp;
      }
    }
}

TEST(BrentaxRoutines, HyperpolarizabilityOfNoOccupiedOrbitalIsZero) {
  Dir d;
  InDir here(d.path());
  const int n = 2;
  {
    rt::UnitFile f4 = rt::UnitFile::open(4, rt::OpenStatus::Replace);
    frame::INTEGRAL_FILE f({&f4}, n);
    frame::ONE_RECORD one;
    const int32_t lab[3] = {frame::INT_LABEL(1, 1), frame::INT_LABEL(2, 1), frame::INT_LABEL(2, 2)};
    const double val[3] = {1.0, 0.25, 1.0};
    f.write_block(lab, val, 3, one);
    f.write_block(nullptr, nullptr, 0, one);
    f.write_block(nullptr, nullptr, 0, one);
    f4.close(rt::CloseStatus::Keep);
    rt::UnitFile f11 = rt::UnitFile::open(11, rt::OpenStatus::Replace);
    rt::RecordWriter w;
    for (int k = 0; k < 2; ++k) {
      w.clear();
      // Both orbitals are marked VIRTUALE, in keeping with the zero occupied orbitals given to
      // layout.
      w.r8(0.5).chars("VIRTUALE", 8).r8(1.0).r8(-1.0);
      f11.write(w);
    }
    f11.close(rt::CloseStatus::Keep);
    rt::UnitFile f22 = rt::UnitFile::open(22, rt::OpenStatus::Replace);
    for (int c = 0; c < 3; ++c) {
      w.clear();
      w.chars("**ANCORA**", 10).r8(0.0).r8(0.0).r8(0.0).r8(0.0);
      f22.write(w);
      for (int r = 0; r < 2 * n; ++r) {
        w.clear();
        // Two lower triangles per component, with rows of 1, 2, 1 and 2 values. They are nonzero,
        // so a zero result cannot come from zero input.
        for (int k = 0; k <= r % n; ++k) w.r8(0.1 * (r + 1));
        f22.write(w);
      }
    }
    w.clear();
    w.chars("**ULTIMO**", 10);
    f22.write(w);
    f22.close(rt::CloseStatus::Keep);
  }
  bx::BSTATE b;
  std::vector<double> area;
  layout(b, n, 0, area);
  rt::UnitFile f4 = rt::UnitFile::open(4, rt::OpenStatus::Old), f11 = rt::UnitFile::open(11, rt::OpenStatus::Old),
               f22 = rt::UnitFile::open(22, rt::OpenStatus::Old), f26 = rt::UnitFile::open(26, rt::OpenStatus::Scratch);
  b.ints = frame::INTEGRAL_FILE({&f4}, n);
  b.u11 = &f11;
  b.u22 = &f22;
  b.u26 = &f26;
  // Filled with 7 so that work space read before it is set would spoil the zeros.
  std::vector<double> hyper(std::size_t(b.lay.NTT + 3 * n * n + n + 1), 7.0);
  ::testing::internal::CaptureStdout();
  bx::IPERPO(b, hyper);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string zero = "  0.00000000E+00";
  std::string expect = "\n\n TENSORE DI IPERPOLARIZZABILITA' ELETTRICA IN AU\n\n";
  const char* xyz = "XYZ";
  // Nine lines of three elements, the last index running fastest: XXX, XXY, XXZ, then XYX.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) expect += std::string(" ") + xyz[i] + xyz[j] + xyz[k] + " =" + zero;
      expect += "\n";
    }
  EXPECT_EQ(out, expect);
}

}  // namespace
}  // namespace brentax_test
