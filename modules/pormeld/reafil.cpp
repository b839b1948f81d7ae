/*
 * Reads the title and options of the run, takes the array sizes from the molecule file on unit 3,
 * cuts the work areas out of the frame's real and integer memory, and fills them from units 3 and
 * 11. PORMELD_DRV makes a first pass over unit 3 for the counts alone, because LPOINT must place
 * the arrays before REAFIL can rewind the file and read into them. The results stay in the global
 * DATA, whose spans point into the frame's memory and do not own it. The operator file is opened
 * only after both inputs have been read.
 */
#include <cstdio>
#include <string>

#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "modules/frame/molsym.h"
#include "modules/frame/opfile.h"
#include "modules/pormeld/driver.h"
#include "modules/pormeld/monomial.h"
#include "runtime/format.h"

namespace karvo::pormeld {

PormeldData DATA;
OperatorState OPSTATE;

namespace {

using frame::out;

[[noreturn]] void fail(const std::string& msg) {
  out("\n " + msg + "\n");
  frame::ARRESTO();
}

}  // namespace

void PORMELD_DRV(frame::Frame& fr) {
  frame::LineReader& r = frame::reader_b();
  r.LEGLIN("LINEA DEL TITOLO");
  out("\n " + r.LINE + "\n");

  DATA.RESTART = false;
  while (r.LEGLIN() > 0)
    for (int k = 1; k <= r.NFIELDS; ++k)
      if (r.field(k) == "RESTART") DATA.RESTART = true;
      else frame::NOT_A_KEYWORD(r, k);
  out("\n\n");
  if (DATA.RESTART) out(" RESTART\n");

  // Counts: the header, then the orbital-count record behind the symmetry
  // section.
  rt::UnitFile& u3 = fr.unit(3);
  frame::MOLHEAD h;
  frame::SEEK_MOLSYM(u3, h);
  frame::SKIP_MOLSYM(u3, h.NBASIS);
  rt::RecordReader rec = u3.read();
  // The first integer of the record, the number of orbitals, is passed over to reach NOCC, which
  // is tested for a negative value before LPOINT multiplies it into array sizes.
  rec.i4();
  DATA.NOCC = rec.i4();
  DATA.GROUP = h.GROUP_NAME;
  DATA.NATOM = h.NATOM;
  DATA.NBASIS = h.NBASIS;
  DATA.NPRIM = h.NPRIM;
  if (DATA.NOCC < 0) fail("NUMERO DI ORBITALI OCCUPATI NEGATIVO SU " + u3.name());

  out("\n NOME GRUPPO DI SIMMETRIA................= " + rt::fmt_a(DATA.GROUP, 4) + "\n" +
      " NUMERO DI CENTRI ATOMICI................= " + rt::fmt_i(DATA.NATOM, 4) + "\n" +
      " NUMERO DI FUNZIONI DI BASE..............= " + rt::fmt_i(DATA.NBASIS, 4) + "\n" +
      " NUMERO DI GAUSSIANE PRIMITIVE...........= " + rt::fmt_i(DATA.NPRIM, 4) + "\n" +
      " NUMERO ORBITALI MOLECOLARI OCCUPATI.....= " + rt::fmt_i(DATA.NOCC, 4) + "\n");

  LPOINT(fr);
  REAFIL(fr);
}

// Word numbers count from 1, and each array starts where the one before it ends. With 2 functions,
// 6 primitives, 1 centre and 1 occupied orbital, PRIM starts at 5, PRIMD at 239, CMO at 449, NUC
// at 451, ORB at 481 and OPMAT at 491, and IEND is 25. ROPMAT and IEND are the first words left
// free.
void LPOINT(frame::Frame& fr) {
  PormeldData& d = DATA;
  const int64_t nb = d.NBASIS, np = d.NPRIM, na = d.NATOM, no = d.NOCC;
  // integer area, word numbers from 1
  const int64_t IFIRST = 1, ILAST = nb + 1, ITYPE = 2 * nb + 1, LX = 3 * nb + 1, LY = 3 * nb + np + 1,
                LZ = 3 * nb + 2 * np + 1;
  d.IEND = 3 * nb + 3 * np + 1;
  // real area
  const int64_t ATOMS = 1, PRIM = 4 * na + 1, PRIMD = PRIM + 39 * np, CMO = PRIM + 74 * np, NUC = CMO + no * nb,
                ORB = NUC + 30;
  d.ROPMAT = ORB + 10 * no;
  // Must come before the views are cut, since subspan does not check its bounds.
  frame::MEMCHK("LPOINT", d.ROPMAT, d.IEND);

  const std::span<double> rw = fr.real(0);
  const std::span<int32_t> iw = fr.integer();
  auto R = [&](int64_t first, int64_t n) { return rw.subspan(std::size_t(first - 1), std::size_t(n)); };
  auto I = [&](int64_t first, int64_t n) { return iw.subspan(std::size_t(first - 1), std::size_t(n)); };
  d.basis.NBASIS = d.NBASIS;
  d.basis.NPRIM = d.NPRIM;
  d.basis.IFIRST = I(IFIRST, nb);
  d.basis.ILAST = I(ILAST, nb);
  d.basis.ITYPE = I(ITYPE, nb);
  d.basis.LX = I(LX, np);
  d.basis.LY = I(LY, np);
  d.basis.LZ = I(LZ, np);
  d.atoms.NATOM = d.NATOM;
  d.atoms.a = R(ATOMS, 4 * na);
  d.basis.prim = R(PRIM, 39 * np);
  d.basis.primd = R(PRIMD, 35 * np);
  d.orbs.NOCC = d.NOCC;
  d.orbs.cmo = R(CMO, no * nb);
  d.nuc.a = R(NUC, 30);
  d.orbs.orb = R(ORB, 10 * no);
  d.opmat = rw.subspan(std::size_t(d.ROPMAT - 1));
}

void REAFIL(frame::Frame& fr) {
  PormeldData& d = DATA;
  const int64_t MAXREA = frame::MEM.MAXREA, MAXINT = frame::MEM.MAXINT;
  bool short_of = false;
  if (MAXREA - d.ROPMAT < 8192) {
    out("\n REAFIL: OCCORRONO ALMENO 8192 PAROLE REALI " + rt::fmt_i(MAXREA - d.ROPMAT, 9) + "\n");
    short_of = true;
  }
  if (MAXINT - d.IEND < 8192) {
    out("\n REAFIL: OCCORRONO ALMENO 8192 PAROLE INTERE" + rt::fmt_i(MAXINT - d.IEND, 9) + "\n");
    short_of = true;
  }
  if (short_of) frame::ARRESTO();
  // The orbital rows pass through the start of OPMAT.
  if (int64_t(d.opmat.size()) < d.NBASIS) fail("REAFIL: OPMAT NON CONTIENE UNA RIGA DI " + std::to_string(d.NBASIS) + " COEFFICIENTI");

  Basis& bs = d.basis;
  // The move at the end of this function sets one coefficient column per primitive, so the others
  // must already be 0.
  for (double& v : bs.prim) v = 0.0;
  rt::UnitFile& u3 = fr.unit(3);
  rt::UnitFile& u11 = fr.unit(11);
  u3.rewind();
  u11.rewind();

  frame::MOLHEAD h;
  frame::READ_MOLHEAD(u3, h);
  d.CENTRE_NAME.assign(std::size_t(d.NATOM), std::string());
  for (int i = 0; i < d.NATOM; ++i) {
    rt::RecordReader r = u3.read();
    d.CENTRE_NAME[std::size_t(i)] = r.chars(6);
    for (int c = 0; c < 4; ++c) d.atoms(i, c) = r.r8();
  }
  for (int k = 0; k < d.NPRIM; ++k) {
    rt::RecordReader r = u3.read();
    // The fifth value, the coefficient, waits in column 4 until the function that owns the
    // primitive, and with it the monomial, is known.
    for (int c = 0; c < 5; ++c) bs.PRIM(k, c) = r.r8();
  }
  d.HAS_G = false;
  for (int j = 0; j < d.NBASIS; ++j) {
    rt::RecordReader r = u3.read();
    r.i4();
    const int32_t type = r.i4(), first = r.i4(), last = r.i4();
    if (type < 1 || type > NTYPE)
      fail("REAFIL: CODICE DI TIPO" + rt::fmt_i(type, 6) + " DELLA FUNZIONE DI BASE" + rt::fmt_i(j + 1, 6) +
           " FUORI DA 1-35");
    // These limits keep the later loops over primitives inside PRIM; an empty range, last below
    // first, is refused too.
    if (first < 1 || last < first || last > d.NPRIM)
      fail("REAFIL: PRIMITIVE" + rt::fmt_i(first, 6) + " -" + rt::fmt_i(last, 6) + " DELLA FUNZIONE DI BASE" +
           rt::fmt_i(j + 1, 6) + " FUORI DA 1 -" + rt::fmt_i(d.NPRIM, 6));
    // Numbers become indices here, and ILAST stays inclusive: primitives 1 to 3 are held as 0 and
    // 2.
    bs.ITYPE[std::size_t(j)] = type - 1;
    bs.IFIRST[std::size_t(j)] = first - 1;
    bs.ILAST[std::size_t(j)] = last - 1;
    if (type - 1 >= NTYPE_F) d.HAS_G = true;
  }

  frame::MOLSYM sym;
  frame::READ_MOLSYM(u3, h.NOPS, d.NBASIS, sym);
  d.SPECIES = sym.IRLAB;
  d.SPECIES_DIM = sym.IRDIM;
  // The orbital-count record: orbitals, NOCC, the sub-block counts.
  rt::RecordReader r = u3.read();
  r.i4();
  d.NOCC = r.i4();
  const int32_t N = r.i4();
  int nsub = 0;
  for (int32_t dim : d.SPECIES_DIM) nsub += dim;
  // The orbital loop below takes one count per component of each species, so species of dimension
  // 1, 1 and 2 need N = 4.
  if (N != nsub)
    fail("REAFIL: IL RECORD DEGLI ORBITALI HA" + rt::fmt_i(N, 5) + " SOTTOBLOCCHI, LE SPECIE NE HANNO" +
         rt::fmt_i(nsub, 5));
  const std::span<int32_t> counts = fr.integer().subspan(std::size_t(d.IEND - 1), std::size_t(N));
  r.i4(counts);
  for (int32_t m : counts)
    if (m < 0) fail("REAFIL: NUMERO DI ORBITALI NEGATIVO NEL RECORD DEGLI ORBITALI");

  if (d.NOCC > MAXOCC) {
    out("\n REAFIL: TROPPI MO OCCUPATI, MAX 4096 <" + rt::fmt_i(d.NOCC, 5) + "\n");
    frame::ARRESTO();
  }

  // Occupied orbitals, in the order of species, component and orbital.
  d.OCC_NUM.assign(std::size_t(d.NOCC), 0);
  d.OCC_SPEC.assign(std::size_t(d.NOCC), 0);
  d.OCC_COMP.assign(std::size_t(d.NOCC), 0);
  // CMO keeps the coefficients of one orbital NOCC words apart, so a record cannot be read
  // straight into it and passes through this scratch row.
  const std::span<double> row = d.opmat.subspan(0, std::size_t(d.NBASIS));
  // fort.11 must be the orbitals of this fort.3: as many records as its
  // orbital counts, each of one energy, the label and NBASIS coefficients.
  int64_t nmo = 0;
  for (int32_t m : counts) nmo += m;
  // The 16 bytes are the 8-byte energy and the 8-character label; with 10 functions a record has
  // 96 bytes.
  const std::size_t mo_bytes = 16 + 8 * std::size_t(d.NBASIS);
  int n = 0, sub = 0, nread = 0;
  for (std::size_t s = 0; s < d.SPECIES_DIM.size(); ++s)
    for (int k = 1; k <= d.SPECIES_DIM[s]; ++k, ++sub)
      for (int l = 1; l <= counts[std::size_t(sub)]; ++l) {
        rt::RecordReader mo;
        if (!u11.try_read(mo))
          fail("REAFIL: " + u11.name() + " FINISCE DOPO" + rt::fmt_i(nread, 6) + " ORBITALI, " + u3.name() +
               " NE CONTA" + rt::fmt_i(nmo, 6));
        ++nread;
        if (mo.size() != mo_bytes)
          fail("REAFIL: IL RECORD" + rt::fmt_i(nread, 6) + " DI " + u11.name() + " HA" +
               rt::fmt_i(int64_t(mo.size()), 10) + " BYTE, UN ORBITALE DELLE" + rt::fmt_i(d.NBASIS, 6) +
               " FUNZIONI DI " + u3.name() + " NE HA" + rt::fmt_i(int64_t(mo_bytes), 10));
        mo.r8();
        const std::string label = mo.chars(8);
        mo.r8(row);
        // Skipped orbitals still advance l, so OCC_NUM is the place among all orbitals of the
        // component: if the first is not occupied and the second is, the second gets 2.
        if (label != "OCCUPATO") continue;
        // Tested before the row is stored, since CMO and the OCC arrays have room for just NOCC
        // orbitals.
        if (n == d.NOCC)
          fail("REAFIL: " + u11.name() + " HA PIU' ORBITALI \"OCCUPATO\" DI NOCC =" + rt::fmt_i(d.NOCC, 5));
        d.OCC_NUM[std::size_t(n)] = l;
        d.OCC_SPEC[std::size_t(n)] = int32_t(s);
        d.OCC_COMP[std::size_t(n)] = k;
        for (int j = 0; j < d.NBASIS; ++j) d.orbs.CMO(n, j) = row[std::size_t(j)];
        ++n;
      }
  // Fewer would leave rows of CMO without coefficients.
  if (n < d.NOCC)
    fail("REAFIL: " + u11.name() + " HA" + rt::fmt_i(n, 5) + " ORBITALI \"OCCUPATO\", MENO DI NOCC =" +
         rt::fmt_i(d.NOCC, 5) + " DI " + u3.name());

  // The operator file is opened once its inputs have been read.  With
  // RESTART it is an input too (it must exist, and a missing one is not left
  // behind empty); otherwise it starts again with the end record.
  rt::UnitFile& u20 = fr.open_unit(frame::UnitSpec{frame::opfile::UNIT, d.RESTART, frame::AtEnd::Keep, false});
  if (!d.RESTART) frame::opfile::write_end_short(u20);

  // The coefficient goes to the column of its function's monomial.
  for (int j = 0; j < d.NBASIS; ++j) {
    const int t = bs.ITYPE[std::size_t(j)];
    for (int k = bs.IFIRST[std::size_t(j)]; k <= bs.ILAST[std::size_t(j)]; ++k) {
      const double c = bs.PRIM(k, 4);
      // Cleared before the store because for an s function t is 0 and both are column 4; the other
      // order would lose the coefficient. For xx, t = 4, it moves to column 8 and the exponents
      // are 2, 0, 0. The move relies on each primitive belonging to one function.
      bs.PRIM(k, 4) = 0.0;
      bs.PRIM(k, 4 + t) = c;
      bs.LX[std::size_t(k)] = MONO.exps[std::size_t(t)][0];
      bs.LY[std::size_t(k)] = MONO.exps[std::size_t(t)][1];
      bs.LZ[std::size_t(k)] = MONO.exps[std::size_t(t)][2];
    }
  }
}

}  // namespace karvo::pormeld
