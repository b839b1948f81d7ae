// The frame of VINDRAL, the driver, the orbitals and the checks of fort.30.
#include <algorithm>
#include <cmath>

#include "modules/frame/linea.h"
#include "modules/frame/mofile.h"
#include "modules/frame/molsym.h"
#include "modules/vindral/vindral.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::vindral {

namespace {

using frame::out;

// Appends the file name of the unit to the message and stops the run. Being noreturn, it serves as
// a one-line guard: the statements after a failed check are not reached.
[[noreturn]] void bad_file(const rt::UnitFile& u, const std::string& what) {
  frame::ARRESTO(what + " (FILE " + u.name() + ")");
}

std::string count_line(const char* label, int64_t v) { return std::string(" ") + label + rt::fmt_i(v, 5) + "\n"; }

}  // namespace

// The frame is filled by the lambda on the first call and kept in a function static, so the
// returned reference stays valid for the whole run.
const frame::MODULE_FRAME& VINDRAL_FRAME() {
  static const frame::MODULE_FRAME f = [] {
    frame::MODULE_FRAME d;
    d.name = NAME_;
    d.version = VERSION;
    d.memr_k = 45000;
    d.memi_k = 10;
    d.split = frame::RealSplit::WordThirds;
    d.size_lines = {{" MAXREA =", frame::SizeOf::MaxRea}, {" MAXINT =", frame::SizeOf::MaxInt}};
    d.size_width = 12;
    // The integral file is opened when the kinetic-energy integrals are
    // first read (its unit may move with BIFILES).
    d.units = {{3, true}, {11, true}, {20, true}, {30, true}};
    return d;
  }();
  return f;
}

// Reads fort.3 strictly in sequence: heading, centres, skipped basis records, symmetry, orbital
// counts. It leaves the unit just behind the counts, where VINDRAL_MOS goes on reading, so nothing
// may rewind or read unit 3 between the two calls.
void read_molecule(STATE& st) {
  MOLECULE& m = st.MOL;
  rt::UnitFile& u = st.fr->unit(3);
  frame::MOLHEAD h;
  frame::READ_MOLHEAD(u, h);
  m.GROUP = h.GROUP_NAME;
  m.NATOM = h.NATOM;
  m.NBASIS = h.NBASIS;
  m.NPRIM = h.NPRIM;
  // Both count checks come before the arrays are sized, so a damaged heading cannot ask for a huge
  // or negative length.
  if (m.NATOM > MAXCENTRES) bad_file(u, "PIU' DI 8192 CENTRI: " + std::to_string(m.NATOM));
  if (m.NATOM < 1 || m.NBASIS < 1 || m.NPRIM < 0) bad_file(u, "CONTEGGI DELL'INTESTAZIONE NON VALIDI");
  m.NAME.resize(std::size_t(m.NATOM));
  m.X.resize(std::size_t(m.NATOM));
  m.Y.resize(std::size_t(m.NATOM));
  m.Z.resize(std::size_t(m.NATOM));
  m.CHARGE.resize(std::size_t(m.NATOM));
  for (int i = 0; i < m.NATOM; ++i) {
    rt::RecordReader r = u.read();
    // A centre needs 6 characters of name and four 8-byte reals, 38 bytes in all; a longer record
    // is accepted and its remainder ignored.
    if (r.size() < 6 + 32) bad_file(u, "RECORD DEL CENTRO " + std::to_string(i + 1) + " TROPPO CORTO");
    m.NAME[std::size_t(i)] = r.chars(6);
    m.X[std::size_t(i)] = r.r8();
    m.Y[std::size_t(i)] = r.r8();
    m.Z[std::size_t(i)] = r.r8();
    m.CHARGE[std::size_t(i)] = r.r8();
  }
  // One record per primitive and one per basis function is passed over: 30 primitives and 12
  // functions make 42 records. The sum is formed in 64 bits so that it cannot overflow an int.
  for (int64_t k = 0; k < int64_t(m.NPRIM) + m.NBASIS; ++k) u.skip(1);
  frame::SKIP_MOLSYM(u, m.NBASIS, m.NIRREP, m.IRLAB);
  rt::RecordReader r = u.read();
  if (r.size() < 8) bad_file(u, "RECORD DEL NUMERO DI ORBITALI TROPPO CORTO");
  m.NMO = r.i4();
  m.NOCC = r.i4();
  // These bounds guarantee that NVIRT below is not negative and that at least one orbital exists.
  if (m.NMO < 1 || m.NMO > m.NBASIS || m.NOCC < 0 || m.NOCC > m.NMO)
    bad_file(u, "CONTEGGI DEGLI ORBITALI NON VALIDI: " + std::to_string(m.NMO) + " " + std::to_string(m.NOCC));
  m.NVIRT = m.NMO - m.NOCC;
  m.NPAIR = int64_t(m.NOCC) * m.NVIRT;
}

