// Finite-field terms: h -= sum_c f_c M_c, with M_c the dipole (OP05ORIGIN)
// or quadrupole (OP06ORIGIN) components of the operator file.
#include <cmath>
#include <span>
#include <string>

#include "modules/dolvask/dolvask.h"
#include "modules/frame/opfile.h"
#include "runtime/format.h"

namespace karvo::dolvask {

namespace {

namespace op = frame::opfile;

constexpr const char* kDipole = "OP05ORIGIN";
constexpr const char* kQuadrupole = "OP06ORIGIN";
constexpr const char* kDipoleKey[3] = {"FX", "FY", "FZ"};
constexpr const char* kQuadrupoleKey[6] = {"FXX", "FYY", "FZZ", "FXY", "FXZ", "FYZ"};

// Leaves the operator file at the first row of the entry.
rt::UnitFile& seek_operator(const char* label, int ncomp) {
  rt::UnitFile& u = *ST.F20;
  const auto h = op::find(u, label, ST.CNT.NBASIS);
  if (!h) {
    out(std::string("\n OPERATORE ") + label + " NON TROVATO SU " + u.name() + "\n");
    frame::ARRESTO();
  }
  if (h->ncomp < ncomp) {
    out(std::string("\n OPERATORE ") + label + " CON" + rt::fmt_i(h->ncomp, 3) + " COMPONENTI SU " + u.name() +
        ", NE SERVONO" + rt::fmt_i(ncomp, 2) + "\n");
    frame::ARRESTO();
  }
  return u;
}

// Element {i, j} of a packed lower triangle.
inline double packed(const double* b, int i, int j) {
  return i >= j ? b[std::size_t(i) * std::size_t(i + 1) / 2 + std::size_t(j)]
                : b[std::size_t(j) * std::size_t(j + 1) / 2 + std::size_t(i)];
}

// The file is searched from its start in every iteration; W (N x N) holds
// one packed component at a time.
void subtract_operator(const DFA& df, const SQ& W, const char* label, const double* f, int ncomp) {
  const int n = df.n;
  rt::UnitFile& u = seek_operator(label, ncomp);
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

// The block diagonaliser drops whatever couples two sub-blocks: a field
// component that is not totally symmetric would leave an SCF that never
// converges.  X M X^T over the symmetry-adapted rows of XMAT (any basis
// within the blocks shows the same coupling), COEF holding M packed.
void check_blocks(const char* label, const char* const* key, const double* f, int ncomp) {
  bool any = false;
  for (int c = 0; c < ncomp; ++c) any = any || f[c] != 0.0;
  if (!any) return;
  const int n = ST.CNT.NBASIS;
  const SQ X = xmat();
  double* t = ST.R.W1;
  rt::UnitFile& u = seek_operator(label, ncomp);
  const std::span<double> block(ST.R.COEF, op::block_words(n, op::Form::Packed));
  for (int c = 0; c < ncomp; ++c) {
    op::read_component(u, n, op::Form::Packed, block);
    if (f[c] == 0.0) continue;
    double big = 0.0, across = 0.0;
    int first = 0;  // of the sub-block of b
    for (int s = 0; s < ST.CNT.NSUBBLK; ++s) {
      const int end = first + ST.R.NSUB[s];
      for (int b = first; b < end; ++b) {
        // t = M x_b; the rows of XMAT are sparse.
        for (int i = 0; i < n; ++i) t[i] = 0.0;
        for (int k = 0; k < n; ++k) {
          const double x = X(b, k);
          if (x == 0.0) continue;
          for (int i = 0; i < n; ++i) t[i] += x * packed(block.data(), i, k);
        }
        for (int a = 0; a <= b; ++a) {
          double v = 0.0;
          for (int k = 0; k < n; ++k) v += X(a, k) * t[k];
          big = std::fmax(big, std::fabs(v));
          if (a < first) across = std::fmax(across, std::fabs(v));
        }
      }
      first = end;
    }
    if (across > 1.0e-8 * big) {
      std::string g = ST.CNT.GROUP;
      g.erase(g.find_last_not_of(' ') + 1);
      out(std::string("\n IL CAMPO ") + key[c] + " NON E' TOTALSIMMETRICO NEL GRUPPO " + g +
          ": USARE UN SOTTOGRUPPO CHE LO CONSERVA\n");
      frame::ARRESTO();
    }
  }
}

}  // namespace

void FIELDSYM() {
  const SETTINGS& s = ST.SET;
  if (s.FIELD) check_blocks(kDipole, kDipoleKey, s.F.data(), 3);
  if (s.GRADIENT) check_blocks(kQuadrupole, kQuadrupoleKey, s.FG.data(), 6);
}

void FIELD1(const DFA& df, const SQ& W) { subtract_operator(df, W, kDipole, ST.SET.F.data(), 3); }

void FIELD2(const DFA& df, const SQ& W) { subtract_operator(df, W, kQuadrupole, ST.SET.FG.data(), 6); }

}  // namespace karvo::dolvask
