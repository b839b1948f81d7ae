// The fchk guess: DOLVASK's basis from fort.3, the correspondence of the two
// bases, the guess orbitals and GAUMOS's MO file.
#include "modules/dolvask/fchk_guess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "modules/dolvask/dolvask.h"
#include "modules/dolvask/state.h"
#include "modules/frame/finite.h"
#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::dolvask {

namespace {

void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

struct Powers {
  int e[3];
};

// Powers of x, y, z of DOLVASK's type codes 1 to 20.
constexpr Powers TYPE_POWERS[20] = {
    {{0, 0, 0}},                                                                 // s
    {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}},                                       // x y z
    {{2, 0, 0}}, {{0, 2, 0}}, {{0, 0, 2}}, {{1, 1, 0}}, {{1, 0, 1}}, {{0, 1, 1}},  // xx yy zz xy xz yz
    {{3, 0, 0}}, {{0, 3, 0}}, {{0, 0, 3}},                                       // xxx yyy zzz
    {{2, 1, 0}}, {{2, 0, 1}}, {{1, 2, 0}}, {{0, 2, 1}}, {{1, 0, 2}}, {{0, 1, 2}},  // xxy xxz xyy yyz xzz yzz
    {{1, 1, 1}}};                                                                // xyz

// Powers of the fchk Cartesian positions 1 to 20: s; x y z; xx yy zz xy xz
// yz; xxx yyy zzz xyy xxy xxz xzz yzz yyz xyz.
constexpr Powers FCHK_POWERS[20] = {
    {{0, 0, 0}},
    {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}},
    {{2, 0, 0}}, {{0, 2, 0}}, {{0, 0, 2}}, {{1, 1, 0}}, {{1, 0, 1}}, {{0, 1, 1}},
    {{3, 0, 0}}, {{0, 3, 0}}, {{0, 0, 3}},
    {{1, 2, 0}}, {{2, 1, 0}}, {{2, 0, 1}}, {{1, 0, 2}}, {{0, 1, 2}}, {{0, 2, 1}},
    {{1, 1, 1}}};

int type_code(const Powers& p) {
  for (int t = 0; t < 20; ++t)
    if (TYPE_POWERS[t].e[0] == p.e[0] && TYPE_POWERS[t].e[1] == p.e[1] && TYPE_POWERS[t].e[2] == p.e[2])
      return t + 1;
  return 0;
}

// The fchk positions (from 1) that a shell of this type yields.
struct Positions {
  int first, count;
};
Positions shell_positions(int type) {
  switch (type) {
    case 0: return {1, 1};
    case 1: return {2, 3};
    case -1: return {1, 4};
    case 2: return {5, 6};
    case 3: return {11, 10};
    default: return {1, 0};
  }
}

// Norm of the fchk function of each type relative to DOLVASK's, whose mixed
// components carry the normalisation of the x^l component of their shell.
double type_weight(int t) {
  if (t >= 8 && t <= 10) return 1.7320508075688774;   // sqrt(3)
  if (t >= 14 && t <= 19) return 2.23606797749979;    // sqrt(5)
  if (t == 20) return 3.8729833462074166;             // sqrt(15)
  return 1.0;
}

int64_t fchk_primitive_rows(const FCHK_DATA& d) {
  int64_t npg = 0;
  for (int s = 0; s < d.NSHELL; ++s)
    npg += int64_t(d.SHNPRIM[std::size_t(s)]) * shell_functions(d.SHTYPE[std::size_t(s)]);
  return npg;
}

int64_t fchk_functions(const FCHK_DATA& d) {
  int64_t n = 0;
  for (int s = 0; s < d.NSHELL; ++s) n += shell_functions(d.SHTYPE[std::size_t(s)]);
  return n;
}

// The shells must give as many functions as the file and DOLVASK count.
void check_functions(const FCHK_DATA& d, int nbasis) {
  const int64_t nf = fchk_functions(d);
  if (nf == d.NBF && nf == nbasis) return;
  put(rt::ff("(A,I6)", "NUMERO CONTRATTE GAUSSIAN ", d.NBF));
  put(rt::ff("(A,I6)", "NUMERO CONTRATTE GUSCI    ", nf));
  put(rt::ff("(A,I6)", "NUMERO CONTRATTE KARVO    ", nbasis));
  rt::lprint("IL GUESS INIZIALE NON PUO' ESSERE DETERMINATO");
  frame::ARRESTO();
}

}  // namespace