// First pass over fort.30: it learns the multiplicity and the number of excitations per
// representation, which the memory layout needs before a single vector can be stored. The lengths
// of the excitation records are left to check_excitations, because NPAIR may still shrink in
// VINDRAL_MOS.
void read_excitation_counts(STATE& st) {
  EXCITATIONS& e = st.EXC;
  rt::UnitFile& u = st.fr->unit(30);
  u.rewind();
  rt::RecordReader r;
  if (!u.try_read(r) || r.size() < 4) bad_file(u, "RECORD 1 (MOLTEPLICITA') MANCANTE");
  e.MULT = r.i4();
  e.COUNT.assign(std::size_t(st.MOL.NIRREP), 0);
  int64_t rec = 1, total = 0;
  for (int s = 0; s < st.MOL.NIRREP; ++s) {
    ++rec;
    if (!u.try_read(r)) bad_file(u, "RECORD " + std::to_string(rec) + ": MANCA IL NUMERO DI ECCITAZIONI DELLA RAPPRESENTAZIONE " + std::to_string(s + 1));
    // The exact length of 4 bytes tells a count from an excitation record, so a file out of step
    // is noticed here.
    if (r.size() != 4) bad_file(u, "RECORD " + std::to_string(rec) + ": NON E' UN NUMERO DI ECCITAZIONI");
    const int32_t n = r.i4();
    if (n < 0) bad_file(u, "RECORD " + std::to_string(rec) + ": NUMERO DI ECCITAZIONI NEGATIVO");
    e.COUNT[std::size_t(s)] = n;
    total += n;
    // The limit is tested before the records are walked and keeps the total well inside an int for
    // NEXC.
    if (total > 100000000) bad_file(u, "RECORD " + std::to_string(rec) + ": TROPPE ECCITAZIONI");
    for (int32_t k = 0; k < n; ++k) {
      ++rec;
      if (!u.try_read(r)) bad_file(u, "RECORD " + std::to_string(rec) + ": FILE TRONCATO");
    }
  }
  e.NEXC = int(total);
  // The value is 1 + NIRREP + NEXC: with four representations holding 3, 0, 2 and 1 excitations it
  // is 1 + 4 + 6 = 11.
  e.records_before_tail = rec;
}

