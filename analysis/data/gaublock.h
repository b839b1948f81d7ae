// Basis functions at a block of points: the values GAUVAL gives one point at
// a time, for up to BLOCK_MAX points at once, as one matrix per component.
//
// Layout: component k (order of gauval.h) of basis function mu at point p of
// the block is val(k, mu, p) = v[(k * NBASIS + mu) * LD + p], points
// contiguous, so that orbital and density-matrix sums over mu are small
// matrix products with the points as the vector dimension.  LD is the
// block's capacity rounded up to a multiple of 8; columns p >= np hold zeros.
// Rows start on 64-byte boundaries.
//
// Each BasisBlock is its caller's own: blocks of different threads never
// share storage.  Filling one allocates only while it grows.  The per-group
// tables the fill works from are built once per basis and shared read-only;
// GAUVAL_BLOCK may be called from several threads at once.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace karvo::data {

inline constexpr int BLOCK_MAX = 128;

// Allocator of 64-byte aligned storage (a cache line, two AVX2 vectors).
template <class T>
struct AlignedAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  AlignedAllocator() = default;
  template <class U>
  AlignedAllocator(const AlignedAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const AlignedAllocator<U>&) const {
    return true;
  }
};
template <class T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;

struct BasisBlock {
  int np = 0;      // points in the block
  int ncomp = 0;   // components filled: 1, 4, 10 or 20
  int nbasis = 0;  // NBASIS at the fill
  int LD = 0;      // leading dimension (points)
  AlignedVector<double> v;
  double* row(int k, int mu) { return v.data() + (std::size_t(k) * nbasis + mu) * LD; }
  const double* row(int k, int mu) const {
    return v.data() + (std::size_t(k) * nbasis + mu) * LD;
  }
  double val(int k, int mu, int p) const { return row(k, mu)[p]; }
  // The fill's own work area: the points padded to LD, the groups' tables.
  AlignedVector<double> xyz, work;
  std::vector<unsigned char> dead;
};

// Fills B with NCOMP = 1, 4, 10 or 20 components at the np points
// (X[p], Y[p], Z[p]) bohr, 0 < np <= BLOCK_MAX.  The values equal GAUVAL's
// at each point (within the last bits where the vector path contracts
// differently).
void GAUVAL_BLOCK(const double* X, const double* Y, const double* Z, int np, int NCOMP,
                  BasisBlock& B);

// Which vector code the block kernels run.  Best: AVX2/FMA where the
// processor has it (rt::has_avx2_fma, so KARVO_PORTABLE=1 also forces the
// portable code), else portable.  Portable: the two-double code everywhere,
// for comparing the paths on one machine.  Set it outside parallel loops.
enum class BlockPath { Best, Portable };
void set_block_path(BlockPath path);
// True when the block kernels now run the AVX2/FMA code.
bool block_path_avx2();

}  // namespace karvo::data
