// NORVATH: the two-electron integrals over the active molecular orbitals.
//
// The option reader (options.cpp) reads the deck, fort.3's counts and
// fort.11, writes the orbital-selection record and numbers the active
// orbitals; the two half-transformations (passes.cpp) turn the skeleton of
// the integral file into (KL|RS) on the semi-transformed scratch files and
// those into (KL|IJ) on fort.24.
//
// Indexing: basis functions, orbitals and pairs count from 1 as on the
// files; arrays are 0-based and take index - 1.  Inside the passes the
// active orbitals run 1..NA, the active occupied ones first (1..NOA, their
// occupied numbers) and then the virtual ones (NOA + v for virtual number
// v), so that a pair K >= L is occupied-occupied, virtual-occupied or
// virtual-virtual.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/intfile.h"
#include "modules/frame/molsym.h"

namespace karvo::norvath {

inline constexpr const char* NAME_ = "NORVATH";
inline constexpr const char* VERSION = "28 APR 2021 - 16:00";

struct SETTINGS {
  bool PARTICLE_HOLE = false, PRIMA = false, SECONDA = false, RESTART = false;
  double EPSINT = 1e-10;
  int BIFILES = 1, BIFILESEMI = 1;
};

struct COUNTS {
  std::string GROUP;
  int NOPS = 0, NATOM = 0, NBASIS = 0, NPRIM = 0, NIRREP = 0, NMO = 0, NOCC = 0, NSYMREC = 0;
  int64_t records_before = 0;  // records of fort.3 up to the orbital-count record
  std::vector<int32_t> BLOCKS;  // orbitals of each symmetry block
};

// The restart record of unit 26.
struct RESTART_REC {
  int32_t block = 0;
  int64_t count = 0;
  int32_t records = 0;
};

struct ACTIVE {
  int NA = 0, NOA = 0, NVA = 0;
  std::vector<double> C;       // n x NA, row P: C[(P-1) NA + (k-1)]
  std::vector<int> NUMBER;     // signed file number of internal orbital k (k - 1)
  std::vector<int> IRREP;      // representation (1..NIRREP) of internal orbital k
};

struct STATE {
  SETTINGS SET;
  COUNTS CNT;
  RESTART_REC RST;
  ACTIVE ACT;
  frame::MOLSYM SYM;
  frame::INTEGRAL_FILE INTS;
  rt::UnitFile *u3 = nullptr, *u11 = nullptr, *u24 = nullptr, *u26 = nullptr;
  std::vector<rt::UnitFile*> SEMI;
  int64_t NEEDR_FIX = 0, NEEDI_FIX = 0;  // the fixed layout, one past the last word
};

const frame::MODULE_FRAME& NORVATH_FRAME();
void NORVATH_DRV(frame::Frame& fr);

// Option reader: steps 1 to 14 of the main program's input.
void NORVATH_OPZ(frame::Frame& fr, STATE& st);
// Rewrites unit 26 and commits it (rewound after).
void WRITE_RESTART(STATE& st, const RESTART_REC& r);

void PRISEM(frame::Frame& fr, STATE& st);  // (PQ|RS) -> (KL|RS)
void SECSEM(frame::Frame& fr, STATE& st);  // (KL|RS) -> (KL|IJ)

}  // namespace karvo::norvath
