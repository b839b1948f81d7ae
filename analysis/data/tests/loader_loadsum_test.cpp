// The loader as a program sees it: exit status and standard output of the
// LOADSUM driver.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "analysis/data/tests/fixtures.h"

namespace karvo::data {
namespace {

using fixtures::Molecule;

// Runs the LOADSUM driver as a child process and compares its exit status and combined output,
// byte for byte, with expected text. Unit files and the capture file go by relative names, so each
// test sets up its temporary directory first, then writes its files, then runs the driver. One
// test pins the full summary of a density-matrix load, the other pins the status and message of
// the runs that stop.
struct LoadsumRun {
  int status;
  std::string out;
};

// The arguments go into the shell command unquoted, so a string such as "-DM -twice" reaches the
// driver as two options.
LoadsumRun loadsum(const std::string& args = "") {
  const std::string cmd = std::string(LOADSUM_EXE) + " " + args + " > loadsum.out 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream in("loadsum.out");
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove("loadsum.out");
  // std::system returns a wait status, not an exit code. The code is taken out only after a normal
  // exit; otherwise the result is -1, which no test expects.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

const char* kUnrestrictedDmSummary =
    "#---------MODULE VESPILO: 18 OCT 2023 - 18:03----------\n"
    "# Procedures via density matrices\n"
    "# restricted closed shell........     F\n"
    "# unrestricted...................     T\n"
    "# number of atomic centers.......     3\n"
    "# number of basis functions......     4\n"
    "# number of gaussians functions..     6\n"
    "# total number of mos............     3\n"
    "# number of occupied mos.........     3\n"
    "# threshold for PZ  methods...... 1.00E-09\n"
    "# threshold for DJZ methods...... 1.00E-09\n"
    "# threshold for DZ3 method....... 1.00E-09\n"
    "# ACCA limit for DJZN............ 1.00E+02\n"
    "# GRCO alpha constant............-7.48E-02\n"
    "# DUE_D option is................     F\n"
    "# R_2_D option is ...............     F\n"
    "# energy threshold for MO select -1.00E+09\n"
    "# atomic center symbols are char*6\n"
    "# number of bond critical points      2\n"
    "# zero-order dens mat alpha e beta are in\n"
    "# I-ord dens mat D^(R+1)S alfa and beta are in   0.12500      0.25      0.00      0.00\n"
    "# I-ord dens mat D^(L+1)T alfa e beta are in   0.12500      0.00      0.00      0.00\n"
    "# Dipole moment origin not in 000\n"
    "# ASA ratios + rm from Bragg-Slater radii are in\n"
    "# BCP SL2    not used\n"
    "# rm_BCP(   3) = BS atom radius\n"
    "# ASA ratios + rm from BCP are in\n"
    "# coords, basis set and MOs are in\n"
    "#------------------------------------------------------\n";

// The two frequencies are separate so that a case can make units 22 and 23 disagree: 0.125 with
// 0.25 gives the uneven-frequency stop. The origin 0.25 of unit 22 and the zeros of unit 23
// reappear in the two I-ord lines of the summary.
void write_unrestricted(double freq22, double freq23) {
  const Molecule m = fixtures::sample_unrestricted();
  fixtures::write_fort3(m);
  fixtures::write_fort11(m);
  fixtures::write_iord(22, fixtures::sample_iord(m, freq22, {0.25, 0.0, 0.0}), 4, 3);
  fixtures::write_iord(23, fixtures::sample_iord(m, freq23, {0.0, 0.0, 0.0}), 4, 3);
}

TEST(Loadsum, SummaryOfUnrestrictedDensityMatrices) {
  fixtures::TempDir dir;
  write_unrestricted(0.125, 0.125);
  const LoadsumRun r = loadsum("-DM");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kUnrestrictedDmSummary);
  // A second load in the same run prints the same again.
  const LoadsumRun twice = loadsum("-DM -twice");
  EXPECT_EQ(twice.status, 0);
  // The driver calls carica twice before its single SCARICA, so the second load runs over the
  // state the first one filled.
  EXPECT_EQ(twice.out, std::string(kUnrestrictedDmSummary) + kUnrestrictedDmSummary);
}

TEST(Loadsum, ExitStatusOfTheStops) {
  struct Case {
    const char* name;
    void (*setup)();
    const char* args;
    int status;
    const char* out;
  };
  const Case cases[] = {
      {"no fort.3", [] {}, "", 3, "# sub. carica: fort.3 does not exist\n"},
      {"no fort.11", [] { fixtures::write_fort3(fixtures::sample_closed_shell()); }, "", 11,
       "# sub. carica: fort.11 does not exist\n"},
      {"uneven", [] { write_unrestricted(0.125, 0.25); }, "-q -DM", 23,
       " DMCHF: uneven frequencies, if any\n"},
      {"negative", [] { write_unrestricted(-0.125, -0.125); }, "-q", 24,
       " MOCHF: negative frequency\n"},
      {"closed shell", [] {
         const Molecule m = fixtures::sample_closed_shell();
         fixtures::write_fort3(m);
         fixtures::write_fort11(m);
       },
       "-q", 0, ""},
  };
  for (const Case& c : cases) {
    // A new directory for each case, made before setup runs, keeps one case's unit files from
    // satisfying the next.
    fixtures::TempDir dir;
    c.setup();
    const LoadsumRun r = loadsum(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

}  // namespace
}  // namespace karvo::data
