// The first-order files: which file lands in which array, frequencies and
// origins.
#include <gtest/gtest.h>

#include "analysis/data/tests/load_helpers.h"

namespace karvo::data {
namespace {

using fixtures::Molecule;
using fixtures::sample_c1;
using fixtures::sample_d1;
using testing_support::LoaderTest;
using Vec3 = std::array<double, 3>;

// The sample blocks with every density and coefficient times tag.
void write_tagged(int unit, const Molecule& m, double tag, double freq = 0.0,
                  const Vec3& orig = {}) {
  // Frequency and origin go into the headers as given; the tag scales just the data. With the unit
  // number as tag, values from the wrong file differ from the expected ones by the ratio of the
  // two units.
  std::vector<fixtures::IordBlock> b = fixtures::sample_iord(m, freq, orig);
  for (fixtures::IordBlock& x : b) {
    for (double& v : x.dens) v *= tag;
    for (double& v : x.densb) v *= tag;
    for (double& v : x.coef) v *= tag;
  }
  fixtures::write_iord(unit, b, m.nbasis(), m.nocc);
}

void write_molecule(const Molecule& m) {
  fixtures::write_fort3(m);
  fixtures::write_fort11(m);
}

// Ties a unit to the members it must fill through pointers to members, so one loop can check the
// whole set. d and db are null together, and a test has to look at d before using either.
struct UnitArrays {
  int unit;
  std::vector<double> VespiloDm1::*d;  // null for fort.39
  std::vector<double> VespiloDm1::*db;
  std::vector<double> VespiloC1::*c;
  bool VespiloAvail::*avail;
};

// Shared by the test that fills the arrays and the one that expects them empty, so a unit added
// here is covered by both.
const UnitArrays kUnits[] = {
    {22, &VespiloDm1::DR_PS, &VespiloDm1::DR_PSB, &VespiloC1::CR_PS, &VespiloAvail::R_PS},
    {21, &VespiloDm1::DR_0T, &VespiloDm1::DR_0TB, &VespiloC1::CR_0T, &VespiloAvail::R_0T},
    {35, &VespiloDm1::DR_MS, &VespiloDm1::DR_MSB, &VespiloC1::CR_MS, &VespiloAvail::R_MS},
    {23, &VespiloDm1::DL_PT, &VespiloDm1::DL_PTB, &VespiloC1::CL_PT, &VespiloAvail::L_PT},
    {36, &VespiloDm1::DL_0S, &VespiloDm1::DL_0SB, &VespiloC1::CL_0S, &VespiloAvail::L_0S},
    {33, &VespiloDm1::DL_MT, &VespiloDm1::DL_MTB, &VespiloC1::CL_MT, &VespiloAvail::L_MT},
    {28, &VespiloDm1::DP_PT, &VespiloDm1::DP_PTB, &VespiloC1::CP_PT, &VespiloAvail::P_PT},
    {39, nullptr, nullptr, &VespiloC1::CP_PTI, &VespiloAvail::P_PTI},
    {34, &VespiloDm1::DP_0S, &VespiloDm1::DP_0SB, &VespiloC1::CP_0S, &VespiloAvail::P_0S},
    {37, &VespiloDm1::DP_MT, &VespiloDm1::DP_MTB, &VespiloC1::CP_MT, &VespiloAvail::P_MT},
};

TEST_F(LoaderTest, EachFirstOrderFileFillsItsOwnArrays) {
  struct Case {
    bool dm, unr;
  };
  // Runs both routes with both shell types. Every unit is written again in each round, so no data
  // of the previous molecule remains on disk, and the common frequency of zero passes the check
  // for uneven ones.
  for (const Case r : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true}}) {
    SCARICA();
    VESPILO = Vespilo{};
    const Molecule m = r.unr ? fixtures::sample_unrestricted() : fixtures::sample_closed_shell();
    write_molecule(m);
    for (const UnitArrays& u : kUnits) write_tagged(u.unit, m, u.unit);
    VESPILO.switches.USE_DM = r.dm;
    load_ok();
    const int nb = m.nbasis(), no = m.nocc;
    for (const UnitArrays& u : kUnits) {
      SCOPED_TRACE("unit " + std::to_string(u.unit) + (r.dm ? " DM" : " MO") +
                   (r.unr ? " UNR" : " RCS"));
      // fort.39 has coefficients but no density arrays. The density route therefore leaves its
      // flag false although the file is there.
      const bool read = !(r.dm && u.unit == 39);
      EXPECT_EQ(VESPILO.avail.*u.avail, read);
      // The two routes exclude each other: densities fill dm1 and leave c1 empty, orbitals do the
      // reverse.
      if (r.dm) {
        EXPECT_TRUE((VESPILO.c1.*u.c).empty());
        if (!u.d) continue;
        const std::vector<double>& d = VESPILO.dm1.*u.d;
        const std::vector<double>& db = VESPILO.dm1.*u.db;
        // Three components of a lower triangle with its diagonal; the sample's 4 basis functions
        // give 10 pairs each, 30 values in total.
        ASSERT_EQ(d.size(), 3 * ntri());
        ASSERT_EQ(db.size(), 3 * ntri());
        for (int c = 0; c < 3; ++c)
          for (int i = 0; i < nb; ++i)
            for (int j = 0; j <= i; ++j) {
              // The sample functions count from 1 and the index helpers from 0, hence the + 1 on
              // each argument.
              EXPECT_EQ(d[dm1_at(i, j, c)], u.unit * sample_d1(i + 1, j + 1, c + 1, 1));
              // The second-spin array has full size for a closed shell too, where it must hold
              // zeros rather than be empty.
              EXPECT_EQ(db[dm1_at(i, j, c)], r.unr ? u.unit * sample_d1(i + 1, j + 1, c + 1, 2) : 0.0);
            }
      } else {
        if (u.d) {
          EXPECT_TRUE((VESPILO.dm1.*u.d).empty());
        }
        const std::vector<double>& c1 = VESPILO.c1.*u.c;
        // Coefficients are kept for occupied orbitals only: 3 * 4 * 2 = 24 for the closed-shell
        // sample.
        ASSERT_EQ(c1.size(), std::size_t(3 * nb * no));
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < no; ++k)
            for (int mu = 0; mu < nb; ++mu)
              EXPECT_EQ(c1[c1_at(mu, k, c)], u.unit * sample_c1(mu + 1, k + 1, c + 1));
      }
    }
  }
}

