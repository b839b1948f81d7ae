#include "analysis/data/gaublock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "analysis/data/block_kernels.h"
#include "analysis/data/vespilo.h"
#include "runtime/cpu.h"

namespace karvo::data {

namespace {

using blockk::Func;
using blockk::Group;
using blockk::Prep;
using blockk::Term;

constexpr int kMaxPower = 16;  // GAUVAL's clamp of the powers

// The per-group plan of the basis in VESPILO, with the basis data it was
// built from (a memory compare at every fill sees any edit of the basis, as
// GAUVAL's does).
struct BlockTable {
  int nprim = -1, nbasis = -1;
  bool whole = false;  // built from arrays as long as the counts
  std::vector<double> key_prim;  // PRIM columns 0 to 3; the coefficients are read live
  std::vector<int> key_l[3], key_first, key_last;
  std::vector<Group> groups;
  std::vector<Term> terms;
  std::vector<int> tstart;
  std::vector<Func> funcs;
  std::vector<Prep> prep;
  std::vector<int> pstart;
  blockk::Plan plan{};
};

BlockTable TABLE;
std::shared_mutex TABLE_MUTEX;  // shared while filling, exclusive while rebuilding

std::atomic<int> PATH{int(BlockPath::Best)};

int count(int n) { return n > 0 ? n : 0; }

template <class T>
bool same(const std::vector<T>& key, const std::vector<T>& now, std::size_t n) {
  return key.size() == n && now.size() >= n &&
         (n == 0 || std::memcmp(key.data(), now.data(), n * sizeof(T)) == 0);
}

// True when the basis arrays hold at least what the counts say.
bool whole_basis(const VespiloBasis& B, int np, int nb) {
  return B.PRIM.size() >= 5 * std::size_t(np) && B.LX.size() >= std::size_t(np) &&
         B.LY.size() >= std::size_t(np) && B.LZ.size() >= std::size_t(np) &&
         B.FIRST.size() >= std::size_t(nb) && B.LAST.size() >= std::size_t(nb);
}

bool current(const BlockTable& T) {
  const Vespilo& V = VESPILO;
  const int np = count(V.counts.NPRIM), nb = count(V.counts.NBASIS);
  if (T.nprim != np || T.nbasis != nb) return false;
  const VespiloBasis& B = V.basis;
  if (!whole_basis(B, np, nb)) return !T.whole;  // the empty table of a short basis
  return T.whole && same(T.key_prim, B.PRIM, 4 * std::size_t(np)) && same(T.key_l[0], B.LX, np) &&
         same(T.key_l[1], B.LY, np) && same(T.key_l[2], B.LZ, np) &&
         same(T.key_first, B.FIRST, nb) && same(T.key_last, B.LAST, nb);
}

void build(BlockTable& T) {
  const Vespilo& V = VESPILO;
  const VespiloBasis& B = V.basis;
  const int np = count(V.counts.NPRIM), nb = count(V.counts.NBASIS);
  T = BlockTable{};
  T.nprim = np;
  T.nbasis = nb;
  // A basis whose arrays are shorter than its counts gets empty functions,
  // current while the arrays stay short: nothing is read past an array.
  T.whole = whole_basis(B, np, nb);
  T.tstart.assign(nb + 1, 0);
  T.pstart.assign(nb + 1, 0);
  if (!T.whole) {
    T.funcs.assign(nb, Func{0, 0, 0, {0, 0, 0}, 0});
    T.plan = {nb, 1, 1, nullptr, nullptr, T.tstart.data(), T.funcs.data(), nullptr,
              T.pstart.data()};
    return;
  }
  T.key_prim.assign(B.PRIM.begin(), B.PRIM.begin() + 4 * std::size_t(np));
  T.key_l[0].assign(B.LX.begin(), B.LX.begin() + np);
  T.key_l[1].assign(B.LY.begin(), B.LY.begin() + np);
  T.key_l[2].assign(B.LZ.begin(), B.LZ.begin() + np);
  T.key_first.assign(B.FIRST.begin(), B.FIRST.begin() + nb);
  T.key_last.assign(B.LAST.begin(), B.LAST.begin() + nb);

  // Groups: primitives of one centre and exponent.  Shells list their
  // components one after another, so looking back a little finds them.
  auto prim = [&](int p, int c) { return B.PRIM[p + std::size_t(np) * c]; };
  auto power = [&](int p, int c) { return std::clamp(T.key_l[c][p], 0, kMaxPower); };
  std::vector<int> group_of(np, -1);
  constexpr int kLookBack = 64;
  for (int p = 0; p < np; ++p) {
    const double x = prim(p, 0), y = prim(p, 1), z = prim(p, 2), a = prim(p, 3);
    int g = -1;
    for (int q = p - 1; q >= 0 && q >= p - kLookBack && g < 0; --q) {
      const Group& G = T.groups[group_of[q]];
      if (G.x == x && G.y == y && G.z == z && G.a == a) g = group_of[q];
    }
    if (g < 0) {
      g = int(T.groups.size());
      T.groups.push_back({x, y, z, a, {0, 0, 0}, {0, 0, 0}});
    }
    group_of[p] = g;
    for (int c = 0; c < 3; ++c) T.groups[g].lmax[c] = std::max(T.groups[g].lmax[c], power(p, c));
  }
  int slot_rows = 1;
  for (Group& G : T.groups) {
    int r = 1;
    for (int c = 0; c < 3; ++c) {
      G.axis[c] = r;
      r += 4 * (G.lmax[c] + 1);
    }
    slot_rows = std::max(slot_rows, r);
  }

  // Functions of one centre and one set of powers are summed radially; the
  // groups of any other need their factor tables.
  T.funcs.assign(nb, Func{0, 0, 0, {0, 0, 0}, 0});
  std::vector<char> tables(T.groups.size(), 0);
  for (int mu = 0; mu < nb; ++mu) {
    const int f = B.FIRST[mu], n = B.LAST[mu] - f + 1;
    if (n <= 0) continue;
    Func& F = T.funcs[mu];
    F = {prim(f, 0), prim(f, 1), prim(f, 2), {power(f, 0), power(f, 1), power(f, 2)}, 1};
    for (int p = f; p <= B.LAST[mu]; ++p)
      if (prim(p, 0) != F.x || prim(p, 1) != F.y || prim(p, 2) != F.z || power(p, 0) != F.l[0] ||
          power(p, 1) != F.l[1] || power(p, 2) != F.l[2])
        F.radial = 0;
    if (n > blockk::kMaxRadialTerms) F.radial = 0;
    if (!F.radial)
      for (int p = f; p <= B.LAST[mu]; ++p) tables[group_of[p]] = 1;
  }

  // Slots: a function's groups are all resident when its values are summed;
  // a group stays in its slot while later functions need it, the least
  // recently used one making room.
  int most = 0;
  std::vector<int> distinct;
  for (int mu = 0; mu < nb; ++mu) {
    distinct.clear();
    for (int p = B.FIRST[mu]; p <= B.LAST[mu]; ++p)
      if (std::find(distinct.begin(), distinct.end(), group_of[p]) == distinct.end())
        distinct.push_back(group_of[p]);
    most = std::max(most, int(distinct.size()));
  }
  const int nslot = std::max(16, most + 1);
  std::vector<int> resident(nslot, -1), slot_of(T.groups.size(), -1);
  std::vector<long> used(nslot, 0);
  long clock = 0;
  for (int mu = 0; mu < nb; ++mu) {
    const long start = clock;
    T.tstart[mu] = int(T.terms.size());
    T.pstart[mu] = int(T.prep.size());
    for (int p = B.FIRST[mu]; p <= B.LAST[mu]; ++p) {
      const int g = group_of[p];
      int s = slot_of[g];
      if (s < 0) {
        s = -1;
        for (int k = 0; k < nslot; ++k)
          if (used[k] <= start && (s < 0 || used[k] < used[s])) s = k;
        if (resident[s] >= 0) slot_of[resident[s]] = -1;
        resident[s] = g;
        slot_of[g] = s;
        T.prep.push_back({g, s, tables[g]});
      }
      used[s] = ++clock;
      const Group& G = T.groups[g];
      Term t{p, s, {0, 0, 0}, G.a};
      for (int c = 0; c < 3; ++c) t.tab[c] = G.axis[c] + 4 * power(p, c);
      T.terms.push_back(t);
    }
  }
  T.tstart[nb] = int(T.terms.size());
  T.pstart[nb] = int(T.prep.size());
  T.plan = {nb,           nslot,          slot_rows,      T.groups.data(), T.terms.data(),
            T.tstart.data(), T.funcs.data(), T.prep.data(), T.pstart.data()};
}

}  // namespace

void set_block_path(BlockPath path) { PATH.store(int(path), std::memory_order_relaxed); }

bool block_path_avx2() {
  return PATH.load(std::memory_order_relaxed) == int(BlockPath::Best) && rt::has_avx2_fma();
}

void GAUVAL_BLOCK(const double* X, const double* Y, const double* Z, int np, int NCOMP,
                  BasisBlock& B) {
  const int ord = NCOMP == 1 ? 0 : NCOMP == 4 ? 1 : NCOMP == 10 ? 2 : 3;
  const int nc = (ord + 1) * (ord + 2) * (ord + 3) / 6;
  std::shared_lock lock(TABLE_MUTEX);
  while (!current(TABLE)) {
    lock.unlock();
    {
      std::unique_lock rebuild(TABLE_MUTEX);
      if (!current(TABLE)) build(TABLE);
    }
    lock.lock();
  }
  const blockk::Plan& plan = TABLE.plan;
  np = std::max(np, 0);
  B.np = np;
  B.ncomp = nc;
  B.nbasis = plan.nbasis;
  B.LD = (np + 7) / 8 * 8;
  const std::size_t LD = B.LD;
  auto grow = [](auto& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
  };
  grow(B.v, nc * std::size_t(plan.nbasis) * LD);
  grow(B.xyz, 3 * LD);
  grow(B.work, std::size_t(plan.nslot) * plan.slot_rows * LD);
  grow(B.dead, std::size_t(plan.nslot));
  if (np == 0) return;
  double* xyz[3] = {B.xyz.data(), B.xyz.data() + LD, B.xyz.data() + 2 * LD};
  const double* in[3] = {X, Y, Z};
  for (int c = 0; c < 3; ++c) {
    std::copy(in[c], in[c] + np, xyz[c]);
    std::fill(xyz[c] + np, xyz[c] + LD, in[c][0]);  // padding: a real point, zeroed at the end
  }
  const std::size_t nprim = TABLE.whole ? count(VESPILO.counts.NPRIM) : 0;
  const blockk::FillArgs args{&plan,  VESPILO.basis.PRIM.data() + 4 * nprim,
                              xyz[0], xyz[1],
                              xyz[2], np,
                              B.LD,   ord,
                              B.v.data(), B.work.data(),
                              B.dead.data()};
  if (block_path_avx2())
    blockk::fill_avx2(args);
  else
    blockk::fill_portable(args);
}

}  // namespace karvo::data
