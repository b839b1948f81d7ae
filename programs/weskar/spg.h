// WESKAR's point-group module: a group named in Schoenflies notation built
// from its generators in the standard orientation (principal axis z, the C2
// of the D groups along x, the horizontal mirror xy) and closed into all its
// operations (groupops.h), and the symmetry-unique atoms.
//
// Storage keeps the Fortran layout of the closure: OPS (9, NOP + NGEN + 1)
// and REPS (NREP, NOP + NGEN + 1) column by column, columns counted from 1
// by the accessors; IRDIM and IRLAB from 0.  AUNIQ counts atoms from 0, as
// the data module does; entry NATOM is the extra centre's.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace karvo::weskar {

struct Spg {
  std::string NAME = "C1";  // the -s word, uncut
  int NGEN = 0, NOP = 0, NIRR = 0, NREP = 0;
  std::vector<double> OPS;
  std::vector<double> REPS;
  std::vector<int32_t> IRDIM;
  std::vector<std::string> IRLAB;  // 4 characters each
  std::array<int32_t, 64> MULT{};  // (8, 8) column by column
  int REP_LD = 0;  // rows of a REPS column as allocated
  bool ALLOC = false;
  bool ECHO = false;

  double* op(int col) { return OPS.data() + 9 * std::size_t(col - 1); }
  double* rep(int col) { return REPS.data() + std::size_t(REP_LD) * (col - 1); }
  // Element (r, c) of operation k (from 1).
  double M(int k, int r, int c) const { return OPS[9 * std::size_t(k - 1) + (r - 1) + 3 * (c - 1)]; }
};

inline Spg SPG;
inline std::vector<int> AUNIQ;
// For each atom, the unique atom of its set (itself for a unique one) and
// the operation, in the molecule's own axes (3 x 3 by columns), that maps
// that atom onto it: the drivers of vector and tensor densities carry a
// unique cell's moments to the equivalent cells with it.
inline std::vector<int> AUNIQ_OF;
inline std::vector<std::array<double, 9>> AUNIQ_OP;

void get_sympntgrp();
void Al_sympntgrp();
void DeAl_sympntgrp();
double SPG_ORDER(const std::string& S, int K);
void INT2DIG(std::string& S, int& L);

void GSC1();
void GSCS();
void GSCI();
void GST();
void GSTH();
void GSTD();
void GSO();
void GSOH();
void GSI();
void GSIH();
void GSCN(int n);
void GSCNH(int n);
void GSCNV(int n);
void GSSN(int n);
void GSDN(int n);
void GSDNH(int n);
void GSDND(int n);

// True for the six words UNIQ_ATOMS takes.
bool valid_permutation(const std::string& PERM);
void UNIQ_ATOMS(const std::string& PERM);

}  // namespace karvo::weskar
