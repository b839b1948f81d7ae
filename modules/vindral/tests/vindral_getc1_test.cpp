// GETC1's first-order files on the model molecule: every record against the
// sums over states formed here, the empty excitation set, the resonance
// guard, and the files kept as found when a later step stops the run.
#include "modules/vindral/tests/vindral_test_util.h"
#include "runtime/format.h"

namespace vindral_test {
namespace {

// Joins a file's name to the recipe for its contents: power is the exponent of the excitation
// energy in the sum over states, use_b takes the XmY vectors in place of XpY, and form is the sign
// that joins the two halves of the density. expected turns a row into records and expect_file
// compares these with the file.
struct Plan {
  const char* file;
  const char* op;
  int power;
  bool use_b;
  int form;  // 1 symmetric, -1 antisymmetric, 0 zero
};
// Three consecutive rows per operator. The first row has to stay fort.22, because a test below
// picks it as kPlans[0]. A row added here enters the loops of the tests, which look at a file's
// presence as well as its contents.
const Plan kPlans[9] = {
    {"fort.22", "OP05ORIGIN", 1, false, 1},  {"fort.21", "OP05ORIGIN", 0, true, -1},  {"fort.35", "OP05ORIGIN", -1, false, 1},
    {"fort.28", "OP21ORIGIN", 1, true, -1},  {"fort.34", "OP21ORIGIN", 0, false, 1},  {"fort.37", "OP21ORIGIN", -1, true, -1},
    {"fort.23", "OP19ORIGIN", 1, true, -1},  {"fort.36", "OP19ORIGIN", 0, false, 0},  {"fort.33", "OP19ORIGIN", -1, true, 0},
};

// The records of one file as the sums over states give them: per component
// the header values, the operator's lower triangle, D1's and C1's rows.
struct Block {
  std::vector<double> header;
  std::vector<std::vector<double>> op, d1, c1;
};

// Builds the three component blocks from the model alone, so that nothing GETC1 wrote can leak
// into the reference. The operator is looked up by label and dereferenced at once: the model must
// contain it.
std::vector<Block> expected(const Model& m, const Plan& p, double omega) {
  const Operator& o = *m.op(p.op);
  const auto mom = moments(m, o);
  const int nb = m.nb, no = m.nocc, nv = m.nvirt(), np = m.np();
  std::vector<Block> out;
  for (int c = 0; c < 3; ++c) {
    Block b;
    b.header = {omega, 0.5, -0.25, 0.125};
    // Row j of the lower triangle has j + 1 values, so the rows differ in length and expect_file
    // compares the lengths too.
    for (int j = 0; j < nb; ++j) b.op.emplace_back(o.comp[c].begin() + j * nb, o.comp[c].begin() + j * nb + j + 1);
    // One weight per occupied-virtual pair, with pair (i, a) at i * nv + a: for five virtual
    // orbitals, pair (1, 2) is element 7.
    std::vector<double> acc(static_cast<std::size_t>(np), 0.0);
    for (std::size_t n = 0; n < m.rpa.w.size(); ++n) {
      const double w = m.rpa.w[n];
      // For power 1, w = 0.5, omega = 0.1 and a moment of 1 this is -0.5 / 1.41421 / 0.24 =
      // -1.4731. Omega enters squared, so -0.03 gives the same rows as 0.03 and differs in the
      // header alone. At omega equal to w the divisor is zero, which is why no caller asks for a
      // resonant frequency here.
      const double f = -std::pow(w, p.power) * mom[c][n] / std::sqrt(2.0) / (w * w - omega * omega);
      const auto& v = p.use_b ? m.rpa.XmY[n] : m.rpa.XpY[n];
      for (int k = 0; k < np; ++k) acc[k] += f * v[k];
    }
    // C1 takes the pair weights back to the atomic basis, one row per occupied orbital. The
    // virtual orbitals start at row no of m.C, hence the offset no + a.
    Mat C1(std::size_t(no * nb), 0.0);
    for (int i = 0; i < no; ++i)
      for (int mu = 0; mu < nb; ++mu)
        for (int a = 0; a < nv; ++a) C1[i * nb + mu] += acc[i * nv + a] * m.C[(no + a) * nb + mu];
    for (int t = 0; t < nb; ++t) {
      std::vector<double> row;
      for (int g = 0; g <= t; ++g) {
        double s = 0.0;
        // With form -1 the two products cancel on the diagonal, so g = t gives zero; with form 1
        // they are equal there and add up.
        for (int j = 0; j < no; ++j) s += m.C[j * nb + t] * C1[j * nb + g] + p.form * C1[j * nb + t] * m.C[j * nb + g];
        // Form 0 means a density written as zeros, not one left out: the row keeps its t + 1
        // values, and the C1 rows of such a file are still compared at their computed values.
        row.push_back(p.form == 0 ? 0.0 : s);
      }
      b.d1.push_back(row);
    }
    for (int i = 0; i < no; ++i) b.c1.emplace_back(C1.begin() + i * nb, C1.begin() + (i + 1) * nb);
    out.push_back(b);
  }
  return out;
}

// Sets the scale for the density and coefficient tolerances. The header and the operator rows are
// left out because they are compared exactly. The result is 0 when the blocks are all zero.
double largest_of(const std::vector<Block>& bs) {
  double s = 0.0;
  for (const auto& b : bs)
    for (const auto* rows : {&b.d1, &b.c1})
      for (const auto& r : *rows)
        for (double x : r) s = std::max(s, std::abs(x));
  return s;
}

// Reads a file back and checks it record by record against expected. A failed ASSERT leaves this
// function but not the calling test, so the remaining files are still looked at.
void expect_file(const Dir& d, const Model& m, const Plan& p, double omega) {
  const std::vector<Block> want = expected(m, p, omega);
  const std::vector<std::string> rec = records(d.read(p.file));
  // A block is one header, nb operator rows, nb density rows and nocc coefficient rows. With nb 7
  // and nocc 2 that is 17 records, and the file has 3 * 17 + 1 = 52 with the closing one.
  const std::size_t per = 1 + 2 * std::size_t(m.nb) + std::size_t(m.nocc);
  ASSERT_EQ(rec.size(), 3 * per + 1) << p.file;
  EXPECT_EQ(rec.back(), "**ULTIMO**") << p.file;
  // The floor keeps the tolerance above zero for blocks without excitations: it becomes about
  // 1e-312, which in practice still demands zeros.
  const double scale = std::max(largest_of(want), 1e-300);
  for (std::size_t c = 0; c < 3; ++c) {
    const std::size_t at = c * per;
    ASSERT_EQ(rec[at].substr(0, 10), "**ANCORA**") << p.file;
    EXPECT_EQ(doubles(rec[at].substr(10)), want[c].header) << p.file;
    // The ASSERT on the row length ends this lambda before a short row could be indexed past its
    // end; the calls for the next group of rows go on.
    auto rows = [&](std::size_t from, const std::vector<std::vector<double>>& w, double tol, const char* what) {
      for (std::size_t r = 0; r < w.size(); ++r) {
        const std::vector<double> got = doubles(rec[from + r]);
        ASSERT_EQ(got.size(), w[r].size()) << p.file << " " << what << " row " << r;
        for (std::size_t k = 0; k < got.size(); ++k)
          EXPECT_NEAR(got[k], w[r][k], tol) << p.file << " comp " << c << " " << what << " row " << r << " col " << k;
      }
    };
    rows(at + 1, want[c].op, 0.0, "operator");
    rows(at + 1 + std::size_t(m.nb), want[c].d1, 1e-12 * scale, "density");
    rows(at + 1 + 2 * std::size_t(m.nb), want[c].c1, 1e-12 * scale, "coefficients");
  }
}

// Adds a ten-component symmetric operator to the model. It has a generator of its own, so two
// calls with the same seed differ in the poisoned elements and nowhere else.
Model with_octupole(uint64_t seed, double poison = 0.0) {
  Model m = make_model(seed);
  Lcg g(seed + 77);
  Operator o{"OP09ORIGIN", {}, true};
  for (int c = 0; c < 10; ++c) o.comp.push_back(random_matrix(g, m.nb, true));
  // A NaN passes the test for nonzero, since it compares unequal to everything. Both mirror
  // elements are set, which keeps the matrix symmetric in its pattern.
  if (poison != 0.0) o.comp[3][2 * m.nb + 1] = o.comp[3][1 * m.nb + 2] = poison;
  m.ops.push_back(o);
  return m;
}

// Three requests bring in the three operators of kPlans. The string stops after the blank behind
// GETC1: the caller adds the frequency and the empty line that ends the keywords.
const std::string kDeck = "MODELLO\nALPHA R,R\nALPHA P,P\nCHI-P L,L\nGETC1 ";

TEST(VindralGetc1, EveryRecordIsTheSumOverStatesOfTheTestsOwnMoments) {
  for (double omega : {0.0, 0.05, -0.03}) {
    const Model m = make_model(11);
    Dir d;
    write_model(m, d.path());
    // to_string keeps six decimals, enough for these frequencies to read back as the same doubles.
    // The header comparison is exact, so a value with more decimals would need another format
    // here.
    const ProgramRun r = d.vindral(kDeck + std::to_string(omega) + "\n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string stars = "\n " + std::string(52, '*') + "\n";
    const std::size_t p = r.out.find(stars);
    ASSERT_NE(p, std::string::npos) << r.out;
    const std::string origin = karvo::rt::fmt_f(0.5, 10, 2) + karvo::rt::fmt_f(-0.25, 10, 2) + karvo::rt::fmt_f(0.125, 10, 2) + "\n";
    const std::string w = karvo::rt::fmt_e(omega, 14, 6);
    // The last piece drops the leading newline of stars because the line before it already ends
    // with one.
    const std::string lines = stars + " MOM-DIPOLARE CDT...OP05ORIGIN" + w + origin + " MOMENTO LINEARE....OP21ORIGIN" +
                              w + origin + " MOMENTO ANGOLARE...OP19ORIGIN" + w + origin + stars.substr(1);
    EXPECT_EQ(r.out.substr(p, lines.size()), lines) << r.out;
    for (const Plan& pl : kPlans) expect_file(d, m, pl, omega);
  }
}

TEST(VindralGetc1, OnlyTheOperatorsAskedForAreWritten) {
  const Model m = make_model(12);
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = d.vindral("MODELLO\nALPHA R,R\nGETC1 0.01\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " MOM-DIPOLARE CDT...OP05ORIGIN")) << r.out;
  EXPECT_FALSE(contains(r.out, " MOMENTO LINEARE....")) << r.out;
  for (const Plan& pl : kPlans) EXPECT_EQ(d.exists(pl.file), std::string(pl.op) == "OP05ORIGIN") << pl.file;
  expect_file(d, m, kPlans[0], 0.01);
}

TEST(VindralGetc1, NoExcitationsGiveZeroBlocksUnderTheOperatorAndTheClosingRecord) {
  Model m = make_model(13);
  // The energies and both sets of vectors are emptied together, since expected and the moments
  // index the vectors by the number of the energy.
  m.rpa.w.clear();
  m.rpa.XpY.clear();
  m.rpa.XmY.clear();
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = d.vindral(kDeck + "0.02\n\n");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const Plan& pl : kPlans) {
    expect_file(d, m, pl, 0.02);
    const std::vector<std::string> rec = records(d.read(pl.file));
    // A second look without any tolerance: the loop starts behind the header and the operator
    // rows, for nb 7 and nocc 2 at record 8 of each 17, and requires exact zeros in the density
    // and coefficient rows.
    double any = 0.0;
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t k = 1 + std::size_t(m.nb); k < 1 + 2 * std::size_t(m.nb) + std::size_t(m.nocc); ++k)
        for (double x : doubles(rec[c * (1 + 2 * std::size_t(m.nb) + std::size_t(m.nocc)) + k])) any = std::max(any, std::abs(x));
    EXPECT_EQ(any, 0.0) << pl.file;
  }
}

// Files found in the directory are left as they were by a run that stops:
// at a resonant frequency before any is written, and at a NaN of the
// octupole matrix, whose tensors come after the files.
TEST(VindralGetc1, ARunThatStopsLeavesTheFilesAsFound) {
  const Model m = with_octupole(14);
  Dir d;
  write_model(m, d.path());
  ASSERT_EQ(d.vindral(kDeck + "0.04\n\n").status, 0);
  std::map<std::string, std::string> before;
  for (const Plan& pl : kPlans) before[pl.file] = d.read(pl.file);

  char w[32];
  // Seventeen significant digits bring back the very double stored in the model, so the frequency
  // is equal to the third energy and not just near it.
  std::snprintf(w, sizeof w, "%.17g", m.rpa.w[2]);
  const ProgramRun res = d.vindral(kDeck + w + "\n\n");
  EXPECT_EQ(res.status, 1) << res.out;
  EXPECT_TRUE(contains(res.out, " GETC1: OMEGA UGUALE ALL'ENERGIA DELL'ECCITAZIONE     3\n")) << res.out;
  EXPECT_TRUE(contains(res.out, "MISER, MISER!")) << res.out;
  EXPECT_FALSE(contains(res.out, " MOM-DIPOLARE CDT...")) << res.out;

  const Model bad = with_octupole(14, std::nan(""));
  write_model(bad, d.path());
  // Shows that rewriting the model did not touch the nine files, so a difference found after the
  // next run can come from that run alone.
  for (const Plan& pl : kPlans) EXPECT_EQ(d.read(pl.file), before[pl.file]) << pl.file;
  // 0.06 differs from the 0.04 of the stored files, so files replaced by this run would show up in
  // the comparison. The GETC1 lines in the listing prove that the run got that far before it
  // stopped.
  const ProgramRun nan = d.vindral(kDeck + "0.06\nE\n\n");
  EXPECT_EQ(nan.status, 1) << nan.out;
  EXPECT_TRUE(contains(nan.out, " MOM-DIPOLARE CDT...")) << nan.out;
  EXPECT_TRUE(contains(nan.out, " VALORE NON FINITO: ")) << nan.out;
  for (const Plan& pl : kPlans) EXPECT_EQ(d.read(pl.file), before[pl.file]) << pl.file;
}

// A NaN in the dipole matrix reaches the first block written: the run stops
// naming the file, and no file is left.
TEST(VindralGetc1, ANonFiniteBlockStopsTheRun) {
  Model m = make_model(16);
  m.ops[0].comp[1][3 * m.nb + 2] = m.ops[0].comp[1][2 * m.nb + 3] = std::nan("");
  Dir d;
  write_model(m, d.path());
  const ProgramRun r = d.vindral("MODELLO\nALPHA R,R\nGETC1 0.01\n\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "\n VALORE NON FINITO: GETC1 FORT.22\n")) << r.out;
  for (const Plan& pl : kPlans) EXPECT_FALSE(d.exists(pl.file)) << pl.file;
}

TEST(VindralGetc1Threads, FilesAreTheSameForOneAndFourThreads) {
  const Model m = make_model(15, true, 40, 6, 40, 120);
  std::map<std::string, std::string> files[2];
  std::string listing[2];
  for (int t = 0; t < 2; ++t) {
    Dir d;
    write_model(m, d.path());
    const ProgramRun r = d.vindral(kDeck + "0.03\n\n", "", "export OMP_NUM_THREADS=" + std::to_string(t == 0 ? 1 : 4) + "; ");
    ASSERT_EQ(r.status, 0) << r.out;
    listing[t] = without_time(r.out);
    for (const Plan& pl : kPlans) files[t][pl.file] = d.read(pl.file);
  }
  // Exact equality is intended: a sum whose order depended on the number of threads could differ
  // in its last bits and fail here.
  EXPECT_EQ(listing[0], listing[1]);
  EXPECT_EQ(files[0], files[1]);
}

// With the work threshold at zero every loop of GETC1 and of the moments
// runs on the threads, even for a model this small.
TEST(VindralGetc1Threads, ThreadedRoadGivesTheSameFilesAsOneThread) {
  const Model m = make_model(15, true, 12, 4, 12, 30);
  std::map<std::string, std::string> files[2];
  std::string listing[2];
  for (int t = 0; t < 2; ++t) {
    Dir d;
    write_model(m, d.path());
    // The zero threshold is set for both passes, leaving the thread count as the one thing that
    // differs between them.
    const ProgramRun r = d.vindral(kDeck + "0.03\n\n", "",
                                   "export KARVO_VINDRAL_PARALLEL_WORK=0 OMP_NUM_THREADS=" + std::to_string(t == 0 ? 1 : 4) + "; ");
    ASSERT_EQ(r.status, 0) << r.out;
    listing[t] = without_time(r.out);
    for (const Plan& pl : kPlans) files[t][pl.file] = d.read(pl.file);
  }
  EXPECT_EQ(listing[0], listing[1]);
  EXPECT_EQ(files[0], files[1]);
}

}  // namespace
}  // namespace vindral_test
