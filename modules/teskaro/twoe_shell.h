// Two-electron integrals by whole shell quartets: every Cartesian component
// of (A B | C D) from one prologue per primitive quartet (the reduced
// exponent, the prefactor, the Boys values), by the Obara-Saika vertical
// recurrence to [e 0 | f 0] summed over primitives and the Head-Gordon-Pople
// horizontal recurrence on the contracted sums.
//
// The basis is numbered by type, each Cartesian component a function with
// rows of its own; the components of one shell share centre and exponents,
// and their coefficients differ by a factor per component (the
// normalisation), which the block takes at the end.  The per-run data -
// the shells, their primitive pairs and Schwarz factors - are made once
// (SHELL_SET) and only read afterwards, by any number of threads.
#pragma once
#include <cstdint>
#include <vector>

#include "modules/teskaro/twoe_frame.h"

namespace karvo::teskaro {

struct Shell {
  int l = 0, ncomp = 1, centre = 0;
  // An SP set: an s and a p shell of one centre and the same exponents, as
  // one shell of l = 1 and 4 components, the s function at fn[0] (ratio 1)
  // and the p ones after it (ratios over the x component).
  bool sp = false;
  double R[3] = {0, 0, 0};
  BasisFn fn[10];            // the components in type order
  double ratio[10] = {1.0};  // coefficient of component c over component 0's
};

namespace twoe {
// A primitive pair of a shell pair.  K holds the pair weight, 2 K(a, b) for
// a folded pair of one shell; with SP sets one weight per combination of
// the sub-shells (s or p of a, s or p of b: K[sa nb + sb]), the mixed one
// of a folded pair K_sp(a, b) + K_sp(b, a).
struct ShellPrim {
  double p, h2, K[4];
  double P[3], PA[3];
};
}  // namespace twoe

// The primitive pairs of the ordered shell pair (a b), la >= lb.
struct ShellPair {
  int a = 0, b = 0;  // shell indices
  int la = 0, lb = 0;
  bool spa = false, spb = false;  // a or b an SP set
  double AB[3] = {0, 0, 0};
  int64_t first = 0;  // its primitives in ShellSet::prims
  int n = 0;
};

struct ShellSet {
  bool usable = false;  // the basis forms shells (else the function kernels run)
  int lmax = 0;
  std::vector<Shell> shells;
  std::vector<int32_t> shell_of, comp_of;  // by function number - 1
  std::vector<ShellPair> pairs;            // by pair_index
  std::vector<twoe::ShellPrim> prims;
  std::vector<double> schwarz;  // sqrt(max |(ab|ab)|) by pair_index
  int64_t pair_index(int a, int b) const { return a >= b ? int64_t(a) * (a + 1) / 2 + b : int64_t(b) * (b + 1) / 2 + a; }
};

// Scratch of one thread for the block routine, sized for the set.
struct ShellScratch {
  std::vector<double> work;
  explicit ShellScratch(int lmax = 3);
};

// The shells of a basis numbered by type (functions fn[0..n-1]), their
// pairs, and with d the Schwarz factors.  usable is false when the
// components do not form shells.  sp_sets: an s and a p shell of one
// centre with the same exponents become one SP shell.
void SHELL_SET(const PrimTable& prim, const BasisFn* fn, int n, const TwoeData& d, ShellSet& s,
               bool sp_sets = true);

// Every component of (A B | C D), A B of pair bra and C D of pair ket as
// they are held there: out[((ia nb + ib) nc + ic) nd + id], components in
// type order.  The Boys limits and the primitive cut-off are those of the
// function kernels.
void SHELL_QUARTET(const ShellSet& s, const TwoeData& d, const ShellPair& bra, const ShellPair& ket,
                   ShellScratch& w, double* out);

// For checks: the same through the portable path alone.
void SHELL_QUARTET_PORTABLE(const ShellSet& s, const TwoeData& d, const ShellPair& bra,
                            const ShellPair& ket, ShellScratch& w, double* out);

// One function quartet through its block (for tests and the bench).
double shell_function_quartet(const ShellSet& s, const TwoeData& d, int i, int j, int k, int l,
                              ShellScratch& w, std::vector<double>& block);

namespace twoe {
struct KernelArgs {
  const ShellPair* bra;
  const ShellPair* ket;
  const ShellPrim* prims;
  const BoysTable* boys;
  BoysLimits lim;
  double cutoff;
  bool exact;
  const double* ratio[4];
  double* work;
  double* out;
};
namespace shell_avx2 {
void kernel(const KernelArgs& a);
}
namespace shell_portable {
void kernel(const KernelArgs& a);
}
}  // namespace twoe

}  // namespace karvo::teskaro
