// The log reader: orbital counts, the orientation tables (positive charge
// centre), the excited states with their amplitude lines and the dipole.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "analysis/data/freeinp.h"
#include "converters/korve/korve.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::korve {

namespace {

// Turns a Gaussian log into a LogData and writes its excited states to fort.30. read_amps goes
// through the log twice: first from where the caller left the stream, for the orbital counts and
// the number of state headers, then from the top, for the orientation tables and, behind the
// excitation heading, the amplitudes and the dipole. The counts come first because the pair
// indices are built from NOCC and NVIRT. write_fort30 then spreads the stored lines into two dense
// vectors per state.
constexpr std::string_view EXC_HEADING = "Excitation energies and oscillator strengths:";
constexpr std::string_view DIPOLE_HEADING = "Dipole moment (field-independent basis, Debye):";

void line(const std::string& s) { rt::fput("(A)", s); }

[[noreturn]] void log_eof() {
  line("Got an EOF reading Gau_log_file");
  rt::stop(1);
}

// Holds references only: the stream belongs to the caller, and the reader is the one freeinp256()
// hands out, which OPEN_GAULOG uses too. Each next() replaces the line, so take what is needed
// from a line before the following call. Field and column numbers start at 1.
class LogLines {
 public:
  explicit LogLines(std::istream& in) : in_(in), rd_(data::freeinp256()) {}
  // False at end of file.
  bool next() {
    int ieof = 0;
    rd_.RDLINE(in_, ieof, 0);
    return ieof == 0;
  }
  void rewind() {
    // After a pass to end of file the stream is in a failed state, and seekg does nothing until
    // clear() has reset it.
    in_.clear();
    in_.seekg(0);
  }
  int nf() const { return rd_.NFIELDS; }
  std::string_view field(int k) const { return rd_.field(k); }
  // Fields ifrom..ito, as they stand on the line.
  bool matches(int nfields, int ifrom, int ito, std::string_view key) const {
    if (rd_.NFIELDS != nfields) return false;
    return rd_.text(rd_.FSTART[ifrom], rd_.FEND[ito]) == key;
  }
  bool starts_state() const {
    return rd_.NFIELDS >= 6 && rd_.text(rd_.FSTART[1], rd_.FEND[2]) == "Excited State";
  }
  int int_field(int k) {
    double v;
    int iv;
    rd_.RPNVAL(rd_.FSTART[k], rd_.FEND[k], v, iv);
    return iv;
  }
  double real_field(int k) {
    double v;
    int iv;
    rd_.RPNVAL(rd_.FSTART[k], rd_.FEND[k], v, iv);
    return v;
  }
  // Columns first..last of the line, from their first non-blank column; 0
  // when blank (then ok is false).
  int int_columns(int first, int last, bool& ok) {
    int c = first;
    while (c <= last && rd_.FREEINP_LINE[std::size_t(c - 1)] == ' ') ++c;
    // With all columns blank c ends at last + 1, which tells a blank field from a real 0.
    ok = c <= last;
    if (!ok) return 0;
    if (rd_.text(c, last) == "***") {
      rt::lprint("read_amps: impossibile tradurre asterischi");
      rt::stop(1);
    }
    double v;
    int iv;
    rd_.RPNVAL(c, last, v, iv);
    return iv;
  }
  std::string_view columns(int first, int last) const { return rd_.text(first, last); }
  int last_field_start() const { return rd_.NFIELDS > 0 ? rd_.FSTART[rd_.NFIELDS] : 0; }

 private:
  std::istream& in_;
  data::FreeInp& rd_;
};

// Reads lines until the excitation heading; false at end of file.
bool to_heading(LogLines& L) {
  while (L.next())
    if (L.matches(5, 1, 5, EXC_HEADING)) return true;
  return false;
}

void check_counts(int NAtoms, int NOCC, int64_t NVIRT) {
  if (NAtoms < 0 || NOCC < 0 || NVIRT < 0 || NVIRT > INT32_MAX) {
    rt::lprint("read_amps: counts out of range: atoms", NAtoms, "occupied", NOCC, "virtual", NVIRT);
    rt::stop(1);
  }
}

}  // namespace

