// HASPERN's work-area layout, the orbitals split into occupied and virtual
// ones, and the selection-rule quotients of the two first-order files.
#include <cmath>
#include <string>

#include "modules/frame/finite.h"
#include "modules/haspern/haspern.h"
#include "runtime/format.h"

namespace karvo::haspern {

using frame::out;
using savreth::EXACT_RECORD;

// Each offset is the previous one plus the previous array's length, counted in elements from 0,
// the reals and the 32-bit integers in separate areas. A new array therefore shifts the ones
// behind it, and its length must be repeated in wave_of. With NPRIM 10, NBASIS 4, NOCC 1 and NVIRT
// 3, CO starts at 50, CV at 54, E at 66, LQ at 70, WMAT at 128, and NEEDR is 148.
Layout HASPERN_LAYOUT(int NPRIM, int NBASIS, int NOCC, int NVIRT, int NBLOCKS) {
  Layout l;
  // Widened before any multiplication, so that products such as nb * nb are formed in 64 bits.
  const int64_t np = NPRIM, nb = NBASIS, no = NOCC, nv = NVIRT, nbl = NBLOCKS, nmo = no + nv;
  l.PRIM = 0;
  l.CO = l.PRIM + 5 * np;
  l.CV = l.CO + nb * no;
  l.E = l.CV + nb * nv;
  l.LQ = l.E + nmo;
  l.PQ = l.LQ + 3 * no * nv;
  l.BV = l.PQ + 3 * no * nv;
  l.WMAT = l.BV + 4 * np;
  l.WVEC = l.WMAT + nb * nb;
  l.NEEDR = l.WVEC + nb;
  l.LX = 0;
  l.LY = l.LX + np;
  l.LZ = l.LY + np;
  l.FIRST = l.LZ + np;
  l.LAST = l.FIRST + nb;
  l.TYPE = l.LAST + nb;
  l.NMOBLK = l.TYPE + nb;
  l.MOIDX = l.NMOBLK + nbl;
  l.MOSPEC = l.MOIDX + nmo;
  l.MOCOMP = l.MOSPEC + nmo;
  l.INCL = l.MOCOMP + nmo;
  l.NEEDI = l.INCL + nmo;
  return l;
}

void HASPERN_LAYOUT(const Layout& l) { frame::MEMCHK_PAROLE(l.NEEDR, l.NEEDI); }

// The spans are views into ra and ia, not copies, so both areas must outlive the Wave. The layout
// must come from the same counts as the molecule, with NVIRT equal to NMOTOT - NOCC.
Wave wave_of(const Layout& l, const savreth::Molecule& m, std::span<double> ra, std::span<int32_t> ia) {
  Wave w;
  w.NPRIM = m.NPRIM;
  w.NBASIS = m.NBASIS;
  w.NOCC = m.NOCC;
  w.NVIRT = m.NMOTOT - m.NOCC;
  w.NBLOCKS = m.NBLOCKS;
  const int64_t np = w.NPRIM, nb = w.NBASIS, no = w.NOCC, nv = w.NVIRT, nmo = no + nv;
  // subspan checks no bounds, so the areas must already hold NEEDR reals and NEEDI integers.
  auto rs = [&](int64_t at, int64_t n) { return ra.subspan(std::size_t(at), std::size_t(n)); };
  auto is = [&](int64_t at, int64_t n) { return ia.subspan(std::size_t(at), std::size_t(n)); };
  w.PRIM = rs(l.PRIM, 5 * np);
  w.CO = rs(l.CO, nb * no);
  w.CV = rs(l.CV, nb * nv);
  w.E = rs(l.E, nmo);
  w.LQ = rs(l.LQ, 3 * no * nv);
  w.PQ = rs(l.PQ, 3 * no * nv);
  w.WMAT = rs(l.WMAT, nb * nb);
  w.WVEC = rs(l.WVEC, nb);
  w.LX = is(l.LX, np);
  w.LY = is(l.LY, np);
  w.LZ = is(l.LZ, np);
  w.FIRST = is(l.FIRST, nb);
  w.LAST = is(l.LAST, nb);
  w.TYPE = is(l.TYPE, nb);
  w.NMOBLK = is(l.NMOBLK, m.NBLOCKS);
  w.MOIDX = is(l.MOIDX, nmo);
  w.MOSPEC = is(l.MOSPEC, nmo);
  w.MOCOMP = is(l.MOCOMP, nmo);
  w.INCL = is(l.INCL, nmo);
  return w;
}

void READ_MO_OV(Wave& w, const savreth::Molecule& m, rt::UnitFile& u) {
  savreth::READ_MOS(u, m, w.NMOBLK, w.NBASIS,
                    savreth::MoTarget{w.CO, w.CV, w.E, w.MOIDX, w.MOSPEC, w.MOCOMP, w.NOCC, w.NVIRT, true});
}

// For each component, forms C_O^T F C_V in two half-steps and divides by the orbital energy
// differences. CO, CV and E must be filled beforehand; WMAT and WVEC are overwritten, and Q needs
// 3 NOCC NVIRT elements.
void F1_QUOTIENTS(Wave& w, std::span<double> Q, rt::UnitFile& u) {
  const std::size_t nb = std::size_t(w.NBASIS), no = std::size_t(w.NOCC), nv = std::size_t(w.NVIRT);
  double* F = w.WMAT.data();
  double* g = w.WVEC.data();
  const double* CO = w.CO.data();
  const double* CV = w.CV.data();
  u.rewind();
  // Counts the header records too: with NBASIS 4 and NOCC 1 a component takes 10 records, and the
  // next header is number 11.
  int64_t rec = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    u.read();
    ++rec;
    for (std::size_t row = 0; row < nb; ++row) {
      rt::RecordReader r = EXACT_RECORD(u, ++rec, 8 * (row + 1));
      for (std::size_t col = 0; col <= row; ++col) {
        const double v = r.r8();
        if (!std::isfinite(v))
          frame::NONFINITE("F1(" + std::to_string(row + 1) + "," + std::to_string(col + 1) + "), COMPONENTE " +
                           std::string(1, char('X' + c)) + " IN " + u.name());
        F[row + nb * col] = v;
      }
    }
    // Antisymmetric: the upper triangle and the diagonal from the lower.
    for (std::size_t col = 0; col < nb; ++col)
      for (std::size_t j = 0; j <= col; ++j) F[j + nb * col] = -F[col + nb * j];
    // F C_V row by row, over the first NVIRT entries of each row.
    for (std::size_t mu = 0; mu < nb; ++mu) {
      for (std::size_t m = 0; m < nv; ++m) {
        double s = 0.0;
        for (std::size_t nu = 0; nu < nb; ++nu) s += F[mu + nb * nu] * CV[nu + nb * m];
        g[m] = s;
      }
      // Row mu is still being read while its products are formed, so they wait in g until the row
      // is finished. The result fits in place only while NVIRT does not exceed NBASIS.
      for (std::size_t m = 0; m < nv; ++m) F[mu + nb * m] = g[m];
    }
    for (std::size_t i = 0; i < no; ++i)
      for (std::size_t m = 0; m < nv; ++m) {
        double s = 0.0;
        for (std::size_t mu = 0; mu < nb; ++mu) s += CO[mu + nb * i] * F[mu + nb * m];
        // E holds the occupied energies first, the virtual ones from index no. Energies of -0.5
        // and 0.3 give de = -0.8, so s = 0.4 becomes -0.5.
        const double de = w.E[i] - w.E[no + m];
        // Catches exact equality only; a tiny difference passes, and the test below stops a
        // quotient that overflows.
        if (de == 0.0) {
          out("\n " + u.name() + ": ORBITALI " + std::to_string(i + 1) + " E " + std::to_string(no + m + 1) +
              " DI UGUALE ENERGIA, QUOZIENTE INFINITO\n");
          frame::ARRESTO();
        }
        const double q = s / de;
        if (!std::isfinite(q))
          frame::NONFINITE("QUOZIENTE DELLA COPPIA " + std::to_string(i + 1) + "-" + std::to_string(no + m + 1) +
                           ", COMPONENTE " + std::string(1, char('X' + c)) + " IN " + u.name());
        // The virtual index runs fastest, then the occupied one, then the component.
        Q[m + nv * (i + no * c)] = q;
      }
    // These records are read and dropped, to bring the file to the next component's header.
    for (std::size_t row = 0; row < nb; ++row) EXACT_RECORD(u, ++rec, 8 * (row + 1));
    for (std::size_t i = 0; i < no; ++i) EXACT_RECORD(u, ++rec, 8 * nb);
  }
}

}  // namespace karvo::haspern
