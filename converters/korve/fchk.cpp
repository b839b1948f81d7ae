// The formatted checkpoint reader and the driver of everything after it:
// listing, tables, sum rules, perturbed orbitals and the unit files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>
#include <string_view>

#include "analysis/data/elements.h"
#include "analysis/data/freeinp.h"
#include "converters/korve/korve.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::korve {

namespace {

void line(const std::string& s) { rt::fput("(A)", s); }

// Data lines of an array of n values, perline to a line.
int64_t data_lines(int64_t n, int perline) { return n <= 0 ? 0 : (n + perline - 1) / perline; }

// Reads the checkpoint forward, with one stream position shared by find, the skips and values. The
// parsed line sits in rd_, a reference to a reader obtained from data::freeinp256(), so the fields
// of a header last only until the next RDLINE.
class FchkFile {
 public:
  explicit FchkFile(const std::string& name) : name_(name), rd_(data::freeinp256()) { open(); }
  void open() {
    // On the first call no file is open and close() sets the fail bit; clear() removes it, so the
    // test below reflects the new open alone.
    s_.close();
    s_.clear();
    s_.open(name_, std::ios::binary);
    if (!s_) {
      rt::lprint("cannot open the Gaussian fchk file " + name_);
      rt::stop(1);
    }
    eof_ = false;
  }
  void close() { s_.close(); }
  // Asks the file system by name, so it works while the stream is closed. A failure gives 0, which
  // makes the size check in READ_FCHK stop the run.
  uint64_t bytes() {
    std::error_code ec;
    const auto n = std::filesystem::file_size(name_, ec);
    return ec ? 0 : uint64_t(n);
  }

  // FIND_FCHK_KEY: a line of exactly nf fields whose fields ifrom..ito read
  // key; field ivalfield (0: none) gives rval and ival.
  bool find(int nf, int ifrom, int ito, std::string_view key, int ivalfield, double& rval,
            int& ival) {
    // A search starts at the current position and does not wrap round: a key that stands earlier
    // in the file is reported as missing. The end of file is only noted, and the next search
    // starts again from the top. Keys should therefore be asked for in file order.
    if (eof_) {
      line("Rewind fchk");
      s_.clear();
      s_.seekg(0);
      eof_ = false;
    }
    for (;;) {
      int ieof = 0;
      rd_.RDLINE(s_, ieof, 0);
      if (ieof != 0) {
        rt::lprint(std::string(key), " -- Got an EOF in pos");
        eof_ = true;
        return false;
      }
      // Both the field count and the label must match exactly, inner blanks included. A line
      // "Number of atoms I 12" has nf = 5 and its label in fields 1 to 3; an array header has "N="
      // as one more field before the count.
      if (rd_.NFIELDS == nf && rd_.text(rd_.FSTART[ifrom], rd_.FEND[ito]) == key) {
        if (ivalfield != 0) {
          // Other writers of the format put a lower-case exponent letter.
          for (int col = rd_.FSTART[ivalfield]; col <= rd_.FEND[ivalfield]; ++col) {
            // FSTART and FEND are columns counted from 1, the string index from 0.
            char& ch = rd_.FREEINP_LINE[std::size_t(col - 1)];
            if (ch == 'e' || ch == 'd') ch = char(ch - 'a' + 'A');
          }
          rd_.RPNVAL(rd_.FSTART[ivalfield], rd_.FEND[ivalfield], rval, ival);
        }
        return true;
      }
    }
  }
  // A scalar: the label over fields 1..nf-2, the value in field nf.
  bool scalar(int nf, std::string_view key, double& r, int& i) { return find(nf, 1, nf - 2, key, nf, r, i); }
  // An array header: the label over fields 1..nf-3, the count in field nf.
  bool header(int nf, std::string_view key, int& n) {
    double r = 0.0;
    return find(nf, 1, nf - 3, key, nf, r, n);
  }
  // A key the run cannot do without: its message is the last line.
  void required_scalar(int nf, std::string_view key, double& r, int& i) {
    if (!scalar(nf, key, r, i)) rt::stop(1);
  }
  int required_header(int nf, std::string_view key) {
    int n = 0;
    if (!header(nf, key, n)) rt::stop(1);
    return n;
  }
  // Passes over n lines as whole records.
  void skip_lines(int64_t n) {
    // Reading raw lines leaves the parsed header in rd_ untouched. Reaching the end of the file
    // here is not an error.
    std::string l;
    for (int64_t k = 0; k < n && std::getline(s_, l); ++k) {
    }
  }
  // The data lines of an array whose header may stand here.
  void skip_array(int nf, std::string_view key) {
    // A missing array is accepted, but the search has then run to the end of the file and the next
    // find rewinds. Five values to a line is the layout of real arrays, so integer arrays must not
    // be skipped through this method.
    int n = 0;
    if (header(nf, key, n)) skip_lines(data_lines(n, 5));
  }

