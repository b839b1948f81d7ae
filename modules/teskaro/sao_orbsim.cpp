// ORBSIM: the symmetry-adapted orbitals.  The basis is split into classes
// of functions that the operations carry into one another (CLASSI); each
// class is projected with the irrep matrices and orthogonalised (SOGEN);
// the orbitals are gathered into blocks by irrep and partner (ORDSAO).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/teskaro/sao.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

// O_g f as its terms (function, coefficient).
template <class F>
void for_image(const FormArgs& a, const CombTables& c, int f, int g, F&& term) {
  // Decodes one entry of BFMAP. The combination test comes first because those codes are positive
  // too. PAIRS then names a coefficient set s and a function list m, and LISTSTART is the offset
  // in front of that list. A code of 0 yields no term.
  const int v = a.BFMAP(f, g);
  if (v > COMB_BASE) {
    const int z = v - COMB_BASE, s = c.PAIRS(1, z), m = c.PAIRS(2, z);
    for (int l = 1; l <= c.NTERMS(s); ++l) term(c.FUNLIST(c.LISTSTART(m) + l), c.COEFSET(l, s));
  } else if (v > 0) {
    term(v, 1.0);
  } else if (v < 0) {
    term(-v, -1.0);
  }
}

// Each pass takes the lowest function without a label and marks every function that occurs in its
// images. The labels end up in ICLASS; ISCR only holds the marks of the current pass.
void CLASSI(const FormArgs& a, const CombTables& c, int& nclass) {
  const int n = a.NBASIS;
  Vec1<int32_t> cls = a.ICLASS, mark = a.ISCR;
  for (int f = 1; f <= n; ++f) cls(f) = 0;
  int k = 0;
  for (;;) {
    int f = 1;
    while (f <= n && cls(f) != 0) ++f;
    if (f > n) break;
    ++k;
    for (int j = 1; j <= n; ++j) mark(j) = 0;
    for (int g = 1; g <= a.pg->NOPS; ++g) for_image(a, c, f, g, [&](int m, double) { mark(m) = k; });
    int joined = 0;
    for (int j = 1; j <= n && joined == 0; ++j)
      if (cls(j) != 0 && mark(j) != 0) joined = cls(j);
    int label = k;
    // The images touch a function labelled earlier, so the new number is given back and the marked
    // functions take the older label. This keeps the class numbers free of gaps.
    if (joined != 0) {
      --k;
      label = joined;
    }
    for (int j = 1; j <= n; ++j)
      if (mark(j) != 0) cls(j) = label;
    // Every pass must place f, or the search would pick it again forever:
    // only a map of functions that is broken leaves f outside its images.
    if (cls(f) == 0) frame::ARRESTO("CLASSI: LA FUNZIONE" + rt::fmt_i(f, 6) + " NON E' TRA LE SUE IMMAGINI");
  }
  nclass = k;
}

// v = sum_g IRMAT(e, g) O_g f.
void PROIET(const FormArgs& a, const CombTables& c, int f, int e, double* v) {
  for (int i = 0; i < a.NBASIS; ++i) v[i] = 0.0;
  for (int g = 1; g <= a.pg->NOPS; ++g) {
    // Row e is one matrix element of one irrep, followed through all operations. No prefactor is
    // applied, since SOGEN normalises the vectors it keeps.
    const double w = a.pg->IRMAT(e, g);
    for_image(a, c, f, g, [&](int m, double coef) { v[m - 1] += w * coef; });
  }
}

bool vanishes(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(v[i]) > 1e-8) return false;
  return true;
}

double dot(const double* u, const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += u[i] * v[i];
  return s;
}

