// LIMBROS end to end on the water chain: closed forms, the sum identities
// of the two amplitude vectors against A and B formed from fort.24 in the
// test, the two reference programs, C1 against C2v, the particle-hole file,
// fort.30's layout, threads and the instability stop.
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>

#include "modules/limbros/tests/limbros_test_util.h"

namespace {

using namespace limbros_test;

// Error relative to the reference b, so the argument order matters. The floor of 1e-300 keeps a
// zero reference from dividing by zero: equal zeros give 0, and a value of any ordinary size
// against 0 gives a huge number that fails the check.
double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

// With UCHF each root must be a bare difference of orbital energies, so the expected list comes
// from eps alone. The listing must not hold the " USATI" line, which counts the two-electron
// integrals used.
TEST(LimbrosClosedForms, UchfGivesTheSortedOrbitalEnergyDifferences) {
  const Chain& c = chain("water");
  ScratchDir d("limbros");
  copy_into(c, d);
  const ProgramRun r = limbros(d, "UCHF");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " METODO UCHF\n"));
  EXPECT_FALSE(contains(r.out, " USATI"));
  const Molecule M = molecule(d.path());
  // The vectors in fort.30 span all NOA x NVA pairs and not just those of one block, so the reader
  // needs the full product to check the record length.
  const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, int64_t(M.NOA()) * M.NVA());
  for (int s = 1; s <= M.nirrep; ++s) {
    std::vector<double> diff;
    // Two index steps: the pair holds active numbers from 1, act_o and act_v turn them into
    // orbitals from 0, and eps is indexed by orbital.
    for (auto [i, a] : pairs(M, s)) diff.push_back(M.eps[std::size_t(M.act_v[std::size_t(a - 1)])] - M.eps[std::size_t(M.act_o[std::size_t(i - 1)])]);
    std::sort(diff.begin(), diff.end());
    ASSERT_EQ(E.rep[std::size_t(s - 1)].size(), diff.size()) << s;
    for (std::size_t k = 0; k < diff.size(); ++k) EXPECT_LE(rel(E.rep[std::size_t(s - 1)][k].w, diff[k]), 1e-14) << s << " " << k;
  }
}

// STA roots must equal the diagonal elements of A, sorted within each representation. Sorting
// drops the link to the pair, so this test checks energies only and leaves the vectors alone.
TEST(LimbrosClosedForms, StaGivesTheSortedDiagonalOfA) {
  const Chain& c = chain("water");
  for (bool singlet : {true, false}) {
    ScratchDir d("limbros");
    copy_into(c, d);
    const ProgramRun r = limbros(d, singlet ? "STA" : "STA TRIPLETTO");
    ASSERT_EQ(r.status, 0) << r.out;
    const Molecule M = molecule(d.path());
    const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, int64_t(M.NOA()) * M.NVA());
    for (int s = 1; s <= M.nirrep; ++s) {
      const auto p = pairs(M, s);
      std::vector<double> A, B, diag;
      dense_ab(M, p, singlet, A, B);
      // Column-major diagonal: element k sits at k + k n = k (n + 1), so for n = 3 the positions
      // are 0, 4 and 8.
      for (std::size_t k = 0; k < p.size(); ++k) diag.push_back(A[k * (p.size() + 1)]);
      std::sort(diag.begin(), diag.end());
      ASSERT_EQ(E.rep[std::size_t(s - 1)].size(), diag.size());
      for (std::size_t k = 0; k < diag.size(); ++k) EXPECT_LE(rel(E.rep[std::size_t(s - 1)][k].w, diag[k]), 1e-13) << singlet << " " << s;
    }
  }
}

