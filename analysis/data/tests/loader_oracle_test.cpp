// Files written by gfortran's own unformatted I/O load exactly as the same
// data written through the runtime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "analysis/data/tests/load_helpers.h"

namespace karvo::data {
namespace {

namespace fs = std::filesystem;
using fixtures::Molecule;
using testing_support::LoaderTest;

// Checks that unit files written by a gfortran program load to the same state and output as files
// written by the C++ fixtures. The program is built once for the suite; each mode then writes one
// set of files into "f" and one into "c", and both are loaded by the orbital and the
// density-matrix route. A load returns a copy of the global state, so two loads can be compared
// after the second has replaced the first. The helpers use relative paths and must leave the
// current directory where they found it.
class OracleTest : public LoaderTest {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "vespilo_oracle.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so tmpl holds the real path only after
    // this call and must be writable.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    bin_dir_ = tmpl;
    exe_ = (bin_dir_ / "vespilo_oracle").string();
    const std::string cmd = "gfortran -O0 -o " + exe_ + " " VESPILO_FORTRAN_DIR "/vespilo_oracle.f90";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  static void TearDownTestSuite() {
    // With an error code, remove_all reports a failed cleanup here instead of throwing.
    std::error_code ec;
    fs::remove_all(bin_dir_, ec);
  }

  // The oracle's files for mode, in the subdirectory "f".
  void fortran_files(const std::string& mode) {
    fs::create_directory("f");
    // The cd happens in the child shell, so the current directory of the test process does not
    // move.
    ASSERT_EQ(std::system(("cd f && " + exe_ + " " + mode).c_str()), 0);
  }

  // The same data through the runtime, in the subdirectory "c".
  void runtime_files(const std::string& mode) {
    fs::create_directory("c");
    fs::current_path("c");
    if (mode == "rcs") {
      // These settings have to describe the same data as the oracle's "rcs" mode; a change on one
      // side needs the same change on the other, or expect_same fails.
      Molecule m = fixtures::sample_closed_shell();
      m.long_header = false;
      m.symbol_width = 4;
      m.sym_a = 1;
      m.sym_c = 1;
      m.sym_d = 2;
      m.k5 = 2;
      fixtures::write_fort3(m);
      fixtures::write_fort11(m);
      fixtures::write_iord(23, fixtures::sample_iord(m, 0.0, {0.5, -0.25, 1.0}), 4, 2);
      fixtures::write_iord(28, fixtures::sample_iord(m, 0.0, {}, true), 4, 2);
      std::vector<fixtures::Mo> imag = m.mos;
      // The energy -1e10 of record 3 takes that occupied orbital out of the selection, hence the
      // expected flags 1, 0, 0, 0.
      const double e[4] = {-1.0, 2.0, -1e10, 3.0};
      for (int k = 0; k < 4; ++k) {
        imag[k].value = e[k];
        for (double& x : imag[k].c) x *= 0.5;
      }
      fixtures::write_fort38({0.0, 0.0, 0.5}, {0.25, 0.0, 0.0}, imag);
    } else {
      Molecule m = fixtures::sample_unrestricted();
      fixtures::write_fort3(m);
      fixtures::write_fort11(m);
      fixtures::write_iord(22, fixtures::sample_iord(m, 0.0, {0.25, 0.0, 0.0}), 4, 3);
      fixtures::write_iord(23, fixtures::sample_iord(m, 0.0, {0.0, 0.0, 0.0}), 4, 3);
    }
    fs::current_path("..");
  }

  // Loads the files of subdirectory sub with the given route.
  std::pair<Vespilo, std::string> load_in(const char* sub, bool dm) {
    SCARICA();
    // The switches are set after this line because the assignment would wipe them.
    VESPILO = Vespilo{};
    VESPILO.switches.VERBOSE = true;
    VESPILO.switches.USE_DM = dm;
    fs::current_path(sub);
    std::string out = load_ok();
    fs::current_path("..");
    return {VESPILO, out};
  }

