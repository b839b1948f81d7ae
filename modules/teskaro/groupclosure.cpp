// The closure of the generators and the product table of the abelian
// groups.  The closure itself is WESKAR's routine, linked here.
#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "modules/frame/frame.h"
#include "modules/teskaro/pointgroup.h"
#include "programs/weskar/groupops.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

// Names are blank-padded to four characters and compared whole, so "D2" without its two blanks
// would not be found.
constexpr std::array<std::string_view, 9> PRODUCT_GROUPS = {
    "C1  ", "CS  ", "CI  ", "S2  ", "C2  ", "D2  ", "C2V ", "C2H ", "D2H "};

}  // namespace

bool has_product_table(std::string_view name) {
  return std::find(PRODUCT_GROUPS.begin(), PRODUCT_GROUPS.end(), name) != PRODUCT_GROUPS.end();
}

int TABIR(POINT_GROUP& pg) {
  // Checks the layout that the pointers below rely on: NOPS + 1 matrices of 9 words, then the
  // generators, with the same spare slot in the representation columns. With OPBASE 1, NOPS 8 and
  // NGEN 3, IGEN is 82, the generators end at word 108 and the last column is 12.
  if (pg.NOPS < 1 || pg.NOPS + 1 + pg.NGEN > IRMAT_COLS ||
      int64_t(pg.IGEN) - 1 + 9 * int64_t(pg.NGEN) > int64_t(pg.work.size()) ||
      pg.IGEN != pg.OPBASE + 9 * (pg.NOPS + 1))
    throw std::logic_error("TABIR: the point group is not set up");
  weskar::GroupTables t;
  t.ops = pg.opmat(1);
  t.gens = pg.work.data() + (pg.IGEN - 1);
  t.reps = pg.irmat_column(1);
  t.gen_reps = pg.irmat_column(pg.NOPS + 2);
  t.rep_ld = MAXRIT;
  t.irdim = &pg.IRDIM[1];
  t.nirr = pg.NRI;
  t.nrep = pg.NRIT;
  t.ngen = pg.NGEN;
  t.nop = pg.NOPS;
  const int nfound = weskar::close_group(t);
  // Runs before the caller compares nfound with NOPS.
  if (has_product_table(pg.GROUP_NAME)) PRODIR(pg);
  return nfound;
}

void PRODIR(POINT_GROUP& pg) {
  if (pg.NRI > 8) throw std::logic_error("PRODIR: more irreps than the table holds");
  for (int a = 1; a <= pg.NRI; ++a)
    for (int b = 1; b <= pg.NRI; ++b) {
      // A result of 0 means that no irrep matches the product of a and b, and the run stops.
      const int c = weskar::product_irrep(pg.irmat_column(1), MAXRIT, pg.NRI, a, b, 1e-8);
      if (c == 0) {
        std::fputs("\n ERRORI IN TABIR\n", stdout);
        frame::ARRESTO();
      }
      pg.IRPROD(a, b) = c;
    }
}

void check_operation_count(int nfound, const POINT_GROUP& pg) {
  if (nfound == pg.NOPS) return;
  std::fputs(("\n TROVATE" + rt::fmt_i(nfound, 5) + " OPERAZIONI DI SIMMETRIA\n").c_str(), stdout);
  frame::ARRESTO();
}

void setup_point_group(std::span<double> work, POINT_GROUP& pg, int OPBASE,
                       std::string_view GROUP_NAME, int PRTCHAR) {
  // LEGGI must come first, as TABIR throws unless the counts and IGEN in pg already agree.
  LEGGI(work, pg, OPBASE, GROUP_NAME, PRTCHAR);
  check_operation_count(TABIR(pg), pg);
}

}  // namespace karvo::teskaro