TEST(LimbrosClosedForms, BlockOfOneGivesItsDiagonalElement) {
  // Below 0.75 hartree only 5 -> 6 (B1) is left: the other blocks are empty.
  const Chain& c = chain("water");
  ScratchDir d("limbros");
  copy_into(c, d);
  // The same 0.75 goes to pairs() below. Both cuts must agree, or the block sizes compared there
  // would differ.
  const ProgramRun r = limbros(d, "TDA SOGLIAECCI 0.75");
  ASSERT_EQ(r.status, 0) << r.out;
  const Molecule M = molecule(d.path());
  const int64_t npair = int64_t(M.NOA()) * M.NVA();
  const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, npair);
  EXPECT_TRUE(E.at_end);
  int ones = 0;
  for (int s = 1; s <= M.nirrep; ++s) {
    const auto p = pairs(M, s, 0.75);
    ASSERT_EQ(E.rep[std::size_t(s - 1)].size(), p.size());
    // An empty block still has its count record of 0 in fort.30, which is why the size check above
    // comes before this skip.
    if (p.empty()) continue;
    ASSERT_EQ(p.size(), 1u);
    ++ones;
    std::vector<double> A, B;
    dense_ab(M, p, true, A, B);
    // A 1 x 1 matrix is its own eigenvalue, so the root can be held to a tighter bound than the
    // iterated roots of the larger blocks.
    EXPECT_LE(rel(E.rep[std::size_t(s - 1)][0].w, A[0]), 1e-14);
    // The vector is the unit vector of the pair, 0 elsewhere.
    const std::size_t at = std::size_t(p[0].first - 1) * std::size_t(M.NVA()) + std::size_t(p[0].second - 1);
    // The position runs over i first and a fastest: with 14 virtuals the pair (2, 3) lands at 1 x
    // 14 + 2 = 16. Absolute values are compared because an eigenvector's sign is arbitrary. In TDA
    // a and b are both this unit vector.
    for (std::size_t k = 0; k < std::size_t(npair); ++k) {
      EXPECT_NEAR(std::fabs(E.rep[std::size_t(s - 1)][0].a[k]), k == at ? 1.0 : 0.0, 1e-14);
      EXPECT_NEAR(std::fabs(E.rep[std::size_t(s - 1)][0].b[k]), k == at ? 1.0 : 0.0, 1e-14);
    }
  }
  // Without this count the test would also pass if the threshold had removed every pair.
  EXPECT_EQ(ones, 1);
  EXPECT_TRUE(contains(r.out, " DIMENSIONI BLOCCO =    0\n DIMENSIONI REALI  =    9\n")) << r.out;
}

// Here A is diagonalised by the test's own jacobi(), which returns its values ascending. Comparing
// by position therefore also requires ascending roots within each block of fort.30.
TEST(LimbrosClosedForms, TripletTdaRootsAreTheEigenvaluesOfA) {
  const Chain& c = chain("water");
  ScratchDir d("limbros");
  copy_into(c, d);
  const ProgramRun r = limbros(d, "TRIPLETTO TDA");
  ASSERT_EQ(r.status, 0) << r.out;
  const Molecule M = molecule(d.path());
  const int64_t npair = int64_t(M.NOA()) * M.NVA();
  const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, npair);
  EXPECT_EQ(E.mult, 1);
  for (int s = 1; s <= M.nirrep; ++s) {
    const auto p = pairs(M, s);
    std::vector<double> A, B, w, V;
    dense_ab(M, p, false, A, B);
    jacobi(A, p.size(), w, V);
    ASSERT_EQ(E.rep[std::size_t(s - 1)].size(), w.size());
    for (std::size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(E.rep[std::size_t(s - 1)][k].w, w[k], 1e-10) << s << " " << k;
  }
}

// ---------------------------------------------------------------------------
// The amplitude vectors against A and B of the test, block by block.

struct IdentityCase {
  // mol must be a name known to teskaro_deck(). singlet has to agree with keys: the program
  // follows keys, while dense_ab() follows singlet.
  const char* mol;
  const char* keys;
  bool singlet;
};

class LimbrosIdentities : public ::testing::TestWithParam<IdentityCase> {};

