// The spin drivers on an unrestricted wavefunction held in memory (three
// centres, orthonormal random orbitals) and the point-tensor printer.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/data/tests/kernel_fixture.h"
#include "programs/weskar/quadrature.h"
#include "programs/weskar/spg.h"
#include "programs/weskar/spin.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"
#include "testsupport/scratch_dir.h"

namespace {

using namespace karvo;
namespace kfix = karvo::data::kfix;

// The sample molecule as three atoms with nalpha / nbeta orbitals.
void load_open_shell(int nalpha, int nbeta) {
  // Fills the global state the spin drivers read, so it has to run before any of them and again
  // whenever a test needs other occupations.
  kfix::load_basis(kfix::sample_shells());
  data::Vespilo& V = data::VESPILO;
  const double at[3][3] = {{0.0, 0.0, 0.0}, {1.2, -0.4, 0.9}, {-0.8, 1.1, -0.6}};
  const int na = 3;
  V.counts.NATOM = na;
  V.atoms.SYMB = {"C     ", "H     ", "H     "};
  V.atoms.COORD.assign(at[0], at[0] + 9);
  V.atoms.CHARGE = {6.0, 1.0, 1.0};
  // The pair tables have one row and column more than there are atoms, as AUNIQ and RM_BS have one
  // entry more.
  V.atoms.DIST.assign(std::size_t(na + 1) * (na + 1), 0.0);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < na; ++j) {
      double d2 = 0.0;
      for (int k = 0; k < 3; ++k) d2 += (at[i][k] - at[j][k]) * (at[i][k] - at[j][k]);
      data::DIST(i, j) = std::sqrt(d2);
    }
  V.atoms.ASA_BS.assign(std::size_t(na + 1) * (na + 1), 1.0);
  V.atoms.RM_BS = {0.7, 0.6, 0.6, 1.0};
  // One orbital more than the larger occupation is made, because the beta set below starts one
  // orbital later. With 3 alpha and 1 beta there are four: alpha takes the first three and beta
  // the second.
  const std::vector<double> C = kfix::orthonormal_orbitals(std::max(nalpha, nbeta) + 1, 11);
  std::vector<double> Cb(C.begin() + V.counts.NBASIS, C.end());  // beta orbitals: another set
  kfix::set_unrestricted(C, nalpha, Cb, nbeta);
  // Weight 1 for each atom means no symmetry reduction, which suits a molecule placed without any.
  weskar::AUNIQ.assign(na + 1, 1);
  weskar::Load_LEB(23, false);
  // Load_CHEBY2 is not passed the number of points, so NCHB is set before the call.
  weskar::QUADRATURE.NCHB = 30;
  weskar::Load_CHEBY2(false);
}