// Loads the orbitals of fort.11 and orders them as occupied, virtual, excluded, so that later code
// finds virtual a at column NOCC + a. It needs OFF_C from the layout, and it must precede
// check_excitations, which takes the record length from the NPAIR set at the end here.
void VINDRAL_MOS(STATE& st) {
  MOLECULE& m = st.MOL;
  rt::UnitFile& u3 = st.fr->unit(3);
  frame::SELECTION sel;
  // fort.3 stands right after the orbital-count record.
  const bool present = frame::READ_SELECTION(u3, m.NMO, m.NOCC, sel) == frame::SelectionState::Present;
  std::vector<int32_t> mark(std::size_t(m.NMO), 0);
  if (present) mark = sel.MARK;

  rt::UnitFile& u11 = st.fr->unit(11);
  u11.rewind();
  const std::span<double> C = st.area.subspan(std::size_t(st.OFF_C), std::size_t(m.NBASIS) * m.NMO);
  const std::size_t nb = std::size_t(m.NBASIS);
  std::vector<int> key(std::size_t(m.NMO));
  int nocc_seen = 0, other_seen = 0;
  for (int i = 0; i < m.NMO; ++i) {
    rt::RecordReader r;
    if (!u11.try_read(r)) bad_file(u11, "MANCA L'ORBITALE " + std::to_string(i + 1));
    // A record holds one real, an 8-character label and NBASIS coefficients: 16 + 8 * 12 = 112
    // bytes for 12 functions.
    if (r.size() != 16 + 8 * nb)
      bad_file(u11, "ORBITALE " + std::to_string(i + 1) + ": RECORD DI " + std::to_string(r.size()) +
                        " BYTE INVECE DI " + std::to_string(16 + 8 * nb) + " (ALTRA BASE?)");
    // The leading real is read just to move on to the label.
    r.r8();
    const std::string label = r.chars(8);
    r.r8(C.subspan(std::size_t(i) * nb, nb));
    // The key is the wanted position. With NMO 5, NOCC 2 and the sequence virtual, occupied,
    // marked, virtual, virtual the keys are 3, 1, 6, 4, 5, so the marked orbital sorts last
    // whatever its label.
    if (mark[std::size_t(i)] == 1) key[std::size_t(i)] = m.NMO + 1;
    else if (label == "OCCUPATO") key[std::size_t(i)] = ++nocc_seen;
    else key[std::size_t(i)] = m.NOCC + (++other_seen);
  }
  // Selection sort in place: the coefficient vector moves together with its key, and at most NMO -
  // 1 swaps of whole vectors are made.
  for (int i = 0; i + 1 < m.NMO; ++i) {
    int best = i;
    for (int j = i + 1; j < m.NMO; ++j)
      if (key[std::size_t(j)] < key[std::size_t(best)]) best = j;
    if (best != i) {
      std::swap(key[std::size_t(i)], key[std::size_t(best)]);
      std::swap_ranges(C.begin() + std::ptrdiff_t(std::size_t(i) * nb), C.begin() + std::ptrdiff_t(std::size_t(i + 1) * nb),
                       C.begin() + std::ptrdiff_t(std::size_t(best) * nb));
    }
  }
  // From here on the counts cover the active orbitals. The stride of the coefficients is NBASIS,
  // so dropping the tail needs no repacking, and the offsets computed from the full NMO remain
  // valid.
  if (present) {
    m.NMO = sel.NACT;
    m.NOCC = sel.NACTOCC;
  }
  m.NVIRT = m.NMO - m.NOCC;
  m.NPAIR = int64_t(m.NOCC) * m.NVIRT;
}

// Second pass over fort.30, now with the final NPAIR: it checks each record, stores the energies
// and, if there is room, keeps the amplitude vectors so that later sums need not read the file
// again.
void check_excitations(STATE& st) {
  EXCITATIONS& e = st.EXC;
  rt::UnitFile& u = st.fr->unit(30);
  const std::size_t npair = std::size_t(st.MOL.NPAIR);
  // One energy and two vectors of NPAIR reals: for 20 pairs 8 * 41 = 328 bytes.
  const std::size_t reclen = 8 * (1 + 2 * npair);
  const std::span<double> E = st.E();
  const std::span<double> keep = st.fr->real(1);
  // The product is taken in double so that it cannot overflow. Without pairs the flag stays false,
  // and the consumers test for that case separately.
  e.in_memory = npair > 0 && double(e.NEXC) * 2.0 * double(npair) <= double(keep.size());
  if (e.in_memory) st.vectors = keep.subspan(0, std::size_t(e.NEXC) * 2 * npair);
  u.rewind();
  u.skip(1);
  int64_t rec = 1;
  int n = 0;
  for (int s = 0; s < st.MOL.NIRREP; ++s) {
    u.skip(1);
    ++rec;
    for (int32_t k = 0; k < e.COUNT[std::size_t(s)]; ++k, ++n) {
      ++rec;
      rt::RecordReader r = u.read();
      if (r.size() != reclen)
        bad_file(u, "RECORD " + std::to_string(rec) + " (ECCITAZIONE " + std::to_string(n + 1) + "): " +
                        std::to_string(r.size()) + " BYTE INVECE DI " + std::to_string(reclen) +
                        " (ALTRA MOLECOLA O ALTRA SELEZIONE?)");
      const double w = r.r8();
      // The sums divide by the energy and by differences of squares, so zero, negative, infinite
      // and NaN values stop the run here.
      if (!std::isfinite(w) || !(w > 0.0))
        bad_file(u, "ECCITAZIONE " + std::to_string(n + 1) + ": ENERGIA " + rt::fmt_e(w, 15, 7) + " NON POSITIVA O NON FINITA");
      // The index n runs on across the representations, so energies, vectors and moments share one
      // numbering.
      E[std::size_t(n)] = w;
      if (e.in_memory) r.r8(st.vectors.subspan(std::size_t(n) * 2 * npair, 2 * npair));
    }
  }
  // What follows the excitations must be strength records of this NEXC.
  rt::RecordReader r;
  // The tail consists of pairs, a 60-byte title and then NEXC reals; an empty tail is accepted.
  while (u.try_read(r)) {
    ++rec;
    if (r.size() != 60) bad_file(u, "RECORD " + std::to_string(rec) + ": NON E' IL TITOLO DI UN RECORD DI FORZE");
    ++rec;
    if (!u.try_read(r) || r.size() != 8 * std::size_t(e.NEXC))
      bad_file(u, "RECORD " + std::to_string(rec) + ": NON E' UN RECORD DI " + std::to_string(e.NEXC) + " FORZE");
  }
}