  // FCHK_RARR / FCHK_IARR: one list-directed read per line of perline values.
  template <class T>
  void values(std::vector<T>& a, int64_t n, int perline, std::string_view key) {
    // The whole array is allocated before a value is read, so callers must have checked n against
    // an expected count.
    a.assign(std::size_t(n), T());
    std::string l;
    for (int64_t at = 0; at < n;) {
      // The last line may be short: 12 values at 5 to a line are read as 5, 5 and 2.
      const int64_t want = std::min<int64_t>(perline, n - at);
      if (!std::getline(s_, l)) short_array(key, at, n);
      std::istringstream in(l);
      // The reader sees one line at a time, so a line with too few values ends in short_array
      // instead of taking values from the next one.
      rt::ListReader lr(in, 1, name_);
      for (int64_t k = 0; k < want; ++k, ++at) {
        bool got;
        if constexpr (std::is_same_v<T, int>)
          got = lr.read_int(a[std::size_t(at)], "an integer of the fchk file");
        else
          got = lr.read_real(a[std::size_t(at)], "a real of the fchk file");
        if (!got) short_array(key, at, n);
      }
    }
  }

  void dump() {
    line("START DUMP");
    for (;;) {
      int ieof = 0;
      const int nf = rd_.RDLINE(s_, ieof, 0);
      if (ieof != 0) break;
      if (nf < 1) continue;
      line(std::string(rd_.text(rd_.FSTART[1], rd_.FEND[nf])));
      if (rd_.text(48, 49) != "N=") continue;
      double r;
      int n;
      rd_.RPNVAL(rd_.FSTART[nf], rd_.FEND[nf], r, n);
      const char type = rd_.FREEINP_LINE[43];
      const int perline = type == 'C' ? 8 : type == 'I' ? 6 : type == 'R' ? 5 : 0;
      if (perline != 0) skip_lines(data_lines(n, perline));
    }
    line("END DUMP");
    // Makes the first search after the dump rewind the file.
    eof_ = true;
  }