// First-order files are optional. Without them the load returns normally, with zero frequency and
// no origin flag.
TEST_F(LoaderTest, NoFirstOrderFileNoFirstOrderData) {
  write_molecule(fixtures::sample_closed_shell());
  load_ok();
  for (const UnitArrays& u : kUnits) {
    EXPECT_FALSE(VESPILO.avail.*u.avail) << u.unit;
    EXPECT_TRUE((VESPILO.c1.*u.c).empty()) << u.unit;
  }
  EXPECT_EQ(VESPILO.origins.FREQ, 0.0);
  EXPECT_FALSE(VESPILO.switches.L_ORIGIN_OFF);
}

TEST_F(LoaderTest, FrequencyChecks) {
  const Molecule m = fixtures::sample_closed_shell();
  struct File {
    int unit;
    std::vector<double> freq;  // per component; empty: label-only headers
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    int code;  // -1: loads
    const char* message;
    double freq;
  };
  // The codes 23 and 24 are stop codes, not the units beside them. The negative case gives both
  // files the same value, so the comparison between files passes and the sign is what stops the
  // load. In the last case 0.3, 0.3, 0.1 agrees with 0.1, so the third component stands for the
  // file.
  const Case cases[] = {
      {"uneven", {{23, {0.1, 0.1, 0.1}}, {28, {0.2, 0.2, 0.2}}}, 23, "uneven frequencies, if any", 0},
      {"negative", {{23, {-0.1, -0.1, -0.1}}, {28, {-0.1, -0.1, -0.1}}}, 24, "negative frequency", 0},
      {"label only is zero", {{23, {}}, {28, {0.1, 0.1, 0.1}}}, 23, "uneven frequencies, if any", 0},
      {"even", {{23, {0.1, 0.1, 0.1}}, {36, {0.1, 0.1, 0.1}}}, -1, "", 0.1},
      {"last component counts", {{23, {0.3, 0.3, 0.1}}, {28, {0.1, 0.1, 0.1}}}, -1, "", 0.1},
  };
  for (const bool dm : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dm ? " DM" : " MO"));
      SCARICA();
      VESPILO = Vespilo{};
      // The cases use different units. A fort.36 with 0.1 left from the even case of the first
      // round would turn the negative case of the second into an uneven one.
      dir_.clear();
      write_molecule(m);
      for (const File& f : c.files) {
        std::vector<fixtures::IordBlock> b = fixtures::sample_iord(m, 0.0, {}, f.freq.empty());
        // Sets the frequency block by block, which sample_iord cannot do with its single value.
        // For a label-only file the list is empty and the loop does nothing.
        for (std::size_t k = 0; k < f.freq.size(); ++k) b[k].freq = f.freq[k];
        fixtures::write_iord(f.unit, b, m.nbasis(), m.nocc);
      }
      VESPILO.switches.USE_DM = dm;
      const testing_support::Outcome o = testing_support::load();
      EXPECT_EQ(o.code, c.code) << o.out;
      if (c.code == -1) {
        EXPECT_EQ(VESPILO.origins.FREQ, c.freq);
        EXPECT_EQ(o.out, "");
      } else {
        // The prefix names the route that was running, so the same fault is reported differently
        // with USE_DM on and off.
        EXPECT_EQ(o.out, std::string(dm ? " DMCHF: " : " MOCHF: ") + c.message + "\n");
      }
    }
  }
}

