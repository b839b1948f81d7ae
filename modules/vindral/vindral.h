// VINDRAL: second-order properties as sums over the excited states of
// fort.30 (singlet road), with the keyword input, the moment table, the sum
// rules and the dipole family of the property report.
//
// Indexing: atoms, orbitals, excitations, slots, formalisms and keywords
// count from 1 as in the listing (slot k, formalism f, keyword q); arrays are
// 0-based and take index - 1.  Moments of one operator are component-major:
// component c (from 0) of excitation n (from 0) at c * NEXC + n.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "runtime/unitfile.h"

namespace karvo::vindral {

inline constexpr const char* NAME_ = "VINDRAL";
inline constexpr const char* VERSION = "31 MAY 2022 - 14:31";
inline constexpr int MAXCENTRES = 8192;
inline constexpr int MAXFREQ = 100;
inline constexpr double CLIGHT = 137.0359895;
inline constexpr double SQRT2 = 1.414213562373095;

// Slots of the moment table.
enum Slot { R = 1, P, EI, F, L, KI, K, MI, T, TETA, EFG, OCT, NSLOT = 12 };
int slot_components(int slot);

// Keywords, in the order a field is compared.
enum Keyword {
  KW_RS_SM3 = 1, KW_RS_SM2, KW_RS_SM1, KW_RS_S0, KW_RS_S1, KW_RS_S2, KW_RS_PL, KW_RS_MIP, KW_RS_NUI,
  KW_RS_VIR, KW_FIJ, KW_MIJ, KW_JSOP, KW_ALPHA, KW_GAMMA, KW_CHIP, KW_SIGMAP, KW_KAPPA, KW_XI,
  KW_LAMBDA, KW_A, KW_NUI, KW_D, KW_TAUI, KW_C, KW_G3, KW_H3, KW_G4, KW_E, KW_H, KW_R, KW_W4,
  KW_OSCROT, KW_GETC1, KW_BIFILES, KW_TERMS, KW_CAUCHYA, KW_CAUCHYG, NKEYWORD = 38, NPRINTABLE = 32
};
const std::string& keyword_name(int q);
// Formalism names 1..32 as the input gives them (not padded).
const std::string& formalism_name(int f);
// Formalism number of a field, 0 when none matches whole.
int PAIR_INDEX(std::string_view field);

// Molecule data of fort.3, as the driver keeps it.
struct MOLECULE {
  std::string GROUP;
  int NATOM = 0, NBASIS = 0, NPRIM = 0, NIRREP = 0;
  std::vector<std::string> NAME;  // 6 characters
  std::vector<double> X, Y, Z, CHARGE;
  std::vector<std::string> IRLAB;
  int NMO = 0, NOCC = 0, NVIRT = 0;
  int64_t NPAIR = 0;
};

// fort.30 as read.
struct EXCITATIONS {
  int32_t MULT = 0;
  std::vector<int32_t> COUNT;  // per representation
  int NEXC = 0;
  int64_t records_before_tail = 0;  // records up to the last excitation record
  // The vectors kept in memory (A then B of each excitation) when they fit.
  bool in_memory = false;
};

// One request of a printable keyword and formalism (or of a keyword with
// no formalism, formalism 0).
struct REQUEST {
  bool on = false;
  std::vector<double> FREQ;
};

struct OPTIONS {
  std::array<int, NSLOT + 1> AV{}, SW{};
  std::vector<int> LISTA, LISTB, LISTC;  // atom numbers (from 1)
  // REQ[q][f]: printable keyword q (1..32), formalism f (0..32).
  std::array<std::array<REQUEST, 33>, NPRINTABLE + 1> REQ{};
  // Cauchy marks per formalism: [0] ALPHA, [1] GAMMA; MARK[f][n - 1].
  std::array<std::array<std::array<bool, 100>, 33>, 2> CAUCHY{};
  std::array<bool, 33> CAUCHY_ON_A{}, CAUCHY_ON_G{};
  std::array<int, NPRINTABLE + 1> TERMS_N{}, TERMS_SW{};
  int OSCROT = 0;
  bool GETC1 = false;
  double GETC1_FREQ = 0.0;
  int INTUNIT = 4;
};

// The whole run.
struct STATE {
  frame::Frame* fr = nullptr;
  MOLECULE MOL;
  EXCITATIONS EXC;
  OPTIONS OPT;
  // First real area: word offsets (from 0) and lengths.
  int64_t OFF_W = 0, OFF_C = 0, OFF_E = 0, OFF_A = 0, OFF_B = 0, END_DRV = 0;
  std::span<double> area;          // first real area
  std::span<double> vectors;       // second real area: kept vectors
  // Moment table (slot k at SLOT[k]) and the scratch area.
  std::array<std::span<double>, NSLOT + 1> SLOT{};
  std::span<double> SCRATCH, BLOCKS;
  // Every component of one operator and its half transform, outside the
  // work areas (made at the first operator).
  std::vector<double> MATS, HALF;
  std::array<std::array<double, 3>, 4> ORIGIN{};  // R, P, L origins ([1..3])
  double MASS = 0.0;
  bool tabecc_first = true;

