// The integral stage: INTDRV turns the symmetry images into representatives,
// reads the basis back from the molecule file and writes INTEGRAL_FILE -
// the overlap, kinetic-energy and nuclear-attraction records (ONEREC) and
// the symmetry-unique two-electron integrals (TWOINT).
//
// Everything counts from 1, as the rest of TESKARO and the labels on file.
#pragma once
#include <cstdint>

#include "modules/frame/frame.h"
#include "modules/frame/intfile.h"
#include "modules/frame/onelabels.h"
#include "modules/teskaro/basis.h"
#include "modules/teskaro/oneint.h"
#include "modules/teskaro/primtable.h"
#include "modules/teskaro/sao.h"
#include "modules/teskaro/twoe_frame.h"

namespace karvo::teskaro {

// Where the earlier stages left what the integrals need (word indices of
// the work areas, from 1).
struct IntdrvArgs {
  int NBASIS = 0, NOPS = 1, NATOM = 0, NPRIM = 0;
  int64_t bfmap_at = 0;   // BFMAP, NBASIS x NOPS, combinations as COMB_BASE + z
  int64_t repmap_at = 0;  // the ATMAP area: REPMAP, NBASIS x NOPS
  int64_t basis_at = 0;   // the five basis tables, after BFMAP and REPMAP
  const CombTables* comb = nullptr;
};

void INTDRV(frame::Frame& fr, const IntdrvArgs& a);

// The basis as read back from the molecule file.
struct IntBasis {
  int NBASIS = 0;
  PrimTable prim;
  Vec1<int32_t> ICEN, ITYP, IFIRST, ILAST, NPRIMF;
  BasisFn fn(int f) const { return BasisFn{f, ICEN(f), ITYP(f), IFIRST(f), ILAST(f)}; }
};

// The image tables: BFMAP(f, s) the signed image of f (0 where it is a
// combination), REPMAP(f, s) the representative of that image.  Operation
// 1 is the identity.
struct SymMaps {
  int NBASIS = 0, NOPS = 1;
  Mat1<int32_t> BFMAP, REPMAP;
};

// Step 1 of INTDRV: REPMAP from BFMAP and the function lists of the
// combinations, which are set to 0 in BFMAP.
void REPRESENTATIVES(SymMaps& m, const CombTables& c);

// ---- one-electron records ----

enum class OneOp { Overlap, Kinetic, Potential };

using OneCounts = frame::ONE_COUNTS;

// The records of one operator on the head piece of f, and its two count
// lines.  With restart the records already on the file are read instead of
// written, and each must hold the labels this run would have written.
OneCounts ONEREC(const SymMaps& m, const IntBasis& b, const Nuclei& nuc, OneOp op,
                 frame::INTEGRAL_FILE& f, bool restart);

// ---- two-electron records ----

struct TwoSettings {
  int64_t maxrec = 2000000000;
  int64_t restart = 0;
  double cutcon = 1e-11;  // cut-off on the contracted integrals (after the weight)
  bool shell_blocks = true;  // by shell-quartet blocks (else one function quartet a call)
  bool sp_sets = true;       // the s and p shells of an SP set as one shell
  int64_t window_bytes = int64_t(256) << 20;  // of the loop order held at a time
};

struct TwoCounts {
  int64_t records = 0, unique = 0, kept = 0;
  int64_t blocks = 0, screened = 0;  // shell-quartet blocks computed, and skipped by their bound
  double block_seconds = 0, block_integrals = 0;  // with KARVO_TWOINT_STATS: their kernel time
  bool complete = false;
};

// The two-electron records from (1 1 | 1 1), or after the restart records,
// to the end entry or to record maxrec; prints the statistics lines.  off
// holds n(n-1)/2 at off(n) for n = 1..NBASIS (filled here).
TwoCounts TWOINT(const SymMaps& m, const IntBasis& b, const TwoeData& d, Vec1<int32_t> off,
                 const TwoSettings& s, frame::INTEGRAL_FILE& f);

}  // namespace karvo::teskaro