LogData read_amps(std::istream& log, const std::string& version, const std::string& revision,
                  bool OFFDIAG) {
  line(std::string(44, '*'));
  line("Read transition amplitudes from the log file");
  line("Gaussian " + version + revision);

  LogLines L(log);
  int NAtoms = 0, NBasis = 0, NAE = 0, NBE = 0, NFC = 0, NFV = 0;
  int NROrb = 0, NOA = 0, NOB = 0, NVA = 0, NVB = 0;
  bool have_nrorb = false;
  bool pending = false;  // a line read after the NBasis line, not yet looked at
  // Ends at the first NBasis= line directly followed by an NROrb= line, so an NAtoms= line counts
  // only if it comes before that pair.
  while (!have_nrorb) {
    if (!pending && !L.next()) log_eof();
    pending = false;
    if (L.nf() == 12 && L.field(1) == "NAtoms=") NAtoms = L.int_field(2);
    if (L.nf() == 10 && L.field(1) == "NBasis=" && L.field(3) == "NAE=" && L.field(5) == "NBE=" &&
        L.field(7) == "NFC=" && L.field(9) == "NFV=") {
      NBasis = L.int_field(2);
      NAE = L.int_field(4);
      NBE = L.int_field(6);
      NFC = L.int_field(8);
      NFV = L.int_field(10);
      if (!L.next()) log_eof();
      if (L.nf() == 10 && L.field(1) == "NROrb=" && L.field(3) == "NOA=" && L.field(5) == "NOB=" &&
          L.field(7) == "NVA=" && L.field(9) == "NVB=") {
        NROrb = L.int_field(2);
        NOA = L.int_field(4);
        NOB = L.int_field(6);
        NVA = L.int_field(8);
        NVB = L.int_field(10);
        have_nrorb = true;
      } else {
        pending = true;  // the search goes on with this line
      }
    }
  }
  auto count = [](const char* label, int v) { rt::fput("(A,I5)", label, v); };
  count("Number of atoms.............=", NAtoms);
  count("Number of Basis functions...=", NBasis);
  count("Number of Alpha Electron....=", NAE);
  count("Number of Beta  Electron....=", NBE);
  count("Number of Frozen Cores......=", NFC);
  count("Number of Frozen Virtuals...=", NFV);
  count("NumbeR of Orbitals..........=", NROrb);
  count("Number of Occupied Alpha....=", NOA);
  count("Number of Occupied Beta.....=", NOB);
  count("Number of Virtual  Alpha....=", NVA);
  count("Number of Virtual  Beta.....=", NVB);
  if (NAE != NBE || NOA != NOB || NVA != NVB) {
    line("No closed shell");
    rt::stop(1);
  }
  LogData d;
  d.NOCC = NAE;
  d.NATOM = NAtoms;
  // Frozen orbitals are added back, because the amplitude lines number all orbitals: NROrb = 10,
  // NFC = 2, NFV = 0 and NAE = 5 give 10 + 2 + 0 - 5 = 7. The sum is 64-bit so that check_counts
  // can refuse a value too large for the int NVIRT.
  const int64_t nvirt = int64_t(NROrb) + NFC + NFV - NAE;
  check_counts(NAtoms, d.NOCC, nvirt);
  d.NVIRT = int(nvirt);

  if (!to_heading(L)) log_eof();
  int counted = 0;
  while (L.next())
    if (L.starts_state()) ++counted;
  d.NSTATES = counted;
  rt::fput("(A,I5)", "Number of excited states....=", d.NSTATES);

  // Geometry pass: every orientation table before the excitation section.
  L.rewind();
  bool checked = false;
  for (;;) {
    if (!L.next()) log_eof();
    // Leaves the stream just behind the heading, where the state pass takes over.
    if (L.matches(5, 1, 5, EXC_HEADING)) break;
    if (!L.matches(2, 1, 2, "Standard orientation:")) continue;
    for (int k = 0; k < 4; ++k)
      if (!L.next()) log_eof();
    double P[3] = {0.0, 0.0, 0.0};
    for (int a = 0; a < NAtoms; ++a) {
      if (!L.next()) log_eof();
      if (L.nf() < 6) {
        rt::lprint("read_amps: orientation table line with", L.nf(), "fields, 6 needed");
        rt::stop(1);
      }
      const int Z = L.int_field(2);
      // Fields 4 to 6 are the coordinates, weighted by the charge in field 2. The sum is not
      // divided by the total charge, as it is only compared with zero: Z = 8 at 0.1 and two atoms
      // of Z = 1 at -0.4 give 0.8 - 0.8 = 0.
      for (int c = 0; c < 3; ++c) P[c] += Z * L.real_field(4 + c);
    }
    if (OFFDIAG) {
      rt::fput("(A,3ES16.8)", "Positive charge centre", P[0], P[1], P[2]);
      if (std::fabs(P[0]) > 1e-5 || std::fabs(P[1]) > 1e-5 || std::fabs(P[2]) > 1e-5)
        rt::lprint("Warning: origin not in PCC");
    }
    checked = true;
  }
  if (!checked && OFFDIAG) line("Warning: Positive charge centre not checked");

  // State pass, from the line after the heading.
  bool more = L.next();
  while (more) {
    if (L.starts_state()) {
      State st;
      const double ev = L.real_field(5);
      // Takes lines as long as columns 10 and 11 hold an arrow. End of file also ends the block,
      // but clears more, so the state is still stored before the outer loop stops.
      for (;;) {
        if (!L.next()) {
          more = false;
          break;
        }
        const std::string_view arrow = L.columns(10, 11);
        if (arrow != "->" && arrow != "<-") break;
        bool ok_i, ok_a;
        const int i = L.int_columns(6, 8, ok_i);
        const int a = L.int_columns(12, 14, ok_a);
        if (!ok_i || !ok_a || i < 1 || i > d.NOCC || a <= d.NOCC || int64_t(a) > int64_t(d.NOCC) + d.NVIRT) {
          rt::lprint("read_amps: amplitude", i, "->", a, "outside the occupied orbitals 1 to", d.NOCC,
                     "or the virtual ones", d.NOCC + 1, "to", int64_t(d.NOCC) + d.NVIRT);
          rt::stop(1);
        }
        // The coefficient stands after the orbital columns: else the last
        // field would be the virtual orbital's number.
        if (L.last_field_start() <= 14) {
          rt::lprint("read_amps: amplitude line", i, std::string(arrow), a, "has no coefficient");
          rt::stop(1);
        }
        // The virtual orbital runs fastest, both counted from 0: with NOCC = 5 and NVIRT = 8, the
        // pair 2 -> 7 gets 1 * 8 + (7 - 5 - 1) = 9. The range test above keeps k within 0 to NOCC
        // * NVIRT - 1.
        const int64_t k = int64_t(i - 1) * d.NVIRT + (a - d.NOCC - 1);
        st.lines.push_back({k, arrow == "->", L.real_field(L.nf())});
      }
      st.energy = ev / EV_PER_HARTREE;
      d.states.push_back(std::move(st));
      // The line that ended the block is looked at for the dipole only.
      if (!more) break;
    }
    if (L.matches(5, 1, 5, DIPOLE_HEADING)) {
      if (!L.next()) break;
      if (L.nf() < 6) {
        rt::lprint("read_amps: dipole line with", L.nf(), "fields, 6 needed");
        rt::stop(1);
      }
      // The values are fields 2, 4 and 6; a later dipole section overwrites an earlier one.
      for (int c = 0; c < 3; ++c) d.DIPOLE[c] = L.real_field(2 + 2 * c) * DEBYE_TO_AU;
      if (OFFDIAG) rt::fput("(A,3ES16.8)", "Dipole moment", d.DIPOLE[0], d.DIPOLE[1], d.DIPOLE[2]);
    }
    more = L.next();
  }
  // A header directly below amplitude lines ends that block without opening a new one; the count
  // then comes out short and the run stops here.
  if (int(d.states.size()) != d.NSTATES) {
    rt::lprint("read_amps: the log has", d.NSTATES, "state headers but", int(d.states.size()),
               "state blocks");
    rt::stop(1);
  }
  rt::fput("(A,I3)", "S,T amplitudes have been written on file", 30);
  return d;
}

