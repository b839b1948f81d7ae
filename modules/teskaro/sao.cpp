/*
 * Maps centres and basis functions onto one another under the operations of the point group and
 * writes the result to the molecule file. FORM drives the work in a fixed order: TABOP turns the
 * operation matrices into tables, C0FORM maps the centres, and MFORM combines that map with the
 * monomial images of CODEC to fill BFMAP. PARTNR then spreads the compact records over one record
 * per function, so it has to follow MFORM, which reads them compact. SIMULA runs only when some
 * image is a combination of functions; ORBSIM runs in both cases.
 */
#include "modules/teskaro/sao.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

[[noreturn]] void mform_error(std::initializer_list<int64_t> numbers) {
  std::string s = "\n ORRORI IN MFORM";
  int k = 0;
  for (int64_t v : numbers) {
    if (k > 0 && k % 5 == 0) s += "\n";
    s += rt::fmt_i(v, 10);
    ++k;
  }
  out(s + "\n");
  frame::ARRESTO();
}

// r_ij of a matrix stored column by column.
inline double r_(const double* R, int i, int j) { return R[(i - 1) + 3 * (j - 1)]; }

// Entry (i, j) of DMAT: F_i(R v) = sum_j DMAT_ij F_j(v) for the quadratic
// functions F1..F6; only the entries that DTAB takes.
double dmat(const double* R, int i, int j) {
  constexpr double S3H = 0.8660254037844386, S3 = 1.7320508075688772;
  auto r = [R](int a, int b) { return r_(R, a, b); };
  // The key is row then column, so i = 3, j = 4 gives 34. TABOP asks for the pairs (DCLASS[j], j),
  // which is why so few entries appear. F6 goes into itself under every rotation or reflection,
  // hence the constant 1.
  switch (i * 10 + j) {
    case 11: return (3.0 * r(3, 3) * r(3, 3) - 1.0) / 2.0;
    case 12: return S3H * (r(3, 1) * r(3, 1) - r(3, 2) * r(3, 2));
    case 13: return S3 * r(3, 1) * r(3, 2);
    case 14: return S3 * r(3, 2) * r(3, 3);
    case 15: return S3 * r(3, 1) * r(3, 3);
    case 22: return (r(1, 1) * r(1, 1) - r(2, 1) * r(2, 1) - r(1, 2) * r(1, 2) + r(2, 2) * r(2, 2)) / 2.0;
    case 23: return r(1, 1) * r(1, 2) - r(2, 1) * r(2, 2);
    case 33: return r(1, 1) * r(2, 2) + r(2, 1) * r(1, 2);
    case 34: return r(1, 2) * r(2, 3) + r(2, 2) * r(1, 3);
    case 35: return r(1, 1) * r(2, 3) + r(2, 1) * r(1, 3);
    case 44: return r(2, 2) * r(3, 3) + r(3, 2) * r(2, 3);
    case 45: return r(2, 1) * r(3, 3) + r(3, 1) * r(2, 3);
    case 55: return r(1, 1) * r(3, 3) + r(3, 1) * r(1, 3);
    case 66: return 1.0;
    default: return 0.0;
  }
}

}  // namespace

