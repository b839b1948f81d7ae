// Counts of the molecule file that size the loader's tables are held to the
// files that carry their items: a header asking for more than the file can
// hold stops with a message naming the counts, exit 1, before any table is
// sized.  Each case runs in a child whose address space leaves no room for
// the tables the counts ask for, so an allocation made before the check
// cannot pass unnoticed (and cannot take the machine's memory).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/data/tests/load_helpers.h"
#include "testsupport/address_space.h"

namespace karvo::data {
namespace {

using fixtures::Molecule;
using testing_support::LoaderTest;

struct ChildRun {
  int code = -1;  // the stop code; 99 for an allocation that threw, -1 a normal return
  std::string out;
};

// carica in a child limited to what the test process uses now and 64 MB.
ChildRun load_limited(bool use_dm) {
  const rlim_t room = karvo::test::address_space_now_plus(rlim_t(64) << 20);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("child.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    const rlimit lim{room, room};
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
    VESPILO.switches.USE_DM = use_dm;
    int code = 255;
    try {
      carica();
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
  ChildRun r;
  if (WIFEXITED(st)) r.code = WEXITSTATUS(st) == 255 ? -1 : WEXITSTATUS(st);
  std::ifstream in("child.out");
  std::stringstream s;
  s << in.rdbuf();
  r.out = s.str();
  return r;
}

TEST_F(LoaderTest, MoCountsPastTheMoFileStopBeforeTheTablesAreSized) {
#ifdef KARVO_ASAN
  GTEST_SKIP() << "an address-space limit does not work with the sanitizer's shadow memory";
#endif
  struct Case {
    bool unr, use_dm;
    int nmotot;  // in fort.3; fort.11 keeps the sample's records
    bool loads;
  };
  // INT_MAX orbitals of four coefficients: 64 GB of C0.  Without the density
  // rows, the MO route's fort.11 is its orbital records alone: their number
  // loads, one more is refused.
  const Case cases[] = {{false, false, INT_MAX, false}, {true, false, INT_MAX, false},
                        {false, true, INT_MAX, false},  {true, true, INT_MAX, false},
                        {false, false, 5, false},       {true, false, 4, false},
                        {false, false, 4, true},        {true, false, 3, true}};
  for (const Case& c : cases) {
    dir_.clear();
    Molecule m = c.unr ? fixtures::sample_unrestricted() : fixtures::sample_closed_shell();
    m.nmotot = c.nmotot;
    if (!c.use_dm) m.d0 = m.d0b = {};
    fixtures::write_fort3(m);
    fixtures::write_fort11(m);
    const ChildRun r = load_limited(c.use_dm);
    const std::string at = std::to_string(c.nmotot) + (c.unr ? " UNR" : " RCS") + (c.use_dm ? " DM\n" : " MO\n");
    if (c.loads) {
      EXPECT_EQ(r.code, -1) << at << r.out;
      continue;
    }
    const std::string want = " I/O error: unit 11, file fort.11: NMOTOT = " + std::to_string(c.nmotot) +
                             " and NBASIS = 4 of fort.3 need more than the ";
    EXPECT_EQ(r.code, 1) << at << r.out;
    EXPECT_NE(r.out.find(want), std::string::npos) << at << r.out;
    EXPECT_EQ(r.out.find("AlmmCoBS"), std::string::npos) << at << r.out;
  }
}

TEST_F(LoaderTest, BondCriticalPointCountPastTheFileStopsBeforeTheTablesAreSized) {
#ifdef KARVO_ASAN
  GTEST_SKIP() << "an address-space limit does not work with the sanitizer's shadow memory";
#endif
  // INT_MAX points ask for 68 GB of names; two records follow.  A count the
  // file could hold but does not have stops on the missing record.
  struct Case {
    int nbcp;
    std::string message;
  };
  const Case cases[] = {
      {INT_MAX, " # BASE: fort.3 cannot hold the bond critical points: NBCP, records at most  " +
                    std::to_string(INT_MAX)},
      {3, " I/O error: unit 3, file fort.3: read past end of file"}};
  for (const Case& c : cases) {
    dir_.clear();
    Molecule m = fixtures::sample_unrestricted();
    m.bcp_count = c.nbcp;
    fixtures::write_fort3(m);
    fixtures::write_fort11(m);
    const ChildRun r = load_limited(false);
    EXPECT_EQ(r.code, 1) << c.nbcp << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("error allocating"), std::string::npos) << r.out;
  }
}

TEST_F(LoaderTest, TablesTheFilesHoldButMemoryDoesNotStopNamingTheCounts) {
#ifdef KARVO_ASAN
  GTEST_SKIP() << "an address-space limit does not work with the sanitizer's shadow memory";
#endif
  // 4000 centres are 180 KB of fort.3, and their distance tables 128 MB
  // each: more than the child's 64 MB of room.
  Molecule m = fixtures::sample_closed_shell();
  while (m.natom() < 4000) m.centres.push_back({"H9", 1.0 * m.natom(), 0.0, 0.0, 1.0});
  m.d0 = {};
  fixtures::write_fort3(m);
  fixtures::write_fort11(m);
  const ChildRun r = load_limited(false);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(r.out.rfind("# AlmmCoBS: error allocating nomi+real+int:\n", 0), 0u) << r.out;
  // DIST and ASA_BS fail, the tables of one entry per atom do not.
  EXPECT_NE(r.out.find("  6  1 -"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  9  1 -"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  7  0 -"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" # AlmmCoBS: counts of fort.3 NATOM, NBASIS, NPRIM, NMOTOT:        4000           4"
                       "           6           4\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace karvo::data
