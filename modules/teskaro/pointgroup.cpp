/*
 * Sets up a molecular point group from its name: counts, irrep labels and dimensions, axis
 * equivalence, and for each generator its 3x3 matrix and its block in each irrep. LEGGI decodes
 * the name, picks a GS routine or a fixed set-up through a function pointer, and lets it fill the
 * POINT_GROUP. NOPS and the irreps must be set before any generator is stored, because both decide
 * where its numbers go. Larger groups start from a subgroup: double_group moves what is there,
 * then one more generator is added. Unusable input prints a message and calls ARRESTO, while
 * broken preconditions throw.
 */
#include "modules/teskaro/pointgroup.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/linea.h"
#include "programs/weskar/fixedreps.h"
#include "runtime/format.h"

namespace karvo::teskaro {

using frame::ARRESTO;

// An IRMAT column holds the irreps' blocks one after the other, d * d numbers each, and this is
// what lies ahead of block k. For A1, A2, E the dimensions are 1, 1, 2, so E starts after 2
// numbers.
int POINT_GROUP::IROFF(int k) const {
  int off = 0;
  for (int m = 1; m < k; ++m) off += IRDIM[m] * IRDIM[m];
  return off;
}

// Blocks are stored column by column, with p, q and k counted from 1. In the A1, A2, E example,
// element (1, 2) of E is row 2 + 1 * 2 + 1 = 5.
double POINT_GROUP::rep(int k, int p, int q, int g) const {
  const int d = IRDIM[k];
  return IRMAT(IROFF(k) + (q - 1) * d + p, g);
}

double POINT_GROUP::character(int k, int g) const {
  const int d = IRDIM[k], off = IROFF(k);
  double s = 0.0;
  for (int i = 1; i <= d; ++i) s += IRMAT(off + (i - 1) * d + i, g);
  return s;
}

namespace {

constexpr double PI = 3.141592653589793;

// A matrix given by rows, as the tables write it.
using Rows = std::initializer_list<double>;

[[noreturn]] void refuse(std::string_view routine, std::string_view reason) {
  rt::lprint(std::string("SUBROUTINE ") + std::string(routine) + " **** " + std::string(reason));
  ARRESTO();
}

[[noreturn]] void refuse_size(std::string_view routine, std::string_view reason, int64_t count) {
  rt::lprint(std::string("SUBROUTINE ") + std::string(routine) + " **** " + std::string(reason),
             count);
  rt::lprint("AGGIORNARE E RICOMPILARE");
  ARRESTO();
}

// Limits of a routine that sets up its group by itself.
void base_limits(std::string_view routine, int64_t nri, int64_t nrit) {
  // Callers pass 64-bit counts and call this before set_irreps, so an oversized index stops here
  // before any label or dimension is written.
  if (nri > MAXNRI) refuse_size(routine, "TROPPE RAPP. IRR.", nri);
  if (nrit > MAXRIT) refuse_size(routine, "SUPERATO MAXRIT", nrit);
}

// LEGGI already stops on an index below 1, so this exception concerns direct callers of the GS
// routines.
void need_index(int n, std::string_view routine) {
  if (n < 1) throw std::invalid_argument(std::string(routine) + ": group index below 1");
}

// The operation matrices live in the real work area, which the stage
// "LISTA1" accounts for; a slot past the area stops as that stage would.
void room_for_slot(POINT_GROUP& pg, int slot) {
  const int64_t need = int64_t(pg.OPBASE) + 9 * int64_t(slot);
  if (need <= int64_t(pg.work.size())) return;
  frame::MEMCHK("LISTA1", need, frame::MEM.NEEDI);
  // Reached only if MEMCHK returns although the work span is too short; throwing keeps write_slot
  // from writing past its end.
  throw std::logic_error("point group: the work area is shorter than MAXREA");
}

void write_slot(POINT_GROUP& pg, int slot, const double* colmajor) {
  room_for_slot(pg, slot);
  double* s = pg.opmat(slot);
  for (int e = 0; e < 9; ++e) s[e] = colmajor[e];
}

void generator_line(int j, std::string_view name) {
  if (j == 1) std::fputs("\n", stdout);
  rt::lprint("GENERATORE NO." + std::to_string(j) + ": " + std::string(name));
}

// Generator j of the final group: slot and IRMAT column NOPS + 1 + j.
void put_generator(POINT_GROUP& pg, int j, Rows rows, std::string_view name) {
  double m[9];
  int e = 0;
  for (double v : rows) {
    // Row order in, column order out: entry e = 1, row 1 and column 2, lands in m[3].
    m[(e % 3) * 3 + e / 3] = v;
    ++e;
  }
  // Slots 1 to NOPS + 1 stay free ahead of the generators. A group of 6 operations has its
  // generators in slots 8 and 9, so NOPS must already be final here or double_group must move them
  // later.
  write_slot(pg, pg.NOPS + 1 + j, m);
  generator_line(j, name);
}

// Irrep k's block of generator j, given by rows.
void put_block(POINT_GROUP& pg, int j, int k, const std::vector<double>& rows) {
  const int d = pg.IRDIM[k], off = pg.IROFF(k), col = pg.NOPS + 1 + j;
  // Guards both directions of IRMAT, the column and the end of the block. IROFF reads the
  // dimensions of the irreps before k, so set_irreps must have run.
  if (col > IRMAT_COLS || off + d * d > MAXRIT) throw std::logic_error("IRMAT overflow");
  for (int p = 1; p <= d; ++p)
    for (int q = 1; q <= d; ++q) pg.IRMAT(off + (q - 1) * d + p, col) = rows[(p - 1) * d + (q - 1)];
}

std::vector<double> scalar(int d, double c) {
  std::vector<double> m(std::size_t(d * d), 0.0);
  for (int i = 0; i < d; ++i) m[i * d + i] = c;
  return m;
}

std::vector<double> rot(double a) { return {std::cos(a), -std::sin(a), std::sin(a), std::cos(a)}; }

const std::vector<double> DIAG_1_M1{1.0, 0.0, 0.0, -1.0};

// The first letter alone fixes the dimension, so a G suffix as in AG does not make the irrep
// fourfold. Padding to four characters lets later code read positions 1 and 3 of any label without
// a length test.
void set_irreps(POINT_GROUP& pg, const std::vector<std::string>& labels) {
  pg.NRI = int(labels.size());
  pg.NRIT = 0;
  for (int k = 1; k <= pg.NRI; ++k) {
    std::string lab = labels[k - 1];
    lab.resize(4, ' ');
    pg.IRLAB[k] = lab;
    int d = 1;
    switch (lab[0]) {
      case 'E': d = 2; break;
      case 'T': d = 3; break;
      case 'G': d = 4; break;
      case 'H': d = 5; break;
      default: break;
    }
    pg.IRDIM[k] = d;
    pg.NRIT += d * d;
  }
}

// E, or E1, E2, ... numbered through INCNUM.
void append_e_labels(std::vector<std::string>& labels, int count) {
  if (count == 1) {
    labels.push_back("E   ");
    return;
  }
  // INCNUM counts up before the label is made, so starting from 0 gives E1 first. A count of zero
  // adds no label.
  std::string s = "0  ";
  int l = 0;
  for (int k = 1; k <= count; ++k) {
    INCNUM(s, l);
    labels.push_back("E" + s);
  }
}

// Axes that the group mixes get the same number: 1, 2, 3 when none are mixed, 1, 1, 3 when x and y
// are, and 1, 1, 1 for the cubic and icosahedral groups. Element 0 is a filler, so that x, y and z
// count from 1.
void set_ixyz(POINT_GROUP& pg, int a, int b, int c) { pg.IXYZ = {0, a, b, c}; }

std::string indexed_name(char letter, int n) { return letter + std::to_string(n) + "Z"; }

// The axial generator: Rz(t) (improper: Sz(t)) with A 1, B -1, Ek rot(k t);
// `first_e` is the number of the first two-dimensional irrep.
void axial_generator(POINT_GROUP& pg, int j, double t, bool improper, std::string_view name,
                     int first_e) {
  const double c = std::cos(t), s = std::sin(t);
  put_generator(pg, j, {c, -s, 0.0, s, c, 0.0, 0.0, 0.0, improper ? -1.0 : 1.0}, name);
  for (int k = 1; k <= pg.NRI; ++k) {
    if (k >= first_e) {
      // The first two-dimensional irrep turns by t, the next by 2t and so on. With first_e = 5,
      // irrep 6 gets rot(2t).
      put_block(pg, j, k, rot(double(k - first_e + 1) * t));
    } else {
      // A B irrep changes sign at each step, which closes only after an even number of steps;
      // callers therefore give B labels only when the generator's order is even.
      const char b = pg.IRLAB[k][0];
      put_block(pg, j, k, {b == 'B' ? -1.0 : 1.0});
    }
  }
}

// The second generator of Cnv and Dn and the plane xz of Dnd (n even):
// A1 1, A2 -1, B1 1, B2 -1, Ek diag(1, -1).
void vertical_blocks(POINT_GROUP& pg, int j) {
  for (int k = 1; k <= pg.NRI; ++k) {
    // The dimension is tested before the label, since E2 also has a 2 in second place and must not
    // be taken for a one-dimensional irrep.
    if (pg.IRDIM[k] == 2) {
      put_block(pg, j, k, DIAG_1_M1);
    } else {
      put_block(pg, j, k, {pg.IRLAB[k][1] == '2' ? -1.0 : 1.0});
    }
  }
}

// Doubles the group by an operation that commutes with all of it: counts
// doubled (limits tested unless the group is fixed), suffixes, the
// generators moved to their slots and columns of the doubled group with the
// same matrices in both halves of the irreps.
void double_group(POINT_GROUP& pg, std::string_view routine, char s1, char s2, bool limits) {
  const int old = pg.NOPS;
  pg.NOPS *= 2;
  pg.NRI *= 2;
  pg.NRIT *= 2;
  if (limits) {
    // The limits are tested on the doubled counts before add_suffixes writes the labels and
    // dimensions of the second half.
    if (pg.NRI > MAXNRI) refuse_size(routine, "SUPERATO MAXNRI", pg.NRI);
    if (pg.NRIT > MAXRIT) refuse_size(routine, "SUPERATO MAXRIT", pg.NRIT);
  }
  // NRI must already be doubled here, because add_suffixes halves it to find the irreps that
  // exist.
  add_suffixes(pg, routine, s1, s2);
  const int half = pg.NRIT / 2;
  // Slots and columns depend on NOPS, so doubling moves the generators: from 6 to 12 operations,
  // generator 1 goes from slot 8 to slot 14. Going down from the last one keeps a copy from
  // landing on a generator still to be read.
  for (int j = pg.NGEN; j >= 1; --j) {
    double m[9];
    const double* from = pg.opmat(old + 1 + j);
    for (int e = 0; e < 9; ++e) m[e] = from[e];
    write_slot(pg, pg.NOPS + 1 + j, m);
    std::vector<double> col(pg.irmat_column(old + 1 + j), pg.irmat_column(old + 1 + j) + half);
    double* to = pg.irmat_column(pg.NOPS + 1 + j);
    // The second half of the irreps has the same dimensions, so its blocks start exactly half a
    // column further down.
    for (int r = 0; r < half; ++r) to[r] = to[half + r] = col[std::size_t(r)];
  }
}

// The generator that a doubling adds: `first_half(k)` gives irrep k's block
// by rows for k = 1..NRI/2; the second half is its negative.
template <class F>
void add_doubling_generator(POINT_GROUP& pg, Rows rows, std::string_view name, F first_half) {
  // Runs after double_group, so the new generator takes the place behind the ones just moved, and
  // NRI / 2 separates the two halves.
  const int j = ++pg.NGEN;
  put_generator(pg, j, rows, name);
  const int h = pg.NRI / 2;
  for (int k = 1; k <= h; ++k) {
    std::vector<double> b = first_half(k);
    put_block(pg, j, k, b);
    for (double& v : b) v = -v;
    put_block(pg, j, k + h, b);
  }
}

constexpr Rows INVERSION{-1, 0, 0, 0, -1, 0, 0, 0, -1};
constexpr Rows PLANE_XY{1, 0, 0, 0, 1, 0, 0, 0, -1};
constexpr Rows PLANE_XZ{1, 0, 0, 0, -1, 0, 0, 0, 1};
constexpr Rows PLANE_YZ{-1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr Rows C2X{1, 0, 0, 0, -1, 0, 0, 0, -1};

void add_inversion(POINT_GROUP& pg) {
  // Inversion commutes with the whole group, so it is plus the unit matrix in the G irreps and, by
  // the negation in add_doubling_generator, minus it in the U irreps.
  add_doubling_generator(pg, INVERSION, "INVERSIONE", [&](int k) { return scalar(pg.IRDIM[k], 1.0); });
}

void setup_ci(POINT_GROUP& pg) {
  pg.NGEN = 1;
  pg.NOPS = 2;
  set_irreps(pg, {"AG", "AU"});
  set_ixyz(pg, 1, 2, 3);
  put_generator(pg, 1, INVERSION, "INVERSIONE");
  put_block(pg, 1, 1, {1.0});
  put_block(pg, 1, 2, {-1.0});
}

void setup_cs(POINT_GROUP& pg) {
  pg.NGEN = 1;
  pg.NOPS = 2;
  set_irreps(pg, {"A'", "A\""});
  set_ixyz(pg, 1, 2, 3);
  put_generator(pg, 1, PLANE_XY, "SIGMA-XY");
  put_block(pg, 1, 1, {1.0});
  put_block(pg, 1, 2, {-1.0});
}

// Generator j of a cubic or icosahedral group with its irrep blocks, from
// the table that WESKAR's point-group module reads too.
void put_fixed(POINT_GROUP& pg, const weskar::FixedGroup& f, int j, std::string_view name) {
  double m[9];
  for (int e = 0; e < 9; ++e) m[(e % 3) * 3 + e / 3] = f.cart[j - 1][e];
  write_slot(pg, pg.NOPS + 1 + j, m);
  generator_line(j, name);
  for (int k = 1; k <= f.nirr; ++k) {
    const double* b = f.block(j - 1, k - 1);
    const int d = f.dims[k - 1];
    // put_block reads these numbers with the dimension set_irreps took from the label, so the
    // table's dims must agree with its label letters.
    put_block(pg, j, k, std::vector<double>(b, b + d * d));
  }
}

void setup_fixed(POINT_GROUP& pg, weskar::FixedGroupKind kind, int nops, std::string_view second) {
  const weskar::FixedGroup& f = weskar::fixed_group(kind);
  pg.NGEN = 2;
  pg.NOPS = nops;
  set_irreps(pg, std::vector<std::string>(f.labels.begin(), f.labels.begin() + f.nirr));
  set_ixyz(pg, 1, 1, 1);
  put_fixed(pg, f, 1, "C3XYZ");
  put_fixed(pg, f, 2, second);
}

void setup_t(POINT_GROUP& pg) { setup_fixed(pg, weskar::FixedGroupKind::T, 12, "C2X"); }

void setup_o(POINT_GROUP& pg) { setup_fixed(pg, weskar::FixedGroupKind::O, 24, "C4Y**-1"); }

void setup_i(POINT_GROUP& pg) {
  setup_fixed(pg, weskar::FixedGroupKind::I, 60, "C5 PIANO XZ, ANGOLO C5-ASSE Z=31.717...GRADI");
}

// Cnv and Dn: Rz(2 pi/n) and a second generator with the vertical blocks.
void dihedral(int n, POINT_GROUP& pg, std::string_view routine, Rows second, std::string_view name) {
  if (n == 1) refuse(routine, "N=1 NON POSSIBILE");
  need_index(n, routine);
  const bool even = n % 2 == 0;
  // For even n there are four one-dimensional irreps and n/2 - 1 of type E, for odd n two and (n -
  // 1)/2. So n = 6 gives 6 irreps with 4 + 2 * 4 = 12 = 2n matrix elements, and n = 5 gives 4.
  const int64_t nri = even ? int64_t(n) / 2 + 3 : (int64_t(n) + 3) / 2;
  base_limits(routine, nri, 2 * int64_t(n));
  pg.NGEN = 2;
  pg.NOPS = 2 * n;
  // D2 has three equivalent kinds of twofold axis and labels B1, B2, B3, which the A/B and 1/2
  // sign rules cannot describe. The same n in GSCNV keeps A1, A2, B1, B2 and takes the general
  // path.
  const bool d2 = n == 2 && routine == "GSDN";
  std::vector<std::string> labels;
  if (d2) {
    labels = {"A", "B1", "B2", "B3"};
  } else {
    labels = {"A1", "A2"};
    if (even) labels.insert(labels.end(), {"B1", "B2"});
    append_e_labels(labels, even ? n / 2 - 1 : (n - 1) / 2);
  }
  set_irreps(pg, labels);
  if (n == 2) set_ixyz(pg, 1, 2, 3); else set_ixyz(pg, 1, 1, 3);
  const double t = 2.0 * PI / n;
  if (d2) {
    const double c = std::cos(t), s = std::sin(t);
    put_generator(pg, 1, {c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0}, "C2Z");
    put_generator(pg, 2, second, name);
    // Characters under C2z and C2x for A, B1, B2, B3. Their product is the character under C2y, so
    // B1, B2 and B3 are the ones even under C2z, C2y and C2x respectively.
    const double z[4] = {1, 1, -1, -1}, x[4] = {1, -1, -1, 1};
    for (int k = 1; k <= 4; ++k) {
      put_block(pg, 1, k, {z[k - 1]});
      put_block(pg, 2, k, {x[k - 1]});
    }
    return;
  }
  axial_generator(pg, 1, t, false, indexed_name('C', n), even ? 5 : 3);
  put_generator(pg, 2, second, name);
  vertical_blocks(pg, 2);
}

}  // namespace

// ---------------------------------------------------------------------------

void INCNUM(std::string& S, int& L) {
  // Adds one to a left-justified number in a three-character field and returns its length in L.
  // The incoming L is not used; the length is found again from S.
  S.resize(3, ' ');
  L = 3;
  while (L > 0 && S[std::size_t(L - 1)] == ' ') --L;
  int d[3] = {0, 0, 0};
  for (int i = 0; i < L; ++i) {
    const auto p = std::string_view("0123456789").find(S[std::size_t(i)]);
    if (p == std::string_view::npos) {  // not a number (such as "***"): stays as it is
      L = 3;
      return;
    }
    d[i] = int(p);
  }
  auto digit = [](int v) { return char('0' + v); };
  switch (L) {
    case 0:
      S = "1  ";
      L = 1;
      return;
    case 1:
      if (d[0] == 9) {
        S = "10 ";
        L = 2;
      } else {
        S = std::string(1, digit(d[0] + 1)) + "  ";
      }
      return;
    case 2:
      if (d[0] == 9 && d[1] == 9) {
        S = "100";
        L = 3;
      } else if (d[1] == 9) {
        // The carry goes into the tens digit: "19 " becomes "20 ".
        S = std::string{digit(d[0] + 1), '0', ' '};
      } else {
        S = std::string{digit(d[0]), digit(d[1] + 1), ' '};
      }
      return;
    default:
      if (d[0] == 9 && d[1] == 9 && d[2] == 9) {
        // 999 has no successor in three characters; the stars are then left unchanged by later
        // calls, since they hold no digit.
        S = "***";
      } else if (d[2] != 9) {
        S[2] = digit(d[2] + 1);
      } else if (d[1] != 9) {
        S[2] = '0';
        S[1] = digit(d[1] + 1);
      } else {
        // Here the last two digits are 9 and the first is not, as in 199, which becomes 200.
        S = std::string{digit(d[0] + 1), '0', '0'};
      }
      L = 3;
      return;
  }
}

void add_suffixes(POINT_GROUP& pg, std::string_view routine, char S1, char S2) {
  const int h = pg.NRI / 2;
  for (int k = 1; k <= h; ++k) {
    std::string& lab = pg.IRLAB[k];
    lab.resize(4, ' ');
    // The suffix needs one free place. A label such as E100 fills all four and stops the run, with
    // a message that depends on the pair of suffixes.
    if (lab[3] != ' ') {
      if (S1 == 'G') refuse(routine, "NON TROVO SPAZIO PER G/U");
      refuse(routine, "NON TROVO SPAZIO PER '/\"");
    }
    int last = 2;
    while (last >= 0 && lab[std::size_t(last)] == ' ') --last;
    if (last < 0) refuse(routine, "QUALCOSA VA MALE");
    std::string other = lab;
    // The suffix goes straight after the last non-blank character, so "A1  " yields "A1G " for
    // irrep k and "A1U " for irrep k + h.
    lab[std::size_t(last + 1)] = S1;
    other[std::size_t(last + 1)] = S2;
    pg.IRLAB[k + h] = other;
    pg.IRDIM[k + h] = pg.IRDIM[k];
  }
}

// The trivial group still gets one generator, the identity, so NGEN is at least 1 for every group.
void GSC1(int, POINT_GROUP& pg) {
  pg.NGEN = 1;
  pg.NOPS = 1;
  set_irreps(pg, {"A"});
  set_ixyz(pg, 1, 2, 3);
  put_generator(pg, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "IDENTITA'");
  put_block(pg, 1, 1, {1.0});
}

void GSCN(int n, POINT_GROUP& pg) {
  if (n == 1) refuse("GSCN", "N=1 NON POSSIBILE");
  need_index(n, "GSCN");
  const bool even = n % 2 == 0;
  const int64_t nri = even ? int64_t(n) / 2 + 1 : (int64_t(n) + 1) / 2;
  // Each E here joins two complex conjugate irreps into one real 2x2 block, so the squares add up
  // to more than n. For n = 6, A, B, E1, E2 give 2 + 8 = 10; for n = 5, A, E1, E2 give 1 + 8 = 9.
  const int64_t nrit = even ? 2 * int64_t(n) - 2 : 2 * int64_t(n) - 1;
  base_limits("GSCN", nri, nrit);
  pg.NGEN = 1;
  pg.NOPS = n;
  std::vector<std::string> labels{"A"};
  if (even) labels.push_back("B");
  append_e_labels(labels, even ? n / 2 - 1 : (n - 1) / 2);
  set_irreps(pg, labels);
  if (n == 2) set_ixyz(pg, 1, 2, 3); else set_ixyz(pg, 1, 1, 3);
  axial_generator(pg, 1, 2.0 * PI / n, false, indexed_name('C', n), even ? 3 : 2);
}

void GSCNV(int n, POINT_GROUP& pg) { dihedral(n, pg, "GSCNV", PLANE_XZ, "SIGMA-V"); }

void GSDN(int n, POINT_GROUP& pg) { dihedral(n, pg, "GSDN", C2X, "C2X"); }

void GSCNH(int n, POINT_GROUP& pg) {
  if (n == 1) refuse("GSCNH", "N=1 NON POSSIBILE");
  need_index(n, "GSCNH");
  GSCN(n, pg);
  const bool even = n % 2 == 0;
  double_group(pg, "GSCNH", even ? 'G' : '\'', even ? 'U' : '"', true);
  // Even n: the plane is the inversion times C2 (B: (-1)^(n/2), Ek: (-1)^k).
  const double c2b = (n / 2) % 2 == 0 ? 1.0 : -1.0;
  // These are the values for the first half of the irreps. For n = 4, AG gets 1, BG gets 1 because
  // n/2 is even, and EG gets -1. For odd n the plane itself does the doubling, so the primed
  // irreps simply get 1.
  add_doubling_generator(pg, PLANE_XY, "SIGMA-XY", [&](int k) {
    const int d = pg.IRDIM[k];
    if (!even) return scalar(d, 1.0);
    if (k == 1) return scalar(1, 1.0);
    if (k == 2) return scalar(1, c2b);
    return scalar(d, (k - 2) % 2 == 0 ? 1.0 : -1.0);
  });
}

void GSDNH(int n, POINT_GROUP& pg) {
  if (n == 1) refuse("GSDNH", "N=1 NON POSSIBILE");
  need_index(n, "GSDNH");
  GSDN(n, pg);
  const bool even = n % 2 == 0;
  double_group(pg, "GSDNH", even ? 'G' : '\'', even ? 'U' : '"', true);
  const double c2b = (n / 2) % 2 == 0 ? 1.0 : -1.0;
  add_doubling_generator(pg, PLANE_XY, "SIGMA-XY", [&](int k) {
    const int d = pg.IRDIM[k];
    if (!even) return scalar(d, 1.0);
    // Irreps 1 and 2 are A1, A2, or A, B1 when n = 2; C2z leaves both unchanged. For n = 2 the
    // next two, B2 and B3, get c2b = -1, so the special labels of D2 need no case of their own.
    if (k <= 2) return scalar(1, 1.0);
    if (k <= 4) return scalar(1, c2b);
    return scalar(d, (k - 4) % 2 == 0 ? 1.0 : -1.0);
  });
}

void GSDND(int n, POINT_GROUP& pg) {
  if (n == 1) refuse("GSDND", "N=1 NON POSSIBILE");
  need_index(n, "GSDND");
  if (n % 2 != 0) {
    GSDN(n, pg);
    double_group(pg, "GSDND", 'G', 'U', true);
    // The plane yz is the inversion times the C2 about x.
    add_doubling_generator(pg, PLANE_YZ, "SIGMA-D", [&](int k) {
      // In the first half inversion counts as 1, so this repeats the signs that vertical_blocks
      // gave the C2 about x: diag(1, -1) for E and -1 for A2.
      if (pg.IRDIM[k] == 2) return DIAG_1_M1;
      return scalar(1, k == 2 ? -1.0 : 1.0);
    });
    return;
  }
  // For even n the group has no inversion and is built directly from S2n and a plane. With n = 4
  // that makes 4 one-dimensional irreps and E1 to E3, 7 in all, with 4 + 3 * 4 = 16 elements.
  base_limits("GSDND", int64_t(n) + 3, 4 * int64_t(n));
  pg.NGEN = 2;
  pg.NOPS = 4 * n;
  std::vector<std::string> labels{"A1", "A2", "B1", "B2"};
  append_e_labels(labels, n - 1);
  set_irreps(pg, labels);
  set_ixyz(pg, 1, 1, 3);
  axial_generator(pg, 1, PI / n, true, indexed_name('S', 2 * n), 5);
  put_generator(pg, 2, PLANE_XZ, "SIGMA_XZ");
  vertical_blocks(pg, 2);
}

void GSSN(int n, POINT_GROUP& pg) {
  if (n % 2 != 0) refuse("GSSN", "N DISPARI NON POSSIBILE");
  need_index(n, "GSSN");
  if (n == 2) {
    setup_ci(pg);
    return;
  }
  // When n/2 is odd, Sn is C(n/2) doubled by inversion: S6 comes from C3 with 3 operations. When n
  // is a multiple of 4 there is no inversion, and a single improper rotation generates the group.
  if (n % 4 == 2) {
    GSCN(n / 2, pg);
    double_group(pg, "GSSN", 'G', 'U', true);
    add_inversion(pg);
    return;
  }
  base_limits("GSSN", int64_t(n) / 2 + 1, 2 * int64_t(n) - 2);
  pg.NGEN = 1;
  pg.NOPS = n;
  std::vector<std::string> labels{"A", "B"};
  append_e_labels(labels, n / 2 - 1);
  set_irreps(pg, labels);
  set_ixyz(pg, 1, 1, 3);
  axial_generator(pg, 1, 2.0 * PI / n, true, indexed_name('S', n), 3);
}

void GST(int, POINT_GROUP& pg) { setup_t(pg); }

void GSTD(int, POINT_GROUP& pg) { setup_fixed(pg, weskar::FixedGroupKind::TD, 24, "S4Y**-1"); }

void GSTH(int, POINT_GROUP& pg) {
  setup_t(pg);
  double_group(pg, "GSTH", 'G', 'U', false);
  add_inversion(pg);
}

void GSOH(int, POINT_GROUP& pg) {
  setup_o(pg);
  double_group(pg, "GSOH", 'G', 'U', false);
  add_inversion(pg);
}

void GSIH(int, POINT_GROUP& pg) {
  setup_i(pg);
  double_group(pg, "GSIH", 'G', 'U', false);
  add_inversion(pg);
}

// ---------------------------------------------------------------------------

namespace {

[[noreturn]] void not_found(const std::string& name) {
  rt::lprint("LEGGI: GRUPPO " + name + " INTROVABILE");
  ARRESTO();
}

using SetUp = void (*)(int, POINT_GROUP&);

void print_generator_characters(const POINT_GROUP& pg) {
  std::string line = "\n TAVOLA DEI CARATTERI DEI GENERATORI\n      ";
  // Each heading is 13 characters wide for a one-digit number, matching the width of the
  // characters printed below it.
  for (int j = 1; j <= pg.NGEN; ++j) line += "      " + std::to_string(j) + "      ";
  line += '\n';
  std::fputs(line.c_str(), stdout);
  int off = 0;
  for (int k = 1; k <= pg.NRI; ++k) {
    // The dimension comes from the label again, and off advances as IROFF would; an unknown first
    // letter stops the run.
    int d = 0;
    switch (pg.IRLAB[k][0]) {
      case 'A': case 'B': d = 1; break;
      case 'E': d = 2; break;
      case 'T': d = 3; break;
      case 'G': d = 4; break;
      case 'H': d = 5; break;
      default:
        rt::lprint("SUBROUTINE LEGGI *** QUALCOSA NON VA");
        ARRESTO();
    }
    line = " " + pg.IRLAB[k] + " ";
    for (int j = 1; j <= pg.NGEN; ++j) {
      double chi = 0.0;
      for (int i = 1; i <= d; ++i) chi += pg.IRMAT(off + (i - 1) * d + i, pg.NOPS + 1 + j);
      line += rt::fmt_f(chi, 13, 8);
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
    off += d * d;
  }
}

}  // namespace

void LEGGI(std::span<double> work, POINT_GROUP& pg, int OPBASE, std::string_view GROUP_NAME,
           int PRTCHAR) {
  if (OPBASE < 1) throw std::invalid_argument("LEGGI: OPBASE below 1");
  if (GROUP_NAME.size() > 4) throw std::invalid_argument("LEGGI: group name longer than 4");
  // Clears whatever an earlier group left, so the work span and OPBASE have to be stored after it.
  pg = POINT_GROUP{};
  pg.work = work;
  pg.OPBASE = OPBASE;
  std::string name(GROUP_NAME);
  name.resize(4, ' ');
  pg.GROUP_NAME = name;

  int L = 4;
  while (L > 0 && name[std::size_t(L - 1)] == ' ') --L;
  if (L == 0) {
    rt::lprint("LEGGI: MALFUNZIONAMENTO IN LUNGHEZZA NOME GRUPPO");
    ARRESTO();
  }

  // The index of an axial group, columns first..last of the name, through
  // the calculator of the line reader.
  auto index = [&](int first, int last) {
    // Borrows the shared reader and overwrites its current line, so a caller must be done with
    // that line. Columns count from 1: for D10H, columns 2 to 3 hold the index 10.
    frame::LineReader& rd = frame::reader_a();
    rd.LINE.assign(std::size_t(frame::LINEA_COMMON::COLUMNS), ' ');
    rd.LINE.replace(0, 4, name);
    double value = 0.0;
    int n = 0;
    rd.CALCRPN(first, last, value, n);
    return n;
  };

  SetUp setup = nullptr;
  int n = 0;
  bool indexed = false;
  const char first = name[0];
  if (L == 1) {
    if (first == 'T') setup = GST;
    else if (first == 'O') setup = [](int, POINT_GROUP& p) { setup_o(p); };
    else if (first == 'I') setup = [](int, POINT_GROUP& p) { setup_i(p); };
  } else if (L == 2) {
    const std::string_view two(name.data(), 2);
    // C1, CS and CI are matched before the general C, S and D case, which would otherwise hand the
    // second letter to the calculator as an index.
    if (two == "C1") setup = GSC1;
    else if (two == "CS") setup = [](int, POINT_GROUP& p) { setup_cs(p); };
    else if (two == "CI") setup = [](int, POINT_GROUP& p) { setup_ci(p); };
    else if (first == 'C' || first == 'S' || first == 'D') {
      n = index(2, 2);
      indexed = true;
      setup = first == 'C' ? GSCN : first == 'S' ? GSSN : GSDN;
    } else if (two == "TD") setup = GSTD;
    else if (two == "TH") setup = GSTH;
    else if (two == "OH") setup = GSOH;
    else if (two == "IH") setup = GSIH;
  } else {
    const char suffix = name[std::size_t(L - 1)];
    const bool has_suffix = suffix == 'H' || suffix == 'V' || suffix == 'D';
    n = index(2, has_suffix ? L - 1 : L);
    indexed = true;
    const char s = has_suffix ? suffix : ' ';
    if (first == 'C') {
      setup = s == ' ' ? GSCN : s == 'H' ? GSCNH : s == 'V' ? GSCNV : nullptr;
    } else if (first == 'S') {
      setup = s == ' ' ? GSSN : nullptr;
    } else if (first == 'D') {
      // A suffix that does not fit the family, as in D3V, leaves setup null and ends in not_found.
      setup = s == ' ' ? GSDN : s == 'H' ? GSDNH : s == 'D' ? GSDND : nullptr;
    }
  }
  // Tested before the index, so an unknown name is reported as not found even if its index is
  // unusable as well.
  if (setup == nullptr) not_found(name);
  // No routine takes an index below 1 (a zero or negative order).
  if (indexed && n < 1) {
    rt::lprint("LEGGI: GRUPPO " + name + " CON INDICE NON VALIDO");
    ARRESTO();
  }

  setup(n, pg);
  // Nine numbers for each of the NOPS + 1 slots ahead of the generators. It must follow setup,
  // which may double NOPS; with OPBASE = 1 and 6 operations it is 64.
  pg.IGEN = OPBASE + 9 * pg.NOPS + 9;
  if (PRTCHAR > 0) print_generator_characters(pg);
}

}  // namespace karvo::teskaro
