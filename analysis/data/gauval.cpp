#include "analysis/data/gauval.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "analysis/data/vespilo.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

constexpr int kMaxPower = 16;  // above the highest power of the type codes (10)

template <class T>
bool same(const std::vector<T>& a, const T* b, std::size_t n) {
  return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n * sizeof(T)) == 0);
}

// Taken during static initialisation, on the thread that runs main: its
// PRIMVAL is the module's.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();

// True when the shells were built from the basis now in VESPILO.
bool shells_current() {
  const VespiloBasis& B = VESPILO.basis;
  const KernelShells& S = KERNEL_SHELLS;
  const std::size_t np = VESPILO.counts.NPRIM > 0 ? VESPILO.counts.NPRIM : 0;
  return S.members.size() == np && B.PRIM.size() >= 4 * np && B.LX.size() >= np &&
         B.LY.size() >= np && B.LZ.size() >= np && same(S.key_prim, B.PRIM.data(), 4 * np) &&
         same(S.key_lx, B.LX.data(), np) && same(S.key_ly, B.LY.data(), np) &&
         same(S.key_lz, B.LZ.data(), np);
}

}  // namespace

void prepare_kernels() {
  Vespilo& V = VESPILO;
  KernelShells& S = KERNEL_SHELLS;
  const int np = V.counts.NPRIM > 0 ? V.counts.NPRIM : 0;
  S.key_prim.assign(V.basis.PRIM.begin(), V.basis.PRIM.begin() + 4 * std::size_t(np));
  S.key_lx.assign(V.basis.LX.begin(), V.basis.LX.begin() + np);
  S.key_ly.assign(V.basis.LY.begin(), V.basis.LY.begin() + np);
  S.key_lz.assign(V.basis.LZ.begin(), V.basis.LZ.begin() + np);
  S.groups.clear();
  S.members.assign(np, KernelShells::Member{-1, {0, 0, 0}});
  // Shells list their components one after another, so the members of a
  // group lie close together: look back a little only.
  constexpr int kLookBack = 64;
  for (int p = 0; p < np; ++p) {
    const double x = PRIM(p, 0), y = PRIM(p, 1), z = PRIM(p, 2), a = PRIM(p, 3);
    int g = -1;
    for (int q = p - 1; q >= 0 && q >= p - kLookBack && g < 0; --q) {
      const KernelShells::Group& G = S.groups[S.members[q].group];
      if (G.x == x && G.y == y && G.z == z && G.a == a) g = S.members[q].group;
    }
    if (g < 0) {
      g = int(S.groups.size());
      S.groups.push_back({x, y, z, a, {0, 0, 0}, 0});
    }
    S.members[p].group = g;
    const int l[3] = {V.basis.LX[p], V.basis.LY[p], V.basis.LZ[p]};
    for (int c = 0; c < 3; ++c)
      S.groups[g].lmax[c] = std::max(S.groups[g].lmax[c], std::clamp(l[c], 0, kMaxPower));
  }
  int n = 0;
  for (KernelShells::Group& G : S.groups) {
    G.off = n;
    n += 4 * (G.lmax[0] + G.lmax[1] + G.lmax[2] + 3);
  }
  for (int p = 0; p < np; ++p) {
    KernelShells::Member& M = S.members[p];
    const KernelShells::Group& G = S.groups[M.group];
    const int l[3] = {V.basis.LX[p], V.basis.LY[p], V.basis.LZ[p]};
    int o = G.off;
    for (int c = 0; c < 3; ++c) {
      M.tab[c] = o + 4 * std::clamp(l[c], 0, kMaxPower);
      o += 4 * (G.lmax[c] + 1);
    }
  }
  S.ntab = n;
  ++S.generation;
}

bool main_thread() {
  thread_local const bool main = std::this_thread::get_id() == MAIN_THREAD;
  return main;
}

double* primval_data() {
  const bool main = main_thread();
  std::vector<double>& pv = main ? VESPILO.basis.PRIMVAL : KERNEL_SCRATCH.primval;
  if (!main && pv.size() != VESPILO.basis.PRIMVAL.size())
    pv.assign(VESPILO.basis.PRIMVAL.size(), 0.0);
  return pv.data();
}

