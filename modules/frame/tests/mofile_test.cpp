// The transformed integral file and the orbital-selection record: every
// integral gets exactly one type and one orientation, the writer cuts
// records where they must end, and the readers refuse what does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/frame/mofile.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"
#include "testsupport/capture_stop.h"

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

// The integral as a set: each pair ordered, the larger pair first; a
// virtual index is coded apart from the occupied ones.
std::array<int, 4> key(int p, int q, int r, int s) {
  auto e = [](int a) { return a < 0 ? 1000 - a : a; };
  std::pair<int, int> a{std::max(e(p), e(q)), std::min(e(p), e(q))}, b{std::max(e(r), e(s)), std::min(e(r), e(s))};
  if (a < b) std::swap(a, b);
  return {a.first, a.second, b.first, b.second};
}

TEST(MoTypes, EveryIntegralHasOneTypeAndOneOrientation) {
  // Indices 1..4 of either kind: every pattern of coincidences and order.
  std::map<std::array<int, 4>, fr::MO_CANON> seen;
  std::map<int, int> count;
  const int perm[8][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {0, 1, 3, 2}, {1, 0, 3, 2},
                          {2, 3, 0, 1}, {3, 2, 0, 1}, {2, 3, 1, 0}, {3, 2, 1, 0}};
  for (int v = 0; v < 8 * 8 * 8 * 8; ++v) {
    int x[4];
    for (int k = 0; k < 4; ++k) {
      const int d = (v >> (3 * k)) & 7;
      x[k] = d < 4 ? d + 1 : -(d - 3);
    }
    const fr::MO_CANON c = fr::MO_CLASSIFY(x[0], x[1], x[2], x[3]);
    ASSERT_GE(c.T, 1) << x[0] << " " << x[1] << " " << x[2] << " " << x[3];
    const char* kinds = fr::MO_KINDS(c.T);
    const int sp = kinds[0] == 'V' ? -c.P : c.P, sq = kinds[1] == 'V' ? -c.Q : c.Q;
    const int sr = kinds[2] == 'V' ? -c.R : c.R, ss = kinds[3] == 'V' ? -c.S : c.S;
    ASSERT_TRUE(fr::MO_FITS(c.T, sp, sq, sr, ss));
    // It is one of the integral's own orientations, and no smaller type
    // fits any of them.
    ASSERT_EQ(key(sp, sq, sr, ss), key(x[0], x[1], x[2], x[3]));
    for (int t = 1; t < c.T; ++t)
      for (const auto& p : perm) ASSERT_FALSE(fr::MO_FITS(t, x[p[0]], x[p[1]], x[p[2]], x[p[3]])) << t;
    // Every orientation of it gives the same.
    for (const auto& p : perm) {
      const fr::MO_CANON d = fr::MO_CLASSIFY(x[p[0]], x[p[1]], x[p[2]], x[p[3]]);
      ASSERT_TRUE(d.T == c.T && d.P == c.P && d.Q == c.Q && d.R == c.R && d.S == c.S);
    }
    const auto k = key(x[0], x[1], x[2], x[3]);
    if (seen.emplace(k, c).second) ++count[c.T];
  }
  // Every type is met: rows 19 and 25 by their second alternative.
  for (int t = 1; t <= fr::MO_NTYPES; ++t) EXPECT_GT(count[t], 0) << t;
}

TEST(MoTypes, ExcitationClasses) {
  // a = 2, b = 1 virtual (negative), i = 2, j = 1 occupied.
  struct Case {
    int p, q, r, s, T;
  } cases[] = {
      {-2, 2, -2, 2, 14},  // (ai|ai)
      {2, -2, 2, -2, 14},  // (ia|ia)
      {-2, 2, -1, 1, 52},  // (ai|bj) a > b, i > j
      {-2, 1, -1, 2, 53},  // a > b, i < j
      {-1, 2, -2, 1, 53},  // (bi|aj) = (aj|bi)
      {1, 1, -2, -2, 13},  // (ii|aa)
      {-2, -1, 1, 1, 31},  // (ab|ii)
      {2, 1, -1, -1, 37},  // (ij|aa)
      {-1, -2, 1, 2, 51},  // (ba|ji)
      {-2, 1, -1, 1, 32},  // (ai|bi)
      {-2, 1, -2, 2, 38},  // (ai|aj) with the larger occupied second
      {3, 3, 2, 1, 15},    // P = Q, P > R > S
      {3, 2, 1, 1, 19},    // R = S, P > Q > R: only row 19
  };
  for (const Case& c : cases) EXPECT_EQ(fr::MO_CLASSIFY(c.p, c.q, c.r, c.s).T, c.T) << c.p << c.q << c.r << c.s;
}

class MoRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "mofile.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* n) const { return (dir_ / n).string(); }
  fs::path dir_;
};

TEST_F(MoRecords, RecordsEndWhereTheBlocksEnd) {
  // Blocks of 4096, 4097 and 0 integrals: one record, two, and one empty.
  {
    rt::UnitFile u = rt::UnitFile::open(24, path("fort.24"), rt::OpenStatus::Replace);
    fr::MO_WRITER w({&u});
    const fr::MO_CANON c = fr::MO_CLASSIFY(-1, 1, -1, 1);
    for (int n : {4096, 4097, 0}) {
      for (int k = 0; k < n; ++k) w.put(fr::MO_WORD1(c.P, c.Q, c.R), fr::MO_WORD2(c.S, c.T), 0.5 + k);
      w.end_block(n == 0);
    }
    EXPECT_EQ(w.records(), 4);
    EXPECT_EQ(w.written(), 8193);
    u.close();
  }
  rt::UnitFile u = rt::UnitFile::open(24, path("fort.24"), rt::OpenStatus::Old);
  fr::MO_READER rd(u, 1, 1);
  fr::MO_RECORD rec;
  std::vector<std::pair<int, int>> shape;
  while (rd.next(rec)) shape.emplace_back(rec.N, rec.LAST);
  EXPECT_EQ(shape, (std::vector<std::pair<int, int>>{{4096, 0}, {4096, 0}, {1, 0}, {0, 1}}));
  int64_t n = rd.for_each(rec, [&](int P, int Q, int R, int S, int T, double) {
    EXPECT_EQ(T, 14);
    EXPECT_EQ(P + Q + R + S, 4);
  });
  EXPECT_EQ(n, 8193);
}

