// Whole runs of WESKAR on the water and benzene files of the module chain:
// the integrated density against the electron count, symmetry against C1,
// the moments against PORMELD's integrals, the listing's order and texts.
#include <cmath>
#include <cstdio>
#include <string>

#include "programs/weskar/tests/weskar_fixture.h"

namespace weskar_test {
namespace {

// GTEST_FAIL returns from the enclosing function, so NEED belongs directly in a test body, ahead
// of the first use of the files. In a helper it would end the helper alone.
#define NEED(files) \
  if (!(files).ok()) GTEST_FAIL() << (files).log()

// Water has 10 electrons. The fine grid must reach that to 1e-6, while the default orders, 35 and
// 35, are held to 1e-4 only.
TEST(WeskarRun, IntegratedDensityIsTheElectronCount) {
  const ChainFiles& w = ChainFiles::water();
  NEED(w);
  Weskar run(w);
  auto r = run("-i rho -chb 75 -leb 59");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(int_rho(r.out).size(), 1u) << r.out;
  EXPECT_NEAR(int_rho(r.out)[0], 10.0, 1e-6);
  r = run("-i rho");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(int_rho(r.out)[0], 10.0, 1e-4);
  EXPECT_TRUE(has_line(r.out, "----------------------Integration of rho-----------------------"));
  // Without symmetry each of the three atoms prints its own line.
  EXPECT_EQ(count_prefix(r.out, "nucleus "), 3);
}

TEST(WeskarRun, SymmetryUniqueCellsGiveTheC1Totals) {
  const ChainFiles& w = ChainFiles::water();
  NEED(w);
  Weskar run(w);
  const auto c1 = run("-i rho -i dipole");
  const auto c2v = run("-i rho -i dipole -s C2V");
  ASSERT_EQ(c1.status, 0) << c1.out;
  ASSERT_EQ(c2v.status, 0) << c2v.out;
  // Much tighter than the error of the grid itself: both runs use the same grid, and the cell of
  // the second hydrogen is the mirror image of the first, so the quadrature errors agree and only
  // rounding is left.
  EXPECT_NEAR(int_rho(c2v.out)[0], int_rho(c1.out)[0], 1e-10);
  // The oxygen and the first hydrogen, twice; the second hydrogen left out.
  EXPECT_EQ(count_prefix(c2v.out, "nucleus O1     rm="), 2);
  EXPECT_EQ(count_prefix(c2v.out, "nucleus H1     rm="), 2);
  EXPECT_EQ(count_prefix(c2v.out, "nucleus H2"), 0);
  for (const std::string& l : lines_of(c2v.out)) {
    if (l.rfind("nucleus H1", 0) == 0) {
      // The last nine characters hold the number of atoms the cell stands for, here the two
      // hydrogens.
      EXPECT_EQ(l.substr(l.size() - 9), " freq=  2");
    }
  }
  const auto t1 = table_after(c1.out, "TOTAL  (A.U.)"), t2 = table_after(c2v.out, "TOTAL  (A.U.)");
  // The size is checked first, since a loop over an empty table would pass without comparing
  // anything. Index 2 is the total column, and at() throws if the other run lacks the row.
  ASSERT_EQ(t1.size(), 3u) << c1.out;
  for (const auto& [k, v] : t1) EXPECT_NEAR(t2.at(k)[2], v[2], 1e-10) << k;

  // Vector and tensor cells carried to their images, about an origin that
  // no operation keeps.
  for (const std::string sym : {"-s C2V", "-s CS -p xzy"}) {
    // A small grid is enough, because the two runs are compared with each other and not with exact
    // values.
    const std::string args = "-leb 23 -chb 20 -i dipole -i quadrupole -i efd -o 0.3 0.2 0.1 ";
    const auto m1 = run(args), m2 = run(args + sym);
    ASSERT_EQ(m2.status, 0) << m2.out;
    for (const char* title : {"DIPOLE MOMENT DENSITY", "QUADRUPOLE MOMENT DENSITY", "ELECTRIC FIELD DENSITY"}) {
      // The three properties print the same TOTAL heading, so each search starts at the title of
      // its own property.
      const auto a = table_after(m1.out, "TOTAL  (A.U.)", m1.out.find(title));
      const auto b = table_after(m2.out, "TOTAL  (A.U.)", m2.out.find(title));
      ASSERT_FALSE(a.empty()) << title;
      // The relative part of the tolerance vanishes for a component that is 0; the 1e-12 is there
      // for those.
      for (const auto& [k, v] : a)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b.at(k)[c], v[c], 1e-12 + 1e-7 * std::fabs(v[c])) << sym << title << k;
    }
  }