// Units 23 and 36 share ORIG_L, and 36 prevails because the loader reads it after 23, as the order
// of the printed lines shows. The order in which the test writes the files plays no part.
TEST_F(LoaderTest, OriginsOfTheFilesAndTheLaterOneWins) {
  const Molecule m = fixtures::sample_closed_shell();
  write_molecule(m);
  write_tagged(23, m, 1.0, 0.0, {1.0, 0.0, 0.0});
  write_tagged(36, m, 1.0, 0.0, {0.0, 2.0, 0.0});
  // The square is 2.5e-7, so the origin is stored as read but does not raise R_ORIGIN_OFF, and the
  // summary shows it rounded to 0.00.
  write_tagged(22, m, 1.0, 0.0, {0.0, 0.0, 0.0005});  // |o|^2 below 1e-6
  write_tagged(28, m, 1.0, 0.0, {0.0, 0.0, 3.0});
  VESPILO.switches.VERBOSE = true;
  const std::string out = load_ok();
  EXPECT_EQ(VESPILO.origins.ORIG_L, (Vec3{0.0, 2.0, 0.0}));
  EXPECT_EQ(VESPILO.origins.ORIG_R, (Vec3{0.0, 0.0, 0.0005}));
  // The P origin is stored, though the summary line for fort.28 shows just the frequency.
  EXPECT_EQ(VESPILO.origins.ORIG_P, (Vec3{0.0, 0.0, 3.0}));
  EXPECT_TRUE(VESPILO.switches.L_ORIGIN_OFF);
  EXPECT_FALSE(VESPILO.switches.R_ORIGIN_OFF);
  EXPECT_NE(out.find("# I-ord coefficients C^(R+1)S are in   0.00000      0.00      0.00      0.00\n"
                     "# I-ord coefficients C^(L+1)T are in   0.00000      1.00      0.00      0.00\n"
                     "# I-ord coefficients C^(L0)S  are in   0.00000      0.00      2.00      0.00\n"
                     "# I-ord coefficients C^(P+1)T are in   0.00000\n"
                     "# Angular momentum origin not in 000\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("# Dipole moment origin not in 000"), std::string::npos);
}

TEST_F(LoaderTest, LabelOnlyHeaderReadsAsZero) {
  const Molecule m = fixtures::sample_closed_shell();
  write_molecule(m);
  // The frequency 0.5 and origin (1, 1, 1) are passed on purpose: with label-only headers they
  // must not reach the loaded data.
  fixtures::write_iord(23, fixtures::sample_iord(m, 0.5, {1.0, 1.0, 1.0}, true), m.nbasis(),
                       m.nocc);
  load_ok();
  EXPECT_TRUE(VESPILO.avail.L_PT);
  EXPECT_EQ(VESPILO.origins.FREQ, 0.0);
  EXPECT_EQ(VESPILO.origins.ORIG_L, (Vec3{0.0, 0.0, 0.0}));
  EXPECT_FALSE(VESPILO.switches.L_ORIGIN_OFF);
  // The last coefficient of the last component, for 4 basis functions and 2 occupied orbitals. It
  // comes out right only if the short headers before it were stepped over correctly.
  EXPECT_EQ(VESPILO.c1.CL_PT[c1_at(3, 1, 2)], sample_c1(4, 2, 3));
}

}  // namespace
}  // namespace karvo::data
