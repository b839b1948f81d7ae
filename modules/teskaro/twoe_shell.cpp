/*
 * Groups contracted functions into shells and evaluates whole shell quartets in one kernel call.
 * SHELL_SET has to run first: it checks and groups the functions, merges s and p shells on
 * request, lists the primitives of every shell pair, then runs each pair against itself for its
 * Schwarz factor. The quartet calls all go through run, which passes the pairs, the Boys limits
 * and the caller's scratch to the AVX2 or the portable kernel. Scratch and output block are
 * written during a call, so each thread needs its own.
 */
#include "modules/teskaro/twoe_shell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/cpu.h"

namespace karvo::teskaro {

namespace {

// Number of Cartesian power triples of total degree below n: cum(1) = 1, cum(2) = 4, cum(3) = 10.
constexpr int cum(int n) { return n * (n + 1) * (n + 2) / 6; }
// First type number of each kind s, p, d, f; the components follow without gaps, so d covers 5 to
// 10.
constexpr int KIND_FIRST[4] = {1, 2, 5, 11};
constexpr int KIND_NCOMP[4] = {1, 3, 6, 10};


// The components of shell kind l: the n-th function of each of its types.
bool group_shells(const PrimTable& pt, const BasisFn* fn, int n, ShellSet& s) {
  // Indexed by type from 1, so slot 0 stays empty.
  std::vector<std::vector<int>> of_type(21);
  for (int f = 0; f < n; ++f) {
    if (fn[f].type < 1 || fn[f].type > 20) return false;
    of_type[std::size_t(fn[f].type)].push_back(f);
  }
  s.shell_of.assign(std::size_t(n), -1);
  s.comp_of.assign(std::size_t(n), 0);
  for (int l = 0; l < 4; ++l) {
    // The k-th function of each type is taken to belong to the k-th shell of the kind, so the
    // types must occur equally often and in the same shell order. The checks below refuse a set
    // that breaks this.
    const auto& heads = of_type[std::size_t(KIND_FIRST[l])];
    for (int c = 1; c < KIND_NCOMP[l]; ++c)
      if (of_type[std::size_t(KIND_FIRST[l] + c)].size() != heads.size()) return false;
    for (std::size_t k = 0; k < heads.size(); ++k) {
      Shell sh;
      sh.l = l;
      sh.ncomp = KIND_NCOMP[l];
      const BasisFn& h = fn[heads[k]];
      sh.centre = h.centre;
      pt.centre(h.first, sh.R);
      const int np = h.last - h.first + 1;
      for (int c = 0; c < sh.ncomp; ++c) {
        const int f = of_type[std::size_t(KIND_FIRST[l] + c)][k];
        const BasisFn& g = fn[f];
        if (g.centre != h.centre || g.last - g.first + 1 != np) return false;
        // Components may differ by one constant factor. The pair weights are taken from the head
        // function, and the kernel gets the ratios to scale the other components.
        const double r = pt.c(g.first) / pt.c(h.first);
        for (int i = 0; i < np; ++i) {
          // Exact comparison is intended: one exponent sum and one product centre serve all
          // components of the shell.
          if (pt.alpha(g.first + i) != pt.alpha(h.first + i)) return false;
          double R[3];
          pt.centre(g.first + i, R);
          if (R[0] != sh.R[0] || R[1] != sh.R[1] || R[2] != sh.R[2]) return false;
          const double want = r * pt.c(h.first + i);
          // Written as a negated <= so that a NaN, from a zero head coefficient for example, also
          // refuses the set.
          if (!(std::fabs(pt.c(g.first + i) - want) <= 1e-14 * std::fabs(want))) return false;
        }
        sh.fn[c] = g;
        sh.ratio[c] = r;
        s.shell_of[std::size_t(f)] = int32_t(s.shells.size());
        s.comp_of[std::size_t(f)] = c;
      }
      s.shells.push_back(sh);
      s.lmax = std::max(s.lmax, l);
    }
  }
  return std::all_of(s.shell_of.begin(), s.shell_of.end(), [](int32_t v) { return v >= 0; });
}

// Each p shell with an s shell of its centre and exponents becomes an SP
// shell in its place; the s shell goes.
void group_sp_sets(const PrimTable& pt, ShellSet& s) {
  std::vector<Shell> sh = std::move(s.shells);
  std::vector<bool> gone(sh.size(), false);
  for (Shell& p : sh) {
    if (p.l != 1) continue;
    const int np = p.fn[0].last - p.fn[0].first + 1;
    for (std::size_t k = 0; k < sh.size(); ++k) {
      const Shell& q = sh[k];
      // An s shell already absorbed is passed over, so no two p shells can claim the same one.
      if (q.l != 0 || gone[k] || q.centre != p.centre || q.fn[0].last - q.fn[0].first + 1 != np) continue;
      bool same = true;
      for (int i = 0; i < np && same; ++i) same = pt.alpha(q.fn[0].first + i) == pt.alpha(p.fn[0].first + i);
      if (!same) continue;
      // Runs from the top down, since going upward would overwrite components not yet moved.
      // Afterwards component 0 is the s and 1 to 3 are the p functions, while l stays 1.
      for (int c = 3; c >= 1; --c) {
        p.fn[c] = p.fn[c - 1];
        p.ratio[c] = p.ratio[c - 1];
      }
      p.fn[0] = q.fn[0];
      p.ratio[0] = 1.0;
      p.ncomp = 4;
      p.sp = true;
      gone[k] = true;
      break;
    }
  }
  for (std::size_t k = 0; k < sh.size(); ++k)
    if (!gone[k]) s.shells.push_back(sh[k]);
  // Dropping s shells shifts the shell indices and merging shifts the components, so both maps are
  // written again. num - 1 must equal the function's index in fn, by which group_shells filled
  // them.
  for (std::size_t x = 0; x < s.shells.size(); ++x)
    for (int c = 0; c < s.shells[x].ncomp; ++c) {
      s.shell_of[std::size_t(s.shells[x].fn[c].num - 1)] = int32_t(x);
      s.comp_of[std::size_t(s.shells[x].fn[c].num - 1)] = c;
    }
}

// The first row of sub-shell c (0 the s, 1 the p of an SP set) of shell S.
int first_row(const Shell& S, int c) { return S.sp && c == 1 ? S.fn[1].first : S.fn[0].first; }

// Must follow group_sp_sets, because pairs hold shell indices and the sp flags. It also reads
// d.pair, so PAIR_TABLE has to be filled before.
void make_pairs(const PrimTable& pt, const TwoeData& d, ShellSet& s) {
  const int ns = int(s.shells.size());
  s.pairs.resize(std::size_t(int64_t(ns) * (ns + 1) / 2));
  s.prims.clear();
  for (int a = 0; a < ns; ++a)
    for (int b = 0; b <= a; ++b) {
      // The higher kind first, for the horizontal recurrence.
      const bool swap = s.shells[std::size_t(b)].l > s.shells[std::size_t(a)].l;
      // The slot is still that of (a, b); anyone reading the pair must take the order from sp.a
      // and sp.b.
      const int x = swap ? b : a, y = swap ? a : b;
      const Shell& X = s.shells[std::size_t(x)];
      const Shell& Y = s.shells[std::size_t(y)];
      ShellPair& sp = s.pairs[std::size_t(s.pair_index(a, b))];
      sp.a = x;
      sp.b = y;
      sp.la = X.l;
      sp.lb = Y.l;
      sp.spa = X.sp;
      sp.spb = Y.sp;
      const int na = X.sp ? 2 : 1, nb = Y.sp ? 2 : 1;
      const bool same_centre = X.centre == Y.centre;
      if (!same_centre)
        for (int k = 0; k < 3; ++k) sp.AB[k] = X.R[k] - Y.R[k];
      // Kept as an offset, not a pointer, because prims grows and may move while later pairs are
      // added.
      sp.first = int64_t(s.prims.size());
      const bool same = x == y;
      const int nx = X.fn[0].last - X.fn[0].first + 1, ny = Y.fn[0].last - Y.fn[0].first + 1;
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j < (same ? i + 1 : ny); ++j) {
          // A folded pair of one shell takes both orders of its primitives:
          // on one centre their values are the same, their weights differ
          // only between the s and p coefficients of an SP set.
          twoe::ShellPrim q;
          bool any = false;
          for (int k = 0; k < 4; ++k) q.K[k] = 0.0;
          for (int ca = 0; ca < na; ++ca)
            for (int cb = 0; cb < nb; ++cb) {
              double K = d.pair[pair_pos(first_row(X, ca) + i, first_row(Y, cb) + j) - 1];
              // For a plain shell this doubles K, the usual off-diagonal weight. For an SP set
              // with i = 1, j = 0, K[1] becomes K(s1, p0) + K(s0, p1), two different products.
              if (same && j < i) K += d.pair[pair_pos(first_row(X, ca) + j, first_row(Y, cb) + i) - 1];
              q.K[ca * nb + cb] = K;
              any = any || K != 0.0;
            }
          // Dropped only when every sub-shell weight is zero, as for mu > 500 in the pair table. A
          // distant pair can thus end with n = 0.
          if (!any) continue;
          twoe::PrimPair pp;
          // The rows of the first component serve the whole shell, SP sets included, since centre
          // and exponents were found equal.
          twoe::make_pair_ab(pt, same_centre, sp.AB, X.fn[0].first + i, Y.fn[0].first + j, pp);
          q.p = pp.p;
          q.h2 = pp.h2;
          for (int k = 0; k < 3; ++k) {
            q.P[k] = pp.P[k];
            q.PA[k] = pp.PA[k];
          }
          s.prims.push_back(q);
        }
      sp.n = int(int64_t(s.prims.size()) - sp.first);
    }
}

// The highest kind in the quartet decides: the asymptotic Boys form starts at T = 23.9 for s and
// p, at 27.9 once a d or f is present.
twoe::BoysLimits limits_of(int lmax) {
  return lmax <= 1 ? twoe::SP_LIMITS : lmax == 2 ? twoe::D_LIMITS : twoe::F_LIMITS;
}

void run(const ShellSet& s, const TwoeData& d, const ShellPair& bra, const ShellPair& ket,
         ShellScratch& w, double* out, bool portable) {
  const Shell& A = s.shells[std::size_t(bra.a)];
  const Shell& B = s.shells[std::size_t(bra.b)];
  const Shell& C = s.shells[std::size_t(ket.a)];
  const Shell& D = s.shells[std::size_t(ket.b)];
  const int lmax = std::max(std::max(A.l, B.l), std::max(C.l, D.l));
  const twoe::KernelArgs args{&bra, &ket, s.prims.data(), d.boys, limits_of(lmax), d.cutoff, d.exact_boys,
                              {A.ratio, B.ratio, C.ratio, D.ratio}, w.work.data(), out};
  // Determined once, on the first call, and then shared by all threads.
  static const bool avx2 = rt::has_avx2_fma();
  if (avx2 && !portable)
    twoe::shell_avx2::kernel(args);
  else
    twoe::shell_portable::kernel(args);
}

}  // namespace

