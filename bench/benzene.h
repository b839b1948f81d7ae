// Benzene in the 6-31G* basis with Cartesian d functions (102 basis
// functions, 21 occupied orbitals), loaded straight into VESPILO for the
// benchmarks.  The basis numbers are those of the published 6-31G* set; the
// orbitals (and first-order coefficients) are fixed pseudo-random numbers,
// which cost the same as real ones.
#pragma once
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"

namespace bench {

using namespace karvo::data;

// One contracted shell: l is the sum of the Cartesian powers, a the exponents and c the
// contraction coefficients. a and c must have the same length, since normalised sizes its loop by
// a and indexes c with it.
struct Shell {
  int l;
  std::vector<double> a, c;
};

// Carbon and hydrogen, 6-31G*; an SP shell is written as an S and a P shell.
inline const std::vector<Shell> CARBON = {
    {0,
     {3047.5249000, 457.3695100, 103.9486900, 29.2101550, 9.2866630, 3.1639270},
     {0.0018347, 0.0140373, 0.0688426, 0.2321844, 0.4679413, 0.3623120}},
    {0, {7.8682724, 1.8812885, 0.5442493}, {-0.1193324, -0.1608542, 1.1434564}},
    {1, {7.8682724, 1.8812885, 0.5442493}, {0.0689991, 0.3164240, 0.7443083}},
    {0, {0.1687144}, {1.0}},
    {1, {0.1687144}, {1.0}},
    {2, {0.8}, {1.0}},
};
inline const std::vector<Shell> HYDROGEN = {
    {0, {18.7311370, 2.8253937, 0.6401217}, {0.03349460, 0.23472695, 0.81375733}},
    {0, {0.1612778}, {1.0}},
};

// For n below 2 the loop does not run and the result is 1. That covers the -1 which normalised
// passes for a zero power.
inline double dfact(int n) {
  double r = 1.0;
  for (; n > 1; n -= 2) r *= n;
  return r;
}

// Normalised primitive coefficients of one Cartesian component of a shell.
inline std::vector<double> normalised(const Shell& s, GType g) {
  const double pi = std::numbers::pi;
  const int L = g.lx + g.ly + g.lz;
  // Depends on the component and not only on l: xx gives 3, xy gives 1. This is why each component
  // is normalised on its own.
  const double dd = dfact(2 * g.lx - 1) * dfact(2 * g.ly - 1) * dfact(2 * g.lz - 1);
  std::vector<double> c(s.a.size());
  for (std::size_t k = 0; k < c.size(); ++k)
    c[k] = s.c[k] * std::pow(2 * s.a[k] / pi, 0.75) * std::pow(4 * s.a[k], 0.5 * L) / std::sqrt(dd);
  // S is the self-overlap of the whole contraction, summed over pairs of primitives on one centre.
  // Dividing by its root gives the contracted function unit norm, which normalised primitives
  // alone do not ensure.
  double S = 0.0;
  for (std::size_t p = 0; p < c.size(); ++p)
    for (std::size_t q = 0; q < c.size(); ++q) {
      const double ab = s.a[p] + s.a[q];
      S += c[p] * c[q] * std::pow(pi / ab, 1.5) * dd / std::pow(2 * ab, L);
    }
  for (double& x : c) x /= std::sqrt(S);
  return c;
}

// The state is shared by every caller, so the values depend on the order of the calls: a second
// build in the same process gets different coefficients.
inline unsigned SEED = 12345u;
inline double pseudo_random(double scale) {
  // Unsigned arithmetic wraps, which the generator relies on. The top 24 bits give a fraction from
  // 0 up to but not including 1, so scale 0.4 yields values from -0.2 to just under 0.2.
  SEED = SEED * 1664525u + 1013904223u;
  return (double(SEED >> 8) / double(1u << 24) - 0.5) * scale;
}

// Packed antisymmetric first-order matrices of the occupied orbitals.
inline std::vector<double> first_order_dm(const std::vector<double>& C1) {
  // Reads the counts and C0 from VESPILO, so build_benzene must have filled them before this is
  // called.
  const int nb = VESPILO.counts.NBASIS, no = VESPILO.counts.NOCC;
  const std::size_t nt = ntri();
  std::vector<double> D(3 * nt, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j <= i; ++j) {
        // Swapping i and j changes the sign of s and the diagonal is zero, so the triangle j <= i
        // holds everything. The three components follow one another in blocks of nt.
        double s = 0.0;
        for (int k = 0; k < no; ++k)
          s += C0(i, k) * C1[c1_at(j, k, c)] - C1[c1_at(i, k, c)] * C0(j, k);
        D[c * nt + pk(i, j)] = s;
      }
  return D;
}

// With first_order, CL_PT/CP_PT and the matching density matrices too.
inline void build_benzene(bool first_order) {
  Vespilo& V = VESPILO;
  const double rc = 2.6400, rh = 4.6885;  // ring radii of C and H, bohr
  struct P {
    double x, y, z, a, c;
    GType g;
  };
  std::vector<P> prims;
  std::vector<int> first, last;
  std::vector<double> atoms;
  auto add_atom = [&](double x, double y, const std::vector<Shell>& shells) {
    atoms.insert(atoms.end(), {x, y, 0.0});
    for (const Shell& s : shells)
      for (const GType& g : GTYPE_TABLE) {
        // Each Cartesian component of the shell becomes a basis function with its own copy of the
        // primitives. A carbon gives 3 s, 6 p and 6 d functions, 15 in all, and a hydrogen 2, so 6
        // * 15 + 6 * 2 = 102.
        if (g.lx + g.ly + g.lz != s.l) continue;
        const std::vector<double> c = normalised(s, g);
        first.push_back(int(prims.size()));
        for (std::size_t k = 0; k < c.size(); ++k) prims.push_back({x, y, 0.0, s.a[k], c[k], g});
        // LAST is inclusive: a function of three primitives starting at 10 has first 10 and last
        // 12.
        last.push_back(int(prims.size()) - 1);
      }
  };
  for (int k = 0; k < 6; ++k) {
    const double t = k * std::numbers::pi / 3;
    add_atom(rc * std::cos(t), rc * std::sin(t), CARBON);
  }
  for (int k = 0; k < 6; ++k) {
    const double t = k * std::numbers::pi / 3;
    add_atom(rh * std::cos(t), rh * std::sin(t), HYDROGEN);
  }
  const int np = int(prims.size()), nb = int(first.size()), nocc = 21, nmo = nb;
  V.counts.NATOM = 12;
  V.counts.NPRIM = np;
  V.counts.NBASIS = nb;
  V.counts.NMOTOT = nmo;
  V.counts.NOCC = nocc;
  V.counts.RCS = true;
  V.atoms.COORD = atoms;
  // The larger of the two counts, so that one leading dimension serves primitives and basis
  // functions; here that is 192 primitives against 102 functions.
  V.basis.LDPV = std::max(np, nb);
  V.basis.PRIM.resize(5 * std::size_t(np));
  V.basis.LX.resize(np);
  V.basis.LY.resize(np);
  V.basis.LZ.resize(np);
  for (int p = 0; p < np; ++p) {
    const double v[5] = {prims[p].x, prims[p].y, prims[p].z, prims[p].a, prims[p].c};
    for (int c = 0; c < 5; ++c) PRIM(p, c) = v[c];
    V.basis.LX[p] = prims[p].g.lx;
    V.basis.LY[p] = prims[p].g.ly;
    V.basis.LZ[p] = prims[p].g.lz;
  }
  V.basis.FIRST = first;
  V.basis.LAST = last;
  V.basis.PRIMVAL.assign(20 * std::size_t(V.basis.LDPV), 0.0);
  V.mos.C0.resize(std::size_t(nb) * nmo);
  // C0 must be filled before the density below and before first_order_dm, which both read it.
  for (double& c : V.mos.C0) c = pseudo_random(0.4);
  V.mos.SEL.assign(nmo, 1);
  V.dm0.D0.assign(ntri(), 0.0);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j)
      for (int m = 0; m < nocc; ++m) V.dm0.D0[pk(i, j)] += C0(i, m) * C0(j, m);
  if (first_order) {
    const std::size_t n1 = std::size_t(nb) * nocc * 3;
    V.c1.CL_PT.resize(n1);
    V.c1.CP_PT.resize(n1);
    for (double& c : V.c1.CL_PT) c = pseudo_random(0.2);
    for (double& c : V.c1.CP_PT) c = pseudo_random(0.2);
    V.avail.L_PT = V.avail.P_PT = true;
    V.dm1.DL_PT = first_order_dm(V.c1.CL_PT);
    V.dm1.DP_PT = first_order_dm(V.c1.CP_PT);
    V.dm1.DL_PTB.assign(V.dm1.DL_PT.size(), 0.0);
    V.dm1.DP_PTB.assign(V.dm1.DP_PT.size(), 0.0);
  }
  V.switches.LOADED = true;
  // Comes last, when the counts, basis, orbitals and matrices are all in place.
  prepare_kernels();
}

}  // namespace bench
