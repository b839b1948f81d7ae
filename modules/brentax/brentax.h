// BRENTAX: coupled Hartree-Fock response of a closed-shell molecule to a
// uniform electric field, its three components x, y, z together; the
// static polarizability, the tensors of the other operators it is given,
// optionally the first hyperpolarizability, and the first-order file
// fort.22.
//
// Index base: every array counts from 0.  Packed symmetric matrices hold
// element (i, j), j <= i, at IDX[i] + j.  C0 (NMOTOT x N) and C1 (NOCC x N)
// keep the orbital index fastest: orbital k, basis function m at
// m * NMOTOT + k (m * NOCC + k).  Components x, y, z are 0, 1, 2.  Operator
// slots are NAME[0] (the dipole) and NAME[1 .. NOPER].  File values keep
// their 1-based meaning (image codes, OPLIST, OCCNUM ...).
//
// The real work area is laid out by LPOINT and handed out as spans; the
// symmetry tables live beside it in the layout of the response modules
// (chfio.h), counted in the integer requirement.  The partial skeleton
// matrices of the reads by ranges and the per-thread scratch live outside
// the work areas.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modules/brentax/chfio.h"
#include "modules/brentax/chfopz.h"
#include "modules/dolvask/state.h"
#include "modules/frame/frame.h"
#include "modules/frame/intfile.h"
#include "modules/frame/molsym.h"
#include "modules/frame/opfile.h"
#include "runtime/unitfile.h"

namespace karvo::brentax {

inline constexpr const char* NAME_ = "BRENTAX";
inline constexpr const char* VERSION = "14 NOV 2023 - 17:13";
inline constexpr int MAXNAMES = 8192;  // operator slots
inline constexpr int MAXCOMP = 10;     // components of a tensor operator
inline constexpr const char* ULTIMO = "**ULTIMO**";
inline constexpr const char* ANCORA = "**ANCORA**";
inline constexpr char LETTER[3] = {'X', 'Y', 'Z'};

// QUILMER's keywords and BRENTAX's own.
struct OPTIONS : CHF_OPTIONS {
  int IPER = 0, COALPHA = 0, COGAMMA = 0, DIIS = 0;
  double SODIIS = 1.0e9;
};

// Word positions of LPOINT, counted from 1 as in the memory messages.
struct LAYOUT {
  int64_t NTT = 0, M = 0;
  int64_t EPS = 0, DEN1 = 0, WF = 0, WG = 0, C0 = 0, C1 = 0, V8 = 0, SYMR = 0, ROT = 0, WDIIS = 0;
  int64_t NEEDR = 0;  // one past the last region
  int64_t IMG = 0, PAIRO = 0, PAIRD = 0, CCNT = 0, COFF = 0, FOFF = 0, SYMI = 0, OPLIST = 0, IDX = 0;
  int64_t NEEDI = 0;
};

struct BSTATE {
  OPTIONS opt;
  MOLCOUNTS cnt;
  LAYOUT lay;
  std::vector<std::string> NAME, STAT;  // NOPER + 1 slots, 10 and 11 characters
  int NOPER = 0;

  frame::MOLSYM molsym;
  SYMTABLES sym;
  OCCTABLES occ;
  std::vector<int32_t> IDX, NSUB;
  // The images of every function under every operation as terms: those of
  // function f under operation g (from 0) at TOFF[g (N + 1) + f] ..
  // TOFF[g (N + 1) + f + 1] - 1 of TF (functions from 0) and TC.
  std::vector<int32_t> TOFF, TF;
  std::vector<double> TC;
  std::vector<double> ROT;  // R(g) of operation g (from 1) at 9 (g - 1) + (row - 1) + 3 (column - 1)

  // regions of the real area
  std::span<double> EPS, DEN1, WF, WG, C0, C1, V8, WDIIS;
  std::span<double> slot(std::span<double> region, int k) const {
    return region.subspan(std::size_t(k) * std::size_t(lay.M), std::size_t(lay.NTT));
  }

  // units
  rt::UnitFile *u3 = nullptr, *u11 = nullptr, *u12 = nullptr, *u14 = nullptr, *u15 = nullptr, *u19 = nullptr,
               *u20 = nullptr, *u22 = nullptr, *u26 = nullptr, *u29 = nullptr;
  frame::INTEGRAL_FILE ints;
  std::vector<std::string> INT_NAMES;  // the files of its pieces, in unit order
  std::unique_ptr<frame::ONE_RECORD> one = std::make_unique<frame::ONE_RECORD>();
  std::unique_ptr<frame::TWO_RECORD> two = std::make_unique<frame::TWO_RECORD>();

