// skarvelin: a .wfx wavefunction with its first-order perturbed orbitals
// becomes the unit files of the analysis programs: fort.3 (molecule and
// basis, every primitive a basis function of its own), fort.11 (occupied
// orbitals and zero-order density rows) and, when the file carries the six
// perturbed blocks, fort.23 (L) and fort.28 (D, read as P).
//
// Index base: 0 in memory.  Centre numbers and type codes of primitives keep
// the 1-based values of the files (they are written back as they stand).
// Matrices over primitives are column-major (NPRIM, NMO); density matrices
// are packed lower triangles, row by row: (i, j), j <= i, at i(i+1)/2 + j.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data/freeinp.h"
#include "runtime/unitfile.h"

namespace karvo::skarvelin {

inline constexpr const char* VERSION = " Version 08 jun 2022 - 12:44";

struct Centre {
  std::string name;  // 6 characters
  double x = 0.0, y = 0.0, z = 0.0, charge = 0.0;
};

struct Counts {
  int NNUC = 0, NMO = 0, NPERT = 0, NEL = 0, NA = 0, NB = 0, NPRIM = 0;
  int NBCP = 0;
  bool RCS = false, UNR = false;
  // The file the counts come from and its size in bytes, which bounds them.
  std::string file;
  uint64_t bytes = 0;
};

// The six perturbed blocks, in the order they stand in the file and are
// written: Lx, Ly, Lz to fort.23, Dx, Dy, Dz to fort.28.
inline constexpr int NPERT_BLOCKS = 6;
extern const std::array<std::string, NPERT_BLOCKS> PERT_TAGS;

struct Wavefunction {
  Counts n;
  std::vector<Centre> centres;  // NNUC nuclei, then NBCP critical points
  std::vector<int> pcentre;     // NPRIM, 1..NNUC
  std::vector<int> ptype;       // NPRIM, codes of the suite (16, 17 exchanged)
  std::vector<double> pexp;     // NPRIM
  std::vector<double> energy;   // NMO
  std::vector<std::string> label;  // NMO, 8 characters
  std::vector<double> C0;       // (NPRIM, NMO)
  std::array<std::vector<double>, NPERT_BLOCKS> C1;  // (NPRIM, NMO) each, NPERT != 0
  // Density matrices, packed; the B ones only for unrestricted data.
  std::vector<double> P, PB, P1, P1B;
};

// The .wfx file on unit 1, read through the line reader (tags, names, spin
// types) and list-directed reads (numbers), which share one stream.
class WfxFile {
 public:
  WfxFile(const std::string& name, data::FreeInp& in);
  const std::string& name() const { return name_; }
  uint64_t bytes() const { return bytes_; }
  void rewind();

  // Makes the next tag search start from the following line: the current
  // line becomes one that never matches.
  void forget_line() { fresh_ = true; }
  // Looks at the current line, then reads forward until a line's text from
  // its first to its last field is tag.  At end of file prints eof_message
  // and stops.
  void find(std::string_view tag, std::string_view eof_message);
  // One line through the reader; end of file stops with a message.
  void line(int iupper, const char* what);
  // One list-directed read statement of n values, starting on a new line.
  void reals(double* v, std::size_t n, const char* what);
  void ints(int* v, std::size_t n, const char* what);
  // The text of the current line from its first to its last field.
  std::string_view fields() const;
  // The fields of the next line that has any (empty at end of file); the
  // file stays where it was and the next search starts from that line.
  std::string peek_fields();
  data::FreeInp& reader() { return in_; }

 private:
  [[noreturn]] void ended(const char* what) const;
  std::string name_;
  std::ifstream s_;
  uint64_t bytes_ = 0;
  data::FreeInp& in_;
  bool fresh_ = true;
};

// First pass, in two steps because the count of bond critical points stands
// between them: NNUC, then the other counts and the occupation numbers,
// which classify the wavefunction.
void read_nnuc(WfxFile& f, Counts& n);
void read_other_counts(WfxFile& f, Counts& n);

// Refuses counts that would address nothing or outside the arrays, negative
// electron counts (message, stop 1), and a restricted open-shell
// wavefunction (" THERE IS A PROBLEM! ").
void check_counts(const Counts& n);
// Unrestricted data: the orbitals 1..NA must be the alpha ones and the rest
// the beta ones, or the two routes of the loader would see different spins.
void check_spins(const Wavefunction& w);

// Sizes the arrays of the body and of the perturbed blocks from w.n, once
// the counts are known to fit the file (every value takes at least a byte of
// its text); a count that does not, or a failed allocation ("error
// allocating" with the status of each array), stops naming the file and the
// counts.
void allocate_body(Wavefunction& w);

// Body after a rewind: nuclei, primitives, orbitals.  w.n and the room for
// the centres (NNUC + NBCP) are set by the caller.
void READ_WFX_BODY(WfxFile& f, Wavefunction& w, bool verbose);
// One perturbed block, searched forward from where the last read stopped.
void READ_PERT_WFX(WfxFile& f, int NPRIM, int NMO, std::vector<double>& C1, bool verbose,
                   const std::string& tag);

// BCP_LIST: a line of at least ten fields whose fields 8 to 10 read
// "( 3,-1)" is a bond critical point at fields 5, 6 and 7.
int count_bcp(std::istream& in, data::FreeInp& rd);
// Appends the points as centres "SL" + number (I4), charge 0.0; at most
// NBCP of them.
void read_bcp(std::istream& in, data::FreeInp& rd, int NBCP, std::vector<Centre>& centres);

// Density matrices over primitives.  C0 and C1 are (NPRIM, NMO); the result
// is the packed triangle of orbitals k0 .. k1-1.
void DM0_WFX(const std::vector<double>& C0, int NPRIM, int NMO, int k0, int k1,
             std::vector<double>& P);
void DM1_WFX(const std::vector<double>& C0, const std::vector<double>& C1, int NPRIM, int NMO,
             int k0, int k1, std::vector<double>& P1);

// Unit-file writers; the density matrices are formed in w's P arrays.
rt::UnitFile write_fort3(const Wavefunction& w);
rt::UnitFile write_fort11(Wavefunction& w);
// fort.23 (first = 0: Lx, Ly, Lz) or fort.28 (first = 3: Dx, Dy, Dz).
rt::UnitFile write_first_order(Wavefunction& w, int unit, int first);

// The program: command line, checks, reads, writes, listing.  Returns the
// exit status of a normal end; every failure stops (rt::Stop).
int skarvelin_main(int argc, char** argv);

}  // namespace karvo::skarvelin