SUITE_BASIS RDBASE(rt::UnitFile& f3, int nprim, int nbasis) {
  SUITE_BASIS b;
  b.NPRIM = nprim;
  b.NBASIS = nbasis;
  f3.rewind();
  int natom = 0;
  {
    rt::RecordReader r = f3.read();
    r.chars(4);
    r.i4();
    natom = r.i4();
  }
  if (natom < 0 || nprim < 0 || nbasis < 0) {
    rt::lprint("RDBASE: NATOM, NPRIM, NBASIS", natom, nprim, nbasis);
    frame::ARRESTO();
  }
  f3.skip(natom);
  b.P.resize(std::size_t(nprim));
  for (auto& p : b.P) {
    rt::RecordReader r = f3.read();
    for (int c = 0; c < 5; ++c) p[std::size_t(c)] = r.r8();
    p[4] = r.r8();  // the coefficient before normalisation
  }
  b.TYPE.resize(std::size_t(nbasis));
  b.FIRST.resize(std::size_t(nbasis));
  b.LAST.resize(std::size_t(nbasis));
  for (int i = 0; i < nbasis; ++i) {
    rt::RecordReader r = f3.read();
    r.i4();
    const int type = r.i4(), first = r.i4(), last = r.i4();
    r.i4();
    if (last >= first && (first < 1 || last > nprim)) {
      rt::lprint("RDBASE: PRIMITIVE FUORI LIMITE", i + 1, first, last, nprim);
      frame::ARRESTO();
    }
    b.TYPE[std::size_t(i)] = type;
    b.FIRST[std::size_t(i)] = first - 1;
    b.LAST[std::size_t(i)] = last - 1;
  }
  return b;
}

std::array<int, 3> AXES_SIGNS(const std::string& axes) {
  std::string a = axes;
  a.resize(6, ' ');
  std::array<int, 3> s{};
  int n = 0;
  const std::size_t last = a.find_last_not_of(' ');
  if (last != std::string::npos)
    for (std::size_t i = 0; i <= last && n < 3; ++i) {
      const char c = a[i];
      if (c != 'X' && c != 'Y' && c != 'Z') continue;
      int idx = c - 'X' + 1;
      if (i > 0 && a[i - 1] == '-') idx = -idx;
      s[std::size_t(n++)] = idx;
    }
  bool seen[4] = {false, false, false, false};
  for (int i = 0; i < n; ++i) seen[std::abs(s[std::size_t(i)])] = true;
  if (n < 3 || !seen[1] || !seen[2] || !seen[3]) {
    rt::lprint("PERMUTAZIONE " + a + " NON PERMESSA");
    frame::ARRESTO();
  }
  return s;
}

std::array<int, 20> ORDTAB(const std::array<int, 3>& s) {
  std::array<int, 20> t{};
  for (int g = 0; g < 20; ++g) {
    // DOLVASK's axis i is the fchk axis |s(i)|.
    Powers p{};
    for (int i = 0; i < 3; ++i) p.e[i] = FCHK_POWERS[g].e[std::abs(s[std::size_t(i)]) - 1];
    t[std::size_t(g)] = type_code(p);
  }
  return t;
}

void FCHK_COUNTS(const FCHK_DATA& d, int nprim, int nbasis) {
  const int64_t npg = fchk_primitive_rows(d);
  if (npg != nprim || d.NBF != nbasis) {
    put(rt::ff("(A,I6)", "NUMERO PRIMITIVE GAUSSIAN ", npg));
    put(rt::ff("(A,I6)", "NUMERO PRIMITIVE KARVO    ", nprim));
    put(rt::ff("(A,I6)", "NUMERO CONTRATTE GAUSSIAN ", d.NBF));
    put(rt::ff("(A,I6)", "NUMERO CONTRATTE KARVO    ", nbasis));
    rt::lprint("IL GUESS INIZIALE NON PUO' ESSERE DETERMINATO");
    frame::ARRESTO();
  }
  check_functions(d, nbasis);
}