// Layout: a record with 0, one with the number of states, then one per state with energy, S and T.
// PERT_MOS relies on this order when it skips two records and, for T, the S vector. The unit is
// returned still open.
rt::UnitFile write_fort30(const LogData& d) {
  rt::UnitFile u = rt::UnitFile::open(30, "fort.30", rt::OpenStatus::Replace);
  rt::RecordWriter r;
  u.write(r.i4(0));
  r.clear();
  u.write(r.i4(d.NSTATES));
  const std::size_t n = std::size_t(d.pairs());
  std::vector<double> X(n), Y(n), S(n), T(n);
  const double r2 = std::sqrt(2.0);
  for (const State& st : d.states) {
    std::fill(X.begin(), X.end(), 0.0);
    std::fill(Y.begin(), Y.end(), 0.0);
    // Pairs without a line stay 0, and a pair listed twice keeps its last coefficient.
    for (const Amplitude& a : st.lines) (a.excitation ? X : Y)[std::size_t(a.k)] = a.c;
    for (std::size_t k = 0; k < n; ++k) {
      // X = 0.6 and Y = 0.1 give S = 1.41421 * 0.7 = 0.98995 and T = 1.41421 * 0.5 = 0.70711.
      // Without "<-" lines S and T are equal.
      S[k] = r2 * (X[k] + Y[k]);
      T[k] = r2 * (X[k] - Y[k]);
    }
    r.clear();
    u.write(r.r8(st.energy).r8(S).r8(T));
  }
  return u;
}

}  // namespace karvo::korve
