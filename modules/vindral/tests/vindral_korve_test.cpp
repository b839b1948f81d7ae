// VINDRAL on the files KORVE writes from its water fixture (6-31G*, three
// excited states of the log), with an operator file written here.
#include "modules/vindral/tests/vindral_test_util.h"

namespace vindral_test {
namespace {

// Climbs four levels from this module's data directory and goes down into KORVE's. KARVO_TEST_DATA
// must not end in a slash, because parent_path would spend its first step on removing it.
fs::path korve_data() {
  return fs::path(KARVO_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "converters/korve/tests/data";
}

// Takes orbitals and excitations from KORVE's files, adds random operators, and compares VINDRAL's
// strengths and printed moments with contractions formed here from the same data. The operators
// need no physical meaning, since both sides use the same matrices.
TEST(VindralKorve, MomentsAreTheContractionsOfKorvesVectors) {
  Dir d;
  for (const char* f : {"h2o_631gs.log", "h2o_631gs.fchk"}) fs::copy_file(korve_data() / f, d.path() / f);
  const ProgramRun k = d.run_program("KORVE", "", "-i h2o_631gs");
  ASSERT_EQ(k.status, 0) << k.out;

  // fort.11: NBASIS orbitals, occupied ones labelled.
  const auto mo = records(d.read("fort.11"));
  const int nb = 19;
  ASSERT_GE(mo.size(), std::size_t(nb));
  std::vector<std::vector<double>> occ, virt;
  for (int j = 0; j < nb; ++j) {
    // A record is 16 bytes of header and 19 doubles, 168 bytes in all. The label sits in bytes 8
    // to 15 and decides which list the orbital joins.
    ASSERT_EQ(mo[std::size_t(j)].size(), 16u + 8u * nb);
    std::vector<double> c = doubles(mo[std::size_t(j)].substr(16));
    (mo[std::size_t(j)].substr(8, 8) == "OCCUPATO" ? occ : virt).push_back(c);
  }
  ASSERT_EQ(occ.size(), 5u);
  // fort.3 ends with the orbital-count record: no selection record.
  const auto f3 = records(d.read("fort.3"));
  ASSERT_EQ(f3.back().size(), 16u);

  // Symmetric operators as the dipole, antisymmetric ones as the momentum.
  Lcg g(21);
  Model m;
  m.nb = nb;
  m.nocc = 5;
  m.nmo = nb;
  // Occupied orbitals go in first and virtual ones after them, the order in which the model is
  // indexed. The 5 and 14 orbitals give the 70 pairs of the fort.30 vectors.
  for (const auto& c : occ) m.C.insert(m.C.end(), c.begin(), c.end());
  for (const auto& c : virt) m.C.insert(m.C.end(), c.begin(), c.end());
  Operator R{"OP05ORIGIN", {}, true}, P{"OP21ORIGIN", {}, false};
  for (int c = 0; c < 3; ++c) {
    R.comp.push_back(random_matrix(g, nb, true));
    P.comp.push_back(random_matrix(g, nb, false));
  }
  {
    rt::UnitFile u = rt::UnitFile::open(20, d.file("fort.20"), rt::OpenStatus::Replace);
    for (const Operator* o : {&R, &P}) {
      // The lower triangles of the three components follow one another, 190 values each and 570 in
      // all. For the antisymmetric operator the triangle fixes the upper half with its sign
      // reversed.
      std::vector<double> packed;
      for (const Mat& a : o->comp)
        for (int i = 0; i < nb; ++i)
          for (int j = 0; j <= i; ++j) packed.push_back(a[std::size_t(i * nb + j)]);
      fr::opfile::write_entry(u, o->label, 3, {0, 0, 0}, packed, nb, fr::opfile::Form::Packed);
    }
    fr::opfile::write_end_long(u);
    // The unit is closed before VINDRAL, a separate program, opens the file.
    u.close();
  }
  // fort.30: 0, the count, then [w, S, T] per state.
  const auto f30 = records(d.read("fort.30"));
  ASSERT_EQ(f30.size(), 5u);
  for (std::size_t s = 2; s < 5; ++s) {
    const std::vector<double> v = doubles(f30[s]);
    ASSERT_EQ(v.size(), 1u + 2u * 70u);
    // The first 70 values behind the energy go to XpY and the last 70 to XmY; exchanging them
    // would spoil the reference moments.
    m.rpa.w.push_back(v[0]);
    m.rpa.XpY.emplace_back(v.begin() + 1, v.begin() + 71);
    m.rpa.XmY.emplace_back(v.begin() + 71, v.end());
  }
  const std::string before = d.read("fort.30");

  const ProgramRun r = d.vindral("KORVE\nALPHA R,R\nALPHA P,P\nALPHA P,R\nOSCROT 3\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out,
                       " NO. RAPPRESENTAZIONI IRRIDUCIBILI......=    1\n"
                       " NO. CENTRI ATOMICI.....................=    3\n"
                       " NO. DI ORBITALI ATOMICI................=   19\n"
                       " NO. DI ORBITALI MOLECOLARI.............=   19\n"
                       " NO. MO OCCUPATI........................=    5\n"
                       " NO. DI TRANSIZIONI.....................=   70\n"
                       " NO. DI TRANSIZIONI ATTIVE..............=    3\n"))
      << r.out;
  const auto Rm = moments(m, R), Pm = moments(m, P);
  const std::string after = d.read("fort.30");
  // OSCROT adds to fort.30, so what KORVE wrote must remain as an unchanged prefix, with six
  // records behind it. The snapshot therefore has to be taken before the run.
  ASSERT_EQ(after.substr(0, before.size()), before);
  const auto rec = records(after);
  ASSERT_EQ(rec.size(), 5u + 6u);
  const std::vector<double> fr = doubles(rec[6]), fpr = doubles(rec[8]), fp = doubles(rec[10]);  // R,R, P,R, P,P: the order of the report
  for (std::size_t n = 0; n < 3; ++n) {
    double rr = 0, pp = 0, pr = 0;
    for (int c = 0; c < 3; ++c) {
      rr += Rm[std::size_t(c)][n] * Rm[std::size_t(c)][n];
      pp += Pm[std::size_t(c)][n] * Pm[std::size_t(c)][n];
      pr += Pm[std::size_t(c)][n] * Rm[std::size_t(c)][n];
    }
    const double w = m.rpa.w[n];
    // With w = 0.5 and moments (1, 0, 0), the R,R strength is 2/3 * 0.5 = 0.3333, and for P,P it
    // is 2/3 / 0.5 = 1.3333. The tolerance is relative above 1 and absolute below.
    EXPECT_NEAR(fr[n], 2.0 / 3.0 * w * rr, 1e-12 * std::max(1.0, fr[n])) << n;
    EXPECT_NEAR(fp[n], 2.0 / 3.0 * pp / w, 1e-12 * std::max(1.0, fp[n])) << n;
    // The mixed product can be negative, hence fabs in the tolerance.
    EXPECT_NEAR(fpr[n], -2.0 / 3.0 * pr, 1e-12 * std::max(1.0, std::fabs(fpr[n]))) << n;
  }
  // The printed moments of the electric table, to their four decimals.
  const std::size_t t = r.out.find("Transition ELECTRIC dipole moments (Au)");
  ASSERT_NE(t, std::string::npos);
  std::istringstream in(r.out.substr(t));
  std::string line;
  // Two lines are passed over, the title found above and the heading under it; the rows of the
  // three states follow.
  std::getline(in, line);
  std::getline(in, line);
  for (std::size_t n = 0; n < 3; ++n) {
    std::getline(in, line);
    std::istringstream row(line);
    int k;
    double v[3];
    row >> k >> v[0] >> v[1] >> v[2];
    // Half a unit of the fourth decimal is the largest rounding error of the print. Signs are
    // compared too.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[c], Rm[std::size_t(c)][n], 0.5e-4) << n << " " << c;
  }
}

}  // namespace
}  // namespace vindral_test
