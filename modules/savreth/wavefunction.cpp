// SAVRETH's wavefunction input: the header pass of the molecule file, the
// layout of the work areas, the basis, the occupied orbitals and the
// first-order orbitals.
#include <cmath>
#include <limits>
#include <string>

#include "modules/frame/finite.h"
#include "modules/savreth/savreth.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::savreth {

namespace {

using frame::out;

// UnitFile::skip is given an int, so a longer count goes in pieces. For n = 3000000000 the calls
// skip 2147483647 and then 852516353 records, after which n is negative and the loop ends. Zero or
// negative n skips nothing.
void skip64(rt::UnitFile& u, int64_t n) {
  constexpr int64_t step = std::numeric_limits<int>::max();
  for (; n > 0; n -= step) u.skip(int(std::min(n, step)));
}

}  // namespace

// Ends the run through ARRESTO. Callers have no recovery path after it and carry on as if the
// tested condition held.
void BAD_FILE(const rt::UnitFile& u, const std::string& what) {
  out("\n " + u.name() + ": " + what + "\n");
  frame::ARRESTO();
}

// Reads the next record and insists on its exact length, so a file written for another basis size
// stops here and is not read out of step. rec serves the message alone; the caller keeps the
// count.
rt::RecordReader EXACT_RECORD(rt::UnitFile& u, int64_t rec, std::size_t bytes) {
  rt::RecordReader r = u.read();
  if (r.size() != bytes)
    BAD_FILE(u, "IL RECORD " + std::to_string(rec) + " HA " + std::to_string(r.size()) + " BYTE INVECE DI " +
                    std::to_string(bytes));
  return r;
}

// First pass over the molecule file, in record order: head, centres, primitives and functions
// (skipped), symmetry, orbital counts. READ_BASIS rewinds and reads the skipped part once the work
// areas exist. A caller that wants the symmetry tables passes sym; otherwise they go to a local
// and just the species data is kept.
void READ_HEADER(rt::UnitFile& u3, Molecule& m, frame::MOLSYM* sym) {
  frame::MOLHEAD h;
  frame::READ_MOLHEAD(u3, h);
  m.GROUP = h.GROUP_NAME;
  m.NSYMOP = h.NOPS;
  m.NATOM = h.NATOM;
  m.NBASIS = h.NBASIS;
  m.NPRIM = h.NPRIM;
  if (m.NATOM > MAXCENT - 1)
    BAD_FILE(u3, "TROPPI CENTRI: " + std::to_string(m.NATOM) + " (MASSIMO " + std::to_string(MAXCENT - 1) + ")");
  // One entry more than there are atoms, left blank and at the origin. NCENT stays at NATOM, so
  // the spare is not counted, and the limit of MAXCENT - 1 above keeps room for it.
  const std::size_t n = std::size_t(m.NATOM) + 1;
  m.SYMB.assign(n, std::string(6, ' '));
  m.X.assign(n, 0.0);
  m.Y.assign(n, 0.0);
  m.Z.assign(n, 0.0);
  m.NCENT = m.NATOM;
  for (int a = 0; a < m.NATOM; ++a) {
    rt::RecordReader r = u3.read();
    const std::size_t i = std::size_t(a);
    m.SYMB[i] = r.chars(6);
    m.X[i] = r.r8();
    m.Y[i] = r.r8();
    m.Z[i] = r.r8();
    if (!std::isfinite(m.X[i]) || !std::isfinite(m.Y[i]) || !std::isfinite(m.Z[i]))
      frame::NONFINITE("COORDINATE DEL CENTRO " + std::to_string(a + 1) + " IN " + u3.name());
  }
  // One record per primitive and one per function. The sum is taken in 64 bits so that two large
  // counts cannot overflow an int.
  skip64(u3, int64_t(m.NPRIM) + m.NBASIS);
  frame::MOLSYM local;
  frame::MOLSYM& s = sym ? *sym : local;
  frame::READ_MOLSYM(u3, m.NSYMOP, m.NBASIS, s);
  m.NSPECIES = s.NRI;
  m.SPECLAB = s.IRLAB;
  m.NCOMPSPEC.assign(s.IRDIM.begin(), s.IRDIM.end());

  rt::RecordReader r = u3.read();
  // Twelve bytes are the three 4-byte counts read next; the room for the block counts is tested
  // once NBLOCKS is known.
  if (r.remaining() < 12) BAD_FILE(u3, "RECORD DEI CONTEGGI DEGLI ORBITALI TROPPO CORTO");
  m.NMOTOT = r.i4();
  m.NOCC = r.i4();
  m.NBLOCKS = r.i4();
  // There is one block per component of each species: dimensions 1, 1 and 2 make 4 blocks.
  // READ_MOS walks the blocks in this same order.
  int nblk = 0;
  for (int c : m.NCOMPSPEC) nblk += c;
  if (m.NBLOCKS != nblk || int64_t(m.NBLOCKS) * 4 > int64_t(r.remaining()))
    BAD_FILE(u3, "NO. DI BLOCCHI DI SIMMETRIA " + std::to_string(m.NBLOCKS) + " INVECE DI " + std::to_string(nblk));
  m.NMOBLK.assign(std::size_t(m.NBLOCKS), 0);
  int64_t total = 0;
  for (int& b : m.NMOBLK) {
    b = r.i4();
    // A negative count adds nothing to the sum, and the orbital loop of READ_MOS likewise reads
    // nothing for it.
    total += std::max(b, 0);
  }
  if (m.NMOTOT < 0 || total != m.NMOTOT)
    BAD_FILE(u3, "I BLOCCHI SOMMANO " + std::to_string(total) + " ORBITALI, NMOTOT = " + std::to_string(m.NMOTOT));
  if (m.NOCC < 0 || m.NOCC > m.NMOTOT)
    BAD_FILE(u3, "NOCC = " + std::to_string(m.NOCC) + " FUORI DA 0.." + std::to_string(m.NMOTOT));
}

