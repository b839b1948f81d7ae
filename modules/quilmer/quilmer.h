// QUILMER: coupled Hartree-Fock response to the magnetic-type (imaginary)
// perturbations - the angular momentum L (a uniform field) and the linear
// momentum P - with the paramagnetic susceptibility and shieldings, the sum
// rules and the diamagnetic terms, and the first-order files fort.23 (L)
// and fort.28 (P).
//
// Index base: every array counts from 0.  Packed matrices hold element
// (i, j), j <= i, at IDX[i] + j; the magnetic-type matrices are
// antisymmetric, (j, i) = -(i, j).  C0 (NMOTOT x N) and C1 (NOCC x N) keep
// the orbital index fastest: orbital k, basis function m at m * NMOTOT + k
// (m * NOCC + k).  Components x, y, z are 0, 1, 2.  Operator slots keep the
// numbers of the listing (1 = L, 2 = P, 3 .. 6 = RXL, RL, G, RP, 7 on the
// field and RM operators) and sit at NAME[slot - 1].  File values keep
// their 1-based meaning (image codes, OPLIST, OCCNUM ...).
//
// The real work area is laid out by LPOINT and handed out as spans; the
// symmetry tables live beside it in the layout of the response modules
// (modules/brentax/chfio.h), counted in the integer requirement.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "modules/brentax/chfio.h"
#include "modules/brentax/chfopz.h"
#include "modules/frame/frame.h"
#include "modules/frame/intfile.h"
#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"

namespace karvo::quilmer {

inline constexpr const char* NAME_ = "QUILMER";
inline constexpr const char* VERSION = "12 APR 2022 - 11:51";

inline constexpr int MAXEXTRA = 53;     // iterations of the EXTRA list
inline constexpr int MAXDENS = 6;       // densities of one pass over the integrals
inline constexpr int MAXSLOT = 8198;    // operator slots
inline constexpr int RM_GATHER = 507;   // first slot of the RM list while gathering
inline constexpr int MAXCAMPI = RM_GATHER - 7;  // field labels gathered without names

// a.u. constants of the property factors
inline constexpr double C2 = 18778.86241824411;
inline constexpr double TWO_C2 = 37557.72483648822;
inline constexpr double FOUR_C2 = 75115.44967297644;
inline constexpr double C2E6 = 0.01877886241824411;

inline constexpr const char* ULTIMO = "**ULTIMO**";
inline constexpr const char* ANCORA = "**ANCORA**";
inline constexpr const char* NOSLOT = "----------";

// BRENTAX's keywords and QUILMER's own.
struct OPTIONS : brentax::CHF_OPTIONS {
  int NOGAUGE = 0, SICURA = 0, SOLOGAUGE = 0;
  int COCHI = 0, COSIGMA = 0, COMIP = 0 /* CO(M_I,P) */, LEGGIC1 = 0;
  double HFEXCHANGE = 1.0;
};

// Word positions of LPOINT, counted from 1 as in the memory messages; the
// region starting at word p is element p - 1 of its area.
struct LAYOUT {
  int64_t M = 0, X = 0, NTT = 0;
  int64_t EPS = 0, P1 = 0, WA = 0, WB = 0, WC = 0, GAS = 0, C0 = 0, C1 = 0, V8 = 0, SYMR = 0;
  int64_t NEEDR = 0;  // one past SYMR's last word
  int64_t IMG = 0, PAIRO = 0, PAIRD = 0, CCNT = 0, COFF = 0, FOFF = 0, SYMI = 0, OPLIST = 0,
          OPSIGN = 0, IDX = 0;
  int64_t NEEDI = 0;  // one past IDX's last word
};

struct SLOTS {
  std::vector<std::string> NAME, STAT;  // slot s at [s - 1], 10 and 11 characters
  int NCAMPI = 0, NRM = 0;
  const std::string& name(int slot) const { return NAME[std::size_t(slot - 1)]; }
};

// An array of n T in memory mapped for it alone, its pages taken only as
// they are first written (by the threads that fill it), not cleared first.
template <class T>
class MAPPED {
 public:
  MAPPED() = default;
  explicit MAPPED(std::size_t n);
  MAPPED(MAPPED&& o) noexcept : p_(o.p_), n_(o.n_), bytes_(o.bytes_) { o.p_ = nullptr, o.n_ = o.bytes_ = 0; }
  MAPPED& operator=(MAPPED&& o) noexcept {
    std::swap(p_, o.p_), std::swap(n_, o.n_), std::swap(bytes_, o.bytes_);
    return *this;
  }
  MAPPED(const MAPPED&) = delete;
  MAPPED& operator=(const MAPPED&) = delete;
  ~MAPPED();
  T* data() { return p_; }
  const T* data() const { return p_; }
  std::size_t size() const { return n_; }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0, bytes_ = 0;
};

// Per owner of rows [rows[o], rows[o + 1]): the records with integrals that
// add to its rows, and for each a mask of those integrals (64 words).
struct OWNERS_OF {
  uint64_t loads = 0;  // of the reader when these were made
  std::vector<int64_t> weight;  // terms of each row
  std::vector<int> rows;
  std::vector<std::vector<int32_t>> list;
  std::vector<std::vector<uint64_t>> mask;
  // Or per owner its terms in file order, one word each (the element of W,
  // the element of P, its sign, whether it starts an integral), and the
  // values of those integrals times hf; 32-bit words when NTT < 2^15.
  bool streams = false;
  double hf = 0.0;
  std::vector<MAPPED<uint32_t>> term32;
  std::vector<MAPPED<uint64_t>> term64;
  std::vector<MAPPED<double>> value;
};

struct QSTATE {
  OPTIONS opt;
  brentax::MOLCOUNTS cnt;
  LAYOUT lay;
  SLOTS slots;