FCHK_MAP MATCH_BASIS(const FCHK_DATA& d, const SUITE_BASIS& b, const std::string& axes, FCHKMEM_MARKS& marks) {
  check_functions(d, b.NBASIS);
  const int nbf = d.NBF;
  const int64_t npg = fchk_primitive_rows(d);
  for (int k = 0; k < 4; ++k) FCHKMEM(nbf, marks.INT_TOP, marks.INT_LIMIT);
  FCHKMEM(5 * npg, marks.REAL_TOP, marks.REAL_LIMIT);

  const std::array<int, 3> s = AXES_SIGNS(axes);
  const std::array<int, 20> ordtab = ORDTAB(s);

  // Every Cartesian function with its own copy of its shell's primitives,
  // centres in DOLVASK's axes.
  std::vector<std::array<double, 5>> pg;
  pg.reserve(std::size_t(npg));
  std::vector<int32_t> nfirst, nlast;
  FCHK_MAP m;
  nfirst.reserve(std::size_t(nbf));
  nlast.reserve(std::size_t(nbf));
  m.NTYPE.reserve(std::size_t(nbf));
  m.NCNTR.reserve(std::size_t(nbf));
  std::size_t o = 0;
  for (int sh = 0; sh < d.NSHELL; ++sh) {
    const int type = d.SHTYPE[std::size_t(sh)], n = d.SHNPRIM[std::size_t(sh)];
    const Positions pos = shell_positions(type);
    const double* centre = &d.SHXYZ[3 * std::size_t(sh)];
    for (int g = pos.first; g < pos.first + pos.count; ++g) {
      nfirst.push_back(int32_t(pg.size()));
      nlast.push_back(int32_t(pg.size()) + n - 1);
      m.NTYPE.push_back(ordtab[std::size_t(g - 1)]);
      m.NCNTR.push_back(d.SHATOM[std::size_t(sh)]);
      const bool sp_p = type == -1 && g >= 2;
      for (int k = 0; k < n; ++k) {
        std::array<double, 5> row{};
        for (int i = 0; i < 3; ++i) {
          const int a = s[std::size_t(i)];
          row[std::size_t(i)] = (a < 0 ? -1.0 : 1.0) * centre[std::abs(a) - 1];
        }
        row[3] = d.EXPO[o + std::size_t(k)];
        row[4] = sp_p ? d.COEFSP[o + std::size_t(k)] : d.COEF[o + std::size_t(k)];
        pg.push_back(row);
      }
    }
    o += std::size_t(n);
  }

  // Each fchk function takes the first DOLVASK function of its type whose
  // primitives agree one by one.
  m.B.assign(std::size_t(nbf), -1);
  for (int f = 0; f < nbf; ++f) {
    const int nf = nlast[std::size_t(f)] - nfirst[std::size_t(f)];
    for (int bb = 0; bb < b.NBASIS && m.B[std::size_t(f)] < 0; ++bb) {
      if (b.TYPE[std::size_t(bb)] != m.NTYPE[std::size_t(f)]) continue;
      if (b.LAST[std::size_t(bb)] - b.FIRST[std::size_t(bb)] != nf) continue;
      bool same = true;
      for (int k = 0; k <= nf && same; ++k) {
        const auto& q = pg[std::size_t(nfirst[std::size_t(f)] + k)];
        const auto& p = b.P[std::size_t(b.FIRST[std::size_t(bb)] + k)];
        for (int c = 0; c < 3; ++c) same = same && std::abs(q[std::size_t(c)] - p[std::size_t(c)]) <= 0.001;
        same = same && std::abs(q[3] - p[3]) <= 1e-6 && std::abs(q[4] - p[4]) <= 1e-6;
      }
      if (same) m.B[std::size_t(f)] = bb;
    }
    if (m.B[std::size_t(f)] < 0) {
      rt::lprint("CORRISPONDENZA NON TROVATA PER CONTRATTA GAUSSIAN", f + 1);
      for (int k = nfirst[std::size_t(f)]; k <= nlast[std::size_t(f)]; ++k) {
        const auto& q = pg[std::size_t(k)];
        put(rt::ff("(3X,5E15.8)", q[0], q[1], q[2], q[3], q[4]));
      }
      frame::ARRESTO();
    }
  }

  // One to one: no DOLVASK function may be taken twice.
  std::vector<int32_t> taken(std::size_t(b.NBASIS), -1);
  bool twice = false;
  int64_t sum = 0;
  for (int f = 0; f < nbf; ++f) {
    const int bb = m.B[std::size_t(f)];
    sum += bb + 1;
    if (taken[std::size_t(bb)] >= 0) twice = true;
    taken[std::size_t(bb)] = f;
  }
  if (twice) {
    rt::lprint("IMPOSSIBILE DETERMINARE GUESS INIZIALE", sum, int64_t(nbf) * (nbf + 1) / 2);
    for (int f = 0; f < nbf; ++f)
      for (int g = f + 1; g < nbf; ++g) {
        const int bb = m.B[std::size_t(f)];
        if (m.B[std::size_t(g)] != bb) continue;
        rt::lprint(f + 1, m.NTYPE[std::size_t(f)], m.NCNTR[std::size_t(f)], "-->", bb + 1, b.TYPE[std::size_t(bb)]);
        rt::lprint(g + 1, m.NTYPE[std::size_t(g)], m.NCNTR[std::size_t(g)], "-->", bb + 1, b.TYPE[std::size_t(bb)]);
      }
    frame::ARRESTO();
  }

  // Sign of each function under the reversed axes, times its weight.
  m.SIGN.resize(std::size_t(nbf));
  m.FACTOR.resize(std::size_t(nbf));
  for (int f = 0; f < nbf; ++f) {
    const int t = m.NTYPE[std::size_t(f)];
    int sigma = 1;
    for (int i = 0; i < 3; ++i)
      if (s[std::size_t(i)] < 0 && TYPE_POWERS[t - 1].e[i] % 2 != 0) sigma = -sigma;
    m.SIGN[std::size_t(f)] = int8_t(sigma);
    m.FACTOR[std::size_t(f)] = sigma * type_weight(t);
  }
  return m;
}

