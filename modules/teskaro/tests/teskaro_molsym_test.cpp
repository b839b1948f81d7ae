// The shared reader of the molecule file's symmetry section (modules/frame)
// on what TESKARO writes: reading and skipping by the counts reach the
// record after the section, and bad counts are refused before they size a
// table, in the reader and in the module programs that use it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "runtime/stop.h"
#include "testsupport/address_space.h"
#include "testsupport/capture_stop.h"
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
  std::string message;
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
      {"irrep count past its labels", i_rec, 0, 30, "NRI = 30 ECCEDE IL RECORD DI"},
      {"irrep count past its dimensions", i_rec, 0, nri + 1, "NRI = " + std::to_string(nri + 1) + " ECCEDE IL RECORD DI"},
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

// The header's counts as fort.3 holds them: NOPS sizes the operation
// tables, NATOM + NPRIM + NBASIS records are skipped to reach the section.
// Each count below is past what the file holds, and none may size anything
// first.  The last case wraps to the true record count in 32 bits.
struct HeaderCase {
  const char* what;
  std::vector<std::pair<std::size_t, int32_t>> words;  // byte offset, value
  std::string message;
};

std::vector<HeaderCase> header_cases(const fr::MOLHEAD& h) {
  const int32_t all = h.NATOM + h.NPRIM + h.NBASIS;
  const std::string eof = "fort.3: read past end of file\n";
  return {
      {"operations", {{4, INT_MAX}}, " MOLSYM: NOPS = 2147483647 ECCEDE IL RECORD DI " + std::to_string(4 * h.NOPS) + " BYTE"},
      {"basis functions", {{12, INT_MAX}}, eof},
      {"centres", {{8, INT_MAX}}, eof},
      {"a skip that wraps in 32 bits", {{8, all + 2}, {12, INT_MAX}, {16, INT_MAX}}, eof},
  };
}

std::vector<std::vector<unsigned char>> with_header(std::vector<std::vector<unsigned char>> recs,
                                                    const HeaderCase& c) {
  for (const auto& [at, v] : c.words) std::memcpy(recs[0].data() + at, &v, 4);
  return recs;
}

TEST(MolsymReader, HeaderCountsPastTheFileAreRefused) {
  Dir d;
  ASSERT_EQ(d.run(kDecks[1]).status, 0);
  const auto good = records(d.file("fort.3"));
  fr::MOLHEAD h;
  {
    rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
    fr::READ_MOLHEAD(u, h);
  }
  for (const HeaderCase& c : header_cases(h)) {
    SCOPED_TRACE(c.what);
    write_records(d.file("fort.3"), with_header(good, c));
    // A std::bad_alloc would leave the lambda and fail the test.
    const auto r = karvo::test::capture_stop([&] {
      rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
      fr::MOLHEAD hh;
      fr::SEEK_MOLSYM(u, hh);
      fr::MOLSYM s;
      fr::READ_MOLSYM(u, hh.NOPS, hh.NBASIS, s);
    });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
  }
  // A count from elsewhere (another record, the caller) is bounded alike.
  write_records(d.file("fort.3"), good);
  for (const auto& [nops, nbasis] : {std::pair{INT_MAX, h.NBASIS}, std::pair{h.NOPS, INT_MAX}}) {
    const auto r = karvo::test::capture_stop([&, nops = nops, nbasis = nbasis] {
      rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
      fr::MOLHEAD hh;
      fr::SEEK_MOLSYM(u, hh);
      fr::MOLSYM s;
      fr::READ_MOLSYM(u, nops, nbasis, s);
    });
    EXPECT_EQ(r.code, 1) << nops << " " << nbasis;
    EXPECT_TRUE(contains(r.out, " MOLSYM: ") && contains(r.out, "ECCEDE IL RECORD DI")) << r.out;
  }
}