 private:
  // at is the number of values stored before the data ran out, not a line count.
  [[noreturn]] void short_array(std::string_view key, int64_t at, int64_t n) const {
    rt::lprint(std::string(key) + ": the fchk file " + name_ + " holds", at, "of its", n, "values");
    rt::stop(1);
  }
  std::string name_;
  std::ifstream s_;
  data::FreeInp& rd_;
  bool eof_ = false;
};

// The counts are 64-bit so that callers can pass products such as NBASIS squared without overflow.
void expect_count(const char* what, int64_t got, const char* of, int64_t want) {
  if (got != want) {
    rt::lprint(std::string(what) + " =", got, "differs from " + std::string(of) + " =", want);
    rt::stop(1);
  }
}

void require_finite(const std::vector<double>& v, const char* what) {
  for (double x : v)
    if (!std::isfinite(x)) {
      rt::lprint(std::string(what) + " of the fchk file: a value is not a finite number");
      rt::stop(1);
    }
}

// Functions of one shell: Cartesian for type >= 0, sp for -1, pure below.
int64_t shell_functions(int t) {
  // Examples: sp (-1) gives 1 + 3 = 4, Cartesian d (2) gives 3 * 4 / 2 = 6, Cartesian f (3) gives
  // 10, and pure d (-2) gives 5.
  if (t == -1) return 4;
  if (t >= 0) return int64_t(t + 1) * (t + 2) / 2;
  return 2 * int64_t(-t) + 1;
}

// z indexes the table directly, so it must have passed the 1 to 92 test of check_arrays.
std::string symbol2(int z) { return data::ELEM_MASS_TABLE[z - 1].sym; }

// Second pass: the counts in c must be set and checked already. Arrays are requested in the order
// the search expects to meet them, and each header count is compared with the expected one before
// its storage is allocated.
void read_arrays(FchkFile& f, Fchk& c) {
  // The two work areas of the checkpoint's arrays: each array takes its
  // block, of the count of its header.
  const int64_t rea = 3 * (int64_t(c.NATOM) + c.NSHELL) + int64_t(c.NBASIS) * c.NBASIS + c.NBASIS + c.NETRAN +
                      3 * int64_t(c.NPRIMSH);
  const int64_t ints = int64_t(c.NATOM) + 4 * int64_t(c.NBASIS) + 3 * int64_t(c.NSHELL);
  int64_t rea_used = 0, int_used = 0;
  auto rarr = [&](int nf, const char* key, std::vector<double>& a, int64_t want, const char* of) {
    const int n = f.required_header(nf, key);
    expect_count(key, n, of, want);
    // The vectors own their storage; this call keeps the running total of words against the limit
    // computed above. A new real array needs its term in rea as well as in the size check of
    // READ_FCHK.
    OUT_OF_MEM(n, rea_used, rea);
    f.values(a, n, 5, key);
    require_finite(a, key);
  };
  auto iarr = [&](int nf, const char* key, std::vector<int>& a, int64_t want, const char* of) {
    const int n = f.required_header(nf, key);
    expect_count(key, n, of, want);
    OUT_OF_MEM(n, int_used, ints);
    f.values(a, n, 6, key);
  };
  iarr(5, "Atomic numbers", c.Z, c.NATOM, "Number of atoms");
  rarr(6, "Current cartesian coordinates", c.coord, 3 * int64_t(c.NATOM), "3 x Number of atoms");
  iarr(5, "Shell types", c.shell_type, c.NSHELL, "Number of contracted shells");
  iarr(8, "Number of primitives per shell", c.shell_nprim, c.NSHELL, "Number of contracted shells");
  iarr(7, "Shell to atom map", c.shell_atom, c.NSHELL, "Number of contracted shells");
  rarr(5, "Primitive exponents", c.exponent, c.NPRIMSH, "Number of primitive shells");
  rarr(5, "Contraction coefficients", c.contraction, c.NPRIMSH, "Number of primitive shells");
  int nsp = 0;
  // This array is optional. When it is absent the search ends at the end of the file, and the
  // request for the shell coordinates below rewinds and finds them from the top.
  c.has_sp = f.header(6, "P(S=P) Contraction coefficients", nsp);
  if (c.has_sp) {
    expect_count("P(S=P) Contraction coefficients", nsp, "Number of primitive shells", c.NPRIMSH);
    OUT_OF_MEM(nsp, rea_used, rea);
    f.values(c.sp_contraction, nsp, 5, "P(S=P) Contraction coefficients");
    require_finite(c.sp_contraction, "P(S=P) Contraction coefficients");
  } else {
    OUT_OF_MEM(1, rea_used, rea);
    // A single zero stands in for the array, so sp_contraction may be indexed by primitive only
    // when has_sp is true.
    c.sp_contraction.assign(1, 0.0);
  }
  rarr(7, "Coordinates of each shell", c.shell_coord, 3 * int64_t(c.NSHELL), "3 x Number of contracted shells");
  rarr(6, "Alpha Orbital Energies", c.orbital_energy, c.NBASIS, "Number of basis functions");
  rarr(6, "Alpha MO coefficients", c.C, int64_t(c.NBASIS) * c.NBASIS, "Number of basis functions squared");
  // The skips move past large blocks without parsing them; each of these arrays may be absent.
  f.skip_array(5, "Orthonormal basis");
  f.skip_array(6, "Total SCF Density");
  f.skip_array(7, "Total CI Rho(1) Density");
  f.skip_array(6, "Excited state densities");
  f.skip_array(8, "G to E trans densities");
  // The count has to repeat the one of the first pass, which was tested there against 16 values
  // per state.
  rarr(6, "ETran state values", c.ETRAN, c.NETRAN, "the count of the first pass");
}

// The counts of the arrays, before anything is indexed by them.
void check_arrays(const Fchk& c) {
  for (int a = 0; a < c.NATOM; ++a)
    if (c.Z[a] < 1 || c.Z[a] > 92) {
      rt::lprint("Atomic numbers: atom", a + 1, "has", c.Z[a], "outside 1 to 92");
      rt::stop(1);
    }
  int64_t prims = 0, functions = 0;
  for (int s = 0; s < c.NSHELL; ++s) {
    // Atom numbers count from 1; later code uses them less 1 as an index, so 0 must be refused
    // too.
    if (c.shell_atom[s] < 1 || c.shell_atom[s] > c.NATOM) {
      rt::lprint("Shell to atom map: shell", s + 1, "is on atom", c.shell_atom[s], "but Number of atoms =", c.NATOM);
      rt::stop(1);
    }
    if (c.shell_nprim[s] < 1) {
      rt::lprint("Number of primitives per shell: shell", s + 1, "has", c.shell_nprim[s]);
      rt::stop(1);
    }
    if (c.shell_type[s] == -1 && !c.has_sp) {
      rt::lprint("Shell types: shell", s + 1, "is sp but the fchk file has no P(S=P) Contraction coefficients");
      rt::stop(1);
    }
    // A wide bound that only keeps the function count below meaningful; basis_check later narrows
    // the types to those the run accepts.
    if (c.shell_type[s] < -20 || c.shell_type[s] > 20) {
      rt::lprint("Shell types: shell", s + 1, "has type", c.shell_type[s]);
      rt::stop(1);
    }
    // Both sums must match the header counts. For example, shells of types 0, -1 and 2 contribute
    // 1 + 4 + 6 = 11 basis functions.
    prims += c.shell_nprim[s];
    functions += shell_functions(c.shell_type[s]);
  }
  expect_count("Sum of Number of primitives per shell", prims, "Number of primitive shells", c.NPRIMSH);
  expect_count("Functions of the Shell types", functions, "Number of basis functions", c.NBASIS);
  // Exponents must be strictly positive; zero is refused as well.
  for (int k = 0; k < c.NPRIMSH; ++k)
    if (!(c.exponent[k] > 0.0)) {
      rt::lprint("Primitive exponents: primitive shell", k + 1, "has exponent", c.exponent[k]);
      rt::stop(1);
    }
}

void print_tables(const Settings& s, const Fchk& c, int NSTATES) {
  line("Shells Types NPrim Atom sym      Coordinates");
  for (int k = 0; k < c.NSHELL; ++k) {
    // a keeps the file's numbering from 1, hence a - 1 into Z, while the coordinates lie three to
    // a shell from 3k.
    const int a = c.shell_atom[k];
    rt::fput("(I4,3X,I3,I6,I6,3X,A2,3ES17.8)", k + 1, c.shell_type[k], c.shell_nprim[k], a,
             symbol2(c.Z[a - 1]), c.shell_coord[3 * k], c.shell_coord[3 * k + 1], c.shell_coord[3 * k + 2]);
  }
  if (c.has_sp) {
    line("Primitives      Alpha             CC                P(S=P)CC");
    for (int k = 0; k < c.NPRIMSH; ++k)
      rt::fput("(I6,4X,3ES18.9)", k + 1, c.exponent[k], c.contraction[k], c.sp_contraction[k]);
  } else {
    line("Primitives      Alpha             CC");
    for (int k = 0; k < c.NPRIMSH; ++k) rt::fput("(I6,4X,2ES18.9)", k + 1, c.exponent[k], c.contraction[k]);
  }
  PRINT_MO(c.orbital_energy, c.C, c.NBASIS, c.NBASIS);
  PRINT_ETRAN(c.ETRAN, NSTATES, c.E0, s.NPRINT);
}

void basis_check(const Fchk& c) {
  // A flag of 0 stands for pure functions here, hence the request for 6d and 10f. Both flags are
  // tested as soon as LMAX is 2, so a pure f flag stops a run whose highest shell is d.
  if (c.LMAX >= 2 && (c.PURED == 0 || c.PUREF == 0)) {
    rt::lprint("please use 6d and 10f options");
    rt::stop(1);
  }
  if (c.LMAX >= 4) {
    rt::lprint("sorry: function types (>f) not allowed");
    rt::stop(1);
  }
  // The flags describe the file as a whole; this looks at each shell. Pure shells (-2 and below)
  // fail, sp (-1) passes for every LMAX reached here, and a type above LMAX contradicts the
  // header.
  for (int k = 0; k < c.NSHELL; ++k)
    if (c.shell_type[k] < -1 || c.shell_type[k] > 3 || c.shell_type[k] > c.LMAX) {
      rt::lprint("Shell types: shell", k + 1, "has type", c.shell_type[k],
                 "outside the Cartesian s, p, sp, d and f of Highest angular momentum =", c.LMAX);
      rt::stop(1);
    }
}

}  // namespace

