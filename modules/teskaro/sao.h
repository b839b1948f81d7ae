// The symmetry stage (FORM): images of centres and basis functions under the
// operations, the tables of the images that are combinations of several
// functions, and the symmetry-adapted orbitals; all of it is written as the
// symmetry section of the molecule file.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modules/teskaro/basis.h"
#include "modules/teskaro/centres.h"
#include "modules/teskaro/pointgroup.h"
#include "runtime/unitfile.h"

namespace karvo::teskaro {

// Image codes of BFMAP in memory: +m / -m a single function with its sign,
// MAXBAS + z the combination image z (0 on the file).
inline constexpr int COMB_BASE = MAXBAS;
inline constexpr int MAXCOEF = 1024;  // coefficient sets of SIMULA
inline constexpr int MAXFRE = 50;     // largest multiplicity of an irrep in one class

// The operation tables of TABOP (records S1 to S6).
struct OpTables {
  int NOPS = 0;
  std::array<int32_t, 4> IXYZ{};  // 1..3
  int32_t MIXXY = 0;
  double COSROT = 0.0, SINROT = 0.0;
  std::array<int32_t, 7> DCLASS{};  // 1..6
  std::vector<int32_t> INVOP;       // INVOP[g - 1]
  std::vector<double> PTAB;         // PTAB(a, g) at (a - 1) + 3 (g - 1)
  std::vector<double> DTAB;         // DTAB(j, g) at (j - 1) + 6 (g - 1)
  std::vector<int32_t> DETSGN;
};

// The tables that the combination images are described by (SIMULA), all in
// the integer work area except COEFSET (real work area, 10 x MAXCOEF).
struct CombTables {
  int NCOMB = 0, NCOMB_GEN = 0, NLISTS = 0, NCOEF = 0, FUNLIST_LEN = 0;
  int64_t pairs_at = 0, pairs_gen_at = 0, liststart_at = 0, nterms_at = 0, funlist_at = 0;
  int64_t funlist_room = 0;
  Mat1<int32_t> PAIRS, PAIRS_GEN;  // 2 x NCOMB, 2 x NCOMB_GEN
  Vec1<int32_t> LISTSTART, NTERMS, FUNLIST;
  Mat1<double> COEFSET;  // 10 x MAXCOEF
};

struct FormArgs {
  const POINT_GROUP* pg = nullptr;
  const CentreTables* cen = nullptr;
  int NBASIS = 0;
  int NCOMPACT = 0;
  Vec1<int32_t> MULT;
  Mat1<int32_t> BFREC;   // 13 x MAXBAS
  Mat1<int32_t> ATMAP;   // NATOM x NOPS
  Mat1<int32_t> BFMAP;   // NBASIS x NOPS
  Mat1<double> SAOMAT;   // NBASIS x NBASIS, row s = orbital s
  double* W = nullptr;   // 50 NBASIS words
  Vec1<int32_t> ICLASS, SAOPART, ISCR;  // NBASIS each
  std::span<int32_t> iarea;  // the whole integer work area
  std::span<double> rarea;   // the whole real work area
  bool stampasao = false;
};

struct FormResult {
  OpTables ops;
  CombTables comb;
  int NBLOCK = 0;
  std::vector<int32_t> BLOCKSIZE;
  std::vector<std::string> SAOLAB;  // label of orbital s at s - 1, in block order
};

// The whole stage; writes the symmetry section on mol.  Uses the pending
// request of frame::MEM (stage "LISTA2") as the first free words.
void FORM(FormArgs& a, rt::UnitFile& mol, FormResult& res);

// Pieces of the stage.
void TABOP(const POINT_GROUP& pg, rt::UnitFile& mol, OpTables& t);
void C0FORM(const CentreTables& cen, const POINT_GROUP& pg, Mat1<int32_t> ATMAP);
// Image of the monomial of type t (2..20) under R: coefficients over the
// monomials of its degree in type-code order; returns their count.
int CODEC(int t, const double* R, double coef[10]);
void MFORM(FormArgs& a, int& NCOMB);
void PARTNR(FormArgs& a, int NCOMB);
void SIMULA(FormArgs& a, CombTables& c, rt::UnitFile& mol);
void ORBSIM(FormArgs& a, const CombTables& c, rt::UnitFile& mol, FormResult& res);

// The 27 groups whose two-dimensional irreps are complex-conjugate pairs.
bool COMPLEX_GROUP(std::string_view name);

}  // namespace karvo::teskaro
