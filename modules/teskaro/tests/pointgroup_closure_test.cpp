// The closure of every group: its operations against an explicit
// construction, the representations as homomorphisms that satisfy the
// orthogonality theorem, and the product table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modules/teskaro/pointgroup.h"
#include "modules/teskaro/tests/pointgroup_test_util.h"
#include "runtime/format.h"

namespace karvo::teskaro {
namespace {

using testing_pg::capture;
using testing_pg::Group;
using testing_pg::LATIN;

using Mat = std::array<double, 9>;  // column by column

Mat rows(std::initializer_list<double> r) {
  Mat a{};
  int e = 0;
  for (double v : r) {
    a[std::size_t((e % 3) * 3 + e / 3)] = v;
    ++e;
  }
  return a;
}

Mat mul(const Mat& a, const Mat& b) {
  Mat c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[std::size_t(i + 3 * j)] += a[std::size_t(i + 3 * k)] * b[std::size_t(k + 3 * j)];
  return c;
}

Mat rz(double a, bool improper = false) {
  return rows({std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, improper ? -1.0 : 1.0});
}

const Mat E3 = rows({1, 0, 0, 0, 1, 0, 0, 0, 1});
const Mat INV = rows({-1, 0, 0, 0, -1, 0, 0, 0, -1});
const Mat SH = rows({1, 0, 0, 0, 1, 0, 0, 0, -1});
const Mat SXZ = rows({1, 0, 0, 0, -1, 0, 0, 0, 1});
const Mat C2X = rows({1, 0, 0, 0, -1, 0, 0, 0, -1});

Mat op(const POINT_GROUP& pg, int g) {
  Mat m;
  for (int e = 0; e < 9; ++e) m[std::size_t(e)] = pg.opmat(g)[e];
  return m;
}

bool same(const Mat& a, const Mat& b, double tol = 1e-6) {
  for (int e = 0; e < 9; ++e)
    if (std::abs(a[std::size_t(e)] - b[std::size_t(e)]) > tol) return false;
  return true;
}

int find(const POINT_GROUP& pg, const Mat& m) {
  for (int g = 1; g <= pg.NOPS; ++g)
    if (same(op(pg, g), m)) return g;
  return 0;
}

std::string padded(std::string s) {
  s.resize(4, ' ');
  return s;
}

struct Name {
  char letter = ' ';
  int n = 0;
  char suffix = ' ';
};

Name parse(const std::string& s) {
  Name nm;
  nm.letter = s[0];
  std::size_t i = 1;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i > 1) nm.n = std::stoi(s.substr(1, i - 1));
  if (i < s.size()) nm.suffix = s[i];
  return nm;
}

// The operations of the group built directly from their geometric
// description, independently of generators and closure.
std::vector<Mat> expected_operations(const std::string& name) {
  std::vector<Mat> v;
  const double pi = 3.141592653589793;
  auto times = [&](const Mat& m) {
    const std::size_t k = v.size();
    for (std::size_t i = 0; i < k; ++i) v.push_back(mul(m, v[i]));
  };
  // Signed permutation matrices, kept when keep(perm parity, sign product).
  auto signed_perms = [&](const std::function<bool(int, int)>& keep) {
    const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    for (int p = 0; p < 6; ++p)
      for (int s = 0; s < 8; ++s) {
        Mat m{};
        int prod = 1;
        for (int r = 0; r < 3; ++r) {
          const int sg = (s >> r) & 1 ? -1 : 1;
          prod *= sg;
          m[std::size_t(r + 3 * perms[p][r])] = sg;
        }
        if (keep(p < 3 ? 1 : -1, prod)) v.push_back(m);
      }
  };
  if (name == "C1") return {E3};
  if (name == "CI" || name == "S2") return {E3, INV};
  if (name == "CS") return {E3, SH};
  if (name == "T") { signed_perms([](int par, int sg) { return par == 1 && sg == 1; }); return v; }
  if (name == "TH") { signed_perms([](int par, int) { return par == 1; }); return v; }
  if (name == "TD") { signed_perms([](int, int sg) { return sg == 1; }); return v; }
  if (name == "O") { signed_perms([](int par, int sg) { return par * sg == 1; }); return v; }
  if (name == "OH") { signed_perms([](int, int) { return true; }); return v; }
  if (name == "I" || name == "IH") return {};  // checked by classes
  const Name nm = parse(name);
  const int n = nm.n;
  if (nm.letter == 'S') {
    for (int k = 0; k < n; ++k) v.push_back(rz(2 * pi * k / n, k % 2 == 1));
    return v;
  }
  if (nm.letter == 'D' && nm.suffix == 'D' && n % 2 == 0) {
    for (int k = 0; k < 2 * n; ++k) v.push_back(rz(pi * k / n, k % 2 == 1));
    times(SXZ);
    return v;
  }
  for (int k = 0; k < n; ++k) v.push_back(rz(2 * pi * k / n));
  if (nm.letter == 'C' && nm.suffix == 'V') times(SXZ);
  if (nm.letter == 'D') times(C2X);
  if (nm.suffix == 'H') times(SH);
  if (nm.letter == 'D' && nm.suffix == 'D') times(INV);
  return v;
}

// The groups whose E irreps are pairs of complex-conjugate irreps.
bool complex_pairs(const std::string& name) {
  const Name nm = parse(name);
  if (name == "T" || name == "TH") return true;
  if (nm.letter == 'C' && (nm.suffix == ' ' || nm.suffix == 'H')) return nm.n >= 3;
  return nm.letter == 'S' && nm.n >= 4;
}

// The suffix of a label: G, U, ' or ", or blank.
char suffix_of(const std::string& lab) {
  int last = 3;
  while (last > 0 && lab[std::size_t(last)] == ' ') --last;
  const char c = lab[std::size_t(last)];
  return last >= 1 && (c == 'G' || c == 'U' || c == '\'' || c == '"') ? c : ' ';
}

// F_i(R v) = sum_j M_ij F_j(v) for the quadratic functions F1 = (3z^2 - r^2)/2,
// F2 = (sqrt3/2)(x^2 - y^2), F3 = sqrt3 xy, F4 = sqrt3 yz, F5 = sqrt3 xz, by
// their symmetric matrices Q (F = v^T Q v, tr(Q_i Q_j) = 3/2 delta_ij).
std::array<std::array<double, 5>, 5> quadratic_rep(const Mat& r) {
  const double h = std::sqrt(3.0) / 2;
  using Q = std::array<double, 9>;
  const std::array<Q, 5> qs = {Q{-0.5, 0, 0, 0, -0.5, 0, 0, 0, 1}, Q{h, 0, 0, 0, -h, 0, 0, 0, 0},
                               Q{0, h, 0, h, 0, 0, 0, 0, 0}, Q{0, 0, 0, 0, 0, h, 0, h, 0},
                               Q{0, 0, h, 0, 0, 0, h, 0, 0}};
  std::array<std::array<double, 5>, 5> m{};
  for (int i = 0; i < 5; ++i) {
    Q rqr{};  // R^T Q_i R
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
          for (int d = 0; d < 3; ++d)
            rqr[std::size_t(a + 3 * b)] += r[std::size_t(c + 3 * a)] * qs[std::size_t(i)][std::size_t(c + 3 * d)] * r[std::size_t(d + 3 * b)];
    for (int j = 0; j < 5; ++j) {
      double t = 0.0;
      for (int e = 0; e < 9; ++e) t += rqr[std::size_t(e)] * qs[std::size_t(j)][std::size_t(e)];
      m[std::size_t(i)][std::size_t(j)] = t / 1.5;
    }
  }
  return m;
}

// The irreps whose matrices are those of a given representation at every
// operation: rep(g, p, q) for p, q = 1..d.
template <class F>
std::vector<std::string> irreps_equal_to(const POINT_GROUP& pg, int d, F rep) {
  std::vector<std::string> v;
  for (int k = 1; k <= pg.NRI; ++k) {
    if (pg.IRDIM[k] != d) continue;
    bool eq = true;
    for (int g = 1; g <= pg.NOPS && eq; ++g)
      for (int p = 1; p <= d; ++p)
        for (int q = 1; q <= d; ++q) eq = eq && std::abs(pg.rep(k, p, q, g) - rep(g, p, q)) < 1e-9;
    if (eq) v.push_back(pg.IRLAB[k]);
  }
  return v;
}

// What the labels mean, by the usual character tables: g/u and '/" by the
// inversion and the horizontal plane, A/B and the E numbers by the first
// generator, 1/2 by the second, and where x, y, z and the quadratic
// functions belong.
void check_labels(const std::string& name, const POINT_GROUP& pg) {
  const int gi = find(pg, INV), gh = find(pg, SH);
  const bool cubic = name[0] == 'T' || name[0] == 'O' || name[0] == 'I';
  const Name nm = parse(name);
  const bool axial = !cubic && nm.n >= 2 && name != "S2";
  const bool d2 = name == "D2" || name == "D2H";
  const double theta = std::atan2(pg.R(2, 2, 1), pg.R(2, 1, 1));
  for (int k = 1; k <= pg.NRI; ++k) {
    const std::string& lab = pg.IRLAB[k];
    SCOPED_TRACE(lab);
    const double d = pg.IRDIM[k];
    const char sfx = suffix_of(lab);
    if (gi != 0) {
      ASSERT_TRUE(sfx == 'G' || sfx == 'U');
      EXPECT_NEAR(pg.character(k, gi), sfx == 'G' ? d : -d, 1e-12);
    } else if (gh != 0) {
      ASSERT_TRUE(sfx == '\'' || sfx == '"');
      EXPECT_NEAR(pg.character(k, gh), sfx == '\'' ? d : -d, 1e-12);
    } else {
      EXPECT_EQ(sfx, ' ');
    }
    if (!axial) continue;
    if (d2) {
      // B1, B2, B3: even under the C2 about z, y, x.
      if (lab[0] == 'B') {
        const Mat axes[3] = {rz(3.141592653589793), rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), C2X};
        EXPECT_EQ(pg.character(k, find(pg, axes[lab[1] - '1'])), 1.0);
      }
      continue;
    }
    const double chi2 = pg.character(k, 2);
    if (lab[0] == 'A' || lab[0] == 'B') {
      EXPECT_NEAR(chi2, lab[0] == 'A' ? 1.0 : -1.0, 1e-12);
    }
    if (lab[0] == 'E') {
      const int num = std::isdigit(static_cast<unsigned char>(lab[1])) ? std::stoi(lab.substr(1)) : 1;
      EXPECT_NEAR(chi2, 2 * std::cos(num * theta), 1e-9);
    }
    if ((lab[0] == 'A' || lab[0] == 'B') && (lab[1] == '1' || lab[1] == '2')) {
      EXPECT_NEAR(pg.character(k, 3), lab[1] == '1' ? 1.0 : -1.0, 1e-12);
    }
  }
  auto R = [&](int g, int p, int q) { return pg.R(g, p, q); };
  if (cubic) {
    const std::map<std::string, std::pair<std::string, std::string>> where = {
        {"T", {"T", "E"}},    {"TD", {"T2", "E"}},  {"TH", {"TU", "EG"}}, {"O", {"T1", "E"}},
        {"OH", {"T1U", "EG"}}, {"I", {"T1", "H"}},  {"IH", {"T1U", "HG"}}};
    const auto& [xyz, quad] = where.at(name);
    EXPECT_EQ(irreps_equal_to(pg, 3, R), std::vector<std::string>{padded(xyz)});
    auto quadratic = [&](int g, int p, int q) {
      return quadratic_rep(op(pg, g))[std::size_t(p - 1)][std::size_t(q - 1)];
    };
    if (quad[0] == 'E') {
      EXPECT_EQ(irreps_equal_to(pg, 2, quadratic), std::vector<std::string>{padded(quad)});
    } else {
      // The H of the tables is the quadratic representation in another
      // basis (its C5 matrix is not that of the five functions): same
      // characters.
      int k = 1;
      while (k <= pg.NRI && pg.IRLAB[k] != padded(quad)) ++k;
      ASSERT_LE(k, pg.NRI);
      for (int g = 1; g <= pg.NOPS; ++g) {
        double chi = 0.0;
        for (int p = 1; p <= 5; ++p) chi += quadratic(g, p, p);
        EXPECT_NEAR(pg.character(k, g), chi, 1e-9);
      }
    }
    return;
  }
  // z: one irrep of dimension 1.
  const std::string dq = "\"";
  const std::map<std::string, std::string> z_of = {
      {"C1", "A"}, {"CI", "AU"}, {"S2", "AU"}, {"CS", "A" + dq}, {"D2", "B1"}, {"D2H", "B1U"}};
  std::string z;
  if (z_of.count(name)) {
    z = z_of.at(name);
  } else {
    const int n = nm.n;
    const char l = nm.letter, s = nm.suffix;
    if (l == 'C' && s == ' ') z = "A";
    if (l == 'C' && s == 'V') z = "A1";
    if (l == 'C' && s == 'H') z = n % 2 ? "A" + dq : "AU";
    if (l == 'D' && s == ' ') z = "A2";
    if (l == 'D' && s == 'H') z = n % 2 ? "A2" + dq : "A2U";
    // Dnd with even n: B1 is the one even under its generator plane xz.
    if (l == 'D' && s == 'D') z = n % 2 ? "A2U" : "B1";
    if (l == 'S') z = n % 4 ? "AU" : "B";
  }
  EXPECT_EQ(irreps_equal_to(pg, 1, [&](int g, int, int) { return pg.R(g, 3, 3); }),
            std::vector<std::string>{padded(z)});
  // x, y: one irrep E or E1, primed or u where the group says so.
  if (nm.n >= 3) {
    const auto xy = irreps_equal_to(pg, 2, R);
    ASSERT_EQ(xy.size(), 1u);
    std::string base = xy[0];
    if (suffix_of(base) != ' ') base[base.find_last_not_of(' ')] = ' ';
    EXPECT_TRUE(base == "E   " || base == "E1  ") << xy[0];
    EXPECT_TRUE(suffix_of(xy[0]) == ' ' || suffix_of(xy[0]) == '\'' || suffix_of(xy[0]) == 'U') << xy[0];
  }
}