  // Benzene has 6 * 6 + 6 = 42 electrons. Under D2H its carbons fall into a set of two and a set
  // of four, and so do the hydrogens, which leaves 4 unique cells of 12.
  const ChainFiles& b = ChainFiles::benzene();
  NEED(b);
  Weskar bz(b);
  const auto bc1 = bz("-i rho");
  const auto bd2h = bz("-i rho -s D2H");
  ASSERT_EQ(bd2h.status, 0) << bd2h.out;
  EXPECT_NEAR(int_rho(bd2h.out)[0], int_rho(bc1.out)[0], 1e-10);
  EXPECT_NEAR(int_rho(bc1.out)[0], 42.0, 1e-3);
  EXPECT_EQ(count_prefix(bd2h.out, "nucleus "), 4);
  EXPECT_EQ(count_prefix(bc1.out, "nucleus "), 12);
}

// PORMELD's TOTALE column of a property (its title in the listing).
std::map<std::string, std::vector<double>> pormeld_table(const std::string& out, const std::string& title) {
  // The fixed heading is joined to the title, so that the search finds the block of the property
  // and not the same words elsewhere in the listing.
  return table_after(out, "PROPRIETA' --> " + title);
}

TEST(WeskarRun, MomentsAgreeWithPormeld) {
  const ChainFiles& w = ChainFiles::water();
  NEED(w);
  // One string gives the point to both programs, so they cannot differ in its digits.
  const std::string point = "0.0 0.5 1.3";  // 1.2 bohr from the oxygen
  const auto pm = w.pormeld("WATER\n\nMOMENTO-DI-DIPOLO\nMOMENTO-DI-QUADRUPOLO\nMOMENTO-DI-QUADRUPOLO-CON-TRACCIA\n"
                            "POTENZIALE P1 " + point + "\nCAMPO-ELETTRICO P1 " + point + "\n\n");
  ASSERT_EQ(pm.status, 0) << pm.out;
  Weskar run(w);
  const auto mom = run("-chb 75 -leb 59 -i dipole -i quadrupole");
  ASSERT_EQ(mom.status, 0) << mom.out;
  // A run of its own, because -o moves the origin of the moments too, and the quadrupole of a
  // molecule with a dipole depends on it.
  const auto fld = run("-chb 75 -leb 59 -i esp -i efd -o " + point);
  ASSERT_EQ(fld.status, 0) << fld.out;

  const auto dip = table_after(mom.out, "TOTAL  (A.U.)");
  const auto pdip = pormeld_table(pm.out, "MOMENTO DI DIPOLO");
  ASSERT_EQ(pdip.size(), 3u) << pm.out;
  for (const char* c : {"X", "Y", "Z"}) EXPECT_NEAR(dip.at(c)[2], pdip.at(c)[2], 1e-5) << c;
  // The factor is applied to all three columns. The tolerance is relative because both tables are
  // read back from printed numbers with a limited number of digits.
  const auto dipd = table_after(mom.out, "TOTAL  (DEBYE)");
  for (const char* c : {"X", "Y", "Z"})
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(dipd.at(c)[k], 2.541746473 * dip.at(c)[k], 1e-15 + 1e-7 * std::fabs(dipd.at(c)[k]));

  // The dipole block comes earlier and has a TOTAL (A.U.) heading as well, so the search must
  // start at the quadrupole title.
  const std::size_t q = mom.out.find("QUADRUPOLE MOMENT DENSITY");
  const auto quad = table_after(mom.out, "TOTAL  (A.U.)", q);
  const auto quadd = table_after(mom.out, "TOTAL  (DEBYE-ANG)", q);
  const auto op30 = pormeld_table(pm.out, "MOM. QUADRUPOLO CON TRACCIA");
  const auto op06 = pormeld_table(pm.out, "MOMENTO DI QUADRUPOLO ");
  ASSERT_EQ(quad.size(), 6u) << mom.out;
  ASSERT_EQ(op30.size(), 6u) << pm.out;
  ASSERT_EQ(op06.size(), 6u) << pm.out;
  // PORMELD prints the quadrupole with its trace and also without it, as 3 Q_ij - delta_ij tr.
  // With diagonal elements 2, 3 and 4 the trace is 9 and XX becomes 6 - 9 = -3; the three then add
  // up to 0.
  const double tr = quad.at("XX")[2] + quad.at("YY")[2] + quad.at("ZZ")[2];
  for (const char* c : {"XX", "YY", "ZZ", "XY", "XZ", "YZ"}) {
    EXPECT_NEAR(quad.at(c)[2], op30.at(c)[2], 1e-5) << c;
    // The two letters of the name are equal on the diagonal, the only place where the trace is
    // taken off.
    const double diag = c[0] == c[1] ? tr : 0.0;
    EXPECT_NEAR(3.0 * quad.at(c)[2] - diag, op06.at(c)[2], 1e-5) << c;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(quadd.at(c)[k], 2.690068619 * quad.at(c)[k], 1e-15 + 1e-7 * std::fabs(quadd.at(c)[k]));
  }

  const auto esp = table_after(fld.out, "TOTAL  (A.U.)");
  const auto pesp = pormeld_table(pm.out, "POTENZIALE");
  ASSERT_EQ(pesp.size(), 1u) << pm.out;
  EXPECT_NEAR(esp.at("1/R")[2], pesp.at("1/R")[2], 1e-5);
  // Column 0 is the part of the nuclei, a plain sum without quadrature, so it has to agree far
  // more closely than the total.
  EXPECT_NEAR(esp.at("1/R")[0], pesp.at("1/R")[0], 1e-12);
  const auto efd = table_after(fld.out, "TOTAL  (A.U.)", fld.out.find("ELECTRIC FIELD DENSITY"));
  const auto pefd = pormeld_table(pm.out, "CAMPO ELETTRICO");
  ASSERT_EQ(pefd.size(), 3u) << pm.out;
  for (const char* c : {"X", "Y", "Z"}) EXPECT_NEAR(efd.at(c)[2], pefd.at(c)[2], 1e-5) << c;
  // An origin away from the nuclei gets a cell of its own, with rm 1. The two lines differ in the
  // case of their first letter, and each must appear exactly once.
  EXPECT_EQ(count_prefix(fld.out, "Nucleus ORIGIN rm= 1.0000000"), 1);
  EXPECT_EQ(count_prefix(fld.out, "nucleus ORIGIN rm= 1.0000000"), 1);
}

TEST(WeskarRun, OriginOnANucleusHasNoCellOfItsOwn) {
  const ChainFiles& w = ChainFiles::water();
  NEED(w);
  Weskar run(w);
  // The oxygen of the example: 0.1173 Angstrom on z.
  char buf[64];
  // 17 significant digits bring a double back unchanged through text, so the origin falls on the
  // oxygen to within rounding.
  std::snprintf(buf, sizeof buf, "0 0 %.17g", 0.1173 / 0.529177210903);
  const auto r = run(std::string("-i esp -i efd -o ") + buf);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("ORIGIN"), std::string::npos);
  // The nuclear potential: the two protons alone.
  const auto esp = table_after(r.out, "TOTAL  (A.U.)");
  // The distance from oxygen to hydrogen is sqrt(0.7572^2 + 0.5865^2) = 0.9578 Angstrom, or 1.810
  // bohr, so two unit charges give about 1.105. A term of the oxygen itself would divide by a
  // distance of zero.
  const double dh = std::hypot(0.7572, 0.4692 + 0.1173) / 0.529177210903;
  EXPECT_NEAR(esp.at("1/R")[0], 2.0 / dh, 1e-6);
}

