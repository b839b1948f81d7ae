// Basis functions at a point: GAUVAL fills PRIMVAL of the data module with
// the contracted Cartesian Gaussians and their derivatives up to third order.
//
// Index base: 0, as in vespilo.h.  Component k of a point value (PRIMVAL
// column k and every density array) follows COMP below:
//   0 value; 1-3 x, y, z; 4-9 xx, yy, zz, xy, xz, yz;
//   10-19 xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz.
// After GAUVAL(X, Y, Z, NCOMP), PRIMVAL(i, k) for i < NBASIS and k < NCOMP
// holds component k of basis function i; nothing else of PRIMVAL is
// meaningful.  Only the blocks up to NCOMP (1, 4, 10 or 20) are computed.
//
// Threads: every kernel may run on several threads at once.  The per-shell
// data (KERNEL_SHELLS) are shared and read-only while kernels run; PRIMVAL
// and the work areas (KERNEL_SCRATCH) are the calling thread's own.
#pragma once
#include <array>
#include <vector>

namespace karvo::data {

// Number of components of derivative order 0..3.
inline constexpr int NCOMP_OF_DERIV[4] = {1, 4, 10, 20};

// Derivative counts (nx, ny, nz) of each component.
struct Comp {
  int nx, ny, nz;
};
inline constexpr Comp COMP[20] = {
    {0, 0, 0},                                                        // value
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1},                                  // first
    {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},  // second
    {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0}, {2, 0, 1},            // third
    {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};

// Component holding the derivative (nx, ny, nz), nx + ny + nz <= 3.
constexpr int comp_index(int nx, int ny, int nz) {
  for (int k = 0; k < 20; ++k)
    if (COMP[k].nx == nx && COMP[k].ny == ny && COMP[k].nz == nz) return k;
  return -1;
}

// Product rule: component k of f g is the sum over the terms t of
// LEIBNIZ.coef[t] f[a[t]] g[b[t]], for t in [start[k], start[k+1]).
struct LeibnizTable {
  static constexpr int kTerms = 84;
  int start[21];
  int a[kTerms], b[kTerms];
  double coef[kTerms];
};

constexpr LeibnizTable make_leibniz() {
  LeibnizTable t{};
  constexpr int binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
  int n = 0;
  for (int k = 0; k < 20; ++k) {
    t.start[k] = n;
    const Comp c = COMP[k];
    for (int ix = 0; ix <= c.nx; ++ix)
      for (int iy = 0; iy <= c.ny; ++iy)
        for (int iz = 0; iz <= c.nz; ++iz) {
          t.a[n] = comp_index(ix, iy, iz);
          t.b[n] = comp_index(c.nx - ix, c.ny - iy, c.nz - iz);
          t.coef[n] = binom[c.nx][ix] * binom[c.ny][iy] * binom[c.nz][iz];
          ++n;
        }
  }
  t.start[20] = n;
  return t;
}
inline constexpr LeibnizTable LEIBNIZ = make_leibniz();

// out[k] += w * (component k of f g), k < ncomp.
inline void add_product(const double* f, const double* g, double w, double* out, int ncomp) {
  for (int k = 0; k < ncomp; ++k) {
    double s = 0.0;
    for (int t = LEIBNIZ.start[k]; t < LEIBNIZ.start[k + 1]; ++t)
      s += LEIBNIZ.coef[t] * f[LEIBNIZ.a[t]] * g[LEIBNIZ.b[t]];
    out[k] += w * s;
  }
}

// Per-shell data of the point kernels, shared by every thread, held once per
// load so that no kernel allocates per call.  prepare_kernels() builds them
// for the basis in VESPILO; GAUVAL compares the centres, exponents and powers
// they were built from with VESPILO's at every call (a memory compare) and
// rebuilds on any difference, so edits of the basis are always seen.  The
// loader's call after a load only moves that one rebuild to load time.  A
// rebuild needed inside a parallel loop stops the run instead: the data are
// shared, so a basis edited under running kernels has no defined meaning.
struct KernelShells {
  // Centres and exponents (PRIM columns 0 to 3) and powers the data were
  // built from.
  std::vector<double> key_prim;
  std::vector<int> key_lx, key_ly, key_lz;
  // Primitives of one centre and exponent (a shell's components) form a
  // group that shares exp(-a r^2) and the one-dimensional factors.
  struct Group {
    double x, y, z, a;
    int lmax[3];  // highest power per axis
    int off;      // start of the factor tables in KernelScratch::tab
  };
  struct Member {
    int group;
    int tab[3];  // offsets of its x, y, z factors in tab
  };
  std::vector<Group> groups;
  std::vector<Member> members;  // per primitive
  int ntab = 0;                 // length of the factor tables
  // Counts the builds: a thread's work areas were sized for the build whose
  // number they keep.
  unsigned long generation = 0;
};
inline KernelShells KERNEL_SHELLS;

// Work areas of the point kernels, one per thread.  They are sized on a
// thread's first call after a build of KERNEL_SHELLS and then reused, so a
// kernel allocates nothing from point to point.
struct KernelScratch {
  unsigned long generation = 0;  // build of KERNEL_SHELLS the sizes follow
  std::vector<double> ex;        // exp(-a r^2) per group; < 0 beyond the cut-off
  std::vector<double> tab;       // per group and axis, P0..P3 for each power
  std::vector<int> occ;          // selected orbital columns of one call
  // PRIMVAL of a thread other than the main one (same shape as the module's).
  std::vector<double> primval;
  // Last results of RODRX (density, gradient, Hessian), total and spin.
  std::array<double, 20> rhox{}, spinx{};
  // Alpha and beta accumulators of the unrestricted kernels.
  std::array<double, 20> alpha{}, beta{};
  // Displaced values of the finite-difference routines.
  std::array<double, 20> fd{};
};
inline thread_local KernelScratch KERNEL_SCRATCH;

// Builds KERNEL_SHELLS for the basis and orbitals now in VESPILO.
void prepare_kernels();

// Fills PRIMVAL at (X, Y, Z) bohr with NCOMP = 1, 4, 10 or 20 components.
void GAUVAL(double X, double Y, double Z, int NCOMP);

}  // namespace karvo::data