// Largest absolute value, used to scale tolerances to the size of a tensor; an empty vector gives
// 0.
double largest(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

TEST(WeskarSpin, CurieFactorAsymmetryAndTraceless) {
  load_open_shell(3, 1);
  weskar::SpinArgs a;
  std::fflush(stdout);
  weskar::INT_SPINCDT(a);
  // The drivers leave their results in the global SPIN_TOTALS, so they are copied before the next
  // run replaces them.
  const weskar::SpinTotals t1 = weskar::SPIN_TOTALS;
  // The Curie term goes as 1/T: twice the temperature must halve the nuclear totals, while the
  // integrated current density tensor must not change at all.
  a.TEMP *= 2.0;
  weskar::INT_SPINCDT(a);
  const weskar::SpinTotals t2 = weskar::SPIN_TOTALS;
  // Three nuclei with nine tensor elements apiece.
  ASSERT_EQ(t1.NUC.size(), 27u);
  EXPECT_GT(largest(t1.NUC), 0.0);
  // The bound is relative to the element itself; 1e-300 keeps it above zero where the element is
  // zero.
  for (std::size_t k = 0; k < t1.NUC.size(); ++k) EXPECT_NEAR(t2.NUC[k], t1.NUC[k] / 2.0, 1e-12 * std::fabs(t1.NUC[k]) + 1e-300) << k;
  for (int k = 0; k < 9; ++k) EXPECT_EQ(t2.CDT[k], t1.CDT[k]);

  weskar::INT_ASD(a);
  const std::vector<double> asd = weskar::SPIN_TOTALS.NUC;
  for (int n = 0; n < 3; ++n) {
    // Nucleus n owns elements 9n to 9n + 8, with element (i, j) at i + 3j, which puts the diagonal
    // at 0, 4 and 8.
    const double* A = asd.data() + 9 * n;
    std::vector<double> v(A, A + 9);
    const double big = largest(v);
    EXPECT_GT(big, 0.0);
    // A dipolar coupling tensor is traceless and symmetric. The sums cancel large terms, so the
    // error allowed is measured against the largest element of the same tensor.
    EXPECT_NEAR(A[0] + A[4] + A[8], 0.0, 1e-10 * big) << n;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(A[i + 3 * j], A[j + 3 * i], 1e-10 * big) << n;
  }
  weskar::INT_SPINJ(a);
  EXPECT_GT(largest(weskar::SPIN_TOTALS.NUC), 0.0);
}

// Two alpha and two beta electrons sit in different orbitals, so the spin density does not cancel
// point by point. The nuclear term must still be exactly zero, while the nonzero tensor shows that
// the integration did run.
TEST(WeskarSpin, NoSpinNoCurieTerm) {
  load_open_shell(2, 2);
  weskar::SpinArgs a;
  weskar::INT_SPINCDT(a);
  for (double v : weskar::SPIN_TOTALS.NUC) EXPECT_EQ(v, 0.0);
  double j = 0.0;
  for (double v : weskar::SPIN_TOTALS.CDT) j = std::max(j, std::fabs(v));
  EXPECT_GT(j, 0.0);
}

// The first flush sends earlier buffered text to the real output before the redirection, and the
// second brings in what f has printed. Captures do not nest in GoogleTest, so f must not start one
// itself.
std::string captured(const std::function<void()>& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(WeskarSpin, SpinOrbitPartTitles) {
  load_open_shell(3, 1);
  weskar::SpinArgs a;
  // In these drivers 2 selects the spin-orbit part, 1 the Zeeman part and 0 their sum; IPRINT = 1
  // turns on the blocks for the single nuclei.
  a.JCMP = 2;
  a.IPRINT = 1;
  const std::string out = captured([&] { weskar::INT_SPINCDT(a); });
  EXPECT_NE(out.find("\n\\int(CDT)_Soc in au\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nSIGMA(H     )_Soc in ppm\n"), std::string::npos) << out;
  // The atom symbol is printed with its full width of six characters, hence the run of blanks
  // before rm. The radius is the first entry of RM_BS.
  EXPECT_NE(out.find("\nnucleus C      rm = 0.7000000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("_Zee"), std::string::npos);
  // The spin-orbit part alone and the Zeeman part alone add up to the total.
  const weskar::SpinTotals soc = weskar::SPIN_TOTALS;
  a.JCMP = 1;
  a.IPRINT = 0;
  // Captured just to keep the listing out of the test log; the returned text is dropped.
  captured([&] { weskar::INT_SPINCDT(a); });
  const weskar::SpinTotals zee = weskar::SPIN_TOTALS;
  a.JCMP = 0;
  captured([&] { weskar::INT_SPINCDT(a); });
  const weskar::SpinTotals tot = weskar::SPIN_TOTALS;
  for (std::size_t k = 0; k < tot.NUC.size(); ++k)
    EXPECT_NEAR(tot.NUC[k], zee.NUC[k] + soc.NUC[k], 1e-12 * largest(tot.NUC)) << k;
}

// Compares doubles for exact equality, so the drivers have to add up their contributions in an
// order that does not depend on the threads.
TEST(WeskarSpinThreads, TotalsAreTheSameForOneAndFourThreads) {
  load_open_shell(3, 1);
  weskar::SpinArgs a;
  a.IPRINT = 1;
  std::vector<double> got[2];
  std::string listing[2];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    listing[t] = captured([&] {
      weskar::INT_SPINCDT(a);
      // Copied between the calls because the following driver overwrites NUC; the three results
      // are joined into one vector per thread count.
      got[t] = weskar::SPIN_TOTALS.NUC;
      weskar::INT_ASD(a);
      got[t].insert(got[t].end(), weskar::SPIN_TOTALS.NUC.begin(), weskar::SPIN_TOTALS.NUC.end());
      weskar::INT_SPINJ(a);
      got[t].insert(got[t].end(), weskar::SPIN_TOTALS.NUC.begin(), weskar::SPIN_TOTALS.NUC.end());
    });
  }
  // The thread count is a setting of the whole process, so the later tests would otherwise run
  // with four.
  omp_set_num_threads(omp_get_num_procs());
  EXPECT_EQ(got[0], got[1]);
  // The listings of the three drivers, cell blocks included.
  EXPECT_EQ(listing[0], listing[1]);
  // Two empty listings would also be equal; this makes sure that the nuclear blocks were printed.
  EXPECT_NE(listing[0].find("nucleus "), std::string::npos) << listing[0];
}

TEST(WeskarSpin, PointTensorPrinter) {
  const double pts[6] = {0.5, -1.25, 2.0, 0.0, 0.0, -3.5};
  double T[18];
  // Multiples of 1/8 are exact in binary. The first tensor runs from -0.875 to 0.125 with mean
  // diagonal (-0.875 - 0.375 + 0.125) / 3 = -0.375, and the second from 0.25 to 1.25 with (0.25 +
  // 0.75 + 1.25) / 3 = 0.75.
  for (int k = 0; k < 18; ++k) T[k] = 0.125 * (k + 1) - 1.0;
  // The first argument selects the title, here -2 for HCC. The tensor is stored with its row index
  // running fastest, so xy is T[3] = -0.5 and yx is T[1] = -0.75.
  const std::string hcc = captured([&] { weskar::PRN_NIS(-2, 1, 0, nullptr, T, pts); });
  EXPECT_EQ(hcc,
            "HCC(    0.5000000   -1.2500000    2.0000000 ) in a.u.\n"
            "  xx=    -0.875000000  xy=    -0.500000000  xz=    -0.125000000\n"
            "  yx=    -0.750000000  yy=    -0.375000000  yz=     0.000000000\n"
            "  zx=    -0.625000000  zy=    -0.250000000  zz=     0.125000000\n"
            "  HCC  average    -0.375000000\n");
  std::string file;
  // With 1 as the third argument the tensors come from the first pointer and with 0 from the
  // second; the other one is passed as null. Given a string, the printer puts its text there.
  weskar::PRN_NIS(-1, 2, 1, T, nullptr, pts, &file);
  const std::vector<std::string> expect_heads = {"NIES(     0.500000000    -1.250000000     2.000000000 ) in  au",
                                                 "NIES(     0.000000000     0.000000000    -3.500000000 ) in  au"};
  EXPECT_EQ(file.substr(0, file.find('\n')), expect_heads[0]);
  EXPECT_NE(file.find(expect_heads[1] + "\n"), std::string::npos) << file;
  EXPECT_NE(file.find("  NIES average     0.750000000\n"), std::string::npos) << file;
  std::string nims;
  weskar::PRN_NIS(1, 1, 0, nullptr, T, pts, &nims);
  EXPECT_EQ(nims.substr(0, nims.find('\n')), "NIMS(     0.500000000    -1.250000000     2.000000000 )_Para in ppm");
  EXPECT_NE(nims.find("  NIMS average    -0.375000000"), std::string::npos);
  std::string none;
  // No points must give no text, not even a heading.
  weskar::PRN_NIS(0, 0, 0, nullptr, T, pts, &none);
  EXPECT_EQ(none, "");
  try {
    // A selector of 2 is refused even though both pointers are valid. The stop arrives as an
    // exception that carries the exit code.
    weskar::PRN_NIS(0, 1, 2, T, T, pts, &none);
    ADD_FAILURE() << "no stop";
  } catch (const rt::Stop& s) {
    EXPECT_EQ(s.code(), 1);
  }
  karvo::test::ScratchDir d("weskarnisu");
  {
    // The inner scope ends the writer's life before the same file is opened for reading.
    rt::UnitFile u = rt::UnitFile::open(2, d.file("t.nims"), rt::OpenStatus::Replace);
    weskar::PRN_NISU(0, 2, 0, nullptr, T, pts, u);
    u.close();
  }
  rt::UnitFile u = rt::UnitFile::open(2, d.file("t.nims"), rt::OpenStatus::Old);
  // A point takes four records: its coordinates, then one per tensor row.
  for (int i = 0; i < 2; ++i) {
    rt::RecordReader p = u.read();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.r8(), pts[3 * i + k]);
    for (int r = 0; r < 3; ++r) {
      rt::RecordReader row = u.read();
      // Three 8-byte reals make 24 bytes, so the record holds one row and nothing more.
      EXPECT_EQ(row.size(), 24u);
      // Point i starts at 9i, and row r is gathered from the three columns by steps of 3.
      for (int c = 0; c < 3; ++c) EXPECT_EQ(row.r8(), T[9 * i + r + 3 * c]);
    }
  }
  // Catches surplus records after the second point.
  EXPECT_TRUE(u.at_end());
}

}  // namespace