void GUESS_COEF(const FCHK_DATA& d, const FCHK_MAP& map, int nmo, double* C, int N) {
  const std::size_t n = std::size_t(N), nbf = std::size_t(d.NBF);
  for (std::size_t i = 0; i < n * n; ++i) C[i] = 0.0;
  for (std::size_t k = 0; k < std::size_t(nmo); ++k)
    for (std::size_t f = 0; f < nbf; ++f)
      C[std::size_t(map.B[f]) + n * k] = map.FACTOR[f] * d.CG[f + nbf * k];
}

void MAPFCHK(const FCHK_DATA& d, const SUITE_BASIS& b, const std::string& axes, int nmo, double* C,
             FCHKMEM_MARKS& marks) {
  const FCHK_MAP map = MATCH_BASIS(d, b, axes, marks);
  GUESS_COEF(d, map, nmo, C, b.NBASIS);
}

void WRMOGA(rt::UnitFile& u, const double* E, const double* C, int NBF, int nmo, int NELEC, const double* S,
            int lds) {
  const std::size_t n = std::size_t(NBF);
  // The labels and the density follow from the count: one that no basis of
  // NBF functions can hold is no closed shell of these orbitals.
  if (NELEC < 0 || int64_t(NELEC) > 2 * int64_t(NBF))
    frame::ARRESTO("Number of electrons" + rt::fmt_i(NELEC, 12) + " FUORI DA 0 A" + rt::fmt_i(2 * int64_t(NBF), 12));
  const int h = NELEC / 2;
  const int nocc = h < nmo ? h : nmo;
  // A checkpoint's NaN would reach fort.11 as it stands: what the records
  // are made of is checked before the first one, the rows again as they
  // are formed (an overflow).
  auto element = [](const char* what, std::size_t i, std::size_t j) {
    return std::string(what) + ", ELEMENTO" + rt::fmt_i(int64_t(i) + 1, 5) + rt::fmt_i(int64_t(j) + 1, 5);
  };
  for (int i = 0; i < nmo; ++i) {
    frame::FINITE(E[i], [&] { return "ENERGIA DELL'ORBITALE" + rt::fmt_i(i + 1, 5); });
    frame::FINITE_ALL(std::span<const double>(C + n * std::size_t(i), n), [&](std::size_t k) {
      return "COEFFICIENTE" + rt::fmt_i(int64_t(k) + 1, 5) + " DELL'ORBITALE" + rt::fmt_i(i + 1, 5);
    });
  }
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i <= j; ++i)
      frame::FINITE(S[i + std::size_t(lds) * j], [&] { return element("MATRICE DI SOVRAPPOSIZIONE", i, j); });
  u.rewind();
  rt::RecordWriter w;
  for (int i = 0; i < nmo; ++i) {
    w.clear();
    w.r8(E[i]).chars(i < h ? "OCCUPATO" : "VIRTUALE", 8).r8(std::span<const double>(C + n * std::size_t(i), n));
    u.write(w);
  }

  // Half the density of the occupied orbitals.
  std::vector<double> row(n);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i <= j; ++i) {
      double v = 0.0;
      for (std::size_t k = 0; k < std::size_t(nocc); ++k) v += C[j + n * k] * C[i + n * k];
      row[i] = frame::FINITE(v, [&] { return element("MATRICE DENSITA'", j, i); });
    }
    w.clear();
    w.r8(std::span<const double>(row.data(), j + 1));
    u.write(w);
  }

  // F = (S C) e (S C)^T: the Fock matrix whose eigenvectors are the orbitals.
  std::vector<double> sc(n * std::size_t(nmo), 0.0);
  const std::size_t ld = std::size_t(lds);
  for (std::size_t k = 0; k < std::size_t(nmo); ++k)
    for (std::size_t i = 0; i < n; ++i) {
      double v = 0.0;
      for (std::size_t l = 0; l < n; ++l) v += (i <= l ? S[i + ld * l] : S[l + ld * i]) * C[l + n * k];
      sc[i + n * k] = v;
    }
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i <= j; ++i) {
      double v = 0.0;
      for (std::size_t k = 0; k < std::size_t(nmo); ++k) v += sc[i + n * k] * E[k] * sc[j + n * k];
      row[i] = frame::FINITE(v, [&] { return element("MATRICE DI FOCK", j, i); });
    }
    w.clear();
    w.r8(std::span<const double>(row.data(), j + 1));
    u.write(w);
  }
}