// The characters fix how many orbitals n an irrep contributes from a class; projections are then
// tried for each row r until n independent ones are found. The final count against the basis size
// catches any mismatch.
void SOGEN(FormArgs& a, const CombTables& c, int nclass, bool complex_group,
           std::vector<std::string>& saolab) {
  const POINT_GROUP& pg = *a.pg;
  const int nb = a.NBASIS, nops = pg.NOPS;
  std::vector<double> chi(std::size_t(nops) + 1);
  std::vector<double> acc(std::size_t(nb), 0.0);
  int nmult[MAXNRI + 1];
  int s = 0;
  for (int cl = 1; cl <= nclass; ++cl) {
    // chi(g) is the trace of operation g over the class. Two functions that change places
    // contribute 0, one that changes sign contributes -1.
    for (int g = 1; g <= nops; ++g) {
      double x = 0.0;
      for (int f = 1; f <= nb; ++f) {
        if (a.ICLASS(f) != cl) continue;
        bool seen = false;
        for_image(a, c, f, g, [&](int m, double coef) {
          if (m == f && !seen) {
            x += coef;
            seen = true;
          }
        });
      }
      chi[std::size_t(g)] = x;
    }
    int largest = 0;
    for (int k = 1; k <= pg.NRI; ++k) {
      double x = 0.0;
      for (int g = 1; g <= nops; ++g) x += pg.character(k, g) * chi[std::size_t(g)];
      // Here a real two-dimensional irrep stands for two conjugate ones. Its squared characters
      // add up to 2 NOPS instead of NOPS, so the plain formula counts it twice.
      if (complex_group && pg.IRDIM[std::size_t(k)] == 2) x *= 0.5;
      // The 0.1 keeps the truncation from turning 1.9999999 into 1. Two functions exchanged by a
      // reflection have chi = 2, 0, so the even and the odd irrep each get 2 / 2 = 1.
      nmult[k] = int(x / nops + 0.1);
      largest = std::max(largest, nmult[k]);
    }
    // W has room for 50 vectors of NBASIS words; a larger multiplicity would run past its end.
    if (largest > MAXFRE) {
      out("\n SOGEN: NCOUNT =" + rt::fmt_i(largest, 3) + " MAXFRE =" + rt::fmt_i(MAXFRE, 3) + "\n");
      frame::ARRESTO();
    }
    for (int k = 1; k <= pg.NRI; ++k) {
      const int n = nmult[k];
      if (n <= 0) continue;
      const int d = pg.IRDIM[std::size_t(k)];
      for (int r = 1; r <= d; ++r) {
        int q = 1, t = 1, last_type = 0, next = 1;
        while (t <= n) {
          int f = next;
          while (f <= nb && !(a.ICLASS(f) == cl && a.BFREC(2, f) > last_type)) ++f;
          if (f > nb) {
            // The rising type codes of this class are used up, so the scan restarts from function
            // 1 with the next matrix column. Running out of columns means fewer independent
            // projections than the characters call for.
            if (++q > d) frame::ARRESTO("SOGEN: PARTNER ESAURITI!?");
            last_type = 0;
            next = 1;
            continue;
          }
          last_type = a.BFREC(2, f);
          next = f + 1;
          double* wt = a.W + std::size_t(t - 1) * nb;
          // Selects matrix element (r, q), stored column by column: d = 3, r = 2, q = 3 gives row
          // 8 of the irrep.
          PROIET(a, c, f, pg.IROFF(k) + r + d * (q - 1), wt);
          if (vanishes(wt, nb)) continue;
          if (t >= 2) {
            for (double& v : acc) v = 0.0;
            for (int u = 1; u < t; ++u) {
              const double* wu = a.W + std::size_t(u - 1) * nb;
              // The vectors kept so far are not normalised yet, hence the division by their own
              // square. The products run over coefficients only, without overlap integrals.
              const double cu = dot(wu, wt, nb) / dot(wu, wu, nb);
              for (int i = 0; i < nb; ++i) acc[std::size_t(i)] += cu * wu[i];
            }
            for (int i = 0; i < nb; ++i) wt[i] -= acc[std::size_t(i)];
            // A dependent vector leaves t unchanged, so the next candidate overwrites its slot.
            if (vanishes(wt, nb)) continue;
          }
          ++t;
        }
        for (int u = 1; u <= n; ++u) {
          if (++s > nb) frame::ARRESTO("SOGEN: NO. SAO > DI NO. FUNZIONI DI BASE");
          const double* wu = a.W + std::size_t(u - 1) * nb;
          const double norm = std::sqrt(dot(wu, wu, nb));
          for (int i = 1; i <= nb; ++i) a.SAOMAT(s, i) = wu[i - 1] / norm;
          saolab[std::size_t(s - 1)] = pg.IRLAB[std::size_t(k)];
          a.SAOPART(s) = d >= 2 ? r : 1;
        }
      }
    }
  }
  if (s != nb) frame::ARRESTO("SOGEN: TROVATI" + rt::fmt_i(s, 5) + " ORBITALI DI SIMMETRIA");
}