void VINDRAL_DRV(frame::Frame& fr) {
  STATE st;
  st.fr = &fr;
  st.area = fr.real(0);
  frame::LineReader& rd = frame::reader_b();
  rd.LEGLIN("TITOLO");
  out("\n " + rd.LINE + "\n");

  read_molecule(st);
  read_excitation_counts(st);
  const MOLECULE& m = st.MOL;
  std::string s = "\n";
  s += " GRUPPO DI SIMMETRIA....................= " + m.GROUP + "\n";
  s += count_line("NO. RAPPRESENTAZIONI IRRIDUCIBILI......=", m.NIRREP);
  s += count_line("NO. CENTRI ATOMICI.....................=", m.NATOM);
  s += count_line("NO. DI ORBITALI ATOMICI................=", m.NBASIS);
  s += count_line("NO. DI ORBITALI MOLECOLARI.............=", m.NMO);
  s += count_line("NO. MO OCCUPATI........................=", m.NOCC);
  s += count_line("NO. DI TRANSIZIONI.....................=", m.NPAIR);
  s += count_line("NO. DI TRANSIZIONI ATTIVE..............=", st.EXC.NEXC);
  out(s);

  // The layout of the first area, checked against that area alone.
  const int64_t nb = m.NBASIS;
  st.OFF_W = 0;
  // Example with NBASIS 10, NMO 10, NOCC 4 and 5 excitations: NPAIR is 24, OFF_C 100, OFF_E 200,
  // OFF_A 205, OFF_B 229 and END_DRV 253.
  st.OFF_C = std::max(nb * nb, m.NPAIR);
  st.OFF_E = st.OFF_C + nb * m.NMO;
  st.OFF_A = st.OFF_E + st.EXC.NEXC;
  st.OFF_B = st.OFF_A + std::max(nb, m.NPAIR);
  st.END_DRV = st.OFF_B + m.NPAIR;
  const int64_t area = int64_t(st.area.size());
  {
    // Both results are stored before the test, so the integer check runs even when the real one
    // has already failed.
    const bool r = frame::PAROLE_LINES(st.END_DRV + 1, area, true);
    const bool i = frame::PAROLE_LINES(2 * int64_t(m.NMO) + 1, frame::MEM.MAXINT, false);
    if (r || i) frame::ARRESTO();
  }

  VINDRAL_MOS(st);
  check_excitations(st);

  // Multiplicity 0 leads to the keyword input and the properties, another value to the couplings,
  // which read no keywords here.
  if (st.EXC.MULT == 0) {
    const bool i = frame::PAROLE_LINES(3 * int64_t(m.NATOM) + 1, frame::MEM.MAXINT, false);
    if (i) frame::ARRESTO();
    VINDRAL_OPZ(st);
    if (OPTIONS_HOOK) OPTIONS_HOOK(st.OPT);
    VINDRAL_PROP(st);
  } else {
    // Coupling needs two centres; a single atom ends the run quietly.
    if (m.NATOM < 2) return;
    COUPLINGS c;
    COUPLING_INPUT(st, c);
    COUPLING_TERMS(st, c);
  }
}

}  // namespace karvo::vindral