// The vectors satisfy (A+B) a = w b and (A-B) b = w a with a.b = 1. Summed over all roots of a
// block, a a^T / w is then the inverse of A+B and b b^T / w the inverse of A-B. These sums do not
// depend on the signs of the vectors or on the mixing of degenerate roots, so no root has to be
// matched with another one.
TEST_P(LimbrosIdentities, VectorsInvertAPlusBAndAMinusB) {
  const IdentityCase& k = GetParam();
  const Chain& c = chain(k.mol);
  ScratchDir d("limbros");
  copy_into(c, d);
  const ProgramRun r = limbros(d, k.keys);
  ASSERT_EQ(r.status, 0) << r.out;
  const Molecule M = molecule(d.path());
  const int64_t npair = int64_t(M.NOA()) * M.NVA();
  const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, npair);
  EXPECT_EQ(E.mult, k.singlet ? 0 : 1);
  EXPECT_TRUE(E.at_end);
  for (int s = 1; s <= M.nirrep; ++s) {
    const auto p = pairs(M, s);
    const std::size_t n = p.size();
    const auto& X = E.rep[std::size_t(s - 1)];
    ASSERT_EQ(X.size(), n);
    std::vector<double> A, B;
    dense_ab(M, p, k.singlet, A, B);
    std::vector<double> P(n * n), Q(n * n);
    for (std::size_t e = 0; e < n * n; ++e) {
      P[e] = A[e] + B[e];
      Q[e] = A[e] - B[e];
    }
    // A block of one shows the identities: A = 5 and B = 3 give P = 8, Q = 2 and w = sqrt(8 x 2) =
    // 4. Then a^2 = w / P = 0.5 and b^2 = w / Q = 2, so a^2 / w = 1/8, b^2 / w = 1/2 and a b = 1.
    const std::vector<double> Pi = inverse(P, n), Qi = inverse(Q, n);
    // The vectors over the block, and zero outside it.
    std::vector<std::size_t> at;
    // at maps a position in the block to the position in the full vector; in holds the same
    // positions for the membership test below.
    std::set<std::size_t> in;
    for (auto [i, a] : p) {
      at.push_back(std::size_t(i - 1) * std::size_t(M.NVA()) + std::size_t(a - 1));
      in.insert(at.back());
    }
    for (const Excitation& x : X)
      for (std::size_t q = 0; q < std::size_t(npair); ++q)
        if (!in.count(q)) {
          // Exact comparison on purpose: entries of other representations must be written as plain
          // zeros, not as small numerical remainders.
          ASSERT_EQ(x.a[q], 0.0);
          ASSERT_EQ(x.b[q], 0.0);
        }
    // Starting at 1 leaves blocks of no or one root without a comparison.
    for (std::size_t m = 1; m < n; ++m) EXPECT_LE(X[m - 1].w, X[m].w);
    double maxP = 0.0, maxQ = 0.0, errP = 0.0, errQ = 0.0, errD = 0.0;
    for (std::size_t e = 0; e < n * n; ++e) {
      maxP = std::max(maxP, std::fabs(Pi[e]));
      maxQ = std::max(maxQ, std::fabs(Qi[e]));
    }
    for (std::size_t x = 0; x < n; ++x)
      for (std::size_t y = 0; y < n; ++y) {
        double sp = 0.0, sq = 0.0;
        // The sum needs every root of the block. Dropping a single one breaks the identity, and
        // the low roots weigh most because of the division by w.
        for (const Excitation& v : X) {
          sp += v.a[at[x]] * v.a[at[y]] / v.w;
          sq += v.b[at[x]] * v.b[at[y]] / v.w;
        }
        errP = std::max(errP, std::fabs(sp - Pi[x + y * n]));
        errQ = std::max(errQ, std::fabs(sq - Qi[x + y * n]));
      }
    for (std::size_t m1 = 0; m1 < n; ++m1)
      for (std::size_t m2 = 0; m2 < n; ++m2) {
        // Biorthogonality: the a of one root against the b of another gives 1 for the same root
        // and 0 otherwise. The a vectors alone are not orthonormal in RPA.
        double dot = 0.0;
        for (std::size_t x = 0; x < n; ++x) dot += X[m1].a[at[x]] * X[m2].b[at[x]];
        errD = std::max(errD, std::fabs(dot - (m1 == m2 ? 1.0 : 0.0)));
      }
    // The bounds on the inverses scale with their largest element, since a small eigenvalue of A+B
    // or A-B makes the inverse large. An empty block passes as 0 <= 0. errD needs no scale because
    // its targets are 0 and 1.
    EXPECT_LE(errP, 1e-10 * maxP) << k.keys << " block " << s;
    EXPECT_LE(errQ, 1e-10 * maxQ) << k.keys << " block " << s;
    EXPECT_LE(errD, 1e-10) << k.keys << " block " << s;
  }
  if (std::string(k.mol) == "water_c1" && k.singlet && contains(k.keys, "RPA")) {
    // Every integral of the nine types has its pairs in the one block.
    int64_t want = 0;
    // count() comes first because at() throws for a type that has no entry in fort.24.
    for (int t : {13, 14, 31, 32, 37, 38, 51, 52, 53}) want += M.types.count(t) ? M.types.at(t) : 0;
    int64_t total = 0;
    for (const auto& [t, nt] : M.types) total += nt;
    std::ostringstream line;
    // Both numbers are right-aligned in ten columns, so 1234 is preceded by six blanks. The whole
    // line has to match, blanks included.
    line << " USATI" << std::setw(10) << want << " INT.BI. SU UN TOTALE DI" << std::setw(10) << total << ".\n";
    EXPECT_TRUE(contains(r.out, line.str())) << line.str() << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, LimbrosIdentities,
                         ::testing::Values(IdentityCase{"water_c1", "RPA", true}, IdentityCase{"water", "TRIPLETTO", false},
                                           IdentityCase{"water", "SINGOLETTO", true}));

