// The orbital selection: which occupied and which virtual orbitals enter
// the pair sums, each listed with a core, sigma or pi class from the square
// of the orbital at the centres and at the bond midpoints.
#include <cmath>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/frame/linea.h"
#include "modules/haspern/haspern.h"
#include "runtime/format.h"

namespace karvo::haspern {

namespace {

using frame::out;
frame::LineReader& rd() { return frame::reader_a(); }

// The selection lines up to an empty line or the end of the input.
std::vector<std::vector<int>> selection_lines() {
  frame::LineReader& r = rd();
  std::vector<std::vector<int>> lines;
  for (;;) {
    int ieof = 0;
    if (r.LEGLIN(0, ieof, 1) <= 0 || ieof) break;
    std::vector<int> v;
    for (int k = 1; k <= r.NFIELDS; ++k) {
      double x = 0.0;
      int iv = 0;
      // Only the integer result is kept; x is there because the call needs it.
      r.CALCRPN(r.FIELD_START[k], r.FIELD_END[k], x, iv);
      v.push_back(iv);
    }
    lines.push_back(std::move(v));
  }
  return lines;
}

}  // namespace

// Sums the contracted primitives of each basis function, then weights them with column C. PRIM is
// read as five columns of NPRIM: centre x, y, z, exponent, coefficient. FIRST and LAST are 0-based
// and inclusive.
double MO_DENSITY(const Wave& w, const double* C, double x, double y, double z) {
  const std::size_t np = std::size_t(w.NPRIM);
  const double* P = w.PRIM.data();
  double phi = 0.0;
  for (int k = 0; k < w.NBASIS; ++k) {
    double v = 0.0;
    for (int j = w.FIRST[std::size_t(k)]; j <= w.LAST[std::size_t(k)]; ++j) {
      const std::size_t i = std::size_t(j);
      const double dx = x + 1e-15 - P[i], dy = y + 1e-15 - P[i + np], dz = z + 1e-15 - P[i + 2 * np];
      const double t = P[i + 3 * np] * (dx * dx + dy * dy + dz * dz);
      // exp(-40) is about 4e-18, too small to matter in the sum.
      if (t > 40.0) continue;
      v += P[i + 4 * np] * std::pow(dx, w.LX[i]) * std::pow(dy, w.LY[i]) * std::pow(dz, w.LZ[i]) * std::exp(-t);
    }
    phi += C[k] * v;
  }
  return phi * phi;
}

// INCL marks orbitals, not pairs, so the pair sums run over the product of both marked sets. With
// NOCC = 5, the lines "1 6" and "3 8" give 1-6, 1-8, 3-6 and 3-8.
bool SELECT_PAIRS(std::span<int32_t> INCL, int NOCC, int NVIRT, const std::vector<std::vector<int>>& lines) {
  for (auto& v : INCL) v = 0;
  const int nmo = NOCC + NVIRT;
  // These count what the lines add, repeats included; only zero or not zero matters below.
  int o = 0, v = 0;
  auto occ = [&](int k) { return k >= 1 && k <= NOCC; };
  auto vir = [&](int k) { return k > NOCC && k <= nmo; };
  for (const auto& l : lines) {
    if (l.size() == 1) {
      const int k = l[0];
      // A single occupied orbital brings in all the virtual ones, and a single virtual orbital all
      // the occupied ones.
      if (occ(k)) {
        INCL[std::size_t(k - 1)] = 1;
        for (int m = NOCC; m < nmo; ++m) INCL[std::size_t(m)] = 1;
        o += 1;
        v += NVIRT;
      } else if (vir(k)) {
        INCL[std::size_t(k - 1)] = 1;
        for (int i = 0; i < NOCC; ++i) INCL[std::size_t(i)] = 1;
        o += NOCC;
        v += 1;
      }
    } else if (l.size() == 2) {
      const int a = l[0], b = l[1];
      // Either order will do. Two orbitals of the same kind, numbers out of range and lines of
      // other lengths are ignored without a message.
      if ((occ(a) && vir(b)) || (vir(a) && occ(b))) {
        INCL[std::size_t(a - 1)] = 1;
        INCL[std::size_t(b - 1)] = 1;
        o += 1;
        v += 1;
      }
    }
  }
  // With no usable line everything is included. A virtual orbital without an occupied one can only
  // come from NOCC = 0, where a single virtual line adds 0 to o and 1 to v.
  if (o == 0) {
    if (v > 0) return false;
    for (auto& x : INCL) x = 1;
  }
  return true;
}

void SELECTION(const Settings& s, const savreth::Molecule& m, Wave& w) {
  const int nmo = w.NOCC + w.NVIRT;
  std::string name;
  // The name line comes before the selection lines on the same reader, so this call must stay
  // ahead of selection_lines().
  const int layout = savreth::SELECTION_NAME(name);
  const std::vector<std::string> labels =
      layout == 0 ? savreth::LOG_LABELS(name, w.NOCC, nmo) : std::vector<std::string>{};
  if (!SELECT_PAIRS(w.INCL, w.NOCC, w.NVIRT, selection_lines())) {
    out(rt::ld("Gulp!"));
    frame::ARRESTO();
  }

  const std::size_t nb = std::size_t(w.NBASIS);
  for (int list = 0; list < 2; ++list) {
    const int lo = list == 0 ? 0 : w.NOCC, hi = list == 0 ? w.NOCC : nmo;
    out(rt::ld("-------------------------------------------------"));
    out(rt::ld(list == 0 ? "ORBITALI MOLECOLARI OCCUPATI INCLUSI NELLA SOMMA:"
                         : "ORBITALI MOLECOLARI VIRTUALI INCLUSI NELLA SOMMA:"));
    out(rt::ld("-------------------------------------------------"));
    savreth::OrbitalClasses oc(s, m, layout, labels);
    for (int n = lo; n < hi; ++n) {
      const std::size_t o = std::size_t(n);
      if (w.INCL[o] == 0) continue;
      // CO and CV each count their columns from 0, while INCL, E and the MO arrays run through
      // occupied and then virtual orbitals. With NOCC = 5, n = 7 is column 2 of CV but entry 7 of
      // E.
      const double* C = list == 0 ? w.CO.data() + nb * o : w.CV.data() + nb * std::size_t(n - w.NOCC);
      oc.list(n, [&](double x, double y, double z) { return MO_DENSITY(w, C, x, y, z); }, w.E[o], w.MOIDX[o],
              w.MOSPEC[o], w.MOCOMP[o]);
    }
    oc.summary(false);
  }
}

}  // namespace karvo::haspern