  // symmetry (read in QUILMER_OPZ, completed by LEGSIM)
  frame::MOLSYM molsym;
  brentax::SYMTABLES sym;
  std::array<int, 3> MAP{0, 1, 2};  // representative component, from 0
  int ROTFLAG = 0;
  double ROTA = 0.0, ROTB = 0.0;
  std::vector<double> TRANS;  // (6, NSYMOP): row r (1..6) of operation g (1..NSYMOP) at (r-1) + 6 (g-1)
  std::vector<int32_t> OPSIGN;
  int ISYMAX = 1;

  brentax::OCCTABLES occ;
  std::vector<int32_t> IDX, NSUB;

  // regions of the real area
  std::span<double> EPS, P1, WA, WB, WC, GAS, C0, C1, V8;
  // The real area past the layout: the components solved together.
  std::span<double> REST;

  // units
  rt::UnitFile *u3 = nullptr, *u11 = nullptr, *u20 = nullptr, *u23 = nullptr, *u28 = nullptr,
               *u27 = nullptr, *u31 = nullptr;
  frame::INTEGRAL_FILE ints;
  std::vector<frame::TWO_RECORD> recs;  // a batch of two-electron records
  // The two-electron records in memory when they fit, and for the owners
  // of rows of the exchange build the integrals that concern each.
  frame::INTEGRAL_RANGES ranges;
  OWNERS_OF owners_of;

  // The propagator of fort.27 (NOCC packed blocks) once NUOCOE has read it,
  // when it takes no more than 256 MB.
  std::vector<double> PROP;
  bool prop_held = false;

  // iteration state
  double DAMPCUR = 1.0;
  double DELTA = 0.0, DELTAE = 0.0, DF = 1.0;
  int EXTSTAT = 1;
  rt::RecordWriter w;  // reused for every record written
  // Response files whose three components this run has finished.
  std::vector<rt::UnitFile*> FINISHED;

