// The one-electron label walk on small image tables whose labels are worked
// out by hand, its records of 4096, and the check of an integral file's
// one-electron blocks against the walk of a molecule file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modules/frame/onelabels.h"
#include "runtime/unitfile.h"
#include "testsupport/capture_stop.h"

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

// A symmetry section with only the image table: images[g][f] = BFMAP(f+1, g+1).
fr::MOLSYM section(const std::vector<std::vector<int32_t>>& images) {
  fr::MOLSYM s;
  s.NOPS = int(images.size());
  s.NBASIS = int(images[0].size());
  for (const auto& col : images) s.BFMAP_.insert(s.BFMAP_.end(), col.begin(), col.end());
  return s;
}

fr::MOLSYM c1(int n) {
  std::vector<int32_t> e;
  for (int f = 1; f <= n; ++f) e.push_back(f);
  return section({e});
}

struct Walked {
  std::vector<int32_t> labels;
  std::vector<std::pair<int, int>> records;  // NUM, last
  fr::ONE_COUNTS counts;
};

Walked walk(const fr::MOLSYM& s) {
  Walked w;
  auto rec = std::make_unique<fr::ONE_RECORD>();
  w.counts = fr::ONE_LABEL_WALK(fr::BFMAP_OF(s), *rec, [&](int last) {
    w.records.push_back({rec->NUM, last});
    w.labels.insert(w.labels.end(), rec->LAB.begin(), rec->LAB.begin() + rec->NUM);
  });
  return w;
}