namespace {

// One-dimensional factors P0..PORD of u^l exp(-a u^2) without the
// exponential, from the powers pw of u; terms with a zero prefactor are
// left out, so no negative power is formed.
template <int ORD>
inline void axis_factors(const double* pw, int l, double a, double* P) {
  P[0] = pw[l];
  if constexpr (ORD >= 1) {
    P[1] = -2.0 * a * pw[l + 1];
    if (l >= 1) P[1] += l * pw[l - 1];
  }
  if constexpr (ORD >= 2) {
    P[2] = -2.0 * a * (2 * l + 1) * pw[l] + 4.0 * a * a * pw[l + 2];
    if (l >= 2) P[2] += l * (l - 1) * pw[l - 2];
  }
  if constexpr (ORD >= 3) {
    P[3] = 12.0 * a * a * (l + 1) * pw[l + 1] - 8.0 * a * a * a * pw[l + 3];
    if (l >= 1) P[3] -= 6.0 * a * l * l * pw[l - 1];
    if (l >= 3) P[3] += l * (l - 1) * (l - 2) * pw[l - 3];
  }
}

// Component (nx, ny, nz) of a primitive is E PX[nx] PY[ny] PZ[nz]; adds
// every component up to order ORD to acc.
template <int ORD>
inline void add_components(double E, const double* PX, const double* PY, const double* PZ,
                           double* acc) {
  acc[0] += E * PX[0] * PY[0] * PZ[0];
  if constexpr (ORD >= 1) {
    acc[1] += E * PX[1] * PY[0] * PZ[0];
    acc[2] += E * PX[0] * PY[1] * PZ[0];
    acc[3] += E * PX[0] * PY[0] * PZ[1];
  }
  if constexpr (ORD >= 2) {
    acc[4] += E * PX[2] * PY[0] * PZ[0];
    acc[5] += E * PX[0] * PY[2] * PZ[0];
    acc[6] += E * PX[0] * PY[0] * PZ[2];
    acc[7] += E * PX[1] * PY[1] * PZ[0];
    acc[8] += E * PX[1] * PY[0] * PZ[1];
    acc[9] += E * PX[0] * PY[1] * PZ[1];
  }
  if constexpr (ORD >= 3) {
    acc[10] += E * PX[3] * PY[0] * PZ[0];
    acc[11] += E * PX[0] * PY[3] * PZ[0];
    acc[12] += E * PX[0] * PY[0] * PZ[3];
    acc[13] += E * PX[2] * PY[1] * PZ[0];
    acc[14] += E * PX[2] * PY[0] * PZ[1];
    acc[15] += E * PX[1] * PY[2] * PZ[0];
    acc[16] += E * PX[0] * PY[2] * PZ[1];
    acc[17] += E * PX[1] * PY[0] * PZ[2];
    acc[18] += E * PX[0] * PY[1] * PZ[2];
    acc[19] += E * PX[1] * PY[1] * PZ[1];
  }
}

// exp(-a r^2) and the factor tables of every group at the point.
template <int ORD>
void prepare_groups(double X, double Y, double Z) {
  const KernelShells& H = KERNEL_SHELLS;
  KernelScratch& S = KERNEL_SCRATCH;
  const int ng = int(H.groups.size());
  for (int g = 0; g < ng; ++g) {
    const KernelShells::Group& G = H.groups[g];
    const double d[3] = {X - G.x, Y - G.y, Z - G.z};
    const double t = G.a * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (t > 500.0) {  // exp(-500) < 1e-217: the group contributes nothing
      S.ex[g] = -1.0;
      continue;
    }
    S.ex[g] = std::exp(-t);
    double* P = S.tab.data() + G.off;
    for (int c = 0; c < 3; ++c) {
      double pw[kMaxPower + 4];  // integer powers u^0 .. u^(lmax+ORD)
      pw[0] = 1.0;
      for (int k = 1; k <= G.lmax[c] + ORD; ++k) pw[k] = pw[k - 1] * d[c];
      for (int l = 0; l <= G.lmax[c]; ++l, P += 4) axis_factors<ORD>(pw, l, G.a, P);
    }
  }
}

// Each basis function sums its primitives as they are formed, so PRIMVAL
// receives the contracted values directly and no row holds primitives.
template <int ORD>
void contract(double X, double Y, double Z) {
  constexpr int NC = NCOMP_OF_DERIV[ORD];
  const Vespilo& V = VESPILO;
  const KernelScratch& S = KERNEL_SCRATCH;
  prepare_groups<ORD>(X, Y, Z);
  const int nb = V.counts.NBASIS;
  const std::size_t ld = V.basis.LDPV;
  double* pv = primval_data();
  double* col[NC];
  for (int k = 0; k < NC; ++k) col[k] = pv + ld * k;
  const int *first = V.basis.FIRST.data(), *last = V.basis.LAST.data();
  const double* coef = &PRIM(0, 4);
  const KernelShells::Member* mem = KERNEL_SHELLS.members.data();
  const double *ex = S.ex.data(), *tab = S.tab.data();
  for (int i = 0; i < nb; ++i) {
    double acc[NC] = {};
    for (int p = first[i]; p <= last[i]; ++p) {
      const KernelShells::Member& M = mem[p];
      const double e = ex[M.group];
      if (e < 0.0) continue;
      add_components<ORD>(coef[p] * e, tab + M.tab[0], tab + M.tab[1], tab + M.tab[2], acc);
    }
    for (int k = 0; k < NC; ++k) col[k][i] = acc[k];
  }
}

}  // namespace

void GAUVAL(double X, double Y, double Z, int NCOMP) {
  if (!shells_current()) {
    if (omp_in_parallel()) {
      std::printf("# GAUVAL: basis changed inside a parallel loop\n");
      rt::stop(1);
    }
    prepare_kernels();
  }
  KernelScratch& S = KERNEL_SCRATCH;
  if (S.generation != KERNEL_SHELLS.generation) {  // once per thread and build
    S.ex.assign(KERNEL_SHELLS.groups.size(), 0.0);
    S.tab.assign(KERNEL_SHELLS.ntab, 0.0);
    S.generation = KERNEL_SHELLS.generation;
  }
  switch (NCOMP) {
    case 1: contract<0>(X, Y, Z); break;
    case 4: contract<1>(X, Y, Z); break;
    case 10: contract<2>(X, Y, Z); break;
    default: contract<3>(X, Y, Z); break;
  }
}

}  // namespace karvo::data