  int N() const { return cnt.NBASIS; }
  int NOCC() const { return cnt.NOCC; }
  int NMOTOT() const { return cnt.NMOTOT; }
  double trans(int r, int g) const { return TRANS[std::size_t(r - 1) + 6 * std::size_t(g - 1)]; }
};

// ---- packed antisymmetric helpers ----
inline std::size_t pk(int i, int j) { return std::size_t(i) * (i + 1) / 2 + std::size_t(j); }
// Element (i, j) of a packed antisymmetric matrix.
inline double asym(std::span<const double> a, int i, int j) {
  return i >= j ? a[pk(i, j)] : -a[pk(j, i)];
}

// ---- the program (main program, options, layout) ----
const frame::MODULE_FRAME& QUILMER_FRAME();
void QUILMER_DRV(frame::Frame& fr);
void QUILMER_OPZ(frame::Frame& fr, QSTATE& q);
// Positions of the regions from the counts and switches; the requirement
// check (stage "LPOINT ") and the spans into the real area.
void LPOINT(QSTATE& q, std::span<double> area);
void SET_LAYOUT(QSTATE& q);  // the positions alone

// ---- two-electron response and symmetry ----
void LEGSIM(QSTATE& q);
// Skeleton exchange matrix W (packed, zeroed by the caller) of the packed
// antisymmetric density P from the two-electron records, which are read
// from their first record on.
void SCAMBIO(QSTATE& q, std::span<const double> P, std::span<double> W);
// The same for nd densities (1..MAXDENS) in one pass: element e of density
// s at e * nd + s, in P and in W.
void SCAMBIO_N(QSTATE& q, std::span<const double> P, std::span<double> W, int nd);
// Adds to `result` the skeleton completed over the operations for
// component c (0..2) of the perturbation kind IPERT (0 axial, 3 polar).
void SIMMET(const QSTATE& q, std::span<double> result, std::span<const double> W, int IPERT, int c);
// The matrix of the next equivalent component; kind 1 operator-type, 0
// density-type.
void TRASIM(const QSTATE& q, std::span<const double> in, std::span<double> out, int kind, int ISYM);
// Adds to WB the two-electron part of component R from the density in WA
// (WC is scratch; WA is overwritten by the images of equivalent components).
void GPERT(QSTATE& q, int R, int IPERT, int ISYM);

// ---- CHF iterations ----
// One perturbation of the response: its operator and response file, and
// what the starting blocks gave.
struct PERTURBATION {
  int IPERT = 0;
  std::string NAME;
  rt::UnitFile* IU = nullptr;
  int ISYM = 1;
  std::array<double, 3> origin{};
  std::array<int, 3> DONE{0, 0, 0};
  bool filled = false;  // the response file holds a block of this run
};
// Steps before the iterations: the operator, the starting blocks (guess
// or restart) copied to the work file, the response file set to
// "**ULTIMO**" alone.
void START_BLOCKS(QSTATE& q, PERTURBATION& pt);
void CHFM(QSTATE& q, int IPERT, const std::string& NAME, rt::UnitFile& IU, int ISYM);
// The perturbations of the run solved with their components advancing
// together, as far as the area past the layout holds them; between the
// first and the second perturbation `between` runs (the properties of the
// first).  False when the area holds no component beyond the layout: the
// caller solves them one at a time.
bool CHFM_TOGETHER(QSTATE& q, std::vector<PERTURBATION> perts, const std::function<void()>& between);
void NUOCOE(QSTATE& q, std::span<const double> F1);
void NUODEN(QSTATE& q, int iteration);
void ESTRAP(QSTATE& q, int iteration);
// Wynn's epsilon of five iterates, element by element, into x0.
void WYNN(std::span<double> x0, std::span<const double> x1, std::span<const double> x2,
          std::span<const double> x3, std::span<const double> x4);
void STAMPC1(const QSTATE& q, int component);
// Stops on a value of a response block that is not finite, before the block
// is written: the first-order Fock rows F1 (none when empty), P1 and C1 of
// component `component` (0..2) of the perturbation by operator NAME.
void FINITE_BLOCK(const QSTATE& q, std::span<const double> F1, const std::string& NAME, int component);

// ---- properties ----
void SUSCET(QSTATE& q);
void PARAMAG(QSTATE& q);
void CONTORB(QSTATE& q);
void CONTREG(QSTATE& q);
void REGSOM(QSTATE& q);
// The response file IU of operator NAME read back instead of solved.
void RILEGGI(QSTATE& q, const std::string& NAME, rt::UnitFile& IU);

// The program-wide record of a run.
QSTATE& STATE();

}  // namespace karvo::quilmer
