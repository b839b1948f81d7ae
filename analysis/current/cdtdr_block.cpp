#include "analysis/current/cdtdr_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block_sums.h"
#include "analysis/current/djz.h"
#include "analysis/current/dz3.h"
#include "analysis/current/divergence.h"
#include "analysis/current/kernel_lines.h"
#include "analysis/current/kernels_rcs.h"
#include "analysis/current/kernels_unr.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/gaublock.h"
#include "analysis/data/vespilo.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::current {

using data::Vespilo;
using data::VESPILO;
namespace blk = block;

namespace {

using Kernel = detail::CdtKernel;

// --------------------------------------------------------- the workspace

// Points per pass over the basis block: the basis values, the stream
// values and the terms of one pass stay in the second-level cache.
constexpr int kPass = 64;

struct BlockWork {
  data::BasisBlock B;
  std::vector<double> F;  // stream values (MO) or matrix-row sums (DM)
  std::vector<double> T;  // terms, NTERMS x LD
  std::vector<double> A;  // full density matrices of the DM route
  std::vector<double> c1t;  // first-order columns, transposed (MO route)
  std::vector<const double*> coef, phi, mats;
  std::vector<int> kind;
  int nmat = 0;
  double w = 1.0;
  double origins[kPass][9];
  rt::RecordWriter rec;
};
thread_local BlockWork WORK;

template <class T>
void reserve(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// The path the basis values take (data::set_block_path) is the sums' too.
bool use_vector() { return data::block_path_avx2(); }

// ------------------------------------------------------------ the sums

// MO route: the coefficient streams of the selected orbitals, weight w.
void mo_terms(BlockWork& W, double w) {
  const Vespilo& V = VESPILO;
  const int nb = V.counts.NBASIS, no = V.counts.NOCC;
  const std::size_t n1 = std::size_t(std::max(nb, 0)) * std::size_t(std::max(no, 0)) * 3;
  const double* C0 = nb > 0 && no > 0 ? detail::held(V.mos.C0, std::size_t(nb) * no) : nullptr;
  const double* CL = detail::held(V.c1.CL_PT, n1);
  const double* CP = detail::held(V.c1.CP_PT, n1);
  blk::MoSums s{nullptr, nullptr, nullptr, 0, CL != nullptr, CP != nullptr, w};
  if (C0) {
    const std::vector<int>& sel = V.mos.SEL;
    reserve(W.coef, std::size_t(no) * 7);
    reserve(W.phi, std::size_t(no));
    int n = 0;
    for (int i = 0; i < no; ++i) {
      if (std::size_t(i) >= sel.size() || sel[i] == 0) continue;
      W.phi[s.norb++] = W.coef[n++] = C0 + std::size_t(nb) * i;
      if (CL)
        for (int c = 0; c < 3; ++c) W.coef[n++] = CL + data::c1_at(0, i, c);
      if (CP)
        for (int c = 0; c < 3; ++c) W.coef[n++] = CP + data::c1_at(0, i, c);
    }
    s.coef = W.coef.data();
    s.phi_coef = W.phi.data();
    if (W.B.ncomp == 10) {  // the first-order columns over the selected orbitals
      reserve(W.c1t, std::size_t(6) * nb * s.norb);
      int col = 0;
      for (const double* C1 : {CL, CP}) {
        if (!C1) continue;
        for (int c = 0; c < 3; ++c, ++col)
          for (int mu = 0; mu < nb; ++mu) {
            double* row = W.c1t.data() + (std::size_t(col) * nb + mu) * s.norb;
            int k = 0;
            for (int i = 0; i < no; ++i)
              if (std::size_t(i) < sel.size() && sel[i] != 0) row[k++] = C1[data::c1_at(mu, i, c)];
          }
      }
      s.c1t = W.c1t.data();
    }
  }
  const int LD = W.B.LD;
  const std::size_t streams = std::size_t(7) * std::max(no, 1) * W.B.ncomp;
  reserve(W.F, (streams + 6 * std::size_t(std::max(nb, 1))) * LD);
  reserve(W.T, std::size_t(blk::NTERMS) * LD);
  if (use_vector())
    blk::avx2::mo_sums(W.B, s, W.F.data(), W.T.data());
  else
    blk::portable::mo_sums(W.B, s, W.F.data(), W.T.data());
}

// DM route: D0, DL_c and DP_c (beta copies added in when given) as full
// matrices, once per call; the T matrices extended by m(nu, mu) = -m(mu, nu).
void dm_matrices(BlockWork& W, double w, const double* D0, const double* D0B, const double* DL,
                 const double* DLB, const double* DP, const double* DPB) {
  const int nb = VESPILO.counts.NBASIS;
  const std::size_t nt = data::ntri(), nn = std::size_t(std::max(nb, 0)) * std::max(nb, 0);
  reserve(W.A, 7 * nn);
  reserve(W.mats, 7);
  reserve(W.kind, 7);
  int n = 0;
  for (int o = 0; o < 7 && nb > 0; ++o) {
    const double* a = o == 0 ? D0 : (o < 4 ? DL : DP);
    const double* b = o == 0 ? D0B : (o < 4 ? DLB : DPB);
    if (!a && !b) continue;
    const std::size_t off = o == 0 ? 0 : ((o - 1) % 3) * nt;
    if (a) a += off;
    if (b) b += off;
    const double sign = o == 0 ? 1.0 : -1.0;
    double* M = W.A.data() + n * nn;
    for (int r = 0; r < nb; ++r)
      for (int c = 0; c <= r; ++c) {
        const std::size_t e = data::pk(r, c);
        const double m = (a ? a[e] : 0.0) + (b ? b[e] : 0.0);
        M[std::size_t(r) * nb + c] = m;
        if (c != r) M[std::size_t(c) * nb + r] = sign * m;
      }
    W.mats[n] = M;
    W.kind[n++] = o;
  }
  W.nmat = n;
  W.w = w;
}

void dm_terms(BlockWork& W) {
  const int nb = VESPILO.counts.NBASIS;
  const blk::DmSums s{W.mats.data(), W.kind.data(), W.nmat, W.w};
  const int LD = W.B.LD;
  reserve(W.F, std::size_t(7) * std::max(nb, 1) * 4 * LD);
  reserve(W.T, std::size_t(blk::NTERMS) * LD);
  if (use_vector())
    blk::avx2::dm_sums(W.B, s, W.F.data(), W.T.data());
  else
    blk::portable::dm_sums(W.B, s, W.F.data(), W.T.data());
}

// The terms of point p of the pass into the per-point kernels' CDT_TERMS.
void load_terms(const BlockWork& W, int p) {
  detail::CdtTerms& T = detail::CDT_TERMS;
  const std::size_t LD = W.B.LD;
  const double* t = W.T.data() + p;
  for (int b = 0; b < 4; ++b) T.RHO[b] = t[(blk::TERM_RHO + b) * LD];
  for (int k = 0; k < 6; ++k) T.RHO2[k] = t[(blk::TERM_RHO2 + k) * LD];
  for (int e = 0; e < 36; ++e) {
    T.TAL[e] = t[(blk::TERM_TAL + e) * LD];
    T.JP[e] = t[(blk::TERM_JP + e) * LD];
  }
}

void save_origins(BlockWork& W, int p) {
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 3; ++a) W.origins[p][3 * c + a] = GAUGE_SHIFT(c, 0, a);
}

// ---------------------------------------------------------- one pass

// How a kernel with block sums finishes a point from its stage-1 terms.
enum class Finish { None, Gauge, Djz, Dz3, X2, X1 };

Finish finish_of(Kernel k) {
  if (k == CTOCDMO || k == UCTOCDMO || k == CTOCDDM || k == UCTOCDDM) return Finish::Gauge;
  if (k == CDTDJZ) return Finish::Djz;
  if (k == CDTDZ3) return Finish::Dz3;
  if (k == CDTX2) return Finish::X2;
  if (k == CDTX1) return Finish::X1;
  return Finish::None;  // CDTNUMD and CDTDIVN evaluate displaced points
}

// Basis-value components the kernel's stage-1 terms need: 10 with the
// derivative blocks, 4 without, as its per-point form asks of GAUVAL.
int terms_components(Finish f, int METH, bool IDER) {
  switch (f) {
    case Finish::Djz:
    case Finish::X1: return 10;  // the divergences need the derivatives
    case Finish::Dz3: return detail::dz3_needs_hessian(METH, IDER) ? 10 : 4;
    default: return IDER ? 10 : 4;
  }
}

// One pass of n points: the stage-1 terms of the block, then each point
// finished by its kernel's own formulas.
void sums_pass(BlockWork& W, Kernel k, Finish f, const double* X, const double* Y,
               const double* Z, int n, double* TA, double* TB, int METH, double* CO, bool IDER,
               int& done) {
  data::GAUVAL_BLOCK(X, Y, Z, n, terms_components(f, METH, IDER), W.B);
  if (k == CTOCDDM || k == UCTOCDDM)
    dm_terms(W);
  else
    mo_terms(W, k == UCTOCDMO ? 0.5 : 1.0);
  for (int p = 0; p < n; ++p) {
    load_terms(W, p);
    double* ta = TA + CDT_BLOCK_STRIDE * p;
    double* tb = TB + CDT_BLOCK_STRIDE * p;
    switch (f) {
      case Finish::Gauge: detail::apply_gauge(X[p], Y[p], Z[p], ta, tb, METH, CO, IDER); break;
      case Finish::Djz: detail::djz_finish(X[p], Y[p], Z[p], ta, tb, METH, CO, IDER); break;
      case Finish::Dz3: detail::dz3_finish(X[p], Y[p], Z[p], ta, tb, METH, CO, IDER); break;
      case Finish::X2: detail::x2_finish(X[p], Y[p], Z[p], ta, tb, IDER); break;
      default: detail::x1_finish(X[p], Y[p], Z[p], ta, tb, METH, CO, IDER); break;
    }
    save_origins(W, p);
    done = p + 1;
  }
}

// Point by point through the kernel CDTDR calls.
void point_pass(BlockWork& W, Kernel k, const double* X, const double* Y, const double* Z, int n,
                double* TA, double* TB, int METH, double* CO, bool IDER, int& done) {
  for (int p = 0; p < n; ++p) {
    k(X[p], Y[p], Z[p], TA + CDT_BLOCK_STRIDE * p, TB + CDT_BLOCK_STRIDE * p, METH, CO, IDER);
    save_origins(W, p);
    done = p + 1;
  }
}

void check_r2d_unit() {
  if (!R2D_UNIT.is_open()) {
    std::printf(" I/O error: unit 77, file R2D.bin: not open for the R2D records\n");
    rt::stop(1);
  }
}

// Records of the first n points of the pass, to the unit or to out.
void emit_records(BlockWork& W, const double* X, const double* Y, const double* Z, int n,
                  CdtBlockOutput* out) {
  if (!VESPILO.params.R_2_D || n <= 0) return;
  check_r2d_unit();
  if (out) {
    for (int p = 0; p < n; ++p) {
      out->r2d.insert(out->r2d.end(), {X[p], Y[p], Z[p]});
      out->r2d.insert(out->r2d.end(), W.origins[p], W.origins[p] + 9);
    }
    return;
  }
  for (int p = 0; p < n; ++p) {
    W.rec.clear();
    W.rec.r8(X[p]).r8(Y[p]).r8(Z[p]);
    for (int e = 0; e < 9; ++e) W.rec.r8(W.origins[p][e]);
    R2D_UNIT.write(W.rec);
  }
}

void run(const double* X, const double* Y, const double* Z, int np, double* TA, double* TB,
         int METH, double* CO, bool IDER, CdtBlockOutput* out) {
  if (np <= 0) return;
  const Kernel k = detail::cdtdr_kernel(METH);
  const Finish f = finish_of(k);
  BlockWork& W = WORK;
  // the kernels' lines go to the block's text while it collects them
  struct Sink {
    std::string* saved = detail::LINE_SINK;
    ~Sink() { detail::LINE_SINK = saved; }
  } sink;
  if (out) detail::LINE_SINK = &out->text;
  if (f == Finish::Gauge) detail::bcp_refusal(METH);
  const Vespilo& V = VESPILO;
  const std::size_t nt = data::ntri();
  using detail::held;
  if (k == CTOCDDM)
    dm_matrices(W, 1.0, held(V.dm0.D0, nt), nullptr, held(V.dm1.DL_PT, 3 * nt), nullptr,
                held(V.dm1.DP_PT, 3 * nt), nullptr);
  else if (k == UCTOCDDM)
    dm_matrices(W, 0.5, held(V.dm0.D0, nt), held(V.dm0.D0B, nt), held(V.dm1.DL_PT, 3 * nt),
                held(V.dm1.DL_PTB, 3 * nt), held(V.dm1.DP_PT, 3 * nt), held(V.dm1.DP_PTB, 3 * nt));
  for (int b0 = 0; b0 < np; b0 += kPass) {
    const int n = std::min(kPass, np - b0);
    int done = 0;
    try {
      if (f != Finish::None)
        sums_pass(W, k, f, X + b0, Y + b0, Z + b0, n, TA + CDT_BLOCK_STRIDE * b0,
                   TB + CDT_BLOCK_STRIDE * b0, METH, CO, IDER, done);
      else
        point_pass(W, k, X + b0, Y + b0, Z + b0, n, TA + CDT_BLOCK_STRIDE * b0,
                   TB + CDT_BLOCK_STRIDE * b0, METH, CO, IDER, done);
    } catch (...) {
      // a point loop would have written the points before the stop
      if (VESPILO.params.R_2_D && R2D_UNIT.is_open())
        emit_records(W, X + b0, Y + b0, Z + b0, done, out);
      throw;
    }
    emit_records(W, X + b0, Y + b0, Z + b0, n, out);
  }
}

}  // namespace

void CDTDR_BLOCK(const double* X, const double* Y, const double* Z, int np, double* TA, double* TB,
                 int METH, double* CO, bool IDER) {
  // inside a block of a threaded point loop, that block collects the output
  run(X, Y, Z, np, TA, TB, METH, CO, IDER, loop_output());
}

void CDTDR_BLOCK_COLLECT(const double* X, const double* Y, const double* Z, int np, double* TA,
                         double* TB, int METH, double* CO, bool IDER, CdtBlockOutput& out) {
  run(X, Y, Z, np, TA, TB, METH, CO, IDER, &out);
}

void write_block_output(const CdtBlockOutput& out) {
  if (!out.text.empty()) std::fwrite(out.text.data(), 1, out.text.size(), stdout);
  if (out.r2d.empty()) return;
  check_r2d_unit();
  rt::RecordWriter& rec = WORK.rec;
  for (std::size_t r = 0; r + 12 <= out.r2d.size(); r += 12) {
    rec.clear();
    for (int e = 0; e < 12; ++e) rec.r8(out.r2d[r + e]);
    R2D_UNIT.write(rec);
  }
}

}  // namespace karvo::current
