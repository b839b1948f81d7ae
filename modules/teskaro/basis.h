// The basis-function table of TESKARO and the small views that carve the
// work areas.
//
// Indexing: the whole TESKARO module counts from 1 - centres, basis
// functions, primitive rows, operations, irreps and work-area words - as the
// molecule file and the integral labels do.  Vec1 and Mat1 give 1-based
// access to arrays that live in the work areas.
#pragma once
#include <cstddef>
#include <cstdint>

namespace karvo::teskaro {

template <class T>
struct Vec1 {
  T* p = nullptr;
  T& operator()(int64_t i) const { return p[i - 1]; }
};

// Column-major, leading dimension ld.
template <class T>
struct Mat1 {
  T* p = nullptr;
  int64_t ld = 0;
  T& operator()(int64_t i, int64_t j) const { return p[(i - 1) + (j - 1) * ld]; }
};

// Limits of the centre and basis input.
inline constexpr int MAXCEN = 8192;
inline constexpr int MAXBAS = 8192;
inline constexpr int MAXPRIM = 24576;

// Cartesian type codes 1..20: s; x y z; xx yy zz xy xz yz; xxx yyy zzz xxy
// xxz xyy yyz xzz yzz xyz.  Index 0 unused.
inline constexpr int LX[21] = {0, 0, 1, 0, 0, 2, 0, 0, 1, 1, 0, 3, 0, 0, 2, 2, 1, 0, 1, 0, 1};
inline constexpr int LY[21] = {0, 0, 0, 1, 0, 0, 2, 0, 1, 0, 1, 0, 3, 0, 1, 0, 2, 2, 0, 1, 1};
inline constexpr int LZ[21] = {0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 1, 0, 0, 3, 0, 1, 0, 1, 2, 2, 1};

// Shell kinds: 1 s, 2 p, 3 d, 4 f.
inline constexpr int SHELL_FIRST_TYPE[5] = {0, 1, 2, 5, 11};
inline constexpr int SHELL_NCOMP[5] = {0, 1, 3, 6, 10};

// Number of components of the shell that type code t belongs to.
inline int components_of_type(int t) { return t == 1 ? 1 : t <= 4 ? 3 : t <= 10 ? 6 : 10; }
// "S   ", "P   ", "D   ", "F   ".
const char* type_label(int t);

// The basis being built: one entry per Cartesian component, each with its
// own primitive rows of PRIM (x, y, z, exponent, coefficient).
struct BasisTables {
  int maxbas = MAXBAS;
  int maxprim = MAXPRIM;
  int NBASIS = 0;
  int NPRIM = 0;
  int NSHELL = 0;  // shell counter over the whole molecule
  Vec1<int32_t> ICEN, ITYP, IFIRST, ILAST, NPRIMF, ISHELL;
  Mat1<double> PRIM;  // maxprim x 5
};

// A new shell of kind (1..4) with n primitives on centre c: the entries and
// their rows are reserved (limits checked, with their stops); the caller
// fills the rows with set_shell_prim.  Returns the index of its last
// component.
int open_shell(BasisTables& b, int kind, int n, int centre);
// Row i (1..n) of every component of the shell whose last component is f.
void set_shell_prim(BasisTables& b, int f, int i, double x, double y, double z, double expo,
                    double coef);

}  // namespace karvo::teskaro