// The number of failed comparisons, and the first of them.
struct Tally {
  int bad = 0;
  std::string first;
  void check(bool ok, const std::string& what) {
    if (ok) return;
    if (bad++ == 0) first = what;
  }
};

void check_group(const std::string& name) {
  SCOPED_TRACE(name);
  Group grp(name);
  const POINT_GROUP& pg = grp.pg;
  ASSERT_EQ(grp.run.code, 0) << grp.run.out;
  const int N = pg.NOPS;
  ASSERT_EQ(grp.nfound, N);
  EXPECT_GE(pg.NRIT, N);
  EXPECT_LE(pg.NOPS + 1 + pg.NGEN, IRMAT_COLS);

  // Irrep dimensions follow the letters and fill NRIT rows.
  int rows_used = 0;
  for (int k = 1; k <= pg.NRI; ++k) {
    const std::string letters = "ABETGH";
    const int d = std::max(1, int(letters.find(pg.IRLAB[k][0])));
    EXPECT_EQ(pg.IRDIM[k], d) << pg.IRLAB[k];
    rows_used += d * d;
    for (int m = 1; m < k; ++m) EXPECT_NE(pg.IRLAB[m], pg.IRLAB[k]);
  }
  EXPECT_EQ(rows_used, pg.NRIT);

  // Operations: the identity first, then the generators in their order, all
  // distinct and orthogonal, and closed under products.
  EXPECT_TRUE(same(op(pg, 1), E3, 0.0));
  if (name != "C1")
    for (int j = 1; j <= pg.NGEN; ++j) {
      EXPECT_TRUE(same(op(pg, 1 + j), op(pg, N + 1 + j), 0.0)) << "generator " << j;
      for (int r = 1; r <= pg.NRIT; ++r) EXPECT_EQ(pg.IRMAT(r, 1 + j), pg.IRMAT(r, N + 1 + j));
    }
  Tally t;
  std::vector<int> prod(std::size_t(N * N));
  for (int g = 1; g <= N; ++g) {
    const Mat a = op(pg, g);
    Mat ata{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) ata[std::size_t(i + 3 * j)] += a[std::size_t(k + 3 * i)] * a[std::size_t(k + 3 * j)];
    t.check(same(ata, E3, 1e-12), "orthogonality of " + std::to_string(g));
    t.check(find(pg, a) == g, "slot " + std::to_string(g) + " repeats");
    for (int h = 1; h <= N; ++h) {
      const int m = find(pg, mul(a, op(pg, h)));
      t.check(m != 0, "product not in the group");
      prod[std::size_t((g - 1) * N + h - 1)] = m;
    }
  }
  ASSERT_EQ(t.bad, 0) << t.first;

  // Against the explicit construction.
  const std::vector<Mat> want = expected_operations(name);
  if (!want.empty()) {
    EXPECT_EQ(int(want.size()), N);
    for (const Mat& m : want) t.check(find(pg, m) != 0, "an operation of the group is missing");
  } else {
    // I and IH: 1 identity, 15 C2, 20 C3, 12 + 12 C5 (traces 3, -1, 0, and
    // the two golden ratios), and their negatives in IH.
    int cnt[5] = {0, 0, 0, 0, 0};
    const double gold = (1 + std::sqrt(5.0)) / 2;
    const double tr[5] = {3, -1, 0, gold, 1 - gold};
    for (int g = 1; g <= N; ++g) {
      const Mat a = op(pg, g);
      const double det = a[0] * (a[4] * a[8] - a[7] * a[5]) - a[3] * (a[1] * a[8] - a[7] * a[2]) +
                         a[6] * (a[1] * a[5] - a[4] * a[2]);
      const double trace = (a[0] + a[4] + a[8]) * (det > 0 ? 1 : -1);
      for (int c = 0; c < 5; ++c)
        if (std::abs(trace - tr[c]) < 1e-9) ++cnt[c];
    }
    const int f = name == "IH" ? 2 : 1;
    EXPECT_EQ(cnt[0], f);
    EXPECT_EQ(cnt[1], 15 * f);
    EXPECT_EQ(cnt[2], 20 * f);
    EXPECT_EQ(cnt[3], 12 * f);
    EXPECT_EQ(cnt[4], 12 * f);
  }
  ASSERT_EQ(t.bad, 0) << t.first;

  std::vector<int> off(std::size_t(pg.NRI + 1), 0);
  for (int k = 2; k <= pg.NRI; ++k) off[std::size_t(k)] = off[std::size_t(k - 1)] + pg.IRDIM[k - 1] * pg.IRDIM[k - 1];
  auto D = [&](int k, int p, int q, int g) {
    return pg.irmat[std::size_t(off[std::size_t(k)] + (q - 1) * pg.IRDIM[k] + p - 1) + std::size_t(MAXRIT) * (g - 1)];
  };
  for (int k = 1; k <= pg.NRI; ++k) ASSERT_EQ(off[std::size_t(k)], pg.IROFF(k));

  // Representations: D(g) D(h) = D(gh) in every irrep.
  for (int g = 1; g <= N; ++g)
    for (int h = 1; h <= N; ++h) {
      const int m = prod[std::size_t((g - 1) * N + h - 1)];
      for (int k = 1; k <= pg.NRI; ++k) {
        const int d = pg.IRDIM[k];
        for (int p = 1; p <= d; ++p)
          for (int q = 1; q <= d; ++q) {
            double s = 0.0;
            for (int r = 1; r <= d; ++r) s += D(k, p, r, g) * D(k, r, q, h);
            t.check(std::abs(s - D(k, p, q, m)) < 1e-9, "homomorphism in " + pg.IRLAB[k]);
          }
      }
    }
  ASSERT_EQ(t.bad, 0) << t.first;

  // Orthogonality theorem: sum_g D^a_ij D^b_kl = (N/d) delta_ab delta_ik
  // delta_jl, plus (N/d) J_ik J_jl for an E that stands for a complex pair
  // (its matrices commute with the rotation J by 90 degrees).
  const bool cplx = complex_pairs(name);
  auto J = [](int i, int k) { return i == 1 && k == 2 ? -1.0 : i == 2 && k == 1 ? 1.0 : 0.0; };
  double complete = 0.0;
  for (int a = 1; a <= pg.NRI; ++a) {
    const int da = pg.IRDIM[a];
    const bool pair = cplx && pg.IRLAB[a][0] == 'E';
    complete += double(da * da) / (pair ? 2 : 1);
    for (int b = 1; b <= pg.NRI; ++b) {
      const int db = pg.IRDIM[b];
      for (int i = 1; i <= da; ++i)
        for (int j = 1; j <= da; ++j)
          for (int k = 1; k <= db; ++k)
            for (int l = 1; l <= db; ++l) {
              double s = 0.0;
              for (int g = 1; g <= N; ++g) s += D(a, i, j, g) * D(b, k, l, g);
              double want_s = 0.0;
              if (a == b)
                want_s = double(N) / da * ((i == k && j == l ? 1.0 : 0.0) + (pair ? J(i, k) * J(j, l) : 0.0));
              t.check(std::abs(s - want_s) < 1e-9 * N,
                      "orthogonality " + pg.IRLAB[a] + " " + pg.IRLAB[b]);
            }
    }
  }
  EXPECT_NEAR(complete, N, 1e-12) << "irreps missing or repeated";
  ASSERT_EQ(t.bad, 0) << t.first;

  check_labels(name, pg);

  // Product table: the product of characters, where the group has one.
  std::string four = name;
  four.resize(4, ' ');
  if (has_product_table(four)) {
    ASSERT_EQ(pg.NRI, N);
    for (int a = 1; a <= N; ++a)
      for (int b = 1; b <= N; ++b) {
        const int c = pg.IRPROD(a, b);
        ASSERT_GE(c, 1);
        ASSERT_LE(c, N);
        for (int g = 1; g <= N; ++g)
          EXPECT_EQ(pg.character(c, g), pg.character(a, g) * pg.character(b, g));
        EXPECT_EQ(pg.IRPROD(b, a), c);
      }
  } else {
    for (int v : pg.irprod) EXPECT_EQ(v, 0);
  }
}

