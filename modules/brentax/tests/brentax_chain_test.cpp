// BRENTAX on whole chains: the polarizability against the reference
// program and against finite differences of SCF energies, the group
// against C1, the paths to convergence, the response's own sum rules, the
// unconverged end, the restart, the hyperpolarizability against finite
// differences of the polarizability, and fort.22 in the analysis loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/rho1.h"
#include "analysis/data/vespilo.h"
#include "modules/brentax/tests/brentax_runs.h"
#include "runtime/stop.h"

namespace brentax_test {
namespace {

namespace fs = std::filesystem;

// A non-zero status is recorded as a failure with the listing, but the output is still returned
// and the calling test goes on.
std::string run_ok(const Dir& d, const std::string& deck, const std::string& env = "") {
  const ProgramRun r = d.run("BRENTAX", deck, env);
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

// psi4's alpha (modules/brentax/tests/data/alpha_psi4.py).
Table psi4_alpha(const std::string& molecule) {
  // A line holds the molecule, one number that is read only to step over it, and the nine elements
  // of the tensor row by row.
  std::ifstream in(KARVO_TEST_DATA "/alpha_psi4.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    double e;
    s >> name >> e;
    if (name != molecule) continue;
    Table t(3, std::vector<double>(3));
    for (auto& r : t)
      for (double& v : r) s >> v;
    return t;
  }
  // A molecule without an entry fails the test by name, and the caller gets an empty table.
  ADD_FAILURE() << "no reference for " << molecule;
  return {};
}

TEST(BrentaxChain, PolarizabilityAgreesWithPsi4) {
  struct Case {
    const char* molecule;
    bool (*chain)(const Dir&);
  } cases[] = {{"water", water_c1}, {"ammonia", ammonia_c1}};
  for (const Case& c : cases) {
    Dir d;
    ASSERT_TRUE(c.chain(d));
    const Table a = alpha(run_ok(d, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200")));
    const Table ref = psi4_alpha(c.molecule);
    ASSERT_EQ(a.size(), 4u);  // X, Y, Z and AV
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double v = a[std::size_t(i)][std::size_t(j)], r = ref[std::size_t(i)][std::size_t(j)];
        // Elements above 1e-3 are compared relatively, to one part in a million. Those near zero
        // get an absolute limit of 1e-8, because a relative one would shrink to nothing with the
        // reference.
        EXPECT_NEAR(v, r, std::abs(r) > 1e-3 ? 1e-6 * std::abs(r) : 1e-8) << c.molecule << " " << i << j;
      }
    // The AV line holds a single value, so only the first entry of the fourth row is looked at.
    EXPECT_NEAR(a[3][0], (ref[0][0] + ref[1][1] + ref[2][2]) / 3.0, 1e-6 * a[3][0]);
  }
}

// alpha_yy = -d2E/dF2 from DOLVASK's printed energies at FY = -F, 0, +F.
TEST(BrentaxChain, PolarizabilityIsTheSecondDerivativeOfTheEnergy) {
  Dir d;
  ASSERT_TRUE(water_c1(d));
  // The polarizability is taken before the DOLVASK runs, which work in the same directory and
  // change the wavefunction with their fields.
  const Table a = alpha(run_ok(d, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200")));
  ASSERT_FALSE(a.empty());
  double e[3];
  // These strings and the constant F below state the same step and must be changed together.
  const char* field[3] = {"FY -1.0E-3", "", "FY 1.0E-3"};
  for (int k = 0; k < 3; ++k) {
    const ProgramRun r = d.run("DOLVASK", dolvask_deck(5, field[k]));
    ASSERT_EQ(r.status, 0) << r.out;
    e[k] = scf_energy(r.out);
  }
  // With E(F) = E0 - alpha F^2 / 2, an alpha of 7 lowers both outer energies by 3.5e-6, and 7e-6 /
  // 1e-6 gives 7 back. The division also magnifies errors: 1e-10 in each energy can shift the
  // result by 4e-4, hence the looser tolerance below.
  const double F = 1e-3, fd = -(e[2] - 2.0 * e[1] + e[0]) / (F * F);
  EXPECT_NEAR(fd, a[1][1], 1e-4 * a[1][1]);
  // alpha_yy is the largest element.
  EXPECT_EQ(largest(a), a[1][1]);
}

// One molecule described twice: centres holds only the symmetry-unique atoms for the group run,
// reference holds all atoms for the C1 run. Both must describe the same geometry and basis, or the
// tensors cannot agree.
struct GroupCase {
  const char* what;
  std::string group, centres, reference;
  int nocc;
};

TEST(BrentaxChain, GroupAndC1GiveTheSameTensors) {
  // In D2H one carbon and one hydrogen generate the other four atoms, which the C1 input below has
  // to write out with the matching signs.
  const std::string ethylene_d2h = "C1 0 0 1.26\nPOPLE 6-31G*\nH1 0 1.74 2.33\nPOPLE 6-31G\n";
  const std::string ethylene_c1 =
      "C1 0 0 1.26\nPOPLE 6-31G*\nC2 0 0 -1.26\nPOPLE 6-31G*\nH1 0 1.74 2.33\nPOPLE 6-31G\n"
      "H2 0 -1.74 2.33\nPOPLE 6-31G\nH3 0 1.74 -2.33\nPOPLE 6-31G\nH4 0 -1.74 -2.33\nPOPLE 6-31G\n";
  const GroupCase cases[] = {{"water", "C2V", kWaterC2v, kWaterC1, 5},
                             {"ethylene", "D2H", ethylene_d2h, ethylene_c1, 8},
                             {"ammonia", "C3V", kAmmoniaC3v, ammonia_c1(), 5}};
  // The texts are search keys into the listing and must match the printed titles letter by letter,
  // including their spelling.
  const char* titles[] = {"POLARIZZABILITA' ELETTTRICA (A.U.) -> ", "DIPOLE-QUADRUPOLE POLARIZABILITY A (A.U.) -> ",
                          "SCHERMO ELETTRICO -> ", "ELECTRIC DIPOLE-FIELD GRADIENT TENSOR -> ",
                          "DIPOLE-OCTOPOLE POLARIZABILITY E (A.U.) -> ", "REGOLA DI SOMMA DI DIPOLO"};
  for (const GroupCase& c : cases) {
    Dir g, one;
    ASSERT_TRUE(from_chain(g, std::string(c.what) + " group", c.group, c.centres, c.nocc));
    ASSERT_TRUE(from_chain(one, std::string(c.what) + " C1", "C1", c.reference, c.nocc));
    const std::string deck = brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200");
    const std::string a = run_ok(g, deck), b = run_ok(one, deck);
    for (const char* t : titles) {
      // The sum rule has no row labels, so it is read by the small parser here and not by table.
      if (std::string(t) == "REGOLA DI SOMMA DI DIPOLO") {
        // One row of three values after three blanks.
        auto row = [](const std::string& out) {
          const std::size_t p = out.find("REGOLA DI SOMMA DI DIPOLO");
          std::istringstream in(out.substr(p));
          std::string line;
          // The first line read is the title and the second the column letters; the third holds
          // the numbers.
          std::getline(in, line);
          std::getline(in, line);
          std::getline(in, line);
          std::istringstream r(line);
          std::vector<double> v(3);
          for (double& x : v) r >> x;
          return Table{v};
        };
        // The scale comes from the polarizability, because the virial row may itself be close to
        // zero and would give no useful measure.
        expect_tables_near(row(a), row(b), 1e-7, std::string(c.what) + " virial", largest(alpha(b)));
        continue;
      }
      // A tensor that vanishes by symmetry against the scale of alpha.
      expect_tables_near(table(a, t), table(b, t), 1e-7, std::string(c.what) + " " + t, largest(alpha(b)));
    }
  }
}

TEST(BrentaxChain, EveryPathReproducesThePlainPolarizability) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  // The runs converge to 1e-10 while the tensors are compared to 1e-7, so differences left by the
  // route to convergence stay well below the limit.
  const std::string base = "CONVERGENZA 1.0E-10 ITMAX 200";
  const Table plain = alpha(run_ok(d, brentax_deck(base)));
  // Each keyword changes how the iterations proceed or how the propagator is handled, not the
  // equations being solved, so the converged tensor must be the same.
  for (const char* kw : {"DIIS", "GA", "EXTRA 1 10", "PROPAGATORE NO-PRECALCOLATO", "DAMPINGFACT 0.5"}) {
    const std::string out = run_ok(d, brentax_deck(base + " " + kw));
    expect_tables_near(alpha(out), plain, 1e-7, kw);
  }
  // The extrapolated iteration is marked, and damping stops at convergence.
  EXPECT_TRUE(contains(run_ok(d, brentax_deck(base + " EXTRA 1 10")), "EXTRA\n"));
  EXPECT_TRUE(contains(run_ok(d, brentax_deck(base + " DAMPINGFACT 0.5")), "CONTINUA SENZA DAMPING ED ESTRAPOLAZIONE"));
}

// Integrals over three pieces: the records are the same in the rotation
// order, so is every file of the response.
TEST(BrentaxChain, ThreeIntegralFilesGiveTheSameResponseBitForBit) {
  Dir one, three;
  ASSERT_TRUE(water_c2v(one));
  ASSERT_TRUE(from_chain(three, "water C2v in three pieces", "C2V", kWaterC2v, 5, "BIFILES 3", "BIFILES 3"));
  const std::string a = run_ok(one, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200 IPER"));
  const std::string b = run_ok(three, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200 IPER BIFILES 3"));
  // Comparison starts at the calculation heading, because the settings printed before it contain
  // the number of integral files, which differs by design.
  const std::size_t pa = a.find("\n ------------------------ CALCOLO"), pb = b.find("\n ------------------------ CALCOLO");
  ASSERT_NE(pa, std::string::npos);
  ASSERT_NE(pb, std::string::npos);
  EXPECT_EQ(without_time(a.substr(pa)), without_time(b.substr(pb)));
  // Files are compared byte for byte, a stricter test than the printed digits: a change in the
  // order of summation would already show up here.
  EXPECT_EQ(one.read("fort.22"), three.read("fort.22"));
  for (const char* f : {"fort.61", "fort.62", "fort.63"}) EXPECT_TRUE(three.exists(f)) << f;
}

// Tr(D1 S) from fort.22 and the overlap block of fort.4.
std::vector<double> overlap(const Dir& d, int n) {
  std::vector<double> s(std::size_t(n) * (n + 1) / 2, 0.0);
  for (const std::string& r : records(d.read("fort.4"))) {
    // A record starts with its element count and a last-record flag, followed by all labels and
    // then all values. With num = 3 the labels begin at bytes 8, 12 and 16 and the values at 20,
    // 28 and 36; such offsets need not be aligned for a double, so memcpy is used.
    int32_t num, last;
    std::memcpy(&num, r.data(), 4);
    std::memcpy(&last, r.data() + 4, 4);
    for (int k = 0; k < num; ++k) {
      int32_t lab;
      double v;
      std::memcpy(&lab, r.data() + 8 + 4 * std::size_t(k), 4);
      std::memcpy(&v, r.data() + 8 + 4 * std::size_t(num) + 8 * std::size_t(k), 8);
      // The row is in the bits from 17 up and the column in the 15 bits above the lowest two. For
      // row 3, column 1 the label is 3 * 131072 + 4 = 393220, and the element goes to 2 * 3 / 2 +
      // 0 = 3. The formula needs row >= column.
      const int a = lab >> 17, b = (lab >> 2) & 32767;
      s[std::size_t(a - 1) * a / 2 + std::size_t(b - 1)] = v;
    }
    // A non-zero flag closes the overlap block. Reading on would overwrite the overlap with the
    // elements of the next block.
    if (last != 0) break;
  }
  return s;
}

// Trace of the product of two packed symmetric matrices. An off-diagonal element is stored once
// but occurs twice in the full sum, hence the factor of two; for n = 2 it is x0 y0 + 2 x1 y1 + x2
// y2.
double trace(const std::vector<double>& x, const std::vector<double>& y, int n) {
  double t = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) t += (i == j ? 1.0 : 2.0) * x[std::size_t(i) * (i + 1) / 2 + j] * y[std::size_t(i) * (i + 1) / 2 + j];
  return t;
}

// The blocks of fort.22: density rows and coefficients of each component.
struct Response {
  // The rows are joined end to end, so F1 and D1 can go straight to trace as packed triangles. C1
  // keeps one vector per orbital.
  std::vector<double> F1[3], D1[3];
  std::vector<std::vector<double>> C1[3];
  std::vector<std::string> heads;
};
// A component is a head, n rows of F1, n rows of D1 and nocc coefficient records, and a closing
// head follows the third. For n = 19 and nocc = 5 that makes 3 * 44 + 1 = 133 records.
Response read_fort22(const Dir& d, int n, int nocc) {
  Response r;
  const std::vector<std::string> rec = records(d.read("fort.22"));
  std::size_t p = 0;
  for (int q = 0; q < 3 && p < rec.size(); ++q) {
    r.heads.push_back(rec[p++].substr(0, 10));
    for (int i = 0; i < n; ++i) {
      const std::vector<double> row = doubles(rec[p++]);
      r.F1[q].insert(r.F1[q].end(), row.begin(), row.end());
    }
    for (int i = 0; i < n; ++i) {
      const std::vector<double> row = doubles(rec[p++]);
      r.D1[q].insert(r.D1[q].end(), row.begin(), row.end());
    }
    for (int i = 0; i < nocc; ++i) r.C1[q].push_back(doubles(rec[p++]));
  }
  if (p < rec.size()) r.heads.push_back(rec[p++].substr(0, 10));
  // Catches records left over after the closing head, which would mean that n, nocc or the layout
  // does not fit the file.
  EXPECT_EQ(p, rec.size());
  return r;
}

// Component K of an operator of fort.20, packed.
std::vector<double> operator_component(const Dir& d, const std::string& label, int K, int n) {
  const std::vector<std::string> rec = records(d.read("fort.20"));
  for (std::size_t p = 0; p < rec.size();) {
    const std::string lab = rec[p].substr(0, 10);
    int32_t nc;
    std::memcpy(&nc, rec[p].data() + 10, 4);
    if (lab == "**ULTIMO**") break;
    if (lab == label) {
      std::vector<double> m;
      for (int i = 0; i < n; ++i) {
        const std::vector<double> row = doubles(rec[p + 1 + std::size_t(K * n + i)]);
        // The file has whole rows; only the first i + 1 values are kept, which leaves the packed
        // lower triangle.
        m.insert(m.end(), row.begin(), row.begin() + i + 1);
      }
      return m;
    }
    // Jumps to the next head: an operator of three components with n = 19 takes 58 records.
    p += 1 + std::size_t(nc) * std::size_t(n);
  }
  ADD_FAILURE() << "no " << label;
  return {};
}

// The occupied orbitals of fort.11 in file order.
std::vector<std::vector<double>> occupied(const Dir& d) {
  std::vector<std::vector<double>> c;
  for (const std::string& r : records(d.read("fort.11")))
    if (r.size() > 16 && r.substr(8, 8) == "OCCUPATO") c.push_back(doubles(r, 16));
  return c;
}

TEST(BrentaxChain, ResponseSumRulesAndOrbitalContributions) {
  Dir d;
  ASSERT_TRUE(water_c1(d));
  const std::string out =
      run_ok(d, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200 COALPHA COGAMMA", "OP05ORIGIN OP03ORIGIN OP08ORIGIN"));
  // These sizes belong to this molecule and basis and drive the parsing of fort.22, so they must
  // change along with the input.
  const int n = 19, nocc = 5;
  const Response r = read_fort22(d, n, nocc);
  ASSERT_EQ(r.heads, (std::vector<std::string>{"**ANCORA**", "**ANCORA**", "**ANCORA**", "**ULTIMO**"}));
  const std::vector<double> S = overlap(d, n);
  // A field does not change the number of electrons, so the first-order density must have zero
  // trace with the overlap in all three directions.
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(trace(r.D1[q], S, n), 0.0, 1e-10) << q;

  // Each orbital's -4 C1(i)^T O C0(i) sums to -2 Tr(O D1).
  const std::vector<std::vector<double>> C0 = occupied(d);
  ASSERT_EQ(C0.size(), std::size_t(nocc));
  auto el = [&](const std::vector<double>& m, int i, int j) {
    return i >= j ? m[std::size_t(i) * (i + 1) / 2 + j] : m[std::size_t(j) * (j + 1) / 2 + i];
  };
  // OP08ORIGIN is left out of this loop because it has no printed table to compare with; it is
  // checked at the end of the test.
  for (const char* label : {"OP05ORIGIN", "OP03ORIGIN"}) {
    Table whole(3, std::vector<double>(3)), parts(3, std::vector<double>(3, 0.0));
    for (int K = 0; K < 3; ++K) {
      const std::vector<double> O = operator_component(d, label, K, n);
      for (int q = 0; q < 3; ++q) {
        whole[K][q] = -2.0 * trace(O, r.D1[q], n);
        for (int i = 0; i < nocc; ++i) {
          double s = 0.0;
          for (int m = 0; m < n; ++m)
            for (int v = 0; v < n; ++v) s += r.C1[q][i][std::size_t(m)] * el(O, m, v) * C0[i][std::size_t(v)];
          // The order of the orbitals in fort.22 must match that of the occupied ones in fort.11,
          // since both are addressed by the same i.
          parts[K][q] += -4.0 * s;
        }
      }
    }
    expect_tables_near(parts, whole, 1e-10, label);
    // The listing: TENSORI's values, the field's with the sign changed, and
    // the orbital contributions of CONTORBE adding up to them.
    const bool field = std::string(label) == "OP03ORIGIN";
    const char* title = field ? "SCHERMO ELETTRICO -> " : "POLARIZZABILITA' ELETTTRICA (A.U.) -> ";
    const char* contrib = field ? "CONTRIBUTO SCHERMO ELETTRICO " : "CONTRIBUTO POLARIZZABILITA' (A.U.) ";
    Table printed = table(out, title);
    // Drops the AV line, so that only the three rows of the tensor are compared.
    printed.resize(3);
    Table expect = whole;
    if (field)
      for (auto& row : expect)
        for (double& v : row) v = -v;
    expect_tables_near(printed, expect, 1e-7, std::string(label) + " printed");
    Table sum(3, std::vector<double>(3, 0.0));
    // The position moves forward through the listing, so the blocks are taken one after the other.
    // The step of one at the end of the loop keeps the next search from finding the same heading
    // again.
    std::size_t from = 0;
    for (int i = 0; i < nocc; ++i) {
      from = out.find("\n " + std::string(contrib) + label + " ORBITALE", from);
      ASSERT_NE(from, std::string::npos) << label << " orbital " << i;
      const Table t = table(out, std::string(contrib) + label, from);
      for (int K = 0; K < 3; ++K)
        for (int q = 0; q < 3; ++q) sum[K][q] += t[K][q];
      from += 1;
    }
    expect_tables_near(sum, expect, 1e-7, std::string(label) + " contributions");
  }
  // The second moment is computed and prints nothing.
  EXPECT_FALSE(contains(out.substr(out.find("CALCOLO   C H F")), "OP08ORIGIN\n")) << out;
  // The heading is built from the orbital number in four places, the block label padded with
  // blanks, a dash and the row within the block.
  EXPECT_TRUE(contains(out, " ORBITALE   1A   -1\n")) << out;
}

// Failure to converge must show in the exit status only at the end: tensors, hyperpolarizability
// and closing line are still printed, and fort.22 is complete.
TEST(BrentaxChain, UnconvergedRunPrintsEverythingKeepsFort22AndFails) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  const ProgramRun r = d.run("BRENTAX", brentax_deck("ITMAX 1 IPER"));
  EXPECT_EQ(r.status, 1);
  int lines = 0;
  for (std::size_t p = r.out.find("\n COMP. "); p != std::string::npos; p = r.out.find("\n COMP. ", p + 1)) ++lines;
  // With ITMAX 1 there is one iteration line for each of the three field directions.
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(contains(r.out, " |                          LA DENSITA' NON CONVERGE                          |\n"));
  EXPECT_FALSE(alpha(r.out).empty());
  EXPECT_TRUE(contains(r.out, "TENSORE DI IPERPOLARIZZABILITA' ELETTRICA IN AU"));
  EXPECT_TRUE(contains(r.out, " CONCLUSIONE NORMALE DI BRENTAX"));
  const Response f = read_fort22(d, 19, 5);
  EXPECT_EQ(f.heads, (std::vector<std::string>{"**ANCORA**", "**ANCORA**", "**ANCORA**", "**ULTIMO**"}));
  // These work files must be gone even after an unconverged run; fort.26 is the one IPERPO fills.
  for (const char* s : {"fort.12", "fort.14", "fort.15", "fort.19", "fort.26", "fort.29"}) EXPECT_FALSE(d.exists(s)) << s;
}

TEST(BrentaxChain, RestartStartsFromTheConvergedDensities) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  // Without fort.22 the restart names it.
  const ProgramRun none = d.run("BRENTAX", brentax_deck("RESTART"));
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(contains(none.out, "fort.22")) << none.out;
  // The failed restart must not leave an empty fort.22 behind, which a later restart could mistake
  // for a result.
  EXPECT_FALSE(d.exists("fort.22"));

  const std::string deck = "CONVERGENZA 1.0E-9 ITMAX 200";
  const Table first = alpha(run_ok(d, brentax_deck(deck)));
  const std::string again = run_ok(d, brentax_deck(deck + " RESTART"));
  EXPECT_TRUE(contains(again, "\n  RESTART\n")) << again;
  EXPECT_FALSE(contains(again, "GUESS INIZIALE"));
  // Starting from converged densities, no direction may need a second iteration. Together with the
  // missing initial guess this shows that the file was really used.
  EXPECT_FALSE(contains(again, "ITER. NO.  2:"));
  EXPECT_TRUE(contains(again, "DENSITA' A CONVERGENZA"));
  expect_tables_near(alpha(again), first, 1e-7, "restart");
}

// beta_zzz = d alpha_zz / dF_z from BRENTAX on DOLVASK wavefunctions in
// the fields +-F along the C2 axis; beta of CO2 vanishes.
TEST(BrentaxChain, HyperpolarizabilityIsTheDerivativeOfThePolarizability) {
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  const std::string deck = brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200 IPER");
  const std::string out = run_ok(d, deck);
  const std::size_t p = out.find("ZZZ =");
  ASSERT_NE(p, std::string::npos);
  // The key is five characters long, and the value follows it in a field of 16.
  const double bzzz = std::stod(out.substr(p + 5, 16));
  double azz[2];
  const char* field[2] = {"FZ 1.0E-3", "FZ -1.0E-3"};
  for (int k = 0; k < 2; ++k) {
    const ProgramRun r = d.run("DOLVASK", dolvask_deck(5, field[k]));
    ASSERT_EQ(r.status, 0) << r.out;
    azz[k] = alpha(run_ok(d, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200")))[2][2];
  }
  // Central difference over a distance of 2F = 2e-3, in which the even-order terms cancel. The
  // zero-field value was taken first because the DOLVASK runs replace the wavefunction in this
  // directory.
  EXPECT_NEAR((azz[0] - azz[1]) / 2e-3, bzzz, 1e-3 * std::abs(bzzz));

  Dir c;
  // Carbon dioxide has a centre of inversion, so all 27 elements must vanish. Its 22 electrons
  // fill 11 orbitals.
  ASSERT_TRUE(from_chain(c, "carbon dioxide", "D2H", "C1 0 0 0\nPOPLE 6-31G*\nO1 0 0 2.2\nPOPLE 6-31G*\n", 11));
  const std::string all = run_ok(c, deck);
  std::size_t q = all.find("TENSORE DI IPERPOLARIZZABILITA'");
  ASSERT_NE(q, std::string::npos);
  // Cut down to the tensor's own part of the listing, so that the search for equal signs below
  // meets only its elements.
  const std::string co2 = all.substr(q, all.find(" TEMPO = ") - q);
  q = 0;
  int values = 0;
  for (q = co2.find(" =", q); q != std::string::npos; q = co2.find(" =", q + 1), ++values)
    EXPECT_LT(std::abs(std::stod(co2.substr(q + 2, 16))), 1e-8);
  // Without the count, the loop would also pass if no element had been printed at all.
  EXPECT_EQ(values, 27);
}

// Element (i, j, k) of the printed beta.
double beta_of(const std::string& out, int i, int j, int k) {
  const std::string xyz = "XYZ";
  const std::string key = std::string(" ") + xyz[i] + xyz[j] + xyz[k] + " =";
  const std::size_t p = out.find(key, out.find("TENSORE DI IPERPOLARIZZABILITA'"));
  return p == std::string::npos ? NAN : std::stod(out.substr(p + key.size(), 16));
}

TEST(BrentaxChain, HyperpolarizabilityIsSymmetricInItsIndices) {
  Dir d;
  ASSERT_TRUE(ammonia_c1(d));
  const std::string out = run_ok(d, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200 IPER"));
  double big = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) big = std::max(big, std::abs(beta_of(out, i, j, k)));
  // The tolerance is relative to the largest element, so the test means something only if the
  // tensor is clearly not zero.
  ASSERT_GT(big, 1.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) {
        const double b = beta_of(out, i, j, k);
        // The three swaps of two indices. IPERPO builds in equality under cyclic shifts by its
        // sum, so the swaps are what really tests the response.
        for (double o : {beta_of(out, j, i, k), beta_of(out, i, k, j), beta_of(out, k, j, i)})
          EXPECT_NEAR(b, o, 1e-10 * big) << i << j << k;
      }
}

// Changes the working directory for the life of the object. The destructor restores it also when
// an ASSERT leaves the test early.
class CurrentDir {
 public:
  // The old path is stored by the initializer, before the body changes directory.
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(BrentaxChain, FirstOrderFileLoadsAndItsTwoRoutesAgree) {
  namespace data = karvo::data;
  Dir d;
  ASSERT_TRUE(water_c2v(d));
  run_ok(d, brentax_deck("CONVERGENZA 1.0E-9 ITMAX 200"));
  // Declared after d and therefore destroyed before it, so the process has left the directory by
  // the time d is cleaned up.
  CurrentDir here(d.path());
  // A fixed seed gives the same sequence of points on each run, which makes a failure repeatable.
  std::mt19937 gen(36);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<std::array<double, 3>> points(20);
  for (auto& p : points) p = {u(gen), u(gen), u(gen)};
  std::vector<std::array<double, 3>> rho[2];
  for (int dm = 0; dm < 2; ++dm) {
    // The loader works on global state, so it is unloaded and reset before each route. The switch
    // has to be set after the reset and before carica.
    data::SCARICA();
    data::VESPILO = data::Vespilo{};
    data::VESPILO.switches.USE_DM = dm == 1;
    ::testing::internal::CaptureStdout();
    // The value -1 means that no Stop was thrown. The exception is caught here so that the output
    // capture is ended and the listing can be shown with the failure.
    int code = -1;
    try {
      data::carica();
    } catch (const karvo::rt::Stop& s) {
      code = s.code();
    }
    const std::string listing = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, -1) << listing;
    EXPECT_TRUE(data::VESPILO.avail.R_PS);
    EXPECT_EQ(data::VESPILO.origins.FREQ, 0.0);
    for (double o : data::VESPILO.origins.ORIG_R) EXPECT_EQ(o, 0.0);
    for (const auto& p : points) {
      std::array<double, 3> r{};
      // Route 1 evaluates the first-order density from the density matrix and route 0 from the
      // orbitals; both use the same points.
      if (dm) karvo::data::ROEDRDM(p[0], p[1], p[2], r.data(), false);
      else karvo::data::ROEDRMO(p[0], p[1], p[2], r.data(), false);
      rho[dm].push_back(r);
    }
  }
  // Clears the global state again, so that later tests do not see the data loaded here.
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  double scale = 0.0;
  for (const auto& r : rho[0])
    for (double v : r) scale = std::max(scale, std::abs(v));
  // Two routes that both gave zero would agree trivially, so a density of noticeable size is
  // required first.
  ASSERT_GT(scale, 1e-3);
  for (std::size_t k = 0; k < points.size(); ++k)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rho[0][k][std::size_t(c)], rho[1][k][std::size_t(c)], 1e-10 * scale);
}

}  // namespace
}  // namespace brentax_test