  // iteration state
  double DAMP = 1.0;
  std::array<double, 3> E2{}, DE2{}, DELTA{}, DF{}, MU{}, E2GA{};
  std::array<dolvask::DIIS_STATE, 3> DS{};
  int XMARK = 1;
  int ITER = 0;
  bool converged = false;
  std::array<double, 3> origin{};
  rt::RecordWriter w;

  int N() const { return cnt.NBASIS; }
  int NOCC() const { return cnt.NOCC; }
  int NMOTOT() const { return cnt.NMOTOT; }
};

// ---- the program ----
const frame::MODULE_FRAME& BRENTAX_FRAME();
void BRENTAX_DRV(frame::Frame& fr);
void BRENTAX_OPZ(frame::Frame& fr, BSTATE& b);
void SET_LAYOUT(BSTATE& b);
void LPOINT(BSTATE& b, std::span<double> area);
void LEGROT(BSTATE& b);

// ---- iterations ----
void CHFE(BSTATE& b);
// C1 (the region C1) from the packed first-order Fock matrix F; WK holds
// NTT words.
void COEFF1(BSTATE& b, std::span<const double> F, std::span<double> C1, std::span<double> WK);
// New density of component k from C1, damped by the rule of the iteration.
void DENS1E(BSTATE& b, std::span<double> D, std::span<const double> C1, int k, int iteration);
void ESTRAE(BSTATE& b, std::span<double> C1, int iteration);
bool listed(const OPTIONS& o, int iteration);

// ---- two-electron part ----
// G(1..3) (the WF slots) from D1(1..3) (DEN1); the WG slots are the
// skeleton work.
void GFORM1(BSTATE& b);
// Adds the skeleton contributions of every two-electron record for the
// three densities D (DEN1) to S (three packed slots, cleared by the
// caller): by fixed ranges on every core when the files allow, otherwise
// with the sequential reader.
void GFORMP(BSTATE& b, std::span<const double> D, std::span<double> S);
void SIMMGE(const BSTATE& b, std::span<double> G, std::span<const double> S);

// ---- DIIS ----
void DIISIN(BSTATE& b, std::span<double> F0, std::span<double> D0, std::span<double> S);
void PACKMUL(std::span<const double> A, std::span<const double> B, std::span<double> C, int N);
void DIISERR1(std::span<const double> D1, std::span<const double> F1, std::span<const double> D0,
              std::span<const double> F0, std::span<const double> S, std::span<double> E, std::span<double> W1,
              std::span<double> V, int N);
void DIISDRV1(BSTATE& b, int k, std::span<const double> D1, std::span<double> F1, std::span<const double> D0,
              std::span<const double> F0, std::span<const double> S, rt::UnitFile& u);
void DIISSTP1(BSTATE& b, dolvask::DIIS_STATE& ds, std::span<double> E, std::span<double> F1, rt::UnitFile& u);

// ---- results ----
void TENSORI(BSTATE& b);
void CONTORBE(BSTATE& b);
void VIRIALE(BSTATE& b);
// The hyperpolarizability on its own layout of the real area.
void IPERPO(BSTATE& b, std::span<double> area);
// R = X^T Y for o x N blocks X, Y (orbital index fastest): R(mu, nu) =
// sum over i of X(i, mu) Y(i, nu), R square by columns.
void PRODOC(std::span<double> R, std::span<const double> X, std::span<const double> Y, int N, int o);
// Sum over mu, nu of X(mu, nu) Y(nu, mu), X packed symmetric, Y square.
double TRPROQ(std::span<const double> X, std::span<const double> Y, int N);
// The title and the 27 elements of beta (i outer, k inner).
void PRINT_BETA(const std::array<double, 27>& beta);

// ---- files ----
void write_header(BSTATE& b, rt::UnitFile& u);
void write_rows(BSTATE& b, rt::UnitFile& u, std::span<const double> a);
void read_rows(const BSTATE& b, rt::UnitFile& u, std::span<double> a);
void write_coefs(BSTATE& b, rt::UnitFile& u, std::span<const double> c1);
void read_coefs(const BSTATE& b, rt::UnitFile& u, std::span<double> c1);
// The three density blocks of fort.22 (read from its start) into D,
// component k at k * stride.
void READ_DENSITIES(BSTATE& b, std::span<double> D, int64_t stride);
// Rewinds fort.20 and leaves it at the first row of the named operator.
frame::opfile::Header locate(BSTATE& b, const std::string& name);

BSTATE& STATE();

}  // namespace karvo::brentax
