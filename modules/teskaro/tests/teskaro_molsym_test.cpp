// The shared reader of the molecule file's symmetry section (modules/frame)
// on what TESKARO writes: reading and skipping by the counts reach the
// record after the section, and bad counts are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/stop.h"
#include "teskaro_test_util.h"

using namespace teskaro_test;

namespace {

const char* const kDecks[] = {
    // no combination images
    "PROVA\nNOINT\n\nC1\nH1 0 0 0\nS 1\n1\nP 1\n0.5\n\n",
    // combinations under C3, a list shared by several images
    "PROVA\nNOINT\n\nC3V\nN1 0 0 0.2\nP 1\n0.8\nD 1\n0.7\nH1 1.77 0 -0.5\nP 1\n0.6\n\n",
    // a complex group: E written as one block
    "PROVA\nNOINT\n\nC3\nC1 0 0 0\nP 1\n0.7\nH1 1.5 0.3 0.4\nS 1\n0.5\n\n",
};

// All records of a unit file, as raw payloads.
std::vector<std::vector<unsigned char>> records(const std::string& path) {
  rt::UnitFile u = rt::UnitFile::open(3, path, rt::OpenStatus::Old);
  std::vector<std::vector<unsigned char>> all;
  rt::RecordReader r;
  while (u.try_read(r)) {
    const std::string s = r.chars(r.size());
    all.emplace_back(s.begin(), s.end());
  }
  return all;
}

void write_records(const std::string& path, const std::vector<std::vector<unsigned char>>& recs) {
  rt::UnitFile u = rt::UnitFile::open(3, path, rt::OpenStatus::Replace);
  for (const auto& p : recs) u.write(std::span<const unsigned char>(p));
}

class MolsymReader : public ::testing::TestWithParam<const char*> {};

TEST_P(MolsymReader, ReadAndSkipReachTheRecordAfterTheSection) {
  Dir d;
  ASSERT_EQ(d.run(GetParam()).status, 0);
  // A later module's record after the section.
  auto recs = records(d.file("fort.3"));
  rt::RecordWriter marker;
  marker.i4(4242).i4(17);
  recs.push_back(marker.bytes());
  write_records(d.file("fort.3"), recs);

  rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
  fr::MOLHEAD h;
  fr::SEEK_MOLSYM(u, h);
  fr::SKIP_MOLSYM(u, h.NBASIS);
  rt::RecordReader r = u.read();
  EXPECT_EQ(r.i4(), 4242);
  EXPECT_FALSE(u.try_read(r));

  fr::SEEK_MOLSYM(u, h);
  fr::MOLSYM s;
  fr::READ_MOLSYM(u, h.NOPS, h.NBASIS, s);
  r = u.read();
  EXPECT_EQ(r.i4(), 4242);
  // The counts that a reader relies on hold together.
  int zeros = 0;
  for (int g = 1; g <= s.NOPS; ++g)
    for (int f = 1; f <= s.NBASIS; ++f) zeros += s.BFMAP(f, g) == 0;
  EXPECT_EQ(zeros, s.NCOMB);
  int blocks = 0;
  for (int dim : s.IRDIM) blocks += dim;
  EXPECT_EQ(s.NBLOCK, blocks);
}

INSTANTIATE_TEST_SUITE_P(Teskaro, MolsymReader, ::testing::ValuesIn(kDecks));

TEST(MolsymReader, TheComplexGroupHasOneBlockPerEPair) {
  Dir d;
  ASSERT_EQ(d.run(kDecks[2]).status, 0);
  Fort3 m;
  m.load(d.file("fort.3"));
  EXPECT_EQ(m.sym.IRDIM, std::vector<int32_t>({1, 1}));
  EXPECT_EQ(m.sym.NBLOCK, 2);
  EXPECT_GT(m.sym.NCOMB, 0);
}

// Each corruption is one count or index that no longer fits.
struct Corruption {
  const char* what;
  int record_from_end;  // 0: the last record
  std::size_t byte;
  int32_t value;
  const char* message;
};

TEST(MolsymReader, BadCountsAreRefused) {
  Dir d;
  ASSERT_EQ(d.run(kDecks[1]).status, 0);
  const auto good = records(d.file("fort.3"));
  Fort3 m;
  m.load(d.file("fort.3"));
  const int nri = m.sym.NRI, nb = m.head.NBASIS;
  // From the end: K, O1..O_NBASIS, T1..T_NRI, D, I.
  const int k_rec = 0, i_rec = 1 + nb + nri + 1;
  const Corruption cases[] = {
      {"block sizes not adding up", k_rec, 4, 0, "SOMMA DEI BLOCCHI DIVERSA DA NBASIS"},
      {"block count", k_rec, 0, 7, "NO. DI BLOCCHI DIVERSO"},
      {"irrep count", i_rec, 0, 40, "NO. DI RAPPRESENTAZIONI IRRIDUCIBILI NON VALIDO"},
  };
  for (const Corruption& c : cases) {
    auto recs = good;
    auto& p = recs[recs.size() - 1 - std::size_t(c.record_from_end)];
    std::memcpy(p.data() + c.byte, &c.value, 4);
    write_records(d.file("fort.3"), recs);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int code = -1;
    try {
      Fort3 bad;
      bad.load(d.file("fort.3"));
    } catch (const rt::Stop& s) {
      code = s.code();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_TRUE(contains(out, std::string(" MOLSYM: ") + c.message)) << c.what << "\n" << out;
    EXPECT_TRUE(contains(out, kLatin)) << c.what;
  }
  // An image code beyond the basis and a combination count that disagrees
  // with the zeros of the image records.
  const int b_first = 1 + m.head.NATOM + m.head.NPRIM + nb + 6;
  {
    auto recs = good;
    int32_t v = nb + 1;
    std::memcpy(recs[std::size_t(b_first)].data(), &v, 4);
    write_records(d.file("fort.3"), recs);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_THROW(Fort3().load(d.file("fort.3")), rt::Stop);
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "IMMAGINE DI FUNZIONE FUORI INTERVALLO"));
  }
  {
    auto recs = good;
    int32_t v = m.sym.NCOMB + 1;
    std::memcpy(recs[std::size_t(b_first + nb)].data(), &v, 4);
    write_records(d.file("fort.3"), recs);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_THROW(Fort3().load(d.file("fort.3")), rt::Stop);
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "NO. DI COMBINAZIONI DIVERSO"));
  }
}

}  // namespace