// With lmax = 1, nE = 10 and nc = 3, so the parts are 2000, 6400, 500 and 360 doubles, plus 64
// spare. Scratch made for a smaller lmax than the set's is too short.
ShellScratch::ShellScratch(int lmax) {
  const int L = 2 * lmax, nE = cum(L + 1), nc = cum(lmax + 1) - cum(lmax);
  // The recurrence and the contracted sums hold four lanes (primitive
  // quartets side by side), the sums one set for each of the up to 16
  // sub-quartets of SP sets; 4 doubles spare for the alignment.
  const int64_t b = 4 * int64_t(nE) * nE * (2 * L + 1);
  const int64_t c = 16 * 4 * int64_t(nE) * nE;
  const int64_t h = int64_t(nE) * nE * (1 + cum(lmax + 1));
  const int64_t k = int64_t(cum(lmax + 1)) * nE * nc * nc;
  work.assign(std::size_t(b + c + h + k + 64), 0.0);
}

void SHELL_SET(const PrimTable& prim, const BasisFn* fn, int n, const TwoeData& d, ShellSet& s,
               bool sp_sets) {
  s = ShellSet{};
  // On refusal the set may be partly filled, so callers must test usable before reading anything
  // else.
  if (n <= 0 || !group_shells(prim, fn, n, s)) {
    s.usable = false;
    return;
  }
  if (sp_sets) group_sp_sets(prim, s);
  make_pairs(prim, d, s);
  s.usable = true;
  // Schwarz factors: sqrt of the largest (a b | a b) of each pair, with no
  // primitive dropped - a pair of small weight would have none left in its
  // own square, yet some beside a heavy pair.
  TwoeData whole = d;
  whole.cutoff = 0.0;
  // Each pair on any thread, into its own slot.
  s.schwarz.assign(s.pairs.size(), 0.0);
  const int64_t npairs = int64_t(s.pairs.size());
#pragma omp parallel
  {
    ShellScratch w(s.lmax);
    // Room for four f shells of 10 components each, 10^4 values.
    std::vector<double> block(10000);
#pragma omp for schedule(dynamic, 8)
    for (int64_t p = 0; p < npairs; ++p) {
      const ShellPair& sp = s.pairs[std::size_t(p)];
      run(s, whole, sp, sp, w, block.data(), false);
      const int na = s.shells[std::size_t(sp.a)].ncomp, nb = s.shells[std::size_t(sp.b)].ncomp;
      const int nab = na * nb;
      double big = 0.0;
      // The block is an nab by nab matrix here, and (a b | a b) lies on its diagonal: for two p
      // shells, nab = 9 and r = 4 reads element 40. fabs keeps a tiny negative rounding result out
      // of the square root.
      for (int r = 0; r < nab; ++r) big = std::max(big, std::fabs(block[std::size_t(r) * nab + r]));
      s.schwarz[std::size_t(p)] = std::sqrt(big);
    }
  }
}

