// Transition moments of one operator: its matrix over the basis, the
// occupied-virtual block over the orbitals, the contraction with the
// amplitude vectors of fort.30.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "modules/frame/intfile.h"
#include "modules/frame/opfile.h"
#include "modules/vindral/vindral.h"
#include "runtime/parallel.h"

namespace karvo::vindral {

// The threshold can be set through the environment. The whole text must be a number that is not
// negative: "2e6" is used, while "2e6x", "-1" and "nan" fall back to 4e6.
double parallel_work() {
  const char* e = std::getenv("KARVO_VINDRAL_PARALLEL_WORK");
  if (!e || !*e) return 4e6;
  char* end = nullptr;
  const double w = std::strtod(e, &end);
  return *end == '\0' && w >= 0.0 ? w : 4e6;
}

// Runs the loop in parallel once the estimated work reaches the threshold: with the default, 100
// items of 5e4 each do so, 100 of 1e4 do not. A threshold of 0 sends every loop to the threads.
// The body must therefore write to places that belong to its own item.
void items(int64_t n, double work_per_item, const std::function<void(int64_t)>& body) {
  if (double(n) * work_per_item < parallel_work()) {
    for (int64_t i = 0; i < n; ++i) body(i);
  } else {
    rt::parallel_for(n, body);
  }
}

namespace {

// W(mu, nu) at mu * nbasis + nu.
void kinetic_matrix(STATE& st, std::span<double> W) {
  const int nb = st.MOL.NBASIS;
  frame::Frame& fr = *st.fr;
  const int unit = st.OPT.INTUNIT;
  // The unit number comes from the options, and a unit that is already open is used as it stands.
  if (!fr.is_open(unit)) fr.open_unit(frame::UnitSpec{unit, true});
  // The matrix storage is shared with operators handled earlier, so their values must be cleared
  // before elements are set one by one.
  std::fill(W.begin(), W.begin() + std::ptrdiff_t(std::size_t(nb) * nb), 0.0);
  frame::INTEGRAL_FILE f({&fr.unit(unit)}, nb);
  f.rewind();
  auto rec = std::make_unique<frame::ONE_RECORD>();
  // The first block is passed over; the matrix is taken from the second.
  f.skip_block();
  // Element (i, j), i <= j, of the upper triangle: row j, column i below.
  f.read_block(*rec, [&](int i, int j, double v) { W[std::size_t(j - 1) * nb + std::size_t(i - 1)] = v; });
}

}  // namespace

// The largest answer, 10, is also the number of matrices for which OPER_MOMENTS reserves room; a
// slot with more components would need larger buffers there.
int slot_components(int slot) {
  switch (slot) {
    case T: return 1;
    case TETA:
    case EFG: return 6;
    case OCT: return 10;
    default: return 3;
  }
}

// Expects the lower triangles of the component matrices in W and fills their upper halves in
// place, so W is changed. The result in blocks is stored as component, occupied orbital, virtual
// orbital.
void OPER_TO_OV(std::span<double> W, std::span<double> blocks, std::span<double> half, std::span<const double> C,
                int nbasis, int nocc, int nvirt, int ncomp, bool symmetric) {
  const std::size_t nb = std::size_t(nbasis), nv = std::size_t(nvirt), no = std::size_t(nocc);
  const std::size_t nn = nb * nb, np = no * nv;
  for (int c = 0; c < ncomp; ++c) {
    double* w = W.data() + std::size_t(c) * nn;
    for (std::size_t j = 0; j < nb; ++j)
      for (std::size_t k = 0; k <= j; ++k) {
        if (symmetric) {
          // The diagonal is already right for a symmetric matrix, so just the elements above it
          // are copied.
          if (k < j) w[k * nb + j] = w[j * nb + k];
        } else {
          w[k * nb + j] = -w[j * nb + k];
        }
      }
  }
  // Half transformation, one basis row of one component per item; then the
  // occupied orbitals, one row of the block per item.
  items(int64_t(ncomp) * int64_t(nb), double(nb) * double(nv), [&](int64_t item) {
    // The item number carries component and basis row together: with nb 10, item 23 is component
    // 2, row 3.
    const std::size_t c = std::size_t(item) / nb, m = std::size_t(item) % nb;
    const double* w = W.data() + c * nn + m * nb;
    double* h = half.data() + (c * nb + m) * nv;
    for (std::size_t a = 0; a < nv; ++a) {
      const double* cv = C.data() + (no + a) * nb;
      double s = 0.0;
      for (std::size_t n = 0; n < nb; ++n) s += w[n] * cv[n];
      h[a] = s;
    }
  });
  items(int64_t(ncomp) * int64_t(no), double(nb) * double(nv), [&](int64_t item) {
    const std::size_t c = std::size_t(item) / no, i = std::size_t(item) % no;
    const double* ci = C.data() + i * nb;
    double* b = blocks.data() + c * np + i * nv;
    // The block keeps the values of the previous operator, so the row is cleared before the sum
    // starts.
    for (std::size_t a = 0; a < nv; ++a) b[a] = 0.0;
    for (std::size_t m = 0; m < nb; ++m) {
      const double cm = ci[m];
      const double* h = half.data() + (c * nb + m) * nv;
      for (std::size_t a = 0; a < nv; ++a) b[a] += cm * h[a];
    }
  });
}

// Contracts the orbital blocks with the amplitudes: a symmetric operator uses the first vector of
// an excitation, the others the second. Moment c of excitation n goes to c * nexc + n, the layout
// that the GETC1 sums read.
void OPER_CONTRACT(STATE& st, std::span<const double> blocks, std::span<double> mom, int ncomp, bool symmetric) {
  const int nexc = st.EXC.NEXC;
  const std::size_t np = std::size_t(st.MOL.NPAIR);
  auto one = [&](int n, const double* a, const double* b) {
    const double* v = symmetric ? a : b;
    for (int c = 0; c < ncomp; ++c) {
      const double* o = blocks.data() + std::size_t(c) * np;
      double s = 0.0;
      for (std::size_t k = 0; k < np; ++k) s += o[k] * v[k];
      mom[std::size_t(c) * nexc + std::size_t(n)] = SQRT2 * s;
    }
  };
  // Vectors in memory can be shared out among threads. Without pairs the pointers are null, the
  // inner loop is empty and the moments become zero.
  if (st.EXC.in_memory || np == 0) {
    items(nexc, double(ncomp) * double(np), [&](int64_t n) {
      const double* a = np ? st.vectors.data() + std::size_t(n) * 2 * np : nullptr;
      one(int(n), a, a ? a + np : nullptr);
    });
    return;
  }
  // Records arrive in sequence and share the two buffers A and B, so this path stays serial.
  rt::UnitFile& u = st.fr->unit(30);
  const std::span<double> A = st.area.subspan(std::size_t(st.OFF_A), np);
  const std::span<double> B = st.area.subspan(std::size_t(st.OFF_B), np);
  u.rewind();
  u.skip(1);
  int n = 0;
  for (int s = 0; s < st.MOL.NIRREP; ++s) {
    u.skip(1);
    for (int32_t k = 0; k < st.EXC.COUNT[std::size_t(s)]; ++k, ++n) {
      rt::RecordReader r = u.read();
      r.r8();
      r.r8(A);
      r.r8(B);
      one(n, A.data(), B.data());
    }
  }
}

// Carries one operator from its file to its transition moments. For the kinetic matrix the
// argument origin is left as the caller set it; for the others it is taken from the operator's
// heading.
void OPER_MOMENTS(STATE& st, const std::string& label, int ncomp, bool symmetric, std::span<double> mom,
                  std::array<double, 3>& origin) {
  const MOLECULE& m = st.MOL;
  const int nb = m.NBASIS;
  const std::size_t nn = std::size_t(nb) * nb;
  // The matrices of every component and their half transforms, made once.
  if (st.MATS.size() < 10 * nn) st.MATS.assign(10 * nn, 0.0);
  if (st.HALF.size() < 10 * std::size_t(nb) * std::size_t(m.NVIRT)) st.HALF.assign(10 * std::size_t(nb) * std::size_t(m.NVIRT), 0.0);
  const std::span<double> W(st.MATS.data(), std::size_t(ncomp) * nn);
  if (label == "*CINETICI*") {
    kinetic_matrix(st, W);
  } else {
    namespace op = frame::opfile;
    rt::UnitFile& u = st.fr->unit(op::UNIT);
    const auto h = op::find(u, label, nb);
    if (!h) frame::ARRESTO("OPERATORE " + label + " NON TROVATO (FILE " + u.name() + ")");
    // An operator with more components than requested passes, and the first ncomp are used; one
    // with fewer would run into records of something else.
    if (h->ncomp < ncomp)
      frame::ARRESTO("OPERATORE " + label + " CON " + std::to_string(h->ncomp) + " COMPONENTI INVECE DI " +
                     std::to_string(ncomp) + " (FILE " + u.name() + ")");
    origin = h->origin;
    const op::Form form = op::form_of_label(h->label);
    std::vector<double> packed(std::size_t(op::block_words(nb, form)));
    for (int c = 0; c < ncomp; ++c) {
      op::read_component(u, nb, form, packed);
      double* w = W.data() + std::size_t(c) * nn;
      // Copies the lower triangle alone, whichever way the block is stored; OPER_TO_OV supplies
      // the other half.
      for (int i = 0; i < nb; ++i)
        for (int j = 0; j <= i; ++j)
          w[std::size_t(i) * nb + std::size_t(j)] = form == op::Form::Packed
                                                         ? packed[std::size_t(i) * (i + 1) / 2 + std::size_t(j)]
                                                         : packed[std::size_t(i) * nb + std::size_t(j)];
    }
  }
  // The kinetic matrix is mirrored as symmetric whatever the caller passed, whereas the
  // contraction below follows the caller's flag. For this operator the flag therefore just chooses
  // between the two amplitude vectors.
  OPER_TO_OV(W, st.BLOCKS, st.HALF, st.C(), nb, m.NOCC, m.NVIRT, ncomp, label == "*CINETICI*" || symmetric);
  OPER_CONTRACT(st, st.BLOCKS, mom, ncomp, symmetric);
}

}  // namespace karvo::vindral
