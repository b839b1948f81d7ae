/*
 * Turns the basis-set names on an input line into shells of one centre. The library routines look
 * up element and set in a key table, find the first data row by adding up the counts before it,
 * and pass exponents and coefficients to add_library_shell. That appends the shell, takes it back
 * if the centre already has it, and can derive polarisation shells from a kept one. The input line
 * is shared state: the routines read the current line of reader_a, so it must still be the one
 * that names the basis.
 */
#include "modules/teskaro/basislib.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "modules/frame/frame.h"
#include "modules/frame/linea.h"
#include "modules/teskaro/elements.h"
#include "runtime/format.h"

namespace karvo::teskaro {

// The van Duijneveldt sets: keys and row counts as the library lays them
// out (s rows, then p rows).  Their exponents and coefficients are not part
// of this build.
const LibKey FBVAND_KEYS[N_FBVAND_KEYS] = {
    {"H3/0", 3, false},    {"B4/2", 6, false},    {"H5/0", 5, false},    {"H7/0", 7, false},
    {"H8/0", 8, false},    {"H10/0", 10, false},  {"HE3/0", 3, false},   {"HE5/0", 5, false},
    {"HE7/0", 7, false},   {"HE8/0", 8, false},   {"HE10/0", 10, false}, {"B6/3", 9, false},
    {"B9/5", 14, false},   {"B11/7", 18, false},  {"B13/8", 21, false},  {"C6/3", 9, false},
    {"C9/5", 14, false},   {"C11/7", 18, false},  {"C13/8", 21, false},  {"N6/3", 9, false},
    {"N9/5", 14, false},   {"N11/7", 18, false},  {"N13/8", 21, false},  {"O6/3", 9, false},
    {"O9/5", 14, false},   {"O11/7", 18, false},  {"O13/8", 21, false},  {"F6/3", 9, false},
    {"F9/5", 14, false},   {"F11/7", 18, false},  {"F13/8", 21, false},  {"NE6/3", 9, false},
    {"NE9/5", 14, false},  {"NE11/7", 18, false}, {"NE13/8", 21, false},
};

namespace {

using frame::out;

frame::LineReader& rd() { return frame::reader_a(); }

std::string line() { return rd().LINE; }

[[noreturn]] void with_line(const std::string& msg) {
  out("\n " + msg + "\n " + line() + "\n");
  frame::ARRESTO();
}

[[noreturn]] void not_available(const LibCentre& c) {
  out("\n " + std::string(c.name) + "\n " + line() + "\n PRIMITIVE NON DISPONIBILI\n");
  frame::ARRESTO();
}

// Integer value of columns first..last of the line.
int int_value(int first, int last) {
  // CALCRPN hands back a real and an integer value; the real one is dropped.
  double v;
  int iv;
  rd().CALCRPN(first, last, v, iv);
  return iv;
}

}  // namespace

// Returns a position counted from 1, so that 0 can mean not found.
int find_key(const LibKey* keys, int nkeys, std::string_view key) {
  for (int k = 0; k < nkeys; ++k)
    if (key == keys[k].key) return k + 1;
  return 0;
}

// Works because the row tables hold their blocks in the order of the keys. With counts 3, 6 and 5
// the third key starts at row 1 + 3 + 6 = 10. Moving a key without moving its rows would shift all
// the keys after it.
int first_row(const LibKey* keys, int k) {
  int row = 1;
  for (int m = 1; m < k; ++m) row += keys[m - 1].count;
  return row;
}

// A second capital letter belongs to the symbol, anything else ends it: "HE1" gives "HE", "H1"
// gives "H". An empty name gives an empty symbol.
std::string_view element_symbol(std::string_view name) {
  if (name.size() >= 2 && name[1] >= 'A' && name[1] <= 'Z') return name.substr(0, 2);
  return name.substr(0, 1);
}

// ---------------------------------------------------------------------------

bool SHELLDUP(int f, BasisTables& b) {
  // Tests whether the shell just added repeats an earlier one on its centre, and if so removes it.
  // f must be the last component of the last shell in the tables, with its rows already filled.
  const int t = b.ITYP(f);
  const int n = b.NPRIMF(f);
  const int c = b.ICEN(f);
  const int nc = components_of_type(t);
  int first = f;
  while (first > 1 && b.ICEN(first - 1) == c) --first;
  for (int g = first; g <= f - 1; ++g) {
    // f has the last type of its kind, so an equal type means g is the last component of an
    // earlier shell of that kind. The other components of the new shell itself fail this test.
    if (b.ITYP(g) != t || b.NPRIMF(g) != n) continue;
    bool same = true;
    for (int i = 0; i < n && same; ++i) {
      const int rg = b.IFIRST(g) + i, rf = b.IFIRST(f) + i;
      if (std::fabs(b.PRIM(rg, 4) - b.PRIM(rf, 4)) >= 1e-6) same = false;
      // The coefficient of a single primitive is a mere scale factor, so it is not compared: two
      // such shells with equal exponents count as the same.
      if (n > 1 && std::fabs(b.PRIM(rg, 5) - b.PRIM(rf, 5)) >= 1e-6) same = false;
    }
    if (!same) continue;
    // Removal is just a step back of the counters, which is valid because the shell is the newest.
    // A repeated d shell of 2 primitives gives back 6 functions and 12 rows, and the next
    // open_shell writes over them.
    b.NSHELL -= 1;
    b.NBASIS -= nc;
    b.NPRIM -= nc * n;
    return true;
  }
  return false;
}

namespace {

// One shell of n primitives on centre c.centre, rows given; SHELLDUP; POLAR
// of a kept shell when asked.  Returns false when the shell was a repeat.
bool put_shell(const LibCentre& c, BasisTables& b, int kind, int n, const double* expo,
               const double* coef, double x, double y, double z) {
  const int f = open_shell(b, kind, n, c.centre);
  // The rows must be complete before SHELLDUP compares them.
  for (int i = 1; i <= n; ++i) set_shell_prim(b, f, i, x, y, z, expo[i - 1], coef[i - 1]);
  return !SHELLDUP(f, b);
}

}  // namespace

void add_library_shell(const LibCentre& c, BasisTables& b, int kind, int n, const double* expo,
                       const double* coef, bool polar) {
  // A kept shell is the last in the tables, so NBASIS is its last component. A repeat is not
  // polarised again, and the order of the two conditions matters, because the shell must be added
  // even when polar is false.
  if (put_shell(c, b, kind, n, expo, coef, c.x, c.y, c.z) && polar) POLAR(b.NBASIS, b);
}

// Derives shells one step away in angular momentum: p from s, s and d from p, nothing from d or f.
// The exponents are kept and the coefficients multiplied by the square root of the exponent.
void POLAR(int f, BasisTables& b) {
  constexpr int MAXP = 50;
  const int n = b.NPRIMF(f);
  if (n > MAXP) {
    out("\n POLAR: NON POSSO POLARIZZARE CONTRATTECON PIU' DI" + rt::fmt_i(MAXP, 3) +
        " PRIMITIVE\n");
    frame::ARRESTO();
  }
  double a[MAXP], c[MAXP];
  const int r0 = b.IFIRST(f);
  for (int k = 0; k < n; ++k) {
    a[k] = b.PRIM(r0 + k, 4);
    // An exponent of 4 with coefficient 0.5 gives sqrt(4) * 0.5 = 1.0.
    c[k] = std::sqrt(a[k]) * b.PRIM(r0 + k, 5);
  }
  const double x = b.PRIM(r0, 1), y = b.PRIM(r0, 2), z = b.PRIM(r0, 3);
  const LibCentre at{std::string_view(), b.ICEN(f), x, y, z};
  const int t = b.ITYP(f);
  if (t == 1) {
    put_shell(at, b, 2, n, a, c, x, y, z);
  } else if (t <= 4) {
    // Goes to put_shell and not to add_library_shell, so derived shells are not polarised in their
    // turn. SHELLDUP still drops those the centre already has.
    put_shell(at, b, 1, n, a, c, x, y, z);
    put_shell(at, b, 3, n, a, c, x, y, z);
  }
}

// ---------------------------------------------------------------------------
// FBVAND

void LIBFBV(const LibCentre& c, BasisTables&, bool) {
  // Checks the set name and the contraction in full, then stops in any case because the numbers
  // are not included. A mistyped line thus gets its own message first.
  frame::LineReader& r = rd();
  const int s2 = r.FIELD_START[2], e2 = r.FIELD_END[2];
  const std::string_view set = r.field(2);
  const std::size_t slash = set.find('/');
  if (set.size() < 3 || set.size() > 5 || slash == std::string_view::npos)
    with_line("DESCRIZIONE BASE FBVAND ERRATA");
  // Field positions are line columns counted from 1, while slash is an offset from 0. For "11/7"
  // starting in column 20, ns is read from columns 20 to 21 and np from column 23.
  const int ns = int_value(s2, s2 + int(slash) - 1);
  const int np = int_value(s2 + int(slash) + 1, e2);
  const std::string key = std::string(element_symbol(c.name)) + std::string(set);
  if (find_key(FBVAND_KEYS, N_FBVAND_KEYS, key) == 0) not_available(c);

  // The contraction: shell sizes joined by "+", s part "/" p part; "=" is
  // one single-primitive shell for each primitive left.
  const int s3 = r.FIELD_START[3];
  const std::string_view con = r.field(3);
  const std::size_t cs = con.find('/');
  if (con.size() < 2 || cs == std::string_view::npos) with_line("DESCRIZIONE BASE FBVAND ERRATA");
  // Adds up the groups of one part and requires exactly total primitives. For total = 9, "6+1+="
  // uses 6 and 1, and "=" stands for the 2 left over.
  auto check_part = [&](int from, int to, int total) {
    // columns from..to of the line (to < from: empty part)
    int used = 0;
    int g0 = from;
    while (true) {
      int g1 = g0;
      while (g1 <= to && r.LINE[std::size_t(g1 - 1)] != '+') ++g1;
      const int gl = g1 - 1;  // last column of the group
      // Catches an empty group, as in "6++1", a trailing "+" or an empty part.
      if (gl < g0) with_line("CONTRAZIONE ERRATA");
      const bool more = g1 <= to;
      if (gl == g0 && r.LINE[std::size_t(g0 - 1)] == '=') {
        if (more) with_line("CONTRAZIONE ERRATA");  // "=" closes its part
        // With nothing left over, "=" would stand for no shell at all.
        if (used >= total) with_line("CONTRAZIONE ERRATA");
        used = total;
      } else {
        const int size = int_value(g0, gl);
        if (size <= 0) with_line("CONTRAZIONE ERRATA");
        used += size;
      }
      if (!more) break;
      g0 = g1 + 1;
    }
    if (used != total) with_line("CONTRAZIONE ERRATA");
  };
  check_part(s3, s3 + int(cs) - 1, ns);
  // A set without p primitives, such as "5/0", may leave the p part empty; whatever follows the
  // slash is then not checked.
  if (np > 0) check_part(s3 + int(cs) + 1, r.FIELD_END[3], np);

  out("\n " + std::string(c.name) + "\n " + line() +
      "\n LIBRERIA FBVAND: I DATI NUMERICI DI QUESTA BASE NON SONO INCLUSI\n");
  frame::ARRESTO();
}

// ---------------------------------------------------------------------------
// POPLE

void LIBPOP(const LibCentre& c, BasisTables& b, bool polar) {
  frame::LineReader& r = rd();
  double aw, im;
  int mn, z;
  ELEDAT(c.name, aw, im, mn, z);
  const std::string sym(element_symbol(c.name));
  std::string name(r.field(2));
  // The star is split off and handled last. "6-31G*" adds the set and its star functions, while
  // "*" alone leaves an empty name and adds just the star functions.
  bool star = false;
  if (!name.empty() && name.back() == '*') {
    star = true;
    name.pop_back();
  }

  double expo[10], coef[10];
  if (!name.empty()) {
    if ((name != "STO-3G" && name != "4-31G" && name != "6-31G") || z > 18) not_available(c);
    const int k = find_key(POPLE_KEYS, N_POPLE_KEYS, sym + name);
    if (k == 0) not_available(c);
    // Rows per shell group, by basis name and element row.
    static const int groups[3][3][4] = {
        {{3, 0}, {3, 3, 0}, {3, 3, 3, 3}},   // STO-3G
        {{3, 1, 0}, {4, 3, 1, 0}, {4, 4, 3, 1}},  // 4-31G
        {{3, 1, 0}, {6, 3, 1, 0}, {6, 6, 3, 1}},  // 6-31G
    };
    const int basis = name == "STO-3G" ? 0 : name == "4-31G" ? 1 : 2;
    // Selects the line of groups by element row: up to z = 2, up to 10, up to 18. Heavier elements
    // were refused above.
    const int period = z <= 2 ? 0 : z <= 10 ? 1 : 2;
    int row = first_row(POPLE_KEYS, k);
    // The list ends at a 0 or after four groups; the bound is needed because some lists fill all
    // four places.
    for (int g = 0; g < 4 && groups[basis][period][g] > 0; ++g) {
      const int n = groups[basis][period][g];
      for (int col = 1; col <= 3; ++col) {
        // Column 0 holds the exponent, columns 1 to 3 the s, p and d coefficients, and the column
        // number doubles as the shell kind. The first row of a group decides whether the column
        // exists.
        if (POPLE_ROWS[row - 1][col] > POPLE_ABSENT) continue;
        for (int i = 0; i < n; ++i) {
          expo[i] = POPLE_ROWS[row - 1 + i][0];
          coef[i] = POPLE_ROWS[row - 1 + i][col];
        }
        add_library_shell(c, b, col, n, expo, coef, polar);
      }
      // Moved on after all three columns, since they share the group's exponents. For 6-31G carbon
      // the groups start 0, 6 and 9 rows into its block.
      row += n;
    }
  }
  if (star) {
    const int k = find_key(POPLE_KEYS, N_POPLE_KEYS, sym + "*");
    if (k == 0) {
      out("\n " + std::string(c.name) +
          "\n FUNZIONI DI POLARIZZAZIONE STANDARDNON DISPONIBILI\n");
      frame::ARRESTO();
    }
    const int row = first_row(POPLE_KEYS, k);
    for (int col = 1; col <= 3; ++col) {
      if (POPLE_ROWS[row - 1][col] > POPLE_ABSENT) continue;
      expo[0] = POPLE_ROWS[row - 1][0];
      coef[0] = POPLE_ROWS[row - 1][col];
      add_library_shell(c, b, col, 1, expo, coef, polar);
    }
  }
}

// ---------------------------------------------------------------------------
// SADLEJ

void LIBSAD(const LibCentre& c, BasisTables& b) {
  const std::string sym(element_symbol(c.name));
  const int k = find_key(SADLEJ_KEYS, N_SADLEJ_KEYS, sym + "SAD");
  if (k == 0) not_available(c);
  // A key can be listed without its numbers, which gets a different message from an unknown
  // element.
  if (!SADLEJ_KEYS[k - 1].available) {
    out("\n " + std::string(c.name) + "\n " + line() +
        "\n LIBRERIA SADLEJ: I DATI NUMERICI DI " + sym + " NON SONO INCLUSI\n");
    frame::ARRESTO();
  }
  double aw, im;
  int mn, z;
  ELEDAT(c.name, aw, im, mn, z);
  // Primitives per shell: s shells, p shells, d shells (0 ends a list).
  static const int pattern[3][3][8] = {
      {{4, 1, 1}, {2, 2}, {0}},
      {{5, 2, 1, 1, 1}, {4, 1, 1}, {2, 2}},
      {{6, 3, 1, 1, 1, 1, 1}, {6, 1, 1, 1, 1}, {2, 2}},
  };
  const int period = z <= 2 ? 0 : z <= 10 ? 1 : 2;
  // The rows of an element run on through the s, p and d shells without a restart. For z = 6 the
  // pattern takes 10, 6 and 4 rows, 20 in all; for hydrogen 6 and 4, with no d shells.
  int row = first_row(SADLEJ_KEYS, k);
  double expo[8], coef[8];
  for (int kind = 1; kind <= 3; ++kind) {
    for (int s = 0; s < 8 && pattern[period][kind - 1][s] > 0; ++s) {
      const int n = pattern[period][kind - 1][s];
      for (int i = 0; i < n; ++i) {
        expo[i] = SADLEJ_ROWS[row - 1 + i][0];
        coef[i] = SADLEJ_ROWS[row - 1 + i][1];
      }
      // A repeated shell is dropped from the tables, but its rows in the library still have to be
      // passed.
      add_library_shell(c, b, kind, n, expo, coef, false);
      row += n;
    }
  }
}

}  // namespace karvo::teskaro