// Counts that the records do hold may still need more memory than there is:
// the reader stops naming the file and the counts.  The operation count is
// 60 million and its record, sparse on disk, holds them; the reader runs in
// a child whose address space has 64 MB to spare.
TEST(MolsymReader, TablesThatDoNotFitStopNamingTheCounts) {
#ifdef KARVO_ASAN
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
  Dir d;
  ASSERT_EQ(d.run(kDecks[0]).status, 0);
  auto recs = records(d.file("fort.3"));
  fr::MOLHEAD h;
  {
    rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
    fr::READ_MOLHEAD(u, h);
  }
  const int32_t nops = 60000000;
  std::memcpy(recs[0].data() + 4, &nops, 4);
  const std::size_t s2 = 1 + std::size_t(h.NATOM + h.NPRIM + h.NBASIS) + 1;
  {
    std::FILE* f = std::fopen(d.file("fort.3").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    auto marker = [&](int32_t n) { std::fwrite(&n, 4, 1, f); };
    for (std::size_t k = 0; k < s2; ++k) {
      marker(int32_t(recs[k].size()));
      std::fwrite(recs[k].data(), 1, recs[k].size(), f);
      marker(int32_t(recs[k].size()));
    }
    marker(4 * nops);
    std::fseek(f, 4L * nops, SEEK_CUR);
    marker(4 * nops);
    std::fclose(f);
  }
  const rlim_t room = karvo::test::address_space_now_plus(rlim_t(64) << 20);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(d.file("child.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    const rlimit lim{room, room};
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
    int code = 0;
    try {
      rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
      fr::MOLHEAD hh;
      fr::SEEK_MOLSYM(u, hh);
      fr::MOLSYM sym;
      fr::READ_MOLSYM(u, hh.NOPS, hh.NBASIS, sym);
    } catch (const rt::Stop& st) {
      code = st.code();
    } catch (const std::bad_alloc&) {
      code = 99;
    }
    std::fflush(stdout);
    _exit(code);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 1);
  std::ifstream in(d.file("child.out"));
  std::stringstream out;
  out << in.rdbuf();
  EXPECT_TRUE(contains(out.str(), " MOLSYM: MEMORIA INSUFFICIENTE PER LE TABELLE DI SIMMETRIA, NOPS = 60000000, NBASIS = " +
                                      std::to_string(h.NBASIS) + " (FILE " + d.file("fort.3") + ")\n"))
      << out.str();
}

// The programs that read the section stop on the same counts with the
// reader's message and exit 1, and leave the directory as they found it.
TEST(MolsymReader, ModuleProgramsStopOnHeaderCountsPastTheFile) {
  Dir d;
  ASSERT_EQ(d.run("ACQUA\n\nC2V\nO1 0 0 -0.143225816552\nPOPLE STO-3G\nH1 0 1.638036840407 1.136548822547\n"
                  "POPLE STO-3G\n\n")
                .status,
            0);
  const std::string pormeld =
      "ACQUA\n\nMOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\n"
      "CAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\n\n";
  const std::pair<const char*, std::string> programs[] = {
      {"DOLVASK", "ACQUA\n\n5\n"}, {"PORMELD", pormeld}, {"QUILMER", "ACQUA\nCONVERGENZA 1.0E-8\n\n\n"}};
  for (const auto& [program, deck] : programs) ASSERT_EQ(d.run_program(program, deck).status, 0) << program;
  const auto good = records(d.file("fort.3"));
  fr::MOLHEAD h;
  {
    rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
    fr::READ_MOLHEAD(u, h);
  }
  for (const HeaderCase& c : header_cases(h)) {
    write_records(d.file("fort.3"), with_header(good, c));
    const std::map<std::string, std::string> before = d.files();
    for (const auto& [program, deck] : programs) {
      SCOPED_TRACE(std::string(c.what) + ", " + program);
      const RunResult r = d.run_program(program, deck);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(contains(r.out, c.message)) << r.out;
      EXPECT_EQ(d.files(), before) << "no file written or changed";
    }
  }
}

}  // namespace