TEST_F(MoRecords, ReaderRefusesEntriesThatDoNotFit) {
  struct Case {
    const char* what;
    int32_t n, last, w1, w2;
    double v;
    std::size_t cut;  // bytes taken off the record
    const char* msg;
  } cases[] = {
      {"type 0", 1, 1, fr::MO_WORD1(1, 1, 1), fr::MO_WORD2(1, 0), 1.0, 0, "TIPO 0"},
      {"type 54", 1, 1, fr::MO_WORD1(1, 1, 1), fr::MO_WORD2(1, 54), 1.0, 0, "TIPO 54"},
      {"virtual above the count", 1, 1, fr::MO_WORD1(3, 1, 3), fr::MO_WORD2(1, 14), 1.0, 0, "INDICE 3"},
      {"occupied 0", 1, 1, fr::MO_WORD1(1, 0, 1), fr::MO_WORD2(0, 14), 1.0, 0, "INDICE 0"},
      {"wrong orientation", 1, 1, fr::MO_WORD1(1, 2, 2), fr::MO_WORD2(1, 52), 1.0, 0, "ORDINE DEL TIPO 52"},
      {"NaN", 1, 1, fr::MO_WORD1(1, 1, 1), fr::MO_WORD2(1, 14), std::nan(""), 0, "NON FINITO"},
      {"count above 4096", 4097, 1, 0, 0, 0.0, 0, "0..4096"},
      {"last 2", 0, 2, 0, 0, 0.0, 0, "INDICATORE"},
      {"short record", 1, 1, fr::MO_WORD1(1, 1, 1), fr::MO_WORD2(1, 14), 1.0, 4, "LUNGHEZZA"},
  };
  for (const Case& c : cases) {
    {
      rt::UnitFile u = rt::UnitFile::open(24, path("fort.24"), rt::OpenStatus::Replace);
      rt::RecordWriter w;
      w.i4(c.n).i4(c.last);
      if (c.n == 1) w.i4(c.w1).i4(c.w2).r8(c.v);
      std::vector<unsigned char> b = w.bytes();
      b.resize(b.size() - c.cut);
      u.write(b);
      u.close();
    }
    rt::UnitFile u = rt::UnitFile::open(24, path("fort.24"), rt::OpenStatus::Old);
    fr::MO_READER rd(u, 2, 2);
    fr::MO_RECORD rec;
    const auto r = karvo::test::capture_stop([&] { rd.next(rec); });
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.out.find(c.msg), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("fort.24"), std::string::npos) << c.what;
  }
}

TEST_F(MoRecords, SelectionRecordRoundTripAndChecks) {
  auto write = [&](const std::vector<int32_t>& items) {
    rt::UnitFile u = rt::UnitFile::open(3, path("fort.3"), rt::OpenStatus::Replace);
    rt::RecordWriter w;
    w.i4(std::span<const int32_t>(items));
    u.write(w);
    u.close();
  };
  auto read = [&](int nmo, int nocc, fr::SELECTION& s) {
    rt::UnitFile u = rt::UnitFile::open(3, path("fort.3"), rt::OpenStatus::Old);
    return fr::READ_SELECTION(u, nmo, nocc, s);
  };
  {
    rt::UnitFile u = rt::UnitFile::open(3, path("fort.3"), rt::OpenStatus::Replace);
    fr::WRITE_SELECTION(u, fr::SELECTION{3, 1, {1, 0, 0, 1, 0}});
    u.close();
  }
  fr::SELECTION s;
  ASSERT_EQ(read(5, 2, s), fr::SelectionState::Present);
  EXPECT_EQ(s.NACT, 3);
  EXPECT_EQ(s.NACTOCC, 1);
  EXPECT_EQ(s.MARK, (std::vector<int32_t>{1, 0, 0, 1, 0}));
  std::vector<int> num;
  EXPECT_TRUE(fr::ACTIVE_NUMBERS(s, {true, true, false, false, false}, num));
  EXPECT_EQ(num, (std::vector<int>{0, 1, -1, 0, -2}));
  // Another shape, or nothing, is absent; a record of the shape that does
  // not fit fort.3 stops naming it.
  write({3, 1, 0, 0});
  EXPECT_EQ(read(5, 2, s), fr::SelectionState::Absent);
  fs::resize_file(path("fort.3"), 0);
  EXPECT_EQ(read(5, 2, s), fr::SelectionState::Absent);
  const std::vector<std::vector<int32_t>> bad{
      {6, 1, 0, 0, 0, 0, 0},  // more active than orbitals
      {3, 3, 1, 0, 0, 1, 0},  // more active occupied than occupied
      {3, 1, 2, 0, 0, 1, 0},  // a mark of 2
      {2, 1, 1, 0, 0, 1, 0},  // three 0 marks for two active orbitals
  };
  for (std::size_t k = 0; k < bad.size(); ++k) {
    write(bad[k]);
    const auto r = karvo::test::capture_stop([&] { read(5, 2, s); }, 0);
    EXPECT_EQ(r.code, 1) << k;
    EXPECT_NE(r.out.find("fort.3"), std::string::npos) << r.out;
  }
}

}  // namespace