bool COMPLEX_GROUP(std::string_view name) {
  static const char* const names[] = {
      "C3H ", "C5H ", "C7H ", "C9H ", "C11H", "C4H ", "C6H ", "C8H ", "C10H",
      "C12H", "C3  ", "C5  ", "C7  ", "C9  ", "C11 ", "C4  ", "C6  ", "C8  ",
      "C10 ", "C12 ", "S4  ", "S6  ", "S8  ", "S10 ", "S12 ", "T   ", "TH  "};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

// ---------------------------------------------------------------------------

void TABOP(const POINT_GROUP& pg, rt::UnitFile& mol, OpTables& t) {
  const int nops = pg.NOPS;
  t.NOPS = nops;
  t.INVOP.assign(std::size_t(nops), 0);
  const double* I = pg.opmat(1);
  for (int g = 1; g <= nops; ++g) {
    const double* Rg = pg.opmat(g);
    // Searches for the h with R_g R_h = 1, within 1e-6 per element, and stops at the first hit.
    // Operation 1 serves as the unit matrix, so the identity must stand first.
    for (int h = 1; h <= nops && t.INVOP[std::size_t(g - 1)] == 0; ++h) {
      const double* Rh = pg.opmat(h);
      bool unit = true;
      for (int i = 1; i <= 3 && unit; ++i)
        for (int j = 1; j <= 3 && unit; ++j) {
          double s = 0.0;
          for (int k = 1; k <= 3; ++k) s += r_(Rg, i, k) * r_(Rh, k, j);
          unit = std::fabs(s - r_(I, i, j)) <= 1e-6;
        }
      if (unit) t.INVOP[std::size_t(g - 1)] = h;
    }
    if (t.INVOP[std::size_t(g - 1)] == 0) frame::ARRESTO("TRASFORMAZIONE INVERSA NON TROVATA PER" + rt::fmt_i(g, 5));
  }

  for (int a = 1; a <= 3; ++a) t.IXYZ[std::size_t(a)] = pg.IXYZ[std::size_t(a)];
  t.MIXXY = 0;
  t.COSROT = t.SINROT = 0.0;
  if (t.IXYZ[1] + t.IXYZ[2] + t.IXYZ[3] == 5) {
    const double* R2 = pg.opmat(2);
    // MIXXY is 1 when the first generator makes the new y a true mixture of x and y. A third of a
    // turn has r21 = 0.866 and r22 = -0.5, giving 1; a quarter turn has r22 = 0, giving 0.
    t.MIXXY = std::fabs(r_(R2, 2, 1)) > 1e-6 && std::fabs(r_(R2, 2, 2)) > 1e-6 ? 1 : 0;
    const double* Ri = pg.opmat(t.INVOP[1]);
    // Read from the inverse of operation 2: if that operation is a rotation by phi about z, its
    // inverse has cos phi at (1,1) and +sin phi at (1,2).
    t.COSROT = r_(Ri, 1, 1);
    t.SINROT = r_(Ri, 1, 2);
  }
  static const int dclass[5][6] = {{1, 1, 1, 1, 1, 6}, {1, 1, 3, 3, 3, 6}, {1, 2, 3, 4, 4, 6},
                                   {1, 2, 2, 4, 4, 6}, {1, 2, 3, 4, 5, 6}};
  int kind = 4;
  // Rows 0 and 1 of dclass serve three equivalent axes, rows 2 and 3 equivalent x and y without
  // and with mixing, row 4 three separate axes. With mixing, entry 3 is 2, so F3 is referred to F2
  // instead of to itself.
  if (t.IXYZ[1] == 1 && t.IXYZ[2] == 1 && t.IXYZ[3] == 1)
    kind = pg.GROUP_NAME == "I   " || pg.GROUP_NAME == "IH  " ? 0 : 1;
  else if (t.IXYZ[1] == 1 && t.IXYZ[2] == 1 && t.IXYZ[3] == 3)
    kind = t.MIXXY == 0 ? 2 : 3;
  for (int j = 1; j <= 6; ++j) t.DCLASS[std::size_t(j)] = dclass[kind][j - 1];

  rt::RecordWriter w;
  w.i4(t.IXYZ[1]).i4(t.IXYZ[2]).i4(t.IXYZ[3]).i4(t.MIXXY).r8(t.COSROT).r8(t.SINROT);
  for (int j = 1; j <= 6; ++j) w.i4(t.DCLASS[std::size_t(j)]);
  mol.write(w);
  w.clear();
  w.i4(std::span<const int32_t>(t.INVOP));
  mol.write(w);

  t.PTAB.assign(std::size_t(3 * nops), 0.0);
  t.DTAB.assign(std::size_t(6 * nops), 0.0);
  for (int g = 1; g <= nops; ++g) {
    const double* R = pg.opmat(g);
    for (int a = 1; a <= 3; ++a) t.PTAB[std::size_t((a - 1) + 3 * (g - 1))] = r_(R, t.IXYZ[std::size_t(a)], a);
    for (int j = 1; j <= 6; ++j)
      t.DTAB[std::size_t((j - 1) + 6 * (g - 1))] = dmat(R, t.DCLASS[std::size_t(j)], j);
  }
  // One record per axis a: PTAB row a, DTAB rows 2a - 1 and 2a, then row a of every matrix. The
  // record for a = 2 thus carries F3 and F4.
  for (int a = 1; a <= 3; ++a) {
    w.clear();
    for (int g = 1; g <= nops; ++g) w.r8(t.PTAB[std::size_t((a - 1) + 3 * (g - 1))]);
    for (int g = 1; g <= nops; ++g) w.r8(t.DTAB[std::size_t((2 * a - 2) + 6 * (g - 1))]);
    for (int g = 1; g <= nops; ++g) w.r8(t.DTAB[std::size_t((2 * a - 1) + 6 * (g - 1))]);
    for (int g = 1; g <= nops; ++g)
      for (int j = 1; j <= 3; ++j) w.r8(r_(pg.opmat(g), a, j));
    mol.write(w);
  }

  t.DETSGN.assign(std::size_t(nops), 0);
  for (int g = 1; g <= nops; ++g) {
    const double* R = pg.opmat(g);
    const double det = r_(R, 1, 1) * (r_(R, 2, 2) * r_(R, 3, 3) - r_(R, 2, 3) * r_(R, 3, 2)) -
                       r_(R, 1, 2) * (r_(R, 2, 1) * r_(R, 3, 3) - r_(R, 2, 3) * r_(R, 3, 1)) +
                       r_(R, 1, 3) * (r_(R, 2, 1) * r_(R, 3, 2) - r_(R, 2, 2) * r_(R, 3, 1));
    if (det == 0.0) frame::ARRESTO("TROVATO UN DETERMINANTE NULLO PER" + rt::fmt_i(g, 5));
    t.DETSGN[std::size_t(g - 1)] = det > 0.0 ? 1 : -1;
  }
  w.clear();
  w.i4(std::span<const int32_t>(t.DETSGN));
  mol.write(w);
}

void C0FORM(const CentreTables& cen, const POINT_GROUP& pg, Mat1<int32_t> ATMAP) {
  for (int g = 1; g <= pg.NOPS; ++g) {
    const double* R = pg.opmat(g);
    for (int a = 1; a <= cen.NATOM; ++a) {
      const double x = ROTCOMP(R, cen.XC(a), cen.YC(a), cen.ZC(a), 1);
      const double y = ROTCOMP(R, cen.XC(a), cen.YC(a), cen.ZC(a), 2);
      const double z = ROTCOMP(R, cen.XC(a), cen.YC(a), cen.ZC(a), 3);
      // The match is by position alone, within the tolerance on each coordinate, and the first
      // centre that fits is taken. A centre without an image stops the run, since the geometry
      // then lacks the symmetry of the group.
      int found = 0;
      for (int b = 1; b <= cen.NATOM && found == 0; ++b)
        if (std::fabs(x - cen.XC(b)) <= SAME_CENTRE_TOL && std::fabs(y - cen.YC(b)) <= SAME_CENTRE_TOL &&
            std::fabs(z - cen.ZC(b)) <= SAME_CENTRE_TOL)
          found = b;
      if (found == 0) frame::ARRESTO("ORRORI IN C0FORM");
      ATMAP(a, g) = found;
    }
  }
}

// Replaces x, y and z by the columns of R and multiplies out, which for an orthogonal R evaluates
// the monomial at the inversely rotated point. Type 1 is refused, so a caller must handle it
// first.
int CODEC(int t, const double* R, double coef[10]) {
  if (t < 2 || t > 20) frame::ARRESTO("ERRORI IN CODEC");
  const int l = LX[t] + LY[t] + LZ[t];
  // Polynomial over (i, j, k) powers of x, y, z, degree growing one factor
  // at a time: x -> r11 x + r21 y + r31 z, y -> column 2, z -> column 3.
  double poly[4][4][4] = {};
  poly[0][0][0] = 1.0;
  int deg = 0;
  auto times = [&](int col) {
    double next[4][4][4] = {};
    for (int i = 0; i <= deg; ++i)
      for (int j = 0; i + j <= deg; ++j) {
        const int k = deg - i - j;
        const double v = poly[i][j][k];
        if (v == 0.0) continue;
        next[i + 1][j][k] += v * r_(R, 1, col);
        next[i][j + 1][k] += v * r_(R, 2, col);
        next[i][j][k + 1] += v * r_(R, 3, col);
      }
    ++deg;
    std::copy(&next[0][0][0], &next[0][0][0] + 64, &poly[0][0][0]);
  };
  // For a quarter turn about z (r21 = 1, r12 = -1) x becomes y and y becomes -x, so the monomial
  // xy comes out as -xy.
  for (int n = 0; n < LX[t]; ++n) times(1);
  for (int n = 0; n < LY[t]; ++n) times(2);
  for (int n = 0; n < LZ[t]; ++n) times(3);
  const int first = SHELL_FIRST_TYPE[l + 1];
  const int count = SHELL_NCOMP[l + 1];
  for (int m = 0; m < count; ++m) {
    const int u = first + m;
    coef[m] = poly[LX[u]][LY[u]][LZ[u]];
  }
  return count;
}

void MFORM(FormArgs& a, int& NCOMB) {
  const POINT_GROUP& pg = *a.pg;
  NCOMB = 0;
  // offset[k] counts the functions in front of compact record k. MULT = 3, 2 gives offset[1] = 0
  // and offset[2] = 3, so the second function of record 2 is number 5.
  std::vector<int> offset(std::size_t(a.NCOMPACT) + 2, 0);
  for (int k = 1; k <= a.NCOMPACT; ++k) offset[std::size_t(k + 1)] = offset[std::size_t(k)] + a.MULT(k);
  double coef[10];
  for (int g = 1; g <= pg.NOPS; ++g) {
    const double* R = pg.opmat(g);
    for (int k = 1; k <= a.NCOMPACT; ++k) {
      const int c = a.BFREC(1, k), t = a.BFREC(2, k);
      const int ac = a.ATMAP(c, g);
      int itype = 1, sign = 1;
      if (t != 1) {
        const int count = CODEC(t, R, coef);
        // L is the type code just below the first one of the shell, so L + last names the
        // surviving monomial: count = 6 and last = 4 give type 8.
        const int L = count == 3 ? 1 : count == 6 ? 4 : count == 10 ? 10 : 0;
        if (L == 0) mform_error({count, g, k, t});
        int nonzero = 0, last = 0;
        for (int i = 1; i <= count; ++i)
          if (std::fabs(coef[i - 1]) >= 1e-6) {
            ++nonzero;
            last = i;
          }
        if (nonzero == 0) mform_error({g, k});
        // A mixture does not fit into one signed number, so every copy in the record gets 0. NCOMB
        // counts functions, not records, because FORM sizes its tables by it.
        if (nonzero >= 2) {
          for (int s = 1; s <= a.MULT(k); ++s) a.BFMAP(offset[std::size_t(k)] + s, g) = 0;
          NCOMB += a.MULT(k);
          continue;
        }
        itype = L + last;
        // A product of coordinates stays a single monomial only if each factor goes into plus or
        // minus one coordinate. The coefficient is then 1 in size, and its sign is all that needs
        // keeping.
        sign = coef[last - 1] < 0.0 ? -1 : 1;
      }
      // Word 3 is 1 in every record of a sorted basis; an unsorted one
      // has a record per function, told apart by it.
      int h = 0;
      for (int m = 1; m <= a.NCOMPACT && h == 0; ++m)
        if (a.BFREC(1, m) == ac && a.BFREC(2, m) == itype && a.BFREC(3, m) == a.BFREC(3, k)) h = m;
      if (h == 0) mform_error({k, ac, itype, a.MULT(k)});
      if (a.MULT(h) != a.MULT(k)) mform_error({k, h, a.MULT(k), a.MULT(h)});
      for (int s = 1; s <= a.MULT(k); ++s)
        a.BFMAP(offset[std::size_t(k)] + s, g) = sign * (offset[std::size_t(h)] + s);
    }
  }
}

void PARTNR(FormArgs& a, int NCOMB) {
  for (int f = 1; f <= a.NBASIS; ++f)
    for (int w = 4; w <= 13; ++w) a.BFREC(w, f) = 0;
  if (a.NBASIS != a.NCOMPACT) {
    int pos = a.NBASIS;
    // Expands in place from the back. As long as every record holds at least one function, the
    // write position stays at or above the record being read, so records still to come are not
    // overwritten.
    for (int r = a.NCOMPACT; r >= 1; --r) {
      const int c = a.BFREC(1, r), t = a.BFREC(2, r), m = a.MULT(r);
      for (int s = m; s >= 1; --s) {
        a.BFREC(1, pos) = c;
        a.BFREC(2, pos) = t;
        a.BFREC(3, pos) = s;
        for (int w = 4; w <= 13; ++w) a.BFREC(w, pos) = 0;
        --pos;
      }
    }
  }
  if (NCOMB == 0) return;
  for (int f = 1; f <= a.NBASIS; ++f) {
    const int t = a.BFREC(2, f);
    if (t == 1) continue;
    const int lo = t <= 4 ? 2 : t <= 10 ? 5 : 11;
    const int hi = t <= 4 ? 4 : t <= 10 ? 10 : 20;
    // Word 4 onwards lists the members of the function's own shell in type order, itself included.
    // If types 2, 3 and 4 have two copies each, the functions run 2,2,3,3,4,4 by type and function
    // 1 gets 1, 3, 5.
    int w = 4;
    for (int u = lo; u <= hi; ++u)
      for (int m = 1; m <= a.NBASIS; ++m)
        if (a.BFREC(1, m) == a.BFREC(1, f) && a.BFREC(3, m) == a.BFREC(3, f) && a.BFREC(2, m) == u) {
          a.BFREC(w++, f) = m;
          break;
        }
  }
}

// ---------------------------------------------------------------------------

void FORM(FormArgs& a, rt::UnitFile& mol, FormResult& res) {
  const POINT_GROUP& pg = *a.pg;
  TABOP(pg, mol, res.ops);
  C0FORM(*a.cen, pg, a.ATMAP);
  int ncomb = 0;
  MFORM(a, ncomb);
  rt::RecordWriter w;
  // Written before SIMULA runs, so a combination image is still 0 in these records.
  for (int f = 1; f <= a.NBASIS; ++f) {
    w.clear();
    for (int g = 1; g <= pg.NOPS; ++g) w.i4(a.BFMAP(f, g));
    mol.write(w);
  }
  PARTNR(a, ncomb);

  CombTables& c = res.comb;
  c = CombTables{};
  c.NCOMB = ncomb;
  if (ncomb == 0) {
    w.clear();
    w.i4(0).i4(0).i4(0).i4(0);
    mol.write(w);
    c.pairs_at = c.liststart_at = c.funlist_at = frame::MEM.NEEDI;
  } else {
    for (int f = 1; f <= a.NBASIS; ++f)
      if (a.BFMAP(f, 2) == 0) ++c.NCOMB_GEN;
    const int64_t coef_at = frame::MEM.NEEDR;
    frame::MEM.NEEDR += 10 * MAXCOEF;
    frame::MEMCHK("FORM  ");
    // The integer tables lie end to end from the first free word. With P = 1001, NCOMB = 10 and
    // NCOMB_GEN = 4 they start at 1001, 1021, 1029, 1043 and, after MAXCOEF words of NTERMS, 2067.
    const int64_t P = frame::MEM.NEEDI;
    c.pairs_at = P;
    c.pairs_gen_at = P + 2 * int64_t(c.NCOMB);
    c.liststart_at = c.pairs_gen_at + 2 * int64_t(c.NCOMB_GEN);
    c.nterms_at = c.liststart_at + c.NCOMB + c.NCOMB_GEN;
    c.funlist_at = c.nterms_at + MAXCOEF;
    const int64_t E = c.funlist_at;
    const int64_t maxint = frame::MEM.MAXINT;
    // FUNLIST gets whatever remains of the integer area, so at least one word must be left beyond
    // its start.
    if (maxint - E < 1) {
      out("\n SIMULA: LACK OF INTEGER MEMORY" + rt::fmt_i(E, 9) + rt::fmt_i(maxint, 9) +
          rt::fmt_i(maxint - E, 9) + "\n");
      frame::ARRESTO();
    }
    c.funlist_room = maxint - E;
    auto at = [&](int64_t word) { return a.iarea.data() + (word - 1); };
    c.PAIRS = {at(c.pairs_at), 2};
    c.PAIRS_GEN = {at(c.pairs_gen_at), 2};
    c.LISTSTART = {at(c.liststart_at)};
    c.NTERMS = {at(c.nterms_at)};
    c.FUNLIST = {at(c.funlist_at)};
    c.COEFSET = {a.rarea.data() + (coef_at - 1), 10};
    SIMULA(a, c, mol);
  }
  ORBSIM(a, c, mol, res);
}

}  // namespace karvo::teskaro