// ---------------------------------------------------------------------------
// psi4 with numpy, and nwchem (tests/data, README.md there).

struct Ref {
  // mult is the multiplicity itself, 1 or 3, unlike the 0 or 1 stored in fort.30. irrep stays
  // empty for a file read without that column.
  std::string method;
  int mult = 0;
  std::string irrep;
  double e = 0.0;
};

// Columns are separated by blanks: method, multiplicity, the representation if with_irrep is set,
// then the energy. Empty lines and lines starting with # are skipped. A file that cannot be opened
// records a failure and yields an empty list, which the size checks of the caller then stop on.
std::vector<Ref> read_refs(const std::string& file, bool with_irrep) {
  std::ifstream in(fs::path(KARVO_TEST_DATA) / file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<Ref> v;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    Ref r;
    ss >> r.method >> r.mult;
    if (with_irrep) ss >> r.irrep;
    ss >> r.e;
    v.push_back(r);
  }
  return v;
}

// Each method and multiplicity is run in C2v and in C1, and the roots of all blocks are merged and
// sorted. The reference rows are not sorted here, so the data files must list the roots of each
// method and multiplicity in ascending order.
TEST(LimbrosReferences, LowestTenRootsAgreeWithPsi4NumpyAndNwchem) {
  const std::vector<Ref> psi = read_refs("psi4_numpy_roots.txt", true), nw = read_refs("nwchem_roots.txt", false);
  for (const char* method : {"TDA", "RPA"})
    for (int mult : {1, 3}) {
      SCOPED_TRACE(std::string(method) + " " + std::to_string(mult));
      std::vector<Ref> p, q;
      for (const Ref& r : psi)
        if (r.method == method && r.mult == mult) p.push_back(r);
      for (const Ref& r : nw)
        if (r.method == method && r.mult == mult) q.push_back(r);
      // These guard the indices p[k] and q[k] up to 9 in the comparison below.
      ASSERT_GE(p.size(), 10u);
      ASSERT_GE(q.size(), 10u);
      std::map<std::string, std::vector<std::pair<double, std::string>>> roots;
      for (const char* mol : {"water", "water_c1"}) {
        ScratchDir d("limbros");
        copy_into(chain(mol), d);
        // A singlet run adds no key, so the default multiplicity of the program is tested as well.
        const ProgramRun r = limbros(d, std::string(method) + (mult == 3 ? " TRIPLETTO" : ""));
        ASSERT_EQ(r.status, 0) << r.out;
        for (const std::string label : {" ERRORE DI DIAGONALIZZAZIONE A+B  =", " ERRORE DI DIAGONALIZZAZIONE W**2 ="}) {
          const std::vector<double> err = listed_all(r.out, label);
          // Without this check a changed label would give an empty list, and the loop over the
          // errors would pass without testing anything.
          EXPECT_FALSE(err.empty());
          for (double e : err) EXPECT_LT(e, 1e-10) << mol << label;
        }
        const Molecule M = molecule(d.path(), false);
        const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, int64_t(M.NOA()) * M.NVA());
        auto& all = roots[mol];
        for (int s = 0; s < M.nirrep; ++s)
          for (const Excitation& x : E.rep[std::size_t(s)]) {
            std::string lab = M.irlab[std::size_t(s)];
            // Labels are padded with blanks, while those of the reference file were read by >> and
            // have none. For a label of blanks only, the search returns npos, npos + 1 wraps to 0
            // and the whole string is erased.
            lab.erase(lab.find_last_not_of(' ') + 1);
            all.emplace_back(x.w, lab);
          }
        std::sort(all.begin(), all.end());
      }
      const auto& c2v = roots["water"];
      const auto& c1 = roots["water_c1"];
      ASSERT_EQ(c1.size(), c2v.size());
      // All roots are compared between the two groups, at a tighter bound than against the other
      // programs. Only the lowest ten are compared with the references.
      for (std::size_t k = 0; k < c1.size(); ++k) EXPECT_NEAR(c1[k].first, c2v[k].first, 1e-8) << k;
      for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_NEAR(c2v[k].first, p[k].e, 1e-6) << k;
        EXPECT_NEAR(c1[k].first, p[k].e, 1e-6) << k;
        EXPECT_NEAR(c2v[k].first, q[k].e, 1e-6) << k;
        EXPECT_NEAR(c1[k].first, q[k].e, 1e-6) << k;
        // Only the C2v run is checked for labels: C1 has a single representation, and the nwchem
        // rows carry no label.
        EXPECT_EQ(c2v[k].second, p[k].irrep) << k;
      }
    }
}

