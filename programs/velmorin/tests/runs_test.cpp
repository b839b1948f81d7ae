// Runs of the built program: the thread count changes nothing, and a run
// that stops on a mistake leaves the directory as it found it.
#include "programs/velmorin/tests/velmorin_fixture.h"
#include "testsupport/chain_decks.h"

namespace velmorin_test {
namespace {

using karvo::test::ScratchDir;

// Copies the fort.* files of the shared H2 directory into d, leaving out fort.4. The first call of
// H2Files::get() runs the whole module chain; later calls reuse its directory. copy_file has no
// overwrite option here, so it throws if d already holds one of the names.
void copy_h2(const ScratchDir& d) {
  const H2Files& h = H2Files::get();
  for (const auto& e : fs::directory_iterator(h.dir().path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("fort.", 0) == 0 && name != "fort.4") fs::copy_file(e.path(), d.path() / name);
  }
}

// Both runs of a command save to the same grid.bin, so its bytes are read into file[t] before the
// second run, on four threads, replaces them.
TEST(VelmorinThreads, ListingAndSavedGridDoNotDependOnTheThreadCount) {
  ASSERT_TRUE(H2Files::get().ok()) << H2Files::get().log();
  ScratchDir d("velmorinthr");
  copy_h2(d);
  for (const char* p1 : {"RHO", "JBMOD -B 0 0.6 0.8", "JB_yx -j PARA", "LAPLRHO"}) {
    std::string listing[2], file[2];
    for (int t = 0; t < 2; ++t) {
      const karvo::test::ProgramRun r = d.run_program(
          "VELMORIN", "", std::string(p1) + " -p 0.2 -z -2.5 2.7 -svcb grid.bin", karvo::test::threads(t == 0 ? 1 : 4));
      ASSERT_EQ(r.status, 0) << r.out;
      listing[t] = r.out;
      file[t] = text_of(d.file("grid.bin"));
    }
    EXPECT_EQ(listing[0], listing[1]) << p1;
    EXPECT_EQ(file[0], file[1]) << p1;
    // Two empty files would compare equal as well, hence the minimum size.
    EXPECT_GT(file[0].size(), 155u);
  }
}

// The input files have to be in place before the directory snapshot is taken, since a later
// addition would itself count as a change; each later addition is therefore followed by a new
// snapshot.
TEST(VelmorinFailedRun, EachMistakeLeavesTheDirectoryAsItWas) {
  ASSERT_TRUE(H2Files::get().ok()) << H2Files::get().log();
  ScratchDir d("velmorinfail");
  copy_h2(d);
  d.put("old.bin", "an earlier -svcb save");
  d.put("VLM.3d", "an earlier drawing");
  d.put("short.lst", "3\n1\n");
  d.put("none.nis", "no point lines here\n");
  d.put("cut.nims", "NIMS( 0 0 0 ) in ppm\n  xx= 1 xy= 2 xz= 3\n");
  d.put("junk.grid", std::string(200, 'x'));
  d.put("g.grid", "");
  d.run_program("VELMORIN", "", "RHO -p 0.5 -svcb g.grid");
  {
    std::string g = text_of(d.file("g.grid"));
    // Cutting 20 bytes off the end leaves the header at the front whole, so the reader gets past
    // it and stops on the values.
    d.put("trunc.grid", g.substr(0, g.size() - 20));
    std::string bad = g;
    // Seven 8-byte reals, the six box bounds and the step, follow 4 leading bytes, so NX begins at
    // offset 4 + 56 = 60.
    bad[4 + 7 * 8] = 9;  // NX no longer agrees with the box
    d.put("counts.grid", bad);
    d.remove("g.grid");
  }
  const std::string svcb = " -svcb old.bin";
  struct Case {
    std::string args;
    const char* message;
  };
  // Each command also asks for a save over old.bin, so that writing the grid before the mistake is
  // noticed would show. -q takes a count and then the orbital numbers; H2 has one occupied
  // orbital, so both 0 and 2 are out of range.
  const std::vector<Case> cases = {
      {"RHOX" + svcb, "Scalar unknown"},
      {"RHO -bogus" + svcb, "unknown parameter: -bogus"},
      {"RHO -p 0.5" + svcb + " -x 1", "values missing at the end of the line"},
      {"RHO -p zero" + svcb, "not a number: zero"},
      {"RHO -p 0" + svcb, "the grid step must not be 0"},
      {"RHO -BU 0 0 0" + svcb, "the vector must not be zero"},
      {"RHO -q 8193" + svcb, "-q option too many MO_OCC max"},
      {"RHO -q 1 0" + svcb, "orbital 0"},
      {"RHO -q 1 2" + svcb, "orbital 2"},
      {"RHO -qf none.lst" + svcb, "none.lst"},
      {"RHO -qf short.lst" + svcb, "short.lst"},
      {"EXTERNAL none.grid" + svcb, "none.grid does not exist"},
      {"EXTERNAL trunc.grid" + svcb, "trunc.grid holds fewer values"},
      {"EXTERNAL junk.grid" + svcb, "junk.grid does not begin with a grid header"},
      {"EXTERNAL counts.grid" + svcb, "counts.grid holds point counts that do not agree"},
      {"NIMS_zz none.nims" + svcb, "none.nims does not exist"},
      {"NIMS_zz none.nis" + svcb, "none.nis holds no NIMS( point line"},
      {"NIES_av cut.nims" + svcb, "holds no NIES( point line"},
      {"NIMS_av cut.nims" + svcb, "ends before the rows of its last point"},
      {"NIMS_av " + std::string(80, 'f') + svcb, "ends before the rows of its last point"},
      {"RHO -p 1e-4" + svcb, " not allocated"},
      {"JBQ -p 1" + svcb, "OJSCAL: KVAR non valido"},
  };
  d.put(std::string(80, 'f'), text_of(d.file("cut.nims")));
  const auto before = d.files();
  for (const Case& c : cases) {
    const karvo::test::ProgramRun r = d.run_program("VELMORIN", "", c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    // The stop has to come before the integral is printed.
    EXPECT_EQ(r.out.find(" integrale"), std::string::npos) << c.args;
    EXPECT_TRUE(d.files() == before) << c.args;
  }
  // A title too long for the grid file: refused before the grid is made.
  d.put(std::string(80, 'g'), "NIMS( 0 0 0 ) in ppm\n  xx= 1 xy= 2 xz= 3\n  yx= 1 yy= 2 yz= 3\n  zx= 1 zy= 2 zz= 3\n");
  const auto with_long = d.files();
  const karvo::test::ProgramRun r = d.run_program("VELMORIN", "", "NIMS_zz " + std::string(80, 'g') + svcb);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("-svcb cannot save it"), std::string::npos) << r.out;
  EXPECT_TRUE(d.files() == with_long);
  // A bad number at the menu, before and after a plot.
  d.run_program("VELMORIN", "\n", "RHO -p 0.5 -o plotted");
  const std::string plotted = text_of(d.file("plotted.3d"));
  d.put("plotted.3d", "an earlier drawing");
  const auto at_menu = d.files();
  // These inputs fail before a plot is asked for, so the marker text in plotted.3d must survive.
  for (const char* input : {"t 1..2\n", "c 1..2\n", "vv 1 x..\n"}) {
    const karvo::test::ProgramRun m = d.run_program("VELMORIN", input, "RHO -p 0.5 -o plotted");
    EXPECT_EQ(m.status, 1) << input;
    EXPECT_NE(m.out.find("LA LINEA:"), std::string::npos) << m.out;
    EXPECT_TRUE(d.files() == at_menu) << input;
  }
  // The empty line plots first and the bad number stops the run afterwards, so the finished
  // drawing must equal the one from the run without a mistake.
  const karvo::test::ProgramRun m = d.run_program("VELMORIN", "\nt 1..2\n", "RHO -p 0.5 -o plotted");
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(text_of(d.file("plotted.3d")), plotted);
  EXPECT_FALSE(fs::exists(d.file("curve")));
}

}  // namespace
}  // namespace velmorin_test