// Lays the arrays end to end in the real and the integer work area and points the spans of Wave at
// them. The counts must already be set, as READ_HEADER does. The spans own nothing and are good
// for as long as the frame's storage stays where it is.
void SAVRETH_LAYOUT(SSTATE& st, frame::Frame& fr) {
  Molecule& m = st.m;
  Layout& l = st.lay;
  // From here on NMOTOT means the occupied orbitals; the total read from the file is no longer
  // held in the molecule.
  m.NMOTOT = m.NOCC;
  // Widened to 64 bits before any product, since 3 * nb * no can exceed an int.
  const int64_t np = m.NPRIM, nb = m.NBASIS, no = m.NOCC, nbl = m.NBLOCKS;
  l.PRIM = 0;
  // Each offset is the previous one plus that array's length. With np = 100, nb = 40 and no = 10:
  // C0 at 500, EOCC at 900, CL at 910, CP at 2110, WORK at 3310, and NEEDR = 3710. A new array
  // must be added to this chain and to the spans below with the same length.
  l.C0 = l.PRIM + 5 * np;
  l.EOCC = l.C0 + nb * no;
  l.CL = l.EOCC + no;
  l.CP = l.CL + 3 * nb * no;
  l.WORK = l.CP + 3 * nb * no;
  l.NEEDR = l.WORK + 4 * np;
  l.LX = 0;
  l.LY = l.LX + np;
  l.LZ = l.LY + np;
  l.FIRST = l.LZ + np;
  l.LAST = l.FIRST + nb;
  l.TYPE = l.LAST + nb;
  l.NMOBLK = l.TYPE + nb;
  l.MOIDX = l.NMOBLK + nbl;
  l.MOSPEC = l.MOIDX + no;
  l.MOCOMP = l.MOSPEC + no;
  l.MOSEL = l.MOCOMP + no;
  l.NEEDI = l.MOSEL + no;
  // Has to come before the spans are cut: subspan does no bounds check of its own, and a range
  // past the end is undefined behaviour.
  frame::MEMCHK_PAROLE(l.NEEDR, l.NEEDI);

  const std::span<double> ra = fr.real();
  const std::span<int32_t> ia = fr.integer();
  Wave& w = st.w;
  w.NPRIM = m.NPRIM;
  w.NBASIS = m.NBASIS;
  w.NOCC = m.NOCC;
  w.NBLOCKS = m.NBLOCKS;
  auto rs = [&](int64_t at, int64_t n) { return ra.subspan(std::size_t(at), std::size_t(n)); };
  auto is = [&](int64_t at, int64_t n) { return ia.subspan(std::size_t(at), std::size_t(n)); };
  w.PRIM = rs(l.PRIM, 5 * np);
  w.C0 = rs(l.C0, nb * no);
  w.EOCC = rs(l.EOCC, no);
  w.CL = rs(l.CL, 3 * nb * no);
  w.CP = rs(l.CP, 3 * nb * no);
  // All that is left of the real area beyond the fixed arrays; its size depends on the memory
  // granted.
  w.FREE = ra.subspan(std::size_t(l.NEEDR));
  w.LX = is(l.LX, np);
  w.LY = is(l.LY, np);
  w.LZ = is(l.LZ, np);
  w.FIRST = is(l.FIRST, nb);
  w.LAST = is(l.LAST, nb);
  w.TYPE = is(l.TYPE, nb);
  w.NMOBLK = is(l.NMOBLK, nbl);
  w.MOIDX = is(l.MOIDX, no);
  w.MOSPEC = is(l.MOSPEC, no);
  w.MOCOMP = is(l.MOCOMP, no);
  w.MOSEL = is(l.MOSEL, no);
}

