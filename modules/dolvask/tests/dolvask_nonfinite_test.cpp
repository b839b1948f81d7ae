// A number that is not finite stops the SCF at the iteration that made it,
// before that iteration's save or its iteration-limit write.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>

#include "modules/dolvask/dolvask.h"
#include "modules/dolvask/tests/dolvask_test_util.h"

namespace dolvask_test {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The payloads of a unit file's records.
std::vector<std::string> records(const std::string& path) {
  rt::UnitFile f = rt::UnitFile::open(3, path, rt::OpenStatus::Old);
  std::vector<std::string> v;
  rt::RecordReader r;
  while (f.try_read(r)) v.push_back(r.chars(r.remaining()));
  return v;
}

// The file rewritten with the 8 bytes at `offset` of record k set to x.
void put_r8(const std::string& path, std::size_t k, std::size_t offset, double x) {
  std::vector<std::string> recs = records(path);
  ASSERT_LT(k, recs.size());
  ASSERT_LE(offset + 8, recs[k].size());
  std::memcpy(recs[k].data() + offset, &x, 8);
  rt::UnitFile f = rt::UnitFile::open(3, path, rt::OpenStatus::Replace);
  for (const std::string& s : recs)
    f.write(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size()));
  f.close();
}

// The nuclear repulsion of the header record (after the group name and four
// counts) made NaN: the first iteration's energy is NaN although the
// orbitals are not.  Neither the SICURA save nor the iteration-limit write
// of that iteration reaches fort.11, and the run does not go on to
// "converge" on the density.
TEST(DolvaskNonFinite, NanNuclearRepulsionStopsAtTheFirstIteration) {
  for (const char* options : {"CONVERGENZA 1E-6", "SICURA", "ITMAX 1", "DIIS SICURA"}) {
    SCOPED_TRACE(options);
    Dir d;
    setup(d, h2o(), c2v_water());
    put_r8(d.file("fort.3"), 0, 4 + 4 * 4, kNaN);
    const std::map<std::string, std::string> before = d.files();
    const RunResult r = d.run("TITOLO\n" + std::string(options) + "\n\n5\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, "\n ENERGIA NON FINITA ALL'ITERAZIONE  1\n" + kLatin)) << r.out;
    EXPECT_TRUE(iteration_energies(r.out).empty()) << r.out;
    EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE"));
    // No fort.11, and fort.3 without the orbital-count record.
    EXPECT_EQ(d.files(), before);
  }
}

// A NaN in the density rows of the file a RESTART starts from: the stop
// comes at the first iteration and fort.11 is left as it was.
TEST(DolvaskNonFinite, RestartFromANanDensityLeavesTheMoFile) {
  Dir d;
  setup(d, h2o(), c2v_water());
  const RunResult first = d.run("TITOLO\nCONVERGENZA 1E-9 EOSCISTOP 1000 ITMAX 200\n\n5\n");
  ASSERT_EQ(first.status, 0) << first.out;
  // Record 7 is the first density row, after the seven orbitals.
  put_r8(d.file("fort.11"), 7, 0, kNaN);
  const std::map<std::string, std::string> before = d.files();
  for (const char* options : {"RESTART SICURA", "RESTART ITMAX 1", "RESTART DIIS SICURA"}) {
    SCOPED_TRACE(options);
    const RunResult r = d.run("TITOLO\n" + std::string(options) + "\n\n5\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.out, "\n ENERGIA NON FINITA ALL'ITERAZIONE  1\n" + kLatin)) << r.out;
    EXPECT_EQ(d.files(), before);
  }
}

// fmax drops a NaN: the density change must keep it, or a NaN density
// would pass for a converged one.
TEST(DolvaskNonFinite, DensityChangeKeepsANaN) {
  using namespace karvo::dolvask;
  RESET_STATE();
  ST.CNT.NBASIS = ST.CNT.NMO = 2;
  std::vector<double> dfa(6, 0.0), coef{kNaN, 0.0, 0.0, 1.0}, occ{1.0, 1.0};
  ST.R.DF = dfa.data();
  ST.R.COEF = coef.data();
  ST.R.OCC = occ.data();
  // Only DENS(0, 0) and DENS(1, 0) are NaN; DENS(1, 1), formed last, is 1.
  EXPECT_EQ(DENSCF(), 1.0);
  EXPECT_TRUE(std::isnan(ST.IT.DELTA));
  EXPECT_EQ(df_array().DENS(1, 1), 1.0);
  RESET_STATE();
}

}  // namespace
}  // namespace dolvask_test
