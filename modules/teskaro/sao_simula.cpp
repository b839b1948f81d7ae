// SIMULA: the images that are combinations of several functions.  Each
// distinct coefficient set and each distinct list of function numbers is
// kept once; BFMAP then refers to them as COMB_BASE + z.
#include <cmath>
#include <cstdio>
#include <string>

#include "modules/frame/frame.h"
#include "modules/teskaro/sao.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

// The combination being built: its kept coefficients (zeros after them) and
// its function list, appended at the end of FUNLIST.
struct NewComb {
  double coef[10];
  int n = 0;
};

// Steps common to the images of all operations and to those of the first
// generator: a set equal to an earlier one and a list that is the start of
// an earlier one are not stored again.  pair(1) and pair(2) receive the
// set and the list.
void store(CombTables& c, const NewComb& nc, int32_t& set, int32_t& list) {
  const int n = nc.n;
  c.LISTSTART(c.NLISTS + 1) = c.FUNLIST_LEN - n;
  set = 0;
  for (int s = 1; s <= c.NCOEF && set == 0; ++s) {
    bool same = true;
    for (int l = 1; l <= 10 && same; ++l) same = std::fabs(c.COEFSET(l, s) - nc.coef[l - 1]) <= 1e-6;
    if (same) set = s;
  }
  if (set == 0) {
    if (c.NCOEF + 1 > MAXCOEF) frame::ARRESTO("SIMULA: TROPPE COMBINAZIONI DI COEFFICIENTI");
    set = ++c.NCOEF;
    for (int l = 1; l <= 10; ++l) c.COEFSET(l, set) = nc.coef[l - 1];
    c.NTERMS(set) = n;
  }
  const int start = c.LISTSTART(c.NLISTS + 1);
  list = 0;
  for (int m = 1; m <= c.NLISTS && list == 0; ++m) {
    bool same = true;
    for (int l = 1; l <= n && same; ++l) same = c.FUNLIST(c.LISTSTART(m) + l) == c.FUNLIST(start + l);
    if (same) list = m;
  }
  if (list != 0)
    c.FUNLIST_LEN = start;
  else
    list = ++c.NLISTS;
}

}  // namespace

