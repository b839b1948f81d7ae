// The symmetry section of the molecule file (fort.3) as the integrals module
// writes it after the basis-function records, for the module programs that
// read it (the SCF, response and transformation modules): one reader, never
// a copy per program.
//
// Numbering counts from 1, as on the file: operations g = 1..NOPS (1 the
// identity, 2 the first generator), basis functions, irreps, blocks,
// combination images z (the z-th zero of the image table, operation by
// operation and, inside, function by function), lists and coefficient sets.
//
// Records in order: S1 (IXYZ, MIXXY, COSROT, SINROT, DCLASS), S2 (INVOP),
// S3-S5 (per axis PTAB, two DTAB rows, row a of every R_g), S6 (DETSGN),
// B1..B_NBASIS (image codes), H (NCOMB, NCOMB_GEN, NLISTS, NCOEF), when
// NCOMB > 0 P1, P2, G1, G2, the NLISTS lists and the NCOEF coefficient sets,
// then I (NRI, labels), D (IRDIM), T1..T_NRI (IRPROD), O1..O_NBASIS (the
// symmetry-adapted orbitals, in block order) and K (NBLOCK, BLOCKSIZE).
//
// Every count and index read is checked against what it addresses, and a
// count that sizes a table against the record that holds the table's items,
// before the table is sized; a bad one prints " MOLSYM: ..." with the file
// and ends through ARRESTO, as does a table that memory cannot hold.  Skips
// are counted in 64 bits.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::frame {

// The header record: short form (6 items) or long form (with the
// restricted-closed-shell and unrestricted flags).
struct MOLHEAD {
  std::string GROUP_NAME;  // 4 characters
  int NOPS = 0, NATOM = 0, NBASIS = 0, NPRIM = 0;
  double ENUC = 0.0;
  bool long_form = false;
  bool RCS = true, UNR = false;
};

struct MOLSYM {
  int NOPS = 0, NBASIS = 0;

  // S1 .. S6
  std::array<int32_t, 3> IXYZ{};
  int32_t MIXXY = 0;
  double COSROT = 0.0, SINROT = 0.0;
  std::array<int32_t, 6> DCLASS{};
  std::vector<int32_t> INVOP, DETSGN;  // NOPS each
  std::vector<double> PTAB_, DTAB_, OPMAT_;

  // B and the combination tables
  std::vector<int32_t> BFMAP_;  // NBASIS x NOPS, file codes: +-m, 0 a combination
  std::vector<int32_t> COMBNO_;  // the combination number of each 0 code, else 0
  int32_t NCOMB = 0, NCOMB_GEN = 0, NLISTS = 0, NCOEF = 0;
  std::vector<int32_t> PAIRS_, PAIRS_GEN_;  // 2 x NCOMB, 2 x NCOMB_GEN
  std::vector<std::vector<int32_t>> LISTS;   // LISTS[m - 1]
  std::vector<std::vector<double>> COEFS;    // COEFS[s - 1]

  // I, D, T
  int32_t NRI = 0;
  std::vector<std::string> IRLAB;  // IRLAB[k - 1], 4 characters
  std::vector<int32_t> IRDIM;      // as written: 1 for the E pairs of a complex group
  std::vector<int32_t> IRPROD_;    // NRI x NRI, zeros for groups without the table

  // O, K
  std::vector<double> SAO_;  // orbital s, function i at (s - 1) NBASIS + (i - 1)
  int32_t NBLOCK = 0;
  std::vector<int32_t> BLOCKSIZE;  // BLOCKSIZE[b - 1]

  int32_t BFMAP(int f, int g) const { return BFMAP_[std::size_t(f - 1) + std::size_t(NBASIS) * (g - 1)]; }
  int32_t COMBNO(int f, int g) const { return COMBNO_[std::size_t(f - 1) + std::size_t(NBASIS) * (g - 1)]; }
  double PTAB(int a, int g) const { return PTAB_[std::size_t(a - 1) + 3 * std::size_t(g - 1)]; }
  double DTAB(int j, int g) const { return DTAB_[std::size_t(j - 1) + 6 * std::size_t(g - 1)]; }
  // r_ij of R_g.
  double R(int g, int i, int j) const { return OPMAT_[std::size_t(i - 1) + 3 * std::size_t(j - 1) + 9 * std::size_t(g - 1)]; }
  int32_t PAIRS(int row, int z) const { return PAIRS_[std::size_t(row - 1) + 2 * std::size_t(z - 1)]; }
  int32_t PAIRS_GEN(int row, int z) const { return PAIRS_GEN_[std::size_t(row - 1) + 2 * std::size_t(z - 1)]; }
  int32_t IRPROD(int a, int b) const { return IRPROD_[std::size_t(a - 1) + std::size_t(NRI) * (b - 1)]; }
  double SAO(int s, int i) const { return SAO_[std::size_t(s - 1) * NBASIS + std::size_t(i - 1)]; }

  // O_g f as (function, coefficient) terms: one term for a single image,
  // the terms of its combination otherwise.
  template <class F>
  void image(int f, int g, F&& term) const {
    const int32_t v = BFMAP(f, g);
    if (v > 0) {
      term(int(v), 1.0);
    } else if (v < 0) {
      term(int(-v), -1.0);
    } else {
      const int z = COMBNO(f, g);
      const std::vector<int32_t>& list = LISTS[std::size_t(PAIRS(2, z) - 1)];
      const std::vector<double>& coef = COEFS[std::size_t(PAIRS(1, z) - 1)];
      for (std::size_t l = 0; l < coef.size(); ++l) term(int(list[l]), coef[l]);
    }
  }
};

// Rewinds u and reads the header record.
void READ_MOLHEAD(rt::UnitFile& u, MOLHEAD& h);
// Rewinds u and leaves it at the first record of the symmetry section.
void SEEK_MOLSYM(rt::UnitFile& u, MOLHEAD& h);
// Reads the section from the current record on (NOPS and NBASIS from the
// header); u is left at the record after it.
void READ_MOLSYM(rt::UnitFile& u, int nops, int nbasis, MOLSYM& s);
// Skips the section by the counts that it carries: NBASIS + 6 records to
// H, the NLISTS + NCOEF + 4 after H when NCOMB is not 0, then I and the
// NRI + NBASIS + 2 records after it.
void SKIP_MOLSYM(rt::UnitFile& u, int nbasis);
// The same, handing back NRI and its labels (4 characters each) from I.
void SKIP_MOLSYM(rt::UnitFile& u, int nbasis, int& nri, std::vector<std::string>& labels);

}  // namespace karvo::frame