void SHELL_QUARTET(const ShellSet& s, const TwoeData& d, const ShellPair& bra, const ShellPair& ket,
                   ShellScratch& w, double* out) {
  run(s, d, bra, ket, w, out, false);
}

void SHELL_QUARTET_PORTABLE(const ShellSet& s, const TwoeData& d, const ShellPair& bra,
                            const ShellPair& ket, ShellScratch& w, double* out) {
  run(s, d, bra, ket, w, out, true);
}

// Takes function numbers from 1 and computes the full shell block to return one element of it, so
// it is costly for reading many integrals of the same quartet.
double shell_function_quartet(const ShellSet& s, const TwoeData& d, int i, int j, int k, int l,
                              ShellScratch& w, std::vector<double>& block) {
  const int fi[4] = {i, j, k, l};
  int sh[4], cp[4];
  for (int x = 0; x < 4; ++x) {
    sh[x] = s.shell_of[std::size_t(fi[x] - 1)];
    cp[x] = s.comp_of[std::size_t(fi[x] - 1)];
  }
  const ShellPair& bra = s.pairs[std::size_t(s.pair_index(sh[0], sh[1]))];
  const ShellPair& ket = s.pairs[std::size_t(s.pair_index(sh[2], sh[3]))];
  block.resize(10000);
  run(s, d, bra, ket, w, block.data(), false);
  // A pair may hold its shells in the opposite order to the one asked for; the component numbers
  // are then exchanged to match. Two functions of one shell need no exchange.
  const bool sb = bra.a != sh[0], sk = ket.a != sh[2];
  const int ia = sb ? cp[1] : cp[0], ib = sb ? cp[0] : cp[1];
  const int ic = sk ? cp[3] : cp[2], id = sk ? cp[2] : cp[3];
  const int nb = s.shells[std::size_t(bra.b)].ncomp, nc = s.shells[std::size_t(ket.a)].ncomp,
            nd = s.shells[std::size_t(ket.b)].ncomp;
  // The last index runs fastest: with nb = nc = 3, nd = 1 and components 1, 2, 0, 0 the element is
  // (1 * 3 + 2) * 3 = 15.
  return block[std::size_t(((ia * nb + ib) * nc + ic) * nd + id)];
}

}  // namespace karvo::teskaro