// ---------------------------------------------------------------------------

TEST(LimbrosParticleHole, TheParticleHoleFileGivesTheSameExcitations) {
  // The reference to the first chain stays valid after the second call, because chain() keeps each
  // Chain behind its own pointer.
  const Chain& full = chain("water");
  const Chain& ph = chain("water", norvath_deck("PARTICLE-HOLE EPSINT 0"));
  ScratchDir a("limbros"), b("limbros");
  copy_into(full, a);
  copy_into(ph, b);
  // Makes sure the second file really is the reduced one; otherwise the comparison would be
  // between two equal inputs.
  ASSERT_LT(fs::file_size(b.path() / "fort.24"), fs::file_size(a.path() / "fort.24"));
  const ProgramRun ra = limbros(a, "RPA"), rb = limbros(b, "RPA");
  ASSERT_EQ(ra.status, 0) << ra.out;
  ASSERT_EQ(rb.status, 0) << rb.out;
  const Molecule M = molecule(a.path(), false);
  const int64_t npair = int64_t(M.NOA()) * M.NVA();
  const Excitations Ea = read_fort30(a.file("fort.30"), M.nirrep, npair), Eb = read_fort30(b.file("fort.30"), M.nirrep, npair);
  for (int s = 0; s < M.nirrep; ++s) {
    ASSERT_EQ(Ea.rep[std::size_t(s)].size(), Eb.rep[std::size_t(s)].size());
    for (std::size_t k = 0; k < Ea.rep[std::size_t(s)].size(); ++k) {
      const Excitation &x = Ea.rep[std::size_t(s)][k], &y = Eb.rep[std::size_t(s)][k];
      EXPECT_NEAR(x.w, y.w, 1e-9);
      // Two runs may return the same vector with opposite sign. The overlap of the a vectors picks
      // the sign, and the same sign is used for b because a.b = 1 ties the two together. This
      // works for a root that is not degenerate; equal roots could also mix.
      double dot = 0.0;
      for (std::size_t q = 0; q < std::size_t(npair); ++q) dot += x.a[q] * y.a[q];
      const double sg = dot < 0 ? -1.0 : 1.0;
      double ea = 0.0, eb = 0.0;
      for (std::size_t q = 0; q < std::size_t(npair); ++q) {
        ea = std::max(ea, std::fabs(x.a[q] - sg * y.a[q]));
        eb = std::max(eb, std::fabs(x.b[q] - sg * y.b[q]));
      }
      EXPECT_LE(ea, 1e-7) << s << " " << k;
      EXPECT_LE(eb, 1e-7) << s << " " << k;
    }
  }
}