  static inline fs::path bin_dir_;
  static inline std::string exe_;
};

// Fields are listed by hand, so a new one is compared only once it is added here. Reals are
// compared exactly: both sets of files are meant to carry the same bits, and no tolerance is
// allowed.
void expect_same(const Vespilo& a, const Vespilo& b) {
  const VespiloCounts &n = a.counts, &m = b.counts;
  EXPECT_EQ(std::tie(n.NATOM, n.NBASIS, n.NPRIM, n.NMOTOT, n.NOCC, n.NOCCA, n.NOCCB, n.RCS, n.UNR,
                     n.NBCP, n.IMAG_UNIT, n.PIMAG_UNIT),
            std::tie(m.NATOM, m.NBASIS, m.NPRIM, m.NMOTOT, m.NOCC, m.NOCCA, m.NOCCB, m.RCS, m.UNR,
                     m.NBCP, m.IMAG_UNIT, m.PIMAG_UNIT));
  const VespiloSwitches &s = a.switches, &t = b.switches;
  EXPECT_EQ(std::tie(s.L_ORIGIN_OFF, s.R_ORIGIN_OFF, s.BCP_SIZES, s.LOADED),
            std::tie(t.L_ORIGIN_OFF, t.R_ORIGIN_OFF, t.BCP_SIZES, t.LOADED));
  const VespiloAvail &v = a.avail, &w = b.avail;
  EXPECT_EQ(std::tie(v.R_PS, v.R_0T, v.R_MS, v.L_PT, v.L_0S, v.L_MT, v.P_PT, v.P_PTI, v.P_0S, v.P_MT),
            std::tie(w.R_PS, w.R_0T, w.R_MS, w.L_PT, w.L_0S, w.L_MT, w.P_PT, w.P_PTI, w.P_0S, w.P_MT));
  EXPECT_EQ(a.atoms.SYMB, b.atoms.SYMB);
  EXPECT_EQ(a.atoms.BCP_NAME, b.atoms.BCP_NAME);
  // One loop can take only members of the same type, since auto must deduce a single pointer type;
  // the symbols and names are therefore compared on their own.
  for (auto f : {&VespiloAtoms::COORD, &VespiloAtoms::CHARGE, &VespiloAtoms::DIST,
                 &VespiloAtoms::ASA_BS, &VespiloAtoms::RM_BS, &VespiloAtoms::ASA_BCP,
                 &VespiloAtoms::RM_BCP, &VespiloAtoms::BCP_XYZ})
    EXPECT_EQ(a.atoms.*f, b.atoms.*f);
  EXPECT_EQ(a.basis.PRIM, b.basis.PRIM);
  for (auto f : {&VespiloBasis::LX, &VespiloBasis::LY, &VespiloBasis::LZ, &VespiloBasis::TYPE,
                 &VespiloBasis::FIRST, &VespiloBasis::LAST, &VespiloBasis::CENTRE})
    EXPECT_EQ(a.basis.*f, b.basis.*f);
  EXPECT_EQ(a.mos.C0, b.mos.C0);
  EXPECT_EQ(a.mos.C0IMM, b.mos.C0IMM);
  EXPECT_EQ(a.mos.SEL, b.mos.SEL);
  EXPECT_EQ(a.mos.B_STRONG, b.mos.B_STRONG);
  EXPECT_EQ(a.mos.O_STRONG, b.mos.O_STRONG);
  EXPECT_EQ(a.dm0.D0, b.dm0.D0);
  EXPECT_EQ(a.dm0.D0B, b.dm0.D0B);
  for (auto f : {&VespiloDm1::DR_PS, &VespiloDm1::DR_PSB, &VespiloDm1::DR_0T, &VespiloDm1::DR_0TB,
                 &VespiloDm1::DR_MS, &VespiloDm1::DR_MSB, &VespiloDm1::DL_PT, &VespiloDm1::DL_PTB,
                 &VespiloDm1::DL_0S, &VespiloDm1::DL_0SB, &VespiloDm1::DL_MT, &VespiloDm1::DL_MTB,
                 &VespiloDm1::DP_PT, &VespiloDm1::DP_PTB, &VespiloDm1::DP_0S, &VespiloDm1::DP_0SB,
                 &VespiloDm1::DP_MT, &VespiloDm1::DP_MTB})
    EXPECT_EQ(a.dm1.*f, b.dm1.*f);
  for (auto f : {&VespiloC1::CR_PS, &VespiloC1::CR_0T, &VespiloC1::CR_MS, &VespiloC1::CL_PT,
                 &VespiloC1::CL_0S, &VespiloC1::CL_MT, &VespiloC1::CP_PT, &VespiloC1::CP_PTI,
                 &VespiloC1::CP_0S, &VespiloC1::CP_MT})
    EXPECT_EQ(a.c1.*f, b.c1.*f);
  EXPECT_EQ(a.origins.ORIG_R, b.origins.ORIG_R);
  EXPECT_EQ(a.origins.ORIG_L, b.origins.ORIG_L);
  EXPECT_EQ(a.origins.ORIG_P, b.origins.ORIG_P);
  EXPECT_EQ(a.origins.FREQ, b.origins.FREQ);
}

TEST_F(OracleTest, GfortranFilesLoadLikeRuntimeFiles) {
  for (const char* mode : {"rcs", "unr"}) {
    // Without this, files written only in "rcs" mode, such as those of units 28 and 38, would
    // still lie in the subdirectories when "unr" is loaded.
    dir_.clear();
    fortran_files(mode);
    runtime_files(mode);
    for (const bool dm : {false, true}) {
      SCOPED_TRACE(std::string(mode) + (dm ? " DM" : " MO"));
      const auto [f, fout] = load_in("f", dm);
      const auto [c, c_out] = load_in("c", dm);
      expect_same(f, c);
      EXPECT_EQ(fout, c_out);

      // And the load is what the files say, so the two do not agree by
      // being equally wrong.
      const bool unr = std::string(mode) == "unr";
      EXPECT_EQ(f.counts.RCS, !unr);
      EXPECT_EQ(f.counts.UNR, unr);
      EXPECT_EQ(f.atoms.SYMB[1], "H2    ");
      EXPECT_EQ(f.atoms.COORD[5], 2.0625);
      EXPECT_EQ(f.counts.NBCP, unr ? 2 : 0);
      EXPECT_EQ(f.basis.LZ[2], 1);
      if (dm) {
        EXPECT_EQ(f.dm0.D0[pk(3, 2)], fixtures::sample_d0(4, 3, 1));
        // Four functions give 4 * 5 / 2 = 10 packed pairs per component, so the offset 2 * 10
        // reaches the third component. The arguments of sample_d1 count from 1: row 4, column 2,
        // component 3, first spin.
        EXPECT_EQ(f.dm1.DL_PT[2 * 10 + pk(3, 1)], fixtures::sample_d1(4, 2, 3, 1));
        EXPECT_EQ(f.dm1.DL_PTB[2 * 10 + pk(3, 1)], unr ? fixtures::sample_d1(4, 2, 3, 2) : 0.0);
      } else {
        // Column 1 is record 2 in the unrestricted file, which keeps its order, but record 3 in
        // the closed-shell one, where occupied records move ahead of the virtual ones.
        EXPECT_EQ(f.mos.C0[3 + 4 * 1], fixtures::sample_c0(4, unr ? 2 : 3));
        // Function runs fastest, then orbital, then component. For function 2, orbital 2,
        // component 3 the index is 1 + 4 * (1 + 2 * 2) = 21 with two occupied orbitals and 29 with
        // three.
        EXPECT_EQ(f.c1.CL_PT[1 + 4 * (1 + f.counts.NOCC * 2)], fixtures::sample_c1(2, 2, 3));
        EXPECT_EQ(f.mos.SEL, (unr ? std::vector<int>{1, 1, 1} : std::vector<int>{1, 0, 0, 0}));
      }
      // The flags mirror the origins written above: unit 23 has a nonzero origin only in "rcs"
      // mode, and unit 22, with origin 0.25, is written only in "unr" mode.
      EXPECT_EQ(f.switches.L_ORIGIN_OFF, !unr);
      EXPECT_EQ(f.switches.R_ORIGIN_OFF, unr);
      EXPECT_EQ(f.avail.P_PT, !unr);
    }
  }
}

}  // namespace
}  // namespace karvo::data
