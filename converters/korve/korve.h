// KORVE: the log and the formatted checkpoint (.fchk) of a closed-shell
// excited-state run of an outside program become the unit files of the
// analysis programs (fort.3, fort.11, the excitation records fort.30 and the
// first-order files fort.21, 22, 23 and 28 of the MO route), with the
// transition tables, the hypervirial checks and the sum rules.
//
// Index base: 0 in memory.  Orbital numbers of the log, shell-to-atom
// entries, the FIRST/LAST/TYPE/CENTRE values of the basis and state numbers
// keep the 1-based values of the files; matrices are column-major as the
// files hold them (C(m, j) at m + NBASIS j; ETA(k, c) at k + NPRIM c).
//
// No output file is committed before the last check of the run: every unit
// written is held open (its temporary) in Outputs and closed at the end, so
// a stop leaves the files of an earlier run as they were.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::korve {

inline constexpr int NSTATE_VALUES = 16;  // ETran values per excited state
inline constexpr double EV_PER_HARTREE = 27.21138386;
inline constexpr double DEBYE_TO_AU = 0.3934302729345194;
inline constexpr int DEFAULT_NUSE = 9999999;
// The loader takes first-order files only up to this frequency (au).
inline constexpr double OMEGA_MAX = 1e9;

struct Settings {
  std::string prog = "KORVE";
  std::string logname = "xxx";
  std::string fchkname = "yyy";
  int NPRINT = 0;
  bool PRINTSET = false;
  int NUSE = DEFAULT_NUSE;
  bool DUMP = false;
  double OMEGA = 0.0;
  bool OFFDIAG = false;
};

// One excited state of the log: its energy (hartree) and the amplitude
// lines in log order (k the pair index from 0, excitation or not).
struct Amplitude {
  int64_t k;
  bool excitation;  // "->" (X); "<-" is a de-excitation (Y)
  double c;
};
struct State {
  double energy = 0.0;
  std::vector<Amplitude> lines;
};

// What the log gives; fort.30 is built from it once the .fchk is checked.
struct LogData {
  int NSTATES = 0;   // states counted before the state pass
  int NATOM = 0;     // NAtoms=
  int NOCC = 0, NVIRT = 0;
  std::array<double, 3> DIPOLE{};
  std::vector<State> states;
  int64_t pairs() const { return int64_t(NOCC) * NVIRT; }
};

// The arrays of the .fchk (second pass).
struct Fchk {
  int NATOM = 0, NELEC = 0, NBASIS = 0, NSHELL = 0, NPRIMSH = 0, PURED = 0, PUREF = 0, LMAX = 0;
  int NETRAN = 0;
  double E0 = 0.0;
  std::vector<int> Z, shell_type, shell_nprim, shell_atom;
  std::vector<double> coord, exponent, contraction, sp_contraction, shell_coord, orbital_energy,
      C, ETRAN;
  bool has_sp = false;
};

// The units this run writes, kept uncommitted until the run has passed
// every check; commit() closes them all with KEEP.
struct Outputs {
  rt::UnitFile f30, f21, f22, f28, f23, f3, f11;
  void commit();
};

// ---- command line and program (program.cpp) ----
int LENTRIM(const std::string& s, int l);
// Carves n words from an area of limit words whose first used are taken:
// returns used + 1 (the block's first word, from 1) and adds n to used.
int64_t OUT_OF_MEM(int64_t n, int64_t& used, int64_t limit);
[[noreturn]] void KORVE_USAGE(const std::string& name);
[[noreturn]] void KORVE_REMARK(const std::string& version, const std::string& revision);
void usage_text(const std::string& name);
Settings KORVE_ARGS(int argc, char** argv);
// The name with ext appended when its last path component has no ".".
std::string with_extension(const std::string& name, const char* ext);
LogData OPEN_GAULOG(const Settings& s);
int korve_main(int argc, char** argv);

// ---- log reader (logread.cpp) ----
LogData read_amps(std::istream& log, const std::string& version, const std::string& revision,
                  bool OFFDIAG);
// fort.30 from the log's states: records 0, NSTATES, then per state the
// energy, S and T.
rt::UnitFile write_fort30(const LogData& d);

// ---- formatted checkpoint (fchk.cpp) ----
void READ_FCHK(const Settings& s, LogData& d, Outputs& out);
void PRINT_MO(const std::vector<double>& E, const std::vector<double>& C, int NB, int NMO);

// ---- tables and sum rules (sumrules.cpp) ----
void PRINT_ETRAN(const std::vector<double>& ETRAN, int NSTATES, double E0, int NPRINT);
void SUM_RULES(const std::vector<double>& ETRAN, int NSTATES, double E0, int NOCC,
               const std::array<double, 3>& DIPOLE, double OMEGA);
// D(l) = dE(l)^2 - omega^2 of states 1..n must not vanish: a stop names the
// state (exit 1).
void check_resonance(const std::vector<double>& ETRAN, int n, double E0, double OMEGA);

// ---- perturbed orbitals (pertmos.cpp) ----
// Reads the state records of fort30 (rewound here); writes the four files.
void PERT_MOS(int NBASIS, int NOCC, int NVIRT, int NSTATES, const std::vector<double>& C,
              const std::vector<double>& ETRAN, double E0, int NUSE, bool PRINTSET, double OMEGA,
              rt::UnitFile& fort30, Outputs& out);
// C1 is (NOCC, NBASIS), occupied orbital index first.
void PRINT_PMO(const std::vector<double>& C1, int NBASIS, int NOCC, const char* COMP,
               const char* TAG);

// ---- unit-file writers and basis normalisation (unitfiles.cpp) ----
struct Basis {
  int NPRIM = 0;
  std::vector<int> FIRST, LAST, TYPE, CENTRE;  // NBASIS each, file values (from 1)
  std::vector<double> ETA;                     // (NPRIM, 5)
};
// Number of primitives of the expanded basis of the checkpoint's shells.
int64_t expanded_primitives(const Fchk& f);
Basis expand_shells(const Fchk& f);
void WRITE_FORT11(const Fchk& f, bool print, Outputs& out);
void NORGAU(std::vector<double>& ETA, const std::vector<int>& TYPE, const std::vector<int>& FIRST,
            const std::vector<int>& LAST, int NBASIS, int NPRIM);
double GMOM1D(int i, int j, double PA, double PB, double E);
rt::UnitFile WRITE_FORT3(const Basis& b, int NBASIS, int NATOM, const std::vector<double>& COORD,
                         const std::vector<int>& Z, int NELEC);
rt::UnitFile WRITE_FORT11_B(const std::vector<double>& C, const std::vector<double>& E, int NBASIS,
                            int NELEC);
// The four-character field S holds a number: it becomes that number plus 1,
// left-justified in the fewest digits ("****" above 9999); W its digits.
void INT_TO_A4(std::string& S, int& W);
// Centre name of 6 characters: element symbol and running number.
std::string centre_name(int z, int number);
void KORVE_TABLE(int K, const std::vector<double>& S, const std::vector<double>& T, double E,
                 int N1, int N2);

}  // namespace karvo::korve