TEST(LimbrosFile, FrozenOrbitalsHoldZerosOrHaveNoPairs) {
  // GELATO 2 5 6: orbitals 5 and 6 of fort.11 (in block order).
  const Chain& c = chain("water");
  ScratchDir d("limbros");
  copy_into(c, d);
  const ProgramRun r = limbros(d, "RPA GELATO 2 5 6");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " numero orbitali congelati=    2:\n   5  6\n")) << r.out;
  const Molecule M = molecule(d.path(), false);
  // Freezing in the LIMBROS deck leaves the selection record as it was: the active counts stay 5
  // and 14, and each vector keeps its 70 elements.
  ASSERT_EQ(M.NOA(), 5);
  ASSERT_EQ(M.NVA(), 14);
  // The deck counts orbitals from 1 and act_o and act_v from 0, so 5 and 6 become 4 and 5.
  auto frozen = [](int orbital) { return orbital == 4 || orbital == 5; };
  int left = 0;
  for (int i = 1; i <= 5; ++i)
    for (int a = 1; a <= 14; ++a) left += !frozen(M.act_o[std::size_t(i - 1)]) && !frozen(M.act_v[std::size_t(a - 1)]);
  // At least one pair has to be lost, or the checks for zeros below would have nothing to look at.
  EXPECT_LT(left, 70);
  const Excitations E = read_fort30(d.file("fort.30"), M.nirrep, 70);
  int roots = 0;
  for (const auto& rep : E.rep)
    for (const Excitation& x : rep) {
      ++roots;
      for (int i = 1; i <= 5; ++i)
        for (int a = 1; a <= 14; ++a)
          if (frozen(M.act_o[std::size_t(i - 1)]) || frozen(M.act_v[std::size_t(a - 1)])) {
            EXPECT_EQ(x.a[std::size_t((i - 1) * 14 + a - 1)], 0.0);
            EXPECT_EQ(x.b[std::size_t((i - 1) * 14 + a - 1)], 0.0);
          }
    }
  // A block has as many roots as pairs, so the total must equal the number of pairs without a
  // frozen orbital.
  EXPECT_EQ(roots, left);

  // The 1s set aside by NORVATH: 4 x 14 elements a vector.
  const Chain& g = chain("water", norvath_deck("EPSINT 0", "GELATO 1"));
  ScratchDir e("limbros");
  copy_into(g, e);
  const ProgramRun r1 = limbros(e, "RPA");
  ASSERT_EQ(r1.status, 0) << r1.out;
  const Molecule G = molecule(e.path());
  ASSERT_EQ(G.NOA(), 4);
  const Excitations F = read_fort30(e.file("fort.30"), G.nirrep, 56);
  EXPECT_TRUE(F.at_end);
  // One energy of 8 bytes and two vectors of 56 doubles: 8 + 16 x 56 = 904 bytes.
  EXPECT_EQ(F.record, std::size_t(8 + 16 * 56));
  std::size_t n = 0;
  for (const auto& rep : F.rep) n += rep.size();
  EXPECT_EQ(n, 56u);
}