TEST(WeskarRun, ListingOfARunWithoutIntegrations) {
  const ChainFiles& w = ChainFiles::water();
  NEED(w);
  Weskar run(w);
  // With no -i nothing is integrated, and the listing is the banner and the settings at their
  // defaults.
  const auto r = run("");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string expected =
      " *******************************************\n"
      " *               W E S K A R               *\n"
      " * Becke multicenter numerical integration *\n"
      " *******************************************\n"
      "       Version:  Dec 12, 2023 - 12:16       \n"
      " Restricted CS wfx\n"
      " Sum of Molecular Orbitals \n"
      " Lebedev order.......-leb=  35\n"
      " Chebyshev #n-point..-chb=  35\n"
      " atomic size adjust..-bck= none\n"
      " print.................-v= final results\n"
      " full MOs list.........-q=   0\n"
      " Molecular weight........=     18.01534\n"  // 15.9994 + 2 x 1.00797
      " Radiation frequency.....=      0.00000\n"
      " symmetry point group..-s= C1  \n"
      " GENERATOR  NO.1: IDENTITY\n";
  // The times change from run to run, so that line is left out of the comparison and only its form
  // is checked below.
  EXPECT_EQ(without_timing(r.out), expected);
  const std::vector<std::string> ls = lines_of(r.out);
  ASSERT_FALSE(ls.empty());
  EXPECT_EQ(ls.back().substr(0, 11), " cpu time =");
  // The label takes 11 characters, so position 23 leaves 12 columns for the time.
  EXPECT_EQ(ls.back().find(" sec, elapsed time ="), 23u);
}

TEST(WeskarRun, DriversRunInTheirOwnOrder) {
  const ChainFiles& w = ChainFiles::water();
  NEED(w);
  Weskar run(w);
  // The integrations are asked for in the reverse of the order they must print in. In -q -1 5 the
  // 5 is the orbital left out and not the 1: dropping both orbitals 1 and 5 would leave 6
  // electrons, not 8.
  const auto r = run("-leb 11 -chb 10 -i quadrupole -i rho -v 2 -q -1 5");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t rho = r.out.find("Integration of rho"), quad = r.out.find("QUADRUPOLE MOMENT DENSITY");
  ASSERT_NE(rho, std::string::npos);
  ASSERT_NE(quad, std::string::npos);
  EXPECT_LT(rho, quad);
  EXPECT_TRUE(has_line(r.out, " print.................-v= final results"));
  EXPECT_TRUE(has_line(r.out, " deselected MOs........-q=   1   5"));
  // Orbital 5 left out of the sums: two electrons fewer.
  EXPECT_NEAR(int_rho(r.out)[0], 8.0, 0.05);
}

}  // namespace
}  // namespace weskar_test