void PRINT_MO(const std::vector<double>& E, const std::vector<double>& C, int NB, int NMO) {
  for (int j = 0; j < NMO; ++j) {
    rt::fput("(A,I5,A,F20.10)", "Molecular Orbital", j + 1, " - Energy", E[std::size_t(j)]);
    rt::Items it;
    // Orbital j is column j, NB consecutive coefficients. The format takes six to a line, so 15
    // functions print as lines of 6, 6 and 3.
    it << std::span<const double>(C.data() + std::size_t(NB) * j, std::size_t(NB));
    rt::fprint("(6F13.7)", it);
  }
}

// Works in two passes: the first takes the counts and tests them against the log and the file
// size, the second reads the arrays into storage sized by them. Tables, sum rules, perturbed
// orbitals and unit files follow. A failed check stops the program, so later steps can rely on the
// earlier ones.
void READ_FCHK(const Settings& s, LogData& d, Outputs& out) {
  line(std::string(44, '*'));
  line("Read transition moments from the fchk file  ");
  FchkFile f(s.fchkname);
  if (s.DUMP) f.dump();

  Fchk c;
  double r = 0.0;
  int i = 0;
  // find delivers a real and an integer value; r and i receive whichever one a request does not
  // need.
  f.required_scalar(5, "Number of atoms", r, c.NATOM);
  f.required_scalar(5, "Number of electrons", r, c.NELEC);
  f.required_scalar(6, "Number of basis functions", r, c.NBASIS);
  f.required_scalar(6, "Number of contracted shells", r, c.NSHELL);
  f.required_scalar(6, "Number of primitive shells", r, c.NPRIMSH);
  f.required_scalar(5, "Pure/Cartesian d shells", r, c.PURED);
  f.required_scalar(5, "Pure/Cartesian f shells", r, c.PUREF);
  f.required_scalar(5, "Highest angular momentum", r, c.LMAX);
  f.required_scalar(4, "SCF Energy", c.E0, i);
  f.skip_array(6, "Alpha MO coefficients");
  f.skip_array(5, "Orthonormal basis");
  f.skip_array(6, "Total SCF Density");
  f.skip_array(7, "Total CI Rho(1) Density");
  f.skip_array(6, "Excited state densities");
  f.skip_array(8, "G to E trans densities");
  c.NETRAN = f.required_header(6, "ETran state values");

  // Exactly 16 a state: a longer block would pass the integer division.
  if (d.NSTATES == 0 || int64_t(c.NETRAN) != int64_t(NSTATE_VALUES) * d.NSTATES) {
    // With 10 states the count must be 160. A count of 175 would also give 10 in integer division,
    // but is stopped here, as is a log without states.
    rt::fput("(A,2I8)", "N.ETran State Value/NRES<>16", c.NETRAN, d.NSTATES);
    rt::stop(1);
  }
  f.close();
  auto count = [](const char* label, int v) { rt::fput("(A,I6)", label, v); };
  count("Number of atoms.............=", c.NATOM);
  count("Number of electrons.........=", c.NELEC);
  count("Number of basis functions...=", c.NBASIS);
  count("Number of contracted shells.=", c.NSHELL);
  count("Number of primitive shells..=", c.NPRIMSH);
  count("Pure/Cartesian d shells.....=", c.PURED);
  count("Pure/Cartesian f shells.....=", c.PUREF);
  count("Highest angular momentum....=", c.LMAX);
  rt::fput("(A,ES23.15)", "SCF Energy..................=", c.E0);
  count("ETran state values..........=", c.NETRAN);

  // The log's orbitals must be the checkpoint's, and every count must fit
  // the file: each value takes at least a byte of it.
  if (!std::isfinite(c.E0)) {
    rt::lprint("SCF Energy of the fchk file is not a finite number");
    rt::stop(1);
  }
  // The log must use as many orbitals as there are basis functions, so a run that left some out
  // stops here. For a closed shell, 21 occupied orbitals require 42 electrons.
  expect_count("NOCC + NVIRT of the log", int64_t(d.NOCC) + d.NVIRT, "Number of basis functions", c.NBASIS);
  expect_count("2 NOCC of the log", 2 * int64_t(d.NOCC), "Number of electrons", c.NELEC);
  expect_count("NAtoms of the log", d.NATOM, "Number of atoms", c.NATOM);
  // Each shell needs at least one primitive, so NPRIMSH cannot be below NSHELL. Passing this test
  // also makes the unsigned conversions of these counts below valid.
  if (c.NATOM < 1 || c.NBASIS < 1 || c.NSHELL < 1 || c.NPRIMSH < c.NSHELL) {
    rt::lprint("fchk counts out of range: atoms", c.NATOM, "basis functions", c.NBASIS, "shells", c.NSHELL,
               "primitive shells", c.NPRIMSH);
    rt::stop(1);
  }
  const uint64_t bytes = f.bytes();
  // The same sum as the real work area in read_arrays; the two must change together. Tested before
  // the second pass, it keeps a damaged count from causing a huge allocation. The unsigned 64-bit
  // type holds the square of the largest int.
  const uint64_t words = 3 * (uint64_t(c.NATOM) + uint64_t(c.NSHELL)) + uint64_t(c.NBASIS) * uint64_t(c.NBASIS) +
                         uint64_t(c.NBASIS) + uint64_t(c.NETRAN) + 3 * uint64_t(c.NPRIMSH);
  if (words > bytes) {
    rt::lprint("the counts of the fchk file " + s.fchkname + " need", int64_t(words), "values, more than its",
               int64_t(bytes), "bytes can hold");
    rt::stop(1);
  }

  // Reopening starts the second pass at the top of the file with the end-of-file mark cleared.
  f.open();
  read_arrays(f, c);
  f.close();
  check_arrays(c);

  // Tables and sum rules come before basis_check, so they are still printed for a basis that check
  // then refuses.
  if (s.PRINTSET) print_tables(s, c, d.NSTATES);
  if (s.OFFDIAG) {
    // The sum rules run over all states of the log, so all of them are tested for resonance first.
    check_resonance(c.ETRAN, d.NSTATES, c.E0, s.OMEGA);
    SUM_RULES(c.ETRAN, d.NSTATES, c.E0, d.NOCC, d.DIPOLE, s.OMEGA);
  }
  basis_check(c);

  // NUSE is clamped to 0 through NSTATES: the default 9999999 with 20 states gives 20, a negative
  // value gives 0. The second resonance test covers just these states and runs whether or not
  // OFFDIAG is set.
  const int used = std::max(0, std::min(d.NSTATES, s.NUSE));
  check_resonance(c.ETRAN, used, c.E0, s.OMEGA);
  // Must precede PERT_MOS, which reads the state records back from this unit.
  out.f30 = write_fort30(d);
  line("Compute first-order R, P, and L perturbed MOs");
  PERT_MOS(c.NBASIS, d.NOCC, d.NVIRT, d.NSTATES, c.C, c.ETRAN, c.E0, s.NUSE, s.PRINTSET, s.OMEGA, out.f30, out);

  // Needed for the printed size alone: ETA has five columns of nprim values.
  const int64_t nprim = expanded_primitives(c);
  if (s.PRINTSET) rt::fput("(A,I6)", "ETA allocated", 5 * nprim);
  WRITE_FORT11(c, s.PRINTSET, out);
}

}  // namespace karvo::korve
