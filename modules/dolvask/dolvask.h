// DOLVASK, the closed-shell Hartree-Fock SCF by symmetry blocks: the
// routines of the program, each one step of the method.  The arrays are the
// regions of state.h (indices from 0); counts and settings come from ST.
#pragma once
#include <string>
#include <vector>

#include "modules/dolvask/state.h"
#include "modules/frame/frame.h"

namespace karvo::dolvask {

inline constexpr const char* DOLVASK_NAME = "DOLVASK";
inline constexpr const char* DOLVASK_VERSION = "12 APR 2022 - 10:25";

// ---- keyword driver and input ----------------------------------------------

// Reads the input, the molecule file and the overlap, and leaves the
// starting density for CALCSCF.
void DOLVASK_DRV(frame::Frame& fr);
// The frame's driver: DOLVASK_DRV, then CALCSCF.
void DOLVASK_RUN(frame::Frame& fr);

// Header and symmetry section of fort.3 (through the shared reader) and
// the counts that size the regions.
void RDHEAD();
void RDSYMM();
void RDXMAT();
// Sub-block sizes and the occupation lines of standard input.
void RDOCC();
// Overlap block into the upper triangle of FOCK.
void RDOVLP();

// ---- orthonormal symmetry-adapted functions --------------------------------

// Canonical orthonormalisation sub-block by sub-block; sets NMO, rewrites
// XMAT and writes the orbital-count record behind the symmetry section.
void JORTHN();
void SELORB();

// ---- starting density ------------------------------------------------------

void RDRST(int NMOPREV);
void GUESH1();
void GUESBP(int m);

// ---- SCF cycle -------------------------------------------------------------

void CALCSCF();
// New density, damped: returns DF and sets DELTA.
double DENSCF();
// fort.11: the orbital records and density rows; with_fock adds the rows
// of the Fock matrix kept on fort.14.
void WRITE_MOFILE(bool with_fock);

// ---- Fock matrix -----------------------------------------------------------

void SKIP1E();
void ADD1E(const DFA& df);
// G (upper triangle of an N x N work matrix) from the two-electron records
// and the density; the integral file stands after the one-electron blocks.
void GSKEL(frame::INTEGRAL_FILE& ints, frame::TWO_RECORD& rec, const DFA& df, const SQ& G);
// The same G added to G, the records read on every core by fixed ranges
// from the files of the pieces (in unit order), summed over a fixed
// partition of the records: the same for every thread count, its last bits
// not GSKEL's.  False, G unchanged, when the files are not whole records of
// the one length ending in the end entry (a reader's error among them):
// GSKEL then takes them.
bool GSKEL_RANGES(const std::vector<std::string>& pieces, const DFA& df, const SQ& G);
// FOCK(j, k) += sum over the operations R of G{R j, R k}.
void GSYMM(const DFA& df, const SQ& G, const SYMTAB& sym);
void GFOCK();

// ---- DIIS ------------------------------------------------------------------

void DIISERR(const DFA& df, const SQ& W, double* V);
void DIISDRV();
void DIISSTP(const SQ& W);
int DIISSOL(DIIS_STATE& ds, int b);

// ---- block diagonaliser ----------------------------------------------------

// F' = XMAT F XMAT^T by sub-blocks, orbitals in COEF, energies in EORB,
// occupations by the aufbau rule unless CENOTA.
void DIAGBLK();
// A column of n words for the calling thread (of a parallel loop).
double* column_scratch(int n);
// Eigen-decomposition of the symmetric block of order m held in the upper
// triangle at A (leading dimension ld); V (same ld) preset to the
// identity.  What the strict lower triangle at A holds is kept (it is the
// density in the shared array).  D, E, W: work of N words.
void EIG_UPPER(double* A, double* V, int m, int ld, double* D, double* E, double* W);

// ---- extrapolation ---------------------------------------------------------

void EXTRAMO();
void EPSALG(const SQ& C, int nocc, int iter);

// ---- finite field ----------------------------------------------------------

// Once, before the SCF: stops when a requested component couples two
// symmetry sub-blocks.  XMAT must still hold the symmetry-adapted rows and
// NSUB their sub-block sizes; COEF and W1 are its work.
void FIELDSYM();
void FIELD1(const DFA& df, const SQ& W);
void FIELD2(const DFA& df, const SQ& W);

// ---- energies and listing --------------------------------------------------

// Tr(P M) for P = 2 DENS: M read in its upper triangle (FOCK storage or an
// N x N block), DENS in its lower triangle.
double TRDF(const SQ& M, const DFA& df, int n);
// The iteration line (with the damping factor DF of the iteration) or the
// final table of energies.
void STAMIT(bool final_table, double DF);
// title: 32 characters; mode 1 lower triangle by rows, 2 upper by columns.
void STAMAT(const std::string& title, const SQ& M, int n, int iter, int mode);
void STAMO();

}  // namespace karvo::dolvask
