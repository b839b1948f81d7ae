// The excited-state matrices of the electric perturbation kept in fort.22:
// the orbital blocks of its matrix and, through the amplitude vectors of
// fort.30, its matrix between the excited states.
#include <algorithm>
#include <functional>

#include "modules/vindral/vindral.h"
#include "runtime/parallel.h"

namespace karvo::vindral {

namespace {

// Takes the indices in either order, so callers may treat the triangle as a full symmetric matrix:
// (3, 1) and (1, 3) both give 3 * 4 / 2 + 1 = 7.
inline std::size_t tri(std::size_t i, std::size_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

}  // namespace

// Transforms a symmetric basis matrix to the orbitals in two steps and keeps the occupied-occupied
// and virtual-virtual triangles. The orbitals must stand as VINDRAL_MOS leaves them, occupied
// first; half needs nbasis * (nocc + nvirt) words.
void BLOCCHIMO(std::span<const double> lower, std::span<const double> C, int nbasis, int nocc, int nvirt,
               std::span<double> OO, std::span<double> VV, std::span<double> half) {
  const std::size_t nb = std::size_t(nbasis), nmo = std::size_t(nocc) + std::size_t(nvirt);
  // half(g, k) = sum_h W(g, h) C(h, k), W symmetric from its lower triangle.
  items(int64_t(nb), double(nb) * double(nmo), [&](int64_t gg) {
    const std::size_t g = std::size_t(gg);
    double* h = half.data() + g * nmo;
    for (std::size_t k = 0; k < nmo; ++k) {
      const double* c = C.data() + k * nb;
      double s = 0.0;
      for (std::size_t x = 0; x < nb; ++x) s += lower[tri(g, x)] * c[x];
      h[k] = s;
    }
  });
  auto block = [&](std::size_t first, std::size_t n, std::span<double> out) {
    // Row a of the triangle is one item and writes no other row. The work is halved because the
    // rows have on average about half the full length.
    items(int64_t(n), double(n) * double(nb) / 2, [&](int64_t aa) {
      const std::size_t a = std::size_t(aa);
      const double* ca = C.data() + (first + a) * nb;
      for (std::size_t b = 0; b <= a; ++b) {
        double s = 0.0;
        // first shifts both indices to the start of the block, 0 for the occupied and NOCC for the
        // virtual orbitals.
        for (std::size_t x = 0; x < nb; ++x) s += ca[x] * half[x * nmo + first + b];
        out[a * (a + 1) / 2 + b] = s;
      }
    });
  };
  block(0, std::size_t(nocc), OO);
  block(std::size_t(nocc), std::size_t(nvirt), VV);
}

// Delta(ia, jb) = delta_ij VV(a, b) - delta_ab OO(i, j) has NOCC + NVIRT - 1
// entries in a row: Delta X is formed from the blocks, not as a dense
// NPAIR x NPAIR product.
void MOMSTATI(std::span<double> D, std::span<const double> OO, std::span<const double> VV, std::span<const double> X,
              std::span<double> DX, int64_t npair, int nexc, int nocc, int nvirt) {
  const std::size_t np = std::size_t(npair), no = std::size_t(nocc), nv = std::size_t(nvirt);
  // One excitation per item. In the loops below the virtual block acts on the second index of the
  // pair (i, a) and the occupied block, with a minus sign, on the first.
  items(nexc, double(np) * double(no + nv), [&](int64_t kk) {
    const double* x = X.data() + std::size_t(kk) * np;
    double* d = DX.data() + std::size_t(kk) * np;
    for (std::size_t i = 0; i < no; ++i)
      for (std::size_t a = 0; a < nv; ++a) {
        double s = 0.0;
        for (std::size_t b = 0; b < nv; ++b) s += VV[tri(a, b)] * x[i * nv + b];
        for (std::size_t j = 0; j < no; ++j) s -= OO[tri(i, j)] * x[j * nv + a];
        d[i * nv + a] = s;
      }
  });
  // Element (k, l) combines vector k with the transformed vector l, so this loop needs the
  // transforms of other excitations and cannot be merged with the one above. The result is the
  // lower triangle, NEXC * (NEXC + 1) / 2 words.
  items(nexc, double(np) * double(nexc) / 2, [&](int64_t kk) {
    const std::size_t k = std::size_t(kk);
    const double* x = X.data() + k * np;
    for (std::size_t l = 0; l <= k; ++l) {
      const double* d = DX.data() + l * np;
      double s = 0.0;
      for (std::size_t p = 0; p < np; ++p) s += x[p] * d[p];
      D[k * (k + 1) / 2 + l] = s;
    }
  });
}

// Must equal the sum of the pieces taken in MOMECC. For NOCC 2, NVIRT 3, NBASIS 5 and 4
// excitations it is 3 + 6 + 48 + 15 + 25 = 97 words.
int64_t MOMECC_WORDS(const MOLECULE& m, int nexc) {
  const int64_t nb = m.NBASIS, nmo = int64_t(m.NOCC) + m.NVIRT;
  return int64_t(m.NOCC) * (m.NOCC + 1) / 2 + int64_t(m.NVIRT) * (m.NVIRT + 1) / 2 + 2 * int64_t(nexc) * m.NPAIR +
         nb * (nb + 1) / 2 + nb * nmo;
}

// Fills M with one triangle per component. It expects fort.22 in the record order written by
// GETC1_FILES and at least MOMECC_WORDS words of work.
void MOMECC(STATE& st, std::span<double> work, std::array<std::span<double>, 3> M) {
  const MOLECULE& m = st.MOL;
  const int nexc = st.EXC.NEXC;
  const std::size_t np = std::size_t(m.NPAIR), ne = std::size_t(nexc), nb = std::size_t(m.NBASIS);
  const std::size_t nmo = std::size_t(m.NOCC) + std::size_t(m.NVIRT);
  std::size_t at = 0;
  // Hands out consecutive slices of work. subspan does not check the length, so a work area that
  // is too short would be overrun.
  auto take = [&](std::size_t n) {
    std::span<double> s = work.subspan(at, n);
    at += n;
    return s;
  };
  const std::span<double> OO = take(std::size_t(m.NOCC) * (m.NOCC + 1) / 2);
  const std::span<double> VV = take(std::size_t(m.NVIRT) * (m.NVIRT + 1) / 2);
  const std::span<double> X = take(ne * np), DX = take(ne * np);
  const std::span<double> lower = take(nb * (nb + 1) / 2), half = take(nb * nmo);

  rt::UnitFile& u30 = st.fr->unit(30);
  u30.rewind();
  u30.skip(1);
  std::size_t n = 0;
  for (int s = 0; s < m.NIRREP; ++s) {
    u30.skip(1);
    for (int32_t k = 0; k < st.EXC.COUNT[std::size_t(s)]; ++k, ++n) {
      // The energy is passed over and the first vector stored; the second is left unread, since
      // the next read starts a new record.
      rt::RecordReader r = u30.read();
      r.r8();
      r.r8(X.subspan(n * np, np));
    }
  }
  rt::UnitFile& u22 = st.fr->unit(22);
  u22.rewind();
  for (int q = 0; q < 3; ++q) {
    // Skips the component heading, after which nb records bring the operator rows.
    u22.skip(1);
    for (std::size_t j = 0; j < nb; ++j) u22.read().r8(lower.subspan(j * (j + 1) / 2, j + 1));
    BLOCCHIMO(lower, st.C(), m.NBASIS, m.NOCC, m.NVIRT, OO, VV, half);
    // The vectors in X are the same for all components, while OO, VV, half and DX are overwritten
    // for each.
    MOMSTATI(M[std::size_t(q)], OO, VV, X, DX, m.NPAIR, nexc, m.NOCC, m.NVIRT);
    // Passes the nb density rows and NOCC coefficient rows to reach the next heading; nothing is
    // read after the last component.
    if (q < 2) u22.skip(int(nb + std::size_t(m.NOCC)));
  }
}

}  // namespace karvo::vindral