  std::span<double> C() const { return area.subspan(std::size_t(OFF_C), std::size_t(MOL.NBASIS) * MOL.NMO); }
  std::span<double> E() const { return area.subspan(std::size_t(OFF_E), std::size_t(EXC.NEXC)); }
};

// ---- program ----
const frame::MODULE_FRAME& VINDRAL_FRAME();
void VINDRAL_DRV(frame::Frame& fr);
// Reads fort.3, fort.30's counts and prints the summary.
void read_molecule(STATE& st);
void read_excitation_counts(STATE& st);
void VINDRAL_MOS(STATE& st);
// After VINDRAL_MOS: every record of fort.30 checked against the final
// NPAIR; the vectors kept in memory when they fit.
void check_excitations(STATE& st);

// ---- keyword input ----
void VINDRAL_OPZ(STATE& st);
void CLEAR_REQUESTS(OPTIONS& o);

// ---- moments ----
// Moments of one operator (ncomp components) into mom (ncomp * NEXC).
// Kinetic energy: label "*CINETICI*".
void OPER_MOMENTS(STATE& st, const std::string& label, int ncomp, bool symmetric, std::span<double> mom,
                  std::array<double, 3>& origin);
// ncomp matrices (NBASIS^2 each, lower triangles filled) into ncomp
// occupied-virtual blocks, through half (ncomp x NBASIS x NVIRT).
void OPER_TO_OV(std::span<double> W, std::span<double> blocks, std::span<double> half, std::span<const double> C,
                int nbasis, int nocc, int nvirt, int ncomp, bool symmetric);
void OPER_CONTRACT(STATE& st, std::span<const double> blocks, std::span<double> mom, int ncomp, bool symmetric);

// ---- property driver ----
void VINDRAL_PROP(STATE& st);
void TORQUE_TERMS(std::span<double> ki, std::span<const double> ei, int nexc, int count, const MOLECULE& m,
                  const std::vector<int>& list);
void NUCLEAR_SUM(std::span<double> sum, std::span<const double> per_atom, int nexc, int natom,
                 const MOLECULE& m, const std::vector<int>& list);
void SUM_RULES(STATE& st);
// The nine first-order files of GETC1 (units 22 21 35, 28 34 37, 23 36 33).
void GETC1_FILES(STATE& st);

// ---- excited-state matrices of fort.22's perturbation ----
// lower: packed lower triangle (NBASIS); OO, VV: packed triangles of the
// occupied and virtual blocks; half: NBASIS x NMO.
void BLOCCHIMO(std::span<const double> lower, std::span<const double> C, int nbasis, int nocc, int nvirt,
               std::span<double> OO, std::span<double> VV, std::span<double> half);
// D (packed NEXC triangle) = X^T Delta X, X column k at k * NPAIR; DX is
// NPAIR x NEXC work.
void MOMSTATI(std::span<double> D, std::span<const double> OO, std::span<const double> VV, std::span<const double> X,
              std::span<double> DX, int64_t npair, int nexc, int nocc, int nvirt);
// Words of work MOMECC needs; then the three matrices from units 30 and 22.
int64_t MOMECC_WORDS(const MOLECULE& m, int nexc);
void MOMECC(STATE& st, std::span<double> work, std::array<std::span<double>, 3> M);

// ---- sum-over-states hyperpolarizability ----
struct BETA_OPERANDS {
  std::span<const double> A, B, W;         // 3 x NEXC moments, energies
  std::array<std::span<const double>, 3> M;  // packed NEXC triangles
  int nexc = 0;
};
// T(a, s, b) at 9a + 3s + b, before the six orderings and the print cut.
std::array<double, 27> SOS_BETA_SUMS(const BETA_OPERANDS& b, int p1, int p2, double factor);
// e(c1, c2, c3) at 9 c1 + 3 c2 + c3, before the factor and the print cut.
std::array<double, 27> SOS_BETA_FREQ_SUMS(const BETA_OPERANDS& b, int p1, int p2, double w1, double w2);
void SOS_BETA(const BETA_OPERANDS& b, const std::string& title, int p1, int p2, double factor);
void SOS_BETA_FREQ(const BETA_OPERANDS& b, const std::string& title, int p1, int p2, double factor, double w1,
                   double w2);
// Entered when the R switch is 2, after the report: fort.22 as GETC1 wrote it.
void HYPER_STEP(STATE& st);
// Run after the keyword input when set: no keyword sets the R switch to 2,
// so the hyperpolarizability step is reached through the library only.
inline void (*OPTIONS_HOOK)(OPTIONS&) = nullptr;

// ---- tensors and report ----
struct SUMCALL {
  std::span<const double> A, B, W;
  double omega = 0.0;
  int S = 1;
  double FACT = 1.0;
  int NR = 3, NC = 3, NEXC = 0;
  std::span<double> TEN, WORK;
  std::string RLAB, CLAB;  // 4 characters per label
  std::string TITLE;       // 60 characters
  bool AVER = false, WFREQ = false;
  int TLIM = 0, TSW = 0;
};
// Forms and prints one tensor; returns false at a resonance (nothing summed).
bool MOMENT_SUM(const SUMCALL& c);
// Labels of the shared string: dipole (3 from 1), quadrupole (6 from 4),
// octupole (10 from 10).
std::string labels(int first, int count);
void STAMPROP(STATE& st);
// The blocks after KAPPA (XI(I), LAMBDA(I)) and after A (NU(I) to W4).
void STAMPROP_XI_LAMBDA(STATE& st);
void STAMPROP_HIGHER(STATE& st);
void TABECC(STATE& st, std::span<double> work, const std::string& title, double G, bool rotatory);
double MASSATOM(const std::string& name);
void ROTSPEC(const std::array<double, 9>& ten, double omega, double mass, int kind);
double RMUSUI(const std::string& name);

// ---- triplet road: coupling selection and terms ----
struct COUPLINGS {
  int NATOM = 0;
  std::vector<bool> FC, SD, PV, PSO;            // operators present, per atom
  std::vector<int32_t> JFC, JSD, JSDFC, EPVSO;  // 0 or 1
  std::array<int, 4> TERMS_N{}, TERMS_SW{};     // JFC, JSD, JSDFC, EPVSO
  // Packed strict lower triangle, a > b (from 1); ordered pair (a, b).
  static std::size_t pair(int a, int b);
  std::size_t ordered(int a, int b) const;
};
void COUPLING_INPUT(STATE& st, COUPLINGS& c);
// Columns first..last (from 1) of the current line; atoms from 1.
void COUPLING_PAIR(int first, int last, int& a1, int& a2, const MOLECULE& m);
void COUPLING_TERMS(STATE& st, const COUPLINGS& c);
void SPIN_SPIN_HZ(STATE& st, const COUPLINGS& c, std::span<double> fca, std::span<double> fcb,
                  std::span<double> sda, std::span<double> sdb, std::span<double> prod);
void PVSO_TERMS(STATE& st, const COUPLINGS& c, std::span<double> pv, std::span<double> pso, std::span<double> prod);
double WEAK_CHARGE(const std::string& name, double z);

// Title of 60 characters.
std::string title60(const std::string& s);
std::string name4(const MOLECULE& m, int atom);

// body(i) for i in [0, n), on every core only when n * work_per_item reaches
// the work worth waking the threads for (4e6, or KARVO_VINDRAL_PARALLEL_WORK
// when set, so the threaded road can be run on a small model); the items and
// their sums are the same either way.
double parallel_work();
void items(int64_t n, double work_per_item, const std::function<void(int64_t)>& body);

}  // namespace karvo::vindral