void ORDSAO(FormArgs& a, bool complex_group, rt::UnitFile& mol, FormResult& res) {
  const POINT_GROUP& pg = *a.pg;
  const int nb = a.NBASIS;
  std::vector<std::string>& lab = res.SAOLAB;
  int dim[MAXNRI + 1];
  for (int k = 1; k <= pg.NRI; ++k) dim[k] = pg.IRDIM[std::size_t(k)];
  // In a complex group both partners of an E irrep share a block: three orbitals per partner make
  // one block of 6. Resetting dim and SAOPART to 1 makes the selection below treat them alike.
  if (complex_group) {
    for (int k = 1; k <= pg.NRI; ++k)
      if (dim[k] == 2) dim[k] = 1;
    for (int s = 1; s <= nb; ++s)
      if (lab[std::size_t(s - 1)][0] == 'E') a.SAOPART(s) = 1;
    out("\n\n IL GRUPPO E' COMPLESSO:\n I BLOCCHI E CONTENGONO ENTRAMBI I PARTNERS\n");
  }
  res.BLOCKSIZE.clear();
  std::vector<int> block_irrep, block_partner;
  int p = 0;
  // Sorts in place, with positions 1 to p final. An orbital swapped out to s was already scanned
  // and did not match, so none is missed. Its label, partner and SAOMAT row must move together.
  for (int k = 1; k <= pg.NRI; ++k)
    for (int r = 1; r <= dim[k]; ++r) {
      int size = 0;
      for (int s = 1; s <= nb; ++s) {
        if (lab[std::size_t(s - 1)] != pg.IRLAB[std::size_t(k)] || a.SAOPART(s) != r) continue;
        ++p;
        if (s != p) {
          std::swap(lab[std::size_t(s - 1)], lab[std::size_t(p - 1)]);
          std::swap(a.SAOPART(s), a.SAOPART(p));
          for (int i = 1; i <= nb; ++i) std::swap(a.SAOMAT(s, i), a.SAOMAT(p, i));
        }
        ++size;
      }
      // An empty block is recorded with size 0, so the numbering of blocks depends on the group
      // and not on the basis.
      res.BLOCKSIZE.push_back(size);
      block_irrep.push_back(k);
      block_partner.push_back(r);
    }
  res.NBLOCK = int(res.BLOCKSIZE.size());

  rt::RecordWriter w;
  for (int s = 1; s <= nb; ++s) {
    w.clear();
    for (int i = 1; i <= nb; ++i) w.r8(a.SAOMAT(s, i));
    mol.write(w);
  }
  w.clear();
  w.i4(res.NBLOCK);
  for (int b : res.BLOCKSIZE) w.i4(b);
  mol.write(w);

  if (a.stampasao) {
    out("\n\n " + std::string(10, '-') + " ORBITALI DI SIMMETRIA " + std::string(10, '-') + "\n\n");
    int s = 0;
    for (int b = 0; b < res.NBLOCK; ++b)
      for (int j = 1; j <= res.BLOCKSIZE[std::size_t(b)]; ++j) {
        ++s;
        std::string line = "\n " + rt::fmt_i(j, 3) + lab[std::size_t(s - 1)] + "-" + rt::fmt_i(a.SAOPART(s), 1);
        int pairs = 0;
        for (int i = 1; i <= nb; ++i) {
          const double v = a.SAOMAT(s, i);
          if (std::fabs(v) < 1e-8) continue;
          if (pairs > 0 && pairs % 4 == 0) line += "\n" + std::string(10, ' ');
          line += "  " + rt::fmt_i(i, 3) + rt::fmt_f(v, 10, 6);
          ++pairs;
        }
        out(line + "\n");
      }
  }
  out("\n\n DIMENSIONE BLOCCHI DI SIMMETRIA\n\n");
  for (int b = 0; b < res.NBLOCK; ++b)
    out(" BLOCCO N." + rt::fmt_i(b + 1, 3) + " TIPO " + pg.IRLAB[std::size_t(block_irrep[std::size_t(b)])] + "-" +
        rt::fmt_i(block_partner[std::size_t(b)], 1) + " N. ORBITALI" + rt::fmt_i(res.BLOCKSIZE[std::size_t(b)], 4) +
        "\n");
}

}  // namespace

// The irrep records go out first, then the steps run in the order of their data: SOGEN reads the
// classes that CLASSI leaves in ICLASS, and ORDSAO sorts what SOGEN puts into SAOMAT, SAOPART and
// SAOLAB.
void ORBSIM(FormArgs& a, const CombTables& c, rt::UnitFile& mol, FormResult& res) {
  const POINT_GROUP& pg = *a.pg;
  const bool complex_group = COMPLEX_GROUP(pg.GROUP_NAME);
  rt::RecordWriter w;
  w.i4(pg.NRI);
  for (int k = 1; k <= pg.NRI; ++k) w.chars(pg.IRLAB[std::size_t(k)], 4);
  mol.write(w);
  w.clear();
  for (int k = 1; k <= pg.NRI; ++k) {
    const int d = pg.IRDIM[std::size_t(k)];
    w.i4(complex_group && d == 2 ? 1 : d);
  }
  mol.write(w);
  for (int i = 1; i <= pg.NRI; ++i) {
    w.clear();
    // IRPROD is an 8 x 8 table, so higher irrep numbers must not index it and are written as 0.
    for (int j = 1; j <= pg.NRI; ++j) w.i4(i <= 8 && j <= 8 ? pg.IRPROD(i, j) : 0);
    mol.write(w);
  }
  int nclass = 0;
  CLASSI(a, c, nclass);
  res.SAOLAB.assign(std::size_t(a.NBASIS), std::string(4, ' '));
  SOGEN(a, c, nclass, complex_group, res.SAOLAB);
  ORDSAO(a, complex_group, mol, res);
}

}  // namespace karvo::teskaro