void RDFCHK(const FCHK_GUESS& g, double* C) {
  FCHKMEM_MARKS marks = g.MARKS;
  FCHKMEM(5 * int64_t(g.NPRIM), marks.REAL_TOP, marks.REAL_LIMIT);
  for (int k = 0; k < 3; ++k) FCHKMEM(g.NBASIS, marks.INT_TOP, marks.INT_LIMIT);
  const SUITE_BASIS b = RDBASE(*g.MOL, g.NPRIM, g.NBASIS);
  const FCHK_DATA d = READ_FCHK(g.FCHKNAME, g.NMO, g.NBASIS, marks);
  FCHK_COUNTS(d, g.NPRIM, g.NBASIS);
  MAPFCHK(d, b, g.AXES, g.NMO, C, marks);
  if (g.GAUMOS) WRMOGA(g.MO(), d.EORB.data(), C, d.NBF, g.NMO, d.NELEC, g.S, g.LDS);
}

// A checkpoint keeps some nine digits: its occupied orbitals are that far
// from orthonormal in our overlap, and the density they give is not
// idempotent, with an energy that may lie below the converged one, so the
// first step of the SCF would look like a rise.  Gram-Schmidt in the overlap
// metric keeps their space and makes the density a projector again.
static void orthonormalise_occupied(const SQ& C, const std::vector<double>& S, int nocc) {
  const int n = C.n;
  std::vector<double> SC(std::size_t(n) * std::size_t(std::max(nocc, 0)));
  for (int k = 0; k < nocc; ++k) {
    double* v = C.col(k);
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < k; ++j) {
        const double* sc = &SC[std::size_t(n) * std::size_t(j)];
        double o = 0.0;
        for (int i = 0; i < n; ++i) o += sc[i] * v[i];
        const double* cj = C.col(j);
        for (int i = 0; i < n; ++i) v[i] -= o * cj[i];
      }
    double* sv = &SC[std::size_t(n) * std::size_t(k)];
    double nn = 0.0;
    for (int i = 0; i < n; ++i) {
      double t = 0.0;
      for (int m = 0; m < n; ++m) t += S[std::size_t(i) + std::size_t(n) * std::size_t(m)] * v[m];
      sv[i] = t;
      nn += v[i] * t;
    }
    if (!(nn > 0.0)) continue;  // a null orbital: left as read, the SCF will show it
    const double f = 1.0 / std::sqrt(nn);
    for (int i = 0; i < n; ++i) {
      v[i] *= f;
      sv[i] *= f;
    }
  }
}