void READ_BASIS(std::span<double> PRIM, std::span<int32_t> FIRST, std::span<int32_t> LAST,
                std::span<int32_t> TYPE, std::span<int32_t> LX, std::span<int32_t> LY,
                std::span<int32_t> LZ, std::span<int32_t> NMOBLK, int NPRIM, int NBASIS, int NATOM,
                int NBLOCKS, rt::UnitFile& unit) {
  static constexpr int POW[20][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                     {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
                                     {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0}, {2, 0, 1},
                                     {1, 2, 0}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};
  // The file has been read before, so start over and pass the head record and the NATOM centre
  // records.
  unit.rewind();
  skip64(unit, int64_t(NATOM) + 1);
  const std::size_t np = std::size_t(NPRIM);
  for (std::size_t i = 0; i < np; ++i) {
    rt::RecordReader r = unit.read();
    for (std::size_t c = 0; c < 5; ++c) {
      const double v = r.r8();
      if (!std::isfinite(v)) frame::NONFINITE("PRIMITIVA " + std::to_string(i + 1) + " IN " + unit.name());
      // Column-major, the layout BASIS_AT_POINT is given: row i, then x, y, z, exponent,
      // coefficient by column.
      PRIM[i + np * c] = v;
    }
  }
  for (int i = 0; i < NBASIS; ++i) {
    rt::RecordReader r = unit.read();
    // The first integer is not used, but the reader is sequential and must step over it to reach
    // the type.
    r.i4();
    const int32_t type = r.i4(), first = r.i4(), last = r.i4();
    const std::size_t k = std::size_t(i);
    if (type > 20 || type < 1) {
      out(rt::ld("max TYPE est f, ossia NTYPE=20"));
      out(rt::ld("letto NTYPE=", type));
      rt::stop(1);
    }
    // The in-place contraction of BASIS_AT_POINT needs each function's
    // primitives at or after its own number.
    if (last >= first && (first < i + 1 || last > NPRIM))
      BAD_FILE(unit, "LA FUNZIONE DI BASE " + std::to_string(i + 1) + " SOMMA LE PRIMITIVE " + std::to_string(first) +
                         ".." + std::to_string(last) + " (AMMESSE " + std::to_string(i + 1) + ".." +
                         std::to_string(NPRIM) + ")");
    TYPE[k] = type;
    // The file counts from 1 and the tables from 0. An empty range stays empty: 5..4 becomes 4..3.
    FIRST[k] = first - 1;
    LAST[k] = last - 1;
    for (int j = first; j <= last; ++j) {
      // The powers are stored per primitive, though the type is known per function. Type 8 takes
      // row 7 of the table, {1, 1, 0}, which is xy.
      LX[std::size_t(j - 1)] = POW[type - 1][0];
      LY[std::size_t(j - 1)] = POW[type - 1][1];
      LZ[std::size_t(j - 1)] = POW[type - 1][2];
    }
  }
  frame::SKIP_MOLSYM(unit, NBASIS);
  rt::RecordReader r = unit.read();
  if (r.remaining() < 4 * (3 + std::size_t(std::max(NBLOCKS, 0))))
    BAD_FILE(unit, "RECORD DEI CONTEGGI DEGLI ORBITALI TROPPO CORTO");
  // Step over the total, the occupied count and the block count, which READ_HEADER has already
  // checked.
  r.i4();
  r.i4();
  r.i4();
  for (int b = 0; b < NBLOCKS; ++b) NMOBLK[std::size_t(b)] = r.i4();
}

// Reads the orbitals block by block, species then component, and sorts them by their label:
// occupied ones fill CO, virtual ones CV or are passed over. Energies and labels share one list,
// with the occupied first and the virtual from slot NOCC on. NMOBLK must be filled beforehand.
void READ_MOS(rt::UnitFile& u, const Molecule& m, std::span<const int32_t> NMOBLK, int NBASIS, const MoTarget& t) {
  u.rewind();
  const std::size_t nb = std::size_t(NBASIS);
  // Eight bytes of energy, eight of label, then the coefficients: 336 bytes for 40 functions.
  const std::size_t bytes = 16 + 8 * nb;
  // Orbitals are named by their slot: among all of them, or among the
  // occupied ones when the virtual ones are skipped.
  auto orbital = [&](std::size_t at) {
    return (t.VIRTUALS ? "ORBITALE " : "ORBITALE OCCUPATO ") + std::to_string(at + 1);
  };
  int no = 0, nv = 0, s = 0;
  int64_t rec = 0;
  for (int j = 1; j <= m.NSPECIES; ++j)
    for (int k = 1; k <= m.NCOMPSPEC[std::size_t(j - 1)]; ++k, ++s)
      for (int mo = 1; mo <= NMOBLK[std::size_t(s)]; ++mo) {
        rt::RecordReader r = EXACT_RECORD(u, ++rec, bytes);
        const double e = r.r8();
        const bool occ = r.chars(8) == "OCCUPATO";
        // The record has already been taken whole from the file, so leaving its coefficients
        // unread does not disturb the next one.
        if (!occ && !t.VIRTUALS) continue;
        // Tested before the column is written, since one orbital too many would run past the end
        // of the target.
        if (occ && no >= t.NOCC)
          BAD_FILE(u, "PIU' DI " + std::to_string(t.NOCC) + " ORBITALI OCCUPATI (NOCC DI fort.3)");
        if (!occ && nv >= t.NVIRT)
          BAD_FILE(u, "PIU' DI " + std::to_string(t.NVIRT) + " ORBITALI VIRTUALI (NMOTOT - NOCC DI fort.3)");
        // Column within its own matrix, against slot in the shared list. With NOCC = 5 the third
        // virtual orbital goes to column 2 of CV and slot 7 of E.
        const std::size_t col = std::size_t(occ ? no : nv);
        const std::size_t at = std::size_t(occ ? no : t.NOCC + nv);
        double* c = (occ ? t.CO.data() : t.CV.data()) + nb * col;
        r.r8(std::span<double>(c, nb));
        for (std::size_t q = 0; q < nb; ++q)
          if (!std::isfinite(c[q]))
            frame::NONFINITE("COEFFICIENTE " + std::to_string(q + 1) + " DELL'" + orbital(at) + " IN " + u.name());
        // SAVRETH's message names no file.
        if (!std::isfinite(e))
          frame::NONFINITE("ENERGIA DELL'" + orbital(at) + (t.VIRTUALS ? " IN " + u.name() : std::string()));
        t.E[at] = e;
        t.MOIDX[at] = mo;
        t.MOSPEC[at] = j;
        t.MOCOMP[at] = k;
        (occ ? no : nv)++;
      }
  // A surplus was stopped inside the loop; this catches a shortfall, which would leave columns of
  // CO unset.
  if (no != t.NOCC)
    BAD_FILE(u, std::to_string(no) + " ORBITALI OCCUPATI INVECE DI " + std::to_string(t.NOCC) + " (NOCC DI fort.3)");
}

void READ_OCC_MOS(SSTATE& st) {
  Wave& w = st.w;
  // With VIRTUALS false the empty span for CV is not touched, as virtual records are dropped
  // before their column is computed.
  READ_MOS(*st.u11, st.m, w.NMOBLK, w.NBASIS, MoTarget{w.C0, {}, w.EOCC, w.MOIDX, w.MOSPEC, w.MOCOMP, w.NOCC, 0, false});
}

// Both files have the same layout. For each of three components there is one record of any length,
// two triangles of nb rows, then one record per occupied orbital. With nb = 40 and NOCC = 10 that
// is 1 + 80 + 10 = 91 records a component, 273 a file.
void READ_FIRST_ORDER(std::span<double> CL, std::span<double> CP, rt::UnitFile& unitl,
                      rt::UnitFile& unitp, int NBASIS, int NOCC) {
  const std::size_t nb = std::size_t(NBASIS), no = std::size_t(NOCC);
  for (int f = 0; f < 2; ++f) {
    rt::UnitFile& u = f == 0 ? unitl : unitp;
    std::span<double> C = f == 0 ? CL : CP;
    u.rewind();
    int64_t rec = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      u.read();
      ++rec;
      for (int part = 0; part < 2; ++part)
        for (std::size_t row = 1; row <= nb; ++row) EXACT_RECORD(u, ++rec, 8 * row);
      for (std::size_t n = 0; n < no; ++n) {
        rt::RecordReader r = EXACT_RECORD(u, ++rec, 8 * nb);
        // Basis function runs fastest, then orbital, then component: with nb = 40 and no = 10,
        // orbital index 3 of component 2 starts at 40 * (3 + 20) = 920.
        double* dst = C.data() + nb * (n + no * c);
        r.r8(std::span<double>(dst, nb));
        for (std::size_t q = 0; q < nb; ++q)
          if (!std::isfinite(dst[q]))
            frame::NONFINITE("COEFFICIENTE DEL PRIMO ORDINE " + std::to_string(q + 1) + " DELL'ORBITALE " +
                             std::to_string(n + 1) + ", COMPONENTE " + std::string(1, char('X' + c)) + " IN " +
                             u.name());
      }
    }
  }
}

}  // namespace karvo::savreth
