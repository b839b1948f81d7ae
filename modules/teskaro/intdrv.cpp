// INTDRV: the last stage of TESKARO.
#include "modules/teskaro/intdrv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/teskaro/boys.h"
#include "modules/teskaro/driver.h"

namespace karvo::teskaro {

namespace {

using frame::out;

// The centres as the molecule file holds them, for the nuclear attraction.
struct CentreBack {
  double x[MAXCEN], y[MAXCEN], z[MAXCEN], charge[MAXCEN];
};

CentreBack& module_centres() {
  static CentreBack c;
  return c;
}

BoysTable& module_boys() {
  static BoysTable t;
  return t;
}

}  // namespace

void REPRESENTATIVES(SymMaps& m, const CombTables& c) {
  int ncomb = 0;
  for (int s = 1; s <= m.NOPS; ++s)
    for (int f = 1; f <= m.NBASIS; ++f) {
      const int v = m.BFMAP(f, s);
      m.REPMAP(f, s) = v < 0 ? -v : v;
      if (v > COMB_BASE) {
        ++ncomb;
        m.BFMAP(f, s) = 0;
      }
    }
  if (ncomb == 0) return;
  // The first function of the first list that holds each function (0: in
  // no list).
  auto list_end = [&](int l) { return l < c.NLISTS ? c.LISTSTART(l + 1) : c.FUNLIST_LEN; };
  std::vector<int32_t> head(std::size_t(m.NBASIS) + 1, 0);
  for (int l = 1; l <= c.NLISTS; ++l)
    for (int t = c.LISTSTART(l) + 1; t <= list_end(l); ++t) {
      const int g = c.FUNLIST(t);
      if (g >= 1 && g <= m.NBASIS && head[std::size_t(g)] == 0) head[std::size_t(g)] = c.FUNLIST(c.LISTSTART(l) + 1);
    }
  for (int s = 1; s <= m.NOPS; ++s)
    for (int f = 1; f <= m.NBASIS; ++f) {
      const int v = m.REPMAP(f, s);
      if (v > COMB_BASE) {
        m.REPMAP(f, s) = c.FUNLIST(c.LISTSTART(c.PAIRS(2, v - COMB_BASE)) + 1);
      } else if (head[std::size_t(v)] != 0) {
        m.REPMAP(f, s) = head[std::size_t(v)];
      }
    }
}

void INTDRV(frame::Frame& fr, const IntdrvArgs& a) {
  const TESKARO_SETTINGS& set = SETTINGS;
  const int nb = a.NBASIS, nprim = a.NPRIM;
  int32_t* iarea = fr.integer().data();
  double* rarea = fr.real().data();
  auto iw = [&](int64_t word) { return iarea + (word - 1); };
  auto rw = [&](int64_t word) { return rarea + (word - 1); };
  const int64_t ld = nb > 0 ? nb : 1;

  SymMaps m;
  m.NBASIS = nb;
  m.NOPS = a.NOPS;
  m.BFMAP = {iw(a.bfmap_at), ld};
  m.REPMAP = {iw(a.repmap_at), ld};
  REPRESENTATIVES(m, *a.comb);

  // Stage LST: the pair table from word 1, then the primitive table; the
  // five basis tables after the image tables.
  const int64_t npair = int64_t(nprim) * (nprim + 1) / 2;
  frame::MEMCHK("LST   ", npair + 5 * int64_t(nprim) + 1, a.basis_at + 5 * int64_t(nb));
  IntBasis b;
  b.NBASIS = nb;
  b.prim = PrimTable{rw(npair + 1), nprim};
  b.ICEN = {iw(a.basis_at)};
  b.ITYP = {iw(a.basis_at + nb)};
  b.IFIRST = {iw(a.basis_at + 2 * int64_t(nb))};
  b.ILAST = {iw(a.basis_at + 3 * int64_t(nb))};
  b.NPRIMF = {iw(a.basis_at + 4 * int64_t(nb))};

  // The basis back from the molecule file.
  rt::UnitFile& mol = fr.unit(3);
  mol.rewind();
  mol.skip(1);
  CentreBack& cen = module_centres();
  for (int c = 0; c < a.NATOM; ++c) {
    rt::RecordReader r = mol.read();
    r.skip(6);
    cen.x[c] = r.r8();
    cen.y[c] = r.r8();
    cen.z[c] = r.r8();
    cen.charge[c] = r.r8();
  }
  double* pcol = rw(npair + 1);
  for (int p = 0; p < nprim; ++p) {
    rt::RecordReader r = mol.read();
    for (int col = 0; col < 5; ++col) pcol[int64_t(col) * nprim + p] = r.r8();
  }
  for (int fn = 1; fn <= nb; ++fn) {
    rt::RecordReader r = mol.read();
    b.ICEN(fn) = r.i4();
    b.ITYP(fn) = r.i4();
    b.IFIRST(fn) = r.i4();
    b.ILAST(fn) = r.i4();
    b.NPRIMF(fn) = r.i4();
  }
  const Nuclei nuc{cen.x, cen.y, cen.z, cen.charge, a.NATOM};

  std::vector<rt::UnitFile*> pieces;
  if (set.BIFILES == 1)
    pieces.push_back(&fr.unit(4));
  else
    for (int k = 1; k <= set.BIFILES; ++k) pieces.push_back(&fr.unit(60 + k));
  frame::INTEGRAL_FILE file(std::move(pieces), nb);
  file.rewind();

  const bool restart = set.RESTART != 0;
  out("\n INTEGRALI MONOELETTRONICI DI OVERLAP\n");
  ONEREC(m, b, nuc, OneOp::Overlap, file, restart);
  out("\n INTEGRALI MONOELETTRONICI DI ENERGIA CINETICA\n");
  ONEREC(m, b, nuc, OneOp::Kinetic, file, restart);
  out("\n INTEGRALI MONOELETTRONICI DI ENERGIA POTENZIALE ELETTRONE NUCLEI\n");
  ONEREC(m, b, nuc, OneOp::Potential, file, restart);
  if (set.RESTART >= set.MAXREC) return;

  BoysTable& boys = module_boys();
  BOYS_TABLE(nb > 0 ? b.ITYP(nb) : 1, boys);
  PAIR_TABLE(b.prim, rw(1));

  out("\n INTEGRALI BIELETTRONICI\n");
  file.begin_two();
  const TwoeData d{b.prim, rw(1), &boys, set.CUTOFF, false};
  TwoSettings ts{set.MAXREC, set.RESTART, set.CUTCON};
  // KARVO_FUNCTION_KERNELS=1: one kernel call per function quartet, as
  // before the shell blocks (for comparing the two).
  const char* fk = std::getenv("KARVO_FUNCTION_KERNELS");
  ts.shell_blocks = fk == nullptr || std::string(fk) != "1";
  // The s and p shells of an SP set as one shell; KARVO_SP_SETS=0 keeps
  // them apart (for comparing the two).
  const char* sp = std::getenv("KARVO_SP_SETS");
  ts.sp_sets = sp == nullptr || std::string(sp) != "0";
  // The window of the loop order gets what -memr gives the run past the
  // pair and primitive tables, the only part of the area in use here (the
  // rest of it is never touched, so the two together stay within -memr).
  const int64_t in_use = npair + 5 * int64_t(nprim) + 1;
  ts.window_bytes =
      std::max<int64_t>((int64_t(fr.real().size()) - in_use) * int64_t(sizeof(double)), int64_t(1) << 20);
  TWOINT(m, b, d, Vec1<int32_t>{iw(int64_t(MAXBAS) + 1)}, ts, file);
}

}  // namespace karvo::teskaro