// Both runs use the same chain and keys and differ only in the thread setting. fort.30 must match
// byte for byte, so even the order of summation may not depend on the thread count.
TEST(LimbrosThreads, ListingAndFileDoNotDependOnTheThreadCount) {
  const Chain& c = chain("water_c1");
  ScratchDir a("limbros"), b("limbros");
  copy_into(c, a);
  copy_into(c, b);
  const std::string keys = "RPA STAMPAET+ST 4 STAMPAB";
  const ProgramRun r1 = limbros(a, keys, "", karvo::test::threads(1));
  const ProgramRun r4 = limbros(b, keys, "", karvo::test::threads(4));
  ASSERT_EQ(r1.status, 0) << r1.out;
  ASSERT_EQ(r4.status, 0) << r4.out;
  // Proves that the print keys took effect, so that the listings compared below do contain
  // amplitudes and matrices.
  EXPECT_TRUE(contains(r1.out, " AMP.  S"));
  EXPECT_TRUE(contains(r1.out, " MATRICE B\n"));
  EXPECT_EQ(karvo::test::without_time(r1.out), karvo::test::without_time(r4.out));
  EXPECT_EQ(karvo::test::read_text(a.path() / "fort.30"), karvo::test::read_text(b.path() / "fort.30"));
}

TEST(LimbrosStability, H2AtThreeBohrStopsInB1u) {
  const Chain& c = chain("h2");
  ScratchDir d("limbros");
  copy_into(c, d);
  const ProgramRun r = limbros(d, "TRIPLETTO RPA");
  EXPECT_EQ(r.status, 1) << r.out;
  // The label is four characters wide, hence the blank between B1U and the stars.
  EXPECT_TRUE(contains(r.out, "BLOCCOB1U *************************\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "\n **** ATTENZIONE STATO HF NON STABILE ****\n TROVATE ENERGIE DI TRANSIZIONE NEGATIVE:\n -.")) << r.out;
  EXPECT_TRUE(contains(r.out, "E+00\n" + kLatin)) << r.out;
  EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE"));
  // Committed: the blocks before B1U (5 of them) and unit 29 naming it.
  const Molecule M = molecule(d.path(), false);
  ASSERT_EQ(M.irlab[5], "B1U ");
  {
    // read_fort30() expects a block for each representation, and this file stops before the sixth,
    // so it is read by hand: the multiplicity, then five times a count n followed by n records to
    // skip.
    rt::UnitFile u = rt::UnitFile::open(30, d.file("fort.30"), rt::OpenStatus::Old);
    EXPECT_EQ(u.read().i4(), 1);
    for (int s = 0; s < 5; ++s) {
      const int n = u.read().i4();
      u.skip(n);
    }
    EXPECT_TRUE(u.at_end());
    rt::UnitFile u29 = rt::UnitFile::open(29, d.file("fort.29"), rt::OpenStatus::Old);
    // The representation is numbered from 1 here: irlab[5] is number 6.
    EXPECT_EQ(u29.read().i4(), 6);
  }
  // The restart must take up at B1U, stop there again and leave each file with the contents it
  // had. The snapshot therefore has to be taken before the second run.
  const auto before = d.files();
  const ProgramRun again = limbros(d, "TRIPLETTO RPA RESTART");
  EXPECT_EQ(again.status, 1) << again.out;
  EXPECT_TRUE(contains(again.out, " RESTART AT REPRESENTATION B1U \n")) << again.out;
  EXPECT_TRUE(contains(again.out, " **** ATTENZIONE STATO HF NON STABILE ****\n"));
  EXPECT_EQ(changed(before, d.files()), "");
}

}  // namespace