void SIMULA(FormArgs& a, CombTables& c, rt::UnitFile& mol) {
  const POINT_GROUP& pg = *a.pg;
  const int nbas = a.NBASIS;
  c.NLISTS = c.NCOEF = c.FUNLIST_LEN = 0;

  // Phase 1: every combination image, operation by operation.
  int z = 0;
  double raw[10];
  for (int g = 1; g <= pg.NOPS; ++g) {
    for (int f = 1; f <= nbas; ++f) {
      if (a.BFMAP(f, g) != 0) continue;
      ++z;
      const int count = CODEC(a.BFREC(2, f), pg.opmat(g), raw);
      const int cf = a.BFREC(1, f);
      const int ic = a.ATMAP(cf, g);
      int j = 0;
      if (ic == cf) {
        j = f;
      } else {
        for (int m = 1; m <= nbas && j == 0; ++m)
          if (a.BFREC(1, m) == ic && a.BFREC(2, m) == a.BFREC(2, f) && a.BFREC(3, m) == a.BFREC(3, f))
            j = m;
        if (j == 0) frame::ARRESTO();
      }
      NewComb nc;
      for (int l = 1; l <= count; ++l) {
        if (std::fabs(raw[l - 1]) <= 1e-6) continue;
        if (c.FUNLIST_LEN + 1 > c.funlist_room) {
          out("\n COMPAT: LACK OF INTEGER MEMORY" + rt::fmt_i(c.FUNLIST_LEN + 1, 9) +
              rt::fmt_i(c.funlist_room, 9) + "\n");
          frame::ARRESTO();
        }
        nc.coef[nc.n++] = raw[l - 1];
        c.FUNLIST(++c.FUNLIST_LEN) = a.BFREC(3 + l, j);
      }
      for (int l = nc.n; l < 10; ++l) nc.coef[l] = 0.0;
      store(c, nc, c.PAIRS(1, z), c.PAIRS(2, z));
      a.BFMAP(f, g) = COMB_BASE + z;
    }
  }
  if (z != c.NCOMB) frame::ARRESTO("SIMULA: INCONSISTENZE");

  // Phase 2: the matrix of the first generator, column f the image of f.
  Mat1<double> M = a.SAOMAT;
  for (int64_t i = 0; i < int64_t(nbas) * nbas; ++i) M.p[i] = 0.0;
  for (int f = 1; f <= nbas; ++f) {
    const int v = a.BFMAP(f, 2);
    if (v >= 1 && v <= COMB_BASE) {
      M(v, f) = 1.0;
    } else if (v < 0) {
      M(-v, f) = -1.0;
    } else if (v == 0) {
      frame::ARRESTO("SIMULA: INCONSISTENZE");
    } else {
      const int zz = v - COMB_BASE, s = c.PAIRS(1, zz), m = c.PAIRS(2, zz);
      for (int l = 1; l <= c.NTERMS(s); ++l) M(c.FUNLIST(c.LISTSTART(m) + l), f) = c.COEFSET(l, s);
    }
  }

  // Phase 3: the images under the first generator, functions in ascending
  // order.
  int w = 0;
  for (int f = 1; f <= nbas; ++f) {
    if (a.BFMAP(f, 2) <= COMB_BASE) continue;
    const int zz = a.BFMAP(f, 2) - COMB_BASE;
    ++w;
    NewComb nc;
    for (int i = 1; i <= nbas; ++i) {
      if (std::fabs(M(i, f)) <= 1e-6) continue;
      if (nc.n + 1 > 10) frame::ARRESTO("SIMULA: ORDINE COMBINAZIONE MAGGIORE DI 10");
      if (c.FUNLIST_LEN + 1 > c.funlist_room) frame::ARRESTO("SIMULA: POCA MEMORIA PER COMBINAZIONI DI FUNZIONI");
      nc.coef[nc.n++] = M(i, f);
      c.FUNLIST(++c.FUNLIST_LEN) = i;
    }
    for (int l = nc.n; l < 10; ++l) nc.coef[l] = 0.0;
    store(c, nc, c.PAIRS_GEN(1, zz), c.PAIRS_GEN(2, zz));
  }
  if (w != c.NCOMB_GEN) frame::ARRESTO("SIMULA: INCONSISTENZE");

  rt::RecordWriter rec;
  rec.i4(c.NCOMB).i4(c.NCOMB_GEN).i4(c.NLISTS).i4(c.NCOEF);
  mol.write(rec);
  for (int row = 1; row <= 2; ++row) {
    rec.clear();
    for (int k = 1; k <= c.NCOMB; ++k) rec.i4(c.PAIRS(row, k));
    mol.write(rec);
  }
  for (int row = 1; row <= 2; ++row) {
    rec.clear();
    for (int k = 1; k <= c.NCOMB_GEN; ++k) rec.i4(c.PAIRS_GEN(row, k));
    mol.write(rec);
  }
  for (int m = 1; m <= c.NLISTS; ++m) {
    const int len = (m < c.NLISTS ? c.LISTSTART(m + 1) : c.FUNLIST_LEN) - c.LISTSTART(m);
    rec.clear();
    rec.i4(len);
    for (int l = 1; l <= len; ++l) rec.i4(c.FUNLIST(c.LISTSTART(m) + l));
    mol.write(rec);
  }
  for (int s = 1; s <= c.NCOEF; ++s) {
    rec.clear();
    rec.i4(c.NTERMS(s));
    for (int l = 1; l <= c.NTERMS(s); ++l) rec.r8(c.COEFSET(l, s));
    mol.write(rec);
  }
}

}  // namespace karvo::teskaro
