// The shell-quartet kernels against the function-quartet kernels they
// replaced: old_kernels_ref.txt holds values of the old kernels (grid Boys
// values, as the program ran them) for quartets of every class up to
// (ff|ff), made by the disabled test WriteOldKernelTable below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "modules/teskaro/tests/integrals_test_util.h"
#include "modules/teskaro/twoe_frame.h"
#include "modules/teskaro/twoe_shell.h"

namespace karvo::teskaro {
namespace {

using testing_int::load_basis;
using testing_int::read_words;
using testing_int::TestBasis;

int kind_of(int type) { return type == 1 ? 0 : type <= 4 ? 1 : type <= 10 ? 2 : 3; }

// The shells of a test basis: function numbers of each shell's components,
// told apart by centre, kind and first exponent.
std::vector<std::vector<int>> shells_of(const TestBasis& b) {
  std::map<std::tuple<int, int, double>, std::size_t> at;
  std::vector<std::vector<int>> shells;
  for (const BasisFn& f : b.fn) {
    const auto key = std::make_tuple(f.centre, kind_of(f.type), b.pt.alpha(f.first));
    auto it = at.find(key);
    if (it == at.end()) {
      it = at.emplace(key, shells.size()).first;
      shells.emplace_back();
    }
    shells[it->second].push_back(f.num);
  }
  return shells;
}

struct Q4 {
  int i, j, k, l;
  bool operator<(const Q4& o) const { return std::tie(i, j, k, l) < std::tie(o.i, o.j, o.k, o.l); }
};

// The loop order's form of a function quartet: i >= j, k >= l, (i j) >= (k l).
Q4 canonical(int a, int b, int c, int d) {
  if (a < b) std::swap(a, b);
  if (c < d) std::swap(c, d);
  if (std::tie(c, d) > std::tie(a, b)) {
    std::swap(a, c);
    std::swap(b, d);
  }
  return {a, b, c, d};
}

// Per class (la lb | lc ld), la >= lb, lc >= ld, bra >= ket: one centre, four
// shells on three centres, two centres and a bra on the ket's centres; at
// most 48 function quartets of each, by a fixed stride.
std::vector<Q4> table_quartets(const TestBasis& b) {
  const auto shells = shells_of(b);
  auto shell = [&](int centre, int kind) {
    for (const auto& s : shells)
      if (b.f(s[0]).centre == centre && kind_of(b.f(s[0]).type) == kind) return &s;
    return static_cast<const std::vector<int>*>(nullptr);
  };
  const int layouts[4][4] = {{1, 1, 1, 1}, {1, 2, 3, 1}, {2, 2, 3, 3}, {3, 1, 3, 1}};
  std::vector<Q4> out;
  for (int la = 0; la < 4; ++la)
    for (int lb = 0; lb <= la; ++lb)
      for (int lc = 0; lc <= la; ++lc)
        for (int ld = 0; ld <= lc; ++ld) {
          if (lc == la && ld > lb) continue;
          for (const auto& lay : layouts) {
            const std::vector<int>* s[4] = {shell(lay[0], la), shell(lay[1], lb), shell(lay[2], lc),
                                            shell(lay[3], ld)};
            std::set<Q4> qs;
            for (int fa : *s[0])
              for (int fb : *s[1])
                for (int fc : *s[2])
                  for (int fd : *s[3]) qs.insert(canonical(fa, fb, fc, fd));
            const std::vector<Q4> all(qs.begin(), qs.end());
            const std::size_t stride = (all.size() + 47) / 48;
            for (std::size_t q = 0; q < all.size(); q += stride) out.push_back(all[q]);
          }
        }
  return out;
}

struct OldKernels {
  TestBasis b = load_basis("old_kernels_basis.txt");
  std::vector<double> pair;
  BoysTable boys;
  OldKernels() {
    pair.assign(std::size_t(b.pt.n) * (b.pt.n + 1) / 2, 0.0);
    PAIR_TABLE(b.pt, pair.data());
    BOYS_TABLE(b.fn.back().type, boys);
  }
  TwoeData data() const { return TwoeData{b.pt, pair.data(), &boys, 1e-16, false}; }
};

// Run by hand, from a build of the old kernels, to write the table:
//   KARVO_WRITE_OLD_TABLE=path teskaro_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*WriteOldKernelTable'
TEST(ShellQuartetKernels, DISABLED_WriteOldKernelTable) {
  const char* path = std::getenv("KARVO_WRITE_OLD_TABLE");
  ASSERT_NE(path, nullptr);
  const OldKernels ok;
  const TwoeData d = ok.data();
  FILE* f = std::fopen(path, "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "# i j k l (ij|kl) of the function-quartet kernels over old_kernels_basis.txt\n");
  for (const Q4& q : table_quartets(ok.b)) {
    const double v = TWOE_INTEGRAL(d, Quartet{ok.b.f(q.i), ok.b.f(q.j), ok.b.f(q.k), ok.b.f(q.l)});
    std::fprintf(f, "%d %d %d %d %.17e\n", q.i, q.j, q.k, q.l, v);
  }
  std::fclose(f);
}


struct Stored {
  Q4 q;
  double v;
};

std::vector<Stored> stored() {
  std::vector<Stored> out;
  for (const auto& w : read_words("old_kernels_ref.txt"))
    out.push_back({{std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])}, std::stod(w[4])});
  return out;
}

ShellSet shell_set(const OldKernels& ok, const TwoeData& d) {
  ShellSet s;
  SHELL_SET(ok.b.pt, ok.b.fn.data(), int(ok.b.fn.size()), d, s);
  return s;
}

// The stored table reaches every class and the layouts of its quartets.
TEST(ShellQuartetKernels, StoredTableCoversEveryClassUpToFFFF) {
  const OldKernels ok;
  std::set<std::tuple<int, int, int, int>> classes;
  for (const Stored& s : stored())
    classes.insert({kind_of(ok.b.f(s.q.i).type), kind_of(ok.b.f(s.q.j).type), kind_of(ok.b.f(s.q.k).type),
                    kind_of(ok.b.f(s.q.l).type)});
  // (la lb | lc ld) up to the permutations of the loop order.
  EXPECT_GE(classes.size(), 55u);
  EXPECT_TRUE(classes.count({3, 3, 3, 3}));
}

// Both instruction-set paths agree with the old kernels to 1e-12 x
// max(1, |value|), and the component factors of the d and f shells are found.
TEST(ShellQuartetKernels, AgreeWithTheStoredOldValues) {
  const OldKernels ok;
  const TwoeData d = ok.data();
  const ShellSet s = shell_set(ok, d);
  ASSERT_TRUE(s.usable);
  EXPECT_EQ(s.lmax, 3);
  ShellScratch w(s.lmax);
  std::vector<double> block;
  double worst = 0.0;
  for (const Stored& r : stored()) {
    const double got = shell_function_quartet(s, d, r.q.i, r.q.j, r.q.k, r.q.l, w, block);
    const double err = std::fabs(got - r.v) / std::max(1.0, std::fabs(r.v));
    worst = std::max(worst, err);
    EXPECT_LE(err, 1e-12) << r.q.i << " " << r.q.j << " " << r.q.k << " " << r.q.l << ": " << got << " vs " << r.v;
  }
  RecordProperty("worst", testing_int::sci(worst));
}

// The portable path gives every block of the stored table's shells within
// the same tolerance as the vector path.
TEST(ShellQuartetKernels, PortableAndVectorPathsAgree) {
  const OldKernels ok;
  const TwoeData d = ok.data();
  const ShellSet s = shell_set(ok, d);
  ShellScratch w(s.lmax);
  std::vector<double> x(10000), y(10000);
  for (std::size_t p = 0; p < s.pairs.size(); ++p)
    for (std::size_t q = 0; q <= p; ++q) {
      SHELL_QUARTET(s, d, s.pairs[p], s.pairs[q], w, x.data());
      SHELL_QUARTET_PORTABLE(s, d, s.pairs[p], s.pairs[q], w, y.data());
      const int n = s.shells[std::size_t(s.pairs[p].a)].ncomp * s.shells[std::size_t(s.pairs[p].b)].ncomp *
                    s.shells[std::size_t(s.pairs[q].a)].ncomp * s.shells[std::size_t(s.pairs[q].b)].ncomp;
      for (int c = 0; c < n; ++c)
        ASSERT_LE(std::fabs(x[std::size_t(c)] - y[std::size_t(c)]), 1e-12 * std::max(1.0, std::fabs(y[std::size_t(c)])))
            << p << " " << q << " " << c;
    }
}

// With exact Boys values the blocks reproduce psi4's table of the other test
// basis to rounding, as the function kernels do.
TEST(ShellQuartetKernels, ExactAlgebraAgreesWithPsi4) {
  const TestBasis b = load_basis();
  std::vector<double> pair(std::size_t(b.pt.n) * (b.pt.n + 1) / 2);
  PAIR_TABLE(b.pt, pair.data());
  BoysTable boys;
  BOYS_TABLE(b.fn.back().type, boys);
  const TwoeData d{b.pt, pair.data(), &boys, 1e-16, true};
  ShellSet s;
  SHELL_SET(b.pt, b.fn.data(), int(b.fn.size()), d, s);
  ASSERT_TRUE(s.usable);
  ShellScratch w(s.lmax);
  std::vector<double> block;
  int n = 0;
  for (const auto& r : read_words("integrals_twoe_ref.txt")) {
    const int i = std::stoi(r[0]), j = std::stoi(r[1]), k = std::stoi(r[2]), l = std::stoi(r[3]);
    const double ref = std::stod(r[4]);
    const double got = shell_function_quartet(s, d, i, j, k, l, w, block);
    const double sij = shell_function_quartet(s, d, i, j, i, j, w, block);
    const double skl = shell_function_quartet(s, d, k, l, k, l, w, block);
    EXPECT_LE(std::fabs(got - ref), 2e-12 * std::fabs(ref) + 1e-14 * std::sqrt(std::fabs(sij * skl)))
        << i << " " << j << " " << k << " " << l << ": " << got << " vs " << ref;
    ++n;
  }
  EXPECT_GT(n, 4000);
}

// A basis whose components do not share exponents is not taken for shells.
TEST(ShellQuartetKernels, ComponentsOfDifferentExponentsFormNoShells) {
  OldKernels ok;
  const BasisFn& y = ok.b.f(ok.b.fn[std::size_t(std::find_if(ok.b.fn.begin(), ok.b.fn.end(),
                                                              [](const BasisFn& f) { return f.type == 3; }) -
                                                 ok.b.fn.begin())]
                                 .num);
  ok.b.prim[std::size_t(3 * ok.b.pt.n + y.first - 1)] *= 1.01;
  const ShellSet s = shell_set(ok, ok.data());
  EXPECT_FALSE(s.usable);
}

// Every component of every block of a shell set, with its canonical function
// quartet, from the vector or the portable kernel.
template <class Take>
void each_component(const ShellSet& s, const TwoeData& d, bool portable, Take&& take) {
  ShellScratch w(s.lmax);
  std::vector<double> x(10000);
  for (std::size_t p = 0; p < s.pairs.size(); ++p)
    for (std::size_t q = 0; q <= p; ++q) {
      const ShellPair& bra = s.pairs[p];
      const ShellPair& ket = s.pairs[q];
      if (portable)
        SHELL_QUARTET_PORTABLE(s, d, bra, ket, w, x.data());
      else
        SHELL_QUARTET(s, d, bra, ket, w, x.data());
      const Shell* sh[4] = {&s.shells[std::size_t(bra.a)], &s.shells[std::size_t(bra.b)],
                            &s.shells[std::size_t(ket.a)], &s.shells[std::size_t(ket.b)]};
      int idx = 0;
      for (int a = 0; a < sh[0]->ncomp; ++a)
        for (int b = 0; b < sh[1]->ncomp; ++b)
          for (int c = 0; c < sh[2]->ncomp; ++c)
            for (int e = 0; e < sh[3]->ncomp; ++e, ++idx)
              take(canonical(sh[0]->fn[a].num, sh[1]->fn[b].num, sh[2]->fn[c].num, sh[3]->fn[e].num),
                   x[std::size_t(idx)]);
    }
}

// Every block of a shell set by canonical function quartet (the first
// component that falls on it).
std::map<Q4, double> all_blocks(const ShellSet& s, const TwoeData& d) {
  std::map<Q4, double> v;
  each_component(s, d, false, [&](const Q4& k, double x) { v.emplace(k, x); });
  return v;
}

// An s and a p shell of one centre with the same exponents, grouped as one
// SP shell, give every component of every block as the two shells apart do
// (both paths, every component of each block, so (s p| and (p s| of one SP
// shell too, whose folded pairs take the mixed weights of both orders of
// the primitives); the Schwarz factor of an SP pair bounds all it covers.
TEST(ShellQuartetKernels, SpSetsGiveTheBlocksOfTheirShellsApart) {
  const TestBasis b = load_basis("sp_sets_basis.txt");
  std::vector<double> pair(std::size_t(b.pt.n) * (b.pt.n + 1) / 2);
  PAIR_TABLE(b.pt, pair.data());
  BoysTable boys;
  BOYS_TABLE(b.fn.back().type, boys);
  const TwoeData d{b.pt, pair.data(), &boys, 1e-16, false};
  ShellSet apart, sp;
  SHELL_SET(b.pt, b.fn.data(), int(b.fn.size()), d, apart, false);
  SHELL_SET(b.pt, b.fn.data(), int(b.fn.size()), d, sp);
  ASSERT_TRUE(apart.usable && sp.usable);
  const auto sp_shells = std::count_if(sp.shells.begin(), sp.shells.end(), [](const Shell& x) { return x.sp; });
  EXPECT_EQ(sp_shells, 3);
  EXPECT_EQ(sp.shells.size() + 3, apart.shells.size());
  const std::map<Q4, double> ref = all_blocks(apart, d);
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable" : "vector");
    double worst = 0.0;
    int64_t n = 0;
    each_component(sp, d, portable, [&](const Q4& k, double x) {
      ++n;
      const auto it = ref.find(k);
      ASSERT_NE(it, ref.end());
      const double err = std::fabs(x - it->second) / std::max(1.0, std::fabs(it->second));
      worst = std::max(worst, err);
      EXPECT_LE(err, 1e-12) << k.i << " " << k.j << " " << k.k << " " << k.l << ": " << x << " vs " << it->second;
    });
    EXPECT_GT(n, int64_t(ref.size()));
    RecordProperty(portable ? "worst_portable" : "worst_vector", testing_int::sci(worst));
  }
  // sqrt|(i j|i j)| <= the factor of the grouped pair of i and j.
  for (const auto& [k, v] : ref) {
    if (k.i != k.k || k.j != k.l) continue;
    const int64_t p = sp.pair_index(sp.shell_of[std::size_t(k.i - 1)], sp.shell_of[std::size_t(k.j - 1)]);
    EXPECT_LE(std::sqrt(std::fabs(v)), sp.schwarz[std::size_t(p)] * (1.0 + 1e-12)) << k.i << " " << k.j;
  }
}

}  // namespace
}  // namespace karvo::teskaro