TEST(TABIR, EveryGroupClosesWithValidRepresentations) {
  for (const std::string& name : testing_pg::all_group_names()) check_group(name);
}

TEST(TABIR, OrderOfDiscovery) {
  const double pi = 3.141592653589793;
  {
    Group g("C3");
    ASSERT_EQ(g.nfound, 3);
    EXPECT_TRUE(same(op(g.pg, 2), rz(2 * pi / 3), 1e-12));
    EXPECT_TRUE(same(op(g.pg, 3), rz(4 * pi / 3), 1e-12));
  }
  {
    Group g("D3");
    ASSERT_EQ(g.nfound, 6);
    const Mat c3 = rz(2 * pi / 3);
    const std::vector<Mat> want = {E3, c3, C2X, mul(c3, c3), mul(c3, C2X), mul(C2X, c3)};
    for (int s = 1; s <= 6; ++s) EXPECT_TRUE(same(op(g.pg, s), want[std::size_t(s - 1)], 1e-12)) << s;
  }
  {
    Group g("C2V");
    ASSERT_EQ(g.nfound, 4);
    const std::vector<Mat> want = {E3, rz(pi), SXZ, rows({-1, 0, 0, 0, 1, 0, 0, 0, 1})};
    for (int s = 1; s <= 4; ++s) EXPECT_TRUE(same(op(g.pg, s), want[std::size_t(s - 1)], 1e-12)) << s;
    EXPECT_EQ(g.pg.IRPROD(3, 4), 2);  // B1 x B2 = A2
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(g.pg.IRPROD(a, a), 1);
  }
  {
    Group g("D2H");
    for (int b = 1; b <= 8; ++b) EXPECT_EQ(g.pg.IRPROD(1, b), b);
    EXPECT_EQ(g.pg.IRPROD(5, 2), 6);  // AU x B1G = B1U
  }
  {
    Group g("C1");
    EXPECT_EQ(g.nfound, 1);
    EXPECT_EQ(g.pg.IRPROD(1, 1), 1);
  }
  {
    // IH: columns 1..121 by the closure, the generators in 122..124.
    Group g("IH");
    EXPECT_EQ(g.nfound, 120);
    EXPECT_EQ(g.pg.NRIT, MAXRIT);
  }
}