TEST(OneLabelWalk, LabelsOfSmallGroups) {
  using fr::INT_LABEL;
  struct Case {
    const char* what;
    fr::MOLSYM s;
    std::vector<int32_t> labels;
    int64_t unique;
  };
  const Case cases[] = {
      {"C1: every pair, code 0", c1(3),
       {INT_LABEL(1, 1), INT_LABEL(2, 1), INT_LABEL(2, 2), INT_LABEL(3, 1), INT_LABEL(3, 2), INT_LABEL(3, 3)}, 6},
      // Two hydrogen s functions that the second operation swaps: (2,2)
      // follows (1,1) with code 1; (2,1) goes onto itself and stays.
      {"equivalent s functions", section({{1, 2}, {2, 1}}),
       {INT_LABEL(1, 1), INT_LABEL(2, 2, 1), INT_LABEL(2, 1)}, 2},
      // s and pz on a centre of the mirror z -> -z: the pair (pz, s) goes
      // onto minus itself and is zero.
      {"pair zero by symmetry", section({{1, 2}, {1, -2}}), {INT_LABEL(1, 1), INT_LABEL(2, 2)}, 2},
      // s and px on two centres A, B that a C2 about z swaps (x -> -x):
      // functions s_A, px_A, s_B, px_B.  (px_B, s_B) follows (px_A, s_A)
      // with code 2; (s_B, s_A) and (px_B, px_A) go onto themselves.
      {"opposite sign", section({{1, 2, 3, 4}, {3, -4, 1, -2}}),
       {INT_LABEL(1, 1), INT_LABEL(3, 3, 1), INT_LABEL(2, 1), INT_LABEL(4, 3, 2), INT_LABEL(2, 2), INT_LABEL(4, 4, 1),
        INT_LABEL(3, 1), INT_LABEL(3, 2), INT_LABEL(4, 1, 2), INT_LABEL(4, 2)},
       6},
      // A combination image (0) says nothing about its pairs.
      {"combination passed over", section({{1, 2}, {0, -2}}), {INT_LABEL(1, 1), INT_LABEL(2, 1), INT_LABEL(2, 2)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked w = walk(c.s);
    EXPECT_EQ(w.labels, c.labels);
    EXPECT_EQ(w.counts.unique, c.unique);
    EXPECT_EQ(w.counts.total, int64_t(c.labels.size()));
    ASSERT_EQ(w.records.size(), 1u);
    EXPECT_EQ(w.records[0], std::make_pair(int(c.labels.size()), 1));
  }
}

// Records of 4096 with last = 0, the rest in the last; a block that fills
// its record exactly ends there, and no basis gives one empty record.
TEST(OneLabelWalk, RecordsOf4096) {
  // 90 s functions and one that the mirror negates: 4095 + 1 labels.
  std::vector<int32_t> e, mirror;
  for (int f = 1; f <= 91; ++f) {
    e.push_back(f);
    mirror.push_back(f <= 90 ? f : -f);
  }
  struct Case {
    const char* what;
    fr::MOLSYM s;
    std::vector<std::pair<int, int>> records;
  };
  const Case cases[] = {{"no basis", c1(0), {{0, 1}}},
                        {"90 functions", c1(90), {{4095, 1}}},
                        {"one record exactly", section({e, mirror}), {{4096, 1}}},
                        {"100 functions", c1(100), {{4096, 0}, {954, 1}}},
                        {"128 functions", c1(128), {{4096, 0}, {4096, 0}, {64, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked w = walk(c.s);
    EXPECT_EQ(w.records, c.records);
    EXPECT_EQ(w.counts.total, int64_t(w.labels.size()));
  }
}

class OneBlocksCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "onelabels.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // fort.4 with three blocks of the given labels (values all 0.5), or with
  // only the first `blocks` of them.
  void write(const std::vector<int32_t>& lab, int blocks = 3) const {
    rt::UnitFile u = rt::UnitFile::open(4, (dir_ / "fort.4").string(), rt::OpenStatus::Replace);
    fr::INTEGRAL_FILE f({&u}, 8192);
    auto buf = std::make_unique<fr::ONE_RECORD>();
    const std::vector<double> val(lab.size(), 0.5);
    for (int b = 0; b < blocks; ++b) f.write_block(lab.data(), val.data(), lab.size(), *buf);
  }

  karvo::test::StopOutcome check(const fr::MOLSYM& s) const {
    rt::UnitFile u4 = rt::UnitFile::open(4, (dir_ / "fort.4").string(), rt::OpenStatus::Old);
    rt::UnitFile u3 = rt::UnitFile::open(3, (dir_ / "fort.3").string(), rt::OpenStatus::Unknown);
    fr::INTEGRAL_FILE f({&u4}, s.NBASIS);
    return karvo::test::capture_stop(
        [&] {
          fr::CHECK_ONE_BLOCKS(f, s, u3);
          // Left at the start: the overlap block reads back.
          auto rec = std::make_unique<fr::ONE_RECORD>();
          f.read_one(*rec);
          EXPECT_EQ(rec->NUM, walk(s).records.front().first);
        },
        0);
  }

  std::string refusal(const char* block) const {
    return "\n INTFILE: IL BLOCCO MONOELETTRONICO DI " + std::string(block) + " DI " + (dir_ / "fort.4").string() +
           " NON CORRISPONDE A BASE E GRUPPO DI " + (dir_ / "fort.3").string() +
           "\n\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
  }

  fs::path dir_;
};

TEST_F(OneBlocksCheck, TheWalksOwnLabelsPass) {
  for (const fr::MOLSYM& s : {c1(3), section({{1, 2, 3, 4}, {3, -4, 1, -2}}), c1(100)}) {
    write(walk(s).labels);
    const auto r = check(s);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(OneBlocksCheck, ABlockOfAnotherRunIsRefused) {
  const fr::MOLSYM swap = section({{1, 2, 3, 4}, {3, -4, 1, -2}});
  const std::vector<int32_t> own = walk(swap).labels;
  struct Case {
    const char* what;
    std::vector<int32_t> labels;
    int blocks;
    const char* block;
  };
  std::vector<int32_t> code_changed = own;
  code_changed[1] = fr::INT_LABEL(3, 3, 2);
  std::vector<int32_t> longer = own;
  longer.push_back(fr::INT_LABEL(4, 3));
  const Case cases[] = {
      {"the same basis in C1", walk(c1(4)).labels, 3, "OVERLAP"},
      {"a larger basis", walk(c1(5)).labels, 3, "OVERLAP"},
      {"a smaller basis", walk(c1(3)).labels, 3, "OVERLAP"},
      {"another code", code_changed, 3, "OVERLAP"},
      {"one label more", longer, 3, "OVERLAP"},
      {"a file that ends after the overlap", own, 1, "ENERGIA CINETICA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.labels, c.blocks);
    const auto r = check(swap);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, refusal(c.block));
  }
  // A record boundary in the wrong place: the same 5050 labels of C1 in
  // records of 4000 and 1050.
  const std::vector<int32_t> all = walk(c1(100)).labels;
  {
    rt::UnitFile u = rt::UnitFile::open(4, (dir_ / "fort.4").string(), rt::OpenStatus::Replace);
    fr::INTEGRAL_FILE f({&u}, 100);
    auto buf = std::make_unique<fr::ONE_RECORD>();
    for (int b = 0; b < 3; ++b)
      for (std::size_t at : {std::size_t(0), std::size_t(4000)}) {
        buf->NUM = int32_t(at == 0 ? 4000 : all.size() - 4000);
        buf->LAST = at == 0 ? 0 : 1;
        for (int k = 0; k < buf->NUM; ++k) buf->LAB[std::size_t(k)] = all[at + std::size_t(k)];
        f.write_one(*buf);
      }
  }
  const auto r = check(c1(100));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, refusal("OVERLAP"));
}

}  // namespace