// The occupied space of the checkpoint is of the group's symmetry only to
// its digits (a program that runs an abelian subgroup, and nine digits),
// while the skeleton Fock build takes the density for totally symmetric: the
// first energy would then be off by as much.  The projector on the occupied
// space, -S D S, is averaged over the operations and diagonalised by blocks
// as the SCF diagonalises its Fock matrix; its occupied vectors (eigenvalue
// -1, the rest 0) span the symmetric part of the space to second order.
static void symmetric_density(const SQ& C, const std::vector<double>& S, int nocc) {
  const int n = C.n;
  const std::size_t nn = std::size_t(n);
  std::vector<double> SC(nn * std::size_t(std::max(nocc, 0)));
  for (int k = 0; k < nocc; ++k)
    for (std::size_t i = 0; i < nn; ++i) {
      double t = 0.0;
      for (std::size_t m = 0; m < nn; ++m) t += S[i + nn * m] * C(int(m), k);
      SC[i + nn * std::size_t(k)] = t;
    }
  std::vector<double> P(nn * nn, 0.0);
  for (std::size_t j = 0; j < nn; ++j)
    for (std::size_t i = 0; i <= j; ++i) {
      double t = 0.0;
      for (std::size_t k = 0; k < std::size_t(std::max(nocc, 0)); ++k) t += SC[i + nn * k] * SC[j + nn * k];
      P[i + nn * j] = -t;
    }
  const DFA df = df_array();
  const SYMTAB sym = symtab();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) df.FOCK(i, j) = 0.0;
  GSYMM(df, SQ{P.data(), n}, sym);
  const double w = 1.0 / double(sym.NOPS);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) df.FOCK(i, j) *= w;
  DIAGBLK();
  const int nmo = ST.CNT.NMO;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double d = 0.0;
      for (int k = 0; k < nmo; ++k)
        if (ST.R.OCC[k] != 0.0) d += ST.R.OCC[k] * C(i, k) * C(j, k);
      df.DENS(i, j) = d;
    }
}

void GUESFK(const std::function<rt::UnitFile&()>& open_mo) {
  const COUNTS& c = ST.CNT;
  const int n = c.NBASIS;
  FCHK_GUESS g;
  g.FCHKNAME = ST.SET.FCHKNAME;
  g.AXES = ST.SET.AXES;
  g.NPRIM = c.NPRIM;
  g.NBASIS = n;
  g.NMO = c.NMO;
  g.GAUMOS = ST.SET.GAUMOS != 0;
  g.MOL = ST.F3;
  g.MO = open_mo;
  g.MARKS = FCHKMEM_MARKS{ST.L.NEEDR, frame::MEM.MAXREA, ST.L.NEEDI, frame::MEM.MAXINT};

  // The overlap block in FOCK has become that of the symmetry-adapted
  // functions: GAUMOS and the orthonormalisation below need the basis's own.
  std::vector<double> S(std::size_t(n) * std::size_t(n), 0.0);
  ST.INTS.rewind();
  ST.INTS.read_block(*ST.ONE, [&](int i, int j, double v) {
    const int a = std::min(i, j) - 1, b = std::max(i, j) - 1;
    S[std::size_t(a) + std::size_t(n) * std::size_t(b)] += v;
  });
  for (int b = 0; b < n; ++b)
    for (int a = 0; a < b; ++a) S[std::size_t(b) + std::size_t(n) * std::size_t(a)] = S[std::size_t(a) + std::size_t(n) * std::size_t(b)];
  if (g.GAUMOS) {
    g.S = S.data();
    g.LDS = n;
  }

  const SQ C = coef();
  RDFCHK(g, C.a);
  if (n <= 0) return;
  // The occupied columns are all the SCF takes from the file; a value there
  // that is no number would only surface as a failed diagonalisation.
  for (int k = 0; k < std::min(c.NOCC, c.NMO) && !g.GAUMOS; ++k)
    frame::FINITE_ALL(std::span<const double>(C.col(k), std::size_t(n)), [&](std::size_t f) {
      return "COEFFICIENTE" + rt::fmt_i(int64_t(f) + 1, 5) + " DELL'ORBITALE" + rt::fmt_i(k + 1, 5);
    });
  orthonormalise_occupied(C, S, std::min(c.NOCC, c.NMO));
  if (!g.GAUMOS) {
    symmetric_density(C, S, std::min(c.NOCC, c.NMO));
    return;
  }
  const DFA df = df_array();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double d = 0.0;
      for (int k = 0; k < c.NOCC; ++k) d += C(i, k) * C(j, k);
      df.DENS(i, j) = d;
    }
}

}  // namespace karvo::dolvask