TEST(TABIR, MoreOperationsThanTheOrderAreRefused) {
  // T with its C2 about x replaced by a C4 about z closes on 24 operations.
  std::vector<double> work(4000, 0.0);
  POINT_GROUP pg;
  auto r = capture([&] { LEGGI(work, pg, 1, "T", -1); });
  ASSERT_EQ(r.code, 0);
  const Mat c4z = rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
  std::copy(c4z.begin(), c4z.end(), work.begin() + (pg.IGEN - 1) + 9);
  const std::vector<double> gens(work.begin() + (pg.IGEN - 1), work.begin() + (pg.IGEN - 1) + 18);
  const std::vector<double> gen_cols(pg.irmat_column(pg.NOPS + 2), pg.irmat_column(pg.NOPS + 4));
  r = capture([&] { check_operation_count(TABIR(pg), pg); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "\n TROVATE   13 OPERAZIONI DI SIMMETRIA\n" + LATIN);
  EXPECT_EQ(std::vector<double>(work.begin() + (pg.IGEN - 1), work.begin() + (pg.IGEN - 1) + 18), gens);
  EXPECT_EQ(std::vector<double>(pg.irmat_column(pg.NOPS + 2), pg.irmat_column(pg.NOPS + 4)), gen_cols);
}

TEST(TABIR, ProductOutsideTheIrrepsStops) {
  // C2V with B2 made even under C2: A2 x B1 is then no irrep of the table.
  std::vector<double> work(4000, 0.0);
  POINT_GROUP pg;
  auto r = capture([&] { LEGGI(work, pg, 1, "C2V", -1); });
  ASSERT_EQ(r.code, 0);
  pg.IRMAT(4, pg.NOPS + 2) = 1.0;
  r = capture([&] { TABIR(pg); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "\n ERRORI IN TABIR\n" + LATIN);
}

TEST(PointGroupStage, SetsUpAndClosesTheGroup) {
  std::vector<double> work(4000, 0.0);
  POINT_GROUP pg;
  const auto r = capture([&] { setup_point_group(work, pg, 1, "D3H ", -1); });
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "\n GENERATORE NO.1: C3Z\n GENERATORE NO.2: C2X\n GENERATORE NO.3: SIGMA-XY\n");
  EXPECT_EQ(pg.NOPS, 12);
  EXPECT_EQ(pg.next_free(), 1 + 9 * 13 + 27);
  // Characters of E' at C3 and at sigma_h (slot 4, found in pass 1).
  EXPECT_NEAR(pg.character(3, 2), -1.0, 1e-12);
  EXPECT_NEAR(pg.character(3, 4), 2.0, 1e-12);
  EXPECT_NEAR(pg.character(6, 4), -2.0, 1e-12);
}

}  // namespace
}  // namespace karvo::teskaro
