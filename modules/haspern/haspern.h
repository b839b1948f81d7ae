// HASPERN: the induced current density on a box grid as an explicit sum
// over occupied-virtual orbital pairs, each weighted by its first-order
// matrix elements over the orbital-energy difference.
//
// Index base: arrays count from 0; orbital numbers on the selection lines
// and in the listing count from 1.  Q(m, i, c) sits at
// m + NVIRT (i + NOCC c); 3x3 tensors T(a, b) at a + 3 b (a the current
// component, b the field component).
//
// The run's arrays live in the frame's two work areas in the order of
// HASPERN_LAYOUT; the per-thread basis values of the point loop and the
// first-order coefficients formed once per run live outside them, so that
// the layout and its messages do not depend on the thread count.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/molsym.h"
#include "modules/savreth/savreth.h"
#include "runtime/unitfile.h"

namespace karvo::haspern {

inline constexpr const char* NAME_ = "HASPERN";
inline constexpr const char* VERSION = "01 APR 2020 - 16:39";
inline constexpr int MAXCENT = 8192;
inline constexpr int MAXOPS = 120;

enum Kind { KIND_NONE = 0, KIND_JP = 1, KIND_JD = 2, KIND_J = 3, KIND_G = 4 };

// The keyword, grid and limit settings (SAVRETH's record; GRIDKIND takes
// the values of Kind).
using Settings = savreth::Settings;

struct Layout {
  int64_t PRIM = 0, CO = 0, CV = 0, E = 0, LQ = 0, PQ = 0, BV = 0, WMAT = 0, WVEC = 0, NEEDR = 0;
  int64_t LX = 0, LY = 0, LZ = 0, FIRST = 0, LAST = 0, TYPE = 0, NMOBLK = 0, MOIDX = 0, MOSPEC = 0, MOCOMP = 0,
          INCL = 0, NEEDI = 0;
};

// The counts of HASPERN_LAYOUT and its two requests.
Layout HASPERN_LAYOUT(int NPRIM, int NBASIS, int NOCC, int NVIRT, int NBLOCKS);
// Checks the two requests against the frame's areas (the texts and stop of
// MEMCHK_PAROLE).
void HASPERN_LAYOUT(const Layout& l);

struct Wave {
  int NPRIM = 0, NBASIS = 0, NOCC = 0, NVIRT = 0, NBLOCKS = 0;
  std::span<double> PRIM, CO, CV, E, LQ, PQ, WMAT, WVEC;
  std::span<int32_t> LX, LY, LZ, FIRST, LAST, TYPE, NMOBLK, MOIDX, MOSPEC, MOCOMP, INCL;
};
Wave wave_of(const Layout& l, const savreth::Molecule& m, std::span<double> ra, std::span<int32_t> ia);

// The MO file split into occupied and virtual orbitals, file order kept.
void READ_MO_OV(Wave& w, const savreth::Molecule& m, rt::UnitFile& u11);
// Q(m, i, c) = sum C_O(mu, i) F1_c(mu, nu) C_V(nu, m) / (E(i) - E(m)) for
// one first-order file.
void F1_QUOTIENTS(Wave& w, std::span<double> Q, rt::UnitFile& u);

// ---------------------------------------------------------------------------
// Orbital selection and classification

// The square of orbital n (column n of C) at a point.
double MO_DENSITY(const Wave& w, const double* C, double x, double y, double z);
// INCL from the selection lines; false when no occupied orbital is chosen
// but virtual ones are ("Gulp!").
bool SELECT_PAIRS(std::span<int32_t> INCL, int NOCC, int NVIRT, const std::vector<std::vector<int>>& lines);
// The file-name line, the labels of a log file, the selection lines and
// both listings.
void SELECTION(const Settings& s, const savreth::Molecule& m, Wave& w);

// ---------------------------------------------------------------------------
// The current at a point

// Per-thread work: grown on the first call, never shrunk.
struct PointWork {
  std::vector<double> V, DX, DY, DZ;
};

// Values and gradients of the basis functions (entries 0..NBASIS-1).
void BASIS_GRAD(const Wave& w, double x, double y, double z, PointWork& pw);

// The coefficients formed once per run: per included occupied orbital k
// (in order), 7 columns of NBASIS: C_O, then sum_m C_V(., m) Q_L(m, i, c)
// for c = x, y, z, then the same with Q_P; the highest included pair for
// the kind G.
struct Pairs {
  int NSEL = 0, NBASIS = 0;
  std::vector<double> COEF;
  int GOCC = -1, GVIRT = -1;
};
Pairs FORM_PAIRS(const Wave& w);

struct PointResult {
  std::array<double, 9> T1{}, T2{}, A{}, B{};
  std::array<double, 3> DX{}, DY{}, DZ{};  // origins of the field components x, y, z
  double RHO = 0.0;
};

// false when CONA finds no centre (the caller stops).
bool SOS_CURRENT(const Wave& w, const Pairs& p, const savreth::Centres& c, const savreth::OriginFlags& f,
                 const std::array<double, 3>& GORIG, int kind, double x, double y, double z, PointWork& pw,
                 PointResult& r);

// ---------------------------------------------------------------------------
// Grid output

void JDR(const Settings& s, const savreth::Molecule& m, const frame::MOLSYM& sym, const Wave& w,
         const std::string& path50, rt::UnitFile& u52);
// The fort.52 record.
using savreth::GRID_RECORD;

// ---------------------------------------------------------------------------
// Program

void HASPERN_INPUT(Settings& s);
const frame::MODULE_FRAME& HASPERN_FRAME();
void HASPERN_DRV(frame::Frame& fr);

}  // namespace karvo::haspern
