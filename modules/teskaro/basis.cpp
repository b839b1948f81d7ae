/*
 * Appends shells to the basis tables in two steps: open_shell reserves the entries and primitive
 * rows, then set_shell_prim fills one primitive at a time for all components. Both rely on the
 * components of a shell being neighbours, with the last one as its handle.
 */
#include "modules/teskaro/basis.h"

#include <cstdio>
#include <string>

#include "modules/frame/frame.h"
#include "runtime/format.h"

namespace karvo::teskaro {

const char* type_label(int t) {
  if (t == 1) return "S   ";
  if (t <= 4) return "P   ";
  if (t <= 10) return "D   ";
  return "F   ";
}

namespace {

[[noreturn]] void full(const char* what, int limit) {
  const std::string s = std::string("\n ") + what + rt::fmt_i(limit, 5) + "\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  frame::ARRESTO();
}

}  // namespace

int open_shell(BasisTables& b, int kind, int n, int centre) {
  ++b.NSHELL;
  const int t0 = SHELL_FIRST_TYPE[kind];
  for (int c = 0; c < SHELL_NCOMP[kind]; ++c) {
    // Both limits are tested before the counters pass them, as the tables live in fixed work
    // areas.
    if (b.NBASIS + 1 > b.maxbas) full("TROPPE FUNZIONI DI BASE MASSIMO", b.maxbas);
    const int f = ++b.NBASIS;
    b.ISHELL(f) = b.NSHELL;
    b.ICEN(f) = centre;
    b.ITYP(f) = t0 + c;
    b.IFIRST(f) = b.NPRIM + 1;
    if (int64_t(b.NPRIM) + n > b.maxprim) full("TROPPE GAUSSIANE PRIMITIVE MASSIMO", b.maxprim);
    // Components do not share rows: a d shell of 3 primitives takes 18.
    b.NPRIM += n;
    b.ILAST(f) = b.NPRIM;
    b.NPRIMF(f) = n;
  }
  return b.NBASIS;
}

void set_shell_prim(BasisTables& b, int f, int i, double x, double y, double z, double expo,
                    double coef) {
  const int nc = components_of_type(b.ITYP(f));
  // For a d shell with f = 10 this runs over functions 5 to 10.
  for (int g = f - nc + 1; g <= f; ++g) {
    const int row = b.IFIRST(g) + i - 1;
    b.PRIM(row, 1) = x;
    b.PRIM(row, 2) = y;
    b.PRIM(row, 3) = z;
    b.PRIM(row, 4) = expo;
    b.PRIM(row, 5) = coef;
  }
}

}  // namespace karvo::teskaro
