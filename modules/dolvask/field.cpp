// Finite-field terms: h -= sum_c f_c M_c, with M_c the dipole (OP05ORIGIN)
// or quadrupole (OP06ORIGIN) components of the operator file.
#include <span>
#include <string>

#include "modules/dolvask/dolvask.h"
#include "modules/frame/opfile.h"
#include "runtime/format.h"

namespace karvo::dolvask {

namespace {

// The file is searched from its start in every iteration; W (N x N) holds
// one packed component at a time.
void subtract_operator(const DFA& df, const SQ& W, const char* label, const double* f, int ncomp) {
  namespace op = frame::opfile;
  const int n = df.n;
  rt::UnitFile& u = *ST.F20;
  const auto h = op::find(u, label, n);
  if (!h) {
    out(std::string("\n OPERATORE ") + label + " NON TROVATO SU " + u.name() + "\n");
    frame::ARRESTO();
  }
  if (h->ncomp < ncomp) {
    out(std::string("\n OPERATORE ") + label + " CON" + rt::fmt_i(h->ncomp, 3) + " COMPONENTI SU " + u.name() +
        ", NE SERVONO" + rt::fmt_i(ncomp, 2) + "\n");
    frame::ARRESTO();
  }
  const std::span<double> block(W.a, op::block_words(n, op::Form::Packed));
  for (int c = 0; c < ncomp; ++c) {
    op::read_component(u, n, op::Form::Packed, block);
    // Row j (from 0) of the lower triangle starts at j (j + 1) / 2.
    for (int j = 0; j < n; ++j) {
      const double* row = block.data() + std::size_t(j) * std::size_t(j + 1) / 2;
      for (int k = 0; k <= j; ++k) df.FOCK(k, j) -= f[c] * row[k];
    }
  }
}

}  // namespace

void FIELD1(const DFA& df, const SQ& W) { subtract_operator(df, W, "OP05ORIGIN", ST.SET.F.data(), 3); }

void FIELD2(const DFA& df, const SQ& W) { subtract_operator(df, W, "OP06ORIGIN", ST.SET.FG.data(), 6); }

}  // namespace karvo::dolvask
